#pragma once
// The typed parameters of console commands. Handlers read an accepted word from Value and an
// accepted list from List_Values after the line was matched.

#include <string>
#include <vector>

#include "cli/cli_command_tree.h"

// Cuts a word at commas: a,,b gives a, "" and b; a leading comma an empty first part; a
// trailing comma no empty last part; the empty word no part.
std::vector<std::string> Cli_Comma_Split(const std::string &word);

// The two word items: a set of Words (in the order added, no repeats), shown joined by
// blanks; completion offers the words themselves.
class Cli_Command_Item_Words_t : public Cli_Command_Item_Abstract_t {
public:
	void Word_Add(const std::string &word);
	std::string Text() const override { return Words_Joined(" "); }

	std::vector<std::string> Words;

protected:
	std::string Words_Joined(const char *separator) const;
	// The first word, or the text for none.
	std::string First_Word_Or(const char *none) const { return Words.empty() ? none : Words.front(); }
};

// One of Words.
class Cli_Command_Item_Keyword_Limited_t : public Cli_Command_Item_Words_t {
public:
	std::string Syntax_Text() const override { return "<" + Words_Joined("|") + ">"; }
	std::string Sample_Value() const override { return First_Word_Or("<undefined>"); }
	bool Match(const std::string &word) override;
	bool Match_Prefix(const std::string &word) override;
};

// A comma list of Words, kept in typed order (repeats included) in List_Values.
class Cli_Command_Item_Keyword_List_t : public Cli_Command_Item_Words_t {
public:
	std::string Syntax_Text() const override { return "<" + Words_Joined(",") + ">"; }
	std::string Sample_Value() const override { return First_Word_Or("<Keyword_List:empty>"); }
	bool Match(const std::string &word) override;
	bool Match_Prefix(const std::string &word) override;
};

// A signed decimal integer of any size, kept as typed.
class Cli_Command_Item_Int_t : public Cli_Command_Item_Abstract_t {
public:
	std::string Text() const override { return Placeholder; }
	std::string Sample_Value() const override { return Value.empty() ? "0" : Value; }
	bool Match(const std::string &word) override;
};

// A signed decimal integer within Min..Max. A number of the right form but out of range (also
// one beyond the int range) is refused and still kept in Value.
class Cli_Command_Item_Int_Limited_t : public Cli_Command_Item_Int_t {
public:
	Cli_Command_Item_Int_Limited_t(int min, int max) : Min(min), Max(max) {}
	std::string Text() const override;
	std::string Syntax_Text() const override { return Text(); }
	std::string Sample_Value() const override;
	bool Match(const std::string &word) override;

	int Min;
	int Max;
};

// Numbers and ranges within Min..Max joined by commas ("1-3,7"); List_Values gets every
// number once, in increasing numeric order, as decimal text.
class Cli_Command_Item_Int_List_t : public Cli_Command_Item_Abstract_t {
public:
	Cli_Command_Item_Int_List_t(int min, int max) : Min(min), Max(max) {}
	std::string Text() const override;
	std::string Sample_Value() const override;
	bool Match(const std::string &word) override;

	int Min;
	int Max;
};

// An IPv4 dotted quad. Groups may have leading zeros and are decimal: handlers convert the word
// with IP_Str_To_Value (010 is ten), never with inet_addr, which reads 010 as octal 8.
class Cli_Command_Item_IP_t : public Cli_Command_Item_Abstract_t {
public:
	Cli_Command_Item_IP_t() { Value = "0.0.0.0"; }
	std::string Text() const override { return Placeholder; }
	std::string Sample_Value() const override { return Value; }
	bool Match(const std::string &word) override;
};

// Six pairs of hexadecimal digits joined by colons, kept as typed.
class Cli_Command_Item_MAC_t : public Cli_Command_Item_Abstract_t {
public:
	Cli_Command_Item_MAC_t() { Value = "00:00:00:00:00:00"; }
	std::string Text() const override { return Placeholder; }
	std::string Sample_Value() const override { return Value; }
	bool Match(const std::string &word) override;
};

// Any word.
class Cli_Command_Item_Str_t : public Cli_Command_Item_Abstract_t {
public:
	std::string Text() const override { return Placeholder; }
	std::string Sample_Value() const override { return "Str_Test"; }
	bool Match(const std::string &word) override;
};

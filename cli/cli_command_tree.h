#pragma once
// Console command trees: an ordered list of commands, each an ordered sequence of items; an
// item is a fixed word or a typed parameter. The tree owns its commands and, in its pool, every
// item once; commands share pooled items and own none.

#include <cstdint>
#include <string>
#include <vector>

class Cli_Command_Item_Abstract_t {
public:
	virtual ~Cli_Command_Item_Abstract_t() = default;

	// What completion and "help" show.
	virtual std::string Text() const = 0;
	// What "help full" shows for an item after the first.
	virtual std::string Syntax_Text() const { return Text(); }
	// A word that Match accepts, for the self-check.
	virtual std::string Sample_Value() const { return Text(); }
	// Whether the item accepts the word; stores the accepted word or list (after resetting it).
	virtual bool Match(const std::string &word) = 0;
	// Whether the word could still become one that the item accepts.
	virtual bool Match_Prefix(const std::string &) { return false; }
	virtual uint8_t Kind_Get() const { return Kind; }

	uint8_t Kind = 0;              // 1 for fixed words, 0 for parameters
	std::string Placeholder;       // shown by parameters in help and completion
	std::string Value;             // a keyword's word; a parameter's last accepted word
	std::vector<std::string> List_Values; // a list item's last accepted elements
};

// A fixed word: matches it exactly, case included.
class Cli_Command_Item_Keyword_t : public Cli_Command_Item_Abstract_t {
public:
	explicit Cli_Command_Item_Keyword_t(std::string word)
	{
		Kind = 1;
		Value = std::move(word);
	}
	std::string Text() const override { return Value; }
	bool Match(const std::string &word) override { return word == Value; }
	bool Match_Prefix(const std::string &word) override { return Value.starts_with(word); }
};

class Cli_Command_Abstract_t {
public:
	virtual ~Cli_Command_Abstract_t() = default;
	// Appends the item (repeats allowed); an item "set", "copy", "vtu_add", "vtu_replace" or
	// "vtu_remove" marks the command as one after which the edited configuration is applied.
	virtual void Item_Add(Cli_Command_Item_Abstract_t *item);

	int ID = 0;                   // a ZEM_Cli_Command_ID value, 0 for none
	uint8_t Apply_Needed = 0;
	std::string Help;
	std::vector<Cli_Command_Item_Abstract_t *> Items; // not owned
};

class Cli_Command_Tree_t {
public:
	Cli_Command_Tree_t() = default;
	virtual ~Cli_Command_Tree_t();
	Cli_Command_Tree_t(const Cli_Command_Tree_t &) = delete;
	Cli_Command_Tree_t &operator=(const Cli_Command_Tree_t &) = delete;

	// Takes the command over, unless the very same object is already in the tree.
	virtual void Command_Add(Cli_Command_Abstract_t *command);
	// Takes the item into the pool (once per object); the same pointer back.
	virtual Cli_Command_Item_Abstract_t *Item_Add(Cli_Command_Item_Abstract_t *item);

	std::vector<Cli_Command_Abstract_t *> Commands;
	std::vector<Cli_Command_Item_Abstract_t *> Item_Pool;
};

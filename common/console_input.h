#pragma once
// Line prompts of the console menus: a label with the current value, one line read from the
// input; Enter keeps the value. The range parsers behind the channel, port and interval
// prompts, and the four ranges the menus remember for the program's lifetime.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Reads one line of at most limit characters (the line end not counted); the rest of a longer
// line is read and dropped, so it never answers the next prompt; trailing CRs are cut. False at
// the end of input with nothing read. cut is set when the line was longer than the limit.
// A read that a signal (Ctrl-C) broke gives an empty answer, as Enter does, and is noted.
bool Console_Line_Read(std::FILE *in, std::size_t limit, std::string &line, bool *cut = nullptr);
// As Console_Line_Read, but a read that Ctrl-C broke is no answer: false (and noted), so that
// the prompt's caller abandons its item rather than acting on a default.
bool Console_Answer_Read(std::FILE *in, std::size_t limit, std::string &line, bool *cut = nullptr);
// Whether a read was broken since the note was last taken: the menus then show their title
// block again and print no result for the abandoned answer. Take also clears the note.
bool Console_Input_Interrupted();
bool Console_Input_Interrupted_Take();

// "%s(%d):"; an answer is a signed decimal number (blanks and a sign first, digits up to the
// first other character, none gives 0). False at the end of input.
bool Console_Input_Int(const char *label, int &value, std::FILE *in = stdin, std::FILE *out = stdout);
// "%s(y/n)(%s):" with yes or no; an answer starting with y or Y sets 1, any other 0.
bool Console_Input_Yes_No(const char *label, uint8_t &flag, std::FILE *in = stdin,
			  std::FILE *out = stdout);
// "%s(%s):" with the dotted quad (network byte order). A bad address prints
// "IP: %s - bad value" and keeps the value: false.
bool Console_Input_IP(const char *label, int32_t &address, std::FILE *in = stdin,
		      std::FILE *out = stdout);
// "%s(XX:XX:XX:XX:XX:XX):"; a bad MAC prints "MAC: %s - bad value" and keeps the value: false.
bool Console_Input_MAC(const char *label, uint8_t mac[6], std::FILE *in = stdin,
		       std::FILE *out = stdout);
// "%s(\"%s\"):"; at most size - 2 characters are read and size - 1 kept. An empty answer
// clears the text, after "Empty?(y/n)" answered with y when ask_empty is set. Always true.
bool Console_Input_String(const char *label, char *text, std::size_t size, bool ask_empty,
			  std::FILE *in = stdin, std::FILE *out = stdout);

// The two range parsers: the whole text into list (at most capacity numbers), count set. On a
// failure they print their message and give false; the list may then hold the numbers parsed
// before the failing item. On success the text is copied into destination when it is given,
// store is nonzero and it fits (store is the destination's size).
bool ZEM_Int_Range_To_Int_List(const char *text, char *destination, std::size_t store, int *list,
			       std::size_t capacity, int &count, int min, int max, std::FILE *out = stdout);
bool Intervals_To_Int_List(const char *text, char *destination, std::size_t store, int *list,
			   std::size_t capacity, int &count, int min, int max, std::FILE *out = stdout);

using Console_Range_Parser_t = bool (*)(const char *, char *, std::size_t, int *, std::size_t, int &,
					int, int, std::FILE *);

// "%s(%s):" with the remembered text. Enter parses the remembered text again; an answer is
// parsed and, when good and it fits, stored in text (text_size nonzero). A bad answer prints
// "Range: %s - bad value". The list and count change only on success, as a whole. False at the
// end of input and on a bad answer.
bool Console_Input_Range(const char *label, char *text, std::size_t text_size, int *list,
			 std::size_t capacity, int &count, int min, int max, std::FILE *in = stdin,
			 std::FILE *out = stdout);
bool Console_Input_Intervals(const char *label, char *text, std::size_t text_size, int *list,
			     std::size_t capacity, int &count, int min, int max, std::FILE *in = stdin,
			     std::FILE *out = stdout);

// A range the menus remember: its text and the numbers last parsed from it. Other threads (the
// console display) read it while a menu changes it: every change is published whole under its
// lock, and the prompt is never answered with the lock held.
class Console_Range_t {
public:
	Console_Range_t(std::size_t text_size, std::size_t capacity, const char *text, int first,
			Console_Range_Parser_t parser = ZEM_Int_Range_To_Int_List);

	// The prompt of the menus with this range; true with the new list in place.
	bool Input(const char *label, int min, int max, std::FILE *in = stdin, std::FILE *out = stdout);
	// A text set by the program (the channel count at a menu's start); parsed like an answer.
	bool Text_Set(const std::string &text, int min, int max, std::FILE *out = stdout);

	std::string Text() const;
	std::vector<int> List() const;

	// Called, under no lock, after each change with the new list and text.
	std::function<void(const std::vector<int> &, const std::string &)> On_Publish;

	const std::size_t Text_Size;
	const std::size_t Capacity;

private:
	// The new text and list in place as one change, then the hook.
	void Publish(const std::string &text, std::vector<int> list);

	Console_Range_Parser_t Parser;
	mutable std::mutex Mutex;
	std::string Text_;
	std::vector<int> List_;
};

// The menus' four ranges: channels (100-byte text, 32 numbers), Ethernet ports (5), E1
// timeslot intervals (1000 bytes, 34), and the channels the display thread shows.
extern Console_Range_t Console_Range_Channels;
extern Console_Range_t Console_Range_Eth;
extern Console_Range_t Console_Range_Intervals;
extern Console_Range_t Console_Display_Channels;

// The display mode of a menu key: l statistics, ll short, lf full, lfd debug full, ld debug
// short, lo and anything not starting with l: off (a Log_Mode value).
int Log_Mode_From_Key(const char *line);

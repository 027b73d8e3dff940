// The console's prompts, range parsers and remembered ranges, on in-memory streams.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/console_input.h"
#include "common/enum_families.h"
#include "common/testing/captured_output.h"
#include "common/text_checks.h"

namespace {

// The typed lines as an input stream.
class Input_t {
public:
	// The stream reads straight from Text's own buffer, so Text must be complete before File is
	// opened and must outlive it. File is declared first and would be initialised first, which is
	// why it is opened in the body and not in the initialiser list.
	explicit Input_t(const std::string &text) : Text(text)
	{
		// fmemopen may refuse a buffer of size 0, so an empty input uses /dev/null, which reports
		// end of input at the first read.
		File = Text.empty() ? std::fopen("/dev/null", "r") : fmemopen(Text.data(), Text.size(), "r");
	}
	// The body runs before the members are destroyed, so the stream is closed while its buffer
	// still exists.
	~Input_t() { std::fclose(File); }
	std::FILE *File;

private:
	std::string Text;
};

// One row for either range parser. List is checked only for accepted text. For refused text the
// first parser's test looks for Message inside the output, while the intervals test requires the
// output to equal it.
struct Range_Case_t {
	const char *Text;
	int Min, Max;
	bool Ok;
	std::vector<int> List; // when Ok
	const char *Message;   // printed text (a part of it), when not Ok
};

// Runs one of the two parsers, which share a signature, and returns the numbers it counted. The
// list has four spare elements beyond the capacity the parser is told about; they are filled with
// -99, a value no test range contains, so an overrun is noticed.
std::vector<int> Parse(bool intervals, const char *text, int min, int max, std::size_t capacity, bool &ok,
		       std::string &printed)
{
	Captured_t out;
	std::vector<int> list(capacity + 4, -99);
	// Starts at -1 so that a parser that never sets the count yields an empty list instead of a
	// negative resize.
	int count = -1;
	ok = (intervals ? Intervals_To_Int_List : ZEM_Int_Range_To_Int_List)(text, nullptr, 0, list.data(), capacity,
									   count, min, max, out.File);
	printed = out.Text();
	// Nothing is written past the capacity.
	for (std::size_t i = capacity; i < list.size(); i++)
		EXPECT_EQ(list[i], -99) << text;
	list.resize(count < 0 ? 0 : count);
	return list;
}

} // namespace

TEST(Console_Range_Parser, Items_Of_One_Or_Two_Digits)
{
	// Commas and spaces both separate, empty items are skipped, and order and duplicates are kept.
	// The second number must be greater than the first, so 3-3 is refused. A missing second number
	// counts as 0, hence 1-0 in the message. In 1-456 the 45 would fit the range up to 99, so it
	// is the third digit that is refused.
	const Range_Case_t cases[] = {
		{"1-4,7", 1, 32, true, {1, 2, 3, 4, 7}, ""},
		{"5 12", 1, 32, true, {5, 12}, ""},
		{"3,1,3", 1, 32, true, {3, 1, 3}, ""},
		{",,2,", 1, 32, true, {2}, ""},
		{"10-12", 1, 32, true, {10, 11, 12}, ""},
		{"3-3", 1, 32, false, {}, "(range:3-3)"},
		{"5-2", 1, 32, false, {}, "(range:5-2)"},
		{"0", 1, 32, false, {}, "(range:0)"},
		{"1;2", 1, 32, false, {}, "(c2: ';' 0x3B)"},
		{"100", 1, 32, false, {}, "(c2: '0' 0x30)"},
		// A range without its second number, and a third digit after the second.
		{"1-", 1, 32, false, {}, "(range:1-0)"},
		{"1-456", 1, 99, false, {}, "(c2: '6' 0x36)"},
	};
	for (const Range_Case_t &c : cases) {
		bool ok = false;
		std::string printed;
		const std::vector<int> list = Parse(false, c.Text, c.Min, c.Max, 32, ok, printed);
		EXPECT_EQ(ok, c.Ok) << c.Text;
		if (c.Ok) {
			EXPECT_EQ(list, c.List) << c.Text;
			EXPECT_EQ(printed, "") << c.Text;
		} else {
			// The message has to carry the parser's name as well as the reason.
			EXPECT_NE(printed.find("ZEM_Int_Range_To_Int_List:"), std::string::npos) << c.Text;
			EXPECT_NE(printed.find(c.Message), std::string::npos) << c.Text << ": " << printed;
		}
	}
}

TEST(Console_Range_Parser, Intervals_Of_Any_Length_Joined_By_Commas)
{
	std::vector<int> all;
	for (int i = 0; i <= 31; i++)
		all.push_back(i);
	// Stricter than the other parser: an empty text, an empty item, a trailing comma or a space is
	// an error. The message names the first thing that did not fit, so 40-45 reports 40 and 5-2
	// reports 2. The 14-digit number is reported as 10000000000, which shows that it is neither
	// wrapped round nor cut to an int.
	const Range_Case_t cases[] = {
		{"0-31", 0, 32, true, all, ""},
		{"1,5-7,32", 0, 32, true, {1, 5, 6, 7, 32}, ""},
		{"", 0, 32, false, {}, "Failed ('<cr>')\n"},
		{"7,", 0, 32, false, {}, "Failed ('<cr>')\n"},
		{"3-", 0, 32, false, {}, "Failed ('<cr>')\n"},
		{"1,,2", 0, 32, false, {}, "Failed (',')\n"},
		{"5-2", 0, 32, false, {}, "Failed ('2')\n"},
		{"1, 2", 0, 32, false, {}, "Failed (' ')\n"},
		{"33", 0, 32, false, {}, "Failed ('33')\n"},
		{"40-45", 0, 32, false, {}, "Failed ('40')\n"},
		{"99999999999999", 0, 32, false, {}, "Failed ('10000000000')\n"},
	};
	for (const Range_Case_t &c : cases) {
		bool ok = false;
		std::string printed;
		const std::vector<int> list = Parse(true, c.Text, c.Min, c.Max, 34, ok, printed);
		EXPECT_EQ(ok, c.Ok) << c.Text;
		if (c.Ok)
			EXPECT_EQ(list, c.List) << c.Text;
		else
			EXPECT_EQ(printed, c.Message) << c.Text;
	}
}

// The limit counts numbers written, duplicates included. With room for 5, 1-4 takes four places,
// the next 1 takes the fifth and the 2 is refused.
TEST(Console_Range_Parser, Refuses_More_Numbers_Than_The_List_Holds)
{
	bool ok = true;
	std::string printed;
	Parse(false, "1-4,1-2", 1, 4, 5, ok, printed);
	EXPECT_FALSE(ok);
	// 0-32 is 33 numbers and the repeated 0 is the 34th, so the final 1 is the one reported.
	Parse(true, "0-32,0,1", 0, 32, 34, ok, printed);
	EXPECT_FALSE(ok);
	EXPECT_EQ(printed, "Failed ('1')\n");
	// Filling the list exactly is allowed.
	Parse(false, "1-4", 1, 4, 4, ok, printed);
	EXPECT_TRUE(ok);
}

// The blocks share text, list and count and must run in this order: each starts from what the
// previous one left, and the refused answers are checked against the last accepted one.
TEST(Console_Input_Range_Prompt, Enter_Answer_End_Of_Input_And_Bad_Answers)
{
	char text[100] = "1-8";
	int list[32] = {};
	int count = 0;
	{
		// Enter parses the remembered text again.
		Input_t in("\n");
		Captured_t out;
		EXPECT_TRUE(Console_Input_Range("Channels Range", text, sizeof(text), list, 32, count, 1, 8, in.File,
						out.File));
		// The remembered text is offered in the brackets, and an empty line accepts it.
		EXPECT_EQ(out.Text(), "Channels Range(1-8):");
		EXPECT_EQ(count, 8);
		EXPECT_EQ(list[7], 8);
	}
	{
		// An answer ending in CR LF is taken and remembered.
		Input_t in("2,4\r\n");
		Captured_t out;
		EXPECT_TRUE(Console_Input_Range("Channels Range", text, sizeof(text), list, 32, count, 1, 8, in.File,
						out.File));
		EXPECT_EQ(count, 2);
		EXPECT_EQ(list[1], 4);
		// The line ending is stripped before the text is stored; a leftover CR would show up in
		// the next prompt and be parsed again on Enter.
		EXPECT_STREQ(text, "2,4");
	}
	{
		// A bad answer: the message, and list, count and text as they were.
		Input_t in("2,9\n");
		Captured_t out;
		EXPECT_FALSE(Console_Input_Range("Channels Range", text, sizeof(text), list, 32, count, 1, 8, in.File,
						 out.File));
		EXPECT_NE(out.Text().find("Range: 2,9 - bad value\n"), std::string::npos);
		EXPECT_EQ(count, 2);
		EXPECT_EQ(list[0], 2);
		EXPECT_STREQ(text, "2,4");
	}
	{
		// End of input.
		Input_t in("");
		// Unlike Enter, end of input fails, so a caller can tell it from an accepted default.
		Captured_t out;
		EXPECT_FALSE(Console_Input_Range("Channels Range", text, sizeof(text), list, 32, count, 1, 8, in.File,
						 out.File));
		EXPECT_EQ(count, 2);
	}
	{
		// An answer longer than the remembered text's buffer is refused whole.
		char small[6] = "1";
		// The numbers are all valid, but the text has 7 characters and the buffer holds 5 and a
		// terminator. Cutting it to 1,2,3 would give a valid but wrong list.
		Input_t in("1,2,3,4\n");
		Captured_t out;
		EXPECT_FALSE(Console_Input_Range("R", small, sizeof(small), list, 32, count, 1, 8, in.File, out.File));
		EXPECT_NE(out.Text().find("Range: 1,2,3,4 - bad value"), std::string::npos);
		EXPECT_STREQ(small, "1");
	}
}

TEST(Console_Input_Prompts, Int_Yes_No_And_End_Of_Input)
{
	// Leading blanks are skipped, and what follows the digits is ignored. Text without a number
	// gives 0 and still succeeds, an empty line keeps the old value, and a number too large for an
	// int stops at 2147483647.
	struct Case_t {
		const char *Typed;
		int Start;
		bool Result;
		int Value;
	} ints[] = {
		{"42\n", 7, true, 42}, {"  -5x\n", 7, true, -5}, {"abc\n", 7, true, 0},
		{"\n", 7, true, 7},    {"", 7, false, 7},        {"99999999999999\n", 7, true, 2147483647},
	};
	for (const Case_t &c : ints) {
		Input_t in(c.Typed);
		Captured_t out;
		int value = c.Start;
		EXPECT_EQ(Console_Input_Int("Port", value, in.File, out.File), c.Result) << c.Typed;
		EXPECT_EQ(value, c.Value) << c.Typed;
		EXPECT_EQ(out.Text(), "Port(7):");
	}
	// The answer x clears the flag just as no does; an empty line or end of input leaves it alone.
	struct Yes_No_t {
		const char *Typed;
		uint8_t Start;
		uint8_t Value;
	} yes_no[] = {{"Yes\n", 0, 1}, {"y\n", 0, 1}, {"no\n", 1, 0}, {"x\n", 1, 0}, {"\n", 1, 1}, {"", 1, 1}};
	for (const Yes_No_t &c : yes_no) {
		Input_t in(c.Typed);
		Captured_t out;
		uint8_t flag = c.Start;
		Console_Input_Yes_No("Enable", flag, in.File, out.File);
		EXPECT_EQ(flag, c.Value) << c.Typed;
		EXPECT_EQ(out.Text(), c.Start ? "Enable(y/n)(yes):" : "Enable(y/n)(no):");
	}
}

TEST(Console_Input_Prompts, A_Long_Line_Does_Not_Answer_The_Next_Prompt)
{
	// The first line has 32 characters before its newline. If its unread tail stayed in the
	// stream, the second prompt would take the 9 instead of the 5.
	Input_t in("7" + std::string(30, ' ') + "9\n5\n");
	Captured_t out;
	int first = 0, second = 0;
	Console_Input_Int("A", first, in.File, out.File);
	Console_Input_Int("B", second, in.File, out.File);
	EXPECT_EQ(first, 7);
	EXPECT_EQ(second, 5);
}

TEST(Console_Input_Prompts, Addresses_Keep_Their_Value_On_A_Bad_Answer)
{
	int32_t address = 0;
	ASSERT_TRUE(IP_Str_To_Value("10.0.0.1", address));
	struct Case_t {
		const char *Typed;
		bool Result;
		const char *Address;
		const char *Printed;
	} cases[] = {
		{"192.168.010.9\n", true, "192.168.10.9", "Gateway(10.0.0.1):"},
		{"\n", true, "10.0.0.1", "Gateway(10.0.0.1):"},
		{"300.1.1.1\n", false, "10.0.0.1", "Gateway(10.0.0.1):IP: 300.1.1.1 - bad value\n"},
		{"255.255.255.256\n", false, "10.0.0.1", "Gateway(10.0.0.1):IP: 255.255.255.256 - bad value\n"},
	};
	for (const Case_t &c : cases) {
		// Restored for each case because an accepted answer changes it, and the expected prompts
		// all show 10.0.0.1.
		ASSERT_TRUE(IP_Str_To_Value("10.0.0.1", address));
		Input_t in(c.Typed);
		Captured_t out;
		EXPECT_EQ(Console_Input_IP("Gateway", address, in.File, out.File), c.Result) << c.Typed;
		EXPECT_EQ(IP_Str_From_Value(address), c.Address) << c.Typed;
		EXPECT_EQ(out.Text(), c.Printed) << c.Typed;
	}

	uint8_t mac[6] = {0, 1, 2, 3, 4, 0xAB};
	{
		// Dashes and lower case are accepted, while output uses colons and upper case.
		Input_t in("aa-bb-cc-dd-ee-ff\n");
		Captured_t out;
		EXPECT_TRUE(Console_Input_MAC("MAC", mac, in.File, out.File));
		EXPECT_EQ(out.Text(), "MAC(00:01:02:03:04:AB):");
		EXPECT_EQ(MAC_Str_From_Bytes(mac), "AA:BB:CC:DD:EE:FF");
	}
	{
		// Only the last digit is bad; mac must still hold the address accepted in the block above.
		Input_t in("aa:bb:cc:dd:ee:fg\n");
		Captured_t out;
		EXPECT_FALSE(Console_Input_MAC("MAC", mac, in.File, out.File));
		EXPECT_EQ(MAC_Str_From_Bytes(mac), "AA:BB:CC:DD:EE:FF");
		EXPECT_NE(out.Text().find("MAC: aa:bb:cc:dd:ee:fg - bad value\n"), std::string::npos);
	}
}

TEST(Console_Input_Prompts, String_Limits_And_Empty_Answer)
{
	char community[32] = "public";
	{
		// At most 30 characters are read from a 32-byte field.
		Input_t in(std::string(40, 'a') + "\n");
		Captured_t out;
		EXPECT_TRUE(Console_Input_String("SNMP Read Community", community, sizeof(community), true, in.File,
						 out.File));
		EXPECT_EQ(out.Text(), "SNMP Read Community(\"public\"):");
		EXPECT_EQ(std::string(community), std::string(30, 'a'));
	}
	// With Ask set, an empty line leads to a second question, and of the replies here only yes
	// clears the text; Y, n and end of input keep it. Without Ask an empty line clears at once.
	struct Case_t {
		const char *Typed;
		bool Ask;
		const char *Left;
	} cases[] = {
		{"\nn\n", true, "keep"}, {"\nY\n", true, "keep"}, {"\nyes\n", true, ""}, {"\n", false, ""},
		{"\n", true, "keep"},    {"", true, "keep"},
	};
	for (const Case_t &c : cases) {
		std::strcpy(community, "keep");
		Input_t in(c.Typed);
		Captured_t out;
		EXPECT_TRUE(Console_Input_String("C", community, sizeof(community), c.Ask, in.File, out.File));
		EXPECT_STREQ(community, c.Left) << c.Typed;
		// The question appears only when Ask is set and a line was read; end of input at the first
		// prompt skips it.
		EXPECT_EQ(out.Text().find("Empty?(y/n)\n") != std::string::npos, c.Ask && *c.Typed) << c.Typed;
	}
}

TEST(Console_Input_Prompts, Log_Mode_From_Menu_Keys)
{
	const struct {
		const char *Key;
		int Mode;
	} cases[] = {
		{"lfd", Log_Mode_DEBUG_FULL}, {"lF", Log_Mode_FULL},      {"l", Log_Mode_STATISTICS},
		{"l\n", Log_Mode_STATISTICS}, {"Lx", Log_Mode_STATISTICS}, {"lo", Log_Mode_NO},
		{"x", Log_Mode_NO},           {"ll", Log_Mode_SHORT},      {"LD", Log_Mode_DEBUG_SHORT},
		{"", Log_Mode_NO},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Log_Mode_From_Key(c.Key), c.Mode) << c.Key;
}

TEST(Console_Remembered_Range, Publishes_Whole_Lists_Only)
{
	Console_Range_t range(100, 32, "", 1);
	EXPECT_EQ(range.List(), std::vector<int>{1});
	Captured_t out;
	// Done before On_Publish is set, so it is not among the 200 counted, and before the reader
	// starts, so the reader never sees the initial one-element list.
	ASSERT_TRUE(range.Text_Set("1-8", 1, 8, out.File));
	std::vector<std::vector<int>> published;
	range.On_Publish = [&](const std::vector<int> &list, const std::string &) { published.push_back(list); };

	// A reader on another thread sees either the old list or the new one, never a part.
	std::atomic<bool> stop{false};
	std::atomic<bool> torn{false};
	std::thread reader([&] {
		while (!stop) {
			// One local copy per turn, so both size checks look at the same list.
			const std::vector<int> list = range.List();
			if (list.size() != 8 && list.size() != 3)
				torn = true;
		}
	});
	for (int i = 0; i < 200; i++) {
		// Even turns give 3 numbers and odd turns 8, so any other size means a partly written
		// list. Turn 199 is odd, which leaves 1-8 as the final text.
		Input_t in(i % 2 ? "1-8\n" : "2,4,6\n");
		Captured_t prompt;
		ASSERT_TRUE(range.Input("Channels Range", 1, 8, in.File, prompt.File));
	}
	{
		// A failed answer leaves the last good list.
		Input_t in("1-3,9\n");
		Captured_t prompt;
		EXPECT_FALSE(range.Input("Channels Range", 1, 8, in.File, prompt.File));
	}
	// Must be set before the join, or the reader would loop for ever.
	stop = true;
	reader.join();
	EXPECT_FALSE(torn);
	EXPECT_EQ(range.Text(), "1-8");
	EXPECT_EQ(range.List().size(), 8u);
	// The 200 accepted answers and nothing more: the refused one was not published.
	EXPECT_EQ(published.size(), 200u);
}

TEST(Console_Remembered_Range, The_Menus_Four_Ranges_Start_As_Documented)
{
	// Text and list start independently: the interval prompt offers 0-31, but until something is
	// entered the list holds only 0.
	EXPECT_EQ(Console_Range_Eth.Text(), "1-4");
	EXPECT_EQ(Console_Range_Intervals.Text(), "0-31");
	EXPECT_EQ(Console_Range_Intervals.List(), std::vector<int>{0});
	EXPECT_EQ(Console_Range_Channels.List(), std::vector<int>{1});
	EXPECT_EQ(Console_Range_Intervals.Capacity, 34u);
	EXPECT_EQ(Console_Range_Eth.Capacity, 5u);
	EXPECT_EQ(Console_Display_Channels.Text_Size, 100u);
}

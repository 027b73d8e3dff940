// The typed command items: what each accepts, what it keeps, and how it shows itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_items.h"

namespace {

using Strings = std::vector<std::string>;

// Value is compared for items that hold one value, List for items that hold several; the table's
// caller chooses which by the list flag.
struct Match_Case_t {
	std::string Word;
	bool Accepted;
	std::string Value;   // Value after Match
	Strings List;        // List_Values after an accepted Match
};

// All rows go through the same item in order, so a refused word after an accepted one also shows
// what becomes of the old value. For lists, what a refused word leaves behind is not compared.
void Check_Table(Cli_Command_Item_Abstract_t &item, const std::vector<Match_Case_t> &cases, bool list)
{
	for (const Match_Case_t &c : cases) {
		SCOPED_TRACE(c.Word);
		EXPECT_EQ(item.Match(c.Word), c.Accepted);
		if (list) {
			if (c.Accepted) {
				EXPECT_EQ(item.List_Values, c.List);
			}
		} else {
			EXPECT_EQ(item.Value, c.Value);
		}
	}
}

TEST(Cli_Items, Comma_Split_Cuts_At_Every_Comma_But_A_Trailing_One)
{
	// Empty parts at the front and in the middle are kept so that callers can refuse them. Only a
	// trailing comma adds no part, and an empty text gives no parts at all.
	EXPECT_EQ(Cli_Comma_Split("a,,b"), (Strings{"a", "", "b"}));
	EXPECT_EQ(Cli_Comma_Split(",a"), (Strings{"", "a"}));
	EXPECT_EQ(Cli_Comma_Split("a,b,"), (Strings{"a", "b"}));
	EXPECT_EQ(Cli_Comma_Split(""), Strings{});
}

TEST(Cli_Items, Int_Limited_Takes_Signed_Numbers_Within_Its_Bounds_Overflow_Checked)
{
	Cli_Command_Item_Int_Limited_t item(0, 10);
	// A word that is no number empties Value, but a well-formed number out of bounds stays in it,
	// so Value alone does not tell whether the match succeeded. Accepted numbers keep their
	// spelling, as "007" and "+5" show.
	Check_Table(item,
		    {
			    {"-", false, "", {}},
			    {"1a", false, "", {}},
			    {"11", false, "11", {}},       // refused but kept
			    {"-0", true, "-0", {}},
			    {"007", true, "007", {}},
			    {"+5", true, "+5", {}},
			    {"10", true, "10", {}},
			    {"", false, "", {}},
		    },
		    false);
	EXPECT_EQ(item.Text(), "<0..10>");
	EXPECT_EQ(item.Syntax_Text(), "<0..10>");
	EXPECT_EQ(item.Sample_Value(), "0");

	Cli_Command_Item_Int_Limited_t big(0, 1000000);
	// 4294967297 wraps to 1 in 32 bits; it must not be taken for 1.
	Check_Table(big,
		    {
			    {"4294967297", false, "4294967297", {}},
			    {"99999999999999999999999", false, "99999999999999999999999", {}},
			    {"1000000", true, "1000000", {}},
		    },
		    false);
	Cli_Command_Item_Int_Limited_t tz(-12, 12);
	Check_Table(tz, {{"-12", true, "-12", {}}, {"12", true, "12", {}}, {"13", false, "13", {}}, {"-13", false, "-13", {}}},
		    false);
	// The sample is the lower bound, which the self-check can rely on being accepted, also when it
	// is negative.
	EXPECT_EQ(tz.Sample_Value(), "-12");
	// Equal bounds leave one possible value, shown as a plain number and not as a range.
	EXPECT_EQ(Cli_Command_Item_Int_Limited_t(4, 4).Text(), "4");
}

TEST(Cli_Items, Int_Takes_Any_Signed_Decimal_And_Shows_Its_Placeholder)
{
	Cli_Command_Item_Int_t item;
	item.Placeholder = "<hours(0-disable,1-default)>";
	EXPECT_EQ(item.Sample_Value(), "0");
	// This item has no bounds: 21 digits are accepted and kept as text, so code that turns Value
	// into a number has to allow for overflow.
	Check_Table(item,
		    {{"123456789012345678901", true, "123456789012345678901", {}},
		     {"-7", true, "-7", {}},
		     {"+", false, "", {}},
		     {"1-2", false, "", {}}},
		    false);
	EXPECT_EQ(item.Text(), "<hours(0-disable,1-default)>");
	EXPECT_EQ(item.Syntax_Text(), "<hours(0-disable,1-default)>");
}

TEST(Cli_Items, Int_List_Keeps_Each_Number_Once_In_Numeric_Order)
{
	Cli_Command_Item_Int_List_t item(1, 32);
	// Ranges are expanded and merged: "1-3,2" gives 1, 2 and 3, with the second 2 dropped. "10,9"
	// comes out as 9, 10, where text order would put "10" first. A falling range such as "3-1" is
	// refused, and so is a trailing comma, unlike in a keyword list. The long row of zeros ending
	// in 5 is accepted as "5", so overflow must be judged by the value and not by the number of
	// digits.
	Check_Table(item,
		    {
			    {"1-3,2", true, "", {"1", "2", "3"}},
			    {"10,9", true, "", {"9", "10"}},
			    {"5-5", true, "", {"5"}},
			    {"7,7", true, "", {"7"}},
			    {"30-32,1", true, "", {"1", "30", "31", "32"}},
			    {"3-1", false, "", {}},
			    {"1,", false, "", {}},
			    {",1", false, "", {}},
			    {"1-", false, "", {}},
			    {"-1", false, "", {}},
			    {"1-2-3", false, "", {}},
			    {"1,,2", false, "", {}},
			    {"0", false, "", {}},
			    {"33", false, "", {}},
			    {"4294967297", false, "", {}},
			    {"000000000000000000000000000000000000005", true, "", {"5"}},
			    {"1 2", false, "", {}},
			    {"", false, "", {}},
		    },
		    true);
	EXPECT_EQ(item.Text(), "<1-32>");
	EXPECT_EQ(Cli_Command_Item_Int_List_t(1, 1).Text(), "1");
	// With no values the sample falls back to the lower bound; after a match it is the first value
	// in sorted order, hence 4 for "12,4".
	item.List_Values.clear();
	EXPECT_EQ(item.Sample_Value(), "1");
	ASSERT_TRUE(item.Match("12,4"));
	EXPECT_EQ(item.Sample_Value(), "4");
}

TEST(Cli_Items, Int_List_Takes_A_Whole_Vlan_Range)
{
	Cli_Command_Item_Int_List_t item(1, 4095);
	// The single 4095 lies within the range as well, so merging must give 4095 values and not
	// 4096.
	ASSERT_TRUE(item.Match("4095,1-4095"));
	ASSERT_EQ(item.List_Values.size(), 4095u);
	EXPECT_EQ(item.List_Values.front(), "1");
	EXPECT_EQ(item.List_Values[9], "10"); // numeric, not text order
	EXPECT_EQ(item.List_Values.back(), "4095");
}

TEST(Cli_Items, IP_Takes_Dotted_Quads_With_Leading_Zeros)
{
	Cli_Command_Item_IP_t item;
	item.Placeholder = "<ip-address>";
	EXPECT_EQ(item.Sample_Value(), "0.0.0.0");
	Check_Table(item,
		    {
			    {"010.0.0.1", true, "010.0.0.1", {}},
			    {"1.2.3", false, "0.0.0.0", {}},
			    {"192.168.1.255", true, "192.168.1.255", {}},
			    {"1.2.3.4.5", false, "0.0.0.0", {}},
			    {"256.1.1.1", false, "0.0.0.0", {}},
			    {"1..2.3", false, "0.0.0.0", {}},
			    {"1.2.3.1234", false, "0.0.0.0", {}},
			    {"1.2.3.", false, "0.0.0.0", {}},
			    {"a.b.c.d", false, "0.0.0.0", {}},
		    },
		    false);
	EXPECT_EQ(item.Text(), "<ip-address>");
}

TEST(Cli_Items, MAC_Takes_Six_Colon_Separated_Hex_Pairs)
{
	Cli_Command_Item_MAC_t item;
	// Both letter cases are accepted and kept as typed. Each pair needs exactly two digits, the
	// separator must be a colon, and a refusal resets Value to all zeros.
	Check_Table(item,
		    {
			    {"00:1A:2b:3C:4d:5E", true, "00:1A:2b:3C:4d:5E", {}},
			    {"0:1A:2B:3C:4D:5E", false, "00:00:00:00:00:00", {}},
			    {"00-1A-2B-3C-4D-5E", false, "00:00:00:00:00:00", {}},
			    {"00:1A:2B:3C:4D:5G", false, "00:00:00:00:00:00", {}},
			    {"00:1A:2B:3C:4D:5E:", false, "00:00:00:00:00:00", {}},
		    },
		    false);
}

TEST(Cli_Items, Str_Takes_Any_Word)
{
	Cli_Command_Item_Str_t item;
	item.Placeholder = "<description>";
	// Commas and dashes have no meaning here, so the word is kept whole. Only the empty word is
	// refused, and it clears Value.
	EXPECT_TRUE(item.Match("x,y-z"));
	EXPECT_EQ(item.Value, "x,y-z");
	EXPECT_FALSE(item.Match(""));
	EXPECT_EQ(item.Value, "");
	EXPECT_EQ(item.Sample_Value(), "Str_Test");
	EXPECT_EQ(item.Text(), "<description>");
}

TEST(Cli_Items, Keyword_Choice_Matches_One_Word_Case_Sensitively)
{
	Cli_Command_Item_Keyword_Limited_t item;
	// A choice without words matches nothing, and its sample is a marker instead of a word.
	EXPECT_EQ(item.Sample_Value(), "<undefined>");
	EXPECT_FALSE(item.Match("master"));
	item.Word_Add("master");
	item.Word_Add("slave");
	// Adding a word a second time is ignored, so it shows once in the syntax and in the completion
	// text.
	item.Word_Add("master");
	EXPECT_EQ(item.Words, (Strings{"master", "slave"}));
	EXPECT_EQ(item.Syntax_Text(), "<master|slave>");
	EXPECT_EQ(item.Text(), "master slave");
	EXPECT_EQ(item.Sample_Value(), "master");
	// A prefix only has to begin one of the words, while Match needs the whole word: "ma" passes
	// here and is refused in the table below.
	EXPECT_TRUE(item.Match_Prefix("ma"));
	EXPECT_FALSE(item.Match_Prefix("mb"));
	Check_Table(item, {{"slave", true, "slave", {}}, {"Master", false, "", {}}, {"ma", false, "", {}}}, false);
}

TEST(Cli_Items, Keyword_List_Matches_Comma_Lists_Of_Its_Words)
{
	Cli_Command_Item_Keyword_List_t item;
	EXPECT_EQ(item.Sample_Value(), "<Keyword_List:empty>");
	for (const char *w : {"a", "b", "c"})
		item.Word_Add(w);
	EXPECT_EQ(item.Syntax_Text(), "<a,b,c>");
	EXPECT_EQ(item.Text(), "a b c");
	// Words stay in the order typed and repeats are kept, so "c,a,c" gives three values, unlike
	// the number list, which sorts and merges.
	Check_Table(item,
		    {
			    {"a,b,", true, "", {"a", "b"}},
			    {"c,a,c", true, "", {"c", "a", "c"}},
			    {"a,,b", false, "", {}},
			    {",a", false, "", {}},
			    {"a,d", false, "", {}},
		    },
		    true);
	// The last row was "a,d": the good "a" must not stay behind when "d" is refused.
	EXPECT_TRUE(item.List_Values.empty());
	EXPECT_TRUE(item.Match_Prefix("a,"));
	// Only the part after the last comma is compared, so the unknown "x" does not matter here.
	// With "a," that part is empty and fits every word, which lets completion go on within a list.
	EXPECT_TRUE(item.Match_Prefix("x,b"));
	EXPECT_FALSE(item.Match_Prefix("x,y"));
}

} // namespace

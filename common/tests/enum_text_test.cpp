/*
 * Checks Enum_Text_t, which turns a family struct of texts into lookups from number to text and
 * back. A value is the index of its text in Names, so the numbers expected below follow from the
 * order of each table. The families vary what the template accepts: the element type of Names, an
 * own out-of-range text, an own Unknown. The tests share no state, and two of the checks already
 * run at compile time.
 */
#include "common/enum_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Fruit_Texts {
	static constexpr std::string_view Type = "Fruit";
	static constexpr std::string_view Names[] = {"NO", "APPLE", "PEAR", "LAST"};
};
using Fruit_Text = Enum_Text_t<Fruit_Texts>;

struct Colour_Texts {
	static constexpr std::string_view Type = "Colour";
	static constexpr const char *Names[] = {"NO", "RED", "LAST", "UNDEFINED"};
};
using Colour_Text = Enum_Text_t<Colour_Texts>;

// Full names equal the short names; the out-of-range text is the family's own.
struct Speed_Texts {
	static constexpr std::string_view Type = "";
	// Only Full_Name uses this: past the table end Full_Name(2) gives this text, while
	// Short_Name(2) still gives the plain UNDEFINED.
	static constexpr std::string_view Undefined_Full = "SPEED_UNDEFINED";
	static constexpr std::string_view Names[] = {"SPEED_AUTO", "SPEED_10"};
};
using Speed_Text = Enum_Text_t<Speed_Texts>;

struct Rate_Texts {
	static constexpr std::string_view Type = "GT";
	static constexpr std::string_view Names[] = {"NO_LIMIT", "128K"};
	// Lies outside the two-entry table, so it cannot be mistaken for the index of a name.
	static constexpr uint32_t Unknown = 99;
};
using Rate_Text = Enum_Text_t<Rate_Texts>;

// The texts are compile-time constants.
static_assert(std::string_view(Fruit_Text::Full_Name(1)) == "Fruit_APPLE");
// The search by text has to stay usable in a constant expression too, or this file no longer
// compiles.
static_assert(Fruit_Text::From_Text("PEAR") == 2);

TEST(Enum_Text, Names_In_Range)
{
	EXPECT_STREQ(Fruit_Text::Full_Name(0), "Fruit_NO");
	EXPECT_STREQ(Fruit_Text::Full_Name(3), "Fruit_LAST");
	EXPECT_STREQ(Fruit_Text::Short_Name(2), "PEAR");
	EXPECT_STREQ(Colour_Text::Full_Name(3), "Colour_UNDEFINED");
	EXPECT_STREQ(Speed_Text::Full_Name(1), "SPEED_10");
	EXPECT_STREQ(Speed_Text::Short_Name(1), "SPEED_10");
	EXPECT_STREQ(Rate_Text::Full_Name(1), "GT_128K");
	EXPECT_STREQ(Rate_Text::Short_Name(1), "128K");
}

TEST(Enum_Text, Out_Of_Range_Is_Undefined)
{
	// 4 is the first index past the four names. The negative values guard the other side: a signed
	// comparison with the upper bound alone would let them read in front of the table.
	for (int value : {4, 5, 1000, -1, -4}) {
		SCOPED_TRACE(value);
		EXPECT_STREQ(Fruit_Text::Full_Name(value), "Fruit_UNDEFINED");
		EXPECT_STREQ(Fruit_Text::Short_Name(value), "UNDEFINED");
	}
	EXPECT_STREQ(Speed_Text::Full_Name(2), "SPEED_UNDEFINED");
	EXPECT_STREQ(Speed_Text::Short_Name(2), "UNDEFINED");
	EXPECT_STREQ(Rate_Text::Full_Name(2), "GT_UNDEFINED");
}

TEST(Enum_Text, Unknown_Result_Follows_The_Table_End)
{
	EXPECT_EQ(Fruit_Text::Unknown, 4u);  // ends in LAST: N
	EXPECT_EQ(Colour_Text::Unknown, 3u); // ends in UNDEFINED: its index
	EXPECT_EQ(Rate_Text::Unknown, 99u);  // given by the family
}

TEST(Enum_Text, From_Text_Matches_Short_Names_Exactly)
{
	struct Case {
		const char *text;
		uint32_t value;
	};
	const Case cases[] = {
		{"NO", 0},	   {"APPLE", 1}, {"LAST", 3},	   {"apple", 4},  {"APPLE ", 4},
		{"APPL", 4},	   {"", 4},	 {nullptr, 4},	   {"Fruit_APPLE", 4}, {"UNDEFINED", 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text ? c.text : "(null)");
		EXPECT_EQ(Fruit_Text::From_Text(c.text), c.value);
	}
	EXPECT_EQ(Colour_Text::From_Text("UNDEFINED"), 3u);
	// The prefix is not stripped: GT_128K does not find 128K at index 1 but gives the family's own
	// Unknown.
	EXPECT_EQ(Rate_Text::From_Text("GT_128K"), 99u);
	// A text with an embedded NUL is not a keyword.
	EXPECT_EQ(Fruit_Text::From_Text(std::string_view("PEAR\0X", 6)), 4u);
}

TEST(Enum_Text, Every_Value_Round_Trips)
{
	// Two equal short names in the table would fail here, as From_Text can give only one index for
	// both.
	for (uint32_t v = 0; v < Fruit_Text::Count; v++) {
		EXPECT_EQ(Fruit_Text::From_Text(Fruit_Text::Short_Name(v)), v);
		EXPECT_EQ(std::string(Fruit_Text::Full_Name(v)),
			  std::string("Fruit_") + Fruit_Text::Short_Name(v));
	}
}

} // namespace

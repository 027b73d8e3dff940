/*
 * Checks three parsers that turn a text such as "1-3,5" into a list of ints. Range_Str_To_Vector
 * takes blanks and gives sorted values without duplicates, ZEM_Int_Range_To_Int_List2 keeps order
 * and duplicates but refuses blanks, and Int_Range_To_Int_List reads numbers of one digit. Each
 * has a table of Range_Case_t whose cases go through a parameterised test, which captures stdout
 * around the call and compares the message along with the result. The numbers inside those
 * messages are part of the expected output.
 */
#include "common/range_parse.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/stdout_capture.h"

namespace {

// A text, whether it parses, the values it gives and what the parser prints.
struct Range_Case_t {
	const char *Text;
	bool Ok;
	// Must stay empty in a failing case of the one-digit parser, whose test compares it even then;
	// the other two tests read it only on success.
	std::vector<int> Values;
	const char *Printed;
};
// gtest finds this through the namespace of its argument, so it has to stay in the same one as
// Range_Case_t. Without it a failing case would be shown as raw bytes.
void PrintTo(const Range_Case_t &c, std::ostream *os)
{
	*os << '"' << c.Text << '"';
}
using Vector_Case_t = Range_Case_t;
using List2_Case_t = Range_Case_t;
using Digit_Case_t = Range_Case_t;

class Range_Str_To_Vector_Test : public testing::TestWithParam<Vector_Case_t> {};

TEST_P(Range_Str_To_Vector_Test, ParsesOrNamesTheCheck)
{
	const Vector_Case_t &c = GetParam();
	// A value that none of the cases gives: it must be gone after a successful parse and still be
	// there after a failed one.
	std::vector<int> values = {99};
	Stdout_Capture_Begin();
	const bool ok = Range_Str_To_Vector(c.Text, values, 1, 4095, true);
	// The capture ends before the first comparison, so that gtest's own failure text does not get
	// into it.
	EXPECT_EQ(Stdout_Capture_End(), c.Printed);
	EXPECT_EQ(ok, c.Ok);
	if (c.Ok)
		EXPECT_EQ(values, c.Values);
	else
		EXPECT_EQ(values, std::vector<int>{99}) << "a failed parse leaves the output";
}

// "10-12, 5 ,11" names 11 twice and keeps one. A range has to rise, so "7-7" fails, and a doubled
// comma passes after a range but not after a single number. What follows a number decides which
// check reports it: 0 before a blank gives 830, before a comma 846. 4294967297 is 2^32 + 1 and
// would wrap to a valid 1 in 32 bits.
INSTANTIATE_TEST_SUITE_P(
	Grammar, Range_Str_To_Vector_Test,
	testing::Values(
		Vector_Case_t{"10-12, 5 ,11", true, {5, 10, 11, 12}, ""},
		Vector_Case_t{"3 1 2", true, {1, 2, 3}, ""},
		Vector_Case_t{"1-3,,5", true, {1, 2, 3, 5}, ""},
		Vector_Case_t{"7-7", false, {}, "Range_Lexems_To_Vector:872: Parsing Error\n"},
		Vector_Case_t{"5,", false, {}, "Range_Lexems_To_Vector:888: Parsing Error\n"},
		Vector_Case_t{",5", false, {}, "Range_Lexems_To_Vector:914: Parsing Error\n"},
		Vector_Case_t{"5,,6", false, {}, "Range_Lexems_To_Vector:880: Parsing Error\n"},
		Vector_Case_t{"1-3,", false, {}, "Range_Lexems_To_Vector:914: Parsing Error\n"},
		Vector_Case_t{"0 5", false, {}, "Range_Lexems_To_Vector:830: Range Error\n"},
		Vector_Case_t{"0,5", false, {}, "Range_Lexems_To_Vector:846: Range Error\n"},
		Vector_Case_t{"1-4096", false, {}, "Range_Lexems_To_Vector:860: Range Error\n"},
		Vector_Case_t{"4096", false, {}, "Range_Lexems_To_Vector:902: Range Error\n"},
		// A run of digits far beyond int does not wrap into the bounds.
		Vector_Case_t{"4294967297", false, {}, "Range_Lexems_To_Vector:902: Range Error\n"},
		Vector_Case_t{"1-4294967298", false, {}, "Range_Lexems_To_Vector:860: Range Error\n"},
		Vector_Case_t{"1;2", false, {}, "Range_Str_To_Lexems:801: Parsing Error\n"},
		Vector_Case_t{"  ", false, {}, "Range_Str_To_Vector:939: Parsing Error\n"}));


class Int_Range_To_Int_List2_Test : public testing::TestWithParam<List2_Case_t> {};

TEST_P(Int_Range_To_Int_List2_Test, ParsesInOrderOrNamesTheFault)
{
	const List2_Case_t &c = GetParam();
	std::vector<int> list(4096, -1);
	// Starts at -1 to show that a failed parse sets the count to 0 rather than leaving it alone.
	int count = -1;
	Stdout_Capture_Begin();
	const bool ok = ZEM_Int_Range_To_Int_List2(c.Text, nullptr, 0, false, list.data(), list.size(),
						   &count, 1, 4095);
	EXPECT_EQ(Stdout_Capture_End(), c.Printed);
	EXPECT_EQ(ok, c.Ok);
	if (c.Ok) {
		ASSERT_EQ(count, static_cast<int>(c.Values.size()));
		EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + count), c.Values);
	} else {
		EXPECT_EQ(count, 0);
	}
}

// "2-4,3" keeps its second 3 at the end. A falling range is reported by its start, and a number
// too long is reported as 1000000000, not with its own digits. In the last case the first range
// fills places 0 to 4094, the 1 of the second takes place 4095, and 2 is the first value left
// without one.
INSTANTIATE_TEST_SUITE_P(
	Grammar, Int_Range_To_Int_List2_Test,
	testing::Values(List2_Case_t{"3,5-10", true, {3, 5, 6, 7, 8, 9, 10}, ""},
			List2_Case_t{"2-4,3", true, {2, 3, 4, 3}, ""},
			List2_Case_t{"", true, {}, ""},
			List2_Case_t{"3, 5", false, {}, "Failed (' ')\n"},
			List2_Case_t{"0", false, {}, "Failed ('0')\n"},
			List2_Case_t{"9-4", false, {}, "Failed ('9')\n"},
			List2_Case_t{"5-", false, {}, "Failed ('<cr>')\n"},
			List2_Case_t{"5,", false, {}, "Failed ('<cr>')\n"},
			List2_Case_t{"4294967297", false, {}, "Failed ('1000000000')\n"},
			List2_Case_t{"1-4294967298", false, {}, "Failed ('1000000000')\n"},
			// 8190 values into an array of 4096: the first that does not fit is named.
			List2_Case_t{"1-4095,1-4095", false, {}, "Failed ('2')\n"}));

TEST(Int_Range_To_Int_List2, CopiesTheTextOnlyWhenItFits)
{
	int list[16];
	int count = 0;
	char copy[6] = "old";
	EXPECT_TRUE(ZEM_Int_Range_To_Int_List2("1-3", copy, sizeof(copy), true, list, 16, &count, 1, 10));
	EXPECT_STREQ(copy, "1-3");
	// The text needs 6 bytes with its NUL. The array has them, but the size passed is 5, and that
	// size decides: the call fails and the earlier copy stays.
	EXPECT_FALSE(ZEM_Int_Range_To_Int_List2("1,2,3", copy, 5, true, list, 16, &count, 1, 10));
	EXPECT_STREQ(copy, "1-3");
	EXPECT_FALSE(ZEM_Int_Range_To_Int_List2("1-9", nullptr, 0, false, list, 8, &count, 1, 10))
		<< "nine values do not fit eight";
}


class Int_Range_To_Int_List_Test : public testing::TestWithParam<Digit_Case_t> {};

TEST_P(Int_Range_To_Int_List_Test, ReadsOneDigitItems)
{
	const Digit_Case_t &c = GetParam();
	int list[6] = {};
	int count = -1;
	Stdout_Capture_Begin();
	const bool ok = Int_Range_To_Int_List(c.Text, nullptr, 0, list, 6, &count, 1, 6);
	EXPECT_EQ(Stdout_Capture_End(), c.Printed);
	EXPECT_EQ(ok, c.Ok);
	// The count is used only after a success; a failure compares an empty list.
	EXPECT_EQ(std::vector<int>(list, list + (ok ? count : 0)), c.Values);
}

// An item ends after one digit, so "12" fails at its '2'. In "1-6,1" six values fill the list and
// the seventh has no place, which gives the same message as the out-of-bounds 7.
INSTANTIATE_TEST_SUITE_P(
	Grammar, Int_Range_To_Int_List_Test,
	testing::Values(Digit_Case_t{"1-3,5", true, {1, 2, 3, 5}, ""},
			Digit_Case_t{"2 4", true, {2, 4}, ""},
			Digit_Case_t{"12", false, {}, "Int_Range_To_Int_List:1309: - Failed (c2: '2' 0x32)\n"},
			Digit_Case_t{"7", false, {}, "Int_Range_To_Int_List:1287: - Failed\n"},
			Digit_Case_t{"3-2", false, {}, "Int_Range_To_Int_List:1303: - Failed\n"},
			Digit_Case_t{"1-6,1", false, {}, "Int_Range_To_Int_List:1287: - Failed\n"}));

TEST(Int_Range_To_Int_List, CopiesTheTextOnlyWhenItFits)
{
	int list[6];
	int count = 0;
	char copy[4] = "ab";
	// Five characters and the NUL do not fit in 4 bytes, so the copy keeps "ab"; "1-3" below fills
	// the 4 bytes exactly.
	EXPECT_FALSE(Int_Range_To_Int_List("1,2,3", copy, sizeof(copy), list, 6, &count, 0, 5));
	EXPECT_STREQ(copy, "ab");
	EXPECT_TRUE(Int_Range_To_Int_List("1-3", copy, sizeof(copy), list, 6, &count, 0, 5));
	EXPECT_STREQ(copy, "1-3");
}

} // namespace

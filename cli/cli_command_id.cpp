/*
 * Answers for a command value with its name or its access level. Names come from the list in the
 * header through Enum_Text_t; levels come from a table that is filled from ranges at compile time,
 * where a range out of place stops the build.
 */
#include "cli/cli_command_id.h"

#include <cstdlib>

namespace {

// First and Last both belong to the range.
struct Level_Range_t {
	int First;
	int Last;
	const char *Text;
};

// Level texts by value, as ranges in value order.
constexpr Level_Range_t Level_Ranges[] = {
	{1, 7, "1000"},     {8, 9, ""},         {10, 11, "1000"},   {12, 19, "100"},    {20, 21, "1000"},
	{22, 44, "100"},    {45, 47, "1000"},   {48, 56, "100"},    {57, 62, "1000"},   {63, 82, "100"},
	{83, 84, "1000"},   {85, 86, "100"},    {87, 88, "1000"},   {89, 89, "100"},    {90, 101, "1000"},
	{102, 120, "100"},  {121, 123, "1000"}, {124, 127, "100"},  {128, 129, "1000"}, {130, 130, "100"},
	{131, 142, "1000"}, {143, 143, "100"},  {144, 144, "1000"}, {145, 157, "100"},  {158, 163, "1000"},
	{164, 188, "100"},  {189, 194, "1000"}, {195, 195, "100"},  {196, 197, "1000"}, {198, 199, "100"},
	{200, 201, "1000"}, {202, 204, "100"},  {205, 241, "1000"}, {242, 242, "100"},  {243, 244, "1000"},
	{245, 248, "100"},  {249, 251, ""},     {252, 253, "100"},  {254, 264, "1000"}, {265, 265, "100"},
	{266, 266, ""},     {267, 268, "1000"}, {269, 286, "100"},  {287, 288, "1000"}, {289, 291, "100"},
	{292, 293, "1000"},
};

// Runs during compilation, where reaching a throw is a compile error rather than an exception.
constexpr std::array<const char *, ZEM_Cli_Command_ID_LAST> Level_Table = [] {
	std::array<const char *, ZEM_Cli_Command_ID_LAST> table{};
	table[0] = "";
	int next = 1;
	for (const Level_Range_t &r : Level_Ranges) {
		// After {1, 7} next is 8, so the following range must start there; a gap or an overlap
		// fails.
		if (r.First != next)
			throw "level ranges must cover 1 to 293 in order";
		for (int v = r.First; v <= r.Last; v++)
			table[static_cast<std::size_t>(v)] = r.Text;
		next = r.Last + 1;
	}
	// The last range ends at 293, which makes next 294, the value of LAST.
	if (next != ZEM_Cli_Command_ID_LAST)
		throw "level ranges must end at 293";
	return table;
}();

constexpr int Level_Count(std::string_view text)
{
	int n = 0;
	for (int v = 1; v < ZEM_Cli_Command_ID_LAST; v++)
		n += std::string_view(Level_Table[static_cast<std::size_t>(v)]) == text;
	return n;
}
// 126 + 161 + 6 = 293, each value from 1 on counted once. A level changed by mistake shifts two of
// the counts.
static_assert(Level_Count("1000") == 126 && Level_Count("100") == 161 && Level_Count("") == 6);

} // namespace

const char *ZEM_Cli_Command_ID_Name(int32_t value)
{
	// The cast turns -1 into 4294967295, so negative values count as too large.
	return ZEM_Cli_Command_ID_Text::Full_Name(static_cast<uint32_t>(value));
}

const char *ZEM_Cli_Command_ID_Short_Name(int32_t value)
{
	return ZEM_Cli_Command_ID_Text::Short_Name(static_cast<uint32_t>(value));
}

ZEM_Cli_Command_ID ZEM_Cli_Command_ID_From_Name(const char *text)
{
	return static_cast<ZEM_Cli_Command_ID>(ZEM_Cli_Command_ID_Text::From_Text(text));
}

const char *ZEM_Cli_Command_ID_Level(int32_t value)
{
	// The range is tested on the signed value before it becomes an index; 0 and LAST give "".
	return value >= 1 && value < ZEM_Cli_Command_ID_LAST ? Level_Table[static_cast<std::size_t>(value)] : "";
}

int ZEM_Cli_Command_ID_Level_Value(int32_t value)
{
	// Value 12 has "100" and gives 100; a value without a level gives 0, the root level.
	return std::atoi(ZEM_Cli_Command_ID_Level(value));
}

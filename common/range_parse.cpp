/*
 * Turns typed lists such as "1-4,7" into integers with three separate parsers. Range_Str_To_Vector
 * splits the text into lexems, checks their order, then sorts and removes repeats.
 * ZEM_Int_Range_To_Int_List2 scans the text directly, takes no blanks and keeps typed order and
 * repeats; Int_Range_To_Int_List does likewise for one-digit numbers with looser separators. These
 * two set count to 0 on entry and to the result only on success, but list may already hold values
 * when they fail.
 */
#include "common/range_parse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Numbers beyond any bound stop growing here, so a long run of digits is out of range, not a
// wrapped small value.
constexpr long Number_Cap = 1000000000L;

bool Is_Digit(char c)
{
	return c >= '0' && c <= '9';
}

// Reads the digits at text[at...]; at ends on the first non-digit.
// Accumulates in 64 bits: one more digit on a value below the cap must not wrap a 32-bit long.
long Read_Number(const char *text, std::size_t &at)
{
	long long value = 0;
	while (Is_Digit(text[at])) {
		// Past the cap the digits are still stepped over, so the caller goes on behind the whole
		// number.
		if (value < Number_Cap)
			value = value * 10 + (text[at] - '0');
		at++;
	}
	return value < Number_Cap ? static_cast<long>(value) : Number_Cap;
}

long Lexem_Number(const std::string &lexem)
{
	std::size_t at = 0;
	return Read_Number(lexem.c_str(), at);
}

// An index past the end gives false, so the parser can look ahead without checking the size first.
bool Is_Number(const std::vector<std::string> &lexems, std::size_t i)
{
	return i < lexems.size() && !lexems[i].empty() && Is_Digit(lexems[i][0]);
}

// Returns false so that callers can report and leave in one statement; line is just the number
// shown in the message.
bool Fail(bool print, const char *kind, int line)
{
	if (print)
		std::printf("%s:%d: %s\n", "Range_Lexems_To_Vector", line, kind);
	return false;
}

} // namespace

bool Range_Str_To_Lexems(std::string_view text, std::vector<std::string> &lexems, bool print)
{
	lexems.clear();
	for (std::size_t i = 0; i < text.size();) {
		const char c = text[i];
		// Blanks vanish but still separate: "1 - 4" gives the same lexems as "1-4", while "1 2"
		// gives two numbers and "12" one.
		if (c == ' ' || c == '\t') {
			i++;
		} else if (c == '-' || c == ',') {
			lexems.emplace_back(1, c);
			i++;
		} else if (Is_Digit(c)) {
			std::size_t end = i;
			while (end < text.size() && Is_Digit(text[end]))
				end++;
			lexems.emplace_back(text.substr(i, end - i));
			i = end;
		} else {
			if (print)
				std::printf("%s:%d: Parsing Error\n", "Range_Str_To_Lexems", 801);
			return false;
		}
	}
	return true;
}

// Each round handles one item starting at lexem i and appends to values, which keeps earlier
// numbers if a later item fails. For "1-3,5" the range branch adds 1, 2, 3 and moves to the comma,
// the comma branch steps over it, and 5 is added as the last lexem.
bool Range_Lexems_To_Vector(const std::vector<std::string> &lexems, std::vector<int> &values,
			    int min, int max, bool print)
{
	const std::size_t n = lexems.size();
	auto in_bounds = [&](long v) { return v >= min && v <= max; };
	std::size_t i = 0;
	while (i < n) {
		if (Is_Number(lexems, i)) {
			const long v = Lexem_Number(lexems[i]);
			if (i == n - 1) {
				if (!in_bounds(v))
					return Fail(print, "Range Error", 902);
				values.push_back(static_cast<int>(v));
				break;
			}
			// Two numbers with only blanks between them are two single values.
			if (Is_Number(lexems, i + 1)) {
				if (!in_bounds(v))
					return Fail(print, "Range Error", 830);
				values.push_back(static_cast<int>(v));
				i++;
				continue;
			}
			// One lexem remains and it is no number, as in "5," or "5-".
			if (i + 1 == n - 1)
				return Fail(print, "Parsing Error", 888);
			if (lexems[i + 1] == "," && Is_Number(lexems, i + 2)) {
				if (!in_bounds(v))
					return Fail(print, "Range Error", 846);
				values.push_back(static_cast<int>(v));
				i += 2;
				continue;
			}
			if (lexems[i + 1] == "-" && Is_Number(lexems, i + 2)) {
				const long to = Lexem_Number(lexems[i + 2]);
				if (!in_bounds(v) || !in_bounds(to))
					return Fail(print, "Range Error", 860);
				// A range must ascend: "3-3" and "5-2" are both refused.
				if (v >= to)
					return Fail(print, "Parsing Error", 872);
				for (long x = v; x <= to; x++)
					values.push_back(static_cast<int>(x));
				i += 3;
				continue;
			}
			return Fail(print, "Parsing Error", 880);
		}
		// Reached for a comma behind a range; the comma behind a single number was consumed
		// together with it above. A comma that opens the text fails on i > 0.
		if (lexems[i] == "," && i > 0) {
			if (i == n - 1)
				return Fail(print, "Parsing Error", 914);
			i++;
			continue;
		}
		return Fail(print, "Parsing Error", 914);
	}
	return true;
}

bool Range_Str_To_Vector(std::string_view text, std::vector<int> &values, int min, int max,
			 bool print)
{
	std::vector<std::string> lexems;
	if (!Range_Str_To_Lexems(text, lexems, print))
		return false;
	// Collected apart, so the caller's values stay untouched on failure.
	std::vector<int> found;
	if (!lexems.empty() && !Range_Lexems_To_Vector(lexems, found, min, max, print))
		return false;
	if (found.empty()) {
		if (print)
			std::printf("%s:%d: Parsing Error\n", "Range_Str_To_Vector", 939);
		return false;
	}
	// unique drops only equal neighbours, so the sort must come first: "5,1-3,2" becomes 1, 2, 3,
	// 5.
	std::sort(found.begin(), found.end());
	found.erase(std::unique(found.begin(), found.end()), found.end());
	values = std::move(found);
	return true;
}

bool ZEM_Int_Range_To_Int_List2(const char *text, char *copy_buffer, std::size_t copy_size,
				bool copy, int *list, std::size_t capacity, int *count, int min,
				int max)
{
	*count = 0;
	if (!text)
		return false;
	auto bad_char = [](char c) {
		if (c == 0)
			std::printf("Failed ('<cr>')\n");
		else
			std::printf("Failed ('%c')\n", c);
		return false;
	};
	auto bad_number = [](long v) {
		std::printf("Failed ('%ld')\n", v);
		return false;
	};
	std::size_t at = 0;
	std::size_t n = 0;
	// Empty text succeeds with a count of 0, whereas Range_Str_To_Vector refuses it.
	if (text[0] != 0) {
		for (;;) {
			if (!Is_Digit(text[at]))
				return bad_char(text[at]);
			const long from = Read_Number(text, at);
			if (from < min || from > max)
				return bad_number(from);
			long to = from;
			if (text[at] == '-') {
				at++;
				if (!Is_Digit(text[at]))
					return bad_char(text[at]);
				to = Read_Number(text, at);
				if (to < min || to > max)
					return bad_number(to);
				if (from >= to)
					return bad_number(from);
			}
			// n never exceeds capacity, so the subtraction cannot wrap. The message names the
			// first value without room: with capacity 4, "1-3,7-9" has one place left at 7 and
			// reports 8.
			if (static_cast<std::size_t>(to - from) + 1 > capacity - n) {
				*count = 0;
				std::printf("Failed ('%ld')\n", from + static_cast<long>(capacity - n));
				return false;
			}
			for (long v = from; v <= to; v++)
				list[n++] = static_cast<int>(v);
			if (text[at] == 0)
				break;
			if (text[at] != ',')
				return bad_char(text[at]);
			// The next round demands a digit, so a trailing comma as in "1," fails at the
			// terminator and is shown as '<cr>'.
			at++;
		}
	}
	if (copy && copy_buffer) {
		const std::size_t length = std::strlen(text);
		// The terminator needs a place too: a copy_size of 100 takes at most 99 characters. A
		// longer text fails the call with count still 0, although list is filled.
		if (length >= copy_size)
			return false;
		std::memcpy(copy_buffer, text, length + 1);
	}
	*count = static_cast<int>(n);
	return true;
}

bool Int_Range_To_Int_List(const char *text, char *copy_buffer, std::size_t copy_size, int *list,
			   std::size_t capacity, int *count, int min, int max)
{
	*count = 0;
	if (!text)
		return false;
	std::size_t n = 0;
	std::size_t at = 0;
	auto fail = [&](int line) {
		std::printf("%s:%d: - Failed\n", "Int_Range_To_Int_List", line);
		return false;
	};
	while (text[at] != 0) {
		const char c = text[at];
		// Commas are skipped wherever an item may start, so leading, repeated and trailing ones
		// are accepted.
		if (c == ',') {
			at++;
			continue;
		}
		// c is not the terminator, so this reads at most the terminator itself. The same holds for
		// text[at + 2] below, read only after c2 proved to be '-'.
		const char c2 = text[at + 1];
		if (!Is_Digit(c)) {
			std::printf("%s:%d: - Failed (c2: '%c' 0x%02X)\n", "Int_Range_To_Int_List", 1309, c,
				    static_cast<unsigned char>(c));
			return false;
		}
		const int d = c - '0';
		// A second digit is no separator, so "12" ends in the last branch as a failure.
		if (c2 == 0 || c2 == ' ' || c2 == ',') {
			if (d < min || d > max)
				return fail(1287);
			if (n >= capacity)
				return fail(1287);
			list[n++] = d;
			// Steps over the separator as well, but at the end of the text stops on the terminator
			// so that the loop sees it.
			at += c2 ? 2 : 1;
		} else if (c2 == '-' && Is_Digit(text[at + 2])) {
			const int e = text[at + 2] - '0';
			// With d below e, testing the low end against min and the high end against max covers
			// the whole range.
			if (d >= e || d < min || e > max)
				return fail(1303);
			if (static_cast<std::size_t>(e - d) + 1 > capacity - n)
				return fail(1303);
			for (int v = d; v <= e; v++)
				list[n++] = v;
			at += 3;
		} else {
			std::printf("%s:%d: - Failed (c2: '%c' 0x%02X)\n", "Int_Range_To_Int_List", 1309,
				    c2, static_cast<unsigned char>(c2));
			return false;
		}
	}
	if (copy_buffer) {
		const std::size_t length = std::strlen(text);
		if (length >= copy_size)
			return false;
		std::memcpy(copy_buffer, text, length + 1);
	}
	*count = static_cast<int>(n);
	return true;
}

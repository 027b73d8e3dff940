/*
 * Decides whether one typed word fits a parameter and keeps what was accepted. Each Match first
 * resets the item's stored result, then checks the word and stores it in Value, or its elements in
 * List_Values, where handlers read them. For the word items, Match_Prefix tells completion whether
 * an unfinished word can still grow into one of Words. Numbers and addresses are checked character
 * by character, so blanks and other stray characters are refused.
 */
#include "cli/cli_items.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

bool Contains(const std::vector<std::string> &words, const std::string &word)
{
	return std::find(words.begin(), words.end(), word) != words.end();
}

bool Prefix_Of_Any(const std::vector<std::string> &words, const std::string &prefix)
{
	return std::any_of(words.begin(), words.end(), [&](const std::string &w) { return w.starts_with(prefix); });
}

bool Is_Digit(char c)
{
	return c >= '0' && c <= '9';
}

// An optional sign and at least one digit; a lone sign is refused. Length is not limited here,
// since Int_Convert checks the range.
bool Int_Form(const std::string &word)
{
	if (word.empty())
		return false;
	std::size_t i = 0;
	if (word[0] == '+' || word[0] == '-') {
		if (word.size() < 2)
			return false;
		i = 1;
	}
	return std::all_of(word.begin() + i, word.end(), Is_Digit);
}

// The value of a word of Int_Form; false when it lies outside the int range.
bool Int_Convert(const std::string &word, int &value)
{
	const bool negative = word[0] == '-';
	std::size_t i = (word[0] == '+' || negative) ? 1 : 0;
	// The limit is on the magnitude: 2147483648 for negative numbers and 2147483647 otherwise. It
	// needs 64 bits because -INT_MIN does not fit an int.
	const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
	int64_t n = 0;
	for (; i < word.size(); i++) {
		n = n * 10 + (word[i] - '0');
		// Checking after every digit keeps n within the limit before the next multiplication, so
		// even a very long word cannot overflow it.
		if (n > limit)
			return false;
	}
	value = static_cast<int>(negative ? -n : n);
	return true;
}

// The format must take two ints. When min equals max the bare number is returned, without "<", so
// completion can type it in as a word.
std::string Range_Text(const char *format, int min, int max)
{
	char text[100];
	if (min == max)
		std::snprintf(text, sizeof(text), "%d", min);
	else
		std::snprintf(text, sizeof(text), format, min, max);
	return text;
}

} // namespace

std::vector<std::string> Cli_Comma_Split(const std::string &word)
{
	std::vector<std::string> parts;
	std::size_t at = 0;
	// For "a,,b" at goes 0, 2, 3 and gives a, "" and b. For "a," it reaches the size after a, so
	// no empty last part is added.
	while (at < word.size()) {
		const std::size_t comma = word.find(',', at);
		if (comma == std::string::npos) {
			parts.push_back(word.substr(at));
			break;
		}
		parts.push_back(word.substr(at, comma - at));
		at = comma + 1;
	}
	return parts;
}

void Cli_Command_Item_Words_t::Word_Add(const std::string &word)
{
	if (!Contains(Words, word))
		Words.push_back(word);
}

std::string Cli_Command_Item_Words_t::Words_Joined(const char *separator) const
{
	std::string text;
	for (std::size_t i = 0; i < Words.size(); i++) {
		if (i)
			text += separator;
		text += Words[i];
	}
	return text;
}

bool Cli_Command_Item_Keyword_Limited_t::Match(const std::string &word)
{
	Value.clear();
	if (!Contains(Words, word))
		return false;
	Value = word;
	return true;
}

bool Cli_Command_Item_Keyword_Limited_t::Match_Prefix(const std::string &word)
{
	return Prefix_Of_Any(Words, word);
}

bool Cli_Command_Item_Keyword_List_t::Match(const std::string &word)
{
	List_Values.clear();
	const std::vector<std::string> parts = Cli_Comma_Split(word);
	if (parts.empty())
		return false;
	// One bad element refuses the whole word, and List_Values then stays empty. A trailing comma
	// passes because the split drops it, but "," alone gives an empty part and is refused.
	for (const std::string &part : parts)
		if (part.empty() || !Contains(Words, part))
			return false;
	List_Values = parts;
	return true;
}

// The whole word is tried first, then its elements; one element that begins a word is enough.
bool Cli_Command_Item_Keyword_List_t::Match_Prefix(const std::string &word)
{
	if (Prefix_Of_Any(Words, word))
		return true;
	const std::vector<std::string> parts = Cli_Comma_Split(word);
	return std::any_of(parts.begin(), parts.end(), [&](const std::string &p) { return Prefix_Of_Any(Words, p); });
}

bool Cli_Command_Item_Int_t::Match(const std::string &word)
{
	Value.clear();
	if (!Int_Form(word))
		return false;
	Value = word;
	return true;
}

std::string Cli_Command_Item_Int_Limited_t::Text() const
{
	return Range_Text("<%d..%d>", Min, Max);
}

std::string Cli_Command_Item_Int_Limited_t::Sample_Value() const
{
	return std::to_string(Min);
}

bool Cli_Command_Item_Int_Limited_t::Match(const std::string &word)
{
	// The base check comes first because it stores Value, which therefore survives a refusal by
	// the range check.
	if (!Cli_Command_Item_Int_t::Match(word))
		return false;
	int n;
	return Int_Convert(word, n) && n >= Min && n <= Max;
}

std::string Cli_Command_Item_Int_List_t::Text() const
{
	return Range_Text("<%d-%d>", Min, Max);
}

std::string Cli_Command_Item_Int_List_t::Sample_Value() const
{
	return List_Values.empty() ? "1" : List_Values.front();
}

bool Cli_Command_Item_Int_List_t::Match(const std::string &word)
{
	List_Values.clear();
	if (word.empty() || Max < Min || Max < 0)
		return false;
	if (!std::all_of(word.begin(), word.end(), [](char c) { return Is_Digit(c) || c == ',' || c == '-'; }))
		return false;

	// Which numbers are in: one flag per number, so a long range costs one pass, not a search
	// per number (matching runs on every Tab). Texts are made once, at the end.
	const int low = std::max(Min, 0);
	std::vector<uint8_t> seen(static_cast<std::size_t>(Max - low) + 1, 0);
	std::vector<int> added; // in typed order, for what a refused word leaves behind
	// Keeps the numbers read so far, in typed order: "5,3," is refused for its last comma and
	// leaves 5 and 3.
	const auto refuse = [&] {
		for (int n : added)
			List_Values.push_back(std::to_string(n));
		return false;
	};
	// One unsigned number from at; false when it is missing or outside Min..Max, however long.
	std::size_t at = 0;
	const auto number = [&](int &n) {
		if (at >= word.size() || !Is_Digit(word[at]))
			return false;
		int64_t v = 0;
		// Once v passes Max it stops growing while the digits are still consumed. With Max 100,
		// "99999" stops at 999 and is refused below, without overflow.
		for (; at < word.size() && Is_Digit(word[at]); at++)
			if (v <= Max)
				v = v * 10 + (word[at] - '0');
		if (v < low || v > Max)
			return false;
		n = static_cast<int>(v);
		return true;
	};

	for (;;) {
		int first;
		if (!number(first))
			return refuse();
		int last = first;
		if (at < word.size() && word[at] == '-') {
			at++;
			if (!number(last) || last < first)
				return refuse();
		}
		for (int n = first; n <= last; n++) {
			uint8_t &flag = seen[static_cast<std::size_t>(n - low)];
			// The flag drops repeats: "1-3,2" adds 1, 2 and 3 once each.
			if (!flag) {
				flag = 1;
				added.push_back(n);
			}
		}
		if (at == word.size())
			break;
		if (word[at] != ',')
			return refuse(); // a second "-" in an element
		at++;
		if (at == word.size())
			return refuse(); // a trailing comma
	}

	List_Values.reserve(added.size());
	// Walking the flags by index gives numeric order whatever was typed, so "7,1-3" becomes 1, 2,
	// 3, 7.
	for (std::size_t i = 0; i < seen.size(); i++)
		if (seen[i])
			List_Values.push_back(std::to_string(low + static_cast<int>(i)));
	return true;
}

bool Cli_Command_Item_IP_t::Match(const std::string &word)
{
	Value = "0.0.0.0";
	int dots = 0, digits = 0, group = 0;
	for (char c : word) {
		if (c == '.') {
			// Each dot needs a digit before it, so "1..2" fails here, as does a fourth dot.
			if (digits == 0 || ++dots > 3)
				return false;
			digits = group = 0;
		} else if (Is_Digit(c)) {
			if (++digits > 3)
				return false;
			group = group * 10 + (c - '0');
			if (group > 255)
				return false;
		} else {
			return false;
		}
	}
	// The last group has no dot after it to check it, so "1.2.3." is caught here by digits being
	// 0.
	if (dots != 3 || digits == 0)
		return false;
	Value = word;
	return true;
}

bool Cli_Command_Item_MAC_t::Match(const std::string &word)
{
	Value = "00:00:00:00:00:00";
	if (word.size() != 17)
		return false;
	for (std::size_t i = 0; i < word.size(); i++) {
		const char c = word[i];
		const bool hex = Is_Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
		// Counting from 0, every third character (2, 5, 8, 11, 14) must be a colon and the others
		// hexadecimal digits.
		if (i % 3 == 2 ? c != ':' : !hex)
			return false;
	}
	Value = word;
	return true;
}

bool Cli_Command_Item_Str_t::Match(const std::string &word)
{
	Value.clear();
	if (word.empty())
		return false;
	Value = word;
	return true;
}

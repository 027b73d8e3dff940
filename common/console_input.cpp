/*
 * Asks questions on a text console and turns the typed lines into numbers, flags, addresses,
 * strings and lists. The prompts read through Line_Read, where an empty line generally means keep
 * the current value and a read broken by a signal is noted in a flag that stays set until taken.
 * Range answers go through one of two parsers, which expand text such as 1-4 into a list.
 * Console_Range_t remembers the last accepted text and its list under a mutex, so other threads
 * can read them while a prompt waits.
 */
#include "common/console_input.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "common/enum_families.h"
#include "common/text_checks.h"

namespace {

// Prompt lines: 18 characters; range answers 999.
constexpr std::size_t Value_Line_Limit = 18;
// Fits the largest range buffer here, 1000 bytes, with its terminator; an answer too long for a
// smaller buffer is refused in Range_Read.
constexpr std::size_t Range_Line_Limit = 999;
constexpr std::size_t Empty_Answer_Limit = 8;

void Prompt(std::FILE *out, const char *format, const char *label, const char *value)
{
	std::fprintf(out, format, label, value);
	// The prompt has no newline, so a line-buffered stream would hold it back while the program
	// already waits for the answer.
	std::fflush(out);
}

// strtol's reading (blanks, sign, digits), clamped to int.
int Decimal_Value(const char *text)
{
	// Text without a leading number gives 0, and "12x" gives 12. Too many digits saturate, so
	// 99999999999 becomes INT_MAX.
	const long long v = std::strtoll(text, nullptr, 10);
	return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

bool Digit(char c)
{
	return c >= '0' && c <= '9';
}

// A number of the covered characters only.
int Covered_Value(const char *text, std::size_t length)
{
	// Room for two characters and the terminator, so length must be 1 or 2. The copy stops the
	// conversion from running on: two characters of "123" give 12.
	char digits[3] = {};
	std::memcpy(digits, text, length);
	return Decimal_Value(digits);
}

// Stays set across later reads until someone takes it, so a menu can ask after the input function
// has returned.
std::atomic<bool> Input_Interrupted{false};

// The next character; a read that a signal broke gives EOF with the stream usable again and
// the interruption noted.
int Character_Read(std::FILE *in, bool &interrupted)
{
	// fgetc does not reset errno on success, so an old EINTR together with an error mark on the
	// stream could pass for a new interruption.
	errno = 0;
	const int c = std::fgetc(in);
	// This happens only when the signal's handler was installed without SA_RESTART; otherwise the
	// read simply resumes.
	if (c == EOF && std::ferror(in) && errno == EINTR) {
		std::clearerr(in);
		interrupted = true;
	}
	return c;
}

// Console_Line_Read, telling whether this read was the one broken.
bool Line_Read(std::FILE *in, std::size_t limit, std::string &line, bool *cut, bool &interrupted)
{
	line.clear();
	if (cut)
		*cut = false;
	interrupted = false;
	int c = Character_Read(in, interrupted);
	// False only when the input ends before any character. A last line without a newline is still
	// returned, and the next call gives false.
	if (c == EOF && !interrupted)
		return false;
	for (; c != EOF && c != '\n'; c = Character_Read(in, interrupted)) {
		// Characters past the limit are read and dropped up to the newline; left in the stream,
		// they would answer the next prompt.
		if (line.size() < limit)
			line.push_back(static_cast<char>(c));
		else if (cut)
			*cut = true;
	}
	// Ctrl-C abandons the answer: it counts as Enter, and the menu shows itself again.
	if (interrupted) {
		line.clear();
		Input_Interrupted = true;
		return true;
	}
	while (!line.empty() && line.back() == '\r')
		line.pop_back();
	return true;
}

bool Range_Read(const char *label, char *text, std::size_t text_size, int *list, std::size_t capacity,
		int &count, int min, int max, std::FILE *in, std::FILE *out, Console_Range_Parser_t parser)
{
	Prompt(out, "%s(%s):", label, text);
	std::string answer;
	bool interrupted = false;
	// Ctrl-C is no answer: the remembered range must not be acted on.
	if (!Line_Read(in, Range_Line_Limit, answer, nullptr, interrupted) || interrupted)
		return false;
	// The parser fills this private list, so a refused answer leaves the caller's list and count
	// untouched. At least one element is allocated even when capacity is 0.
	std::vector<int> parsed(capacity ? capacity : 1);
	int parsed_count = 0;
	// Enter parses the remembered text again, because min and max may have changed since it was
	// accepted; it can therefore fail too.
	if (answer.empty()) {
		if (!parser(text, nullptr, 0, parsed.data(), capacity, parsed_count, min, max, out))
			return false;
	} else if ((text_size && answer.size() >= text_size) ||
		   !parser(answer.c_str(), nullptr, 0, parsed.data(), capacity, parsed_count, min, max, out)) {
		// Reached when the answer is too long to store with its terminator, in which case it is
		// not parsed, or when the parser refuses it. A 100-byte buffer takes 99 characters.
		std::fprintf(out, "Range: %s - bad value\n", answer.c_str());
		return false;
	} else if (text_size) {
		std::memcpy(text, answer.c_str(), answer.size() + 1);
	}
	// Only the first count elements are written; anything after them in the caller's list is left
	// over from before.
	std::copy(parsed.begin(), parsed.begin() + parsed_count, list);
	count = parsed_count;
	return true;
}

} // namespace

bool Console_Input_Interrupted()
{
	return Input_Interrupted.load();
}

bool Console_Input_Interrupted_Take()
{
	// Reads and clears in one step, so an interruption arriving between the two cannot be lost.
	return Input_Interrupted.exchange(false);
}

bool Console_Line_Read(std::FILE *in, std::size_t limit, std::string &line, bool *cut)
{
	bool interrupted = false;
	// An interrupted read gives true with an empty line, which callers treat as Enter.
	return Line_Read(in, limit, line, cut, interrupted);
}

bool Console_Answer_Read(std::FILE *in, std::size_t limit, std::string &line, bool *cut)
{
	bool interrupted = false;
	// Here an interruption gives false, for questions where Enter itself would set something
	// going.
	return Line_Read(in, limit, line, cut, interrupted) && !interrupted;
}

bool Console_Input_Int(const char *label, int &value, std::FILE *in, std::FILE *out)
{
	std::fprintf(out, "%s(%d):", label, value);
	std::fflush(out);
	std::string line;
	if (!Console_Line_Read(in, Value_Line_Limit, line))
		return false;
	// Enter keeps the value, but text that is not a number stores 0. False is returned only when
	// the input has ended.
	if (!line.empty())
		value = Decimal_Value(line.c_str());
	return true;
}

bool Console_Input_Yes_No(const char *label, uint8_t &flag, std::FILE *in, std::FILE *out)
{
	Prompt(out, "%s(y/n)(%s):", label, flag ? "yes" : "no");
	std::string line;
	if (!Console_Line_Read(in, Value_Line_Limit, line))
		return false;
	if (!line.empty())
		flag = (line[0] == 'y' || line[0] == 'Y') ? 1 : 0;
	return true;
}

bool Console_Input_IP(const char *label, int32_t &address, std::FILE *in, std::FILE *out)
{
	Prompt(out, "%s(%s):", label, IP_Str_From_Value(address).c_str());
	std::string line;
	if (!Console_Line_Read(in, Value_Line_Limit, line))
		return false;
	if (line.empty())
		return true;
	if (!IP_Str_To_Value(line.c_str(), address)) {
		std::fprintf(out, "IP: %s - bad value\n", line.c_str());
		// False covers both a bad address and the end of input; only the bad address prints a
		// message.
		return false;
	}
	return true;
}

bool Console_Input_MAC(const char *label, uint8_t mac[6], std::FILE *in, std::FILE *out)
{
	Prompt(out, "%s(%s):", label, MAC_Str_From_Bytes(mac).c_str());
	std::string line;
	if (!Console_Line_Read(in, Value_Line_Limit, line))
		return false;
	if (line.empty())
		return true;
	// The check comes first, so text it refuses never reaches the converter that writes into mac.
	if (!MAC_Str_Check(line.c_str()) || !MAC_Str_To_Bytes(mac, line.c_str())) {
		std::fprintf(out, "MAC: %s - bad value\n", line.c_str());
		return false;
	}
	return true;
}

// Returns true on every path, so the result does not tell whether the text changed.
bool Console_Input_String(const char *label, char *text, std::size_t size, bool ask_empty, std::FILE *in,
			  std::FILE *out)
{
	if (size < 2)
		return true;
	// Bounded by size, since the array may be full with no terminator.
	const std::string current(text, ::strnlen(text, size));
	Prompt(out, "%s(\"%s\"):", label, current.c_str());
	std::string line;
	bool interrupted = false;
	// Ctrl-C keeps the text: it must not count as the empty answer that clears it.
	if (!Line_Read(in, size - 2, line, nullptr, interrupted) || interrupted)
		return true;
	const std::size_t end = line.find_first_of("\r\n");
	if (end != std::string::npos)
		line.resize(end);
	if (!line.empty()) {
		// The whole array is cleared so that nothing of a longer old text remains behind the new
		// one.
		std::memset(text, 0, size);
		std::memcpy(text, line.data(), std::min(line.size(), size - 1));
		return true;
	}
	if (ask_empty) {
		std::fprintf(out, "Empty?(y/n)\n");
		std::fflush(out);
		std::string answer;
		// Only a lower-case y clears the text. Enter, an interruption or the end of input keeps
		// it.
		if (!Console_Line_Read(in, Empty_Answer_Limit, answer) || answer.empty() || answer[0] != 'y')
			return true;
	}
	std::memset(text, 0, size);
	return true;
}

// Reads one- and two-digit numbers and rising ranges: "1-4,7" gives 1, 2, 3, 4, 7. Empty text
// succeeds with a count of 0, and repeated numbers are kept. On failure list and count may hold
// the items read so far, so callers must not use them.
bool ZEM_Int_Range_To_Int_List(const char *text, char *destination, std::size_t store, int *list,
			       std::size_t capacity, int &count, int min, int max, std::FILE *out)
{
	static const char *const name = "ZEM_Int_Range_To_Int_List";
	const std::size_t length = std::strlen(text);
	auto character_failed = [&](char c, int line) {
		std::fprintf(out, "%s:%d: - Failed (c2: '%c' 0x%02X)\n", name, line, c,
			     static_cast<unsigned char>(c));
		return false;
	};
	auto append = [&](int value, int line) {
		// Tested for each value, so a range that outgrows the list fails at the first value
		// without room.
		if (static_cast<std::size_t>(count) >= capacity) {
			std::fprintf(out, "%s:%d: - Failed (range:%d)\n", name, line, value);
			return false;
		}
		list[count++] = value;
		return true;
	};
	count = 0;
	std::size_t i = 0;
	while (i < length) {
		if (text[i] == ',') {
			i++;
			continue;
		}
		const std::size_t first_length = i + 1 < length && Digit(text[i + 1]) ? 2 : 1;
		const std::size_t k = i + first_length;
		const char s = k < length ? text[k] : '\0';
		const int first = Covered_Value(text + i, first_length);
		if (s == ',' || s == ' ' || s == '\0') {
			if (first < min || first > max) {
				std::fprintf(out, "%s:%d: - Failed (range:%d)\n", name, __LINE__, first);
				return false;
			}
			if (!append(first, __LINE__))
				return false;
			// Steps over the separator. In "3,12" the first item ends at k = 1 and the next starts
			// at 2; at the end of the text this passes length and the loop stops.
			i = k + 1;
			continue;
		}
		if (s != '-')
			return character_failed(s, __LINE__);
		// "1-" has no second number: it converts as 0, which the range check refuses.
		const std::size_t second_length = k + 2 < length && Digit(text[k + 2]) ? 2 : 1;
		const std::size_t after = k + 1 + second_length;
		const int second = Covered_Value(text + k + 1, second_length);
		// Both ends must lie within the bounds and rise, so "5-5" and "7-3" are refused.
		if (first < min || first > max || second < min || second > max || first >= second) {
			std::fprintf(out, "%s:%d: - Failed (range:%d-%d)\n", name, __LINE__, first, second);
			return false;
		}
		// A third digit cannot end the item.
		if (after < length && text[after] != ',' && text[after] != ' ')
			return character_failed(text[after], __LINE__);
		for (int v = first; v <= second; v++)
			if (!append(v, __LINE__))
				return false;
		i = after;
	}
	// The text is copied only after it has parsed completely. One that does not fit is left
	// uncopied, and the call still succeeds.
	if (destination && store && length < store)
		std::memcpy(destination, text, length + 1);
	return true;
}

// Stricter than the parser above: numbers may have any length, but only commas separate items, and
// empty text, blanks and a trailing comma fail. "0,16-18" gives 0, 16, 17, 18.
bool Intervals_To_Int_List(const char *text, char *destination, std::size_t store, int *list,
			   std::size_t capacity, int &count, int min, int max, std::FILE *out)
{
	const std::size_t length = std::strlen(text);
	std::size_t i = 0;
	auto failed_char = [&]() {
		if (i >= length)
			std::fprintf(out, "Failed ('<cr>')\n");
		else
			std::fprintf(out, "Failed ('%c')\n", text[i]);
		return false;
	};
	auto failed_number = [&](long long n) {
		std::fprintf(out, "Failed ('%lld')\n", n);
		return false;
	};
	// Digits at i into a number that saturates well above any bound.
	auto number = [&]() {
		long long n = 0;
		while (i < length && Digit(text[i])) {
			// The cap lies above any int, so the bounds check still refuses the number, and low
			// enough that the next multiplication by ten cannot overflow.
			n = std::min(n * 10 + (text[i] - '0'), 10000000000LL);
			i++;
		}
		return n;
	};
	auto append = [&](long long n) {
		if (static_cast<std::size_t>(count) >= capacity)
			return failed_number(n);
		// The cast loses nothing, because values are checked against int bounds before they get
		// here.
		list[count++] = static_cast<int>(n);
		return true;
	};
	count = 0;
	for (;;) {
		if (i >= length || !Digit(text[i]))
			return failed_char();
		const long long first = number();
		if (i >= length || text[i] == ',') {
			if (first < min || first > max)
				return failed_number(first);
			if (!append(first))
				return false;
			if (i >= length)
				break;
			// After a comma the loop demands a digit, so "1," fails and reports '<cr>'.
			i++;
			continue;
		}
		if (text[i] != '-')
			return failed_char();
		i++;
		if (i >= length || !Digit(text[i]))
			return failed_char();
		const long long second = number();
		// The following character is tested before the bounds, so "1-99x" reports the x, not the
		// 99.
		if (i < length && text[i] != ',')
			return failed_char();
		if (first < min || first > max)
			return failed_number(first);
		// The second number is the one reported, also for a falling range: "5-3" prints 3.
		if (second < min || second > max || first >= second)
			return failed_number(second);
		for (long long v = first; v <= second; v++)
			if (!append(v))
				return false;
		if (i >= length)
			break;
		i++;
	}
	if (destination && store && length < store)
		std::memcpy(destination, text, length + 1);
	return true;
}

bool Console_Input_Range(const char *label, char *text, std::size_t text_size, int *list, std::size_t capacity,
			 int &count, int min, int max, std::FILE *in, std::FILE *out)
{
	return Range_Read(label, text, text_size, list, capacity, count, min, max, in, out,
			  ZEM_Int_Range_To_Int_List);
}

bool Console_Input_Intervals(const char *label, char *text, std::size_t text_size, int *list,
			     std::size_t capacity, int &count, int min, int max, std::FILE *in, std::FILE *out)
{
	return Range_Read(label, text, text_size, list, capacity, count, min, max, in, out,
			  Intervals_To_Int_List);
}

// The list starts with the single value first; the starting text is not parsed. The two agree from
// the first successful Input or Text_Set on.
Console_Range_t::Console_Range_t(std::size_t text_size, std::size_t capacity, const char *text, int first,
				 Console_Range_Parser_t parser)
	: Text_Size(text_size), Capacity(capacity), Parser(parser), Text_(text), List_{first}
{
}

bool Console_Range_t::Input(const char *label, int min, int max, std::FILE *in, std::FILE *out)
{
	// Works on a copy, so the mutex is not held while the user types.
	const std::string text = Text();
	std::vector<char> buffer(Text_Size, '\0');
	// The buffer starts zeroed and its last byte is never written, which keeps the text
	// terminated. Text_Size must be at least 1.
	std::memcpy(buffer.data(), text.c_str(), std::min(text.size(), Text_Size - 1));
	std::vector<int> list(Capacity);
	int count = 0;
	if (!Range_Read(label, buffer.data(), Text_Size, list.data(), Capacity, count, min, max, in, out, Parser))
		return false;
	list.resize(count);
	Publish(buffer.data(), std::move(list));
	return true;
}

bool Console_Range_t::Text_Set(const std::string &text, int min, int max, std::FILE *out)
{
	// The same length limit as for a typed answer, as the terminator has to fit in Input's buffer.
	if (text.size() >= Text_Size)
		return false;
	std::vector<int> list(Capacity);
	int count = 0;
	if (!Parser(text.c_str(), nullptr, 0, list.data(), Capacity, count, min, max, out))
		return false;
	list.resize(count);
	Publish(text, std::move(list));
	return true;
}

void Console_Range_t::Publish(const std::string &text, std::vector<int> list)
{
	{
		// Text and list change under one lock. Text() and List() each lock separately, though, so
		// a caller using both may get them from two different updates.
		std::lock_guard lock(Mutex);
		Text_ = text;
		List_ = list;
	}
	// Called after the lock is released, so the callback may call Text() or List() without
	// deadlock. For this the list was copied above, not moved.
	if (On_Publish)
		On_Publish(list, text);
}

std::string Console_Range_t::Text() const
{
	std::lock_guard lock(Mutex);
	return Text_;
}

std::vector<int> Console_Range_t::List() const
{
	std::lock_guard lock(Mutex);
	return List_;
}

Console_Range_t Console_Range_Channels(100, 32, "", 1);
Console_Range_t Console_Range_Eth(100, 5, "1-4", 1);
// "0-31" expands to 32 values, which fit the capacity of 34.
Console_Range_t Console_Range_Intervals(1000, 34, "0-31", 0, Intervals_To_Int_List);
Console_Range_t Console_Display_Channels(100, 32, "", 1);

int Log_Mode_From_Key(const char *line)
{
	// tolower is undefined for negative values, which a plain char can hold, hence the cast.
	auto is = [](char c, char lower) { return std::tolower(static_cast<unsigned char>(c)) == lower; };
	if (!line || !is(line[0], 'l'))
		return Log_Mode_NO;
	const char second = line[1];
	if (is(second, 'd'))
		return Log_Mode_DEBUG_SHORT;
	// The third character is read only once the second is known to be f, so a short line is never
	// read past its terminator. "lfd" and "lf" differ here.
	if (is(second, 'f'))
		return is(line[2], 'd') ? Log_Mode_DEBUG_FULL : Log_Mode_FULL;
	if (is(second, 'l'))
		return Log_Mode_SHORT;
	if (is(second, 'o'))
		return Log_Mode_NO;
	// Any other second character lands here, as does a lone "l".
	return Log_Mode_STATISTICS;
}

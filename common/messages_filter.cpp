/*
 * Copies the matching lines of a text buffer, or of a pair of files, to a stream, last line first.
 * The public functions differ in the predicate they build: text alone, or text plus a listed
 * number behind a key. The buffer variants hand it straight to Filter_Lines; the file variants go
 * through Files_Filter, which loads both files and runs Filter_Lines on each.
 */
#include "common/messages_filter.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/file_read.h"

namespace {

using Line_Match_t = std::function<bool(std::string_view)>;

bool Is_Line_End(char c)
{
	return c == '\r' || c == '\n';
}

// Scans backwards, with end marking the end of the text still to be searched. Runs of line ends
// are skipped together, so "\r\n" is one break and empty lines never reach match. For "a\r\nb\n"
// it offers "b", then "a".
bool Filter_Lines(std::FILE *stream, const char *buffer, std::size_t length,
		  const Line_Match_t &match)
{
	if (!buffer || length <= 1)
		return false;
	std::size_t end = length - 1; // the terminator is not text
	bool written = false;
	while (end > 0) {
		while (end > 0 && Is_Line_End(buffer[end - 1]))
			--end;
		std::size_t begin = end;
		while (begin > 0 && !Is_Line_End(buffer[begin - 1]))
			--begin;
		if (begin < end) {
			const std::string_view line(buffer + begin, end - begin);
			if (match(line)) {
				std::fwrite(line.data(), 1, line.size(), stream);
				std::fputc('\n', stream);
				written = true;
			}
		}
		end = begin;
	}
	return written;
}

// The number after the key (blanks allowed between), read whole; false when
// no digit follows or it does not fit an int.
bool Number_After(std::string_view rest, int &number)
{
	std::size_t at = 0;
	while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t'))
		++at;
	long long value = 0; // a 32-bit long would wrap before the bound is seen
	const std::size_t first = at;
	for (; at < rest.size() && std::isdigit(static_cast<unsigned char>(rest[at])); ++at) {
		value = value * 10 + (rest[at] - '0');
		// Checked after each digit, so value stays far below the limit of long long however many
		// digits follow.
		if (value > INT_MAX)
			return false;
	}
	if (at == first)
		return false;
	number = static_cast<int>(value);
	return true;
}

// Tries each occurrence of the key, so one with no number or an unlisted number does not hide a
// later one. With key "ch" and list {3}, "ch 12, ch 3" fails at 12 and matches at 3, while "ch 31"
// does not match because the number is read whole.
bool Names_Channel(std::string_view line, std::string_view key, const int *list, int count)
{
	// An empty key would be found at each position, making any listed number in the line a match.
	if (key.empty())
		return false;
	for (std::size_t at = line.find(key); at != std::string_view::npos;
	     at = line.find(key, at + 1)) {
		int number;
		if (!Number_After(line.substr(at + key.size()), number))
			continue;
		for (int i = 0; i < count; ++i)
			if (list[i] == number)
				return true;
	}
	return false;
}

bool Files_Filter(const char *file, const char *output, const Line_Match_t &match)
{
	// The read results are not needed: a failed read leaves Data null, which is tested below. Both
	// files are in memory before fopen truncates the output. file must not be null, since a
	// std::string is built from it.
	File_Buffer_t current, previous;
	File_Read_Whole(file, "rt", current);
	File_Read_Whole((std::string(file) + ".0").c_str(), "rt", previous);
	std::FILE *out = std::fopen(output, "wt");
	if (!out)
		return false;
	bool written = false;
	if (current.Data)
		written = Filter_Lines(out, current.Data.get(), current.Length, match);
	// Filter_Lines stands left of || so that the older file is searched even when the current one
	// gave matches.
	if (previous.Data)
		written = Filter_Lines(out, previous.Data.get(), previous.Length, match) || written;
	std::fflush(out);
	std::fclose(out);
	return written;
}

} // namespace

bool Messages_Filter_Text(std::FILE *stream, const char *buffer, std::size_t length,
			  std::string_view text)
{
	return Filter_Lines(stream, buffer, length,
			    [text](std::string_view line) { return line.find(text) != line.npos; });
}

bool Messages_Filter_Channels(std::FILE *stream, const char *buffer, std::size_t length,
			      std::string_view text, std::string_view key, const int *list,
			      int count)
{
	// Capturing by reference is enough, because Filter_Lines uses the predicate only until it
	// returns.
	return Filter_Lines(stream, buffer, length, [&](std::string_view line) {
		return line.find(text) != line.npos && Names_Channel(line, key, list, count);
	});
}

bool Messages_Files_Filter(const char *file, const char *output, const char *text)
{
	// A null text becomes an empty search, which is found in each line, so all non-empty lines are
	// copied.
	const std::string_view search(text ? text : "");
	return Files_Filter(file, output,
			    [search](std::string_view line) { return line.find(search) != line.npos; });
}

bool Syslog_Messages_Filter(const char *file, const char *output, const char *text,
			    const char *key, const int *list, int count)
{
	// A null key becomes an empty one, which Names_Channel refuses: the output is created but
	// stays empty.
	const std::string_view search(text ? text : ""), name(key ? key : "");
	return Files_Filter(file, output, [&](std::string_view line) {
		return line.find(search) != line.npos && Names_Channel(line, name, list, count);
	});
}

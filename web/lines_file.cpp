/*
 * Splits text into views of its lines and fields, and rewrites a small file by filtering its
 * lines. File_Lines_Rewrite reads the old text with File_Text_Read, shows each line from
 * Text_Lines to keep, and passes the collected result to Web_Users_File_Replace. The views point
 * into the text they were cut from, so it must outlive them.
 */
#include "web/lines_file.h"

#include <cerrno>
#include <cstdio>

#include "common/file_read.h"
#include "common/web_users_file.h"

std::vector<std::string_view> Text_Lines(std::string_view text)
{
	std::vector<std::string_view> lines;
	std::size_t at = text.find_first_not_of("\r\n");
	while (at != text.npos) {
		const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
		lines.push_back(text.substr(at, end - at));
		at = text.find_first_not_of("\r\n", end);
	}
	return lines;
}

std::vector<std::string_view> Line_Fields(std::string_view line)
{
	// Empty fields are kept: "a,,b" gives "a", "" and "b", and an empty line gives one empty
	// field.
	std::vector<std::string_view> fields;
	std::size_t at = 0;
	for (;;) {
		const std::size_t comma = line.find(',', at);
		fields.push_back(line.substr(at, comma == line.npos ? line.npos : comma - at));
		if (comma == line.npos)
			return fields;
		at = comma + 1;
	}
}

bool File_Text_Read(const std::string &path, std::string &text, bool missing_ok)
{
	text.clear();
	// Only the regular file itself: its rewrite never goes through a link, and a directory or
	// a FIFO in its place must not hold the server.
	std::FILE *file = File_Open_Regular_Stream(path.c_str(), false);
	if (!file)
		return missing_ok && errno == ENOENT;
	File_Buffer_t buffer;
	const bool read = File_Read_Whole_Stream(file, buffer);
	// A failed read alone does not tell an empty file from an error, so the size is asked too.
	std::fseek(file, 0, SEEK_END);
	const bool empty = std::ftell(file) == 0;
	std::fclose(file);
	if (read)
		text.assign(buffer.Data.get(), buffer.Length - 1);
	return read || (empty && missing_ok);
}

int File_Lines_Rewrite(const std::string &path, const std::function<bool(std::string_view line)> &keep,
		       std::string_view append)
{
	std::string old_text;
	if (!File_Text_Read(path, old_text, true))
		return -1;
	std::string text;
	int dropped = 0;
	for (std::string_view line : Text_Lines(old_text)) {
		if (!keep(line)) {
			dropped++;
			continue;
		}
		text.append(line).append("\n");
	}
	if (dropped == 0 && append.empty())
		return 0;
	// The addition goes in as given, so it must bring its own line feed.
	text.append(append);
	if (Web_Users_File_Replace(path, text))
		return dropped;
	return -1;
}

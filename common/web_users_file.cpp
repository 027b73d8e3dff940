/*
 * Builds and parses the comma-separated lines of the login file and writes that file. Parsing
 * works on a text already in memory and keeps incomplete lines as elements; the lookup is what
 * skips them. The default users go through the same line builder as other lines and then through
 * the replacing write.
 */
#include "common/web_users_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_replace.h"

#ifndef ZEM_WEB_ADMIN_DIGEST
#error "ZEM_WEB_ADMIN_DIGEST comes from the build settings"
#endif
#ifndef ZEM_WEB_USER_DIGEST
#error "ZEM_WEB_USER_DIGEST comes from the build settings"
#endif

std::string Web_Users_Line(std::string_view login, std::string_view digest, std::string_view role)
{
	std::string line;
	// The 3 covers two commas and the line end.
	line.reserve(login.size() + digest.size() + role.size() + 3);
	line.append(login).append(",").append(digest).append(",").append(role).append("\n");
	return line;
}

std::vector<Web_Users_Fields_t> Web_Users_Fields_Read(std::string_view text)
{
	std::vector<Web_Users_Fields_t> lines;
	std::size_t at = 0;
	while (at < text.size()) {
		// Without a further line end the search gives npos, and min turns that into the end of the
		// text.
		const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
		const std::string_view line = text.substr(at, end - at);
		Web_Users_Fields_t fields;
		const std::size_t first = line.find(',');
		if (first != line.npos) {
			fields.First = line.substr(0, first);
			const std::size_t second = line.find(',', first + 1);
			if (second != line.npos) {
				fields.Second = line.substr(first + 1, second - first - 1);
				// A text cut off as "user,abc,us" leaves Third empty, so Entry() is false and a
				// half-written last line matches no login.
				const std::size_t third_end = line.find(',', second + 1);
				// The third field needs a character that ends it: a comma or a line end.
				if (third_end != line.npos || end < text.size())
					fields.Third = line.substr(second + 1, third_end == line.npos
									    ? line.npos
									    : third_end - second - 1);
			}
		}
		lines.push_back(std::move(fields));
		// Skipping the whole run keeps CR LF and blank lines from adding empty elements between
		// lines.
		at = text.find_first_not_of("\r\n", end);
		if (at == text.npos)
			break;
	}
	return lines;
}

const Web_Users_Fields_t *Web_Users_Find(const std::vector<Web_Users_Fields_t> &lines,
					 std::string_view login)
{
	// The result points into lines, so it holds only while that vector lives unchanged.
	for (const Web_Users_Fields_t &line : lines)
		if (line.Entry() && line.First == login)
			return &line;
	return nullptr;
}

std::string Web_Users_Default_Text()
{
	return Web_Users_Line("admin", ZEM_WEB_ADMIN_DIGEST, "admin") +
	       Web_Users_Line("user", ZEM_WEB_USER_DIGEST, "user");
}

bool Web_Users_File_Replace(const std::string &path, std::string_view text)
{
	return File_Replace(path, text, 0600);
}

bool Web_Users_Set_Defaults(const std::string &path)
{
	return Web_Users_File_Replace(path, Web_Users_Default_Text());
}

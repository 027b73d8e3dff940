#pragma once
// The web program's users file: one line per user, "login,digest,role\n",
// the digest being the MD5 of the password in 32 lower-case hex digits and the
// role admin or user. The web program reads and rewrites it; the device
// program only puts back the two default users.

#include <string>
#include <string_view>
#include <vector>

constexpr const char *Web_Users_File_Path = "/mnt/www/pages/cgi-bin/data/access.txt";

// One line of the file, line end included.
std::string Web_Users_Line(std::string_view login, std::string_view digest, std::string_view role);

// One line of the users file (and of the session file, which has the same form) as read back:
// the text before the first comma; between the first and the second comma (empty without a
// second comma); after the second comma up to the next CR, LF or comma, counted only when one
// of those ends it. A line without a comma has three empty fields.
struct Web_Users_Fields_t {
	std::string First;
	std::string Second;
	std::string Third;
	// All three non-empty: the line is an entry.
	bool Entry() const { return !First.empty() && !Second.empty() && !Third.empty(); }
};

// The lines of a text: a line ends at CR or LF, and a run of them is one line end.
std::vector<Web_Users_Fields_t> Web_Users_Fields_Read(std::string_view text);

// The first entry whose first field is the whole login (never a login that merely starts the
// line); nullptr when there is none.
const Web_Users_Fields_t *Web_Users_Find(const std::vector<Web_Users_Fields_t> &lines,
					 std::string_view login);

// Replaces the file at path with text, private (0600), through File_Replace: a temporary of
// this writer's own (never a name another writer shares, never a link), so that on any
// failure the old file stays.
bool Web_Users_File_Replace(const std::string &path, std::string_view text);

// The two default lines (admin, then user) with the build's default digests.
std::string Web_Users_Default_Text();

// Replaces the file with the default users: written beside it and renamed over
// it, so that on any failure the old file stays. True when the new file is in place.
bool Web_Users_Set_Defaults(const std::string &path = Web_Users_File_Path);

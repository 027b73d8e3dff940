#pragma once
// The web program's users file: one line per user, "login,digest,role\n",
// the digest being the MD5 of the password in 32 lower-case hex digits and the
// role admin or user. The web program reads and rewrites it; the device
// program only puts back the two default users.

#include <string>
#include <string_view>

constexpr const char *Web_Users_File_Path = "/mnt/www/pages/cgi-bin/data/access.txt";

// One line of the file, line end included.
std::string Web_Users_Line(std::string_view login, std::string_view digest, std::string_view role);

// The two default lines (admin, then user) with the build's default digests.
std::string Web_Users_Default_Text();

// Replaces the file with the default users: written beside it and renamed over
// it, so that on any failure the old file stays. True when the new file is in place.
bool Web_Users_Set_Defaults(const std::string &path = Web_Users_File_Path);

#pragma once
// The web users: the users file's lines "login,digest,role" (the digest the MD5 of the
// password, the role admin or user), the challenge login against them, adding, changing and
// removing users, and the users table.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "web/form_parse.h"

// Not empty, and only letters, digits and underscores.
bool Web_User_Name_Valid(std::string_view text);

// The login against the users file: the first line of the login, its digest exactly 32
// characters, and the answer the MD5 of that digest followed by the challenge, as 32
// lower-case hex digits. The administrator flag when the role begins with "a".
bool Web_Password_Check(const std::string &users_file, std::string_view login, std::string_view challenge,
			std::string_view answer, bool &admin);

// The login fields of a form (for a field posted twice, the later value): "Login",
// "Password_Code" (the challenge) and "Password_MD5_Code" (the answer) must be given;
// "Password" and "Password_MD5" are not needed.
struct Web_Login_Fields_t {
	std::string Login;
	std::string Challenge;
	std::string Answer;
};
Web_Login_Fields_t Web_Login_Fields(const ZEM_Form_t &form);
bool Web_Login_Check(const std::string &users_file, const Web_Login_Fields_t &fields, bool &admin);

struct Web_User_t {
	std::string Login;
	std::string Digest;
	std::string Role;
};

// The entries of the users file (lines of three non-empty fields; a last line without a line
// end counts as well); false when there is none.
bool Web_Users_Read(const std::string &users_file, std::vector<Web_User_t> &users);

// Replaces the line of the form's first "User_Name" (or adds one) with that name, the MD5 of the
// first "User_Password" and the role, in one rewrite of the file. Nothing changes unless the name
// is valid and the password not empty.
bool Web_User_Add(const std::string &users_file, const ZEM_Form_t &form, std::string_view role);

// Removes the lines of the user; nothing for a name that is not valid. True when a line went.
bool Web_User_Delete(const std::string &users_file, std::string_view name);

// Removes the lines whose third field is not empty and whose first and second fields equal the
// matches; an empty match takes any field, but both empty remove nothing. True when a line went.
bool File_Lines_Remove(const std::string &file, std::string_view first, std::string_view second);

// The users table rows: every user for an administrator, only the session's own for a user.
void Web_Users_Table(const std::string &users_file, std::string_view session_login, bool admin,
		     std::ostream &out);

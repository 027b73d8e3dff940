/*
 * Checks logins against the users file and lists, adds and deletes its users, one comma-separated
 * line each: login, MD5 digest of the password, role. Nothing is cached, so each call sees the
 * file as it stands. Changes go through File_Lines_Rewrite with a predicate that returns true for
 * the lines to keep.
 */
#include "web/web_users.h"

#include <algorithm>

#include "common/md5.h"
#include "common/web_users_file.h"
#include "web/html_escape.h"
#include "web/lines_file.h"

namespace {

// The later value of a field posted more than once.
std::string Form_Value_Last(const ZEM_Form_t &form, std::string_view name)
{
	// Stays empty when the field was not posted, which Web_Password_Check then rejects.
	std::string value;
	for (const ZEM_Form_Item_t &item : form)
		if (item.Name == name)
			value = item.Value;
	return value;
}

std::string_view First_Field(std::string_view line)
{
	// Without a comma, find gives npos and the whole line is the field.
	return line.substr(0, line.find(','));
}

} // namespace

bool Web_User_Name_Valid(std::string_view text)
{
	// Keeps commas and line breaks out of names, either of which would split a user's line in the
	// file.
	return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
	});
}

bool Web_Password_Check(const std::string &users_file, std::string_view login, std::string_view challenge,
			std::string_view answer, bool &admin)
{
	// Set before the first return, so no failed check leaves an earlier true behind.
	admin = false;
	if (login.empty() || challenge.empty() || answer.empty())
		return false;
	std::string text;
	if (!File_Text_Read(users_file, text, false))
		return false;
	for (std::string_view line : Text_Lines(text)) {
		const std::vector<std::string_view> fields = Line_Fields(line);
		if (fields[0] != login)
			continue;
		// The first line with the login decides; a later duplicate is not tried, even when this
		// one is malformed.
		if (fields.size() < 2 || fields[1].size() != 32)
			return false;
		// The expected answer is the MD5 of the stored digest text followed by the challenge: 32
		// digits plus a 32-digit nonce make 64 characters to hash. Whether the challenge was
		// issued and is unspent is not known here; Nonce_Take of the sessions tells that.
		std::string salted(fields[1]);
		salted.append(challenge);
		if (MD5_Hex(salted) != answer)
			return false;
		// Only the first letter of the role counts, and a line without a role logs in as an
		// ordinary user.
		admin = fields.size() >= 3 && fields[2].starts_with('a');
		return true;
	}
	return false;
}

Web_Login_Fields_t Web_Login_Fields(const ZEM_Form_t &form)
{
	return {Form_Value_Last(form, "Login"), Form_Value_Last(form, "Password_Code"),
		Form_Value_Last(form, "Password_MD5_Code")};
}

bool Web_Login_Check(const std::string &users_file, const Web_Login_Fields_t &fields, bool &admin)
{
	return Web_Password_Check(users_file, fields.Login, fields.Challenge, fields.Answer, admin);
}

bool Web_Users_Read(const std::string &users_file, std::vector<Web_User_t> &users)
{
	users.clear();
	std::string text;
	if (!File_Text_Read(users_file, text, true))
		return false;
	for (std::string_view line : Text_Lines(text)) {
		const std::vector<std::string_view> fields = Line_Fields(line);
		if (fields.size() >= 3 && !fields[0].empty() && !fields[1].empty() && !fields[2].empty())
			users.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
	}
	// A file without one complete line gives the same false as an unreadable one.
	return !users.empty();
}

bool Web_User_Add(const std::string &users_file, const ZEM_Form_t &form, std::string_view role)
{
	const ZEM_Form_Item_t *name = Form_Item_Find(form, "User_Name");
	const ZEM_Form_Item_t *password = Form_Item_Find(form, "User_Password");
	if (!name || !password || !Web_User_Name_Valid(name->Value) || password->Value.empty() ||
	    (role != "admin" && role != "user"))
		return false;
	const std::string line = Web_Users_Line(name->Value, MD5_Hex(password->Value), role);
	// Dropping lines of the same name while adding the new one makes adding an existing user
	// replace the password and role. A new name drops nothing, so 0 is success here, unlike in
	// File_Lines_Remove.
	return File_Lines_Rewrite(users_file, [&](std::string_view text) {
		return First_Field(text) != name->Value;
	}, line) >= 0;
}

bool Web_User_Delete(const std::string &users_file, std::string_view name)
{
	return Web_User_Name_Valid(name) && File_Lines_Remove(users_file, name, {});
}

bool File_Lines_Remove(const std::string &file, std::string_view first, std::string_view second)
{
	// Two empty keys would match every complete line and strip the file of them.
	if (first.empty() && second.empty())
		return false;
	return File_Lines_Rewrite(file, [&](std::string_view text) {
		const std::vector<std::string_view> fields = Line_Fields(text);
		// An empty key matches anything: with first "ann" and no second, "ann,x,user" goes, while
		// "ann,x" stays for want of a third field.
		const bool match = fields.size() >= 3 && !fields[2].empty() &&
				   (first.empty() || fields[0] == first) && (second.empty() || fields[1] == second);
		return !match;
	}) > 0;
}

void Web_Users_Table(const std::string &users_file, std::string_view session_login, bool admin,
		     std::ostream &out)
{
	std::vector<Web_User_t> users;
	if (!Web_Users_Read(users_file, users)) {
		out << "<tr>" << "<td>Users:</td><td>(no information)</td>" << "</tr>\n";
		return;
	}
	out << "<tr>" << "<th class=\"channel_table_header\">User</th>"
	    << "<th class=\"channel_table_header\">Access</th>" << "</tr>\n";
	for (const Web_User_t &user : users) {
		// An ordinary user sees only the row of the session's own login.
		if (!admin && user.Login != session_login)
			continue;
		out << "<tr>" << "<td class=\"parameter_value\">" << HTML_Escape(user.Login) << "</td>"
		    << "<td class=\"parameter_value\">" << HTML_Escape(user.Role) << "</td>" << "</tr>\n";
	}
}

/*
 * Reads the account files into user lists and group names, finds the current user, and runs the
 * console dialogues that add, change and delete accounts. The dialogues get their name from one
 * shared routine, which checks it and returns an empty string when nothing is to be done; only a
 * checked name is handed to adduser, deluser, passwd or su through the common command runner. No
 * list is kept between calls, so each one sees the files as they are at that moment. The menu loop
 * ties the dialogues together and decides when to show itself again.
 */
#include "daemon/users.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include "common/command_runner.h"
#include "common/console_input.h"
#include "common/file_read.h"
#include "common/file_replace.h"

namespace {

// These names are left out when the account file is read and refused in every dialogue. Root is
// not among them, because it must be listed and may get a new password.
constexpr const char *Reserved_Names[] = {
	"daemon", "bin",       "sys",  "sync", "mail", "proxy",  "www-data", "backup",
	"operator", "haldaemon", "dbus", "ftp",  "nobody", "sshd", "default",
};

// Used as the whole profile when the default file cannot be read or its text cannot be written.
constexpr const char *Console_Profile_Line = "exec /tmp/kelto_test -ctrl\n";

// A whole decimal number in int32's non-negative range; false for anything else.
bool Decimal_Parse(std::string_view text, int32_t &value)
{
	// INT32_MAX has ten digits, so longer text is out of range anyway, and ten digits cannot
	// overflow the long long below. Leading zeros count towards the ten.
	if (text.empty() || text.size() > 10)
		return false;
	long long number = 0;
	for (char c : text) {
		if (!std::isdigit(static_cast<unsigned char>(c)))
			return false;
		number = number * 10 + (c - '0');
	}
	if (number > INT32_MAX)
		return false;
	value = static_cast<int32_t>(number);
	return true;
}

// The lines of a zero-terminated buffer, line ends being any run of CR and LF.
template <typename F>
void Lines_For_Each(const File_Buffer_t &buffer, F &&each)
{
	// Length includes the terminating zero, which is not part of the text.
	const std::string_view text(buffer.Data.get(), buffer.Length - 1);
	std::size_t at = 0;
	while (at < text.size()) {
		const std::size_t end = text.find_first_of("\r\n", at);
		const std::string_view line = text.substr(at, end == text.npos ? text.npos : end - at);
		// Only a line end at the very start of the text gives an empty line here; later runs are
		// skipped as a whole below.
		if (!line.empty())
			each(line);
		if (end == text.npos)
			break;
		at = text.find_first_not_of("\r\n", end);
		if (at == text.npos)
			break;
	}
}

// The colon-separated fields of a line, empty fields counted.
std::vector<std::string_view> Fields_Split(std::string_view line)
{
	std::vector<std::string_view> fields;
	std::size_t at = 0;
	for (;;) {
		// "a::b" gives "a", "" and "b", so field numbers hold even when a field is empty. An empty
		// line would still give one field, so fields[0] always exists.
		const std::size_t colon = line.find(':', at);
		fields.push_back(line.substr(at, colon == line.npos ? line.npos : colon - at));
		if (colon == line.npos)
			return fields;
		at = colon + 1;
	}
}

// The number in line is a constant from the caller that goes into the message; a null stream keeps
// the failure silent.
bool File_Read_Or_Say(const char *path, File_Buffer_t &buffer, int line, std::FILE *stream)
{
	if (File_Read_All(path, "rt", buffer))
		return true;
	if (stream)
		std::fprintf(stream, "[%d] ERROR: can not read file \"%s\"\n", line, path);
	return false;
}

int Tool_Run(std::vector<std::string> argv)
{
	Command_Request_t request;
	// The arguments go as a list with no command text, so a name stays a single argument.
	request.Argv = std::move(argv);
	return Command_Runner_Get().Run(request).Status;
}

enum class Existence_t { Must_Not_Exist, Must_Exist };

} // namespace

// The role follows from the primary gid alone: 0 is root, 4 an admin, 1000 a user, and a negative
// gid has no role.
int32_t User_Role_From_Gid(int32_t gid)
{
	if (gid == 0)
		return User_Role_Root;
	if (gid >= 1 && gid <= 99)
		return User_Role_Admin;
	if (gid >= 100)
		return User_Role_User;
	return User_Role_No;
}

const char *User_Role_Text(int32_t role)
{
	static constexpr const char *Texts[] = {"no", "root", "admin", "user", "<<last>>"};
	// The last role is itself a valid index, so the table must keep one entry more than there are
	// real roles.
	return role >= 0 && role <= User_Role_Last ? Texts[role] : "<<unknown>>";
}

bool User_Name_Reserved(std::string_view name)
{
	for (const char *reserved : Reserved_Names)
		if (name == reserved)
			return true;
	return false;
}

bool User_Name_Valid(std::string_view name)
{
	if (name.empty() || name.size() > User_Name_Max)
		return false;
	// The first character is stricter than the rest: a leading '-' could be taken by a tool as an
	// option.
	if (!(std::islower(static_cast<unsigned char>(name[0])) || name[0] == '_'))
		return false;
	for (char c : name)
		if (!(std::islower(static_cast<unsigned char>(c)) ||
		      std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
			return false;
	return true;
}

bool User_List_Read(const char *path, User_List_t &list, std::FILE *stream)
{
	File_Buffer_t buffer;
	if (!File_Read_Or_Say(path, buffer, 239, stream))
		return false;
	// A line such as "alice:x:1001:4:::" gives the name from field 0, the uid from field 2 and the
	// gid from field 3. Users are appended, so the caller clears the list if it needs a fresh one.
	Lines_For_Each(buffer, [&](std::string_view line) {
		const std::vector<std::string_view> fields = Fields_Split(line);
		if (User_Name_Reserved(fields[0]) || fields.size() < 4)
			return;
		User_Info_t user;
		// A bad id drops the line; reading it as 0 would turn the account into root.
		if (!Decimal_Parse(fields[2], user.Uid) || !Decimal_Parse(fields[3], user.Gid))
			return;
		user.Name = fields[0];
		user.Role = User_Role_From_Gid(user.Gid);
		list.push_back(std::move(user));
	});
	return true;
}

bool Group_Map_Read(const char *path, Group_Map_t &map, std::FILE *stream)
{
	File_Buffer_t buffer;
	if (!File_Read_Or_Say(path, buffer, 138, stream))
		return false;
	Lines_For_Each(buffer, [&](std::string_view line) {
		const std::vector<std::string_view> fields = Fields_Split(line);
		int32_t gid;
		// When two lines carry the same gid, the later name replaces the earlier one.
		if (fields.size() >= 3 && Decimal_Parse(fields[2], gid))
			map[gid] = std::string(fields[0]);
	});
	return true;
}

void User_Groups_Fill(User_List_t &list, const Group_Map_t &map)
{
	for (User_Info_t &user : list) {
		const auto it = map.find(user.Gid);
		user.Group = it != map.end() ? it->second : "<<ERROR: group not found>>";
	}
}

bool User_Profile_Write(const std::string &folder, const std::string &profile_default)
{
	std::string path = folder;
	if (path.empty() || (path.back() != '/' && path.back() != '\\'))
		path += '/';
	path += ".profile";
	// Replaced whole: on a full or read-only home the old profile stays, never an empty one
	// whose login would not start the console.
	File_Buffer_t text;
	// The fallback is reached in two ways: the default file cannot be read, or its text cannot be
	// written. In the second case the much shorter console line may still fit.
	if (File_Read_All(profile_default.c_str(), "rt", text) &&
	    File_Replace(path, std::string_view(text.Data.get(), text.Length - 1)))
		return true;
	return File_Replace(path, Console_Profile_Line);
}

Users_t::Users_t(Users_Paths_t paths, std::FILE *in, std::FILE *out)
	: Paths_(std::move(paths)), In(in), Out(out)
{
}

// The result speaks for the account file only. An unreadable group file prints its message and
// leaves the error text as group name, but roles still come out right, since they depend on the
// gid.
bool Users_t::Users_Read(User_List_t &list, bool fill_groups)
{
	list.clear();
	const bool ok = User_List_Read(Paths_.Passwd.c_str(), list, Out);
	if (fill_groups) {
		Group_Map_t map;
		Group_Map_Read(Paths_.Group.c_str(), map, Out);
		User_Groups_Fill(list, map);
	}
	return ok;
}

User_Info_t Users_t::Current_User_Get()
{
	User_Info_t none;
	Command_Request_t request;
	request.Text = "id -u 2>&1";
	request.Capture_Output = true;
	const Command_Result_t result = Command_Runner_Get().Run(request);
	// Only a negative status ends here; an "id" that ran and failed is caught below, because its
	// message does not start with a number.
	if (result.Status < 0)
		return none;
	const std::string_view output(result.Output);
	// Without a line end the search gives npos, and substr then takes the whole output, so "1001"
	// works as well as "1001\n".
	const std::string_view first = output.substr(0, output.find_first_of("\r\n"));
	std::size_t digits = 0;
	while (digits < first.size() && std::isdigit(static_cast<unsigned char>(first[digits])))
		++digits;
	int32_t uid;
	// No digits at all, or a number past INT32_MAX, fails here and gives the empty user.
	if (!Decimal_Parse(first.substr(0, digits), uid))
		return none;
	User_List_t list;
	Users_Read(list, true);
	for (const User_Info_t &user : list)
		if (user.Uid == uid)
			return user;
	return none;
}

void Users_t::Current_User_Print(const User_Info_t &user, std::FILE *stream)
{
	// A negative uid marks the user that Current_User_Get returns when it finds none.
	if (user.Uid < 0) {
		std::fprintf(stream, "ERROR: can not find current user\n");
		return;
	}
	std::fprintf(stream, "Current User:\n%s(%s)\n", user.Name.c_str(), User_Role_Text(user.Role));
}

void Users_t::Current_User_Print(std::FILE *stream)
{
	Current_User_Print(Current_User_Get(), stream);
}

void Users_t::Users_Print()
{
	User_List_t list;
	Users_Read(list, true);
	std::fprintf(Out, "Users [%d]:\n", static_cast<int>(list.size()));
	for (std::size_t i = 0; i < list.size(); ++i)
		std::fprintf(Out, "[%d] %s(%s)\n", static_cast<int>(i), list[i].Name.c_str(),
			     User_Role_Text(list[i].Role));
}

// Reserved accounts are missing from the list and count as not existing here, so Dialogue_Name has
// to test for them separately.
bool Users_t::User_Exists(std::string_view name)
{
	User_List_t list;
	Users_Read(list, false);
	for (const User_Info_t &user : list)
		if (user.Name == name)
			return true;
	return false;
}

bool Users_t::User_Name_Input(std::string &name, std::size_t size)
{
	// size counts a terminator, so one character less is read; cut reports that the line was
	// longer. A failed read gives an empty name that counts as whole, which the dialogue treats as
	// no action.
	bool cut = false;
	if (!Console_Line_Read(In, size > 0 ? size - 1 : 0, name, &cut))
		name.clear();
	while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
		name.pop_back();
	return !cut;
}

// Asks for a name and returns it only if a tool may have it; otherwise the reason has been printed
// where one is due and the result is empty. must_exist is false for adding and true for the other
// dialogues.
std::string Users_t::Dialogue_Name(const char *prompt, const char *refusal, bool refuse_root,
				   bool must_exist)
{
	std::fputs(prompt, Out);
	std::fflush(Out);
	std::string name;
	const bool whole = User_Name_Input(name);
	// Ctrl-C abandons the question: nothing runs and the menu shows itself again.
	if (Console_Input_Interrupted())
		return {};
	if (whole && name.empty()) {
		std::fprintf(Out, "<<no action>>\n");
		return {};
	}
	// A cut or malformed name never reaches a tool: it could name another account or an option.
	const bool refused = !whole || !User_Name_Valid(name) || (refuse_root && name == "root") ||
			     User_Name_Reserved(name) || User_Exists(name) != must_exist;
	if (refused) {
		// refusal is used as the format string and must contain exactly one %s.
		std::fprintf(Out, refusal, name.c_str());
		return {};
	}
	return name;
}

void Users_t::Add(const char *prompt, bool admin)
{
	const std::string name = Dialogue_Name(prompt, "Can not add user \"%s\"\n", true, false);
	if (name.empty())
		return;
	const std::string home = Paths_.Home_Base + name;
	std::vector<std::string> argv{"adduser", "-h", home};
	if (admin) {
		argv.push_back("-G");
		argv.push_back("adm");
	}
	// The name has to follow the options, as the last argument.
	argv.push_back(name);
	// The tool may write to the same terminal, so the buffered prompt has to be out before it
	// starts.
	std::fflush(Out);
	const int status = Tool_Run(argv);
	if (After_Add_Wait)
		After_Add_Wait();
	else
		std::this_thread::sleep_for(std::chrono::seconds(1));
	// Without the account the profile would be a stray file in someone else's folder name.
	if (status != 0 || User_Profile_Write(home, Paths_.Profile_Default))
		return;
	std::fprintf(Out, "ERROR: can not write file \"%s/.profile\"\n", home.c_str());
	// Without its profile the login would get a plain shell instead of the console: the
	// account goes again, with the folder that adduser made for it.
	std::fflush(Out);
	if (Tool_Run({"deluser", "--remove-home", name}) == 0)
		std::fprintf(Out, "User \"%s\" not added\n", name.c_str());
	else
		std::fprintf(Out, "ERROR: can not delete user \"%s\": it logs in without the console\n", name.c_str());
}

void Users_t::User_Add_Admin()
{
	Add("Add Admin:", true);
}

void Users_t::User_Add()
{
	Add("Add User:", false);
}

void Users_t::User_Change_Password()
{
	// Root is let through here, unlike in adding and deleting, so its password can be changed.
	const std::string name = Dialogue_Name("Change Password: User:",
					       "Can not change password for user \"%s\"\n", false, true);
	if (name.empty())
		return;
	std::fflush(Out);
	Tool_Run({"passwd", name});
}

void Users_t::User_Delete()
{
	const std::string name = Dialogue_Name("Delete User:", "Can not delete user \"%s\"\n", true, true);
	if (name.empty())
		return;
	std::fflush(Out);
	// Run without --remove-home, unlike the deletion in Add that undoes a half-made account.
	Tool_Run({"deluser", name});
}

bool Users_t::User_Change()
{
	const std::string name = Dialogue_Name("Change User:", "Can not change to user \"%s\"\n", false, true);
	if (name.empty())
		return false;
	std::fflush(Out);
	// The status of su is not looked at: true means that a change was tried, and the menu then
	// shows itself again after the other session.
	Tool_Run({"su", "-l", name});
	return true;
}

void Users_t::Users_Menu(uint8_t &force_exit)
{
	// Read once on entry, so the name in the menu's heading stays the same until the menu is left;
	// key 9 asks anew.
	const User_Info_t current = Current_User_Get();
	bool menu = true;
	for (;;) {
		if (menu)
			std::fprintf(Out,
				     "\n[%s] Brisa ZEM Users:\n1. Users\n2. Add Admin\n3. Add User\n"
				     "4. Change Password\n5. Delete User\n8. Change User\n9. Current User\n"
				     "0. Exit\n00. Force Exit\n\n",
				     current.Name.c_str());
		std::fflush(Out);
		std::string line;
		// Clears a Ctrl-C left from before, so that the check after the read sees only one pressed
		// at this prompt.
		Console_Input_Interrupted_Take();
		if (!Console_Line_Read(In, 999, line))
			return; // the end of input leaves like 0
		menu = Console_Input_Interrupted_Take();
		if (menu)
			continue;
		// Only the first character counts, so "12" acts like "1"; an empty line becomes '\0' and
		// goes to the default case, which shows the menu.
		switch (line.empty() ? '\0' : line[0]) {
		case '0':
			// force_exit is only ever set here and never cleared, so the caller has to start it at
			// 0.
			if (line.size() > 1 && line[1] == '0')
				force_exit = 1;
			return;
		case '1': Users_Print(); break;
		case '2': User_Add_Admin(); break;
		case '3': User_Add(); break;
		case '4': User_Change_Password(); break;
		case '5': User_Delete(); break;
		case '8': menu = User_Change(); break;
		case '9': Current_User_Print(Out); break;
		default: menu = true; break;
		}
		// Picks up a Ctrl-C pressed at a question inside one of the dialogues, which Dialogue_Name
		// left set.
		if (Console_Input_Interrupted_Take())
			menu = true;
	}
}

bool Users_t::Web_Users_Set_Defaults()
{
	// The leading :: is needed because the member of the same name hides the free function here.
	return ::Web_Users_Set_Defaults(Paths_.Web_Users);
}

bool Users_t::Web_Users_Set_Defaults_Prompt()
{
	// Starts as no, matching the default shown in the prompt.
	uint8_t yes = 0;
	Console_Input_Yes_No("Web Users set to Defaults?", yes, In, Out);
	if (yes)
		std::fprintf(Out, "Web Server: Users set defaults - %s\n",
			     Web_Users_Set_Defaults() ? "Ok" : "Failed");
	// True in every case, after a no and after a failed write too; the outcome is told only by the
	// printed line.
	return true;
}

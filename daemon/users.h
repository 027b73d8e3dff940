#pragma once
// Console users: the device's Linux accounts, read from the passwd and group
// files, their roles, and the console dialogues that list, add, delete and
// switch users and change passwords through the system's account tools.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/web_users_file.h"

enum User_Role_t : int32_t {
	User_Role_No = 0,
	User_Role_Root = 1,
	User_Role_Admin = 2,
	User_Role_User = 3,
	User_Role_Last = 4,
};

struct User_Info_t {
	std::string Name;
	int32_t Uid = -1;
	int32_t Gid = -1;
	std::string Group;
	int32_t Role = User_Role_No;
};

using User_List_t = std::vector<User_Info_t>;
using Group_Map_t = std::map<int32_t, std::string>;

// gid 0 root, 1..99 admin, 100 and above user.
int32_t User_Role_From_Gid(int32_t gid);
// "no", "root", "admin", "user", "<<last>>", else "<<unknown>>".
const char *User_Role_Text(int32_t role);

// The names that are never listed, added, deleted, switched to or given a password here.
bool User_Name_Reserved(std::string_view name);
// A name the account tools may be given: [a-z_][a-z0-9_-]*, at most User_Name_Max characters.
constexpr std::size_t User_Name_Max = 19;
bool User_Name_Valid(std::string_view name);

// The accounts of a passwd-format file, reserved names left out; lines whose uid or gid is
// not a decimal number in range are skipped. On a read failure: the error line, false.
bool User_List_Read(const char *path, User_List_t &list, std::FILE *stream);
// Group id to name from a group-format file; the same rules and error line.
bool Group_Map_Read(const char *path, Group_Map_t &map, std::FILE *stream);
void User_Groups_Fill(User_List_t &list, const Group_Map_t &map);

// The profile folder's ".profile": /mnt/profile_def.txt when it can be read, else the line
// that starts the console CLI. True when a profile was written.
bool User_Profile_Write(const std::string &folder, const std::string &profile_default);

// Where the users' files are: the board's paths unless a test gives others.
struct Users_Paths_t {
	std::string Passwd = "/etc/passwd";
	std::string Group = "/etc/group";
	std::string Home_Base = "/mnt/etc/";
	std::string Profile_Default = "/mnt/profile_def.txt";
	std::string Web_Users = Web_Users_File_Path;
};

class Users_t {
public:
	explicit Users_t(Users_Paths_t paths = {}, std::FILE *in = stdin, std::FILE *out = stdout);

	// The pause between adduser and writing the profile (1 s); tests skip it.
	std::function<void()> After_Add_Wait;

	User_Info_t Current_User_Get();
	void Current_User_Print(std::FILE *stream);
	void Current_User_Print(const User_Info_t &user, std::FILE *stream);
	void Users_Print();
	bool User_Exists(std::string_view name);

	void User_Add_Admin();
	void User_Add();
	void User_Change_Password();
	void User_Delete();
	bool User_Change();
	// Returns when the user leaves; force_exit is set on "00".
	void Users_Menu(uint8_t &force_exit);

	// Reads a name of at most size - 1 characters; trailing CR and LF stripped. False when the
	// line was longer (the name then holds its first size - 1 characters, the rest is dropped).
	bool User_Name_Input(std::string &name, std::size_t size = User_Name_Max + 1);

	bool Web_Users_Set_Defaults();
	bool Web_Users_Set_Defaults_Prompt();

	const Users_Paths_t &Paths() const { return Paths_; }

private:
	bool Users_Read(User_List_t &list, bool fill_groups);
	// The dialogue's name, or empty after printing the refusal or "<<no action>>".
	std::string Dialogue_Name(const char *prompt, const char *refusal, bool refuse_root,
				  bool must_exist);
	void Add(const char *prompt, bool admin);

	Users_Paths_t Paths_;
	std::FILE *In;
	std::FILE *Out;
};

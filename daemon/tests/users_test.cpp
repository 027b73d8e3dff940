// Console users: the account files, the current user and the dialogues, on fixture files with
// the account tools recorded, never run.

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/captured_output.h"
#include "common/testing/recording_runner.h"
#include "common/testing/small_folder.h"
#include "common/testing/temp_dir.h"
#include "daemon/users.h"

namespace {

const std::string Data = std::string(ZEM_TEST_DATA) + "/users/";

// Puts one user on each line, so a single string comparison checks order, ids, group name and role
// together.
std::string Listing(const User_List_t &list)
{
	std::string text;
	for (const User_Info_t &u : list)
		text += u.Name + " " + std::to_string(u.Uid) + " " + std::to_string(u.Gid) + " " +
			u.Group + " " + User_Role_Text(u.Role) + "\n";
	return text;
}

TEST(User_Files, Read_Accounts_Skipping_Reserved_And_Bad_Ids)
{
	User_List_t list;
	Group_Map_t map;
	ASSERT_TRUE(User_List_Read((Data + "passwd").c_str(), list, stderr));
	ASSERT_TRUE(Group_Map_Read((Data + "group").c_str(), map, stderr));
	// Both files must be read first: this step looks up each user's gid in the finished map.
	User_Groups_Fill(list, map);
	// sshd and daemon are reserved; mallory (gid "zero"), eve (no uid), big (gid out of range)
	// and short (no gid) are skipped, never taken as root.
	EXPECT_EQ(Listing(list), "root 0 0 root root\n"
				 "alice 1001 4 adm admin\n"
				 "bob 1002 1000 staff user\n"
				 "carol 1005 100 users user\n");
	EXPECT_EQ(map.count(0), 1u);
	EXPECT_EQ(map.size(), 5u); // "bad" has no decimal gid
}

TEST(User_Files, Unreadable_File_Says_So)
{
	Captured_t out;
	User_List_t list;
	Group_Map_t map;
	EXPECT_FALSE(User_List_Read("/nonexistent/passwd", list, out.File));
	EXPECT_FALSE(Group_Map_Read("/nonexistent/group", map, out.File));
	// The bracketed numbers are constants that the two readers pass along, so they stay the same
	// when lines in users.cpp move.
	EXPECT_EQ(out.Text(), "[239] ERROR: can not read file \"/nonexistent/passwd\"\n"
			      "[138] ERROR: can not read file \"/nonexistent/group\"\n");
	// The map is still empty after the failed read, so gid 7, like any other, gets the error text
	// as its group.
	User_List_t one(1);
	one[0].Gid = 7;
	User_Groups_Fill(one, map);
	EXPECT_EQ(one[0].Group, "<<ERROR: group not found>>");
}

TEST(User_Files, Roles_And_Names)
{
	EXPECT_EQ(User_Role_From_Gid(0), User_Role_Root);
	// 99 and 100 are the two sides of the border between admin and user.
	EXPECT_EQ(User_Role_From_Gid(99), User_Role_Admin);
	EXPECT_EQ(User_Role_From_Gid(100), User_Role_User);
	// Index 4 is the closing entry of the text table and still has a text; 5 and -1 fall outside
	// the table.
	EXPECT_STREQ(User_Role_Text(4), "<<last>>");
	EXPECT_STREQ(User_Role_Text(5), "<<unknown>>");
	EXPECT_STREQ(User_Role_Text(-1), "<<unknown>>");
	// The last good name has 19 characters and the last bad one 20, which fixes the length limit
	// from both sides.
	for (const char *good : {"bob", "_x", "a-b_9", "abcdefghijklmnopqrs"})
		EXPECT_TRUE(User_Name_Valid(good)) << good;
	for (const char *bad : {"", "../x", "-rf", "Bob", "9a", "a b", "a/b", "abcdefghijklmnopqrst"})
		EXPECT_FALSE(User_Name_Valid(bad)) << bad;
	EXPECT_TRUE(User_Name_Reserved("default"));
	EXPECT_FALSE(User_Name_Reserved("root"));
}

// A users object on copies of the fixture, with scripted input and "id -u" recorded.
class Users_Dialogue : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The account files are only read, so they are used straight from the test data; whatever
		// gets written goes under the temporary folder.
		Paths.Passwd = Data + "passwd";
		Paths.Group = Data + "group";
		Paths.Home_Base = Dir.Path("home") + "/";
		Paths.Profile_Default = Dir.Path("profile_def.txt");
		Paths.Web_Users = Dir.Path("access.txt");
		std::filesystem::create_directories(Paths.Home_Base);
	}
	void TearDown() override
	{
		// Tests that build their own streams never set In, so there may be nothing to close.
		if (In)
			std::fclose(In);
	}

	// Builds the users object on scripted input, one line per answer. Call it once in a test,
	// because In holds a single stream for TearDown to close.
	Users_t &Make(const std::string &input)
	{
		// The stream reads from this buffer in place, so the text is kept in a member that lives
		// as long as the stream.
		Input = input;
		// A zero-sized buffer may be refused by fmemopen, so empty input opens one byte, which the
		// fgetc below eats; the next read then meets the end of input.
		In = fmemopen(Input.data(), Input.size() ? Input.size() : 1, "r");
		if (Input.empty())
			std::fgetc(In);
		Users = std::make_unique<Users_t>(Paths, In, Out.File);
		// An empty hook replaces the one-second sleep that Add makes after adduser.
		Users->After_Add_Wait = [] {};
		return *Users;
	}

	Temp_Dir_t Dir;
	Users_Paths_t Paths;
	Recording_Runner_t Runner;
	// Built from Runner, so Runner has to be declared before it: members are constructed in order
	// of declaration and destroyed in reverse.
	Command_Runner_Scope_t Scope{Runner};
	Captured_t Out;
	std::string Input;
	std::FILE *In = nullptr;
	std::unique_ptr<Users_t> Users;
};

TEST_F(Users_Dialogue, Current_User_From_Id_Output)
{
	// Status and Output are what the recorded "id -u" gives back; Printed is what the console must
	// then say.
	struct Case_t {
		int Status;
		std::string Output;
		std::string Printed;
	} cases[] = {
		{0, "1002\n", "Current User:\nbob(user)\n"},
		{0, "0\n", "Current User:\nroot(root)\n"},
		{0, "1001", "Current User:\nalice(admin)\n"},
		{256, "id: cannot find name for user ID 7\n", "ERROR: can not find current user\n"},
		{0, "4242\n", "ERROR: can not find current user\n"},           // no such uid
		{0, "99999999999999999999\n", "ERROR: can not find current user\n"}, // overflow
		{0, "", "ERROR: can not find current user\n"},
		{-1, "", "ERROR: can not find current user\n"},
	};
	for (const Case_t &c : cases) {
		// The 256 case is not turned down for its status, since Current_User_Get gives up at once
		// only on a negative one. Its text starts with a letter, so no digits are found and no
		// user comes back.
		Runner.Reply_Status("id -u 2>&1", c.Status, c.Output);
		Captured_t out;
		Users_t users(Paths, stdin, out.File);
		const User_Info_t user = users.Current_User_Get();
		users.Current_User_Print(user, out.File);
		EXPECT_EQ(out.Text(), c.Printed) << c.Output;
		// A lookup that fails must also carry no role, so that a caller testing Role alone gives
		// no rights.
		if (c.Printed.find("ERROR") != std::string::npos) {
			EXPECT_EQ(user.Role, User_Role_No) << c.Output;
		}
	}
	EXPECT_EQ(Runner.Requests()[0].Text, "id -u 2>&1");
	EXPECT_TRUE(Runner.Requests()[0].Capture_Output);
}

TEST_F(Users_Dialogue, Add_Runs_Adduser_With_Name_As_Argument_Then_Writes_Profile)
{
	// The recorded adduser creates nothing, so the home folders must be there beforehand or the
	// profile could not be written.
	std::filesystem::create_directories(Paths.Home_Base + "dave");
	std::filesystem::create_directories(Paths.Home_Base + "erin");
	Users_t &users = Make("dave\nerin\n");
	users.User_Add_Admin();
	users.User_Add();
	// Only the admin call adds "-G adm", and the account name comes last in both commands.
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{
					  "adduser -h " + Paths.Home_Base + "dave -G adm dave",
					  "adduser -h " + Paths.Home_Base + "erin erin"}));
	// The six arguments are adduser, -h, the home folder, -G, adm and dave, so the name travels as
	// an argument of its own and not inside a shell line.
	EXPECT_EQ(Runner.Requests()[0].Argv.size(), 6u);
	EXPECT_EQ(Out.Text(), "Add Admin:Add User:");
	// No profile_def.txt exists in this test, so the built-in console line is written.
	EXPECT_EQ(Temp_Dir_t::Read(Paths.Home_Base + "dave/.profile"), "exec /tmp/kelto_test -ctrl\n");
}

// An account whose profile cannot be written (here the stand-in adduser made no folder) would
// log in to a plain shell: it is deleted again, with its folder, and the console says so, or
// says that it could not be.
TEST_F(Users_Dialogue, An_Account_Without_Its_Profile_Is_Deleted_Again)
{
	const struct {
		int Deluser_Status;
		std::string Said;
	} cases[] = {
		{0, "User \"dave\" not added\n"},
		{256, "ERROR: can not delete user \"dave\": it logs in without the console\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Deluser_Status);
		// Drops what the previous round recorded, so that Texts() below holds this round's two
		// commands only.
		Runner.Clear();
		Runner.Reply_Status("deluser --remove-home dave", c.Deluser_Status);
		Captured_t out;
		// Each round builds its own input, stream and users object, because the one line of input
		// is used up by the round. The string must outlive the stream that reads it.
		std::string input = "dave\n";
		std::FILE *in = fmemopen(input.data(), input.size(), "r");
		Users_t users(Paths, in, out.File);
		users.After_Add_Wait = [] {};
		users.User_Add_Admin();
		std::fclose(in);
		EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"adduser -h " + Paths.Home_Base + "dave -G adm dave",
								   "deluser --remove-home dave"}));
		// The error about the profile comes first, then the line that depends on how deluser
		// ended.
		EXPECT_EQ(out.Text(), "Add Admin:ERROR: can not write file \"" + Paths.Home_Base + "dave/.profile\"\n" + c.Said);
	}
}

TEST_F(Users_Dialogue, Profile_From_Default_File_Or_Console_Line)
{
	std::filesystem::create_directories(Paths.Home_Base + "bob");
	// The default file does not exist yet, so this write falls back to the console line.
	EXPECT_TRUE(User_Profile_Write(Paths.Home_Base + "bob", Paths.Profile_Default));
	EXPECT_EQ(Temp_Dir_t::Read(Paths.Home_Base + "bob/.profile"), "exec /tmp/kelto_test -ctrl\n");
	Dir.Write("profile_def.txt", "export X=1\nexec /tmp/kelto_test -ctrl\n");
	// Here the folder ends in a slash and above it does not; both must lead to the same .profile.
	EXPECT_TRUE(User_Profile_Write(Paths.Home_Base + "bob/", Paths.Profile_Default));
	EXPECT_EQ(Temp_Dir_t::Read(Paths.Home_Base + "bob/.profile"),
		  "export X=1\nexec /tmp/kelto_test -ctrl\n");
	// The home folder is missing, so neither the default text nor the fallback line can be
	// written.
	EXPECT_FALSE(User_Profile_Write(Paths.Home_Base + "nobody-here", Paths.Profile_Default));
}

// A home folder that takes nothing: the add says so, and a profile already there stays whole
// rather than cut to nothing.
TEST_F(Users_Dialogue, Profile_That_Cannot_Be_Written_Is_Said_And_Leaves_The_Old_One)
{
	// Over 6000 bytes, this text needs more than one block of 4096 and cannot fit beside what the
	// folder already holds.
	Dir.Write("profile_def.txt", std::string(6000, '#') + "\nexec /tmp/kelto_test -ctrl\n");
	for (const bool read_only : {false, true}) {
		SCOPED_TRACE(read_only ? "read-only" : "full");
		// The folder has room for 2 * 4096 bytes, and the old profile and the filler are put there
		// first. Neither the long default nor the short console line may then find room, so both
		// tries of User_Profile_Write must fail.
		const Child_Run_Result_t r = Small_Folder_Run(2 * 4096, [&](const std::string &folder) {
			Paths.Home_Base = folder + "/";
			std::filesystem::create_directories(folder + "/dave");
			std::ofstream(folder + "/dave/.profile") << "old";
			std::ofstream(folder + "/filler") << std::string(4096, 'f');
			// The remount comes after the files are made, since nothing could be created in the
			// folder later.
			if (read_only && !Small_Folder_Read_Only(folder))
				return std::string("SKIP: no read-only remount");
			Captured_t out;
			std::string input = "dave\n";
			std::FILE *in = fmemopen(input.data(), input.size(), "r");
			Users_t users(Paths, in, out.File);
			users.After_Add_Wait = [] {};
			users.User_Add();
			std::fclose(in);
			// The checks gather their findings in a string instead of using EXPECT, because the
			// result leaves this function as text and is tested outside as r.Message; empty means
			// that all is well.
			std::string complaint;
			if (Runner.Texts() != std::vector<std::string>{"adduser -h " + folder + "/dave dave",
								       "deluser --remove-home dave"})
				complaint += "adduser and deluser not recorded; ";
			if (out.Text() != "Add User:ERROR: can not write file \"" + folder +
						  "/dave/.profile\"\nUser \"dave\" not added\n")
				complaint += "said: " + out.Text() + "; ";
			if (Temp_Dir_t::Read(folder + "/dave/.profile") != "old")
				complaint += "old profile changed; ";
			// Only .profile may be in the folder, so a replacement that fails must also clear away
			// any temporary file it made.
			if (std::distance(std::filesystem::directory_iterator(folder + "/dave"), {}) != 1)
				complaint += "left beside it; ";
			return complaint;
		});
		if (r.Skipped)
			GTEST_SKIP() << r.Message;
		EXPECT_EQ(r.Message, "");
	}
}

TEST_F(Users_Dialogue, Profile_Written_Only_After_Adduser_Succeeded)
{
	std::filesystem::create_directories(Paths.Home_Base + "dave");
	std::filesystem::create_directories(Paths.Home_Base + "erin");
	// The folder for erin exists, so a missing profile there can only be due to the failed adduser
	// and not to a missing folder.
	Runner.Reply_Status("adduser -h " + Paths.Home_Base + "erin erin", 256);
	Users_t &users = Make("dave\nerin\n");
	users.User_Add();
	users.User_Add();
	EXPECT_TRUE(std::filesystem::exists(Paths.Home_Base + "dave/.profile"));
	EXPECT_FALSE(std::filesystem::exists(Paths.Home_Base + "erin/.profile"));
}

TEST_F(Users_Dialogue, Refusals_Run_Nothing)
{
	const std::string long_name(25, 'a');
	// In order: root, a reserved name, an existing account, a name that is too long, two malformed
	// names and an empty line. Each call of User_Add takes one line.
	Users_t &users = Make("root\nsshd\nbob\n" + long_name + "\n../x\n-rf\n\n");
	for (int i = 0; i < 7; ++i)
		users.User_Add();
	// rfind with position 0 matches only at the start of the text, so this asks whether a command
	// begins with adduser.
	for (const std::string &t : Runner.Texts())
		EXPECT_EQ(t.rfind("adduser", 0), std::string::npos);
	// The 25 letters come back as 19, the part that was read, and the rest does not turn up as the
	// next name. The empty line is no refusal and gets its own message.
	EXPECT_EQ(Out.Text(), "Add User:Can not add user \"root\"\n"
			      "Add User:Can not add user \"sshd\"\n"
			      "Add User:Can not add user \"bob\"\n"
			      "Add User:Can not add user \"aaaaaaaaaaaaaaaaaaa\"\n"
			      "Add User:Can not add user \"../x\"\n"
			      "Add User:Can not add user \"-rf\"\n"
			      "Add User:<<no action>>\n");
}

TEST_F(Users_Dialogue, Delete_Password_And_Change_Need_An_Existing_Account)
{
	// One name for each of the eight calls below, in the same order; a call that read more or less
	// than one line would shift all the later results.
	Users_t &users = Make("root\ncarol\nsshd\nroot\nzed\nbob\nnobody\nalice\n");
	users.User_Delete();              // root: refused
	users.User_Delete();              // carol
	users.User_Change_Password();     // sshd: refused
	users.User_Change_Password();     // root may get a new password
	users.User_Change_Password();     // zed: not an account
	users.User_Change_Password();     // bob
	EXPECT_FALSE(users.User_Change()); // nobody: reserved
	EXPECT_TRUE(users.User_Change());  // alice
	// Four of the eight names reach a tool; the refused ones leave no command behind.
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"deluser carol", "passwd root",
							     "passwd bob", "su -l alice"}));
	EXPECT_EQ(Out.Text(), "Delete User:Can not delete user \"root\"\n"
			      "Delete User:"
			      "Change Password: User:Can not change password for user \"sshd\"\n"
			      "Change Password: User:"
			      "Change Password: User:Can not change password for user \"zed\"\n"
			      "Change Password: User:"
			      "Change User:Can not change to user \"nobody\"\n"
			      "Change User:");
}

TEST_F(Users_Dialogue, Long_Name_Rest_Is_Not_A_Menu_Choice)
{
	Runner.Reply_Status("id -u 2>&1", 0, "1002\n");
	// The 25-character name ends in "5": if its rest were read as the menu's next line, the
	// delete dialogue would start again.
	Users_t &users = Make("3\nabcdefghijklmnopqrstuvw5\n00\n");
	uint8_t force = 0;
	users.Users_Menu(force);
	// 00 leaves the menu and sets the flag, where a single 0 would leave it at 0.
	EXPECT_EQ(force, 1);
	const std::string menu = "\n[bob] Brisa ZEM Users:\n1. Users\n2. Add Admin\n3. Add User\n"
				 "4. Change Password\n5. Delete User\n8. Change User\n9. Current User\n"
				 "0. Exit\n00. Force Exit\n\n";
	// The menu stands here once, since a refused add does not ask for it to be shown again.
	EXPECT_EQ(Out.Text(), menu + "Add User:Can not add user \"abcdefghijklmnopqrs\"\n");
}

TEST_F(Users_Dialogue, Menu_Keys)
{
	Runner.Reply_Status("id -u 2>&1", 0, "0\n");
	// The keys 1 and 9 print without a new menu. The unknown x, the finished change to alice and
	// the empty line each bring the menu back, and 0 leaves, which makes four menus with the one
	// at the start.
	Users_t &users = Make("1\n9\nx\n8\nalice\n\n0\n");
	uint8_t force = 0;
	users.Users_Menu(force);
	EXPECT_EQ(force, 0);
	const std::string menu = "\n[root] Brisa ZEM Users:\n1. Users\n2. Add Admin\n3. Add User\n"
				 "4. Change Password\n5. Delete User\n8. Change User\n9. Current User\n"
				 "0. Exit\n00. Force Exit\n\n";
	EXPECT_EQ(Out.Text(), menu +
				      "Users [4]:\n[0] root(root)\n[1] alice(admin)\n[2] bob(user)\n"
				      "[3] carol(user)\n"
				      "Current User:\nroot(root)\n" +
				      menu + "Change User:" + menu + menu);
	// Only the last command is checked, because the menu and key 9 have already run "id -u" before
	// it.
	EXPECT_EQ(Runner.Texts().back(), "su -l alice");
}

TEST_F(Users_Dialogue, Web_Users_Defaults_Prompt)
{
	Dir.Write("access.txt", "admin,00000000000000000000000000000000,admin\nx,1,user\n");
	// The first question is answered no and the second yes; both calls return true, so the file
	// has to show the difference.
	Users_t &users = Make("n\ny\n");
	EXPECT_TRUE(users.Web_Users_Set_Defaults_Prompt());
	EXPECT_EQ(Temp_Dir_t::Read(Paths.Web_Users),
		  "admin,00000000000000000000000000000000,admin\nx,1,user\n");
	EXPECT_TRUE(users.Web_Users_Set_Defaults_Prompt());
	// The defaults replace the whole file: the line of user x is gone and is not merged in.
	EXPECT_EQ(Temp_Dir_t::Read(Paths.Web_Users),
		  "admin,6be0c4d18f73a92e05d1b7c3e8a4f260,admin\nuser,93fd7a02b6c15e84d0f9a2b7c64e1d58,user\n");
	EXPECT_EQ(Out.Text(), "Web Users set to Defaults?(y/n)(no):"
			      "Web Users set to Defaults?(y/n)(no):Web Server: Users set defaults - Ok\n");
}

TEST_F(Users_Dialogue, Web_Users_Defaults_Failure_Keeps_Old_File)
{
	// A full disk (a file size limit, in a child): the old file stays as it was.
	Dir.Write("access.txt", "admin,1,admin\n");
	const auto defaults_on_a_full_disk = [&] {
		// Unless ignored, the signal for passing the file size limit would end the process;
		// ignored, it lets the write fail with an error that the code can report.
		std::signal(SIGXFSZ, SIG_IGN);
		// 16 bytes is less than the first line of the defaults, so the new file cannot be
		// completed.
		const rlimit limit{16, 16};
		::setrlimit(RLIMIT_FSIZE, &limit);
		Users_t &users = Make("Y\n");
		const bool asked = users.Web_Users_Set_Defaults_Prompt();
		// Expectations in the child would not reach the parent, so the outcome travels as the exit
		// code.
		std::exit(asked && Out.Text() == "Web Users set to Defaults?(y/n)(no):Web Server: Users set defaults - Failed\n"
				  ? 0
				  : 1);
	};
	// The limit and the ignored signal end with the child, and the parent then looks at the file
	// that the child left on disk.
	EXPECT_EXIT(defaults_on_a_full_disk(), ::testing::ExitedWithCode(0), "");
	EXPECT_EQ(Temp_Dir_t::Read(Paths.Web_Users), "admin,1,admin\n");
}

} // namespace

namespace {

// Ctrl-C at a name runs no tool and prints no result: the menu shows itself again. The key
// reaches the read as a terminal in line mode gives it: the read fails with EINTR.
TEST_F(Users_Dialogue, Ctrl_C_At_A_Name_Runs_Nothing_And_Shows_The_Menu)
{
	Runner.Reply_Status("id -u 2>&1", 0, "0\n");
	struct Script_t {
		std::string Text;
		std::size_t At = 0;
	};
	// Static, because the read function below must convert to a plain C function pointer and so
	// cannot capture a local variable.
	static Script_t script;
	// The literal is split after \x03 because a hex escape takes every hex digit that follows, and
	// the 0 would become part of it.
	script = {"2\n\x03" "0\n", 0};
	cookie_io_functions_t functions{};
	functions.read = [](void *, char *buffer, std::size_t size) -> ssize_t {
		// The marker is consumed before the failure is returned, so the next read goes on with the
		// "0" line.
		if (script.At < script.Text.size() && script.Text[script.At] == '\x03') {
			script.At++;
			errno = EINTR;
			return -1;
		}
		std::size_t n = 0;
		// Copying stops in front of the marker, which gives the interruption a read call of its
		// own. At the end of the script n stays 0, which the stream takes as end of input.
		while (n < size && script.At < script.Text.size() && script.Text[script.At] != '\x03')
			buffer[n++] = script.Text[script.At++];
		return static_cast<ssize_t>(n);
	};
	// Kept in In so that TearDown closes it, although Make is not used here.
	In = fopencookie(nullptr, "r", functions);
	Users = std::make_unique<Users_t>(Paths, In, Out.File);
	uint8_t force = 0;
	Users->Users_Menu(force);
	const std::string menu = "\n[root] Brisa ZEM Users:\n1. Users\n2. Add Admin\n3. Add User\n"
				 "4. Change Password\n5. Delete User\n8. Change User\n9. Current User\n"
				 "0. Exit\n00. Force Exit\n\n";
	// The second menu directly follows the prompt, with no "<<no action>>" between them: an
	// interrupted name is not treated as an empty one.
	EXPECT_EQ(Out.Text(), menu + "Add Admin:" + menu);
	for (const std::string &text : Runner.Texts())
		EXPECT_EQ(text.rfind("adduser", 0), std::string::npos) << text;
}

} // namespace

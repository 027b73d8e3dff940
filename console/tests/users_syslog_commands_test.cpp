// The users group and the configuration refresh through the engine, on the test's own account
// files, with the account tools recorded instead of run.

#include "console/tests/console_fixture.h"

#include <sys/stat.h>

#include "cli/zem_cli.h"
#include "common/console_input.h"
#include "daemon/e1_views.h"

namespace {

// The tests type lines at a session whose users object, built by Users_Make, works on account
// files in the test's folder and reads its prompts from a prepared text. Runner records the
// account tools' command lines and supplies scripted results, so no real account is touched.
// Users_Make must come before a line that needs those files.
class Users_Commands : public Console_Session_Test {
protected:
	ZEM_Cli_Command_Tree_t Tree{ZEM_Cli_Access_Level_root};
	std::FILE *In = nullptr;
	std::string Typed;

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		// The role follows from the group number: ann in group 4 (adm) is listed as admin, bob in
		// group 100 (users) as user. The sshd account, with /bin/false as its shell, is expected
		// to be left out.
		Dir.Write("passwd", "root:x:0:0:root:/root:/bin/sh\nsshd:x:105:65534::/run/sshd:/bin/false\n"
				    "ann:x:1001:4:Ann:/mnt/etc/ann:/bin/sh\nbob:x:1002:100:Bob:/mnt/etc/bob:/bin/sh\n");
		Dir.Write("group", "root:x:0:\nadm:x:4:\nusers:x:100:\n");
		Program->Tree_Build(Tree, 0);
	}
	void TearDown() override
	{
		// A test that never calls Users_Make leaves In null.
		if (In)
			std::fclose(In);
		Console_Session_Test::TearDown();
	}
	// The users object on the test's files, answering prompts with the typed lines.
	void Users_Make(const std::string &typed, const std::string &web_users)
	{
		// Typed is a member because the stream reads its buffer directly and would outlive a local
		// string. An empty text becomes one newline, since fmemopen may refuse a buffer of size
		// zero.
		Typed = typed.empty() ? "\n" : typed;
		In = fmemopen(Typed.data(), Typed.size(), "r");
		Users_Paths_t paths;
		paths.Passwd = Dir.Path("passwd");
		paths.Group = Dir.Path("group");
		paths.Home_Base = Dir.Path("home") + "/";
		paths.Profile_Default = Dir.Path("profile");
		paths.Web_Users = web_users;
		Program->Users = std::make_unique<Users_t>(paths, In, Out.File);
		// An empty function replaces the wait after an added user, so the tests don't pause.
		Program->Users->After_Add_Wait = [] {};
	}
	std::string Line(const std::string &line)
	{
		const std::size_t before = Out.Text().size();
		Program->Execute(line.c_str(), static_cast<int>(line.size()), Tree, true, false);
		std::fflush(Out.File);
		return Out.Text().substr(before);
	}
};

TEST_F(Users_Commands, Views_And_The_Current_User)
{
	Users_Make("", Dir.Path("access.txt"));
	EXPECT_EQ(Line("users view all"), "\n\nUsers [3]:\n[0] root(root)\n[1] ann(admin)\n[2] bob(user)\n");
	// The current user is found by number: 1002 is bob's in the passwd file. The later 4242
	// belongs to no account, which gives the error text and role 0.
	Runner.Reply_Status("id -u 2>&1", 0, "1002\n");
	EXPECT_NE(Line("users view current").find("bob(user)"), std::string::npos);
	// The session's own user comes from the same place.
	EXPECT_EQ(Program->Current_User().Name, "bob");
	EXPECT_EQ(Program->Current_User().Role, 3);
	Runner.Reply_Status("id -u 2>&1", 0, "4242\n");
	EXPECT_EQ(Line("users view current"), "\n\nERROR: can not find current user\n");
	EXPECT_EQ(Program->Current_User().Role, 0);
}

TEST_F(Users_Commands, Dialogues_Run_The_Account_Tools_With_Plain_Arguments)
{
	Users_Make("carol\n", Dir.Path("access.txt"));
	Line("users add user");
	bool added = false;
	// The name must be an argument of its own in the adduser call; a name buried in a longer
	// string would not count.
	for (const Command_Request_t &request : Runner.Requests())
		if (!request.Argv.empty() && request.Argv[0] == "adduser" &&
		    std::find(request.Argv.begin(), request.Argv.end(), "carol") != request.Argv.end())
			added = true;
	EXPECT_TRUE(added) << Out.Text();
}

TEST_F(Users_Commands, Web_Defaults_Are_Reported_And_A_Read_Only_File_Fails)
{
	Users_Make("", Dir.Path("access.txt"));
	EXPECT_EQ(Line("users web set defaults force"), "\n\nWeb Server: Users set defaults - Ok\n\n\nConfig: [No Changes]\n");
	EXPECT_FALSE(Temp_Dir_t::Read(Dir.Path("access.txt")).empty());
	// The folder does not exist, so the file can't be created and the command has to report the
	// failure.
	Users_Make("", Dir.Path("missing-folder/access.txt"));
	EXPECT_NE(Line("users web set defaults force").find("Web Server: Users set defaults - Failed\n"),
		  std::string::npos);
}

TEST_F(Users_Commands, Check_Mode_Prompts_Prints_And_Changes_Nothing)
{
	Users_Make("carol\n", Dir.Path("access.txt"));
	for (const char *line : {"users add user", "users delete user", "users web set defaults force", "syslog messages clear",
				 "users view all"}) {
		Program->Realized = 0;
		// The last argument selects check mode: each line must still be matched, but may neither
		// prompt, print, run a tool nor write the web users file.
		Program->Execute(line, static_cast<int>(std::strlen(line)), Tree, true, true);
		EXPECT_EQ(Program->Realized, 1) << line;
	}
	std::fflush(Out.File);
	EXPECT_EQ(Out.Text(), "");
	EXPECT_TRUE(Runner.Texts().empty());
	EXPECT_FALSE(File_Exists(Dir.Path("access.txt").c_str()));
}

TEST_F(Users_Commands, Refresh_Takes_The_Daemons_Record_And_Leaves_The_Communities_Out)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(4);
	// Both texts share the beginning "s3cret", so a single search of the screen below covers the
	// two of them.
	ASSERT_TRUE(ZEM_Config_Quoted_Text_Set(record.Config.Common.SNMP_Read_Community, "s3cret-read"));
	ASSERT_TRUE(ZEM_Config_Quoted_Text_Set(record.Config.Common.SNMP_Write_Community, "s3cret-write"));
	// A recognisable port number: seen on the screen and in the running copy, it proves that the
	// daemon's record was taken over.
	record.Config.Channels[0].Local_Port = 30500;
	Fake_Daemon_Bytes_t reply(sizeof(record));
	std::memcpy(reply.data(), &record, sizeof(record));
	daemon.Script({{.Reply = reply}});
	Program->Config_Refresh_Print();
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("30500"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("s3cret"), std::string::npos) << screen;
	EXPECT_EQ(Program->Config_Running->Config.Channels[0].Local_Port, 30500);
	EXPECT_FALSE(Program->Changes_Pending());
}

TEST(Console_Display_Channels_Hook, The_Display_Thread_Shows_The_Menus_Choice)
{
	Captured_t out;
	AT91_IRQ_Test_Processor_Cli_t program(nullptr, out.File);
	// With limits 1 and 8 the text is accepted, and the view settings then give it both as the
	// numbers 2, 3, 4 and as typed.
	ASSERT_TRUE(Console_Display_Channels.Text_Set("2-4", 1, 8, out.File));
	EXPECT_EQ(Console_View_Settings.Channels_Get(), (std::vector<int>{2, 3, 4}));
	EXPECT_EQ(Console_View_Settings.Channels_Text(), "2-4");
	// The settings are global, so they are reset to keep this choice out of later tests.
	Console_View_Settings.Reset();
}

} // namespace

// The console login frame: the prompt from the configuration, the level from the user's role,
// the channel bound, and the logout that ends the login shell.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "cli/testing/script_terminal.h"
#include "common/testing/captured_output.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"
#include "console/processor_cli.h"
#include "daemon/config_file.h"

namespace {

class Console_Login : public ::testing::Test {
protected:
	Temp_Dir_t Dir;
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Scope{Runner};
	ZEM_Client_Setup_t Previous_Setup;

	void SetUp() override
	{
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Dir.Path("no-daemon");
		setup.Syslog_Path = Dir.Path("no-agent");
		setup.Retry_Wait = [] {};
		Previous_Setup = ZEM_Client_Setup_Set(setup);
		ZEM_Config_Record_t record;
		ZEM_Config_Set_Defaults(record, 32);
		ASSERT_TRUE(ZEM_Config_Quoted_Text_Set(record.Config.Common.Device_Description, "gw-test"));
		ASSERT_TRUE(ZEM_Config_File_Write(record, Dir.Path("zem.cfg")));
	}
	void TearDown() override { ZEM_Client_Setup_Set(Previous_Setup); }

	// One login with the keys; the screen.
	std::string Login(const std::string &keys, int role, std::vector<const char *> switches = {})
	{
		const std::string config = Dir.Path("zem.cfg");
		std::vector<const char *> argv = {"kelto_test", "-ctrl", "-config", config.c_str()};
		argv.insert(argv.end(), switches.begin(), switches.end());
		AT91_IRQ_Test_Main_Arg arg;
		EXPECT_TRUE(arg.Parse(static_cast<int>(argv.size()), argv.data(), stderr));
		arg.Defaults_Fill();
		Captured_t out;
		Script_Terminal_t terminal(keys);
		AT91_IRQ_Test_Processor_Cli_t program(&terminal, out.File);
		program.Main_Arg = &arg;
		program.Current_User = [role] { return Console_User_t{"alice", role}; };
		EXPECT_EQ(program.Run(), 1);
		EXPECT_FALSE(program.Config_Edit);
		return out.Text();
	}
	std::vector<std::string> Kills() const
	{
		std::vector<std::string> kills;
		for (const std::string &t : Runner.Texts())
			if (t.starts_with("kill"))
				kills.push_back(t);
		return kills;
	}
};

TEST_F(Console_Login, Exit_Kills_The_Login_Shell_And_Quit_Does_Not)
{
	const std::string kill = "kill -s 9 " + std::to_string(getppid()) + " > /dev/null 2>&1";
	const struct {
		const char *Keys;
		bool Killed;
	} cases[] = {
		{"exit\ny", true},
		{"exit force\n", true},
		{"exit\nn", false},
		{"quit\ny", false},
		{"quit force\n", false},
		{"", false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Keys);
		Runner.Clear();
		const std::string screen = Login(c.Keys, 1);
		EXPECT_NE(screen.find("\n[alice@gw-test]>"), std::string::npos) << screen;
		EXPECT_EQ(Kills(), c.Killed ? std::vector<std::string>{kill} : std::vector<std::string>{});
	}
}

TEST_F(Console_Login, Role_Chooses_The_Commands_Offered)
{
	const std::string lines = "debug cli\nconfig save\nconfig get\n";
	const struct {
		int Role;
		const char *Debug;
		const char *Save;
	} cases[] = {
		{1, "Cli Check - Begin", "\"config save\" - Not Realized"},
		{2, "\"debug cli\" - Not Valid (Failed)", "\"config save\" - Not Realized"},
		{3, "\"debug cli\" - Not Valid (Failed)", "\"config save\" - Not Valid (Failed)"},
		{0, "\"debug cli\" - Not Valid (Failed)", "\"config save\" - Not Valid (Failed)"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Role);
		const std::string screen = Login(lines, c.Role);
		EXPECT_NE(screen.find(c.Debug), std::string::npos) << screen;
		EXPECT_NE(screen.find(c.Save), std::string::npos) << screen;
		EXPECT_NE(screen.find("\"config get\" - Not Realized"), std::string::npos);
	}
}

TEST_F(Console_Login, Channel_Lists_Follow_The_Channel_Count)
{
	const std::string lines = "config set channel 12 enable\nconfig set channel 13 enable\nconfig set channel 9 enable\n";
	std::string screen = Login(lines, 1, {"-channels", "12"});
	EXPECT_NE(screen.find("\"config set channel 12 enable\" - Not Realized"), std::string::npos) << screen;
	EXPECT_NE(screen.find("\"config set channel 13 enable\" - Not Valid (Failed)"), std::string::npos);
	screen = Login(lines, 1);
	EXPECT_NE(screen.find("\"config set channel 9 enable\" - Not Valid (Failed)"), std::string::npos) << screen;
	screen = Login("help full\n", 1, {"-channels", "4"});
	EXPECT_NE(screen.find("\nconfig set channel <1-4> <enable|disable>\n"), std::string::npos);
}

TEST(Console_User, Roles_Map_To_Levels)
{
	EXPECT_EQ(Console_Access_Level(1), 0);
	EXPECT_EQ(Console_Access_Level(2), 100);
	EXPECT_EQ(Console_Access_Level(3), 1000);
	EXPECT_EQ(Console_Access_Level(0), 1000);
	EXPECT_EQ(Console_Access_Level(7), 1000);
}

} // namespace

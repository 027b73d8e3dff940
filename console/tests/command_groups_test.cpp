// The small command groups through the engine's own matching and dispatch, on a root tree,
// against a scripted daemon and a recording runner.

#include "console/tests/console_fixture.h"

#include "cli/zem_cli.h"
#include "daemon/version_info.h"

namespace {

// Runs typed lines against a root tree that is built anew for each test. A test scripts one reply
// list per expected daemon connection, in the order the command will connect, then types the line
// and checks the text it added. Afterwards the recorded requests are read as
// requests[connection][message], and the runner's texts show which system commands would have run.
class Command_Groups : public Console_Session_Test {
protected:
	ZEM_Cli_Command_Tree_t Tree{ZEM_Cli_Access_Level_root};

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		Program->Tree_Build(Tree, 0);
		// The clock stands at second 0, so screens with a time are the same on each run; a test
		// that needs another time replaces this function.
		Program->Clock_Get = [] { return time_t(0); };
	}
	// The screen that one line adds.
	std::string Line(const std::string &line)
	{
		// The screen file keeps growing during a test, so the old length marks where this line's
		// own text begins.
		const std::size_t before = Out.Text().size();
		Program->Execute(line.c_str(), static_cast<int>(line.size()), Tree, true, false);
		// Text left in the stream's buffer would be missing here and would turn up in the result
		// of the next call.
		std::fflush(Out.File);
		return Out.Text().substr(before);
	}
};

TEST_F(Command_Groups, Self_Check_Realizes_Every_Command_And_Touches_Nothing)
{
	Switch_Fetch(false, nullptr);
	Fake_Daemon_t daemon(Dir.Path("zem"));
	const ZEM_Config_Record_t before = *Program->Config_Edit;
	const std::string screen = Line("debug cli");
	const std::size_t total = Tree.Commands.size();
	EXPECT_NE(screen.find("Total: " + std::to_string(total) + " commands"), std::string::npos) << screen;
	// Each of the groups' commands is realized in check mode.
	// The groups built so far; the configuration, status, switch and monitor groups come with
	// their own handlers.
	const std::string verbose = Line("debug cli verbose");
	int checked = 0;
	for (const Cli_Command_Abstract_t *command : Tree.Commands) {
		const int id = command->ID;
		// The groups are picked by ranges of ids, so this depends on the order of the enumeration:
		// a command whose id falls within a range is checked too and changes the count expected
		// below.
		if ((id >= ZEM_Cli_Command_ID_device_start && id <= ZEM_Cli_Command_ID_menu_main) ||
		    (id >= ZEM_Cli_Command_ID_menu_debug && id <= ZEM_Cli_Command_ID_changes_apply_force) ||
		    (id >= ZEM_Cli_Command_ID_syslog_messages_view_all &&
		     id <= ZEM_Cli_Command_ID_users_web_set_defaults_force) ||
		    id == ZEM_Cli_Command_ID_info || id == ZEM_Cli_Command_ID_info_get) {
			// The sample line joins the items' sample values with single blanks, which is the form
			// the verbose report quotes before its "Ok".
			std::string sample;
			for (const auto *item : command->Items)
				sample += (sample.empty() ? "" : " ") + item->Sample_Value();
			EXPECT_NE(verbose.find("\"" + sample + "\" - Ok"), std::string::npos) << sample;
			checked++;
		}
	}
	// The exact count keeps the loop from passing on too few commands, for example when a range
	// matches nothing.
	EXPECT_EQ(checked, 45);
	// Check mode must leave no trace: no system command, no connection, an edit copy equal byte
	// for byte and auto apply still on.
	EXPECT_TRUE(Runner.Texts().empty());
	EXPECT_EQ(daemon.Connections(), 0);
	EXPECT_EQ(std::memcmp(&before, Program->Config_Edit.get(), sizeof(before)), 0);
	EXPECT_EQ(Program->Apply_Auto, 1);
}

TEST_F(Command_Groups, Reload_Countdown_Texts)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	// A reply of 1 to a set request means it was accepted; the 60 seconds on the screen come from
	// the typed minute, not from the reply.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_EQ(Line("reload in 1"), "\n\nreload in 60 sec\n");
	daemon.Script({{.Reply = Fake_Daemon_Int(59)}});
	EXPECT_EQ(Line("reload get"), "\n\nreload in 59 sec\n");
	// To a get request, a positive reply is the seconds left, 0 means the reload is due and -1
	// that none is planned.
	daemon.Script({{.Reply = Fake_Daemon_Int(0)}});
	EXPECT_EQ(Line("reload get"), "\n\nreload now...\n");
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_EQ(Line("reload disable"), "\n\nreload disabled\n");
	daemon.Script({{.Reply = Fake_Daemon_Int(-1)}});
	EXPECT_EQ(Line("reload get"), "\n\nreload disabled\n");
	// A reply of 2 is not the accepting 1, so the command reports an error although the daemon
	// answered.
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	EXPECT_EQ(Line("reload in 10"), "\n\nError: can not set value\n");
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 6u);
	// A set request is two 32-bit integers, the code 69 and the seconds. Requests 0, 3 and 5 are
	// the sets: 1 minute is sent as 60, disable as -1 and 10 minutes as 600.
	int32_t sent[2];
	ASSERT_EQ(requests[0][0].size(), 8u);
	std::memcpy(sent, requests[0][0].data(), 8);
	EXPECT_EQ(sent[0], 69);
	EXPECT_EQ(sent[1], 60);
	std::memcpy(sent, requests[3][0].data(), 8);
	EXPECT_EQ(sent[1], -1);
	std::memcpy(sent, requests[5][0].data(), 8);
	EXPECT_EQ(sent[1], 600);
}

TEST_F(Command_Groups, Without_The_Daemon_Each_Command_Says_So)
{
	EXPECT_EQ(Line("reload get"), "\n\nError: can not get Status\n");
	EXPECT_EQ(Line("reload disable"), "\n\nError: can not set value\n");
	// Without an answer this query prints disabled, not an error text.
	EXPECT_EQ(Line("device test hwtx get"), "\n\nTest HW_TX disabled\n");
	EXPECT_EQ(Line("device reboot force"), "\n\n<Warning: Client Reboot - Failed (main program is not running?)>\n");
	const std::string info = Line("info");
	// Only the first 27 characters are compared, the error line with its two newlines, because
	// what follows it is not the subject here.
	EXPECT_EQ(info.substr(0, 27), "\nError: can not get Status\n");
}

TEST_F(Command_Groups, Test_HWTX_Set_And_Get)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_EQ(Line("device test hwtx enable"), "\n\nSend: Test HW_TX Start\n");
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_EQ(Line("device test hwtx get"), "\n\nTest HW_TX enabled\n");
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_EQ(Line("device test hwtx disable"), "\n\nSend: Test HW_TX Stop\n");
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 3u);
	int32_t sent[2];
	// The set request carries code 75 and then 1 for start or 0 for stop; the query between them
	// has its own code, 76.
	std::memcpy(sent, requests[0][0].data(), 8);
	EXPECT_EQ(sent[0], 75);
	EXPECT_EQ(sent[1], 1);
	EXPECT_EQ(Codes(daemon)[1], 76);
	std::memcpy(sent, requests[2][0].data(), 8);
	EXPECT_EQ(sent[1], 0);
}

TEST_F(Command_Groups, Auto_Apply_Off_Collects_Edits_Until_A_Forced_Apply)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	EXPECT_EQ(Line("changes apply auto set disable"), "\n\nchanges apply auto disabled\n");
	EXPECT_EQ(Line("changes apply auto get"), "\n\nchanges apply auto disabled\n");
	// A start-up configuration that differs from the session's.
	ZEM_Config_Record_t startup = ZEM_Config_Record_Make(4);
	// One channel port and one switch VLAN differ, so the copy leaves changes pending in both
	// configurations.
	startup.Config.Channels[1].Local_Port = 31002;
	ASSERT_TRUE(ZEM_Config_File_Write(startup, Program->Paths.Config_Startup));
	SW_Config_Struct_t switch_startup;
	Switch_Config_Defaults_Set(switch_startup);
	switch_startup.Port[2].VID = 9;
	ASSERT_EQ(Switch_Config_Text_Save(switch_startup, Program->Paths.Switch_Startup.c_str()), 1);

	EXPECT_EQ(Line("device copy startup-config running-config"), "\n\n");
	// With auto apply off the copy only reads the switch, code 60, and nothing is written to the
	// daemon yet.
	EXPECT_EQ(Codes(daemon), std::vector<int32_t>{60});
	EXPECT_TRUE(Program->Changes_Pending());

	// The replies stand in the order in which the apply connects: 5 reads the record, 60 the
	// switch, then 61, 58, 15 and 8 follow. A reply out of place would answer the wrong request.
	daemon.Script(Record_Reply(*Program->Config_Running));
	Daemon_Switch(Fetched_Switch(), daemon);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 61
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 58
	// This connection has two steps: the daemon answers the code first, then takes the 3156 bytes
	// of the record and answers again.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	const std::string applied = Line("changes apply force");
	EXPECT_NE(applied.find("31002"), std::string::npos) << applied;
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 60, 61, 58, 15, 8}));
	EXPECT_FALSE(Program->Changes_Pending());
	// The force holds for one command only; left at 1, it would make later edits apply at once in
	// spite of auto apply being off.
	EXPECT_EQ(Program->Apply_Force, 0);
	// Nothing left: the next forced apply says so.
	EXPECT_EQ(Line("changes apply force"), "\n\nConfig: [No Changes]\n");
	EXPECT_EQ(Line("changes apply auto set enable"), "\n\nchanges apply auto enabled\n");
}

TEST_F(Command_Groups, Time_Route_And_Module_Commands_Go_Through_The_Runner)
{
	Line("time set 10:11");
	Line("time set 2026-01-02 10:11:12");
	Line("route get");
	Line("route flush");
	Line("route vlan load");
	Line("route vlan unload");
	std::vector<std::string> texts = Runner.Texts();
	const std::vector<std::string> expected = {"date -s 10:11",
						   "hwclock -w > /dev/null 2>&1",
						   "date -s 2026-01-02 10:11:12",
						   "hwclock -w > /dev/null 2>&1",
						   "route",
						   "ip route flush all",
						   "insmod /mnt/8021q.ko &",
						   "rmmod 8021q &"};
	EXPECT_EQ(texts, expected);
	EXPECT_EQ(Net.Sleeps, 2);
	// The joined texts above hide where one argument ends. Date and time must stay one argument,
	// as date takes the word after -s as the whole value.
	EXPECT_EQ(Runner.Requests()[2].Argv, (std::vector<std::string>{"date", "-s", "2026-01-02 10:11:12"}));
	const time_t zero = 0;
	// ctime ends its text with a newline, so the expected text adds none.
	EXPECT_EQ(Line("time get"), "\n\nLocal Time: " + std::string(ctime(&zero)));
}

// The board's 32-bit processor: the clock past 2038 is shown as it is, not as 1901.
TEST_F(Command_Groups, Time_Get_Shows_Times_Past_2038)
{
	// The value is above 2147483647, the largest signed 32-bit second. Noon in the middle of the
	// year keeps the checked year the same in any time zone.
	Program->Clock_Get = [] { return static_cast<time_t>(2224756800LL); }; // 2040-07-01 12:00:00 UTC
	const std::string screen = Line("time get");
	EXPECT_NE(screen.find(" 2040\n"), std::string::npos) << screen;
}

TEST_F(Command_Groups, Info_Shows_Versions_Time_And_Uptime)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	ZEM_Version_Info_t info{};
	Version_Info_Add(info, "kelto_test", "1.2", "application", 0x12345678, 1000);
	Fake_Daemon_Bytes_t reply(sizeof(info));
	std::memcpy(reply.data(), &info, sizeof(info));
	daemon.Script({{.Reply = reply}});
	// One day, one hour, one minute and one second put a 1 in each of the four fields of the
	// uptime.
	Program->Uptime_Get = [] { return 86400L + 3600 + 60 + 1; };
	const std::string screen = Line("info");
	EXPECT_NE(screen.find("kelto_test"), std::string::npos) << screen;
	EXPECT_NE(screen.find("  Local Time: Thu Jan  1"), std::string::npos) << screen;
	EXPECT_NE(screen.find("      Uptime: 01:01:01:01\n"), std::string::npos) << screen;
	EXPECT_EQ(Codes(daemon), std::vector<int32_t>{72});
}

TEST_F(Command_Groups, A_Menu_Leaves_The_Apply_Flags_As_They_Were)
{
	// Both flags are set to the opposite of their usual 1 and 0, so a menu that put back the usual
	// values instead of the earlier ones would be noticed.
	Program->Apply_Auto = 0;
	Program->Apply_Force = 1;
	Line("menu");
	EXPECT_EQ(Program->Apply_Auto, 0);
	EXPECT_EQ(Program->Apply_Force, 1);
}

// The menus opened from the command line start below the typed command.
TEST_F(Command_Groups, Debug_Menus_Start_On_A_New_Line)
{
	for (const char *line : {"menu debug hardware", "menu debug"}) {
		Answers("0\n");
		const std::string screen = Line(line);
		// A search backwards from position 0 can only match at the very start, so this asks
		// whether the screen begins with a newline.
		EXPECT_EQ(screen.rfind("\n", 0), 0u) << line << screen;
	}
}

} // namespace

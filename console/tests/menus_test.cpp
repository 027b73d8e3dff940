// The control main menu, the auto reload menu and the console-mode menu as transcripts: a
// script of answers in, the screen out, the daemon scripted or absent.

#include "console/tests/console_fixture.h"

#include <algorithm>

#include "console/menus.h"
#include "common/socket_cmd.h"
#include "common/text_checks.h"
#include "daemon/e1_views.h"
#include "daemon/records.h"
#include "hardware/testing/fake_kelto_device.h"

namespace {

class Menus : public Console_Session_Test {
protected:
	void SetUp() override
	{
		Console_Session_Test::SetUp();
		Program->Uptime_Get = [] { return 90061L; };
		Program->Clock_Get = [] { return time_t(0); };
		User_Set(User_Role_Root);
		// A start-up switch file that matches the defaults: no switch notice.
		SW_Config_Struct_t record;
		Switch_Config_Defaults_Set(record);
		ASSERT_EQ(Switch_Config_Text_Save(record, Program->Paths.Switch_Startup.c_str()), 1);
	}
	void User_Set(int role)
	{
		Program->Current_User = [role] { return Console_User_t{"tester", role}; };
	}
	// The start-up configuration file as the menu's start would leave it.
	ZEM_Config_Record_t Startup_Write(int32_t device_ip)
	{
		ZEM_Config_Record_t record = ZEM_Config_Record_Make(4);
		ZEM_Config_Channels_Disable_From(record, 4);
		record.Config.Common.Device_IP = device_ip;
		EXPECT_TRUE(ZEM_Config_File_Write(record, Config_Path));
		return record;
	}
	std::string Control(const std::string &answers, uint8_t &force_exit)
	{
		Answers(answers);
		const std::size_t before = Out.Text().size();
		Control_Main_Menu(*Program, &force_exit);
		return Out.Text().substr(before);
	}
	static int Count(const std::string &text, const std::string &what)
	{
		int n = 0;
		for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			n++;
		return n;
	}
};

TEST_F(Menus, Role_User_Sees_Its_Lines_And_Cannot_Use_The_Others)
{
	Startup_Write(0x0100000a);
	User_Set(User_Role_User);
	uint8_t force_exit = 0;
	const std::string screen = Control("5\n0\ny\n", force_exit);
	for (const char *shown : {"1. Print Running Config", "2. Print Status", "3. Device Settings Menu", "l. E1 Statistics",
				  "p. Packets Monitoring", "i. Packets Statistics", "e. Clear Errors", "u. Users",
				  "0. Exit 00. Force Exit"})
		EXPECT_EQ(Count(screen, shown), 2) << shown; // "5" printed the menu again
	for (const char *hidden : {"b. Basic", "4. Channels", "5. Apply", "6. Save", "7. Reload", "8. Reset", "s. Start",
				   "d. Debug", "w. Switch", "f. Get SFP"})
		EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden;
	EXPECT_NE(screen.find("[tester] Brisa ZEM Control V4.8b39: Main Menu:\n"), std::string::npos);
	EXPECT_NE(screen.find("][01:01:01:01]\n"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("(*!!!"), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 0);
}

TEST_F(Menus, Sfp_Info_Is_For_Root_And_Admin_And_Comes_From_The_Daemon)
{
	Startup_Write(0x0100000a);
	for (const int role : {User_Role_User, User_Role_Admin}) {
		User_Set(role);
		uint8_t force_exit = 0;
		// No daemon: neither module is found.
		const std::string screen = Control("ff\n00\n", force_exit);
		const bool shown = role == User_Role_Admin;
		EXPECT_EQ(screen.find("\nSFP Info:\n\nSFP1:\nSFP1: Not Found\nSFP2:\nSFP2: Not Found\n") != std::string::npos,
			  shown)
			<< screen;
	}
}

TEST_F(Menus, Config_Changes_Check_Ignores_Loopbacks_And_Reads_The_File)
{
	const ZEM_Config_Record_t saved = Startup_Write(0x0100000a);
	ZEM_Config_Record_t request{}, file{};
	struct Case {
		const char *name;
		int32_t edit_ip;
		uint8_t loopback;
		bool file_present;
		bool applied, not_saved;
	} cases[] = {
		{"same", 0x0100000a, 0, true, false, false},
		{"loopback only", 0x0100000a, 0x10, true, false, false},
		{"edited", 0x0200000a, 0, true, true, true},
		{"no start-up file", 0x0100000a, 0, false, false, true},
	};
	for (const Case &c : cases) {
		if (!c.file_present)
			std::remove(Config_Path.c_str());
		ZEM_Config_Record_t edit = saved;
		edit.Config.Common.Device_IP = c.edit_ip;
		edit.Config.Channels[2].Loopback = c.loopback;
		bool not_applied = false, not_saved = false;
		Config_Changes_Check(edit, saved, request, Config_Path.c_str(), file, 4, not_applied, not_saved);
		EXPECT_EQ(not_applied, c.applied) << c.name;
		EXPECT_EQ(not_saved, c.not_saved) << c.name;
	}
}

TEST_F(Menus, Exit_Questions_Enter_Returns_E_Leaves_And_Daemon_Down_Saves_The_File)
{
	Startup_Write(0x0100000a);
	uint8_t force_exit = 0;
	// 8 without a daemon: the defaults over the edit record, a change to apply and save.
	std::string screen = Control("8\n0\ny\n\n00\ne\n", force_exit);
	EXPECT_NE(screen.find("<Warning: Settings Default - Failed (main program is not running?)>\nConfig To Default - Ok\n"),
		  std::string::npos);
	EXPECT_NE(screen.find("(*!!! ZEM Main Config: Changed, Not Applied, Not Saved)\n"), std::string::npos);
	// Enter at the first question goes back to the menu; "00" and "e" end it.
	EXPECT_EQ(Count(screen, "ZEM Config: Changed, Not Applied. Apply?(y/n/e-exit/<Enter - not exit>)"), 2);
	EXPECT_EQ(Count(screen, "Brisa ZEM Control V4.8b39: Main Menu:"), 2); // 8 keeps the screen
	EXPECT_EQ(force_exit, 1);

	// 6 without a daemon writes the start-up file itself; the edit still differs from the
	// running copy, so both questions come, and "n" to both ends the menu.
	force_exit = 0;
	screen = Control("8\n6\n0\ny\nn\nn\n", force_exit);
	EXPECT_NE(screen.find("<Warning: Settings Save To File - Failed (main program is not running?)>\n"
			      "ZEM Config: Save - Ok\n"),
		  std::string::npos);
	ZEM_Config_Record_t written{};
	ASSERT_TRUE(ZEM_Config_File_Read(written, Config_Path));
	EXPECT_NE(written.Config.Common.Device_IP, 0x0100000a);
	EXPECT_EQ(Count(screen, "Apply?("), 1) << screen;
	EXPECT_EQ(Count(screen, "Save?("), 1) << screen;
	EXPECT_EQ(force_exit, 0);
}

// A daemon whose own save failed refuses code 9: the menus say so and do not take it for an
// absent daemon whose file the session writes itself.
TEST_F(Menus, Save_The_Daemon_Refuses_Is_Said_Failed_And_Writes_No_File)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	std::filesystem::remove(Config_Path);
	Captured_t out;
	Menu_Config_Save(out.File, ZEM_Config_Record_Make(4), Config_Path);
	EXPECT_EQ(out.Text(), "ZEM Config: Save - Failed\n");
	EXPECT_FALSE(std::filesystem::exists(Config_Path));
	ASSERT_EQ(daemon.Requests().size(), 1u);
	EXPECT_EQ(daemon.Requests()[0][0], Fake_Daemon_Int(ZEM_SOCKET_CMD_ENUM_zem_settings_save));
}

TEST_F(Menus, Reload_Without_Daemon_Keeps_The_Record_When_The_File_Is_Bad)
{
	Startup_Write(0x0100000a);
	uint8_t force_exit = 0;
	// The file turns bad after the start (the header's clock read comes after it): the edit
	// record stays as read, so no change to apply shows.
	const std::string path = Config_Path;
	Program->Clock_Get = [path] {
		if (std::FILE *f = std::fopen(path.c_str(), "w")) {
			std::fputs("@@ not a configuration\n", f);
			std::fclose(f);
		}
		return time_t(0);
	};
	const std::string screen = Control("7\n\n00\n", force_exit);
	EXPECT_NE(screen.find("Config Load As Text from \"" + Config_Path + "\" - Failed\n"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("Not Applied"), std::string::npos) << screen;
}

TEST_F(Menus, End_Of_Input_Leaves_And_Is_Cleared)
{
	Startup_Write(0x0100000a);
	uint8_t force_exit = 0;
	const std::string screen = Control("", force_exit);
	EXPECT_EQ(Count(screen, "Main Menu:"), 1);
	EXPECT_EQ(force_exit, 1);
	EXPECT_FALSE(std::feof(Script));
}

// Ctrl-C at the choice, at "Exit from program?" or at the channels of "Clear Errors" abandons
// the answer: the menu shows itself again and goes on (it is not the end of input).
TEST_F(Menus, Ctrl_C_Shows_The_Menu_Again_And_Goes_On)
{
	Startup_Write(0x0100000a);
	const std::string c(1, Ctrl_C);
	for (const std::string &answers : {c + "00\n", "0\n" + c + "00\n", "e\ny\n" + c + "00\n"}) {
		uint8_t force_exit = 0;
		const std::string screen = Control(answers, force_exit);
		EXPECT_EQ(Count(screen, "Main Menu:"), 2) << screen;
		EXPECT_EQ(screen.find("Clear Errors - Failed"), std::string::npos) << screen;
		EXPECT_EQ(force_exit, 1);
	}
}

// -e shows the menu, waits its second, then leaves as "00" does.
TEST_F(Menus, Option_E_Waits_A_Second_Before_Leaving)
{
	Startup_Write(0x0100000a);
	const char *argv[] = {"-ctrl", "-config", Config_Path.c_str(), "-channels", "4", "-e"};
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(arg.Parse(6, argv, stderr));
	arg.Defaults_Fill();
	Program->Main_Arg = &arg;
	int waits = 0;
	std::string shown;
	Program->Exit_Wait = [&] {
		waits++;
		shown = Out.Text();
	};
	uint8_t force_exit = 0;
	Control("1\n", force_exit);
	Program->Main_Arg = &Arg;
	EXPECT_EQ(waits, 1);
	EXPECT_NE(shown.find("0. Exit 00. Force Exit\n\n"), std::string::npos) << shown;
	EXPECT_EQ(force_exit, 1);
	// "1" was never read.
	EXPECT_EQ(Out.Text().find("<Warning: main program is not running>"), std::string::npos);
}

TEST_F(Menus, Auto_Reload_Checks_The_Minutes_And_Sends_Seconds)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	uint8_t force_exit = 0;
	Answers("2\n11\n2\n-1\n0\n");
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(-1)}});
	Auto_Reload_Menu(*Program, Console_User_t{"tester", User_Role_Root}, &force_exit);
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("Auto Reload In(1..10 min)(10):ERROR: value not valid\n"), std::string::npos) << screen;
	EXPECT_NE(screen.find("reload disabled\n"), std::string::npos) << screen;
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 2u);
	Fake_Daemon_Bytes_t set = Fake_Daemon_Int(ZEM_SOCKET_CMD_ENUM_zem_reload_time_set);
	const auto seconds = Fake_Daemon_Int(-60);
	set.insert(set.end(), seconds.begin(), seconds.end());
	EXPECT_EQ(requests[0][0], set);
	EXPECT_EQ(requests[1][0], Fake_Daemon_Int(ZEM_SOCKET_CMD_ENUM_zem_reload_time_get));
	EXPECT_EQ(force_exit, 0);
}

TEST_F(Menus, Start_Prompt_Enter_Does_Nothing_And_Yes_Warns_Without_Daemon)
{
	Answers("\ny\n");
	Start_Prompt(*Program);
	Start_Prompt(*Program);
	EXPECT_EQ(Out.Text(), "Start?(y/n)(no):Start?(y/n)(no):"
			      "<Warning: Client Start - Failed (main program is not running?)>\n");
}

TEST_F(Menus, Syslog_Clear_Runs_The_Script_And_Tells_The_Agent_Even_When_It_Is_Down)
{
	Answers("n\ny\n");
	Syslog_Clear_Prompt(*Program);
	EXPECT_TRUE(Runner.Texts().empty());
	Syslog_Clear_Prompt(*Program);
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"/mnt/syslog_clear_messages.sh\n"}));
	EXPECT_NE(Out.Text().find("\nSYSLOG Messages Cleared\n"), std::string::npos);
}

TEST_F(Menus, Console_Mode_Apply_Disables_Unused_Channels_Once)
{
	ZEM_Records_Prepare(32);
	for (auto *record : {&ZEM_Config_Current, &ZEM_Config_Applied})
		for (auto &channel : record->Config.Channels)
			channel.Enable = 1;
	Answers("5\n5\nl\nl\n4\n0\n00\n");
	Console_Main_Menu_Run(*Program);
	for (int c = 0; c < 32; c++) {
		EXPECT_EQ(ZEM_Config_Current.Config.Channels[c].Enable, c < 4 ? 1 : 0) << c;
		EXPECT_EQ(ZEM_Config_Applied.Config.Channels[c].Enable, c < 4 ? 1 : 0) << c;
	}
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("Log On\nLog Off\n"), std::string::npos) << screen;
	// A second 5 finds nothing to apply.
	EXPECT_NE(screen.find("[No Changes]"), std::string::npos) << screen;
	EXPECT_NE(screen.find("Channel Number(1...4)(1):Channel Number=0 - bad value\n"), std::string::npos) << screen;
	ZEM_Records_Prepare(32);
}

TEST_F(Menus, Console_Mode_Menu_Ends_With_A_Forced_Exit_Of_The_Control_Menu)
{
	Startup_Write(0x0100000a);
	Answers("u\n00\n1\n");
	Console_Main_Menu_Run(*Program);
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("Brisa ZEM Control V4.8b39: Main Menu:"), std::string::npos);
	// "1" was never read as a choice of the console-mode menu.
	EXPECT_EQ(screen.find("Brisa ZEM Config:"), std::string::npos) << screen;

	// The same through the hardware debug menu.
	Answers("d\n00\n1\n");
	const std::size_t before = Out.Text().size();
	Console_Main_Menu_Run(*Program);
	const std::string debug = Out.Text().substr(before);
	EXPECT_NE(debug.find("Brisa ZEM: Debug Hardware Menu:"), std::string::npos);
	EXPECT_EQ(debug.find("Brisa ZEM Config:"), std::string::npos) << debug;
}

class Basic_Menu : public Menus {
protected:
	ZEM_Config_Record_t Edit{}, Running{}, Request{}, File{};
	std::unique_ptr<SW_Config_Struct_t> Switch_File = std::make_unique<SW_Config_Struct_t>();

	void SetUp() override
	{
		Menus::SetUp();
		Edit = Running = Startup_Write(0x0100000a);
		Program->Switch_Config_Fetch();
	}
	std::string Basic(const std::string &answers, uint8_t &force_exit)
	{
		Answers(answers);
		const std::size_t before = Out.Text().size();
		Basic_Settings_Menu(*Program, Edit, Running, Request, File, *Switch_File,
				    Console_User_t{"tester", User_Role_Root}, &force_exit);
		return Out.Text().substr(before);
	}
};

// Another door changed channel 4 after the menu was entered: the edit goes onto the daemon's
// record read at the send, and the channel stays as the other door left it.
TEST_F(Basic_Menu, An_Edit_Goes_Onto_The_Daemons_Record_At_Once_And_Keeps_Another_Doors_Channel)
{
	ZEM_Config_Record_t daemon_record = Edit;
	daemon_record.Config.Channels[3].E1_Buf_Size = 12000;
	ASSERT_TRUE(ZEM_Config_Plain_Text_Set(daemon_record.Config.Channels[3].Channel_Description, "web"));
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{}});                                // code 53, unanswered
	daemon.Script(Record_Reply(daemon_record));         // code 5
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}}); // code 15
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});     // code 8
	daemon.Script({{}});                                // code 53
	uint8_t force_exit = 0;
	const std::string screen = Basic("1\n10.0.0.9\n0\n", force_exit);
	// Leaving has nothing more to send.
	ASSERT_EQ(Codes(daemon), (std::vector<int32_t>{53, 5, 15, 8, 53}));
	ZEM_Config_Record_t expected = daemon_record;
	ASSERT_TRUE(IP_Str_To_Value("10.0.0.9", expected.Config.Common.Device_IP));
	const Fake_Daemon_Bytes_t sent_bytes = daemon.Requests()[2][1];
	ASSERT_EQ(sent_bytes.size(), sizeof(ZEM_Config_Record_t));
	EXPECT_EQ(std::memcmp(sent_bytes.data(), &expected, sizeof(expected)), 0);
	EXPECT_EQ(std::memcmp(&Running, &expected, sizeof(expected)), 0);
	EXPECT_NE(screen.find("Config: changed elsewhere since read (kept):\n"), std::string::npos) << screen;
	// The menu's own change log has only its own change.
	const std::string elsewhere = "Channel[4]: E1 Buffer Size 4000->12000\n";
	const std::size_t first = screen.find(elsewhere);
	EXPECT_NE(first, std::string::npos) << screen;
	EXPECT_EQ(screen.find(elsewhere, first + 1), std::string::npos) << screen;
	EXPECT_NE(screen.find("[Config] Device IP changed\n", first), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 0);
}

// The daemon answers the first send only: the save falls back to the file, and a loopback
// change that finds no record to go onto is not sent and is said.
TEST_F(Basic_Menu, The_Notice_Stays_Until_Saved_And_Loopbacks_Mark_The_Listed_Channels)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{}});                                // code 53, unanswered
	daemon.Script(Record_Reply(Edit));                  // code 5
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}}); // code 15
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});     // code 8
	uint8_t force_exit = 0;
	const std::string screen = Basic("1\n10.0.0.9\n\n6\n\nq\n2,4\n00\n", force_exit);
	const auto codes = Codes(daemon);
	EXPECT_EQ(std::count(codes.begin(), codes.end(), 15), 1);
	const std::size_t loopback = screen.find("Loopback HW Local - ");
	ASSERT_NE(loopback, std::string::npos) << screen;
	EXPECT_NE(screen.find("<Warning: Settings Apply - Failed (main program is not running?)>\n", loopback),
		  std::string::npos)
		<< screen;
	const std::size_t notice = screen.find("(*!!! ZEM Main Config: Changed, Not Saved)\n");
	const std::size_t saved = screen.find("ZEM Config: Save - Ok\n");
	ASSERT_NE(notice, std::string::npos) << screen;
	ASSERT_NE(saved, std::string::npos) << screen;
	EXPECT_LT(notice, saved);
	EXPECT_EQ(screen.find("(*!!!", saved), std::string::npos) << screen;
	for (int c = 0; c < 4; c++)
		EXPECT_EQ(Edit.Config.Channels[c].Loopback & 0x10, (c == 1 || c == 3) ? 0x10 : 0) << c;
	EXPECT_EQ(force_exit, 1);
}

TEST_F(Basic_Menu, Role_User_Cannot_Send_Channel_Edits)
{
	uint8_t force_exit = 0;
	Answers("3\n1\ny\n0\n");
	Basic_Settings_Menu(*Program, Edit, Running, Request, File, *Switch_File, Console_User_t{"tester", User_Role_User},
			    &force_exit);
	EXPECT_EQ(Out.Text().find("Channels Range"), std::string::npos);
	EXPECT_EQ(Out.Text().find("3. Channel Enable"), std::string::npos);
	EXPECT_EQ(std::memcmp(&Edit, &Running, sizeof(Edit)), 0);
}

// A loopback is laid on the daemon's record read at the send, another door's channel change
// kept; without that record nothing goes, and the menu says so.
TEST_F(Menus, Debug_Menu_Loopbacks_Go_Onto_The_Daemons_Record_Or_Not_At_All)
{
	ZEM_Config_Record_t edit = ZEM_Config_Record_Make(4), running = edit;
	ZEM_Config_Record_t daemon_record = edit;
	daemon_record.Config.Channels[3].E1_Buf_Size = 12000;
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});     // the loopback request
	daemon.Script(Record_Reply(daemon_record));         // code 5
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}}); // code 15
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});     // code 8
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});     // the second loopback request; code 5 unanswered
	uint8_t force_exit = 0;
	Answers("1\n2\n0\n");
	Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
	const std::vector<int32_t> codes = Codes(daemon);
	ASSERT_EQ(codes.size(), 6u);
	EXPECT_EQ(std::vector<int32_t>(codes.begin() + 1, codes.begin() + 4), (std::vector<int32_t>{5, 15, 8}));
	EXPECT_EQ(codes[5], 5);
	ZEM_Config_Record_t expected = daemon_record;
	for (auto &channel : expected.Config.Channels)
		channel.Loopback = 1;
	const Fake_Daemon_Bytes_t sent = daemon.Requests()[2][1];
	ASSERT_EQ(sent.size(), sizeof(ZEM_Config_Record_t));
	EXPECT_EQ(std::memcmp(sent.data(), &expected, sizeof(expected)), 0);
	EXPECT_EQ(std::memcmp(&running, &expected, sizeof(expected)), 0);
	EXPECT_EQ(edit.Config.Channels[0].Loopback, 2);
	EXPECT_NE(Out.Text().find("<Warning: Settings Apply - Failed (main program is not running?)>\n"), std::string::npos)
		<< Out.Text();
}

TEST_F(Menus, Debug_Menu_Rearranges_In_Pairs_And_Force_Exit_Leaves_The_Main_Menu)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	ZEM_Config_Record_t edit = ZEM_Config_Record_Make(4), running = edit;
	uint8_t force_exit = 0;
	Answers("pr3\n1-2\n0\n");
	Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
	EXPECT_NE(Out.Text().find("[1] Test: Packet ReArrange x 3\n[2] Test: Packet ReArrange x 3\n"), std::string::npos)
		<< Out.Text();
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 2u);
	for (int c = 0; c < 2; c++) {
		Fake_Daemon_Bytes_t sent;
		for (const auto &phase : requests[c])
			sent.insert(sent.end(), phase.begin(), phase.end());
		Fake_Daemon_Bytes_t expected = Fake_Daemon_Int(ZEM_SOCKET_CMD_ENUM_zem_packet_rearrange_set);
		for (const int32_t value : {c, 6}) {
			const auto bytes = Fake_Daemon_Int(value);
			expected.insert(expected.end(), bytes.begin(), bytes.end());
		}
		EXPECT_EQ(sent, expected) << c;
	}
	EXPECT_EQ(force_exit, 0);

	// The repeated skip test: a bad line explains itself; a good one starts on the listed
	// channels; "pp" alone stops it.
	Answers("pp 2\npp 3 5\n2,4\npp\n0\n");
	Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
	EXPECT_NE(Out.Text().find("ERROR: \"pp 2\" - Failed\nUse: pp <num>=0> <repeat_time>0> - start\n"), std::string::npos);
	EXPECT_NE(Out.Text().find("[2] Test Started\n[4] Test Started\n"), std::string::npos);
	EXPECT_NE(Out.Text().find("Test Stop:\n[2] Test Stopped\n[4] Test Stopped\n"), std::string::npos) << Out.Text();
	const Console_View_Settings_t::Skip_Test_t skip = Console_View_Settings.Skip_Test_Get();
	EXPECT_EQ(skip.Count, 3);
	EXPECT_EQ(skip.Interval, 5);
	EXPECT_FALSE(skip.Enable);
	EXPECT_EQ(skip.Channels[1] + skip.Channels[3], 2);
	Console_View_Settings.Reset();

	// ARP without the daemon: no link known, one arping per channel to its remote address.
	edit.Config.Channels[2].Remote_IP = 0x0403020a; // 10.2.3.4
	Answers("a\n3\n0\n");
	Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
	const std::string arping = "arping -q -f -c 1 -I eth0 10.2.3.4 > /dev/null 2>&1";
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{arping}));
	EXPECT_NE(Out.Text().find("<Warning: State Get - Failed (main program is not running?)>\n[3] Link=\"no\" \"" +
				  arping + "\"\n"),
		  std::string::npos)
		<< Out.Text();

	// "00" in the debug menu ends the main menu too.
	Startup_Write(0x0100000a);
	const std::string screen = Control("d\n00\n1\n", force_exit);
	EXPECT_NE(screen.find("[tester] Brisa ZEM Control: Debug Menu:"), std::string::npos);
	EXPECT_EQ(screen.find("Brisa ZEM Config:"), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 1);
}

// Keys 5 and 7 use this process's driver: the register table (again on Enter right after it),
// and the automatic staffing read from the first listed channel and written to all of them.
TEST_F(Menus, Debug_Menu_Reads_Registers_And_Sets_Staffing_Auto_Through_The_Driver)
{
	Fake_KELTO_Device_t device;
	Program->Device = &device;
	device.Serve = [](unsigned code, void *argument, size_t) {
		if (code == KELTO_IOCTL_RG_DATA_GET)
			static_cast<uint16_t *>(argument)[1] = 0xBEEF;
		if (code == KELTO_IOCTL_E1_STAFFING_AUTO_GET)
			static_cast<KELTO_Channel_Value_t *>(argument)->value = 1;
	};
	ZEM_Config_Record_t edit = ZEM_Config_Record_Make(4), running = edit;
	uint8_t force_exit = 0;
	Answers("5\n\n7\n2-3\nn\n\n0\n");
	Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
	const std::string screen = Out.Text();
	EXPECT_EQ(Count(screen, "RG:  0:0000  1:BEEF  2:0000"), 2) << screen;
	EXPECT_NE(screen.find("\n     8:0000  9:0000"), std::string::npos);
	EXPECT_NE(screen.find("511:0000\n"), std::string::npos);
	EXPECT_NE(screen.find("Staffing Auto(y/n)(yes):"), std::string::npos) << screen;
	std::vector<std::pair<int, int>> written;
	for (const auto &request : device.Requests)
		if (request.Code == KELTO_IOCTL_E1_STAFFING_AUTO_SET) {
			KELTO_Channel_Value_t pair;
			std::memcpy(&pair, request.Argument.data(), sizeof(pair));
			written.emplace_back(pair.channel, pair.value);
		}
	EXPECT_EQ(written, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
	// The menu came back once at the start and once after the Enter that followed the prompt.
	EXPECT_EQ(Count(screen, "Brisa ZEM Control: Debug Menu:"), 2);

	// A failed read asks nothing and writes nothing.
	device.Requests.clear();
	device.Results[KELTO_IOCTL_E1_STAFFING_AUTO_GET] = {-1, -1};
	Answers("7\n1\n0\n");
	Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
	EXPECT_NE(Out.Text().find("Unix_Socket_Client_Staffing_Auto_Get: ERROR: Internal_ioctl(...,"
				  "KELTO_IOCTL_E1_STAFFING_AUTO_GET,...) - Failed\n"),
		  std::string::npos);
	for (const auto &request : device.Requests)
		EXPECT_NE(request.Code, static_cast<unsigned>(KELTO_IOCTL_E1_STAFFING_AUTO_SET));
	Program->Device = &KELTO_Device_System();
}

} // namespace

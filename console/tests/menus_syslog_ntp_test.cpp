// The message viewers on the test's own message files, and the NTP and SYSLOG settings menus
// as transcripts.

#include "console/tests/settings_menu_fixture.h"

#include <algorithm>
#include <chrono>

#include "cli/zem_cli.h"
#include "common/testing/fake_daemon.h"
#include "common/text_checks.h"
#include "console/menus.h"
#include "daemon/testing/fake_ntp_server.h"

namespace {

// Checks the message viewers, then the SYSLOG and NTP settings menus, by feeding them files or
// typed answers. The viewer tests write message files into the test's directory, run a viewer and
// read back the work file it leaves; the runner's texts tell whether the display script was
// started. The menu tests work on a fixed clock, uptime and settings. Their field tables share one
// transcript check that compares the screen, the menu's record and the daemon's record, while the
// other tests look at title blocks, clearing, the time update and the date command.
class Message_Viewers : public Console_Session_Test {
protected:
	// A viewer's lines are taken from its work file, not from Out: on success they do not appear
	// in the console text.
	std::string Shown() const { return Temp_Dir_t::Read(Dir.Path("syslog_tmp")); }
	bool Script_Ran() const
	{
		for (const std::string &text : Runner.Texts())
			if (text == "/mnt/syslog_view_messages.sh\n")
				return true;
		return false;
	}
	void SetUp() override
	{
		Console_Session_Test::SetUp();
		// Both message files and the work file lie in the test's own directory, so each test
		// decides which of them exist.
		Program->Paths.Messages_RAM = Dir.Path("zem_messages");
		Program->Paths.Messages_Flash = Dir.Path("mnt_zem_messages");
		Program->Paths.Syslog_View_Work = Dir.Path("syslog_tmp");
	}
};

// The lines differ where a filter could slip: 13 contains a 3, ETH2 is a port and not a channel,
// and Line_Foreign names channel 3 under another program's tag. Line_Old is a day earlier and goes
// into the rotated file.
constexpr const char *Line_Ch3 = "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: Channel 3: Link Up";
constexpr const char *Line_Ch13 = "Dec 13 08:05:10 Brisa_ZEM ZEM_mini[24]: Channel 13: LOS";
constexpr const char *Line_Eth2 = "Dec 13 08:05:11 Brisa_ZEM ZEM_mini[24]: ETH2: Link Down";
constexpr const char *Line_Foreign = "Dec 13 08:05:12 Brisa_ZEM other[24]: Channel 3: Link Down";
constexpr const char *Line_Old = "Dec 12 23:59:59 Brisa_ZEM ZEM_mini[24]: Channel 3: AIS";

TEST_F(Message_Viewers, Show_Newest_First_The_Current_File_First_And_Only_Tagged_Lines)
{
	Dir.Write("zem_messages", std::string(Line_Ch3) + "\n" + Line_Foreign + "\n" + Line_Eth2 + "\n");
	// A predecessor ends in the NUL that rotation writes.
	Dir.Write("zem_messages.0", std::string(Line_Old) + "\n" + std::string(1, '\0'));
	EXPECT_TRUE(Syslog_Messages_View(*Program));
	// Files are written oldest line first, so the output is reversed: Line_Eth2, Line_Ch3, then
	// Line_Old from the predecessor. The foreign line and the trailing NUL leave no trace.
	EXPECT_EQ(Shown(), std::string(Line_Eth2) + "\n" + Line_Ch3 + "\n" + Line_Old + "\n");
	EXPECT_TRUE(Script_Ran());
	EXPECT_EQ(Out.Text().find("No SYSLOG Messages found"), std::string::npos);
}

TEST_F(Message_Viewers, Channel_And_Port_Views_Take_Whole_Numbers_From_The_List)
{
	Dir.Write("zem_messages", std::string(Line_Ch3) + "\n" + Line_Ch13 + "\n" + Line_Eth2 + "\n" + Line_Foreign + "\n");
	Dir.Write("zem_messages.0", std::string(Line_Old) + "\n");
	// The lists probe partial matches: neither 3 nor 1 may take the line of channel 13, and port 3
	// finds nothing although channel 3 has lines. In {13, 7} the number without a line does no
	// harm.
	struct Case {
		bool eth;
		std::vector<int> list;
		// Expected work file. Empty also means that the viewer returns false, starts no script and
		// prints the "No SYSLOG Messages found" line.
		std::string shown;
	} cases[] = {
		{false, {3}, std::string(Line_Ch3) + "\n" + Line_Old + "\n"},
		{false, {13, 7}, std::string(Line_Ch13) + "\n"},
		{false, {1}, ""},
		{true, {2}, std::string(Line_Eth2) + "\n"},
		{true, {3}, ""},
	};
	for (const Case &c : cases) {
		// The runner's texts and Out both pile up over the cases. Without this clear an earlier
		// script run would count for this case; for Out the length noted in before does the same
		// job.
		Runner.Clear();
		const std::size_t before = Out.Text().size();
		const bool shown = c.eth ? Syslog_Messages_View_Eth(*Program, c.list.data(), int(c.list.size()))
					 : Syslog_Messages_View_Channels(*Program, c.list.data(), int(c.list.size()));
		EXPECT_EQ(shown, !c.shown.empty()) << c.list[0];
		EXPECT_EQ(Shown(), c.shown) << c.list[0];
		EXPECT_EQ(Script_Ran(), !c.shown.empty()) << c.list[0];
		EXPECT_EQ(Out.Text().substr(before), c.shown.empty() ? "\nNo SYSLOG Messages found\n" : "") << c.list[0];
	}
}

TEST_F(Message_Viewers, Without_The_RAM_File_The_Flash_File_Is_Shown)
{
	Dir.Write("mnt_zem_messages", std::string(Line_Ch3) + "\n");
	EXPECT_TRUE(Syslog_Messages_View(*Program));
	EXPECT_EQ(Shown(), std::string(Line_Ch3) + "\n");

	// The RAM file wins while it exists, even without a tagged line.
	Dir.Write("zem_messages", std::string(Line_Foreign) + "\n");
	// The first view has already started the script, so its record must go before Script_Ran is
	// asked again.
	Runner.Clear();
	// The flash file still holds Line_Ch3, so a viewer that fell back on missing lines instead of
	// a missing file would return true here.
	EXPECT_FALSE(Syslog_Messages_View(*Program));
	EXPECT_FALSE(Script_Ran());
	EXPECT_NE(Out.Text().find("\nNo SYSLOG Messages found\n"), std::string::npos);
}

// The syslog command group hands its typed list to the viewers.
TEST_F(Message_Viewers, Syslog_Commands_Show_Through_The_Viewers)
{
	ZEM_Cli_Command_Tree_t tree{ZEM_Cli_Access_Level_root};
	Program->Tree_Build(tree, 0);
	Dir.Write("zem_messages", std::string(Line_Ch3) + "\n" + Line_Ch13 + "\n" + Line_Eth2 + "\n");
	// In the first case channel 1 has no line, and Line_Ch13 stays out although it contains both
	// typed digits.
	struct Case {
		const char *line;
		std::string shown;
	} cases[] = {
		{"syslog messages view e1 channel 3,1", std::string(Line_Ch3) + "\n"},
		{"syslog messages view ethernet port 2", std::string(Line_Eth2) + "\n"},
		{"syslog messages view all", std::string(Line_Eth2) + "\n" + Line_Ch13 + "\n" + Line_Ch3 + "\n"},
	};
	for (const Case &c : cases) {
		// Removes the previous case's result, so that a command which writes nothing cannot pass
		// on old text.
		std::remove(Dir.Path("syslog_tmp").c_str());
		const std::size_t before = Out.Text().size();
		Program->Execute(c.line, static_cast<int>(std::strlen(c.line)), tree, true, false);
		EXPECT_EQ(Shown(), c.shown) << c.line;
		// The viewer's lines start on a row of their own, not behind the typed command.
		EXPECT_EQ(Out.Text().substr(before), "\n") << c.line;
	}
}

TEST_F(Message_Viewers, No_File_At_All_Runs_No_Script)
{
	EXPECT_FALSE(Syslog_Messages_View(*Program));
	EXPECT_EQ(Out.Text(), "\nNo SYSLOG Messages found\n");
	EXPECT_TRUE(Runner.Texts().empty());
}

// ---------------------------------------------------------------- SYSLOG and NTP menus

struct Field_Case {
	// One answer per line: the menu key, the value, then 0 to leave. An empty line is a plain
	// Enter, which for the NTP server leads to a further y/n question.
	const char *Answers;
	// Looked for anywhere on the screen. Where it holds the prompt and the report back to back,
	// nothing may be printed between them.
	const char *Printed;
	// The change expected in the record that was sent; none: the record as it was.
	void (*Expect)(ZEM_Config_Common_Struct_t &);
};

// GoogleTest finds this overload by argument type and names a failed case by its answers instead
// of dumping the bytes of the struct.
void PrintTo(const Field_Case &c, std::ostream *os)
{
	*os << '"' << c.Answers << '"';
}

class Time_Syslog_Menus : public Settings_Menu_Session_Test {
protected:
	void SetUp() override
	{
		Settings_Menu_Session_Test::SetUp();
		// 90061 seconds are 86400 + 3600 + 60 + 1, one of each unit, which the menu shows as
		// 01:01:01:01.
		Program->Uptime_Get = [] { return 90061L; };
		Program->Clock_Get = [] { return time_t(0); };
		Program->Paths.Messages_RAM = Dir.Path("zem_messages");
		Program->Paths.Messages_Flash = Dir.Path("mnt_zem_messages");
		Program->Paths.Syslog_View_Work = Dir.Path("syslog_tmp");
		Common().SYSLOG_Local_Port = 514;
		Common().SYSLOG_Remote_Port = 514;
		ASSERT_TRUE(ZEM_Config_Plain_Text_Set(Common().NTP_Remote_Server, "ntp.example"));
		Common().NTP_Time_Zone = 2;
		Common().NTP_Force_Update_Time = 0;
	}
	// A reference into Edit: a field set through it changes the record the menu starts from, so
	// tests set it before the run.
	ZEM_Config_Common_Struct_t &Common() { return Edit.Config.Common; }

	// A transcript: the menu prints the line, and the record the daemon holds afterwards is its
	// own with the expected change and nothing else, or its own when nothing changed.
	std::string Transcript(Menu_Function_t menu, const Field_Case &c)
	{
		const ZEM_Config_Record_t start = Edit;
		// The change is applied to two bases: expected is the menu's own copy, sent is the
		// daemon's record. After a real change both sides must equal sent, so a preset made in
		// Edit alone must not survive the sending.
		ZEM_Config_Record_t expected = Edit, sent = Untouched;
		if (c.Expect) {
			c.Expect(expected.Config.Common);
			c.Expect(sent.Config.Common);
		}
		uint8_t force_exit = 0;
		const std::string screen = Run(menu, c.Answers, force_exit);
		EXPECT_NE(screen.find(c.Printed), std::string::npos) << screen;
		// Decided by comparing the records, not by whether Expect is set: a case that writes the
		// value already there counts as unchanged, and the daemon's record must then stay
		// Untouched.
		const bool changed = !Record_Diff(start, expected).empty();
		EXPECT_EQ(Record_Diff(changed ? sent : expected, Edit), "");
		EXPECT_EQ(Record_Diff(changed ? sent : Untouched, Daemon_Record()), "");
		EXPECT_EQ(force_exit, 0);
		return screen;
	}
};

class Syslog_Menu_Fields : public Time_Syslog_Menus, public testing::WithParamInterface<Field_Case> {};

TEST_P(Syslog_Menu_Fields, Store_Checked_Answers_Report_Them_And_Send_The_Record)
{
	Transcript(SYSLOG_Settings_Menu, GetParam());
}

// The port cases sit at the edges: 0 and 65535 are stored, while -1, 65536 and 70000 are refused.
// After a refusal the report repeats the old 514.
const Field_Case Syslog_Cases[] = {
	{"1\nn\n0\n", "SYSLOG Enable(y/n)(yes):SYSLOG Enable: no\n", [](auto &c) { c.SYSLOG_Enable = 0; }},
	{"2\n5514\n0\n", "SYSLOG Local Port(514):SYSLOG Local Port: 5514\n", [](auto &c) { c.SYSLOG_Local_Port = 5514; }},
	{"2\n0\n0\n", "SYSLOG Local Port: 0\n", [](auto &c) { c.SYSLOG_Local_Port = 0; }},
	{"2\n70000\n0\n", "SYSLOG Local Port(514):SYSLOG Local Port: 514\n", nullptr},
	{"2\n-1\n0\n", "SYSLOG Local Port: 514\n", nullptr},
	{"3\n10.0.0.9\n0\n", "SYSLOG Remote IP(0.0.0.0):SYSLOG Remote IP: 10.0.0.9\n",
	 [](auto &c) { c.SYSLOG_Remote_IP = ZEM_IPv4_Make(10, 0, 0, 9); }},
	{"4\n65535\n0\n", "SYSLOG Remote Port(514):SYSLOG Remote Port: 65535\n",
	 [](auto &c) { c.SYSLOG_Remote_Port = 65535; }},
	{"4\n65536\n0\n", "SYSLOG Remote Port: 514\n", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Transcripts, Syslog_Menu_Fields, testing::ValuesIn(Syslog_Cases));

class NTP_Menu_Fields : public Time_Syslog_Menus, public testing::WithParamInterface<Field_Case> {};

TEST_P(NTP_Menu_Fields, Store_Checked_Answers_Report_Them_And_Send_The_Record)
{
	Transcript(NTP_Settings_Menu, GetParam());
}

// Zones -12 and 14 are the last ones accepted; -13 and 15 leave the preset, reported as +2 with
// its sign. An empty server name is stored only after the extra question is answered with y.
const Field_Case NTP_Cases[] = {
	{"1\ny\n0\n", "NTP Enable(y/n)(no):NTP Enable: yes\n", [](auto &c) { c.NTP_Enable = 1; }},
	{"2\npool.ntp.org\n0\n", "NTP Remote Server(\"ntp.example\"):NTP Remote Server: pool.ntp.org\n",
	 [](auto &c) { ZEM_Config_Plain_Text_Set(c.NTP_Remote_Server, "pool.ntp.org"); }},
	// The file carries the server without quotes: a blank would cut it.
	{"2\nntp one\n0\n", "NTP Remote Server: \"ntp one\" - bad value\nNTP Remote Server: ntp.example\n", nullptr},
	{"2\n\ny\n0\n", "Empty?(y/n)\nNTP Remote Server: \n", [](auto &c) { ZEM_Config_Plain_Text_Set(c.NTP_Remote_Server, ""); }},
	{"3\n15\n0\n", "NTP Time Zone(2):NTP Time Zone: +2\n", nullptr},
	{"3\n-13\n0\n", "NTP Time Zone: +2\n", nullptr},
	{"3\n-12\n0\n", "NTP Time Zone: -12\n", [](auto &c) { c.NTP_Time_Zone = -12; }},
	{"3\n14\n0\n", "NTP Time Zone: +14\n", [](auto &c) { c.NTP_Time_Zone = 14; }},
	{"4\n-1\n0\n", "NTP Force Update Time(0):NTP Force Update Time: 0\n", nullptr},
	{"4\n3\n0\n", "NTP Force Update Time(0):NTP Force Update Time: 3\n", [](auto &c) { c.NTP_Force_Update_Time = 3; }},
};
INSTANTIATE_TEST_SUITE_P(Transcripts, NTP_Menu_Fields, testing::ValuesIn(NTP_Cases));

TEST_F(Time_Syslog_Menus, Syslog_Title_Block_And_What_Viewing_And_Clearing_Do)
{
	Common().SYSLOG_Enable = 1;
	Common().SYSLOG_Remote_IP = ZEM_IPv4_Make(10, 0, 0, 7);
	uint8_t force_exit = 0;
	const char *title = "\n[tester] Brisa ZEM Control: SYSLOG Settings Menu:\n1. SYSLOG Enable (yes)\n"
			    "2. SYSLOG Local Port(514)\n3. SYSLOG Remote IP (10.0.0.7)\n4. SYSLOG Remote Port (514)\n"
			    "5. View SYSLOG Messages\n6. Clear SYSLOG Messages\n<Enter>. -\n0. Exit\n00. Force Exit\n\n";
	// Nothing to show: the next choice without the title block.
	std::string screen = Run(SYSLOG_Settings_Menu, "5\n0\n", force_exit);
	EXPECT_EQ(screen, std::string(title) + "\nNo SYSLOG Messages found\n");
	// Lines shown: the title block again.
	Dir.Write("zem_messages", "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: Channel 3: Link Up\n");
	screen = Run(SYSLOG_Settings_Menu, "5\n0\n", force_exit);
	// The message text itself is not part of the screen; only the repeated title shows that the
	// viewer found something.
	EXPECT_EQ(screen, std::string(title) + title);
	EXPECT_NE(Runner.Texts().end(),
		  std::find(Runner.Texts().begin(), Runner.Texts().end(), "/mnt/syslog_view_messages.sh\n"));
	// Clearing asks first; the next choice follows without the title block.
	Runner.Clear();
	screen = Run(SYSLOG_Settings_Menu, "6\ny\n0\n", force_exit);
	EXPECT_EQ(screen, std::string(title) + "Clear SYSLOG?(y/n)(no):\nSYSLOG Messages Cleared\n");
	// Whole-list equality after the clear above: the answer y leads to this one script and no
	// other text.
	EXPECT_EQ(Runner.Texts(), std::vector<std::string>{"/mnt/syslog_clear_messages.sh\n"});
	EXPECT_EQ(force_exit, 0);
}

TEST_F(Time_Syslog_Menus, NTP_Title_Block_Shows_Clock_Uptime_Zone_And_Hours)
{
	// The rows cover each form of the hours text, off at 0, singular at 1 and plural at 3, and
	// show that zone 0 still carries a plus sign.
	struct Case {
		int zone, hours;
		const char *zone_text, *hours_text;
	} cases[] = {{2, 0, "+2", "0(off)"}, {-5, 1, "-5", "1 hour"}, {0, 3, "+0", "3 hours"}};
	for (const Case &c : cases) {
		Common().NTP_Time_Zone = c.zone;
		Common().NTP_Force_Update_Time = c.hours;
		uint8_t force_exit = 0;
		const std::string screen = Run(NTP_Settings_Menu, "0\n", force_exit);
		// Begins at the bracket that closes the calendar text. From there on the screen is fixed,
		// so it can be compared from its end.
		const std::string body = std::string("][01:01:01:01]\n[tester] Brisa ZEM Control: NTP Settings Menu:\n"
						     "1. NTP Enable (no)\n2. NTP Remote Server (ntp.example)\n3. NTP Time Zone (") +
					 c.zone_text + ")\n4. NTP Force Update Time (" + c.hours_text +
					 ")\n5. NTP Update Time From Server\n6. Get Local Time\n7. Set Local Time\n"
					 "8. Get Uptime\n<Enter>. -\n0. Exit\n00. Force Exit\n\n";
		// Must hold before the subtractions below: the sizes are unsigned, and a screen shorter
		// than body would wrap to a huge offset.
		ASSERT_GT(screen.size(), body.size()) << screen;
		EXPECT_EQ(screen.substr(screen.size() - body.size()), body);
		// The calendar text of the clock, 24 characters in brackets.
		EXPECT_EQ(screen[0], '[');
		// 25 is the opening bracket plus the 24 characters of calendar text; the closing bracket
		// belongs to body.
		EXPECT_EQ(screen.size() - body.size(), 25u) << screen;
	}
}



// The texts the agent received (code 48), in order.
std::vector<std::string> Agent_Texts(const Fake_Daemon_t &agent)
{
	std::vector<std::string> texts;
	// Only the first message of each connection is looked at. It has to hold the 4-byte code and
	// at least one byte of text, otherwise the connection is passed over.
	for (const auto &connection : agent.Requests()) {
		int32_t code = 0;
		if (connection.empty() || connection[0].size() < 5)
			continue;
		// Copied rather than cast, as the byte buffer promises no alignment for an int32_t.
		std::memcpy(&code, connection[0].data(), 4);
		if (code == 48)
			texts.emplace_back(reinterpret_cast<const char *>(connection[0].data()) + 4);
	}
	return texts;
}

TEST_F(Time_Syslog_Menus, Time_Update_Asks_The_Server_Sets_The_Clock_Through_The_Setter_And_Tells_The_Agent)
{
	Fake_Daemon_t agent(Dir.Path("zel"));
	// Two updates follow, and the first alone sends two texts, so four replies are scripted.
	for (int i = 0; i < 4; i++)
		agent.Script({{.Reply = Fake_Daemon_Int(1)}});
	Fake_NTP_Server_t server(Fake_NTP_Good_Reply, false);
	ASSERT_TRUE(ZEM_Config_Plain_Text_Set(Common().NTP_Remote_Server, "127.0.0.1"));
	std::vector<time_t> set;
	// The menu offers no key for the port, so the fake server's port is handed over here, while
	// its address comes from the record.
	Program->NTP_Query.Port = server.Port;
	Program->NTP_Query.Wait = std::chrono::milliseconds(60000); // the reply always comes, however late
	// Notes the time instead of touching the machine's clock, and reports success.
	Program->NTP_Query.Clock_Set = [&](time_t t) {
		set.push_back(t);
		return true;
	};
	uint8_t force_exit = 0;
	std::string screen = Run(NTP_Settings_Menu, "5\n0\n", force_exit);
	// NTP counts seconds from 1900 and time_t from 1970, so the offset between the two epochs is
	// taken off the server's value.
	EXPECT_EQ(set, std::vector<time_t>{time_t(Fake_NTP_Server_Seconds - NTP_Unix_Epoch_Offset)});
	EXPECT_NE(screen.find("NTP: Time Updated by User - Ok\nLocal Time: "), std::string::npos) << screen;
	EXPECT_EQ(Agent_Texts(agent), (std::vector<std::string>{"NTP: Restart", "NTP: Time Updated by User - Ok"}));

	// A setter that refuses (as in the sandbox, without the right to set the clock) fails.
	Program->NTP_Query.Clock_Set = [&](time_t) { return false; };
	screen = Run(NTP_Settings_Menu, "5\n0\n", force_exit);
	EXPECT_NE(screen.find("NTP: Time Updated by User - Failed\n"), std::string::npos) << screen;
	EXPECT_EQ(Agent_Texts(agent).back(), "NTP: Time Updated by User - Failed");
	// Still the single entry of the first update, since the refusing setter stores nothing.
	EXPECT_EQ(set.size(), 1u);
	EXPECT_TRUE(Runner.Texts().empty());
}

TEST_F(Time_Syslog_Menus, Set_Local_Time_Passes_The_Typed_Text_As_One_Argument_Of_Date)
{
	// A shell would read the third row as two commands and split the second at its blank. As
	// elements of Argv both arrive whole, and the menu passes the third on although it is no time.
	struct Case {
		const char *typed;
		const char *argument;
	} cases[] = {{"12:30", "12:30"}, {"2026-12-14 09:15:00", "2026-12-14 09:15:00"}, {"a;touch X", "a;touch X"}};
	for (const Case &c : cases) {
		Runner.Clear();
		uint8_t force_exit = 0;
		const std::string screen = Run(NTP_Settings_Menu, std::string("7\n") + c.typed + "\n0\n", force_exit);
		EXPECT_NE(screen.find("Enter Local Time\n(format: [YYYY-MM-DD] hh:mm[:ss])\n(\""), std::string::npos);
		EXPECT_NE(screen.find("\"):Local Time: "), std::string::npos) << screen;
		const std::vector<Command_Request_t> requests = Runner.Requests();
		ASSERT_FALSE(requests.empty()) << c.typed;
		EXPECT_EQ(requests[0].Argv, (std::vector<std::string>{"date", "-s", c.argument}));
		// Nothing typed reaches a shell.
		for (const Command_Request_t &request : requests)
			EXPECT_EQ(request.Text.find("touch"), std::string::npos) << request.Text;
	}
}

TEST_F(Time_Syslog_Menus, Local_Time_And_Uptime_Keep_The_Screen)
{
	uint8_t force_exit = 0;
	const std::string screen = Run(NTP_Settings_Menu, "8\n6\n0\n", force_exit);
	EXPECT_EQ(Count(screen, "NTP Settings Menu:"), 1);
	// The search text starts in the title block, so the uptime has to follow it directly and the
	// local time has to come right after.
	const std::size_t uptime = screen.find("8. Get Uptime\n<Enter>. -\n0. Exit\n00. Force Exit\n\nUptime: 01:01:01:01\nLocal Time: ");
	ASSERT_NE(uptime, std::string::npos) << screen;
	// The calendar text, then its own line end and the line's.
	EXPECT_EQ(screen.substr(screen.size() - 2), "\n\n");
	// Start position, fixed text, 24 calendar characters and two line ends must add up to the
	// whole screen, so any further output makes this fail.
	EXPECT_EQ(screen.size(), uptime + std::string("8. Get Uptime\n<Enter>. -\n0. Exit\n00. Force Exit\n\nUptime: 01:01:01:01\nLocal Time: ").size() + 24 + 2);
	EXPECT_TRUE(Runner.Texts().empty());
}

} // namespace

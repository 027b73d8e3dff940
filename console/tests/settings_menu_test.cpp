// The settings menus' engine on a small table of its own: title block, redisplay, the field
// prompts with their checks, channel fields, and what leaving sends to the daemon.

#include "console/tests/settings_menu_fixture.h"

#include "common/text_checks.h"
#include "console/menus.h"

namespace {

bool Low_Three_Bits(int &value)
{
	value &= 7;
	return true;
}

bool Submenu_Forced_Exit(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	std::fputs("submenu\n", menu.Out);
	*menu.Force_Exit = 1;
	return true;
}

bool Print_Line(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &line)
{
	std::fprintf(menu.Out, "printed %s\n", line.c_str());
	return false;
}

constexpr Settings_Menu_Row_t Test_Rows[] = {
	{.Key = '1', .Line = "1. IP (%s)\n", .Prompt = Settings_Prompt_t::IP, .Label = "IP",
	 .Field = &ZEM_Config_Common_Struct_t::Device_IP, .Report = "IP: %s\n"},
	{.Key = '2', .Line = "2. Port (%s)\n", .Prompt = Settings_Prompt_t::Int, .Label = "Port",
	 .Field = &ZEM_Config_Common_Struct_t::SNMP_Trap_Destination_Port, .Check = Settings_Check_Range<0, 65535>,
	 .Report = "Port: %s\n"},
	{.Key = '3', .Line = "3. QOS (%s)\n", .Prompt = Settings_Prompt_t::Int, .Label = "QOS",
	 .Field = &ZEM_Config_Common_Struct_t::TDM_VLAN_QOS, .Check = Low_Three_Bits},
	{.Key = '4', .Line = "4. Trap (%s)\n", .Prompt = Settings_Prompt_t::Yes_No, .Label = "Trap",
	 .Field = &ZEM_Config_Common_Struct_t::SNMP_Trap_Enable, .Report = "Trap: %s\n"},
	{.Key = '5', .Line = "5. Community (%s)\n", .Prompt = Settings_Prompt_t::Quoted_Text, .Label = "Community",
	 .Field = &ZEM_Config_Common_Struct_t::SNMP_Read_Community},
	{.Key = 'e', .Line = "e. Event\n", .Prompt = Settings_Prompt_t::Yes_No, .Label = "Event",
	 .Field = &ZEM_Config_Channel_Struct_t::Event_LOS_UP_Enable, .Report = "Event[%s]: %s\n"},
	{.Key = 'c', .Roles = Settings_Roles_All, .Line = "c. Print\n", .Action = Print_Line},
	{.Key = 's', .Line = "s. Submenu\n", .Action = Submenu_Forced_Exit},
};

void Test_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, const Console_User_t &user,
	       uint8_t *force_exit)
{
	Settings_Menu_t menu(program, edit, user, {.Title = "Test Menu", .Rows = Test_Rows});
	menu.Run(force_exit);
}

class Settings_Engine : public Settings_Menu_Session_Test {};

TEST_F(Settings_Engine, Title_Block_Shows_The_Rows_Of_The_Role_With_Their_Values)
{
	Edit.Config.Common.SNMP_Trap_Enable = 1;
	ASSERT_TRUE(IP_Str_To_Value("10.1.2.3", Edit.Config.Common.Device_IP));
	Edit.Config.Common.SNMP_Trap_Destination_Port = 162;
	uint8_t force_exit = 0;
	std::string screen = Run(Test_Menu, "0\n", force_exit);
	EXPECT_EQ(screen, "\n[tester] Brisa ZEM Control: Test Menu:\n1. IP (10.1.2.3)\n2. Port (162)\n3. QOS (6)\n"
			  "4. Trap (yes)\n5. Community (tamrek)\ne. Event\nc. Print\ns. Submenu\n"
			  "<Enter>. -\n0. Exit\n00. Force Exit\n\n");
	User.Role = User_Role_User;
	screen = Run(Test_Menu, "0\n", force_exit);
	EXPECT_EQ(screen, "\n[tester] Brisa ZEM Control: Test Menu:\nc. Print\n<Enter>. -\n0. Exit\n00. Force Exit\n\n");
	EXPECT_EQ(force_exit, 0);
}

// A choice that edited or printed keeps the screen; an unknown key, Enter or a row of another
// role shows the title block again.
TEST_F(Settings_Engine, Redisplay_Follows_The_Choice)
{
	struct Case {
		const char *answers;
		int role;
		int titles;
	} cases[] = {
		{"2\n\n0\n", User_Role_Root, 1},   {"C\n0\n", User_Role_Root, 1}, {"x\n0\n", User_Role_Root, 2},
		{"\n0\n", User_Role_Root, 2},      {"2\n0\n", User_Role_User, 2}, {"e\n9\n0\n", User_Role_Root, 2},
	};
	for (const Case &c : cases) {
		User.Role = c.role;
		uint8_t force_exit = 0;
		const std::string screen = Run(Test_Menu, c.answers, force_exit);
		EXPECT_EQ(Count(screen, "Test Menu:"), c.titles) << c.answers << screen;
	}
	EXPECT_NE(Out.Text().find("printed C\n"), std::string::npos);
}

TEST_F(Settings_Engine, Field_Prompts_Store_Checked_Values_And_Report_Them)
{
	struct Case {
		const char *answers;
		const char *report;
		int port, qos, trap;
	} cases[] = {
		{"2\n70000\n0\n", "Port(0):Port: 0\n", 0, 0, 0},
		{"2\n65535\n0\n", "Port(0):Port: 65535\n", 65535, 0, 0},
		{"2\n-1\n0\n", "Port(0):Port: 0\n", 0, 0, 0},
		{"3\n9\n0\n", "QOS(0):", 0, 1, 0},
		{"4\ny\n0\n", "Trap(y/n)(no):Trap: yes\n", 0, 0, 1},
		{"4\n\n0\n", "Trap(y/n)(no):Trap: no\n", 0, 0, 0},
	};
	for (const Case &c : cases) {
		Edit = Untouched;
		Edit.Config.Common.DSCP = 0;
		Edit.Config.Common.SNMP_Trap_Destination_Port = 0;
		Edit.Config.Common.TDM_VLAN_QOS = 0;
		Edit.Config.Common.SNMP_Trap_Enable = 0;
		// The daemon holds what the menu starts from: a changed field reaches it on leaving.
		ZEM_Config_Current = Edit;
		uint8_t force_exit = 0;
		const std::string screen = Run(Test_Menu, c.answers, force_exit);
		EXPECT_NE(screen.find(c.report), std::string::npos) << c.answers << screen;
		EXPECT_EQ(Edit.Config.Common.SNMP_Trap_Destination_Port, c.port) << c.answers;
		EXPECT_EQ(Edit.Config.Common.TDM_VLAN_QOS, c.qos) << c.answers;
		EXPECT_EQ(Edit.Config.Common.SNMP_Trap_Enable, c.trap) << c.answers;
		// The daemon holds the record whole.
		EXPECT_EQ(Record_Diff(Edit, Daemon_Record()), "") << c.answers;
	}
}

TEST_F(Settings_Engine, A_Text_The_File_Cannot_Carry_Is_Refused)
{
	uint8_t force_exit = 0;
	const std::string screen = Run(Test_Menu, "5\nsay \"hi\"\n5\nprivate\n0\n", force_exit);
	EXPECT_NE(screen.find("Community(\"tamrek\"):Community: \"say \"hi\"\" - bad value\n"), std::string::npos) << screen;
	EXPECT_STREQ(Edit.Config.Common.SNMP_Read_Community, "private");
}

TEST_F(Settings_Engine, Channel_Fields_Take_The_First_Listed_Channel_And_Write_All)
{
	for (auto &channel : Edit.Config.Channels)
		channel.Event_LOS_UP_Enable = 0;
	Edit.Config.Channels[2].Event_LOS_UP_Enable = 1;
	ZEM_Config_Current = Edit;
	uint8_t force_exit = 0;
	// Preset from channel 3 (yes), kept by Enter, written to 3 and 1.
	std::string screen = Run(Test_Menu, "e\n3,1\n\n0\n", force_exit);
	EXPECT_NE(screen.find("Channels Range(1-4):Event(y/n)(yes):Event[3,1]: yes\n"), std::string::npos) << screen;
	for (int c = 0; c < 4; c++)
		EXPECT_EQ(Edit.Config.Channels[c].Event_LOS_UP_Enable, c == 0 || c == 2 ? 1 : 0) << c;
	// A range that does not parse changes nothing.
	const ZEM_Config_Record_t before = Edit;
	screen = Run(Test_Menu, "e\n5\nn\n0\n", force_exit);
	EXPECT_NE(screen.find("Range: 5 - bad value\n"), std::string::npos) << screen;
	EXPECT_EQ(Record_Diff(before, Edit), "");
	EXPECT_EQ(Console_Range_Channels.Text(), "3,1");
}

// An untouched record is never sent: it would undo what the daemon took since the menu opened.
TEST_F(Settings_Engine, Leaving_Sends_An_Edited_Record_For_Editors_Only_And_Force_Exit_Propagates)
{
	struct Case {
		const char *answers;
		int role;
		bool sent;
		int force_exit;
	} cases[] = {
		{"4\ny\n0\n", User_Role_Root, true, 0}, {"4\ny\n00\n", User_Role_Admin, true, 1},
		{"4\ny\n", User_Role_Root, true, 1},     {"4\ny\ns\n1\n", User_Role_Root, true, 1},
		{"0\n", User_Role_Root, false, 0},       {"00\n", User_Role_Admin, false, 1},
		{"", User_Role_Root, false, 1},          {"s\n1\n", User_Role_Root, false, 1},
		{"4\nn\n0\n", User_Role_Root, false, 0}, {"0\n", User_Role_User, false, 0},
		{"00\n", User_Role_No, false, 1},
	};
	const ZEM_Config_Record_t start = Edit;
	for (const Case &c : cases) {
		ZEM_Config_Current = Untouched;
		Edit = start;
		Edit.Config.Common.SNMP_Trap_Enable = 0;
		User.Role = c.role;
		uint8_t force_exit = 0;
		const std::string screen = Run(Test_Menu, c.answers, force_exit);
		EXPECT_EQ(force_exit, c.force_exit) << c.answers;
		EXPECT_EQ(Record_Diff(c.sent ? Edit : Untouched, Daemon_Record()), "") << c.answers << c.role;
		// Nothing is read after a forced exit.
		EXPECT_EQ(Count(screen, "IP("), 0) << c.answers;
	}
}

} // namespace

namespace {

// Ctrl-C abandons the answer in progress: nothing changes, no result is printed, and the menu
// shows its title block again and goes on reading.
TEST_F(Settings_Engine, Ctrl_C_Abandons_The_Answer_And_Shows_The_Menu_Again)
{
	const std::string c = std::string(1, Ctrl_C);
	struct Case {
		std::string answers;
		const char *not_printed;
	} cases[] = {
		{c + "0\n", "IP("},                      // at the choice
		{"2\n" + c + "0\n", "Port: "},            // at a number
		{"4\n" + c + "0\n", "Trap: "},            // at a yes/no question
		{"5\n" + c + "0\n", "Empty?"},            // at a text, which Enter would empty
		{"e\n" + c + "0\n", "Event("},            // at the channel range
		{"e\n1\n" + c + "0\n", "Event[1]"},       // at the channel field
	};
	ZEM_Config_Current = Edit;
	const ZEM_Config_Record_t start = Edit;
	for (const Case &k : cases) {
		uint8_t force_exit = 0;
		const std::string screen = Run(Test_Menu, k.answers, force_exit);
		EXPECT_EQ(Count(screen, "Test Menu:"), 2) << k.answers << screen;
		EXPECT_EQ(screen.find(k.not_printed), std::string::npos) << k.answers << screen;
		EXPECT_EQ(Record_Diff(start, Edit), "") << k.answers;
		EXPECT_EQ(force_exit, 0) << k.answers;
		EXPECT_FALSE(Console_Input_Interrupted()) << k.answers;
	}
	EXPECT_EQ(Record_Diff(start, Daemon_Record()), "");
}

} // namespace

// The device, VLAN, SNMP and SNMP events menus as transcripts against the real command server:
// each answer script changes exactly the fields it names, prints its line, and the record the
// daemon holds after leaving is the edited one, field for field.

#include "console/tests/settings_menu_fixture.h"

#include "common/fixed_text.h"
#include "common/text_checks.h"
#include "console/menus.h"

namespace {

// Drives settings menus with typed answers and compares whole records byte by byte, so a write to
// the wrong field shows up as a part and offset. A table of rows feeds one parameterised test;
// separate tests cover what a row cannot express, such as full titles, nested menus, port masks
// and visits through the main menu or the command line. The records in play are Edit (the menu's
// copy), Untouched (the daemon's record before the menu, with DSCP 61) and the global
// ZEM_Config_Current, which the server thread works on. That global is read through
// Daemon_Record() after the menu has returned, because its acknowledged request makes sure that
// earlier sends were served.
struct Transcript_t {
	const char *Name;
	Settings_Menu_Function_t Menu;
	const char *Answers;
	// A piece of the screen that has to appear somewhere in it, not the whole output. It is either
	// a redrawn row, a report line or a refusal.
	const char *Line;
	// Makes the row's change on a record. The test calls it on two records with different
	// contents, so it has to assign fixed values to the named fields and must not rely on what
	// they held before.
	void (*Expect)(ZEM_Config_Record_t &record);
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the type. With it a failure names the row; otherwise the parameter would be printed in
// GoogleTest's generic form.
void PrintTo(const Transcript_t &transcript, std::ostream *out)
{
	*out << transcript.Name;
}

ZEM_Config_Common_Struct_t &Co(ZEM_Config_Record_t &r)
{
	// Returned by reference, so that an assignment through the call lands in the record itself.
	return r.Config.Common;
}

int32_t IP(const char *text)
{
	int32_t value = 0;
	// An ASSERT macro cannot be used in a function that returns a value. A text that does not
	// parse is therefore recorded as a failure, with the text, and the test runs on.
	EXPECT_TRUE(IP_Str_To_Value(text, value)) << text;
	return value;
}

// Stands for an answer script that must leave the record as it was. The transcript test then finds
// no difference between start and expected, and requires that the daemon still holds its own
// record.
void None(ZEM_Config_Record_t &) {}

// The record every transcript starts from: known values where defaults would be guesses.
void Start_Record(ZEM_Config_Record_t &r)
{
	// The rows with refused numbers quote these values: 4096 as control VLAN ID must leave "(10)"
	// on the screen, -1 as TDM VLAN ID "(20)", and SNMP version 4 must report 3. A change here has
	// to be carried into those rows.
	Co(r).Control_VLAN_ID = 10;
	Co(r).TDM_VLAN_ID = 20;
	Co(r).SNMP_Version = 3;
	Co(r).SNMP_Trap_Version = 1;
	Co(r).Code_Error_Count_Level = 10;
	// Both port masks start empty, so a row's expected mask is just the bits of its listed ports.
	Co(r).SW_Eth_Event_Link_Up_Enable = 0;
	Co(r).SW_Eth_Event_Link_Down_Enable = 0;
	Co(r).Device_Gateway_Force = 0;
	Co(r).SSH_Enable = 0;
	// Differs on purpose from the 61 in the daemon's record: a menu that sent its own copy whole
	// would overwrite the 61 and be noticed. The DSCP prompt also shows this 0 as its preset.
	Co(r).DSCP = 0;
	// Clears a run of ZEM_CONFIG_CHANNEL_EVENTS bytes beginning at Event_Link_UP_Enable. This
	// relies on the event flags being single bytes that lie next to each other from that field on;
	// a field inserted among them would be cleared too.
	for (auto &channel : r.Config.Channels)
		std::memset(&channel.Event_Link_UP_Enable, 0, ZEM_CONFIG_CHANNEL_EVENTS);
}

// Two kinds of refusal are covered: text that does not parse prints "bad value", while a number
// out of range just leaves the old value in the row or report. Channel n is index n-1 in Channels,
// but port n is bit n in the Ethernet masks, so port 3 gives 0x08 and ports 2-3 give 0x04 + 0x08 =
// 0x0C. A QOS of 9 is stored as its low three bits, 1. A script needs one 0 for each menu it has
// opened, as in the row that goes through the SNMP menu to the events menu.
const Transcript_t Transcripts[] = {
	// Device settings.
	{"device_ip", Device_Settings_Menu, "1\n10.0.0.5\n\n0\n", "1. Device IP (10.0.0.5)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Device_IP = IP("10.0.0.5"); }},
	{"device_ip_bad", Device_Settings_Menu, "1\n300.1.1.1\n0\n", "IP: 300.1.1.1 - bad value\n", None},
	{"device_mask", Device_Settings_Menu, "2\n255.255.0.0\n\n0\n", "2. Device Mask (255.255.0.0)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Device_Mask = IP("255.255.0.0"); }},
	{"device_gateway", Device_Settings_Menu, "3\n10.0.0.1\n\n0\n", "3. Device Gateway (10.0.0.1)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Device_Gateway = IP("10.0.0.1"); }},
	{"gateway_set", Device_Settings_Menu, "4\ny\n\n0\n", "4. Device Gateway Set (yes)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Device_Gateway_Force = 1; }},
	{"device_mac", Device_Settings_Menu, "5\n00-11-22-aa-bb-cc\n\n0\n", "5. Device MAC (00:11:22:AA:BB:CC)\n",
	 [](ZEM_Config_Record_t &r) {
		 // Typed with dashes and lower-case digits, shown with colons and capitals; the bytes are
		 // stored in the order typed.
		 const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
		 std::memcpy(Co(r).Device_MAC, mac, 6);
	 }},
	{"device_mac_bad", Device_Settings_Menu, "5\nzz\n0\n", "MAC: zz - bad value\n", None},
	{"mac_set", Device_Settings_Menu, "6\nY\n\n0\n", "6. Device MAC Set (yes)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Device_MAC_Force = 1; }},
	{"ftp", Device_Settings_Menu, "8\nn\n\n0\n", "8. FTP Server Enable (no)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).FTP_Server_Enable = 0; }},
	{"telnet", Device_Settings_Menu, "9\nyes\n\n0\n", "9. Telnet Server Enable (yes)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Telnet_Server_Enable = 1; }},
	{"ssh_upper_key", Device_Settings_Menu, "H\ny\n\n0\n", "h. SSH Enable (yes)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SSH_Enable = 1; }},
	// Answered directly to the daemon: the menu shows itself again.
	{"dscp", Device_Settings_Menu, "d\n34\n0\n", "DSCP(0-63)(0):\n[tester] Brisa ZEM Control: Device Settings Menu:\n", [](ZEM_Config_Record_t &r) { Co(r).DSCP = 34; }},
	{"dscp_refused", Device_Settings_Menu, "d\n100\n0\n", "DSCP(0-63)(0):DSCP: 100 - bad value\n\n[tester] Brisa ZEM Control: Device Settings Menu:\n", None},
	{"web_server", Device_Settings_Menu, "w\nn\n0\n", "):\n[tester] Brisa ZEM Control: Device Settings Menu:\n",
	 [](ZEM_Config_Record_t &r) { r.Ex.WEB_Enable = 0; }},
	{"vlan_in_device", Device_Settings_Menu, "v\nq\n9\n0\n0\n", "VLAN Settings Menu:",
	 [](ZEM_Config_Record_t &r) { Co(r).TDM_VLAN_QOS = 1; }},

	// VLAN settings.
	{"vlan_enable", VLAN_Settings_Menu, "1\ny\n\n0\n", "1. VLAN Enable (yes)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).VLAN_Enable = 1; }},
	{"control_id", VLAN_Settings_Menu, "2\n4095\n\n0\n", "2. Control VLAN ID (4095)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Control_VLAN_ID = 4095; }},
	{"control_id_unused", VLAN_Settings_Menu, "2\n0\n\n0\n", "2. Control VLAN ID (0 - not used)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Control_VLAN_ID = 0; }},
	{"control_id_too_big", VLAN_Settings_Menu, "2\n4096\n\n0\n", "2. Control VLAN ID (10)\n", None},
	{"tdm_id_negative", VLAN_Settings_Menu, "w\n-1\n\n0\n", "w. TDM VLAN ID (20)\n", None},
	{"tdm_id", VLAN_Settings_Menu, "W\n300\n\n0\n", "w. TDM VLAN ID (300)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).TDM_VLAN_ID = 300; }},
	{"control_ip", VLAN_Settings_Menu, "3\n192.168.5.1\n\n0\n", "3. Control VLAN IP (192.168.5.1)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Control_VLAN_IP = IP("192.168.5.1"); }},
	{"control_mac_set", VLAN_Settings_Menu, "-\ny\n\n0\n", "-. Control VLAN MAC Set (yes)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Control_VLAN_MAC_Force = 1; }},
	{"tdm_mask", VLAN_Settings_Menu, "t\n255.255.255.0\n\n0\n", "t. TDM VLAN Mask (255.255.255.0)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).TDM_VLAN_Mask = IP("255.255.255.0"); }},
	{"tdm_mac", VLAN_Settings_Menu, "o\n02:00:00:00:00:01\n\n0\n", "o. TDM VLAN MAC (02:00:00:00:00:01)\n",
	 [](ZEM_Config_Record_t &r) {
		 const uint8_t mac[6] = {2, 0, 0, 0, 0, 1};
		 std::memcpy(Co(r).TDM_VLAN_MAC, mac, 6);
	 }},
	{"tdm_qos_low_bits", VLAN_Settings_Menu, "q\n9\n\n0\n", "q. TDM VLAN QOS (1)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).TDM_VLAN_QOS = 1; }},

	// SNMP settings.
	{"snmp_enable", SNMP_Settings_Menu, "2\nn\n0\n", "SNMP Enable(y/n)(yes):SNMP Enable: no\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SNMP_Enable = 0; }},
	{"version_2c", SNMP_Settings_Menu, "3\n2\n0\n", "SNMP Version(3):SNMP Version: 2c\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SNMP_Version = 2; }},
	{"version_4_kept", SNMP_Settings_Menu, "3\n4\n0\n", "SNMP Version(3):SNMP Version: 3\n", None},
	{"trap_version_0_kept", SNMP_Settings_Menu, "7\n0\n0\n", "SNMP Trap Version: 1\n", None},
	{"read_community_quote", SNMP_Settings_Menu, "4\npriv\"ate\n0\n",
	 "SNMP Read Community: \"priv\"ate\" - bad value\nSNMP Read Community: tamrek\n", None},
	{"write_community", SNMP_Settings_Menu, "5\nwriter\n\n0\n", "5. Write Community (writer)\n",
	 [](ZEM_Config_Record_t &r) { Fixed_Text_Set(Co(r).SNMP_Write_Community, "writer"); }},
	{"trap_community_emptied", SNMP_Settings_Menu, "8\n\ny\n0\n", "Empty?(y/n)\nSNMP Trap Community: \n",
	 [](ZEM_Config_Record_t &r) { Fixed_Text_Set(Co(r).SNMP_Trap_Community, ""); }},
	{"trap_ip", SNMP_Settings_Menu, "9\n10.9.9.9\n0\n", "SNMP Trap Destination IP: 10.9.9.9\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SNMP_Trap_Destination_IP = IP("10.9.9.9"); }},
	{"trap_port_too_big", SNMP_Settings_Menu, "q\n70000\n0\n", "SNMP Trap Destination Port: 162\n", None},
	{"trap_port", SNMP_Settings_Menu, "q\n65535\n0\n", "SNMP Trap Destination Port: 65535\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SNMP_Trap_Destination_Port = 65535; }},
	{"inform_mode", SNMP_Settings_Menu, "w\ny\n0\n", "SNMP Trap Inform Mode Enable: yes\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SNMP_Trap_Inform_Mode_Enable = 1; }},
	{"timeout_negative", SNMP_Settings_Menu, "e\n-1\n0\n", "SNMP Trap Inform Timeout: 5\n", None},
	{"retries", SNMP_Settings_Menu, "r\n7\n0\n", "SNMP Trap Inform Retry Times: 7\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SNMP_Trap_Inform_Retry_Times = 7; }},

	// SNMP events.
	{"los_down_3_1", SNMP_Events_Menu, "5\n3,1\ny\n0\n", "Event LOS DOWN Enable[3,1]: yes\n",
	 [](ZEM_Config_Record_t &r) { r.Config.Channels[2].Event_LOS_DOWN_Enable = r.Config.Channels[0].Event_LOS_DOWN_Enable = 1; }},
	{"slip_level_event", SNMP_Events_Menu, "p\n2-4\ny\n0\n", "Event Slip Error Level Enable[2-4]: yes\n",
	 [](ZEM_Config_Record_t &r) {
		 // The answer 2-4 counts channels from 1, so it covers the indexes 1 to 3.
		 for (int c = 1; c < 4; c++)
			 r.Config.Channels[c].Event_Slip_Error_Count_Level_Enable = 1;
	 }},
	{"channel_range_bad", SNMP_Events_Menu, "2\n9\n0\n", "Range: 9 - bad value\n", None},
	{"eth_up_3", SNMP_Events_Menu, "a\n3\ny\n0\n", "Event ETH LINK UP Enable[3]: yes\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SW_Eth_Event_Link_Up_Enable = 0x08; }},
	{"eth_down_2_3", SNMP_Events_Menu, "s\n2-3\ny\n0\n", "Event ETH LINK DOWN Enable[2-3]: yes\n",
	 [](ZEM_Config_Record_t &r) { Co(r).SW_Eth_Event_Link_Down_Enable = 0x0C; }},
	{"code_level_negative", SNMP_Events_Menu, "d\n-5\n0\n", "Code Error Count Level: 10\n", None},
	{"slip_level", SNMP_Events_Menu, "f\n7\n\n0\n", "f. Slip Error Count Level(7)\n",
	 [](ZEM_Config_Record_t &r) { Co(r).Slip_Error_Count_Level = 7; }},
	{"events_in_snmp", SNMP_Settings_Menu, "c\n4\n2\nn\n0\n0\n", "Event LOS UP Enable[2]: no\n", None},
};

// Each row runs as a test of its own with a new fixture, so it gets its own server, directory and
// records, and no row sees what another one changed.
class Settings_Transcripts : public Settings_Menu_Session_Test, public testing::WithParamInterface<Transcript_t> {};

TEST_P(Settings_Transcripts, Change_Only_Their_Field_And_Reach_The_Daemon)
{
	const Transcript_t &c = GetParam();
	Start_Record(Edit);
	// Kept because Run() edits Edit in place. Comparing this copy with expected tells whether the
	// row changes anything, and so whether a send is due.
	const ZEM_Config_Record_t start = Edit;
	// Two starting points for the same change: expected grows from the menu's copy, sent from the
	// record the daemon holds, with DSCP 61 and without the values set by Start_Record().
	ZEM_Config_Record_t expected = Edit, sent = Untouched;
	c.Expect(expected);
	c.Expect(sent);
	uint8_t force_exit = 0;
	const std::string screen = Run(c.Menu, c.Answers, force_exit);
	EXPECT_NE(screen.find(c.Line), std::string::npos) << screen;
	// The change goes onto the daemon's record, not the menu's copy; an untouched record is not
	// sent: the daemon keeps its own.
	const bool changed = !Record_Diff(start, expected).empty();
	// After a send the menu's copy has become the daemon's record plus the change. For the device
	// address row, Edit therefore ends with DSCP 61 instead of the 0 it started with, and without
	// the other values of Start_Record(). When nothing changed, Edit stays exactly as it was.
	EXPECT_EQ(Record_Diff(changed ? sent : expected, Edit), "") << screen;
	// For a row without a change this also catches a needless send, since the menu's copy and
	// Untouched differ at least in DSCP.
	EXPECT_EQ(Record_Diff(changed ? sent : Untouched, Daemon_Record()), "");
	EXPECT_EQ(force_exit, 0);
}

// GoogleTest builds the test name from this text, so the names in the table have to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Menus, Settings_Transcripts, testing::ValuesIn(Transcripts),
			 [](const testing::TestParamInfo<Transcript_t> &info) { return std::string(info.param.Name); });

class Settings_Menus : public Settings_Menu_Session_Test {
protected:
	// The main menu's clock, uptime and user, all fixed.
	void Main_Menu_Prepare(int role)
	{
		// Has to run before Control_Main_Menu() is entered. The main menu gets its user from this
		// hook and not from the fixture's User, so setting User.Role has no effect there.
		Program->Uptime_Get = [] { return 0L; };
		Program->Clock_Get = [] { return time_t(0); };
		// The role is captured by value because the hook is called long after this function has
		// returned.
		Program->Current_User = [role] { return Console_User_t{"tester", role}; };
	}
};

TEST_F(Settings_Menus, Device_Menu_For_Role_User_Shows_Only_The_Table_And_Sends_Nothing)
{
	User.Role = User_Role_User;
	uint8_t force_exit = 0;
	// Keys 1 and v belong to rows this role does not have. They open no prompt, so the following
	// answer is again read as a choice, and each of them redraws the title: one on opening plus
	// two makes three.
	const std::string screen = Run(Device_Settings_Menu, "1\nv\n0\n", force_exit);
	const std::string title = "\n[tester] Brisa ZEM Control: Device Settings Menu:\nc. Software CRC32 Print\n"
				  "<Enter>. -\n0. Exit\n00. Force Exit\n";
	// Compared as a whole, so that a prompt or a row meant for another role would fail the test
	// wherever it appeared.
	EXPECT_EQ(screen, title + title + title);
	EXPECT_EQ(Record_Diff(Untouched, Daemon_Record()), "");
}

TEST_F(Settings_Menus, Device_Menu_Title_Lists_Every_Item_For_Admin)
{
	User.Role = User_Role_Admin;
	Edit.Config.Common.Device_IP = IP("10.0.0.2");
	Edit.Config.Common.Device_Mask = IP("255.255.255.0");
	Edit.Config.Common.Device_Gateway = IP("10.0.0.1");
	Edit.Config.Common.Device_Gateway_Force = 1;
	// The small and zero bytes check that each one is printed with two digits, as in 0F and 00.
	const uint8_t mac[6] = {0x02, 0xAB, 0, 0, 0, 0x0F};
	std::memcpy(Edit.Config.Common.Device_MAC, mac, 6);
	Edit.Config.Common.Device_MAC_Force = 0;
	Edit.Config.Common.FTP_Server_Enable = 1;
	Edit.Config.Common.Telnet_Server_Enable = 0;
	Edit.Config.Common.SSH_Enable = 1;
	uint8_t force_exit = 0;
	// An exact comparison: a new, renamed or moved row in the device menu has to be entered here
	// as well. The yes/no fields above are set to a mix of values, so both words appear.
	EXPECT_EQ(Run(Device_Settings_Menu, "0\n", force_exit),
		  "\n[tester] Brisa ZEM Control: Device Settings Menu:\n1. Device IP (10.0.0.2)\n2. Device Mask (255.255.255.0)\n"
		  "3. Device Gateway (10.0.0.1)\n4. Device Gateway Set (yes)\n5. Device MAC (02:AB:00:00:00:0F)\n"
		  "6. Device MAC Set (no)\n8. FTP Server Enable (yes)\n9. Telnet Server Enable (no)\nh. SSH Enable (yes)\n"
		  "c. Software CRC32 Print\nd. DSCP\nv. VLAN Settings Menu\nn. SNMP Settings Menu\nl. SYSLOG Settings Menu\n"
		  "t. NTP Settings Menu\nw. Web Server\n<Enter>. -\n0. Exit\n00. Force Exit\n");
}

TEST_F(Settings_Menus, Software_Table_Comes_From_The_Daemon_And_Keeps_The_Screen)
{
	uint8_t force_exit = 0;
	const std::string screen = Run(Device_Settings_Menu, "cc\n0\n", force_exit);
	EXPECT_NE(screen.find("Brisa ZEM Software:"), std::string::npos) << screen;
	EXPECT_EQ(screen.find(" - failed"), std::string::npos) << screen;
	// One title means that the choice printed its table and went on reading without a redraw.
	EXPECT_EQ(Count(screen, "Device Settings Menu:"), 1);
}

// The inner menu sends the outer one's edit with its own onto the daemon's record; the outer one
// then has nothing left to send.
TEST_F(Settings_Menus, Force_Exit_In_The_VLAN_Menu_Sends_Both_Menus_Edits_Once_And_Leaves_Both)
{
	// The client setup is shared by the whole process. It is pointed at a scripted daemon that
	// records its requests, and the previous setup is kept to be put back.
	ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
	setup.Daemon_Path = Dir.Path("counting");
	const ZEM_Client_Setup_t real = ZEM_Client_Setup_Set(setup);
	Fake_Daemon_t daemon(Dir.Path("counting"));
	// First conversation: the leaving menu reads the daemon's record, onto which it will put the
	// edits.
	daemon.Script(Record_Reply(Untouched));
	// Second conversation: the command is accepted with 1, then 3156 bytes are awaited and
	// accepted with 1. The message is compared with sizeof(ZEM_Config_Record_t) further down, so
	// this number has to follow the size of the record.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}});
	uint8_t force_exit = 0;
	// Telnet is switched on in the outer menu and QOS set in the inner one; 00 then has to close
	// both. The final 1 is bait that would open the device address prompt if anything were still
	// reading.
	const std::string screen = Run(Device_Settings_Menu, "9\ny\nv\nq\n9\n00\n1\n", force_exit);
	// Put back before the ASSERT lines, which may return early and would leave the scripted
	// daemon's path set for later tests.
	ZEM_Client_Setup_Set(real);
	// One read and one send for both menus together. A second send by the outer menu would appear
	// here as further codes.
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{5, 15}));
	ZEM_Config_Record_t expected = Untouched;
	expected.Config.Common.Telnet_Server_Enable = 1;
	expected.Config.Common.TDM_VLAN_QOS = 1;
	const auto requests = daemon.Requests();
	// These checks stop the test before the indexing below could reach past the end of a list.
	ASSERT_EQ(requests.size(), 2u);
	ASSERT_EQ(requests[1].size(), 2u);
	ASSERT_EQ(requests[1][1].size(), sizeof(ZEM_Config_Record_t));
	ZEM_Config_Record_t sent;
	std::memcpy(&sent, requests[1][1].data(), sizeof(sent));
	EXPECT_EQ(Record_Diff(expected, sent), "");
	// The outer menu's record was brought up to date too, including the daemon's DSCP. That is why
	// it finds no edit of its own left when it closes.
	EXPECT_EQ(Record_Diff(expected, Edit), "");
	// The daemon's own DSCP is another door's change, said once.
	EXPECT_EQ(Count(screen, "Config: changed elsewhere since read (kept):\n"), 1) << screen;
	EXPECT_EQ(force_exit, 1);
	// The "1" after "00" was never read as a device choice.
	EXPECT_EQ(screen.find("Device IP("), std::string::npos) << screen;
}

// All events on or off: channels first, then the ports (asked even after a bad channel range);
// each port mask changes only in the listed ports' bits.
TEST_F(Settings_Menus, All_Events_Change_The_Listed_Channels_And_Port_Bits_Only)
{
	struct Case {
		const char *name;
		Menu_Function_t menu;
		const char *answers;
		const char *lines;
		// Expected masks, with port n at bit n. They start as 0x04 and 0x10, so switching port 3
		// on gives 0x0C and 0x18, all four ports give 0x1E, and switching ports 2 and 4 off clears
		// both masks to 0.
		uint8_t up, down;
		int channels_on; // channels 1 .. channels_on have all events on
	} cases[] = {
		{"z 1-2 and 3", SNMP_Settings_Menu, "z\n1-2\n3\n0\n",
		 "Channels Range(1-4):[1] All E1 Events Enable - Ok\n[2] All E1 Events Enable - Ok\n"
		 "Eth Range(1-4):[3] All ETH Events Enable - Ok\n",
		 0x04 | 0x08, 0x10 | 0x08, 2},
		{"events z", SNMP_Events_Menu, "z\n1\n\n0\n",
		 "[1] All Events Enable - Ok\nEth Range(1-4):[1] All ETH Events Enable - Ok\n[2] All ETH Events Enable - Ok\n"
		 "[3] All ETH Events Enable - Ok\n[4] All ETH Events Enable - Ok\n",
		 0x1E, 0x1E, 1},
		{"x bad channels, ports 2,4", SNMP_Settings_Menu, "x\n9\n2,4\n0\n",
		 "Range: 9 - bad value\nEth Range(1-4):[2] All Events Disable - Ok\n[4] All Events Disable - Ok\n", 0x00,
		 0x00, 0},
		{"x bad ports", SNMP_Events_Menu, "x\n\n7\n0\n", "Range: 7 - bad value\n", 0x04, 0x10, 0},
	};
	for (const Case &c : cases) {
		// The cases share one fixture, and the one before has left its edits in the record.
		Start_Record(Edit);
		// The ranges remember the last accepted answer and offer it as the preset. Without this
		// reset, Enter at the port range in the second case would mean port 3, left by the first,
		// instead of 1-4.
		Console_Range_Channels.Text_Set("1-4", 1, 4, Out.File);
		Console_Range_Eth.Text_Set("1-4", 1, 4, Out.File);
		// Port 2 reports link ups, port 4 link downs; channel 3 had one event on.
		Edit.Config.Common.SW_Eth_Event_Link_Up_Enable = 0x04;
		// A different port than in the other mask, so that mixing up the two masks would show.
		Edit.Config.Common.SW_Eth_Event_Link_Down_Enable = 0x10;
		// Must survive both switching on channels 1-2 and a refused channel range.
		Edit.Config.Channels[2].Event_AIS_UP_Enable = 1;
		// Picks out the case that accepts the preset channels and switches their events off.
		// Everything is set first, so that there is something to clear; filling with 1 works
		// because each flag is one byte.
		if (std::string(c.answers).starts_with("x\n\n"))
			for (auto &channel : Edit.Config.Channels)
				std::memset(&channel.Event_Link_UP_Enable, 1, ZEM_CONFIG_CHANNEL_EVENTS);
		// Here the daemon starts with the same record as the menu, so a single expected record
		// serves for both comparisons at the end.
		ZEM_Config_Current = Edit;
		ZEM_Config_Record_t expected = Edit;
		for (int ch = 0; ch < c.channels_on; ch++)
			std::memset(&expected.Config.Channels[ch].Event_Link_UP_Enable, 1, ZEM_CONFIG_CHANNEL_EVENTS);
		// The channels are cleared although the port answer after them is refused: the two halves
		// of the command take effect independently.
		if (std::string(c.answers).starts_with("x\n\n"))
			for (int ch = 0; ch < 4; ch++)
				std::memset(&expected.Config.Channels[ch].Event_Link_UP_Enable, 0, ZEM_CONFIG_CHANNEL_EVENTS);
		expected.Config.Common.SW_Eth_Event_Link_Up_Enable = c.up;
		expected.Config.Common.SW_Eth_Event_Link_Down_Enable = c.down;
		uint8_t force_exit = 0;
		const std::string screen = Run(c.menu, c.answers, force_exit);
		EXPECT_NE(screen.find(c.lines), std::string::npos) << c.name << screen;
		EXPECT_EQ(Record_Diff(expected, Edit), "") << c.name;
		EXPECT_EQ(Record_Diff(expected, Daemon_Record()), "") << c.name;
	}
}

TEST_F(Settings_Menus, SNMP_And_Events_Titles_Show_Their_Fields)
{
	Start_Record(Edit);
	// Unlike the code error level of 10, so that the two level rows cannot be confused.
	Edit.Config.Common.Slip_Error_Count_Level = 3;
	uint8_t force_exit = 0;
	std::string screen = Run(SNMP_Settings_Menu, "0\n", force_exit);
	// The title is matched in two pieces; what stands between the trap community and the trap port
	// is not checked here.
	EXPECT_NE(screen.find("\n[tester] Brisa ZEM Control: SNMP Settings Menu:\n1. SNMP Config Print\n2. Enable (yes)\n"
			      "3. Version (3)\n4. Read Community (tamrek)\n5. Write Community (sondivo)\n6. Trap Enable (no)\n"
			      "7. Trap Version (1)\n8. Trap Community (tamrek)\n"),
		  std::string::npos)
		<< screen;
	EXPECT_NE(screen.find("q. Trap Destination Port (162)\nw. Trap Inform Mode Enable (no)\ne. Trap Inform Timeout (5)\n"
			      "r. Trap Inform Retry Times (3)\nz. All Events Enable\nx. All Events Disable\n"
			      "c. Events Settings Menu\n<Enter>. -\n0. Exit\n00. Force Exit\n\n"),
		  std::string::npos)
		<< screen;
	screen = Run(SNMP_Events_Menu, "0\n", force_exit);
	EXPECT_NE(screen.find("a. Event ETH LINK UP Settings\ns. Event ETH LINK DOWN Settings\nd. Code Error Count Level(10)\n"
			      "f. Slip Error Count Level(3)\nz. All Events Enable\n"),
		  std::string::npos)
		<< screen;
	// Counts the lines that end in this word, the two Ethernet rows included, so a lost or doubled
	// event row is noticed without listing them all.
	EXPECT_EQ(Count(screen, " Settings\n"), 20);
}

} // namespace

namespace {

TEST_F(Settings_Menus, Main_Menu_Key_3_Edits_The_Daemons_Configuration)
{
	Main_Menu_Prepare(User_Role_Admin);
	// Key 3 opens the device menu, 1 and the address edit it, and 0 returns to the main menu; the
	// last two answers leave that one.
	Answers("3\n1\n10.0.0.7\n0\n00\ne\n");
	uint8_t force_exit = 0;
	Control_Main_Menu(*Program, &force_exit);
	EXPECT_NE(Out.Text().find("[tester] Brisa ZEM Control: Device Settings Menu:\n"), std::string::npos) << Out.Text();
	// The main menu's edit record is the daemon's running one (DSCP 61, which no file holds),
	// and the device menu sent it back edited.
	ZEM_Config_Record_t expected = Untouched;
	expected.Config.Common.Device_IP = IP("10.0.0.7");
	EXPECT_EQ(Record_Diff(expected, Daemon_Record()), "");
}

// A value applied and not saved (channel 1's remote port) outlives opening and leaving every
// settings menu: the menus start from the daemon's running record and send nothing untouched.
TEST_F(Settings_Menus, Applied_Not_Saved_Survives_Opening_And_Leaving_Each_Settings_Menu)
{
	Main_Menu_Prepare(User_Role_Root);
	SW_Config_Struct_t switch_record;
	Switch_Config_Defaults_Set(switch_record);
	ASSERT_EQ(Switch_Config_Text_Save(switch_record, Program->Paths.Switch_Startup.c_str()), 1);
	// The start-up file gets the record without the new port, so that port is the one difference
	// between what runs and what is saved.
	ASSERT_TRUE(ZEM_Config_File_Write(Edit, Config_Path));
	ZEM_Config_Record_t applied = Edit;
	applied.Config.Channels[0].Remote_Port = 20300;
	// Both of the daemon's records get the port. If they differed, the main menu could rightly
	// report a change that is not applied, which the loop below rules out.
	ZEM_Config_Current = ZEM_Config_Applied = applied;
	// Each visit ends back in the main menu, with one 0 for every menu it opened; the path through
	// the SNMP menu to its events needs three with the device menu.
	const char *const visits[] = {"3\n0\n", "3\nv\n0\n0\n", "3\nn\nc\n0\n0\n0\n", "3\nl\n0\n0\n",
				      "3\nt\n0\n0\n", "4\n0\n", "b\n0\n"};
	for (const char *visit : visits) {
		Answers(std::string(visit) + "00\ne\n");
		// The output keeps growing over the visits, so just the part printed from here on is
		// searched.
		const std::size_t before = Out.Text().size();
		uint8_t force_exit = 0;
		Control_Main_Menu(*Program, &force_exit);
		const std::string screen = Out.Text().substr(before);
		EXPECT_EQ(Record_Diff(applied, Daemon_Record()), "") << visit;
		// Read after Daemon_Record() on purpose: its acknowledged request guarantees that anything
		// the menu sent has been handled.
		EXPECT_EQ(ZEM_Config_Applied.Config.Channels[0].Remote_Port, 20300) << visit;
		// Only the start-up file lacks it.
		EXPECT_EQ(Count(screen, "Main Menu:\n(*!!! ZEM Main Config: Changed, Not Saved)\n"), 2) << visit << screen;
		EXPECT_EQ(screen.find("Not Applied"), std::string::npos) << visit << screen;
	}

	// An edit made in a menu still reaches the daemon, on top of the applied value.
	Answers("3\nv\n2\n77\n0\n0\n00\ne\n");
	uint8_t force_exit = 0;
	Control_Main_Menu(*Program, &force_exit);
	ZEM_Config_Record_t expected = applied;
	expected.Config.Common.Control_VLAN_ID = 77;
	EXPECT_EQ(Record_Diff(expected, Daemon_Record()), "");
}

} // namespace

namespace {

// What a menu sent stays when the next command line change is applied in the same session:
// the session's copies are the daemon's running record once the menu is left.
TEST_F(Settings_Menus, A_Command_Line_Change_After_A_Menu_Keeps_The_Menus_Change)
{
	Main_Menu_Prepare(User_Role_Root);
	ZEM_Cli_Command_Tree_t tree{ZEM_Cli_Access_Level_root};
	Program->Tree_Build(tree, 0);
	// With automatic apply on, the command line change further down reaches the daemon without a
	// separate apply command.
	Program->Apply_Auto = 1;
	// The daemon's two records and the session's two copies all start equal, so later differences
	// come from the menu visit or the command line.
	ZEM_Config_Current = ZEM_Config_Applied = Edit;
	*Program->Config_Edit = *Program->Config_Running = Edit;
	struct Case {
		const char *visit;
		void (*changed)(ZEM_Config_Record_t &);
	} cases[] = {
		{"3\n1\n10.0.0.7\n0\n", [](ZEM_Config_Record_t &r) { r.Config.Common.Device_IP = IP("10.0.0.7"); }},
		{"3\nv\n2\n77\n0\n0\n", [](ZEM_Config_Record_t &r) { r.Config.Common.Control_VLAN_ID = 77; }},
		{"4\ns\n1\nmenutwo\n0\n0\n",
		 [](ZEM_Config_Record_t &r) { Fixed_Text_Set(r.Config.Channels[0].Channel_Description, "menutwo"); }},
	};
	// Carried through the loop without a reset: the changes of earlier rounds have to survive the
	// later ones as well.
	ZEM_Config_Record_t expected = Edit;
	int buffer = 11000;
	for (const auto &c : cases) {
		Answers(std::string(c.visit) + "00\ny\nn\nn\nn\n");
		Program->Execute("menu", 4, tree, true, false);
		c.changed(expected);
		// A new size each round, 11100 first, so that the command is a real change every time.
		buffer += 100;
		const std::string line = "config set channel 3 buffer_size " + std::to_string(buffer);
		Program->Execute(line.c_str(), static_cast<int>(line.size()), tree, true, false);
		expected.Config.Channels[2].E1_Buf_Size = buffer;
		EXPECT_EQ(Record_Diff(expected, Daemon_Record()), "") << c.visit << Out.Text();
	}
}

} // namespace

namespace {

// The driver counts packets only: the full statistics show the bit rates and bytes those
// packets carried (384 E1 octets each).
TEST_F(Settings_Menus, Full_Packet_Statistics_Show_Bytes_And_Bit_Rates_From_The_Packet_Counts)
{
	Main_Menu_Prepare(User_Role_Root);
	// The snapshot is global, so it is cleared before the counters for channel 1 are set. Received
	// packets stay at 0, which gives bytes=0 beside a rate that is not zero.
	ZEM_Statistic_Init(ZEM_Statistic_Snapshot);
	ZEM_Statistic_Channel_Struct_t &counted = ZEM_Statistic_Snapshot.Channels[0];
	counted.send_pps = 666;
	counted.recv_pps = 677;
	counted.send_packets_total = 10;
	uint8_t force_exit = 0;
	// Wraps the main menu in the signature Run() expects and ignores the record and user. It
	// captures nothing, as it must to convert to a plain function pointer.
	const std::string screen = Run([](AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &,
					  const Console_User_t &, uint8_t *exit) { Control_Main_Menu(program, exit); },
				       "ii\ni\n00\ne\n", force_exit);
	// Worked out from the counts: 666 packets a second x 384 octets x 8 bits = 2045952, 677 x 3072
	// = 2079744, and 10 packets x 384 = 3840 bytes.
	EXPECT_NE(screen.find("[1] Send: bps=2045952 pps=666 bytes=3840 packets=10 Recv: bps=2079744 pps=677 bytes=0 "
			      "packets=0\n[2] Send: bps=0 pps=0 bytes=0 packets=0"),
		  std::string::npos)
		<< screen;
	// The shorter table, from the single i, keeps to the packet rates.
	EXPECT_NE(screen.find("[1] Send: pps=666 Recv: pps=677\n"), std::string::npos) << screen;
}

} // namespace

namespace {

// With auto apply off, what the command line changed and did not apply yet outlives a menu
// visit, whether the menu changed something before or after it or nothing at all, and the next
// apply sends it beside what the menu applied: the configuration and the switch configuration.
TEST_F(Settings_Menus, Unapplied_Command_Line_Edits_Outlive_A_Menu_Visit)
{
	Main_Menu_Prepare(User_Role_Root);
	ZEM_Cli_Command_Tree_t tree{ZEM_Cli_Access_Level_root};
	Program->Tree_Build(tree, 0);
	ZEM_Config_Current = ZEM_Config_Applied = Edit;
	*Program->Config_Edit = *Program->Config_Running = Edit;
	SW_Config_Struct_t daemon_switch;
	Switch_Config_Defaults_Set(daemon_switch);
	// The switch configuration travels through this exchange file. It has to exist before the
	// fetch below, which gives the session the copy that the switch commands edit.
	ASSERT_EQ(Switch_Config_Text_Save(daemon_switch, Program->Paths.Switch_Exchange.c_str()), 1);
	ASSERT_TRUE(Program->Switch_Config_Fetch());
	const auto line = [&](const std::string &text) {
		Program->Execute(text.c_str(), static_cast<int>(text.size()), tree, true, false);
	};
	// From here on a command line edit stays in the session until the apply command in the loop.
	line("changes apply auto set disable");
	struct Case {
		const char *Name;
		bool Edit_First;
		const char *Visit;
		void (*Changed)(ZEM_Config_Record_t &);
	} cases[] = {
		{"edit, then a visit that changes nothing", true, "0\ny\nn\nn\nn\n", None},
		{"edit, then a visit that applies", true, "3\n1\n10.0.0.7\n0\n00\ne\n",
		 [](ZEM_Config_Record_t &r) { Co(r).Device_IP = IP("10.0.0.7"); }},
		{"a visit that applies, then edit", false, "3\nv\n2\n77\n0\n0\n00\ne\n",
		 [](ZEM_Config_Record_t &r) { Co(r).Control_VLAN_ID = 77; }},
	};
	ZEM_Config_Record_t expected = Edit;
	// Counts up with the rounds and goes into both the description and the port setting, so no
	// round repeats a value that is already applied.
	int qos = 0;
	for (const Case &c : cases) {
		const std::string description = "pendcli" + std::to_string(++qos);
		const auto edit = [&] {
			line("config set channel 2 description " + description);
			line("switch config set port 1 qos " + std::to_string(qos));
		};
		if (c.Edit_First)
			edit();
		Answers(c.Visit);
		line("menu");
		if (!c.Edit_First)
			edit();
		// Added to what earlier rounds left in expected, as the daemon is not reset between them.
		c.Changed(expected);
		Fixed_Text_Set(expected.Config.Channels[1].Channel_Description, description.c_str());
		const std::size_t before = Out.Text().size();
		line("changes apply force");
		const std::string screen = Out.Text().substr(before);
		// The apply has to name the command line edit as still pending. If the menu visit had
		// dropped it or already sent it, there would be nothing to list.
		EXPECT_NE(screen.find("Channel[2]: Description"), std::string::npos) << c.Name << screen;
		EXPECT_NE(screen.find("->\"" + description + "\""), std::string::npos) << c.Name << screen;
		EXPECT_EQ(Record_Diff(expected, Daemon_Record()), "") << c.Name;
		SW_Config_Struct_t sent;
		Switch_Control_t control;
		ASSERT_EQ(Switch_Config_Text_Load(control, Program->Paths.Switch_Exchange.c_str(), sent), 1) << c.Name;
		// Port 1 on the command line is index 1 here, whereas channel 2 above is index 1 in
		// Channels.
		EXPECT_EQ(sent.Port[1].Traff_Class, qos) << c.Name << screen;
		EXPECT_FALSE(Program->Changes_Pending()) << c.Name;
	}
}

} // namespace

// Posted forms applied to the configuration and switch records, and the changes handed to a
// scripted daemon.

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/config_record.h"
#include "common/fixed_text.h"
#include "common/testing/client_retry_scope.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/temp_dir.h"
#include "common/testing/turn_held.h"
#include "switch/switch_apply.h"
#include "switch/switch_enums.h"
#include "switch/switch_text.h"
#include "web/form_apply.h"
#include "web/page_assembly.h"
#include "web/page_context.h"

namespace {

// Parses a posted body and decodes its item names in a second step. A body that does not parse,
// such as an empty one, marks the test as failed, but the items are still returned and the test
// goes on.
ZEM_Form_t Form(const std::string &body)
{
	ZEM_Form_t items;
	EXPECT_TRUE(Form_Parse(body.c_str(), static_cast<int>(body.size()), items)) << body;
	Form_Names_Decode(items);
	return items;
}

using Common_t = ZEM_Config_Common_Struct_t;
using Channel_t = ZEM_Config_Channel_Struct_t;

// The whole record is compared with the defaults as Expect changes them, so a case also shows that
// no other member moved.
struct Config_Case_t {
	std::string Body;
	std::function<void(ZEM_Config_Record_t &)> Expect; // the defaults' changes; none: unchanged
};

Common_t &Common(ZEM_Config_Record_t &r)
{
	return r.Config.Common;
}
// n is the array index, one less than the number in the form's names: Channel3_Mode shows up in
// Channel(r, 2).
Channel_t &Channel(ZEM_Config_Record_t &r, int n)
{
	return r.Config.Channels[n];
}

// Some numbers are chosen to catch a range check made after narrowing. DSCP=302 has the low byte
// 46, which fits six bits, yet it is refused; NTP_Time_Zone=4294967297 is 2^32 + 1 and would wrap
// to 1. TDM_VLAN_QOS=13 is instead cut to its low three bits, 1101 to 101, which gives 5. A text
// without digits reads as 0, so TDM_VLAN_ID=x stores 0.
const std::vector<Config_Case_t> &Config_Cases()
{
	// Some channel values are stored in another shape than they are posted. Mode 4 sets the E0 and
	// OMC flags, 3 sets E0 and AMI, and 1 sets AMI; with 4 and then 1 in one form, the first
	// choice leaves no flag behind. Loopback 2 is moved up four bits to 0x20. Interval_05=0 clears
	// bit 5 of the channel's mask, while slots 0 and 16 cannot be cleared.
	static const std::vector<Config_Case_t> cases = {
		// addresses: a text that is no address keeps the member
		{"Device_IP=10.1.2.3", [](auto &r) { Common(r).Device_IP = ZEM_IPv4_Make(10, 1, 2, 3); }},
		{"SYSLOG_Remote_IP=192.0.2.9", [](auto &r) { Common(r).SYSLOG_Remote_IP = ZEM_IPv4_Make(192, 0, 2, 9); }},
		{"Device_IP=1.2.3.999", {}},
		{"Device_Mask=mask", {}},
		{"Control_VLAN_Gateway=", {}},
		// flags: exactly "1" sets
		{"FTP_Server_Enable=1&VLAN_Enable=1", [](auto &r) { Common(r).FTP_Server_Enable = Common(r).VLAN_Enable = 1; }},
		{"SSH_Enable=yes", [](auto &r) { Common(r).SSH_Enable = 0; }},
		{"SNMP_Enable=0&SNMP_Trap_Enable=1",
		 [](auto &r) {
			 Common(r).SNMP_Enable = 0;
			 Common(r).SNMP_Trap_Enable = 1;
		 }},
		// texts: the configuration file's rules, at most 31 characters
		{"Device_Description=Rack+7%2FA", [](auto &r) { Fixed_Text_Set(Common(r).Device_Description, "Rack 7/A"); }},
		{"SNMP_Read_Community=" + std::string(40, 'c'),
		 [](auto &r) { Fixed_Text_Set(Common(r).SNMP_Read_Community, std::string(31, 'c')); }},
		{"SNMP_Write_Community=a%22b", {}},
		{"Device_Description=line%0Aend", {}},
		{"NTP_Remote_Server=pool.ntp.org", [](auto &r) { Fixed_Text_Set(Common(r).NTP_Remote_Server, "pool.ntp.org"); }},
		{"NTP_Remote_Server=a+b", {}},
		// MAC addresses
		{"Device_MAC=00:1a:2B:33:44:55",
		 [](auto &r) {
			 // Hex digits of either case are taken, and the bytes are stored in the order they are
			 // written.
			 const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x33, 0x44, 0x55};
			 std::memcpy(Common(r).Device_MAC, mac, 6);
		 }},
		{"TDM_VLAN_MAC=00:11:22", {}},
		// numbers
		{"Control_VLAN_ID=4095&SYSLOG_Remote_Port=65535&SYSLOG_Local_Port=0",
		 [](auto &r) {
			 // 4095 is the highest number of 12 bits, and 65535 and 0 are the two ends of a 16-bit
			 // port. The case after this one posts 4096 and -1, which are refused.
			 Common(r).Control_VLAN_ID = 4095;
			 Common(r).SYSLOG_Remote_Port = 65535;
			 Common(r).SYSLOG_Local_Port = 0;
		 }},
		// what the console refuses: a VLAN ID past 12 bits, a port past 16
		{"Control_VLAN_ID=4096&TDM_VLAN_ID=5000&SYSLOG_Remote_Port=70000&SYSLOG_Local_Port=-1", {}},
		{"Channel1_Remote_Port=70000&Channel1_Local_Port=65536&Channel2_Remote_Port=-1", {}},
		{"Channel1_Remote_Port=65535&Channel1_Local_Port=0",
		 [](auto &r) {
			 Channel(r, 0).Remote_Port = 65535;
			 Channel(r, 0).Local_Port = 0;
		 }},
		{"TDM_VLAN_ID=x", [](auto &r) { Common(r).TDM_VLAN_ID = 0; }},
		// a DSCP past six bits keeps the member, even when its low byte would be one
		{"TDM_VLAN_QOS=13&DSCP=302", [](auto &r) { Common(r).TDM_VLAN_QOS = 5; }},
		{"DSCP=63", [](auto &r) { Common(r).DSCP = 63; }},
		{"DSCP=64", {}},
		{"DSCP=-1", {}},
		{"SNMP_Version=3&SNMP_Trap_Version=1",
		 [](auto &r) {
			 // 3 and 1 are the ends of the accepted versions; the next case posts 0 and 4, which
			 // leave both members as they were.
			 Common(r).SNMP_Version = 3;
			 Common(r).SNMP_Trap_Version = 1;
		 }},
		{"SNMP_Version=0&SNMP_Trap_Version=4", {}},
		{"SNMP_Trap_Destination_Port=65535", [](auto &r) { Common(r).SNMP_Trap_Destination_Port = 65535; }},
		{"SNMP_Trap_Destination_Port=65536&SNMP_Trap_Inform_Timeout=-1", {}},
		{"NTP_Force_Update_Time=0", [](auto &r) { Common(r).NTP_Force_Update_Time = 0; }},
		{"NTP_Time_Zone=-12", [](auto &r) { Common(r).NTP_Time_Zone = -12; }},
		{"NTP_Time_Zone=14", [](auto &r) { Common(r).NTP_Time_Zone = 14; }},
		{"NTP_Time_Zone=15", {}},
		{"NTP_Time_Zone=-13", {}},
		// an overflow never wraps into range
		{"NTP_Time_Zone=4294967297&SNMP_Version=4294967298", {}},
		{"SW_Eth_Event_Link_Up_Enable=1", [](auto &r) { Common(r).SW_Eth_Event_Link_Up_Enable = 30; }},
		{"SW_Eth_Event_Link_Down_Enable=yes", {}},
		// the last of several items wins
		{"SNMP_Version=1&SNMP_Version=3", [](auto &r) { Common(r).SNMP_Version = 3; }},
		// channels
		{"Channel2_Enabled=0&Channel1_Master=0",
		 [](auto &r) { Channel(r, 1).Enable = Channel(r, 0).Master = 0; }},
		{"Channel1_Remote_IP=10.9.8.7", [](auto &r) { Channel(r, 0).Remote_IP = ZEM_IPv4_Make(10, 9, 8, 7); }},
		{"Channel1_Remote_IP=10.9.8", {}},
		{"Channel4_Local_Port=30000&Channel4_Remote_Port=30002&Channel4_Reset_Mode=1",
		 [](auto &r) {
			 // Channel 4 is the last one of the four-channel context; Channel5 is passed over
			 // further down.
			 Channel(r, 3).Local_Port = 30000;
			 Channel(r, 3).Remote_Port = 30002;
			 Channel(r, 3).Reset_Mode = 1;
		 }},
		{"Channel1_Description=Trunk+A", [](auto &r) { Fixed_Text_Set(Channel(r, 0).Channel_Description, "Trunk A"); }},
		{"Channel1_Description=a%22", {}},
		{"Channel3_Mode=4", [](auto &r) { Channel(r, 2).Mode_E0 = Channel(r, 2).Mode_OMC = 1; }},
		{"Channel3_Mode=3", [](auto &r) { Channel(r, 2).Mode_E0 = Channel(r, 2).Mode_AMI = 1; }},
		{"Channel3_Mode=4&Channel3_Mode=1", [](auto &r) { Channel(r, 2).Mode_AMI = 1; }},
		{"Channel3_Mode=5", {}},
		{"Channel1_Buffer_Size=200000", [](auto &r) { Channel(r, 0).E1_Buf_Size = 200000; }},
		{"Channel1_Buffer_Size=1999&Channel1_Buffer_Size=200001", {}},
		{"Channel1_Loopback=2", [](auto &r) { Channel(r, 0).Loopback = 0x20; }},
		{"Channel1_Loopback=3", [](auto &r) { Channel(r, 0).Loopback = 0x30; }},
		{"Channel1_Loopback=4", {}},
		{"Channel2_Interval_05=0&Channel2_Interval_06=0&Channel2_Interval_06=1",
		 [](auto &r) { r.Ex.Intervals[1] &= ~(1u << 5); }},
		{"Channel2_Interval_00=0&Channel2_Interval_16=0", {}},
		{"Channel2_Interval_05=0&Channel2_Interval_05=on", [](auto &r) { r.Ex.Intervals[1] &= ~(1u << 5); }},
		{"Channel1_Event_Link_UP_Enable=0&Channel4_Event_Slip_Error_Count_Level_Enable=0",
		 [](auto &r) { Channel(r, 0).Event_Link_UP_Enable = Channel(r, 3).Event_Slip_Error_Count_Level_Enable = 0; }},
		// channels outside 1..4, however written
		{"Channel5_Enabled=0&Channel0_Enabled=0&Channel40_Enabled=0", {}},
		{"Channel99999999999_Enabled=0&Channel4294967297_Enabled=0&Channel-1_Enabled=0", {}},
		// not configuration members
		{"Config_Device_Time=2026-01-01+00:00:00&Channel1_Index=5&Channel1_Intervals_Enable_All=1"
		 "&Channel1_Events_Disable_All=1&Ethernet_Port1_VID=5&VTU5_PRIO=3&State_Device_IP=1.1.1.1"
		 "&Submit_Save=1&Login=admin",
		 {}},
	};
	return cases;
}

TEST(Form_Config_Apply, Items_Change_Exactly_Their_Members)
{
	const auto context = ZEM_Web_Page_Context_Make(4);
	const ZEM_Config_Record_t defaults = *context->Config;
	for (const Config_Case_t &c : Config_Cases()) {
		SCOPED_TRACE(c.Body);
		// Both records start from the defaults again, so no case sees what an earlier one changed.
		ZEM_Config_Record_t record = defaults;
		ZEM_Config_Record_t expected = defaults;
		if (c.Expect)
			c.Expect(expected);
		// The result is true for refused values too, so it does not tell whether a value was
		// taken.
		EXPECT_TRUE(Form_Config_Apply(*context, Form(c.Body), record));
		// A byte compare of the whole record also finds a write to a member that the case does not
		// name.
		EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
	}
}

TEST(Form_Config_Apply, Interval_Masks_Keep_Timeslots_0_And_16)
{
	const auto context = ZEM_Web_Page_Context_Make(4);
	ZEM_Config_Record_t record = *context->Config;
	// The masks start at 0, so bits 0 and 16 can come only from the apply and not from the
	// defaults.
	record.Ex.Intervals[0] = 0;
	record.Ex.Intervals[1] = 0;
	Form_Config_Apply(*context, Form("Channel1_Interval_05=1&Channel2_Interval_07=x"), record);
	// 0x00010021 is bit 16 (0x10000), bit 5 (0x20) for the posted slot, and bit 0 (0x1).
	EXPECT_EQ(record.Ex.Intervals[0], 0x00010021u);
	// "x" is not "1", so bit 7 stays clear, yet bits 0 and 16 are set all the same.
	EXPECT_EQ(record.Ex.Intervals[1], 0x00010001u);
	// Channel 3 has no item in the form and keeps its default mask.
	EXPECT_EQ(record.Ex.Intervals[2], ZEM_CONFIG_INTERVALS_DEFAULT);
}

TEST(Form_Config_Apply, Channel_Count_Of_The_Context_Bounds_The_Channels)
{
	const auto eight = ZEM_Web_Page_Context_Make(8);
	ZEM_Config_Record_t record = *eight->Config;
	// Channel 9 is posted with 1, so the 0 found at index 8 shows that its item was passed over.
	Form_Config_Apply(*eight, Form("Channel8_Enabled=0&Channel9_Enabled=1"), record);
	EXPECT_EQ(record.Config.Channels[7].Enable, 0);
	EXPECT_EQ(record.Config.Channels[8].Enable, 0);
	// With 32 channels the highest number in the form reaches index 31.
	const auto all = ZEM_Web_Page_Context_Make(32);
	record = *all->Config;
	Form_Config_Apply(*all, Form("Channel32_Remote_Port=1&Channel33_Remote_Port=1"), record);
	EXPECT_EQ(record.Config.Channels[31].Remote_Port, 1);
}

TEST(Form_Time_Get, Takes_Only_A_Date_And_Time)
{
	const auto context = ZEM_Web_Page_Context_Make(4);
	// The last item decides, even when it is the bad one: a good time before "bad" does not save
	// the form. The text must match "2026-12-14 21:05:09" in length and in the place of its digits
	// and separators, so a trailing X, missing seconds or a T for the blank are refused.
	const struct {
		const char *Body;
		const char *Text; // null: refused, text unchanged
	} cases[] = {
		{"Config_Device_Time=2026-12-14+21:05:09", "2026-12-14 21:05:09"},
		{"Config_Device_Time=bad&Config_Device_Time=2027-01-02+03:04:05", "2027-01-02 03:04:05"},
		{"Config_Device_Time=2027-01-02+03:04:05&Config_Device_Time=bad", nullptr},
		{"Config_Device_Time=2026-12-14+21:05:09X", nullptr},
		{"Config_Device_Time=2026-12-14+21:05", nullptr},
		{"Config_Device_Time=-s+now+12:00:00", nullptr},
		{"Config_Device_Time=2026-12-14T21:05:09", nullptr},
		{"Config_Device_Time=2026-12-1a+21:05:09", nullptr},
		{"Config_Device_Time=2026-12-14+21:05:0%00", nullptr},
		{"Config_Device_Time=", nullptr},
		{"Device_IP=2026-12-14+21:05:09", nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Body);
		char text[ZEM_Form_Time_Size];
		// The fill makes a stray write visible: after a refused time the buffer must still hold
		// nothing but z.
		std::memset(text, 'z', sizeof(text));
		EXPECT_EQ(Form_Time_Get(*context, Form(c.Body), text), c.Text != nullptr);
		// The whole buffer is compared, so sizeof(text) bytes are read from the literal.
		// ZEM_Form_Time_Size must therefore not exceed the 20 bytes that a 19-character time takes
		// with its terminator.
		const std::string expected = c.Text ? std::string(c.Text, sizeof(text)) : std::string(sizeof(text), 'z');
		EXPECT_EQ(std::string(text, sizeof(text)), expected);
	}
}

// ---- the switch form ----

class Form_Switch_Apply_Test : public ::testing::Test {
protected:
	// The defaults after the membership rebuild that every apply ends with.
	void SetUp() override { Switch_VLAN_Ports_Update(Expected); }

	// Gives the context's own record and not a copy, so a reference taken once also shows what
	// later applies change.
	SW_Config_Struct_t &Running() { return *Context->Switch.Switch_Running_Config_Get(); }
	// Compares the full switch record, so a change in a part that no test names is found as well.
	bool Unchanged() { return std::memcmp(&Running(), Expected.Switch_Running_Config_Get(), sizeof(SW_Config_Struct_t)) == 0; }

	std::unique_ptr<ZEM_Web_Page_Context_t> Context = ZEM_Web_Page_Context_Make(4);
	// Kept apart from the context's switch, so that an apply cannot change both sides of the
	// compare.
	Switch_Control_t Expected;
};

TEST_F(Form_Switch_Apply_Test, Ports_And_VLANs_Become_The_Running_Configuration)
{
	EXPECT_TRUE(Form_Switch_Apply(*Context,
				      Form("Ethernet_VLAN_Allowed=10,20-22"
					   "&Ethernet_Port1_Type=1&Ethernet_Port1_VID=20"
					   "&Ethernet_Port2_Type=2&Ethernet_Port2_VID=10&Ethernet_Port2_VLAN_Allowed=21,22"
					   "&Ethernet_Port0_Type=3&Ethernet_Port0_VLAN_Allowed=10-22"
					   "&VTU21_PRIO=5&VTU22_DBNum=7&VTU20_PRIO=3&VTU20_PRIO=0"),
				      Context->Switch));
	SW_Config_Struct_t &r = Running();
	// 10 and the range 20-22 make four VLANs: 10, 20, 21 and 22.
	EXPECT_EQ(Switch_VTU_Valid_Count(r), 4);
	for (int vid : {10, 20, 21, 22})
		EXPECT_EQ(r.VTU[vid].Valid, 1) << vid;
	// Type 1 makes an access port: it runs in the SECURE mode, and its list becomes its own VID,
	// although the form posted no list for it.
	EXPECT_EQ(r.VLAN_Port_Type[1], SW_VLAN_Port_Type_ACCESS);
	EXPECT_EQ(r.Port[1].Dot1Q_Mode, SW_Dot1Q_Mode_SECURE);
	EXPECT_EQ(r.Port[1].VID, 20);
	EXPECT_STREQ(r.VLAN_Port_List[1], "20");
	// Type 2 makes a trunk: it runs in the CHECK mode and keeps the posted list as text.
	EXPECT_EQ(r.VLAN_Port_Type[2], SW_VLAN_Port_Type_TRUNK);
	EXPECT_EQ(r.Port[2].Dot1Q_Mode, SW_Dot1Q_Mode_CHECK);
	EXPECT_STREQ(r.VLAN_Port_List[2], "21,22");
	// The CPU's settings hold for HWTX too.
	for (int port : {0, 5}) {
		// Port 0 was posted with type 3 and still ends as a trunk, and port 5 gets the same type
		// and list without an item of its own.
		EXPECT_EQ(r.VLAN_Port_Type[port], SW_VLAN_Port_Type_TRUNK) << port;
		EXPECT_STREQ(r.VLAN_Port_List[port], "10-22") << port;
	}
	// Port 3 was not posted and keeps the default type.
	EXPECT_EQ(r.VLAN_Port_Type[3], SW_VLAN_Port_Type_DEFAULT);
	// Membership follows the roles.
	const int eth1 = Switch_Port_Number_Get(1), eth2 = Switch_Port_Number_Get(2), eth3 = Switch_Port_Number_Get(3);
	// Member_Tag is indexed by the number that Switch_Port_Number_Get returns, whereas
	// VLAN_Port_Type, Port and VLAN_Port_List above are indexed by the form's port number. The
	// access port is an untagged member of its VID 20 and no member of 21.
	EXPECT_EQ(r.VTU[20].Member_Tag[eth1], SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(r.VTU[21].Member_Tag[eth1], SW_Member_Tag_NONE);
	EXPECT_EQ(r.VTU[21].Member_Tag[eth2], SW_Member_Tag_TAGGED);
	EXPECT_EQ(r.VTU[22].Member_Tag[eth2], SW_Member_Tag_TAGGED);
	// The trunk's VID 10 is missing from its list "21,22", yet the port is a member of that VLAN,
	// and untagged there.
	EXPECT_EQ(r.VTU[10].Member_Tag[eth2], SW_Member_Tag_UNTAGGED); // its own VID
	EXPECT_EQ(r.VTU[20].Member_Tag[eth3], SW_Member_Tag_NONE);
	// The CPU's list 10-22 covers the four valid VLANs, so it is a tagged member of each.
	for (int vid : {10, 20, 21, 22})
		EXPECT_EQ(r.VTU[vid].Member_Tag[Switch_Port_Number_Get(0)], SW_Member_Tag_TAGGED) << vid;
	// A priority above 0 also turns on the override, without which the entry would hold a number
	// that is not in force.
	EXPECT_EQ(r.VTU[21].VID_Priority, 5);
	EXPECT_EQ(r.VTU[21].VID_Pri_Override, 1);
	// VTU20 was posted with 3 and then 0: the later item wins, and 0 turns the override off.
	EXPECT_EQ(r.VTU[20].VID_Priority, 0);
	EXPECT_EQ(r.VTU[20].VID_Pri_Override, 0);
	EXPECT_EQ(r.VTU[22].DBNum, 7);

	// "none" empties the VTU; a range text that does not parse keeps it.
	Form_Switch_Apply(*Context, Form("Ethernet_VLAN_Allowed=5-x"), Context->Switch);
	EXPECT_EQ(Switch_VTU_Valid_Count(r), 4);
	Form_Switch_Apply(*Context, Form("Ethernet_VLAN_Allowed=none"), Context->Switch);
	EXPECT_EQ(Switch_VTU_Valid_Count(r), 0);
}

TEST_F(Form_Switch_Apply_Test, Items_Out_Of_Range_Change_Nothing)
{
	// The large numbers would land on valid ones if they wrapped: 65537 is 2^16 + 1 and 4294967297
	// is 2^32 + 1, so both would become 1. The slash in "Port/" is the character just before "0"
	// and would give port -1 in a careless digit conversion. %22 and %0A put a quote and a line
	// break into a list, and the last two names belong to the other record.
	for (const char *body : {
		     "Ethernet_Port6_VID=5", "Ethernet_PortX_Type=1", "Ethernet_Port/_VID=5",
		     "Ethernet_Port1_VID=0", "Ethernet_Port1_VID=4096", "Ethernet_Port1_VID=65537",
		     "Ethernet_Port1_Type=4", "Ethernet_Port1_Type=", "Ethernet_Port1_VLAN_Allowed=1%222",
		     "Ethernet_Port1_VLAN_Allowed=1%0A2", "VTU0_PRIO=3", "VTU4096_PRIO=3", "VTU99999999999_PRIO=3",
		     "VTU4294967297_DBNum=3", "VTU1_PRIO=8", "VTU1_PRIO=-1", "VTU1_DBNum=256",
		     "VTU1_DBNum=4294967297", "Device_IP=10.0.0.1", "Channel1_Enabled=0",
	     }) {
		SCOPED_TRACE(body);
		// The apply reports success although it took nothing; a refused item is not an error here.
		EXPECT_TRUE(Form_Switch_Apply(*Context, Form(body), Context->Switch));
		// The context is shared by the loop, so a body that did change something would make the
		// following ones fail too.
		EXPECT_TRUE(Unchanged());
	}
	// A list longer than the member keeps its first 99 characters.
	Form_Switch_Apply(*Context, Form("Ethernet_Port3_Type=2&Ethernet_Port3_VLAN_Allowed=" + std::string(120, '1')),
			  Context->Switch);
	EXPECT_EQ(Fixed_Text_View(Running().VLAN_Port_List[3]), std::string(99, '1'));
}

// ---- Changes apply ----

class Changes_Apply_Test : public ::testing::Test {
protected:
	// Puts the daemon's socket and the switch text into the test's own folder; the other paths
	// keep their defaults.
	static ZEM_Web_Paths_t Paths(const Temp_Dir_t &dir)
	{
		ZEM_Web_Paths_t paths;
		paths.Daemon_Socket = dir.Path("zem");
		paths.Switch_Text = dir.Path("sw.cfg");
		return paths;
	}

	Client_Retry_Scope_t Retry;
	Temp_Dir_t Dir;
	// Must stand after Dir: members are initialized in the order of their declaration, and this
	// one reads Dir.
	std::unique_ptr<ZEM_Web_Page_Context_t> Context = ZEM_Web_Page_Context_Make(4, Paths(Dir));
};

// The daemon answers with a number: 1 accepts and 2 refuses. A script holds the steps of one
// exchange.
const Fake_Daemon_Script_t Ack = {{.Reply = Fake_Daemon_Int(1)}};
const Fake_Daemon_Script_t Nack = {{.Reply = Fake_Daemon_Int(2)}};
// Sending the configuration takes two steps: the code is accepted first, then the record follows
// and gets an answer of its own.
const Fake_Daemon_Script_t Config_Taken = {{.Reply = Fake_Daemon_Int(1)},
					   {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(1)}};
// The refusal comes after the record has arrived, whereas Nack refuses the code and the record is
// never sent.
const Fake_Daemon_Script_t Config_Refused = {{.Reply = Fake_Daemon_Int(1)},
					     {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(2)}};

// The answer to a configuration read is the record's memory image, with no number in front of it.
Fake_Daemon_Script_t Record_Reply(const ZEM_Config_Record_t &record)
{
	const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
	return {{.Reply = Fake_Daemon_Bytes_t(bytes, bytes + sizeof(record))}};
}

// The daemon's records as another door left them: channel 4 on a ring of 12000 octets with a
// description, and DSCP 46 in the switch's class 3.
struct Daemon_Records_t {
	ZEM_Config_Record_t Config{};
	SW_Config_Struct_t Switch{};
	Daemon_Records_t()
	{
		Config.Config.Channels[3].E1_Buf_Size = 12000;
		Fixed_Text_Set(Config.Config.Channels[3].Channel_Description, "ring4");
		// Fills in the whole switch record, so it has to run before the one entry that is to
		// differ from the defaults.
		Switch_Config_Defaults_Set(Switch);
		Switch.COS_DSCP[46] = 3;
	}
};

TEST_F(Changes_Apply_Test, Every_Step_Must_Succeed_And_An_Unread_Part_Sends_Nothing)
{
	const Daemon_Records_t daemon_records;
	const Fake_Daemon_Script_t record = Record_Reply(daemon_records.Config);
	// As the scripts show, 5 reads the configuration, 15 sends it and 8 applies it; 60 has the
	// daemon write the switch text and 58 has it load that text. The two halves are independent: a
	// failure in the first skips the rest of that half, but 60 and 58 still follow. If 60 fails or
	// the text cannot be read, 58 is not sent. A single failure makes the result false.
	const struct {
		const char *Name;
		std::vector<Fake_Daemon_Script_t> Scripts;
		bool File_Blocked; // a directory where the switch text goes
		bool Result;
		std::vector<int32_t> Codes;
	} cases[] = {
		{"all taken", {record, Config_Taken, Ack, Ack, Ack}, false, true, {5, 15, 8, 60, 58}},
		{"config unread", {{}, Ack, Ack}, false, false, {5, 60, 58}},
		{"config refused at once", {record, Nack, Ack, Ack}, false, false, {5, 15, 60, 58}},
		{"config record refused", {record, Config_Refused, Ack, Ack}, false, false, {5, 15, 60, 58}},
		{"apply refused", {record, Config_Taken, Nack, Ack, Ack}, false, false, {5, 15, 8, 60, 58}},
		{"switch unread", {record, Config_Taken, Ack, Nack}, false, false, {5, 15, 8, 60}},
		{"switch load refused", {record, Config_Taken, Ack, Ack, Nack}, false, false, {5, 15, 8, 60, 58}},
		{"switch load unanswered", {record, Config_Taken, Ack, Ack, {}}, false, false, {5, 15, 8, 60, 58}},
		{"switch text unreadable", {record, Config_Taken, Ack, Ack}, true, false, {5, 15, 8, 60}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Name);
		// Clears what the last case left, be it a file or a directory; a leftover would make the
		// mkdir below fail.
		std::filesystem::remove_all(Context->Paths.Switch_Text);
		if (c.File_Blocked)
			ASSERT_EQ(::mkdir(Context->Paths.Switch_Text.c_str(), 0700), 0);
		else
			ASSERT_TRUE(Switch_Config_Text_Save(daemon_records.Switch, Context->Paths.Switch_Text.c_str()));
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		// Scripts are used up in the order they are queued, one for each code of the case.
		for (const Fake_Daemon_Script_t &script : c.Scripts)
			daemon.Script(script);
		EXPECT_EQ(Changes_Apply(*Context), c.Result);
		// The order is compared as well as the set of codes, which shows the steps that were
		// skipped after a failure.
		EXPECT_EQ(daemon.Codes(), c.Codes);
		EXPECT_EQ(std::filesystem::is_regular_file(Context->Paths.Switch_Text), !c.File_Blocked);
	}
}

// The edits saved with auto-apply off go onto the records the daemon holds at the apply, not
// onto the copies the web program held: what another door changed meanwhile stays, and nothing
// of a copy that was never read goes back.
TEST_F(Changes_Apply_Test, Lays_The_Edits_On_The_Daemons_Records_Read_At_The_Apply)
{
	// With auto-apply off a save reads the daemon's record and keeps the form as an edit, and
	// sends no change.
	Context->Changes_Apply_Auto = false;
	const Daemon_Records_t daemon_records;
	// The scripted daemon only answers code 60 and writes no file, so the test puts the text there
	// in its place.
	ASSERT_TRUE(Switch_Config_Text_Save(daemon_records.Switch, Context->Paths.Switch_Text.c_str()));
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	daemon.Script(Record_Reply(daemon_records.Config));
	ASSERT_TRUE(Config_Edit_Save(*Context, {Form("Channel1_Remote_Port=31000&Channel1_Description=lab1"), false}));
	daemon.Script(Ack);
	ASSERT_TRUE(Switch_Edit_Save(*Context, Form("Ethernet_VLAN_Allowed=7&Ethernet_Port4_Type=1&Ethernet_Port4_VID=7")));
	EXPECT_TRUE(Context->Changes_Not_Applied);
	// Both saves only read: 5 for the configuration and 60 for the switch. None of the sending
	// codes 15, 8 and 58 appears.
	EXPECT_EQ(daemon.Codes(), (std::vector<int32_t>{5, 60}));
	// Meanwhile the web program's copies went stale (as after a restart).
	std::memset(Context->Config.get(), 0, sizeof(ZEM_Config_Record_t));
	// This takes DSCP 46 back to its default in the web program's copy, so the 3 found in the file
	// at the end can only come from the daemon's record.
	Switch_Config_Defaults_Set(*Context->Switch.Switch_Running_Config_Get());

	// The apply reads again before it sends: one record for code 5, then the answers to 15, 8, 60
	// and 58.
	for (const Fake_Daemon_Script_t &script : {Record_Reply(daemon_records.Config), Config_Taken, Ack, Ack, Ack})
		daemon.Script(script);
	ASSERT_TRUE(Changes_Apply(*Context));
	EXPECT_FALSE(Context->Changes_Not_Applied);
	// A successful apply uses up the kept edits, so a second one would not lay them on again.
	EXPECT_TRUE(Context->Config_Edits.empty() && Context->Switch_Edits.empty());
	const auto requests = daemon.Requests();
	// The expected record is the daemon's with the two posted members changed. Channel 4's ring
	// and description must come through, though the web program's copy was zeroed.
	ZEM_Config_Record_t expected = daemon_records.Config;
	expected.Config.Channels[0].Remote_Port = 31000;
	Fixed_Text_Set(expected.Config.Channels[0].Channel_Description, "lab1");
	const auto *bytes = reinterpret_cast<const uint8_t *>(&expected);
	// The exchanges count from 0: the two saves made 0 (code 5) and 1 (code 60), and the apply's 5
	// is number 2, so its 15 is number 3. Within it, part 0 is the code and part 1 is the record.
	EXPECT_EQ(requests.at(3).at(1), Fake_Daemon_Bytes_t(bytes, bytes + sizeof(expected)));
	// The file loads back into the daemon's switch record with the ports and VLANs the form made.
	SW_Config_Struct_t loaded;
	ASSERT_TRUE(Switch_Config_Text_Load(Context->Paths.Switch_Text.c_str(), loaded));
	// After the apply the working copy holds the merged record, so it can serve as the measure for
	// the file.
	const SW_Config_Struct_t &running = *Context->Switch.Switch_Running_Config_Get();
	EXPECT_EQ(loaded.COS_DSCP[46], 3);
	// The posted list "7" replaces the set of VLANs, so exactly one is left.
	EXPECT_EQ(Switch_VTU_Valid_Count(loaded), 1);
	EXPECT_EQ(loaded.VTU[7].Valid, 1);
	EXPECT_EQ(std::memcmp(loaded.VTU[7].Member_Tag, running.VTU[7].Member_Tag, SW_SWITCH_PORTS), 0);
	EXPECT_EQ(loaded.VLAN_Port_Type[4], SW_VLAN_Port_Type_ACCESS);
	EXPECT_EQ(loaded.Port[4].VID, 7);
	EXPECT_EQ(std::memcmp(loaded.Port, running.Port, sizeof(loaded.Port)), 0);
	EXPECT_EQ(std::memcmp(loaded.VLAN_Port_List, running.VLAN_Port_List, sizeof(loaded.VLAN_Port_List)), 0);
	struct stat st {};
	ASSERT_EQ(::stat(Context->Paths.Switch_Text.c_str(), &st), 0);
	// The mask keeps the nine permission bits: the owner may write, and everybody may read.
	EXPECT_EQ(st.st_mode & 0777, 0644u);
	// Nothing but the file (and the doors' lock beside the daemon's socket) is left in the
	// folder: the temporary was renamed.
	int files = 0;
	// The daemon's socket is no regular file and so is not counted; the lock is left out by its
	// extension.
	for (const auto &entry : std::filesystem::directory_iterator(Dir.Root))
		files += entry.is_regular_file() && entry.path().extension() != ".lock" ? 1 : 0;
	EXPECT_EQ(files, 1);
}

// Each exchange of the switch file waits while another door holds the turn: a code 60 between
// a door's save of the file and its code 58 would put the daemon's old record back in it.
TEST_F(Changes_Apply_Test, Waits_For_Another_Doors_Turn)
{
	const Daemon_Records_t daemon_records;
	using Context_t = ZEM_Web_Page_Context_t;
	// Each row is one way into the switch file's exchange. Automatic decides how far a save goes:
	// kept, it stops after 60; sent, it goes on to 58.
	const struct {
		const char *Name;
		bool Automatic;
		std::function<bool(Context_t &)> Door;
		std::vector<Fake_Daemon_Script_t> Scripts;
		std::vector<int32_t> Codes;
	} cases[] = {
		{"switch page read", true,
		 [](Context_t &c) {
			 // Spoils the working copy first, so that the 3 seen afterwards must have been read
			 // from the file.
			 c.Switch.Switch_Running_Config_Get()->COS_DSCP[46] = 0;
			 return Web_Page_Table(c, Web_Table_Page_t::CONFIG_SWITCH, "admin") &&
				c.Switch.Switch_Running_Config_Get()->COS_DSCP[46] == 3;
		 },
		 {Ack}, {60}},
		{"switch save kept", false, [](Context_t &c) { return Switch_Edit_Save(c, Form("Ethernet_Port1_VID=5")); },
		 {Ack}, {60}},
		{"switch save sent", true, [](Context_t &c) { return Switch_Edit_Save(c, Form("Ethernet_Port1_VID=6")); },
		 {Ack, Ack}, {60, 58}},
		{"changes applied", true, [](Context_t &c) { return Changes_Apply(c); },
		 {Record_Reply(daemon_records.Config), Config_Taken, Ack, Ack, Ack}, {5, 15, 8, 60, 58}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Name);
		Context->Changes_Apply_Auto = c.Automatic;
		// Written anew for each row, since a row that sends its changes also rewrites the file.
		ASSERT_TRUE(Switch_Config_Text_Save(daemon_records.Switch, Context->Paths.Switch_Text.c_str()));
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		for (const Fake_Daemon_Script_t &script : c.Scripts)
			daemon.Script(script);
		// While the turn is held, not even a connection may have reached the daemon. For the row
		// that applies the changes, this means that its first code, 5, waits too and not just the
		// switch part.
		EXPECT_TRUE(Turn_Held_Run(Context->Paths.Daemon_Socket, [&] { return c.Door(*Context); },
					  [&] { return daemon.Connections() == 0; }));
		EXPECT_EQ(daemon.Codes(), c.Codes);
	}
}

// The saves kept with auto-apply off are bounded in number and in bytes: one past either is
// refused with its reason, asks the daemon nothing and keeps nothing; a drop makes room again.
TEST_F(Changes_Apply_Test, The_Waiting_Saves_Are_Bounded)
{
	Context->Changes_Apply_Auto = false;
	const Daemon_Records_t daemon_records;
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	// A kept save still reads the daemon's record once, so each round needs one scripted answer.
	// The loop fills the list exactly to its limit.
	for (std::size_t i = 0; i < ZEM_Web_Edits_Max; i++) {
		daemon.Script(Record_Reply(daemon_records.Config));
		ASSERT_TRUE(Config_Edit_Save(*Context, {Form("Channel1_Remote_Port=" + std::to_string(20000 + i)), false}));
	}
	// No answer is queued for this save or for the switch save below: both must be refused before
	// the daemon is asked.
	EXPECT_FALSE(Config_Edit_Save(*Context, {Form("Channel1_Description=one too many"), false}));
	EXPECT_EQ(Context->Apply_Refusal, ZEM_Web_Edits_Full);
	// There is no switch edit yet, so this refusal shows that configuration and switch edits count
	// against one common limit.
	EXPECT_FALSE(Switch_Edit_Save(*Context, Form("Ethernet_Port1_VID=5")));
	EXPECT_EQ(Context->Config_Edits.size(), ZEM_Web_Edits_Max);
	EXPECT_TRUE(Context->Switch_Edits.empty());
	// The number of codes is still that of the accepted saves, so the two refused ones sent
	// nothing.
	EXPECT_EQ(daemon.Codes().size(), ZEM_Web_Edits_Max);

	Changes_Drop(*Context);
	// One value of half the byte limit fits. Two of them with their item names go past it,
	// although two edits are far from the limit in number.
	const std::string big(ZEM_Web_Edits_Bytes_Max / 2, 'x');
	daemon.Script(Record_Reply(daemon_records.Config));
	EXPECT_TRUE(Config_Edit_Save(*Context, {Form("Channel1_Description=" + big), false}));
	EXPECT_FALSE(Config_Edit_Save(*Context, {Form("Channel2_Description=" + big), false}));
	EXPECT_EQ(Context->Config_Edits.size(), 1u);
}

// A save that could not read the daemon's record keeps no edit: a later apply cannot send it.
TEST_F(Changes_Apply_Test, Without_A_Daemon_Nothing_Is_Kept_Written_Or_Sent)
{
	Context->Changes_Apply_Auto = false;
	// No fake daemon is made in this test, so nothing listens on the socket and the read that
	// begins a save fails.
	EXPECT_FALSE(Config_Edit_Save(*Context, {Form("Device_IP=10.1.2.3"), false}));
	EXPECT_FALSE(Switch_Edit_Save(*Context, Form("Ethernet_Port1_VID=5")));
	EXPECT_FALSE(Context->Changes_Not_Applied);
	EXPECT_TRUE(Context->Config_Edits.empty() && Context->Switch_Edits.empty());
	// The apply fails as well, and no switch text may appear: it is not made up from the web
	// program's own copy.
	EXPECT_FALSE(Changes_Apply(*Context));
	EXPECT_FALSE(std::filesystem::exists(Context->Paths.Switch_Text));
}

} // namespace

// The configuration commands through the engine's own matching and dispatch on a root tree:
// what each setter changes in the edit copy (the whole record compared), the views' texts,
// the check mode and the apply step that follows a setter.

#include "console/tests/console_fixture.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "cli/zem_cli.h"
#include "common/fixed_text.h"
#include "common/text_checks.h"

namespace {

using Record_Change_t = std::function<void(ZEM_Config_Record_t &)>;

// Returns a reference, so the assignments in the tables below change the record itself.
ZEM_Config_Common_Struct_t &C(ZEM_Config_Record_t &r)
{
	return r.Config.Common;
}

// Takes the channel number as typed in a command, counted from 1, while the array counts from 0.
// The number is not checked, so it must lie within the array.
ZEM_Config_Channel_Struct_t &Ch(ZEM_Config_Record_t &r, int number)
{
	return r.Config.Channels[number - 1];
}

// A text that is no address is reported as a failure with the text itself, but the test goes on,
// since EXPECT does not stop it.
int32_t IP(const char *text)
{
	int32_t value = 0;
	EXPECT_TRUE(IP_Str_To_Value(text, value)) << text;
	return value;
}

// Treats the channel's event switches as one run of single bytes that starts at
// Event_Link_UP_Enable. This holds only while that field stays first and the others follow it
// without a gap; a field put in between would be overwritten too.
void Events_All(ZEM_Config_Channel_Struct_t &ch, uint8_t on)
{
	std::memset(&ch.Event_Link_UP_Enable, on, ZEM_CONFIG_CHANNEL_EVENTS);
}

// Reads the expected text in binary, so its line ends are compared as stored. A file that cannot
// be opened gives an empty text, which makes the comparison fail instead of passing unnoticed.
std::string Golden(const std::string &name)
{
	std::ifstream in(std::string(ZEM_TEST_DATA) + "/config_views/" + name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Types configuration lines on a root tree and leaves the result in the edit copy, where the tests
// compare it with an expected record. Auto apply is off from the start, so a setter stops at the
// edit copy; the tests of the apply step switch it on after they have scripted the daemon.
class Config_Commands : public Console_Session_Test {
protected:
	ZEM_Cli_Command_Tree_t Tree{ZEM_Cli_Access_Level_root};

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		Program->Tree_Build(Tree, 0);
		// With auto apply on, each setter would go on to the daemon and add change log text to the
		// screen.
		Program->Apply_Auto = 0;
	}
	// The screen that one line adds.
	std::string Line(const std::string &line, bool check = false)
	{
		// Only what is printed after this length belongs to the line being run.
		const std::size_t before = Out.Text().size();
		// In check mode the line is matched and realized, but its handler must neither change nor
		// print anything.
		Program->Execute(line.c_str(), static_cast<int>(line.size()), Tree, true, check);
		std::fflush(Out.File);
		return Out.Text().substr(before);
	}
};

// The first byte where two records differ, or -1.
long First_Difference(const ZEM_Config_Record_t &a, const ZEM_Config_Record_t &b)
{
	// Comparing bytes covers every field without naming it, including fields a setter should not
	// touch. The records must start as copies of one another, because padding bytes count as well.
	const auto *x = reinterpret_cast<const uint8_t *>(&a), *y = reinterpret_cast<const uint8_t *>(&b);
	for (std::size_t i = 0; i < sizeof(ZEM_Config_Record_t); i++)
		if (x[i] != y[i])
			return static_cast<long>(i);
	// Offset 0 is a valid place for a difference, so equality needs a value outside the range. Any
	// other result is the offset of the first differing byte, which leads to the field.
	return -1;
}

// One row of the setter table. Before prepares a state in which the line has something to change,
// and After describes by hand what the line should do, so the handler is checked against an
// independent statement of its effect.
struct Setter_Case_t {
	std::string Line;
	Record_Change_t Before;	// applied to the edit copy and the expectation
	Record_Change_t After;	// applied to the expectation only
	bool Changes = true;	// false: the line must leave the record as it was
};

// For rows whose change already shows against the base record, or whose line must change nothing.
const Record_Change_t Nothing = [](ZEM_Config_Record_t &) {};
// Clears the events of all channels, so that an enable line has something to switch on and the
// events it leaves alone can be seen to stay off.
const Record_Change_t No_Events = [](ZEM_Config_Record_t &r) {
	for (auto &ch : r.Config.Channels)
		Events_All(ch, 0);
};

// Many rows check that a setter keeps the neighbours of what it changes. Disabling the local
// loopback turns 0x31 into 0x21: only bit 0x10 goes, while plain "loopback disable" clears the
// value to 0. Outputs are bits too, ais 0x01, lof 0x02, 10e3 0x04 and 10e5 0x08, so "ais disable"
// turns 0x0F into 0x0E. Choosing omc also clears AMI, choosing ami also clears OMC, and hdb clears
// both.
TEST_F(Config_Commands, Each_Setter_Changes_Exactly_Its_Fields)
{
	// Forty letters are more than the hostname field takes; the setter must cut the text to 31
	// instead of refusing it.
	const std::string long_name(40, 'h');
	// Ports are given out by ascending channel in steps of 2, whatever order was typed: "4,1,3
	// local_port 20000" gives channel 1 20000, channel 3 20002 and channel 4 20004. Intervals are
	// one bit each, and bits 0 and 16 stay set: disabling 1-15 gives 0xFFFF0001, disabling 0
	// changes nothing, and enabling 3 and 31 from 0 gives 0x80010009, which is bits 31, 16, 3 and
	// 0. Address parts with leading zeros are decimal, so 010 is 10.
	const Setter_Case_t cases[] = {
		// device
		{"config set device ip 192.168.1.010", Nothing, [](auto &r) { C(r).Device_IP = IP("192.168.1.10"); }},
		{"config set device mask 255.255.0.0", Nothing, [](auto &r) { C(r).Device_Mask = IP("255.255.0.0"); }},
		{"config set device ip 10.0.0.5 mask 255.0.0.0", Nothing,
		 [](auto &r) { C(r).Device_IP = IP("10.0.0.5"), C(r).Device_Mask = IP("255.0.0.0"); }},
		{"config set device gateway 0.0.0.0", [](auto &r) { C(r).Device_Gateway_Force = 1, C(r).Device_Gateway = 5; },
		 [](auto &r) { C(r).Device_Gateway_Force = 0, C(r).Device_Gateway = 0; }},
		{"config set device gateway 10.0.0.1", Nothing,
		 [](auto &r) { C(r).Device_Gateway_Force = 1, C(r).Device_Gateway = IP("10.0.0.1"); }},
		{"config set device mac 00:00:00:00:00:00", [](auto &r) { C(r).Device_MAC[2] = 7, C(r).Device_MAC_Force = 1; },
		 [](auto &r) { C(r).Device_MAC[2] = 0, C(r).Device_MAC_Force = 0; }},
		{"config set device mac 00:11:22:33:44:5f", Nothing,
		 [](auto &r) { MAC_Str_To_Bytes(C(r).Device_MAC, "00:11:22:33:44:5F"), C(r).Device_MAC_Force = 1; }},
		{"config set device dscp 63", Nothing, [](auto &r) { C(r).DSCP = 63; }},
		{"config set device hostname " + long_name, Nothing,
		 [&](auto &r) { Fixed_Text_Set(C(r).Device_Description, long_name.substr(0, 31)); }},
		{"config set device hostname a\"b", Nothing, Nothing, false},
		// channels
		{"config set channel 2,3 disable", Nothing, [](auto &r) { Ch(r, 2).Enable = 0, Ch(r, 3).Enable = 0; }},
		{"config set channel 4,1,3 local_port 20000", Nothing,
		 [](auto &r) { Ch(r, 1).Local_Port = 20000, Ch(r, 3).Local_Port = 20002, Ch(r, 4).Local_Port = 20004; }},
		{"config set channel 2 remote_ip 10.1.1.09", Nothing, [](auto &r) { Ch(r, 2).Remote_IP = IP("10.1.1.9"); }},
		{"config set channel 2,5 remote_port 59999", Nothing,
		 [](auto &r) { Ch(r, 2).Remote_Port = 59999, Ch(r, 5).Remote_Port = 60001; }},
		{"config set channel 1 mode e0", Nothing, [](auto &r) { Ch(r, 1).Mode_E0 = 1; }},
		{"config set channel 1 mode e1", [](auto &r) { Ch(r, 1).Mode_E0 = 1; }, [](auto &r) { Ch(r, 1).Mode_E0 = 0; }},
		{"config set channel 1 mode omc", [](auto &r) { Ch(r, 1).Mode_AMI = 1; },
		 [](auto &r) { Ch(r, 1).Mode_AMI = 0, Ch(r, 1).Mode_OMC = 1; }},
		{"config set channel 1 mode ami", Nothing, [](auto &r) { Ch(r, 1).Mode_AMI = 1, Ch(r, 1).Mode_OMC = 0; }},
		{"config set channel 1 mode hdb", [](auto &r) { Ch(r, 1).Mode_OMC = 1; },
		 [](auto &r) { Ch(r, 1).Mode_AMI = 0, Ch(r, 1).Mode_OMC = 0; }},
		{"config set channel 1 mode master", [](auto &r) { Ch(r, 1).Master = 0; }, [](auto &r) { Ch(r, 1).Master = 1; }},
		{"config set channel 1 mode slave", [](auto &r) { Ch(r, 1).Master = 1; }, [](auto &r) { Ch(r, 1).Master = 0; }},
		{"config set channel 3 omc_code_in 1", Nothing, [](auto &r) { Ch(r, 3).OMC_Code_IN = 1; }},
		{"config set channel 3 omc_code_out 1", Nothing, [](auto &r) { Ch(r, 3).OMC_Code_OUT = 1; }},
		{"config set channel 3 reset_mode 7", Nothing, [](auto &r) { Ch(r, 3).Reset_Mode = 7; }},
		{"config set channel 3 buffer_size 200000", Nothing, [](auto &r) { Ch(r, 3).E1_Buf_Size = 200000; }},
		{"config set channel 1 loopback remote enable", [](auto &r) { Ch(r, 1).Loopback = 0x10; },
		 [](auto &r) { Ch(r, 1).Loopback = 0x30; }},
		{"config set channel 1 loopback local disable", [](auto &r) { Ch(r, 1).Loopback = 0x31; },
		 [](auto &r) { Ch(r, 1).Loopback = 0x21; }},
		{"config set channel 1 loopback disable", [](auto &r) { Ch(r, 1).Loopback = 0x30; },
		 [](auto &r) { Ch(r, 1).Loopback = 0; }},
		{"config set channel 2 intervals 1-15 disable", Nothing, [](auto &r) { r.Ex.Intervals[1] = 0xFFFF0001u; }},
		{"config set channel 2 intervals 0 disable", Nothing, Nothing, false},
		{"config set channel 2 intervals 3,31 enable", [](auto &r) { r.Ex.Intervals[1] = 0; },
		 [](auto &r) { r.Ex.Intervals[1] = 0x80010009u; }},
		{"config set channel 1 output default", [](auto &r) { Ch(r, 1).Output = 0x0F; }, [](auto &r) { Ch(r, 1).Output = 0; }},
		{"config set channel 1 output ais", Nothing, [](auto &r) { Ch(r, 1).Output = 0x01; }},
		{"config set channel 1 output ais disable", [](auto &r) { Ch(r, 1).Output = 0x0F; },
		 [](auto &r) { Ch(r, 1).Output = 0x0E; }},
		{"config set channel 1 output lof", Nothing, [](auto &r) { Ch(r, 1).Output = 0x02; }},
		{"config set channel 1 output lof enable", Nothing, [](auto &r) { Ch(r, 1).Output = 0x02; }},
		{"config set channel 1 output 10e3", Nothing, [](auto &r) { Ch(r, 1).Output = 0x04; }},
		{"config set channel 1 output 10e3 disable", [](auto &r) { Ch(r, 1).Output = 0x05; },
		 [](auto &r) { Ch(r, 1).Output = 0x01; }},
		{"config set channel 1 output 10e5", Nothing, [](auto &r) { Ch(r, 1).Output = 0x08; }},
		{"config set channel 1 output 10e5 enable", Nothing, [](auto &r) { Ch(r, 1).Output = 0x08; }},
		{"config set channel 1,2 description Line-A", Nothing,
		 [](auto &r) { Fixed_Text_Set(Ch(r, 1).Channel_Description, "Line-A"), Fixed_Text_Set(Ch(r, 2).Channel_Description, "Line-A"); }},
		{"config set channel 2 description empty", [](auto &r) { Fixed_Text_Set(Ch(r, 2).Channel_Description, "x"); },
		 [](auto &r) { Fixed_Text_Set(Ch(r, 2).Channel_Description, ""); }},
		// services and NTP
		{"config set ftp enable", Nothing, [](auto &r) { C(r).FTP_Server_Enable = 1; }},
		{"config set telnet enable", Nothing, [](auto &r) { C(r).Telnet_Server_Enable = 1; }},
		{"config set ssh disable", [](auto &r) { C(r).SSH_Enable = 1; }, [](auto &r) { C(r).SSH_Enable = 0; }},
		{"config set ntp enable", Nothing, [](auto &r) { C(r).NTP_Enable = 1; }},
		{"config set ntp remote_server pool-1.ntp.org", Nothing,
		 [](auto &r) { Fixed_Text_Set(C(r).NTP_Remote_Server, "pool-1.ntp.org"); }},
		{"config set ntp remote_server empty", [](auto &r) { Fixed_Text_Set(C(r).NTP_Remote_Server, "x"); },
		 [](auto &r) { Fixed_Text_Set(C(r).NTP_Remote_Server, ""); }},
		{"config set ntp remote_server ,x", [](auto &r) { Fixed_Text_Set(C(r).NTP_Remote_Server, "x"); }, Nothing, false},
		{"config set ntp remote_server .x", Nothing, Nothing, false},
		{"config set ntp time_zone -12", Nothing, [](auto &r) { C(r).NTP_Time_Zone = -12; }},
		{"config set ntp force_update_time 0", Nothing, [](auto &r) { C(r).NTP_Force_Update_Time = 0; }},
		{"config set ntp force_update_time -1", Nothing, Nothing, false},
		{"config set web disable", [](auto &r) { r.Ex.WEB_Enable = 1; }, [](auto &r) { r.Ex.WEB_Enable = 0; }},
		// SNMP
		{"config set snmp enable", [](auto &r) { C(r).SNMP_Enable = 0; }, [](auto &r) { C(r).SNMP_Enable = 1; }},
		{"config set snmp version 2", [](auto &r) { C(r).SNMP_Version = 1; }, [](auto &r) { C(r).SNMP_Version = 2; }},
		{"config set snmp read community pub", Nothing, [](auto &r) { Fixed_Text_Set(C(r).SNMP_Read_Community, "pub"); }},
		{"config set snmp write community 0123456789012345678901234567890123", Nothing,
		 [](auto &r) { Fixed_Text_Set(C(r).SNMP_Write_Community, "0123456789012345678901234567890"); }},
		{"config set snmp trap disable", [](auto &r) { C(r).SNMP_Trap_Enable = 1; }, [](auto &r) { C(r).SNMP_Trap_Enable = 0; }},
		{"config set snmp trap version 1", Nothing, [](auto &r) { C(r).SNMP_Trap_Version = 1; }},
		{"config set snmp trap community tc", Nothing, [](auto &r) { Fixed_Text_Set(C(r).SNMP_Trap_Community, "tc"); }},
		{"config set snmp trap destination ip 10.0.0.077", Nothing,
		 [](auto &r) { C(r).SNMP_Trap_Destination_IP = IP("10.0.0.77"); }},
		{"config set snmp trap destination port 10162", Nothing, [](auto &r) { C(r).SNMP_Trap_Destination_Port = 10162; }},
		{"config set snmp trap inform mode enable", Nothing, [](auto &r) { C(r).SNMP_Trap_Inform_Mode_Enable = 1; }},
		{"config set snmp trap inform timeout 3600", Nothing, [](auto &r) { C(r).SNMP_Trap_Inform_Timeout = 3600; }},
		{"config set snmp trap inform retry times 100", Nothing, [](auto &r) { C(r).SNMP_Trap_Inform_Retry_Times = 100; }},
		{"config set snmp all events disable",
		 [](auto &r) {
			 // The events are switched on in every channel of the array, also beyond the fourth,
			 // to show how far the command reaches.
			 for (auto &ch : r.Config.Channels)
				 Events_All(ch, 1);
			 // Ethernet events are a mask with bit n for port n, so ports 1 to 4 give 2 + 4 + 8 +
			 // 16 = 30, and 2 is port 1 alone.
			 C(r).SW_Eth_Event_Link_Up_Enable = 30, C(r).SW_Eth_Event_Link_Down_Enable = 2;
		 },
		 [](auto &r) {
			 // Only channels 1 to 4 are cleared, the number this record was made for; the channels
			 // after them must keep their 1.
			 for (int n = 1; n <= 4; n++)
				 Events_All(Ch(r, n), 0);
			 // "all events" covers the switch ports as well as the channels, so both masks must
			 // end at 0. The port rows further down use the same bits: ports 1 and 3 give 2 + 8 =
			 // 10, and taking port 4 from 30 leaves 14.
			 C(r).SW_Eth_Event_Link_Up_Enable = 0, C(r).SW_Eth_Event_Link_Down_Enable = 0;
		 }},
		{"config set snmp all ethernet events enable", Nothing,
		 [](auto &r) { C(r).SW_Eth_Event_Link_Up_Enable = 30, C(r).SW_Eth_Event_Link_Down_Enable = 30; }},
		{"config set snmp all e1 events enable", No_Events,
		 [](auto &r) {
			 // The channels beyond the fourth stay off, as in the disabling row, although a single
			 // channel such as 6 can be addressed by its number.
			 for (int n = 1; n <= 4; n++)
				 Events_All(Ch(r, n), 1);
		 }},
		{"config set snmp channel 6 event e1 all enable", No_Events, [](auto &r) { Events_All(Ch(r, 6), 1); }},
		{"config set snmp channel 2 event e1 all down disable", [](auto &r) { Events_All(Ch(r, 2), 1); },
		 [](auto &r) {
			 // Up and down switches alternate, so steps of two from the link's down switch,
			 // offsets 0 to 14, reach the eight down switches. The up switches between them must
			 // keep their 1.
			 for (int k = 0; k < 8; k++)
				 (&Ch(r, 2).Event_Link_DOWN_Enable)[2 * k] = 0;
		 }},
		{"config set snmp channel 1,2 event e1 los,ais up,down enable", No_Events,
		 [](auto &r) {
			 // The lists multiply: two events in two directions are four switches in each of the
			 // two channels, eight in all.
			 for (int n = 1; n <= 2; n++)
				 Ch(r, n).Event_LOS_UP_Enable = Ch(r, n).Event_LOS_DOWN_Enable = Ch(r, n).Event_AIS_UP_Enable =
					 Ch(r, n).Event_AIS_DOWN_Enable = 1;
		 }},
		{"config set snmp channel 3 event e1 10e3 down enable", No_Events, [](auto &r) { Ch(r, 3).Event_10E3_DOWN_Enable = 1; }},
		{"config set snmp channel 5 event e1 code level 7", Nothing, [](auto &r) { C(r).Code_Error_Count_Level = 7; }},
		{"config set snmp channel 5 event e1 slip level 9", Nothing, [](auto &r) { C(r).Slip_Error_Count_Level = 9; }},
		{"config set snmp ethernet port 1,3 event link up enable", [](auto &r) { C(r).SW_Eth_Event_Link_Up_Enable = 0; },
		 [](auto &r) { C(r).SW_Eth_Event_Link_Up_Enable = 10; }},
		{"config set snmp ethernet port 4 event link down,up disable",
		 [](auto &r) { C(r).SW_Eth_Event_Link_Up_Enable = 30, C(r).SW_Eth_Event_Link_Down_Enable = 16; },
		 [](auto &r) { C(r).SW_Eth_Event_Link_Up_Enable = 14, C(r).SW_Eth_Event_Link_Down_Enable = 0; }},
		// VLAN and syslog
		{"config set vlan enable", Nothing, [](auto &r) { C(r).VLAN_Enable = 1; }},
		{"config set vlan control vid 4095", Nothing, [](auto &r) { C(r).Control_VLAN_ID = 4095; }},
		{"config set vlan control ip 172.16.0.1", Nothing, [](auto &r) { C(r).Control_VLAN_IP = IP("172.16.0.1"); }},
		{"config set vlan control ip disable", [](auto &r) { C(r).Control_VLAN_IP_Force = 1; }, [](auto &r) { C(r).Control_VLAN_IP_Force = 0; }},
		{"config set vlan control mask 255.255.255.0", Nothing, [](auto &r) { C(r).Control_VLAN_Mask = IP("255.255.255.0"); }},
		{"config set vlan control mask enable", Nothing, [](auto &r) { C(r).Control_VLAN_Mask_Force = 1; }},
		{"config set vlan control gateway 172.16.0.254", Nothing,
		 [](auto &r) { C(r).Control_VLAN_Gateway = IP("172.16.0.254"); }},
		{"config set vlan control gateway disable", [](auto &r) { C(r).Control_VLAN_Gateway_Force = 1; }, [](auto &r) { C(r).Control_VLAN_Gateway_Force = 0; }},
		{"config set vlan control mac 02:00:00:00:00:01", Nothing,
		 [](auto &r) { MAC_Str_To_Bytes(C(r).Control_VLAN_MAC, "02:00:00:00:00:01"); }},
		{"config set vlan control mac disable", [](auto &r) { C(r).Control_VLAN_MAC_Force = 1; }, [](auto &r) { C(r).Control_VLAN_MAC_Force = 0; }},
		{"config set vlan tdm vid 0", [](auto &r) { C(r).TDM_VLAN_ID = 9; }, [](auto &r) { C(r).TDM_VLAN_ID = 0; }},
		{"config set vlan tdm ip 172.17.0.1", Nothing, [](auto &r) { C(r).TDM_VLAN_IP = IP("172.17.0.1"); }},
		{"config set vlan tdm ip disable", [](auto &r) { C(r).TDM_VLAN_IP_Force = 1; }, [](auto &r) { C(r).TDM_VLAN_IP_Force = 0; }},
		{"config set vlan tdm mask 255.255.0.0", Nothing, [](auto &r) { C(r).TDM_VLAN_Mask = IP("255.255.0.0"); }},
		{"config set vlan tdm mask enable", Nothing, [](auto &r) { C(r).TDM_VLAN_Mask_Force = 1; }},
		{"config set vlan tdm gateway 172.17.0.254", Nothing, [](auto &r) { C(r).TDM_VLAN_Gateway = IP("172.17.0.254"); }},
		{"config set vlan tdm gateway disable", [](auto &r) { C(r).TDM_VLAN_Gateway_Force = 1; },
		 [](auto &r) { C(r).TDM_VLAN_Gateway_Force = 0; }},
		{"config set vlan tdm mac 00:11:22:33:44:55", Nothing,
		 [](auto &r) { MAC_Str_To_Bytes(C(r).TDM_VLAN_MAC, "00:11:22:33:44:55"); }},
		{"config set vlan tdm mac disable", [](auto &r) { C(r).TDM_VLAN_MAC_Force = 1; }, [](auto &r) { C(r).TDM_VLAN_MAC_Force = 0; }},
		{"config set syslog enable", [](auto &r) { C(r).SYSLOG_Enable = 0; }, [](auto &r) { C(r).SYSLOG_Enable = 1; }},
		{"config set syslog local port 10514", Nothing, [](auto &r) { C(r).SYSLOG_Local_Port = 10514; }},
		{"config set syslog remote ip 10.9.8.7", Nothing, [](auto &r) { C(r).SYSLOG_Remote_IP = IP("10.9.8.7"); }},
		{"config set syslog remote port 1514", Nothing, [](auto &r) { C(r).SYSLOG_Remote_Port = 1514; }},
		// defaults: the record is not cleared first
		{"config set defaults",
		 [](auto &r) {
			 // The device's own MAC, its force flag and its description are set to other values
			 // here and are missing from the expectation's change, so the defaults must leave them
			 // alone.
			 MAC_Str_To_Bytes(C(r).Device_MAC, "02:11:22:33:44:55"), C(r).Device_MAC_Force = 1;
			 Fixed_Text_Set(C(r).Device_Description, "gw-a");
			 // The address and the port must go back to the values of a freshly made record, while
			 // the loopback of channel 2 must remain 0x10.
			 C(r).Device_IP = IP("1.2.3.4"), Ch(r, 2).Local_Port = 1, Ch(r, 2).Loopback = 0x10;
		 },
		 [](auto &r) { C(r).Device_IP = ZEM_Config_Record_Make(4).Config.Common.Device_IP, Ch(r, 2).Local_Port = ZEM_Config_Record_Make(4).Config.Channels[1].Local_Port; }},
	};
	// Each row starts again from this copy, so the rows do not depend on one another or on their
	// order.
	const ZEM_Config_Record_t base = *Program->Config_Edit;
	for (const Setter_Case_t &row : cases) {
		SCOPED_TRACE(row.Line);
		ZEM_Config_Record_t expected = base;
		row.Before(expected);
		*Program->Config_Edit = expected;
		// Keeps the state before the expected change, to find out whether the row expects any
		// change at all.
		const ZEM_Config_Record_t start = expected;
		row.After(expected);
		// A row whose After writes the value that was already there would pass even if the setter
		// did nothing. Rows marked false are held to the opposite: their expectation must equal
		// the start.
		EXPECT_EQ(First_Difference(start, expected) != -1, row.Changes) << "a row that proves nothing";
		Line(row.Line);
		// One handler must have taken the line. Without this, a mistyped line that matches no
		// command would pass in the rows that expect no change; a refused value still counts as
		// realized.
		EXPECT_EQ(Program->Realized, 1);
		// The whole record is compared, so a setter that also writes to a field of its neighbours
		// fails here.
		EXPECT_EQ(First_Difference(*Program->Config_Edit, expected), -1);
	}
}

TEST_F(Config_Commands, Time_Zone_Is_Shown_Signed)
{
	Line("config set ntp time_zone -12");
	EXPECT_NE(Line("config get ntp time_zone").find("Time Zone: -12\n"), std::string::npos);
	Line("config set ntp time_zone 0");
	// Zero is printed with a plus sign, so the sign is there for every offset, not just for
	// negative ones.
	EXPECT_NE(Line("config get ntp time_zone").find("Time Zone: +0\n"), std::string::npos);
}

TEST_F(Config_Commands, Config_And_Config_Get_Reload_From_The_Daemon)
{
	ZEM_Config_Record_t daemons = *Program->Config_Edit;
	// A port that differs from the session's copy shows whose record ends up on the screen.
	daemons.Config.Channels[0].Local_Port = 23456;
	Fake_Daemon_Bytes_t reply(sizeof daemons);
	std::memcpy(reply.data(), &daemons, sizeof daemons);
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = reply}});
	daemon.Script({{.Reply = reply}});
	for (const char *line : {"config", "config get"}) {
		// The edit copy is spoilt before each line, so 23456 can only come from a new read.
		// Without this the second line would pass on what the first one had fetched.
		Program->Config_Edit->Config.Channels[0].Local_Port = 1;
		EXPECT_NE(Line(line).find("23456"), std::string::npos) << line;
		// The read replaces the entire edit copy, so edits that were not applied are gone after
		// either command.
		EXPECT_EQ(First_Difference(*Program->Config_Edit, daemons), -1) << line;
	}
	// Each line makes exactly one connection, with code 5, the request for the record.
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{5, 5}));
}

TEST_F(Config_Commands, Refused_Texts_Say_So_Once_And_Keep_The_Field)
{
	EXPECT_EQ(Line("config set ntp remote_server ,x"), "\n\nNTP Remote Server: \",x\" - bad value\n");
	// Two channels are addressed but the refusal is printed once, so the text is checked before
	// the loop over the channels or reported outside it.
	EXPECT_EQ(Line("config set channel 1,2 description a\"b"), "\n\nDescription: \"a\"b\" - bad value\n");
	// An accepted value prints nothing while auto apply is off.
	EXPECT_EQ(Line("config set device hostname gw-1"), "");
}

TEST_F(Config_Commands, Check_Mode_Realizes_Every_Command_And_Changes_Nothing)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	const ZEM_Config_Record_t before = *Program->Config_Edit;
	int checked = 0;
	for (const Cli_Command_Abstract_t *command : Tree.Commands) {
		// Commands outside this group are passed over. The test for an empty item list comes
		// first, because the first item is read right after it.
		if (command->Items.empty() || command->Items[0]->Value != "config")
			continue;
		std::string sample;
		// The line is built from the items' own sample values, so a new command is covered as soon
		// as it is in the tree.
		for (const auto *item : command->Items)
			sample += (sample.empty() ? "" : " ") + item->Sample_Value();
		SCOPED_TRACE(sample);
		EXPECT_EQ(Line(sample, true), "");
		EXPECT_EQ(Program->Realized, 1);
		// The number is compared with a fixed total below: 121 ids from 10 to 130, less one, plus
		// two, make 122. A command added to the group needs that total raised.
		checked++;
	}
	// ids 10 to 130 but 95, 285 and 286
	EXPECT_EQ(checked, 122);
	// The samples include setters, so an unchanged edit copy, no connection and no system command
	// show that check mode stops before the effect.
	EXPECT_EQ(First_Difference(before, *Program->Config_Edit), -1);
	EXPECT_EQ(daemon.Connections(), 0);
	EXPECT_TRUE(Runner.Texts().empty());
}

// The web changed channel 4 and the switch's DSCP classes after this session read its copies;
// the session then changes channel 1's description and a port's VLAN. The apply sends the
// daemon's records with only the session's own changes on them, so channel 4 keeps its ring
// (the daemon restarts a ring only for a size that changed), and the screen tells the other
// door's changes apart from the session's (before them).
TEST_F(Config_Commands, An_Apply_Keeps_What_Another_Door_Changed_Since_The_Read_And_Says_So)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	// The daemon's record starts equal to what the session has read and is then changed on its
	// own, which leaves the session's copies out of date.
	ZEM_Config_Record_t daemon_record = *Program->Config_Running;
	// A reference into the daemon's record, so the new size and description below are written
	// there and not to a copy.
	ZEM_Config_Channel_Struct_t &four = daemon_record.Config.Channels[3];
	// The old size is kept for the expected change log line, which prints both values.
	const int ring = four.E1_Buf_Size;
	four.E1_Buf_Size = 12000;
	Fixed_Text_Set(four.Channel_Description, "ring4");
	SW_Config_Struct_t daemon_switch = Fetched_Switch();
	daemon_switch.COS_DSCP[46] = 3;

	// The VLAN is written straight into the switch's edit copy; no command is typed for it. The
	// setter's apply below must pick it up together with the channel description.
	Program->Switch_Edit->Port[1].VID = 77;
	// The apply reads the daemon's present record and switch first and only then writes; these two
	// replies carry the other door's changes.
	daemon.Script(Record_Reply(daemon_record));
	Daemon_Switch(daemon_switch, daemon);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 61
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 58
	// The first answer accepts the code, the second the record that follows on the same
	// connection.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	// Auto apply is switched on only now, when all the replies are in place, so the next setter
	// runs the whole apply.
	Program->Apply_Auto = 1;
	const std::string screen = Line("config set channel 1 description lab1");

	// The order matters: both reads come first, the switch is dealt with by 60, 61 and 58, and the
	// record goes out with 15, followed by 8. ASSERT stops here because the indexes below rely on
	// this list.
	ASSERT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 60, 61, 58, 15, 8}));
	const auto requests = daemon.Requests();
	// The expected record is the daemon's with one description changed. A session that sent its
	// own full copy would put back the old ring size and fail the comparison.
	ZEM_Config_Record_t expected = daemon_record;
	Fixed_Text_Set(expected.Config.Channels[0].Channel_Description, "lab1");
	// The size is checked before the bytes, since memcmp would otherwise read past the end of a
	// short message.
	ASSERT_EQ(requests[5][1].size(), sizeof(expected));
	EXPECT_EQ(std::memcmp(requests[5][1].data(), &expected, sizeof(expected)), 0);
	// The running copy must become the merged record, or the next apply would take the other
	// door's changes for new ones again.
	EXPECT_EQ(std::memcmp(Program->Config_Running.get(), &expected, sizeof(expected)), 0);
	SW_Config_Struct_t exchanged;
	// The switch configuration is handed over as a text file and not in a message, so it is read
	// back from the exchange path.
	ASSERT_TRUE(Switch_Config_Text_Parse(Program->Paths.Switch_Exchange.c_str(), exchanged));
	EXPECT_EQ(exchanged.Port[1].VID, 77);
	EXPECT_EQ(exchanged.COS_DSCP[46], 3);
	EXPECT_EQ(Program->Switch_Running->COS_DSCP[46], 3);

	// The three texts are located first, so that their order on the screen can be compared as well
	// as their presence.
	const std::size_t own = screen.find("Channel[1]: Description \"\"->\"lab1\"\n");
	const std::size_t elsewhere = screen.find("Config: changed elsewhere since read (kept):\n");
	const std::size_t ring_line = screen.find("Channel[4]: E1 Buffer Size " + std::to_string(ring) + "->12000\n");
	// Presence is checked before order: a missing text has the position npos, the largest value,
	// and would satisfy a "less than" on its right side.
	EXPECT_NE(own, std::string::npos) << screen;
	EXPECT_NE(elsewhere, std::string::npos) << screen;
	EXPECT_NE(ring_line, std::string::npos) << screen;
	EXPECT_LT(elsewhere, ring_line) << screen;
	EXPECT_LT(ring_line, own) << screen;
	// The search begins at the session's own line, since channel 4 is rightly named before it,
	// under the changes made elsewhere.
	EXPECT_EQ(screen.find("Channel[4]", own), std::string::npos) << "channel 4 is no change of this session's: " << screen;
	EXPECT_NE(screen.find("Switch: changed elsewhere since read (kept)\n"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("Warning"), std::string::npos) << screen;
}

TEST_F(Config_Commands, A_Setter_With_Auto_Apply_Sends_The_Record_And_Applies_It)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	// The daemon answers with the same record the session has, so nothing counts as changed
	// elsewhere and only the new port is sent.
	daemon.Script(Record_Reply(*Program->Config_Running));
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = sizeof(ZEM_Config_Record_t), .Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	Program->Apply_Auto = 1;
	const std::string screen = Line("config set channel 2 local_port 30000");
	EXPECT_NE(screen.find("Channel[2]"), std::string::npos) << screen;
	// The switch was not fetched in this test, so its requests 60, 61 and 58 are absent: read the
	// record, send it, apply it.
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{5, 15, 8}));
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests[1].size(), 2u);
	// The full size is required before the copy below, which reads that many bytes from the
	// message.
	ASSERT_EQ(requests[1][1].size(), sizeof(ZEM_Config_Record_t));
	ZEM_Config_Record_t sent;
	std::memcpy(&sent, requests[1][1].data(), sizeof sent);
	EXPECT_EQ(sent.Config.Channels[1].Local_Port, 30000);
	// What was sent and what the session now regards as running must be the same record; this is
	// also why no changes are pending afterwards.
	EXPECT_EQ(First_Difference(sent, *Program->Config_Running), -1);
	EXPECT_FALSE(Program->Changes_Pending());
}

// The change log names a changed channel description, which the change record does not cover.
TEST_F(Config_Commands, A_Description_Change_Has_Its_Change_Log_Line)
{
	// No daemon is started here, so the change log line must appear without an answer from one.
	Program->Apply_Auto = 1;
	const std::string screen = Line("config set channel 2 description x");
	EXPECT_NE(screen.find("Channel[2]: Description \"\"->\"x\"\n"), std::string::npos) << screen;
	// Only the addressed channel may be logged.
	EXPECT_EQ(screen.find("Channel[1]"), std::string::npos) << screen;
}

// A record with the views' edge cases spread over it.
void View_Fixture(ZEM_Config_Record_t &r)
{
	Fixed_Text_Set(C(r).Device_Description, "gw-a");
	C(r).Device_Gateway = 0, C(r).Device_Gateway_Force = 0;
	MAC_Str_To_Bytes(C(r).Device_MAC, "02:AB:00:00:00:01"), C(r).Device_MAC_Force = 1;
	C(r).DSCP = 46;
	// Twenty letters exceed the description column's least width of 10, so the table has to grow
	// for this channel.
	Fixed_Text_Set(Ch(r, 2).Channel_Description, "Trunk-to-north-site1");
	// Both loopback bits and E0 with OMC give the cells with two words, "local,remote" and
	// "E0,OMC".
	Ch(r, 3).Master = 1, Ch(r, 3).Loopback = 0x30, Ch(r, 3).Mode_E0 = 1, Ch(r, 3).Mode_OMC = 1;
	// The intervals 1 to 15 are off while 0 and 16 to 31 are on, so the list has a gap to show.
	Ch(r, 3).Remote_IP = IP("10.20.30.40"), r.Ex.Intervals[2] = 0xFFFF0001u;
	// The counterpart to channel 3: disabled, with one loopback bit and AMI, which is shown
	// without E0.
	Ch(r, 4).Enable = 0, Ch(r, 4).Loopback = 0x10, Ch(r, 4).Mode_AMI = 1;
	// 0x09 is ais, 0x01, together with 10e5, 0x08.
	Ch(r, 1).Output = 0x09;
	// control: id 0, mask 0.0.0.0 forced, address 0.0.0.0 forced; tdm: address not forced
	C(r).Control_VLAN_ID = 0, C(r).Control_VLAN_Mask = 0, C(r).Control_VLAN_Mask_Force = 1;
	// Value and force flag are separate, so a forced zero must be told apart from an address that
	// is merely not set.
	C(r).Control_VLAN_IP = 0, C(r).Control_VLAN_IP_Force = 1;
	// The opposite case: an address is present but its force flag is off.
	C(r).TDM_VLAN_ID = 12, C(r).TDM_VLAN_IP = IP("172.17.0.1"), C(r).TDM_VLAN_IP_Force = 0;
	C(r).TDM_VLAN_Gateway = IP("172.17.0.254"), C(r).TDM_VLAN_Gateway_Force = 1;
	MAC_Str_To_Bytes(C(r).TDM_VLAN_MAC, "00:11:22:33:44:55"), C(r).TDM_VLAN_MAC_Force = 1;
	C(r).SYSLOG_Local_Port = 10514, C(r).SYSLOG_Remote_IP = IP("10.9.8.7"), C(r).SYSLOG_Remote_Port = 514;
	// All events go off before a few are switched on; in the other order this loop would wipe them
	// out.
	for (auto &ch : r.Config.Channels)
		Events_All(ch, 0);
	// Channel 1 has every event on and channel 2 just two, so the view shows a full, a partial and
	// an empty channel.
	Events_All(Ch(r, 1), 1);
	Ch(r, 2).Event_LOMF_DOWN_Enable = 1, Ch(r, 2).Event_Slip_Error_Count_Level_Enable = 1;
	// 10 stands for ports 1 and 3, 2 for port 1 alone, so link up and link down differ at port 3.
	C(r).SW_Eth_Event_Link_Up_Enable = 10, C(r).SW_Eth_Event_Link_Down_Enable = 2;
	// The two versions differ, 3 and 2, so a view that printed one in place of the other would not
	// match.
	C(r).SNMP_Enable = 1, C(r).SNMP_Version = 3, C(r).SNMP_Trap_Version = 2;
	Fixed_Text_Set(C(r).SNMP_Read_Community, "public");
	C(r).SNMP_Trap_Destination_IP = IP("10.0.0.77"), C(r).SNMP_Trap_Destination_Port = 10162;
	C(r).Code_Error_Count_Level = 7;
	C(r).NTP_Enable = 1, C(r).NTP_Time_Zone = 0, C(r).NTP_Force_Update_Time = 24;
	Fixed_Text_Set(C(r).NTP_Remote_Server, "pool.ntp.org");
	C(r).FTP_Server_Enable = 1, C(r).SSH_Enable = 0, r.Ex.WEB_Enable = 1;
}

TEST_F(Config_Commands, Views_Print_The_Edit_Copy)
{
	View_Fixture(*Program->Config_Edit);
	// Several lists repeat a word or are out of order, such as "4,1" with mode twice, or "ip,ip"
	// with hostname twice. The stored text fixes how each view treats them.
	const char *lines[] = {
		"config get channel 1,3",
		"config get channel 1-4",
		"config get channel 4,1 loopback,mode,link,local_port,mode",
		"config get channel 2,1 output",
		"config get device",
		"config get device ip,ip,mask,hostname,gateway,mac,dscp,hostname",
		"config get ftp",
		"config get telnet",
		"config get ssh",
		"config get web",
		"config get ntp",
		"config get ntp time_zone,remote_server",
		"config get vlan",
		"config get vlan tdm,control",
		"config get vlan tdm,control mac,vid,mask",
		"config get syslog",
		"config get syslog remote_port,local_port",
		"config get snmp",
		"config get snmp version",
		"config get snmp read community",
		"config get snmp write community",
		"config get snmp trap",
		"config get snmp trap version",
		"config get snmp trap community",
		"config get snmp trap destination ip",
		"config get snmp trap destination port",
		"config get snmp trap inform mode",
		"config get snmp trap inform timeout",
		"config get snmp trap inform retry times",
		"config get snmp channel 1 event e1 code level",
		"config get snmp channel 1 event e1 slip level",
		"config get snmp all events",
		"config get snmp all ethernet,e1 events",
		"config get snmp channel 2,1 event e1 lomf,link",
		"config get snmp ethernet port 3,1 event link",
	};
	const ZEM_Config_Record_t before = *Program->Config_Edit;
	// All views are gathered into one text, each between "> " with its line and a closing "<", so
	// a difference can be traced to its view and missing or extra newlines at an end show up.
	std::string screen;
	for (const char *line : lines)
		screen += std::string("> ") + line + "\n" + Line(line) + "<\n";
	// The stored file depends on the order of the lines above: adding, removing or moving one
	// means changing the file as well.
	EXPECT_EQ(screen, Golden("views.txt"));
	// Printing must not alter the edit copy, which may hold changes that were not applied yet.
	EXPECT_EQ(First_Difference(before, *Program->Config_Edit), -1);
}

} // namespace

// Factory defaults of the configuration record, what a reset keeps, and the
// channel-count rules.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/config_record.h"
#include "common/fixed_text.h"

namespace {

int32_t Ip(const char *text)
{
	return static_cast<int32_t>(inet_addr(text));
}

// One row of a comparison table. Both sides are widened to int64_t so that fields of different
// widths share one loop, and so that a one-byte field prints as a number, not as a character, when
// a check fails.
struct Field_Case {
	const char *name;
	int64_t actual;
	int64_t expected;
};

// The member name is turned into the label shown on failure, so a label cannot drift away from the
// field it was read from.
#define FIELD(record, field, value) \
	Field_Case { #field, static_cast<int64_t>((record).field), static_cast<int64_t>(value) }

TEST(Config_Defaults, Common_Fields_Are_The_Factory_Values)
{
	const ZEM_Config_Record_t r = ZEM_Config_Record_Make(32);
	const ZEM_Config_Common_Struct_t &c = r.Config.Common;
	const Field_Case cases[] = {
		FIELD(c, Device_IP, Ip("192.168.1.100")),
		FIELD(c, Device_Mask, Ip("255.255.255.0")),
		FIELD(c, Device_Gateway, 0),
		FIELD(c, Device_Gateway_Force, 0),
		FIELD(c, Device_MAC_Force, 0),
		FIELD(c, DHCP_Enable, 0),
		FIELD(c, FTP_Server_Enable, 0),
		FIELD(c, Telnet_Server_Enable, 0),
		FIELD(c, VLAN_Enable, 0),
		FIELD(c, SSH_Enable, 1),
		FIELD(c, Control_VLAN_ID, 0),
		FIELD(c, Control_VLAN_IP, Ip("192.168.40.129")),
		FIELD(c, Control_VLAN_IP_Force, 1),
		FIELD(c, Control_VLAN_Mask, 0),
		FIELD(c, Control_VLAN_Mask_Force, 0),
		FIELD(c, Control_VLAN_Gateway, 0),
		FIELD(c, Control_VLAN_Gateway_Force, 1),
		FIELD(c, Control_VLAN_MAC_Force, 1),
		FIELD(c, TDM_VLAN_ID, 100),
		FIELD(c, TDM_VLAN_IP, Ip("192.168.10.129")),
		FIELD(c, TDM_VLAN_IP_Force, 1),
		FIELD(c, TDM_VLAN_Mask, 0),
		FIELD(c, TDM_VLAN_Mask_Force, 0),
		FIELD(c, TDM_VLAN_Gateway, 0),
		FIELD(c, TDM_VLAN_Gateway_Force, 1),
		FIELD(c, TDM_VLAN_MAC_Force, 1),
		FIELD(c, SNMP_Enable, 1),
		FIELD(c, SNMP_Version, 2),
		FIELD(c, SNMP_Trap_Enable, 0),
		FIELD(c, SNMP_Trap_Version, 2),
		FIELD(c, SNMP_Trap_Destination_IP, 0),
		FIELD(c, SNMP_Trap_Destination_Port, 162),
		FIELD(c, SNMP_Trap_Inform_Mode_Enable, 0),
		FIELD(c, SNMP_Trap_Inform_Timeout, 5),
		FIELD(c, SNMP_Trap_Inform_Retry_Times, 3),
		FIELD(c, SYSLOG_Enable, 1),
		FIELD(c, SYSLOG_Local_Port, 30000),
		FIELD(c, SYSLOG_Remote_IP, 0),
		FIELD(c, SYSLOG_Remote_Port, 514),
		FIELD(c, NTP_Enable, 0),
		FIELD(c, NTP_Time_Zone, 0),
		FIELD(c, NTP_Force_Update_Time, 24),
		FIELD(c, SW_Eth_Event_Link_Up_Enable, 0),
		FIELD(c, SW_Eth_Event_Link_Down_Enable, 0),
		FIELD(c, Code_Error_Count_Level, 0),
		FIELD(c, Slip_Error_Count_Level, 0),
		FIELD(c, TDM_VLAN_QOS, 6),
		FIELD(c, DSCP, 0),
		FIELD(r.Ex, WEB_Enable, 1),
	};
	// EXPECT rather than ASSERT, so one run names each wrong field instead of stopping at the
	// first.
	for (const Field_Case &f : cases)
		EXPECT_EQ(f.actual, f.expected) << f.name;

	// The field is held as a reference to the whole array, not as a pointer, so its size stays in
	// the type and its last byte can be indexed. It refers into r, which therefore has to outlive
	// the table.
	struct Text_Case {
		const char *name;
		const char (&field)[ZEM_TEXT_SIZE];
		const char *expected;
	};
	const Text_Case texts[] = {
		{"Device_Description", c.Device_Description, ""},
		{"SNMP_Read_Community", c.SNMP_Read_Community, "tamrek"},
		{"SNMP_Write_Community", c.SNMP_Write_Community, "sondivo"},
		{"SNMP_Trap_Community", c.SNMP_Trap_Community, "tamrek"},
		{"NTP_Remote_Server", c.NTP_Remote_Server, ""},
	};
	for (const Text_Case &t : texts) {
		EXPECT_EQ(Fixed_Text_String(t.field), t.expected) << t.name;
		// A 0 in the last byte guarantees that the text ends inside its field, whatever the bytes
		// before it are.
		EXPECT_EQ(t.field[ZEM_TEXT_SIZE - 1], 0) << t.name;
	}
	// A MAC may contain 0 bytes anywhere, so it is compared over its full length and not as text.
	const uint8_t zero_mac[ZEM_MAC_SIZE] = {};
	EXPECT_EQ(std::memcmp(c.Device_MAC, zero_mac, ZEM_MAC_SIZE), 0);
	EXPECT_EQ(std::memcmp(c.Control_VLAN_MAC, zero_mac, ZEM_MAC_SIZE), 0);
	EXPECT_EQ(std::memcmp(c.TDM_VLAN_MAC, zero_mac, ZEM_MAC_SIZE), 0);
	for (uint32_t mask : r.Ex.Intervals)
		EXPECT_EQ(mask, 0xFFFFFFFFu);
}

// With -channels 4: channels 1..4 enabled with every event switch on, the rest
// off with every event switch off.
TEST(Config_Defaults, Channels_Follow_The_Channel_Count)
{
	// Indexes here start at 0, so a count of 4 switches on Channels[0] to Channels[3].
	const int count = 4;
	const ZEM_Config_Record_t r = ZEM_Config_Record_Make(count);
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n) {
		SCOPED_TRACE("channel " + std::to_string(n));
		const ZEM_Config_Channel_Struct_t &ch = r.Config.Channels[n];
		// Drives Enable and the event switches together: n 3 gives 1, n 4 gives 0. The other
		// fields do not depend on it, so channel 4 is off but still has its own ports, 20008.
		const int on = n < count ? 1 : 0;
		const Field_Case cases[] = {
			FIELD(ch, Enable, on),
			FIELD(ch, Local_Port, 20000 + 2 * n),
			FIELD(ch, Remote_IP, Ip("127.0.0.1")),
			FIELD(ch, Remote_Port, 20000 + 2 * n),
			FIELD(ch, Mode_E0, 0),
			FIELD(ch, Mode_AMI, 0),
			FIELD(ch, Mode_OMC, 0),
			FIELD(ch, Event_Link_UP_Enable, on),
			FIELD(ch, Event_Link_DOWN_Enable, on),
			FIELD(ch, Event_LOS_UP_Enable, on),
			FIELD(ch, Event_LOS_DOWN_Enable, on),
			FIELD(ch, Event_AIS_UP_Enable, on),
			FIELD(ch, Event_AIS_DOWN_Enable, on),
			FIELD(ch, Event_LOF_UP_Enable, on),
			FIELD(ch, Event_LOF_DOWN_Enable, on),
			FIELD(ch, Event_LOMF_UP_Enable, on),
			FIELD(ch, Event_LOMF_DOWN_Enable, on),
			FIELD(ch, Event_RAI_UP_Enable, on),
			FIELD(ch, Event_RAI_DOWN_Enable, on),
			FIELD(ch, Event_MRAI_UP_Enable, on),
			FIELD(ch, Event_MRAI_DOWN_Enable, on),
			FIELD(ch, Event_10E3_UP_Enable, on),
			FIELD(ch, Event_10E3_DOWN_Enable, on),
			FIELD(ch, Event_Code_Error_Count_Level_Enable, on),
			FIELD(ch, Event_Slip_Error_Count_Level_Enable, on),
			FIELD(ch, Master, 1),
			FIELD(ch, OMC_Code_IN, 0),
			FIELD(ch, OMC_Code_OUT, 0),
			FIELD(ch, Reset_Mode, 255),
			FIELD(ch, E1_Buf_Size, 4000),
			FIELD(ch, Loopback, 0),
			FIELD(ch, Output, 0),
		};
		for (const Field_Case &f : cases)
			EXPECT_EQ(f.actual, f.expected) << f.name;
		// Comparing the whole field is stricter than comparing text: it also finds bytes left
		// behind after the first 0.
		const char zero_text[ZEM_TEXT_SIZE] = {};
		EXPECT_EQ(std::memcmp(ch.Channel_Description, zero_text, ZEM_TEXT_SIZE), 0);
	}
	// The last channel's ports as plain literals, 20000 + 2 * 31, so this check does not share the
	// formula used in the table.
	EXPECT_EQ(r.Config.Channels[31].Local_Port, 20062);
	EXPECT_EQ(r.Config.Channels[31].Remote_Port, 20062);
}

// The looped-back marker is the bytes 127, 0, 0, 1 in memory, whatever the host.
TEST(Config_Defaults, Addresses_Are_In_Network_Order_In_Memory)
{
	const ZEM_Config_Record_t r = ZEM_Config_Record_Make(32);
	// The bytes are written out instead of going through Ip(), so the stored order is checked
	// independently of inet_addr.
	const uint8_t loop[4] = {127, 0, 0, 1};
	EXPECT_EQ(std::memcmp(&r.Config.Channels[0].Remote_IP, loop, 4), 0);
	const uint8_t device[4] = {192, 168, 1, 100};
	EXPECT_EQ(std::memcmp(&r.Config.Common.Device_IP, device, 4), 0);
}

// Everything the defaults set, plus what a reset keeps, copied from the old record.
void Copy_Kept(ZEM_Config_Record_t &to, const ZEM_Config_Record_t &from, int count)
{
	ZEM_Config_Common_Struct_t &c = to.Config.Common;
	const ZEM_Config_Common_Struct_t &o = from.Config.Common;
	// The MAC travels with its Force flag; a reset that kept one without the other would fail the
	// comparison made with this record.
	std::memcpy(c.Device_MAC, o.Device_MAC, sizeof(c.Device_MAC));
	c.Device_MAC_Force = o.Device_MAC_Force;
	std::memcpy(c.Device_Description, o.Device_Description, sizeof(c.Device_Description));
	c.DSCP = o.DSCP;
	// A reset does not write the padding. It has to be copied because the caller compares whole
	// records byte by byte, and one differing padding byte would fail.
	std::memcpy(c.Padding_57, o.Padding_57, sizeof(c.Padding_57));
	std::memcpy(c.Padding_69, o.Padding_69, sizeof(c.Padding_69));
	std::memcpy(c.Padding_77, o.Padding_77, sizeof(c.Padding_77));
	std::memcpy(c.Padding_101, o.Padding_101, sizeof(c.Padding_101));
	std::memcpy(c.Padding_109, o.Padding_109, sizeof(c.Padding_109));
	std::memcpy(c.Padding_257, o.Padding_257, sizeof(c.Padding_257));
	std::memcpy(c.Padding_305, o.Padding_305, sizeof(c.Padding_305));
	std::memcpy(c.Padding_318, o.Padding_318, sizeof(c.Padding_318));
	std::memcpy(c.Padding_333, o.Padding_333, sizeof(c.Padding_333));
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n) {
		ZEM_Config_Channel_Struct_t &ch = to.Config.Channels[n];
		const ZEM_Config_Channel_Struct_t &och = from.Config.Channels[n];
		ch.Loopback = och.Loopback;
		// Output is split: the low four bits take the default already in the target, the high four
		// come from the old record. With a default of 0 and an old value of 0x5A the result is
		// 0x50. The target must therefore hold the defaults before this runs.
		ch.Output = (ch.Output & 0x0F) | (och.Output & 0xF0);
		std::memcpy(ch.Padding_1, och.Padding_1, sizeof(ch.Padding_1));
		std::memcpy(ch.Padding_82, och.Padding_82, sizeof(ch.Padding_82));
		// Channels past the count keep their old event switches, whereas a new record has them 0.
		// The switches are copied as one run of bytes starting at Event_Link_UP_Enable, so they
		// must stay adjacent and in number match ZEM_CONFIG_CHANNEL_EVENTS. With a count of 32
		// nothing is copied here.
		if (n >= count)
			std::memcpy(&ch.Event_Link_UP_Enable, &och.Event_Link_UP_Enable,
				    ZEM_CONFIG_CHANNEL_EVENTS);
	}
	std::memcpy(to.Ex.Padding_1, from.Ex.Padding_1, sizeof(to.Ex.Padding_1));
}

// Compares a reset of a filled record with a new record onto which Copy_Kept has put the surviving
// parts. A field added to the record must be set by the defaults or listed in Copy_Kept, otherwise
// this test fails.
TEST(Config_Defaults, Reset_Without_Clear_Keeps_Only_What_A_Reset_Keeps)
{
	for (int count : {1, 4, 32}) {
		SCOPED_TRACE("count " + std::to_string(count));
		// Each fill exposes what another hides. An unwritten field whose default is 0 passes under
		// 0x00, and an unwritten Reset_Mode (255) or interval mask passes under 0xFF; 0x5A catches
		// both.
		for (uint8_t fill : {0x00, 0x5A, 0xFF}) {
			ZEM_Config_Record_t old;
			std::memset(&old, fill, sizeof(old));
			ZEM_Config_Record_t reset = old;
			ZEM_Config_Set_Defaults_No_Clear(reset, count);

			// Defaults first, kept parts second: the other way round the new record would
			// overwrite what was copied.
			ZEM_Config_Record_t expected = ZEM_Config_Record_Make(count);
			Copy_Kept(expected, old, count);
			EXPECT_EQ(std::memcmp(&reset, &expected, sizeof(reset)), 0) << int(fill);
		}
	}
}

// The case from the field: MAC, description, DSCP and a loopback survive a
// reset; a new record has them all 0.
TEST(Config_Defaults, Reset_Keeps_Mac_Description_Dscp_And_Loopback)
{
	ZEM_Config_Record_t r = ZEM_Config_Record_Make(32);
	const uint8_t mac[ZEM_MAC_SIZE] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
	std::memcpy(r.Config.Common.Device_MAC, mac, sizeof(mac));
	Fixed_Text_Set(r.Config.Common.Device_Description, "rack 7");
	r.Config.Common.DSCP = 46;
	r.Config.Channels[2].Loopback = ZEM_LOOPBACK_LOCAL;
	// Both halves are non-zero so that the split shows: after the reset the 5 is back to its
	// default 0 and the A remains, giving 0xA0.
	r.Config.Channels[2].Output = 0xA5;
	// From here on the values set are ones the reset must replace: the address, the channel's text
	// and the interval mask.
	r.Config.Common.Device_IP = Ip("10.0.0.1");
	Fixed_Text_Set(r.Config.Channels[2].Channel_Description, "trunk");
	r.Ex.Intervals[2] = ZEM_CONFIG_INTERVALS_REQUIRED;

	ZEM_Config_Set_Defaults_No_Clear(r, 32);
	EXPECT_EQ(std::memcmp(r.Config.Common.Device_MAC, mac, sizeof(mac)), 0);
	EXPECT_EQ(Fixed_Text_String(r.Config.Common.Device_Description), "rack 7");
	EXPECT_EQ(r.Config.Common.DSCP, 46);
	EXPECT_EQ(r.Config.Channels[2].Loopback, ZEM_LOOPBACK_LOCAL);
	EXPECT_EQ(r.Config.Channels[2].Output, 0xA0);
	EXPECT_EQ(r.Config.Common.Device_IP, Ip("192.168.1.100"));
	EXPECT_EQ(Fixed_Text_String(r.Config.Channels[2].Channel_Description), "");
	EXPECT_EQ(r.Ex.Intervals[2], 0xFFFFFFFFu);

	// Runs on the record that still holds the kept MAC, text, DSCP and loopback, so the zeros
	// checked below can only come from the full clear.
	ZEM_Config_Set_Defaults(r, 32);
	const uint8_t zero_mac[ZEM_MAC_SIZE] = {};
	EXPECT_EQ(std::memcmp(r.Config.Common.Device_MAC, zero_mac, sizeof(zero_mac)), 0);
	EXPECT_EQ(Fixed_Text_String(r.Config.Common.Device_Description), "");
	EXPECT_EQ(r.Config.Common.DSCP, 0);
	EXPECT_EQ(r.Config.Channels[2].Loopback, 0);
	EXPECT_EQ(r.Config.Channels[2].Output, 0);
}

TEST(Config_Defaults, Set_Defaults_Clears_Every_Byte_It_Does_Not_Set)
{
	ZEM_Config_Record_t dirty;
	// A non-zero fill makes a byte that was never written visible in the comparison.
	std::memset(&dirty, 0xA5, sizeof(dirty));
	ZEM_Config_Set_Defaults(dirty, 4);
	const ZEM_Config_Record_t clean = ZEM_Config_Record_Make(4);
	EXPECT_EQ(std::memcmp(&dirty, &clean, sizeof(dirty)), 0);
	// Equality with another record does not say what the value is, so padding and a channel beyond
	// the count of 4 are also checked to be exactly 0.
	EXPECT_EQ(dirty.Config.Common.Padding_57[0], 0);
	EXPECT_EQ(dirty.Ex.Padding_1[2], 0);
	EXPECT_EQ(dirty.Config.Channels[10].Event_Link_UP_Enable, 0);
}

// A count of 0 or below, or above 32, leaves all channels enabled instead of disabling them. A
// count of 32 changes nothing either, since no channel lies beyond it; a count of 4 disables
// indexes 4 to 31.
TEST(Config_Defaults, Channels_Disable_From_Only_Counts_1_To_31)
{
	struct Disable_Case {
		int n;
		int first_disabled;	// ZEM_CHANNELS_MAX: nothing changes
	};
	const Disable_Case cases[] = {
		{-1, 32}, {0, 32}, {1, 1}, {2, 2}, {4, 4}, {31, 31}, {32, 32}, {33, 32},
	};
	for (const Disable_Case &c : cases) {
		// Needs a fresh record per case, because channels disabled by one case would still be off
		// in the next.
		ZEM_Config_Record_t r = ZEM_Config_Record_Make(32);
		ZEM_Config_Channels_Disable_From(r, c.n);
		for (int i = 0; i < ZEM_CHANNELS_MAX; ++i)
			EXPECT_EQ(r.Config.Channels[i].Enable, i < c.first_disabled ? 1 : 0)
				<< "n " << c.n << " channel " << i;
		// Only Enable changes: the event switches stay as they were.
		EXPECT_EQ(r.Config.Channels[31].Event_Link_UP_Enable, 1) << c.n;
	}
}

// Each structure is filled with 0xFF before its init call, so a byte the call skips cannot pass as
// zero.
TEST(Record_Init, State_Statistics_And_Packet_Statistics_Start_Zero)
{
	ZEM_State_Record_t state;
	std::memset(&state, 0xFF, sizeof(state));
	ZEM_State_Init(state);
	const ZEM_State_Record_t zero_state{};
	EXPECT_EQ(std::memcmp(&state, &zero_state, sizeof(state)), 0);
	EXPECT_EQ(state.Ex.Intervals[0], 0u);

	ZEM_Statistic_Struct_t stat;
	std::memset(&stat, 0xFF, sizeof(stat));
	ZEM_Statistic_Init(stat);
	const ZEM_Statistic_Struct_t zero_stat{};
	EXPECT_EQ(std::memcmp(&stat, &zero_stat, sizeof(stat)), 0);

	ZEM_Packets_Statistic_Struct_t packets;
	std::memset(&packets, 0xFF, sizeof(packets));
	ZEM_Packets_Statistic_Init(packets);
	EXPECT_EQ(packets.Count, 8);
	EXPECT_EQ(packets.Reads, 0);
	// Count is the one member that does not start at 0, so it is set in the expected copy before
	// the whole structures are compared.
	ZEM_Packets_Statistic_Struct_t expected{};
	expected.Count = 8;
	EXPECT_EQ(std::memcmp(&packets, &expected, sizeof(packets)), 0);
}

} // namespace

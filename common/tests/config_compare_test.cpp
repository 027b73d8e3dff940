/*
 * Runs the configuration compare over a table of small edits and checks exactly which change flags
 * come out. Each case builds an old record, copies it, edits the copy, and states the flags it
 * expects; the shared test body compares both flag sets whole, so a flag too many fails as surely
 * as a missing one. Separate tests pin the printed DHCP line, the result for a missing record, and
 * the range checks of the per-channel getters.
 */
#include "common/config_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

namespace {

using Record_Edit = std::function<void(ZEM_Config_Record_t &)>;
using Changes_Edit = std::function<void(ZEM_Config_Changes_t &)>;

// One row of the table. New works on a copy made after Old has run, so Old sets up a state common
// to both records and New alone makes the difference. Count is handed to the compare as its
// channel count.
struct Compare_Case {
	const char *Name;
	int Count;
	Record_Edit Old;    // applied to the old record
	Record_Edit New;    // applied to the new record
	Changes_Edit Expect; // the flags that must be set; all others 0
};

ZEM_Config_Common_Struct_t &C(ZEM_Config_Record_t &r)
{
	return r.Config.Common;
}

ZEM_Config_Channel_Struct_t &Ch(ZEM_Config_Record_t &r, int i)
{
	return r.Config.Channels[i];
}

// Marks the half-open range from..to and the summary flag Channels with it: 5, 6 marks channel 5
// alone. Flags already set stay set, so a case can combine it with others.
void Mark_Channels(ZEM_Config_Changes_t &c, int from, int to)
{
	c.Channels = 1;
	for (int i = from; i < to; i++)
		c.Channel[i] = 1;
}

void Nothing(ZEM_Config_Record_t &) {}

// GoogleTest finds this overload by the argument's type and shows the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const Compare_Case &c, std::ostream *os)
{
	*os << c.Name;
}

// Lists the offsets of the nonzero bytes, so a failed comparison shows which flags differ. With
// bytes 0 and 3 set it gives "0 3 ". The values themselves are lost: 1 and 0xFF look the same
// here.
std::string Flags_Text(const ZEM_Config_Changes_t &c)
{
	std::string text;
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&c);
	for (std::size_t i = 0; i < sizeof(c); i++)
		if (bytes[i])
			text += std::to_string(i) + " ";
	return text;
}

class Config_Compare : public testing::TestWithParam<Compare_Case> {};

TEST_P(Config_Compare, RaisesExactlyTheFlagsOfTheChange)
{
	const Compare_Case &t = GetParam();
	// The cases lean on the values this record starts with. An edit that assigns a constant is a
	// change only if the record held something else: the Services case sets SSH_Enable to 0 and
	// expects a flag, so it must start nonzero.
	ZEM_Config_Record_t old_record = ZEM_Config_Record_Make(8);
	t.Old(old_record);
	ZEM_Config_Record_t new_record = old_record;
	t.New(new_record);
	ZEM_Config_Changes_t expect{};
	t.Expect(expect);

	ZEM_Config_Changes_t changes;
	// Starts with every byte set, so a flag that the compare neither clears nor writes shows up as
	// one too many.
	std::memset(&changes, 0xFF, sizeof(changes));
	// Captured only to keep the compare's messages out of the test's output; the text is not
	// checked here.
	testing::internal::CaptureStdout();
	const bool any = ZEM_Config_Compare(&changes, &new_record, &old_record, t.Count);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Flags_Text(changes), Flags_Text(expect));
	const ZEM_Config_Changes_t none{};
	// The return value must say whether any flag is expected at all, so a case that expects none
	// also demands false.
	EXPECT_EQ(any, std::memcmp(&expect, &none, sizeof(none)) != 0);
}

// Network settings such as the address, mask or VLAN switch mark every compared channel:
// DeviceIPMarksAllCompared has a count of 4 and expects channels 0 to 3. Disabling channel 2 marks
// 2 to 7, itself and the later ones. A new Remote_IP on channel 5 does the same from 5 on if the
// channel is enabled, but marks only channel 5, without Network, if it is disabled. The AsFlag
// cases go from one nonzero value to another and expect no change, whereas SYSLOG_Enable is
// compared by value, so 1 to 2 counts.
const Compare_Case Cases[] = {
	{"Equal", 8, Nothing, Nothing, [](auto &) {}},
	{"DeviceIPMarksAllCompared", 4, Nothing, [](auto &r) { C(r).Device_IP ^= 1; },
	 [](auto &c) { c.Device_IP = c.Network = 1; Mark_Channels(c, 0, 4); }},
	{"DeviceMask", 8, Nothing, [](auto &r) { C(r).Device_Mask = 0; },
	 [](auto &c) { c.Device_Mask = c.Network = 1; Mark_Channels(c, 0, 8); }},
	{"GatewayForceAsFlag", 8, [](auto &r) { C(r).Device_Gateway_Force = 1; },
	 [](auto &r) { C(r).Device_Gateway_Force = 2; }, [](auto &) {}},
	{"GatewayForce", 8, Nothing, [](auto &r) { C(r).Device_Gateway_Force = 1; },
	 [](auto &c) { c.Device_Gateway_Force = c.Network = 1; Mark_Channels(c, 0, 8); }},
	{"DeviceMACOnlyItself", 8, Nothing, [](auto &r) { C(r).Device_MAC[5] = 9; },
	 [](auto &c) { c.Device_MAC = 1; }},
	{"DeviceMACForce", 8, Nothing, [](auto &r) { C(r).Device_MAC_Force = 1; },
	 [](auto &c) { c.Device_MAC_Force = 1; }},
	{"Services", 8, Nothing,
	 [](auto &r) { C(r).FTP_Server_Enable = 1; C(r).Telnet_Server_Enable = 1; C(r).SSH_Enable = 0; },
	 [](auto &c) { c.FTP_Server_Enable = c.Telnet_Server_Enable = c.SSH_Enable = 1; }},
	{"Description", 8, Nothing, [](auto &r) { std::strcpy(C(r).Device_Description, "gw"); },
	 [](auto &c) { c.Device_Description = 1; }},
	{"DescriptionBytesAfterZeroIgnored", 8, Nothing,
	 [](auto &r) { C(r).Device_Description[20] = 'x'; }, [](auto &) {}},
	{"VLANEnable", 8, Nothing, [](auto &r) { C(r).VLAN_Enable = 1; },
	 [](auto &c) { c.Network = 1; Mark_Channels(c, 0, 8); }},
	{"VLANFieldsIgnoredWhenOff", 8, Nothing,
	 [](auto &r) { C(r).TDM_VLAN_ID = 7; C(r).Control_VLAN_IP ^= 1; C(r).TDM_VLAN_QOS = 5; },
	 [](auto &) {}},
	{"VLANOffInNewOnInOldCountsOnlyTheSwitch", 8,
	 [](auto &r) { C(r).VLAN_Enable = 1; C(r).TDM_VLAN_ID = 100; },
	 [](auto &r) { C(r).VLAN_Enable = 0; C(r).TDM_VLAN_ID = 5; },
	 [](auto &c) { c.Network = 1; Mark_Channels(c, 0, 8); }},
	{"TDMVLANWhenOn", 8, [](auto &r) { C(r).VLAN_Enable = 1; },
	 [](auto &r) { C(r).TDM_VLAN_ID += 1; },
	 [](auto &c) { c.Network = 1; Mark_Channels(c, 0, 8); }},
	{"ControlVLANMACWhenOn", 8, [](auto &r) { C(r).VLAN_Enable = 1; },
	 [](auto &r) { C(r).Control_VLAN_MAC[0] = 2; },
	 [](auto &c) { c.Network = 1; Mark_Channels(c, 0, 8); }},
	{"SNMPCommunity", 8, Nothing, [](auto &r) { std::strcpy(C(r).SNMP_Read_Community, "x"); },
	 [](auto &c) { c.SNMP = 1; }},
	{"SNMPEnableAsFlag", 8, [](auto &r) { C(r).SNMP_Enable = 1; },
	 [](auto &r) { C(r).SNMP_Enable = 5; }, [](auto &) {}},
	{"SNMPInformRetry", 8, Nothing, [](auto &r) { C(r).SNMP_Trap_Inform_Retry_Times = 9; },
	 [](auto &c) { c.SNMP = 1; }},
	{"ChannelEventInRange", 8, Nothing, [](auto &r) { Ch(r, 7).Event_RAI_UP_Enable = 0; },
	 [](auto &c) { c.SNMP_Events = 1; }},
	{"ChannelEventBeyondCount", 4, Nothing, [](auto &r) { Ch(r, 7).Event_RAI_UP_Enable = 0; },
	 [](auto &) {}},
	{"SlipLevel", 8, Nothing, [](auto &r) { C(r).Slip_Error_Count_Level = 3; },
	 [](auto &c) { c.SNMP_Events = 1; }},
	{"EthLinkEventMask", 8, Nothing, [](auto &r) { C(r).SW_Eth_Event_Link_Up_Enable = 4; },
	 [](auto &c) { c.SNMP_Events = 1; }},
	{"SyslogEnableRawByte", 8, [](auto &r) { C(r).SYSLOG_Enable = 1; },
	 [](auto &r) { C(r).SYSLOG_Enable = 2; }, [](auto &c) { c.SYSLOG = 1; }},
	{"NTPServer", 8, Nothing, [](auto &r) { std::strcpy(C(r).NTP_Remote_Server, "pool"); },
	 [](auto &c) { c.NTP = 1; }},
	{"NTPTimeZone", 8, Nothing, [](auto &r) { C(r).NTP_Time_Zone = 2; },
	 [](auto &c) { c.NTP = 1; }},
	{"WebEnable", 8, Nothing, [](auto &r) { r.Ex.WEB_Enable = !r.Ex.WEB_Enable; },
	 [](auto &c) { c.WEB_Enable = 1; }},
	{"DSCP", 8, Nothing, [](auto &r) { C(r).DSCP = 46; }, [](auto &c) { c.DSCP = 1; }},
	{"ChannelEnableMarksItselfAndLater", 8, Nothing, [](auto &r) { Ch(r, 2).Enable = 0; },
	 [](auto &c) { c.Network = 1; Mark_Channels(c, 2, 8); }},
	{"RemoteIPOfEnabledChannel", 8, Nothing, [](auto &r) { Ch(r, 5).Remote_IP ^= 1; },
	 [](auto &c) { c.Network = 1; Mark_Channels(c, 5, 8); }},
	{"RemoteIPOfDisabledChannel", 8, [](auto &r) { Ch(r, 5).Enable = 0; },
	 [](auto &r) { Ch(r, 5).Remote_IP ^= 1; }, [](auto &c) { Mark_Channels(c, 5, 6); }},
	{"Ports", 8, Nothing, [](auto &r) { Ch(r, 1).Local_Port++; Ch(r, 3).Remote_Port++; },
	 [](auto &c) { c.Channels = c.Channel[1] = c.Channel[3] = 1; }},
	{"PerChannelMembers", 8, Nothing,
	 [](auto &r) {
		 // A different member is changed in each channel, so a flag raised in the wrong array or
		 // at the wrong index cannot be hidden by another edit. The XORs and negations make a
		 // difference whatever the starting value.
		 Ch(r, 0).Master = !Ch(r, 0).Master;
		 Ch(r, 1).OMC_Code_IN ^= 3;
		 Ch(r, 2).OMC_Code_OUT ^= 3;
		 Ch(r, 3).Reset_Mode ^= 4;
		 Ch(r, 4).E1_Buf_Size += 2;
		 // The intervals live in the record's Ex part, outside the channel structs, but are
		 // indexed by the same channel number.
		 r.Ex.Intervals[5] = 0x00010001;
		 Ch(r, 6).Output ^= 2;
	 },
	 [](auto &c) {
		 c.Master[0] = c.OMC_Code_IN[1] = c.OMC_Code_OUT[2] = c.Reset_Mode[3] = 1;
		 c.E1_Buf_Size[4] = c.Intervals[5] = c.Output[6] = 1;
		 // Each of these edits also marks its own channel, 0 to 6. Channel 7 is untouched and must
		 // stay clear, and so must Network.
		 Mark_Channels(c, 0, 7);
	 }},
	{"NotCompared", 8, Nothing,
	 [](auto &r) {
		 // Real differences that must raise nothing. Making the compare look at one of these
		 // members means changing this case as well.
		 Ch(r, 2).Mode_AMI ^= 1;
		 Ch(r, 2).Mode_E0 ^= 1;
		 Ch(r, 2).Mode_OMC ^= 1;
		 Ch(r, 2).Loopback ^= 0x10;
		 std::strcpy(Ch(r, 2).Channel_Description, "x");
	 },
	 [](auto &) {}},
	{"ChannelsBeyondCountIgnored", 4, Nothing,
	 [](auto &r) { Ch(r, 4).Enable = 1; Ch(r, 6).Master ^= 1; }, [](auto &) {}},
	{"CountZeroComparesAll", 0, Nothing, [](auto &r) { Ch(r, 31).Output ^= 1; },
	 [](auto &c) { c.Output[31] = 1; Mark_Channels(c, 31, 32); }},
	{"CountAboveThirtyTwoComparesAll", 40, Nothing, [](auto &r) { Ch(r, 31).Master = !Ch(r, 31).Master; },
	 [](auto &c) { c.Master[31] = 1; Mark_Channels(c, 31, 32); }},
};

// The names become part of the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Changes, Config_Compare, testing::ValuesIn(Cases),
			 [](const auto &info) { return std::string(info.param.Name); });

TEST(Config_Compare_Print, DHCPLineShowsOldThenNew)
{
	ZEM_Config_Record_t old_record = ZEM_Config_Record_Make(8);
	ZEM_Config_Record_t new_record = old_record;
	new_record.Config.Common.DHCP_Enable = 1;
	ZEM_Config_Changes_t changes;
	testing::internal::CaptureStdout();
	EXPECT_TRUE(ZEM_Config_Compare(&changes, &new_record, &old_record, 8));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Compare] DHCP Changed (no->yes)\n");
	EXPECT_EQ(changes.DHCP_Enable, 1);
	// Switching DHCP, unlike changing the address, marks no channel.
	EXPECT_EQ(changes.Channels, 0);

	testing::internal::CaptureStdout();
	// The changes still hold the DHCP flag from the call above; the result must come from the two
	// records, not from what was left there.
	EXPECT_FALSE(ZEM_Config_Compare(&changes, &old_record, &old_record, 8));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Config_Compare_Print, MissingRecordClearsAndFails)
{
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(8);
	ZEM_Config_Changes_t changes;
	// Filled with ones so that the zeros checked below can only come from the failing call.
	std::memset(&changes, 1, sizeof(changes));
	EXPECT_FALSE(ZEM_Config_Compare(&changes, &record, nullptr, 8));
	const ZEM_Config_Changes_t none{};
	EXPECT_EQ(std::memcmp(&changes, &none, sizeof(none)), 0);
}

TEST(Config_Changes_Get, ReadsOnlyChannelsBelowTheCount)
{
	ZEM_Config_Changes_t changes;
	// Every flag reads 1 now, so a 0 from a getter in the loop comes from its range check and not
	// from the data.
	std::memset(&changes, 1, sizeof(changes));
	using Getter = uint8_t (*)(const ZEM_Config_Changes_t *, int, int);
	for (Getter get : {ZEM_Config_Changes_Channel_Get, ZEM_Config_Changes_Master_Get,
			   ZEM_Config_Changes_OMC_Code_IN_Get, ZEM_Config_Changes_OMC_Code_OUT_Get,
			   ZEM_Config_Changes_Reset_Mode_Get, ZEM_Config_Changes_E1_Buf_Size_Get,
			   ZEM_Config_Changes_Intervals_Get, ZEM_Config_Changes_Output_Get}) {
		// The arguments are the index and the count. Index 31 of 32 is the last valid one and 4 of
		// 4 is just past the end; 32 is refused even with a count of 40, and so is a negative
		// index.
		EXPECT_EQ(get(&changes, 0, 1), 1);
		EXPECT_EQ(get(&changes, 31, 32), 1);
		EXPECT_EQ(get(&changes, 4, 4), 0);
		EXPECT_EQ(get(&changes, 32, 40), 0);
		EXPECT_EQ(get(&changes, -1, 32), 0);
	}
	// With one flag cleared, a valid index must give 0, which shows that the getter reads the
	// stored flag and does not merely check the range.
	changes.Master[3] = 0;
	EXPECT_EQ(ZEM_Config_Changes_Master_Get(&changes, 3, 8), 0);
	changes.Intervals[3] = 0;
	EXPECT_EQ(ZEM_Config_Changes_Intervals_Get(&changes, 3, 8), 0);
}

} // namespace

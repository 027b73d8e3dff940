// Each driver method sends its request code with an argument of the size the request table
// gives, and reads back what the driver returns; the composite sequences issue their
// requests in order.

#include <functional>

#include "common/zem_client.h"

#include "hardware/tests/driver_test_support.h"

namespace {

// One row per method: the call, the request code it must end with and the bytes that must lead its
// argument. Name becomes part of the test name, so it has to be unique and free of spaces.
struct Method_Case {
	const char *Name;
	// Methods that return nothing are wrapped in a lambda that returns true, so one check fits
	// every row.
	std::function<bool(Test_Driver_t &)> Call;
	unsigned Code;
	std::vector<uint8_t> Argument; // expected leading bytes of the argument
};

// Driver_Test already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class Method_Request_Test : public Driver_Test, public ::testing::WithParamInterface<Method_Case> {};

TEST_P(Method_Request_Test, SendsItsCodeWithATableSizedArgument)
{
	const Method_Case &c = GetParam();
	EXPECT_TRUE(c.Call(Driver));
	ASSERT_FALSE(Fake.Requests.empty());
	// The last request is the one judged, so a method may send others before it.
	const Fake_KELTO_Device_t::Request_t &r = Fake.Requests.back();
	EXPECT_EQ(r.Code, c.Code);
	// The expected size comes from the request table, so a method whose argument drifts from the
	// table fails even when its leading bytes are right.
	const kelto_ioctl_request *entry = kelto_ioctl_request_find(c.Code);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(r.Argument.size(), entry->size);
	// Guards the slice below, which would run past the end of a shorter argument.
	ASSERT_GE(r.Argument.size(), c.Argument.size());
	EXPECT_EQ(std::vector<uint8_t>(r.Argument.begin(), r.Argument.begin() + c.Argument.size()), c.Argument);
	// Only the netpoll codes 400001 to 400004 are sent with a null pointer; a request the table
	// marks as NONE outside that range still passes a buffer.
	EXPECT_EQ(r.Null_Argument, entry->dir == KELTO_IOCTL_DIR_NONE && c.Code >= 400001 && c.Code <= 400004);
}

const uint8_t Test_MAC[6] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

INSTANTIATE_TEST_SUITE_P(
	Methods, Method_Request_Test,
	::testing::Values(
		Method_Case{"DF_Set", [](Test_Driver_t &d) { return d.ZEM_DF_Set(-300); }, 177, Ints({-300})},
		Method_Case{"DSCP_Set", [](Test_Driver_t &d) { return d.DSCP_Set(46); }, 195, Ints({46})},
		Method_Case{"Packet_Short_Set", [](Test_Driver_t &d) { return d.Packet_Short_Set(1); }, 201, Ints({1})},
		Method_Case{"E1_Link_Set", [](Test_Driver_t &d) { d.E1_Link_Set(5, 0); return true; }, 159,
			    Ints({5, 0})},
		Method_Case{"E1_Master_Set", [](Test_Driver_t &d) { return d.E1_Master_Set(3, 7); }, 158, Ints({3, 1})},
		Method_Case{"OMC_Code_IN_Set", [](Test_Driver_t &d) { return d.OMC_Code_IN_Set(2, 1); }, 161,
			    Ints({2, 1})},
		Method_Case{"OMC_Code_OUT_Set", [](Test_Driver_t &d) { return d.OMC_Code_OUT_Set(6, 0); }, 163,
			    Ints({6, 0})},
		Method_Case{"E1_Mask_Set", [](Test_Driver_t &d) { return d.E1_Mask_Set(4, 1); }, 164, Ints({4, 1})},
		Method_Case{"Channel_Reset_Mode_Set", [](Test_Driver_t &d) { return d.Channel_Reset_Mode_Set(6, 0x24); },
			    167, Ints({6, 0x24})},
		Method_Case{"Channel_E1_Buf_Size_Set",
			    [](Test_Driver_t &d) { return d.Channel_E1_Buf_Size_Set(1, 6000); }, 170, Ints({1, 6000})},
		Method_Case{"Channel_Loopback_Mode_Set",
			    [](Test_Driver_t &d) { return d.Channel_Loopback_Mode_Set(0, 8); }, 179, Ints({0, 8})},
		Method_Case{"Channel_Intervals_Enable_Set",
			    [](Test_Driver_t &d) { return d.Channel_Intervals_Enable_Set(31, 0xFFFFFFFFu); }, 197,
			    Ints({31, -1})},
		Method_Case{"E1_Channel_Max_Set", [](Test_Driver_t &d) { return d.E1_Channel_Max_Set(8, false); }, 126,
			    Ints({8})},
		Method_Case{"E1_E1_Loopback_Set", [](Test_Driver_t &d) { return d.E1_E1_Loopback_Set(50, false); },
			    121, Ints({50})},
		Method_Case{"E1_Statistics_Errors_Clear",
			    [](Test_Driver_t &d) { return d.E1_Statistics_Errors_Clear(static_cast<int>(0x80000000u)); },
			    168, Ints({static_cast<int32_t>(0x80000000u)})},
		Method_Case{"Packet_Statistics_Channel_Clear",
			    [](Test_Driver_t &d) { return d.ZEM_Drv_Packet_Statistics_Channel_Clear(3); }, 190,
			    Ints({3})},
		Method_Case{"Packet_Test_Set", [](Test_Driver_t &d) { d.Packet_Test_Set(187, 2, 5); return true; }, 187,
			    Ints({2, 5})},
		Method_Case{"E1_Init_Clear", [](Test_Driver_t &d) { return d.E1_Init_Clear(false); }, 136, {}},
		Method_Case{"E1_RAW_Loopback_Set", [](Test_Driver_t &d) { return d.E1_RAW_Loopback_Set(false); }, 118,
			    {}},
		Method_Case{"E1_RAW_Loopback_UnSet", [](Test_Driver_t &d) { return d.E1_RAW_Loopback_UnSet(false); },
			    119, {}},
		Method_Case{"E1_Errors_Clear_Channel",
			    [](Test_Driver_t &d) { return d.E1_Errors_Clear_Channel(31, false); }, 168,
			    Ints({static_cast<int32_t>(0x80000000u)})},
		Method_Case{"Local_IP", [](Test_Driver_t &d) { return d.Internal_ioctl_Pair(100003, 0, 0x0101A8C0); },
			    100003, Ints({0, 0x0101A8C0})},
		Method_Case{"Local_MAC", [](Test_Driver_t &d) { return d.Internal_ioctl_MAC(100002, 0, Test_MAC); },
			    100002, {0, 0, 0, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}},
		Method_Case{"VLAN_Set", [](Test_Driver_t &d) { return d.Internal_ioctl_Int(400005, 12); }, 400005,
			    Ints({12})},
		Method_Case{"Netpoll_Block", [](Test_Driver_t &d) { return d.Netpoll_Sockets_Request(400003); }, 400003,
			    {}},
		Method_Case{"E1_E1_N_Max_Set", [](Test_Driver_t &d) { return d.E1_E1_N_Max_Set(300); }, 135,
			    Ints({300})},
		Method_Case{"E1_Staff_List_Get", [](Test_Driver_t &d) { return d.E1_Staff_List_Get(8191); }, 143,
			    Ints({8191})},
		Method_Case{"Staffing_Auto_Set",
			    [](Test_Driver_t &d) { return d.Unix_Socket_Client_Staffing_Auto_Set(2, 1); }, 150,
			    Ints({2, 1})},
		Method_Case{"Regulator_Set", [](Test_Driver_t &d) { return d.E1_F_Regulator_Parameter_Set(-9); }, 148,
			    Ints({-9})},
		Method_Case{"TX_Raw_Capture",
			    [](Test_Driver_t &d) { return d.Unix_Socket_Client_TX_RAW_Buffer_Read(3); }, 30001,
			    Ints({2, -1})}),
	[](const ::testing::TestParamInfo<Method_Case> &info) { return std::string(info.param.Name); });

using Getter_Test = Driver_Test;

// Fixed replies serve the single-value getters. The pair getters are answered with channel * 16,
// so a correct value also proves that the right channel went out: 2 gives 32 and 3 gives 48.
TEST_F(Getter_Test, ValuesComeBackFromTheDriver)
{
	Fake.Replies[KELTO_IOCTL_DF_GET] = Ints({-1234});
	Fake.Replies[KELTO_IOCTL_DSCP_GET] = Ints({46});
	Fake.Replies[KELTO_IOCTL_ALTERA_VERSION_GET] = Ints({3});
	Fake.Replies[KELTO_IOCTL_MODE_E1_LOOPBACK_GET] = Ints({50});
	Fake.Replies[KELTO_IOCTL_E1_NMAX_GET] = Ints({300});
	Fake.Replies[KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_GET] = Ints({77});
	Fake.Serve = [](unsigned code, void *argument, size_t) {
		auto *pair = static_cast<KELTO_Channel_Value_t *>(argument);
		if (code == KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET || code == KELTO_IOCTL_E1_STAFFING_VALUE_GET ||
		    code == KELTO_IOCTL_E1_STAFFING_AUTO_GET)
			pair->value = pair->channel * 16;
	};
	int value = 0;
	EXPECT_TRUE(Driver.ZEM_DF_Get(value));
	EXPECT_EQ(value, -1234);
	EXPECT_TRUE(Driver.DSCP_Get(value));
	EXPECT_EQ(value, 46);
	EXPECT_EQ(Driver.Altera_Version_Get(), 3);
	EXPECT_EQ(Driver.Altera_Version, 3);
	EXPECT_EQ(Driver.E1_E1_Loopback_Get(), 50);
	EXPECT_EQ(Driver.E1_E1_N_Max_Get(), 300);
	EXPECT_TRUE(Driver.E1_F_Regulator_Parameter_Get(value));
	EXPECT_EQ(value, 77);
	EXPECT_TRUE(Driver.Channel_Loopback_Mode_Get(2, value));
	EXPECT_EQ(value, 32);
	EXPECT_TRUE(Driver.Unix_Socket_Client_Staffing_Value_Get(3, value));
	EXPECT_EQ(value, 48);
	EXPECT_TRUE(Driver.Unix_Socket_Client_Staffing_Auto_Get(1));
	// Unix_Socket_Client_Staffing_Auto_Get returns the setting itself: channel 1 reads 16 and
	// gives true, channel 0 reads 0 and gives false although the request succeeded.
	EXPECT_FALSE(Driver.Unix_Socket_Client_Staffing_Auto_Get(0));
	// Every getter's argument had the table's size.
	for (const auto &r : Fake.Requests)
		EXPECT_EQ(r.Argument.size(), kelto_ioctl_request_find(r.Code)->size) << r.Code;
}

// The fake fills the whole argument with 0x11, and checking the last byte or element of each
// record shows that nothing was cut off on the way to the caller.
TEST_F(Getter_Test, RecordsComeBackWhole)
{
	Fake.Serve = [](unsigned code, void *argument, size_t size) {
		if (code == KELTO_IOCTL_ZEM_STATISTICS_GET || code == KELTO_IOCTL_ZEM_STATE_GET ||
		    code == KELTO_IOCTL_DRV_STATE_GET || code == KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET_ALL ||
		    code == KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_GET)
			std::memset(argument, 0x11, size);
	};
	ZEM_Statistic_Struct_t statistics{};
	EXPECT_TRUE(Driver.ZEM_Statistics_Get(statistics));
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&statistics)[sizeof(statistics) - 1], 0x11);
	ZEM_State_Record_t state{};
	EXPECT_TRUE(Driver.ZEM_State_Get(state));
	// The driver fills the state part only, not the user-space tail.
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&state)[2783], 0x11);
	EXPECT_EQ(state.Ex.Intervals[0], 0u);
	// This getter has no parameter; its result lands in the driver object's own Drv_State.
	Driver.Drv_State_Get();
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&Driver.Drv_State)[1607], 0x11);
	uint32_t masks[32] = {};
	EXPECT_TRUE(Driver.Channel_Intervals_Enable_Get_All(masks));
	EXPECT_EQ(masks[31], 0x11111111u);
	Drv_Packet_Statistics_t packets[32] = {};
	EXPECT_TRUE(Driver.ZEM_Drv_Packet_Statistics_Get(packets));
	EXPECT_EQ(packets[31].Debug_Count, 0x11111111);
}

TEST_F(Getter_Test, AFailedReadLeavesTheValue)
{
	// Two failures are scripted because the request wrapper retries once; a single -1 would be
	// cured by the retry and the read would succeed.
	Fake.Results[KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET] = {-1, -1};
	Fake.Results[KELTO_IOCTL_ALTERA_VERSION_GET] = {-1, -1};
	int value = 9;
	EXPECT_FALSE(Driver.Channel_Loopback_Mode_Get(0, value));
	EXPECT_EQ(value, 9);
	EXPECT_EQ(Driver.Altera_Version_Get(), -1);
	// The stored version keeps its start value of 1; the -1 is only returned.
	EXPECT_EQ(Driver.Altera_Version, 1);
}

// Setting sends 138 and then 137 to read the version back, so the stored Altera_Version is what
// the driver reports and not merely what was asked for.
TEST_F(Getter_Test, AlteraVersionSetReadsTheVersionBack)
{
	Fake.Replies[KELTO_IOCTL_ALTERA_VERSION_GET] = Ints({3});
	EXPECT_TRUE(Driver.Altera_Version_Set(3, true));
	EXPECT_EQ(Fake.Codes(), (std::vector<unsigned>{138, 137}));
	EXPECT_EQ(Driver.Altera_Version, 3);
	EXPECT_EQ(Printed(), "Altera_Version_Set: - Internal_ioctl(...,KELTO_IOCTL_ALTERA_VERSION_SET,3) - Ok\n");
}

// The member changes only after an accepted request: 8 is kept, and the refused 33 leaves it at 8.
TEST_F(Getter_Test, ChannelMaxIsKeptOnlyWhenTheDriverAcceptsIt)
{
	EXPECT_TRUE(Driver.E1_Channel_Max_Set(8, true));
	EXPECT_EQ(Driver.E1_Channel_Max, 8);
	Fake.Results[KELTO_IOCTL_E1_CHANNEL_MAX_SET] = {-1, -1};
	EXPECT_FALSE(Driver.E1_Channel_Max_Set(33, true));
	EXPECT_EQ(Driver.E1_Channel_Max, 8);
	// Only the first 11 characters are compared, because the failed request adds its own log lines
	// after them.
	EXPECT_EQ(Printed().substr(0, 11), "Channels=8\n");
}

// The length is checked before anything is sent, so a buffer of 4 bytes leaves the fake without a
// request.
TEST_F(Getter_Test, DriverVersionRefusesABufferShorterThanTheDriverWrites)
{
	char version[4];
	EXPECT_FALSE(Driver.Driver_Version_Get(version, sizeof(version)));
	EXPECT_TRUE(Fake.Requests.empty());
	Fake.Replies[KELTO_IOCTL_DRIVER_VERSION_GET] = {'S', 'o', 'C', ' ', '1', '.', '7', '9'};
	// Zeroed because the scripted reply is eight characters without a terminator; the zero behind
	// them ends the string.
	char full[32] = {};
	EXPECT_TRUE(Driver.Driver_Version_Get(full, sizeof(full)));
	EXPECT_STREQ(full, "SoC 1.79");
}

// ---------------------------------------------------------------- composite operations

ZEM_Config_Record_t Config_Make()
{
	return ZEM_Config_Record_Make(32);
}

// One row per combination of VLAN and force settings, with the address expected to win for IP and
// MAC separately.
struct To_Driver_Case {
	const char *Name;
	uint8_t VLAN_Enable;
	int32_t TDM_VLAN_ID;
	uint8_t IP_Force;
	int32_t TDM_IP;
	uint8_t MAC_Force;
	bool TDM_MAC_Set;
	bool Expect_TDM_IP;
	bool Expect_TDM_MAC;
};

class Config_To_Driver_Test : public Driver_Test, public ::testing::WithParamInterface<To_Driver_Case> {};

// The whole record goes first, then the IP and the MAC for channel 0. Each of the two is either
// the TDM VLAN's own address or the ordinary one, which is Device_IP for the IP and the eth0 MAC
// for the MAC.
TEST_P(Config_To_Driver_Test, SendsTheRecordThenChannelZerosAddresses)
{
	const To_Driver_Case &c = GetParam();
	ZEM_Config_Record_t config = Config_Make();
	auto &common = config.Config.Common;
	common.Device_IP = ZEM_IPv4_Make(192, 168, 1, 10);
	common.VLAN_Enable = c.VLAN_Enable;
	common.TDM_VLAN_ID = c.TDM_VLAN_ID;
	common.TDM_VLAN_IP_Force = c.IP_Force;
	common.TDM_VLAN_IP = c.TDM_IP;
	common.TDM_VLAN_MAC_Force = c.MAC_Force;
	const uint8_t tdm_mac[6] = {0x02, 0, 0, 0, 0, 0x77};
	// Cleared first, so a row without a TDM MAC really tests the all-zero address, which must fall
	// back to eth0.
	std::memset(common.TDM_VLAN_MAC, 0, 6);
	if (c.TDM_MAC_Set)
		std::memcpy(common.TDM_VLAN_MAC, tdm_mac, 6);

	EXPECT_TRUE(Driver.ZEM_Config_To_Driver(config));
	ASSERT_EQ(Fake.Codes(), (std::vector<unsigned>{181, 100003, 100002}));
	EXPECT_EQ(Fake.Requests[0].Argument.size(), 3024u);
	EXPECT_EQ(std::memcmp(Fake.Requests[0].Argument.data(), &config, 3024), 0);
	EXPECT_EQ(Fake.Requests[1].Argument, Ints({0, c.Expect_TDM_IP ? c.TDM_IP : common.Device_IP}));
	// Skips the 4-byte channel number in front of the MAC.
	std::vector<uint8_t> mac(Fake.Requests[2].Argument.begin() + 4, Fake.Requests[2].Argument.end());
	const uint8_t *expected = c.Expect_TDM_MAC ? tdm_mac : Driver.Eth0_MAC;
	EXPECT_EQ(mac, std::vector<uint8_t>(expected, expected + 6));
}

// The TDM address is used only when the VLAN is enabled, its id is not 0, the force flag is set
// and the address is not zero. Each of the other rows breaks a part of that rule and expects the
// ordinary addresses.
INSTANTIATE_TEST_SUITE_P(
	Addressing, Config_To_Driver_Test,
	::testing::Values(To_Driver_Case{"NoVLAN", 0, 100, 1, 0x0A0A0A0A, 1, true, false, false},
			  To_Driver_Case{"VLANZeroId", 1, 0, 1, 0x0A0A0A0A, 1, true, false, false},
			  To_Driver_Case{"TDMForced", 1, 100, 1, 0x0A0A0A0A, 1, true, true, true},
			  To_Driver_Case{"TDMNotForced", 1, 100, 0, 0x0A0A0A0A, 0, true, false, false},
			  To_Driver_Case{"TDMAddressZero", 1, 100, 1, 0, 1, false, false, false}),
	[](const ::testing::TestParamInfo<To_Driver_Case> &info) { return std::string(info.param.Name); });

using Composite_Test = Driver_Test;

// The failed record request appears twice because of the retry. Both address requests are still
// sent, but their success does not hide the failure: the result is that of the record.
TEST_F(Composite_Test, ConfigToDriverReportsOnlyTheRecordRequest)
{
	const ZEM_Config_Record_t config = Config_Make();
	Fake.Results[KELTO_IOCTL_ZEM_CONFIG_SET] = {-1, -1};
	Fake.Results[KELTO_IOCTL_CHANNEL_LOCAL_IP_SET] = {0};
	EXPECT_FALSE(Driver.ZEM_Config_To_Driver(config));
	EXPECT_EQ(Fake.Codes(), (std::vector<unsigned>{181, 181, 100003, 100002}));
}

// The driver's sockets are closed and rebuilt only when the VLAN id differs from
// Netpoll_TDM_VLAN_ID, while the network set-up runs on each of the three calls.
TEST_F(Composite_Test, VLANChangeRunsTheNetpollSequenceAroundTheNetworkSetUpOnlyWhenChanged)
{
	// This is a global that outlives the test, so it is set to 0 here and again at the end to keep
	// tests independent of their order.
	Netpoll_TDM_VLAN_ID = 0;
	ZEM_Config_Record_t config = Config_Make();
	Driver.Channels = 4;
	for (int c = 0; c < 32; c++)
		config.Config.Channels[c].Enable = 0;
	auto &ch = config.Config.Channels;
	// Peers are collected once each from enabled channels below the channel count that have a
	// remote port. Of these five only the first two addresses remain.
	ch[0].Enable = 1, ch[0].Remote_IP = 0x0200000A, ch[0].Remote_Port = 20000;
	ch[1].Enable = 1, ch[1].Remote_IP = 0x0300000A, ch[1].Remote_Port = 20002;
	ch[2].Enable = 1, ch[2].Remote_IP = 0x0200000A, ch[2].Remote_Port = 20004; // same peer
	ch[3].Enable = 1, ch[3].Remote_IP = 0x0400000A, ch[3].Remote_Port = 0;     // no port: no peer
	ch[4].Enable = 1, ch[4].Remote_IP = 0x0500000A, ch[4].Remote_Port = 20008; // beyond the count

	// No TDM VLAN at first: nothing changes in the driver.
	Driver.Netpoll_Sockets_VLAN_Change(&config, nullptr, 0);
	EXPECT_TRUE(Fake.Requests.empty());
	ASSERT_EQ(Driver.Setups.size(), 1u);
	EXPECT_EQ(Driver.Setups[0].Peers, (std::vector<uint32_t>{0x0200000A, 0x0300000A}));

	config.Config.Common.VLAN_Enable = 1;
	config.Config.Common.TDM_VLAN_ID = 100;
	Driver.Netpoll_Sockets_VLAN_Change(&config, nullptr, 1);
	// The order is block, close all, set the VLAN, init all, unblock. Traffic is stopped before
	// the sockets go away and released only after they exist again on the new VLAN.
	EXPECT_EQ(Fake.Codes(), (std::vector<unsigned>{400003, 400001, 400005, 400002, 400004}));
	EXPECT_EQ(Fake.Requests[2].Argument, Ints({100}));
	EXPECT_TRUE(Fake.Requests[0].Null_Argument);
	ASSERT_EQ(Driver.Setups.size(), 2u);
	// Three requests came before the set-up, so the interfaces and routes are changed after the
	// VLAN is set and before the sockets are created again.
	EXPECT_EQ(Driver.Setups[1].Requests_Before, 3u);
	EXPECT_EQ(Driver.Setups[1].Force, 1);
	// One wait follows each of the five requests; the test driver only counts them, so no time
	// passes.
	EXPECT_EQ(Driver.Sleeps, 5);
	EXPECT_EQ(Netpoll_TDM_VLAN_ID, 100);
	EXPECT_EQ(Printed(), "Netpoll Sockets Block\r\nWait...\r\nNetpoll Sockets Close\r\nWait...\r\n"
			     "Wait...\r\nNetpoll Sockets Init\r\nWait...\r\nNetpoll Sockets Unblock\r\nWait...\r\n");

	// The same VLAN again: only the network set-up.
	Driver.Netpoll_Sockets_VLAN_Change(&config, &config, 0);
	EXPECT_EQ(Fake.Requests.size(), 5u);
	EXPECT_EQ(Driver.Setups.size(), 3u);
	Netpoll_TDM_VLAN_ID = 0;
}

// Reads the 16-bit word at byte offset 2 * index. memcpy avoids an unaligned access into the byte
// vector.
uint16_t Word(const Fake_KELTO_Device_t::Request_t &r, int index)
{
	uint16_t w;
	std::memcpy(&w, r.Argument.data() + 2 * index, 2);
	return w;
}

// The image is 512 words of 16 bits, with one bit per channel for channels 0 to 7. A first write
// with only channel 9 disabled must leave word 10 empty, which shows that higher channels do not
// spill into it.
TEST_F(Composite_Test, RegisterImageCarriesTheFirstEightChannels)
{
	ZEM_Config_Record_t config = Config_Make();
	for (auto &ch : config.Config.Channels) {
		ch.Enable = 1;
		ch.Loopback = 0;
		ch.Mode_E0 = ch.Mode_AMI = ch.Mode_OMC = ch.OMC_Code_IN = ch.OMC_Code_OUT = 0;
	}
	config.Config.Channels[9].Enable = 0;
	EXPECT_TRUE(Driver.Registers_Write(config));
	ASSERT_EQ(Fake.Codes(), std::vector<unsigned>{142});
	EXPECT_EQ(Fake.Requests[0].Argument.size(), 1024u);
	EXPECT_EQ(Word(Fake.Requests[0], 10), 0); // channel 9 has no register bit
	EXPECT_EQ(Word(Fake.Requests[0], 11), 1);

	auto &ch = config.Config.Channels;
	ch[0].Enable = 0;
	ch[1].Loopback = Channel_Loopback_HW_Local;
	ch[2].Loopback = Channel_Loopback_HW_Remote;
	ch[3].Mode_E0 = 1, ch[3].OMC_Code_OUT = 1;
	ch[4].Mode_AMI = 1, ch[4].OMC_Code_IN = 1;
	ch[7].Mode_OMC = 1;
	EXPECT_TRUE(Driver.Registers_Write(config));
	const auto &r = Fake.Requests[1];
	// Word 3 holds local loopback in the low byte and remote loopback in the high byte: channel 1
	// gives 0x0002 and channel 2 gives 0x0400, together 0x0402.
	EXPECT_EQ(Word(r, 3), (1 << 1) | (1 << (2 + 8)));
	// Channel 3 has both of its settings on, so its bit appears in both halves of the word:
	// 0x0808. Channel 4 does the same in the next word with 0x1010.
	EXPECT_EQ(Word(r, 4), (1 << 3) | (1 << (3 + 8)));
	EXPECT_EQ(Word(r, 5), (1 << 4) | (1 << (4 + 8)));
	EXPECT_EQ(Word(r, 6), 1 << 7);
	// A disabled channel is a set bit in the high byte, so channel 0 gives 0x0100.
	EXPECT_EQ(Word(r, 10), 1 << 8);
	// The remaining words checked must stay zero, including 511, the last one of the image.
	for (int w : {0, 1, 2, 7, 8, 9, 12, 511})
		EXPECT_EQ(Word(r, w), 0) << w;
}

TEST_F(Composite_Test, RegisterWriteFailureIsPrinted)
{
	Fake.Results[KELTO_IOCTL_RG_DATA_PUT] = {-1, -1};
	EXPECT_FALSE(Driver.Registers_Write(Config_Make()));
	EXPECT_NE(Printed().find("Registers Write - Failed\n"), std::string::npos);
}

// The zeroing does not depend on the request: after two failed attempts the disabled channel 1
// reads 0, while channel 0 keeps the 0x22 pattern the caller had put there. A caller thus never
// sees old counts for a disabled channel below the channel count.
TEST_F(Composite_Test, MonitorCountsOfDisabledChannelsAreZeroedEvenWhenTheRequestFails)
{
	ZEM_Config_Record_t config = Config_Make();
	for (auto &ch : config.Config.Channels)
		ch.Enable = 1;
	config.Config.Channels[1].Enable = 0;
	config.Config.Channels[9].Enable = 0; // beyond the channel count: left alone
	Driver.Config = &config;
	Driver.Channels = 8;
	Fake.Results[KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_GET] = {-1, -1};
	ZEM_Monitor_Counts_t counts[32];
	std::memset(counts, 0x22, sizeof(counts));
	EXPECT_FALSE(Driver.ZEM_Drv_Monitor_Counts_Get(counts));
	EXPECT_EQ(counts[1].LOF_Count, 0);
	EXPECT_EQ(counts[1].Good_IP_Count, 0);
	EXPECT_EQ(counts[0].LOF_Count, 0x22222222);
	EXPECT_EQ(counts[9].LOF_Count, 0x22222222);
	// 1152 bytes are 32 records of 36 bytes: all channels are requested even though the channel
	// count is 8.
	EXPECT_EQ(Fake.Requests[0].Argument.size(), 1152u);
}

TEST_F(Composite_Test, IntervalsForAllChannelsSucceedWhenAnyChannelDid)
{
	ZEM_Config_Record_t config = Config_Make();
	// Gives neighbouring channels different masks, so a mask sent for the wrong channel is
	// noticed: channel 1 gets 0x00010005 and channel 2 gets 0x00010009.
	for (int c = 0; c < 32; c++)
		config.Ex.Intervals[c] = 0x00010001u | (1u << (c % 31 + 1));
	Driver.Channels = 3;
	// Channels 0 and 2 fail twice each and channel 1 succeeds at once, which makes five requests.
	// Index 2 is therefore channel 1, and index 4 is the retry for channel 2.
	Fake.Results[KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET] = {-1, -1, 0, -1, -1};
	EXPECT_TRUE(Driver.Channel_Intervals_Enable_Set_All(config));
	std::vector<std::vector<uint8_t>> sent;
	for (const auto &r : Fake.Requests)
		sent.push_back(r.Argument);
	ASSERT_EQ(sent.size(), 5u);
	EXPECT_EQ(sent[2], Ints({1, static_cast<int32_t>(config.Ex.Intervals[1])}));
	EXPECT_EQ(sent[4], Ints({2, static_cast<int32_t>(config.Ex.Intervals[2])}));

	// Six failures are two attempts for each of three channels, so no channel succeeds and the
	// result is false.
	Fake.Results[KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET] = {-1, -1, -1, -1, -1, -1};
	EXPECT_FALSE(Driver.Channel_Intervals_Enable_Set_All(config));
}

// One general clear is followed by a request per channel that carries a mask with a single bit,
// from 1 for channel 0 up to 0x80000000 for channel 31.
TEST_F(Composite_Test, ErrorsClearAllClearsEveryChannelsStatisticsLatch)
{
	EXPECT_TRUE(Driver.E1_Errors_Clear_ALL(false));
	ASSERT_EQ(Fake.Requests.size(), 33u);
	EXPECT_EQ(Fake.Requests[0].Code, 124u);
	for (int c = 0; c < 32; c++) {
		EXPECT_EQ(Fake.Requests[1 + c].Code, 168u);
		EXPECT_EQ(Fake.Requests[1 + c].Argument, Ints({static_cast<int32_t>(1u << c)}));
	}
}

TEST_F(Composite_Test, LoopbackUnsetClearsEveryModeAndRestoresTheResetModes)
{
	ZEM_Config_Record_t config = Config_Make();
	// The high byte 0x12 is there to be dropped: channel 1 holds 0x1201 and the last request
	// carries only 0x01.
	for (int c = 0; c < 32; c++)
		config.Config.Channels[c].Reset_Mode = 0x1200 + c;
	Driver.Config = &config;
	Driver.Channels = 2;
	Driver.Run_Mode = IRQ_Test_Mode_TX_RX_NO;
	EXPECT_TRUE(Driver.Loopback_Unset(255, true));
	EXPECT_EQ(Driver.Run_Mode, IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA);
	// The raw and interrupt-level loopbacks go off first. Then each of the 32 channels has its
	// mode read and written, the hardware loopback is cleared with 174, and each mode is written
	// once more. The reset modes come last and only for the two channels in use, while the
	// loopback modes are cleared for all 32.
	std::vector<unsigned> expected{119, 121};
	for (int c = 0; c < 32; c++)
		expected.insert(expected.end(), {180, 179});
	expected.push_back(174);
	expected.insert(expected.end(), 32, 179);
	expected.insert(expected.end(), {167, 167});
	EXPECT_EQ(Fake.Codes(), expected);
	EXPECT_EQ(Fake.Requests.back().Argument, Ints({1, 0x01}));
	EXPECT_EQ(Printed(), "Loopback HW Clear - Ok\nLoopback Unset - Ok\n");
}

// Each test mode has its own bit, 1, 2, 4 or 8, which must be written to all 32 channels together
// with the matching run mode. The sequence ends with the reset modes, which are 0 because no
// configuration is set.
TEST_F(Composite_Test, LoopbackTestModesSetTheRunModeAndEveryChannel)
{
	struct Mode_Case {
		std::function<bool(Test_Driver_t &)> Call;
		int Run_Mode;
		int Mode;
		const char *Line;
	};
	const Mode_Case cases[] = {
		{[](Test_Driver_t &d) { return d.Loopback_RAW_Set(); }, IRQ_Test_Mode_TX_RX_NO, 1, "Loopback RAW - Ok\n"},
		{[](Test_Driver_t &d) { return d.Loopback_ISR_Set(); }, IRQ_Test_Mode_TX_RX_NO, 2, "Loopback ISR - Ok\n"},
		{[](Test_Driver_t &d) { return d.Loopback_IOCTL_Set(); }, IRQ_Test_Mode_TX_RX_CHANNEL0_IOCTL_LOOPBACK, 4,
		 "Loopback IOCTL - Ok\n"},
		{[](Test_Driver_t &d) { return d.Loopback_APP_Set(); }, IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA_LOOPBACK, 8,
		 "Loopback APP - Ok\n"},
	};
	for (const Mode_Case &c : cases) {
		// The fake keeps recording across calls, so the list is emptied before each mode to count
		// only its own requests.
		Fake.Requests.clear();
		EXPECT_TRUE(c.Call(Driver));
		EXPECT_EQ(Driver.Run_Mode, c.Run_Mode);
		int modes_set = 0;
		// Argument[4] is the low byte of the second int, the mode, after the 4-byte channel
		// number.
		for (const auto &r : Fake.Requests)
			if (r.Code == 179 && r.Argument[4] == c.Mode)
				modes_set++;
		EXPECT_EQ(modes_set, 32);
		EXPECT_EQ(Fake.Requests.back().Code, 167u);
		EXPECT_EQ(Fake.Requests.back().Argument, Ints({31, 0}));
		const std::string out = Printed();
		// The captured text grows with each round, so only its end is compared with the line of
		// this mode.
		EXPECT_EQ(out.substr(out.size() - std::strlen(c.Line)), c.Line);
	}
	// The ISR test turns the interrupt-level loopback on with 50.
	bool isr_set = false;
	Fake.Requests.clear();
	Driver.Loopback_ISR_Set();
	for (const auto &r : Fake.Requests)
		isr_set |= r.Code == 121 && r.Argument == Ints({50});
	EXPECT_TRUE(isr_set);
}

// The mask 0x5 selects channels 0 and 2. Each has its mode read, masked to the low byte and
// written back with 0x10 added, so 0x108 becomes 0x08 and then 0x18. The mask itself follows in
// request 172, and the reset modes of 32 channels end the sequence.
TEST_F(Composite_Test, HardwareLocalLoopbackMarksTheChosenChannels)
{
	Fake.Serve = [](unsigned code, void *argument, size_t) {
		if (code == KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET)
			static_cast<KELTO_Channel_Value_t *>(argument)->value = 0x108; // only the low byte is kept
	};
	EXPECT_TRUE(Driver.Loopback_HW_Local_Set(0x5));
	std::vector<unsigned> expected{180, 179, 180, 179, 172};
	expected.insert(expected.end(), 32, 167);
	EXPECT_EQ(Fake.Codes(), expected);
	EXPECT_EQ(Fake.Requests[1].Argument, Ints({0, 0x18}));
	EXPECT_EQ(Fake.Requests[3].Argument, Ints({2, 0x18}));
	EXPECT_EQ(Fake.Requests[4].Argument, Ints({5}));
	EXPECT_EQ(Printed(), "Loopback HW Local - Ok\n");
}

// A failed loopback request does not stop the sequence. The remote set tries the device once for
// itself and 32 times for the reset modes, and the clear adds one more attempt, 34 in all.
TEST_F(Composite_Test, HardwareLoopbackWithoutTheDeviceStillResetsAndSaysFailed)
{
	Fake.Open_Failures = -1;
	EXPECT_FALSE(Driver.Loopback_HW_Remote_Set(1));
	EXPECT_FALSE(Driver.Loopback_HW_Clear());
	EXPECT_EQ(Printed(), "Loopback HW Remote - Failed\nLoopback HW Clear - Failed\n");
	EXPECT_EQ(Fake.Open_Attempts, 1 + 32 + 1);
}

TEST_F(Composite_Test, LoopbackStatePrintShowsTheDriverModesAndTheChannelsInLoopback)
{
	// The client setup is shared by the whole program, so the previous one is kept and put back at
	// the end. The path leads nowhere and the empty wait keeps the attempts from costing time.
	ZEM_Client_Setup_t setup;
	setup.Daemon_Path = "/nonexistent/zem";
	setup.Retry_Wait = [] {};
	const ZEM_Client_Setup_t previous = ZEM_Client_Setup_Set(setup);
	Driver.Channels = 4;
	Fake.Replies[KELTO_IOCTL_MODE_RAW_LOOPBACK_GET] = Ints({1});
	Fake.Replies[KELTO_IOCTL_MODE_E1_LOOPBACK_GET] = Ints({0});
	Fake.Serve = [](unsigned code, void *argument, size_t) {
		auto *pair = static_cast<KELTO_Channel_Value_t *>(argument);
		if (code == KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET)
			pair->value = pair->channel == 0 || pair->channel == 2 ? 0x10 : 0;
	};
	Driver.Loopback_State_Print();
	// Channels are printed from 1, so 0x10 on channels 0 and 2 shows as 1 3. The RAW and ISR
	// states are the fake's replies 1 and 0.
	EXPECT_EQ(Printed(), "Loopback:\n RAW: On ISR: Off IOCTL: Failed APP: Failed\n HW Local: 1 3\n HW Remote: Off\n");
	// Two requests read the modes and four read the channels: one read per channel serves both the
	// local and the remote line.
	EXPECT_EQ(Fake.Requests.size(), 2u + 4u);

	// Channel 0 can be read and channel 1 fails twice. One unreadable channel makes both lines say
	// Failed, so a partial list is not mistaken for the full state.
	Fake.Results[KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET] = {0, -1, -1};
	Driver.Loopback_State_Print();
	EXPECT_NE(Printed().find(" HW Local: Failed\n HW Remote: Failed\n"), std::string::npos);
	ZEM_Client_Setup_Set(previous);
}

// The frame count comes from the driver and is checked before the dump, since 100 frames would run
// past the record's buffer. The refusal shows only in the print: the call still returns true
// because the request itself succeeded.
TEST_F(Composite_Test, RawCaptureRefusesAFrameCountBeyondTheBuffer)
{
	Fake.Serve = [](unsigned code, void *argument, size_t) {
		auto *record = static_cast<RAW_Data_Buf_Struct_t *>(argument);
		if (code == KELTO_IOCTL_E1_RX_RAW_BUF_READ) {
			// The method counts channels from 1 and the driver from 0, so the call with 1 arrives
			// here as channel 0 and gets 2 frames, while the call with 2 gets 100.
			record->Frames = record->Channel == 0 ? 2 : 100;
			record->Buf[0] = 0xAB;
			record->Buf[63] = 0xCD;
		}
	};
	EXPECT_TRUE(Driver.Unix_Socket_Client_RX_RAW_Buffer_Read(1));
	EXPECT_TRUE(Driver.Unix_Socket_Client_RX_RAW_Buffer_Read(2));
	// Two frames are printed as two rows of 32 bytes, so Buf[0] opens the first row and Buf[63]
	// closes the second.
	std::string row0 = " AB", row1;
	for (int i = 1; i < 32; i++)
		row0 += " 00";
	for (int i = 0; i < 31; i++)
		row1 += " 00";
	row1 += " CD";
	EXPECT_EQ(Printed(), "Unix_Socket_Client_RX_RAW_Buffer_Read:\n[1] RX RAW Buffer(Frames=2):\n" + row0 + "\n" +
				     row1 + "\nUnix_Socket_Client_RX_RAW_Buffer_Read:\n[2] RX RAW Buffer(Frames=100) - Failed\n");
}

} // namespace

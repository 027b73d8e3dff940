// The requests of /dev/kelto on a loaded module: the common rules over the whole request
// table, channel checks, the configuration record, the statistics request's silence
// logic, interrupt start and stop, and the register requests.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelto_request_fixture.h"

namespace kelto_request_test {
namespace {

unsigned Request_Count()
{
	unsigned n = 0;
	kelto_ioctl_requests(&n);
	return n;
}

const kelto_ioctl_request &Request(unsigned i)
{
	return kelto_ioctl_requests(nullptr)[i];
}

// Every stored value that a request may change, as bytes.
class State_Snapshot {
public:
	explicit State_Snapshot(Request_Board &k)
	{
		static const std::pair<const char *, size_t> kVars[] = {
			{"ZEM_Config", 3024}, {"ZEM_State", 2784}, {"ZEM_Statistic", 1792},
			{"ZEM_Statistic_Last", 1792}, {"E1_Channels", 12544},
			{"E1_Channel_Intervals", 128}, {"E1_Channel_Buf_Size", 128}, {"DF", 4},
			{"DSCP", 4}, {"E1_Channel_Max", 4}, {"n_max", 4}, {"Altera_Version", 4},
			{"RG_Buf", 1024}, {"Drv_Config", 1096}, {"Drv_Packet_Statistics", 1536},
			{"KELTO_MODE_E1_LOOPBACK", 4}, {"KELTO_MODE_RAW_LOOPBACK", 4},
			{"Staff_List_Frames", 4}, {"Channel_Local_MAC", 192}, {"Channel_Local_IP", 128},
			{"Channel_Remote_MAC", 192}, {"SI_Corr_Saved", 128}, {"Timer_Data", 16},
		};
		for (const auto &[name, size] : kVars) {
			const uint8_t *p = k.Sym<uint8_t>(name);
			bytes[name].assign(p, p + size);
		}
		const uint8_t *mc = *k.Sym<uint8_t *>("Monitor_Counts");
		bytes["Monitor_Counts"].assign(mc, mc + 1152);
		// The counter record, without the request counter that every request moves.
		const uint8_t *kd = k.Sym<uint8_t>("kelto_data");
		bytes["kelto_data"].assign(kd, kd + 12);
		bytes["kelto_data"].insert(bytes["kelto_data"].end(), kd + 16, kd + 64);
		const uint8_t *rg = reinterpret_cast<const uint8_t *>(k.regs.rg);
		bytes["FPGA registers"].assign(rg, rg + sizeof(k.regs.rg));
		sockets = hk_net_sockets_open(k.b);
		netpolls = hk_net_netpolls(k.b);
	}
	// Names of the values that differ.
	std::string Diff(const State_Snapshot &o) const
	{
		std::string out;
		for (const auto &[name, v] : bytes)
			if (o.bytes.at(name) != v)
				out += name + " ";
		if (sockets != o.sockets || netpolls != o.netpolls)
			out += "sockets ";
		return out;
	}

private:
	std::map<std::string, std::vector<uint8_t>> bytes;
	int sockets = 0, netpolls = 0;
};

TEST(Request_Table, Is_Sorted_Named_And_Sized)
{
	std::set<std::string> names;
	for (unsigned i = 0; i < Request_Count(); i++) {
		const kelto_ioctl_request &r = Request(i);
		if (i) {
			EXPECT_GT(r.code, Request(i - 1).code) << r.name;
		}
		EXPECT_TRUE(names.insert(r.name).second) << r.name;
		const std::string name = r.name;
		EXPECT_TRUE(name.rfind("KELTO_IOCTL_", 0) == 0 || name.rfind("SFP_ZEM_IOCTL_", 0) == 0) << name;
		EXPECT_EQ(r.size == 0, r.dir == KELTO_IOCTL_DIR_NONE) << name;
		EXPECT_EQ(kelto_ioctl_request_find(r.code), &r);
	}
	EXPECT_EQ(Request_Count(), 117u);
	for (unsigned unknown : {0u, 100u, 155u, 156u, 202u, 30000u, 30008u, 100001u, 500003u})
		EXPECT_EQ(kelto_ioctl_request_find(unknown), nullptr) << unknown;
}

// Each request in code order with an argument of exactly its size (AddressSanitizer
// catches a byte touched beyond it), all zero: channel 0, value 0.
TEST_F(Request_Test, Every_Request_Is_Served_Within_Its_Argument)
{
	const std::map<unsigned, long> unusual = {
		{KELTO_IOCTL_ISR_SET, -1}, {KELTO_IOCTL_ISR_SET_PC13, -1}, {KELTO_IOCTL_ISR_SET_FIQ, -1},
		// nothing runs this board while the wait sleeps: it ends as by a signal (-ERESTARTSYS)
		{KELTO_IOCTL_WAIT_FOR_INTERRUPT, -512},
		// started by 109 just before: a second start is refused
		{KELTO_IOCTL_ISR_SET_TC0, -1}, {KELTO_IOCTL_ISR_SET_TC1, -1}, {KELTO_IOCTL_ISR_SET_TC2, -1},
		{KELTO_IOCTL_E1_DATA_GET, 1}, {KELTO_IOCTL_E1_DATA_PUT, 1},
		{KELTO_IOCTL_E1_CHANNEL0_DATA_GET, 1}, {KELTO_IOCTL_E1_CHANNEL0_DATA_PUT, 1},
		{KELTO_IOCTL_E1_IOCTL_LOOPBACK, 1}, {KELTO_IOCTL_STAFF_LIST_READ, 1},
		{KELTO_IOCTL_E1_DATA_RAW_TO_E1_GET, 1}, {KELTO_IOCTL_E1_DATA_E1_TO_RAW_PUT, 1},
		{KELTO_IOCTL_E1_DATA_PUT_AND_GET, 1},
		// no MDIO bus on this board
		{KELTO_IOCTL_MDIO_READ, -1}, {KELTO_IOCTL_MDIO_WRITE, -1},
	};
	for (unsigned i = 0; i < Request_Count(); i++) {
		const kelto_ioctl_request &r = Request(i);
		std::vector<uint8_t> arg(r.size);
		const auto it = unusual.find(r.code);
		EXPECT_EQ(k->Io(r.code, r.size ? arg.data() : nullptr), it == unusual.end() ? 0 : it->second)
			<< r.name;
	}
	EXPECT_EQ(k->Io(155, nullptr), -1);
	EXPECT_EQ(k->Io(0, nullptr), -1);
	int32_t v = 0;
	EXPECT_EQ(k->Io(202, &v), -1);
	// Rule 1: every request counts, unknown ones too (since 109 zeroed the counters).
	int after_start = 0;
	for (unsigned i = 0; i < Request_Count(); i++)
		after_start += Request(i).code > KELTO_IOCTL_ISR_SET_IRQ1;
	EXPECT_EQ(k->Sym<kelto_data_t>("kelto_data")->unlocked_ioctl_count, after_start + 3);
}

TEST_F(Request_Test, Requests_Refuse_A_Missing_Argument)
{
	for (unsigned i = 0; i < Request_Count(); i++) {
		const kelto_ioctl_request &r = Request(i);
		if (r.size) {
			EXPECT_EQ(k->Io(r.code, nullptr), -1) << r.name;
		}
	}
}

// A copy that fails leaves everything as it was; the first copy of an argument that is read
// is the copy in, so nothing has been stored yet.
TEST_F(Request_Test, A_Failing_Copy_In_Changes_Nothing)
{
	ASSERT_EQ(k->Config_Set(Request_Board::Make_Config(4)), 0);
	for (unsigned i = 0; i < Request_Count(); i++) {
		const kelto_ioctl_request &r = Request(i);
		if (!(r.dir & KELTO_IOCTL_DIR_IN))
			continue;
		std::vector<uint8_t> arg(r.size, 0x05);
		const int32_t one = 1;
		std::memcpy(arg.data(), &one, 4);
		const State_Snapshot before(*k);
		hk_fail_copy_user_after(k->b, 1);
		EXPECT_EQ(k->Io(r.code, arg.data()), -1) << r.name;
		hk_fail_copy_user_after(k->b, 0);
		EXPECT_EQ(before.Diff(State_Snapshot(*k)), "") << r.name;
	}
}

TEST_F(Request_Test, A_Failing_Copy_Out_Fails_The_Request)
{
	for (unsigned i = 0; i < Request_Count(); i++) {
		const kelto_ioctl_request &r = Request(i);
		if (r.dir != KELTO_IOCTL_DIR_OUT)
			continue;
		std::vector<uint8_t> arg(r.size);
		hk_fail_copy_user_after(k->b, 1);
		EXPECT_EQ(k->Io(r.code, arg.data()), -1) << r.name;
		hk_fail_copy_user_after(k->b, 0);
	}
	// The counters stay when they could not be handed over.
	k->Sym<kelto_data_t>("kelto_data")->irq_count = 7;
	kelto_data_t d{};
	hk_fail_copy_user_after(k->b, 1);
	EXPECT_EQ(k->Io(KELTO_IOCTL_RD_COUNT, &d), -1);
	EXPECT_EQ(k->Sym<kelto_data_t>("kelto_data")->irq_count, 7);
	EXPECT_EQ(k->Io(KELTO_IOCTL_RD_COUNT, &d), 0);
	EXPECT_EQ(d.irq_count, 7);
	EXPECT_EQ(k->Sym<kelto_data_t>("kelto_data")->irq_count, 0);
}

struct Channel_Case {
	unsigned code;
	enum { Pair, Int, Low_Byte, Byte } kind;
	long result;	// for a channel outside 0 to 31
};

// Channel 32 and -1 (every bit set) for every request that names a channel.
TEST_F(Request_Test, Channels_Outside_0_To_31_Have_No_Effect)
{
	const Channel_Case cases[] = {
		{KELTO_IOCTL_E1_STAFFING_AUTO_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_E1_STAFFING_AUTO_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_E1_STAFFING_VALUE_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_E1_STAFFING_VALUE_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_E1_MASTER_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_E1_MASTER_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_E1_LINK_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_OMC_CODE_IN_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_OMC_CODE_IN_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_OMC_CODE_OUT_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_OMC_CODE_OUT_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_E1_MASK_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_CHANNEL_RESET_MODE_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_CHANNEL_RESET_MODE_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_SET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET, Channel_Case::Pair, -1},
		{KELTO_IOCTL_ZEM_SKIP_PACKET, Channel_Case::Pair, 0},
		{KELTO_IOCTL_ZEM_DOUBLE_PACKET, Channel_Case::Pair, 0},
		{KELTO_IOCTL_ZEM_REARRANGE_PACKET, Channel_Case::Pair, 0},
		{KELTO_IOCTL_ZEM_RETRANSMIT_PACKET, Channel_Case::Pair, 0},
		{KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET, Channel_Case::Pair, 0},
		{KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET, Channel_Case::Pair, 0},
		{KELTO_IOCTL_E1_ERRORS_CLEAR_CHANNEL, Channel_Case::Int, -1},
		{KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_CHANNEL_CLEAR, Channel_Case::Int, -1},
		{KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_CHANNEL_CLEAR, Channel_Case::Int, 0},
		{KELTO_IOCTL_ZEM_STATE_GET_CHANNEL, Channel_Case::Int, -1},
		{KELTO_IOCTL_E1_TX_RAW_BUF_READ, Channel_Case::Int, -1},
		{KELTO_IOCTL_E1_RX_RAW_BUF_READ, Channel_Case::Int, -1},
		{KELTO_IOCTL_CHANNEL_MODE_AMI_SET, Channel_Case::Low_Byte, -1},
		{KELTO_IOCTL_CHANNEL_LOOPBACK_SET, Channel_Case::Low_Byte, 0},
		{KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET, Channel_Case::Byte, -1},
		{KELTO_IOCTL_CHANNEL_LOCAL_IP_SET, Channel_Case::Byte, -1},
	};
	ASSERT_EQ(k->Config_Set(Request_Board::Make_Config(4)), 0);
	for (const Channel_Case &c : cases) {
		const kelto_ioctl_request *r = kelto_ioctl_request_find(c.code);
		ASSERT_NE(r, nullptr);
		for (int32_t channel : {32, -1, 0x120}) {
			if (c.kind == Channel_Case::Low_Byte && channel == 0x120)
				channel = 0x1FF;	// low byte 255
			std::vector<uint8_t> arg(r->size, 0x07);
			if (c.kind == Channel_Case::Byte)
				arg[0] = static_cast<uint8_t>(channel);
			else
				std::memcpy(arg.data(), &channel, 4);
			const State_Snapshot before(*k);
			EXPECT_EQ(k->Io(c.code, arg.data()), c.result) << r->name << " channel " << channel;
			EXPECT_EQ(before.Diff(State_Snapshot(*k)), "") << r->name << " channel " << channel;
		}
	}
	// The low byte alone names the channel: 0x100 is channel 0.
	int32_t v = 1;
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_CHANNEL_MODE_AMI_SET, 0x100, v), 0);
	EXPECT_EQ(k->Config().Channels[0].Mode_AMI, 1);
	// A timeslot mask asked for beyond 31 reads 0.
	v = 99;
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET, 40, v), 0);
	EXPECT_EQ(v, 0);
}

TEST_F(Request_Test, Pair_Requests_Reach_The_Channel_Records)
{
	struct Pair {
		unsigned set, get;
		int32_t value;
	};
	const Pair pairs[] = {
		{KELTO_IOCTL_E1_STAFFING_AUTO_SET, KELTO_IOCTL_E1_STAFFING_AUTO_GET, 0},
		{KELTO_IOCTL_E1_STAFFING_VALUE_SET, KELTO_IOCTL_E1_STAFFING_VALUE_GET, 60123},
		{KELTO_IOCTL_E1_MASTER_SET, KELTO_IOCTL_E1_MASTER_GET, 0},
		{KELTO_IOCTL_CHANNEL_RESET_MODE_SET, KELTO_IOCTL_CHANNEL_RESET_MODE_GET, 0x85},
		{KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET, KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_GET, 6000},
		{KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_SET, KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET, 0x20},
		{KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET, KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET,
		 static_cast<int32_t>(0x00010001)},
	};
	for (const Pair &p : pairs) {
		int32_t v = p.value;
		EXPECT_EQ(k->Io_Pair(p.set, 31, v), 0) << p.set;
		v = -7;
		EXPECT_EQ(k->Io_Pair(p.get, 31, v), 0) << p.get;
		EXPECT_EQ(v, p.value) << p.get;
		v = -7;
		EXPECT_EQ(k->Io_Pair(p.get, 30, v), 0) << p.get;
		EXPECT_NE(v, p.value) << "channel 30 untouched by " << p.set;
	}
	// (the ring-size change restarted the staffing value)
	EXPECT_EQ(k->Tx(31).Buf_Size, 6000);
	EXPECT_EQ(k->Tx(31).Service_Data.Loopback_Mode, 0x20);

	// A refused ring size changes nothing and still succeeds.
	int32_t v = 1999;
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET, 31, v), 0);
	EXPECT_EQ(k->Var("E1_Channel_Buf_Size", 31), 6000);

	// Setting the master flag restarts the ring only with Reset_Mode 0x08.
	k->Tx(2).Init = 1;
	k->Tx(2).Reset_Mode = 0x01;
	v = 1;
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_E1_MASTER_SET, 2, v), 0);
	EXPECT_EQ(k->Tx(2).Init, 1);
	k->Tx(2).Reset_Mode = 0x08;
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_E1_MASTER_SET, 2, v), 0);
	EXPECT_EQ(k->Tx(2).Init, 0);
}

TEST_F(Request_Test, Configuration_Record_Is_The_First_3024_Bytes_Of_The_Callers)
{
	std::vector<uint8_t> record(3156);
	ZEM_Config_Struct_t c = Request_Board::Make_Config(3);
	c.Channels[3].E1_Buf_Size = 6000;
	c.Common.DSCP = 46;
	std::memcpy(record.data(), &c, sizeof(c));
	for (size_t i = 3024; i < record.size(); i++)
		record[i] = static_cast<uint8_t>(i);
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_CONFIG_SET, record.data()), 0);
	EXPECT_EQ(std::memcmp(&k->Config(), record.data(), 3024), 0);
	EXPECT_EQ(k->Var("ZEM_Config_Valid"), 1);
	// The previous copy now equals it.
	EXPECT_EQ(std::memcmp(k->Sym<uint8_t>("ZEM_Config_Prev"), record.data(), 3024), 0);

	// Only channel 3's ring changed size; the log shows it.
	EXPECT_EQ(k->Var("E1_Channel_Buf_Size", 3), 6000);
	EXPECT_EQ(k->Var("E1_Channel_Buf_Size", 2), 4000);

	std::vector<uint8_t> back(3156, 0xEE);
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_CONFIG_GET, back.data()), 0);
	EXPECT_EQ(std::memcmp(back.data(), record.data(), 3024), 0);
	for (size_t i = 3024; i < back.size(); i++)
		ASSERT_EQ(back[i], 0xEE) << "written beyond the record at " << i;

	// Its state shows the new size after the next statistics request.
	ZEM_Statistic_Struct_t s{};
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATISTICS_GET, &s), 0);
	EXPECT_EQ(k->State().Channels[3].E1_Buf_Size, 6000);
}

// Channels 0 and 1 share a far end; channel 2 has its own. Only channel 1 receives.
TEST_F(Request_Test, Statistics_Request_Drops_Silent_Channels)
{
	ZEM_Config_Struct_t c = Request_Board::Make_Config(3);
	c.Channels[2].Remote_IP = static_cast<int32_t>(Ip(10, 0, 0, 3));
	ASSERT_EQ(k->Config_Set(c), 0);
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_E1_CHANNEL_MAX_SET, 3), 0);
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_DF_SET, -1234), 0);
	const uint8_t mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
	for (int ch = 0; ch < 3; ch++) {
		std::memcpy(k->Remote_Mac(ch), mac, 6);
		k->Tx(ch).Link = 1;
		k->State().Channels[ch].Link_Status = 1;
		k->State().Channels[ch].Remote_IP = c.Channels[ch].Remote_IP;
		k->State().Channels[ch].Remote_Port = 30000;
	}
	// channel 0's ring runs with a correction the link loss is to keep
	k->Tx(0).Init = 1;
	k->Tx(0).Service_Data.SI_Corr = 4321;
	k->Tx(1).Reset_Mode = 0x81;
	k->Tx(1).Service_Data.Master = 0;
	k->Statistic().Channels[1].recv_pps = 10;
	k->Statistic().Channels[1].send_pps = 20;

	ZEM_Statistic_Struct_t s{};
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATISTICS_GET, &s), 0);
	EXPECT_EQ(s.Channels[1].recv_pps, 10);
	EXPECT_EQ(s.Channels[1].send_pps, 20);
	EXPECT_EQ(k->Statistic().Channels[1].recv_pps, 0) << "current period restarted";

	const uint8_t unknown[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	// Channel 0 is silent but shares its far end with the linked channel 1.
	EXPECT_EQ(k->Tx(0).Link, 0);
	EXPECT_EQ(k->State().Channels[0].Link_Status, 0);
	EXPECT_EQ(k->State().Channels[0].Remote_IP, 0);
	EXPECT_EQ(k->State().Channels[0].Remote_Port, 0);
	EXPECT_EQ(k->Var("SI_Corr_Saved", 0), 4321) << "the restart value: the correction held, not DF";
	EXPECT_EQ(k->Var("SI_Corr_Saved", 2), -1600) << "a ring not running keeps its restart value";
	EXPECT_EQ(std::memcmp(k->Remote_Mac(0), mac, 6), 0);
	// Channel 1 received: untouched.
	EXPECT_EQ(k->Tx(1).Link, 1);
	EXPECT_EQ(k->State().Channels[1].Link_Status, 1);
	EXPECT_EQ(std::memcmp(k->Remote_Mac(1), mac, 6), 0);
	// Channel 2 is silent and alone with its far end.
	EXPECT_EQ(k->Tx(2).Link, 0);
	EXPECT_EQ(std::memcmp(k->Remote_Mac(2), unknown, 6), 0);
	// Every channel's state takes the module's view.
	EXPECT_EQ(k->State().Channels[1].Reset_Mode, 0x81);
	EXPECT_EQ(k->State().Channels[1].Master, 0);
	EXPECT_EQ(k->State().Channels[0].Master, 1);
	EXPECT_EQ(k->State().Channels[2].Enable, 1);
	EXPECT_EQ(k->State().Channels[5].Enable, 0);
	EXPECT_EQ(k->State().Channels[5].E1_Buf_Size, 4000);

	// Channel 1's count is in the last period now: not silent yet, and the counts are zero.
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATISTICS_GET, &s), 0);
	EXPECT_EQ(s.Channels[1].recv_pps, 0);
	EXPECT_EQ(k->Tx(1).Link, 1);
	// Both periods silent: channel 1 drops its link; with no linked partner its MAC goes.
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATISTICS_GET, &s), 0);
	EXPECT_EQ(k->Tx(1).Link, 0);
	EXPECT_EQ(k->State().Channels[1].Link_Status, 0);
	EXPECT_EQ(std::memcmp(k->Remote_Mac(1), unknown, 6), 0);
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATISTICS_GET, &s), 0);
	EXPECT_EQ(std::memcmp(k->Remote_Mac(0), unknown, 6), 0);
}

// A channel's port counts the far end's retransmission requests too: they alone
// show no link, its data do.
TEST_F(Request_Test, State_Request_Marks_Channels_That_Received_Data)
{
	k->Statistic().Channels[4].recv_pps = 1;
	k->Statistic().Channels[5].recv_pps = 1;
	k->Sym<uint8_t>("E1_Link_Data")[4] = 1;
	ZEM_State_Struct_t st{};
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATE_GET, &st), 0);
	EXPECT_EQ(st.Channels[4].Link_Status, 1);
	EXPECT_EQ(st.Channels[5].Link_Status, 0) << "requests only";
	EXPECT_EQ(st.Channels[3].Link_Status, 0);

	k->State().Common.DSCP = 46;
	std::array<uint8_t, 96> common{};
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATE_GET_COMMON, common.data()), 0);
	EXPECT_EQ(common[92], 46);

	std::array<uint8_t, 84> channel{};
	const int32_t four = 4;
	std::memcpy(channel.data(), &four, 4);
	ASSERT_EQ(k->Io(KELTO_IOCTL_ZEM_STATE_GET_CHANNEL, channel.data()), 0);
	EXPECT_EQ(channel[21], 1) << "Link_Status of channel 4";
}

TEST_F(Request_Test, Interrupt_Start_Is_Refused_While_Active)
{
	kelto_data_t d{};
	d.pid = 321;
	d.signal = 10;
	ASSERT_EQ(k->Io(KELTO_IOCTL_SET_PID, &d), 0);
	EXPECT_EQ(k->Io(KELTO_IOCTL_WAIT_FOR_INTERRUPT), -1) << "nothing to wait for";

	ASSERT_EQ(k->Io(KELTO_IOCTL_ISR_SET_IRQ1, &d), 0);
	EXPECT_TRUE(hk_irq_requested(k->b, 104));
	EXPECT_TRUE(hk_irq_enabled(k->b, 104));
	EXPECT_EQ(d.irq_set_res, 0);
	EXPECT_EQ(d.irq_id, 104);
	EXPECT_EQ(d.pid, 0) << "the start zeroes the counters, the registered pid too";

	EXPECT_EQ(k->Io(KELTO_IOCTL_ISR_SET_IRQ1, &d), -1);
	EXPECT_EQ(k->Io(KELTO_IOCTL_ISR_SET_TC1, &d), -1);
	EXPECT_FALSE(hk_irq_requested(k->b, 18));

	ASSERT_EQ(k->Io(KELTO_IOCTL_ISR_UNSET, &d), 0);
	EXPECT_FALSE(hk_irq_requested(k->b, 104));
	EXPECT_EQ(k->Io(KELTO_IOCTL_ISR_SET_TC2, &d), 0);
	EXPECT_TRUE(hk_irq_requested(k->b, 19));
	EXPECT_EQ(d.irq_id, 19);
	ASSERT_EQ(k->Io(KELTO_IOCTL_ISR_UNSET, &d), 0);

	// The timer interrupt: once.
	EXPECT_EQ(k->Io(KELTO_IOCTL_TIMER_INIT), 0);
	EXPECT_TRUE(hk_irq_requested(k->b, 18));
	EXPECT_EQ(k->Io(KELTO_IOCTL_TIMER_INIT), -1);
	Timer_Data_t t{};
	ASSERT_EQ(k->Io(KELTO_IOCTL_TIMER_DATA_GET, &t), 0);
	EXPECT_EQ(t.IRQ_ID, 18);
	EXPECT_EQ(t.ISR_Set_Res, 0);
}

// The timer holds IRQ 18; the FPGA interrupt asked for on that line is refused. The
// timer's line must stay on, and the receive hook, which belongs to a running FPGA
// interrupt, stays off: the next granted start finds its pointer empty.
TEST_F(Request_Test, Refused_Interrupt_Leaves_The_Line_On_And_Sets_No_Hook)
{
	ASSERT_EQ(k->Io(KELTO_IOCTL_TIMER_INIT), 0);
	kelto_data_t d{};
	EXPECT_EQ(k->Io(KELTO_IOCTL_ISR_SET_TC1, &d), -1);
	EXPECT_TRUE(hk_irq_enabled(k->b, 18)) << "the timer's line was left disabled";
	EXPECT_NE(d.irq_set_res, 0);
	EXPECT_EQ(k->Io(KELTO_IOCTL_ISR_SET_TC0, &d), 0);
	EXPECT_LT(hk_log_find(k->b, " - Set Failed", 0), 0) << "the refused start set the hook";
	ASSERT_EQ(k->Io(KELTO_IOCTL_ISR_UNSET, &d), 0);
	EXPECT_TRUE(hk_irq_enabled(k->b, 17)) << "freed lines stay usable";
}

// While a request sleeps, the rest of the board goes on: each round of the board's sleep
// function may raise the frame interrupt, switch it off through another file, or give up
// as a signal would.
struct Sleeper {
	Request_Board *k;
	int rounds = 0, raise_at = -1, unset_at = -1, give_up = 50;

	static int Round(void *ctx)
	{
		auto *s = static_cast<Sleeper *>(ctx);
		s->rounds++;
		if (s->rounds == s->raise_at)
			hk_irq_raise(s->k->b, 104);
		if (s->rounds == s->unset_at) {
			kelto_data_t d{};
			EXPECT_EQ(s->k->Io(KELTO_IOCTL_ISR_UNSET, &d), 0);
		}
		hk_board_run(s->k->b);
		return s->rounds >= s->give_up;
	}
};

TEST_F(Request_Test, Interrupt_Wait_Ends_At_The_Next_Frame_Interrupt)
{
	struct Case {
		const char *what;
		bool irq_on;
		int raise_at, unset_at;
		long result;
		int rounds;
	};
	const Case cases[] = {
		{"the frame interrupt", true, 3, -1, 0, 3},
		{"a signal", true, -1, -1, -512 /* -ERESTARTSYS */, 50},
		{"the interrupt switched off meanwhile", true, -1, 4, -1, 4},
		{"no interrupt to wait for", false, 3, -1, -1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Request_Board board;
		ASSERT_EQ(board.load_rc, 0);
		kelto_data_t d{};
		if (c.irq_on) {
			ASSERT_EQ(board.Io(KELTO_IOCTL_ISR_SET_IRQ1, &d), 0);
			// an interrupt before the wait does not end it
			hk_irq_raise(board.b, 104);
			hk_board_run(board.b);
		}
		const int32_t before = board.Sym<kelto_data_t>("kelto_data")->irq_count_total;
		Sleeper s{&board, 0, c.raise_at, c.unset_at};
		hk_board_set_sleep(board.b, Sleeper::Round, &s);
		EXPECT_EQ(board.Io(KELTO_IOCTL_WAIT_FOR_INTERRUPT), c.result);
		EXPECT_EQ(s.rounds, c.rounds);
		if (c.result == 0) {
			EXPECT_EQ(board.Sym<kelto_data_t>("kelto_data")->irq_count_total, before + 1);
		}
		hk_board_set_sleep(board.b, nullptr, nullptr);
	}
}

TEST_F(Request_Test, Value_Requests_Check_Their_Ranges)
{
	struct Range {
		unsigned set, get;
		int32_t good, bad;
	};
	const Range ranges[] = {
		{KELTO_IOCTL_E1_CHANNEL_MAX_SET, KELTO_IOCTL_E1_CHANNEL_MAX_GET, 0, 33},
		{KELTO_IOCTL_E1_CHANNEL_MAX_SET, KELTO_IOCTL_E1_CHANNEL_MAX_GET, 32, -1},
		{KELTO_IOCTL_DF_SET, KELTO_IOCTL_DF_GET, -7000, -7001},
		{KELTO_IOCTL_DF_SET, KELTO_IOCTL_DF_GET, 7000, 7001},
	};
	for (const Range &r : ranges) {
		EXPECT_EQ(k->Io_Int(r.set, r.good), 0);
		EXPECT_EQ(k->Io_Int(r.set, r.bad), -1);
		EXPECT_EQ(k->Get_Int(r.get), r.good);
	}
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_STAFF_LIST_GET, 8191), 0);
	EXPECT_EQ(k->Var("Staff_List_Frames"), 8191);
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_STAFF_LIST_GET, 8192), -1);
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_STAFF_LIST_GET, -1), -1);

	// DSCP: above 63 is ignored with success.
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_DSCP_SET, 64), 0);
	EXPECT_EQ(k->Get_Int(KELTO_IOCTL_DSCP_GET), 48);
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_DSCP_SET, -1), 0);
	EXPECT_EQ(k->Get_Int(KELTO_IOCTL_DSCP_GET), 48);
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_DSCP_SET, 46), 0);
	EXPECT_EQ(k->Get_Int(KELTO_IOCTL_DSCP_GET), 46);

	EXPECT_EQ(k->Io(KELTO_IOCTL_MODE_RAW_LOOPBACK_SET), 0);
	EXPECT_EQ(k->Get_Int(KELTO_IOCTL_MODE_RAW_LOOPBACK_GET), 1);
	EXPECT_EQ(k->Io(KELTO_IOCTL_MODE_RAW_LOOPBACK_UNSET), 0);
	EXPECT_EQ(k->Get_Int(KELTO_IOCTL_MODE_RAW_LOOPBACK_GET), 0);
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_MODE_E1_LOOPBACK_SET, 5), 0);
	EXPECT_EQ(k->Get_Int(KELTO_IOCTL_MODE_E1_LOOPBACK_GET), 5);

	std::array<char, 8> version{};
	ASSERT_EQ(k->Io(KELTO_IOCTL_DRIVER_VERSION_GET, version.data()), 0);
	EXPECT_EQ(std::string(version.data(), 8), "SoC 1.79");
}

TEST_F(Request_Test, Register_Requests_Change_One_Bit_Of_The_Register_File)
{
	int32_t v = 1;
	const uint16_t rg5 = k->Rg(5);
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_OMC_CODE_IN_SET, 9, v), 0);
	EXPECT_EQ(k->Rg(5), rg5) << "no bit for channel 9";
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_OMC_CODE_IN_SET, 2, v), 0);
	EXPECT_EQ(k->Rg(5), rg5 | 0x0400);
	v = 0;
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_OMC_CODE_IN_GET, 2, v), 0);
	EXPECT_EQ(v, 1);
	v = 0;
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_OMC_CODE_OUT_SET, 7, v = 1), 0);
	EXPECT_EQ(k->Rg(4) & 0x8000, 0x8000);
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_E1_MASK_SET, 0, v = 1), 0);
	EXPECT_EQ(k->Rg(10) & 0x0100, 0x0100);
	EXPECT_EQ(k->Io_Pair(KELTO_IOCTL_E1_MASK_SET, 0, v = 0), 0);
	EXPECT_EQ(k->Rg(10) & 0x0100, 0);

	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_LOOPBACK_HW_LOCAL_SET, 0x05), 0);
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_LOOPBACK_HW_REMOTE_SET, 0x03), 0);
	EXPECT_EQ(k->Rg(3), 0x0305);
	EXPECT_EQ(k->Io(KELTO_IOCTL_LOOPBACK_HW_CLEAR), 0);
	EXPECT_EQ(k->Rg(3), 0);
	fpga_regs_write(&k->regs, 6, 0x0010);
	EXPECT_EQ(k->Io_Int(KELTO_IOCTL_E1_STATISTICS_ERRORS_CLEAR, 0x1281), 0);
	EXPECT_EQ(k->Rg(6), 0x8191);

	// A read returns the first 12 words only.
	fpga_regs_write(&k->regs, 11, 0xBEEF);
	std::vector<uint16_t> words(12);
	ASSERT_EQ(k->Io(KELTO_IOCTL_RG_DATA_GET, words.data()), 0);
	EXPECT_EQ(words[11], 0xBEEF);

	// A whole image goes to the FPGA.
	std::vector<uint16_t> image(512);
	for (size_t i = 0; i < image.size(); i++)
		image[i] = static_cast<uint16_t>(0x1000 + i);
	ASSERT_EQ(k->Io(KELTO_IOCTL_RG_DATA_PUT, image.data()), 0);
	EXPECT_EQ(k->Rg(100), 0x1000 + 100);
	EXPECT_EQ(k->Rg(3), 0x1003);
}

TEST_F(Request_Test, Clears_Reach_Counters_And_Latches)
{
	ZEM_Monitor_Counts_t *mc = *k->Sym<ZEM_Monitor_Counts_t *>("Monitor_Counts");
	Drv_Packet_Statistics_t *ps = k->Sym<Drv_Packet_Statistics_t>("Drv_Packet_Statistics");
	mc[12].LOF_Count = 5;
	mc[12].Bad_IP_Count = 2;
	mc[13].LOF_Count = 6;
	ps[12].OutOfSeq_Count = 3;
	ps[12].Seq_Prev = 77;
	ps[12].Valid = 1;
	k->Tx(12).Error_Overrun_Count = 9;
	k->Tx(12).Init = 1;
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_E1_ERRORS_CLEAR_CHANNEL, 12), 0);
	EXPECT_EQ(k->Rg(35), 0x1000) << "latch bit 8 + 12 mod 8 of RG[35]";
	EXPECT_EQ(mc[12].LOF_Count, 0);
	EXPECT_EQ(mc[13].LOF_Count, 6);
	EXPECT_EQ(ps[12].OutOfSeq_Count, 0);
	EXPECT_EQ(ps[12].Seq_Prev, 77);
	EXPECT_EQ(ps[12].Valid, 1);
	EXPECT_EQ(k->Tx(12).Error_Overrun_Count, 0);
	EXPECT_EQ(k->Tx(12).Init, 1);

	// The packet statistics clear is deferred once, then made at once.
	ps[3].Double_Count = 4;
	mc[3].Bad_IP = 1;
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_CHANNEL_CLEAR, 3), 0);
	EXPECT_EQ(ps[3].Double_Count, 4);
	EXPECT_EQ(ps[3].Cmd_Clear, 1);
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_CHANNEL_CLEAR, 3), 0);
	EXPECT_EQ(ps[3].Double_Count, 0);
	EXPECT_EQ(mc[3].Bad_IP, 0);
	EXPECT_EQ(ps[3].Cmd_Clear, 1);

	mc[20].RAI_Count = 1;
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_CHANNEL_CLEAR, 20), 0);
	EXPECT_EQ(mc[20].RAI_Count, 0);
	ASSERT_EQ(k->Io(KELTO_IOCTL_E1_ERRORS_CLEAR), 0);
	EXPECT_EQ(mc[13].LOF_Count, 0);
	EXPECT_EQ(k->Rg(6), 0xFFFF);
	EXPECT_EQ(k->Rg(37), 0xFFFF);
}

// The nine error counters from Error_Overrun to Error_NoLink_Count, of both sides,
// and nothing around them.
TEST_F(Request_Test, Error_Clear_Zeroes_Every_Error_Counter_Of_Both_Records)
{
	KELTO_E1_Channel_t *rec[2] = {&k->Sym<KELTO_E1_Channel_t>("E1_Channels")[7], &k->Tx(7)};
	for (KELTO_E1_Channel_t *c : rec) {
		c->Buf_Data_Len_Min = 11;
		c->Error_Overrun = 1;
		c->Error_Overrun_Count = 2;
		c->Error_Underrun = 3;
		c->Error_Underrun_Count = 4;
		c->Error_Altera_RD_Count = 5;
		c->Error_Altera_WR_Count = 6;
		c->Error_LOS_Count = 7;
		c->Error_AIS_Count = 8;
		c->Error_NoLink_Count = 9;
		c->Init = 12;
	}
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_E1_ERRORS_CLEAR_CHANNEL, 7), 0);
	for (const KELTO_E1_Channel_t *c : rec) {
		const int32_t *first = &c->Error_Overrun;
		for (int i = 0; i < 9; i++)
			EXPECT_EQ(first[i], 0) << "counter " << i;
		EXPECT_EQ(c->Buf_Data_Len_Min, 11);
		EXPECT_EQ(c->Init, 12);
	}
}

TEST_F(Request_Test, Network_Requests_Program_The_Generator_Block)
{
	KELTO_Local_MAC_Arg_t mac{};
	mac.channel = 5;
	const uint8_t m[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
	std::memcpy(mac.mac, m, 6);
	fpga_regs_write(&k->regs, 11, 0);
	ASSERT_EQ(k->Io(KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET, &mac), 0);
	// The generator blocks as the FPGA sees them.
	const auto gen = [&](int ch, uint32_t off) { return hk_phys_read(k->b, 0xC0030000u + 128 * ch + off, 4); };
	EXPECT_EQ(gen(5, 16), 0x33221100u);
	EXPECT_EQ(gen(5, 20), 0x5544u);
	EXPECT_EQ(k->Rg(11), 2);

	KELTO_Local_IP_Arg_t ip{};
	ip.channel = 5;
	ip.ip = static_cast<int32_t>(Ip(192, 168, 1, 10));
	ASSERT_EQ(k->Io(KELTO_IOCTL_CHANNEL_LOCAL_IP_SET, &ip), 0);
	EXPECT_EQ(gen(5, 40), 0xC0A8010Au);
	EXPECT_EQ(gen(0, 40), 0xC0A8010Au);

	int32_t v = 0x10;
	ASSERT_EQ(k->Io_Pair(KELTO_IOCTL_CHANNEL_LOOPBACK_SET, 9, v), 0);
	EXPECT_EQ(k->Config().Channels[9].Loopback, 0x10);

	ASSERT_EQ(k->Io_Int(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_VLAN_SET, 100), 0);
	EXPECT_EQ(k->Config().Common.TDM_VLAN_ID, 100);
	ASSERT_EQ(k->Io(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_BLOCK), 0);
	EXPECT_EQ(k->Var("zem_sockets_blocked"), 1);
	ASSERT_EQ(k->Io(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_UNBLOCK), 0);
	EXPECT_EQ(k->Var("zem_sockets_blocked"), 0);
}

TEST_F(Request_Test, Driver_Records_And_The_Framer_Override_Are_Taken_Whole)
{
	std::vector<uint8_t> drv(1096);
	for (size_t i = 0; i < drv.size(); i++)
		drv[i] = static_cast<uint8_t>(i * 3);
	ASSERT_EQ(k->Io(KELTO_IOCTL_DRV_CONFIG_SET, drv.data()), 0);
	EXPECT_EQ(std::memcmp(k->Sym<uint8_t>("Drv_Config"), drv.data(), drv.size()), 0);
	EXPECT_EQ(k->Var("Drv_Config_Modified"), 1);

	std::vector<uint8_t> state(1608, 0xEE);
	ASSERT_EQ(k->Io(KELTO_IOCTL_DRV_STATE_GET, state.data()), 0);
	EXPECT_EQ(std::memcmp(k->Sym<uint8_t>("Drv_State"), state.data(), state.size()), 0);
	EXPECT_EQ(k->Var("Drv_Config_Modified"), 1) << "cleared by the tasklet, not the request";
	hk_board_run(k->b);
	EXPECT_EQ(k->Var("Drv_Config_Modified"), 0);

	// LOS of channel 0 and 9, AIS of channel 31.
	const std::array<uint8_t, 8> los_ais = {0x80, 0x40, 0, 0, 0, 0, 0, 0x01};
	ASSERT_EQ(k->Io(KELTO_IOCTL_LOS_AIS_SET, const_cast<uint8_t *>(los_ais.data())), 0);
	EXPECT_EQ(std::memcmp(k->Sym<uint8_t>("Framer_LOS_AIS"), los_ais.data(), 8), 0);
}

// An FPGA whose read DMA never leaves busy: the wait gives up and counts, the CPU goes on.
TEST_F(Request_Test, A_Stuck_Fpga_Busy_Bit_Ends_The_Wait_And_Counts)
{
	fpga_regs_write(&k->regs, 1, 20);	// 20 frames waiting
	fpga_regs_write(&k->regs, 20, 1);	// read DMA busy, for good
	auto *isr = reinterpret_cast<int (*)(int, void *)>(k->Sym<void>("kelto_isr_Fint"));
	hk_board *prev = hk_board_enter(k->b);
	isr(104, k->Sym<void>("kelto_data"));
	hk_board_enter(prev);
	EXPECT_EQ(k->Var("FPGA_Busy_Timeout_Count"), 1);
}

// An MDIO bus that records what it was asked.
struct Fake_Mdio {
	struct Bus {
		const char *name;
		char id[61];
		void *priv;
		int (*read)(Bus *bus, int phy_id, int regnum);
		int (*write)(Bus *bus, int phy_id, int regnum, uint16_t val);
	} bus{};
	int last_phy = -1, last_reg = -1, last_val = -1, write_rc = 0, read_rc = 0;

	Fake_Mdio()
	{
		bus.name = "stmmac-0";
		bus.priv = this;
		bus.read = [](Bus *b, int phy, int reg) {
			auto *self = static_cast<Fake_Mdio *>(b->priv);
			self->last_phy = phy;
			self->last_reg = reg;
			return self->read_rc ? self->read_rc : 0x1234 + phy;
		};
		bus.write = [](Bus *b, int phy, int reg, uint16_t val) {
			auto *self = static_cast<Fake_Mdio *>(b->priv);
			self->last_phy = phy;
			self->last_reg = reg;
			self->last_val = val;
			return self->write_rc;
		};
	}
};

TEST(Request_Mdio, Reads_And_Writes_Go_To_The_Bus_Found_At_Load)
{
	Fake_Mdio mdio;
	Request_Board k(&mdio.bus);
	ASSERT_EQ(k.load_rc, 0);
	KELTO_MDIO_Arg_t a{0x10, 3, 0};
	ASSERT_EQ(k.Io(KELTO_IOCTL_MDIO_READ, &a), 0);
	EXPECT_EQ(a.value, 0x1244);
	EXPECT_EQ(mdio.last_reg, 3);
	a = {0x11, 4, 0x7ABCD};
	ASSERT_EQ(k.Io(KELTO_IOCTL_MDIO_WRITE, &a), 0);
	EXPECT_EQ(mdio.last_phy, 0x11);
	EXPECT_EQ(mdio.last_val, 0xABCD) << "low 16 bits";
	mdio.write_rc = -5;
	EXPECT_EQ(k.Io(KELTO_IOCTL_MDIO_WRITE, &a), -1);
	mdio.read_rc = -5;
	a = {0x10, 3, 77};
	EXPECT_EQ(k.Io(KELTO_IOCTL_MDIO_READ, &a), -1);
	EXPECT_EQ(a.value, 77) << "a failed read copies nothing back";
}

// The kernel's bus keeps one device slot per address 0-31 and reads a clause 22
// register 0-31: anything else must never reach it.
TEST(Request_Mdio, Addresses_Outside_The_Bus_Are_Refused)
{
	Fake_Mdio mdio;
	Request_Board k(&mdio.bus);
	ASSERT_EQ(k.load_rc, 0);
	const struct {
		int32_t phy, reg;
	} outside[] = {{-1, 0}, {32, 0}, {INT32_MIN, 0}, {0, -1}, {0, 32}, {31, 0x10000}};
	for (const auto &o : outside) {
		SCOPED_TRACE(testing::Message() << "phy " << o.phy << " reg " << o.reg);
		KELTO_MDIO_Arg_t a{o.phy, o.reg, 5};
		mdio.last_phy = mdio.last_reg = -2;
		EXPECT_EQ(k.Io(KELTO_IOCTL_MDIO_READ, &a), -1);
		EXPECT_EQ(a.value, 5);
		EXPECT_EQ(k.Io(KELTO_IOCTL_MDIO_WRITE, &a), -1);
		EXPECT_EQ(mdio.last_phy, -2) << "the bus was asked";
	}
	KELTO_MDIO_Arg_t edge{31, 31, 0};
	EXPECT_EQ(k.Io(KELTO_IOCTL_MDIO_READ, &edge), 0);
	EXPECT_EQ(mdio.last_phy, 31);
	EXPECT_EQ(mdio.last_reg, 31);
}

} // namespace
} // namespace kelto_request_test

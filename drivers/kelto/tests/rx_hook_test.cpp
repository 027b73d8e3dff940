// The receive hook with frames made by hand: what it passes on, what it
// counts, how it follows the RTP sequence and what it hands to the ring.
#include "rx_fixture.h"

namespace rx_test {
namespace {

// Frames that are not the channel's stay with the network stack, untouched.
struct Pass_Case {
	const char *name;
	void (*spoil)(std::vector<uint8_t> &f);
};

const Pass_Case kPassCases[] = {
	{ "port no channel uses", [](std::vector<uint8_t> &f) { f[36] = 0x13; f[37] = 0x88; } },
	{ "IP options (24-byte header)", [](std::vector<uint8_t> &f) { f[14] = 0x46; } },
	{ "not IPv4", [](std::vector<uint8_t> &f) { f[14] = 0x65; } },
	{ "more fragments", [](std::vector<uint8_t> &f) { f[20] = 0x20; } },
	{ "fragment offset", [](std::vector<uint8_t> &f) { f[21] = 0x01; } },
	{ "UDP length beyond the frame", [](std::vector<uint8_t> &f) { f[38] = 0x0F; } },
	{ "UDP length below 8", [](std::vector<uint8_t> &f) { f[38] = 0; f[39] = 7; } },
	{ "truncated frame", [](std::vector<uint8_t> &f) { f.pop_back(); } },
	{ "headers cut short", [](std::vector<uint8_t> &f) { f.resize(40); } },
	{ "not UDP", [](std::vector<uint8_t> &f) { f[23] = 6; } },
};

// None of the cases changes the board: they share one.
class Rx_Pass : public ::testing::TestWithParam<Pass_Case> {
protected:
	static void SetUpTestSuite() { shared = new Rx_Test_Board; }
	static void TearDownTestSuite()
	{
		delete shared;
		shared = nullptr;
	}
	struct Rx_Test_Board : Rx_Test {
		void TestBody() override {}
		using Rx_Test::SetUp;
		using Rx_Test::a;
		using Rx_Test::from_b;
	};
	static Rx_Test_Board *shared;
};

Rx_Pass::Rx_Test_Board *Rx_Pass::shared;

TEST_P(Rx_Pass, FrameGoesOnToTheStackAndCountsNothing)
{
	Rx_Test_Board &t = *shared;
	if (!t.a) {
		t.SetUp();
		ASSERT_TRUE(t.a);
	}
	Rx_Board *a = t.a.get();
	long passed = hk_net_passed_on(a->b);
	std::vector<uint8_t> f = t.from_b.frame(100);
	GetParam().spoil(f);
	EXPECT_EQ(a->deliver(f), 0);
	EXPECT_EQ(hk_net_passed_on(a->b), passed + 1);
	EXPECT_EQ(a->stat(0).recv_pps, 0);
	EXPECT_EQ(a->mc(0).Good_IP_Count, 0);
	EXPECT_EQ(a->mc(0).Bad_IP_Count, 0);
	EXPECT_EQ(a->ps(0).Valid, 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, Rx_Pass, ::testing::ValuesIn(kPassCases),
			 [](const auto &info) {
				 std::string n;
				 for (const char *p = info.param.name; *p; p++)
					 n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
				 return n;
			 });

TEST_F(Rx_Test, WrongAddressesAreConsumedAndCounted)
{
	Tdm wrong_dst = from_b;
	wrong_dst.dst_ip = Ip(10, 0, 0, 99);
	Tdm wrong_src = from_b;
	wrong_src.src_ip = Ip(192, 168, 7, 7);

	EXPECT_EQ(a->deliver(wrong_dst.frame(1)), 1);
	EXPECT_EQ(a->mc(0).Bad_IP_Addr, static_cast<int32_t>(kIpB));
	EXPECT_EQ(a->deliver(wrong_src.frame(2)), 1);
	EXPECT_EQ(a->mc(0).Bad_IP, 1);
	EXPECT_EQ(a->mc(0).Bad_IP_Count, 2);
	EXPECT_EQ(a->mc(0).Bad_IP_Addr, static_cast<int32_t>(Ip(192, 168, 7, 7)));
	EXPECT_EQ(a->mc(0).Good_IP_Count, 0);
	EXPECT_EQ(a->stat(0).recv_pps, 2);
	EXPECT_EQ(a->ps(0).Valid, 0);

	EXPECT_EQ(a->deliver(from_b.frame(3)), 1);
	EXPECT_EQ(a->mc(0).Good_IP_Count, 1);
	EXPECT_EQ(a->ps(0).Valid, 1);
}

TEST_F(Rx_Test, DisabledChannelOrBlockedSocketsConsumeSilently)
{
	a->config().Channels[0].Enable = 0;
	EXPECT_EQ(a->deliver(from_b.frame(1)), 1);
	EXPECT_EQ(a->stat(0).recv_pps, 0);
	a->config().Channels[0].Enable = 1;
	a->var("zem_sockets_blocked") = 1;
	EXPECT_EQ(a->deliver(from_b.frame(1)), 1);
	EXPECT_EQ(a->stat(0).recv_pps, 0);
}

TEST_F(Rx_Test, FirstPacketAddressesTheGeneratorAndPrefillsTheRing)
{
	Tdm tagged = from_b;
	tagged.vlan = 100;
	EXPECT_EQ(a->deliver(tagged.frame(500)), 1);

	EXPECT_EQ(a->ps(0).Valid, 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 500);
	EXPECT_EQ(a->state().Channels[0].Link_Status, 1);
	EXPECT_EQ(a->state().Channels[0].Remote_IP, static_cast<int32_t>(kIpB));
	EXPECT_EQ(a->state().Channels[0].Remote_Port, 20000);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), kMacB.data(), 6));
	// the first payload is not delivered: the ring holds the prefill only
	EXPECT_EQ(a->tx(0).Buf_Data_Len, (4000 - 2048) / 2);
	// generator: addressed to B and switched on
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DST_MAC0), 0x00000002u);
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DST_MAC1), 0x0B00u);
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DST_IP), 0x0A000002u);
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_SRC_IP), 0x0A000001u);
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_OPERATION) & FPGA_GEN_OP_TXEN, FPGA_GEN_OP_TXEN);
}

// The module's write DMA buffer, as it lays it out.
struct Dma_Addr {
	uint32_t dma_addr;
	uint8_t *buf;
	int frames, done;
};

TEST_F(Rx_Test, FirstPacketFillsTheFpgaQueueWithIdleFramesWhenTheRingIsShort)
{
	a->var("KELTO_MODE_E1_LOOPBACK") = 0;
	a->tx(0).Reset_Mode = 0;	// neither 0x10 nor 0x20: idle octets 0x55
	// what an older transfer left in the write buffer must not reach the line
	std::memset(a->sym<Dma_Addr>("dma_addr_wr")->buf, 0xEE, 64 * 32);
	ASSERT_EQ(a->deliver(from_b.frame(1)), 1);

	const fpga_e1_channel &c = a->e1.ch[0];
	EXPECT_EQ(c.tx_len, 63u);
	for (unsigned f = 0; f < c.tx_len; f++) {
		const uint8_t *b = c.txq[(c.tx_head + f) % FPGA_E1_QUEUE].b;
		EXPECT_EQ(b[0], 0) << f;
		EXPECT_EQ(b[2], 0) << f;
		EXPECT_EQ(std::string(reinterpret_cast<const char *>(b + 3), 29), std::string(29, '\x55')) << f;
	}
	EXPECT_EQ(a->tx(0).Error_Underrun, 1);
	EXPECT_EQ(a->tx(0).Error_Underrun_Count, 1);
	EXPECT_EQ(a->tx(0).Service_Data.SI_Summ, static_cast<uint32_t>(-1600 + 59600));
}

TEST_F(Rx_Test, InOrderPacketsReachTheRingByPayloadType)
{
	const int prefill = (4000 - 2048) / 2;
	ASSERT_EQ(stream(10, 1), 1);
	from_b.sd.SI = 61234;
	ASSERT_EQ(stream(11, 1), 1);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, prefill + 348);
	EXPECT_EQ(a->tx(0).Remote_Service_Data.SI, 61234);

	from_b.type = E1_RTP_PT_FULL;
	ASSERT_EQ(stream(12, 1), 1);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, prefill + 2 * 348);

	from_b.type = E1_RTP_PT_SI;
	from_b.octets = KELTO_SI_OCTETS;
	ASSERT_EQ(stream(13, 1), 1);
	int before = a->tx(0).Buf_Data_Len;
	EXPECT_EQ(before, prefill + 2 * 348 + KELTO_SI_OCTETS);

	// a type-41 packet without its 384 octets gives nothing, yet the sequence moves on
	from_b.octets = 100;
	ASSERT_EQ(stream(14, 1), 1);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, before);
	EXPECT_EQ(a->ps(0).Seq_Prev, 14);
	EXPECT_EQ(a->ps(0).OutOfSeq_Count, 0);
	// the log record's Packet_Payload of channel 0: after 16 + 80 bytes, word 21
	EXPECT_EQ(a->sym<int32_t>("LOG_Data")[(16 + 80) / 4 + 21], E1_RTP_PT_SI);
}

TEST_F(Rx_Test, DuplicateIsCountedAndNeitherStoredNorDelivered)
{
	ASSERT_EQ(stream(200, 3), 3);
	int len = a->tx(0).Buf_Data_Len;
	EXPECT_EQ(a->deliver(from_b.frame(201)), 1);
	EXPECT_EQ(a->ps(0).Double_Count, 1);
	EXPECT_EQ(a->ps(0).Debug_Seq1, 201);
	EXPECT_EQ(a->ps(0).Debug_Seq2, 201);
	EXPECT_EQ(a->ps(0).Seq_Prev, 202);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, len);
	EXPECT_EQ(a->ps(0).OutOfSeq_Count, 0);
}

// The first packet is never held, so its repeat is not found in the queue; a
// packet overtaken by its successor at the start comes from behind as well.
// Either is late: taken for a gap, it asked for the packet after the last one
// delivered, which the far end had not sent yet.
TEST_F(Rx_Test, LatePacketFromBehindIsCountedAndAsksForNothing)
{
	ASSERT_EQ(stream(200, 3), 3);	// 200 first, 201 and 202 delivered
	const int len = a->tx(0).Buf_Data_Len;
	for (uint16_t late : { 200, 199 }) {
		SCOPED_TRACE(late);
		EXPECT_EQ(a->deliver(from_b.frame(late)), 1);
		EXPECT_EQ(a->ps(0).Seq_Prev, 202);
		EXPECT_EQ(a->tx(0).Buf_Data_Len, len);
		EXPECT_EQ(a->ps(0).Debug_Seq1, late);
	}
	EXPECT_EQ(a->ps(0).Double_Count, 2);
	EXPECT_EQ(a->ps(0).Retransmit_Request_Out_Count, 0);
	a->run();
	EXPECT_TRUE(a->requests_sent().empty());
	// the stream goes on in order
	ASSERT_EQ(stream(203, 1), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 203);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, len + 348);
}

TEST_F(Rx_Test, GapAsksForTheMissingPacketAndItsArrivalDeliversTheRest)
{
	ASSERT_EQ(stream(65530, 3), 3);	// 65530 first, 65531 and 65532 delivered
	int len = a->tx(0).Buf_Data_Len;
	// 65533 is lost; two packets behind the gap each ask for it
	EXPECT_EQ(a->deliver(from_b.frame(65534)), 1);
	EXPECT_EQ(a->deliver(from_b.frame(65535)), 1);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, len);
	EXPECT_EQ(a->ps(0).OutOfSeq_Count, 2);
	EXPECT_EQ(a->ps(0).Retransmit_Request_Out_Count, 2);
	a->run();
	EXPECT_EQ(a->requests_sent(), (std::vector<uint16_t>{ 65533, 65533 }));
	EXPECT_EQ(a->stat(0).send_packets_total, 2);
	// the request goes to B's MAC, address and port
	kelto_udp_frame u{};
	auto sent = a->sent();
	ASSERT_EQ(kelto_frame_parse(sent[0].data(), static_cast<int>(sent[0].size()), &u), 0);
	EXPECT_EQ(0, std::memcmp(u.dst_mac, kMacB.data(), 6));
	EXPECT_EQ(u.dst_ip, kIpB);
	EXPECT_EQ(u.src_ip, kIpA);
	EXPECT_EQ(u.dst_port, 20000);

	// the answer arrives: it and both stored successors go on, across the wrap
	EXPECT_EQ(a->deliver(from_b.frame(65533)), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 65535);
	EXPECT_EQ(a->ps(0).Retransmit_Response_In_Count, 2);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, len + 3 * 348);
	ASSERT_EQ(stream(0, 1), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 0);
	EXPECT_EQ(a->ps(0).OutOfSeq_Count, 2);
}

// Channel 0 with its write DMA: what the FPGA holds goes out on the line.
class Rx_Line_Test : public Rx_Test {
protected:
	void SetUp() override
	{
		Rx_Test::SetUp();
		a->var("KELTO_MODE_E1_LOOPBACK") = 0;
	}
	std::string played()
	{
		fpga_e1_channel &line = a->e1.ch[0];
		std::string out;
		for (; line.tx_len; line.tx_len--, line.tx_head = (line.tx_head + 1) % FPGA_E1_QUEUE) {
			const fpga_e1_frame &f = line.txq[line.tx_head];
			int s = f.b[1] != 0;
			out.append(reinterpret_cast<const char *>(f.b + 3 + s), s ? 28 : 29);
		}
		return out;
	}
	void fill() { a->call<void(int)>("kelto_isr_altera3_Fint_WR_Channel_DMA_NONBLOCK", 0); }
	// 100 to 102 in, the line played down to what no frame can take; returns that
	int run_short()
	{
		EXPECT_EQ(stream(100, 3), 3);
		KELTO_E1_Channel_t &tx = a->tx(0);
		for (int i = 0; i < 10 && tx.Buf_Data_Len >= 32; i++) {
			played();
			fill();
		}
		played();
		EXPECT_EQ(tx.Init, 1);
		EXPECT_LT(tx.Buf_Data_Len, 32);
		return tx.Buf_Data_Len;
	}
	char idle() const
	{
		int mode = a->tx(0).Reset_Mode;
		return (mode & 0x10) ? '\xFF' : (mode & 0x20) ? '\0' : '\x55';
	}
};

// A resend that comes after the ring and the FPGA's queue ran short: the line
// plays filler in its place and keeps its time, and the octets that come for
// the time already played are dropped, not queued behind it. The filler
// starts as the line runs short, before anything shows a packet missing.
TEST_F(Rx_Line_Test, GapOutlastingTheFillIsPlayedAsFillerAndItsLateOctetsDropped)
{
	KELTO_E1_Channel_t &tx = a->tx(0);
	const int tail = run_short();
	const int before = a->var("E1_Late_Octets"), played_before = a->var("E1_Late_Played_Count");

	// 103 is lost, 104 waits behind it: the queue is kept 8 frames full
	from_b.fill = 0x77;
	EXPECT_EQ(a->deliver(from_b.frame(104)), 1);
	fill();
	std::string line_out = played();
	ASSERT_GE(line_out.size(), 8u * 28);
	EXPECT_EQ(line_out.substr(0, tail), std::string(tail, '\x3C'));
	EXPECT_EQ(line_out.substr(tail), std::string(line_out.size() - tail, idle()));
	const int late = before + static_cast<int>(line_out.size()) - tail;
	ASSERT_LT(late, 348);
	EXPECT_EQ(a->var("E1_Late_Octets"), late);
	EXPECT_EQ(a->var("E1_Late_Played_Count"), played_before + 8);
	EXPECT_EQ(tx.Buf_Data_Len, 0);

	// the resend: what is left of it after its played time, then 104; the
	// filler once both are played counts late again
	from_b.fill = 0x5A;
	EXPECT_EQ(a->deliver(from_b.frame(103)), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 104);
	EXPECT_EQ(a->var("E1_Late_Octets"), 0);
	line_out = played();
	fill();
	line_out += played();
	ASSERT_EQ(static_cast<int>(line_out.size()) + tx.Buf_Data_Len,
		  2 * 348 - late + a->var("E1_Late_Octets"));
	EXPECT_EQ(line_out.substr(0, 348 - late), std::string(348 - late, '\x5A'));
	EXPECT_EQ(line_out.substr(348 - late, 348), std::string(348, '\x77'));
	EXPECT_EQ(line_out.substr(2 * 348 - late), std::string(line_out.size() - (2 * 348 - late), idle()));
}

// A resend that does not come before the line played the missing packet's
// whole time: the packets behind it go on at their own time, whole.
TEST_F(Rx_Line_Test, MissingPacketWhoseTimeWasPlayedIsGivenUpForTheOnesBehind)
{
	KELTO_E1_Channel_t &tx = a->tx(0);
	const int tail = run_short();
	// the filler of 103's time that the line played before 104 came
	const int before = a->var("E1_Late_Octets");
	from_b.fill = 0x77;
	EXPECT_EQ(a->deliver(from_b.frame(104)), 1);
	EXPECT_EQ(a->deliver(from_b.frame(105)), 1);
	std::string line_out;
	for (int i = 0; i < 8; i++) {
		fill();
		line_out += played();
	}
	const size_t data = static_cast<size_t>(tail + 348 - before);
	ASSERT_GE(line_out.size(), data + 2 * 348);
	EXPECT_EQ(line_out.substr(tail, 348 - before), std::string(348 - before, idle()));
	EXPECT_EQ(line_out.substr(data, 2 * 348), std::string(2 * 348, '\x77'));
	// then nothing on its way: filler again, counted late
	EXPECT_EQ(line_out.substr(data + 2 * 348), std::string(line_out.size() - data - 2 * 348, idle()));
	EXPECT_EQ(static_cast<int>(line_out.size()) + tx.Buf_Data_Len,
		  static_cast<int>(data) + 2 * 348 + a->var("E1_Late_Octets"));
	EXPECT_EQ(a->ps(0).Seq_Prev, 105);

	// the resend, too late now, is dropped; the stream goes on
	from_b.fill = 0x5A;
	const int len = tx.Buf_Data_Len;
	EXPECT_EQ(a->deliver(from_b.frame(103)), 1);
	EXPECT_EQ(tx.Buf_Data_Len, len);
	EXPECT_EQ(a->deliver(from_b.frame(106)), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 106);
}

// Nothing comes at all: the line goes on playing filler, counted late. What
// comes next tells what the filler stood for.
TEST_F(Rx_Line_Test, FillerWhileNothingComesStandsForWhatTheNextPacketShowsMissing)
{
	KELTO_E1_Channel_t &tx = a->tx(0);
	run_short();
	// 103 to 202 are lost: the line plays their time but for a few packets
	while (a->var("E1_Late_Octets") < 97 * 348) {
		fill();
		ASSERT_FALSE(played().empty());
	}
	const int late = a->var("E1_Late_Octets");
	EXPECT_EQ(a->deliver(from_b.frame(203)), 1);
	EXPECT_EQ(a->ps(0).Retransmit_Err_Count, 0) << "taken for a far end that restarted its numbering";
	EXPECT_EQ(a->ps(0).Valid, 1);
	// every packet whose time was played is given up; the rest is asked for
	EXPECT_EQ(a->ps(0).Seq_Prev, 102 + late / 348);
	EXPECT_EQ(a->var("E1_Late_Octets"), late % 348);
	EXPECT_EQ(tx.Init, 1);
}

TEST_F(Rx_Line_Test, FarEndGoingOnWhereItStoppedLosesNoneOfItsData)
{
	KELTO_E1_Channel_t &tx = a->tx(0);
	run_short();
	while (a->var("E1_Late_Octets") <= a->var("E1_Channel_Buf_Half")) {
		fill();
		ASSERT_FALSE(played().empty());
	}
	const int len = tx.Buf_Data_Len;
	EXPECT_EQ(a->deliver(from_b.frame(103)), 1);
	EXPECT_EQ(a->var("E1_Late_Octets"), 0);
	EXPECT_EQ(tx.Buf_Data_Len, len + 348) << "the pause's filler was charged to the data after it";
	// the ring ran dry for longer than its half fill: it starts again from there
	EXPECT_EQ(tx.Init, 0);
}

// A far end back after a quiet of some packets jumps its sequence: the stream
// restarts with the correction the running ring held, not with the restart
// value of the last ring start.
TEST_F(Rx_Test, ResynchronisedStreamKeepsTheCorrectionTheRingHeld)
{
	ASSERT_EQ(stream(1000, 2), 2);
	KELTO_E1_Channel_t &tx = a->tx(0);
	tx.Init = 1;
	tx.Service_Data.Master = 0;
	tx.Service_Data.SI_Corr = 4321;
	ASSERT_NE(a->var("SI_Corr_Saved"), 4321);
	EXPECT_EQ(a->deliver(from_b.frame(1002 + 300)), 1);
	EXPECT_EQ(tx.Link, 0);
	EXPECT_EQ(a->deliver(from_b.frame(1002 + 301)), 1);
	EXPECT_EQ(tx.Link, 1);
	EXPECT_EQ(tx.Service_Data.SI_Corr, 4321);

	// a ring not running holds no correction: its restart value stays
	tx.Init = 0;
	tx.Service_Data.SI_Corr = -1600;
	EXPECT_EQ(a->deliver(from_b.frame(5000)), 1);
	EXPECT_EQ(a->deliver(from_b.frame(5001)), 1);
	EXPECT_EQ(tx.Service_Data.SI_Corr, 4321);
}

TEST_F(Rx_Test, JumpBeyond64ResynchronisesAndWithin64OpensAGap)
{
	ASSERT_EQ(stream(1000, 2), 2);	// expected next: 1002
	EXPECT_EQ(a->deliver(from_b.frame(1002 + 64)), 1);
	EXPECT_EQ(a->ps(0).Valid, 1);
	EXPECT_EQ(a->ps(0).Retransmit_Request_Out_Count, 1);
	EXPECT_EQ(a->ps(0).Retransmit_Err_Count, 0);

	EXPECT_EQ(a->deliver(from_b.frame(1002 + 65)), 1);
	EXPECT_EQ(a->ps(0).Valid, 0);
	EXPECT_EQ(a->ps(0).Retransmit_Err_Count, 1);
	EXPECT_EQ(a->state().Channels[0].Link_Status, 0);
	EXPECT_EQ(a->tx(0).Link, 0);
	EXPECT_EQ(a->var("Log_Link_Loss_Count"), 1);
	EXPECT_EQ(a->var("reset_count", 4), 1) << "rst_cnt entry 5 counts the resync";
	a->run();
	EXPECT_EQ(a->requests_sent(), (std::vector<uint16_t>{ 1002 }));

	// so does a jump back by more than 64
	ASSERT_EQ(stream(5000, 2), 2);
	EXPECT_EQ(a->deliver(from_b.frame(5001 - 65)), 1);
	EXPECT_EQ(a->ps(0).Retransmit_Err_Count, 2);
}

// Right after a stream's first packet nothing has been played yet: a jump of
// more than 64 either way (the far end numbering anew, a long loss, a stray
// late packet taken first) resyncs at once, and the next packets start the
// stream again and reach the ring; within 64 it is a gap.
class Rx_First_Jump : public Rx_Test, public ::testing::WithParamInterface<int> {};

TEST_P(Rx_First_Jump, JumpRightAfterTheFirstPacketResyncsAtOnce)
{
	const int jump = GetParam();
	const bool resync = jump > 64 || jump < -64;
	ASSERT_EQ(stream(1000, 1), 1);	// expected next: 1001
	const uint16_t to = static_cast<uint16_t>(1001 + jump);
	EXPECT_EQ(a->deliver(from_b.frame(to)), 1);
	EXPECT_EQ(a->ps(0).Valid, resync ? 0 : 1);
	EXPECT_EQ(a->ps(0).Retransmit_Err_Count, resync ? 1 : 0);
	EXPECT_EQ(a->tx(0).Link, resync ? 0 : 1);
	if (!resync)
		return;
	const int len = a->tx(0).Buf_Data_Len;
	ASSERT_EQ(stream(static_cast<uint16_t>(to + 1), 3), 3);
	EXPECT_EQ(a->ps(0).Valid, 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, static_cast<uint16_t>(to + 3));
	EXPECT_EQ(a->ps(0).Double_Count, 0);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, len + 2 * 348) << "the new stream's packets after its first";
	a->run();
	EXPECT_TRUE(a->requests_sent().empty());
}

INSTANTIATE_TEST_SUITE_P(Jumps, Rx_First_Jump, ::testing::Values(65, 3000, 40000, -65, -3000, 64, -64),
			 [](const auto &info) {
				 return std::string(info.param < 0 ? "Back" : "Ahead") +
					std::to_string(info.param < 0 ? -info.param : info.param);
			 });

TEST_F(Rx_Test, FarEndRestartAfterResyncIsNotTakenForDuplicates)
{
	ASSERT_EQ(stream(1000, 11), 11);	// 1001..1010 held
	ASSERT_EQ(stream(3000, 1), 1);		// resync
	ASSERT_EQ(a->ps(0).Valid, 0);
	// the far end starts over with numbers the queue held before
	ASSERT_EQ(stream(1000, 3), 3);
	EXPECT_EQ(a->ps(0).Double_Count, 0);
	EXPECT_EQ(a->ps(0).Seq_Prev, 1002);

	// once the slots of the old packets are reused, the new ones stay known:
	// a repeat of 1001 is still a duplicate, not a jump
	ASSERT_EQ(stream(1003, 340), 340);
	EXPECT_EQ(a->deliver(from_b.frame(1001)), 1);
	EXPECT_EQ(a->ps(0).Double_Count, 1);
	EXPECT_EQ(a->ps(0).Retransmit_Err_Count, 1);
}

// The far end may still hear us: the link loss keeps its MAC and our stream.
TEST_F(Rx_Test, LinkLossForgetsTheHeldPacketsButNotTheFarEnd)
{
	ASSERT_EQ(stream(1000, 11), 11);
	ASSERT_NE(a->queue(0).Item_Ptr[1005], nullptr);
	ASSERT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_OPERATION) & FPGA_GEN_OP_TXEN, FPGA_GEN_OP_TXEN);
	// housekeeping periods of 1122 interrupts (about 1 s): the one that saw
	// packets, a silent one, and the one that finds the silence
	hk_board_advance(a->b, 4000000000ull);
	EXPECT_EQ(a->state().Channels[0].Link_Status, 0);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), kMacB.data(), 6));
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_OPERATION) & FPGA_GEN_OP_TXEN, FPGA_GEN_OP_TXEN);
	for (int s = 1000; s <= 1010; s++)
		EXPECT_EQ(a->queue(0).Item_Ptr[s], nullptr) << s;
}

TEST_F(Rx_Test, OversizePayloadIsDroppedAndCounted)
{
	ASSERT_EQ(stream(7, 2), 2);
	int len = a->tx(0).Buf_Data_Len;
	from_b.octets = 700 - 32 + 1;
	EXPECT_EQ(a->deliver(from_b.frame(9)), 1);
	EXPECT_EQ(a->var("Rx_Oversize_Count"), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 8);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, len);
	// a payload of exactly one slot still fits
	from_b.octets = 700 - 32;
	EXPECT_EQ(a->deliver(from_b.frame(9)), 1);
	EXPECT_EQ(a->var("Rx_Oversize_Count"), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 9);
	EXPECT_EQ(a->tx(0).Buf_Data_Len, len + 700 - 32);
}

TEST_F(Rx_Test, ShortPayloadOnTheChannelPortIsARequestNeverData)
{
	ASSERT_EQ(stream(40, 2), 2);
	std::vector<uint8_t> p(30, 0);
	p[0] = 0x29;	// 41, little-endian
	EXPECT_EQ(a->deliver(from_b.frame_of(p)), 1);
	EXPECT_EQ(a->ps(0).Seq_Prev, 41);
	EXPECT_EQ(a->ps(0).OutOfSeq_Count, 0);
	EXPECT_EQ(a->ps(0).Debug_Seq1, 41);
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 1);
}

TEST_F(Rx_Test, ArpReplyOfTheFarEndTeachesItsMacAndStartsTheGenerator)
{
	// a reply from someone else teaches nothing
	EXPECT_EQ(a->deliver(Arp_Reply(kMacB, Ip(10, 0, 0, 77), kMacA, kIpA)), 0);
	EXPECT_EQ(a->remote_mac(0)[0], 0xFF);

	EXPECT_EQ(a->deliver(Arp_Reply(kMacB, kIpB, kMacA, kIpA)), 0);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), kMacB.data(), 6));
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_OPERATION) & FPGA_GEN_OP_TXEN, FPGA_GEN_OP_TXEN);
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DST_PORT), 20000u);
	EXPECT_EQ(hk_net_passed_on(a->b), 2);
}

TEST_F(Rx_Test, ArpReplyOfTheGatewayTeachesTheChannelWhenForced)
{
	const Mac gw{ 0x02, 0, 0, 0, 0, 0x66 };
	const uint32_t gw_ip = Ip(10, 0, 0, 254);
	a->config().Common.Device_Gateway = static_cast<int32_t>(gw_ip);
	EXPECT_EQ(a->deliver(Arp_Reply(gw, gw_ip, kMacA, kIpA)), 0);
	EXPECT_EQ(a->remote_mac(0)[0], 0xFF);	// not forced: the far end's own reply counts

	a->config().Common.Device_Gateway_Force = 1;
	EXPECT_EQ(a->deliver(Arp_Reply(gw, gw_ip, kMacA, kIpA)), 0);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), gw.data(), 6));

	// the TDM VLAN's gateway wins when all of its settings are there
	const Mac vgw{ 0x02, 0, 0, 0, 0, 0x77 };
	const uint32_t vgw_ip = Ip(10, 1, 0, 254);
	ZEM_Config_Common_Struct_t &c = a->config().Common;
	c.VLAN_Enable = 1;
	c.TDM_VLAN_ID = 100;
	c.TDM_VLAN_Gateway = static_cast<int32_t>(vgw_ip);
	c.TDM_VLAN_Gateway_Force = 1;
	// its reply comes tagged with the TDM VLAN
	std::vector<uint8_t> plain = Arp_Reply(vgw, vgw_ip, kMacA, kIpA), tagged(plain.size() + 4);
	std::memcpy(tagged.data(), plain.data(), 12);
	const uint8_t tag[4] = { 0x81, 0x00, 0x00, 100 };
	std::memcpy(tagged.data() + 12, tag, 4);
	std::memcpy(tagged.data() + 16, plain.data() + 12, plain.size() - 12);
	EXPECT_EQ(a->deliver(tagged), 0);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), vgw.data(), 6));
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_VLAN) & 0xFFF, 100u);
}

// A far end just loaded sends its first frames before it knows its own MAC (all
// ones). Taken for its address, our stream went to everyone and the far end's
// broadcast rule switched its generator off for good.
TEST_F(Rx_Test, OnlyAStationsAddressIsTakenForTheFarEnds)
{
	auto gen_on = [&] { return (fpga_gen_read(&a->gen, 0, FPGA_GEN_OPERATION) & FPGA_GEN_OP_TXEN) != 0; };
	const Mac ones{ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, zero{}, group{ 0x01, 0, 0x5E, 0, 0, 1 };
	uint16_t seq = 100;
	for (const Mac &bad : { ones, zero, group }) {
		Tdm unset = from_b;
		unset.src = bad;
		EXPECT_EQ(a->deliver(unset.frame(seq)), 1);
		EXPECT_EQ(a->deliver(unset.frame(seq + 1)), 1);
		EXPECT_EQ(a->ps(0).Seq_Prev, seq + 1) << "the data still count";
		seq += 100;
		EXPECT_EQ(a->remote_mac(0)[0], 0xFF) << "nothing learned";
		EXPECT_FALSE(gen_on()) << "no stream to nobody's address";
		EXPECT_EQ(a->deliver(Arp_Reply(bad, kIpB, kMacA, kIpA)), 0);
		EXPECT_EQ(a->remote_mac(0)[0], 0xFF);
		EXPECT_FALSE(gen_on());
		a->ps(0).Valid = 0;	// the next packet starts the stream again
	}
	// its own address comes with its next frames: the generator goes to it
	EXPECT_EQ(a->deliver(from_b.frame(3)), 1);
	EXPECT_EQ(a->deliver(from_b.frame(4)), 1);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), kMacB.data(), 6));
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DST_MAC0), 0x00000002u);
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DST_MAC1), 0x0B00u);
	EXPECT_TRUE(gen_on());

	// a far end whose frames now come from another address (a board swapped in)
	const Mac swapped{ 0x02, 0, 0, 0, 0, 0x0C };
	Tdm other = from_b;
	other.src = swapped;
	EXPECT_EQ(a->deliver(other.frame(5)), 1);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), swapped.data(), 6));
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DST_MAC1), 0x0C00u);

	// a restart that sends its first frames from all ones keeps the address known
	Tdm restarted = from_b;
	restarted.src = ones;
	a->ps(0).Valid = 0;
	EXPECT_EQ(a->deliver(restarted.frame(900)), 1);
	EXPECT_EQ(0, std::memcmp(a->remote_mac(0), swapped.data(), 6));
	EXPECT_TRUE(gen_on());
}

TEST_F(Rx_Test, PacketToBroadcastMacSwitchesTheGeneratorOff)
{
	ASSERT_EQ(stream(1, 1), 1);
	ASSERT_TRUE(fpga_gen_read(&a->gen, 0, FPGA_GEN_OPERATION) & FPGA_GEN_OP_TXEN);
	Tdm bcast = from_b;
	bcast.dst = Mac{ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
	EXPECT_EQ(a->deliver(bcast.frame(2)), 1);
	EXPECT_FALSE(fpga_gen_read(&a->gen, 0, FPGA_GEN_OPERATION) & FPGA_GEN_OP_TXEN);
	EXPECT_EQ(a->ps(0).Seq_Prev, 2);
}

TEST_F(Rx_Test, FarEndLosRestartsSequenceTrackingWithResetMode4)
{
	a->config().Channels[0].Reset_Mode = ZEM_RESET_MODE_REMOTE_LOS;
	ASSERT_EQ(stream(1, 2), 2);
	a->ps(0).Double_Count = 5;
	from_b.sd.LOS = 1;
	EXPECT_EQ(a->deliver(from_b.frame(3)), 1);
	EXPECT_EQ(a->ps(0).Double_Count, 0);
	EXPECT_EQ(a->var("Log_Link_Loss_Count"), 1);
	EXPECT_EQ(a->tx(0).Remote_Service_Data.LOS, 1);

	// not with "led_red_off", nor when the far end loops back remotely
	a->ps(0).Double_Count = 5;
	a->var("LED_RED_OFF") = 1;
	EXPECT_EQ(a->deliver(from_b.frame(4)), 1);
	a->var("LED_RED_OFF") = 0;
	from_b.sd.Loopback_Mode = KELTO_LOOPBACK_MODE_REMOTE;
	EXPECT_EQ(a->deliver(from_b.frame(5)), 1);
	EXPECT_EQ(a->ps(0).Double_Count, 5);
	EXPECT_EQ(a->var("Log_Link_Loss_Count"), 1);
}

// Data octets that, read as service data, would be far-end alarms: master, LOS
// and AIS set, no remote loopback. Only the types that carry the service data
// report alarms; for the others these octets are E1 data or the timeslot mask,
// and the line must play out every one of them.
class Rx_Playout : public Rx_Test, public ::testing::WithParamInterface<uint8_t> {
protected:
	static constexpr uint8_t kAlarm[4] = { 0xFF, 0x01, 0x01, 0x00 };
	static constexpr int kFrames = 12;	// E1 frames per packet

	static bool Partial(uint8_t type) { return type == E1_RTP_PT_PARTIAL_SD || type == E1_RTP_PT_PARTIAL; }

	// The packet's bytes after the RTP header and service data, and what the
	// ring gets from them.
	static void Data(uint8_t type, int n, std::vector<uint8_t> &data, std::string &line)
	{
		data.clear();
		line.clear();
		if (Partial(type)) {
			// the mask's four bytes are the alarms: timeslots 0-7, 8 and 16
			const uint32_t mask = 0x000101FFu;
			data.assign(kAlarm, kAlarm + 4);
			data.push_back(0);	// first timeslot
			data.push_back(0);	// end timeslot
			for (int f = 0; f < kFrames; f++)
				for (int ts = 0; ts < 32; ts++) {
					if (mask >> ts & 1) {
						uint8_t o = static_cast<uint8_t>(n * 31 + f * 7 + ts);
						data.push_back(o);
						line.push_back(static_cast<char>(o));
					} else {
						line.push_back('\x55');
					}
				}
			return;
		}
		for (int i = 0; i < 32 * kFrames; i++)
			data.push_back(i < 4 ? kAlarm[i] : static_cast<uint8_t>(n * 31 + i));
		line.assign(data.begin(), data.end());
	}

	std::vector<uint8_t> Frame(uint8_t type, uint16_t seq, const std::vector<uint8_t> &data)
	{
		std::vector<uint8_t> buf(2048);
		MYRTP_Descr_t rtp{ KELTO_RTP_VERSION, type, seq, 12345u * seq, 0xABCDEF01u };
		int n = kelto_tdm_payload_build(buf.data(), static_cast<int>(buf.size()), &rtp, &from_b.sd,
						data.data(), static_cast<int>(data.size()));
		buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
		return from_b.frame_of(buf);
	}

	// Takes what the write DMA queued in the FPGA, in line order.
	std::string Line()
	{
		std::string out;
		fpga_e1_channel &c = a->e1.ch[0];
		for (; c.tx_len; c.tx_len--, c.tx_head = (c.tx_head + 1) % FPGA_E1_QUEUE) {
			const uint8_t *f = c.txq[c.tx_head].b;
			int s = f[1] != 0;
			out.append(reinterpret_cast<const char *>(f + 3 + s), s ? 28 : 29);
		}
		return out;
	}
};

TEST_P(Rx_Playout, LinePlaysOutEveryOctetOfDataThatLooksLikeAlarms)
{
	const uint8_t type = GetParam();
	a->var("KELTO_MODE_E1_LOOPBACK") = 0;
	a->config().Channels[0].Reset_Mode = ZEM_RESET_MODE_NO_LINK | ZEM_RESET_MODE_REMOTE_LOS;
	a->tx(0).Reset_Mode = ZEM_RESET_MODE_NO_LINK | ZEM_RESET_MODE_REMOTE_LOS;
	std::vector<uint8_t> data;
	std::string line, expected(static_cast<size_t>((4000 - 2048) / 2), '\xFF'), out;

	// the first packet starts the stream (idle frames, prefill), its data stays out
	Data(type, 0, data, line);
	ASSERT_EQ(a->deliver(Frame(type, 100, data)), 1);
	Line();
	for (int n = 1; n <= 20; n++) {
		Data(type, n, data, line);
		expected += line;
		ASSERT_EQ(a->deliver(Frame(type, static_cast<uint16_t>(100 + n), data)), 1);
		a->call<void(unsigned long)>("ISR_Scheduled", 0ul);
		out += Line();
	}

	EXPECT_EQ(a->var("Log_Link_Loss_Count"), 0);
	EXPECT_EQ(a->tx(0).Remote_Service_Data.LOS, 0);
	EXPECT_EQ(a->tx(0).Error_Overrun_Count, 0);
	EXPECT_EQ(a->tx(0).Init, 1);
	// every octet in order; what is left in the ring is less than one frame
	ASSERT_GE(out.size() + 28, expected.size());
	EXPECT_TRUE(out == expected.substr(0, out.size())) << "the line lost or changed octets";
}

INSTANTIATE_TEST_SUITE_P(Types, Rx_Playout,
			 ::testing::Values(E1_RTP_PT_FULL_SD, E1_RTP_PT_FULL, E1_RTP_PT_PARTIAL_SD,
					   E1_RTP_PT_PARTIAL, E1_RTP_PT_SI),
			 [](const ::testing::TestParamInfo<uint8_t> &i) { return "Type" + std::to_string(i.param); });

TEST_F(Rx_Test, HookIsSetOnlyOverAnEmptyPointer)
{
	// set twice: the second finds its own hook there and leaves it
	a->call<void()>("zem_netif_rx_hook_set");
	EXPECT_GE(hk_log_find(a->b, "zem_sttmac_rx = 0x", 0), 0);
	EXPECT_GE(hk_log_find(a->b, " - Set Failed", 0), 0);
	EXPECT_EQ(a->deliver(from_b.frame(1)), 1);
	a->call<void()>("zem_netif_rx_hook_unset");
	EXPECT_EQ(a->deliver(from_b.frame(2)), 0);
	EXPECT_EQ(a->ps(0).Seq_Prev, 1);
}

} // namespace
} // namespace rx_test

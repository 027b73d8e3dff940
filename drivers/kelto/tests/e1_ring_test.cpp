// Jitter rings: puts, the write DMA fill, ring sizes and the loopback registers.
#include "e1_fixture.h"

#include <numeric>
#include <string>
#include <vector>

namespace e1_test {
namespace {

std::vector<uint8_t> Octets(int n, int start = 0)
{
	std::vector<uint8_t> v(n);
	for (int i = 0; i < n; i++)
		v[i] = static_cast<uint8_t>(start + i);
	return v;
}

TEST_F(E1_Test, PutWrapsAroundTheRingSize)
{
	E1_Board &bd = *board;
	ASSERT_EQ(bd.buf_size_set(2, 2000), 1);
	KELTO_E1_Channel_t &tx = bd.tx(2);
	tx.Buf_Beg_Pos = 1990;
	tx.Buf_End_Pos = 1990;

	auto data = Octets(20, 1);
	bd.put(2, data.data(), 20);

	EXPECT_EQ(tx.Buf_End_Pos, 10);
	EXPECT_EQ(tx.Buf_Data_Len, 20);
	EXPECT_EQ(0, std::memcmp(bd.ring(2) + 1990, data.data(), 10));
	EXPECT_EQ(0, std::memcmp(bd.ring(2), data.data() + 10, 10));
}

TEST_F(E1_Test, PutIntoAFullRingCountsAnOverrunAndKeepsTheRing)
{
	E1_Board &bd = *board;
	ASSERT_EQ(bd.buf_size_set(0, 2000), 1);
	KELTO_E1_Channel_t &tx = bd.tx(0);
	auto data = Octets(1999);
	bd.put(0, data.data(), 1999);
	ASSERT_EQ(tx.Buf_Data_Len, 1999);
	ASSERT_EQ(tx.Error_Overrun, 0);

	tx.Reset_Mode = 0;
	tx.Link = 1;
	uint8_t one = 0xAA;
	bd.put(0, &one, 1);
	EXPECT_EQ(tx.Buf_Data_Len, 1999);
	EXPECT_EQ(tx.Error_Overrun, 1);
	EXPECT_EQ(tx.Error_Overrun_Count, 1);
	EXPECT_EQ(tx.Link, 1);

	// With Reset_Mode 0x80 the overflow also drops the link and keeps SI_Corr.
	tx.Reset_Mode = 0x80;
	tx.Service_Data.SI_Corr = -2100;
	bd.state().Channels[0].Link_Status = 1;
	bd.put(0, &one, 1);
	EXPECT_EQ(tx.Error_Overrun_Count, 2);
	EXPECT_EQ(tx.Link, 0);
	EXPECT_EQ(bd.state().Channels[0].Link_Status, 0);
	EXPECT_EQ(bd.var("SI_Corr_Saved"), -2100);
}

TEST_F(E1_Test, RingSizeIsAcceptedOnlyFrom2000To200000)
{
	E1_Board &bd = *board;
	struct Case {
		int ch, size, result;
	} cases[] = {
		{ 1, 1999, 0 }, { 1, 2000, 1 }, { 1, 200000, 1 }, { 1, 200001, 0 },
		{ 32, 4000, 0 }, { -1, 4000, 0 }, { 31, 6000, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "ch " << c.ch << " size " << c.size);
		int ch = c.ch >= 0 && c.ch < kChannels ? c.ch : 1;
		int before = bd.var("E1_Channel_Buf_Size", ch);
		bd.tx(ch).Init = 1;
		bd.tx(ch).Buf_Data_Len = 123;
		EXPECT_EQ(bd.buf_size_set(c.ch, c.size), c.result);
		if (c.result) {
			EXPECT_EQ(bd.var("E1_Channel_Buf_Size", ch), c.size);
			// a ring under 3000 plays from the half fill of one of 3000
			EXPECT_EQ(bd.var("E1_Channel_Buf_Half", ch), (std::max(c.size, 3000) - 2000) / 2);
			EXPECT_EQ(bd.tx(ch).Buf_Size, c.size);
			EXPECT_EQ(bd.tx(ch).Init, 0);
			EXPECT_EQ(bd.tx(ch).Buf_Data_Len, 0);
		} else {
			EXPECT_EQ(bd.var("E1_Channel_Buf_Size", ch), before);
			EXPECT_EQ(bd.tx(ch).Buf_Data_Len, 123);
		}
	}
}

TEST_F(E1_Test, FillStartsTheRingPastHalfAndSendsItsOctetsInOrder)
{
	E1_Board &bd = *board;
	ASSERT_EQ(bd.buf_size_set(0, 2000), 1);	// half fill 500
	KELTO_E1_Channel_t &tx = bd.tx(0);
	tx.Link = 1;
	auto data = Octets(500, 7);
	bd.put(0, data.data(), 500);
	bd.fill(0);
	EXPECT_EQ(tx.Init, 0) << "a ring of 2000 started below 500 octets: it runs dry between packets";

	data = Octets(600, 7);
	bd.put(0, data.data() + 500, 100);
	bd.fill(0);
	EXPECT_EQ(tx.Init, 1);
	std::string sent = bd.tx_octets(0);
	ASSERT_GE(sent.size(), 500u);
	EXPECT_EQ(0, std::memcmp(sent.data(), data.data(), sent.size()));
	EXPECT_EQ(tx.Buf_Data_Len, 600 - static_cast<int>(sent.size()));
	EXPECT_EQ(tx.Buf_Beg_Pos, static_cast<int>(sent.size()));
}

TEST_F(E1_Test, FillWithFewerOctetsThanTheFpgaTakesCountsAnUnderrun)
{
	E1_Board &bd = *board;
	ASSERT_EQ(bd.buf_size_set(0, 2000), 1);
	KELTO_E1_Channel_t &tx = bd.tx(0);
	tx.Link = 1;
	auto data = Octets(600);
	bd.put(0, data.data(), 600);
	bd.fill(0);
	EXPECT_EQ(tx.Error_Underrun_Count, 1);
	// 600 / 32 = 18 frames at most; 28- or 29-octet frames leave the rest.
	EXPECT_EQ(bd.e1.ch[0].tx_len, 18u);
}

TEST_F(E1_Test, A28OctetRingWithAnUnstaffedFrameWritesNothing)
{
	E1_Board &bd = *board;
	ASSERT_EQ(bd.buf_size_set(0, 2000), 1);
	KELTO_E1_Channel_t &tx = bd.tx(0);
	tx.Init = 1;
	tx.Link = 1;
	tx.n_a_index = 0;
	tx.n_a_staff_index = 0;	// the pattern's next flag is 0: 29 octets wanted
	auto data = Octets(28);
	bd.put(0, data.data(), 28);
	bd.fill(0);
	EXPECT_EQ(bd.e1.ch[0].tx_len, 0u);
	EXPECT_EQ(tx.Buf_Data_Len, 28);
	// the pattern state of the frame that was not written is not kept
	EXPECT_EQ(tx.n_a_index, 0);
	EXPECT_EQ(tx.n_a_staff_index, 0);
}

TEST_F(E1_Test, FarEndLosStopsWritingUnlessItLoopsBack)
{
	E1_Board &bd = *board;
	ASSERT_EQ(bd.buf_size_set(0, 2000), 1);
	KELTO_E1_Channel_t &tx = bd.tx(0);
	tx.Init = 1;
	tx.Remote_Service_Data.LOS = 1;
	auto data = Octets(600);
	bd.put(0, data.data(), 600);
	bd.fill(0);
	EXPECT_EQ(bd.e1.ch[0].tx_len, 0u);

	tx.Remote_Service_Data.Loopback_Mode = 0x20;
	bd.fill(0);
	EXPECT_GT(bd.e1.ch[0].tx_len, 0u);
}

// What the line carries of a channel, read from the FPGA's queue one frame
// tick at a time: each frame is taken before the tick that plays it. Idle
// frames of an empty queue are all ones and left out.
std::string Run_Line(E1_Board &bd, int ch, uint64_t ns)
{
	const uint64_t tick = FPGA_E1_FRAME_FS / 1000000;
	std::string out;
	for (uint64_t done = 0; done < ns; done += tick) {
		const fpga_e1_channel &c = bd.e1.ch[ch];
		if (c.tx_len) {
			const fpga_e1_frame &f = c.txq[c.tx_head];
			int s = f.b[1] != 0;
			out.append(reinterpret_cast<const char *>(f.b + 3 + s), s ? 28 : 29);
		}
		bd.run(tick, tick);
	}
	return out;
}

// A ring restarts at its half fill without data (a fresh channel, a link
// loss, a new ring size): the line plays all ones until the far end's first
// octets, never the fresh pages' poison nor what an older stream left; after
// a link loss the holdover's idle frames come first.
TEST_F(E1_Test, ARestartedRingPlaysAllOnesUntilTheFarEndsFirstOctets)
{
	E1_Board &bd = *board;
	const int ch = 0;
	ASSERT_EQ(bd.buf_size_set(ch, 16000), 1);
	fpga_e1_line_attach(&bd.e1, ch, 0, E1_SOURCE_FIXED, 0, 1);
	bd.far_end_attach(ch, 0);
	// the stream starts from the ring's half fill alone
	bd.far[ch].first = false;
	bd.far[ch].on = false;

	struct Phase {
		const char *restart;
		int size;
	} phases[] = { { "fresh channel", 16000 }, { "link loss", 16000 }, { "ring size", 20000 } };
	for (const Phase &p : phases) {
		SCOPED_TRACE(p.restart);
		if (p.size != bd.var("E1_Channel_Buf_Size", ch)) {
			ASSERT_EQ(bd.buf_size_set(ch, p.size), 1);
		}
		bd.tx(ch).Link = 0;
		// the reset rule's passes; the FPGA plays out what the old stream queued
		Run_Line(bd, ch, 20000000);
		ASSERT_EQ(bd.tx(ch).Init, 0);
		ASSERT_EQ(bd.tx(ch).Buf_Data_Len, bd.var("E1_Channel_Buf_Half", ch));

		// the far end's next octets, the quiet time's never sent
		struct prbs15 next = bd.far[ch].src.prbs;
		std::string first;
		for (int i = 0; i < E1_Board::kPacketOctets; i++)
			first.push_back(static_cast<char>(prbs15_next_octet(&next)));
		bd.far[ch].src.produced = e1_line_octets_at(0, hk_board_time_ns(bd.b));
		bd.far[ch].on = true;
		// long enough to wrap the ring: the next restart finds old octets in its half
		std::string line = Run_Line(bd, ch, 200000000);
		bd.far[ch].on = false;

		size_t at = line.find(first);
		ASSERT_NE(at, std::string::npos) << "the stream never reached the line";
		EXPECT_GE(line.find_first_not_of('\xFF'), at) << "played before the far end's first octets";
		const size_t half = static_cast<size_t>(bd.var("E1_Channel_Buf_Half", ch));
		if (std::string(p.restart) != "link loss") {
			EXPECT_EQ(at, half);
			continue;
		}
		// a ring that ran holds the line's rate over with idle frames: a
		// full FPGA queue of them and those of the first packet's time
		// come before its half fill
		EXPECT_GE(at, half);
		EXPECT_LE(at, half + (FPGA_E1_QUEUE + E1_Board::kPacketOctets / 28 + 1) * 29);
	}
}

TEST_F(E1_Test, LoopbackRegistersFollowTheConfigurationPerGroupOfEight)
{
	E1_Board &bd = *board;
	const unsigned regs[4] = { 3, 32, 33, 34 };
	ZEM_Config_Struct_t &cfg = bd.config();
	for (int ch = 0; ch < kChannels; ch++) {
		cfg.Channels[ch].Loopback = 0;
		cfg.Channels[ch].Remote_IP = Ip_Bytes(10, 0, 0, static_cast<uint8_t>(ch + 1));
	}
	// per group: channel k = g (local), k = g + 1 (remote), k = 7 (127.0.0.1)
	for (int g = 0; g < 4; g++) {
		cfg.Channels[8 * g + g].Loopback = 0x10;
		cfg.Channels[8 * g + g + 1].Loopback = 0x20;
		cfg.Channels[8 * g + 7].Remote_IP = Ip_Bytes(127, 0, 0, 1);
	}
	// 127.0.0.1 in the other byte order is an ordinary far end
	cfg.Channels[6].Remote_IP = Ip_Bytes(1, 0, 0, 127);
	bd.loopback_set();
	for (int g = 0; g < 4; g++) {
		SCOPED_TRACE(g);
		uint16_t want = static_cast<uint16_t>((1u << g) | (1u << (8 + g + 1)) | (1u << 7));
		EXPECT_EQ(bd.e1.rg[regs[g]], want);
	}
}

}  // namespace
}  // namespace e1_test

// A far end's stream through the ring to the local equipment, in virtual time.
#include "e1_fixture.h"

namespace e1_test {
namespace {

class E1_Recovery_Test : public E1_Test {
protected:
	void Start(int ch, int64_t ppb, int size)
	{
		ASSERT_EQ(board->buf_size_set(ch, size), 1);
		board->var("E1_Channel_Max") = ch + 1;
		fpga_e1_line_attach(&board->e1, ch, 0, E1_SOURCE_FIXED, ppb, 1);
		board->far_end_attach(ch, ppb);
	}
};

TEST_F(E1_Recovery_Test, FarEndAtTheNominalRateReachesTheSinkWithoutErrorsOrSlips)
{
	Start(0, 0, 16000);
	board->run(20000000000ull);
	const fpga_e1_channel &c = board->e1.ch[0];
	EXPECT_EQ(c.sink.checker.syncs, 1u);
	EXPECT_EQ(c.sink.checker.losses, 0u);
	EXPECT_EQ(c.sink.checker.errors, 0u);
	EXPECT_GT(c.sink.checker.bits, 30000000u);
	EXPECT_EQ(e1_sink_slips(&c.sink), 0u);
	EXPECT_EQ(c.tx_idle, 0u);
	EXPECT_EQ(board->tx(0).Init, 1);
	EXPECT_EQ(board->tx(0).Error_Overrun_Count, 0);
}

TEST_F(E1_Recovery_Test, FarEndsFiftyPpmOffAreFollowedInPhaseWithoutASlip)
{
	// The local equipment's sinks take the far ends' clocks; the line starts
	// 19 ppm fast (the start interval 56400 against the nominal 60274), so
	// the +50 channel starts 31 ppm slow and the -50 one 69 ppm fast. The
	// packets reach the ring on a 0.125 ms grid.
	const int64_t ppb[2] = { 50000, -50000 };
	board->var("E1_Channel_Max") = 2;
	for (int ch = 0; ch < 2; ch++) {
		ASSERT_EQ(board->buf_size_set(ch, 16000), 1);
		fpga_e1_line_attach(&board->e1, ch, 0, E1_SOURCE_FIXED, ppb[ch], 1);
		board->far_end_attach(ch, ppb[ch]);
	}
	const uint64_t grid = 125000;
	board->run(60000000000ull, grid);
	uint64_t received[2];
	const uint64_t t0 = board->e1.now_ns;	// of the last frame
	for (int ch = 0; ch < 2; ch++)
		received[ch] = board->e1.ch[ch].sink.received;
	board->run(60000000000ull, grid);
	const double seconds = static_cast<double>(board->e1.now_ns - t0) * 1e-9;
	for (int ch = 0; ch < 2; ch++) {
		SCOPED_TRACE(ch);
		const fpga_e1_channel &c = board->e1.ch[ch];
		EXPECT_EQ(e1_sink_slips(&c.sink), 0u);
		EXPECT_EQ(c.sink.checker.syncs, 1u);
		EXPECT_EQ(c.sink.checker.errors, 0u);
		EXPECT_EQ(c.tx_idle, 0u);
		EXPECT_EQ(board->tx(ch).Error_Overrun_Count, 0);
		// the second minute's mean line rate is the far end's
		const double rate = static_cast<double>(c.sink.received - received[ch]) /
				    (E1_LINE_OCTETS_PER_SECOND * seconds);
		EXPECT_NEAR((rate - 1) * 1e6, static_cast<double>(ppb[ch]) / 1000, 2.0);
	}
	// the faster far end gets the shorter interval (more octets per frame)
	EXPECT_LT(board->tx(0).Service_Data.SI_Summ, 60274u - 9000u);
	EXPECT_GT(board->tx(1).Service_Data.SI_Summ, 60274u + 9000u);
}

// Payload type 41 holds its fill in phase too, and follows far ends beyond
// +/-50 ppm: every far end that E1 allows.
TEST_F(E1_Recovery_Test, Payload41FarEndsFiftyFivePpmOffAreFollowedWithoutSlipsAfterTheFirstMinute)
{
	const int64_t ppb[2] = { 55000, -55000 };
	board->var("E1_Channel_Max") = 2;
	for (int ch = 0; ch < 2; ch++) {
		Start(ch, ppb[ch], 4000);
		// the log record: ring size, half and payload type, as the configuration sets them
		int32_t *log = reinterpret_cast<int32_t *>(board->sym<uint8_t>("LOG_Data") + 96 + 488 * ch);
		log[6] = 4000;
		log[7] = (4000 - 2048) / 2;
		log[21] = 41;
	}
	board->run(60000000000ull);
	uint64_t slips[2], received[2];
	const uint64_t t0 = board->e1.now_ns;
	for (int ch = 0; ch < 2; ch++) {
		slips[ch] = e1_sink_slips(&board->e1.ch[ch].sink);
		received[ch] = board->e1.ch[ch].sink.received;
	}
	board->run(60000000000ull);
	const double seconds = static_cast<double>(board->e1.now_ns - t0) * 1e-9;
	for (int ch = 0; ch < 2; ch++) {
		SCOPED_TRACE(ch);
		const fpga_e1_channel &c = board->e1.ch[ch];
		EXPECT_LE(slips[ch], 3u);
		EXPECT_EQ(e1_sink_slips(&c.sink), slips[ch]) << "slips after the first minute";
		EXPECT_EQ(c.tx_idle, 0u);
		EXPECT_EQ(board->tx(ch).Error_Overrun_Count, 0);
		const double rate = static_cast<double>(c.sink.received - received[ch]) /
				    (E1_LINE_OCTETS_PER_SECOND * seconds);
		EXPECT_NEAR((rate - 1) * 1e6, static_cast<double>(ppb[ch]) / 1000, 2.0);
	}
}

// A far end that goes quiet for two seconds soon after the ring started (its
// packets lost, as while a far gateway is still starting up) leaves the ring
// dry. The ring plays again from its half fill once the stream is back, and
// from then on the line carries it without a slip or an idle frame; a ring
// held near empty would run dry again and again.
TEST_F(E1_Recovery_Test, ARingThatRanDryPlaysAgainFromItsHalfFill)
{
	for (const int64_t ppb : { int64_t{ 0 }, int64_t{ 50000 }, int64_t{ -50000 } }) {
		SCOPED_TRACE(ppb);
		board.reset();
		board = std::make_unique<E1_Board>();
		ASSERT_EQ(board->load_rc, 0);
		Start(0, ppb, 16000);
		board->run(300000000ull);
		board->far[0].on = false;
		board->run(2000000000ull);
		// the octets of the quiet time never come
		board->far[0].src.produced = e1_line_octets_at(ppb, hk_board_time_ns(board->b));
		board->far[0].on = true;
		board->run(60000000000ull);
		const fpga_e1_channel &c = board->e1.ch[0];
		const uint64_t slips = e1_sink_slips(&c.sink), idle = c.tx_idle;
		const uint64_t losses = c.sink.checker.losses, errors = c.sink.checker.errors;
		board->run(60000000000ull);
		EXPECT_EQ(e1_sink_slips(&c.sink), slips);
		EXPECT_EQ(c.tx_idle, idle);
		EXPECT_EQ(c.sink.checker.losses, losses);
		EXPECT_EQ(c.sink.checker.errors, errors);
		EXPECT_EQ(board->tx(0).Init, 1);
		EXPECT_GT(board->tx(0).Buf_Data_Len, 2000);
	}
}

}  // namespace
}  // namespace e1_test

// The clock-recovery table in virtual time: the far ends' streams through the
// ring to the local equipment. A binary of its own on the plain module: under
// the sanitizers its five minutes of line per ring size cost twice the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e1_board.h"
#include "recovery_pair.h"
#include "rx_wire.h"

namespace e1_test {
namespace {

// The recovery table: every payload type that plays a line, on the smallest,
// a middle and the largest ring an operator sets, with far ends within and at
// the edge of what E1 allows. Once the first minute is over the line follows
// each far end without a slip, and from the sink's lock on the FPGA never
// plays an idle frame. One board per ring size carries the whole row; the
// smallest rings run their first minute and one more.
struct Recovery_Row {
	int size;
	std::vector<int> ppm;
	int seconds = 300;
};

void PrintTo(const Recovery_Row &row, std::ostream *os)
{
	*os << "ring " << row.size << ", far ends at";
	for (int ppm : row.ppm)
		*os << ' ' << ppm;
	*os << " ppm";
}

class E1_Recovery_Table : public ::testing::TestWithParam<Recovery_Row> {};

TEST_P(E1_Recovery_Table, EveryPayloadTypeFollowsItsFarEndWithoutSlipsAfterTheFirstMinute)
{
	const Recovery_Row &row = GetParam();
	E1_Board bd;
	ASSERT_EQ(bd.load_rc, 0);
	struct Case {
		int payload, ppm;
		uint64_t idle_at_lock = ~0ull, slips_at_60 = 0;
	};
	std::vector<Case> cases;
	for (int payload = 36; payload <= 41; payload++)
		for (int ppm : row.ppm)
			cases.push_back({ payload, ppm });
	ASSERT_LE(cases.size(), static_cast<size_t>(kChannels));
	bd.var("E1_Channel_Max") = static_cast<int>(cases.size());
	for (int ch = 0; ch < static_cast<int>(cases.size()); ch++) {
		ASSERT_EQ(bd.buf_size_set(ch, row.size), 1);
		const int64_t ppb = cases[ch].ppm * 1000LL;
		fpga_e1_line_attach(&bd.e1, ch, 0, E1_SOURCE_FIXED, ppb, 1);
		bd.far_end_attach(ch, ppb);
		// the log record: ring size, half and payload type, as the configuration sets them
		int32_t *log = reinterpret_cast<int32_t *>(bd.sym<uint8_t>("LOG_Data") + 96 + 488 * ch);
		log[6] = row.size;
		log[7] = (row.size - 2048) / 2;
		log[21] = cases[ch].payload;
	}
	// packets reach the ring on a 0.25 ms grid
	const uint64_t grid = 250000;
	for (int sec = 1; sec <= row.seconds; sec++) {
		bd.run(1000000000ull, grid);
		for (int ch = 0; ch < static_cast<int>(cases.size()); ch++) {
			const fpga_e1_channel &c = bd.e1.ch[ch];
			if (cases[ch].idle_at_lock == ~0ull && c.sink.checker.syncs)
				cases[ch].idle_at_lock = c.tx_idle;
			if (sec == 60)
				cases[ch].slips_at_60 = e1_sink_slips(&c.sink);
		}
	}
	for (int ch = 0; ch < static_cast<int>(cases.size()); ch++) {
		const Case &k = cases[ch];
		SCOPED_TRACE(::testing::Message() << "payload " << k.payload << ", far end " << k.ppm << " ppm");
		const fpga_e1_channel &c = bd.e1.ch[ch];
		EXPECT_EQ(e1_sink_slips(&c.sink) - k.slips_at_60, 0u) << "slips after the first minute";
		EXPECT_EQ(c.tx_idle, k.idle_at_lock) << "FPGA idle frames after the sink locked";
		EXPECT_EQ(bd.tx(ch).Error_Overrun_Count, 0);
	}
}

INSTANTIATE_TEST_SUITE_P(RingSizes, E1_Recovery_Table,
			 ::testing::Values(Recovery_Row{ 4000, { 50, -50, 0, 5 } },
					   Recovery_Row{ 16000, { 50, -50, 0, 5 } },
					   Recovery_Row{ 200000, { 50, -50, 0, 5 } },
					   Recovery_Row{ 200000, { 55, -55 } },
					   Recovery_Row{ 2000, { 50, -50 }, 120 }, Recovery_Row{ 2500, { 50, -50 }, 120 }),
			 [](const auto &info) {
				 const Recovery_Row &r = info.param;
				 std::string name = "Ring" + std::to_string(r.size);
				 if (r.ppm.size() == 2 && r.ppm[0] == 55)
					 return name + "FiftyFivePpm";
				 return name;
			 });

}  // namespace
}  // namespace e1_test

// The same module in two gateways on one wire (recovery_pair.h).
namespace rx_test {
namespace {

// Loss on a real path: what retransmission brings back in time plays as it
// should; what comes after its time is dropped and costs its own octets
// only, never the line's timing. After the first minute no slip and no FPGA
// idle frame, bit errors only within the lost packets' octets, and the slip
// buffer where the clean line had it.
struct Loss_Row {
	double loss;
	int wire_ms;
	std::vector<Pair_Channel> chans;
};

void PrintTo(const Loss_Row &row, std::ostream *os)
{
	*os << row.loss * 100 << "% loss, " << row.wire_ms << " ms wire each way";
}

class E1_Recovery_Loss : public ::testing::TestWithParam<Loss_Row> {};

TEST_P(E1_Recovery_Loss, LateDataCostsItsOwnOctetsNeverTheLinesPhase)
{
	const Loss_Row &row = GetParam();
	Recovery_Pair p(row.chans, row.wire_ms * 1000000ull);
	ASSERT_TRUE(p.loaded());
	p.run_s(50);
	p.run_s(10);	// the clean line's place
	std::vector<Recovery_Pair::Mark> clean;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < row.chans.size(); ch++)
			clean.push_back(p.mark(*x, static_cast<int>(ch)));
	p.ab.loss = p.ba.loss = row.loss;
	p.run_s(5);
	p.run_s(20);
	int i = 0;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < row.chans.size(); ch++, i++) {
			const Recovery_Pair::Mark now = p.mark(*x, static_cast<int>(ch)), &was = clean[i];
			SCOPED_TRACE(Channel_Name(*x, row.chans[ch]));
			EXPECT_GT(now.bits - was.bits, 12u * 2048000) << "the sink lost the line";
			EXPECT_EQ(now.slips - was.slips, 0u) << "slips after the first minute";
			EXPECT_EQ(now.idle - was.idle, 0u) << "FPGA idle frames after the first minute";
			EXPECT_LE(now.errors - was.errors, (now.lost - was.lost) * 384 * 8)
				<< "bit errors beyond the lost packets' octets";
			EXPECT_LT(std::fabs(now.level - was.level), 16.0)
				<< "the slip buffer moved with the losses: " << was.level << " -> " << now.level;
			std::printf("[ figures  ] %s: slips %llu, idle %llu, errors %llu (%llu lost), slip buffer %.1f -> %.1f\n",
				    Channel_Name(*x, row.chans[ch]).c_str(),
				    static_cast<unsigned long long>(now.slips - was.slips),
				    static_cast<unsigned long long>(now.idle - was.idle),
				    static_cast<unsigned long long>(now.errors - was.errors),
				    static_cast<unsigned long long>(now.lost - was.lost), was.level, now.level);
		}
}

const std::vector<Pair_Channel> kLossChannels = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI },
						 { 16000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_SI } };

INSTANTIATE_TEST_SUITE_P(Loss, E1_Recovery_Loss,
			 ::testing::Values(Loss_Row{ 0.01, 2, kLossChannels }, Loss_Row{ 0.01, 5, kLossChannels },
					   Loss_Row{ 0.05, 2, kLossChannels }, Loss_Row{ 0.05, 5, kLossChannels },
					   Loss_Row{ 0.10, 2, { { 16000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_SI } } }),
			 [](const auto &info) {
				 return "Loss" + std::to_string(static_cast<int>(info.param.loss * 100 + 0.5)) + "Wire" +
					std::to_string(info.param.wire_ms) + "ms";
			 });

// A far end quiet for a while, then back with its numbering run on, through
// the real receive hook: the ring restarts with the correction it held before
// the quiet, so the sink of the quiet far end's line slips at most once after
// the return. A short pause is tried on every ring and payload type.
struct Gap_Row {
	double quiet_s;
	bool a_quiet;	// else b
	std::vector<Pair_Channel> chans;
};

void PrintTo(const Gap_Row &row, std::ostream *os)
{
	*os << (row.a_quiet ? "a" : "b") << " quiet " << row.quiet_s << " s";
}

class E1_Recovery_Gap : public ::testing::TestWithParam<Gap_Row> {};

TEST_P(E1_Recovery_Gap, AFarEndBackFromQuietCostsAtMostOneSlip)
{
	const Gap_Row &row = GetParam();
	const std::vector<Pair_Channel> &chans = row.chans;
	Recovery_Pair p(chans);
	ASSERT_TRUE(p.loaded());
	p.run_s(60);
	Wire &cut = row.a_quiet ? p.ab : p.ba;
	Rx_Board &sink_board = row.a_quiet ? *p.b : *p.a;
	cut.data_cut = true;
	p.run_s(row.quiet_s);
	cut.data_cut = false;
	p.arp_answers();
	std::vector<Recovery_Pair::Mark> back;
	for (size_t ch = 0; ch < chans.size(); ch++)
		back.push_back(p.mark(sink_board, static_cast<int>(ch)));
	p.run_s(60);
	for (size_t ch = 0; ch < chans.size(); ch++) {
		const fpga_e1_channel &c = sink_board.e1.ch[ch];
		SCOPED_TRACE(Channel_Name(sink_board, chans[ch]));
		const uint64_t slips = e1_sink_slips(&c.sink) - back[ch].slips;
		EXPECT_LE(slips, 1u) << "slips after the far end came back";
		EXPECT_EQ(c.sink.checker.sync, 1);
		std::printf("[ figures  ] %s, quiet %.1f s: %llu slips after the return\n",
			    Channel_Name(sink_board, chans[ch]).c_str(), row.quiet_s,
			    static_cast<unsigned long long>(slips));
	}
}

const std::vector<Pair_Channel> kQuietChannels = { { 4000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_FULL_SD } };
const std::vector<Pair_Channel> kEveryRingAndType = { { 2000, E1_RTP_PT_FULL_SD },  { 2000, E1_RTP_PT_SI },
						      { 4000, E1_RTP_PT_FULL_SD },  { 4000, E1_RTP_PT_SI },
						      { 16000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_SI } };

INSTANTIATE_TEST_SUITE_P(Quiet, E1_Recovery_Gap,
			 ::testing::Values(Gap_Row{ 0.5, true, kEveryRingAndType }, Gap_Row{ 0.5, false, kEveryRingAndType },
					   Gap_Row{ 3, true, kQuietChannels }, Gap_Row{ 3, false, kQuietChannels },
					   Gap_Row{ 30, true, kQuietChannels }, Gap_Row{ 30, false, kQuietChannels }),
			 [](const auto &info) {
				 return std::string(info.param.a_quiet ? "FarEndFast" : "FarEndSlow") +
					std::to_string(static_cast<int>(info.param.quiet_s * 10)) + "Tenths";
			 });

// Over a path with its own delay and no loss, both payload types hold their
// line within 2 ppm of the far end's rate (a phase move under 31 octets in a
// minute) from the first minute on.
TEST(E1_Recovery_Lock, EveryPayloadTypeIsWithinTwoPpmOfItsFarEndAfterTheFirstMinute)
{
	Recovery_Pair p(kLossChannels, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(60);
	std::vector<uint64_t> octets;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < kLossChannels.size(); ch++)
			octets.push_back(x->e1.ch[ch].sink.received);
	p.run_s(60);
	int i = 0;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < kLossChannels.size(); ch++, i++) {
			SCOPED_TRACE(Channel_Name(*x, kLossChannels[ch]));
			const double far_ppm = x == p.a.get() ? -50 : 50;
			const double rate = (static_cast<double>(x->e1.ch[ch].sink.received - octets[i]) /
						     (60.0 * E1_LINE_OCTETS_PER_SECOND) -
					     1) * 1e6;
			EXPECT_NEAR(rate, far_ppm, 2.0) << "the line's rate over the second minute";
			std::printf("[ figures  ] %s: line %+.2f ppm over the second minute\n",
				    Channel_Name(*x, kLossChannels[ch]).c_str(), rate);
		}
}

// A step of 0.5 ms in the path's delay, and the step back, are packet delay
// variation, not the far end's clock: the line's phase moves by less than half
// a two-frame slip store, and no slip.
TEST(E1_Recovery_Delay_Step, AHalfMillisecondStepAndBackMoveTheLineLessThanHalfASlipStore)
{
	Recovery_Pair p(kLossChannels, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(50);
	p.run_s(10);
	const std::vector<double> before = p.level;
	const auto slips = [&] {
		std::vector<uint64_t> v;
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (size_t ch = 0; ch < kLossChannels.size(); ch++)
				v.push_back(e1_sink_slips(&x->e1.ch[ch].sink));
		return v;
	};
	const std::vector<uint64_t> slips_before = slips();
	for (const int64_t step : { 500000, -500000 }) {
		p.ab.delay_ns += step;
		p.ba.delay_ns += step;
		p.run_s(30);
		p.run_s(20);
		const std::vector<uint64_t> slips_now = slips();
		int i = 0;
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (size_t ch = 0; ch < kLossChannels.size(); ch++, i++) {
				SCOPED_TRACE(Channel_Name(*x, kLossChannels[ch]) + (step > 0 ? ", step up" : ", step back"));
				EXPECT_EQ(slips_now[i] - slips_before[i], 0u);
				EXPECT_LT(std::fabs(p.level[i] - before[i]), 32.0)
					<< "slip buffer " << before[i] << " -> " << p.level[i];
				std::printf("[ figures  ] %s, %+.1f ms: %llu slips, slip buffer %.1f -> %.1f\n",
					    Channel_Name(*x, kLossChannels[ch]).c_str(), static_cast<double>(step) * 1e-6,
					    static_cast<unsigned long long>(slips_now[i] - slips_before[i]), before[i], p.level[i]);
			}
	}
}

// A receiver that takes its frames on a coarse timer delays each by up to one
// tick, up to 128 octets of fill at 0.5 ms: that jitter is not a step in the
// path's delay, and the line follows both far ends without a slip after the
// first minute. On a tick of 0.25 ms the slip buffer also keeps its place
// within 32 octets; coarser ticks still move it (the README says so).
struct Timer_Row {
	uint64_t tick_ns;
	double max_wander;	// octets; 0: not judged
};

class E1_Recovery_Coarse_Timer : public ::testing::TestWithParam<Timer_Row> {};

TEST_P(E1_Recovery_Coarse_Timer, ATimersJitterIsNotTakenForDelaySteps)
{
	const Timer_Row &row = GetParam();
	Recovery_Pair p(kLossChannels, 2000000);
	ASSERT_TRUE(p.loaded());
	p.grid_ns = row.tick_ns;
	p.run_s(60);
	std::vector<uint64_t> slips;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < kLossChannels.size(); ch++)
			slips.push_back(e1_sink_slips(&x->e1.ch[ch].sink));
	p.run_s(120);
	int i = 0;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < kLossChannels.size(); ch++, i++) {
			SCOPED_TRACE(Channel_Name(*x, kLossChannels[ch]));
			const uint64_t now = e1_sink_slips(&x->e1.ch[ch].sink);
			const auto [low, high] = Level_Range(p.per_second[i], 60, p.per_second[i].size());
			EXPECT_EQ(now - slips[i], 0u) << "slips after the first minute";
			if (row.max_wander > 0) {
				EXPECT_LT(high - low, row.max_wander) << "the slip buffer went from " << low << " to " << high;
			}
			std::printf("[ figures  ] %s, %.2f ms receive timer: %llu slips after the first minute, slip "
				    "buffer %.1f..%.1f\n",
				    Channel_Name(*x, kLossChannels[ch]).c_str(), static_cast<double>(row.tick_ns) * 1e-6,
				    static_cast<unsigned long long>(now - slips[i]), low, high);
		}
}

INSTANTIATE_TEST_SUITE_P(Timers, E1_Recovery_Coarse_Timer,
			 ::testing::Values(Timer_Row{ 250000, 32 }, Timer_Row{ 500000, 0 }, Timer_Row{ 1000000, 0 }),
			 [](const auto &info) { return "Tick" + std::to_string(info.param.tick_ns / 1000) + "us"; });

} // namespace
} // namespace rx_test

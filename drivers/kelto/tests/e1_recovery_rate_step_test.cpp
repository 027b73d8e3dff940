// A far end whose clock steps once the line has locked to it (150 s in, far
// ends at +/-50 ppm): b's equipment moves by 2 to 30 ppm and a's line follows
// it without a slip, its slip buffer within 64 octets of where it rested. The
// locked loop is narrow; the floor's steady creep is the new rate, taken at
// once, not a run of steps in the path's delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "recovery_pair.h"

namespace rx_test {
namespace {

// b's clock, from -50 ppm: b's source and a's sink, which reads at it
void Step_Far_End(Recovery_Pair &p, int ppm)
{
	const int64_t ppb = -50000 + ppm * 1000LL;
	for (size_t ch = 0; ch < p.chans.size(); ch++) {
		e1_source_retune(&p.b->e1.ch[ch].source, ppb, hk_board_time_ns(p.b->b));
		e1_sink_retune(&p.a->e1.ch[ch].sink, ppb, hk_board_time_ns(p.a->b));
	}
}

class E1_Recovery_Rate_Step : public ::testing::TestWithParam<int> {};

TEST_P(E1_Recovery_Rate_Step, TheLockedLineFollowsAFarEndWhoseRateStepsWithoutASlip)
{
	const std::vector<Pair_Channel> chans = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI },
						  { 16000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_SI } };
	Recovery_Pair p(chans, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(150);
	Step_Far_End(p, GetParam());
	p.run_s(240);
	for (size_t i = 0; i < chans.size(); i++) {
		SCOPED_TRACE("sink of a, ring " + std::to_string(chans[i].size) + ", payload " +
			     std::to_string(chans[i].payload));
		const auto &v = p.per_second[i];
		const auto [lo, hi] = Level_Range(v, 150, v.size());
		EXPECT_EQ(v.back().slips - v[149].slips, 0u) << "slips after the step";
		EXPECT_LT(std::max(hi - v[149].level, v[149].level - lo), 64.0) << "the slip buffer's move";
		std::printf("[ figures  ] far end steps %+d ppm, sink of a, ring %d, payload %d: %llu slips in the "
			    "240 s after; slip buffer %.1f..%.1f (%.1f at the step, %.1f at the end)\n",
			    GetParam(), chans[i].size, chans[i].payload,
			    static_cast<unsigned long long>(v.back().slips - v[149].slips), lo, hi, v[149].level,
			    v.back().level);
	}
}

INSTANTIATE_TEST_SUITE_P(Steps, E1_Recovery_Rate_Step, ::testing::Values(2, 3, 5, -5, 10, -10, 15, -15, 20, -20, 30, -30),
			 [](const auto &info) {
				 return std::string(info.param < 0 ? "Minus" : "Plus") +
					std::to_string(std::abs(info.param)) + "Ppm";
			 });

// The same step while a queue holds each packet up to 0.5-1 ms behind the one
// before (from 100 s on): no period is quiet, so the fullest never show the
// rate as they do on a clean path. The floor's creep came as like step after
// like step in the path's delay, each taken out while the line stayed at the
// old rate, and a step of 15-30 ppm slipped up to ten times before the fourth
// told the rate. The floor on a line over seven periods is the rate: a
// payload-36 line no longer slips at all. Payload 41's fill, read in coarser
// steps, wanders on lines as steep in a deep queue and still waits for the
// fourth step: its slips end within two minutes of the step.
struct Queued_Step {
	int ppm;
	uint64_t queue_ns;
	unsigned seed;
};

void PrintTo(const Queued_Step &q, std::ostream *os)
{
	*os << q.ppm << " ppm in a queue of " << q.queue_ns << " ns, seed " << q.seed;
}

class E1_Recovery_Rate_Step_In_Queue : public ::testing::TestWithParam<Queued_Step> {};

TEST_P(E1_Recovery_Rate_Step_In_Queue, TheCreepIsTakenForTheRate)
{
	const Queued_Step &q = GetParam();
	const std::vector<Pair_Channel> chans = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI } };
	Recovery_Pair p(chans, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(100);
	for (Wire *w : { &p.ab, &p.ba }) {
		w->queue_ns = q.queue_ns;
		w->scatter_rng.seed(q.seed + (w == &p.ba ? 1000 : 0));
	}
	p.run_s(50);
	Step_Far_End(p, q.ppm);
	p.run_s(240);
	for (size_t i = 0; i < chans.size(); i++) {
		SCOPED_TRACE("sink of a, payload " + std::to_string(chans[i].payload));
		const auto &v = p.per_second[i];
		if (chans[i].payload == E1_RTP_PT_FULL_SD) {
			EXPECT_EQ(v.back().slips - v[149].slips, 0u) << "slips after the step";
		}
		EXPECT_EQ(v.back().slips - v[269].slips, 0u) << "slips from 120 s after the step";
		std::printf("[ figures  ] far end steps %+d ppm in a %.1f ms queue (seed %u), sink of a, payload %d: "
			    "%llu slips in the 240 s after, %llu from 120 s after\n",
			    q.ppm, static_cast<double>(q.queue_ns) / 1e6, q.seed, chans[i].payload,
			    static_cast<unsigned long long>(v.back().slips - v[149].slips),
			    static_cast<unsigned long long>(v.back().slips - v[269].slips));
	}
}

INSTANTIATE_TEST_SUITE_P(Steps, E1_Recovery_Rate_Step_In_Queue,
			 ::testing::Values(Queued_Step{ 20, 1000000, 1 }, Queued_Step{ -20, 1000000, 1 },
					   Queued_Step{ 30, 1000000, 7 }, Queued_Step{ -15, 500000, 7 },
					   Queued_Step{ 25, 500000, 23 }),
			 [](const auto &info) {
				 const Queued_Step &q = info.param;
				 return std::string(q.ppm < 0 ? "Minus" : "Plus") + std::to_string(std::abs(q.ppm)) +
					"PpmIn" + std::to_string(q.queue_ns / 1000) + "usQueueSeed" +
					std::to_string(q.seed);
			 });

} // namespace
} // namespace rx_test

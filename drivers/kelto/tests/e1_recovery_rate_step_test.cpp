// A far end whose clock steps once the line has locked to it (150 s in, far
// ends at +/-50 ppm): b's equipment moves by 2 to 30 ppm and a's line follows
// it without a slip, its slip buffer within 64 octets of where it rested. The
// locked loop is narrow; the floor's steady creep is the new rate, taken at
// once, not a run of steps in the path's delay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The same step while a queue holds each packet up to 1 ms behind the one before
// (from 100 s on): no period is quiet, and the floor's creep comes as like step
// after like step in the path's delay. Taken out without end, they left the
// line at the old rate, slipping for as long as the queue lasted; the slips
// now end within two minutes of the step.
class E1_Recovery_Rate_Step_In_Queue : public ::testing::TestWithParam<int> {};

TEST_P(E1_Recovery_Rate_Step_In_Queue, TheSlipsEndOnceTheCreepIsTakenForTheRate)
{
	const std::vector<Pair_Channel> chans = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI } };
	Recovery_Pair p(chans, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(100);
	for (Wire *w : { &p.ab, &p.ba }) {
		w->queue_ns = 1000000;
		w->scatter_rng.seed(w == &p.ba ? 1001 : 1);
	}
	p.run_s(50);
	Step_Far_End(p, GetParam());
	p.run_s(240);
	for (size_t i = 0; i < chans.size(); i++) {
		SCOPED_TRACE("sink of a, payload " + std::to_string(chans[i].payload));
		const auto &v = p.per_second[i];
		EXPECT_EQ(v.back().slips - v[269].slips, 0u) << "slips from 120 s after the step";
		std::printf("[ figures  ] far end steps %+d ppm in a 1 ms queue, sink of a, payload %d: %llu slips in "
			    "the 240 s after, %llu from 120 s after\n",
			    GetParam(), chans[i].payload,
			    static_cast<unsigned long long>(v.back().slips - v[149].slips),
			    static_cast<unsigned long long>(v.back().slips - v[269].slips));
	}
}

INSTANTIATE_TEST_SUITE_P(Steps, E1_Recovery_Rate_Step_In_Queue, ::testing::Values(20, -20),
			 [](const auto &info) {
				 return std::string(info.param < 0 ? "Minus" : "Plus") +
					std::to_string(std::abs(info.param)) + "Ppm";
			 });

} // namespace
} // namespace rx_test

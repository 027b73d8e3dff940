// The path's delay against the far end's rate, on two gateways on one wire of
// 2 ms each way (recovery_pair.h): only the far end's rate may move the line.
// A queue's delay variation and lasting steps in the path's delay are taken
// up by the ring: no slip, and the local equipment's slip buffer stays where it
// was; far ends a few ppm off, or 50 ppm off from the start, are followed
// within 2 ppm from the first minute on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "recovery_pair.h"
#include "rx_wire.h"

namespace rx_test {
namespace {

using Seconds = std::vector<Recovery_Pair::Second>;

constexpr int kFaultAt = 70;	// s

// second s of a sink's figures (s >= 1)
const Recovery_Pair::Second &At(const Seconds &v, int s)
{
	return v[static_cast<size_t>(s - 1)];
}

// mean slip buffer level over seconds from + 1 .. to
double Mean_Level(const Seconds &v, int from, int to)
{
	double sum = 0;
	for (int s = from + 1; s <= to; s++)
		sum += At(v, s).level;
	return sum / (to - from);
}

// largest per-second distance of the slip buffer from base over seconds from + 1 .. to
double Max_Move(const Seconds &v, int from, int to, double base)
{
	double m = 0;
	for (int s = from + 1; s <= to; s++)
		m = std::max(m, std::fabs(At(v, s).level - base));
	return m;
}

// the line's mean rate over seconds from .. to, ppm off its far end's: the
// sink reads at the far end's clock, so what the line gave it beyond what it
// read stays in its slip buffer or was dropped
double Rate_Off_Ppm(const Seconds &v, int from, int to)
{
	return (At(v, to).phase() - At(v, from).phase()) /
	       (static_cast<double>(to - from) * E1_LINE_OCTETS_PER_SECOND) * 1e6;
}

std::string Sink_Name(const Recovery_Pair &p, size_t i, int64_t far_ppb)
{
	const size_t n = p.chans.size();
	char far[32];
	std::snprintf(far, sizeof(far), "%+g", static_cast<double>(far_ppb) / 1000);
	return std::string("sink of ") + (i < n ? "a" : "b") + " (far end " + far + " ppm), ring " +
	       std::to_string(p.chans[i % n].size) + ", payload " + std::to_string(p.chans[i % n].payload);
}

const std::vector<Pair_Channel> kRings4000And16000 = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI },
						      { 16000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_SI } };

// From 70 s the path's delay changes for a while (fault_s) and comes back; the
// sinks are judged from then until settle_s after the fault's end: no slip,
// the slip buffer within max_move of its level over the 10 s before, every
// second, and bit errors only within what was lost.
struct Path_Row {
	std::string name;
	std::vector<Pair_Channel> chans;
	uint64_t queue_ns;	// each frame waits 0..queue_ns behind the one before it
	uint32_t seed;
	double loss;
	std::vector<int64_t> steps_ns;	// lasting steps of the delay, one every 30 s from the fault's start
	int fault_s, settle_s;
	double max_move;
};

void PrintTo(const Path_Row &row, std::ostream *os)
{
	*os << row.name;
}

class E1_Recovery_Path : public ::testing::TestWithParam<Path_Row> {};

TEST_P(E1_Recovery_Path, TheRingTakesUpThePathsDelayAndTheLineKeepsItsPhase)
{
	const Path_Row &row = GetParam();
	Recovery_Pair p(row.chans, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(kFaultAt);
	std::vector<Recovery_Pair::Mark> at_fault;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < row.chans.size(); ch++)
			at_fault.push_back(p.mark(*x, static_cast<int>(ch)));
	for (Wire *w : { &p.ab, &p.ba }) {
		w->queue_ns = row.queue_ns;
		w->scatter_rng.seed(row.seed + (w == &p.ba ? 1000 : 0));
		w->loss = row.loss;
	}
	int run = 0;
	for (const int64_t step : row.steps_ns) {
		p.ab.delay_ns += step;
		p.ba.delay_ns += step;
		p.run_s(30);
		run += 30;
	}
	if (run < row.fault_s)
		p.run_s(row.fault_s - run);
	for (Wire *w : { &p.ab, &p.ba }) {
		w->queue_ns = 0;
		w->loss = 0;
	}
	p.run_s(row.settle_s);
	const int end = kFaultAt + row.fault_s + row.settle_s;
	int i = 0;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < row.chans.size(); ch++, i++) {
			const std::string name = Sink_Name(p, i, x == p.a.get() ? -50000 : 50000) + ", " + row.name;
			SCOPED_TRACE(name);
			const Seconds &v = p.per_second[i];
			const Recovery_Pair::Mark now = p.mark(*x, static_cast<int>(ch)), &was = at_fault[i];
			const double base = Mean_Level(v, kFaultAt - 10, kFaultAt);
			const double move = Max_Move(v, kFaultAt, end, base);
			EXPECT_GT(now.bits - was.bits, static_cast<uint64_t>(end - kFaultAt - 5) * 2048000)
				<< "the sink lost the line";
			EXPECT_EQ(now.slips - was.slips, 0u) << "slips from the fault's start";
			EXPECT_LE(now.errors - was.errors, (now.lost - was.lost) * 384 * 8)
				<< "bit errors beyond the lost packets' octets";
			EXPECT_LT(move, row.max_move) << "the slip buffer moved from " << base;
			std::printf("[ figures  ] %s: %llu slips, slip buffer %.1f, moved at most %.1f\n", name.c_str(),
				    static_cast<unsigned long long>(now.slips - was.slips), base, move);
		}
}

INSTANTIATE_TEST_SUITE_P(
	Delay, E1_Recovery_Path,
	::testing::Values(
		// a queue's delay variation, its frames in order, for a minute
		Path_Row{ "Queue05ms", kRings4000And16000, 500000, 1, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue1ms", kRings4000And16000, 1000000, 2, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue2ms", kRings4000And16000, 2000000, 3, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue3ms", kRings4000And16000, 3000000, 4, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue3msOtherSeed", kRings4000And16000, 3000000, 5, 0, {}, 60, 30, 32 },
		// seeds whose floor, once locked, wanders in two like steps the same way
		Path_Row{ "Queue3msWanderingFloor", kRings4000And16000, 3000000, 16, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue25msWanderingFloor", kRings4000And16000, 2500000, 11, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue2msLoss2", kRings4000And16000, 2000000, 6, 0.02, {}, 60, 30, 32 },
		// floors that drift by tens of octets for tens of seconds
		Path_Row{ "Queue25msDriftingFloor", kRings4000And16000, 2500000, 26, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue3msLoss1DriftingFloor", kRings4000And16000, 3000000, 28, 0.01, {}, 60, 30, 32 },
		// the floor comes back at the queue's end by less than its wander
		Path_Row{ "Queue25msLoss3FloorBack", kRings4000And16000, 2500000, 33, 0.03, {}, 60, 30, 32 },
		// the floor wanders about the step check's room: the hold sees part of the
		// onset, and the end's step brings the floor back to where the hold holds
		Path_Row{ "Queue25msBackToTheHold", kRings4000And16000, 2500000, 56, 0, {}, 60, 30, 32 },
		Path_Row{ "Queue3msLoss1BackToTheHold", kRings4000And16000, 3000000, 42, 0.01, {}, 60, 30, 32 },
		// a floor that swings by hundreds of bits and back: a step the periods
		// after it take back is no tick of a coarse timer
		Path_Row{ "Queue3msSwingsAreNoTicks", kRings4000And16000, 3000000, 117, 0, {}, 60, 30, 32 },
		// a lasting step, back after 30 s; the smallest ring holds 1 ms
		Path_Row{ "Step1ms",
			  { { 4000, E1_RTP_PT_FULL_SD },
			    { 4000, E1_RTP_PT_SI },
			    { 16000, E1_RTP_PT_FULL_SD },
			    { 2000, E1_RTP_PT_FULL_SD },
			    { 2000, E1_RTP_PT_SI } },
			  0, 0, 0, { 1000000, -1000000 }, 60, 30, 32 },
		Path_Row{ "Step2ms", kRings4000And16000, 0, 0, 0, { 2000000, -2000000 }, 60, 30, 32 },
		Path_Row{ "Step3ms", kRings4000And16000, 0, 0, 0, { 3000000, -3000000 }, 60, 30, 32 },
		// down first: the ring fills by the step; payload 41's floor takes a few
		// periods to show all of it, which is neither a rate nor the path's quiet floor
		Path_Row{ "StepDown2ms", kRings4000And16000, 0, 0, 0, { -2000000, 2000000 }, 60, 30, 32 },
		Path_Row{ "StepDown3ms", kRings4000And16000, 0, 0, 0, { -3000000, 3000000 }, 60, 30, 32 },
		// a step down and back within a queue's variation
		Path_Row{ "StepDown1msInQueue1ms", kRings4000And16000, 1000000, 7, 0, { -1000000, 1000000 }, 60, 30, 32 },
		// a step up and back within a deep queue, whose wander then widens the loop
		Path_Row{ "Step1msInQueue3ms", kRings4000And16000, 3000000, 32, 0, { 1000000, -1000000 }, 60, 30, 32 },
		// steps taken out on a deep queue's wandering floor that do not sum to
		// nought: the path's quiet end gives the sum back to the line's phase
		Path_Row{ "Queue3msStepsDoNotSum", kRings4000And16000, 3000000, 44, 0, {}, 60, 30, 32 },
		Path_Row{ "Step1msInQueue3msStepsDoNotSum", kRings4000And16000, 3000000, 47, 0, { 1000000, -1000000 }, 60,
			  30, 32 }),
	[](const auto &info) { return info.param.name; });

// Lasting steps beyond what a ring holds: 6 ms up and back, then 15 ms up and
// back, 60 s apart. A 4000-octet ring (half fill 7.8 ms) holds 6 ms without a
// bit lost. A step the ring cannot hold costs the data of its own time once (a
// step up is played as filler, a step back overruns the ring), never the
// line's phase: no slip, bit errors only in the 10 s after the step and none
// in the 50 s after those, the slip buffer within 64-192.
TEST(E1_Recovery_Big_Step, AStepTheRingCannotHoldCostsItsDataOnce)
{
	const std::vector<Pair_Channel> chans = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI },
						  { 2000, E1_RTP_PT_FULL_SD }, { 2000, E1_RTP_PT_SI } };
	Recovery_Pair p(chans, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(kFaultAt);
	int at = kFaultAt;
	for (const int64_t step : { 6000000, -6000000, 15000000, -15000000 }) {
		std::vector<Recovery_Pair::Mark> before, soon;
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (size_t ch = 0; ch < chans.size(); ch++)
				before.push_back(p.mark(*x, static_cast<int>(ch)));
		p.ab.delay_ns += step;
		p.ba.delay_ns += step;
		p.run_s(10);
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (size_t ch = 0; ch < chans.size(); ch++)
				soon.push_back(p.mark(*x, static_cast<int>(ch)));
		p.run_s(50);
		int i = 0;
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (size_t ch = 0; ch < chans.size(); ch++, i++) {
				char what[32];
				std::snprintf(what, sizeof(what), ", %+g ms", static_cast<double>(step) * 1e-6);
				const std::string name = Sink_Name(p, i, x == p.a.get() ? -50000 : 50000) + what;
				SCOPED_TRACE(name);
				const Recovery_Pair::Mark now = p.mark(*x, static_cast<int>(ch));
				const Seconds &v = p.per_second[i];
				const auto [lo, hi] = Level_Range(v, at + 10, at + 60);
				EXPECT_EQ(now.slips - before[i].slips, 0u) << "slips from the step on";
				if (chans[ch].size == 4000 && std::abs(step) == 6000000) {
					EXPECT_EQ(soon[i].errors - before[i].errors, 0u) << "the ring holds the step";
				}
				EXPECT_EQ(now.errors - soon[i].errors, 0u) << "bit errors more than 10 s after the step";
				EXPECT_GT(now.bits - soon[i].bits, 49ull * 2048000) << "the sink lost the line";
				EXPECT_GE(lo, 64.0);
				EXPECT_LE(hi, 192.0);
				std::printf("[ figures  ] %s: %llu slips; bit errors %llu in the 10 s after, %llu in the "
					    "50 s after those; slip buffer %.1f-%.1f\n",
					    name.c_str(), static_cast<unsigned long long>(now.slips - before[i].slips),
					    static_cast<unsigned long long>(soon[i].errors - before[i].errors),
					    static_cast<unsigned long long>(now.errors - soon[i].errors), lo, hi);
			}
		at += 60;
	}
}

// Far ends a few ppm off the nominal rate (a's equipment at +ppm, b's at
// -ppm), and 50 ppm off, from the start, packets reaching the ring at their
// own time: every 60 s window from the first minute on has the line within
// 2 ppm of the far end's rate, for a quarter of an hour too (no hunting); no
// slip after the first minute, and the slip buffer within its healthy 64-192.
// Every 60 s window ending from lock_s on is within 2 ppm too.
struct Offset_Row {
	int ppm;
	int seconds;
	uint64_t grid_ns;	// packets reach the ring on this receive timer; 0: at their own time
	int lock_s;
	uint64_t queue_ns = 0;	// from the start each frame waits 0..queue_ns behind the one before
};

void PrintTo(const Offset_Row &row, std::ostream *os)
{
	*os << "far ends +/-" << row.ppm << " ppm for " << row.seconds << " s, receive timer " << row.grid_ns
	    << " ns, queue " << row.queue_ns << " ns";
}

class E1_Recovery_Offset : public ::testing::TestWithParam<Offset_Row> {};

TEST_P(E1_Recovery_Offset, TheLineIsWithinTwoPpmOfItsFarEndFromTheFirstMinuteOn)
{
	const Offset_Row &row = GetParam();
	const std::vector<Pair_Channel> chans = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI } };
	const int64_t ppb = row.ppm * 1000LL;
	Recovery_Pair p(chans, 2000000, ppb, -ppb);
	ASSERT_TRUE(p.loaded());
	p.grid_ns = row.grid_ns;
	for (Wire *w : { &p.ab, &p.ba })
		w->queue_ns = row.queue_ns;
	p.run_s(row.seconds);
	for (size_t i = 0; i < 2 * chans.size(); i++) {
		const std::string name = Sink_Name(p, i, i < chans.size() ? -ppb : ppb);
		SCOPED_TRACE(name);
		const Seconds &v = p.per_second[i];
		// the last 60 s window (of those ending from 62 s on) more than 2 ppm off, and
		// the worst of those starting from 60 s on
		int last_off = 0;
		double worst = 0;
		for (int t = 62; t <= row.seconds; t++) {
			const double off = std::fabs(Rate_Off_Ppm(v, t - 60, t));
			if (off > 2)
				last_off = t;
			if (t >= 120)
				worst = std::max(worst, off);
		}
		const auto [lo, hi] = Level_Range(v, 60, row.seconds);
		EXPECT_LE(worst, 2.0) << "a 60 s window from the first minute on this far off the far end's rate";
		EXPECT_LE(last_off, row.lock_s) << "the last 60 s window more than 2 ppm off ended then";
		EXPECT_EQ(At(v, row.seconds).slips - At(v, 60).slips, 0u) << "slips after the first minute";
		EXPECT_GE(lo, 64.0) << "the slip buffer left its healthy range";
		EXPECT_LE(hi, 192.0) << "the slip buffer left its healthy range";
		std::printf("[ figures  ] %s, receive timer %llu us: 60 s windows off by at most %.2f ppm, the last more "
			    "than 2 ppm off ending at %d s; slip buffer %.1f-%.1f after 60 s, %llu slips, %llu after 60 s\n",
			    name.c_str(), static_cast<unsigned long long>(row.grid_ns / 1000), worst, last_off, lo, hi,
			    static_cast<unsigned long long>(At(v, row.seconds).slips),
			    static_cast<unsigned long long>(At(v, row.seconds).slips - At(v, 60).slips));
	}
}

INSTANTIATE_TEST_SUITE_P(FarEnds, E1_Recovery_Offset,
			 ::testing::Values(Offset_Row{ 1, 900, 0, 60 }, Offset_Row{ 2, 900, 0, 60 },
					   Offset_Row{ 5, 900, 0, 60 }, Offset_Row{ 10, 900, 0, 60 },
					   Offset_Row{ 50, 240, 0, 60 }, Offset_Row{ 50, 240, 0, 60, 500000 }),
			 [](const auto &info) {
				 return "Ppm" + std::to_string(info.param.ppm) +
					(info.param.grid_ns ? "Timer" : "OwnTime") + (info.param.queue_ns ? "Queue" : "");
			 });

} // namespace
} // namespace rx_test

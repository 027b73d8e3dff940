// Losses longer than a packet's time on the two-gateway pair (recovery_pair.h):
// whole runs of packets, every data frame for a while, random loss on the
// smallest ring. The line plays filler for the time of what is lost and
// takes up what comes after at its own time: no slip, the line's phase where
// it was, and bit errors only within the octets that never came in time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "recovery_pair.h"
#include "rx_wire.h"

namespace rx_test {
namespace {

using Marks = std::vector<Recovery_Pair::Mark>;

Marks Marks_Of(Recovery_Pair &p)
{
	Marks m;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < p.chans.size(); ch++)
			m.push_back(p.mark(*x, static_cast<int>(ch)));
	return m;
}

struct Gap_Loss_Row {
	std::string name;
	std::vector<Pair_Channel> chans;
	// one loss: each channel's next run packets in a row, or every data
	// frame for each of cuts_ms in turn; repeated every_s for times
	int run;
	std::vector<double> cuts_ms;
	double every_s;
	int times;
	double loss;	// random loss during the same stretch instead
	bool phase;	// the slip buffer's level is judged too
};

void PrintTo(const Gap_Loss_Row &row, std::ostream *os)
{
	*os << row.name;
}

class E1_Recovery_Loss_Gaps : public ::testing::TestWithParam<Gap_Loss_Row> {};

TEST_P(E1_Recovery_Loss_Gaps, TheLostTimeIsTheLostPacketsAlone)
{
	const Gap_Loss_Row &row = GetParam();
	Recovery_Pair p(row.chans, 2000000);
	ASSERT_TRUE(p.loaded());
	p.run_s(45);
	p.run_s(5);	// the clean line's place
	const Marks clean = Marks_Of(p);
	p.ab.loss = p.ba.loss = row.loss;
	for (int k = 0; k < row.times; k++) {
		if (row.run) {
			p.ab.Drop_Run(row.run);
			p.ba.Drop_Run(row.run);
			p.run_s(row.every_s);
		}
		for (double ms : row.cuts_ms) {
			p.ab.data_cut = p.ba.data_cut = true;
			p.run_s(ms / 1000);
			p.ab.data_cut = p.ba.data_cut = false;
			p.run_s(row.every_s);
		}
		if (row.loss > 0)
			p.run_s(row.every_s);
	}
	p.ab.loss = p.ba.loss = 0;
	p.run_s(2);
	p.run_s(5);	// the line's place after
	const Marks now = Marks_Of(p);
	for (size_t i = 0; i < now.size(); i++) {
		Rx_Board &x = i < row.chans.size() ? *p.a : *p.b;
		const Pair_Channel &c = row.chans[i % row.chans.size()];
		const Recovery_Pair::Mark &was = clean[i], &is = now[i];
		SCOPED_TRACE(Channel_Name(x, c));
		EXPECT_GT(is.bits - was.bits, 10u * 2048000) << "the sink lost the line";
		EXPECT_EQ(is.slips - was.slips, 0u);
		EXPECT_LE(is.errors - was.errors, (is.lost - was.lost) * 384 * 8)
			<< "bit errors beyond the lost packets' octets";
		if (row.phase) {
			EXPECT_LT(std::fabs(is.level - was.level), 16.0)
				<< "the slip buffer moved with the losses: " << was.level << " -> " << is.level;
		}
		std::printf("[ figures  ] %s, %s: slips %llu, idle %llu, errors %llu (%llu lost), slip buffer %.1f -> %.1f\n",
			    row.name.c_str(), Channel_Name(x, c).c_str(),
			    static_cast<unsigned long long>(is.slips - was.slips),
			    static_cast<unsigned long long>(is.idle - was.idle),
			    static_cast<unsigned long long>(is.errors - was.errors),
			    static_cast<unsigned long long>(is.lost - was.lost), was.level, is.level);
	}
}

const std::vector<Pair_Channel> kRings4000And16000 = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI },
						      { 16000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_SI } };
const std::vector<Pair_Channel> kRings4000And2000 = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI },
						     { 2000, E1_RTP_PT_FULL_SD }, { 2000, E1_RTP_PT_SI } };
const std::vector<Pair_Channel> kRing2000 = { { 2000, E1_RTP_PT_FULL_SD }, { 2000, E1_RTP_PT_SI } };

INSTANTIATE_TEST_SUITE_P(
	Runs, E1_Recovery_Loss_Gaps,
	::testing::Values(
		// longer than ring and FPGA queue hold, shorter than a resynchronisation
		Gap_Loss_Row{ "AllData20To100ms", kRings4000And16000, 0, { 20, 50, 100 }, 3, 3, 0, true },
		Gap_Loss_Row{ "FivePackets", kRings4000And2000, 5, {}, 2, 5, 0, false },
		Gap_Loss_Row{ "TenPackets", kRings4000And2000, 10, {}, 2, 5, 0, false },
		Gap_Loss_Row{ "TwentyPackets", kRings4000And2000, 20, {}, 2, 5, 0, false },
		Gap_Loss_Row{ "Loss1Ring2000", kRing2000, 0, {}, 40, 1, 0.01, false },
		Gap_Loss_Row{ "Loss5Ring2000", kRing2000, 0, {}, 20, 1, 0.05, false }),
	[](const auto &info) { return info.param.name; });

} // namespace
} // namespace rx_test

namespace rx_test {
namespace {

// A payload-41 ring may starve while data still come: 5% loss on the
// smallest ring leaves the line playing filler for packets lost before any
// successor came, and the hold rests while it does. It restarts from its half
// fill with the correction it held, as every payload type's does: from the
// loss's end no sink slips, and from a second after it none counts a bit
// error. Each row is a seed of the wire's losses.
class E1_Recovery_Starving_Ring : public ::testing::TestWithParam<int> {};

TEST_P(E1_Recovery_Starving_Ring, EveryPayloadTypeRestartsAStarvingRing)
{
	const std::vector<Pair_Channel> chans(4, { 2000, E1_RTP_PT_SI });
	Recovery_Pair p(chans, 2000000);
	ASSERT_TRUE(p.loaded());
	p.ab.rng.seed(1000 + GetParam());
	p.ba.rng.seed(2000 + GetParam());
	p.run_s(50);
	p.ab.loss = p.ba.loss = 0.05;
	p.run_s(20);
	p.ab.loss = p.ba.loss = 0;
	const Marks end = Marks_Of(p);
	p.run_s(1);	// the last losses' resends
	const Marks settled = Marks_Of(p);
	p.run_s(30);
	const Marks now = Marks_Of(p);
	for (size_t i = 0; i < now.size(); i++) {
		Rx_Board &x = i < chans.size() ? *p.a : *p.b;
		SCOPED_TRACE(Channel_Name(x, chans[i % chans.size()]) + ", channel " + std::to_string(i % chans.size()));
		EXPECT_EQ(now[i].slips - end[i].slips, 0u) << "slips after the loss";
		EXPECT_EQ(now[i].errors - settled[i].errors, 0u) << "bit errors from a second after the loss";
		EXPECT_EQ(x.e1.ch[i % chans.size()].sink.checker.sync, 1);
		std::printf("[ figures  ] seed %d, %s, channel %zu: %llu slips in the 31 s after the loss, %llu bit errors from a second after it\n",
			    GetParam(), Channel_Name(x, chans[i % chans.size()]).c_str(), i % chans.size(),
			    static_cast<unsigned long long>(now[i].slips - end[i].slips),
			    static_cast<unsigned long long>(now[i].errors - settled[i].errors));
	}
}

INSTANTIATE_TEST_SUITE_P(Seeds, E1_Recovery_Starving_Ring, ::testing::Range(0, 4),
			 [](const auto &info) { return "Seed" + std::to_string(info.param); });

} // namespace
} // namespace rx_test

// Outages of one direction or of both, with the daemons' ARP refresh asking
// for the far end every second while a link is down: two gateways on one
// wire of 2 ms each way, in virtual time (recovery_pair.h).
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

const std::vector<Pair_Channel> kOutageChannels = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI },
						   { 16000, E1_RTP_PT_FULL_SD }, { 16000, E1_RTP_PT_SI } };

struct Outage_Row {
	int seconds;
	bool both;	// both directions' data cut; else only a's to b
};

void PrintTo(const Outage_Row &row, std::ostream *os)
{
	*os << (row.both ? "both directions" : "a to b") << " cut for " << row.seconds << " s";
}

class E1_Recovery_Outage : public ::testing::TestWithParam<Outage_Row> {
protected:
	// Each channel's total fill (ring and FPGA queue, octets), a's then b's,
	// as the mean of samples every 0.1 s over the run.
	std::vector<double> fill_over(Recovery_Pair &p, double seconds)
	{
		const int n = static_cast<int>(p.chans.size());
		std::vector<double> sum(2 * n, 0);
		const int samples = static_cast<int>(seconds * 10 + 0.5);
		for (int s = 0; s < samples; s++) {
			p.run_s(0.1);
			for (int ch = 0; ch < n; ch++) {
				sum[ch] += p.a->var("E1_Buf_Bits_SW_HW", ch) / 8.0;
				sum[n + ch] += p.b->var("E1_Buf_Bits_SW_HW", ch) / 8.0;
			}
		}
		for (double &v : sum)
			v /= samples;
		return sum;
	}
	std::vector<Recovery_Pair::Mark> marks(Recovery_Pair &p)
	{
		std::vector<Recovery_Pair::Mark> v;
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (size_t ch = 0; ch < p.chans.size(); ch++)
				v.push_back(p.mark(*x, static_cast<int>(ch)));
		return v;
	}
};

// From 50 s into the run the data stop for a while and come back. A direction
// nothing cut carries its far end's line whole: no bit error, no slip, though
// the other side reports its link down and the ARP refresh runs. Every ring
// whose data stopped is back within a quarter of its half fill 10 s after
// the return (the fill it had before, ring and FPGA queue together), and its
// sink slips at most once in the 30 s from the return on.
TEST_P(E1_Recovery_Outage, TheLineComesBackWholeAndTheOtherDirectionIsNeverHarmed)
{
	const Outage_Row &row = GetParam();
	Recovery_Pair p(kOutageChannels, 2000000);
	ASSERT_TRUE(p.loaded());
	p.arp_refresh = true;
	p.run_s(48);
	const std::vector<double> before = fill_over(p, 2);
	const std::vector<Recovery_Pair::Mark> at_cut = marks(p);
	p.ab.data_cut = true;
	p.ba.data_cut = row.both;
	p.run_s(row.seconds);
	p.ab.data_cut = p.ba.data_cut = false;
	const std::vector<Recovery_Pair::Mark> at_return = marks(p);
	p.run_s(10);
	const std::vector<double> after = fill_over(p, 2);
	p.run_s(18);
	const std::vector<Recovery_Pair::Mark> end = marks(p);

	const int n = static_cast<int>(kOutageChannels.size());
	int i = 0;
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (int ch = 0; ch < n; ch++, i++) {
			const Pair_Channel &c = kOutageChannels[ch];
			SCOPED_TRACE(Channel_Name(*x, c));
			const bool cut = x == p.b.get() || row.both;
			const double quarter = (c.size - 2048) / 8.0;
			const uint64_t slips_after = end[i].slips - at_return[i].slips;
			EXPECT_EQ(x->e1.ch[ch].sink.checker.sync, 1);
			EXPECT_LE(slips_after, 1u) << "slips after the return";
			if (cut) {
				EXPECT_LT(std::fabs(after[i] - before[i]), quarter)
					<< "fill 10 s after the return: " << before[i] << " -> " << after[i];
			} else {
				EXPECT_EQ(end[i].errors - at_cut[i].errors, 0u) << "bit errors in the direction nothing cut";
				EXPECT_EQ(end[i].slips - at_cut[i].slips, 0u) << "slips in the direction nothing cut";
			}
			std::printf("[ figures  ] %s, %s %d s: %s, %llu slips, %llu bit errors from the cut, %llu slips "
				    "after the return; fill %.0f -> %.0f octets 10 s after it\n",
				    Channel_Name(*x, c).c_str(), row.both ? "both ways cut" : "a to b cut", row.seconds,
				    cut ? "cut" : "not cut",
				    static_cast<unsigned long long>(end[i].slips - at_cut[i].slips),
				    static_cast<unsigned long long>(end[i].errors - at_cut[i].errors),
				    static_cast<unsigned long long>(slips_after), before[i], after[i]);
		}
}

INSTANTIATE_TEST_SUITE_P(Outage, E1_Recovery_Outage,
			 ::testing::Values(Outage_Row{ 5, false }, Outage_Row{ 30, false }, Outage_Row{ 60, false },
					   Outage_Row{ 20, true }, Outage_Row{ 45, true }, Outage_Row{ 120, true }),
			 [](const auto &info) {
				 return std::string(info.param.both ? "BothWays" : "OneWay") +
					std::to_string(info.param.seconds) + "s";
			 });

} // namespace
} // namespace rx_test

namespace rx_test {
namespace {

// Holdover: both directions cut again and again, from 3 s to a minute, the
// daemons reading the statistics every 3 s (their link-loss rule) and
// refreshing ARP. While nothing comes each line keeps the rate it recovered,
// from the moment its ring has nothing left to play, so the local
// equipment's slip buffer stays where the far end's clock left it: within 16
// octets of its level over the 5 s before, every second of every cut, and no
// slip in any; and the ring restarts after each return with the held
// correction: at most one slip after each of the ten returns.
TEST(E1_Recovery_Holdover, TheLineKeepsTheFarEndsRateThroughEachCut)
{
	Recovery_Pair p(kOutageChannels, 2000000);
	ASSERT_TRUE(p.loaded());
	p.arp_refresh = true;
	p.statistics_s = 3;
	p.run_s(90);
	const int n = static_cast<int>(kOutageChannels.size());
	const auto slips = [&] {
		std::vector<uint64_t> v;
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (int ch = 0; ch < n; ch++)
				v.push_back(e1_sink_slips(&x->e1.ch[ch].sink));
		return v;
	};
	for (const int cut : { 60, 20, 45, 5, 10, 30, 3, 15, 8, 60 }) {
		const int from = static_cast<int>(p.per_second[0].size());
		const std::vector<uint64_t> at_cut = slips();
		p.ab.data_cut = p.ba.data_cut = true;
		p.run_s(cut);
		p.ab.data_cut = p.ba.data_cut = false;
		const std::vector<uint64_t> at_return = slips();
		p.run_s(20);
		const std::vector<uint64_t> after = slips();
		int i = 0;
		for (Rx_Board *x : { p.a.get(), p.b.get() })
			for (int ch = 0; ch < n; ch++, i++) {
				SCOPED_TRACE(Channel_Name(*x, kOutageChannels[ch]) + ", cut " + std::to_string(cut) + " s");
				const std::vector<Recovery_Pair::Second> &v = p.per_second[i];
				double base = 0, move = 0;
				for (int s = from - 5; s < from; s++)
					base += v[static_cast<size_t>(s)].level / 5;
				for (int s = from; s < from + cut; s++)
					move = std::max(move, std::fabs(v[static_cast<size_t>(s)].level - base));
				EXPECT_EQ(at_return[i] - at_cut[i], 0u) << "slips in the cut";
				EXPECT_LT(move, 16.0) << "the slip buffer moved in the cut from " << base;
				EXPECT_LE(after[i] - at_return[i], 1u) << "slips after the return";
				EXPECT_EQ(x->e1.ch[ch].sink.checker.sync, 1);
				std::printf("[ figures  ] %s, both ways cut %d s: %llu slips in the cut, %llu in the 20 s after; "
					    "slip buffer %.1f before, moved at most %.1f in the cut, %.1f after\n",
					    Channel_Name(*x, kOutageChannels[ch]).c_str(), cut,
					    static_cast<unsigned long long>(at_return[i] - at_cut[i]),
					    static_cast<unsigned long long>(after[i] - at_return[i]), base, move, p.level[i]);
			}
	}
	EXPECT_TRUE(p.statistics_ok) << "a statistics read failed";
}

} // namespace
} // namespace rx_test

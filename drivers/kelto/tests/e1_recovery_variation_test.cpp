// Packet delay variation within the ring, through two gateways on one wire
// (recovery_pair.h): each packet's own delay is scatter the ring takes up,
// never the far end's clock, so the line keeps the phase it had on the clean
// path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "recovery_pair.h"
#include "rx_wire.h"

namespace rx_test {
namespace {

// Every packet a further 0..3 ms late, or -1.5..+1.5 ms around the wire's
// 2 ms, uniform and each its own, so that packets overtake each other; nothing
// is lost. The scatter moves the packets' mean delay (or only their earliest)
// by 1.5 ms at once and each arrival's fill by up to 768 octets: no slip from
// its start, and after its first minute the slip buffer where the same pair
// without the scatter has it (its line still settles in the second and third
// minute, so the pair's own level before the scatter would not do).
struct Variation_Row {
	const char *name;
	uint64_t scatter_ns;
	bool centred;
	double max_move;	// octets
};

// the ring sizes move nothing of the hold's: one payload type each beyond the default ring
const std::vector<Pair_Channel> kVariationChannels = {
	{ 4000, E1_RTP_PT_FULL_SD },
	{ 4000, E1_RTP_PT_SI },
	{ 16000, E1_RTP_PT_SI },
	{ 2000, E1_RTP_PT_FULL_SD },
};

// Each sink's count at the scatter's start and its mean level over the
// judged half minute.
std::vector<Recovery_Pair::Mark> Run_Variation(const Variation_Row *row, std::vector<Recovery_Pair::Mark> *start)
{
	const std::vector<Pair_Channel> &chans = kVariationChannels;
	Recovery_Pair p(chans, 2000000);
	std::vector<Recovery_Pair::Mark> out;
	if (!p.loaded())
		return out;
	p.run_s(60);
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < chans.size(); ch++)
			start->push_back(p.mark(*x, static_cast<int>(ch)));
	for (Wire *w : { &p.ab, &p.ba }) {
		w->scatter_ns = row ? row->scatter_ns : 0;
		w->scatter_centred = row && row->centred;
	}
	p.run_s(60);
	p.run_s(30);
	for (Rx_Board *x : { p.a.get(), p.b.get() })
		for (size_t ch = 0; ch < chans.size(); ch++)
			out.push_back(p.mark(*x, static_cast<int>(ch)));
	return out;
}

TEST(E1_Recovery_Variation, ScatterWithinTheRingCostsNoSlipAndKeepsTheLinesPhase)
{
	const std::vector<Pair_Channel> &chans = kVariationChannels;
	std::vector<Recovery_Pair::Mark> clean_start;
	const std::vector<Recovery_Pair::Mark> clean = Run_Variation(nullptr, &clean_start);
	ASSERT_EQ(clean.size(), 2 * chans.size());
	for (const Variation_Row &row : { Variation_Row{ "0..3 ms late", 3000000, false, 32.0 },
					  Variation_Row{ "-1.5..+1.5 ms", 3000000, true, 16.0 } }) {
		std::vector<Recovery_Pair::Mark> start;
		const std::vector<Recovery_Pair::Mark> now = Run_Variation(&row, &start);
		ASSERT_EQ(now.size(), 2 * chans.size());
		int i = 0;
		for (const char *board : { "a", "b" })
			for (size_t ch = 0; ch < chans.size(); ch++, i++) {
				const std::string name = std::string("sink of ") + board + ", ring " +
							 std::to_string(chans[ch].size) + ", payload " +
							 std::to_string(chans[ch].payload) + ", " + row.name;
				SCOPED_TRACE(name);
				EXPECT_GT(now[i].bits - start[i].bits, 80u * 2048000) << "the sink lost the line";
				EXPECT_EQ(now[i].slips - start[i].slips, 0u) << "slips from the scatter's start";
				EXPECT_EQ(now[i].errors - start[i].errors, 0u) << "bit errors, with nothing lost";
				EXPECT_LT(std::fabs(now[i].level - clean[i].level), row.max_move)
					<< "the slip buffer moved with the scatter: " << clean[i].level << " -> " << now[i].level;
				std::printf("[ figures  ] %s: %llu slips, slip buffer %.1f (without the scatter) -> %.1f\n",
					    name.c_str(), static_cast<unsigned long long>(now[i].slips - start[i].slips),
					    clean[i].level, now[i].level);
			}
	}
}

} // namespace
} // namespace rx_test

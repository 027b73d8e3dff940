// The E1 line model's clock: octets sent by a given virtual time at a clock offset, exact for
// any time, on the board's processor (no 128-bit type) as on the build host.
#include "board/models/e1_line.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Octets_Case {
	int64_t ppb;
	uint64_t t_ns;
	uint64_t octets;
};

TEST(E1_Line_Clock, CountsOctetsExactlyWhereTheProductPasses64Bits)
{
	// Expected: floor(t * 256000 * (10^9 + ppb) / 10^18), reduced to 64 bits.
	const Octets_Case cases[] = {
		{ 0, 0, 0 },
		{ 0, 1'000'000'000, 256'000 },
		{ 50'000, 1'000'000'000, 256'012 },
		{ -50'000, 1'000'000'000, 255'987 },
		{ 0, 3'906, 0 },	// one octet takes 3906.25 ns
		{ 0, 3'907, 1 },
		{ 7, 123'456'789'012'345'678ull, 31'604'938'208'395ull },
		{ 50'000, 9'223'372'036'854'788'153ull, 2'361'301'300'596'897ull },
		{ -1'000'000, UINT64_MAX, 4'717'644'116'386'775ull },
	};
	for (const auto &c : cases)
		EXPECT_EQ(e1_line_octets_at(c.ppb, c.t_ns), c.octets) << c.ppb << " ppb at " << c.t_ns << " ns";
}

} // namespace

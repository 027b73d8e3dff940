// A far end whose numbering jumps right after the first packet a gateway took
// of its stream (it numbers anew, a long loss, a stray late packet taken
// first): two gateways on one wire, in virtual time (recovery_pair.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "recovery_pair.h"
#include "rx_wire.h"

namespace rx_test {
namespace {

const std::vector<Pair_Channel> kJumpChannels = { { 4000, E1_RTP_PT_FULL_SD }, { 4000, E1_RTP_PT_SI } };

class E1_Recovery_First_Jump : public ::testing::TestWithParam<int> {};

// b takes each channel's first packet, then a's numbering jumps: b resyncs
// at once, as anywhere later in the stream, and carries the line from then
// on. Left waiting for the old numbering, the channel stays dead with its
// link shown up: ahead until the numbers wrap, behind until they catch up.
TEST_P(E1_Recovery_First_Jump, TheStreamResyncsAtOnceAndTheLineComesUp)
{
	const int jump = GetParam();
	Recovery_Pair p(kJumpChannels);
	ASSERT_TRUE(p.loaded());
	const int n = static_cast<int>(kJumpChannels.size());
	std::vector<bool> jumped(n, false);
	int left = n;
	// a packet every 1.5 ms: no second one comes within a 0.25 ms step
	for (int step = 0; step < 4000 * 10 && left; step++) {
		p.run_s(0.00025);
		for (int ch = 0; ch < n; ch++)
			if (!jumped[ch] && p.b->ps(ch).Valid) {
				p.a->gen.ch[ch].seq = static_cast<uint16_t>(p.a->gen.ch[ch].seq + jump);
				jumped[ch] = true;
				left--;
			}
	}
	ASSERT_EQ(left, 0) << "b took no first packet in 10 s";
	p.run_s(10);
	std::vector<Recovery_Pair::Mark> from;
	std::vector<int> requests;
	for (int ch = 0; ch < n; ch++) {
		from.push_back(p.mark(*p.b, ch));
		requests.push_back(p.b->ps(ch).Retransmit_Request_Out_Count);
	}
	p.run_s(20);
	for (int ch = 0; ch < n; ch++) {
		SCOPED_TRACE(Channel_Name(*p.b, kJumpChannels[ch]));
		const Recovery_Pair::Mark now = p.mark(*p.b, ch);
		const fpga_e1_channel &c = p.b->e1.ch[ch];
		const int asked = p.b->ps(ch).Retransmit_Request_Out_Count - requests[ch];
		EXPECT_EQ(p.b->ps(ch).Retransmit_Err_Count, 1) << "resyncs";
		EXPECT_EQ(c.sink.checker.sync, 1);
		EXPECT_GT(now.bits - from[ch].bits, 19u * 2048000) << "bits checked from 10 s after the jump";
		EXPECT_EQ(now.slips - from[ch].slips, 0u);
		EXPECT_EQ(now.errors - from[ch].errors, 0u);
		EXPECT_EQ(asked, 0) << "resends asked";
		std::printf("[ figures  ] %s, jump %+d: %d resyncs, %llu bits, %llu slips, %d resends asked in 20 s\n",
			    Channel_Name(*p.b, kJumpChannels[ch]).c_str(), jump, p.b->ps(ch).Retransmit_Err_Count,
			    static_cast<unsigned long long>(now.bits - from[ch].bits),
			    static_cast<unsigned long long>(now.slips - from[ch].slips), asked);
	}
}

INSTANTIATE_TEST_SUITE_P(Jumps, E1_Recovery_First_Jump, ::testing::Values(1000, -20000),
			 [](const auto &info) {
				 return std::string(info.param < 0 ? "Back" : "Ahead") +
					std::to_string(info.param < 0 ? -info.param : info.param);
			 });

} // namespace
} // namespace rx_test

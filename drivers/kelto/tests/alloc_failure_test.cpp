// Every allocation of the module that can fail, failed in turn: the module
// then carries packets and runs its data tasklet without touching the buffer
// it lacks (AddressSanitizer and UBSan watch every access), and its unload
// still frees the rest.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "rx_board.h"

namespace rx_test {
namespace {

const char kAllocError[] = "kmalloc = 0!!!";

// Channel 0 towards B as a slave, so that its write DMA replays the captured
// staffing; one packet with a wrong source, the stream's first packet and two
// more; then interrupts with read DMA until one tasklet pass did the
// channel's housekeeping.
void Carry_Packets_And_Pass(Rx_Board &a)
{
	a.channel(0, kIpB, 20000, 20000);
	a.tx(0).Service_Data.Master = 0;
	fpga_e1_line_attach(&a.e1, 0, 0, E1_SOURCE_FIXED, 0, 0);
	Tdm from_b;
	from_b.dst = kMacA;
	from_b.src = kMacB;
	from_b.src_ip = kIpB;
	from_b.dst_ip = kIpA;
	Tdm stranger = from_b;
	stranger.src_ip = Ip(10, 0, 0, 9);
	EXPECT_EQ(a.deliver(stranger.frame(1)), 1);
	for (uint16_t seq = 1; seq <= 3; seq++)
		EXPECT_EQ(a.deliver(from_b.frame(seq)), 1);
	// the next interrupt is the housekeeping one of channel 0
	a.var("log_need_count") = 1121;
	hk_board_advance(a.b, 3000000);
}

TEST(Alloc_Failure, PacketsAndTaskletPassLeaveAMissingBufferAlone)
{
	std::vector<long> failing;
	{
		Rx_Board a("a", kMacA, kIpA);
		ASSERT_EQ(a.load_rc, 0);
		Carry_Packets_And_Pass(a);
		// the run reached the paths that use the buffers
		EXPECT_EQ(a.tx(0).Init, 1) << "the ring started";
		EXPECT_EQ(a.mc(0).Bad_IP_Count, 1);
		EXPECT_EQ(a.var("log_need_count_log"), 1) << "no housekeeping pass";
		EXPECT_GT(a.var("E1_Staffing_Saved_WR_Pos"), 0) << "no staffing captured";
		EXPECT_EQ(a.ps(0).Valid, 1);
		const long count = hk_alloc_count(a.b) - a.alloc_base;
		ASSERT_GT(count, 64 + 64);
		// the first and last allocation of every call site
		std::map<uintptr_t, std::pair<long, long>> sites;
		for (long n = 1; n <= count; n++) {
			auto [it, fresh] = sites.try_emplace(hk_alloc_site(a.b, a.alloc_base + n), n, n);
			it->second.second = n;
		}
		for (const auto &[site, range] : sites) {
			failing.push_back(range.first);
			if (range.second != range.first)
				failing.push_back(range.second);
		}
	}
	for (long n : failing) {
		SCOPED_TRACE("allocation " + std::to_string(n));
		Rx_Board a("a", kMacA, kIpA, KELTO_MODULE_PATH, n);
		// the generator's buffer refuses the load (the module core's tests judge that)
		if (a.load_rc != 0 && hk_log_find(a.b, "Kelto: Eth_Gen: dma_buf_addr_eth_gen=", 0) < 0)
			continue;
		ASSERT_EQ(a.load_rc, 0);
		Carry_Packets_And_Pass(a);
		EXPECT_GE(hk_log_find(a.b, kAllocError, 0), 0) << "the allocation failed";
		hk_module_unload(a.b);
		EXPECT_EQ(hk_alloc_live(a.b, -1), 0);
		EXPECT_EQ(hk_alloc_errors(a.b), 0);
	}
}

} // namespace
} // namespace rx_test

// The receive hook and retransmission tests' board: A, with channel 0
// towards B, and frames from B.
#pragma once

#include <gtest/gtest.h>

#include "rx_board.h"

namespace rx_test {

// Board A with channel 0 towards B (port 20000 both ways), and frames from B.
class Rx_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		a = std::make_unique<Rx_Board>("a", kMacA, kIpA);
		ASSERT_EQ(a->load_rc, 0);
		a->channel(0, kIpB, 20000, 20000);
		// the ring alone: no write DMA drains it behind the test's back
		a->var("KELTO_MODE_E1_LOOPBACK") = 1;
		from_b.dst = kMacA;
		from_b.src = kMacB;
		from_b.src_ip = kIpB;
		from_b.dst_ip = kIpA;
	}
	// Frames seq..seq+n-1 in order; returns how many were consumed.
	int stream(uint16_t seq, int n)
	{
		int consumed = 0;
		for (int i = 0; i < n; i++)
			consumed += a->deliver(from_b.frame(static_cast<uint16_t>(seq + i)));
		return consumed;
	}
	std::unique_ptr<Rx_Board> a;
	Tdm from_b;
};

} // namespace rx_test

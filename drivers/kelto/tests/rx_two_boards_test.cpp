// Two gateways on one in-memory network, each with its own module: the 2^15-1
// test pattern goes from each board's E1 line source through its FPGA
// generator, the wire and the other board's receive hook to that board's line
// sink. The wire may lose packets; retransmission has to bring them back.
#include "rx_fixture.h"

#include <cstdlib>
#include <random>
#include <tuple>

namespace rx_test {
namespace {

// One direction of the wire: frames from one board's eth0 to the other's.
struct Wire {
	Rx_Board *to = nullptr;
	std::mt19937 rng;
	double loss = 0;
	uint64_t data = 0, data_lost = 0, requests = 0, requests_lost = 0;

	static void Carry(void *ctx, const uint8_t *frame, size_t len)
	{
		auto *w = static_cast<Wire *>(ctx);
		kelto_udp_frame u{};
		bool is_data = kelto_frame_parse(frame, static_cast<int>(len), &u) == 0 &&
			       u.payload_len > KELTO_RETRANSMIT_REQUEST_MAX;
		bool lost = w->loss > 0 && std::uniform_real_distribution<double>(0, 1)(w->rng) < w->loss;
		(is_data ? w->data : w->requests)++;
		if (lost) {
			(is_data ? w->data_lost : w->requests_lost)++;
			return;
		}
		hk_net_inject(w->to->b, frame, len);
	}
};

class Two_Boards : public ::testing::Test {
protected:
	void SetUp() override
	{
		a = std::make_unique<Rx_Board>("a", kMacA, kIpA);
		b = std::make_unique<Rx_Board>("b", kMacB, kIpB);
		ASSERT_EQ(a->load_rc, 0);
		ASSERT_EQ(b->load_rc, 0);
		a->channel(0, kIpB, 20000, 20002);
		b->channel(0, kIpA, 20002, 20000);
		for (Rx_Board *x : { a.get(), b.get() })
			fpga_e1_line_attach(&x->e1, 0, 0, E1_SOURCE_PRBS15, 0, 1);
		ab.to = b.get();
		ba.to = a.get();
		ab.rng.seed(20261214);
		ba.rng.seed(19700101);
		hk_net_set_tx(a->b, Wire::Carry, &ab);
		hk_net_set_tx(b->b, Wire::Carry, &ba);
		// the far ends answer each other's ARP: the generators start
		hk_net_inject(a->b, Arp_Reply(kMacB, kIpB, kMacA, kIpA).data(), 42);
		hk_net_inject(b->b, Arp_Reply(kMacA, kIpA, kMacB, kIpB).data(), 42);
	}
	void run_ms(int ms)
	{
		for (int i = 0; i < ms; i++) {
			hk_board_advance(a->b, 1000000);
			hk_board_advance(b->b, 1000000);
		}
		// what is still on its way arrives
		for (int i = 0; i < 3; i++) {
			hk_board_run(a->b);
			hk_board_run(b->b);
		}
	}
	static const e1_sink &sink(Rx_Board &x) { return x.e1.ch[0].sink; }

	std::unique_ptr<Rx_Board> a, b;
	Wire ab, ba;
};

TEST_F(Two_Boards, PrbsCrossesBothWaysWithoutErrors)
{
	run_ms(500);
	for (Rx_Board *x : { a.get(), b.get() })
		ASSERT_EQ(sink(*x).checker.sync, 1) << hk_board_name(x->b);
	uint64_t bits_a = sink(*a).checker.bits, bits_b = sink(*b).checker.bits;
	run_ms(1500);

	for (Rx_Board *x : { a.get(), b.get() }) {
		const prbs15_checker &c = sink(*x).checker;
		SCOPED_TRACE(hk_board_name(x->b));
		EXPECT_EQ(c.sync, 1);
		EXPECT_EQ(c.errors, 0u);
		EXPECT_EQ(c.losses, 0u);
		EXPECT_EQ(x->ps(0).OutOfSeq_Count, 0);
		EXPECT_EQ(x->ps(0).Retransmit_Request_Out_Count, 0);
		EXPECT_EQ(x->ps(0).Retransmit_Err_Count, 0);
	}
	// 1.5 s of 2048 kbit/s reached each sink
	EXPECT_GT(sink(*a).checker.bits - bits_a, 3000000u);
	EXPECT_GT(sink(*b).checker.bits - bits_b, 3000000u);
	EXPECT_GT(ab.data, 1300u);
	EXPECT_EQ(ab.requests, 0u);
}

// Answers from the FPGA's store (mode 3, the load value) or by software (mode 1).
class Two_Boards_Loss : public Two_Boards, public ::testing::WithParamInterface<int> {};

TEST_P(Two_Boards_Loss, LostPacketsAreAskedForAndRecovered)
{
	a->var("hwresp_mode") = b->var("hwresp_mode") = GetParam();
	run_ms(300);
	ASSERT_EQ(sink(*b).checker.sync, 1);
	// RX_LOSS_SECONDS makes a longer run of it
	const char *env = std::getenv("RX_LOSS_SECONDS");
	int seconds = env ? std::atoi(env) : 2;
	ab.loss = ba.loss = 0.01;
	run_ms(1000 * seconds);
	ab.loss = ba.loss = 0;
	run_ms(100);

	for (auto [rx, tx, w] : { std::tuple{ b.get(), a.get(), &ab }, std::tuple{ a.get(), b.get(), &ba } }) {
		SCOPED_TRACE(hk_board_name(rx->b));
		const Drv_Packet_Statistics_t &in = rx->ps(0), &out = tx->ps(0);
		ASSERT_GT(w->data_lost, 5u);
		// every loss opened a gap, and the gaps asked for the missing packets
		EXPECT_GE(static_cast<uint64_t>(in.OutOfSeq_Count), w->data_lost);
		EXPECT_GE(static_cast<uint64_t>(in.Retransmit_Request_Out_Count), w->data_lost);
		// the far end answered from its generator's store
		EXPECT_GT(out.Retransmit_Request_In_Count, 0);
		if (GetParam() == 3) {
			EXPECT_EQ(static_cast<uint64_t>(out.Retransmit_Response_Out_Count), tx->gen.resends);
			EXPECT_EQ(tx->gen.resend_faults, 0u);
		}
		EXPECT_GE(static_cast<uint64_t>(out.Retransmit_Response_Out_Count), w->data_lost);
		// nothing was given up: no resynchronisation, the sequence is whole
		EXPECT_EQ(in.Retransmit_Err_Count, 0);
		EXPECT_EQ(in.Valid, 1);
		EXPECT_EQ(static_cast<uint16_t>(in.Seq_Prev + 1), tx->gen.ch[0].seq);
		EXPECT_EQ(sink(*rx).checker.sync, 1);
		std::printf("[ figures  ] mode %d, %s <- %s: data %llu, lost %llu; requests sent %d (lost on the "
			    "wire %llu), answers %d, behind filled gaps %d; sink bits %llu, errors %llu, "
			    "losses %llu\n",
			    GetParam(), hk_board_name(rx->b), hk_board_name(tx->b),
			    static_cast<unsigned long long>(w->data), static_cast<unsigned long long>(w->data_lost),
			    in.Retransmit_Request_Out_Count,
			    static_cast<unsigned long long>((w == &ab ? ba : ab).requests_lost),
			    out.Retransmit_Response_Out_Count, in.Retransmit_Response_In_Count,
			    static_cast<unsigned long long>(sink(*rx).checker.bits),
			    static_cast<unsigned long long>(sink(*rx).checker.errors),
			    static_cast<unsigned long long>(sink(*rx).checker.losses));
	}
}

INSTANTIATE_TEST_SUITE_P(Modes, Two_Boards_Loss, ::testing::Values(3, 1),
			 [](const auto &info) { return info.param == 3 ? "FpgaResend" : "SoftwareResend"; });

} // namespace
} // namespace rx_test

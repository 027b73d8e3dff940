// Two gateways on one in-memory network, each with its own module: the 2^15-1
// test pattern goes from each board's E1 line source through its FPGA
// generator, the wire and the other board's receive hook to that board's line
// sink. The wire may lose packets; retransmission has to bring them back.
#include "rx_fixture.h"
#include "rx_wire.h"

#include "drivers/kelto/kelto_ioctl.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace rx_test {
namespace {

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
		ab.from = ba.to = a.get();
		ab.to = ba.from = b.get();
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
	// Channel 0's link as the daemon reads it: through the state request.
	static int link_read(Rx_Board &x)
	{
		hk_board *prev = hk_board_enter(x.b);
		int rc = 0;
		ZEM_State_Struct_t st{};
		hk_file *f = hk_chrdev_open(x.b, 32, 0, &rc);
		EXPECT_NE(f, nullptr);
		if (f) {
			EXPECT_EQ(hk_file_ioctl(f, KELTO_IOCTL_ZEM_STATE_GET, reinterpret_cast<unsigned long>(&st)), 0);
			hk_file_release(f);
		}
		hk_board_enter(prev);
		return st.Channels[0].Link_Status;
	}
	// The daemons' ARP refresh asks for the far end while their links are down.
	void arp_answers()
	{
		hk_net_inject(a->b, Arp_Reply(kMacB, kIpB, kMacA, kIpA).data(), 42);
		hk_net_inject(b->b, Arp_Reply(kMacA, kIpA, kMacB, kIpB).data(), 42);
	}
	// Both directions carry the pattern again: a second of it reaches each sink.
	void expect_both_ways_carry()
	{
		uint64_t bits[2] = { sink(*a).checker.bits, sink(*b).checker.bits };
		run_ms(1000);
		int i = 0;
		for (Rx_Board *x : { a.get(), b.get() }) {
			SCOPED_TRACE(hk_board_name(x->b));
			EXPECT_EQ(x->state().Channels[0].Link_Status, 1);
			EXPECT_EQ(sink(*x).checker.sync, 1);
			EXPECT_GT(sink(*x).checker.bits - bits[i++], 1900000u);
		}
	}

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

// b hears none of a's data for 6 s while a's requests for what it misses of
// b's still reach b: a request carries no data and keeps no link, so b reports
// its link down, and no state read of the daemon raises it. b still hears a
// (the daemons' ARP refresh asks every second meanwhile) and keeps sending: a's
// link stays up and its sink gets b's pattern whole. When a's data pass again
// both ways carry.
TEST_F(Two_Boards, OneWayDataOutageIsALinkDownOnlyWhereTheDataStop)
{
	run_ms(500);
	ASSERT_EQ(sink(*b).checker.sync, 1);
	ASSERT_EQ(sink(*a).checker.sync, 1);
	ab.data_cut = true;
	ba.loss = 0.01;
	const uint64_t requests = ab.requests, errors = sink(*a).checker.errors, bits = sink(*a).checker.bits;
	int b_was_down = 0, b_raised = 0, a_down = 0;
	for (int t = 0; t < 6000; t += 500) {
		run_ms(500);
		const int link_b = link_read(*b);
		b_raised += b_was_down && link_b;
		b_was_down |= !link_b;
		a_down += !link_read(*a);
		if (t % 1000 == 500)
			arp_answers();
	}
	ASSERT_GT(ab.requests - requests, 5u) << "a asked for nothing: the case is not made";
	EXPECT_EQ(b_raised, 0) << "a state read raised b's link";
	EXPECT_EQ(b->state().Channels[0].Link_Status, 0);
	EXPECT_EQ(b->state().Channels[0].Remote_IP, 0);
	EXPECT_GT(b->tx(0).Error_NoLink_Count, 0);
	EXPECT_EQ(a_down, 0) << "a's link went down though b's data kept coming";
	EXPECT_EQ(a->tx(0).Error_NoLink_Count, 0);
	EXPECT_EQ(sink(*a).checker.sync, 1);
	EXPECT_EQ(sink(*a).checker.losses, 0u);
	EXPECT_EQ(sink(*a).checker.errors, errors) << "b's direction was chopped";
	EXPECT_GT(sink(*a).checker.bits - bits, 6u * 2000000) << "b's direction was chopped";

	ab.data_cut = false;
	ba.loss = 0;
	arp_answers();
	run_ms(500);
	expect_both_ways_carry();
}

// Both generators stop for 4 s (switched off as the ethgen commands do) and b
// loses its link. a's comes back on the ARP answer that a's refresh gets, its
// sequence going on where it stopped: the first of its packets after b's link
// loss starts b's generator again.
TEST_F(Two_Boards, FirstDataAfterALinkLossStartsTheGeneratorAgain)
{
	run_ms(500);
	ASSERT_EQ(sink(*b).checker.sync, 1);
	a->call<void(int)>("Eth_Gen_Channel_Disable", 0);
	b->call<void(int)>("Eth_Gen_Channel_Disable", 0);
	run_ms(4000);
	ASSERT_EQ(b->state().Channels[0].Link_Status, 0);
	uint64_t sent = ba.data;
	run_ms(1000);
	ASSERT_EQ(ba.data, sent) << "b's generator is still on: the case is not made";

	hk_net_inject(a->b, Arp_Reply(kMacB, kIpB, kMacA, kIpA).data(), 42);
	run_ms(500);
	EXPECT_GT(ba.data, sent + 200) << "b's generator stayed off";
	EXPECT_EQ(b->ps(0).Retransmit_Err_Count, 0) << "b restarted on a sequence jump, not on the link loss";
	expect_both_ways_carry();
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

// The line follows the far end's clock in phase: the local equipment's slip
// buffer stays where it was when 1% of the packets are lost and come back by
// retransmission over a wire of 2 ms each way. What waits behind a gap is on
// its way and counts as fill; counted as missing, it made the line lag the
// far end by the mean of what was held back (36 to 43 octets here, a slip for
// equipment with a buffer of two frames). Full packets with service data and
// payload type 41, on a 16000-octet ring and on the default 4000 one, whose
// half fill of 1000 octets (4 ms of line) covers a wire of 1 ms each way: that
// ring lies low, the FPGA's queue holding the rest of its fill.
struct Phase_Case {
	int payload, size;
	uint64_t delay_ns;
};

class Two_Boards_Phase : public Two_Boards, public ::testing::WithParamInterface<Phase_Case> {
protected:
	// Runs both boards; the mean fill of each sink's slip buffer, a's then b's.
	std::pair<double, double> run_s(int seconds)
	{
		const uint64_t step = 250000;
		double sum_a = 0, sum_b = 0;
		uint64_t n = 0;
		for (uint64_t t = 0; t < seconds * 1000000000ull; t += step, n++) {
			hk_board_advance(a->b, step);
			hk_board_advance(b->b, step);
			ab.Flush(hk_board_time_ns(b->b));
			ba.Flush(hk_board_time_ns(a->b));
			sum_a += sink(*a).len;
			sum_b += sink(*b).len;
		}
		return { sum_a / static_cast<double>(n), sum_b / static_cast<double>(n) };
	}
};

TEST_P(Two_Boards_Phase, LossesThatRetransmissionFillsLeaveTheLineInPhase)
{
	// a's equipment 50 ppm fast, b's 50 ppm slow; each sink takes the far clock
	fpga_e1_line_attach(&a->e1, 0, 50000, E1_SOURCE_PRBS15, -50000, 1);
	fpga_e1_line_attach(&b->e1, 0, -50000, E1_SOURCE_PRBS15, 50000, 1);
	const int payload = GetParam().payload;
	for (Rx_Board *x : { a.get(), b.get() }) {
		ASSERT_EQ((x->call<int(int, int)>("E1_Channel_Buf_Size_Set", 0, GetParam().size)), 1);
		if (payload)
			fpga_gen_write(&x->gen, 0, FPGA_GEN_RTP_TYPE, 0x8000u | static_cast<unsigned>(payload));
	}
	ab.delay_ns = ba.delay_ns = GetParam().delay_ns;
	// The hold acquires and settles: on this wire's 0.25 ms grid a line 50 ppm
	// off still moves by tens of octets until about 90 s, which is no loss's
	// doing.
	run_s(90);
	const auto clean = run_s(10);
	ab.loss = ba.loss = 0.01;
	run_s(5);
	const auto lossy = run_s(20);

	const double shift[2] = { lossy.first - clean.first, lossy.second - clean.second };
	int i = 0;
	for (Rx_Board *x : { a.get(), b.get() }) {
		SCOPED_TRACE(hk_board_name(x->b));
		const e1_sink &s = sink(*x);
		// the log record's payload type: what the receiver took
		EXPECT_EQ(x->sym<int32_t>("LOG_Data")[(96 + 488 * 0) / 4 + 21], payload ? payload : E1_RTP_PT_FULL_SD);
		EXPECT_GT(x->ps(0).Retransmit_Request_Out_Count, 100);
		EXPECT_EQ(x->ps(0).Retransmit_Err_Count, 0);
		EXPECT_EQ(e1_sink_slips(&s), 0u);
		// only what the line played before its resend came is lost: a frame
		// of filler now and then, when the resend missed the last pass
		const uint64_t played = static_cast<uint64_t>(x->var("E1_Late_Played_Count"));
		EXPECT_LE(s.checker.errors, 8 * 29 * played);
		EXPECT_LE(s.checker.syncs, 1 + played);
		EXPECT_EQ(x->e1.ch[0].tx_idle, 0u);
		EXPECT_LT(std::abs(shift[i]), 12.0) << "the slip buffer moved with the losses";
		std::printf("[ figures  ] payload %d, ring %d, sink of %s: slip buffer %.1f octets clean, %.1f with 1%% loss\n",
			    payload ? payload : E1_RTP_PT_FULL_SD, GetParam().size, hk_board_name(x->b),
			    i ? clean.second : clean.first,
			    i ? lossy.second : lossy.first);
		i++;
	}
}

INSTANTIATE_TEST_SUITE_P(Payloads, Two_Boards_Phase,
			 ::testing::Values(Phase_Case{ 0, 16000, 2000000 }, Phase_Case{ E1_RTP_PT_SI, 16000, 2000000 },
					   Phase_Case{ 0, 4000, 1000000 }, Phase_Case{ E1_RTP_PT_SI, 4000, 1000000 }),
			 [](const auto &info) {
				 return std::string(info.param.payload ? "SiOnly" : "FullWithServiceData") +
					(info.param.size == 4000 ? "DefaultRing" : "");
			 });

} // namespace
} // namespace rx_test

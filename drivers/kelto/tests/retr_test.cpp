// Retransmission: requests on the wire, answers by response mode (FPGA
// resend by slot arithmetic, software search of the stored packets), the
// queues' limits and the two test sends.
#include "rx_fixture.h"

namespace rx_test {
namespace {

class Retr_Test : public Rx_Test {
protected:
	void SetUp() override
	{
		Rx_Test::SetUp();
		// The far end's MAC must be known before queued requests can leave: the test that
		// overwrites it with 0xFF bytes sees none sent.
		std::memcpy(a->remote_mac(0), kMacB.data(), 6);
	}
	// Registers 24 and 25 are the low and high halves of the generator's base address; slot n is
	// expected at base + n * 0x400, so slot 62 lies 0xF800 above it.
	uint32_t gen_base() { return (uint32_t)a->regs.rg[24] | (uint32_t)a->regs.rg[25] << 16; }
	uint8_t *slot(unsigned ch, unsigned i) { return const_cast<uint8_t *>(fpga_gen_slot(&a->gen, ch, i)); }
	// What the generator would have stored: the frame of A's packet seq towards B.
	void store(unsigned i, uint16_t seq, uint16_t vlan = 0)
	{
		Tdm to_b;
		to_b.dst = kMacB;
		to_b.src = kMacA;
		to_b.src_ip = kIpA;
		to_b.dst_ip = kIpB;
		to_b.vlan = vlan;
		// The fill is the low byte of seq (995 gives 0xE3), so neighbouring packets differ in
		// their data as well as in their header.
		to_b.fill = static_cast<uint8_t>(seq);
		auto f = to_b.frame(seq);
		std::memcpy(slot(0, i), f.data(), f.size());
	}
	// Counts over all frames sent so far, so a second answer to the same seq raises the result to
	// 2. The sequence number is bytes 2 and 3 of the RTP header, high byte first; the length test
	// keeps out requests, whose payload is 2 bytes.
	int answers_on_wire(uint16_t seq)
	{
		int n = 0;
		for (auto &f : a->sent()) {
			kelto_udp_frame u{};
			if (kelto_frame_parse(f.data(), static_cast<int>(f.size()), &u) == 0 &&
			    u.payload_len > 32 && (u.payload[2] << 8 | u.payload[3]) == seq)
				n++;
		}
		return n;
	}
};

// With distance d = 1000 - asked, the packet sits in slot (3 - d) mod 64 as long as d is at most
// 64. 995 gives d = 5 and slot 62; 936 gives d = 64 and slot 3 itself, the oldest one, next to be
// overwritten; 935 gives d = 65 and is already gone.
struct Slot_Case {
	uint16_t asked;		// generator at slot 3, next sequence number 1000
	int slot;		// -1: not answered
};

class Retr_Fpga : public Retr_Test, public ::testing::WithParamInterface<Slot_Case> {};

TEST_P(Retr_Fpga, HookResendsFromTheSlotThatHoldsThePacket)
{
	const Slot_Case &c = GetParam();
	// Fills the ring as if 1000 were about to go into slot 3: slot 2 gets 999, slot 62 gets 995. A
	// remainder of 0, at slot 3, means a full turn back, hence 64 and packet 936.
	for (unsigned i = 0; i < 64; i++)
		store(i, static_cast<uint16_t>(1000 - ((3 + 64 - i) % 64 ? (3 + 64 - i) % 64 : 64)));
	// The upper half is the current slot, the lower half the next sequence number.
	fpga_gen_write(&a->gen, 0, FPGA_GEN_DMA_SEQ, 3u << 16 | 1000);

	EXPECT_EQ(a->deliver(from_b.request(c.asked)), 1);
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 1);
	EXPECT_EQ(a->ps(0).Debug_Seq1, c.asked);
	// A request that is too old is still consumed, counted and recorded in Debug_Seq1; it just
	// causes no resend.
	if (c.slot < 0) {
		EXPECT_EQ(a->ps(0).Retransmit_Response_Out_Count, 0);
		EXPECT_EQ(a->gen.resends, 0u);
		return;
	}
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_RESEND_ADDR),
		  gen_base() + static_cast<uint32_t>(c.slot) * 0x400);
	EXPECT_EQ(a->ps(0).Retransmit_Response_Out_Count, 1);
	EXPECT_EQ(a->stat(0).send_packets_total, 1);
	EXPECT_EQ(a->gen.resends, 1u);
	EXPECT_EQ(answers_on_wire(c.asked), 1);
}

INSTANTIATE_TEST_SUITE_P(Distances, Retr_Fpga,
			 ::testing::Values(Slot_Case{ 999, 2 }, Slot_Case{ 995, 62 },
					   Slot_Case{ 936, 3 }, Slot_Case{ 935, -1 }));

TEST_F(Retr_Test, ModeTwoAnswersFromTheTaskletAndBusyGeneratorDefersModeThree)
{
	store(10, 990);
	fpga_gen_write(&a->gen, 0, FPGA_GEN_DMA_SEQ, 11u << 16 | 991);
	a->var("hwresp_mode") = 2;
	EXPECT_EQ(a->deliver(from_b.request(990)), 1);
	// In mode 2 the hook leaves even the counting to the tasklet, so the counter moves after
	// run().
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 0);
	a->run();
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 1);
	EXPECT_EQ(answers_on_wire(990), 1);

	// mode 3 while the FPGA is busy: the tasklet takes over, and gives up on a
	// generator that stays busy
	a->var("hwresp_mode") = 3;
	a->gen.busy_hold = 1;
	fpga_gen_write(&a->gen, 0, FPGA_GEN_OPERATION, 0);
	EXPECT_EQ(a->deliver(from_b.request(990)), 1);
	EXPECT_EQ(a->var("retr_tx_resp_data_count"), 1);
	// Taken before run() so that the check is on the increase, whatever was counted earlier.
	const int timeouts = a->var("FPGA_Busy_Timeout_Count");
	a->run();
	EXPECT_EQ(a->var("retr_tx_resp_data_count"), 0);
	// The request that was given up leaves the queue without being counted or retried.
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 1);
	EXPECT_EQ(a->var("FPGA_Busy_Timeout_Count"), timeouts + 1) << "the given-up wait is counted";
	EXPECT_EQ(answers_on_wire(990), 1);

	a->gen.busy_hold = 0;
	fpga_gen_write(&a->gen, 0, FPGA_GEN_OPERATION, 0);
	// There is no run() after this: with the generator free again, mode 3 answers inside the hook.
	EXPECT_EQ(a->deliver(from_b.request(990)), 1);
	EXPECT_EQ(answers_on_wire(990), 2);
}

TEST_F(Retr_Test, SoftwareModeSearchesTheStoredPacketsWhateverTheirTag)
{
	a->var("hwresp_mode") = 1;
	// Slots hold 600 to 663, so 620 is in slot 20, the tagged one, 633 in slot 33, and 700 is
	// nowhere. The slot register is not set here, since this mode compares stored packets.
	for (unsigned i = 0; i < 64; i++)
		store(i, static_cast<uint16_t>(600 + i), i == 20 ? 100 : 0);
	EXPECT_EQ(a->deliver(from_b.request(620)), 1);
	EXPECT_EQ(a->deliver(from_b.request(633)), 1);
	EXPECT_EQ(a->deliver(from_b.request(700)), 1);
	a->run();
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 3);
	EXPECT_EQ(a->ps(0).Retransmit_Response_Out_Count, 2);
	EXPECT_EQ(a->ps(0).Debug_Seq1, 700);

	// the stored payload goes out whole through netpoll
	auto sent = a->sent();
	ASSERT_EQ(sent.size(), 2u);
	kelto_udp_frame u{};
	ASSERT_EQ(kelto_frame_parse(sent[0].data(), static_cast<int>(sent[0].size()), &u), 0);
	kelto_udp_frame stored{};
	// The whole slot size is passed in; the payload length has to come from the packet's headers.
	ASSERT_EQ(kelto_frame_parse(slot(0, 20), 1024, &stored), 0);
	ASSERT_EQ(u.payload_len, stored.payload_len);
	EXPECT_EQ(0, std::memcmp(u.payload, stored.payload, static_cast<size_t>(u.payload_len)));
	EXPECT_EQ(answers_on_wire(633), 1);
}

TEST_F(Retr_Test, ModeZeroTakesResponsesAndAnswersNothing)
{
	a->var("hwresp_mode") = 0;
	EXPECT_EQ(a->deliver(from_b.request(5)), 1);
	a->run();
	EXPECT_EQ(a->var("retr_tx_resp_data_count"), 0);
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 0);
	EXPECT_TRUE(a->sent().empty());
}

TEST_F(Retr_Test, BlockedResponsesAreOnlyCounted)
{
	a->var("dbl_blockresp_out_on_off_ch") = 1;
	EXPECT_EQ(a->deliver(from_b.request(77)), 1);
	// Counted in the hook itself, with no run(), and never queued.
	EXPECT_EQ(a->ps(0).Retransmit_Request_In_Count, 1);
	EXPECT_EQ(a->ps(0).Debug_Seq1, 77);
	EXPECT_EQ(a->var("retr_tx_resp_data_count"), 0);
}

TEST_F(Retr_Test, FullRequestQueueDropsTheNewestYetCountsIt)
{
	ASSERT_EQ(stream(0, 2), 2);
	// Setting the count by hand leaves the first 999 entries with whatever the array held, so just
	// the last one is checked. The request for 2 takes the final place; the next is dropped though
	// the counter reaches 2.
	a->var("retr_tx_req_data_count") = 999;
	EXPECT_EQ(a->deliver(from_b.frame(4)), 1);
	EXPECT_EQ(a->deliver(from_b.frame(5)), 1);
	EXPECT_EQ(a->ps(0).Retransmit_Request_Out_Count, 2);
	EXPECT_EQ(a->var("retr_tx_req_data_count"), 1000);
	a->run();
	auto asked = a->requests_sent();
	ASSERT_EQ(asked.size(), 1000u);
	EXPECT_EQ(asked.back(), 2);
	EXPECT_EQ(a->var("retr_tx_req_data_count"), 0);
}

TEST_F(Retr_Test, RequestsNeedTheFarEndsMacAndAreNotQueuedWhenBlocked)
{
	ASSERT_EQ(stream(0, 2), 2);
	a->var("dbl_blockreq_out_on_off_ch") = 1;
	EXPECT_EQ(a->deliver(from_b.frame(4)), 1);
	// Unlike blocked responses, blocked requests are not counted either.
	EXPECT_EQ(a->ps(0).Retransmit_Request_Out_Count, 0);
	EXPECT_EQ(a->var("retr_tx_req_data_count"), 0);

	a->var("dbl_blockreq_out_on_off_ch") = 0;
	EXPECT_EQ(a->deliver(from_b.frame(5)), 1);
	EXPECT_EQ(a->ps(0).Retransmit_Request_Out_Count, 1);
	// The MAC is looked at when sending, not when queueing: the request stays counted as out, yet
	// no packet is sent.
	std::memset(a->remote_mac(0), 0xFF, 6);	// forgotten meanwhile (a new configuration)
	a->run();
	EXPECT_TRUE(a->requests_sent().empty());
	EXPECT_EQ(a->stat(0).send_packets_total, 0);
}

TEST_F(Retr_Test, TestSendsDoubleSlotZeroAndAskForTheLastInOrder)
{
	ASSERT_EQ(stream(300, 4), 4);
	store(0, 4242);
	a->var("dbl_on_off") = 1;
	a->var("dbl_on_off_ch") = 1;
	a->call<void()>("Test_Sends_Run");
	EXPECT_EQ(answers_on_wire(4242), 1);
	EXPECT_EQ(a->ps(0).Retransmit_Response_Out_Count, 1);

	// Switched off so that the second run adds the request alone.
	a->var("dbl_on_off") = 0;
	a->var("dbl_req_out_on_off") = 1;
	a->var("dbl_req_out_on_off_ch") = 1;
	a->call<void()>("Test_Sends_Run");
	EXPECT_EQ(a->requests_sent(), (std::vector<uint16_t>{ 303 }));
	EXPECT_EQ(a->ps(0).Retransmit_Request_Out_Count, 1);
	EXPECT_EQ(a->stat(0).send_packets_total, 2);

	// a disabled channel sends neither
	a->config().Channels[0].Enable = 0;
	// Both switches are now on, so an unchanged total of 2 frames rules out either send.
	a->var("dbl_on_off") = 1;
	a->call<void()>("Test_Sends_Run");
	EXPECT_EQ(a->sent().size(), 2u);
}

} // namespace
} // namespace rx_test

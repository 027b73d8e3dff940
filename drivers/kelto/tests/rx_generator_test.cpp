// The FPGA generator model as the module drives it: packets from the E1
// receiver's octets, addressed by the register blocks, stored slot by slot,
// and the slot and sequence pair that the resend reckons from.
#include "rx_fixture.h"

namespace rx_test {
namespace {

class Rx_Generator : public Rx_Test {
protected:
	void SetUp() override
	{
		Rx_Test::SetUp();
		fpga_e1_line_attach(&a->e1, 0, 0, E1_SOURCE_FIXED, 0, 0);
		a->e1.ch[0].source.fixed = 0xA5;
		// the far end's ARP reply addresses the generator and switches it on
		ASSERT_EQ(a->deliver(Arp_Reply(kMacB, kIpB, kMacA, kIpA)), 0);
	}
};

TEST_F(Rx_Generator, SendsAddressedPacketsOfTwelveLineFramesAndStoresEach)
{
	hk_board_advance(a->b, 20000000);	// 20 ms: about 180 frames
	auto sent = a->sent();
	ASSERT_GE(sent.size(), 10u);

	uint16_t first = 0;
	uint32_t first_ts = 0;
	for (size_t i = 0; i < sent.size(); i++) {
		SCOPED_TRACE(i);
		kelto_udp_frame u{};
		kelto_tdm_payload p{};
		ASSERT_EQ(kelto_frame_parse(sent[i].data(), static_cast<int>(sent[i].size()), &u), 0);
		ASSERT_EQ(kelto_tdm_payload_parse(u.payload, u.payload_len, &p), 0);
		EXPECT_EQ(0, std::memcmp(u.dst_mac, kMacB.data(), 6));
		EXPECT_EQ(0, std::memcmp(u.src_mac, kMacA.data(), 6));
		EXPECT_EQ(u.src_ip, kIpA);
		EXPECT_EQ(u.dst_ip, kIpB);
		EXPECT_EQ(u.src_port, 20000);
		EXPECT_EQ(u.dst_port, 20000);
		EXPECT_EQ(u.tos, 0);	// the configuration's DSCP: 0
		EXPECT_EQ(p.rtp.Payload, E1_RTP_PT_FULL_SD);
		if (i == 0) {
			first = p.rtp.Seq;
			first_ts = p.rtp.Timestamp;
		}
		EXPECT_EQ(p.rtp.Seq, static_cast<uint16_t>(first + i));
		// the timestamp steps by the octets carried
		EXPECT_EQ(p.rtp.Timestamp, first_ts + 384u * static_cast<uint32_t>(i));
		// the data path's e1_mode word: master, no LOS, AIS or loopback
		EXPECT_EQ(p.service_data.Master, 1);
		EXPECT_EQ(p.service_data.LOS, 0);
		EXPECT_EQ(p.service_data.Loopback_Mode, 0);
		EXPECT_EQ(p.service_data.SI, 59600);
		// 12 frames of the E1 line, 384 octets: 666.67 packets a second
		EXPECT_EQ(p.data_len, 384);
		if (i >= 4) {	// the line's first frames come before its first octets
			EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.data),
					      static_cast<size_t>(p.data_len)),
				  std::string(static_cast<size_t>(p.data_len), '\xA5'));
		}
		// kept in slot i, whole
		EXPECT_EQ(0, std::memcmp(fpga_gen_slot(&a->gen, 0, static_cast<unsigned>(i)), sent[i].data(),
					 sent[i].size()));
	}
	EXPECT_EQ(fpga_gen_read(&a->gen, 0, FPGA_GEN_DMA_SEQ),
		  static_cast<uint32_t>(sent.size() % 64) << 16 | static_cast<uint16_t>(first + sent.size()));

	// switched off: nothing more
	a->call<void(int)>("Eth_Gen_Channel_Disable", 0);
	size_t n = a->sent().size();
	hk_board_advance(a->b, 5000000);
	EXPECT_EQ(a->sent().size(), n);
}

TEST_F(Rx_Generator, PayloadTypeFromItsRegisterAndTheVlanTagOfBlockZero)
{
	a->config().Common.VLAN_Enable = 1;
	a->config().Common.TDM_VLAN_ID = 300;
	a->config().Common.TDM_VLAN_QOS = 5;
	a->config().Common.DSCP = 46;
	ASSERT_EQ(a->deliver(Arp_Reply(kMacB, kIpB, kMacA, kIpA)), 0);
	EXPECT_EQ(a->state().Common.TDM_VLAN_QOS, 5);
	EXPECT_EQ(a->state().Common.DSCP, 46);
	fpga_gen_write(&a->gen, 0, FPGA_GEN_RTP_TYPE, 0x8000 | E1_RTP_PT_SI);
	hk_board_advance(a->b, 20000000);
	auto sent = a->sent();
	ASSERT_GE(sent.size(), 5u);
	for (auto &f : sent) {
		kelto_udp_frame u{};
		kelto_tdm_payload p{};
		ASSERT_EQ(kelto_frame_parse(f.data(), static_cast<int>(f.size()), &u), 0);
		EXPECT_EQ(u.vlan_id, 300);
		EXPECT_EQ(u.vlan_prio, 5);
		EXPECT_EQ(u.tos, 46 << 2);
		ASSERT_EQ(kelto_tdm_payload_parse(u.payload, u.payload_len, &p), 0);
		EXPECT_EQ(p.rtp.Payload, E1_RTP_PT_SI);
		EXPECT_EQ(p.data_len, KELTO_SI_OCTETS);
	}
}

// The generator's buffer goes with the module: a channel still switched on
// would go on storing its frames in freed memory after the unload.
TEST_F(Rx_Generator, UnloadSwitchesTheSendingChannelOff)
{
	hk_board_advance(a->b, 2000000);
	ASSERT_TRUE(a->gen.ch[0].on);
	ASSERT_FALSE(a->sent().empty());
	hk_module_unload(a->b);
	EXPECT_FALSE(a->gen.ch[0].on);
}

} // namespace
} // namespace rx_test

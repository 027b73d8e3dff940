// Kernel sockets and netpoll instances of the channels, rebuilt from the configuration,
// and the module's own sends, seen through the board's in-memory network.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kelto_request_fixture.h"
#include "drivers/kelto/kelto_packet.h"

namespace kelto_request_test {
namespace {

// Drives the module through its ioctls and checks what it leaves in the simulated network: bound
// ports, socket options, netpoll instances and sent frames. A test builds a configuration, applies
// it with Config_Set, then compares the network's view with the module's own symbols and state.
// The fixture's helpers look up sockets and instances, or call the module's send function and copy
// back the frame that came out. Whatever a step depends on, such as a VLAN device or a far-end
// MAC, has to be in place before it.
constexpr int kSolSocket = 1, kSoNoCheck = 11, kSolIp = 0, kIpTos = 1;

class Net_Test : public Request_Test {
protected:
	void *Socket(int ch) { return k->Sym<void *>("zem_socket")[ch]; }
	int Option(unsigned port, int level, int name)
	{
		// Starts at -1 so that a failed lookup cannot pass for an option that really reads 0.
		int v = -1;
		EXPECT_EQ(hk_net_port_option(k->b, port, level, name, &v), 0) << port;
		return v;
	}
	hk_net_netpoll_info Netpoll(unsigned local_port)
	{
		hk_net_netpoll_info info{};
		EXPECT_EQ(hk_net_netpoll_find(k->b, local_port, &info), 0) << local_port;
		return info;
	}
	// Returns the module's own result: the tests expect 1 when a frame went out and 0 when the
	// send was dropped.
	int Send(int ch, const std::vector<uint8_t> &payload)
	{
		auto *send = reinterpret_cast<int (*)(int, const void *, int)>(
			k->Sym<void>("zem_netpoll_send"));
		// The module function is called directly, so the board is made current around the call and
		// the previous one is put back afterwards.
		hk_board *prev = hk_board_enter(k->b);
		const int rc = send(ch, payload.data(), static_cast<int>(payload.size()));
		hk_board_enter(prev);
		return rc;
	}
	std::vector<uint8_t> Sent(size_t i)
	{
		const uint8_t *frame = nullptr;
		const size_t len = hk_net_sent_frame(k->b, i, &frame);
		// Copies the bytes, so the result does not depend on the network's buffer.
		return std::vector<uint8_t>(frame, frame + len);
	}
	uint8_t Payload_Type(int ch) { return k->Sym<MYRTP_Descr_t>("TX_MYRTP_Descr")[ch].Payload; }
};

TEST_F(Net_Test, Enabled_Channels_Get_A_Bound_Socket_And_A_Netpoll_Instance)
{
	ASSERT_EQ(k->Config_Set(Request_Board::Make_Config(2)), 0);
	EXPECT_EQ(hk_net_sockets_open(k->b), 2);
	EXPECT_EQ(hk_net_netpolls(k->b), 2);
	for (int ch = 0; ch < 2; ch++) {
		// Ports step by two: channel 0 uses 20000 and channel 1 uses 20002.
		const unsigned port = 20000 + 2 * ch;
		EXPECT_TRUE(hk_net_port_bound(k->b, port));
		EXPECT_EQ(Option(port, kSolSocket, kSoNoCheck), 1);
		// DSCP fills the upper six bits of the TOS byte, so the default 48 reads back as 192.
		EXPECT_EQ(Option(port, kSolIp, kIpTos), 48 << 2);
		const hk_net_netpoll_info np = Netpoll(port);
		EXPECT_EQ(std::string(np.name), ch ? "LRNG01" : "LRNG00");
		EXPECT_EQ(std::string(np.dev), "eth0");
		EXPECT_EQ(np.local_ip, Ip(10, 0, 0, 1));
		EXPECT_EQ(np.remote_ip, Ip(10, 0, 0, 2));
		EXPECT_EQ(np.remote_port, port);
		EXPECT_EQ(k->State().Channels[ch].Local_Port, static_cast<int32_t>(port));
		EXPECT_EQ(k->State().Channels[ch].Enable, 1);
		EXPECT_EQ(Payload_Type(ch), E1_RTP_PT_FULL_SD);
	}
	// 20004 would belong to channel 2, which this two-channel configuration does not have.
	EXPECT_FALSE(hk_net_port_bound(k->b, 20004));
	EXPECT_EQ(k->Var("zem_sockets_valid"), 1);

	// Unloading closes them all.
	hk_file_release(k->file);
	// The handle is released before the unload, and the pointer is cleared because it must not be
	// used again.
	k->file = nullptr;
	hk_module_unload(k->b);
	EXPECT_EQ(hk_net_sockets_open(k->b), 0);
	EXPECT_EQ(hk_net_netpolls(k->b), 0);
}

TEST_F(Net_Test, A_Rebuild_Replaces_Only_What_Changed)
{
	ZEM_Config_Struct_t c = Request_Board::Make_Config(3);
	ASSERT_EQ(k->Config_Set(c), 0);
	// Kept to tell a socket that survived the rebuild from one that was replaced or dropped.
	void *const sock0 = Socket(0), *const sock2 = Socket(2);
	const long created = hk_net_sockets_created(k->b);
	// Gives channel 2 a live link and a correction of -999, so that the checks after it is
	// disabled have something to show: Link must fall to 0 while SI_Corr_Saved holds -999.
	k->Tx(2).Link = 1;
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_DF_SET, -999), 0);

	c.Channels[0].Remote_Port = 31000;	// instance rebuilt, socket kept
	c.Channels[1].Local_Port = 21000;	// socket and instance rebuilt
	c.Channels[2].Enable = 0;		// both gone
	ASSERT_EQ(k->Config_Set(c), 0);

	// The socket is tied to the local port alone, so a new remote port changes the netpoll
	// instance and leaves the same socket pointer.
	EXPECT_EQ(Socket(0), sock0);
	EXPECT_EQ(Netpoll(20000).remote_port, 31000);
	// Only channel 1's socket is new (a new one may reuse the freed one's memory).
	EXPECT_EQ(hk_net_sockets_created(k->b) - created, 1);
	EXPECT_NE(Socket(1), nullptr);
	EXPECT_FALSE(hk_net_port_bound(k->b, 20002));
	EXPECT_TRUE(hk_net_port_bound(k->b, 21000));
	EXPECT_EQ(Netpoll(21000).remote_port, 20002);
	EXPECT_EQ(k->State().Channels[1].Local_Port, 21000);
	// Proves channel 2 had a socket before, so the null that follows is a real change.
	EXPECT_NE(sock2, nullptr);
	EXPECT_EQ(Socket(2), nullptr);
	EXPECT_FALSE(hk_net_port_bound(k->b, 20004));
	hk_net_netpoll_info none{};
	// Calls the lookup directly because the Netpoll helper records a failure when nothing is
	// found.
	EXPECT_EQ(hk_net_netpoll_find(k->b, 20004, &none), -1);
	EXPECT_EQ(k->State().Channels[2].Local_Port, 0);
	EXPECT_EQ(k->State().Channels[2].Enable, 0);
	EXPECT_EQ(k->Tx(2).Link, 0);
	EXPECT_EQ(k->Var("SI_Corr_Saved", 2), -999);
	EXPECT_EQ(hk_net_sockets_open(k->b), 2);
	EXPECT_EQ(hk_net_netpolls(k->b), 2);

	// Close all, then rebuild from the stored configuration.
	ASSERT_EQ(k->Io(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_CLOSE_ALL), 0);
	EXPECT_EQ(hk_net_sockets_open(k->b), 0);
	EXPECT_EQ(hk_net_netpolls(k->b), 0);
	EXPECT_EQ(k->Var("zem_sockets_valid"), 0);
	ASSERT_EQ(k->Io(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_INIT_ALL), 0);
	EXPECT_EQ(hk_net_sockets_open(k->b), 2);
	EXPECT_EQ(hk_net_netpolls(k->b), 2);
}

TEST_F(Net_Test, A_Fractional_Channel_Sends_Payload_Type_38)
{
	// Every bit but bit 0 is set, which leaves out timeslot 0. The mask is set before the
	// configuration is applied, and only channel 1 gets it, so channel 0 must still use the full
	// type.
	int32_t v = static_cast<int32_t>(0xFFFFFFFE);
	ASSERT_EQ(k->Io_Pair(KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET, 1, v), 0);
	ASSERT_EQ(k->Config_Set(Request_Board::Make_Config(2)), 0);
	EXPECT_EQ(Payload_Type(0), E1_RTP_PT_FULL_SD);
	EXPECT_EQ(Payload_Type(1), E1_RTP_PT_PARTIAL_SD);
	EXPECT_EQ(k->Sym<MYRTP_Descr_t>("TX_MYRTP_Descr")[1].Version, 0x80);
}

TEST_F(Net_Test, Vlan_Instances_Bind_To_The_Vlan_Device_And_Address)
{
	const uint8_t vlan_mac[6] = {0x02, 0, 0, 0, 0, 0x64};
	// The device has to exist before Config_Set, since an instance cannot be set up on a missing
	// one.
	hk_net_dev_add(k->b, "eth0.100", vlan_mac);
	ZEM_Config_Struct_t c = Request_Board::Make_Config(1);
	c.Common.VLAN_Enable = 1;
	c.Common.TDM_VLAN_ID = 100;
	c.Common.TDM_VLAN_IP = static_cast<int32_t>(Ip(172, 16, 0, 1));
	c.Common.TDM_VLAN_IP_Force = 1;
	ASSERT_EQ(k->Config_Set(c), 0);
	hk_net_netpoll_info np = Netpoll(20000);
	EXPECT_EQ(std::string(np.dev), "eth0.100");
	EXPECT_EQ(np.local_ip, Ip(172, 16, 0, 1));

	// VLAN enabled without an ID: plain eth0 (after a close, as the user side does).
	c.Common.TDM_VLAN_ID = 0;
	// With everything closed first, the next Config_Set builds the instance from nothing rather
	// than comparing it with the VLAN one.
	ASSERT_EQ(k->Io(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_CLOSE_ALL), 0);
	ASSERT_EQ(k->Config_Set(c), 0);
	np = Netpoll(20000);
	EXPECT_EQ(std::string(np.dev), "eth0");
	EXPECT_EQ(np.local_ip, Ip(10, 0, 0, 1));
}

TEST_F(Net_Test, An_Instance_On_A_Missing_Device_Is_Not_Kept)
{
	ZEM_Config_Struct_t c = Request_Board::Make_Config(1);
	c.Common.VLAN_Enable = 1;
	c.Common.TDM_VLAN_ID = 200;	// no eth0.200 on this board
	// A failed instance does not fail the ioctl: it still returns 0, and the failure shows in the
	// log and the empty slot.
	ASSERT_EQ(k->Config_Set(c), 0);
	EXPECT_EQ(hk_net_netpolls(k->b), 0);
	EXPECT_EQ(*k->Sym<void *>("zem_netpoll"), nullptr) << "channel 0 has no instance";
	EXPECT_GE(hk_log_find(k->b, "eth0.200 doesn't exist", 0), 0);
	// With a far-end MAC filled in, the missing instance is the reason left for the send to be
	// dropped.
	std::memset(k->Remote_Mac(0), 0x22, 6);
	EXPECT_EQ(Send(0, {1, 2}), 0);
	EXPECT_EQ(hk_net_sent_count(k->b), 0u);
	// -1 means no match: sending without an instance must be quiet as well as harmless.
	EXPECT_EQ(hk_log_find(k->b, "WARNING", 0), -1);

	// The device appears: the next rebuild sets the instance up.
	const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0xC8};
	hk_net_dev_add(k->b, "eth0.200", mac);
	ASSERT_EQ(k->Io(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_INIT_ALL), 0);
	EXPECT_EQ(hk_net_netpolls(k->b), 1);
}

TEST_F(Net_Test, A_Port_Held_Elsewhere_Leaves_The_Channel_Without_A_Port)
{
	// Taken before the configuration arrives, so channel 1's bind fails while channel 0's works.
	// The state reports the failure as port 0.
	hk_net_port_take(k->b, 20002);
	ASSERT_EQ(k->Config_Set(Request_Board::Make_Config(2)), 0);
	EXPECT_EQ(k->State().Channels[0].Local_Port, 20000);
	EXPECT_EQ(k->State().Channels[1].Local_Port, 0);
	EXPECT_NE(Socket(1), nullptr) << "the socket stays, unbound";
}

TEST_F(Net_Test, Dscp_Reaches_The_Sockets_Of_Enabled_Channels)
{
	ASSERT_EQ(k->Config_Set(Request_Board::Make_Config(2)), 0);
	// Changes sockets that are already open, with no second Config_Set: 46 << 2 is 184.
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_DSCP_SET, 46), 0);
	EXPECT_EQ(Option(20000, kSolIp, kIpTos), 184);
	EXPECT_EQ(Option(20002, kSolIp, kIpTos), 184);
	// 64 does not fit in six bits. The ioctl still returns 0, but the sockets must keep 184.
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_DSCP_SET, 64), 0);
	EXPECT_EQ(Option(20000, kSolIp, kIpTos), 184);
}

TEST_F(Net_Test, Sends_Go_Out_Only_To_A_Known_Far_End)
{
	ZEM_Config_Struct_t c = Request_Board::Make_Config(2);
	c.Channels[1].Remote_IP = static_cast<int32_t>(Ip(127, 0, 0, 1));
	ASSERT_EQ(k->Config_Set(c), 0);
	ASSERT_EQ(k->Io_Int(KELTO_IOCTL_DSCP_SET, 46), 0);
	const std::vector<uint8_t> request = {0x34, 0x12};

	EXPECT_EQ(Send(0, request), 0) << "remote MAC not learned";
	const uint8_t far_mac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
	// Channel 1 gets a MAC so that its loopback address, not an unknown far end, is what stops the
	// send.
	std::memcpy(k->Remote_Mac(1), far_mac, 6);
	EXPECT_EQ(Send(1, request), 0) << "looped channel";
	EXPECT_EQ(Send(32, request), 0);
	// One count covers the three attempts above: none may have reached the network.
	EXPECT_EQ(hk_net_sent_count(k->b), 0u);

	std::memcpy(k->Remote_Mac(0), far_mac, 6);
	EXPECT_EQ(Send(0, request), 1);
	ASSERT_EQ(hk_net_sent_count(k->b), 1u);
	// The parsed payload points into this buffer, so it must outlive f.
	const std::vector<uint8_t> frame = Sent(0);
	kelto_udp_frame f{};
	ASSERT_EQ(kelto_frame_parse(frame.data(), static_cast<int>(frame.size()), &f), 0);
	EXPECT_EQ(std::memcmp(f.dst_mac, far_mac, 6), 0);
	EXPECT_EQ(std::memcmp(f.src_mac, kEth0Mac, 6), 0);
	EXPECT_EQ(f.vlan_id, 0);
	EXPECT_EQ(f.tos, 184);
	EXPECT_EQ(f.src_ip, Ip(10, 0, 0, 1));
	EXPECT_EQ(f.dst_ip, Ip(10, 0, 0, 2));
	EXPECT_EQ(f.src_port, 20000);
	EXPECT_EQ(f.dst_port, 20000);
	ASSERT_EQ(f.payload_len, 2);
	uint16_t seq = 0;
	ASSERT_EQ(kelto_retransmit_request_parse(f.payload, f.payload_len, &seq), 0);
	// The request bytes 0x34, 0x12 are read low byte first.
	EXPECT_EQ(seq, 0x1234);
}

TEST_F(Net_Test, Sends_Through_A_Vlan_Device_Carry_Its_Tag)
{
	const uint8_t vlan_mac[6] = {0x02, 0, 0, 0, 0, 0x64};
	hk_net_dev_add(k->b, "eth0.100", vlan_mac);
	ZEM_Config_Struct_t c = Request_Board::Make_Config(1);
	c.Common.VLAN_Enable = 1;
	c.Common.TDM_VLAN_ID = 100;
	ASSERT_EQ(k->Config_Set(c), 0);
	std::memset(k->Remote_Mac(0), 0x44, 6);
	// 300 bytes push the UDP length to 308, or 0x0134, so both bytes of the length field matter.
	std::vector<uint8_t> payload(300, 0x5A);
	ASSERT_EQ(Send(0, payload), 1);
	const std::vector<uint8_t> frame = Sent(0);
	kelto_udp_frame f{};
	ASSERT_EQ(kelto_frame_parse(frame.data(), static_cast<int>(frame.size()), &f), 0);
	EXPECT_EQ(f.vlan_id, 100);
	// No DSCP was set in this test, so the default 48 applies.
	EXPECT_EQ(f.tos, 48 << 2);
	EXPECT_EQ(f.payload_len, 300);
	EXPECT_EQ(std::vector<uint8_t>(f.payload, f.payload + f.payload_len), payload);
}

} // namespace
} // namespace kelto_request_test

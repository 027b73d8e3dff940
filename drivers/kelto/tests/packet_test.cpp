// The TDM packet format against frames written out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kelto_packet.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the packet builders and parsers against byte arrays worked out by hand, so that an error
// made the same way in both directions still shows. The tests go from the RTP header through
// Ethernet, IPv4 and UDP framing to service data, partial blocks, whole TDM payloads and
// retransmission requests. Builders return the length written or -1, and parsers return 0 or -1.
// Parsed payload and data pointers refer to the caller's buffer, which therefore has to stay alive
// while the result is used.
uint32_t Addr(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
	const uint8_t octets[4] = {a, b, c, d};
	uint32_t v;
	std::memcpy(&v, octets, 4);
	return v;
}

TEST(Packet_Rtp, Header_Is_Big_Endian_And_Round_Trips)
{
	MYRTP_Descr_t d{};
	d.Version = 128;
	d.Payload = E1_RTP_PT_FULL_SD;
	d.Seq = 4660;
	d.Timestamp = 0x01020304;
	d.SSRC = 0xA0B0C0D0;
	std::array<uint8_t, 12> b{};
	MYRTP_Set(&d, b.data());
	// 36 appears as 0x24 and sequence 4660 as 0x12, 0x34, high byte first.
	const std::array<uint8_t, 12> want = {0x80, 0x24, 0x12, 0x34, 0x01, 0x02,
					      0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0};
	EXPECT_EQ(b, want);

	MYRTP_Descr_t back{};
	MYRTP_Get(&back, b.data());
	EXPECT_EQ(back.Version, 0x80);
	EXPECT_EQ(back.Payload, 36);
	EXPECT_EQ(back.Seq, 4660);
	EXPECT_EQ(back.Timestamp, 0x01020304u);
	EXPECT_EQ(back.SSRC, 0xA0B0C0D0u);
}

TEST(Packet_Rtp, Next_Wraps_The_Sequence_At_16_Bits)
{
	MYRTP_Descr_t d{};
	d.Seq = 0xFFFF;
	d.Timestamp = 0xFFFFFF00u;
	// Both fields wrap on their own: 0xFFFF + 1 gives 0, and 0xFFFFFF00 + 0x180 gives 0x80 once
	// the carry out of 32 bits is lost.
	MYRTP_Next(&d, 0x180);
	EXPECT_EQ(d.Seq, 0);
	EXPECT_EQ(d.Timestamp, 0x80u);
}

// Destination 00:11:22:33:44:55, source 02:00:00:00:00:01, TOS 184 (DSCP 46),
// 192.168.1.10:20000 -> 192.168.1.20:20002, a retransmission request for 0x1234.
const Bytes Hand_Request_Frame = {
	0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00,
	0x45, 0xB8, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x40, 0x11, 0xF6, 0xA8,
	192, 168, 1, 10, 192, 168, 1, 20,
	0x4E, 0x20, 0x4E, 0x22, 0x00, 0x0A, 0x00, 0x00,
	0x34, 0x12};

// Describes the same frame as Hand_Request_Frame. The payload pointer is stored, not copied, so
// the caller's two bytes must outlive the result. vlan_id stays 0, which means untagged.
kelto_udp_frame Request_Frame_Fields(const uint8_t *payload)
{
	kelto_udp_frame f{};
	const uint8_t dst[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
	const uint8_t src[6] = {0x02, 0, 0, 0, 0, 0x01};
	std::memcpy(f.dst_mac, dst, 6);
	std::memcpy(f.src_mac, src, 6);
	f.tos = 46 << 2;
	f.src_ip = Addr(192, 168, 1, 10);
	f.dst_ip = Addr(192, 168, 1, 20);
	f.src_port = 20000;
	f.dst_port = 20002;
	f.payload = payload;
	f.payload_len = 2;
	return f;
}

TEST(Packet_Frame, Builds_An_Untagged_Frame_Byte_For_Byte)
{
	uint8_t req[2];
	ASSERT_EQ(kelto_retransmit_request_build(req, 0x1234), 2);
	const kelto_udp_frame f = Request_Frame_Fields(req);
	// The 0xEE fill makes any header byte the builder fails to write show up, including those that
	// should be zero.
	Bytes buf(100, 0xEE);
	const int n = kelto_frame_build(buf.data(), static_cast<int>(buf.size()), &f);
	// 14 Ethernet, 20 IPv4, 8 UDP and 2 payload bytes.
	ASSERT_EQ(n, 44);
	buf.resize(n);
	EXPECT_EQ(buf, Hand_Request_Frame);
	// One byte short of room: refused, nothing claimed.
	EXPECT_EQ(kelto_frame_build(buf.data(), 43, &f), -1);
}

TEST(Packet_Frame, Builds_A_Tagged_Frame_With_Priority_And_Vlan)
{
	// 10.0.0.1:5000 -> 10.0.0.2:6000, VLAN 100 priority 5, TOS 0xC0,
	// a type-37 payload of 12 + 32 bytes.
	Bytes payload(44);
	for (size_t i = 0; i < payload.size(); ++i)
		payload[i] = static_cast<uint8_t>(i);
	kelto_udp_frame f{};
	std::memset(f.dst_mac, 0xAA, 6);
	std::memset(f.src_mac, 0xBB, 6);
	f.vlan_id = 100;
	f.vlan_prio = 5;
	f.tos = 0xC0;
	f.src_ip = Addr(10, 0, 0, 1);
	f.dst_ip = Addr(10, 0, 0, 2);
	f.src_port = 5000;
	f.dst_port = 6000;
	f.payload = payload.data();
	f.payload_len = 44;
	Bytes buf(200);
	const int n = kelto_frame_build(buf.data(), static_cast<int>(buf.size()), &f);
	// The VLAN tag adds 4 bytes to the 42 of an untagged header.
	ASSERT_EQ(n, 46 + 44);
	// The tag word is priority 5 shifted left by 13, plus 100: 0xA064. The IPv4 length is 0x48, or
	// 20 + 8 + 44 = 72, and the UDP length is 0x34, or 52. The UDP checksum is left at zero.
	const Bytes head = {
		0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB,
		0x81, 0x00, 0xA0, 0x64, 0x08, 0x00,
		0x45, 0xC0, 0x00, 0x48, 0x00, 0x00, 0x00, 0x00, 0x40, 0x11, 0x65, 0xE3,
		10, 0, 0, 1, 10, 0, 0, 2,
		0x13, 0x88, 0x17, 0x70, 0x00, 0x34, 0x00, 0x00};
	EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 46), head);
	EXPECT_EQ(Bytes(buf.begin() + 46, buf.begin() + n), payload);

	kelto_udp_frame back{};
	ASSERT_EQ(kelto_frame_parse(buf.data(), n, &back), 0);
	EXPECT_EQ(back.vlan_id, 100);
	EXPECT_EQ(back.vlan_prio, 5);
	EXPECT_EQ(back.tos, 0xC0);
	EXPECT_EQ(back.src_ip, f.src_ip);
	EXPECT_EQ(back.dst_ip, f.dst_ip);
	EXPECT_EQ(back.src_port, 5000);
	EXPECT_EQ(back.dst_port, 6000);
	EXPECT_EQ(back.payload, buf.data() + 46);
	EXPECT_EQ(back.payload_len, 44);
}

TEST(Packet_Frame, Parses_A_Padded_Hand_Frame_By_Its_Udp_Length)
{
	Bytes frame = Hand_Request_Frame;
	// Padding leaves 18 bytes after the 42 of headers. The payload length must come from the UDP
	// length instead: 10 - 8 = 2.
	frame.resize(60, 0); // Ethernet minimum, padded
	kelto_udp_frame f{};
	ASSERT_EQ(kelto_frame_parse(frame.data(), static_cast<int>(frame.size()), &f), 0);
	EXPECT_EQ(f.vlan_id, 0);
	EXPECT_EQ(f.tos, 0xB8);
	EXPECT_EQ(f.src_ip, Addr(192, 168, 1, 10));
	EXPECT_EQ(f.dst_ip, Addr(192, 168, 1, 20));
	EXPECT_EQ(f.src_port, 20000);
	EXPECT_EQ(f.dst_port, 20002);
	EXPECT_EQ(f.src_mac[5], 0x01);
	EXPECT_EQ(f.dst_mac[5], 0x55);
	ASSERT_EQ(f.payload_len, 2);
	uint16_t seq = 0;
	ASSERT_EQ(kelto_retransmit_request_parse(f.payload, f.payload_len, &seq), 0);
	EXPECT_EQ(seq, 0x1234);
}

TEST(Packet_Frame, Refuses_What_Is_Not_A_Whole_Ipv4_Udp_Frame)
{
	// A case overwrites one byte of the good frame and says how many bytes the parser is told
	// about.
	struct Case {
		const char *what;
		size_t offset;
		uint8_t value;
		size_t length;
	};
	// Offsets count from the start of the Ethernet header: 13 ends the EtherType, 14 holds the IP
	// version, 17 ends the IP length, 23 is the protocol and 39 ends the UDP length. The two
	// length cases are one too large: a UDP length of 11 where IP leaves 10, and an IP length of
	// 31 where the frame leaves 30. The last two rows write the value already there, so only the
	// length matters.
	const Case cases[] = {
		{"ARP", 13, 0x06, 44},
		{"TCP", 23, 6, 44},
		{"IPv6 version", 14, 0x65, 44},
		{"UDP length beyond IP", 39, 0x0B, 44},
		{"IP length beyond frame", 17, 0x1F, 44},
		{"truncated frame", 0, 0x00, 40},
		{"header only", 0, 0x00, 13},
	};
	for (const Case &c : cases) {
		// A fresh copy per case keeps one damaged byte from leaking into the next.
		Bytes frame = Hand_Request_Frame;
		frame[c.offset] = c.value;
		kelto_udp_frame f{};
		EXPECT_EQ(kelto_frame_parse(frame.data(), static_cast<int>(c.length), &f), -1) << c.what;
	}
}

TEST(Packet_Service_Data, Words_Are_Little_Endian_On_The_Wire)
{
	// Four single-byte fields come first, then four 32-bit words. Negative values are two's
	// complement, so -1600 is 0xFFFFF9C0 with its low byte first.
	const Bytes wire = {1, 0, 1, 0x20,
			    0x10, 0x27, 0x00, 0x00,   // SI 10000
			    0xFF, 0xFF, 0xFF, 0xFF,   // SI_Shift -1
			    0xC0, 0xF9, 0xFF, 0xFF,   // SI_Corr -1600
			    0x50, 0xE8, 0x00, 0x00};  // SI_Summ 59472
	E1_Service_Data_t sd{};
	kelto_service_data_get(wire.data(), &sd);
	EXPECT_EQ(sd.Master, 1);
	EXPECT_EQ(sd.LOS, 0);
	EXPECT_EQ(sd.AIS, 1);
	EXPECT_EQ(sd.Loopback_Mode, 0x20);
	EXPECT_EQ(sd.SI, 10000);
	EXPECT_EQ(sd.SI_Shift, -1);
	EXPECT_EQ(sd.SI_Corr, -1600);
	EXPECT_EQ(sd.SI_Summ, 59472u);
	Bytes back(20);
	kelto_service_data_put(back.data(), &sd);
	EXPECT_EQ(back, wire);
}

TEST(Packet_Partial, Block_Carries_Masked_Timeslots_Of_Each_Frame)
{
	std::array<uint8_t, 64> e1{};
	// Makes each octet tell its place: timeslot 16 of the first frame is 0x90, and timeslot 0 of
	// the second, at index 32, is 0xA0.
	for (size_t i = 0; i < e1.size(); ++i)
		e1[i] = static_cast<uint8_t>(0x80 + i);
	Bytes block(100);
	const int n = kelto_partial_block_build(block.data(), 100, 0x00010001u, e1.data(), 2);
	// 6 header bytes plus 2 timeslots from each of 2 frames.
	ASSERT_EQ(n, 10);
	block.resize(n);
	// Mask little-endian, first 0, end 0, then timeslots 0 and 16 of both frames.
	const Bytes want = {0x01, 0x00, 0x01, 0x00, 0, 0, 0x80, 0x90, 0xA0, 0xB0};
	EXPECT_EQ(block, want);
	EXPECT_EQ(kelto_partial_block_build(block.data(), 9, 0x00010001u, e1.data(), 2), -1);

	// 0x21 and 0x3F have bits set above the low five, which the parser must drop to give 1 and 31.
	// The count is simply what follows the header, 9 - 6 = 3, even though the mask names 31
	// timeslots.
	const Bytes wire = {0xFE, 0xFF, 0xFF, 0xFF, 0x21, 0x3F, 7, 8, 9};
	kelto_partial_block b{};
	ASSERT_EQ(kelto_partial_block_parse(wire.data(), 9, &b), 0);
	EXPECT_EQ(b.mask, 0xFFFFFFFEu);
	EXPECT_EQ(b.first, 1);   // low 5 bits only
	EXPECT_EQ(b.end, 31);
	EXPECT_EQ(b.octets, wire.data() + 6);
	EXPECT_EQ(b.count, 3);
	// Five bytes cannot hold the 6-byte block header.
	EXPECT_EQ(kelto_partial_block_parse(wire.data(), 5, &b), -1);
}

// One row of the payload table. The offset is 12 for the RTP header alone, or 32 when 20 bytes of
// service data follow it.
struct Payload_Case {
	uint8_t type;
	int data_len;		// what the builder is given
	int want_offset;	// where the parser finds the data
	int want_len;
	bool service_data;
	bool partial;
};

class Packet_Payload : public ::testing::TestWithParam<Payload_Case> {};

TEST_P(Packet_Payload, Builds_And_Parses_Each_Payload_Type)
{
	const Payload_Case &c = GetParam();
	MYRTP_Descr_t rtp{};
	rtp.Version = KELTO_RTP_VERSION;
	rtp.Payload = c.type;
	rtp.Seq = 0xBEEF;
	E1_Service_Data_t sd{};
	sd.Master = 1;
	sd.LOS = 1;
	sd.SI_Summ = 59600;
	Bytes data(c.data_len);
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = static_cast<uint8_t>(i * 7);
	// Partial data starts with its own block header, so the pattern's first four bytes are
	// replaced by the mask 0xFFFFFFFE.
	if (c.partial && c.data_len >= 6)
		data[0] = 0xFE, data[1] = data[2] = data[3] = 0xFF;

	Bytes buf(1000);
	const int n = kelto_tdm_payload_build(buf.data(), 1000, &rtp, &sd, data.data(), c.data_len);
	// The builder writes the data even for type 40, giving 112 bytes, although the parser later
	// reports none of it.
	ASSERT_EQ(n, c.want_offset + c.data_len);
	EXPECT_EQ(buf[0], 0x80);
	EXPECT_EQ(buf[1], c.type);

	kelto_tdm_payload p{};
	ASSERT_EQ(kelto_tdm_payload_parse(buf.data(), n, &p), 0);
	EXPECT_EQ(p.rtp.Seq, 0xBEEF);
	EXPECT_EQ(p.rtp.Payload, c.type);
	EXPECT_EQ(p.has_service_data, c.service_data ? 1 : 0);
	EXPECT_EQ(p.partial, c.partial ? 1 : 0);
	ASSERT_EQ(p.data_len, c.want_len);
	// With no data expected, the parser's data pointer is left unchecked.
	if (c.want_len) {
		EXPECT_EQ(p.data, buf.data() + c.want_offset);
		EXPECT_EQ(0, std::memcmp(p.data, data.data(), c.want_len));
	}
	if (c.service_data) {
		EXPECT_EQ(p.service_data.Master, 1);
		EXPECT_EQ(p.service_data.LOS, 1);
		EXPECT_EQ(p.service_data.SI_Summ, 59600u);
	}
}

// Type 40 stands for a type the parser does not interpret: parsing succeeds, with no data and no
// flags.
INSTANTIATE_TEST_SUITE_P(Types, Packet_Payload, ::testing::Values(
	Payload_Case{E1_RTP_PT_FULL_SD, 256, 32, 256, true, false},
	Payload_Case{E1_RTP_PT_FULL, 256, 12, 256, false, false},
	Payload_Case{E1_RTP_PT_PARTIAL_SD, 6 + 30, 32, 36, true, true},
	Payload_Case{E1_RTP_PT_PARTIAL, 6 + 30, 12, 36, false, true},
	Payload_Case{E1_RTP_PT_SI, 384, 32, 384, true, false},
	Payload_Case{40, 100, 12, 0, false, false}),
	[](const ::testing::TestParamInfo<Payload_Case> &info) {
		// The type becomes the test's name, as in Type_36. GoogleTest needs these names to be
		// unique, so a type may appear in just one row.
		return "Type_" + std::to_string(info.param.type);
	});

TEST(Packet_Payload_Limits, Short_Payloads_Are_Requests_And_Types_Need_Their_Length)
{
	Bytes buf(600, 0);
	buf[0] = 0x80;
	kelto_tdm_payload p{};
	buf[1] = E1_RTP_PT_FULL;
	// 32 bytes is the longest request, so even a type that needs just 12 bytes of header is
	// refused until 33.
	EXPECT_EQ(kelto_tdm_payload_parse(buf.data(), 32, &p), -1);  // a request
	EXPECT_EQ(kelto_tdm_payload_parse(buf.data(), 33, &p), 0);
	buf[1] = E1_RTP_PT_SI;
	EXPECT_EQ(kelto_tdm_payload_parse(buf.data(), 32 + 383, &p), -1);
	ASSERT_EQ(kelto_tdm_payload_parse(buf.data(), 32 + 500, &p), 0);
	EXPECT_EQ(p.data_len, 384);  // exactly 384, whatever follows
	buf[1] = E1_RTP_PT_PARTIAL_SD;
	// The 5 bytes left after the service data are one short of a block header.
	EXPECT_EQ(kelto_tdm_payload_parse(buf.data(), 32 + 5, &p), -1);

	MYRTP_Descr_t rtp{};
	rtp.Payload = E1_RTP_PT_SI;
	E1_Service_Data_t sd{};
	// The builder holds this type to 384 bytes as well, so 383 is refused despite ample room.
	EXPECT_EQ(kelto_tdm_payload_build(buf.data(), 600, &rtp, &sd, buf.data(), 383), -1);
}

TEST(Packet_Retransmit_Request, Is_Two_Little_Endian_Bytes_Within_32)
{
	uint8_t b[2];
	ASSERT_EQ(kelto_retransmit_request_build(b, 0xABCD), 2);
	EXPECT_EQ(b[0], 0xCD);
	EXPECT_EQ(b[1], 0xAB);
	Bytes wire(32, 0);
	wire[0] = 0x02;
	wire[1] = 0x01;
	uint16_t seq = 0;
	// The bytes after the first two are ignored, so a padded request still gives 0x0102.
	EXPECT_EQ(kelto_retransmit_request_parse(wire.data(), 30, &seq), 0);
	EXPECT_EQ(seq, 0x0102);
	EXPECT_EQ(kelto_retransmit_request_parse(wire.data(), 32, &seq), 0);
	// The boundary meets the payload parser's: 32 bytes is still a request, 33 is not.
	EXPECT_EQ(kelto_retransmit_request_parse(wire.data(), 33, &seq), -1);
	EXPECT_EQ(kelto_retransmit_request_parse(wire.data(), 1, &seq), -1);
}

} // namespace

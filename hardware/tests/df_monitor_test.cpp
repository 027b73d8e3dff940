// The DF monitor sender against a UDP listener on loopback, and the file CRC.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"
#include "hardware/df_monitor.h"
#include "hardware/file_crc32.h"

namespace {

// A UDP socket on 127.0.0.1 at a free port.
class Listener_t {
public:
	// The zeroed address leaves the port at 0, so bind lets the kernel pick a free one and
	// getsockname reads it back into Port.
	Listener_t()
	{
		Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(bind(Fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
		socklen_t length = sizeof(a);
		getsockname(Fd, reinterpret_cast<sockaddr *>(&a), &length);
		Port = ntohs(a.sin_port);
	}
	~Listener_t() { close(Fd); }
	// The next datagram within a short time; empty when none came.
	std::vector<uint8_t> Next(int timeout_ms = 500)
	{
		pollfd p{Fd, POLLIN, 0};
		// The kernel queues datagrams from the bind on, so a test may send first and call Next
		// afterwards.
		if (poll(&p, 1, timeout_ms) != 1)
			return {};
		// Larger than the biggest UDP payload over IPv4, so recv cannot cut a datagram short and
		// its exact size can be checked.
		std::vector<uint8_t> buffer(65536);
		const ssize_t n = recv(Fd, buffer.data(), buffer.size(), 0);
		buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
		return buffer;
	}
	int Fd;
	int Port;
};

std::unique_ptr<KELTO_E1_Channel_t[]> Block()
{
	std::unique_ptr<KELTO_E1_Channel_t[]> block(new KELTO_E1_Channel_t[KELTO_E1_CHANNELS]);
	auto *bytes = reinterpret_cast<uint8_t *>(block.get());
	// i * 7 alone repeats every 256 bytes; adding i / 196 shifts each 196-byte record by one more,
	// so record 3 starts with 23 and record 35 with 183.
	for (size_t i = 0; i < KELTO_E1_CHANNELS_BLOCK_SIZE; i++)
		bytes[i] = static_cast<uint8_t>(i * 7 + i / 196);
	return block;
}

TEST(DF_Monitor, SendsTheChosenChannelsRecordFromTheSecondHalf)
{
	Listener_t listener;
	const auto block = Block();
	// Channel 3 of the second half is element 32 + 3 = 35, the one compared below; a send from the
	// first half would deliver element 3.
	DF_Monitor_Settings_t settings{"127.0.0.1", 30123, listener.Port, 3};
	DF_Monitor_Channel_Send(settings, block.get());
	DF_Monitor_Channel_Send(settings, block.get());
	for (int i = 0; i < 2; i++) {
		const std::vector<uint8_t> got = listener.Next();
		ASSERT_EQ(got.size(), 196u);
		EXPECT_EQ(std::memcmp(got.data(), &block[35], 196), 0);
	}
}

TEST(DF_Monitor, SendsNothingWithoutAValidTarget)
{
	Listener_t listener;
	const auto block = Block();
	const DF_Monitor_Settings_t cases[] = {
		{nullptr, 30123, listener.Port, 3},      // no -df_remote_ip
		{"", 30123, listener.Port, 3},
		{"127.0.0.1", 30123, listener.Port, 40}, // channel beyond 31
		{"127.0.0.1", 30123, listener.Port, -1},
		{"127.1", 30123, listener.Port, 3},      // not a dotted quad
		{"localhost", 30123, listener.Port, 3},
		{"127.0.0.1", 0, listener.Port, 3},      // a port of 0
		{"127.0.0.1", 30123, 0, 3},
	};
	for (const auto &c : cases)
		DF_Monitor_Channel_Send(c, block.get());
	// A single wait after the loop covers the whole list, since a datagram from an earlier call
	// would still be queued.
	EXPECT_TRUE(listener.Next(200).empty());
}

TEST(File_Size_CRC32, MatchesTheZipCRCOfTheWholeFile)
{
	Temp_Dir_t dir;
	const struct {
		std::string Bytes;
		uint32_t CRC; // python3 zlib.crc32
	} cases[] = {
		{"abc", 0x352441C2},
		{[] {
			 std::string s(200000, 0); // more than one read
			 for (size_t i = 0; i < s.size(); i++)
				 s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
			 return s;
		 }(),
		 0x65A1FE91},
	};
	for (const auto &c : cases) {
		// The temporary stream is destroyed at the end of this statement, which flushes and closes
		// the file before it is read back. Opening truncates, so the second case replaces the
		// first.
		std::ofstream(dir.Path("f"), std::ios::binary) << c.Bytes;
		uint32_t crc = 1, size = 1;
		EXPECT_TRUE(File_Size_CRC32_Get(dir.Path("f").c_str(), crc, size));
		EXPECT_EQ(crc, c.CRC);
		EXPECT_EQ(size, c.Bytes.size());
	}
}

TEST(File_Size_CRC32, EmptyOrMissingFilesGiveFalse)
{
	Temp_Dir_t dir;
	std::ofstream(dir.Path("empty"), std::ios::binary);
	// The start values show what was written: an empty file sets size to 0 and leaves crc, a
	// missing one leaves both.
	uint32_t crc = 7, size = 9;
	EXPECT_FALSE(File_Size_CRC32_Get(dir.Path("empty").c_str(), crc, size));
	EXPECT_EQ(size, 0u);
	EXPECT_EQ(crc, 7u);
	size = 9;
	EXPECT_FALSE(File_Size_CRC32_Get(dir.Path("missing").c_str(), crc, size));
	EXPECT_EQ(size, 9u);
	EXPECT_EQ(crc, 7u);
}

} // namespace

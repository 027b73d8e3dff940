// Register block mapping against a sparse file standing in for /dev/mem.

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hardware/register_map.h"
#include "hardware/tests/driver_test_support.h"

namespace {

// Checks that register accesses reach the right physical address, first through mapped pages of a
// file and then as frames on a Unix socket. The file is 4 GiB long, so that addresses such as
// 0xFFD02000 are valid offsets in it; values written through a mapping are read back with ordinary
// file reads. The socket tests start a thread that plays the simulator and compare the frames it
// recorded with the accesses made. Failure cases cover a missing device, a page that cannot be
// mapped and a page the simulator refuses.
class Mem_File_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		// An array rather than a string literal, because mkstemp writes the chosen name over the X
		// characters.
		char path[] = "/tmp/zem_mem_XXXXXX";
		const int fd = mkstemp(path);
		ASSERT_GE(fd, 0);
		Path = path;
		// Sparse: only the pages written take room.
		ASSERT_EQ(ftruncate64(fd, 0x100000000LL), 0);
		close(fd);
	}
	void TearDown() override { unlink(Path.c_str()); }

	// Reads through a descriptor of its own. The mappings are shared, so their writes are visible
	// here without a sync.
	uint32_t Read_At(uint64_t offset)
	{
		const int fd = open(Path.c_str(), O_RDONLY);
		uint32_t value = 0;
		EXPECT_EQ(pread64(fd, &value, sizeof(value), static_cast<off64_t>(offset)), 4);
		close(fd);
		return value;
	}

	std::string Path;
};

TEST_F(Mem_File_Test, PageOpenMapsThePageHoldingTheAddressAndKeepsItsOffset)
{
	const int fd = open(Path.c_str(), O_RDWR);
	ASSERT_GE(fd, 0);
	volatile uint8_t *base = Mmap_Page_Open(fd, 0xFFD02000, 1);
	// Lies in the same 4 KiB page as the first address. A mapping must start on a page boundary,
	// so the page at 0xFFD02000 is mapped and the returned pointer is moved on by 0x10C.
	volatile uint8_t *inside = Mmap_Page_Open(fd, 0xFFD0210C, 2);
	close(fd); // the mappings outlive the descriptor
	*reinterpret_cast<volatile uint32_t *>(base + 0x0C) = 0x76;
	*reinterpret_cast<volatile uint32_t *>(inside) = 0x12345678;
	EXPECT_EQ(Read_At(0xFFD0200C), 0x76u);
	EXPECT_EQ(Read_At(0xFFD0210C), 0x12345678u);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(inside) & 0xFFF, 0x10Cu);
}

TEST_F(Mem_File_Test, CycloneVMapsBothWatchdogPages)
{
	Register_Map_t map;
	map.Mem_Path = Path;
	map.Platform = CPU_ID_CycloneV;
	map.DATA_MMAP_Init(10);
	ASSERT_NE(map.WDT0_Mem, nullptr);
	ASSERT_NE(map.WDT1_Mem, nullptr);
	EXPECT_GE(map.MMAP_Handle, 0);
	map.WDT0_Mem->Write(WDT_Restart_Offset, WDT_Restart_Value);
	map.WDT1_Mem->Write(WDT_Restart_Offset, WDT_Restart_Value);
	// The literal offset 0x0C and value 0x76 pin the named constants used for the writes above.
	EXPECT_EQ(Read_At(WDT0_Physical + 0x0C), 0x76u);
	EXPECT_EQ(Read_At(WDT1_Physical + 0x0C), 0x76u);

	// Closing keeps the pages; a second init opens afresh.
	map.DATA_MMAP_Close();
	EXPECT_EQ(map.MMAP_Handle, -1);
	EXPECT_EQ(map.WDT0_Mem->Read(WDT_Restart_Offset), 0x76u);
	map.DATA_MMAP_Init(11);
	EXPECT_GE(map.MMAP_Handle, 0);
}

TEST_F(Mem_File_Test, OtherPlatformsMapNothing)
{
	Register_Map_t map;
	map.Mem_Path = Path;
	map.Platform = CPU_ID_NO;
	map.DATA_MMAP_Init(10);
	// The device is opened whatever the platform; only the mapping of the watchdog pages depends
	// on it.
	EXPECT_GE(map.MMAP_Handle, 0);
	EXPECT_EQ(map.WDT0_Mem, nullptr);
}

TEST(Register_Map, WithoutTheMemoryDeviceNothingIsMappedAndTheProgramGoesOn)
{
	Register_Map_t map;
	map.Mem_Path = "/nonexistent/mem";
	map.Platform = CPU_ID_CycloneV;
	testing::internal::CaptureStdout();
	map.DATA_MMAP_Init(10);
	// Called directly, although the open failed, to show that it checks the handle itself and
	// reports instead of mapping.
	map.DATA_MMAP_Init_CYCLONE_V(10);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		  "DATA_MMAP_Init: AT91_MMAP_Handle = open(\"/dev/mem\", O_RDWR) - Failed\n"
		  "DATA_MMAP_Init_CYCLONE_V: MMAP_Handle == NULL - Failed\n");
	EXPECT_EQ(map.MMAP_Handle, -1);
	EXPECT_EQ(map.WDT0_Mem, nullptr);
	EXPECT_EQ(map.WDT1_Mem, nullptr);
}

TEST(Register_Map_Death, APageThatCannotBeMappedEndsTheProcess)
{
	// Read-only: a shared writable mapping is refused.
	const int fd = open("/dev/null", O_RDONLY);
	ASSERT_GE(fd, 0);
	// The statement runs in a child process, so the exit does not end the test run and fd stays
	// open here. The third argument is the number that appears in the message.
	EXPECT_EXIT(Mmap_Page_Open(fd, 0xFFD02000, 1234), ::testing::ExitedWithCode(1),
		    "^Cannot open mmap\\. \\(debug line=1234\\)\n$");
	close(fd);
}

} // namespace

// --- the socket form: the simulator in place of /dev/mem ---

#include <sys/socket.h>
#include <thread>
#include <vector>

#include "common/testing/temp_dir.h"
#include "common/unix_address.h"

namespace {

// Serves one connection: records every frame, maps only the watchdog pages, and answers
// a read with the address's low bits.
class Fake_Register_Socket_t {
public:
	explicit Fake_Register_Socket_t(const std::string &path)
	{
		sockaddr_un address;
		socklen_t length;
		Unix_Address_Make(path, address, length);
		Listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
		EXPECT_EQ(bind(Listener, reinterpret_cast<sockaddr *>(&address), length), 0);
		EXPECT_EQ(listen(Listener, 1), 0);
		// Started only after listen, so a client may connect as soon as the constructor returns,
		// and from the constructor's body, when Frames already exists.
		Thread = std::thread([this] {
			const int c = accept(Listener, nullptr, nullptr);
			Register_Wire_Frame_t f;
			// A sequenced-packet socket keeps message boundaries, so one recv yields one frame.
			// The loop ends when the client closes and recv returns 0.
			while (recv(c, &f, sizeof(f), 0) == static_cast<ssize_t>(sizeof(f))) {
				Frames.push_back(f);
				// Map and read requests are answered; writes take the continue below and get no
				// reply, so a client must not wait for one.
				Register_Wire_Reply_t r{0, 0};
				if (f.Op == Register_Wire_Map)
					r.Result = f.Address == WDT0_Physical || f.Address == WDT1_Physical ? 0 : -1;
				else if (f.Op == Register_Wire_Read)
					r.Value = static_cast<uint32_t>(f.Address & 0xFFFF);
				else
					continue;
				// MSG_NOSIGNAL keeps a client that has already gone from killing the test with
				// SIGPIPE.
				send(c, &r, sizeof(r), MSG_NOSIGNAL);
			}
			close(c);
		});
	}
	~Fake_Register_Socket_t()
	{
		// Already joined if Frames_After_Close ran. Otherwise this waits for a client to connect
		// and close, so the client must be destroyed before this object.
		if (Thread.joinable())
			Thread.join();
		close(Listener);
	}
	// The frames, once the client has closed its connection.
	const std::vector<Register_Wire_Frame_t> &Frames_After_Close()
	{
		// Frames has no lock; joining the thread is what makes it readable. Call this once, since
		// a thread cannot be joined twice.
		Thread.join();
		return Frames;
	}

private:
	int Listener = -1;
	std::thread Thread;
	std::vector<Register_Wire_Frame_t> Frames;
};

TEST(Register_Map_Socket, EachAccessIsAFrameInTheProgramsOrder)
{
	Temp_Dir_t dir;
	const std::string path = dir.Path("mem");
	Fake_Register_Socket_t simulator(path);
	{
		// The inner scope destroys the map and its blocks, which closes the connection and lets
		// the simulator's thread finish.
		Register_Map_t map;
		map.Mem_Path = path;
		map.Platform = CPU_ID_CycloneV;
		map.DATA_MMAP_Init(10);
		ASSERT_GE(map.MMAP_Handle, 0);
		ASSERT_NE(map.WDT0_Mem, nullptr);
		map.DATA_MMAP_Close(); // the blocks keep the connection
		map.WDT1_Mem->Write(WDT_Restart_Offset, WDT_Restart_Value);
		// The fake answers with the low 16 bits of the address: offset 0x3C in the WDT0 page gives
		// 0x203C.
		EXPECT_EQ(map.WDT0_Mem->Read(0x3C), 0x203Cu);
		map.WDT0_Mem->Write(WDT_Restart_Offset, 1);
	}
	const std::vector<Register_Wire_Frame_t> &f = simulator.Frames_After_Close();
	// Two maps, a write, a read and a write; closing the map sends nothing. The loop below relies
	// on this count.
	ASSERT_EQ(f.size(), 5u);
	const Register_Wire_Frame_t expected[] = {{Register_Wire_Map, 0, WDT0_Physical},
						  {Register_Wire_Map, 0, WDT1_Physical},
						  {Register_Wire_Write, 0x76, WDT1_Physical + 0x0C},
						  {Register_Wire_Read, 0, WDT0_Physical + 0x3C},
						  {Register_Wire_Write, 1, WDT0_Physical + 0x0C}};
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(f[i].Op, expected[i].Op) << i;
		EXPECT_EQ(f[i].Value, expected[i].Value) << i;
		EXPECT_EQ(f[i].Address, expected[i].Address) << i;
	}
}

TEST(Register_Map_Socket, APageTheSimulatorDoesNotServeCannotBeOpened)
{
	Temp_Dir_t dir;
	const std::string path = dir.Path("mem");
	Fake_Register_Socket_t simulator(path);
	std::unique_ptr<Register_Mem_t> mem = Register_Mem_Open(path);
	ASSERT_NE(mem, nullptr);
	EXPECT_EQ(mem->Block_Open(0xFFFFF200), nullptr);
	// A refused page leaves the connection usable for the next request.
	EXPECT_NE(mem->Block_Open(WDT0_Physical), nullptr);
}

} // namespace

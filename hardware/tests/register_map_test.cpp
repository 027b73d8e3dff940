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

class Mem_File_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		char path[] = "/tmp/zem_mem_XXXXXX";
		const int fd = mkstemp(path);
		ASSERT_GE(fd, 0);
		Path = path;
		// Sparse: only the pages written take room.
		ASSERT_EQ(ftruncate64(fd, 0x100000000LL), 0);
		close(fd);
	}
	void TearDown() override { unlink(Path.c_str()); }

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
	*reinterpret_cast<volatile uint32_t *>(map.WDT0_Mem + WDT_Restart_Offset) = WDT_Restart_Value;
	*reinterpret_cast<volatile uint32_t *>(map.WDT1_Mem + WDT_Restart_Offset) = WDT_Restart_Value;
	EXPECT_EQ(Read_At(WDT0_Physical + 0x0C), 0x76u);
	EXPECT_EQ(Read_At(WDT1_Physical + 0x0C), 0x76u);

	// Closing keeps the pages; a second init opens afresh.
	map.DATA_MMAP_Close();
	EXPECT_EQ(map.MMAP_Handle, -1);
	EXPECT_EQ(map.WDT0_Mem[0x0C], 0x76);
	map.DATA_MMAP_Init(11);
	EXPECT_GE(map.MMAP_Handle, 0);
}

TEST_F(Mem_File_Test, OtherPlatformsMapNothing)
{
	Register_Map_t map;
	map.Mem_Path = Path;
	map.Platform = CPU_ID_NO;
	map.DATA_MMAP_Init(10);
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
	EXPECT_EXIT(Mmap_Page_Open(fd, 0xFFD02000, 1234), ::testing::ExitedWithCode(1),
		    "^Cannot open mmap\\. \\(debug line=1234\\)\n$");
	close(fd);
}

} // namespace

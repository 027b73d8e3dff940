#include "hardware/register_map.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr uint64_t Page_Size = 4096;
constexpr uint64_t Page_Mask = Page_Size - 1;
} // namespace

volatile uint8_t *Mmap_Page_Open(int descriptor, uint64_t address, int call_site)
{
	// The physical addresses lie above 2 GiB: a 32-bit off_t would turn them negative.
	void *page = mmap64(nullptr, Page_Size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor,
			    static_cast<off64_t>(address & ~Page_Mask));
	if (page == MAP_FAILED) {
		std::fprintf(stderr, "Cannot open mmap. (debug line=%d)\n", call_site);
		std::exit(1);
	}
	return static_cast<volatile uint8_t *>(page) + (address & Page_Mask);
}

Register_Map_t::~Register_Map_t()
{
	DATA_MMAP_Close();
}

void Register_Map_t::DATA_MMAP_Close()
{
	if (MMAP_Handle >= 0)
		close(MMAP_Handle);
	MMAP_Handle = -1;
}

void Register_Map_t::DATA_MMAP_Init(int call_site)
{
	DATA_MMAP_Close();
	MMAP_Handle = open(Mem_Path.c_str(), O_RDWR | O_CLOEXEC);
	if (MMAP_Handle < 0) {
		std::printf("%s: AT91_MMAP_Handle = open(\"/dev/mem\", O_RDWR) - Failed\n", "DATA_MMAP_Init");
		return;
	}
	if (Platform == CPU_ID_CycloneV)
		DATA_MMAP_Init_CYCLONE_V(call_site);
}

int Register_Map_t::DATA_MMAP_Init_CYCLONE_V(int call_site)
{
	if (MMAP_Handle < 0) {
		std::printf("%s: MMAP_Handle == NULL - Failed\n", "DATA_MMAP_Init_CYCLONE_V");
		return 0;
	}
	WDT0_Mem = Mmap_Page_Open(MMAP_Handle, WDT0_Physical, call_site);
	WDT1_Mem = Mmap_Page_Open(MMAP_Handle, WDT1_Physical, call_site);
	return 0;
}

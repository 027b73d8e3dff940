#pragma once
// SoC registers reached from user space: single 4 KiB pages of physical memory
// mapped through /dev/mem. On the CycloneV only the two L4 watchdogs are mapped.

#include <cstdint>
#include <string>

#include "common/enum_families.h"


constexpr uint32_t WDT0_Physical = 0xFFD02000; // L4 watchdog 0 of the Cyclone V HPS
constexpr uint32_t WDT1_Physical = 0xFFD03000; // L4 watchdog 1
constexpr uint32_t WDT_Restart_Offset = 0x0C;  // counter restart register
constexpr uint32_t WDT_Restart_Value = 0x76;

// Maps the page holding address from an open /dev/mem descriptor and returns the mapping
// plus the address's offset within the page. A page that cannot be mapped ends the process
// with status 1 after "Cannot open mmap. (debug line=<call_site>)".
volatile uint8_t *Mmap_Page_Open(int descriptor, uint64_t address, int call_site);

// The register block mappings of the processor object.
class Register_Map_t {
public:
	Register_Map_t() = default;
	Register_Map_t(const Register_Map_t &) = delete;
	Register_Map_t &operator=(const Register_Map_t &) = delete;
	// The descriptor is closed; the pages stay mapped until the process ends.
	virtual ~Register_Map_t();

	// Opens /dev/mem afresh and maps the platform's blocks.
	void DATA_MMAP_Init(int call_site);
	// Maps the two watchdog pages; 0.
	int DATA_MMAP_Init_CYCLONE_V(int call_site);
	// Closes the /dev/mem descriptor when open (the mappings stay).
	void DATA_MMAP_Close();

	int Platform = CPU_ID_NO;
	int MMAP_Handle = -1;
	volatile uint8_t *WDT0_Mem = nullptr;
	volatile uint8_t *WDT1_Mem = nullptr;
	// The physical memory device; tests and the sandbox give another file.
	std::string Mem_Path = "/dev/mem";
};

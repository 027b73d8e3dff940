#pragma once
// SoC registers reached from user space: single 4 KiB pages of physical memory
// mapped through /dev/mem. On the CycloneV only the two L4 watchdogs are mapped at
// start; the SFP lines map the I/O controller banks themselves.
//
// Every register of a mapped page is reached through a Register_Block_t. When the
// memory device is a Unix socket (the board simulator in its place), each access
// is a frame to the simulator, in order; otherwise the page is mapped.

#include <cstdint>
#include <memory>
#include <string>

#include "common/enum_families.h"


constexpr uint32_t WDT0_Physical = 0xFFD02000; // L4 watchdog 0 of the Cyclone V HPS
constexpr uint32_t WDT1_Physical = 0xFFD03000; // L4 watchdog 1
constexpr uint32_t WDT_Restart_Offset = 0x0C;  // counter restart register
constexpr uint32_t WDT_Restart_Value = 0x76;

// One mapped page: 32-bit registers at byte offsets from the mapped address.
class Register_Block_t {
public:
	virtual ~Register_Block_t() = default;
	virtual uint32_t Read(uint32_t offset) = 0;
	virtual void Write(uint32_t offset, uint32_t value) = 0;
};

// A block over memory the caller keeps (a mapped page, or a test's buffer).
std::shared_ptr<Register_Block_t> Register_Block_Memory(volatile uint8_t *base);

// An open memory device. Its blocks stay usable after it is gone: mappings live until
// the process ends, and a socket's connection lives as long as a block uses it.
class Register_Mem_t {
public:
	virtual ~Register_Mem_t() = default;
	// The block of the page holding address; null when the page cannot be mapped.
	virtual std::shared_ptr<Register_Block_t> Block_Open(uint64_t address) = 0;
	// The open descriptor, for the log.
	virtual int Descriptor() const = 0;
};

// Opens the memory device at path read-write: a socket connection when path is a Unix
// socket, else the file. Null (errno set) when it cannot be opened.
std::unique_ptr<Register_Mem_t> Register_Mem_Open(const std::string &path);

// The frames of the socket form, one per access, in the order the program makes them.
// Map and read are answered with one Register_Wire_Reply_t; writes are not answered.
enum Register_Wire_Op_t : uint32_t {
	Register_Wire_Map = 1,   // result 0 when the page of address is served, else -1
	Register_Wire_Read = 2,  // value of the 32-bit register at address
	Register_Wire_Write = 3, // value into the 32-bit register at address
};
struct Register_Wire_Frame_t {
	uint32_t Op;
	uint32_t Value;
	uint64_t Address; // physical
};
struct Register_Wire_Reply_t {
	int32_t Result;
	uint32_t Value;
};
static_assert(sizeof(Register_Wire_Frame_t) == 16);
static_assert(sizeof(Register_Wire_Reply_t) == 8);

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
	std::shared_ptr<Register_Block_t> WDT0_Mem;
	std::shared_ptr<Register_Block_t> WDT1_Mem;
	// The physical memory device; tests and the sandbox give another file.
	std::string Mem_Path = "/dev/mem";

private:
	std::unique_ptr<Register_Mem_t> Mem;
};

#pragma once
// The two SFP cages: presence, clock and data on I/O controller lines that the program
// drives itself (a bit-banged I2C master), reading the modules' SFF-8472 pages A0h
// (serial ID, device 0xA0) and A2h (diagnostics, device 0xA2).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hardware/register_map.h"
#include "hardware/sfp_log.h"

// The I/O controller banks, all in one page.
constexpr uint32_t PIOA_Physical = 0xFFFFF200;
constexpr uint32_t PIOB_Physical = 0xFFFFF400;
constexpr uint32_t PIOC_Physical = 0xFFFFF600;
constexpr uint32_t PIOD_Physical = 0xFFFFF800;
constexpr uint32_t PIOE_Physical = 0xFFFFFA00;
// Registers of a bank, one bit per line.
constexpr uint32_t PIO_Output_Enable = 0x10;
constexpr uint32_t PIO_Output_Disable = 0x14;
constexpr uint32_t PIO_Set_Output = 0x30;
constexpr uint32_t PIO_Clear_Output = 0x34;
constexpr uint32_t PIO_Pin_Level = 0x3C;

constexpr uint8_t SFP_Info_Address = 0xA0;
constexpr uint8_t SFP_Diag_Address = 0xA2;
constexpr int SFP_Page_Size = 256;

// One line of a bank: its bank's name, the bank's registers and the bit.
struct SFP_Line_t {
	const char *Bank = nullptr;
	std::shared_ptr<Register_Block_t> Registers;
	int Bit = 0;
};

// The valid flags of the pages, in the modules' Valid bytes.
enum SFP_Valid_Index_t { SFP1_Info_Valid = 0, SFP1_Diag_Valid, SFP2_Info_Valid, SFP2_Diag_Valid };

// One cage. Module 1 keeps the first two valid flags, module 2 the last two.
struct SFP_Module_t {
	char Name[8] = {};
	SFP_Line_t Presence, Clock, Data;
	uint8_t Valid[4] = {};
};

// The page buffers, in this order.
enum SFP_Page_Index_t { SFP1_A0 = 0, SFP1_A2, SFP2_A0, SFP2_A2 };

struct SFP_Monitor_t {
	std::unique_ptr<SFP_Module_t> Module_1;
	std::unique_ptr<SFP_Module_t> Module_2;
	std::unique_ptr<SFP_Data_Log_Abstract> Log;
	std::array<std::array<uint8_t, SFP_Page_Size>, 4> Pages{};
};

// The reply of codes 73 and 74: the page and its valid byte (1: read from a present module).
struct ZEM_SFP_Data_t {
	uint8_t Page[SFP_Page_Size];
	uint8_t Valid;
};
static_assert(sizeof(ZEM_SFP_Data_t) == 257);

// Where the lines are mapped from and how the bus waits. The program keeps /dev/mem and a
// 1 µs sleep request; tests put the cages' model behind the memory and skip the waits.
struct SFP_Hardware_Setup_t {
	std::string Mem_Path = "/dev/mem";
	std::function<std::unique_ptr<Register_Mem_t>()> Mem_Open; // empty: Register_Mem_Open(Mem_Path)
	std::function<void()> Wait;                                 // empty: a 1 µs sleep request
};
// Replaces the setup for the whole process; returns the one in use before.
SFP_Hardware_Setup_t SFP_Hardware_Setup_Set(SFP_Hardware_Setup_t setup);

// The monitor with two empty modules, the console printer and four page buffers.
std::unique_ptr<SFP_Monitor_t> SFP_Monitor_Create();
// Opens the memory device for the SFP lines, names the modules "SFP1" and "SFP2" and maps
// their lines. Without the device, or when a bank cannot be mapped, the hardware counts as
// absent and no later operation touches it. True when the lines are mapped.
bool SFP_PIO_Open(SFP_Module_t &module_1, SFP_Module_t &module_2);
// True while the lines are mapped (the SFP descriptor is open).
bool SFP_PIO_Is_Open();
// SFP_PIO_Open, then the bus reset of module 1 and module 2.
void SFP_I2C_Bus_Init(SFP_Monitor_t &monitor);
// Reads count bytes from address 0 of the device, one read transaction per byte. False
// when the module did not acknowledge its address or the word address.
bool SFP_I2C_Read(const SFP_Module_t &module, uint8_t address, uint8_t *buffer, int count);

// Page reads of a present module with their valid flags (Algorithms of the page reads).
void SFP1_Page_Read(SFP_Monitor_t &monitor, uint8_t address);
void SFP2_Info_Pages_Read(SFP_Monitor_t &monitor);
void SFP2_Diag_Pages_Read(SFP_Monitor_t &monitor);

// Codes 73 (A0h) and 74 (A2h) for port 1 or 2: creates the monitor on first use (with the
// bus reset), reads, and fills the 257-byte reply (zeros when the page is not valid). False
// for any other port: nothing is read and no reply is due.
bool SFP_Data_Get(std::unique_ptr<SFP_Monitor_t> &monitor, int32_t code, int32_t port,
		  uint8_t (&data)[sizeof(ZEM_SFP_Data_t)]);

// Leaves the bus stopped and the lines released, and closes the SFP descriptor.
void SFP_Release(SFP_Monitor_t &monitor);

// The console view: the module's pages asked from the daemon (codes 73 and 74) and printed
// with the monitor's printer, or "Not Found".
void Cli_SFP_Info_Print(SFP_Monitor_t &monitor, int port);
void Cli_SFP_Diag_Print(SFP_Monitor_t &monitor, int port);

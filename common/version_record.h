#pragma once
// The version table of the installed software as the command socket hands it out (code 72,
// 736 bytes): host, application, driver, FPGA image, OS, serial number and hardware version.

#include <cstddef>
#include <cstdint>

struct ZEM_Version_Info_Item_t {
	char Name[32];
	char Version[32];
	char Description[32];
	uint32_t CRC;  // CRC-32 of the file; 0 when the item is not a file
	uint32_t Size; // bytes
};

constexpr int ZEM_Version_Info_Items_Max = 7;

struct ZEM_Version_Info_t {
	uint32_t Count;
	uint8_t Valid;
	uint8_t Padding_5[3];
	ZEM_Version_Info_Item_t Items[ZEM_Version_Info_Items_Max];
};

static_assert(sizeof(ZEM_Version_Info_Item_t) == 104);
static_assert(sizeof(ZEM_Version_Info_t) == 736);
static_assert(offsetof(ZEM_Version_Info_t, Valid) == 4);

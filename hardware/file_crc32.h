#pragma once
// Size and CRC-32 of a whole file, for the software version table.

#include <cstdint>

// The size output is stored as soon as it is known (also for an empty file, which gives
// false); the CRC only when the whole file was read. False when the file cannot be opened
// (nothing stored), is empty, or cannot be read whole.
bool File_Size_CRC32_Get(const char *path, uint32_t &crc, uint32_t &size);

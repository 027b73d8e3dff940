#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), as zip and Ethernet use it.

#include <cstddef>
#include <cstdint>

// Continues a CRC over the next length bytes of data; start with 0. Feeding a buffer in
// consecutive pieces gives the same result as feeding it whole.
uint32_t CRC32_Update(uint32_t crc, const void *data, std::size_t length);

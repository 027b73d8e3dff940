/*
 * Builds the 256 remainders at compile time, then folds data through them one byte per step.
 */
#include "common/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> CRC32_Table = [] {
	std::array<uint32_t, 256> table{};
	for (uint32_t n = 0; n < 256; n++) {
		uint32_t c = n;
		for (int k = 0; k < 8; k++)
			c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
		table[n] = c;
	}
	return table;
}();

static_assert(CRC32_Table[1] == 0x77073096u && CRC32_Table[255] == 0x2D02EF8Du);

} // namespace

uint32_t CRC32_Update(uint32_t crc, const void *data, std::size_t length)
{
	const auto *p = static_cast<const unsigned char *>(data);
	// Undoes the previous call's final inversion so pieces chain; a starting 0 becomes all ones.
	crc = ~crc;
	for (std::size_t i = 0; i < length; i++)
		crc = CRC32_Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
	return ~crc;
}

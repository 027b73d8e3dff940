/*
 * Measures a file by seeking to its end, then rewinds and runs its bytes through CRC32_Update
 * piece by piece, passing each result into the next call.
 */
#include "hardware/file_crc32.h"

#include <cstdio>
#include <vector>

#include "common/crc32.h"

bool File_Size_CRC32_Get(const char *path, uint32_t &crc, uint32_t &size)
{
	std::FILE *file = std::fopen(path, "rb");
	if (!file)
		return false;
	long end = -1;
	if (std::fseek(file, 0, SEEK_END) == 0)
		end = std::ftell(file);
	if (end < 0) {
		std::fclose(file);
		return false;
	}
	size = static_cast<uint32_t>(end);
	if (end == 0 || std::fseek(file, 0, SEEK_SET) != 0) {
		std::fclose(file);
		return false;
	}
	// Read in pieces: the whole of a large image needs no buffer of its size.
	std::vector<unsigned char> buffer(65536);
	uint32_t value = 0;
	long total = 0;
	std::size_t n;
	while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
		value = CRC32_Update(value, buffer.data(), n);
		total += static_cast<long>(n);
	}
	// A short read that raises no error, as when the file shrinks meanwhile, shows up as total
	// differing from end.
	const bool whole = !std::ferror(file) && total == end;
	std::fclose(file);
	if (whole)
		crc = value;
	return whole;
}

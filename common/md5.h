#pragma once
// MD5 (RFC 1321): the digest of the web users' passwords and of the login challenge.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MD5_t {
public:
	MD5_t();
	void Update(const void *data, std::size_t length);
	void Update(std::string_view text) { Update(text.data(), text.size()); }
	// The 16-byte digest; the object is spent afterwards.
	std::array<uint8_t, 16> Final();

private:
	void Block(const uint8_t *block);

	uint32_t State[4];
	uint64_t Bit_Count = 0;
	uint8_t Buffer[64];
	std::size_t Buffered = 0;
};

// The digest of a text as 32 lower-case hexadecimal digits.
std::string MD5_Hex(std::string_view text);

/*
 * Checks CRC32_Update against fixed results, then shows that data may be fed in pieces when each
 * result is passed to the next call.
 */
#include "common/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t CRC32_Of(const std::string &text)
{
	// The length is explicit, so texts with 0 bytes are summed whole.
	return CRC32_Update(0, text.data(), text.size());
}

std::string All_Bytes()
{
	std::string s;
	for (int i = 0; i < 256; i++)
		s.push_back(static_cast<char>(i));
	return s;
}

TEST(CRC32, Known_Values)
{
	struct Case {
		std::string text;
		uint32_t crc;
	};
	const Case cases[] = {
		{"", 0x00000000u},
		{"a", 0xE8B7BE43u},
		{"abc", 0x352441C2u},
		{"123456789", 0xCBF43926u},
		{"The quick brown fox jumps over the lazy dog", 0x414FA339u},
		{std::string(32, '\0'), 0x190A55ADu},
		{std::string(32, '\xFF'), 0xFF6CAB0Bu},
		{All_Bytes(), 0x29058C73u},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(CRC32_Of(c.text), c.crc);
	}
}

TEST(CRC32, Pieces_Chain_To_The_Whole)
{
	std::vector<unsigned char> data(4096 + 7);
	// The shifted term breaks the 256-byte repeat that i * 131 alone would have, so misplaced
	// blocks change the sum.
	for (std::size_t i = 0; i < data.size(); i++)
		data[i] = static_cast<unsigned char>(i * 131 + (i >> 5));
	const uint32_t whole = CRC32_Update(0, data.data(), data.size());

	// Splits at 0 and at the full size also cover an empty piece, which must leave the value
	// unchanged.
	for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1024},
				  data.size() - 1, data.size()}) {
		SCOPED_TRACE(split);
		uint32_t crc = CRC32_Update(0, data.data(), split);
		crc = CRC32_Update(crc, data.data() + split, data.size() - split);
		EXPECT_EQ(crc, whole);
	}

	uint32_t bytewise = 0;
	for (unsigned char byte : data)
		bytewise = CRC32_Update(bytewise, &byte, 1);
	EXPECT_EQ(bytewise, whole);

	const std::string check = "123456789";
	EXPECT_EQ(CRC32_Update(CRC32_Of("1234"), check.data() + 4, 5), 0xCBF43926u);
}

} // namespace

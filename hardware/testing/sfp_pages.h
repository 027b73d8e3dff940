/*
 * Loads a named fixture from the ZEM_TEST_DATA directory into a byte vector.
 */
#pragma once
// The SFP page fixtures of hardware/tests/data (256 bytes each).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

inline std::vector<uint8_t> SFP_Page_File(const char *name)
{
	std::ifstream in(std::string(ZEM_TEST_DATA) + "/" + name, std::ios::binary);
	std::vector<uint8_t> page{std::istreambuf_iterator<char>(in), {}};
	EXPECT_EQ(page.size(), 256u) << name;
	// The failed EXPECT does not return, so a missing file yields 256 zeros.
	page.resize(256);
	return page;
}

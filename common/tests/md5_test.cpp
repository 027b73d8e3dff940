// MD5 against the test suite of RFC 1321, and a digest fed in pieces across block borders.

#include <string>

#include <gtest/gtest.h>

#include "common/md5.h"

namespace {

TEST(MD5, RFC_1321_Test_Suite)
{
	const std::pair<std::string, std::string> cases[] = {
		{"", "d41d8cd98f00b204e9800998ecf8427e"},
		{"a", "0cc175b9c0f1b6a831c399e269772661"},
		{"abc", "900150983cd24fb0d6963f7d28e17f72"},
		{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
		{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
		 "d174ab98d277d9f5a5611c2c9f419d9f"},
		{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
		 "57edf4a22be3c955ac49da2e2107b67a"},
		// 55 and 56 bytes: the length still fits the last block, or needs a block of its own.
		{std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
		{std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
	};
	for (const auto &[text, digest] : cases)
		EXPECT_EQ(MD5_Hex(text), digest) << text;
}

TEST(MD5, Pieces_Give_The_Same_Digest)
{
	const std::string text(1000, 'x');
	MD5_t whole;
	whole.Update(text);
	MD5_t pieces;
	for (std::size_t at = 0; at < text.size(); at += 7)
		pieces.Update(text.substr(at, 7));
	EXPECT_EQ(whole.Final(), pieces.Final());
}

} // namespace

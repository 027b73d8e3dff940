/*
 * Checks the text rules for IP and MAC addresses, hex digits and configuration values, together
 * with the conversions built on them. Tables of good and bad texts drive the two address checks.
 * The conversion tests then go from text to bytes and back, and confirm that a refused text leaves
 * the caller's old value in place.
 */
#include "common/text_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

struct Text_Case {
	const char *Text;
	bool Ok;
};

class IP_Check : public testing::TestWithParam<Text_Case> {};

TEST_P(IP_Check, Accepts_Only_Dotted_Quads)
{
	EXPECT_EQ(IP_Str_Check(GetParam().Text), GetParam().Ok) << GetParam().Text;
}

// The limit is on the value of a part, not on its digit count: 0001 passes as 1, while 1111 and
// 4444 fail.
INSTANTIATE_TEST_SUITE_P(
	Table, IP_Check,
	testing::Values(Text_Case{"1.2.3.4", true}, Text_Case{"255.255.255.255", true},
			Text_Case{"001.002.003.004", true}, Text_Case{"0.0.0.0", true},
			Text_Case{"256.1.1.1", false}, Text_Case{"1.2.3", false},
			Text_Case{"1.2.3.4.5", false}, Text_Case{"1..2.3", false},
			Text_Case{"1.2.3.", false}, Text_Case{".1.2.3", false},
			Text_Case{"1.2.3.4a", false}, Text_Case{"1.2.-3.4", false},
			Text_Case{"0001.2.3.4", true}, Text_Case{"1.2.3.4444", false},
			Text_Case{"1111.2.3.4", false}, Text_Case{"", false},
			Text_Case{nullptr, false}, Text_Case{"1.2.3.4 ", false}));

TEST(IP_Value, Is_Network_Order_And_Decimal)
{
	int32_t v = 0;
	// Leading zeros do not make a part octal: 010 must give 10, not 8, and 009 must be accepted.
	ASSERT_TRUE(IP_Str_To_Value("192.168.010.009", v));
	uint8_t b[4];
	std::memcpy(b, &v, 4);
	// Comparing the bytes as they lie in memory keeps the check independent of the host's byte
	// order.
	EXPECT_EQ((std::array<uint8_t, 4>{b[0], b[1], b[2], b[3]}),
		  (std::array<uint8_t, 4>{192, 168, 10, 9}));
	EXPECT_EQ(IP_Str_From_Value(v), "192.168.10.9");
	int32_t kept = 7;
	EXPECT_FALSE(IP_Str_To_Value("1.2.3.256", kept));
	EXPECT_EQ(kept, 7);
}

class MAC_Check : public testing::TestWithParam<Text_Case> {};

TEST_P(MAC_Check, Accepts_Six_Hex_Pairs)
{
	EXPECT_EQ(MAC_Str_Check(GetParam().Text), GetParam().Ok) << GetParam().Text;
}

// Colon, dash and dot may be mixed within one address. The text 0011:22:33:44:55: has the right 17
// characters but misplaced separators, so length alone is not enough.
INSTANTIATE_TEST_SUITE_P(
	Table, MAC_Check,
	testing::Values(Text_Case{"00:11:22:AA:bb:Ff", true}, Text_Case{"00-11.22:33-44.55", true},
			Text_Case{"00:11:22:33:44:5", false}, Text_Case{"00:11:22:33:44:556", false},
			Text_Case{"00:11:22:33:44:5G", false}, Text_Case{"00_11:22:33:44:55", false},
			Text_Case{"0011:22:33:44:55:", false}, Text_Case{nullptr, false}));

TEST(MAC_Bytes, Converts_And_Prints_Upper_Case)
{
	uint8_t m[6] = {9, 9, 9, 9, 9, 9};
	ASSERT_TRUE(MAC_Str_To_Bytes(m, "0a-1B.2c:3D:4e:5F"));
	EXPECT_EQ(MAC_Str_From_Bytes(m), "0A:1B:2C:3D:4E:5F");
	EXPECT_FALSE(MAC_Str_To_Bytes(m, "zz:1B:2c:3D:4e:5F"));
	EXPECT_EQ(MAC_Str_From_Bytes(m), "0A:1B:2C:3D:4E:5F");
}

TEST(Hex, Digit_Values)
{
	EXPECT_EQ(Hex_Digit_Value('7'), 7);
	EXPECT_EQ(Hex_Digit_Value('a'), 10);
	EXPECT_EQ(Hex_Digit_Value('F'), 15);
	// A character that is no hex digit gives 0, the same as '0', so the result cannot tell a
	// caller whether the digit was valid.
	EXPECT_EQ(Hex_Digit_Value('g'), 0);
	EXPECT_TRUE(Hex_Letter_Check('f'));
	EXPECT_FALSE(Hex_Letter_Check('9'));
	EXPECT_FALSE(Hex_Letter_Check('G'));
}

// What the configuration file can carry back: no quote or line end in quoted
// texts; the unquoted NTP server only in the reader's value characters.
TEST(Config_Text, Checks_Follow_What_The_File_Reads_Back)
{
	EXPECT_TRUE(ZEM_Config_Quoted_Text_Check("site #4, rack 2 (east)"));
	EXPECT_FALSE(ZEM_Config_Quoted_Text_Check("say \"hi\""));
	EXPECT_FALSE(ZEM_Config_Quoted_Text_Check("a\rb"));
	EXPECT_TRUE(ZEM_Config_Plain_Text_Check("pool-2.ntp.org"));
	EXPECT_TRUE(ZEM_Config_Plain_Text_Check("-x:1"));
	EXPECT_TRUE(ZEM_Config_Plain_Text_Check(""));
	EXPECT_FALSE(ZEM_Config_Plain_Text_Check(".pool"));
	EXPECT_FALSE(ZEM_Config_Plain_Text_Check("a b"));
	EXPECT_FALSE(ZEM_Config_Plain_Text_Check("a/b"));

	char field[32] = "old";
	EXPECT_FALSE(ZEM_Config_Plain_Text_Set(field, "new server"));
	EXPECT_STREQ(field, "old");
	// Too long a text is cut to 31 characters and a zero and still counts as success, unlike
	// Fixed_Text_Set, which returns false on a cut.
	EXPECT_TRUE(ZEM_Config_Quoted_Text_Set(field, std::string(40, 'q')));
	EXPECT_EQ(std::string(field), std::string(31, 'q'));
}

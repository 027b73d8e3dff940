/*
 * Checks the helpers that read and fill fixed-size character fields, and the one that builds a
 * Unix socket address from a path.
 */
#include "common/fixed_text.h"
#include "common/unix_address.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

TEST(Fixed_Text, View_Stops_At_Nul_Or_Field_End)
{
	char field[4] = {'a', 'b', 0, 'z'};
	EXPECT_EQ(Fixed_Text_View(field), "ab");
	char full[4] = {'a', 'b', 'c', 'd'};
	EXPECT_EQ(Fixed_Text_View(full), "abcd");
}

TEST(Fixed_Text, Set_Cuts_And_Zeroes_The_Rest)
{
	char field[4];
	std::memset(field, 'x', sizeof(field));
	EXPECT_TRUE(Fixed_Text_Set(field, "ab"));
	EXPECT_EQ(std::string(field, 4), std::string("ab\0\0", 4));
	// A four-byte field keeps three of the six characters because its last byte stays zero; false
	// reports the cut.
	EXPECT_FALSE(Fixed_Text_Set(field, "abcdef"));
	EXPECT_EQ(std::string(field, 4), std::string("abc\0", 4));
}

TEST(Unix_Address, Uses_Whole_Path_And_Real_Length)
{
	sockaddr_un a;
	socklen_t len = 0;
	ASSERT_TRUE(Unix_Address_Make("/zem/zem", a, len));
	EXPECT_STREQ(a.sun_path, "/zem/zem");
	// The length counts eight path characters and the closing zero, not the whole sun_path array.
	EXPECT_EQ(len, offsetof(sockaddr_un, sun_path) + 9);

	const std::string longest(sizeof(a.sun_path) - 1, 'p');
	ASSERT_TRUE(Unix_Address_Make(longest, a, len));
	EXPECT_EQ(std::string(a.sun_path), longest);
	EXPECT_FALSE(Unix_Address_Make(longest + "p", a, len));
	EXPECT_FALSE(Unix_Address_Make("", a, len));
}

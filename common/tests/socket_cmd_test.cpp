/*
 * Checks the table that ties socket command codes to their names, in both directions. The
 * parameterised test turns a number into its short and full names and the short name back into the
 * number, while the second test covers numbers and texts that have no entry.
 */
#include "common/socket_cmd.h"

#include <gtest/gtest.h>

#include <string>

struct Socket_Cmd_Case {
	int32_t Code;
	const char *Short;
};

class Socket_Cmd_Names : public testing::TestWithParam<Socket_Cmd_Case> {};

// Codes are wire values: each name must sit at its number.
TEST_P(Socket_Cmd_Names, PairValueAndNameBothWays)
{
	const Socket_Cmd_Case c = GetParam();
	EXPECT_STREQ(ZEM_SOCKET_CMD_ENUM_Short_Name(c.Code), c.Short);
	EXPECT_EQ(std::string(ZEM_SOCKET_CMD_ENUM_Name(c.Code)),
		  std::string("ZEM_SOCKET_CMD_ENUM_") + c.Short);
	EXPECT_EQ(ZEM_SOCKET_CMD_ENUM_From_Text(c.Short), static_cast<uint32_t>(c.Code));
}

INSTANTIATE_TEST_SUITE_P(
	Codes, Socket_Cmd_Names,
	testing::Values(Socket_Cmd_Case{0, "NO"}, Socket_Cmd_Case{1, "zem_ack"},
			Socket_Cmd_Case{2, "zem_nack"}, Socket_Cmd_Case{3, "zem_exit"},
			Socket_Cmd_Case{5, "zem_settings"}, Socket_Cmd_Case{15, "zem_settings_from_socket"},
			Socket_Cmd_Case{31, "zem_events_get"}, Socket_Cmd_Case{47, "zem_e1_channels_get"},
			Socket_Cmd_Case{48, "zem_syslog_message"}, Socket_Cmd_Case{53, "zem_settings_saved"},
			Socket_Cmd_Case{62, "zem_switch_state_get"},
			Socket_Cmd_Case{67, "zem_time_from_socket"},
			Socket_Cmd_Case{72, "zem_version_info_get"},
			Socket_Cmd_Case{76, "zem_test_hwtx_get"}, Socket_Cmd_Case{77, "LAST"}));

TEST(Socket_Cmd, OutOfRangeCodesAreUndefined)
{
	// 78 is the first number past LAST at 77. The last value is the smallest int32_t, written as a
	// subtraction because 2147483648 does not fit an int.
	for (int32_t code : {78, 1000, -1, -2147483647 - 1}) {
		EXPECT_STREQ(ZEM_SOCKET_CMD_ENUM_Short_Name(code), "UNDEFINED") << code;
		EXPECT_STREQ(ZEM_SOCKET_CMD_ENUM_Name(code), "ZEM_SOCKET_CMD_ENUM_UNDEFINED") << code;
	}
	// A text without an entry gives 78, one past LAST, and the upper-case spelling shows that case
	// matters.
	EXPECT_EQ(ZEM_SOCKET_CMD_ENUM_From_Text("ZEM_ACK"), 78u);
	EXPECT_EQ(ZEM_SOCKET_CMD_ENUM_From_Text(""), 78u);
	EXPECT_EQ(ZEM_SOCKET_CMD_ENUM_From_Text(nullptr), 78u);
}

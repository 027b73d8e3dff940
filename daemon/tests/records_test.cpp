// The device program's records at start and on a reset to defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "daemon/records.h"

namespace {

// The records are first filled with 0x5A, so a field that the preparation leaves untouched differs
// from the expected defaults or zeros.
TEST(Records, Prepare_Gives_Defaults_And_Zeroed_State)
{
	std::memset(&ZEM_Config_Current, 0x5A, sizeof(ZEM_Config_Current));
	std::memset(&ZEM_State_Current, 0x5A, sizeof(ZEM_State_Current));
	std::memset(&ZEM_Statistic_Snapshot, 0x5A, sizeof(ZEM_Statistic_Snapshot));
	ZEM_Packets_Statistic.Reads = 9;
	ZEM_Records_Prepare(4);

	// The current and the applied record must both start from the same defaults, made with the
	// same argument 4.
	const ZEM_Config_Record_t defaults = ZEM_Config_Record_Make(4);
	EXPECT_EQ(std::memcmp(&ZEM_Config_Current, &defaults, sizeof(defaults)), 0);
	EXPECT_EQ(std::memcmp(&ZEM_Config_Applied, &defaults, sizeof(defaults)), 0);
	const ZEM_State_Record_t zero_state{};
	EXPECT_EQ(std::memcmp(&ZEM_State_Current, &zero_state, sizeof(zero_state)), 0);
	const ZEM_Statistic_Struct_t zero_stat{};
	EXPECT_EQ(std::memcmp(&ZEM_Statistic_Snapshot, &zero_stat, sizeof(zero_stat)), 0);
	// Argument 4 gives a Count of 8, and the 9 left in Reads is cleared.
	EXPECT_EQ(ZEM_Packets_Statistic.Count, 8);
	EXPECT_EQ(ZEM_Packets_Statistic.Reads, 0);
}

// Loading defaults is not a full reset: SSH_Enable returns from 0 to 1, but DSCP keeps its 46. The
// applied record keeps its 0, so the two records differ afterwards.
TEST(Records, Load_Defaults_Resets_Current_Only_And_Says_So)
{
	ZEM_Records_Prepare(32);
	ZEM_Config_Current.Config.Common.DSCP = 46;
	ZEM_Config_Current.Config.Common.SSH_Enable = 0;
	ZEM_Config_Applied.Config.Common.SSH_Enable = 0;

	testing::internal::CaptureStdout();
	ZEM_Config_Load_Defaults(32);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "ZEM Config - Default Settings Loaded\n");
	EXPECT_EQ(ZEM_Config_Current.Config.Common.SSH_Enable, 1);
	EXPECT_EQ(ZEM_Config_Current.Config.Common.DSCP, 46);
	EXPECT_EQ(ZEM_Config_Applied.Config.Common.SSH_Enable, 0);
}

} // namespace

// The user-space tails of the configuration and state records, on the host
// and on the board's processor.
#include <gtest/gtest.h>

#include <cstddef>

#include "common/config_record.h"

namespace {

// One row compares a figure computed by the compiler with a literal one; name only labels a
// failure.
struct Layout_Case {
	const char *name;
	std::size_t actual;
	std::size_t expected;
};

// The type is stringized for the label and also measured, so label and figure cannot drift apart.
#define SIZE_CASE(type, size) {"sizeof " #type, sizeof(type), size}
// The field may be a nested path with a constant index, such as Ex.Intervals[31].
#define OFFSET_CASE(type, field, offset) {#type "." #field, offsetof(type, field), offset}

TEST(Record_Layout, User_Space_Tails_Follow_The_Module_Records)
{
	// The figures tie together: 3024 + 132 = 3156 for the configuration, 2784 + 132 = 2916 for the
	// state, and 8 + 8 * 628 = 5032 for the packet statistics.
	const Layout_Case cases[] = {
		SIZE_CASE(ZEM_Config_Ex_Struct_t, 132),
		OFFSET_CASE(ZEM_Config_Ex_Struct_t, Intervals, 4),
		SIZE_CASE(ZEM_Config_Record_t, 3156),
		OFFSET_CASE(ZEM_Config_Record_t, Config.Channels[31].Padding_82, 3022),
		OFFSET_CASE(ZEM_Config_Record_t, Ex.WEB_Enable, 3024),
		OFFSET_CASE(ZEM_Config_Record_t, Ex.Padding_1, 3025),
		OFFSET_CASE(ZEM_Config_Record_t, Ex.Intervals, 3028),
		OFFSET_CASE(ZEM_Config_Record_t, Ex.Intervals[31], 3152),
		SIZE_CASE(ZEM_State_Ex_Struct_t, 132),
		SIZE_CASE(ZEM_State_Record_t, 2916),
		OFFSET_CASE(ZEM_State_Record_t, Ex.Reserved, 2784),
		OFFSET_CASE(ZEM_State_Record_t, Ex.Intervals, 2788),
		OFFSET_CASE(ZEM_State_Record_t, Ex.Intervals[31], 2912),
		SIZE_CASE(ZEM_Packets_Statistic_Channel_Struct_t, 628),
		SIZE_CASE(ZEM_Packets_Statistic_Struct_t, 5032),
		OFFSET_CASE(ZEM_Packets_Statistic_Struct_t, Reads, 4),
		OFFSET_CASE(ZEM_Packets_Statistic_Struct_t, Channels[0], 8),
		OFFSET_CASE(ZEM_Packets_Statistic_Struct_t, Channels[7], 8 + 7 * 628),
	};
	for (const Layout_Case &c : cases)
		EXPECT_EQ(c.actual, c.expected) << c.name;
}

} // namespace

// Record layouts of /dev/kelto as C++ and C see them, and the request table's
// sizes against the records that the requests carry.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "kelto_ioctl.h"
#include "layout_records.h"

namespace {

// The C++ expansion of the shared list; layout_records_c returns the C expansion of the same rows.
const layout_entry Cpp_Table[] = {LAYOUT_RECORDS(LAYOUT_SIZE_ENTRY, LAYOUT_OFFSET_ENTRY)};

TEST(Record_Layout, Cpp_Sizes_And_Offsets_Are_The_Fixed_Ones)
{
	for (const layout_entry &e : Cpp_Table)
		EXPECT_EQ(e.actual, e.expected) << e.name;
}

// The C figures are held to the literals, as the C++ ones are in the test above, so the two
// languages agree through the expected column.
TEST(Record_Layout, C_Lays_Out_Every_Record_As_Cpp_Does)
{
	std::size_t count = 0;
	const layout_entry *c_table = layout_records_c(&count);
	// The loop indexes both tables with one counter, so unequal lengths must stop the test here.
	ASSERT_EQ(count, std::size(Cpp_Table));
	for (std::size_t i = 0; i < count; ++i) {
		// Wrapping one side in std::string compares the text; two bare pointers would compare
		// addresses.
		EXPECT_EQ(std::string(c_table[i].name), Cpp_Table[i].name);
		EXPECT_EQ(c_table[i].actual, c_table[i].expected) << c_table[i].name << " (C)";
	}
}

// A request whose table size differs from its record copies too little or
// writes past the caller's buffer.
TEST(Record_Layout, Requests_Carry_Whole_Records)
{
	struct Request_Case {
		unsigned int code;
		std::size_t size;
	};
	// Array requests are spelled as count times element, so a change in either the channel count
	// or the record has to be followed by the table.
	const Request_Case cases[] = {
		{KELTO_IOCTL_RD_COUNT, sizeof(kelto_data_t)},
		{KELTO_IOCTL_SET_PID, sizeof(kelto_data_t)},
		{KELTO_IOCTL_E1_CHANNELS_COPY, KELTO_E1_CHANNELS * sizeof(KELTO_E1_Channel_t)},
		{KELTO_IOCTL_E1_RAW_BUF_READ, KELTO_E1_RAW_BUF_SIZE},
		{KELTO_IOCTL_RG_DATA_GET, KELTO_REGS_READ_WORDS * sizeof(uint16_t)},
		{KELTO_IOCTL_RG_DATA_PUT, KELTO_REGS_WORDS * sizeof(uint16_t)},
		{KELTO_IOCTL_TIMER_DATA_GET, sizeof(Timer_Data_t)},
		{KELTO_IOCTL_ALL_CHANNELS_E1_BUF_SIZE_GET, KELTO_BUF_SIZES_SIZE},
		{KELTO_IOCTL_ZEM_CONFIG_SET, sizeof(ZEM_Config_Struct_t)},
		{KELTO_IOCTL_ZEM_CONFIG_GET, sizeof(ZEM_Config_Struct_t)},
		{KELTO_IOCTL_ZEM_STATE_GET, sizeof(ZEM_State_Struct_t)},
		{KELTO_IOCTL_ZEM_STATISTICS_GET, sizeof(ZEM_Statistic_Struct_t)},
		{KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_GET, ZEM_CHANNELS_MAX * sizeof(Drv_Packet_Statistics_t)},
		{KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_GET, ZEM_CHANNELS_MAX * sizeof(ZEM_Monitor_Counts_t)},
		{KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET_ALL, KELTO_INTERVALS_SIZE},
		{KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET_ALL, KELTO_INTERVALS_SIZE},
		{KELTO_IOCTL_E1_TX_RAW_BUF_READ, sizeof(RAW_Data_Buf_Struct_t)},
		{KELTO_IOCTL_E1_RX_RAW_BUF_READ, sizeof(RAW_Data_Buf_Struct_t)},
		{KELTO_IOCTL_MDIO_READ, sizeof(KELTO_MDIO_Arg_t)},
		{KELTO_IOCTL_MDIO_WRITE, sizeof(KELTO_MDIO_Arg_t)},
		{KELTO_IOCTL_ZEM_STATE_GET_COMMON, sizeof(ZEM_State_Common_Struct_t)},
		{KELTO_IOCTL_ZEM_STATE_GET_CHANNEL, sizeof(ZEM_State_Channel_Struct_t)},
		{KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET, sizeof(KELTO_Local_MAC_Arg_t)},
		{KELTO_IOCTL_DRV_CONFIG_SET, sizeof(Drv_Config_Struct_t)},
		{KELTO_IOCTL_DRV_STATE_GET, sizeof(Drv_State_Struct_t)},
	};
	for (const Request_Case &c : cases) {
		const kelto_ioctl_request *r = kelto_ioctl_request_find(c.code);
		// An unknown code must end the test, since the next line dereferences the entry.
		ASSERT_NE(r, nullptr) << c.code;
		EXPECT_EQ(r->size, c.size) << r->name;
	}
}

TEST(Record_Layout, Los_Ais_Override_Puts_Channel_0_In_The_Top_Bit)
{
	struct Bit_Case {
		int channel;
		int byte;
		unsigned int bit;
	};
	// Both ends of a byte and the step into the next are covered. Channel 9 falls in byte 9 / 8 =
	// 1 with remainder 1, so its bit is 0x80 >> 1 = 0x40; channel 31 takes the lowest bit of byte
	// 3.
	const Bit_Case cases[] = {{0, 0, 0x80}, {7, 0, 0x01}, {8, 1, 0x80}, {9, 1, 0x40}, {31, 3, 0x01}};
	for (const Bit_Case &c : cases) {
		EXPECT_EQ(KELTO_LOS_AIS_BYTE(c.channel), c.byte) << c.channel;
		EXPECT_EQ(KELTO_LOS_AIS_BIT(c.channel), c.bit) << c.channel;
	}
}

} // namespace

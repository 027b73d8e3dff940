// The table cells that the configuration and status views share.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "console/channel_table.h"

namespace {

// The row has no description, so the width is 0 and the Description column is left out altogether.
// The other columns keep the order asked for, and Link, asked for twice, is printed twice. Enable
// is not set here and prints as disabled.
TEST(Channel_Table, Status_Columns_With_Link_And_No_Description)
{
	Channel_Table_Row_t row;
	row.Number = 3;
	row.Master = 1;
	row.Link = 1;
	// 0x30 holds both loopback bits, 0x10 for local and 0x20 for remote, hence the cell
	// "local,remote".
	row.Loopback = 0x30;
	row.Mode_E0 = 1;
	row.Mode_OMC = 1;
	const std::vector<Channel_Column_t> columns = {Channel_Column_t::Link, Channel_Column_t::Loopback,
						       Channel_Column_t::Mode, Channel_Column_t::Link};
	EXPECT_EQ(Channel_Table_Text({row}, columns, Channel_Description_Width({row})),
		  "Ch M/S Enable:  Link: Loopback:      Mode:  Link:\n"
		  " 3   M disabled   yes   local,remote E0,OMC   yes\n");
}

TEST(Channel_Table, Description_Column_Grows_To_The_Longest_And_Shows_Its_Header_Whole)
{
	Channel_Table_Row_t a, b;
	a.Number = 1;
	a.Enable = 1;
	a.Description = "abc";
	b.Number = 2;
	EXPECT_EQ(Channel_Description_Width({b}), 0u);
	// One described row is enough for the column to appear, and 10 is its least width although
	// "abc" takes 3. The header has 11 letters and is not cut, so the headers after it stand one
	// place to the right of their cells.
	EXPECT_EQ(Channel_Description_Width({a, b}), 10u);
	EXPECT_EQ(Channel_Table_Text({a, b}, {}, 10),
		  "Ch Description M/S Enable: \n"
		  " 1 abc          S  enabled\n"
		  " 2              S disabled\n");
	b.Description = std::string(20, 'x');
	EXPECT_EQ(Channel_Description_Width({a, b}), 20u);
}

TEST(Channel_Table, Rows_Read_Descriptions_Within_Their_Field)
{
	// Records from the daemon may fill a description to its last byte, without a NUL.
	auto state = std::make_unique<ZEM_State_Record_t>();
	std::memset(state.get(), 0, sizeof *state);
	auto &ch = state->State.Channels[1];
	// All 32 bytes are letters, so the row's text must end at the field's size; a read up to a NUL
	// would run on into the next field.
	std::memset(ch.Channel_Description, 'd', sizeof ch.Channel_Description);
	ch.Link_Status = 1, ch.Local_Port = 20002, ch.OMC_Code_OUT = 1;
	state->Ex.Intervals[1] = 0x00010001u;
	// The index counts from 0 and the shown number from 1: index 1 gives channel 2. The intervals
	// come from the separate Ex part at the same index.
	const Channel_Table_Row_t row = Channel_Table_Row_From_State(*state, 1);
	EXPECT_EQ(row.Number, 2);
	EXPECT_EQ(row.Description, std::string(32, 'd'));
	EXPECT_EQ(row.Link, 1);
	EXPECT_EQ(row.Local_Port, 20002);
	EXPECT_EQ(row.OMC_Code_OUT, 1);
	EXPECT_EQ(row.Intervals, 0x00010001u);

	auto config = std::make_unique<ZEM_Config_Record_t>();
	std::memset(config.get(), 0, sizeof *config);
	std::memset(config->Config.Channels[0].Channel_Description, 'c', 32);
	config->Config.Channels[0].Remote_Port = 30000;
	const Channel_Table_Row_t first = Channel_Table_Row_From_Config(*config, 0);
	EXPECT_EQ(first.Description, std::string(32, 'c'));
	EXPECT_EQ(first.Remote_Port, 30000);
	EXPECT_EQ(first.Link, 0);
}

TEST(Channel_Table, Texts_Of_Modes_And_Loopbacks)
{
	EXPECT_STREQ(Channel_Line_Code_Text(0, 0, 1), "HDB");	// OMC is shown with E0 only
	EXPECT_STREQ(Channel_Line_Code_Text(0, 1, 0), "AMI");
	// OMC wins over AMI when both are set together with E0.
	EXPECT_STREQ(Channel_Line_Code_Text(1, 1, 1), "OMC");
	EXPECT_STREQ(Channel_Loopback_Text(0x10), "local");
	EXPECT_STREQ(Channel_Loopback_Text(0x20), "remote");
	// Bits other than 0x10 and 0x20 do not count as a loopback, so 0x01 alone reads disabled.
	EXPECT_STREQ(Channel_Loopback_Text(0x01), "disabled");
	EXPECT_EQ(Channel_Column_From_Word("buffer_size"), Channel_Column_t::Buffer_Size);
	EXPECT_FALSE(Channel_Column_From_Word("output").has_value());
}

TEST(VLAN_Table, Chosen_Columns_In_Order_With_Their_Marks)
{
	VLAN_Table_Row_t row;
	row.Name = "tdm";
	row.VID = 12;
	row.VID_On = true;
	// The first octet sits in the lowest byte, so 0x00FFFFFF prints as 255.255.255.0.
	row.Mask = static_cast<int32_t>(0x00FFFFFF);
	row.MAC[5] = 0xAB;
	const std::vector<VLAN_Column_t> columns = {VLAN_Column_t::MAC, VLAN_Column_t::VID, VLAN_Column_t::Mask};
	EXPECT_EQ(VLAN_Table_Header(columns), "vlan:   mac:              en: vid: en: mask:           en:\n");
	EXPECT_EQ(VLAN_Table_Line(row, columns),
		  "tdm     00:00:00:00:00:AB dis   12 en  255.255.255.0   dis\n");
}

} // namespace

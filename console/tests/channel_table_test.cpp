// The table cells that the configuration and status views share.

#include <gtest/gtest.h>

#include "console/channel_table.h"

namespace {

TEST(Channel_Table, Status_Columns_With_Link_And_No_Description)
{
	Channel_Table_Row_t row;
	row.Number = 3;
	row.Master = 1;
	row.Link = 1;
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
	EXPECT_EQ(Channel_Description_Width({a, b}), 10u);
	EXPECT_EQ(Channel_Table_Text({a, b}, {}, 10),
		  "Ch Description M/S Enable: \n"
		  " 1 abc          S  enabled\n"
		  " 2              S disabled\n");
	b.Description = std::string(20, 'x');
	EXPECT_EQ(Channel_Description_Width({a, b}), 20u);
}

TEST(Channel_Table, Texts_Of_Modes_And_Loopbacks)
{
	EXPECT_STREQ(Channel_Line_Code_Text(0, 0, 1), "HDB");	// OMC is shown with E0 only
	EXPECT_STREQ(Channel_Line_Code_Text(0, 1, 0), "AMI");
	EXPECT_STREQ(Channel_Line_Code_Text(1, 1, 1), "OMC");
	EXPECT_STREQ(Channel_Loopback_Text(0x10), "local");
	EXPECT_STREQ(Channel_Loopback_Text(0x20), "remote");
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
	row.Mask = static_cast<int32_t>(0x00FFFFFF);
	row.MAC[5] = 0xAB;
	const std::vector<VLAN_Column_t> columns = {VLAN_Column_t::MAC, VLAN_Column_t::VID, VLAN_Column_t::Mask};
	EXPECT_EQ(VLAN_Table_Header(columns), "vlan:   mac:              en: vid: en: mask:           en:\n");
	EXPECT_EQ(VLAN_Table_Line(row, columns),
		  "tdm     00:00:00:00:00:AB dis   12 en  255.255.255.0   dis\n");
}

} // namespace

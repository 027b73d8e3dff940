/*
 * Checks the configuration records without binding a device: factory values, the port map,
 * enumeration texts and VLAN lists as they land in the running VTU. Tests that need a record or a
 * control object build their own, so none depends on another's state. Buffers are often filled
 * with a marker first, which exposes bytes a function failed to write or should have left alone.
 * Printed text is captured and compared.
 */
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/stdout_capture.h"
#include "switch/switch_config.h"
#include "switch/switch_enums.h"
#include "switch/switch_vlans.h"

namespace {

// Compares every byte, padding and unused VTU entries included, so two records that mean the same
// can still differ here.
bool Same(const SW_Config_Struct_t &a, const SW_Config_Struct_t &b)
{
	return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(Switch_Control, FreshObjectHoldsTheFactoryRecordsAndAnEmptyState)
{
	Switch_Control_t control;
	auto defaults = std::make_unique<SW_Config_Struct_t>();
	// The fill makes any byte that the defaults leave unwritten, even padding, show up as a
	// difference from the control's records.
	std::memset(defaults.get(), 0xAB, sizeof(*defaults));
	Switch_Config_Defaults_Set(*defaults);
	EXPECT_TRUE(Same(*control.Switch_Running_Config_Get(), *defaults));
	EXPECT_TRUE(Same(*control.Switch_Applied_Config_Get(), *defaults));
	EXPECT_TRUE(Same(*control.Scratch_Config, *defaults));
	EXPECT_EQ(control.Startup_File, "/mnt/sw.cfg");
	EXPECT_EQ(control.Read_From_Switch, 0);
	EXPECT_EQ(control.Print_Output, 1);

	const SW_State_Struct_t &state = *control.Switch_State_Get();
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&state);
	for (std::size_t i = 0; i < offsetof(SW_State_Struct_t, Port_Text); i++)
		ASSERT_EQ(bytes[i], 0) << "at " << i;
	for (const auto &text : state.Port_Text) {
		EXPECT_STREQ(text, "n/a");
		// "n/a" and its end take four bytes, so the check of the zero rest starts at 4.
		for (std::size_t i = 4; i < sizeof(text); i++)
			ASSERT_EQ(text[i], 0);
	}
}

TEST(Switch_Config_Defaults_Set, FactoryValues)
{
	auto r = std::make_unique<SW_Config_Struct_t>();
	Switch_Config_Defaults_Set(*r);
	EXPECT_EQ(r->Max_Frame_Size, 1);
	const int32_t types[] = {1, 2, 2, 3, 3, 4};
	for (int p = 0; p < SW_PORTS; p++) {
		const SW_Config_Port_Struct_t &port = r->Port[p];
		EXPECT_EQ(port.Port_Type, types[p]);
		EXPECT_EQ(port.VID, 1);
		// The sum is 5 when each of these five fields is 1; the next one is 0 when its four fields
		// are 0.
		EXPECT_EQ(port.Count_IFG + port.Count_Pre + port.PrioMapRule + port.IP_Prio + port.User_Prio, 5);
		EXPECT_EQ(port.Dot1Q_Mode + port.Egress_Mode + port.Egress_Rate + port.Traff_Class, 0);
		EXPECT_EQ(r->VLAN_Port_Type[p], SW_VLAN_Port_Type_DEFAULT);
		EXPECT_STREQ(r->VLAN_Port_List[p], "1");
	}
	EXPECT_EQ(std::vector<int>(r->COS_User_Prio, r->COS_User_Prio + 8),
		  (std::vector<int>{1, 0, 0, 1, 2, 2, 3, 3}));
	int per_class[4] = {};
	// The class is used as an index into four counters, so it relies on values 0 to 3. The 64 DSCP
	// codes split evenly, 16 to a class.
	for (uint8_t c : r->COS_DSCP)
		per_class[c]++;
	EXPECT_EQ(std::vector<int>(per_class, per_class + 4), (std::vector<int>{16, 16, 16, 16}));
	EXPECT_EQ(r->VTU_Count, 0);
	EXPECT_EQ(Switch_VTU_Valid_Count(*r), 0);
}

TEST(Switch_Port_Map, LogicalPortsToSwitchPorts)
{
	// Switch port 2 is absent: six logical ports are spread over seven switch ports.
	const int expected[] = {5, 3, 4, 0, 1, 6};
	Switch_Control_t control;
	for (int p = 0; p < SW_PORTS; p++)
		EXPECT_EQ(control.Switch_Port_Number_Get(p), expected[p]);
	SW_VTU_Entry_t entry;
	std::memset(&entry, 0x5A, sizeof(entry));
	control.Switch_VTU_Entry_Init(entry, 100);
	EXPECT_EQ(entry.VID, 100);
	EXPECT_EQ(entry.Valid, 0);
	// A new entry has tag 1, no member, on the six mapped switch ports and 0 on the unmapped port
	// 2.
	for (int s = 0; s < SW_SWITCH_PORTS; s++)
		EXPECT_EQ(entry.Member_Tag[s], std::set<int>(expected, expected + 6).count(s) ? 1 : 0) << s;
	EXPECT_EQ(entry.DBNum + entry.VID_Priority + entry.SID + entry.VID_Policy + entry.VID_Pri_Override, 0);
}

TEST(Switch_Enum_Texts, ShortFullAndOutOfRange)
{
	// 13 is one past the last rate, 12. Out of range values give a fixed text rather than a null
	// pointer, even the largest unsigned value, which -1u stands for below.
	EXPECT_STREQ(SW_Rate_Short_Name(13), "UNDEFINED");
	EXPECT_STREQ(SW_Rate_Full_Name(13), "GT_UNDEFINED");
	EXPECT_STREQ(SW_Rate_Full_Name(1), "GT_128K");
	EXPECT_STREQ(SW_Dot1Q_Mode_Full_Name(0), "GT_DISABLE");
	EXPECT_STREQ(SW_Egress_Mode_Full_Name(0), "GT_UNMODIFY_EGRESS");
	EXPECT_STREQ(SW_Auto_Mode_Full_Name(11), "SPEED_10_DUPLEX_HALF");
	EXPECT_STREQ(SW_Auto_Mode_Full_Name(12), "SPEED_UNDEFINED");
	EXPECT_STREQ(SW_Auto_Mode_Short_Name(12), "UNDEFINED");
	EXPECT_STREQ(SW_Port_Type_Full_Name(2), "SW_Port_Type_COPPER");
	EXPECT_STREQ(SW_Port_Type_Full_Name(7), "SW_Port_Type_UNDEFINED");
	EXPECT_STREQ(SW_Max_Frame_Size_Full_Name(9), "SW_Max_Frame_Size_UNDEFINED");
	EXPECT_STREQ(SW_VLAN_Port_Type_Full_Name(-1u), "SW_VLAN_Port_Type_UNDEFINED");
	EXPECT_STREQ(SW_Config_Keyword_Full_Name(82), "SW_Config_Keyword_VLAN_PORT_LIST");
	EXPECT_STREQ(SW_Config_Keyword_Short_Name(85), "UNDEFINED");
}

TEST(Switch_Enum_Texts, KeywordFromName)
{
	EXPECT_EQ(SW_Config_Keyword_From_Name("V"), 80);
	EXPECT_EQ(SW_Config_Keyword_From_Name("LAST"), 83);
	EXPECT_EQ(SW_Config_Keyword_From_Name("256M"), 40);
	// 84 is the answer for no match. Lower case, a longer name that is no keyword, an empty name
	// and a null pointer all end there.
	EXPECT_EQ(SW_Config_Keyword_From_Name("yes"), 84);
	EXPECT_EQ(SW_Config_Keyword_From_Name("SW_PORT3"), 84);
	EXPECT_EQ(SW_Config_Keyword_From_Name(""), 84);
	EXPECT_EQ(SW_Config_Keyword_From_Name(static_cast<const char *>(nullptr)), 84);
}

TEST(Switch_Enum_Texts, DisplayTextsLeaveTheBufferOutOfRangeOrTooSmall)
{
	char buffer[41] = "keep";
	EXPECT_FALSE(SW_Dot1Q_Mode_Text(4, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "keep");
	EXPECT_TRUE(SW_Dot1Q_Mode_Text(3, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "Secure");
	// This text has 39 characters, 40 with its end, and so just fits the 41 byte buffer. The 15
	// characters of "Unmodify egress" do not fit the 8 byte one, and nothing is cut short.
	EXPECT_TRUE(SW_Auto_Mode_Text(1, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "Auto for duplex only and speed 1000Mbps");
	char small[8] = "keep";
	EXPECT_FALSE(SW_Egress_Mode_Text(0, small, sizeof(small)));
	EXPECT_STREQ(small, "keep");
	EXPECT_TRUE(SW_Rate_Text(12, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "256M bits/sec");
	EXPECT_TRUE(SW_Member_Tag_Text(2, buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "Untagged");
	EXPECT_STREQ(SW_Port_Speed_Display(7), "Unknown");
}

// ---- VLAN lists ----

TEST(Switch_VLAN_List_Is_All, OnlyEveryVidOneToMax)
{
	std::vector<int> all;
	for (int v = 4095; v >= 1; v--)
		all.push_back(v);
	EXPECT_TRUE(Switch_VLAN_List_Is_All(all.data(), static_cast<int>(all.size())));
	// The second 7 makes 4096 items but still 4095 distinct ids. The 0 stored next is outside the
	// range and ends the check at once.
	all.push_back(7);
	EXPECT_TRUE(Switch_VLAN_List_Is_All(all.data(), static_cast<int>(all.size())));
	all[100] = 0;
	EXPECT_FALSE(Switch_VLAN_List_Is_All(all.data(), static_cast<int>(all.size())));
	EXPECT_FALSE(Switch_VLAN_List_Is_All(nullptr, 0));
}

TEST(Switch_VLANs_Set_List, KeepsTheFirst256DistinctVidsAndWarns)
{
	Switch_Control_t control;
	std::vector<int> list;
	for (int v = 1; v <= 300; v++)
		list.push_back(v);
	Stdout_Capture_Begin();
	Switch_VLANs_Set_List(control, list.data(), static_cast<int>(list.size()), true);
	const std::string printed = Stdout_Capture_End();
	const SW_Config_Struct_t &r = *control.Running_Config;
	EXPECT_EQ(r.VTU_Count, 256);
	// The index is the VID, so with 1 to 300 given in order the 256th entry is also number 256 and
	// 257 is never reached.
	EXPECT_TRUE(r.VTU[256].Valid);
	EXPECT_FALSE(r.VTU[257].Valid);
	EXPECT_EQ(r.VTU[5].Member_Tag[3], 1);
	// Each id takes five characters, a blank and four digits' width, so 20 characters hold four
	// ids; a line ends after 16 of them.
	EXPECT_EQ(printed.substr(0, 20), "    1    2    3    4");
	EXPECT_NE(printed.find("   16\n   17"), std::string::npos);
	// The warning has 25 characters with its line ends and must be last, because reaching the
	// limit returns before the usual closing line end.
	EXPECT_EQ(printed.substr(printed.size() - 25), "\nWarning: too many VLANs\n");

	// A VID listed twice is one entry.
	const int twice[] = {10, 20, 10, 20};
	Switch_VLANs_Set_List(control, twice, 4, false);
	EXPECT_EQ(r.VTU_Count, 2);
	EXPECT_EQ(Switch_VTU_Valid_Count(r), 2);
}

TEST(Switch_VLANs_Set, TwoOverlappingRangesGiveTheirUnion)
{
	Switch_Control_t control;
	// Parses to 400 numbers, of which the second 200 are dropped as repeats.
	EXPECT_TRUE(Switch_VLANs_Set(control, "1-200,1-200", false));
	EXPECT_EQ(control.Running_Config->VTU_Count, 200);
	EXPECT_TRUE(Switch_VLANs_Set(control, "", false));
	EXPECT_EQ(control.Running_Config->VTU_Count, 0);
}

TEST(Switch_VLANs_Set, BadTextLeavesTheVtuAsItWas)
{
	Switch_Control_t control;
	ASSERT_TRUE(Switch_VLANs_Set(control, "3,5-10", false));
	auto before = std::make_unique<SW_Config_Struct_t>(*control.Running_Config);
	// Covers a blank, an id below 1, an open range, a list of 8190 numbers that exceeds the 4096
	// places, and a text without digits. Parsing finishes before the VTU is cleared, so each
	// leaves the record unchanged.
	for (const char *text : {"3, 5", "0-4", "5-", "1-4095,1-4095", "x"}) {
		Stdout_Capture_Begin();
		EXPECT_FALSE(Switch_VLANs_Set(control, text, true)) << text;
		EXPECT_NE(Stdout_Capture_End().find("Failed ('"), std::string::npos) << text;
		EXPECT_TRUE(Same(*control.Running_Config, *before)) << text;
	}
}

TEST(Switch_Port_Allowed_VLANs_Set_List, TagsOnlyExistingVlans)
{
	Switch_Control_t control;
	ASSERT_TRUE(Switch_VLANs_Set(control, "10,20", false));
	SW_Config_Struct_t &r = *control.Running_Config;
	r.VTU[30].Member_Tag[3] = 2; // a stale membership outside the list goes
	const int list[] = {10, 15, 20};
	Stdout_Capture_Begin();
	Switch_Port_Allowed_VLANs_Set_List(control, 1, list, 3, true);
	EXPECT_EQ(Stdout_Capture_End(), " 10 20\n");
	EXPECT_EQ(r.VTU[10].Member_Tag[3], 3);
	EXPECT_EQ(r.VTU[20].Member_Tag[3], 3);
	// VID 15 is listed but has no entry: it gets no tag, is not printed and is not created.
	EXPECT_EQ(r.VTU[15].Member_Tag[3], 1);
	EXPECT_FALSE(r.VTU[15].Valid);
	EXPECT_EQ(r.VTU[30].Member_Tag[3], 1);
	Stdout_Capture_Begin();
	// A count of 0 reads nothing from the list; it only clears the port's memberships and prints
	// none.
	Switch_Port_Allowed_VLANs_Set_List(control, 1, list, 0, true);
	EXPECT_EQ(Stdout_Capture_End(), "none\n");
}

} // namespace

// The parameter table as the six builders fill it: which slots, which groups in which order,
// the names the pages post back, the record member behind every field, and the time fields.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/page_context.h"
#include "web/parameter_builders.h"

namespace {

using Fields = std::vector<std::unique_ptr<ZEM_Parameter_Abstract_t>>;

// The appended groups in the builders' order: page, identifier range, groups.
struct Segment_t {
	int32_t Page;
	ZEM_Parameter First, Last;
	bool Ports;
};

const std::vector<Segment_t> Segments = {
	{ZEM_Page_CONFIG_CHANNELS, ZEM_Parameter_Channel_Parameter_FIRST, ZEM_Parameter_Channel_Parameter_LAST, false},
	{ZEM_Page_CONFIG_EVENTS, ZEM_Parameter_Channel_Event_Parameter_FIRST, ZEM_Parameter_Channel_Event_Parameter_LAST, false},
	{ZEM_Page_CONFIG_INTERVALS, ZEM_Parameter_Channel_Intervals_Parameter_FIRST,
	 ZEM_Parameter_Channel_Intervals_Parameter_LAST, false},
	{ZEM_Page_STATUS_CHANNELS, ZEM_Parameter_State_Channel_Parameter_FIRST, ZEM_Parameter_State_Channel_Parameter_LAST,
	 false},
	{ZEM_Page_STATUS_PACKET_STATISTICS, ZEM_Parameter_State_Packet_Statistics_FIRST,
	 ZEM_Parameter_State_Packet_Statistics_LAST, false},
	{ZEM_Page_STATUS_ERRORS, ZEM_Parameter_State_Error_FIRST, ZEM_Parameter_State_Error_LAST, false},
	{ZEM_Page_CONFIG_SWITCH_L2, ZEM_Parameter_Ethernet_Port_Parameter_FIRST, ZEM_Parameter_Ethernet_Port_Parameter_LAST,
	 true},
	{ZEM_Page_STATUS_SWITCH_L2, ZEM_Parameter_Ethernet_Port_Parameter_FIRST, ZEM_Parameter_Ethernet_Port_Parameter_LAST,
	 true},
};

// Where an appended field stands: its identifier and its channel or port index.
struct Place_t {
	const ZEM_Parameter_Abstract_t *Field;
	int32_t Page;
	ZEM_Parameter Id;
	int Index;
	bool Port;
};

std::vector<Place_t> Places(const ZEM_Parameter_Table_t &table)
{
	std::vector<Place_t> places;
	std::size_t at = ZEM_Parameter_Slots;
	for (const Segment_t &s : Segments)
		for (int g = 0; g < (s.Ports ? 5 : table.Channels); ++g)
			for (int id = s.First + 1; id < s.Last; ++id, ++at)
				places.push_back({at < table.Parameter_List.size() ? table.Parameter_List[at].get() : nullptr,
						  s.Page, static_cast<ZEM_Parameter>(id), g, s.Ports});
	EXPECT_EQ(at, table.Parameter_List.size());
	return places;
}

// The form decoder's reading of a posted name.
struct Decoded_t {
	ZEM_Parameter Parameter;
	int Channel = -1, Port = -1;
};

Decoded_t Decode(const std::string &name)
{
	if (name.size() > 7 && name.starts_with("Channel")) {
		const long n = std::strtol(name.c_str() + 7, nullptr, 10);
		const std::string base = "Channel" + name.substr(n < 10 ? 8 : 9);
		return {ZEM_Parameter_From_Name(base.c_str()), static_cast<int>(n - 1)};
	}
	if (name.size() >= 14 && name.starts_with("Ethernet_Port")) {
		const std::string base = "Ethernet_Port" + name.substr(14);
		return {ZEM_Parameter_From_Name(base.c_str()), -1, name[13] - '0'};
	}
	return {ZEM_Parameter_From_Name(name.c_str())};
}

bool Editable(const ZEM_Parameter_Abstract_t &field)
{
	return field.Class != "parameter_value" && field.Class != "parameter_submit";
}

TEST(Parameter_Builders, Slots_And_Group_Counts)
{
	std::set<int> filled;
	for (int id = 1; id <= 56; ++id)
		filled.insert(id);
	for (int id : {168, 169, 182, 183, 184, 185, 186, 187, 188})
		filled.insert(id);
	for (int id = 208; id <= 219; ++id)
		filled.insert(id);
	for (const auto &[channels, size] : std::vector<std::pair<int, std::size_t>>{{1, 434}, {4, 806}, {32, 4278}}) {
		SCOPED_TRACE(channels);
		const auto context = ZEM_Web_Page_Context_Make(channels);
		const Fields &list = context->Parameter_Table.Parameter_List;
		ASSERT_EQ(list.size(), size);
		for (int id = 0; id < ZEM_Parameter_Slots; ++id)
			EXPECT_EQ(list[id] != nullptr, filled.count(id) == 1) << id;
		EXPECT_EQ(list[270]->Name, "Channel1_Index");
		for (const Place_t &p : Places(context->Parameter_Table)) {
			ASSERT_NE(p.Field, nullptr);
			EXPECT_EQ(p.Field->Page, p.Page) << p.Field->Name;
		}
	}
}

// A wrong suffix would come back from the page as an unknown field, so every editable name must
// decode to its own identifier and channel or port.
TEST(Parameter_Builders, Editable_Names_Decode_To_Their_Own_Field)
{
	for (int channels : {1, 32}) {
		const auto context = ZEM_Web_Page_Context_Make(channels);
		const Fields &list = context->Parameter_Table.Parameter_List;
		int checked = 0;
		for (int id = 1; id < ZEM_Parameter_Slots; ++id)
			if (list[id] && Editable(*list[id])) {
				EXPECT_EQ(Decode(list[id]->Name).Parameter, id) << list[id]->Name;
				++checked;
			}
		EXPECT_EQ(checked, 57); // slots 1 to 56 (the time too) and the VLAN list
		for (const Place_t &p : Places(context->Parameter_Table)) {
			if (!Editable(*p.Field))
				continue;
			const Decoded_t d = Decode(p.Field->Name);
			EXPECT_EQ(d.Parameter, p.Id) << p.Field->Name;
			EXPECT_EQ(p.Port ? d.Port : d.Channel, p.Index) << p.Field->Name;
			++checked;
		}
		EXPECT_EQ(checked, 57 + channels * (10 + 18 + 30) + 5 * 3);
	}
	const auto context = ZEM_Web_Page_Context_Make(32);
	const Fields &list = context->Parameter_Table.Parameter_List;
	EXPECT_EQ(list[ZEM_Parameter_State_Device_IP]->Name, "Device_IP");
	EXPECT_EQ(list[ZEM_Parameter_State_Ethernet_VLAN_Allowed]->Name, "VLAN_Allowed");
	EXPECT_EQ(list[ZEM_Parameter_Device_Description]->Title, "Hostname");
	std::set<std::string> names;
	for (const Place_t &p : Places(context->Parameter_Table))
		EXPECT_TRUE(names.insert(std::to_string(p.Page) + p.Field->Name).second) << p.Field->Name;
	EXPECT_EQ(names.count(std::to_string(ZEM_Page_CONFIG_CHANNELS) + "Channel32_Local_Port"), 1u);
	EXPECT_EQ(names.count(std::to_string(ZEM_Page_CONFIG_SWITCH_L2) + "Ethernet_Port4_VLAN_Allowed"), 1u);
	EXPECT_EQ(names.count(std::to_string(ZEM_Page_STATUS_SWITCH_L2) + "Port0_Name"), 1u);
}

} // namespace

// The parameter table as the six builders fill it: which slots, which groups in which order,
// the names the pages post back, the record member behind every field, and the time fields.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "web/page_context.h"
#include "web/parameter_builders.h"

namespace {

using Fields = std::vector<std::unique_ptr<ZEM_Parameter_Abstract_t>>;

// The appended groups in the builders' order: page, identifier range, groups.
struct Segment_t {
	int32_t Page;
	// Both are markers outside the range; the fields of a group are the identifiers strictly
	// between them.
	ZEM_Parameter First, Last;
	// True for a segment repeated for the five switch ports, false for one repeated per channel.
	bool Ports;
};

// The order has to match the order in which the builders append, because Places assigns
// identifiers purely by position. The two switch segments share one identifier range and differ by
// page.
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
	// Null when the list is shorter than the segments require, so callers check it before use.
	const ZEM_Parameter_Abstract_t *Field;
	int32_t Page;
	ZEM_Parameter Id;
	// Counts from 0 for channels and ports, while the channel numbers in field names count from 1.
	int Index;
	bool Port;
};

// Recomputes where each appended field should stand without asking the field itself. With 32
// channels the first segment has 11 fields per group, so position 270 is the first field of
// channel 1 and 281 the first of channel 2.
std::vector<Place_t> Places(const ZEM_Parameter_Table_t &table)
{
	std::vector<Place_t> places;
	// Appended groups begin directly behind the fixed slots.
	std::size_t at = ZEM_Parameter_Slots;
	// Segment, then group, then identifier: a whole group of one channel or port is contiguous,
	// and a segment ends before the next begins.
	for (const Segment_t &s : Segments)
		for (int g = 0; g < (s.Ports ? 5 : table.Channels); ++g)
			for (int id = s.First + 1; id < s.Last; ++id, ++at)
				places.push_back({at < table.Parameter_List.size() ? table.Parameter_List[at].get() : nullptr,
						  s.Page, static_cast<ZEM_Parameter>(id), g, s.Ports});
	// Catches a list that is too long as well as one that is too short. It is an expectation and
	// not an assertion, because an assertion cannot return from a function with a result.
	EXPECT_EQ(at, table.Parameter_List.size());
	return places;
}

// The form decoder's reading of a posted name.
struct Decoded_t {
	ZEM_Parameter Parameter;
	// -1 means that the name carries no channel or no port.
	int Channel = -1, Port = -1;
};

// Takes the number out of a group field's name, then looks up the remaining base name.
// Channel12_Local_Port becomes Channel_Local_Port with channel index 11, and Ethernet_Port4_VID
// becomes Ethernet_Port_VID with port 4.
Decoded_t Decode(const std::string &name)
{
	if (name.size() > 7 && name.starts_with("Channel")) {
		const long n = std::strtol(name.c_str() + 7, nullptr, 10);
		// Position 7 is the first digit, so the rest starts at 8 for one digit and at 9 for two.
		// This covers numbers up to 99; the tests go up to 32.
		const std::string base = "Channel" + name.substr(n < 10 ? 8 : 9);
		// Names count channels from 1, indices from 0.
		return {ZEM_Parameter_From_Name(base.c_str()), static_cast<int>(n - 1)};
	}
	if (name.size() >= 14 && name.starts_with("Ethernet_Port")) {
		const std::string base = "Ethernet_Port" + name.substr(14);
		// A single digit at position 13 is the port, used as it stands since ports count from 0.
		return {ZEM_Parameter_From_Name(base.c_str()), -1, name[13] - '0'};
	}
	return {ZEM_Parameter_From_Name(name.c_str())};
}

// Tells input fields from display cells and buttons by their CSS class. The fixed timeslots 0 and
// 16 have the display class and so count as not editable.
bool Editable(const ZEM_Parameter_Abstract_t &field)
{
	return field.Class != "parameter_value" && field.Class != "parameter_submit";
}

TEST(Parameter_Builders, Slots_And_Group_Counts)
{
	std::set<int> filled;
	// The expected set of filled slots. An identifier missing from it, such as 0 or 57, must have
	// a null slot, so a new slot field has to be added here too.
	for (int id = 1; id <= 56; ++id)
		filled.insert(id);
	for (int id : {168, 169, 182, 183, 184, 185, 186, 187, 188})
		filled.insert(id);
	for (int id = 208; id <= 219; ++id)
		filled.insert(id);
	// The sizes follow from 270 slots, 124 fields per channel (11 + 21 + 35 + 17 + 13 + 27 over
	// the six channel pages) and 40 port fields (two pages, five ports, four fields). For 4
	// channels: 270 + 496 + 40 = 806.
	for (const auto &[channels, size] : std::vector<std::pair<int, std::size_t>>{{1, 434}, {4, 806}, {32, 4278}}) {
		SCOPED_TRACE(channels);
		const auto context = ZEM_Web_Page_Context_Make(channels);
		const Fields &list = context->Parameter_Table.Parameter_List;
		ASSERT_EQ(list.size(), size);
		for (int id = 0; id < ZEM_Parameter_Slots; ++id)
			EXPECT_EQ(list[id] != nullptr, filled.count(id) == 1) << id;
		// Pins the first appended position to a literal number, independent of the slot constant
		// that Places uses.
		EXPECT_EQ(list[270]->Name, "Channel1_Index");
		for (const Place_t &p : Places(context->Parameter_Table)) {
			// Ends the test at a null field, since the next line dereferences it.
			ASSERT_NE(p.Field, nullptr);
			EXPECT_EQ(p.Field->Page, p.Page) << p.Field->Name;
		}
	}
}

// A wrong suffix would come back from the page as an unknown field, so every editable name must
// decode to its own identifier and channel or port.
TEST(Parameter_Builders, Editable_Names_Decode_To_Their_Own_Field)
{
	// One channel gives one-digit numbers alone; 32 also covers the two-digit ones, which Decode
	// cuts differently.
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
			// Compares the index of the field's own kind.
			EXPECT_EQ(p.Port ? d.Port : d.Channel, p.Index) << p.Field->Name;
			++checked;
		}
		// Per channel, 10 is the 11 configuration fields less the index, 18 the 21 event fields
		// less the index and two buttons, and 30 the 35 interval fields less the index, two
		// buttons and two fixed timeslots. Each port adds 3 on the configuration page. Status
		// pages add nothing. With 32 channels that makes 57 + 1856 + 15 = 1928, so a field that
		// loses its input class is noticed.
		EXPECT_EQ(checked, 57 + channels * (10 + 18 + 30) + 5 * 3);
	}
	const auto context = ZEM_Web_Page_Context_Make(32);
	const Fields &list = context->Parameter_Table.Parameter_List;
	// Status fields drop the State_ prefix of their identifiers, so their names cannot be derived
	// from the identifier.
	EXPECT_EQ(list[ZEM_Parameter_State_Device_IP]->Name, "Device_IP");
	EXPECT_EQ(list[ZEM_Parameter_State_Ethernet_VLAN_Allowed]->Name, "VLAN_Allowed");
	EXPECT_EQ(list[ZEM_Parameter_Device_Description]->Title, "Hostname");
	std::set<std::string> names;
	// Names have to be unique within a page but may recur on another, as Channel1_Buffer_Size
	// does; the page number in front keeps those apart. A failed insert reveals a duplicate.
	for (const Place_t &p : Places(context->Parameter_Table))
		EXPECT_TRUE(names.insert(std::to_string(p.Page) + p.Field->Name).second) << p.Field->Name;
	EXPECT_EQ(names.count(std::to_string(ZEM_Page_CONFIG_CHANNELS) + "Channel32_Local_Port"), 1u);
	EXPECT_EQ(names.count(std::to_string(ZEM_Page_CONFIG_SWITCH_L2) + "Ethernet_Port4_VLAN_Allowed"), 1u);
	// Port fields of the status page begin with Port, those of the configuration page with
	// Ethernet_Port.
	EXPECT_EQ(names.count(std::to_string(ZEM_Page_STATUS_SWITCH_L2) + "Port0_Name"), 1u);
}

using Context_t = ZEM_Web_Page_Context_t;
using Member_t = std::function<const void *(Context_t &, int)>;

// The member a field must show, for the group index (channel or port) i.
struct Binding_t {
	ZEM_Parameter Id;
	// Returns the address and not the value, worked out at call time for the context passed in.
	Member_t Member;
};

// Builds one binding from an identifier without its prefix and an expression over c and i. The
// cast to void avoids an unused parameter warning where the expression has no index.
#define AT(id, expr) {ZEM_Parameter_##id, [](Context_t &c, int i) -> const void * { (void)i; return &(expr); }}
// Index cells and action buttons have no record member of their own; they are bound to the table's
// channel numbers.
#define NUMBER(id) AT(id, c.Parameter_Table.Channel_Numbers[i])
// Usable just where the identifier and the record member have the same name.
#define CONFIG(id) AT(id, c.Config->Config.Common.id)
#define CHANNEL(id, member) AT(id, c.Config->Config.Channels[i].member)
#define STATE(id, member) AT(id, c.State->State.Common.member)
#define STATE_CHANNEL(id, member) AT(id, c.State->State.Channels[i].member)
// The E1 block holds two halves of 32 entries here, so channel index 0 reads entry 32 and index 31
// reads entry 63. The half does not depend on the number of channels.
#define FAR_END(id, member) AT(id, c.E1_Channels[32 + i].member)
#define MONITOR(id, member) AT(id, c.Monitor_Counts[i].member)
#define PACKETS(id, member) AT(id, c.Packet_Statistics[i].member)

// The expected member for the slots and the channel groups. Slot entries ignore the index. The
// port groups are left out, because one identifier would need two different members there.
std::vector<Binding_t> Bindings()
{
	std::vector<Binding_t> b = {
		CONFIG(Device_Description), CONFIG(Device_IP), CONFIG(Device_Mask), CONFIG(Device_Gateway),
		CONFIG(Device_Gateway_Force), CONFIG(Device_MAC), CONFIG(Device_MAC_Force),
		AT(Config_Device_Time, c.Parameter_Table.Config_Time_Text), CONFIG(FTP_Server_Enable),
		CONFIG(Telnet_Server_Enable), CONFIG(SSH_Enable), CONFIG(VLAN_Enable), CONFIG(Control_VLAN_ID),
		CONFIG(Control_VLAN_IP), CONFIG(Control_VLAN_IP_Force), CONFIG(Control_VLAN_Mask),
		CONFIG(Control_VLAN_Mask_Force), CONFIG(Control_VLAN_Gateway), CONFIG(Control_VLAN_Gateway_Force),
		CONFIG(Control_VLAN_MAC), CONFIG(Control_VLAN_MAC_Force), CONFIG(TDM_VLAN_ID), CONFIG(TDM_VLAN_IP),
		CONFIG(TDM_VLAN_IP_Force), CONFIG(TDM_VLAN_Mask), CONFIG(TDM_VLAN_Mask_Force), CONFIG(TDM_VLAN_Gateway),
		CONFIG(TDM_VLAN_Gateway_Force), CONFIG(TDM_VLAN_MAC), CONFIG(TDM_VLAN_MAC_Force), CONFIG(TDM_VLAN_QOS),
		CONFIG(SNMP_Enable), CONFIG(SNMP_Version), CONFIG(SNMP_Read_Community), CONFIG(SNMP_Write_Community),
		CONFIG(SNMP_Trap_Enable), CONFIG(SNMP_Trap_Version), CONFIG(SNMP_Trap_Community),
		CONFIG(SNMP_Trap_Destination_IP), CONFIG(SNMP_Trap_Destination_Port), CONFIG(SNMP_Trap_Inform_Mode_Enable),
		CONFIG(SNMP_Trap_Inform_Timeout), CONFIG(SNMP_Trap_Inform_Retry_Times), CONFIG(SYSLOG_Enable),
		CONFIG(SYSLOG_Local_Port), CONFIG(SYSLOG_Remote_IP), CONFIG(SYSLOG_Remote_Port), CONFIG(NTP_Enable),
		CONFIG(NTP_Remote_Server), CONFIG(NTP_Time_Zone), CONFIG(NTP_Force_Update_Time),
		CONFIG(SW_Eth_Event_Link_Up_Enable), CONFIG(SW_Eth_Event_Link_Down_Enable), CONFIG(Code_Error_Count_Level),
		CONFIG(Slip_Error_Count_Level), CONFIG(DSCP),
		AT(Ethernet_VLAN_Allowed, c.Parameter_Table.Ethernet_VLAN_Allowed),
		AT(State_Ethernet_VLAN_Allowed, c.Parameter_Table.State_Ethernet_VLAN_Allowed),
		AT(State_Device_Time, c.Parameter_Table.State_Time_Text),
		AT(State_Device_Uptime, c.Parameter_Table.State_Uptime_Text),
		STATE(State_Device_IP, Device_IP), STATE(State_Device_Mask, Device_Mask),
		STATE(State_Device_Gateway, Device_Gateway), STATE(State_Device_MAC, Device_MAC), STATE(State_DSCP, DSCP),
		STATE(State_VLAN_Enable, VLAN_Enable), STATE(State_Control_VLAN_ID, Control_VLAN_ID),
		STATE(State_Control_VLAN_IP, Control_VLAN_IP), STATE(State_Control_VLAN_Mask, Control_VLAN_Mask),
		STATE(State_Control_VLAN_Gateway, Control_VLAN_Gateway), STATE(State_Control_VLAN_MAC, Control_VLAN_MAC),
		STATE(State_TDM_VLAN_ID, TDM_VLAN_ID), STATE(State_TDM_VLAN_IP, TDM_VLAN_IP),
		STATE(State_TDM_VLAN_Mask, TDM_VLAN_Mask), STATE(State_TDM_VLAN_Gateway, TDM_VLAN_Gateway),
		STATE(State_TDM_VLAN_MAC, TDM_VLAN_MAC), STATE(State_TDM_VLAN_QOS, TDM_VLAN_QOS),
		// configuration channel table
		NUMBER(Channel_Index), CHANNEL(Channel_Description, Channel_Description), CHANNEL(Channel_Master, Master),
		CHANNEL(Channel_Enabled, Enable), CHANNEL(Channel_Local_Port, Local_Port),
		CHANNEL(Channel_Remote_IP, Remote_IP), CHANNEL(Channel_Remote_Port, Remote_Port),
		CHANNEL(Channel_Mode, Mode_E0), CHANNEL(Channel_Reset_Mode, Reset_Mode),
		CHANNEL(Channel_Buffer_Size, E1_Buf_Size), CHANNEL(Channel_Loopback, Loopback),
		NUMBER(Channel_Event_Index), CHANNEL(Channel_Event_Link_UP_Enable, Event_Link_UP_Enable),
		CHANNEL(Channel_Event_Link_DOWN_Enable, Event_Link_DOWN_Enable),
		CHANNEL(Channel_Event_LOS_UP_Enable, Event_LOS_UP_Enable),
		CHANNEL(Channel_Event_LOS_DOWN_Enable, Event_LOS_DOWN_Enable),
		CHANNEL(Channel_Event_AIS_UP_Enable, Event_AIS_UP_Enable),
		CHANNEL(Channel_Event_AIS_DOWN_Enable, Event_AIS_DOWN_Enable),
		CHANNEL(Channel_Event_LOF_UP_Enable, Event_LOF_UP_Enable),
		CHANNEL(Channel_Event_LOF_DOWN_Enable, Event_LOF_DOWN_Enable),
		CHANNEL(Channel_Event_LOMF_UP_Enable, Event_LOMF_UP_Enable),
		CHANNEL(Channel_Event_LOMF_DOWN_Enable, Event_LOMF_DOWN_Enable),
		CHANNEL(Channel_Event_RAI_UP_Enable, Event_RAI_UP_Enable),
		CHANNEL(Channel_Event_RAI_DOWN_Enable, Event_RAI_DOWN_Enable),
		CHANNEL(Channel_Event_MRAI_UP_Enable, Event_MRAI_UP_Enable),
		CHANNEL(Channel_Event_MRAI_DOWN_Enable, Event_MRAI_DOWN_Enable),
		CHANNEL(Channel_Event_10E3_UP_Enable, Event_10E3_UP_Enable),
		CHANNEL(Channel_Event_10E3_DOWN_Enable, Event_10E3_DOWN_Enable),
		CHANNEL(Channel_Event_Code_Error_Count_Level_Enable, Event_Code_Error_Count_Level_Enable),
		CHANNEL(Channel_Event_Slip_Error_Count_Level_Enable, Event_Slip_Error_Count_Level_Enable),
		NUMBER(Channel_Events_Enable_All), NUMBER(Channel_Events_Disable_All), NUMBER(Channel_Intervals_Index),
		NUMBER(Channel_Intervals_Enable_All), NUMBER(Channel_Intervals_Disable_All),
		// status channel table
		NUMBER(State_Channel_Index), STATE_CHANNEL(State_Channel_Description, Channel_Description),
		STATE_CHANNEL(State_Channel_Master, Master), STATE_CHANNEL(State_Channel_Enabled, Enable),
		STATE_CHANNEL(State_Channel_Local_Port, Local_Port), STATE_CHANNEL(State_Channel_Link, Link_Status),
		STATE_CHANNEL(State_Channel_Remote_IP, Remote_IP), STATE_CHANNEL(State_Channel_Remote_Port, Remote_Port),
		STATE_CHANNEL(State_Channel_Mode, Mode_E0), STATE_CHANNEL(State_Channel_Reset_Mode, Reset_Mode),
		STATE_CHANNEL(State_Channel_Buffer_Size, E1_Buf_Size), STATE_CHANNEL(State_Channel_LOS, Error_LOS),
		STATE_CHANNEL(State_Channel_AIS, Error_AIS), STATE_CHANNEL(State_Channel_Loopback, Loopback),
		FAR_END(State_Channel_R_LOS, Remote_Service_Data.LOS), FAR_END(State_Channel_R_AIS, Remote_Service_Data.AIS),
		FAR_END(State_Channel_R_Loopback, Remote_Service_Data.Loopback_Mode),
		// packet statistics
		NUMBER(State_Packet_Statistics_Channel_Index),
		AT(State_Packet_Statistics_Send_Pps, c.Statistics->Channels[i].send_pps),
		AT(State_Packet_Statistics_Recv_Pps, c.Statistics->Channels[i].recv_pps),
		PACKETS(State_Packet_Statistics_OutOfSeq_Count, OutOfSeq_Count),
		PACKETS(State_Packet_Statistics_Request_In_Count, Retransmit_Request_In_Count),
		PACKETS(State_Packet_Statistics_Request_Out_Count, Retransmit_Request_Out_Count),
		PACKETS(State_Packet_Statistics_Response_In_Count, Retransmit_Response_In_Count),
		PACKETS(State_Packet_Statistics_Response_Out_Count, Retransmit_Response_Out_Count),
		PACKETS(State_Packet_Statistics_Err_Count, Retransmit_Err_Count),
		MONITOR(State_Packet_Statistics_Bad_IP_Count, Bad_IP_Count), MONITOR(State_Packet_Statistics_Bad_IP, Bad_IP),
		MONITOR(State_Packet_Statistics_Bad_IP_Addr, Bad_IP_Addr), NUMBER(State_Packet_Statistics_Clear),
		// E1 errors
		NUMBER(State_Error_Channel_Index), FAR_END(State_Error_Link, Link),
		FAR_END(State_Error_NoLink_Count, Error_NoLink_Count), FAR_END(State_Error_LOS, Service_Data.LOS),
		FAR_END(State_Error_LOS_Count, Error_LOS_Count), FAR_END(State_Error_AIS, Service_Data.AIS),
		FAR_END(State_Error_AIS_Count, Error_AIS_Count), STATE_CHANNEL(State_Error_LOF, Error_LOF),
		MONITOR(State_Error_LOF_Count, LOF_Count), STATE_CHANNEL(State_Error_LOMF, Error_LOMF),
		MONITOR(State_Error_LOMF_Count, LOMF_Count), STATE_CHANNEL(State_Error_RAI, Error_RAI),
		MONITOR(State_Error_RAI_Count, RAI_Count), STATE_CHANNEL(State_Error_MRAI, Error_MRAI),
		MONITOR(State_Error_MRAI_Count, MRAI_Count), STATE_CHANNEL(State_Error_10E3, Error_10E3),
		MONITOR(State_Error_10E3_Count, E_10E3_Count), FAR_END(State_Error_EO, Error_Overrun),
		FAR_END(State_Error_EO_Count, Error_Overrun_Count), FAR_END(State_Error_EU, Error_Underrun),
		FAR_END(State_Error_EU_Count, Error_Underrun_Count), AT(State_Error_EWR_Count, c.E1_Channels[i].Error_Altera_WR_Count),
		FAR_END(State_Error_Buf_Max, Service_Data_Buf_Data_Len_Max),
		FAR_END(State_Error_Buf_Min, Service_Data_Buf_Data_Len_Min),
		STATE_CHANNEL(State_Error_Code_Count, Code_Error_Count), STATE_CHANNEL(State_Error_Slip_Count, Slip_Error_Count),
		NUMBER(State_Error_Clear),
	};
	// The 32 timeslots of a channel share one word in Intervals, so each gets the same address and
	// the lambda needs no n. Telling them apart is left to the bit check in the binding test. The
	// sum relies on consecutive identifiers.
	for (int n = 0; n < 32; ++n)
		b.push_back({static_cast<ZEM_Parameter>(ZEM_Parameter_Channel_Interval_00 + n),
			     [](Context_t &c, int i) -> const void * { return &c.Config->Ex.Intervals[i]; }});
	return b;
}

// The port groups share their identifiers; the page tells the two apart.
std::vector<Binding_t> Port_Bindings(bool status)
{
	// The status page shows what was read from the switch, the configuration page what is set in
	// the running config. The port names are common to both.
	if (status)
		return {AT(Ethernet_Port_Index, c.Parameter_Table.Port_Names[i]),
			AT(Ethernet_Port_Type, c.Switch.Switch_State_Get()->Port[i].Dot1Q_Mode),
			AT(Ethernet_Port_VID, c.Switch.Switch_State_Get()->Port[i].VID),
			AT(Ethernet_Port_VLAN_Allowed, c.Switch.Switch_State_Get()->Port_Text[i])};
	return {AT(Ethernet_Port_Index, c.Parameter_Table.Port_Names[i]),
		AT(Ethernet_Port_Type, c.Switch.Switch_Running_Config_Get()->Port[i].Dot1Q_Mode),
		AT(Ethernet_Port_VID, c.Switch.Switch_Running_Config_Get()->Port[i].VID),
		AT(Ethernet_Port_VLAN_Allowed, c.Switch.Switch_Running_Config_Get()->VLAN_Port_List[i])};
}

const void *Bound(const ZEM_Parameter_Abstract_t &field)
{
	// The mode field is compared through Value_E0, the pointer that corresponds to Mode_E0 in the
	// bindings.
	if (const auto *mode = dynamic_cast<const ZEM_Parameter_E1_Mode_t *>(&field))
		return mode->Value_E0;
	return field.Value;
}

// Returns null for an identifier without a binding. The pointer leads into the given vector, which
// must outlive its use.
const Member_t *Find(const std::vector<Binding_t> &bindings, ZEM_Parameter id)
{
	for (const Binding_t &b : bindings)
		if (b.Id == id)
			return &b.Member;
	return nullptr;
}

// Every field points at its own member: the channel's, the port's, and for the far-end values
// entry 32 + c - 1 of the E1 block.
TEST(Parameter_Builders, Every_Field_Binds_Its_Own_Member)
{
	// The full 32 channels, so that indices up to 31 are checked.
	const auto context = ZEM_Web_Page_Context_Make(32);
	const std::vector<Binding_t> bindings = Bindings();
	const Fields &list = context->Parameter_Table.Parameter_List;
	for (int id = 0; id < ZEM_Parameter_Slots; ++id)
		if (list[id]) {
			const Member_t *member = Find(bindings, static_cast<ZEM_Parameter>(id));
			// A slot field added without a binding stops the test here, before the null pointer is
			// used.
			ASSERT_NE(member, nullptr) << id;
			// Compares addresses: most members may hold equal values, so equal values would not
			// prove the right member.
			EXPECT_EQ(Bound(*list[id]), (*member)(*context, 0)) << list[id]->Name;
		}
	const std::vector<Binding_t> config_ports = Port_Bindings(false), status_ports = Port_Bindings(true);
	for (const Place_t &p : Places(context->Parameter_Table)) {
		const Member_t *member =
			Find(p.Port ? (p.Page == ZEM_Page_STATUS_SWITCH_L2 ? status_ports : config_ports) : bindings, p.Id);
		ASSERT_NE(member, nullptr) << p.Field->Name;
		EXPECT_EQ(Bound(*p.Field), (*member)(*context, p.Index)) << p.Field->Name;
		// Timeslots 1 to 15 and 17 to 31 share their channel's word, so the address check above
		// cannot tell them apart; the bit has to equal the timeslot number.
		if (p.Id > ZEM_Parameter_Channel_Interval_00 && p.Id <= ZEM_Parameter_Channel_Interval_31 &&
		    p.Id != ZEM_Parameter_Channel_Interval_16) {
			const auto *slot = dynamic_cast<const ZEM_Parameter_BOOL_BIT_Checked_t *>(p.Field);
			ASSERT_NE(slot, nullptr) << p.Field->Name;
			EXPECT_EQ(slot->Bit, p.Id - ZEM_Parameter_Channel_Interval_00);
		}
	}
}

// Finds a field by page and name. The page is needed because names such as Channel1_Buffer_Size
// occur on more than one.
const ZEM_Parameter_Abstract_t &Named(const Context_t &c, int32_t page, const std::string &name)
{
	for (const auto &field : c.Parameter_Table.Parameter_List)
		if (field && field->Page == page && field->Name == name)
			return *field;
	// Reports the missing field without leaving the function, which must still return a reference.
	// The static empty field lets the caller go on to its own comparison.
	ADD_FAILURE() << name;
	static const ZEM_Parameter_STR_t none(nullptr, 0, "", "", 0, 0);
	return none;
}

// Wide members read with their own width: the low byte of a 32-bit flag, 16-bit counters and
// VIDs whole and without their neighbours.
TEST(Parameter_Builders, Values_Read_With_The_Members_Width)
{
	const auto c = ZEM_Web_Page_Context_Make(32);
	// The low byte of 256 is 0, so the flag reads as no although the whole member is not zero.
	c->Config->Config.Common.SNMP_Enable = 256;
	c->Config->Config.Common.SNMP_Trap_Enable = 1;
	c->Monitor_Counts[31].Bad_IP = 0x100;
	c->Monitor_Counts[0].Bad_IP = 1;
	// This and the next value lie above 32767, so reading them as signed 16-bit numbers would show
	// negative counts.
	c->State->State.Channels[31].Code_Error_Count = 65535;
	c->State->State.Channels[31].Slip_Error_Count = 40000;
	// The low byte of 0x1FF is 255, and that is what the cell shows.
	c->Config->Config.Channels[0].Reset_Mode = 0x1FF;
	SW_Config_Port_Struct_t &port = c->Switch.Switch_Running_Config_Get()->Port[4];
	port.VID = 4095;
	// Fills the bytes next to the VID, so a read wider than 16 bits would give something other
	// than 4095.
	port.Pad_VID[0] = port.Pad_VID[1] = 0x7F;
	SW_Port_State_Struct_t &read = c->Switch.Switch_State_Get()->Port[0];
	read.VID = 4095;
	read.Pad_VID[0] = read.Pad_VID[1] = 0x7F;
	const struct {
		int32_t Page;
		const char *Name, *Text;
	} cases[] = {
		{ZEM_Page_CONFIG_SNMP, "SNMP_Enable", "no"},
		{ZEM_Page_CONFIG_SNMP, "SNMP_Trap_Enable", "yes"},
		{ZEM_Page_STATUS_PACKET_STATISTICS, "Channel32_Bad_IP", "no"},
		{ZEM_Page_STATUS_PACKET_STATISTICS, "Channel1_Bad_IP", "yes"},
		{ZEM_Page_STATUS_ERRORS, "Channel32_Code_Error_Count", "65535"},
		{ZEM_Page_STATUS_ERRORS, "Channel32_Slip_Error_Count", "40000"},
		{ZEM_Page_CONFIG_CHANNELS, "Channel1_Reset_Mode", "255"},
		{ZEM_Page_CONFIG_SWITCH_L2, "Ethernet_Port4_VID", "4095"},
		{ZEM_Page_STATUS_SWITCH_L2, "Port0_VID", "4095"},
		{ZEM_Page_CONFIG_CHANNELS, "Channel32_Index", "32"},
	};
	for (const auto &k : cases)
		EXPECT_EQ(Named(*c, k.Page, k.Name).Value_Str_Get(), k.Text) << k.Name;
}

// One field per kind, as the page shows it: title and name differ, buttons carry their action
// name and handler, timeslots 0 and 16 are fixed.
TEST(Parameter_Builders, Cells_Of_Each_Kind)
{
	// Twelve channels give two-digit numbers, which the names, titles and button handlers have to
	// repeat correctly.
	const auto c = ZEM_Web_Page_Context_Make(12);
	c->Config->Config.Channels[11].Local_Port = 20011;
	// Bits 0, 1 and 16 are set. Timeslot 1 therefore shows as checked with value 1, and timeslot 2
	// as unchecked with value 0.
	c->Config->Ex.Intervals[11] = 0x00010003u;
	const struct {
		int32_t Page;
		const char *Name;
		// Passed as both arguments of HTML_Input_Get: 1 gives a whole row with a title, 0 the bare
		// cell.
		int Row_And_Title;
		const char *Cell;
	} cases[] = {
		{ZEM_Page_CONFIG_CHANNELS, "Channel12_Local_Port", 1,
		 "<tr><td class='parameter_title'>Channel12_Local Port:</td><td><input class='parameter_input_int' "
		 "id='Channel12_Local_Port' name='Channel12_Local_Port' value='20011' maxlength='5'/></td></tr>"},
		{ZEM_Page_CONFIG_CHANNELS, "Channel12_Index", 0,
		 "<td class='parameter_value' id='Channel12_Index' name='Channel12_Index' maxlength='3'>12</td>"},
		{ZEM_Page_CONFIG_EVENTS, "Submit_Config_Channel12_Events_Enable_All", 0,
		 "<td><input class='parameter_submit' id='Submit_Config_Channel12_Events_Enable_All' "
		 "name='Submit_Config_Channel12_Events_Enable_All' type='submit' value='Enable' maxlength='8' "
		 "onclick='Config_Table_Events_Enable_All(12);'/></td>"},
		{ZEM_Page_CONFIG_INTERVALS, "Submit_Config_Channel2_Intervals_Disable_All", 0,
		 "<td><input class='parameter_submit' id='Submit_Config_Channel2_Intervals_Disable_All' "
		 "name='Submit_Config_Channel2_Intervals_Disable_All' type='submit' value='Disable' maxlength='8' "
		 "onclick='Config_Table_Intervals_Disable_All(2);'/></td>"},
		{ZEM_Page_STATUS_PACKET_STATISTICS, "Submit_Channel12_Statistics_Clear", 0,
		 "<td><input class='parameter_submit' id='Submit_Channel12_Statistics_Clear' "
		 "name='Submit_Channel12_Statistics_Clear' type='submit' value='Clear' maxlength='8' "
		 "onclick='Table_Packet_Statistics_Clear(12);'/></td>"},
		{ZEM_Page_STATUS_ERRORS, "Submit_Channel3_Errors_Clear", 1,
		 "<tr><td class='parameter_submit'>Clear:</td><td><input class='parameter_submit' "
		 "id='Submit_Channel3_Errors_Clear' name='Submit_Channel3_Errors_Clear' type='submit' value='Clear' "
		 "maxlength='8' onclick='Table_Errors_Clear(3);'/></td></tr>"},
		{ZEM_Page_CONFIG_INTERVALS, "Channel12_Interval_00", 0,
		 "<td><input type='checkbox' class='parameter_value' id='Channel12_Interval_00' name='Channel12_Interval_00' "
		 "checked='true' disabled='true'/></td>"},
		{ZEM_Page_CONFIG_INTERVALS, "Channel12_Interval_01", 0,
		 "<td><input type='checkbox' class='parameter_input_bool_checked' id='Channel12_Interval_01' "
		 "name='Channel12_Interval_01' value='1' checked='true'/></td>"},
		{ZEM_Page_CONFIG_INTERVALS, "Channel12_Interval_02", 0,
		 "<td><input type='checkbox' class='parameter_input_bool_checked' id='Channel12_Interval_02' "
		 "name='Channel12_Interval_02' value='0'/></td>"},
		{ZEM_Page_CONFIG_INTERVALS, "Channel12_Interval_16", 0,
		 "<td><input type='checkbox' class='parameter_value' id='Channel12_Interval_16' name='Channel12_Interval_16' "
		 "checked='true' disabled='true'/></td>"},
		{ZEM_Page_CONFIG_CHANNELS, "Channel12_Master", 0,
		 "<td><select class='parameter_input_bool' id='Channel12_Master' name='Channel12_Master' maxlength='3'>"
		 "<option value='0' selected='' defaultselected='true'>S</option><option value='1'>M</option></select></td>"},
		{ZEM_Page_STATUS_SWITCH_L2_COMMON, "VLAN_Allowed", 1,
		 "<tr><td class='parameter_title'>Allowed Access VLANs:</td><td class='parameter_value' id='VLAN_Allowed' "
		 "name='VLAN_Allowed' maxlength='100'>n/a</td></tr>"},
	};
	// Set after the fields were built but before they are rendered, which works because they read
	// the member through a pointer. The value 0 selects option S.
	c->Config->Config.Channels[11].Master = 0;
	// The last case shows n/a because no VLAN text update has run on this context.
	for (const auto &k : cases)
		EXPECT_EQ(Named(*c, k.Page, k.Name).HTML_Input_Get(k.Row_And_Title, k.Row_And_Title), k.Cell) << k.Name;
	const ZEM_Parameter_Abstract_t &slot0 = Named(*c, ZEM_Page_CONFIG_INTERVALS, "Channel1_Interval_00");
	EXPECT_EQ(slot0.Value_Str_Get(), ""); // no texts for the fixed timeslots
	EXPECT_EQ(slot0.Title, "Channel1_Interval_00");
}

// The status port list shows its whole text; 20 is the cell's attribute only.
TEST(Parameter_Builders, Status_Port_List_Is_Not_Cut)
{
	const auto c = ZEM_Web_Page_Context_Make(1);
	// 31 characters, clearly longer than the 20 in the cell's maxlength attribute.
	const std::string list = "1-10,12,14,16,18,20,22,24,26,28";
	std::snprintf(c->Switch.Switch_State_Get()->Port_Text[2], 100, "%s", list.c_str());
	const ZEM_Parameter_Abstract_t &cell = Named(*c, ZEM_Page_STATUS_SWITCH_L2, "Port2_VLAN_Allowed");
	EXPECT_EQ(cell.HTML_Input_Get(0, 0), "<td class='parameter_value' id='Port2_VLAN_Allowed' name='Port2_VLAN_Allowed' "
					     "maxlength='20'>" + list + "</td>");
	EXPECT_EQ(Named(*c, ZEM_Page_CONFIG_SWITCH_L2, "Ethernet_Port2_VLAN_Allowed").Max_Length, 100);
	// The same field name has a limit of its own on each page: 6 on the configuration page, 5 on
	// the status page.
	EXPECT_EQ(Named(*c, ZEM_Page_CONFIG_CHANNELS, "Channel1_Buffer_Size").Max_Length, 6);
	EXPECT_EQ(Named(*c, ZEM_Page_STATUS_CHANNELS, "Channel1_Buffer_Size").Max_Length, 5);
}

class Device_Time : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char *tz = std::getenv("TZ");
		// Copied into a string, because the pointer from getenv may become invalid once setenv
		// changes the variable.
		Old_TZ = tz ? tz : "";
		// Keeps an unset variable apart from an empty one, so that TearDown can restore either
		// state.
		Had_TZ = tz != nullptr;
		setenv("TZ", "XYZ-9:30", 1); // far from UTC: a local breakdown would show it
		// Makes the C library take over the changed TZ; TearDown calls it again for the same
		// reason.
		tzset();
		// The clock reads Now and Up through this fixture, so a test moves time by assigning to
		// them. The previous clock is kept for TearDown.
		Previous = Web_Clock_Set({[this] { return Now; }, [this] { return Up; }});
	}
	void TearDown() override
	{
		// Must happen before the fixture is destroyed, since the installed functions hold its this
		// pointer.
		Web_Clock_Set(Previous);
		if (Had_TZ)
			setenv("TZ", Old_TZ.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}

	int64_t Now = 1700000000; // 2023-11-14 22:13:20 UTC
	// One day, one hour, one minute and one second: 86400 + 3600 + 60 + 1.
	int64_t Up = 90061;
	Web_Clock_t Previous;
	std::string Old_TZ;
	bool Had_TZ = false;
};

TEST_F(Device_Time, Zone_Is_Added_Once_And_Updates_Repoint_The_Same_Slots)
{
	// No builder has filled this table, so the first update has to create the time fields itself.
	ZEM_Parameter_Table_t table(1);
	// One table goes through the three zones in turn, so hours left over from an earlier update
	// would show. Zone 14 moves 22:13:20 to 12:13:20 on the next day, and -12 moves it back to
	// 10:13:20 on the same day.
	for (const auto &[zone, text] : std::vector<std::pair<int, std::string>>{
		     {0, "2023-11-14 22:13:20"}, {14, "2023-11-15 12:13:20"}, {-12, "2023-11-14 10:13:20"}}) {
		table.Time_Zone = zone;
		Config_Device_Time_Update(table);
		State_Device_Time_Update(table);
		EXPECT_EQ(table.Parameter_List[ZEM_Parameter_Config_Device_Time]->Value_Str_Get(), text) << zone;
		EXPECT_EQ(table.Parameter_List[ZEM_Parameter_State_Device_Time]->Value_Str_Get(), text) << zone;
	}
	EXPECT_EQ(table.Parameter_List[ZEM_Parameter_State_Device_Uptime]->Value_Str_Get(), "01:01:01:01");
	// The addresses are kept to prove that later updates refill the same field objects.
	const ZEM_Parameter_Abstract_t *config_time = table.Parameter_List[ZEM_Parameter_Config_Device_Time].get();
	const ZEM_Parameter_Abstract_t *uptime = table.Parameter_List[ZEM_Parameter_State_Device_Uptime].get();
	// 61 seconds later the time in zone -12, still set from the loop, is 10:14:21.
	Now += 61;
	// Three days and 59 seconds, which leaves zeros for hours and minutes.
	Up = 3 * 86400 + 59;
	Config_Device_Time_Update(table);
	State_Device_Time_Update(table);
	// Updating again adds nothing: the list still consists of the 270 slots.
	EXPECT_EQ(table.Parameter_List.size(), 270u);
	EXPECT_EQ(table.Parameter_List[ZEM_Parameter_Config_Device_Time].get(), config_time);
	EXPECT_EQ(table.Parameter_List[ZEM_Parameter_State_Device_Uptime].get(), uptime);
	// Read through the pointer taken before the update, so the old object must show the new text.
	EXPECT_EQ(config_time->Value_Str_Get(), "2023-11-14 10:14:21");
	EXPECT_EQ(uptime->Value_Str_Get(), "03:00:00:59");
	const ZEM_Parameter_Abstract_t &status_time = *table.Parameter_List[ZEM_Parameter_State_Device_Time];
	EXPECT_EQ(status_time.HTML_Input_Get(1, 1), "<tr><td class='parameter_title'>Time:</td><td class='parameter_value' "
						    "id='Time' name='Time' maxlength='100'>2023-11-14 10:14:21</td></tr>");
	EXPECT_EQ(config_time->Name, "Config_Device_Time");
	EXPECT_EQ(config_time->Page, ZEM_Page_CONFIG_TIME);
}

// The board's 32-bit processor: the device time past 2038 and the zone's hours added across it.
TEST_F(Device_Time, Times_Past_2038_Are_Shown_As_They_Are)
{
	ZEM_Parameter_Table_t table(1);
	// 2147483647 is the largest signed 32-bit number. With zone 1 the added 3600 seconds go beyond
	// it and must give 04:14:07 instead of wrapping. The last time is noon UTC on 1 July 2040,
	// already beyond that range, and zone -12 brings it to midnight.
	for (const auto &[now, zone, text] : std::vector<std::tuple<int64_t, int, std::string>>{
		     {2147483647, 0, "2038-01-19 03:14:07"},
		     {2147483647, 1, "2038-01-19 04:14:07"},
		     {2224756800, -12, "2040-07-01 00:00:00"}}) {
		Now = now;
		table.Time_Zone = zone;
		Config_Device_Time_Update(table);
		State_Device_Time_Update(table);
		EXPECT_EQ(table.Parameter_List[ZEM_Parameter_Config_Device_Time]->Value_Str_Get(), text) << now;
		EXPECT_EQ(table.Parameter_List[ZEM_Parameter_State_Device_Time]->Value_Str_Get(), text) << now;
	}
}

} // namespace

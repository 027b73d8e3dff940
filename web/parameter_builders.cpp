// The configuration pages' fields: the device's settings in their own slots, then one group per
// channel for the channel, event and timeslot tables.

#include "web/parameter_builders.h"

#include <algorithm>

#include "web/parameter_builders_rows.h"

namespace {

// Fills a row's Source, Offset and Size from one member name, so the row follows the member when
// the struct is rearranged.
#define CM(member) Field_Source::Config_Common, ZEM_FIELD_MEMBER(ZEM_Config_Common_Struct_t, member)
// The offset is within one channel's block; the group index picks the block later.
#define CC(member) Field_Source::Config_Channel, ZEM_FIELD_MEMBER(ZEM_Config_Channel_Struct_t, member)
// A device setting named like its member and its identifier.
#define SETTING(id, kind, title, max) {ZEM_Parameter_##id, Field_Kind::kind, title, nullptr, CM(id), max}
// The null name makes Field_Rows_Place use the identifier's short name. The member has to be 1 or
// 4 bytes wide, as Field_Make refuses a BOOL row of another size.
#define SWITCH(id, title) {ZEM_Parameter_##id, Field_Kind::BOOL, title, nullptr, CM(id), 3, "yes", "no"}

// Each row goes to the slot of its identifier, so moving a row here does not move its field to
// another slot.
constexpr Field_Row_t Common_Rows[] = {
	SETTING(Device_Description, STR, "Hostname", 20),
	SETTING(Device_IP, IP, "Device IP", 15),
	SETTING(Device_Mask, IP, "Device Mask", 15),
	SETTING(Device_Gateway, IP, "Device Gateway", 15),
	SWITCH(Device_Gateway_Force, "Device Gateway Force"),
	{ZEM_Parameter_Device_MAC, Field_Kind::MAC, "Device Alt MAC", nullptr, CM(Device_MAC), 17},
	SWITCH(Device_MAC_Force, "Device Alt MAC Force"),
	SWITCH(FTP_Server_Enable, "FTP Server"),
	SWITCH(Telnet_Server_Enable, "Telnet Server"),
	SWITCH(SSH_Enable, "SSH"),
	SETTING(DSCP, BYTE, "DSCP", 3),
};

constexpr Field_Row_t Common_Tail_Rows[] = {
	SWITCH(SW_Eth_Event_Link_Up_Enable, "Switch Ethernet Event: Link Up Enable"),
	SWITCH(SW_Eth_Event_Link_Down_Enable, "Switch Ethernet Event: Link Down Enable"),
	SETTING(Code_Error_Count_Level, INT, "Code Error Count Level", 5),
	SETTING(Slip_Error_Count_Level, INT, "Slip Error Count Level", 5),
};

// The kind has to suit the member's width: IP needs 4 bytes, MAC 6, INT 2 or 4. A mismatch still
// compiles and ends the program when the fields are built.
constexpr Field_Row_t VLAN_Rows[] = {
	SWITCH(VLAN_Enable, "VLAN"),
	SETTING(Control_VLAN_ID, INT, "Control VLAN ID", 5),
	SETTING(Control_VLAN_IP, IP, "Control VLAN IP", 15),
	SWITCH(Control_VLAN_IP_Force, "Control VLAN IP Force"),
	SETTING(Control_VLAN_Mask, IP, "Control VLAN Mask", 15),
	SWITCH(Control_VLAN_Mask_Force, "Control VLAN Mask Force"),
	SETTING(Control_VLAN_Gateway, IP, "Control VLAN Gateway", 15),
	SWITCH(Control_VLAN_Gateway_Force, "Control VLAN Gateway Force"),
	SETTING(Control_VLAN_MAC, MAC, "Control VLAN MAC", 17),
	SWITCH(Control_VLAN_MAC_Force, "Control VLAN MAC Force"),
	SETTING(TDM_VLAN_ID, INT, "TDM VLAN ID", 5),
	SETTING(TDM_VLAN_IP, IP, "TDM VLAN IP", 15),
	SWITCH(TDM_VLAN_IP_Force, "TDM VLAN IP Force"),
	SETTING(TDM_VLAN_Mask, IP, "TDM VLAN Mask", 15),
	SWITCH(TDM_VLAN_Mask_Force, "TDM VLAN Mask Force"),
	SETTING(TDM_VLAN_Gateway, IP, "TDM VLAN Gateway", 15),
	SWITCH(TDM_VLAN_Gateway_Force, "TDM VLAN Gateway Force"),
	SETTING(TDM_VLAN_MAC, MAC, "TDM VLAN MAC", 17),
	SWITCH(TDM_VLAN_MAC_Force, "TDM VLAN MAC Force"),
	SETTING(TDM_VLAN_QOS, INT, "TDM VLAN QOS", 5),
};

// For STR rows the member's sizeof is handed to the field as its buffer size, separately from the
// 20 at the end, so these members have to be char arrays and not pointers.
constexpr Field_Row_t SNMP_Rows[] = {
	SWITCH(SNMP_Enable, "SNMP"),
	SETTING(SNMP_Version, INT, "SNMP Version", 5),
	SETTING(SNMP_Read_Community, STR, "SNMP Read Community", 20),
	SETTING(SNMP_Write_Community, STR, "SNMP Write Community", 20),
	SWITCH(SNMP_Trap_Enable, "SNMP Trap"),
	SETTING(SNMP_Trap_Version, INT, "SNMP Trap Version", 5),
	SETTING(SNMP_Trap_Community, STR, "SNMP Trap Community", 20),
	SETTING(SNMP_Trap_Destination_IP, IP, "SNMP Trap Destination IP", 15),
	SETTING(SNMP_Trap_Destination_Port, INT, "SNMP Trap Destination Port", 5),
	SWITCH(SNMP_Trap_Inform_Mode_Enable, "SNMP Trap Inform Mode"),
	SETTING(SNMP_Trap_Inform_Timeout, INT, "SNMP Trap Inform Timeout", 5),
	SETTING(SNMP_Trap_Inform_Retry_Times, INT, "SNMP Trap Inform Retry Times", 5),
};

// A new setting needs an identifier spelled like its member, since SETTING and SWITCH paste one
// name into both.
constexpr Field_Row_t Syslog_Rows[] = {
	SWITCH(SYSLOG_Enable, "SYSLOG"),
	SETTING(SYSLOG_Local_Port, INT, "SYSLOG Local Port", 5),
	SETTING(SYSLOG_Remote_IP, IP, "SYSLOG Remote IP", 15),
	SETTING(SYSLOG_Remote_Port, INT, "SYSLOG Remote Port", 5),
};

constexpr Field_Row_t NTP_Rows[] = {
	SWITCH(NTP_Enable, "NTP"),
	SETTING(NTP_Remote_Server, STR, "NTP Remote Server", 20),
	SETTING(NTP_Time_Zone, INT, "NTP Time Zone", 5),
	SETTING(NTP_Force_Update_Time, INT, "NTP Force Update Time", 5),
};

// One pass over these rows makes one table row for a channel, in this order; Local_Port of the
// first channel is named Channel1_Local_Port. The 11 rows match the titles 58 to 68 in the page
// tables, so a new row needs an identifier and a wider title range there as well.
constexpr Field_Row_t Channel_Rows[] = {
	{ZEM_Parameter_Channel_Index, Field_Kind::State_BYTE, "Index", "Index", ZEM_FIELD_NUMBER, 3},
	{ZEM_Parameter_Channel_Description, Field_Kind::STR, "Description", "Description", CC(Channel_Description), 20},
	{ZEM_Parameter_Channel_Master, Field_Kind::BOOL, "Master", "Master", CC(Master), 3, "M", "S"},
	{ZEM_Parameter_Channel_Enabled, Field_Kind::BOOL, "Enabled", "Enabled", CC(Enable), 3, "yes", "no"},
	{ZEM_Parameter_Channel_Local_Port, Field_Kind::INT, "Local Port", "Local_Port", CC(Local_Port), 5},
	{ZEM_Parameter_Channel_Remote_IP, Field_Kind::IP, "Remote IP", "Remote_IP", CC(Remote_IP), 15},
	{ZEM_Parameter_Channel_Remote_Port, Field_Kind::INT, "Remote Port", "Remote_Port", CC(Remote_Port), 5},
	{ZEM_Parameter_Channel_Mode, Field_Kind::E1_Mode, "Mode", "Mode", CC(Mode_E0), 15},
	{ZEM_Parameter_Channel_Reset_Mode, Field_Kind::BYTE, "Reset Mode", "Reset_Mode", CC(Reset_Mode), 3},
	{ZEM_Parameter_Channel_Buffer_Size, Field_Kind::INT, "Buffer Size", "Buffer_Size", CC(E1_Buf_Size), 6},
	{ZEM_Parameter_Channel_Loopback, Field_Kind::Loopback, "Loopback", "Loopback", CC(Loopback), 15},
};
// The two markers lie outside the range, so 11 rows need LAST to be FIRST + 12. A missing, doubled
// or swapped row stops the build instead of shifting the columns.
static_assert(Field_Rows_Cover(Channel_Rows, ZEM_Parameter_Channel_Parameter_FIRST, ZEM_Parameter_Channel_Parameter_LAST));

// The mode field takes the three mode bytes from Mode_E0 on.
static_assert(offsetof(ZEM_Config_Channel_Struct_t, Mode_OMC) == offsetof(ZEM_Config_Channel_Struct_t, Mode_E0) + 2 &&
	      offsetof(ZEM_Config_Channel_Struct_t, Mode_AMI) == offsetof(ZEM_Config_Channel_Struct_t, Mode_E0) + 1);

// The member name also serves as identifier suffix, title and field name, so renaming the member
// renames the form field, for example Channel1_Event_LOS_UP_Enable. BOOL_Checked accepts only
// 1-byte members.
#define EVENT(member) \
	{ZEM_Parameter_Channel_##member, Field_Kind::BOOL_Checked, #member, #member, CC(member), 3, "yes", "no"}
// For the first channel, Events_Enable_All gives the name Submit_Config_Channel1_Events_Enable_All
// and the call Config_Table_Events_Enable_All(1). The action has to be a string literal because it
// is joined to its neighbours at compile time. The 0 holds the place of Bit, as the initialisers
// are positional.
#define CONFIG_BUTTON(id, title, action)                                                                    \
	{ZEM_Parameter_##id, Field_Kind::Button_Submit, title, action, ZEM_FIELD_NUMBER, 8, "", "", 0, \
	 "Submit_Config_", "Config_Table_" action "("}

// An index, 18 event switches and 2 buttons make 21 fields, the length of the title range 108 to
// 128.
constexpr Field_Row_t Event_Rows[] = {
	{ZEM_Parameter_Channel_Event_Index, Field_Kind::State_BYTE, "Index", "Index", ZEM_FIELD_NUMBER, 3},
	EVENT(Event_Link_UP_Enable), EVENT(Event_Link_DOWN_Enable),
	EVENT(Event_LOS_UP_Enable), EVENT(Event_LOS_DOWN_Enable),
	EVENT(Event_AIS_UP_Enable), EVENT(Event_AIS_DOWN_Enable),
	EVENT(Event_LOF_UP_Enable), EVENT(Event_LOF_DOWN_Enable),
	EVENT(Event_LOMF_UP_Enable), EVENT(Event_LOMF_DOWN_Enable),
	EVENT(Event_RAI_UP_Enable), EVENT(Event_RAI_DOWN_Enable),
	EVENT(Event_MRAI_UP_Enable), EVENT(Event_MRAI_DOWN_Enable),
	EVENT(Event_10E3_UP_Enable), EVENT(Event_10E3_DOWN_Enable),
	EVENT(Event_Code_Error_Count_Level_Enable), EVENT(Event_Slip_Error_Count_Level_Enable),
	CONFIG_BUTTON(Channel_Events_Enable_All, "Enable", "Events_Enable_All"),
	CONFIG_BUTTON(Channel_Events_Disable_All, "Disable", "Events_Disable_All"),
};
static_assert(Field_Rows_Cover(Event_Rows, ZEM_Parameter_Channel_Event_Parameter_FIRST,
			       ZEM_Parameter_Channel_Event_Parameter_LAST));

// Timeslots 0 and 16 carry framing and signalling: always on, shown but not editable.
#define SLOT(nn, bit)                                                                                    \
	{ZEM_Parameter_Channel_Interval_##nn, Field_Kind::BOOL_BIT_Checked, "Interval_" #nn, "Interval_" #nn, \
	 Field_Source::Config_Intervals, 0, 4, 1, "yes", "no", bit}
// The timeslots of a channel share one 32-bit word, hence offset 0 and size 4 throughout. No bit
// is given because Field_Make passes none to this class.
#define FIXED_SLOT(nn)                                                                                           \
	{ZEM_Parameter_Channel_Interval_##nn, Field_Kind::State_BOOL_BIT_Checked, "Interval_" #nn, "Interval_" #nn, \
	 Field_Source::Config_Intervals, 0, 4, 3}

// The bit is a separate argument because 08 and 09 are not valid integer literals, while the
// identifiers need the two-digit form. Index, 32 timeslots and 2 buttons make 35 fields, matching
// the titles 71 to 105.
constexpr Field_Row_t Interval_Rows[] = {
	{ZEM_Parameter_Channel_Intervals_Index, Field_Kind::State_BYTE, "Index", "Index", ZEM_FIELD_NUMBER, 3},
	FIXED_SLOT(00), SLOT(01, 1), SLOT(02, 2), SLOT(03, 3), SLOT(04, 4), SLOT(05, 5), SLOT(06, 6), SLOT(07, 7),
	SLOT(08, 8), SLOT(09, 9), SLOT(10, 10), SLOT(11, 11), SLOT(12, 12), SLOT(13, 13), SLOT(14, 14),
	SLOT(15, 15), FIXED_SLOT(16), SLOT(17, 17), SLOT(18, 18), SLOT(19, 19), SLOT(20, 20), SLOT(21, 21),
	SLOT(22, 22), SLOT(23, 23), SLOT(24, 24), SLOT(25, 25), SLOT(26, 26), SLOT(27, 27), SLOT(28, 28),
	SLOT(29, 29), SLOT(30, 30), SLOT(31, 31),
	CONFIG_BUTTON(Channel_Intervals_Enable_All, "Enable", "Intervals_Enable_All"),
	CONFIG_BUTTON(Channel_Intervals_Disable_All, "Disable", "Intervals_Disable_All"),
};
static_assert(Field_Rows_Cover(Interval_Rows, ZEM_Parameter_Channel_Intervals_Parameter_FIRST,
			       ZEM_Parameter_Channel_Intervals_Parameter_LAST));

} // namespace

int Parameter_Table_Channels(const ZEM_Parameter_Table_t &table)
{
	// The result bounds the index into the per-channel blocks: -1 gives no groups, and a count
	// above ZEM_CHANNELS_MAX gives just that many.
	return std::clamp(table.Channels, 0, ZEM_CHANNELS_MAX);
}

// The fields point into config and the table's own buffers, so config has to outlive them and stay
// at the same address.
void Parameters_Config_Create(ZEM_Parameter_Table_t &table, ZEM_Config_Record_t &config)
{
	Config_Device_Time_Update(table);
	// Only the configuration block is set; the state, statistics and switch pointers stay null, so
	// rows placed here cannot use those sources.
	const Field_Sources_t sources{.Table = table, .Config = &config};
	Field_Rows_Place(Common_Rows, sources, ZEM_Page_CONFIG_COMMON);
	Field_Rows_Place(VLAN_Rows, sources, ZEM_Page_CONFIG_VLAN);
	Field_Rows_Place(SNMP_Rows, sources, ZEM_Page_CONFIG_SNMP);
	Field_Rows_Place(Syslog_Rows, sources, ZEM_Page_CONFIG_SYSLOG);
	Field_Rows_Place(NTP_Rows, sources, ZEM_Page_CONFIG_NTP);
	Field_Rows_Place(Common_Tail_Rows, sources, ZEM_Page_CONFIG_COMMON);
	const int channels = Parameter_Table_Channels(table);
	// The base of 1 turns index 0 into Channel1_, in line with the index + 1 that buttons pass to
	// their handlers. Each call finishes one page's groups before the next page begins, which
	// keeps a channel's fields adjacent for the table renderer.
	Field_Groups_Append(Channel_Rows, sources, ZEM_Page_CONFIG_CHANNELS, "Channel%d_", channels, 1);
	Field_Groups_Append(Event_Rows, sources, ZEM_Page_CONFIG_EVENTS, "Channel%d_", channels, 1);
	Field_Groups_Append(Interval_Rows, sources, ZEM_Page_CONFIG_INTERVALS, "Channel%d_", channels, 1);
}

/*
 * Turns three lists into enums and matching text arrays by expanding each list several times with
 * a different macro as its argument. One expansion yields the enum values, another the names in
 * the same order, so text n belongs to value n, counted from 0. A small struct hands each array to
 * Enum_Text_t, which gives the lookups between value and text. The parameter list carries a title
 * as a second field, which the enum and name expansions drop. Assertions after the enums pin
 * chosen positions, so inserting or removing an entry stops the build until the numbers are looked
 * at again.
 */
#pragma once
// The web program's vocabulary: the page template's keywords, the pages, and the form fields
// (whose values index the parameter table's fixed slots and name the posted fields), each on
// the project's enum template from one list.

#include <cstdint>
#include <string_view>

#include "common/enum_text.h"

// One line per value, in value order: the only place that pairs a value with its name.
#define ZEM_HTML_KEYWORD_LIST(X) \
	X(NO) X(table) X(zem_table_name) X(zem_name) \
	X(CONFIG_COMMON_TR) X(CONFIG_VLAN_TR) X(CONFIG_SNMP_TR) X(CONFIG_EVENTS_TR) \
	X(CONFIG_SYSLOG_TR) X(CONFIG_NTP_TR) X(CONFIG_CHANNEL_INTERVALS_TR) X(CONFIG_TIME_TR) \
	X(STATUS_COMMON_TR) X(STATUS_CHANNELS_TR) X(STATUS_PACKET_STATISTICS_TR) X(STATUS_ERRORS_TR) \
	X(STATUS_VLAN_TR) X(STATUS_SYSLOG_TR) X(SWITCH_CONFIG_COMMON_TR) X(SWITCH_STATUS_COMMON_TR) \
	X(SWITCH_STATUS_PORTS_TR) X(DEBUG_CONTENT) X(CONFIG_CHANNELS_TR) X(PARAMETER_INDEX) \
	X(PARAMETER_TITLE) X(PARAMETER_VALUE) X(PARAMETER_NAME) X(PARAMETER_ID) \
	X(HOST_TR) X(LAST) X(UNDEFINED)

// Values follow from position: NO is 0, CONFIG_COMMON 1, USERS 31, VERSION 32. A page inserted
// after USERS would move VERSION to 33 and fail the assertion below. The list is one logical line,
// so a backslash must be the last character of each line but the final one, and a // comment
// inside would swallow the rest of the list.
#define ZEM_PAGE_LIST(X) \
	X(NO) X(CONFIG_COMMON) X(CONFIG_VLAN) X(CONFIG_SNMP) \
	X(CONFIG_EVENTS) X(CONFIG_SYSLOG) X(CONFIG_NTP) X(CONFIG_CHANNELS) \
	X(CONFIG_INTERVALS) X(CONFIG_TIME) X(CONFIG_SWITCH_L2) X(CONFIG_SWITCH_L2_COMMON) \
	X(STATUS_COMMON) X(STATUS_CHANNELS) X(STATUS_PACKET_STATISTICS) X(STATUS_ERRORS) \
	X(STATUS_VLAN) X(STATUS_SYSLOG) X(STATUS_SWITCH_L2) X(STATUS_SWITCH_L2_COMMON) \
	X(SWITCH_CONFIG_COMMON) X(SWITCH_CONFIG_PORTS) X(SWITCH_CONFIG_VTU) X(SWITCH_CONFIG_QOS) \
	X(SWITCH_CONFIG_COS) X(SWITCH_STATUS_COMMON) X(SWITCH_STATUS_PORTS) X(SWITCH_STATUS_VTU) \
	X(SWITCH_STATUS_QOS) X(SWITCH_STATUS_COS) X(MONITOR) X(USERS) \
	X(VERSION) X(LAST) X(UNDEFINED)

// The form fields with their column titles (empty for fields outside the tables).
#define ZEM_PARAMETER_LIST(X) \
	X(NO, "") X(Device_Description, "") X(Device_IP, "") \
	X(Device_Mask, "") X(Device_Gateway, "") X(Device_Gateway_Force, "") \
	X(Device_MAC, "") X(Device_MAC_Force, "") X(Config_Device_Time, "") \
	X(FTP_Server_Enable, "") X(Telnet_Server_Enable, "") X(SSH_Enable, "") \
	X(VLAN_Enable, "") X(Control_VLAN_ID, "") X(Control_VLAN_IP, "") \
	X(Control_VLAN_IP_Force, "") X(Control_VLAN_Mask, "") X(Control_VLAN_Mask_Force, "") \
	X(Control_VLAN_Gateway, "") X(Control_VLAN_Gateway_Force, "") X(Control_VLAN_MAC, "") \
	X(Control_VLAN_MAC_Force, "") X(TDM_VLAN_ID, "") X(TDM_VLAN_IP, "") \
	X(TDM_VLAN_IP_Force, "") X(TDM_VLAN_Mask, "") X(TDM_VLAN_Mask_Force, "") \
	X(TDM_VLAN_Gateway, "") X(TDM_VLAN_Gateway_Force, "") X(TDM_VLAN_MAC, "") \
	X(TDM_VLAN_MAC_Force, "") X(TDM_VLAN_QOS, "") X(SNMP_Enable, "") \
	X(SNMP_Version, "") X(SNMP_Read_Community, "") X(SNMP_Write_Community, "") \
	X(SNMP_Trap_Enable, "") X(SNMP_Trap_Version, "") X(SNMP_Trap_Community, "") \
	X(SNMP_Trap_Destination_IP, "") X(SNMP_Trap_Destination_Port, "") X(SNMP_Trap_Inform_Mode_Enable, "") \
	X(SNMP_Trap_Inform_Timeout, "") X(SNMP_Trap_Inform_Retry_Times, "") X(SYSLOG_Enable, "") \
	X(SYSLOG_Local_Port, "") X(SYSLOG_Remote_IP, "") X(SYSLOG_Remote_Port, "") \
	X(NTP_Enable, "") X(NTP_Remote_Server, "") X(NTP_Time_Zone, "") \
	X(NTP_Force_Update_Time, "") X(SW_Eth_Event_Link_Up_Enable, "") X(SW_Eth_Event_Link_Down_Enable, "") \
	X(Code_Error_Count_Level, "") X(Slip_Error_Count_Level, "") X(DSCP, "") \
	X(Channel_Parameter_FIRST, "") X(Channel_Index, "Ch") X(Channel_Description, "Description") \
	X(Channel_Master, "M/S") X(Channel_Enabled, "En") X(Channel_Local_Port, "LocPort") \
	X(Channel_Remote_IP, "Remote IP") X(Channel_Remote_Port, "RemPort") X(Channel_Mode, "Mode") \
	X(Channel_Reset_Mode, "RM") X(Channel_Buffer_Size, "BUF") X(Channel_Loopback, "Loopback") \
	X(Channel_Parameter_LAST, "") X(Channel_Intervals_Parameter_FIRST, "") X(Channel_Intervals_Index, "Ch") \
	X(Channel_Interval_00, "00") X(Channel_Interval_01, "01") X(Channel_Interval_02, "02") \
	X(Channel_Interval_03, "03") X(Channel_Interval_04, "04") X(Channel_Interval_05, "05") \
	X(Channel_Interval_06, "06") X(Channel_Interval_07, "07") X(Channel_Interval_08, "08") \
	X(Channel_Interval_09, "09") X(Channel_Interval_10, "10") X(Channel_Interval_11, "11") \
	X(Channel_Interval_12, "12") X(Channel_Interval_13, "13") X(Channel_Interval_14, "14") \
	X(Channel_Interval_15, "15") X(Channel_Interval_16, "16") X(Channel_Interval_17, "17") \
	X(Channel_Interval_18, "18") X(Channel_Interval_19, "19") X(Channel_Interval_20, "20") \
	X(Channel_Interval_21, "21") X(Channel_Interval_22, "22") X(Channel_Interval_23, "23") \
	X(Channel_Interval_24, "24") X(Channel_Interval_25, "25") X(Channel_Interval_26, "26") \
	X(Channel_Interval_27, "27") X(Channel_Interval_28, "28") X(Channel_Interval_29, "29") \
	X(Channel_Interval_30, "30") X(Channel_Interval_31, "31") X(Channel_Intervals_Enable_All, "") \
	X(Channel_Intervals_Disable_All, "") X(Channel_Intervals_Parameter_LAST, "") X(Channel_Event_Parameter_FIRST, "") \
	X(Channel_Event_Index, "") X(Channel_Event_Link_UP_Enable, "Link UP") X(Channel_Event_Link_DOWN_Enable, "Link DOWN") \
	X(Channel_Event_LOS_UP_Enable, "LOS UP") X(Channel_Event_LOS_DOWN_Enable, "LOS DOWN") X(Channel_Event_AIS_UP_Enable, "AIS UP") \
	X(Channel_Event_AIS_DOWN_Enable, "AIS DOWN") X(Channel_Event_LOF_UP_Enable, "LOF UP") X(Channel_Event_LOF_DOWN_Enable, "LOF DOWN") \
	X(Channel_Event_LOMF_UP_Enable, "LOMF UP") X(Channel_Event_LOMF_DOWN_Enable, "LOMF DOWN") X(Channel_Event_RAI_UP_Enable, "RAI UP") \
	X(Channel_Event_RAI_DOWN_Enable, "RAI DOWN") X(Channel_Event_MRAI_UP_Enable, "MRAI UP") X(Channel_Event_MRAI_DOWN_Enable, "MRAI DOWN") \
	X(Channel_Event_10E3_UP_Enable, "10E3 UP") X(Channel_Event_10E3_DOWN_Enable, "10E3 DOWN") X(Channel_Event_Code_Error_Count_Level_Enable, "Code") \
	X(Channel_Event_Slip_Error_Count_Level_Enable, "Slip") X(Channel_Events_Enable_All, "") X(Channel_Events_Disable_All, "") \
	X(Channel_Event_Parameter_LAST, "") X(Channel1, "") X(Channel2, "") \
	X(Channel3, "") X(Channel4, "") X(Channel5, "") \
	X(Channel6, "") X(Channel7, "") X(Channel8, "") \
	X(Channel9, "") X(Channel10, "") X(Channel11, "") \
	X(Channel12, "") X(Channel13, "") X(Channel14, "") \
	X(Channel15, "") X(Channel16, "") X(Channel17, "") \
	X(Channel18, "") X(Channel19, "") X(Channel20, "") \
	X(Channel21, "") X(Channel22, "") X(Channel23, "") \
	X(Channel24, "") X(Channel25, "") X(Channel26, "") \
	X(Channel27, "") X(Channel28, "") X(Channel29, "") \
	X(Channel30, "") X(Channel31, "") X(Channel32, "") \
	X(Channel_Index_LAST, "") X(Ethernet_Port1, "") X(Ethernet_Port2, "") \
	X(Ethernet_Port3, "") X(Ethernet_Port4, "") X(Ethernet_Port_Index_LAST, "") \
	X(Ethernet_VLAN_Allowed, "") X(State_Ethernet_VLAN_Allowed, "Allowed Access VLANs") X(Ethernet_Port_Full_Index0, "") \
	X(Ethernet_Port_Full_Index1, "") X(Ethernet_Port_Full_Index2, "") X(Ethernet_Port_Full_Index3, "") \
	X(Ethernet_Port_Full_Index4, "") X(Ethernet_Port_Full_Index_LAST, "") X(Ethernet_Port_Parameter_FIRST, "") \
	X(Ethernet_Port_Index, "Port") X(Ethernet_Port_Type, "Type") X(Ethernet_Port_VID, "VID") \
	X(Ethernet_Port_VLAN_Allowed, "Allowed VLANs") X(Ethernet_Port_Parameter_LAST, "") X(State_Device_Time, "") \
	X(State_Device_Uptime, "") X(State_Device_IP, "") X(State_Device_Mask, "") \
	X(State_Device_Gateway, "") X(State_Device_MAC, "") X(State_DSCP, "") \
	X(State_Channel_Parameter_FIRST, "") X(State_Channel_Index, "Ch") X(State_Channel_Description, "Description") \
	X(State_Channel_Master, "M/S") X(State_Channel_Enabled, "En") X(State_Channel_Local_Port, "LocPort") \
	X(State_Channel_Link, "Link") X(State_Channel_Remote_IP, "Remote IP") X(State_Channel_Remote_Port, "RemPort") \
	X(State_Channel_Mode, "Mode") X(State_Channel_Reset_Mode, "RM") X(State_Channel_Buffer_Size, "BUF") \
	X(State_Channel_LOS, "LOS") X(State_Channel_AIS, "AIS") X(State_Channel_Loopback, "Loopback") \
	X(State_Channel_R_LOS, "R_LOS") X(State_Channel_R_AIS, "R_AIS") X(State_Channel_R_Loopback, "R_Loopback") \
	X(State_Channel_Parameter_LAST, "") X(State_VLAN_Enable, "") X(State_Control_VLAN_ID, "") \
	X(State_Control_VLAN_IP, "") X(State_Control_VLAN_Mask, "") X(State_Control_VLAN_Gateway, "") \
	X(State_Control_VLAN_MAC, "") X(State_TDM_VLAN_ID, "") X(State_TDM_VLAN_IP, "") \
	X(State_TDM_VLAN_Mask, "") X(State_TDM_VLAN_Gateway, "") X(State_TDM_VLAN_MAC, "") \
	X(State_TDM_VLAN_QOS, "") X(State_Error_FIRST, "") X(State_Error_Channel_Index, "Ch") \
	X(State_Error_Link, "Link") X(State_Error_NoLink_Count, "NoLink Cnt") X(State_Error_LOS, "LOS") \
	X(State_Error_LOS_Count, "LOS Cnt") X(State_Error_AIS, "AIS") X(State_Error_AIS_Count, "AIS Cnt") \
	X(State_Error_LOF, "LOF") X(State_Error_LOF_Count, "LOF Cnt") X(State_Error_LOMF, "LOMF") \
	X(State_Error_LOMF_Count, "LOMF Cnt") X(State_Error_RAI, "RAI") X(State_Error_RAI_Count, "RAI Cnt") \
	X(State_Error_MRAI, "MRAI") X(State_Error_MRAI_Count, "MRAI Cnt") X(State_Error_10E3, "10E3") \
	X(State_Error_10E3_Count, "10E3 Cnt") X(State_Error_EO, "EO") X(State_Error_EO_Count, "EO Cnt") \
	X(State_Error_EU, "EU") X(State_Error_EU_Count, "EU Cnt") X(State_Error_EWR_Count, "EWR Cnt") \
	X(State_Error_Buf_Max, "Buf Max") X(State_Error_Buf_Min, "Buf Min") X(State_Error_Code_Count, "Code Cnt") \
	X(State_Error_Slip_Count, "Slip Cnt") X(State_Error_Clear, "") X(State_Error_LAST, "") \
	X(State_Packet_Statistics_FIRST, "") X(State_Packet_Statistics_Channel_Index, "") X(State_Packet_Statistics_Send_Pps, "Send Pps") \
	X(State_Packet_Statistics_Recv_Pps, "Recv Pps") X(State_Packet_Statistics_OutOfSeq_Count, "OutOfSeq") X(State_Packet_Statistics_Request_In_Count, "ReqIn") \
	X(State_Packet_Statistics_Request_Out_Count, "ReqOut") X(State_Packet_Statistics_Response_In_Count, "RespIn") X(State_Packet_Statistics_Response_Out_Count, "RespOut") \
	X(State_Packet_Statistics_Err_Count, "Err") X(State_Packet_Statistics_Bad_IP_Count, "Bad IP Cnt") X(State_Packet_Statistics_Bad_IP, "Bad IP") \
	X(State_Packet_Statistics_Bad_IP_Addr, "Bad IP Addr") X(State_Packet_Statistics_Clear, "") X(State_Packet_Statistics_LAST, "") \
	X(VTU_Index, "") X(VTU_VID, "VID") X(VTU_PRIO, "Prio") \
	X(VTU_DBNum, "DBNum") X(VTU_Parameter_LAST, "") X(LAST, "") \
	X(UNDEFINED, "")

// Pastes the family in front of the name, so ZEM_Page and NO give ZEM_Page_NO. The prefix is
// needed because these enums are unscoped and put their values into the surrounding scope, where
// NO, LAST and UNDEFINED from the three lists would collide. The comma belongs to the macro since
// the list entries have no separator; an enum and a braced list both accept the one left over at
// the end.
#define ZEM_WEB_ENUM_VALUE(family, name) family##_##name,
// Makes a string literal of the name exactly as spelled, case included: table gives "table". It
// takes one argument, so it fits the keyword and page lists but not the parameter list, whose
// entries have two.
#define ZEM_WEB_ENUM_NAME(name) #name,

// The fixed underlying type lets the enum hold any int32_t, so casting a number outside the list
// is defined and can still be range-checked afterwards.
enum ZEM_HTML_Keyword : int32_t {
// X is defined only for the expansion that follows and removed right after it, because the next
// definition differs, and redefining a live macro with another body is an error.
#define X(name) ZEM_WEB_ENUM_VALUE(ZEM_HTML_Keyword, name)
	// X without parentheses is passed on unexpanded; it takes effect once the list has put it in
	// front of an entry, as in X(table).
	ZEM_HTML_KEYWORD_LIST(X)
#undef X
};
// Serves as a type argument for Enum_Text_t. Its members are static constexpr, so they can be used
// at compile time, without an object.
struct ZEM_HTML_Keyword_Texts {
	static constexpr std::string_view Type = "ZEM_HTML_Keyword";
	// Comes from the same list as the enum, so the two cannot drift apart: zem_table_name is the
	// third entry, Names[2] is its text, and ZEM_HTML_Keyword_zem_table_name is 2.
	static constexpr std::string_view Names[] = {ZEM_HTML_KEYWORD_LIST(ZEM_WEB_ENUM_NAME)};
};
using ZEM_HTML_Keyword_Text = Enum_Text_t<ZEM_HTML_Keyword_Texts>;

// The numbers are independent of the keywords', even where names look alike: CONFIG_CHANNELS is 7
// here, while the keyword CONFIG_CHANNELS_TR is 22. Casting one enum to the other therefore does
// not convert between them.
enum ZEM_Page : int32_t {
#define X(name) ZEM_WEB_ENUM_VALUE(ZEM_Page, name)
	ZEM_PAGE_LIST(X)
#undef X
};
struct ZEM_Page_Texts {
	static constexpr std::string_view Type = "ZEM_Page";
	// Names[7] is "CONFIG_CHANNELS", the text without the ZEM_Page_ prefix that the enum value
	// carries.
	static constexpr std::string_view Names[] = {ZEM_PAGE_LIST(ZEM_WEB_ENUM_NAME)};
};
using ZEM_Page_Text = Enum_Text_t<ZEM_Page_Texts>;

// The FIRST and LAST markers take numbers of their own: the channel columns are 58 to 68, between
// the markers 57 and 69. Numbered runs are consecutive, so interval n is 72 + n and channel n is
// 129 + n, with intervals counted from 0 and channels from 1. Keep such runs unbroken and in
// order, because the values serve as slot indexes.
enum ZEM_Parameter : int32_t {
#define X(name, title) ZEM_WEB_ENUM_VALUE(ZEM_Parameter, name)
	// Only the name is used here: X(Channel_Index, "Ch") becomes ZEM_Parameter_Channel_Index with
	// the value 58.
	ZEM_PARAMETER_LIST(X)
#undef X
};
// These texts are also the names of the posted form fields, so renaming a list entry changes the
// text that ZEM_Parameter_From_Name accepts as well as the identifier in the code.
struct ZEM_Parameter_Texts {
	static constexpr std::string_view Type = "ZEM_Parameter";
// A version of X with two parameters, which keeps the name and drops the title, so the array has
// one text per entry, even where the title is empty.
#define X(name, title) #name,
	static constexpr std::string_view Names[] = {ZEM_PARAMETER_LIST(X)};
#undef X
};
using ZEM_Parameter_Text = Enum_Text_t<ZEM_Parameter_Texts>;

// UNDEFINED is the last entry, so the count is its value plus one: 30 + 1 = 31. Adding a keyword
// moves both numbers, and they have to be raised together.
static_assert(ZEM_HTML_Keyword_Text::Count == 31 && ZEM_HTML_Keyword_UNDEFINED == 30);
static_assert(ZEM_HTML_Keyword_HOST_TR == 28);
// VERSION, LAST and UNDEFINED end the list as 32, 33 and 34, which makes 35 entries counted from
// 0.
static_assert(ZEM_Page_Text::Count == 35 && ZEM_Page_UNDEFINED == 34 && ZEM_Page_VERSION == 32);
// LAST is 269 and UNDEFINED 270, the result for a name that is not found; with 0 included that
// makes 271. The title array is held to the same count in the source file.
static_assert(ZEM_Parameter_Text::Count == 271 && ZEM_Parameter_LAST == 269);
// The ends of two numbered runs: 72 + 31 = 103 and 129 + 32 = 161. An entry added before the
// intervals shifts both; one added between the runs shifts only the second.
static_assert(ZEM_Parameter_Channel_Interval_31 == 103 && ZEM_Parameter_Channel32 == 161);
// 168 follows the four ports, 163 to 166, and their end marker 167. 267 is the last entry with a
// title; the three after it are markers with empty titles.
static_assert(ZEM_Parameter_Ethernet_VLAN_Allowed == 168 && ZEM_Parameter_VTU_DBNum == 267);

// The short name ("Device_IP"); "UNDEFINED" for 271 and above (and below 0).
const char *ZEM_Parameter_Short_Name(int32_t value);
// The value whose short name is exactly the text (case-sensitive); 270 for null, empty or none.
ZEM_Parameter ZEM_Parameter_From_Name(const char *text);
// The column title of the channel, port and VTU tables; empty outside 58 to 267.
const char *ZEM_Parameter_Title(int32_t value);

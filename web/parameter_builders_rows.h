#pragma once
// The builders' field lists are data: one row per field, naming its class, its texts and the
// record member it shows (as a source block plus the member's offset and size). A group's rows
// must run through its page's identifier range in order, checked at compile time, because the
// channel-table renderer walks the appended fields by that range's length.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "web/page_context.h"

enum class Field_Kind : uint8_t {
	STR, State_STR, IP, State_IP, MAC, State_MAC, INT, State_INT, State_USHORT, BYTE, State_BYTE,
	BOOL, State_BOOL, BOOL_Checked, BOOL_BIT_Checked, State_BOOL_BIT_Checked, Loopback,
	State_Loopback, E1_Mode, State_E1_Mode, VLAN_Dot1Q_Mode, State_VLAN_Dot1Q_Mode, Button_Submit
};

// Where a member lives; per-channel and per-port sources take the group's index.
enum class Field_Source : uint8_t {
	Channel_Number, Config_Common, Config_Channel, Config_Intervals, State_Common, State_Channel,
	E1_Own, E1_Remote_Half, Packet_Statistics, Statistics, Monitor_Counts, Port_Name,
	SW_Config_Port, SW_Config_VLAN_List, SW_State_Port, SW_State_Port_Text, VLAN_Allowed_Text,
	State_VLAN_Allowed_Text, Config_Time_Text, State_Time_Text, State_Uptime_Text
};

struct Field_Row_t {
	ZEM_Parameter Id;
	Field_Kind Kind;
	const char *Title;  // a grouped field's title follows the group prefix
	const char *Name;   // a global field's name (null: the identifier's short name), or the suffix
	Field_Source Source;
	std::size_t Offset; // of the member in its source block
	std::size_t Size;   // of the member: picks the 8-, 16- or 32-bit reading
	int32_t Max;
	const char *Text_True = "";
	const char *Text_False = "";
	int Bit = 0;
	const char *Button_Head = ""; // a button's name: head + prefix + suffix
	const char *Onclick = "";     // a button's handler: onclick='<Onclick><channel>);'
};

// Offset and size of a member (a path such as Remote_Service_Data.LOS included).
#define ZEM_FIELD_MEMBER(type, member) offsetof(type, member), sizeof(std::declval<type &>().member)
#define ZEM_FIELD_NUMBER Field_Source::Channel_Number, 0, 1

// The record blocks the fields of one builder point into.
struct Field_Sources_t {
	ZEM_Parameter_Table_t &Table;
	ZEM_Config_Record_t *Config = nullptr;
	ZEM_State_Record_t *State = nullptr;
	KELTO_E1_Channel_t *E1_Channels = nullptr;
	int E1_Half = ZEM_CHANNELS_MAX;
	Drv_Packet_Statistics_t *Packet_Statistics = nullptr;
	ZEM_Statistic_Struct_t *Statistics = nullptr;
	ZEM_Monitor_Counts_t *Monitor_Counts = nullptr;
	SW_Config_Struct_t *SW_Config = nullptr;
	SW_State_Struct_t *SW_State = nullptr;
};

// True when the rows are exactly the identifiers strictly between first and last, in order.
constexpr bool Field_Rows_Cover(std::span<const Field_Row_t> rows, ZEM_Parameter first, ZEM_Parameter last)
{
	if (rows.size() != static_cast<std::size_t>(last - first - 1))
		return false;
	for (std::size_t k = 0; k < rows.size(); ++k)
		if (rows[k].Id != first + 1 + static_cast<int>(k))
			return false;
	return true;
}

// The channel count the builders make groups for (0 to 32).
int Parameter_Table_Channels(const ZEM_Parameter_Table_t &table);

std::unique_ptr<ZEM_Parameter_Abstract_t> Field_Make(const Field_Row_t &row, const Field_Sources_t &sources,
						     int index, std::string title, std::string name,
						     int32_t page);

// Global rows: each into its identifier's slot, in row order.
void Field_Rows_Place(std::span<const Field_Row_t> rows, const Field_Sources_t &sources, int32_t page);

// One group per index 0..count-1 with the prefix printf'd from index + number_base, appended.
void Field_Groups_Append(std::span<const Field_Row_t> rows, const Field_Sources_t &sources, int32_t page,
			 const char *prefix_format, int count, int number_base);

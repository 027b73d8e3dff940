/*
 * Turns the numeric codes of the switch settings into text and configuration keywords into codes.
 * Short and full names come from the per-family tables, while the display texts live in arrays
 * here that are indexed by the code. The display functions return a pointer to a constant text
 * through Lookup, and the _Text functions pass that pointer to Copy to fill a caller's buffer.
 */
#include "switch/switch_enums.h"

#include <cstring>
#include <iterator>

// Pastes the family name into two function names and a _Table type, so each use below needs a
// matching table type with Short_Name and Full_Name.
#define SW_ENUM_FUNCTIONS(family)                                                                 \
	const char *family##_Short_Name(uint32_t value) { return family##_Table::Short_Name(value); } \
	const char *family##_Full_Name(uint32_t value) { return family##_Table::Full_Name(value); }

SW_ENUM_FUNCTIONS(SW_Auto_Mode)
SW_ENUM_FUNCTIONS(SW_Dot1Q_Mode)
SW_ENUM_FUNCTIONS(SW_Egress_Mode)
SW_ENUM_FUNCTIONS(SW_Rate)
SW_ENUM_FUNCTIONS(SW_Max_Frame_Size)
SW_ENUM_FUNCTIONS(SW_Port_Type)
SW_ENUM_FUNCTIONS(SW_VLAN_Port_Type)
SW_ENUM_FUNCTIONS(SW_Config_Keyword)

SW_Config_Keyword SW_Config_Keyword_From_Name(const char *text)
{
	return static_cast<SW_Config_Keyword>(SW_Config_Keyword_Table::From_Text(text));
}

SW_Config_Keyword SW_Config_Keyword_From_Name(std::string_view text)
{
	return static_cast<SW_Config_Keyword>(SW_Config_Keyword_Table::From_Text(text));
}

namespace {

// The position is the mode number, so the order must not change: entry 7 is 1000Mbps half duplex,
// the same split that Speed_Of and Duplex_Of make.
constexpr const char *Auto_Mode_Long[] = {
	"Auto for both speed and duplex",
	"Auto for duplex only and speed 1000Mbps",
	"Auto for duplex only and speed 100Mbps",
	"Auto for duplex only and speed 10Mbps",
	"Auto for speed only and Full duplex",
	"Auto for speed only and Half duplex",
	"Speed 1000Mbps and Full duplex",
	"Speed 1000Mbps and Half duplex",
	"Speed 100Mbps and Full duplex",
	"Speed 100Mbps and Half duplex",
	"Speed 10Mbps and Full duplex",
	"Speed 10Mbps and Half duplex",
};
constexpr const char *Dot1Q_Mode_Texts[] = {"Disable", "Fallback", "Check", "Secure"};
constexpr const char *Egress_Mode_Texts[] = {"Unmodify egress", "Untagged egress", "Tagged egress",
					     "Add tag"};
// From index 1 on, each step doubles the rate: index 1 is 128K, index 4 is 1M and index 12 is
// 256M.
constexpr const char *Rate_Texts[] = {
	"Not limited",	"128K bits/sec", "256K bits/sec", "512K bits/sec", "1M bits/sec",
	"2M bits/sec",	"4M bits/sec",	 "8M bits/sec",	  "16M bits/sec",  "32M bits/sec",
	"64M bits/sec", "128M bits/sec", "256M bits/sec",
};
// The order follows SW_Member_Tag, where none is 1 and 0 means unmodified.
constexpr const char *Member_Tag_Texts[] = {"Unmodified", "None", "Untagged", "Tagged"};
constexpr const char *Port_Speed_Texts[] = {"10 Mbps", "100 Mbps", "1000 Mbps", "Unknown"};

template <std::size_t N>
const char *Lookup(const char *const (&table)[N], uint32_t value)
{
	// N is taken from the table itself, so the bound follows when a text is added. A negative
	// number passed in becomes a large unsigned one and gives null.
	return value < N ? table[value] : nullptr;
}

bool Copy(const char *text, char *buffer, std::size_t size)
{
	if (!text || !buffer)
		return false;
	const std::size_t n = std::strlen(text);
	// The size must leave room for the NUL: "Check" needs 6 bytes, and with 5 the result is false
	// and the buffer stays untouched.
	if (n >= size)
		return false;
	std::memcpy(buffer, text, n + 1);
	return true;
}

} // namespace

const char *SW_Auto_Mode_Long_Text(uint32_t value) { return Lookup(Auto_Mode_Long, value); }
const char *SW_Dot1Q_Mode_Display(uint32_t value) { return Lookup(Dot1Q_Mode_Texts, value); }
const char *SW_Egress_Mode_Display(uint32_t value) { return Lookup(Egress_Mode_Texts, value); }
const char *SW_Rate_Display(uint32_t value) { return Lookup(Rate_Texts, value); }
const char *SW_Member_Tag_Display(uint32_t value) { return Lookup(Member_Tag_Texts, value); }
const char *SW_Port_Speed_Display(uint32_t value)
{
	// Every speed the switch may report that is not one of the three is shown as not known.
	return Port_Speed_Texts[value < 3 ? value : 3];
}

bool SW_Auto_Mode_Text(uint32_t value, char *buffer, std::size_t size)
{
	return Copy(SW_Auto_Mode_Long_Text(value), buffer, size);
}
bool SW_Dot1Q_Mode_Text(uint32_t value, char *buffer, std::size_t size)
{
	return Copy(SW_Dot1Q_Mode_Display(value), buffer, size);
}
bool SW_Egress_Mode_Text(uint32_t value, char *buffer, std::size_t size)
{
	return Copy(SW_Egress_Mode_Display(value), buffer, size);
}
bool SW_Rate_Text(uint32_t value, char *buffer, std::size_t size)
{
	return Copy(SW_Rate_Display(value), buffer, size);
}
bool SW_Member_Tag_Text(uint32_t value, char *buffer, std::size_t size)
{
	return Copy(SW_Member_Tag_Display(value), buffer, size);
}
// The speed lookup does not return null, so this fails only for a null buffer or one that is too
// small.
bool SW_Port_Speed_Text(uint32_t value, char *buffer, std::size_t size)
{
	return Copy(SW_Port_Speed_Display(value), buffer, size);
}

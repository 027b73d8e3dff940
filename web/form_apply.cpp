// A decoded form applied to the web program's working copies, and the working copies handed to
// the daemon.

#include "web/form_apply.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/config_record.h"
#include "common/fixed_text.h"
#include "common/socket_cmd.h"
#include "common/text_checks.h"
#include "common/zem_client.h"
#include "switch/switch_apply.h"
#include "switch/switch_config.h"
#include "switch/switch_enums.h"
#include "switch/switch_text.h"
#include "switch/switch_vlans.h"
#include "web/page_context.h"
#include "web/web_socket.h"

namespace {

using Common_t = ZEM_Config_Common_Struct_t;
using Channel_t = ZEM_Config_Channel_Struct_t;

// Only the exact text "1" is true; "01", "on" and an empty value are false.
bool Flag(const std::string &value)
{
	return value == "1";
}

// The value read as strtol reads it on the board (32-bit long): an overflow saturates, a value
// without digits is 0.
int32_t Number(const std::string &value)
{
	const long long n = std::strtoll(value.c_str(), nullptr, 10);
	if (n > INT32_MAX)
		return INT32_MAX;
	if (n < INT32_MIN)
		return INT32_MIN;
	return static_cast<int32_t>(n);
}

constexpr int32_t Port_Max = 65535;
constexpr int32_t VLAN_ID_Max = 4095;

// Both limits are inclusive. n is written even when the value is refused, so a caller may use it
// only after a true result.
bool Number_In(const std::string &value, int32_t min, int32_t max, int32_t &n)
{
	n = Number(value);
	return n >= min && n <= max;
}

// The numbers of the configuration's bounded members. The console's limits: the driver takes
// 12 bits of a VLAN ID, a port is 16 bits.
struct Range_t {
	ZEM_Parameter Id;
	// Both ends belong to the range. A value outside is refused and the member keeps what it had;
	// it is not moved to the nearest limit.
	int32_t Min, Max;
};

constexpr Range_t Ranges[] = {
	{ZEM_Parameter_Control_VLAN_ID, 0, VLAN_ID_Max},
	{ZEM_Parameter_TDM_VLAN_ID, 0, VLAN_ID_Max},
	{ZEM_Parameter_SYSLOG_Local_Port, 0, Port_Max},
	{ZEM_Parameter_SYSLOG_Remote_Port, 0, Port_Max},
	{ZEM_Parameter_DSCP, 0, ZEM_CONFIG_DSCP_MAX},
	{ZEM_Parameter_SNMP_Version, 1, 3},
	{ZEM_Parameter_SNMP_Trap_Version, 1, 3},
	{ZEM_Parameter_SNMP_Trap_Destination_Port, 0, Port_Max},
	{ZEM_Parameter_SNMP_Trap_Inform_Timeout, 0, INT32_MAX},
	{ZEM_Parameter_SNMP_Trap_Inform_Retry_Times, 0, INT32_MAX},
	{ZEM_Parameter_NTP_Force_Update_Time, 0, INT32_MAX},
	{ZEM_Parameter_Code_Error_Count_Level, 0, INT32_MAX},
	{ZEM_Parameter_Slip_Error_Count_Level, 0, INT32_MAX},
	{ZEM_Parameter_NTP_Time_Zone, -12, 14},
	{ZEM_Parameter_Channel_Local_Port, 0, Port_Max},
	{ZEM_Parameter_Channel_Remote_Port, 0, Port_Max},
	{ZEM_Parameter_Channel_Mode, 0, 4},
	{ZEM_Parameter_Channel_Buffer_Size, 2000, 200000},
	{ZEM_Parameter_Channel_Loopback, 0, 3},
};

// A linear search that gives null for a parameter without limits, so callers have to test the
// result.
constexpr const Range_t *Range_Find(int id)
{
	for (const Range_t &range : Ranges)
		if (range.Id == id)
			return &range;
	return nullptr;
}

// Lets Bounded ask at compile time whether a parameter has a row in the table.
constexpr bool Ranged(int id)
{
	return std::any_of(std::begin(Ranges), std::end(Ranges), [id](const Range_t &range) { return range.Id == id; });
}

// Takes the limits from the table. Without a row the answer is false and n is not written.
bool Number_In(const std::string &value, ZEM_Parameter id, int32_t &n)
{
	const Range_t *range = Range_Find(id);
	return range && Number_In(value, range->Min, range->Max, n);
}

// ---- the members of the common block, one small setter per kind ----

using Common_Setter_t = void (*)(Common_t &, const std::string &);

template <auto Member>
void Address(Common_t &c, const std::string &v)
{
	// A text that is no address keeps the member (never 255.255.255.255).
	IP_Str_To_Value(v.c_str(), c.*Member);
}

// A box posts "1" or "0"; bytes and ints alike store 1 or 0.
template <auto Member>
void Flag_Field(Common_t &c, const std::string &v)
{
	c.*Member = Flag(v) ? 1 : 0;
}

// Texts that the configuration file carries in quotes, refused when the file could not.
template <auto Member>
void Quoted_Text(Common_t &c, const std::string &v)
{
	ZEM_Config_Quoted_Text_Set(c.*Member, v);
}

template <auto Member>
void Plain_Text(Common_t &c, const std::string &v)
{
	ZEM_Config_Plain_Text_Set(c.*Member, v);
}

template <auto Member>
void MAC(Common_t &c, const std::string &v)
{
	MAC_Str_To_Bytes(c.*Member, v.c_str());
}

// The assertion makes a missing range row a build error. Without it, the lookup would fail at run
// time and every value posted for that member would be dropped in silence.
template <auto Member, ZEM_Parameter Id>
void Bounded(Common_t &c, const std::string &v)
{
	static_assert(Ranged(Id));
	int32_t n = 0;
	if (Number_In(v, Id, n))
		c.*Member = n;
}

// One box switches all four ports together. 30 is 2 + 4 + 8 + 16, so bit 0 stays clear.
template <auto Member>
void Front_Ports(Common_t &c, const std::string &v)
{
	c.*Member = Flag(v) ? 30 : 0; // bits 1 to 4: ETH1 to ETH4
}

void TDM_VLAN_QOS(Common_t &c, const std::string &v)
{
	// The low three bits are taken with no range check: 9 is stored as 1, and a value without
	// digits as 0.
	c.TDM_VLAN_QOS = Number(v) & 7;
}

// Written out apart from Bounded because the member is a single byte: the number is checked as 32
// bits first and narrowed after, so 256 cannot turn into 0.
void DSCP(Common_t &c, const std::string &v)
{
	int32_t n = 0;
	if (Number_In(v, ZEM_Parameter_DSCP, n))
		c.DSCP = static_cast<uint8_t>(n);
}

// Ties a form parameter to the function that stores its text in the common block.
struct Common_Rule_t {
	ZEM_Parameter Id;
	Common_Setter_t Set;
};

// The order of the rows has no effect, since Common_Setters places each by its Id. Should an Id
// appear twice, the later row would win.
constexpr Common_Rule_t Common_Rules[] = {
	{ZEM_Parameter_Device_IP, Address<&Common_t::Device_IP>},
	{ZEM_Parameter_Device_Mask, Address<&Common_t::Device_Mask>},
	{ZEM_Parameter_Device_Gateway, Address<&Common_t::Device_Gateway>},
	{ZEM_Parameter_Control_VLAN_IP, Address<&Common_t::Control_VLAN_IP>},
	{ZEM_Parameter_Control_VLAN_Mask, Address<&Common_t::Control_VLAN_Mask>},
	{ZEM_Parameter_Control_VLAN_Gateway, Address<&Common_t::Control_VLAN_Gateway>},
	{ZEM_Parameter_TDM_VLAN_IP, Address<&Common_t::TDM_VLAN_IP>},
	{ZEM_Parameter_TDM_VLAN_Mask, Address<&Common_t::TDM_VLAN_Mask>},
	{ZEM_Parameter_TDM_VLAN_Gateway, Address<&Common_t::TDM_VLAN_Gateway>},
	{ZEM_Parameter_SNMP_Trap_Destination_IP, Address<&Common_t::SNMP_Trap_Destination_IP>},
	{ZEM_Parameter_SYSLOG_Remote_IP, Address<&Common_t::SYSLOG_Remote_IP>},
	{ZEM_Parameter_Device_Gateway_Force, Flag_Field<&Common_t::Device_Gateway_Force>},
	{ZEM_Parameter_Device_MAC_Force, Flag_Field<&Common_t::Device_MAC_Force>},
	{ZEM_Parameter_FTP_Server_Enable, Flag_Field<&Common_t::FTP_Server_Enable>},
	{ZEM_Parameter_Telnet_Server_Enable, Flag_Field<&Common_t::Telnet_Server_Enable>},
	{ZEM_Parameter_SSH_Enable, Flag_Field<&Common_t::SSH_Enable>},
	{ZEM_Parameter_VLAN_Enable, Flag_Field<&Common_t::VLAN_Enable>},
	{ZEM_Parameter_Control_VLAN_IP_Force, Flag_Field<&Common_t::Control_VLAN_IP_Force>},
	{ZEM_Parameter_Control_VLAN_Mask_Force, Flag_Field<&Common_t::Control_VLAN_Mask_Force>},
	{ZEM_Parameter_Control_VLAN_Gateway_Force, Flag_Field<&Common_t::Control_VLAN_Gateway_Force>},
	{ZEM_Parameter_Control_VLAN_MAC_Force, Flag_Field<&Common_t::Control_VLAN_MAC_Force>},
	{ZEM_Parameter_TDM_VLAN_IP_Force, Flag_Field<&Common_t::TDM_VLAN_IP_Force>},
	{ZEM_Parameter_TDM_VLAN_Mask_Force, Flag_Field<&Common_t::TDM_VLAN_Mask_Force>},
	{ZEM_Parameter_TDM_VLAN_Gateway_Force, Flag_Field<&Common_t::TDM_VLAN_Gateway_Force>},
	{ZEM_Parameter_TDM_VLAN_MAC_Force, Flag_Field<&Common_t::TDM_VLAN_MAC_Force>},
	{ZEM_Parameter_SYSLOG_Enable, Flag_Field<&Common_t::SYSLOG_Enable>},
	{ZEM_Parameter_NTP_Enable, Flag_Field<&Common_t::NTP_Enable>},
	{ZEM_Parameter_SNMP_Enable, Flag_Field<&Common_t::SNMP_Enable>},
	{ZEM_Parameter_SNMP_Trap_Enable, Flag_Field<&Common_t::SNMP_Trap_Enable>},
	{ZEM_Parameter_SNMP_Trap_Inform_Mode_Enable, Flag_Field<&Common_t::SNMP_Trap_Inform_Mode_Enable>},
	{ZEM_Parameter_Device_Description, Quoted_Text<&Common_t::Device_Description>},
	{ZEM_Parameter_SNMP_Read_Community, Quoted_Text<&Common_t::SNMP_Read_Community>},
	{ZEM_Parameter_SNMP_Write_Community, Quoted_Text<&Common_t::SNMP_Write_Community>},
	{ZEM_Parameter_SNMP_Trap_Community, Quoted_Text<&Common_t::SNMP_Trap_Community>},
	{ZEM_Parameter_NTP_Remote_Server, Plain_Text<&Common_t::NTP_Remote_Server>},
	{ZEM_Parameter_Device_MAC, MAC<&Common_t::Device_MAC>},
	{ZEM_Parameter_Control_VLAN_MAC, MAC<&Common_t::Control_VLAN_MAC>},
	{ZEM_Parameter_TDM_VLAN_MAC, MAC<&Common_t::TDM_VLAN_MAC>},
	{ZEM_Parameter_Control_VLAN_ID, Bounded<&Common_t::Control_VLAN_ID, ZEM_Parameter_Control_VLAN_ID>},
	{ZEM_Parameter_TDM_VLAN_ID, Bounded<&Common_t::TDM_VLAN_ID, ZEM_Parameter_TDM_VLAN_ID>},
	{ZEM_Parameter_SYSLOG_Local_Port, Bounded<&Common_t::SYSLOG_Local_Port, ZEM_Parameter_SYSLOG_Local_Port>},
	{ZEM_Parameter_SYSLOG_Remote_Port, Bounded<&Common_t::SYSLOG_Remote_Port, ZEM_Parameter_SYSLOG_Remote_Port>},
	{ZEM_Parameter_TDM_VLAN_QOS, TDM_VLAN_QOS},
	{ZEM_Parameter_DSCP, DSCP},
	{ZEM_Parameter_SNMP_Version, Bounded<&Common_t::SNMP_Version, ZEM_Parameter_SNMP_Version>},
	{ZEM_Parameter_SNMP_Trap_Version, Bounded<&Common_t::SNMP_Trap_Version, ZEM_Parameter_SNMP_Trap_Version>},
	{ZEM_Parameter_SNMP_Trap_Destination_Port, Bounded<&Common_t::SNMP_Trap_Destination_Port, ZEM_Parameter_SNMP_Trap_Destination_Port>},
	{ZEM_Parameter_SNMP_Trap_Inform_Timeout, Bounded<&Common_t::SNMP_Trap_Inform_Timeout, ZEM_Parameter_SNMP_Trap_Inform_Timeout>},
	{ZEM_Parameter_SNMP_Trap_Inform_Retry_Times, Bounded<&Common_t::SNMP_Trap_Inform_Retry_Times, ZEM_Parameter_SNMP_Trap_Inform_Retry_Times>},
	{ZEM_Parameter_NTP_Force_Update_Time, Bounded<&Common_t::NTP_Force_Update_Time, ZEM_Parameter_NTP_Force_Update_Time>},
	{ZEM_Parameter_Code_Error_Count_Level, Bounded<&Common_t::Code_Error_Count_Level, ZEM_Parameter_Code_Error_Count_Level>},
	{ZEM_Parameter_Slip_Error_Count_Level, Bounded<&Common_t::Slip_Error_Count_Level, ZEM_Parameter_Slip_Error_Count_Level>},
	{ZEM_Parameter_NTP_Time_Zone, Bounded<&Common_t::NTP_Time_Zone, ZEM_Parameter_NTP_Time_Zone>},
	{ZEM_Parameter_SW_Eth_Event_Link_Up_Enable, Front_Ports<&Common_t::SW_Eth_Event_Link_Up_Enable>},
	{ZEM_Parameter_SW_Eth_Event_Link_Down_Enable, Front_Ports<&Common_t::SW_Eth_Event_Link_Down_Enable>},
};

// The common setters by parameter, null where the parameter is not a common member.
const std::array<Common_Setter_t, ZEM_Parameter_Slots> &Common_Setters()
{
	// Built once, at the first call, and shared from then on. Each item of a form then finds its
	// setter by index instead of by a search.
	static const std::array<Common_Setter_t, ZEM_Parameter_Slots> setters = [] {
		// The braces set every slot to null, which is how a parameter without a rule is recognised
		// later.
		std::array<Common_Setter_t, ZEM_Parameter_Slots> table{};
		for (const Common_Rule_t &rule : Common_Rules)
			table[rule.Id] = rule.Set;
		return table;
	}();
	return setters;
}

// ---- the members of one channel ----

// Channel_Event_Link_UP_Enable .. Channel_Event_Slip_Error_Count_Level_Enable, in order.
constexpr uint8_t Channel_t::*Event_Members[] = {
	&Channel_t::Event_Link_UP_Enable,  &Channel_t::Event_Link_DOWN_Enable,
	&Channel_t::Event_LOS_UP_Enable,   &Channel_t::Event_LOS_DOWN_Enable,
	&Channel_t::Event_AIS_UP_Enable,   &Channel_t::Event_AIS_DOWN_Enable,
	&Channel_t::Event_LOF_UP_Enable,   &Channel_t::Event_LOF_DOWN_Enable,
	&Channel_t::Event_LOMF_UP_Enable,  &Channel_t::Event_LOMF_DOWN_Enable,
	&Channel_t::Event_RAI_UP_Enable,   &Channel_t::Event_RAI_DOWN_Enable,
	&Channel_t::Event_MRAI_UP_Enable,  &Channel_t::Event_MRAI_DOWN_Enable,
	&Channel_t::Event_10E3_UP_Enable,  &Channel_t::Event_10E3_DOWN_Enable,
	&Channel_t::Event_Code_Error_Count_Level_Enable, &Channel_t::Event_Slip_Error_Count_Level_Enable,
};
// Catches a member added to or missing from the list. It compares only the counts, so a wrong
// order would still build and store events in the wrong members.
static_assert(std::size(Event_Members) ==
	      ZEM_Parameter_Channel_Event_Slip_Error_Count_Level_Enable - ZEM_Parameter_Channel_Event_Link_UP_Enable + 1);

// (Mode_E0, Mode_AMI, Mode_OMC) of the mode numbers 0 to 4.
constexpr uint8_t Channel_Modes[5][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}};

// Stores one value in one channel. The caller has checked the channel index. The interval and
// event parameters are runs of consecutive numbers and are handled by their offset; the rest go
// through the switch, where an unknown parameter changes nothing.
void Channel_Item_Apply(ZEM_Config_Record_t &config, int channel, int parameter, const std::string &v)
{
	Channel_t &ch = config.Config.Channels[channel];
	int32_t n = 0;
	if (parameter >= ZEM_Parameter_Channel_Interval_00 && parameter <= ZEM_Parameter_Channel_Interval_31) {
		uint32_t &mask = config.Ex.Intervals[channel];
		// Bit n stands for interval n: Channel_Interval_05 gives 0x20. The constant is unsigned
		// because interval 31 needs the top bit.
		const uint32_t bit = 1u << (parameter - ZEM_Parameter_Channel_Interval_00);
		// Unlike Flag, this tells "0" from any other text: a value that is neither "1" nor "0"
		// leaves the bit alone.
		if (v == "1")
			mask |= bit;
		else if (v == "0")
			mask &= ~bit;
		// Done after the change, so clearing the box of a required interval has no effect.
		mask |= ZEM_CONFIG_INTERVALS_REQUIRED;
		return;
	}
	if (parameter >= ZEM_Parameter_Channel_Event_Link_UP_Enable &&
	    parameter <= ZEM_Parameter_Channel_Event_Slip_Error_Count_Level_Enable) {
		// The offset from the first event parameter is the index in the member list: the first
		// gives 0, the one after it 1.
		ch.*Event_Members[parameter - ZEM_Parameter_Channel_Event_Link_UP_Enable] = Flag(v) ? 1 : 0;
		return;
	}
	switch (parameter) {
	case ZEM_Parameter_Channel_Description:
		ZEM_Config_Quoted_Text_Set(ch.Channel_Description, v);
		break;
	case ZEM_Parameter_Channel_Master:
		ch.Master = Flag(v) ? 1 : 0;
		break;
	case ZEM_Parameter_Channel_Enabled:
		ch.Enable = Flag(v) ? 1 : 0;
		break;
	case ZEM_Parameter_Channel_Local_Port:
		if (Number_In(v, ZEM_Parameter_Channel_Local_Port, n))
			ch.Local_Port = n;
		break;
	case ZEM_Parameter_Channel_Remote_IP:
		IP_Str_To_Value(v.c_str(), ch.Remote_IP);
		break;
	case ZEM_Parameter_Channel_Remote_Port:
		if (Number_In(v, ZEM_Parameter_Channel_Remote_Port, n))
			ch.Remote_Port = n;
		break;
	case ZEM_Parameter_Channel_Mode:
		// The check has to come first because n picks one of the five rows. Mode 3, for example,
		// sets E0 and AMI and clears OMC; a refused number leaves all three as they were.
		if (Number_In(v, ZEM_Parameter_Channel_Mode, n)) {
			ch.Mode_E0 = Channel_Modes[n][0];
			ch.Mode_AMI = Channel_Modes[n][1];
			ch.Mode_OMC = Channel_Modes[n][2];
		}
		break;
	case ZEM_Parameter_Channel_Reset_Mode:
		// Has no limits in the table: the number is stored as read, after the saturation in
		// Number.
		ch.Reset_Mode = Number(v);
		break;
	case ZEM_Parameter_Channel_Buffer_Size:
		if (Number_In(v, ZEM_Parameter_Channel_Buffer_Size, n))
			ch.E1_Buf_Size = n;
		break;
	case ZEM_Parameter_Channel_Loopback:
		// The choice sits in the upper half of the byte, so 3 is stored as 0x30. The limit applies
		// to the number before the shift.
		if (Number_In(v, ZEM_Parameter_Channel_Loopback, n))
			ch.Loopback = static_cast<uint8_t>(n << 4); // 0x10 local, 0x20 remote
		break;
	default:
		break;
	}
}

// ---- the switch form ----

void Port_Item_Apply(SW_Config_Struct_t &r, int port, int parameter, const std::string &v)
{
	int32_t n = 0;
	switch (parameter) {
	case ZEM_Parameter_Ethernet_Port_Type:
		// The port type and the 802.1Q mode are set as a pair, so that they agree. "2" and "3"
		// both give a trunk, and any other text changes neither.
		if (v == "0") {
			r.VLAN_Port_Type[port] = SW_VLAN_Port_Type_DEFAULT;
			r.Port[port].Dot1Q_Mode = SW_Dot1Q_Mode_DISABLE;
		} else if (v == "1") {
			r.VLAN_Port_Type[port] = SW_VLAN_Port_Type_ACCESS;
			r.Port[port].Dot1Q_Mode = SW_Dot1Q_Mode_SECURE;
		} else if (v == "2" || v == "3") {
			r.VLAN_Port_Type[port] = SW_VLAN_Port_Type_TRUNK;
			r.Port[port].Dot1Q_Mode = SW_Dot1Q_Mode_CHECK;
		}
		break;
	case ZEM_Parameter_Ethernet_Port_VID:
		// 0 is refused: VIDs start at 1 and end at the last index of the VTU table.
		if (Number_In(v, 1, SW_VTU_SIZE - 1, n))
			r.Port[port].VID = static_cast<uint16_t>(n);
		break;
	case ZEM_Parameter_Ethernet_Port_VLAN_Allowed:
		// A list the switch text could not carry would make every later save of it fail.
		if (v.find_first_of("\"\r\n") == std::string::npos)
			Fixed_Text_Set(r.VLAN_Port_List[port], v);
		break;
	default:
		break;
	}
}

// Refused numbers leave the entry as it is. The caller has checked that the VID lies within the
// table.
void VTU_Item_Apply(SW_VTU_Entry_t &entry, int parameter, const std::string &v)
{
	int32_t n = 0;
	if (parameter == ZEM_Parameter_VTU_PRIO && Number_In(v, 0, 7, n)) {
		entry.VID_Priority = static_cast<uint8_t>(n);
		// Priority 0 also switches the override off; 5 stores 5 and switches it on.
		entry.VID_Pri_Override = n != 0 ? 1 : 0;
	} else if (parameter == ZEM_Parameter_VTU_DBNum && Number_In(v, 0, 255, n)) {
		entry.DBNum = static_cast<uint16_t>(n);
	}
}

// Does not look at the length, so the caller must know that from + count characters are there.
bool Digits_At(std::string_view text, std::size_t from, std::size_t count)
{
	for (std::size_t i = from; i < from + count; ++i)
		if (text[i] < '0' || text[i] > '9')
			return false;
	return true;
}

// "YYYY-MM-DD HH:MM:SS" and nothing else: the text goes to the date tool.
bool Time_Text_Check(std::string_view text)
{
	// The length is tested first, and the && chain stops there when it is wrong, so the fixed
	// positions up to 18 are read only in a text that has them. This tests the shape and not
	// whether such a date exists.
	return text.size() == ZEM_Form_Time_Size - 1 && Digits_At(text, 0, 4) && text[4] == '-' &&
	       Digits_At(text, 5, 2) && text[7] == '-' && Digits_At(text, 8, 2) && text[10] == ' ' &&
	       Digits_At(text, 11, 2) && text[13] == ':' && Digits_At(text, 14, 2) && text[16] == ':' &&
	       Digits_At(text, 17, 2);
}

} // namespace

// Applies the items in order, so the last of several values for one member wins. The result is
// true even when values were refused: Form_Config_Item_Taken and Form_Config_Item_Refusal tell
// what became of a single item.
bool Form_Config_Apply(ZEM_Web_Page_Context_t &context, const ZEM_Form_t &items, ZEM_Config_Record_t &config)
{
	const auto &setters = Common_Setters();
	for (const ZEM_Form_Item_t &item : items) {
		// The parameter is used as an index into the setter table below, so numbers outside it are
		// skipped first.
		if (item.Parameter < 0 || item.Parameter >= ZEM_Parameter_Slots)
			continue;
		// The two enumerators are markers around the channel parameters, so both comparisons are
		// strict.
		if (item.Parameter > ZEM_Parameter_Channel_Parameter_FIRST &&
		    item.Parameter < ZEM_Parameter_Channel_Event_Parameter_LAST) {
			// Only channels this device is run with are written; an item for another one is
			// skipped without a word.
			if (item.Channel >= 0 && item.Channel < context.Channels)
				Channel_Item_Apply(config, item.Channel, item.Parameter, item.Value);
		} else if (setters[item.Parameter]) {
			setters[item.Parameter](config.Config.Common, item.Value);
		}
	}
	return true;
}

namespace {

// True for the parameters that Form_Config_Apply can store. It has to be kept in step with that
// function and Channel_Item_Apply: a new channel parameter missing here would be taken for one
// that is not part of the configuration, and its refusal would go unreported.
bool Config_Member_Of(int parameter)
{
	if (parameter < 0 || parameter >= ZEM_Parameter_Slots)
		return false;
	return Common_Setters()[parameter] ||
	       (parameter >= ZEM_Parameter_Channel_Description && parameter <= ZEM_Parameter_Channel_Loopback) ||
	       (parameter >= ZEM_Parameter_Channel_Interval_00 && parameter <= ZEM_Parameter_Channel_Interval_31) ||
	       (parameter >= ZEM_Parameter_Channel_Event_Link_UP_Enable &&
		parameter <= ZEM_Parameter_Channel_Event_Slip_Error_Count_Level_Enable);
}

// Compares all bytes, padding included, so it is meant for a record and a copy made from it.
bool Record_Equal(const ZEM_Config_Record_t &a, const ZEM_Config_Record_t &b)
{
	return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

namespace {

// A refused value leaves every member as it was, whatever the record held: it changes neither
// an all-zero nor an all-ones record. A taken one changes at least one of them.
bool Item_Refused(ZEM_Web_Page_Context_t &context, const ZEM_Form_Item_t &item)
{
	const ZEM_Form_t one{item};
	ZEM_Config_Record_t zeros, ones, zeros_after, ones_after;
	// One pattern is not enough. "0" for a flag changes nothing in the zero record but turns the
	// set bytes of the other one to 0, while "1" shows in the zero record. Only a value that
	// touches neither was refused.
	std::memset(&zeros, 0, sizeof(zeros));
	std::memset(&ones, 0xFF, sizeof(ones));
	zeros_after = zeros;
	ones_after = ones;
	// Uses the real apply path, so the limits and text rules are not repeated here and cannot
	// drift apart.
	Form_Config_Apply(context, one, zeros_after);
	Form_Config_Apply(context, one, ones_after);
	return Record_Equal(zeros, zeros_after) && Record_Equal(ones, ones_after);
}

} // namespace

bool Form_Config_Item_Taken(ZEM_Web_Page_Context_t &context, const ZEM_Form_Item_t &item,
			    const ZEM_Config_Record_t &config)
{
	// An item of another form, such as a switch setting, is none of this check's concern and
	// counts as taken.
	if (!Config_Member_Of(item.Parameter))
		return true;
	// Has to come before the comparison below: a refused value changes nothing when applied again
	// either, and would look as if it were held.
	if (Item_Refused(context, item))
		return false;
	// The record holds the value when applying it once more changes nothing.
	const ZEM_Form_t one{item};
	ZEM_Config_Record_t again = config;
	Form_Config_Apply(context, one, again);
	// With "100" posted for a VLAN ID, a record holding 100 stays the same and the item counts as
	// taken. A record holding 7 would change to 100, so the answer is false.
	return Record_Equal(again, config);
}

// An empty text means that there is nothing to report: the value was accepted, or the parameter is
// not part of the configuration.
std::string Form_Config_Item_Refusal(ZEM_Web_Page_Context_t &context, const ZEM_Form_Item_t &item)
{
	if (!Config_Member_Of(item.Parameter) || !Item_Refused(context, item))
		return {};
	const Range_t *range = Range_Find(item.Parameter);
	int32_t n = 0;
	// The range is named only if the number itself was the cause, as in "Value out of range
	// (2000..200000)" for a buffer size of 100. An item for a channel beyond the device's is
	// refused because of the channel, so it gets the general text below. A common item passes this
	// test with a negative channel.
	if (range && (item.Channel < 0 || item.Channel < context.Channels) && !Number_In(item.Value, range->Min, range->Max, n))
		return "Value out of range (" + std::to_string(range->Min) + ".." + std::to_string(range->Max) + ")";
	return "Not Valid";
}

bool Form_Time_Get(ZEM_Web_Page_Context_t &, const ZEM_Form_t &items, char (&text)[ZEM_Form_Time_Size])
{
	// The last time in the form decides: if it is malformed, an earlier good one is not used
	// instead.
	const ZEM_Form_Item_t *last = nullptr;
	for (const ZEM_Form_Item_t &item : items)
		if (item.Parameter == ZEM_Parameter_Config_Device_Time)
			last = &item;
	if (!last || !Time_Text_Check(last->Value))
		return false;
	// The output is written only after the check, so on false the caller's buffer is unchanged.
	Fixed_Text_Set(text, last->Value);
	return true;
}

// Changes only the record in memory; Switch_Send is what hands it to the daemon. Items are applied
// in order, and those with a port or VID out of range are skipped.
bool Form_Switch_Apply(ZEM_Web_Page_Context_t &, const ZEM_Form_t &items, Switch_Control_t &control)
{
	SW_Config_Struct_t &r = *control.Switch_Running_Config_Get();
	for (const ZEM_Form_Item_t &item : items) {
		switch (item.Parameter) {
		case ZEM_Parameter_Ethernet_VLAN_Allowed:
			// The form sends the word "none" for an empty list, which is passed on as an empty
			// text.
			Switch_VLANs_Set(control, item.Value == "none" ? "" : item.Value.c_str(), false);
			break;
		case ZEM_Parameter_Ethernet_Port_Type:
		case ZEM_Parameter_Ethernet_Port_VID:
		case ZEM_Parameter_Ethernet_Port_VLAN_Allowed:
			// This break leaves the switch and not the loop, so the items after it are still
			// applied.
			if (item.Port < 0 || item.Port >= SW_PORTS)
				break;
			Port_Item_Apply(r, item.Port, item.Parameter, item.Value);
			// Port 0 and the last port are kept equal by applying the same item twice.
			if (item.Port == 0) // the CPU's settings hold for the HWTX port as well
				Port_Item_Apply(r, SW_PORTS - 1, item.Parameter, item.Value);
			break;
		case ZEM_Parameter_VTU_PRIO:
		case ZEM_Parameter_VTU_DBNum:
			// VID 0 is not accepted, in line with the port VIDs, which also start at 1.
			if (item.VID >= 1 && item.VID < SW_VTU_SIZE)
				VTU_Item_Apply(r.VTU[item.VID], item.Parameter, item.Value);
			break;
		default:
			break;
		}
	}
	// Runs once after all items, when the VLAN list, port types and port lists have their final
	// values, whatever order they came in.
	Switch_VLAN_Ports_Update(control);
	return true;
}

namespace {

// Lays one saved edit on the working record. The event step comes after the form, so it overrides
// single event values the form carried for the first channel.
void Config_Edit_Lay(ZEM_Web_Page_Context_t &context, const ZEM_Web_Config_Edit_t &edit)
{
	Form_Config_Apply(context, edit.Form, *context.Config);
	if (edit.Events_All) {
		Channel_t &channel = context.Config->Config.Channels[0];
		// Sets every byte from the first event member to the last one; the + 1 takes in the last.
		// This needs the one-byte event members to stand together in the struct: a member of
		// another kind put between them would be overwritten too.
		std::memset(&channel.Event_Link_UP_Enable, 1,
			    offsetof(Channel_t, Event_Slip_Error_Count_Level_Enable) -
				    offsetof(Channel_t, Event_Link_UP_Enable) + 1);
	}
}

// The daemon's record as it is now, with the edits not applied yet laid on it.
bool Config_Read_With_Edits(ZEM_Web_Page_Context_t &context)
{
	// A new read comes first, so that changes made elsewhere since the last page are kept, and
	// only the waiting edits go on top. If it fails, no edit is laid.
	if (!Web_Socket_Config_Get(context))
		return false;
	// Oldest first: where two edits set the same member, the later save wins.
	for (const ZEM_Web_Config_Edit_t &edit : context.Config_Edits)
		Config_Edit_Lay(context, edit);
	return true;
}

// The daemon writes its running switch record to the exchange file on code 60; only a good file
// it acknowledged is taken.
bool Switch_Read_With_Edits(ZEM_Web_Page_Context_t &context)
{
	// Code 60 between another door's save of the file and its code 58 would undo that change.
	const ZEM_Client_Config_Turn_t turn(context.Paths.Daemon_Socket);
	// The order matters: the file is read only after the daemon has answered the command. If
	// either step fails, no edit is laid.
	if (!Web_Socket_Command(context, context.Paths.Daemon_Socket, ZEM_SOCKET_CMD_ENUM_zem_switch_config_get) ||
	    !Switch_Config_Exchange_Load(context.Switch, context.Paths.Switch_Text.c_str()))
		return false;
	// The load replaced the whole record, so all waiting edits have to be laid again, in the order
	// they were saved.
	for (const ZEM_Form_t &edit : context.Switch_Edits)
		Form_Switch_Apply(context, edit, context.Switch);
	return true;
}

// Reads the daemon's record, lays the edits on it, saves the file and then tells the daemon to
// take it. Each step runs only if the one before it succeeded. Switch_Read_With_Edits takes the
// turn a second time while the one taken here is still held.
bool Switch_Send(ZEM_Web_Page_Context_t &context)
{
	// Another door's code 60 between the save and code 58 would put the daemon's old record in
	// the file, and this change would be lost while it said it went.
	const ZEM_Client_Config_Turn_t turn(context.Paths.Daemon_Socket);
	// Without a new file the daemon would apply a stale one.
	const bool ok = Switch_Read_With_Edits(context) &&
			Switch_Config_Text_Save(*context.Switch.Switch_Running_Config_Get(),
						context.Paths.Switch_Text.c_str()) == 1 &&
			Web_Socket_Command(context, context.Paths.Daemon_Socket, ZEM_SOCKET_CMD_ENUM_zem_switch_config_set);
	// The edits are dropped only once the daemon has accepted the command. After a failure they
	// stay in the list for the next attempt.
	if (ok)
		context.Switch_Edits.clear();
	return ok;
}

// Counts only the characters of names and values, not the memory the items themselves take.
std::size_t Form_Bytes(const ZEM_Form_t &form)
{
	std::size_t bytes = 0;
	for (const ZEM_Form_Item_t &item : form)
		bytes += item.Name.size() + item.Value.size();
	return bytes;
}

// Every save is laid afresh at each later save and apply: without a bound, saves kept coming
// with auto-apply off would grow the web program and slow every page without end.
bool Edits_Room(ZEM_Web_Page_Context_t &context, const ZEM_Form_t &form)
{
	// With auto-apply on, a save is either applied or taken back at once, so the limits are not
	// checked.
	if (context.Changes_Apply_Auto)
		return true;
	// Starts with the new form, so the limit covers the total as it would be after this save.
	std::size_t bytes = Form_Bytes(form);
	for (const ZEM_Web_Config_Edit_t &edit : context.Config_Edits)
		bytes += Form_Bytes(edit.Form);
	for (const ZEM_Form_t &edit : context.Switch_Edits)
		bytes += Form_Bytes(edit);
	// Configuration and switch edits share both limits. The count uses < because the new edit is
	// not in a list yet; the bytes use <= because it is already in the sum.
	if (context.Config_Edits.size() + context.Switch_Edits.size() < ZEM_Web_Edits_Max &&
	    bytes <= ZEM_Web_Edits_Bytes_Max)
		return true;
	// Leaves the reason for the caller to show; the lists are not changed.
	context.Apply_Refusal = ZEM_Web_Edits_Full;
	return false;
}

// Derives the flag from the two lists, so it has to run after every step that may add or remove an
// edit.
void Not_Applied_Mark(ZEM_Web_Page_Context_t &context)
{
	context.Changes_Not_Applied = !context.Config_Edits.empty() || !context.Switch_Edits.empty();
}

} // namespace

// Sends the configuration, has it applied and then sends the switch record. The two halves succeed
// or fail on their own: an accepted configuration loses its edits even if the switch then fails,
// and the result is true only if both went through.
bool Changes_Apply(ZEM_Web_Page_Context_t &context)
{
	bool config = false;
	{
		// The inner block limits the turn to the read and the send, so that no other holder can
		// change the record between them. It is given up before the apply command and before
		// Switch_Send takes its own.
		const ZEM_Client_Config_Turn_t turn(context.Paths.Daemon_Socket);
		config = Config_Read_With_Edits(context) && Web_Socket_Config_Send(context);
	}
	// Apply is asked for only if the new record was sent. The edits stay until it has succeeded,
	// so a later call can lay and send them again.
	config = config && Web_Socket_Apply(context);
	if (config)
		context.Config_Edits.clear();
	// The switch follows whatever became of the configuration.
	const bool switch_sent = Switch_Send(context);
	Not_Applied_Mark(context);
	return config && switch_sent;
}

// Returns false without a trace in the lists if there is no room or the save did not take.
bool Config_Edit_Save(ZEM_Web_Page_Context_t &context, ZEM_Web_Config_Edit_t edit)
{
	if (!Edits_Room(context, edit.Form))
		return false;
	// Added before the work below because the edits are read from this list; the new one would
	// otherwise not be laid.
	context.Config_Edits.push_back(std::move(edit));
	// With auto-apply off nothing is sent: the fresh read with all edits on top only brings the
	// working copy up to date for the pages. With it on, this can be false although the
	// configuration was accepted, when only the switch failed. The list is then already empty,
	// which is why it is tested before the last edit is removed.
	const bool ok = context.Changes_Apply_Auto ? Changes_Apply(context) : Config_Read_With_Edits(context);
	// A save that did not take is no edit waiting (an apply that took has none left).
	if (!ok && !context.Config_Edits.empty())
		context.Config_Edits.pop_back();
	Not_Applied_Mark(context);
	return ok;
}

// The switch counterpart of Config_Edit_Save. With auto-apply on it sends the switch record alone,
// and waiting configuration edits stay where they are.
bool Switch_Edit_Save(ZEM_Web_Page_Context_t &context, const ZEM_Form_t &form)
{
	if (!Edits_Room(context, form))
		return false;
	context.Switch_Edits.push_back(form);
	const bool ok = context.Changes_Apply_Auto ? Switch_Send(context) : Switch_Read_With_Edits(context);
	// Neither call clears the list when it fails, so the last edit is still the form added above
	// and needs no test for an empty list.
	if (!ok)
		context.Switch_Edits.pop_back();
	Not_Applied_Mark(context);
	return ok;
}

// Forgets the waiting edits only. The working copies keep the values already laid on them until
// the next read from the daemon replaces them.
void Changes_Drop(ZEM_Web_Page_Context_t &context)
{
	context.Config_Edits.clear();
	context.Switch_Edits.clear();
	context.Changes_Not_Applied = false;
}

/*
 * Puts configuration, state and statistics records into their starting state, in place. A full
 * reset zeroes the configuration and then runs the variant without the clear, which writes the
 * common block, all 32 channels and the user-space tail. Fields that variant skips keep whatever
 * the record held, so a record with no earlier content must go through the full reset.
 */
#include "common/config_record.h"

#include <array>
#include <bit>
#include <cstring>

#include "common/fixed_text.h"

int32_t ZEM_IPv4_Make(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
	return std::bit_cast<int32_t>(std::array<uint8_t, 4>{a, b, c, d});
}

namespace {

// Assigns field by field rather than clearing the block, because the skipped fields must keep
// their values.
void Common_Defaults(ZEM_Config_Common_Struct_t &c)
{
	const int32_t any = 0;	// 0.0.0.0

	c.Device_IP = ZEM_IPv4_Make(192, 168, 1, 100);
	c.Device_Mask = ZEM_IPv4_Make(255, 255, 255, 0);
	c.Device_Gateway = any;
	c.Device_Gateway_Force = 0;
	// Device_MAC, Device_MAC_Force and Device_Description survive a reset.
	c.DHCP_Enable = 0;
	c.FTP_Server_Enable = 0;
	c.Telnet_Server_Enable = 0;
	c.VLAN_Enable = 0;
	c.SSH_Enable = 1;

	c.Control_VLAN_ID = 0;
	c.Control_VLAN_IP = ZEM_IPv4_Make(192, 168, 40, 129);
	c.Control_VLAN_IP_Force = 1;
	c.Control_VLAN_Mask = any;
	c.Control_VLAN_Mask_Force = 0;
	c.Control_VLAN_Gateway = any;
	c.Control_VLAN_Gateway_Force = 1;
	std::memset(c.Control_VLAN_MAC, 0, sizeof(c.Control_VLAN_MAC));
	c.Control_VLAN_MAC_Force = 1;

	c.TDM_VLAN_ID = 100;
	c.TDM_VLAN_IP = ZEM_IPv4_Make(192, 168, 10, 129);
	c.TDM_VLAN_IP_Force = 1;
	c.TDM_VLAN_Mask = any;
	c.TDM_VLAN_Mask_Force = 0;
	c.TDM_VLAN_Gateway = any;
	c.TDM_VLAN_Gateway_Force = 1;
	std::memset(c.TDM_VLAN_MAC, 0, sizeof(c.TDM_VLAN_MAC));
	c.TDM_VLAN_MAC_Force = 1;

	c.SNMP_Enable = 1;
	c.SNMP_Version = 2;
	Fixed_Text_Set(c.SNMP_Read_Community, "tamrek");
	Fixed_Text_Set(c.SNMP_Write_Community, "sondivo");
	c.SNMP_Trap_Enable = 0;
	c.SNMP_Trap_Version = 2;
	Fixed_Text_Set(c.SNMP_Trap_Community, "tamrek");
	c.SNMP_Trap_Destination_IP = any;
	c.SNMP_Trap_Destination_Port = 162;
	c.SNMP_Trap_Inform_Mode_Enable = 0;
	c.SNMP_Trap_Inform_Timeout = 5;
	c.SNMP_Trap_Inform_Retry_Times = 3;

	c.SYSLOG_Enable = 1;
	c.SYSLOG_Local_Port = 30000;
	c.SYSLOG_Remote_IP = any;
	c.SYSLOG_Remote_Port = 514;

	c.NTP_Enable = 0;
	Fixed_Text_Set(c.NTP_Remote_Server, "");
	c.NTP_Time_Zone = 0;
	c.NTP_Force_Update_Time = 24;

	c.SW_Eth_Event_Link_Up_Enable = 0;
	c.SW_Eth_Event_Link_Down_Enable = 0;
	c.Code_Error_Count_Level = 0;
	c.Slip_Error_Count_Level = 0;
	c.TDM_VLAN_QOS = 6;
	// DSCP survives a reset.
}

void Channel_Defaults(ZEM_Config_Channel_Struct_t &ch, int n, int count)
{
	// With a count of 8, channels 0 to 7 start enabled and 8 to 31 disabled.
	const bool in_use = n < count;
	// Channel 3 gets 20006 and channel 31 gets 20062; the same number serves as local and remote
	// port.
	const int port = ZEM_CONFIG_PORT_BASE + 2 * n;

	ch.Enable = in_use ? 1 : 0;
	ch.Local_Port = port;
	ch.Remote_IP = ZEM_IPv4_Make(127, 0, 0, 1);
	ch.Remote_Port = port;
	ch.Mode_E0 = 0;
	ch.Mode_AMI = 0;
	ch.Mode_OMC = 0;
	// The event switches of channels beyond the count survive a reset.
	if (in_use)
		std::memset(reinterpret_cast<uint8_t *>(&ch) +
				    offsetof(ZEM_Config_Channel_Struct_t, Event_Link_UP_Enable),
			    1, ZEM_CONFIG_CHANNEL_EVENTS);
	ch.Master = 1;
	ch.OMC_Code_IN = 0;
	ch.OMC_Code_OUT = 0;
	ch.Reset_Mode = 255;
	ch.E1_Buf_Size = 4000;
	// Loopback survives a reset, so do Output's high four bits.
	ch.Output &= 0xF0;
	std::memset(ch.Channel_Description, 0, sizeof(ch.Channel_Description));
}

} // namespace

ZEM_Config_Record_t &ZEM_Config_Set_Defaults_No_Clear(ZEM_Config_Record_t &record, int count)
{
	Common_Defaults(record.Config.Common);
	// Goes past count on purpose: the unused channels also need their defaults and must end up
	// disabled.
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n)
		Channel_Defaults(record.Config.Channels[n], n, count);
	record.Ex.WEB_Enable = 1;
	for (uint32_t &mask : record.Ex.Intervals)
		mask = ZEM_CONFIG_INTERVALS_DEFAULT;
	return record;
}

ZEM_Config_Record_t &ZEM_Config_Set_Defaults(ZEM_Config_Record_t &record, int count)
{
	// Must come first, as it would wipe the defaults; it also gives zero to the fields that the
	// next call skips.
	std::memset(&record, 0, sizeof(record));
	return ZEM_Config_Set_Defaults_No_Clear(record, count);
}

void ZEM_Config_Channels_Disable_From(ZEM_Config_Record_t &record, int n)
{
	// Refusing 0 means this can never turn off every channel. With n = 8, channels 8 to 31 go off
	// and 0 to 7 stay as they were.
	if (n < 1 || n > ZEM_CHANNELS_MAX - 1)
		return;
	for (int i = n; i < ZEM_CHANNELS_MAX; ++i)
		record.Config.Channels[i].Enable = 0;
}

ZEM_Config_Record_t ZEM_Config_Record_Make(int count)
{
	// Uninitialised at this point, hence the variant that clears.
	ZEM_Config_Record_t record;
	ZEM_Config_Set_Defaults(record, count);
	return record;
}

void ZEM_State_Init(ZEM_State_Record_t &record)
{
	std::memset(&record, 0, sizeof(record));
}

void ZEM_Statistic_Init(ZEM_Statistic_Struct_t &record)
{
	std::memset(&record, 0, sizeof(record));
}

void ZEM_Packets_Statistic_Init(ZEM_Packets_Statistic_Struct_t &record)
{
	std::memset(&record, 0, sizeof(record));
	// Set after the clear, which would reset it to 0.
	record.Count = ZEM_PACKETS_STATISTIC_CHANNELS;
}

/*
 * Compares two configuration records and leaves one byte per difference in the caller's change
 * structure, which the getters then read with bounds checks. The device-wide fields come first
 * because some of them set Network, and the channel loop that follows reads Network to mark
 * channels whose own settings are equal. Flags are cleared at the start and from then on only set,
 * so the result is a scan for a nonzero byte. The two records are only read.
 */
#include "common/config_compare.h"

#include <cstdio>
#include <cstring>

#include "common/fixed_text.h"

namespace {

const ZEM_Config_Common_Struct_t &Common(const ZEM_Config_Record_t &r)
{
	return r.Config.Common;
}

const ZEM_Config_Channel_Struct_t &Channel(const ZEM_Config_Record_t &r, int i)
{
	return r.Config.Channels[i];
}

// Compares on and off, not raw values: 1 against 2 is no change, 0 against 2 is one.
bool Flag_Differs(int32_t a, int32_t b)
{
	return (a != 0) != (b != 0);
}

template <std::size_t N>
bool Text_Differs(const char (&a)[N], const char (&b)[N])
{
	return Fixed_Text_View(a) != Fixed_Text_View(b);
}

// All N bytes count, zeros included, since a MAC address may hold a zero byte anywhere.
template <std::size_t N>
bool Bytes_Differ(const uint8_t (&a)[N], const uint8_t (&b)[N])
{
	return std::memcmp(a, b, N) != 0;
}

const char *Yes_No(uint8_t flag)
{
	return flag ? "yes" : "no";
}

// VLAN_Enable is left out here: the caller tests it separately and calls this only when the new
// record has VLANs on.
bool VLAN_Differs(const ZEM_Config_Common_Struct_t &n, const ZEM_Config_Common_Struct_t &o)
{
	return n.Control_VLAN_ID != o.Control_VLAN_ID || n.Control_VLAN_IP != o.Control_VLAN_IP ||
	       Flag_Differs(n.Control_VLAN_IP_Force, o.Control_VLAN_IP_Force) ||
	       n.Control_VLAN_Mask != o.Control_VLAN_Mask ||
	       Flag_Differs(n.Control_VLAN_Mask_Force, o.Control_VLAN_Mask_Force) ||
	       n.Control_VLAN_Gateway != o.Control_VLAN_Gateway ||
	       Flag_Differs(n.Control_VLAN_Gateway_Force, o.Control_VLAN_Gateway_Force) ||
	       Bytes_Differ(n.Control_VLAN_MAC, o.Control_VLAN_MAC) ||
	       Flag_Differs(n.Control_VLAN_MAC_Force, o.Control_VLAN_MAC_Force) ||
	       n.TDM_VLAN_ID != o.TDM_VLAN_ID || n.TDM_VLAN_IP != o.TDM_VLAN_IP ||
	       Flag_Differs(n.TDM_VLAN_IP_Force, o.TDM_VLAN_IP_Force) ||
	       n.TDM_VLAN_Mask != o.TDM_VLAN_Mask ||
	       Flag_Differs(n.TDM_VLAN_Mask_Force, o.TDM_VLAN_Mask_Force) ||
	       n.TDM_VLAN_Gateway != o.TDM_VLAN_Gateway ||
	       Flag_Differs(n.TDM_VLAN_Gateway_Force, o.TDM_VLAN_Gateway_Force) ||
	       Bytes_Differ(n.TDM_VLAN_MAC, o.TDM_VLAN_MAC) ||
	       Flag_Differs(n.TDM_VLAN_MAC_Force, o.TDM_VLAN_MAC_Force) ||
	       n.TDM_VLAN_QOS != o.TDM_VLAN_QOS;
}

// Runs whether SNMP is on or off, so editing a community while SNMP is disabled still counts as a
// change. The event switches and error levels are not here; they have their own flag.
bool SNMP_Differs(const ZEM_Config_Common_Struct_t &n, const ZEM_Config_Common_Struct_t &o)
{
	return Flag_Differs(n.SNMP_Enable, o.SNMP_Enable) || n.SNMP_Version != o.SNMP_Version ||
	       Text_Differs(n.SNMP_Read_Community, o.SNMP_Read_Community) ||
	       Text_Differs(n.SNMP_Write_Community, o.SNMP_Write_Community) ||
	       Flag_Differs(n.SNMP_Trap_Enable, o.SNMP_Trap_Enable) ||
	       n.SNMP_Trap_Version != o.SNMP_Trap_Version ||
	       Text_Differs(n.SNMP_Trap_Community, o.SNMP_Trap_Community) ||
	       n.SNMP_Trap_Destination_IP != o.SNMP_Trap_Destination_IP ||
	       n.SNMP_Trap_Destination_Port != o.SNMP_Trap_Destination_Port ||
	       Flag_Differs(n.SNMP_Trap_Inform_Mode_Enable, o.SNMP_Trap_Inform_Mode_Enable) ||
	       n.SNMP_Trap_Inform_Timeout != o.SNMP_Trap_Inform_Timeout ||
	       n.SNMP_Trap_Inform_Retry_Times != o.SNMP_Trap_Inform_Retry_Times;
}

bool Channel_Events_Differ(const ZEM_Config_Channel_Struct_t &n, const ZEM_Config_Channel_Struct_t &o)
{
	// Walks ZEM_CONFIG_CHANNEL_EVENTS bytes from the first event switch, so the switches must stay
	// adjacent single bytes in the channel structure, with this one first.
	const uint8_t *a = &n.Event_Link_UP_Enable;
	const uint8_t *b = &o.Event_Link_UP_Enable;
	for (int e = 0; e < ZEM_CONFIG_CHANNEL_EVENTS; e++)
		if (Flag_Differs(a[e], b[e]))
			return true;
	return false;
}

// With a count of 8, channel 7 is read and channel 8 gives 0; a count of 40 still stops at channel
// 31. Unlike the comparison, a count of 0 is not widened to 32 here, so it gives 0 for any
// channel.
uint8_t Channel_Flag(const uint8_t (&flags)[32], int channel, int count)
{
	return channel >= 0 && channel < count && channel < 32 ? flags[channel] : 0;
}

} // namespace

// False means either no difference or a null argument. With a null record the flags are still
// cleared, so a caller that goes on to read them sees no change.
bool ZEM_Config_Compare(ZEM_Config_Changes_t *changes, const ZEM_Config_Record_t *record,
			const ZEM_Config_Record_t *old, int count)
{
	if (!changes)
		return false;
	// Needed before anything else: the code below never writes a 0, and the final scan also covers
	// the reserved bytes.
	std::memset(changes, 0, sizeof(*changes));
	if (!record || !old)
		return false;
	ZEM_Config_Changes_t &c = *changes;
	// A count of 8 compares channels 0 to 7; 0 or 33 falls back to all 32.
	const int n = count >= 1 && count <= 32 ? count : 32;
	const ZEM_Config_Common_Struct_t &nc = Common(*record);
	const ZEM_Config_Common_Struct_t &oc = Common(*old);

	// An addressing change sets its own flag and Network together, and Network later marks each
	// compared channel.
	if (nc.Device_IP != oc.Device_IP)
		c.Device_IP = c.Network = 1;
	if (nc.Device_Mask != oc.Device_Mask)
		c.Device_Mask = c.Network = 1;
	if (nc.Device_Gateway != oc.Device_Gateway)
		c.Device_Gateway = c.Network = 1;
	if (Flag_Differs(nc.Device_Gateway_Force, oc.Device_Gateway_Force))
		c.Device_Gateway_Force = c.Network = 1;
	// The MAC address and its force flag leave Network alone, so changing them marks no channel.
	if (Bytes_Differ(nc.Device_MAC, oc.Device_MAC))
		c.Device_MAC = 1;
	if (Flag_Differs(nc.Device_MAC_Force, oc.Device_MAC_Force))
		c.Device_MAC_Force = 1;

	// DHCP sets only its own flag, not Network.
	if (Flag_Differs(nc.DHCP_Enable, oc.DHCP_Enable)) {
		std::printf("[Compare] DHCP Changed (%s->%s)\n", Yes_No(oc.DHCP_Enable),
			    Yes_No(nc.DHCP_Enable));
		c.DHCP_Enable = 1;
	}
	if (Flag_Differs(nc.FTP_Server_Enable, oc.FTP_Server_Enable))
		c.FTP_Server_Enable = 1;
	if (Flag_Differs(nc.Telnet_Server_Enable, oc.Telnet_Server_Enable))
		c.Telnet_Server_Enable = 1;
	if (Flag_Differs(nc.SSH_Enable, oc.SSH_Enable))
		c.SSH_Enable = 1;
	if (Text_Differs(nc.Device_Description, oc.Device_Description))
		c.Device_Description = 1;

	// With the VLANs off in the new record their settings do not matter.
	if (Flag_Differs(nc.VLAN_Enable, oc.VLAN_Enable))
		c.Network = 1;
	if (nc.VLAN_Enable && VLAN_Differs(nc, oc))
		c.Network = 1;

	if (SNMP_Differs(nc, oc))
		c.SNMP = 1;
	if (Flag_Differs(record->Ex.WEB_Enable, old->Ex.WEB_Enable))
		c.WEB_Enable = 1;
	if (nc.DSCP != oc.DSCP)
		c.DSCP = 1;

	// One flag serves all channels: a switch changed on channel 5 sets SNMP_Events but does not
	// mark Channel[5].
	for (int i = 0; i < n; i++)
		if (Channel_Events_Differ(Channel(*record, i), Channel(*old, i)))
			c.SNMP_Events = 1;
	// These are compared by value, the two link switches included, so a change from 1 to 2 counts
	// here although Flag_Differs would ignore it.
	if (nc.Code_Error_Count_Level != oc.Code_Error_Count_Level ||
	    nc.Slip_Error_Count_Level != oc.Slip_Error_Count_Level ||
	    nc.SW_Eth_Event_Link_Up_Enable != oc.SW_Eth_Event_Link_Up_Enable ||
	    nc.SW_Eth_Event_Link_Down_Enable != oc.SW_Eth_Event_Link_Down_Enable)
		c.SNMP_Events = 1;

	// SYSLOG_Enable, like NTP_Enable below, is also compared by value. Ports and addresses count
	// even while the service is off.
	if (nc.SYSLOG_Enable != oc.SYSLOG_Enable || nc.SYSLOG_Local_Port != oc.SYSLOG_Local_Port ||
	    nc.SYSLOG_Remote_IP != oc.SYSLOG_Remote_IP ||
	    nc.SYSLOG_Remote_Port != oc.SYSLOG_Remote_Port)
		c.SYSLOG = 1;
	if (nc.NTP_Enable != oc.NTP_Enable ||
	    Text_Differs(nc.NTP_Remote_Server, oc.NTP_Remote_Server) ||
	    nc.NTP_Time_Zone != oc.NTP_Time_Zone ||
	    nc.NTP_Force_Update_Time != oc.NTP_Force_Update_Time)
		c.NTP = 1;

	// Network is tested at each channel's start: a channel whose enable or remote address
	// changes marks itself and every later channel, as their packets take the new route.
	for (int i = 0; i < n; i++) {
		// For example, with four channels and Network still 0, a new remote address on enabled
		// channel 1 marks channels 1, 2 and 3, while channel 0 stays unmarked.
		const ZEM_Config_Channel_Struct_t &a = Channel(*record, i);
		const ZEM_Config_Channel_Struct_t &b = Channel(*old, i);
		// Sets the channel's flag and the summary flag together, so Channels is 1 exactly when
		// some Channel[i] is.
		auto mark = [&] { c.Channel[i] = c.Channels = 1; };
		if (c.Network)
			mark();
		if (Flag_Differs(a.Enable, b.Enable)) {
			mark();
			c.Network = 1;
		}
		// A port change stays with this channel; it does not set Network, so later channels are
		// unaffected.
		if (a.Local_Port != b.Local_Port || a.Remote_Port != b.Remote_Port)
			mark();
		if (a.Remote_IP != b.Remote_IP) {
			mark();
			// A channel disabled in the new record marks itself but does not pass the change on to
			// later ones.
			if (a.Enable)
				c.Network = 1;
		}
		// The comma keeps both actions under the if. As two statements without braces, mark()
		// would run for each channel.
		if (Flag_Differs(a.Master, b.Master))
			c.Master[i] = 1, mark();
		if (a.OMC_Code_IN != b.OMC_Code_IN)
			c.OMC_Code_IN[i] = 1, mark();
		if (a.OMC_Code_OUT != b.OMC_Code_OUT)
			c.OMC_Code_OUT[i] = 1, mark();
		if (a.Reset_Mode != b.Reset_Mode)
			c.Reset_Mode[i] = 1, mark();
		if (a.E1_Buf_Size != b.E1_Buf_Size)
			c.E1_Buf_Size[i] = 1, mark();
		if (record->Ex.Intervals[i] != old->Ex.Intervals[i])
			c.Intervals[i] = 1, mark();
		// The whole value is compared, so a change in Output's high four bits counts as well.
		if (a.Output != b.Output)
			c.Output[i] = 1, mark();
	}

	// Reading the structure as bytes works because it holds nothing but uint8_t flags and so has
	// no padding. A flag added later as a uint8_t is covered without a change here.
	const uint8_t *flags = reinterpret_cast<const uint8_t *>(changes);
	for (std::size_t i = 0; i < sizeof(*changes); i++)
		if (flags[i])
			return true;
	return false;
}

// Null changes give 0, as in the other getters. Pass the count that was given to the comparison,
// or channels it covered may read as unchanged.
uint8_t ZEM_Config_Changes_Channel_Get(const ZEM_Config_Changes_t *changes, int channel, int count)
{
	return changes ? Channel_Flag(changes->Channel, channel, count) : 0;
}

// The comparison sets this flag together with the channel's general one, so a 1 here implies a 1
// from the Channel getter for the same arguments.
uint8_t ZEM_Config_Changes_Master_Get(const ZEM_Config_Changes_t *changes, int channel, int count)
{
	return changes ? Channel_Flag(changes->Master, channel, count) : 0;
}

uint8_t ZEM_Config_Changes_OMC_Code_IN_Get(const ZEM_Config_Changes_t *changes, int channel,
					   int count)
{
	return changes ? Channel_Flag(changes->OMC_Code_IN, channel, count) : 0;
}

uint8_t ZEM_Config_Changes_OMC_Code_OUT_Get(const ZEM_Config_Changes_t *changes, int channel,
					    int count)
{
	return changes ? Channel_Flag(changes->OMC_Code_OUT, channel, count) : 0;
}

uint8_t ZEM_Config_Changes_Reset_Mode_Get(const ZEM_Config_Changes_t *changes, int channel,
					  int count)
{
	return changes ? Channel_Flag(changes->Reset_Mode, channel, count) : 0;
}

uint8_t ZEM_Config_Changes_E1_Buf_Size_Get(const ZEM_Config_Changes_t *changes, int channel,
					   int count)
{
	return changes ? Channel_Flag(changes->E1_Buf_Size, channel, count) : 0;
}

// Tells that the channel's timeslot mask differs, not which timeslots; those must be worked out
// from the two records.
uint8_t ZEM_Config_Changes_Intervals_Get(const ZEM_Config_Changes_t *changes, int channel,
					 int count)
{
	return changes ? Channel_Flag(changes->Intervals, channel, count) : 0;
}

uint8_t ZEM_Config_Changes_Output_Get(const ZEM_Config_Changes_t *changes, int channel, int count)
{
	return changes ? Channel_Flag(changes->Output, channel, count) : 0;
}

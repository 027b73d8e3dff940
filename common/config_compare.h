#pragma once
// Comparison of a new configuration record with the one applied before: one change flag per
// compared field or group and per channel, from which the apply step chooses its actions.

#include <cstdint>

#include "common/config_record.h"

// One byte per flag: 1 changed, 0 unchanged.
struct ZEM_Config_Changes_t {
	uint8_t Device_IP;
	uint8_t Device_Mask;
	uint8_t Device_Gateway;
	uint8_t Device_Gateway_Force;
	uint8_t Device_MAC;
	uint8_t Device_MAC_Force;
	uint8_t DHCP_Enable;
	uint8_t FTP_Server_Enable;
	uint8_t Telnet_Server_Enable;
	uint8_t SSH_Enable;
	uint8_t Reserved_10;
	// Device addressing or VLAN set-up, or a channel's enable or remote address.
	uint8_t Network;
	uint8_t SNMP;
	uint8_t SNMP_Events;
	uint8_t SYSLOG;
	uint8_t NTP;
	uint8_t WEB_Enable;
	uint8_t DSCP;
	uint8_t Device_Description;
	uint8_t Channels; // any per-channel flag below
	uint8_t Channel[32];
	uint8_t Master[32];
	uint8_t OMC_Code_IN[32];
	uint8_t OMC_Code_OUT[32];
	uint8_t Reset_Mode[32];
	uint8_t E1_Buf_Size[32];
	uint8_t Reserved_212[32];
	uint8_t Intervals[32];
	uint8_t Output[32];
};
static_assert(sizeof(ZEM_Config_Changes_t) == 308);

// Fills changes from the new record against the old (applied) one, over the first count
// channels (all 32 when count is not 1 to 32); true when anything differs. Prints
// "[Compare] DHCP Changed (old->new)" when the DHCP flag differs.
bool ZEM_Config_Compare(ZEM_Config_Changes_t *changes, const ZEM_Config_Record_t *record,
			const ZEM_Config_Record_t *old, int count);

// The flag of one channel when 0 <= channel < count, else 0.
uint8_t ZEM_Config_Changes_Channel_Get(const ZEM_Config_Changes_t *changes, int channel, int count);
uint8_t ZEM_Config_Changes_Master_Get(const ZEM_Config_Changes_t *changes, int channel, int count);
uint8_t ZEM_Config_Changes_OMC_Code_IN_Get(const ZEM_Config_Changes_t *changes, int channel,
					   int count);
uint8_t ZEM_Config_Changes_OMC_Code_OUT_Get(const ZEM_Config_Changes_t *changes, int channel,
					    int count);
uint8_t ZEM_Config_Changes_Reset_Mode_Get(const ZEM_Config_Changes_t *changes, int channel,
					  int count);
uint8_t ZEM_Config_Changes_E1_Buf_Size_Get(const ZEM_Config_Changes_t *changes, int channel,
					   int count);
uint8_t ZEM_Config_Changes_Intervals_Get(const ZEM_Config_Changes_t *changes, int channel,
					 int count);
uint8_t ZEM_Config_Changes_Output_Get(const ZEM_Config_Changes_t *changes, int channel, int count);

/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Common part of the configuration record shared by the module and user space.
 * IPv4 addresses are in network order in memory (as inet_addr gives them);
 * ports are host order; flags are bytes, nonzero for on.
 */
#ifndef ZEM_CONFIG_COMMON_STRUCT_H
#define ZEM_CONFIG_COMMON_STRUCT_H

#include "kelto_record_types.h"

/* The channel header falls back to its own value of 32 when this one has not been included first.
   The two must agree, or the channel record's size would depend on the include order. */
#define ZEM_TEXT_SIZE		32
/* Six bytes of address; the placing of the flags and padding around each MAC field below counts on
   this length. */
#define ZEM_MAC_SIZE		6

/* Fixed layout of 336 bytes in which the padding is written out and named after its starting
   offset. Inserting, widening or reordering a field moves what follows, so both sides sharing the
   record would have to be rebuilt together and the checks below adapted. */
typedef struct ZEM_Config_Common_Struct {
	int32_t Device_IP;
	int32_t Device_Mask;
	int32_t Device_Gateway;
	/* This flag, the six MAC bytes and the next flag fill 12 to 19, so the group needs no padding. */
	uint8_t Device_Gateway_Force;
	uint8_t Device_MAC[ZEM_MAC_SIZE];
	uint8_t Device_MAC_Force;
	/* Takes 20 to 51; as a zero-terminated text it has room for 31 characters. */
	char Device_Description[ZEM_TEXT_SIZE];
	uint8_t DHCP_Enable;
	uint8_t FTP_Server_Enable;
	uint8_t Telnet_Server_Enable;
	uint8_t VLAN_Enable;
	uint8_t SSH_Enable;
	/* Five one-byte switches end at 56, so three bytes are needed before the 32-bit field at 60. */
	uint8_t Padding_57[3];
	int32_t Control_VLAN_ID;
	int32_t Control_VLAN_IP;
	uint8_t Control_VLAN_IP_Force;
	/* A lone flag between two 32-bit fields costs four bytes: the flag at 68 and padding from 69
	   to 71. */
	uint8_t Padding_69[3];
	int32_t Control_VLAN_Mask;
	uint8_t Control_VLAN_Mask_Force;
	uint8_t Padding_77[3];
	int32_t Control_VLAN_Gateway;
	/* Here the flag needs no padding, because the MAC and its own flag follow directly: 1 + 6 + 1
	   bytes fill 84 to 91. */
	uint8_t Control_VLAN_Gateway_Force;
	uint8_t Control_VLAN_MAC[ZEM_MAC_SIZE];
	uint8_t Control_VLAN_MAC_Force;
	/* The TDM group repeats the control VLAN group in the same order, each field 32 bytes later:
	   the ID at 92 instead of 60, the last flag at 123 instead of 91. */
	int32_t TDM_VLAN_ID;
	int32_t TDM_VLAN_IP;
	uint8_t TDM_VLAN_IP_Force;
	uint8_t Padding_101[3];
	int32_t TDM_VLAN_Mask;
	uint8_t TDM_VLAN_Mask_Force;
	uint8_t Padding_109[3];
	int32_t TDM_VLAN_Gateway;
	uint8_t TDM_VLAN_Gateway_Force;
	uint8_t TDM_VLAN_MAC[ZEM_MAC_SIZE];
	uint8_t TDM_VLAN_MAC_Force;
	/* A 32-bit switch, as are SNMP_Trap_Enable and SNMP_Trap_Inform_Mode_Enable, unlike the
	   one-byte switches of the other services. Code that reads or writes it must use the full four
	   bytes. */
	int32_t SNMP_Enable;
	int32_t SNMP_Version;
	/* The community texts are 32 bytes each, a multiple of 4, so the 32-bit fields after them stay
	   aligned without padding. */
	char SNMP_Read_Community[ZEM_TEXT_SIZE];
	char SNMP_Write_Community[ZEM_TEXT_SIZE];
	int32_t SNMP_Trap_Enable;
	int32_t SNMP_Trap_Version;
	char SNMP_Trap_Community[ZEM_TEXT_SIZE];
	int32_t SNMP_Trap_Destination_IP;
	int32_t SNMP_Trap_Destination_Port;
	int32_t SNMP_Trap_Inform_Mode_Enable;
	int32_t SNMP_Trap_Inform_Timeout;
	int32_t SNMP_Trap_Inform_Retry_Times;
	uint8_t SYSLOG_Enable;
	uint8_t Padding_257[3];
	int32_t SYSLOG_Local_Port;
	int32_t SYSLOG_Remote_IP;
	int32_t SYSLOG_Remote_Port;
	uint8_t NTP_Enable;
	/* A char array has no alignment need, so it starts at the odd offset 273 right after the flag.
	   It ends at 304, and three padding bytes lead to the time zone at 308. */
	char NTP_Remote_Server[ZEM_TEXT_SIZE];
	uint8_t Padding_305[3];
	int32_t NTP_Time_Zone;
	int32_t NTP_Force_Update_Time;
	/* bit k (1..4) stands for front port ETHk; bit 0 is unused */
	uint8_t SW_Eth_Event_Link_Up_Enable;
	/* By the numbering above, ETH3 alone is 1 << 3 = 8, and all four ports together are 2 + 4 + 8
	   + 16 = 30. */
	uint8_t SW_Eth_Event_Link_Down_Enable;
	uint8_t Padding_318[2];
	int32_t Code_Error_Count_Level;
	int32_t Slip_Error_Count_Level;
	/* Lies apart from the other TDM VLAN fields, which end at 123, so copying that group as a
	   block would miss it. */
	int32_t TDM_VLAN_QOS;
	uint8_t DSCP;
	/* Rounds the record up from 333 to 336, a multiple of its 4-byte alignment. */
	uint8_t Padding_333[3];
} ZEM_Config_Common_Struct_t;

/* The expected size catches changes behind the last named field, such as a missing tail padding,
   that the offsets below cannot show. */
KELTO_RECORD_SIZE(ZEM_Config_Common_Struct_t, 336);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Device_IP, 0);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Device_Mask, 4);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Device_Gateway, 8);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Device_Gateway_Force, 12);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Device_MAC, 13);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Device_MAC_Force, 19);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Device_Description, 20);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, DHCP_Enable, 52);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, FTP_Server_Enable, 53);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Telnet_Server_Enable, 54);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, VLAN_Enable, 55);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SSH_Enable, 56);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_ID, 60);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_IP, 64);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_IP_Force, 68);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_Mask, 72);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_Mask_Force, 76);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_Gateway, 80);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_Gateway_Force, 84);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_MAC, 85);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Control_VLAN_MAC_Force, 91);
/* The jump from 91 to 92 without a gap holds only while the MAC and its two flags add up to eight
   bytes. */
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_ID, 92);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_IP, 96);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_IP_Force, 100);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_Mask, 104);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_Mask_Force, 108);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_Gateway, 112);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_Gateway_Force, 116);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_MAC, 117);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_MAC_Force, 123);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Enable, 124);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Version, 128);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Read_Community, 132);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Write_Community, 164);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Enable, 196);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Version, 200);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Community, 204);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Destination_IP, 236);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Destination_Port, 240);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Inform_Mode_Enable, 244);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Inform_Timeout, 248);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SNMP_Trap_Inform_Retry_Times, 252);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SYSLOG_Enable, 256);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SYSLOG_Local_Port, 260);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SYSLOG_Remote_IP, 264);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SYSLOG_Remote_Port, 268);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, NTP_Enable, 272);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, NTP_Remote_Server, 273);
/* The step from 273 to 308 is 32 text bytes plus 3 of padding; a different ZEM_TEXT_SIZE would
   first show at SNMP_Read_Community or earlier, as the device description uses it too. */
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, NTP_Time_Zone, 308);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, NTP_Force_Update_Time, 312);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SW_Eth_Event_Link_Up_Enable, 316);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, SW_Eth_Event_Link_Down_Enable, 317);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Code_Error_Count_Level, 320);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, Slip_Error_Count_Level, 324);
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, TDM_VLAN_QOS, 328);
/* The last named field; 332 plus one byte and three of padding gives the 336 stated above. */
KELTO_RECORD_OFFSET(ZEM_Config_Common_Struct_t, DSCP, 332);

#endif /* ZEM_CONFIG_COMMON_STRUCT_H */

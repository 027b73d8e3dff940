/* SPDX-License-Identifier: GPL-2.0 */
/* Common part of the state record shared by the module and user space. */
#ifndef ZEM_STATE_COMMON_STRUCT_H
#define ZEM_STATE_COMMON_STRUCT_H

#include "kelto_record_types.h"

#ifndef ZEM_MAC_SIZE
/* Each address is followed by byte-sized fields or padding that make up for its six bytes; another
   length would move what comes after it. */
#define ZEM_MAC_SIZE		6
#endif

/* Device-wide head of the state record; the channel array follows directly at byte 96, so growing
   this struct moves every channel. Three address groups, for the device, the control VLAN and the
   TDM VLAN, come first, then the event bytes. */
typedef struct ZEM_State_Common_Struct {
	/* Addresses and masks are signed 32-bit values: one with its top bit set reads as negative, so
	   convert to uint32_t before shifting or ordering. */
	int32_t Device_IP;
	int32_t Device_Mask;
	int32_t Device_Gateway;
	uint8_t Device_MAC[ZEM_MAC_SIZE];
	uint8_t VLAN_Enable;
	uint8_t Padding_19;
	int32_t Control_VLAN_ID;
	int32_t Control_VLAN_IP;
	int32_t Control_VLAN_Mask;
	int32_t Control_VLAN_Gateway;
	uint8_t Control_VLAN_MAC[ZEM_MAC_SIZE];
	/* The MAC fills bytes 36 to 41; two more bring TDM_VLAN_ID to 44. */
	uint8_t Padding_42[2];
	int32_t TDM_VLAN_ID;
	int32_t TDM_VLAN_IP;
	int32_t TDM_VLAN_Mask;
	int32_t TDM_VLAN_Gateway;
	uint8_t TDM_VLAN_MAC[ZEM_MAC_SIZE];
	/* Eighteen single-byte event fields run from here without gaps, bytes 66 to 83, straight after
	   the MAC that ends at 65. */
	uint8_t Event_Link_DOWN;
	uint8_t Event_Link_UP;
	uint8_t Event_LOS_DOWN;
	uint8_t Event_LOS_UP;
	uint8_t Event_AIS_DOWN;
	uint8_t Event_AIS_UP;
	uint8_t Event_LOF_DOWN;
	uint8_t Event_LOF_UP;
	uint8_t Event_LOMF_DOWN;
	uint8_t Event_LOMF_UP;
	uint8_t Event_RAI_DOWN;
	uint8_t Event_RAI_UP;
	uint8_t Event_MRAI_DOWN;
	uint8_t Event_MRAI_UP;
	uint8_t Event_10E3_DOWN;
	uint8_t Event_10E3_UP;
	/* One byte wide, so a level cannot exceed 255, although the per-channel error counters have 16
	   bits. */
	uint8_t Event_Code_Error_Count_Level;
	uint8_t Event_Slip_Error_Count_Level;
	uint8_t SW_Eth_Link;
	uint8_t Padding_85[3];
	int32_t TDM_VLAN_QOS;		/* the priority the FPGA generator really uses */
	uint8_t DSCP;			/* the DSCP the FPGA generator really uses */
	/* Fills bytes 93 to 95, bringing the total to 96. */
	uint8_t Padding_93[3];
} ZEM_State_Common_Struct_t;

KELTO_RECORD_SIZE(ZEM_State_Common_Struct_t, 96);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Device_IP, 0);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Device_Mask, 4);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Device_Gateway, 8);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Device_MAC, 12);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, VLAN_Enable, 18);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Control_VLAN_ID, 20);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Control_VLAN_IP, 24);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Control_VLAN_Mask, 28);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Control_VLAN_Gateway, 32);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Control_VLAN_MAC, 36);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, TDM_VLAN_ID, 44);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, TDM_VLAN_IP, 48);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, TDM_VLAN_Mask, 52);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, TDM_VLAN_Gateway, 56);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, TDM_VLAN_MAC, 60);
/* Only the first and last event bytes are listed. A field added or removed between them shifts
   offset 83, but two swapped neighbours leave both numbers unchanged. */
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Event_Link_DOWN, 66);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, Event_Slip_Error_Count_Level, 83);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, SW_Eth_Link, 84);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, TDM_VLAN_QOS, 88);
KELTO_RECORD_OFFSET(ZEM_State_Common_Struct_t, DSCP, 92);

#endif /* ZEM_STATE_COMMON_STRUCT_H */

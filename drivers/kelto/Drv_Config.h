/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The driver's own configuration and state records (requests 500001 and
 * 500002). The module stores and returns them whole; its data path works from
 * the ZEM_ records instead.
 */
#ifndef DRV_CONFIG_H
#define DRV_CONFIG_H

#include "kelto_record_types.h"

#ifndef ZEM_MAC_SIZE
/* The guard lets this header follow ZEM_Config_Common_Struct.h, which defines the same macro
   without a guard. Both values must stay equal, as the MAC arrays of both records depend on them. */
#define ZEM_MAC_SIZE		6
#endif

/* Holds 72 bytes with every gap spelled out as a padding member named after its offset. The state
   record uses this same type for its common part, so a change here moves the channels of both
   records. The fields shared with ZEM_Config_Common_Struct_t mostly lie at other offsets
   (Control_VLAN_IP is at 24 here, 64 there), so values must be carried over field by field. */
typedef struct Drv_Config_Common_Struct {
	int32_t Device_IP;
	int32_t Device_Mask;
	int32_t Device_Gateway;
	uint8_t Device_MAC[ZEM_MAC_SIZE];
	uint8_t VLAN_Enable;
	/* The MAC fills 12 to 17 and the flag 18; this byte brings the next 32-bit field to 20. */
	uint8_t Padding_19;
	int32_t Control_VLAN_ID;
	int32_t Control_VLAN_IP;
	int32_t Control_VLAN_Mask;
	int32_t Control_VLAN_Gateway;
	uint8_t Control_VLAN_MAC[ZEM_MAC_SIZE];
	/* The MAC ends at 41, so two bytes are needed to reach 44. */
	uint8_t Padding_42[2];
	int32_t TDM_VLAN_ID;
	int32_t TDM_VLAN_IP;
	int32_t TDM_VLAN_Mask;
	int32_t TDM_VLAN_Gateway;
	uint8_t TDM_VLAN_MAC[ZEM_MAC_SIZE];
	uint8_t Padding_66[2];
	int32_t TDM_VLAN_QOS;
} Drv_Config_Common_Struct_t;

/* The state's common part has the same fields at the same offsets. */
typedef Drv_Config_Common_Struct_t Drv_State_Common_Struct_t;

/* One channel's settings in 32 bytes, a multiple of 4, so array elements follow one another
   without hidden gaps. */
typedef struct Drv_Config_Channel_Struct {
	uint8_t Enable;
	uint8_t Padding_1[3];
	int32_t Local_Port;
	int32_t Remote_IP;
	int32_t Remote_Port;
	/* Four single bytes fill 16 to 19 exactly, which is why Reset_Mode at 20 needs no padding
	   before it. */
	uint8_t Mode_E0;
	uint8_t Mode_AMI;
	uint8_t Mode_OMC;
	uint8_t Master;
	int32_t Reset_Mode;
	int32_t E1_Buf_Size;
	uint8_t Loopback;
	uint8_t Padding_29[3];
} Drv_Config_Channel_Struct_t;

/* Channel k starts at 72 + 32 * k. The asserted total of 1096 is 72 + 32 * 32, so it holds only
   with 32 channels. */
typedef struct Drv_Config_Struct {
	Drv_Config_Common_Struct_t Common;
	Drv_Config_Channel_Struct_t Channels[ZEM_CHANNELS_MAX];
} Drv_Config_Struct_t;

/* Matches the configuration channel only up to Mode_OMC at 18. From 19 on the layouts part: that
   byte is Master in the configuration but Error_LOS here, and Master moves to 22. Copying one
   record over the other as a block would therefore mix up fields. */
typedef struct Drv_State_Channel_Struct {
	uint8_t Enable;
	uint8_t Padding_1[3];
	int32_t Local_Port;
	int32_t Remote_IP;
	int32_t Remote_Port;
	uint8_t Mode_E0;
	uint8_t Mode_AMI;
	uint8_t Mode_OMC;
	uint8_t Error_LOS;
	uint8_t Error_AIS;
	uint8_t Link_Status;
	uint8_t Master;
	uint8_t OMC_Code_IN;
	uint8_t OMC_Code_OUT;
	/* Nine single bytes from 16 end at 24; three more align Reset_Mode to 28. */
	uint8_t Padding_25[3];
	int32_t Reset_Mode;
	int32_t E1_Buf_Size;
	uint8_t Error_LOF;
	uint8_t Error_LOMF;
	uint8_t Error_RAI;
	uint8_t Error_MRAI;
	uint8_t Error_10E3;
	/* Five error bytes take 36 to 40, and this one puts the 16-bit counters on an even offset, 42. */
	uint8_t Padding_41;
	/* Sixteen bits wide, so neither counter can represent more than 65535. */
	uint16_t Code_Error_Count;
	uint16_t Slip_Error_Count;
	uint8_t Loopback;
	uint8_t Padding_47;
} Drv_State_Channel_Struct_t;

/* Channel k starts at 72 + 48 * k, a wider step than in the configuration record; 72 + 48 * 32
   gives the 1608 bytes. */
typedef struct Drv_State_Struct {
	Drv_State_Common_Struct_t Common;
	Drv_State_Channel_Struct_t Channels[ZEM_CHANNELS_MAX];
} Drv_State_Struct_t;

/* The figures from here on restate the layout field by field and must change together with the
   structs. Padding members have no line of their own; a wrong one shows as a shifted offset in the
   field after it or in the size. */
KELTO_RECORD_SIZE(Drv_Config_Common_Struct_t, 72);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Device_IP, 0);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Device_Mask, 4);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Device_Gateway, 8);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Device_MAC, 12);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, VLAN_Enable, 18);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Control_VLAN_ID, 20);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Control_VLAN_IP, 24);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Control_VLAN_Mask, 28);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Control_VLAN_Gateway, 32);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, Control_VLAN_MAC, 36);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, TDM_VLAN_ID, 44);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, TDM_VLAN_IP, 48);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, TDM_VLAN_Mask, 52);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, TDM_VLAN_Gateway, 56);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, TDM_VLAN_MAC, 60);
KELTO_RECORD_OFFSET(Drv_Config_Common_Struct_t, TDM_VLAN_QOS, 68);

KELTO_RECORD_SIZE(Drv_Config_Channel_Struct_t, 32);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Enable, 0);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Local_Port, 4);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Remote_IP, 8);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Remote_Port, 12);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Mode_E0, 16);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Mode_AMI, 17);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Mode_OMC, 18);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Master, 19);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Reset_Mode, 20);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, E1_Buf_Size, 24);
KELTO_RECORD_OFFSET(Drv_Config_Channel_Struct_t, Loopback, 28);

KELTO_RECORD_SIZE(Drv_Config_Struct_t, 1096);
KELTO_RECORD_OFFSET(Drv_Config_Struct_t, Channels, 72);
/* Checking the last element as well as the first fixes the array step: 72 + 992 = 1064, and 32
   more bytes end at 1096. */
KELTO_RECORD_OFFSET(Drv_Config_Struct_t, Channels[31], 72 + 32 * 31);

KELTO_RECORD_SIZE(Drv_State_Channel_Struct_t, 48);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Enable, 0);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Local_Port, 4);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Remote_IP, 8);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Remote_Port, 12);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Mode_E0, 16);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Mode_AMI, 17);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Mode_OMC, 18);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Error_LOS, 19);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Error_AIS, 20);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Link_Status, 21);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Master, 22);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, OMC_Code_IN, 23);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, OMC_Code_OUT, 24);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Reset_Mode, 28);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, E1_Buf_Size, 32);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Error_LOF, 36);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Error_LOMF, 37);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Error_RAI, 38);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Error_MRAI, 39);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Error_10E3, 40);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Code_Error_Count, 42);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Slip_Error_Count, 44);
KELTO_RECORD_OFFSET(Drv_State_Channel_Struct_t, Loopback, 46);

KELTO_RECORD_SIZE(Drv_State_Struct_t, 1608);
KELTO_RECORD_OFFSET(Drv_State_Struct_t, Channels, 72);
/* The last state channel starts at 72 + 1488 = 1560 and ends at 1608, the size of the record. */
KELTO_RECORD_OFFSET(Drv_State_Struct_t, Channels[31], 72 + 48 * 31);

#endif /* DRV_CONFIG_H */

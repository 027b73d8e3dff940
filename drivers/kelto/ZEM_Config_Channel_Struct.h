/* SPDX-License-Identifier: GPL-2.0 */
/* Per-channel part of the configuration record shared by the module and user space. */
#ifndef ZEM_CONFIG_CHANNEL_STRUCT_H
#define ZEM_CONFIG_CHANNEL_STRUCT_H

#include "kelto_record_types.h"

#ifndef ZEM_TEXT_SIZE
#define ZEM_TEXT_SIZE		32
#endif

/* Loopback bits; the module acts on the two hardware ones (local, remote). */
#define ZEM_LOOPBACK_RAW	0x01
#define ZEM_LOOPBACK_ISR	0x02
#define ZEM_LOOPBACK_IOCTL	0x04
#define ZEM_LOOPBACK_APP	0x08
#define ZEM_LOOPBACK_LOCAL	0x10
#define ZEM_LOOPBACK_REMOTE	0x20

/* Bits of Reset_Mode (configuration and E1 channel records). */
#define ZEM_RESET_MODE_NO_LINK		0x01	/* hold the ring at half fill while the link is down */
#define ZEM_RESET_MODE_REMOTE_LOS	0x04	/* ... while the far end reports LOS */
#define ZEM_RESET_MODE_MASTER_SET	0x08	/* setting the master flag restarts the ring */
#define ZEM_RESET_MODE_IDLE_FF		0x10	/* idle octets 0xFF */
#define ZEM_RESET_MODE_IDLE_00		0x20	/* idle octets 0x00 (0x55 with neither bit) */
#define ZEM_RESET_MODE_OVERRUN_UNLINK	0x80	/* a ring overflow drops the link */

typedef struct ZEM_Config_Channel_Struct {
	uint8_t Enable;
	uint8_t Padding_1[3];
	int32_t Local_Port;
	int32_t Remote_IP;		/* 127.0.0.1 (bytes 127,0,0,1 in memory): looped inside the device */
	int32_t Remote_Port;
	uint8_t Mode_E0;
	uint8_t Mode_AMI;
	uint8_t Mode_OMC;
	uint8_t Event_Link_UP_Enable;
	uint8_t Event_Link_DOWN_Enable;
	uint8_t Event_LOS_UP_Enable;
	uint8_t Event_LOS_DOWN_Enable;
	uint8_t Event_AIS_UP_Enable;
	uint8_t Event_AIS_DOWN_Enable;
	uint8_t Event_LOF_UP_Enable;
	uint8_t Event_LOF_DOWN_Enable;
	uint8_t Event_LOMF_UP_Enable;
	uint8_t Event_LOMF_DOWN_Enable;
	uint8_t Event_RAI_UP_Enable;
	uint8_t Event_RAI_DOWN_Enable;
	uint8_t Event_MRAI_UP_Enable;
	uint8_t Event_MRAI_DOWN_Enable;
	uint8_t Event_10E3_UP_Enable;
	uint8_t Event_10E3_DOWN_Enable;
	uint8_t Event_Code_Error_Count_Level_Enable;
	uint8_t Event_Slip_Error_Count_Level_Enable;
	uint8_t Master;
	uint8_t OMC_Code_IN;
	uint8_t OMC_Code_OUT;
	int32_t Reset_Mode;
	int32_t E1_Buf_Size;		/* 2000 to 200000 bytes */
	uint8_t Loopback;		/* ZEM_LOOPBACK_... bits */
	uint8_t Output;
	char Channel_Description[ZEM_TEXT_SIZE];
	uint8_t Padding_82[2];
} ZEM_Config_Channel_Struct_t;

/* The event switches, Event_Link_UP_Enable to Event_Slip_Error_Count_Level_Enable. */
#define ZEM_CONFIG_CHANNEL_EVENTS	18

KELTO_RECORD_SIZE(ZEM_Config_Channel_Struct_t, 84);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Enable, 0);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Local_Port, 4);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Remote_IP, 8);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Remote_Port, 12);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Mode_E0, 16);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Mode_AMI, 17);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Mode_OMC, 18);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_Link_UP_Enable, 19);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_Link_DOWN_Enable, 20);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_LOS_UP_Enable, 21);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_LOS_DOWN_Enable, 22);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_AIS_UP_Enable, 23);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_AIS_DOWN_Enable, 24);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_LOF_UP_Enable, 25);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_LOF_DOWN_Enable, 26);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_LOMF_UP_Enable, 27);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_LOMF_DOWN_Enable, 28);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_RAI_UP_Enable, 29);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_RAI_DOWN_Enable, 30);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_MRAI_UP_Enable, 31);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_MRAI_DOWN_Enable, 32);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_10E3_UP_Enable, 33);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_10E3_DOWN_Enable, 34);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_Code_Error_Count_Level_Enable, 35);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Event_Slip_Error_Count_Level_Enable, 36);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Master, 37);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, OMC_Code_IN, 38);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, OMC_Code_OUT, 39);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Reset_Mode, 40);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, E1_Buf_Size, 44);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Loopback, 48);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Output, 49);
KELTO_RECORD_OFFSET(ZEM_Config_Channel_Struct_t, Channel_Description, 50);
KELTO_RECORD_ASSERT(offsetof(ZEM_Config_Channel_Struct_t, Event_Slip_Error_Count_Level_Enable) -
		    offsetof(ZEM_Config_Channel_Struct_t, Event_Link_UP_Enable) + 1 ==
		    ZEM_CONFIG_CHANNEL_EVENTS, "event switches are one run of bytes");

#endif /* ZEM_CONFIG_CHANNEL_STRUCT_H */

/* SPDX-License-Identifier: GPL-2.0 */
/* Per-channel part of the state record shared by the module and user space. */
#ifndef ZEM_STATE_CHANNEL_STRUCT_H
#define ZEM_STATE_CHANNEL_STRUCT_H

#include "kelto_record_types.h"

#ifndef ZEM_TEXT_SIZE
/* Sets the length of Channel_Description, the last field, so another value defined earlier changes
   the record size: 52 + 32 = 84, but 52 + 64 = 116. */
#define ZEM_TEXT_SIZE		32
#endif

/* One channel's entry in the state record's array. Module and user space read the same bytes, so
   field order, widths and padding are a contract: a field inserted or widened here shifts those
   behind it and the start of every later channel. */
typedef struct ZEM_State_Channel_Struct {
	uint8_t Enable;
	/* Padding fields carry their own byte offset as suffix. This one covers bytes 1 to 3, so that
	   the 32-bit Local_Port starts at 4. */
	uint8_t Padding_1[3];
	int32_t Local_Port;
	int32_t Remote_IP;		/* source of the last accepted TDM packet; 0 after a link loss */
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
	/* OMC_Code_OUT is byte 24; these three bytes bring Reset_Mode to 28, a multiple of four. */
	uint8_t Padding_25[3];
	int32_t Reset_Mode;
	int32_t E1_Buf_Size;
	uint8_t Error_LOF;
	uint8_t Error_LOMF;
	uint8_t Error_RAI;
	uint8_t Error_MRAI;
	uint8_t Error_10E3;
	/* Error_10E3 is byte 40, so one byte is needed before the 16-bit counters can start at the
	   even offset 42. */
	uint8_t Padding_41;
	/* The four counters are 16 bits wide and hold at most 65535. */
	uint16_t Code_Error_Count;
	uint16_t Slip_Error_Count;
	uint16_t Code_Error_Count_Prev;
	uint16_t Slip_Error_Count_Prev;
	uint8_t Loopback;		/* loopback really in force: 0x10 local, 0x20 remote */
	uint8_t Output;
	char Channel_Description[ZEM_TEXT_SIZE];
} ZEM_State_Channel_Struct_t;

/* The size is also the array stride: channel n starts n * 84 bytes after channel 0. As 84 is a
   multiple of four, the 32-bit fields stay aligned in each element. */
KELTO_RECORD_SIZE(ZEM_State_Channel_Struct_t, 84);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Enable, 0);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Local_Port, 4);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Remote_IP, 8);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Remote_Port, 12);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Mode_E0, 16);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Mode_AMI, 17);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Mode_OMC, 18);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Error_LOS, 19);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Error_AIS, 20);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Link_Status, 21);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Master, 22);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, OMC_Code_IN, 23);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, OMC_Code_OUT, 24);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Reset_Mode, 28);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, E1_Buf_Size, 32);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Error_LOF, 36);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Error_LOMF, 37);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Error_RAI, 38);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Error_MRAI, 39);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Error_10E3, 40);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Code_Error_Count, 42);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Slip_Error_Count, 44);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Code_Error_Count_Prev, 46);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Slip_Error_Count_Prev, 48);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Loopback, 50);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Output, 51);
KELTO_RECORD_OFFSET(ZEM_State_Channel_Struct_t, Channel_Description, 52);

#endif /* ZEM_STATE_CHANNEL_STRUCT_H */

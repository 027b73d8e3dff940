/* SPDX-License-Identifier: GPL-2.0 */
/* The state record as the module fills it; user space's record adds a tail. */
#ifndef ZEM_STATE_STRUCT_H
#define ZEM_STATE_STRUCT_H

#include "kelto_record_types.h"
#include "ZEM_State_Common_Struct.h"
#include "ZEM_State_Channel_Struct.h"

typedef struct ZEM_State_Struct {
	ZEM_State_Common_Struct_t Common;
	ZEM_State_Channel_Struct_t Channels[ZEM_CHANNELS_MAX];
} ZEM_State_Struct_t;

KELTO_RECORD_SIZE(ZEM_State_Struct_t, 2784);
KELTO_RECORD_OFFSET(ZEM_State_Struct_t, Common, 0);
KELTO_RECORD_OFFSET(ZEM_State_Struct_t, Channels, 96);
KELTO_RECORD_OFFSET(ZEM_State_Struct_t, Channels[31], 96 + 84 * 31);

#endif /* ZEM_STATE_STRUCT_H */

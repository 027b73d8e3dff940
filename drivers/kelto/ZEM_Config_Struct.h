/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The configuration record as the module keeps it: user space's record is
 * longer (a tail only user space knows), and the module takes these first
 * 3024 bytes of it.
 */
#ifndef ZEM_CONFIG_STRUCT_H
#define ZEM_CONFIG_STRUCT_H

#include "kelto_record_types.h"
#include "ZEM_Config_Common_Struct.h"
#include "ZEM_Config_Channel_Struct.h"

typedef struct ZEM_Config_Struct {
	ZEM_Config_Common_Struct_t Common;
	ZEM_Config_Channel_Struct_t Channels[ZEM_CHANNELS_MAX];
} ZEM_Config_Struct_t;

KELTO_RECORD_SIZE(ZEM_Config_Struct_t, 3024);
KELTO_RECORD_OFFSET(ZEM_Config_Struct_t, Common, 0);
KELTO_RECORD_OFFSET(ZEM_Config_Struct_t, Channels, 336);
KELTO_RECORD_OFFSET(ZEM_Config_Struct_t, Channels[31], 336 + 84 * 31);

#endif /* ZEM_CONFIG_STRUCT_H */

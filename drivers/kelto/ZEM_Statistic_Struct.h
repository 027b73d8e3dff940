/* SPDX-License-Identifier: GPL-2.0 */
/* The statistics record: one block per channel. */
#ifndef ZEM_STATISTIC_STRUCT_H
#define ZEM_STATISTIC_STRUCT_H

#include "kelto_record_types.h"
#include "ZEM_Statistic_Channel_Struct.h"

typedef struct ZEM_Statistic_Struct {
	ZEM_Statistic_Channel_Struct_t Channels[ZEM_CHANNELS_MAX];
} ZEM_Statistic_Struct_t;

KELTO_RECORD_SIZE(ZEM_Statistic_Struct_t, 1792);
KELTO_RECORD_OFFSET(ZEM_Statistic_Struct_t, Channels[31], 56 * 31);

#endif /* ZEM_STATISTIC_STRUCT_H */

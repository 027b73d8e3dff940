/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Per-channel statistics. The module only counts recv_pps, send_pps and
 * send_packets_total since its previous statistics request; user space turns
 * them into rates and totals.
 */
#ifndef ZEM_STATISTIC_CHANNEL_STRUCT_H
#define ZEM_STATISTIC_CHANNEL_STRUCT_H

#include "kelto_record_types.h"

typedef struct ZEM_Statistic_Channel_Struct {
	int64_t recv_bps;
	int64_t send_bps;
	int32_t recv_pps;
	int32_t send_pps;
	int64_t recv_bytes_total;
	int64_t send_bytes_total;
	int64_t recv_packets_total;
	int64_t send_packets_total;
} ZEM_Statistic_Channel_Struct_t;

KELTO_RECORD_SIZE(ZEM_Statistic_Channel_Struct_t, 56);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, recv_bps, 0);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, send_bps, 8);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, recv_pps, 16);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, send_pps, 20);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, recv_bytes_total, 24);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, send_bytes_total, 32);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, recv_packets_total, 40);
KELTO_RECORD_OFFSET(ZEM_Statistic_Channel_Struct_t, send_packets_total, 48);

#endif /* ZEM_STATISTIC_CHANNEL_STRUCT_H */

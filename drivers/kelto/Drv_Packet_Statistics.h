/* SPDX-License-Identifier: GPL-2.0 */
/* Per-channel packet sequence and retransmission counters (request 189: 32 of them). */
#ifndef DRV_PACKET_STATISTICS_H
#define DRV_PACKET_STATISTICS_H

#include "kelto_record_types.h"

typedef struct Drv_Packet_Statistics {
	int32_t OutOfSeq_Count;
	int32_t Double_Count;
	int32_t Retransmit_Request_In_Count;
	int32_t Retransmit_Request_Out_Count;
	int32_t Retransmit_Response_In_Count;
	int32_t Retransmit_Response_Out_Count;
	int32_t Retransmit_Err_Count;
	int32_t Debug_Count;
	uint16_t Debug_Seq1;
	uint16_t Debug_Seq2;
	uint16_t Debug_Seq3;
	/* Clearing stops here: the sequence tracking below must survive it. */
	uint16_t Seq_Prev;
	uint8_t Cmd_Clear;		/* 1: clear the counters at the next housekeeping pass */
	uint8_t Valid;			/* 1 once sequence tracking is synchronised */
	uint16_t Seq_Retransmit;
	uint8_t Seq_Retransmit_Pos;
	uint8_t Seq_Retransmit_Wait;
	uint8_t Padding_46[2];
} Drv_Packet_Statistics_t;

/* Bytes that clearing the counters zeroes: everything before Seq_Prev. */
#define DRV_PACKET_STATISTICS_CLEAR_SIZE	38

/* The block of request 189. */
#define DRV_PACKET_STATISTICS_BLOCK_SIZE	(32 * 48)

KELTO_RECORD_SIZE(Drv_Packet_Statistics_t, 48);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, OutOfSeq_Count, 0);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Double_Count, 4);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Retransmit_Request_In_Count, 8);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Retransmit_Request_Out_Count, 12);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Retransmit_Response_In_Count, 16);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Retransmit_Response_Out_Count, 20);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Retransmit_Err_Count, 24);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Debug_Count, 28);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Debug_Seq1, 32);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Debug_Seq2, 34);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Debug_Seq3, 36);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Seq_Prev, DRV_PACKET_STATISTICS_CLEAR_SIZE);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Cmd_Clear, 40);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Valid, 41);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Seq_Retransmit, 42);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Seq_Retransmit_Pos, 44);
KELTO_RECORD_OFFSET(Drv_Packet_Statistics_t, Seq_Retransmit_Wait, 45);

#endif /* DRV_PACKET_STATISTICS_H */

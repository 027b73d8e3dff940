// SPDX-License-Identifier: GPL-2.0
/*
 * kelto: retransmission. The receive hook queues the requests that gaps
 * call for and the far end's requests; the tasklet ISR_Retr_TX sends the
 * first through netpoll and answers the second, from the generator's packet
 * store by software or by the FPGA's own resend. Two test features send extra
 * copies and extra requests at the end of each data-tasklet pass.
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/interrupt.h>
#include <linux/if_ether.h>

#include "kelto_internal.h"

#define RETR_SLOT_SPAN		(KELTO_ETH_GEN_SLOTS * KELTO_ETH_GEN_SLOT_SIZE)
#define RETR_HELD_MAX		64	/* packets back that the generator still holds */
#define RETR_BUSY_POLLS		100000	/* bound of the wait for the FPGA's resend */

int ISR_Rert_TX_Inside;

int dbl_on_off;
int dbl_on_off_ch[ZEM_CHANNELS_MAX];
int dbl_req_out_on_off;
int dbl_req_out_on_off_ch[ZEM_CHANNELS_MAX];

static struct retr_tx_req_work_queue_item retr_tx_req_data_tmp[RETR_TX_QUEUE_MAX];
static struct retr_tx_resp_work_queue_item retr_tx_resp_data_tmp[RETR_TX_QUEUE_MAX];

static inline u16 retr_be16(const u8 *p)
{
	return (u16)(p[0] << 8 | p[1]);
}

static void retr_count_sent(int ch)
{
	ZEM_Statistic.Channels[ch].send_pps++;
	ZEM_Statistic.Channels[ch].send_packets_total++;
}

static int retr_remote_is_loop(int ch)
{
	return zem_ip_is_local_loop((u32)ZEM_Config.Channels[ch].Remote_IP);
}

void Retr_FPGA_Resend(int ch, u16 seq)
{
	u32 now = ETH_GEN_RD(ch, dma_seq_seq_num);
	u16 d = (u16)((now & 0xFFFF) - seq);
	int slot;

	if (d > RETR_HELD_MAX)
		return;
	slot = (int)((now >> 16) & 0x3F) - d;
	if (slot < 0)
		slot += KELTO_ETH_GEN_SLOTS;
	ETH_GEN_WR(0, sdram_cpu_addr_to_perezapr_reg,
		   (u32)dma_addr_eth_gen + ch * RETR_SLOT_SPAN + slot * KELTO_ETH_GEN_SLOT_SIZE);
	ETH_GEN_WR(0, operation, ETH_GEN_RD(0, operation) | ETH_GEN_OP_RESEND);
	retr_count_sent(ch);
	Drv_Packet_Statistics[ch].Retransmit_Response_Out_Count++;
}

/*
 * UDP payload of a stored frame, by its EtherType; *vlan carries the layout
 * from one slot to the next for frames of any other type. NULL when the
 * frame's length does not fit its slot.
 */
static const u8 *retr_slot_payload(const u8 *slot, int *vlan, int *len, u16 *seq)
{
	u16 type = retr_be16(slot + 12);
	int off, ulen;

	if (type == ETH_P_IP)
		*vlan = 0;
	else if (type == ETH_P_8021Q)
		*vlan = 1;
	off = *vlan ? 46 : 42;
	ulen = retr_be16(slot + off - 4);
	*seq = retr_be16(slot + off + 2);
	*len = ulen - KELTO_UDP_HLEN;
	if (*len < 0 || off + *len > KELTO_ETH_GEN_SLOT_SIZE)
		return NULL;
	return slot + off;
}

static void retr_software_resend(int ch, u16 seq)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	const u8 *store;
	int i, vlan = 0;

	ps->Debug_Seq1 = seq;
	ps->Retransmit_Request_In_Count++;
	if (!dma_buf_addr_eth_gen)
		return;
	store = dma_buf_addr_eth_gen + ch * RETR_SLOT_SPAN;
	for (i = 0; i < KELTO_ETH_GEN_SLOTS; i++) {
		const u8 *payload;
		int len;
		u16 s;

		payload = retr_slot_payload(store + i * KELTO_ETH_GEN_SLOT_SIZE, &vlan, &len, &s);
		if (s != seq)
			continue;
		if (payload && zem_netpoll_send(ch, payload, len)) {
			ps->Retransmit_Response_Out_Count++;
			retr_count_sent(ch);
		}
		return;
	}
}

static int retr_resend_idle(void)
{
	int i;

	for (i = 0; i < RETR_BUSY_POLLS; i++)
		if (!(ETH_GEN_RD(0, operation) & ETH_GEN_OP_RESEND_BUSY))
			return 1;
	FPGA_Busy_Timeout_Count++;
	return 0;
}

static void retr_fpga_resend_wait(int ch, u16 seq)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	unsigned long flags;

	if (retr_remote_is_loop(ch))
		return;
	spin_lock_irqsave(&kelto_lock, flags);
	/* a generator that never gets done drops the answer, not the tasklet */
	if (retr_resend_idle()) {
		ps->Debug_Seq1 = seq;
		ps->Retransmit_Request_In_Count++;
		Retr_FPGA_Resend(ch, seq);
	}
	spin_unlock_irqrestore(&kelto_lock, flags);
}

void ISR_Retr_TX(unsigned long data)
{
	unsigned long flags;
	int n, i;

	local_irq_save(flags);
	if (ISR_Rert_TX_Inside) {
		local_irq_restore(flags);
		return;
	}
	ISR_Rert_TX_Inside = 1;
	local_irq_restore(flags);

	spin_lock_irqsave(&kelto_lock, flags);
	n = retr_tx_req_data_count;
	memcpy(retr_tx_req_data_tmp, retr_tx_req_data, n * sizeof(retr_tx_req_data[0]));
	retr_tx_req_data_count = 0;
	spin_unlock_irqrestore(&kelto_lock, flags);

	for (i = 0; i < n; i++) {
		int ch = retr_tx_req_data_tmp[i].channel;
		u8 req[KELTO_RETRANSMIT_REQUEST_LEN];

		kelto_retransmit_request_build(req, retr_tx_req_data_tmp[i].seq);
		if (zem_socket[ch] && zem_netpoll_send(ch, req, sizeof(req)))
			retr_count_sent(ch);
	}

	spin_lock_irqsave(&kelto_lock, flags);
	n = retr_tx_resp_data_count;
	memcpy(retr_tx_resp_data_tmp, retr_tx_resp_data, n * sizeof(retr_tx_resp_data[0]));
	retr_tx_resp_data_count = 0;
	spin_unlock_irqrestore(&kelto_lock, flags);

	for (i = 0; i < n; i++) {
		int ch = retr_tx_resp_data_tmp[i].channel;
		u16 seq = retr_tx_resp_data_tmp[i].seq;

		switch (hwresp_mode[ch]) {
		case 0:
			break;
		case 1:
			retr_software_resend(ch, seq);
			break;
		default:
			retr_fpga_resend_wait(ch, seq);
			break;
		}
	}

	local_irq_save(flags);
	ISR_Rert_TX_Inside = 0;
	local_irq_restore(flags);
}

/* Test features, at the end of each data-tasklet pass */

static void retr_double_send(int ch)
{
	const u8 *slot = dma_buf_addr_eth_gen + ch * RETR_SLOT_SPAN;
	u16 type = retr_be16(slot + 12);
	int off, len;

	if (type == ETH_P_IP)
		off = 42;
	else if (type == ETH_P_8021Q)
		off = 46;
	else
		return;
	len = retr_be16(slot + off - 4) - KELTO_UDP_HLEN;
	if (len < 0 || off + len > KELTO_ETH_GEN_SLOT_SIZE)
		return;
	if (zem_netpoll_send(ch, slot + off, len)) {
		Drv_Packet_Statistics[ch].Retransmit_Response_Out_Count++;
		retr_count_sent(ch);
	}
}

static void retr_extra_request(int ch)
{
	u8 req[KELTO_RETRANSMIT_REQUEST_LEN];

	if (!zem_socket[ch])
		return;
	kelto_retransmit_request_build(req, Drv_Packet_Statistics[ch].Seq_Prev);
	if (zem_netpoll_send(ch, req, sizeof(req))) {
		Drv_Packet_Statistics[ch].Retransmit_Request_Out_Count++;
		retr_count_sent(ch);
	}
}

void Test_Sends_Run(void)
{
	int ch;

	if (dbl_on_off && dma_buf_addr_eth_gen)
		for (ch = 0; ch < E1_Channel_Max; ch++)
			if (dbl_on_off_ch[ch] && ZEM_Config.Channels[ch].Enable)
				retr_double_send(ch);
	if (dbl_req_out_on_off)
		for (ch = 0; ch < E1_Channel_Max; ch++)
			if (dbl_req_out_on_off_ch[ch] && ZEM_Config.Channels[ch].Enable)
				retr_extra_request(ch);
}

// SPDX-License-Identifier: GPL-2.0
/*
 * kelto: the network receive hook. The board's Ethernet driver hands every
 * received frame to zem_netif_rx_hook_mini before the network stack sees it.
 * The hook consumes the channels' UDP packets: it checks their addresses and
 * RTP sequence, keeps the last 350 of each channel and hands the payloads to
 * the E1 rings in sequence order; gaps become retransmission requests, the
 * far end's requests become resends. ARP replies teach the far end's MAC.
 * Every other frame goes on to the network stack.
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/slab.h>
#include <linux/interrupt.h>
#include <linux/netdevice.h>
#include <linux/skbuff.h>
#include <linux/if_ether.h>
#include <linux/in.h>

#include "kelto_internal.h"

#define RX_IP_MF	0x2000	/* more fragments */
#define RX_IP_OFFSET	0x1FFF
#define RX_ARP_LEN	28
#define RX_GAP_MAX	64
#define RX_LATE_MAX	256000	/* octets of filler counted late: a second of line */
#define RX_DMA_WAIT_POLLS	100000	/* the FPGA clears its busy bits within a frame */

Packet_Queue_t *Rx_Packet_Queue;	/* ZEM_CHANNELS_MAX queues, NULL until created */

struct retr_tx_req_work_queue_item retr_tx_req_data[RETR_TX_QUEUE_MAX];
struct retr_tx_resp_work_queue_item retr_tx_resp_data[RETR_TX_QUEUE_MAX];
int retr_tx_req_data_count;
int retr_tx_resp_data_count;

int Rx_Oversize_Count[ZEM_CHANNELS_MAX];
int LED_RED_OFF;

int dbl_drop_all[ZEM_CHANNELS_MAX];
int dbl_blockreq_out_on_off_ch[ZEM_CHANNELS_MAX];
int dbl_blockresp_out_on_off_ch[ZEM_CHANNELS_MAX];
int dbl_blocktx_on_off_ch[ZEM_CHANNELS_MAX];
int dbl_nocopy1[ZEM_CHANNELS_MAX];

/*
 * What waits behind a gap: the packets from the last one handed to the ring
 * up to the newest one received, the missing ones included, and the octets
 * one packet puts in the ring. Their data is on its way, so the phase hold
 * counts it as fill: else every loss would move the line's phase.
 */
static u16 Rx_Seq_High[ZEM_CHANNELS_MAX];
static int Rx_Packet_Octets[ZEM_CHANNELS_MAX];

static inline u16 rx_be16(const u8 *p)
{
	return (u16)(p[0] << 8 | p[1]);
}

/* Queues */

static void Packet_Queue_Init(void)
{
	int ch;

	if (Rx_Packet_Queue)
		return;
	printk(KERN_DEBUG "DEBUG void Packet_Queue_Init()\n");
	Rx_Packet_Queue = kcalloc(ZEM_CHANNELS_MAX, sizeof(*Rx_Packet_Queue), GFP_KERNEL);
	if (!Rx_Packet_Queue) {
		KELTO_ALLOC_ERROR();
		return;
	}
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		Packet_Queue_t *q = &Rx_Packet_Queue[ch];
		Packet_Queue_Item_t *items;
		int i;

		items = kcalloc(PACKET_QUEUE_ITEMS, sizeof(*items), GFP_KERNEL);
		q->Item_Ptr = kcalloc(PACKET_QUEUE_INDEX, sizeof(*q->Item_Ptr), GFP_KERNEL);
		if (!items || !q->Item_Ptr) {
			KELTO_ALLOC_ERROR();
			kfree(items);
			kfree(q->Item_Ptr);
			q->Item_Ptr = NULL;
			continue;
		}
		for (i = 0; i < PACKET_QUEUE_ITEMS; i++)
			q->Items[i] = &items[i];
	}
}

void Packet_Queues_Init(void)
{
	Packet_Queue_Init();
}

void Packet_Queues_Free(void)
{
	int ch;

	if (!Rx_Packet_Queue)
		return;
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		/* the items were one allocation, the first slot is its start */
		kfree(Rx_Packet_Queue[ch].Items[0]);
		kfree(Rx_Packet_Queue[ch].Item_Ptr);
	}
	kfree(Rx_Packet_Queue);
	Rx_Packet_Queue = NULL;
}

/* A channel whose queue could not be created takes no packets. */
static inline Packet_Queue_t *rx_queue(int ch)
{
	Packet_Queue_t *q = Rx_Packet_Queue ? &Rx_Packet_Queue[ch] : NULL;

	return q && q->Item_Ptr ? q : NULL;
}

/* Keeps the newest sequence number seen: 1 when seq is newer. Call under kelto_lock. */
static int rx_seq_high_note(int ch, u16 seq)
{
	if ((s16)(seq - Rx_Seq_High[ch]) <= 0)
		return 0;
	Rx_Seq_High[ch] = seq;
	return 1;
}

/* Call under kelto_lock. */
int Rx_Held_Octets(int ch)
{
	int n = (s16)(Rx_Seq_High[ch] - Drv_Packet_Statistics[ch].Seq_Prev);

	if (!Drv_Packet_Statistics[ch].Valid || !LOG_Data.Channel[ch].RX_SEQ_Prev_Valid || n <= 0)
		return 0;
	return max(n * Rx_Packet_Octets[ch] - E1_Late_Octets[ch], 0);
}

/*
 * Forgets every packet held for the channel: after a link loss the far end
 * may restart its numbering, and an old packet would pass for a new one.
 */
void Packet_Queue_Flush(int ch)
{
	Packet_Queue_t *q;
	int i;

	if ((unsigned int)ch >= ZEM_CHANNELS_MAX)
		return;
	E1_Late_Octets[ch] = 0;
	q = rx_queue(ch);
	if (!q)
		return;
	for (i = 0; i < PACKET_QUEUE_ITEMS; i++) {
		Packet_Queue_Item_t *item = q->Items[i];

		if (q->Item_Ptr[item->Seq] == item)
			q->Item_Ptr[item->Seq] = NULL;
	}
}

/* The hook pointer */

void zem_netif_rx_hook_set(void)
{
	if (zem_sttmac_rx) {
		printk("%s:%s:%d: zem_sttmac_rx = 0x%08X - Set Failed\n", KELTO_SRC, __func__,
		       __LINE__, (u32)(uintptr_t)zem_sttmac_rx);
		return;
	}
	zem_sttmac_rx = zem_netif_rx_hook_mini;
	kelto_rx_handler_attach();
}

void zem_netif_rx_hook_unset(void)
{
	kelto_rx_handler_detach();
	zem_sttmac_rx = NULL;
}

/* Generator switches and addressing */

static void rx_gen_off_disabled(void)
{
	int ch;

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		if (!ZEM_Config.Channels[ch].Enable)
			Eth_Gen_Channel_Disable(ch);
}

static void rx_gen_state_read_back(void)
{
	ZEM_State.Common.TDM_VLAN_QOS = (ETH_GEN_RD(0, vlan_header) >> 13) & 7;
	ZEM_State.Common.DSCP = (ETH_GEN_RD(0, ds_field) >> 2) & 0x3F;
}

static void rx_gen_address(int ch, u32 local_ip, int vlan_id)
{
	const ZEM_Config_Common_Struct_t *c = &ZEM_Config.Common;
	const ZEM_Config_Channel_Struct_t *cfg = &ZEM_Config.Channels[ch];
	unsigned long flags;

	spin_lock_irqsave(&kelto_lock, flags);
	Eth_Gen_Channel_Set(ch, local_ip, cfg->Local_Port, (u32)cfg->Remote_IP, cfg->Remote_Port,
			    Channel_Remote_MAC[ch], vlan_id, c->DSCP, c->TDM_VLAN_QOS);
	if (dbl_blocktx_on_off_ch[ch])
		Eth_Gen_Channel_Disable(ch);
	else
		Eth_Gen_Channel_Enable(ch);
	spin_unlock_irqrestore(&kelto_lock, flags);
}

/* The stream to the far end's address, as its packets come */
static void rx_gen_to_far_end(int ch)
{
	const ZEM_Config_Common_Struct_t *c = &ZEM_Config.Common;

	rx_gen_address(ch, zem_local_ip(), c->VLAN_Enable && c->TDM_VLAN_ID ? c->TDM_VLAN_ID : 0);
}

/*
 * A station's own address: neither a group address nor zero. A far end just
 * loaded sends its first frames before it knows its own MAC (all ones); taken
 * for its address, our stream would go to everyone and switch its generator off.
 */
static int rx_mac_station(const u8 *m)
{
	return !(m[0] & 1) && (m[0] | m[1] | m[2] | m[3] | m[4] | m[5]);
}

/* ARP: the replies of the far end (or of the gateway in its place) */

static u32 rx_arp_watch(int ch)
{
	const ZEM_Config_Common_Struct_t *c = &ZEM_Config.Common;
	u32 ip = (u32)ZEM_Config.Channels[ch].Remote_IP;

	if (c->Device_Gateway && c->Device_Gateway_Force)
		ip = (u32)c->Device_Gateway;
	if (c->VLAN_Enable && c->TDM_VLAN_ID && c->TDM_VLAN_Gateway && c->TDM_VLAN_Gateway_Force)
		ip = (u32)c->TDM_VLAN_Gateway;
	return ip;
}

static void rx_arp(const u8 *arp)
{
	const ZEM_Config_Common_Struct_t *c = &ZEM_Config.Common;
	const u8 *sender_mac = arp + 8, *sender_ip = arp + 14;
	int ch;

	if (rx_be16(arp) != 1 || rx_be16(arp + 2) != ETH_P_IP || arp[4] != 6 || arp[5] != 4 ||
	    !rx_mac_station(sender_mac))
		return;
	for (ch = 0; ch < E1_Channel_Max; ch++) {
		u32 watch = rx_arp_watch(ch);
		unsigned long flags;

		if (memcmp(&watch, sender_ip, 4))
			continue;
		memcpy(Channel_Remote_MAC[ch], sender_mac, ETH_ALEN);
		if (ZEM_Config.Channels[ch].Enable) {
			rx_gen_address(ch, Channel_Local_IP[0], c->VLAN_Enable ? c->TDM_VLAN_ID : 0);
		} else {
			spin_lock_irqsave(&kelto_lock, flags);
			Eth_Gen_Channel_Disable(ch);
			spin_unlock_irqrestore(&kelto_lock, flags);
		}
	}
	rx_gen_state_read_back();
}

/* First packet of a stream */

/*
 * Fills the FPGA's transmit queue of the channel at once, so that the line
 * carries the stream from its first packet on. Call under kelto_lock.
 */
static void rx_first_fill(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	u8 *ring = E1_RING_TX(ch), *out = dma_addr_wr.buf;
	int size = E1_Channel_Buf_Size[ch];
	u32 bus = (u32)dma_addr_wr.dma_addr;
	int n, k, i;

	if (!out)
		return;
	RG_Write(1, (u16)(ch << 8));
	RG_Buf[1] = RG_Read(1);
	RG_Buf[2] = RG_Read(2);
	n = ~RG_Buf[2] & 0x3F;
	if (n <= 0)
		return;
	for (k = 0; k < n; k++) {
		u8 *f = out + k * KELTO_E1_FRAME_OCTETS;
		int s, len, first;

		E1_Ring_Start(ch);
		s = E1_Staffing_Next(ch);
		if (!tx->Service_Data.Master && tx->Init == 1 && E1_Staffing_Saved[ch])
			s = E1_Staffing_Replay(ch, 15);
		len = s ? 28 : 29;
		f[0] = 0;
		f[1] = (u8)s;
		f[2] = 0;
		f[3] = 0;
		if (!ring || tx->Init == 0 || tx->Buf_Data_Len < len) {
			/*
			 * The transfer covers all n frames: the rest of them are
			 * idle too, never what an older transfer left behind.
			 */
			for (i = k; i < n; i++) {
				u8 *g = out + i * KELTO_E1_FRAME_OCTETS;

				if (i > k)
					memset(g, 0, 3);
				memset(g + 3, E1_Idle_Octet(ch), 29);
			}
			tx->Error_Underrun = 1;
			tx->Error_Underrun_Count++;
			KELTO_RESET_EVENT(ch, 11);
			tx->Service_Data.SI_Summ = (u32)(DF + 59600);
			break;
		}
		first = size - tx->Buf_Beg_Pos;
		if (first >= len) {
			memcpy(f + 3 + s, ring + tx->Buf_Beg_Pos, len);
		} else {
			memcpy(f + 3 + s, ring + tx->Buf_Beg_Pos, first);
			memcpy(f + 3 + s + first, ring, len - first);
		}
		tx->Buf_Beg_Pos = (tx->Buf_Beg_Pos + len) % size;
		tx->Buf_Data_Len -= len;
	}
	for (i = 0; i < RX_DMA_WAIT_POLLS; i++)
		if (!(RG_Read(20) & 1) && !(RG_Read(2) & 0x80))
			break;
	if (i == RX_DMA_WAIT_POLLS)
		FPGA_Busy_Timeout_Count++;
	RG_Write(16, (u16)(bus & 0xFFFF));
	RG_Write(17, (u16)(bus >> 16));
	RG_Write(2, (u16)((n << 8) | 0x80));
}

static void rx_first_packet(int ch, const u8 *mac, u16 seq)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	Channel_t *log = &LOG_Data.Channel[ch];
	unsigned long flags;
	int k;

	spin_lock_irqsave(&kelto_lock, flags);
	/* a new stream owes nothing for the old one's gaps */
	E1_Late_Octets[ch] = 0;
	if (!KELTO_MODE_RAW_LOOPBACK && !KELTO_MODE_E1_LOOPBACK)
		rx_first_fill(ch);
	spin_unlock_irqrestore(&kelto_lock, flags);

	k = (E1_Buf_Size_Held(E1_Channel_Buf_Size[ch]) - 2048) / 2 - E1_To_Altera[ch].Buf_Data_Len;
	if (k > 0 && Buf_0xFF) {
		spin_lock_irqsave(&kelto_lock, flags);
		E1_Put(ch, Buf_0xFF, k);
		spin_unlock_irqrestore(&kelto_lock, flags);
	}

	spin_lock_irqsave(&kelto_lock, flags);
	ps->Seq_Prev = seq;
	Rx_Seq_High[ch] = seq;
	spin_unlock_irqrestore(&kelto_lock, flags);
	log->RX_SEQ_Prev = seq;
	ps->Valid = 1;
	log->RX_SEQ_Prev_Valid = 1;

	if (rx_mac_station(mac + ETH_ALEN))
		memcpy(Channel_Remote_MAC[ch], mac + ETH_ALEN, ETH_ALEN);
	/* a stream to nobody's address waits for the far end's */
	if (rx_mac_station(Channel_Remote_MAC[ch]))
		rx_gen_to_far_end(ch);
	rx_gen_state_read_back();
}

/* Data packets */

/* Hands one held packet to the ring by its payload type. Call under kelto_lock. */
static void rx_deliver(int ch, const Packet_Queue_Item_t *item)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	const u8 *p = item->Buf;
	int len = item->Buf_Len;

	switch (p[1]) {
	case E1_RTP_PT_FULL_SD:
		kelto_service_data_get(p + KELTO_RTP_HLEN, &tx->Remote_Service_Data);
		E1_Put(ch, p + 32, len - 32);
		break;
	case E1_RTP_PT_FULL:
		E1_Put(ch, p + KELTO_RTP_HLEN, len - KELTO_RTP_HLEN);
		break;
	case E1_RTP_PT_PARTIAL_SD:
		kelto_service_data_get(p + KELTO_RTP_HLEN, &tx->Remote_Service_Data);
		E1_Put_Partial(ch, p + 32, len - 32);
		break;
	case E1_RTP_PT_PARTIAL:
		E1_Put_Partial(ch, p + KELTO_RTP_HLEN, len - KELTO_RTP_HLEN);
		break;
	case E1_RTP_PT_SI:
		kelto_service_data_get(p + KELTO_RTP_HLEN, &tx->Remote_Service_Data);
		/* a short packet has no 384 octets of its own to give */
		if (len >= 32 + KELTO_SI_OCTETS)
			E1_Put(ch, p + 32, KELTO_SI_OCTETS);
		break;
	default:
		break;
	}
}

/*
 * Hands the held packets from seq on to the ring, in order, as long as they
 * follow each other; those after the first (from_gap 1), or all (0), count
 * as delivered behind a gap. Returns how many. Call under kelto_lock.
 */
static int rx_deliver_from(int ch, Packet_Queue_t *q, u16 seq, int from_gap)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	int j;

	for (j = 0; j < PACKET_QUEUE_ITEMS; j++) {
		u16 s = (u16)(seq + j);
		/* what the packet carried, its late octets included */
		int before = tx->Buf_Data_Len - E1_Late_Octets[ch];
		Packet_Queue_Item_t *item = q->Item_Ptr[s];

		if (!item || item->Seq != s)
			break;
		rx_deliver(ch, item);
		if (tx->Buf_Data_Len - E1_Late_Octets[ch] > before)
			Rx_Packet_Octets[ch] = tx->Buf_Data_Len - E1_Late_Octets[ch] - before;
		ps->Seq_Prev = s;
		LOG_Data.Channel[ch].RX_SEQ_Prev = s;
		if (j > 0 || !from_gap)
			ps->Retransmit_Response_In_Count++;
	}
	return j;
}

/* Octets of the first missing packet's time not yet played. Call under kelto_lock. */
int Rx_Gap_Left(int ch)
{
	return Rx_Packet_Octets[ch] - E1_Late_Octets[ch];
}

/*
 * The line played the whole time of the first missing packets: their
 * resends can only come too late, so they are given up, as many as the late
 * count covers, and the packets that wait behind them go to the ring, in
 * time. Returns 1 when the ring got any. Call under kelto_lock.
 */
int Rx_Gap_Give_Up(int ch)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	Packet_Queue_t *q = rx_queue(ch);
	int got = 0;

	if (!q || !ps->Valid || !LOG_Data.Channel[ch].RX_SEQ_Prev_Valid || KELTO_MODE_RAW_LOOPBACK ||
	    Rx_Packet_Octets[ch] <= 0)
		return 0;
	while (E1_Late_Octets[ch] >= Rx_Packet_Octets[ch] &&
	       (s16)(Rx_Seq_High[ch] - (u16)(ps->Seq_Prev + 1)) > 0) {
		u16 missing = (u16)(ps->Seq_Prev + 1);

		E1_Late_Octets[ch] -= Rx_Packet_Octets[ch];
		ps->Seq_Prev = missing;
		LOG_Data.Channel[ch].RX_SEQ_Prev = missing;
		got += rx_deliver_from(ch, q, (u16)(missing + 1), 0);
	}
	return got > 0;
}

/*
 * Filler the line may play while nothing at all comes: the time of packets
 * lost before any successor arrived. Up to a second of it counts late, so
 * that the stream is taken up at its own time; beyond, the ring is left to
 * run dry and restart. Call under kelto_lock.
 */
int Rx_Dry_Octets(int ch)
{
	if (!Drv_Packet_Statistics[ch].Valid || !LOG_Data.Channel[ch].RX_SEQ_Prev_Valid ||
	    KELTO_MODE_RAW_LOOPBACK || Rx_Packet_Octets[ch] <= 0 ||
	    Rx_Seq_High[ch] != Drv_Packet_Statistics[ch].Seq_Prev)
		return 0;
	return max(RX_LATE_MAX - E1_Late_Octets[ch], 0);
}

static void rx_resync(int ch)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	unsigned long flags;

	/* the link comes back on the next packet with the correction held now */
	spin_lock_irqsave(&kelto_lock, flags);
	E1_Corr_Keep(ch);
	spin_unlock_irqrestore(&kelto_lock, flags);
	ps->Valid = 0;
	E1_To_Altera[ch].Link = 0;
	LOG_Data.Channel[ch].RX_SEQ_Prev_Valid = 0;
	zem_valid_count[ch] = 0;
	ZEM_State.Channels[ch].Link_Status = 0;
	Log_Link_Loss_Count[ch]++;
	ps->Retransmit_Err_Count++;
	KELTO_RESET_EVENT(ch, 5);
	Packet_Queue_Flush(ch);
}

static void rx_request_queue(int ch, u16 seq)
{
	unsigned long flags;

	spin_lock_irqsave(&kelto_lock, flags);
	if (retr_tx_req_data_count < RETR_TX_QUEUE_MAX) {
		struct retr_tx_req_work_queue_item *e = &retr_tx_req_data[retr_tx_req_data_count++];

		e->channel = ch;
		e->log = &LOG_Data.Channel[ch];
		e->seq = seq;
	}
	spin_unlock_irqrestore(&kelto_lock, flags);
	tasklet_schedule(&Retr_TX_Tasklet);
	Drv_Packet_Statistics[ch].Retransmit_Request_Out_Count++;
}

static int rx_data(int ch, Packet_Queue_t *q, const u8 *mac, const u8 *ip, const u8 *udp,
		   const u8 *payload, int L)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	ZEM_State_Channel_Struct_t *st = &ZEM_State.Channels[ch];
	Channel_t *log = &LOG_Data.Channel[ch];
	Packet_Queue_Item_t *item;
	unsigned long flags;
	u16 seq, expected = 0;
	int gap = 0, delivered, newest;

	/* a slot holds 700 bytes: a longer payload cannot be kept */
	if (L > PACKET_QUEUE_ITEM_BUF) {
		Rx_Oversize_Count[ch]++;
		return 1;
	}

	if (!tx->Link) {
		tx->Link = 1;
		tx->Service_Data.SI_Corr = SI_Corr_Saved[ch];
	}
	st->Link_Status = 1;
	E1_Link_Data[ch] = 1;
	memcpy(&st->Remote_IP, ip + 12, 4);
	st->Remote_Port = rx_be16(udp);

	seq = rx_be16(payload + 2);
	if (!ps->Valid) {
		rx_first_packet(ch, mac, seq);
		return 1;
	}

	item = q->Item_Ptr[seq];
	if (item && item->Seq == seq) {
		ps->Debug_Seq1 = seq;
		ps->Debug_Seq2 = seq;
		ps->Double_Count++;
		return 1;
	}

	if (log->RX_SEQ_Prev_Valid) {
		expected = (u16)(ps->Seq_Prev + 1);
		if (seq != expected) {
			ps->OutOfSeq_Count++;
			/*
			 * A longer jump whose time the line played as filler is a
			 * gap too. Until a packet's octets are known (right after
			 * the first packet) no filler stood for any: it resyncs.
			 */
			if ((u16)(expected - seq) > RX_GAP_MAX && (u16)(seq - expected) > RX_GAP_MAX &&
			    (Rx_Packet_Octets[ch] <= 0 ||
			     (int)(u16)(seq - expected) * Rx_Packet_Octets[ch] >
				     E1_Late_Octets[ch] + RX_GAP_MAX * Rx_Packet_Octets[ch])) {
				rx_resync(ch);
				return 1;
			}
			/*
			 * From behind the last one delivered (the first packet, which
			 * is never held, come again, or one overtaken by its
			 * successor at the start): it is late, and a request for
			 * the next one would name a packet not sent yet.
			 */
			if ((s16)(seq - expected) < 0) {
				ps->Debug_Seq1 = seq;
				ps->Debug_Seq2 = seq;
				ps->Double_Count++;
				return 1;
			}
			gap = 1;
		}
	}

	/* the far end's address, once its frames carry it, or after it changed */
	if (rx_mac_station(mac + ETH_ALEN) && memcmp(Channel_Remote_MAC[ch], mac + ETH_ALEN, ETH_ALEN)) {
		memcpy(Channel_Remote_MAC[ch], mac + ETH_ALEN, ETH_ALEN);
		rx_gen_to_far_end(ch);
	}
	if ((mac[0] & mac[1] & mac[2] & mac[3] & mac[4] & mac[5]) == 0xFF ||
	    (mac[0] | mac[1] | mac[2] | mac[3] | mac[4] | mac[5]) == 0) {
		spin_lock_irqsave(&kelto_lock, flags);
		Eth_Gen_Channel_Disable(ch);
		spin_unlock_irqrestore(&kelto_lock, flags);
	}

	log->Packet_Payload = payload[1];
	/* in the other types these bytes are E1 data or the timeslot mask, never alarms */
	if (kelto_payload_has_service_data(payload[1])) {
		tx->Remote_Service_Data.Master = payload[12];
		tx->Remote_Service_Data.LOS = payload[13];
		tx->Remote_Service_Data.AIS = payload[14];
		tx->Remote_Service_Data.Loopback_Mode = payload[15];

		if (!LED_RED_OFF && (ZEM_Config.Channels[ch].Reset_Mode & ZEM_RESET_MODE_REMOTE_LOS) &&
		    payload[13] && !(payload[15] & KELTO_LOOPBACK_MODE_REMOTE)) {
			memset(ps, 0, offsetof(Drv_Packet_Statistics_t, Seq_Prev));
			ps->Valid = 0;
			log->RX_SEQ_Prev_Valid = 0;
			Log_Link_Loss_Count[ch]++;
		}
	}

	/* the slot's old packet leaves the index only if the index still names this slot */
	item = q->Items[q->Pos];
	if (q->Item_Ptr[item->Seq] == item)
		q->Item_Ptr[item->Seq] = NULL;
	memcpy(item->Buf, payload, dbl_nocopy1[ch] ? KELTO_RTP_HLEN : L);
	item->Buf_Len = L;
	item->Seq = seq;
	q->Pos = (q->Pos + 1) % PACKET_QUEUE_ITEMS;
	q->Item_Ptr[seq] = item;

	if (gap) {
		spin_lock_irqsave(&kelto_lock, flags);
		if (rx_seq_high_note(ch, seq)) {
			/* the filler played before it came stands for the first missing ones */
			if (Rx_Gap_Give_Up(ch))
				kelto_isr_altera3_Fint_WR_Channel_DMA_NONBLOCK(ch);
			E1_Hold_Arrival(ch);
		}
		expected = (u16)(ps->Seq_Prev + 1);
		spin_unlock_irqrestore(&kelto_lock, flags);
		if (!dbl_blockreq_out_on_off_ch[ch] && (s16)(seq - expected) > 0)
			rx_request_queue(ch, expected);
		return 1;
	}

	spin_lock_irqsave(&kelto_lock, flags);
	/*
	 * Filler played while nothing was on its way, and the stream goes on
	 * where it stopped: the far end paused, nothing of it is late. A ring
	 * that ran dry for longer than its half fill starts again from there.
	 */
	if (log->RX_SEQ_Prev_Valid && Rx_Seq_High[ch] == ps->Seq_Prev && E1_Late_Octets[ch] > 0) {
		if (E1_Late_Octets[ch] > E1_Channel_Buf_Half[ch] && tx->Init != 0) {
			E1_Corr_Keep(ch);
			tx->Init = 0;
		}
		E1_Late_Octets[ch] = 0;
	}
	spin_unlock_irqrestore(&kelto_lock, flags);
	ps->Seq_Prev = seq;
	log->RX_SEQ_Prev = seq;
	ps->Valid = 1;
	log->RX_SEQ_Prev_Valid = 1;
	if (KELTO_MODE_RAW_LOOPBACK)
		return 1;

	spin_lock_irqsave(&kelto_lock, flags);
	delivered = rx_deliver_from(ch, q, seq, 1);
	newest = rx_seq_high_note(ch, ps->Seq_Prev);
	if (delivered)
		kelto_isr_altera3_Fint_WR_Channel_DMA_NONBLOCK(ch);
	if (newest)
		E1_Hold_Arrival(ch);
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 1;
}

/* The far end asks for a packet again */

static int rx_request(int ch, const u8 *payload, int L)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	unsigned long flags;
	u16 seq;

	if (L < KELTO_RETRANSMIT_REQUEST_LEN)
		return 1;
	seq = (u16)(payload[0] | payload[1] << 8);

	if (dbl_blockresp_out_on_off_ch[ch]) {
		ps->Debug_Seq1 = seq;
		ps->Retransmit_Request_In_Count++;
		return 1;
	}

	spin_lock_irqsave(&kelto_lock, flags);
	if (retr_tx_resp_data_count < RETR_TX_QUEUE_MAX) {
		struct retr_tx_resp_work_queue_item *e = &retr_tx_resp_data[retr_tx_resp_data_count++];

		e->channel = ch;
		e->log = &LOG_Data.Channel[ch];
		e->seq = seq;
	}
	spin_unlock_irqrestore(&kelto_lock, flags);

	if (hwresp_mode[ch] < 3) {
		tasklet_schedule(&Retr_TX_Tasklet);
	} else if (!zem_ip_is_local_loop((u32)ZEM_Config.Channels[ch].Remote_IP)) {
		spin_lock_irqsave(&kelto_lock, flags);
		if (ETH_GEN_RD(0, operation) & ETH_GEN_OP_RESEND_BUSY) {
			spin_unlock_irqrestore(&kelto_lock, flags);
			tasklet_schedule(&Retr_TX_Tasklet);
		} else {
			retr_tx_resp_data_count = 0;
			ps->Debug_Seq1 = seq;
			ps->Retransmit_Request_In_Count++;
			Retr_FPGA_Resend(ch, seq);
			spin_unlock_irqrestore(&kelto_lock, flags);
		}
	}
	rx_gen_off_disabled();
	return 1;
}

/* UDP frames */

static int rx_channel_of_port(u16 port)
{
	int ch;

	for (ch = 0; ch < E1_Channel_Max; ch++) {
		int p = ZEM_Config.Channels[ch].Local_Port;

		if (p && p == port)
			return ch;
	}
	return -1;
}

static int rx_udp(struct sk_buff *skb, const u8 *ip, int avail)
{
	const u8 *mac = skb_mac_header(skb);
	const u8 *udp = ip + KELTO_IP_HLEN;
	u32 local = zem_local_ip();
	ZEM_Monitor_Counts_t *mc;
	Packet_Queue_t *q;
	int ch, ulen, L;

	/* only what the headers can be trusted for */
	if (avail < KELTO_IP_HLEN + KELTO_UDP_HLEN || ip[0] != 0x45 ||
	    (rx_be16(ip + 6) & (RX_IP_MF | RX_IP_OFFSET)))
		return 0;
	ulen = rx_be16(udp + 4);
	if (ulen < KELTO_UDP_HLEN || ulen > avail - KELTO_IP_HLEN)
		return 0;

	ch = rx_channel_of_port(rx_be16(udp + 2));
	if (ch < 0) {
		rx_gen_off_disabled();
		return 0;
	}
	if (!ZEM_Config.Channels[ch].Enable || zem_sockets_blocked)
		return 1;
	ZEM_Statistic.Channels[ch].recv_pps++;

	/* the counts' block may have failed to allocate at load */
	mc = Monitor_Counts ? &Monitor_Counts[ch] : NULL;
	if (memcmp(ip + 16, &local, 4) || memcmp(ip + 12, &ZEM_Config.Channels[ch].Remote_IP, 4)) {
		if (mc) {
			memcpy(&mc->Bad_IP_Addr, ip + 12, 4);
			mc->Bad_IP = 1;
			mc->Bad_IP_Count++;
		}
		return 1;
	}
	if (mc)
		mc->Good_IP_Count++;

	if (dbl_drop_all[ch])
		return 1;
	if (!zem_socket[ch]) {
		rx_gen_off_disabled();
		return 1;
	}

	L = ulen - KELTO_UDP_HLEN;
	if (L > KELTO_RETRANSMIT_REQUEST_MAX) {
		q = rx_queue(ch);
		return q ? rx_data(ch, q, mac, ip, udp, udp + KELTO_UDP_HLEN, L) : 1;
	}
	return rx_request(ch, udp + KELTO_UDP_HLEN, L);
}

int zem_netif_rx_hook_mini(struct sk_buff *skb)
{
	const u8 *mac = skb_mac_header(skb);
	const u8 *net = skb_network_header(skb);
	int avail = (int)(skb->data + skb->len - net);

	if (avail <= 0)
		return 0;
	if (skb->protocol == htons(ETH_P_IP)) {
		if (avail > 9 && net[9] == KELTO_IPPROTO_UDP)
			return rx_udp(skb, net, avail);
		return 0;
	}
	if (rx_be16(mac + 12) == ETH_P_ARP ||
	    (rx_be16(mac + 12) == ETH_P_8021Q && skb->protocol == htons(ETH_P_ARP))) {
		if (avail >= RX_ARP_LEN)
			rx_arp(net);
	}
	return 0;
}

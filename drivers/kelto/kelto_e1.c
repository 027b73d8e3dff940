// SPDX-License-Identifier: GPL-2.0
/*
 * E1 data path: the FPGA frame interrupt, the read and write DMA, the data
 * tasklet's per-channel work, the jitter rings with their put operations,
 * fractional E1 blocks, ring sizes and the loopback registers.
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/bitops.h>

#include "kelto_internal.h"
#include "kelto_packet.h"

#define E1_FRAME_BYTES		32
#define E1_READ_CH_STRIDE	2048
#define E1_FRAMES_LEFT		5	/* kept in the FPGA so its transmitters never run dry */
#define E1_STAFF_RING		70
#define E1_IDLE_PARTIAL		0x55
#define E1_DMA_WAIT_POLLS	100000
/*
 * While a gap waits for its resend, the FPGA's queue is kept this full (a
 * pass comes every 8 frames), with filler in place of the missing octets
 * once the ring has run short: the line keeps its time.
 */
#define E1_LATE_QUEUE_MIN	8

/* Pacing of the frame interrupt. */
int log_need_count;
int log_need;
int log_need_count_log;
int fcorrect_need_count;
int fcorrect_need;
int fcorrect_need_count_log;
int debug_need_count;
int debug_need;

/* Read buffer ring: "begin" next to process, "end" next to fill. */
int dma_rd_begin;
int dma_rd_end;
int Altera_RD_Error_Count;
int Altera_WR_Error_Count;

int zem_valid_count[ZEM_CHANNELS_MAX];
int Log_Link_Loss_Count[ZEM_CHANNELS_MAX];
int E1_Staff_Count_41[ZEM_CHANNELS_MAX];
int E1_Buf_Bits_SW_HW[ZEM_CHANNELS_MAX];
int E1_Buf_Bits_Max[ZEM_CHANNELS_MAX];
int E1_Buf_Bits_Min[ZEM_CHANNELS_MAX];
int E1_Buf_Bits_Max_Log[ZEM_CHANNELS_MAX];
int E1_Buf_Bits_Min_Log[ZEM_CHANNELS_MAX];
int E1_Buf_Len_Min[ZEM_CHANNELS_MAX];
int E1_Buf_Len_Min_Log[ZEM_CHANNELS_MAX];

/* Per channel: the silence flag of the link supervision and the sequence
 * number that the sent-packet estimate read last. */
static u8 E1_Link_Silence[ZEM_CHANNELS_MAX];
u8 E1_Link_Data[ZEM_CHANNELS_MAX];
static u16 E1_Send_Seq_Prev[ZEM_CHANNELS_MAX];
u16 E1_Send_Seq_Last[ZEM_CHANNELS_MAX];
int E1_Late_Octets[ZEM_CHANNELS_MAX];
int E1_Dry_Filler[ZEM_CHANNELS_MAX];
/* the ring has run since its size was set: the line has a rate to hold */
static u8 E1_Holdover[ZEM_CHANNELS_MAX];
int E1_Late_Played_Count[ZEM_CHANNELS_MAX];
int E1_Ring_Idle_Len[ZEM_CHANNELS_MAX];


/* Both DMA engines idle; the FPGA clears the bits within a frame. */
static void e1_dma_wait(void)
{
	int i;

	for (i = 0; i < E1_DMA_WAIT_POLLS; i++)
		if (!(RG_Read(20) & 1) && !(RG_Read(2) & 0x80))
			return;
	FPGA_Busy_Timeout_Count++;
}

static void e1_read_dma_start(int buf, int frames)
{
	u32 bus = (u32)dma_addr_rd[buf].dma_addr;

	e1_dma_wait();
	RG_Write(21, (u16)frames);
	RG_Write(18, (u16)(bus & 0xFFFF));
	RG_Write(19, (u16)(bus >> 16));
	RG_Write(20, 1);
	dma_addr_rd[buf].frames = frames;
	dma_addr_rd[buf].done = RG_Read(20) & 1;
}

static void kelto_isr_Fint_normal(void)
{
	unsigned long flags;
	u16 v = RG_Read(1);
	int n;

	RG_Buf[1] = v;
	if (v & 0x40)
		Altera_RD_Error_Count++;
	n = v & 0x3F;
	if (n > 10 && dma_addr_rd[dma_rd_end].buf) {
		spin_lock_irqsave(&kelto_lock, flags);
		e1_read_dma_start(dma_rd_end, n - E1_FRAMES_LEFT);
		dma_rd_end = (dma_rd_end + 1) % KELTO_DMA_RD_BUFS;
		spin_unlock_irqrestore(&kelto_lock, flags);
	}
	tasklet_hi_schedule(&ISR_Tasklet);
}

/* Raw loopback test: whatever the receivers framed goes straight back to
 * the transmitters of every channel, without the tasklet. */
static void kelto_isr_Fint_raw(void)
{
	unsigned long flags;
	u32 bus = (u32)dma_addr_rd[dma_rd_end].dma_addr;
	u16 v;
	int n, i, frames;

	spin_lock_irqsave(&kelto_lock, flags);
	v = RG_Read(1);
	RG_Buf[1] = v;
	if (v & 0x40)
		Altera_RD_Error_Count++;
	n = v & 0x3F;
	if (n > 10 && dma_addr_rd[dma_rd_end].buf) {
		frames = n - E1_FRAMES_LEFT;
		e1_read_dma_start(dma_rd_end, frames);
		for (i = 0; i < ZEM_CHANNELS_MAX; i++) {
			u32 a = bus + E1_READ_CH_STRIDE * i;

			RG_Write(1, (u16)(i << 8));
			if (RG_Read(2) & 0x40)
				Altera_WR_Error_Count++;
			e1_dma_wait();
			RG_Write(2, (u16)(frames << 8));
			RG_Write(16, (u16)(a & 0xFFFF));
			RG_Write(17, (u16)(a >> 16));
			RG_Write(2, (u16)((frames << 8) | 0x80));
		}
	}
	spin_unlock_irqrestore(&kelto_lock, flags);
}

irqreturn_t kelto_isr_Fint(int irq __maybe_unused, void *dev_id __maybe_unused)
{
	kelto_data.irq_count++;
	kelto_data.irq_count_total++;

	if (++log_need_count > 1121) {
		log_need_count = 0;
		log_need = 1;
		log_need_count_log++;
	} else {
		log_need = 0;
	}
	if (++fcorrect_need_count > 9999) {
		fcorrect_need_count = 0;
		fcorrect_need = 1;
		fcorrect_need_count_log++;
	} else {
		fcorrect_need = 0;
	}
	if (++debug_need_count > 9999) {
		debug_need_count = 0;
		debug_need = 1;
	} else {
		debug_need = 0;
	}

	RG_Write(11, 2);
	if (KELTO_MODE_RAW_LOOPBACK)
		kelto_isr_Fint_raw();
	else
		kelto_isr_Fint_normal();
	kelto_wake_waiters();
	return IRQ_HANDLED;
}

/* Channel's link is reset after an FPGA read or write error. */
static void e1_link_reset(int ch, int log_add)
{
	E1_Corr_Keep(ch);
	Drv_Packet_Statistics[ch].Valid = 0;
	E1_To_Altera[ch].Link = 0;
	zem_valid_count[ch] = 0;
	ZEM_State.Channels[ch].Link_Status = 0;
	LOG_Data.Channel[ch].RX_SEQ_Prev_Valid = 0;
	Log_Link_Loss_Count[ch] += log_add;
	Packet_Queue_Flush(ch);
}

/* Ring start: the first time the ring passes its half fill. */
void E1_Ring_Start(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	int H = E1_Channel_Buf_Half[ch];

	if (tx->Init != 0 || tx->Buf_Data_Len <= H)
		return;
	tx->Init = 1;
	E1_Holdover[ch] = 1;
	tx->e1_regulator = 0;
	tx->Service_Data.SI_Corr = SI_Corr_Saved[ch];
	if (E1_Restart_From_NoLink[ch]) {
		tx->Service_Data_Buf_Data_Len_Max = tx->Buf_Data_Len;
		tx->Service_Data_Buf_Data_Len_Min = tx->Buf_Data_Len;
		E1_Restart_From_NoLink[ch] = 0;
	} else {
		tx->Service_Data_Buf_Data_Len_Max = H;
		tx->Service_Data_Buf_Data_Len_Min = H;
	}
}

/*
 * The ring's first len octets play all ones, never stale memory. Only what
 * the puts wrote over since the last fill is filled again: a reset rule that
 * holds pass after pass costs nothing after its first pass.
 */
void E1_Ring_Idle(int ch, int len)
{
	u8 *ring = E1_RING_TX(ch);
	int idle = E1_Ring_Idle_Len[ch];

	if (!ring || idle >= len)
		return;
	memset(ring + idle, 0xFF, len - idle);
	E1_Ring_Idle_Len[ch] = len;
}

/* Staffing flag of the next frame from the channel's pattern. */
int E1_Staffing_Next(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	int s;

	if (E1_PACKET_PAYLOAD(ch) == E1_RTP_PT_SI) {
		Channel_t *log = &LOG_Data.Channel[ch];

		E1_Staff_Count_41[ch] += log->e1_buf_41_step;
		if (E1_Staff_Count_41[ch] < log->e1_buf_41_step_max)
			return 1;
		E1_Staff_Count_41[ch] -= log->e1_buf_41_step_max;
		return 0;
	}
	if (tx->n_a_index * 1000 < tx->n_a_staff_index) {
		s = tx->n_a_index % 2;
		tx->n_a_index++;
	} else {
		s = 0;
		tx->n_a_staff_index += (int)tx->Service_Data.SI_Summ;
	}
	if (tx->n_a_index > 999) {
		tx->n_a_index -= 1000;
		tx->n_a_staff_index -= 1000000;
	}
	return s;
}

/* A slave channel replays the staffing its receiver captured. */
int E1_Staffing_Replay(int ch, int event)
{
	int s = E1_Staffing_Saved[ch][E1_Staffing_Saved_RD_Pos[ch]];

	E1_Staffing_Saved_RD_Pos[ch] = (E1_Staffing_Saved_RD_Pos[ch] + 1) % E1_STAFF_RING;
	if (E1_Staffing_Saved_RD_Pos[ch] == E1_Staffing_Saved_WR_Pos[ch]) {
		E1_Staffing_Saved_RD_Pos[ch] -= 35;
		if (E1_Staffing_Saved_RD_Pos[ch] < 0)
			E1_Staffing_Saved_RD_Pos[ch] = E1_Staffing_Saved_WR_Pos[ch] + 35;
		KELTO_RESET_EVENT(ch, event);
	}
	return s;
}

/* The filler of a frame that the line plays without its data. */
u8 E1_Idle_Octet(int ch)
{
	int mode = E1_To_Altera[ch].Reset_Mode;

	if (mode & ZEM_RESET_MODE_IDLE_FF)
		return 0xFF;
	if (mode & ZEM_RESET_MODE_IDLE_00)
		return 0x00;
	return 0x55;
}

/* Call under kelto_lock. */
void kelto_isr_altera3_Fint_WR_Channel_DMA_NONBLOCK(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	KELTO_E1_Channel_t *rx = &E1_From_Altera[ch];
	Channel_t *log = &LOG_Data.Channel[ch];
	u8 *ring = E1_RING_TX(ch);
	u8 *out = dma_addr_wr.buf;
	int size = E1_Channel_Buf_Size[ch];
	u16 r161;
	int free, room, queued, late, hold, k, frames = 0;

	if (KELTO_MODE_RAW_LOOPBACK || KELTO_MODE_E1_LOOPBACK || !out)
		return;

	RG_Write(1, (u16)(ch << 8));
	r161 = RG_Read(161);
	(void)RG_Read(160);
	RG_Buf[1] = RG_Read(1);
	RG_Buf[2] = RG_Read(2);
	free = ~(r161 >> 8) & 0x3F;
	room = free;
	queued = (r161 >> 8) & 0x3F;
	if (tx->Buf_Data_Len < E1_FRAME_BYTES * free) {
		tx->Error_Underrun_Count++;
		free = tx->Buf_Data_Len / E1_FRAME_BYTES;
	}
	/* what is on its way behind a gap may be played as filler */
	late = tx->Init != 0 && queued + free < E1_LATE_QUEUE_MIN ? Rx_Held_Octets(ch) : 0;
	/* and so may the time of what went missing before anything came behind it */
	E1_Dry_Filler[ch] = 0;
	if (late <= 0 && tx->Init != 0 && queued + free < E1_LATE_QUEUE_MIN) {
		late = Rx_Dry_Octets(ch);
		E1_Dry_Filler[ch] = late > 0;
	}
	/* a ring that starts again owes nothing for the filler before */
	if (tx->Init == 0)
		E1_Late_Octets[ch] = 0;
	if (late > 0)
		free = min(room, E1_LATE_QUEUE_MIN - queued);
	/*
	 * A master's ring that has nothing left to play, not even filler,
	 * its FPGA queue run out and no data since the last look, is silent:
	 * it waits to start again from now on, not from the end of its
	 * measuring period, seconds of the FPGA's nominal rate later.
	 */
	if (tx->Init != 0 && tx->Service_Data.Master && E1_Holdover[ch] && late < 29 && queued == 0 &&
	    tx->Buf_Data_Len < 29 && !E1_Link_Data[ch] && !tx->Remote_Service_Data.LOS)
		E1_Dry_Restart(ch);
	/*
	 * Holdover: while the stream is lost (or silent since the last look)
	 * and the ring waits to start again, the line plays idle frames at
	 * the rate it recovered, not the FPGA's nominal one, so that the local
	 * equipment's slip buffer stays where the far end's clock left it. The FPGA's queue is kept full, as
	 * a first packet fills it: any of its own frames would go at the
	 * nominal rate. From the new stream's first packet on the ring starts
	 * as ever, and a ring restarting while data come holds nothing over.
	 */
	hold = tx->Init == 0 && E1_Holdover[ch] && tx->Service_Data.Master &&
	       (!Drv_Packet_Statistics[ch].Valid || !E1_Link_Data[ch]);
	if (hold)
		free = room;
	if (free > 0) {
		if (RG_Buf[1] & 0x40) {
			rx->Error_Altera_RD_Count++;
			e1_link_reset(ch, 1000);
			KELTO_RESET_EVENT(ch, 3);
		}
		if (RG_Buf[2] & 0x40) {
			rx->Error_Altera_WR_Count++;
			e1_link_reset(ch, 1);
			KELTO_RESET_EVENT(ch, 4);
		}
	}

	for (k = 0; k < free && ring; k++) {
		int saved_index = tx->n_a_index;
		int saved_staff = tx->n_a_staff_index;
		int saved_count = E1_Staff_Count_41[ch];
		int saved_rd = E1_Staffing_Saved_RD_Pos[ch];
		u8 *f = out + frames * E1_FRAME_BYTES;
		int s, n, m, pos, first, played = 0;

		E1_Ring_Start(ch);
		s = E1_Staffing_Next(ch);
		if (!tx->Service_Data.Master && tx->Init == 1 && E1_Staffing_Saved[ch])
			s = E1_Staffing_Replay(ch, 17);
		n = s ? 28 : 29;
		m = min(n, tx->Buf_Data_Len);
		if (tx->Init == 0 && hold) {
			f[0] = 0;
			f[1] = (u8)s;
			f[2] = 0;
			f[3] = 0;
			memset(f + 3 + s, E1_Idle_Octet(ch), n);
			frames++;
			continue;
		}
		if (tx->Init == 0 || (m < n && late < n - m) ||
		    (tx->Remote_Service_Data.LOS &&
		     !(tx->Remote_Service_Data.Loopback_Mode & KELTO_LOOPBACK_MODE_REMOTE))) {
			tx->n_a_index = saved_index;
			tx->n_a_staff_index = saved_staff;
			E1_Staff_Count_41[ch] = saved_count;
			E1_Staffing_Saved_RD_Pos[ch] = saved_rd;
			KELTO_RESET_EVENT(ch, 13);
			break;
		}
		f[0] = 0;
		f[1] = (u8)s;
		f[2] = 0;
		f[3] = 0;
		for (pos = 0; pos < n;) {
			int part = min(n - pos, tx->Buf_Data_Len);

			first = min(part, size - tx->Buf_Beg_Pos);
			memcpy(f + 3 + s + pos, ring + tx->Buf_Beg_Pos, first);
			memcpy(f + 3 + s + pos + first, ring, part - first);
			tx->Buf_Beg_Pos = (tx->Buf_Beg_Pos + part) % size;
			tx->Buf_Data_Len -= part;
			pos += part;
			if (pos == n)
				break;
			/* filler for the missing packet's time, then what waits behind it */
			part = Rx_Gap_Left(ch);
			if (part <= 0 || part > n - pos)
				part = n - pos;
			memset(f + 3 + s + pos, E1_Idle_Octet(ch), part);
			E1_Late_Octets[ch] += part;
			late -= part;
			pos += part;
			if (pos < n && !Rx_Gap_Give_Up(ch)) {
				memset(f + 3 + s + pos, E1_Idle_Octet(ch), n - pos);
				E1_Late_Octets[ch] += n - pos;
				late -= n - pos;
				pos = n;
			}
			if (!played++)
				E1_Late_Played_Count[ch]++;
		}
		tx->Error_Underrun = 0;
		frames++;
	}

	if (frames) {
		u32 bus = (u32)dma_addr_wr.dma_addr;

		e1_dma_wait();
		RG_Write(16, (u16)(bus & 0xFFFF));
		RG_Write(17, (u16)(bus >> 16));
		RG_Write(2, (u16)((frames << 8) | 0x80));
	}
	log->e1_buf_len = tx->Buf_Data_Len;
	if (tx->Buf_Data_Len > log->e1_buf_len_max)
		log->e1_buf_len_max = tx->Buf_Data_Len;
	if (tx->Buf_Data_Len < E1_Buf_Len_Min[ch])
		E1_Buf_Len_Min[ch] = tx->Buf_Data_Len;
}

/* Drops octets that do not fit; with Reset_Mode 0x80 the channel also
 * drops its link. */
static void e1_overrun(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];

	tx->Error_Overrun = 1;
	tx->Error_Overrun_Count++;
	if (tx->Reset_Mode & ZEM_RESET_MODE_OVERRUN_UNLINK) {
		E1_Channel_Link_Drop(ch);
		KELTO_RESET_EVENT(ch, 2);
	}
}

static void e1_ring_write(int ch, const u8 *data, int len)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	u8 *ring = E1_RING_TX(ch);
	int size = E1_Channel_Buf_Size[ch];
	int late = min(len, E1_Late_Octets[ch]);
	int first;

	/* their time was played already: queued, they would move the line's phase */
	if (late > 0) {
		E1_Late_Octets[ch] -= late;
		data += late;
		len -= late;
	}
	first = size - tx->Buf_End_Pos;
	if (first >= len) {
		memcpy(ring + tx->Buf_End_Pos, data, len);
		E1_Ring_Idle_Len[ch] = min(E1_Ring_Idle_Len[ch], tx->Buf_End_Pos);
	} else {
		memcpy(ring + tx->Buf_End_Pos, data, first);
		memcpy(ring, data + first, len - first);
		E1_Ring_Idle_Len[ch] = 0;
	}
	tx->Buf_End_Pos = (tx->Buf_End_Pos + len) % size;
	tx->Buf_Data_Len += len;
}

void E1_Put(int ch, const u8 *data, int len)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];

	if (!E1_RING_TX(ch) || len <= 0)
		return;
	if (len + tx->Buf_Data_Len < E1_Channel_Buf_Size[ch]) {
		e1_ring_write(ch, data, len);
		tx->Error_Overrun = 0;
		return;
	}
	e1_overrun(ch);
}

/* Octets a fractional block expands to: every timeslot from the first one
 * until its payload is used up, then filler up to the end timeslot. rot is
 * the mask turned so that bit 0 is the first timeslot. */
static int e1_partial_expanded(u32 rot, int first, int end, int count)
{
	int per_frame = hweight32(rot);
	int turns = (count - 1) / per_frame;
	int k = count - turns * per_frame;	/* 1 .. per_frame set bits into the last turn */
	int slots;

	while (--k)
		rot &= rot - 1;
	slots = turns * 32 + __ffs(rot) + 1;
	return slots + ((end - first - slots) & 31);
}

void E1_Put_Partial(int ch, const u8 *block, int len)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	u8 frame[E1_FRAME_BYTES];
	const u8 *p, *p_end;
	u32 mask, rot;
	int first, end, total;

	if (!E1_RING_TX(ch) || len < KELTO_PARTIAL_HLEN)
		return;
	mask = (u32)block[0] | (u32)block[1] << 8 | (u32)block[2] << 16 | (u32)block[3] << 24;
	/* no timeslot could ever take the payload */
	if (!mask)
		return;
	first = block[4] & 31;
	end = block[5] & 31;
	p = block + KELTO_PARTIAL_HLEN;
	p_end = block + len;
	rot = first ? (mask >> first) | (mask << (32 - first)) : mask;

	total = len > KELTO_PARTIAL_HLEN ?
		e1_partial_expanded(rot, first, end, len - KELTO_PARTIAL_HLEN) : (end - first) & 31;
	if (total + tx->Buf_Data_Len >= E1_Channel_Buf_Size[ch]) {
		e1_overrun(ch);
		return;
	}
	/* one turn of 32 timeslots at a time: filler, then the carried octets */
	while (total > 0) {
		int n = min(total, E1_FRAME_BYTES);
		u32 bits = rot;

		memset(frame, E1_IDLE_PARTIAL, sizeof(frame));
		while (bits && p < p_end) {
			frame[__ffs(bits)] = *p++;
			bits &= bits - 1;
		}
		e1_ring_write(ch, frame, n);
		total -= n;
	}
	tx->Error_Overrun = 0;
}

int E1_Channel_Buf_Size_Set(int ch, int size)
{
	KELTO_E1_Channel_t *tx;

	if ((unsigned)ch >= ZEM_CHANNELS_MAX || size < E1_BUF_SIZE_MIN ||
	    size > E1_BUF_SIZE_MAX)
		return 0;
	tx = &E1_To_Altera[ch];
	E1_Channel_Buf_Size[ch] = size;
	E1_Channel_Buf_Half[ch] = (E1_Buf_Size_Held(size) - 2000) / 2;
	SI_Corr_Saved[ch] = DF;
	E1_Holdover[ch] = 0;
	tx->Buf_Size = size;
	tx->Buf_Beg_Pos = 0;
	tx->Buf_End_Pos = 0;
	tx->Buf_Data_Len = 0;
	tx->Buf_Data_Len_Max = 0;
	tx->Buf_Data_Len_Min = 0;
	tx->Init = 0;
	tx->e1_staffing_value = 0;
	tx->Service_Data_Buf_Data_Len = 0;
	tx->Service_Data_Buf_Data_Len_Max = 0;
	tx->Service_Data_Buf_Data_Len_Min = 0;
	tx->Service_Data_SI_Diff = 0;
	tx->Service_Data_Init = 0;
	tx->Link = 0;
	tx->Shift_Min_Abs = 0;
	E1_Late_Octets[ch] = 0;
	return 1;
}

static int e1_remote_is_local(int ch)
{
	const u8 *ip = (const u8 *)&ZEM_Config.Channels[ch].Remote_IP;

	return ip[0] == 127 && ip[1] == 0 && ip[2] == 0 && ip[3] == 1;
}

void zem_loopback_set(void)
{
	static const int regs[4] = { 3, 32, 33, 34 };
	int g, k;

	for (g = 0; g < 4; g++) {
		u16 v = 0;

		for (k = 0; k < 8; k++) {
			int ch = 8 * g + k;
			u8 lb = ZEM_Config.Channels[ch].Loopback;

			if ((lb & ZEM_LOOPBACK_LOCAL) || e1_remote_is_local(ch))
				v |= 1u << k;
			if (lb & ZEM_LOOPBACK_REMOTE)
				v |= 1u << (8 + k);
		}
		RG_Buf[regs[g]] = v;
		RG_Write(regs[g], v);
	}
}

/* Sent-packet estimate from the generator's slot 0 of the channel. */
static void e1_send_estimate(int ch)
{
	const u8 *slot;
	u16 seq, d;
	int off, add;

	if (!dma_buf_addr_eth_gen)
		return;
	slot = dma_buf_addr_eth_gen + ch * KELTO_ETH_GEN_SLOTS * KELTO_ETH_GEN_SLOT_SIZE;
	off = (slot[12] == 0x81 && slot[13] == 0x00) ? 48 : 44;
	seq = (u16)(slot[off] << 8 | slot[off + 1]);
	d = (u16)(seq - E1_Send_Seq_Prev[ch]);

	if (d <= 99)
		add = 0;
	else if (d <= 665)
		add = 666;
	else if (d <= 667)
		add = d;
	else
		add = 667;
	ZEM_Statistic.Channels[ch].send_pps += add;
	E1_Send_Seq_Prev[ch] = seq;
	E1_Send_Seq_Last[ch] = seq;
}

static void e1_housekeeping(int ch)
{
	Drv_Packet_Statistics_t *ps = &Drv_Packet_Statistics[ch];
	/* the counts' block may have failed to allocate at load */
	ZEM_Monitor_Counts_t *mc = Monitor_Counts ? &Monitor_Counts[ch] : NULL;
	Channel_t *log = &LOG_Data.Channel[ch];

	if (ps->Cmd_Clear) {
		memset(ps, 0, DRV_PACKET_STATISTICS_CLEAR_SIZE);
		if (mc) {
			mc->Bad_IP = 0;
			mc->Bad_IP_Count = 0;
			mc->Bad_IP_Addr = 0;
		}
		ps->Cmd_Clear = 0;
	}

	if (mc)
		mc->Good_IP_Count = 0;
	/*
	 * Only the channel's data keep the link: the far end's retransmission
	 * requests go on coming while none of its data arrive.
	 */
	if (E1_Link_Data[ch]) {
		E1_Link_Data[ch] = 0;
		E1_Link_Silence[ch] = 0;
	} else {
		if (E1_Link_Silence[ch]) {
			ZEM_State.Channels[ch].Link_Status = 0;
			ZEM_State.Channels[ch].Remote_IP = 0;
			ZEM_State.Channels[ch].Remote_Port = 0;
			Log_Link_Loss_Count[ch]++;
			E1_To_Altera[ch].Error_NoLink_Count++;
			/*
			 * Silence here says nothing of the other direction: the
			 * far end may well hear us. The learned MAC and the
			 * generator stay, or a one-way outage chops the healthy
			 * direction too each time the ARP refresh switches it
			 * back on.
			 */
			Packet_Queue_Flush(ch);
			/* the stream starts anew: its next packet is a first one */
			ps->Valid = 0;
			log->RX_SEQ_Prev_Valid = 0;
			zem_valid_count[ch] = 0;
		}
		E1_Link_Silence[ch] = 1;
	}

	e1_send_estimate(ch);

	log->e1_buf_len_max_log = log->e1_buf_len_max;
	log->e1_buf_len_max = 0;
	E1_Buf_Len_Min_Log[ch] = E1_Buf_Len_Min[ch];
	E1_Buf_Len_Min[ch] = 0x7FFFFFFF;
	E1_Buf_Bits_Max_Log[ch] = E1_Buf_Bits_Max[ch];
	E1_Buf_Bits_Min_Log[ch] = E1_Buf_Bits_Min[ch];
	/* the corrected fill that the payload-41 fine regulation follows */
	log->e1_buf_len_for_corr = E1_Buf_Bits_Max[ch] > 16384 ?
		(E1_Buf_Bits_Max[ch] - 16384) / 4 : 0;
	log->e1_buf_len_max_max = log->e1_buf_len_for_corr;
	E1_Buf_Bits_Max[ch] = 0;
	E1_Buf_Bits_Min[ch] = 0x7FFFFFFF;

	if (E1_PACKET_PAYLOAD(ch) == E1_RTP_PT_SI)
		E1_Fine_Regulation(ch);
}

static void e1_channel_pass(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	ZEM_State_Channel_Struct_t *st = &ZEM_State.Channels[ch];
	Channel_t *log = &LOG_Data.Channel[ch];
	int enabled = ZEM_Config.Channels[ch].Enable;
	unsigned long flags;
	int q, bits;
	u16 r161;

	st->Mode_AMI = Framer_AMI_Get(ch);
	if (enabled) {
		st->Error_LOS = Framer_LOS_Get(ch);
		st->Error_AIS = Framer_AIS_Get(ch);
		tx->Service_Data.LOS = st->Error_LOS;
		tx->Service_Data.AIS = st->Error_AIS;
		if (st->Error_LOS)
			tx->Error_LOS_Count++;
		if (st->Error_AIS)
			tx->Error_AIS_Count++;
	}

	spin_lock_irqsave(&kelto_lock, flags);
	kelto_isr_altera3_Fint_WR_Channel_DMA_NONBLOCK(ch);
	if (enabled)
		E1_Regulator_Run(ch);
	spin_unlock_irqrestore(&kelto_lock, flags);

	log->e1_buf_len = tx->Buf_Data_Len;
	log->e1_buf_size = tx->Buf_Size;
	spin_lock_irqsave(&kelto_lock, flags);
	RG_Write(1, (u16)(ch << 8));
	r161 = RG_Read(161);
	spin_unlock_irqrestore(&kelto_lock, flags);
	q = (r161 >> 8) & 0x3F;
	bits = 8 * (tx->Buf_Data_Len + 29 * q - q / 2) - (r161 & 0xFF);
	E1_Buf_Bits_SW_HW[ch] = bits;
	if (bits > E1_Buf_Bits_Max[ch])
		E1_Buf_Bits_Max[ch] = bits;
	if (bits < E1_Buf_Bits_Min[ch])
		E1_Buf_Bits_Min[ch] = bits;

	if (log_need_count == 4 * ch)
		e1_housekeeping(ch);

	ETH_GEN_WR(ch, e1_mode, (u32)st->Loopback | (u32)st->Error_AIS << 8 |
		   (u32)st->Error_LOS << 16 | (u32)tx->Service_Data.Master << 24);
}

void ISR_Scheduled(unsigned long data)
{
	DMA_Addr_t *b = &dma_addr_rd[dma_rd_begin];
	unsigned long flags;
	int ch, f;

	(void)data;
	spin_lock_irqsave(&kelto_lock, flags);
	if (b->frames && b->buf) {
		const u8 *buf = b->buf;

		for (ch = 0; ch < E1_Channel_Max; ch++) {
			u8 *saved = E1_Staffing_Saved[ch];

			/* a channel whose capture ring failed to allocate replays nothing */
			if (!saved)
				continue;
			for (f = 0; f < b->frames; f++) {
				saved[E1_Staffing_Saved_WR_Pos[ch]] =
					buf[ch * E1_READ_CH_STRIDE + f * E1_FRAME_BYTES + 1];
				E1_Staffing_Saved_WR_Pos[ch] = (E1_Staffing_Saved_WR_Pos[ch] + 1) % E1_STAFF_RING;
			}
		}
		b->frames = 0;
		b->done = 1;
		dma_rd_begin = (dma_rd_begin + 1) % KELTO_DMA_RD_BUFS;
	}
	spin_unlock_irqrestore(&kelto_lock, flags);

	for (ch = 0; ch < E1_Channel_Max; ch++)
		e1_channel_pass(ch);

	spi_poller_step();
	Test_Sends_Run();
}

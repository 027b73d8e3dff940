/*
 * Turns received E1 frames into UDP packets. A board ticker calls fpga_gen_run, which walks the
 * frames ticked since its last call and hands them to the channels that are on; channel_frame
 * collects their octets in the channel's fifo and cuts blocks from it; send_packet wraps a block
 * using the register values, stores the frame and sends it. Software steers this through the
 * register words in g->mem, of which only the operation word has side effects. fpga_gen_init must
 * come before fpga_gen_attach, because it clears the pointers that attach sets.
 */
#include "fpga_gen.h"

#include <string.h>

#include "board/kernel/net_backend.h"

/* The wire format is the module's own, compiled here under names of the
 * model so that a program may hold both without a clash. */
#define MYRTP_Get fpga_gen_MYRTP_Get
#define MYRTP_Set fpga_gen_MYRTP_Set
#define MYRTP_Next fpga_gen_MYRTP_Next
#define kelto_frame_build fpga_gen_frame_build
#define kelto_frame_parse fpga_gen_frame_parse
#define kelto_service_data_put fpga_gen_service_data_put
#define kelto_service_data_get fpga_gen_service_data_get
#define kelto_partial_block_build fpga_gen_partial_block_build
#define kelto_partial_block_parse fpga_gen_partial_block_parse
#define kelto_tdm_payload_build fpga_gen_tdm_payload_build
#define kelto_tdm_payload_parse fpga_gen_tdm_payload_parse
#define kelto_retransmit_request_build fpga_gen_retransmit_request_build
#define kelto_retransmit_request_parse fpga_gen_retransmit_request_parse
#include "drivers/kelto/kelto_packet.c"

#define FPGA_GEN_FRAMES_DEFAULT 12

static uint32_t word(const struct fpga_gen *g, unsigned ch, unsigned offset)
{
	uint32_t v;

	memcpy(&v, g->mem + ch * FPGA_GEN_BLOCK_BYTES + offset, 4);
	return v;
}

static void word_set(struct fpga_gen *g, unsigned ch, unsigned offset, uint32_t v)
{
	memcpy(g->mem + ch * FPGA_GEN_BLOCK_BYTES + offset, &v, 4);
}

/* The channel wraps at 32 and the mask rounds the offset down to a word inside the block, so 0x25
   reads the word at 0x24. */
uint32_t fpga_gen_read(struct fpga_gen *g, unsigned ch, unsigned offset)
{
	return word(g, ch % FPGA_GEN_CHANNELS, offset & 0x7C);
}

void fpga_gen_init(struct fpga_gen *g)
{
	unsigned ch;

	memset(g, 0, sizeof(*g));
	for (ch = 0; ch < FPGA_GEN_CHANNELS; ch++) {
		/* Distinct starting numbers per channel, 17 for channel 0 and 31017 for channel 31, all
		   within 16 bits. */
		g->ch[ch].seq = (uint16_t)(1000 * ch + 17);
		g->ch[ch].ssrc = 0x5A000000u | ch;
	}
}

static uint32_t buffer_base(const struct fpga_gen *g)
{
	return (uint32_t)g->regs->rg[24] | (uint32_t)g->regs->rg[25] << 16;
}

static uint8_t *buffer(struct fpga_gen *g)
{
	uint32_t base;

	/* A base of zero means the buffer address has not been set yet; packets are then sent without
	   being stored. */
	if (!g->regs || !g->board || !(base = buffer_base(g)))
		return NULL;
	return hk_dma_resolve(g->board, base, FPGA_GEN_BUF_BYTES);
}

const uint8_t *fpga_gen_slot(struct fpga_gen *g, unsigned ch, unsigned slot)
{
	uint8_t *buf = buffer(g);

	if (!buf)
		return NULL;
	/* Channels lie 64 KiB apart and slots 1 KiB apart: channel 2, slot 3 starts at 131072 + 3072 =
	   134144. */
	return buf + (ch % FPGA_GEN_CHANNELS) * FPGA_GEN_CHANNEL_BYTES +
	       (slot % FPGA_GEN_SLOTS) * FPGA_GEN_SLOT_BYTES;
}

static void mac_of(const struct fpga_gen *g, unsigned ch, unsigned off0, uint8_t *mac)
{
	/* The first octet sits in the lowest byte: words 0x44332211 and 0x00006655 give
	   11:22:33:44:55:66. The upper half of the second word is ignored. */
	uint32_t lo = word(g, ch, off0), hi = word(g, ch, off0 + 4);

	mac[0] = (uint8_t)lo;
	mac[1] = (uint8_t)(lo >> 8);
	mac[2] = (uint8_t)(lo >> 16);
	mac[3] = (uint8_t)(lo >> 24);
	mac[4] = (uint8_t)hi;
	mac[5] = (uint8_t)(hi >> 8);
}

/* Generator word (first octet in bits 24-31) to memory order. */
static uint32_t ip_of(const struct fpga_gen *g, unsigned ch, unsigned offset)
{
	uint32_t w = word(g, ch, offset), ip;
	uint8_t b[4] = { (uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w };

	memcpy(&ip, b, 4);
	return ip;
}

/* Length of a stored frame from its own headers; 0 when they make no sense. */
static size_t stored_length(const uint8_t *f)
{
	/* A VLAN tag (0x8100) moves the IP header from octet 14 to 18. The IP total length follows two
	   octets into that header and must cover at least 20 octets of IP and 8 of UDP header. */
	size_t l2 = (f[12] == 0x81 && f[13] == 0x00) ? 18 : 14;
	size_t total = (size_t)(f[l2 + 2] << 8 | f[l2 + 3]);

	if (total < 28 || l2 + total > FPGA_GEN_SLOT_BYTES)
		return 0;
	return l2 + total;
}

static void resend(struct fpga_gen *g)
{
	uint32_t addr = word(g, 0, FPGA_GEN_RESEND_ADDR);
	uint32_t base = buffer_base(g);
	const uint8_t *f;
	size_t len;

	/* The order matters: addr - base is unsigned, so addr < base has to be ruled out first. The
	   upper bound leaves room for a whole slot behind addr. The address need not be the start of a
	   slot, but the headers found there must give a plausible length. */
	if (!base || addr < base || addr - base > FPGA_GEN_BUF_BYTES - FPGA_GEN_SLOT_BYTES ||
	    !(f = hk_dma_resolve(g->board, addr, FPGA_GEN_SLOT_BYTES)) || !(len = stored_length(f))) {
		g->resend_faults++;
		return;
	}
	/* The stored frame goes out unchanged, so it keeps its old sequence number, and the channel's
	   seq, slot and sent counter stay as they are. */
	hk_net_send(g->board, f, len);
	g->resends++;
}

void fpga_gen_write(struct fpga_gen *g, unsigned ch, unsigned offset, uint32_t v)
{
	struct fpga_gen_channel *c;
	uint32_t status;

	ch %= FPGA_GEN_CHANNELS;
	offset &= 0x7C;
	c = &g->ch[ch];
	if (offset != FPGA_GEN_OPERATION) {
		word_set(g, ch, offset, v);
		return;
	}
	/* ON wins when both bits are set, and a write with neither leaves the channel as it was. The
	   fifo is emptied only on the change from off to on, so repeating ON loses no octets. */
	if (v & FPGA_GEN_OP_ON) {
		if (!c->on) {
			c->fifo_len = 0;
		}
		c->on = 1;
	} else if (v & FPGA_GEN_OP_OFF) {
		c->on = 0;
	}
	status = c->on ? FPGA_GEN_OP_TXEN : 0;
	if (ch == 0 && g->busy_hold)
		status |= FPGA_GEN_OP_BUSY;
	/* TXEN and BUSY read back from the model's state, not from what was written, and RESEND clears
	   itself. Writing 0x09 to block 0 without busy_hold therefore reads back as 0x05. */
	word_set(g, ch, offset, (v & ~(FPGA_GEN_OP_TXEN | FPGA_GEN_OP_RESEND | FPGA_GEN_OP_BUSY)) | status);
	if (ch == 0 && (v & FPGA_GEN_OP_RESEND) && !g->busy_hold)
		resend(g);
}

static uint32_t mmio_read(void *ctx, uint32_t offset, unsigned width)
{
	struct fpga_gen *g = ctx;
	uint32_t v = 0;

	if (offset + width > FPGA_GEN_SIZE)
		return 0;
	memcpy(&v, g->mem + offset, width);
	return v;
}

static void mmio_write(void *ctx, uint32_t offset, uint32_t value, unsigned width)
{
	struct fpga_gen *g = ctx;
	uint32_t w;

	if (offset + width > FPGA_GEN_SIZE)
		return;
	if (width == 4 && !(offset & 3)) {
		fpga_gen_write(g, offset / FPGA_GEN_BLOCK_BYTES, offset % FPGA_GEN_BLOCK_BYTES, value);
		return;
	}
	/* narrower writes change part of a word */
	memcpy(&w, g->mem + (offset & ~3u), 4);
	memcpy((uint8_t *)&w + (offset & 3), &value, width);
	/* The merged word takes the same path as a full write, so a narrow write to the operation word
	   also switches the channel or starts a resend. */
	fpga_gen_write(g, (offset & ~3u) / FPGA_GEN_BLOCK_BYTES, (offset & ~3u) % FPGA_GEN_BLOCK_BYTES, w);
}

static const struct hk_mmio_ops gen_ops = { mmio_read, mmio_write };

static void send_packet(struct fpga_gen *g, unsigned ch, uint8_t type, const uint8_t *data, int len)
{
	struct fpga_gen_channel *c = &g->ch[ch];
	uint32_t mode = word(g, ch, FPGA_GEN_E1_MODE), vlan = word(g, 0, FPGA_GEN_VLAN);
	uint8_t payload[FPGA_GEN_SLOT_BYTES], frame[FPGA_GEN_SLOT_BYTES];
	struct kelto_udp_frame f;
	E1_Service_Data_t sd;
	MYRTP_Descr_t rtp;
	uint8_t *slot;
	int plen, flen;

	memset(&sd, 0, sizeof(sd));
	sd.Loopback_Mode = (uint8_t)mode;
	sd.AIS = (uint8_t)(mode >> 8);
	sd.LOS = (uint8_t)(mode >> 16);
	sd.Master = (uint8_t)(mode >> 24);
	sd.SI = (int32_t)word(g, ch, FPGA_GEN_E1_SI);
	sd.SI_Shift = (int32_t)word(g, ch, FPGA_GEN_E1_SI_SHIFT);
	sd.SI_Corr = (int32_t)word(g, ch, FPGA_GEN_E1_SI_CORR);
	sd.SI_Summ = word(g, ch, FPGA_GEN_E1_SI_SUM);
	rtp.Version = KELTO_RTP_VERSION;
	rtp.Payload = type;
	rtp.Seq = c->seq;
	rtp.Timestamp = c->timestamp;
	rtp.SSRC = c->ssrc;
	/* Both early returns come before seq, timestamp and slot move on, so a packet that cannot be
	   built leaves no gap in the sequence. */
	plen = kelto_tdm_payload_build(payload, sizeof(payload), &rtp, &sd, data, len);
	if (plen < 0)
		return;

	memset(&f, 0, sizeof(f));
	/* Destination addresses and both ports come from the channel's own block; the source
	   addresses, VLAN tag and DS field come from block 0. */
	mac_of(g, ch, FPGA_GEN_DST_MAC0, f.dst_mac);
	mac_of(g, 0, FPGA_GEN_SRC_MAC0, f.src_mac);
	f.vlan_id = (uint16_t)(vlan & 0xFFF);
	f.vlan_prio = (uint8_t)((vlan >> 13) & 7);
	/* The mask keeps the six DSCP bits and clears the two ECN bits. */
	f.tos = (uint8_t)(word(g, 0, FPGA_GEN_DS) & 0xFC);
	f.src_ip = ip_of(g, 0, FPGA_GEN_SRC_IP);
	f.dst_ip = ip_of(g, ch, FPGA_GEN_DST_IP);
	f.src_port = (uint16_t)word(g, ch, FPGA_GEN_SRC_PORT);
	f.dst_port = (uint16_t)word(g, ch, FPGA_GEN_DST_PORT);
	f.payload = payload;
	f.payload_len = plen;
	flen = kelto_frame_build(frame, sizeof(frame), &f);
	if (flen < 0)
		return;

	slot = (uint8_t *)fpga_gen_slot(g, ch, c->slot);
	if (slot)
		memcpy(slot, frame, (size_t)flen);
	hk_net_send(g->board, frame, (size_t)flen);
	c->sent++;
	c->seq++;
	/* The timestamp advances by the data octets carried, 384 for twelve 32-octet frames, not by
	   time. */
	c->timestamp += (uint32_t)len;
	c->slot = (c->slot + 1) % FPGA_GEN_SLOTS;
	/* Published after the increments, so it names the next packet: after channel 0's first one
	   (slot 0, sequence 17) it holds 0x00010012. */
	word_set(g, ch, FPGA_GEN_DMA_SEQ, (uint32_t)c->slot << 16 | c->seq);
}

static void fifo_take(struct fpga_gen_channel *c, unsigned n)
{
	/* Source and destination overlap, hence memmove. Callers check that n octets are present, so
	   fifo_len cannot wrap below zero. */
	memmove(c->fifo, c->fifo + n, c->fifo_len - n);
	c->fifo_len -= n;
}

static void channel_frame(struct fpga_gen *g, unsigned ch, const struct fpga_e1_frame *fr)
{
	struct fpga_gen_channel *c = &g->ch[ch];
	uint32_t t = word(g, ch, FPGA_GEN_RTP_TYPE);
	uint8_t type = (t & 0x8000) ? (uint8_t)t : E1_RTP_PT_FULL_SD;
	unsigned frames = (word(g, 0, FPGA_GEN_CONFIG_SETTING) >> 1) & 0xFF;
	/* The staffing flag both shortens the frame and shifts its start: 29 octets from byte 3, or 28
	   from byte 4. */
	unsigned s = fr->b[1] != 0, n = s ? 28 : 29;
	uint8_t block[FPGA_GEN_SLOT_BYTES];

	if (!frames)
		frames = FPGA_GEN_FRAMES_DEFAULT;
	/* If the frame does not fit, the whole backlog is dropped and collection restarts with this
	   frame. */
	if (c->fifo_len + n > FPGA_GEN_FIFO)
		c->fifo_len = 0;
	memcpy(c->fifo + c->fifo_len, fr->b + 3 + s, n);
	c->fifo_len += n;

	switch (type) {
	case E1_RTP_PT_SI:
		/* This type uses a fixed block size and ignores the configured frame count. */
		while (c->fifo_len >= KELTO_SI_OCTETS) {
			send_packet(g, ch, type, c->fifo, KELTO_SI_OCTETS);
			fifo_take(c, KELTO_SI_OCTETS);
		}
		break;
	case E1_RTP_PT_PARTIAL_SD:
	case E1_RTP_PT_PARTIAL:
		while (c->fifo_len >= frames * KELTO_E1_FRAME_OCTETS) {
			int len = kelto_partial_block_build(block, sizeof(block), 0xFFFFFFFFu,
							    c->fifo, (int)frames);
			if (len > 0)
				send_packet(g, ch, type, block, len);
			/* The octets are consumed even when no block could be built; otherwise the loop would
			   never end. */
			fifo_take(c, frames * KELTO_E1_FRAME_OCTETS);
		}
		break;
	default:
		/* frames of the E1 line, 32 octets each: 12 give 384 octets, a
		 * packet every 1.5 ms */
		while (c->fifo_len >= frames * KELTO_E1_FRAME_OCTETS) {
			send_packet(g, ch, type, c->fifo, (int)(frames * KELTO_E1_FRAME_OCTETS));
			fifo_take(c, frames * KELTO_E1_FRAME_OCTETS);
		}
		break;
	}
}

void fpga_gen_run(struct fpga_gen *g)
{
	struct fpga_e1 *m = g->e1;
	uint64_t k, last;
	unsigned w, ch;

	if (!m)
		return;
	last = m->frames;
	/* the receive queue keeps 64 frames: older ones are gone */
	if (last - g->frames_done > FPGA_E1_QUEUE - 1)
		g->frames_done = last - (FPGA_E1_QUEUE - 1);
	/* w is the slot after the newest frame. The ring is only read here; head and length stay
	   untouched for the receive DMA. */
	w = (m->rx_head + m->rx_len) % FPGA_E1_QUEUE;
	for (k = g->frames_done + 1; k <= last; k++) {
		/* Frame k lies last - k slots before the newest one, and adding 63 keeps the sum from
		   going negative. With w = 5 and last = 100, frame 98 is in slot 2 and frame 100 in slot
		   4. */
		unsigned slot = (unsigned)((w + FPGA_E1_QUEUE - 1 - (last - k) % FPGA_E1_QUEUE) % FPGA_E1_QUEUE);

		for (ch = 0; ch < FPGA_GEN_CHANNELS; ch++)
			if (g->ch[ch].on)
				channel_frame(g, ch, &m->rxq[slot][ch]);
	}
	/* Moves on even for channels that are off, so a channel switched on later does not send frames
	   from before. */
	g->frames_done = last;
}

static void gen_ticker(void *ctx, uint64_t now_ns)
{
	(void)now_ns;
	fpga_gen_run(ctx);
}

void fpga_gen_attach(struct fpga_gen *g, struct fpga_regs *regs, struct fpga_e1 *e1,
		     struct hk_board *b)
{
	g->board = b;
	g->regs = regs;
	g->e1 = e1;
	/* Starting at the current count keeps frames ticked before the attach from being sent. */
	g->frames_done = e1 ? e1->frames : 0;
	hk_mmio_attach(b, FPGA_GEN_PHYS, FPGA_GEN_SIZE, &gen_ops, g);
	/* a packet leaves with the frame that completed it */
	hk_board_ticker(b, fpga_e1_frame_time_ns(1), gen_ticker, g);
}

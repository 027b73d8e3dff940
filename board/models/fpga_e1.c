/*
 * Models a multi-channel E1 interface that a driver works through registers and DMA, with frame
 * queues on one side and virtual line ends on the other. Each tick plays one frame per channel
 * both ways: a queued or idle frame goes to the sink, and the source's octets go to the receive
 * queue, unless a loop reroutes them. Register writes copy between the queues and board memory at
 * once, so addresses, frame count and channel must be set beforehand. Line time follows from the
 * number of ticks.
 */
#include "fpga_e1.h"

#include <string.h>

/* Wipes the whole model, so it must come before fpga_e1_line_attach and fpga_e1_attach. */
void fpga_e1_init(struct fpga_e1 *m, fpga_e1_bus_fn bus, void *bus_ctx)
{
	memset(m, 0, sizeof(*m));
	m->bus = bus;
	m->bus_ctx = bus_ctx;
}

void fpga_e1_line_attach(struct fpga_e1 *m, unsigned ch, int64_t source_ppb,
			 enum e1_source_kind kind, int64_t sink_ppb, int check_prbs)
{
	struct fpga_e1_channel *c = &m->ch[ch % FPGA_E1_CHANNELS];

	c->active = 1;
	e1_source_init(&c->source, source_ppb, kind);
	/* the source starts now, not at time 0 */
	c->source.produced = e1_line_octets_at(source_ppb, m->now_ns);
	e1_sink_init(&c->sink, sink_ppb, check_prbs);
}

/* Eight channels share a register, local loop bits in the low byte and remote ones in the high
   byte: channel 13 has bits 5 and 13 of FPGA_RG_LOOP_8_15. */
static unsigned loop_reg(unsigned ch)
{
	static const unsigned regs[4] = {
		FPGA_RG_LOOP_0_7, FPGA_RG_LOOP_8_15, FPGA_RG_LOOP_16_23, FPGA_RG_LOOP_24_31
	};

	return regs[ch / 8];
}

static int loop_local(const struct fpga_e1 *m, unsigned ch)
{
	return (m->rg[loop_reg(ch)] >> (ch % 8)) & 1;
}

static int loop_remote(const struct fpga_e1 *m, unsigned ch)
{
	return (m->rg[loop_reg(ch)] >> (8 + ch % 8)) & 1;
}

static uint32_t addr(const struct fpga_e1 *m, unsigned lo)
{
	return (uint32_t)m->rg[lo] | ((uint32_t)m->rg[lo + 1] << 16);
}

/* Each channel has its own 2048-octet area: frame 2 of channel 3 lands at 3 * 2048 + 2 *
   FPGA_E1_FRAME_BYTES. The frames leave the queue even when the address does not resolve. */
static void read_dma(struct fpga_e1 *m)
{
	unsigned frames = m->rg[FPGA_RG_RD_FRAMES] & 0x3F;
	uint8_t *dst;
	unsigned f, c;

	if (frames > m->rx_len)
		frames = m->rx_len;
	dst = m->bus ? m->bus(m->bus_ctx, addr(m, FPGA_RG_RD_ADDR_LO),
			      (size_t)FPGA_E1_CHANNELS * 2048) : NULL;
	for (f = 0; f < frames; f++) {
		unsigned slot = (m->rx_head + f) % FPGA_E1_QUEUE;

		if (!dst)
			continue;
		for (c = 0; c < FPGA_E1_CHANNELS; c++)
			memcpy(dst + c * 2048 + f * FPGA_E1_FRAME_BYTES,
			       m->rxq[slot][c].b, FPGA_E1_FRAME_BYTES);
	}
	m->rx_head = (m->rx_head + frames) % FPGA_E1_QUEUE;
	m->rx_len -= frames;
}

static void write_dma(struct fpga_e1 *m, unsigned frames)
{
	struct fpga_e1_channel *c = &m->ch[m->sel];
	const uint8_t *src;
	unsigned f;

	if (!frames)
		return;
	src = m->bus ? m->bus(m->bus_ctx, addr(m, FPGA_RG_WR_ADDR_LO),
			      (size_t)frames * FPGA_E1_FRAME_BYTES) : NULL;
	if (!src)
		return;
	for (f = 0; f < frames; f++) {
		/* One slot stays unused. Frames beyond that are dropped, those already queued stay, and
		   the error holds until FPGA_RG_ERR_CLEAR is written. */
		if (c->tx_len >= FPGA_E1_QUEUE - 1) {
			c->tx_error = 1;
			c->tx_overflow++;
			continue;
		}
		memcpy(c->txq[(c->tx_head + c->tx_len) % FPGA_E1_QUEUE].b,
		       src + f * FPGA_E1_FRAME_BYTES, FPGA_E1_FRAME_BYTES);
		c->tx_len++;
		c->tx_started = 1;
	}
}

/*
 * The line takes the queue's head frame bit by bit over the frame time that
 * ends at the next tick: between ticks part of it is already out.
 */
static unsigned head_bits_out(const struct fpga_e1 *m, const struct fpga_e1_channel *c)
{
	uint64_t frame_ns = fpga_e1_frame_time_ns(1), now;
	unsigned bits;

	if (!m->board || !c->tx_len)
		return 0;
	now = hk_board_time_ns(m->board);
	/* Outside the frame under way nothing counts as sent. Inside it the result stays below 232, so
	   it fits the low byte of FPGA_RG_TX_QUEUE: half-way through a 28-octet frame it is 224 / 2 =
	   112. */
	if (now < m->now_ns || now - m->now_ns >= frame_ns)
		return 0;
	bits = c->txq[c->tx_head].b[1] ? 8 * 28 : 8 * 29;
	return (unsigned)((now - m->now_ns) * bits / frame_ns);
}

int fpga_e1_reg_read(struct fpga_e1 *m, unsigned reg, uint16_t *val)
{
	struct fpga_e1_channel *c = &m->ch[m->sel];

	switch (reg) {
	case FPGA_RG_CHANNEL:
		*val = (uint16_t)((m->rx_len & 0x3F) | (m->rx_error << 6) | (m->sel << 8));
		return 1;
	case FPGA_RG_WR_CTRL:
		*val = (uint16_t)((c->tx_len & 0x3F) | (c->tx_error << 6));
		return 1;
	case FPGA_RG_RD_CTRL:
		*val = 0;
		return 1;
	case FPGA_RG_TX_COUNT:
		*val = c->tx_count;
		return 1;
	case FPGA_RG_TX_QUEUE:
		*val = (uint16_t)(((c->tx_len & 0x3F) << 8) | head_bits_out(m, c));
		return 1;
	case FPGA_RG_LOOP_0_7:
	case FPGA_RG_LOOP_8_15:
	case FPGA_RG_LOOP_16_23:
	case FPGA_RG_LOOP_24_31:
	case FPGA_RG_WR_ADDR_LO:
	case FPGA_RG_WR_ADDR_HI:
	case FPGA_RG_RD_ADDR_LO:
	case FPGA_RG_RD_ADDR_HI:
	case FPGA_RG_RD_FRAMES:
		*val = m->rg[reg];
		return 1;
	}
	if (reg >= FPGA_RG_SLIP_0 && reg < FPGA_RG_SLIP_0 + FPGA_E1_CHANNELS) {
		uint64_t slips = e1_sink_slips(&m->ch[reg - FPGA_RG_SLIP_0].sink);

		/* the counter stops at its top */
		*val = slips > 0xFFFF ? 0xFFFF : (uint16_t)slips;
		return 1;
	}
	return 0;
}

int fpga_e1_reg_write(struct fpga_e1 *m, unsigned reg, uint16_t val)
{
	unsigned i;

	switch (reg) {
	case FPGA_RG_CHANNEL:
		m->sel = (val >> 8) % FPGA_E1_CHANNELS;
		return 1;
	case FPGA_RG_WR_CTRL:
		/* Bit 7 starts the copy and the high byte is the frame count: 0x0480 queues four frames on
		   the selected channel. */
		if (val & 0x80)
			write_dma(m, (val >> 8) & 0xFF);
		return 1;
	case FPGA_RG_RD_CTRL:
		if (val & 1)
			read_dma(m);
		return 1;
	case FPGA_RG_ERR_CLEAR:
		/* any clear drops the DMA error latches too */
		m->rx_error = 0;
		for (i = 0; i < FPGA_E1_CHANNELS; i++)
			m->ch[i].tx_error = 0;
		return 0;	/* the alarm side may want it as well */
	case FPGA_RG_LOOP_0_7:
	case FPGA_RG_LOOP_8_15:
	case FPGA_RG_LOOP_16_23:
	case FPGA_RG_LOOP_24_31:
	case FPGA_RG_WR_ADDR_LO:
	case FPGA_RG_WR_ADDR_HI:
	case FPGA_RG_RD_ADDR_LO:
	case FPGA_RG_RD_ADDR_HI:
	case FPGA_RG_RD_FRAMES:
		m->rg[reg] = val;
		return 1;
	}
	return 0;
}

/* A whole number of nanoseconds, so that no 128-bit product is needed. */
_Static_assert(FPGA_E1_FRAME_FS % 1000000u == 0, "the frame time is whole nanoseconds");

uint64_t fpga_e1_frame_time_ns(uint64_t k)
{
	return k * (FPGA_E1_FRAME_FS / 1000000u);
}

/* Octet 1 tells the payload's size and place: 28 octets from offset 4 when set, 29 from offset 3
   when zero. Both end at offset 32. */
static void frame_pack(struct fpga_e1_frame *f, const uint8_t *octets, int s)
{
	memset(f->b, 0, sizeof(f->b));
	f->b[1] = (uint8_t)s;
	memcpy(f->b + (s ? 4 : 3), octets, s ? 28 : 29);
}

static unsigned frame_octets(const struct fpga_e1_frame *f, const uint8_t **octets)
{
	int s = f->b[1] != 0;

	*octets = f->b + (s ? 4 : 3);
	return s ? 28 : 29;
}

/* The receiver takes 29 octets while its buffer is above its centre and 28
 * below, so the staffing it records follows the source's clock. */
#define RX_CENTRE 32

static void channel_tick(struct fpga_e1 *m, unsigned ch, struct fpga_e1_frame *rx_out)
{
	struct fpga_e1_channel *c = &m->ch[ch];
	struct fpga_e1_frame tx;
	uint8_t octets[29];
	const uint8_t *line;
	unsigned n;

	if (c->tx_len) {
		tx = c->txq[c->tx_head];
		c->tx_head = (c->tx_head + 1) % FPGA_E1_QUEUE;
		c->tx_len--;
	} else {
		/* idle at the nominal line rate: the payload-41 staffing step */
		int idle_s = 1;

		/* The accumulator holds millionths of an octet, and a carry makes this frame 29 octets
		   long. A step of 250000 would give one such frame in four, 28.25 octets on average. */
		c->idle_staff += FPGA_E1_NOMINAL_STEP;
		if (c->idle_staff >= 1000000u) {
			c->idle_staff -= 1000000u;
			idle_s = 0;
		}
		memset(octets, 0xFF, sizeof(octets));
		frame_pack(&tx, octets, idle_s);
		/* an underrun, which the module counts itself: no slip */
		if (c->tx_started)
			c->tx_idle++;
	}
	c->tx_count++;

	/* The remote loop returns the transmit frame as received. The source's octets are discarded
	   meanwhile by moving produced up to its clock; otherwise a backlog would come out once the
	   loop opens. */
	if (loop_remote(m, ch)) {
		*rx_out = tx;
		if (c->active)
			c->source.produced = e1_source_octets_at(&c->source, m->now_ns);
	} else if (c->active) {
		uint64_t ready = e1_source_ready(&c->source, m->now_ns);
		/* With 33 octets ready 29 are taken, with 32 only 28, which holds the backlog near the
		   centre. A shortfall is padded with ones. */
		int s = ready > RX_CENTRE ? 0 : 1;

		n = e1_source_take(&c->source, m->now_ns, octets, s ? 28 : 29);
		if (n < (s ? 28u : 29u))
			memset(octets + n, 0xFF, (s ? 28u : 29u) - n);
		frame_pack(rx_out, octets, s);
	} else {
		memset(rx_out, 0, sizeof(*rx_out));
	}

	if (!c->active)
		return;
	/* The local loop feeds the sink what was just recorded for receive, so rx_out must be filled
	   first. With both loops set, that is the transmit frame. */
	if (loop_local(m, ch))
		n = frame_octets(rx_out, &line);
	else
		n = frame_octets(&tx, &line);
	e1_sink_line(&c->sink, m->now_ns, line, n);
}

int fpga_e1_tick(struct fpga_e1 *m)
{
	unsigned slot, ch;

	/* Time moves to the new frame's end before the channels run, so the source has that frame's
	   octets ready. */
	m->frames++;
	m->now_ns = fpga_e1_frame_time_ns(m->frames);
	if (m->rx_len >= FPGA_E1_QUEUE - 1) {
		/* nobody read: the oldest frame is lost */
		m->rx_head = (m->rx_head + 1) % FPGA_E1_QUEUE;
		m->rx_len--;
		m->rx_error = 1;
		m->rx_overflow++;
	}
	slot = (m->rx_head + m->rx_len) % FPGA_E1_QUEUE;
	for (ch = 0; ch < FPGA_E1_CHANNELS; ch++)
		channel_tick(m, ch, &m->rxq[slot][ch]);
	m->rx_len++;
	return m->frames % FPGA_E1_FRAMES_PER_IRQ == 0;
}

static int e1_hook_read(void *ctx, unsigned reg, uint16_t *val)
{
	return fpga_e1_reg_read(ctx, reg, val);
}

static int e1_hook_write(void *ctx, unsigned reg, uint16_t val)
{
	return fpga_e1_reg_write(ctx, reg, val);
}

static void *e1_bus(void *ctx, uint32_t bus, size_t len)
{
	return hk_dma_resolve(ctx, bus, len);
}

/* Plays the frames that have ended by t_ns, so a late call catches up and may interrupt more than
   once. When irq_fn is set it replaces the board's interrupt. */
void fpga_e1_run_to(struct fpga_e1 *m, uint64_t t_ns)
{
	while (fpga_e1_frame_time_ns(m->frames + 1) <= t_ns) {
		if (!fpga_e1_tick(m))
			continue;
		if (m->irq_fn)
			m->irq_fn(m->irq_ctx);
		else if (m->board)
			hk_irq_raise(m->board, m->irq);
	}
}

static void e1_ticker(void *ctx, uint64_t now_ns)
{
	fpga_e1_run_to(ctx, now_ns);
}

/* Replaces the bus function given to fpga_e1_init with the board's DMA lookup. The hooks and the
   ticker get m as their context, so it must stay in place while the board runs. */
void fpga_e1_attach(struct fpga_e1 *m, struct fpga_regs *regs, struct hk_board *b)
{
	struct fpga_regs_hook hook = { e1_hook_read, e1_hook_write, m };

	m->board = b;
	m->irq = FPGA_E1_IRQ;
	m->bus = e1_bus;
	m->bus_ctx = b;
	fpga_regs_hook_add(regs, &hook);
	/* frame by frame, as the line plays them; the board runs interrupts
	 * and tasklets after each */
	hk_board_ticker(b, fpga_e1_frame_time_ns(1), e1_ticker, m);
}

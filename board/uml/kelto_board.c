// SPDX-License-Identifier: GPL-2.0
/*
 * The board for kelto in the User-Mode Linux test kernel: the models of
 * board/models (FPGA register file, E1 side, Ethernet generator, framers),
 * compiled from the host layer's sources, put on real kernel APIs.
 *
 * - Register windows: the kernel's indirect MMIO hooks (logic_iomem), one
 *   region per window of the module; a window without a model is plain
 *   storage. One lock keeps the models whole: accesses come from process,
 *   tasklet and interrupt context alike.
 * - Interrupts: an hrtimer runs the frame clock and raises the frame
 *   interrupt (104) and the board timer's (18) with generic_handle_irq_safe,
 *   outside the model lock, as a device would raise its line.
 * - DMA: bus addresses are the buffers' physical addresses (the DMA
 *   emulation), reached through the kernel mapping after a bounds check.
 * - The Ethernet driver patch's symbols, for a board without that driver,
 *   and its MDIO bus "stmmac-0": 32 addresses of 32 registers of storage.
 * - The wire: the Ethernet generator's frames leave on eth0 (board_wire.c).
 *
 * The board stays loaded: logic_iomem regions cannot be given back.
 * debugfs "kelto_board/e1" shows the E1 sinks' pattern checkers and the
 * interrupt figures.
 */
#include <linux/debugfs.h>
#include <linux/delay.h>
#include <linux/hrtimer.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/ioport.h>
#include <linux/irq.h>
#include <linux/logic_iomem.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/phy.h>
#include <linux/seq_file.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/vmalloc.h>

#include "board/models/fpga_e1.h"
#include "board/models/fpga_gen.h"
#include "board/models/fpga_regs.h"
#include "board/models/framer.h"
#include "board/kernel/net_backend.h"
#include "board_wire.h"

#define BOARD_TIMER_IRQ 18
#define BOARD_TIMER_NS 10000000u	/* the board timer's 100 Hz */
#define BOARD_TICKERS 4
#define BOARD_IRQS_DUE 16	/* frame interrupts raised and not yet delivered, at most */

static unsigned int lines = 1;
module_param(lines, uint, 0444);
MODULE_PARM_DESC(lines, "E1 lines with a 2^15-1 source and a checking sink, from channel 0");
static bool loop;
module_param(loop, bool, 0444);
MODULE_PARM_DESC(loop, "the board's own eth0, returning every frame it sends");
static unsigned int loss;
module_param(loss, uint, 0444);
MODULE_PARM_DESC(loss, "one in that many of the generator's frames lost on the wire (0: none)");

struct board_window {
	const char *name;
	u32 phys, size;
	const struct hk_mmio_ops *ops;	/* the model, or NULL: plain storage */
	void *ctx;
	u8 *store;
	struct resource res;
};

struct board_ticker {
	u64 period, next;
	hk_tick_fn fn;
	void *ctx;
};

struct hk_board {
	spinlock_t lock;
	struct fpga_regs regs;
	struct fpga_e1 e1;
	struct fpga_gen gen;
	struct framer framer;
	struct board_ticker tickers[BOARD_TICKERS];
	int ticker_count;
	unsigned int frame_irqs_due;	/* raised by the model, not yet delivered */
	u64 due_ns[BOARD_IRQS_DUE];	/* when each of them was raised, from t0 */
	u64 t0;				/* ktime of the frame clock's start */
	u64 timer_next;
	struct hrtimer timer;
	/* figures */
	u64 frame_irqs, timer_irqs, dma_refused, frames_sent;
	u64 late_max_ns, late_sum_ns, late_count;	/* hrtimer expiry to its function */
	u64 irq_lat_max_ns, irq_lat_sum_ns, irq_lat_count;	/* frame interrupt due to its handler */
	struct dentry *debugfs;
};

static struct hk_board *board;

/* The module's windows (drivers/kelto/kelto_internal.h), in the board's map. */
static struct board_window windows[] = {
	{ "altera", 0xC0000000u, 0x10000u },
	{ "rg_altera", FPGA_REGS_PHYS, FPGA_REGS_SIZE },
	{ "eth_tse_mem", 0xC0020000u, 0x400u },
	{ "eth_gen_mem", FPGA_GEN_PHYS, FPGA_GEN_SIZE },
	{ "rg_gpio2", FRAMER_GPIO2_PHYS, FRAMER_GPIO2_SIZE },
	{ "fpga_rst", 0xFFC25080u, 4u },
	{ "rg_SPI1", FRAMER_SPI1_PHYS, FRAMER_SPI1_SIZE },
};

/* What the models ask of the board. */

void hk_mmio_attach(struct hk_board *b, uint32_t phys, uint32_t size,
		    const struct hk_mmio_ops *ops, void *ctx)
{
	int i;

	for (i = 0; i < ARRAY_SIZE(windows); i++) {
		if (windows[i].phys == phys && windows[i].size == size) {
			windows[i].ops = ops;
			windows[i].ctx = ctx;
			return;
		}
	}
	WARN(1, "kelto_board: no window at 0x%08x\n", phys);
}

void *hk_dma_resolve(struct hk_board *b, uint32_t bus, size_t len)
{
	phys_addr_t start = bus, end = start + len;

	/* the whole transfer in the kernel's memory, or the device gets nothing */
	if (!bus || !len || end > __pa(high_memory) || !pfn_valid(PHYS_PFN(start)) ||
	    !pfn_valid(PHYS_PFN(end - 1))) {
		b->dma_refused++;
		return NULL;
	}
	return phys_to_virt(start);
}

void hk_irq_raise(struct hk_board *b, unsigned irq)
{
	if (irq != FPGA_E1_IRQ)
		return;
	if (b->frame_irqs_due < BOARD_IRQS_DUE)
		b->due_ns[b->frame_irqs_due] = b->e1.now_ns;
	b->frame_irqs_due++;
}

static void board_frame_irq(void *ctx)
{
	hk_irq_raise(ctx, FPGA_E1_IRQ);
}

/* The frame clock's time: the models run in bursts of one interrupt here. */
uint64_t hk_board_time_ns(const struct hk_board *b)
{
	return b->e1.now_ns;
}

void hk_board_ticker(struct hk_board *b, uint64_t period_ns, hk_tick_fn fn, void *ctx)
{
	struct board_ticker *t;

	if (WARN_ON(b->ticker_count == BOARD_TICKERS))
		return;
	t = &b->tickers[b->ticker_count++];
	t->period = period_ns ? period_ns : 1;
	t->next = t->period;
	t->fn = fn;
	t->ctx = ctx;
}

void hk_net_send(struct hk_board *b, const uint8_t *frame, size_t len)
{
	b->frames_sent++;
	board_wire_send(frame, len);
}

/* Register windows. */

static unsigned long window_read(void *priv, unsigned int offset, int size)
{
	struct board_window *w = priv;
	unsigned long flags, v = 0;

	if (offset + size > w->size)
		return ~0ul;
	spin_lock_irqsave(&board->lock, flags);
	if (w->ops)
		v = w->ops->read(w->ctx, offset, size);
	else
		memcpy(&v, w->store + offset, size);
	spin_unlock_irqrestore(&board->lock, flags);
	return v;
}

static void window_write(void *priv, unsigned int offset, int size, unsigned long val)
{
	struct board_window *w = priv;
	unsigned long flags;

	if (offset + size > w->size)
		return;
	spin_lock_irqsave(&board->lock, flags);
	if (w->ops)
		w->ops->write(w->ctx, offset, (u32)val, size);
	else
		memcpy(w->store + offset, &val, size);
	spin_unlock_irqrestore(&board->lock, flags);
}

static const struct logic_iomem_ops window_ops = {
	.read = window_read,
	.write = window_write,
};

static long window_map(unsigned long offset, size_t size, const struct logic_iomem_ops **ops,
		       void **priv)
{
	struct board_window *w = *priv;

	if (offset + size > w->size)
		return -EINVAL;
	*ops = &window_ops;
	return offset;
}

/* One set of region ops per window: logic_iomem hands map() no context. */
#define WINDOW_MAP(n)									\
	static long window_map_##n(unsigned long offset, size_t size,			\
				   const struct logic_iomem_ops **ops, void **priv)	\
	{										\
		*priv = &windows[n];							\
		return window_map(offset, size, ops, priv);				\
	}										\
	static const struct logic_iomem_region_ops window_region_##n = { .map = window_map_##n }
WINDOW_MAP(0);
WINDOW_MAP(1);
WINDOW_MAP(2);
WINDOW_MAP(3);
WINDOW_MAP(4);
WINDOW_MAP(5);
WINDOW_MAP(6);

static const struct logic_iomem_region_ops *const window_regions[] = {
	&window_region_0, &window_region_1, &window_region_2, &window_region_3,
	&window_region_4, &window_region_5, &window_region_6,
};

/* The frame clock and the interrupts. */

static enum hrtimer_restart board_tick(struct hrtimer *t)
{
	struct hk_board *b = container_of(t, struct hk_board, timer);
	u64 now = ktime_get_ns(), late = now - ktime_to_ns(hrtimer_get_expires(t));
	u64 rel = now - b->t0;
	unsigned int frame_irqs, timer_irqs = 0, n;
	u64 due_ns[BOARD_IRQS_DUE];
	unsigned long flags;
	int i;

	spin_lock_irqsave(&b->lock, flags);
	b->late_sum_ns += late;
	b->late_count++;
	if (late > b->late_max_ns)
		b->late_max_ns = late;
	/* tickers in time order, each caught up to now */
	for (;;) {
		struct board_ticker *due = NULL;

		for (i = 0; i < b->ticker_count; i++)
			if (b->tickers[i].next <= rel && (!due || b->tickers[i].next < due->next))
				due = &b->tickers[i];
		if (!due)
			break;
		due->fn(due->ctx, due->next);
		due->next += due->period;
	}
	while (b->timer_next <= rel) {
		b->timer_next += BOARD_TIMER_NS;
		timer_irqs++;
	}
	frame_irqs = b->frame_irqs_due;
	b->frame_irqs_due = 0;
	memcpy(due_ns, b->due_ns, min_t(unsigned int, frame_irqs, BOARD_IRQS_DUE) * sizeof(due_ns[0]));
	b->frame_irqs += frame_irqs;
	b->timer_irqs += timer_irqs;
	spin_unlock_irqrestore(&b->lock, flags);

	for (n = 0; n < frame_irqs; n++) {
		if (n < BOARD_IRQS_DUE) {
			u64 lat = ktime_get_ns() - b->t0 - due_ns[n];

			spin_lock_irqsave(&b->lock, flags);
			b->irq_lat_sum_ns += lat;
			b->irq_lat_count++;
			if (lat > b->irq_lat_max_ns)
				b->irq_lat_max_ns = lat;
			spin_unlock_irqrestore(&b->lock, flags);
		}
		if (irq_has_action(FPGA_E1_IRQ))
			generic_handle_irq_safe(FPGA_E1_IRQ);
	}
	while (timer_irqs--)
		if (irq_has_action(BOARD_TIMER_IRQ))
			generic_handle_irq_safe(BOARD_TIMER_IRQ);

	hrtimer_forward_now(t, ns_to_ktime(fpga_e1_frame_time_ns(FPGA_E1_FRAMES_PER_IRQ)));
	return HRTIMER_RESTART;
}

static int board_e1_show(struct seq_file *s, void *unused)
{
	struct hk_board *b = s->private;
	unsigned long flags;
	unsigned int ch;

	spin_lock_irqsave(&b->lock, flags);
	seq_printf(s, "time_ns %llu frames %llu frame_irqs %llu timer_irqs %llu\n",
		   ktime_get_ns() - b->t0, b->e1.frames, b->frame_irqs, b->timer_irqs);
	seq_printf(s, "late_max_ns %llu late_avg_ns %llu dma_refused %llu frames_sent %llu\n",
		   b->late_max_ns, b->late_count ? div64_u64(b->late_sum_ns, b->late_count) : 0,
		   b->dma_refused, b->frames_sent);
	seq_printf(s, "irq_latency_max_ns %llu irq_latency_avg_ns %llu\n", b->irq_lat_max_ns,
		   b->irq_lat_count ? div64_u64(b->irq_lat_sum_ns, b->irq_lat_count) : 0);
	seq_printf(s, "reads %llu writes %llu rx_overflow %llu gen_base 0x%08x\n", b->regs.reads,
		   b->regs.writes, b->e1.rx_overflow,
		   (u32)b->regs.rg[24] | (u32)b->regs.rg[25] << 16);
	for (ch = 0; ch < FPGA_E1_CHANNELS; ch++) {
		const struct fpga_e1_channel *c = &b->e1.ch[ch];
		const struct prbs15_checker *k = &c->sink.checker;

		if (!c->active)
			continue;
		seq_printf(s, "ch %u sync %d syncs %llu losses %llu bits %llu errors %llu slips %llu received %llu\n",
			   ch, k->sync, k->syncs, k->losses, k->bits, k->errors,
			   e1_sink_slips(&c->sink), c->sink.received);
	}
	spin_unlock_irqrestore(&b->lock, flags);
	return 0;
}
DEFINE_SHOW_ATTRIBUTE(board_e1);

/* The Ethernet driver patch of the board's kernel: no such device here. */
struct stmmac_priv;
extern struct stmmac_priv *zem_priv;
extern int zem_priv_used;
void stmmac_enable_dma_irq(struct stmmac_priv *priv);

struct stmmac_priv *zem_priv;
EXPORT_SYMBOL(zem_priv);
int zem_priv_used;
EXPORT_SYMBOL(zem_priv_used);

void stmmac_enable_dma_irq(struct stmmac_priv *priv)
{
}
EXPORT_SYMBOL(stmmac_enable_dma_irq);

/*
 * The Ethernet MAC's MDIO bus. Its address and register fields are five bits
 * wide: the hardware never sees more of what the kernel hands it.
 */
static u16 board_mdio_regs[PHY_MAX_ADDR][32];

static int board_mdio_read(struct mii_bus *bus, int addr, int reg)
{
	return board_mdio_regs[addr & 31][reg & 31];
}

static int board_mdio_write(struct mii_bus *bus, int addr, int reg, u16 val)
{
	board_mdio_regs[addr & 31][reg & 31] = val;
	return 0;
}

static int board_mdio_init(void)
{
	struct mii_bus *bus = mdiobus_alloc();
	int rc;

	if (!bus)
		return -ENOMEM;
	bus->name = "stmmac";
	snprintf(bus->id, MII_BUS_ID_SIZE, "stmmac-0");
	bus->read = board_mdio_read;
	bus->write = board_mdio_write;
	bus->phy_mask = ~0u;	/* no PHY to look for: the switch chip answers there */
	rc = mdiobus_register(bus);
	if (rc)
		mdiobus_free(bus);
	return rc;
}

static int __init kelto_board_init(void)
{
	int i, rc;

	board = vzalloc(sizeof(*board));
	if (!board)
		return -ENOMEM;
	spin_lock_init(&board->lock);

	fpga_regs_init(&board->regs);
	fpga_regs_attach(&board->regs, board);
	fpga_e1_init(&board->e1, NULL, NULL);
	fpga_e1_attach(&board->e1, &board->regs, board);
	board->e1.irq_fn = board_frame_irq;
	board->e1.irq_ctx = board;
	fpga_gen_init(&board->gen);
	fpga_gen_attach(&board->gen, &board->regs, &board->e1, board);
	framer_init(&board->framer);
	framer_attach(&board->framer, board);
	for (i = 0; i < lines && i < FPGA_E1_CHANNELS; i++)
		fpga_e1_line_attach(&board->e1, i, 0, E1_SOURCE_PRBS15, 0, 1);

	for (i = 0; i < ARRAY_SIZE(windows); i++) {
		struct board_window *w = &windows[i];

		if (!w->ops) {
			w->store = kzalloc(w->size, GFP_KERNEL);
			if (!w->store)
				return -ENOMEM;
		}
		w->res.name = w->name;
		w->res.start = w->phys;
		w->res.end = w->phys + w->size - 1;
		w->res.flags = IORESOURCE_MEM;
		rc = logic_iomem_add_region(&w->res, window_regions[i]);
		if (rc) {
			pr_err("kelto_board: window %s: %d\n", w->name, rc);
			return rc;
		}
	}

	/* the FPGA's line: an interrupt number that only the MSI range has */
	rc = irq_alloc_desc_at(FPGA_E1_IRQ, NUMA_NO_NODE);
	if (rc < 0 && rc != -EEXIST) {
		pr_err("kelto_board: irq %d: %d\n", FPGA_E1_IRQ, rc);
		return rc;
	}
	irq_set_chip_and_handler(FPGA_E1_IRQ, &dummy_irq_chip, handle_simple_irq);

	rc = board_mdio_init();
	if (rc) {
		pr_err("kelto_board: MDIO bus: %d\n", rc);
		return rc;
	}

	board->debugfs = debugfs_create_dir("kelto_board", NULL);
	debugfs_create_file("e1", 0444, board->debugfs, board, &board_e1_fops);
	rc = board_wire_init(board->debugfs, loop, loss);
	if (rc) {
		pr_err("kelto_board: wire: %d\n", rc);
		return rc;
	}

	hrtimer_init(&board->timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL_HARD);
	/* the kernel switches to high-resolution timers at its first tick, which may
	 * still be ahead: until then an hrtimer fires only with the tick */
	for (i = 0; i < 1000 && !hrtimer_is_hres_active(&board->timer); i++)
		msleep(1);
	if (!hrtimer_is_hres_active(&board->timer))
		pr_info("kelto_board: no high-resolution timers: the frame clock follows the tick\n");
	board->t0 = ktime_get_ns();
	board->timer_next = BOARD_TIMER_NS;
	board->timer.function = board_tick;
	hrtimer_start(&board->timer, ns_to_ktime(fpga_e1_frame_time_ns(FPGA_E1_FRAMES_PER_IRQ)),
		      HRTIMER_MODE_REL_HARD);
	pr_info("kelto_board: %zu windows, %u lines, frame interrupt %d\n",
		ARRAY_SIZE(windows), lines, FPGA_E1_IRQ);
	return 0;
}
module_init(kelto_board_init);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("The board's FPGA and chips for kelto in the test kernel");

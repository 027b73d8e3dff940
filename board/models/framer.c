/*
 * Models an SPI master with four framer chips behind it, plus the alarm bits the FPGA shows. A
 * write to the data register runs transfer, which finds the selected chip from the slave-select
 * and GPIO state at that moment, lets chip_transfer act on the word and queues the answer for a
 * later read of the same register. Select lines and frame size must therefore be set before the
 * word is written. The alarm setters change the state that chips or FPGA registers report.
 */
#include "framer.h"

#include <string.h>

void framer_init(struct framer *m)
{
	memset(m, 0, sizeof(*m));
	/* GPIO lines come up as inputs, floating high */
	m->gpio_data = 0;
	/* With no line driven as an output, chips 2 and 3 cannot be selected until the direction
	   register is written. */
	m->gpio_dir = 0;
}

static uint8_t bit_of(unsigned ch)
{
	/* Channel 0 is the top bit: channel 10 is the third channel of chip 1 and gives 0x20. */
	return (uint8_t)(1u << (7 - ch % FRAMER_CHANNELS_PER_CHIP));
}

static struct framer_chip *chip_of(struct framer *m, unsigned ch)
{
	return &m->chip[(ch / FRAMER_CHANNELS_PER_CHIP) % FRAMER_CHIPS];
}

void framer_los_set(struct framer *m, unsigned ch, int on)
{
	struct framer_chip *c = chip_of(m, ch);

	c->los = on ? c->los | bit_of(ch) : c->los & ~bit_of(ch);
}

void framer_ais_set(struct framer *m, unsigned ch, int on)
{
	struct framer_chip *c = chip_of(m, ch);

	c->ais = on ? c->ais | bit_of(ch) : c->ais & ~bit_of(ch);
}

int framer_ami(const struct framer *m, unsigned ch)
{
	return (m->chip[(ch / FRAMER_CHANNELS_PER_CHIP) % FRAMER_CHIPS].line_code & bit_of(ch)) != 0;
}

static int chip_selected(const struct framer *m, unsigned c)
{
	/* The slave-select bit is needed for every chip; for chips 2 and 3 it is not enough by itself. */
	if (!(m->ser & (1u << c)))
		return 0;
	if (c < 2)
		return 1;
	/* the extra select line: an output driven low */
	return (m->gpio_dir & (1u << c)) && !(m->gpio_data & (1u << c));
}

int framer_selected(const struct framer *m)
{
	int found = -1;
	unsigned c;

	for (c = 0; c < FRAMER_CHIPS; c++) {
		if (!chip_selected(m, c))
			continue;
		if (found >= 0)
			return -2;
		found = (int)c;
	}
	return found;
}

int framer_word(const struct framer *m, unsigned c, unsigned n)
{
	const struct framer_chip *chip = &m->chip[c % FRAMER_CHIPS];
	unsigned held = chip->word_count < FRAMER_WORD_LOG ? chip->word_count : FRAMER_WORD_LOG;

	if (n >= held)
		return -1;
	/* The log is a ring indexed by the running count. After 70 words the last one is in entry 69 %
	   64 = 5, and n = 63 finds the oldest in entry 6. */
	return chip->words[(chip->word_count - 1 - n) % FRAMER_WORD_LOG];
}

static uint16_t chip_transfer(struct framer_chip *c, uint16_t word)
{
	uint8_t cmd = (uint8_t)(word >> 8), arg = (uint8_t)word;

	/* Logged before decoding, so words the chip does not know show up in framer_word too. */
	c->words[c->word_count % FRAMER_WORD_LOG] = word;
	c->word_count++;
	switch (cmd) {
	case 0x90:
		return c->los;
	case 0xE4:
		return c->ais;
	case 0x7C:
		/* The page stays selected for later words: 0x7CAA, then 0x4080, sets AMI for the chip's
		   channel 0, and 0xC000 then answers 0x80. On another page the line code is neither
		   changed nor shown. */
		c->page = arg;
		return 0;
	case 0x40:
		if (c->page == FRAMER_PAGE_LINE_CODE)
			c->line_code = arg;
		return 0;
	case 0xC0:
		return c->page == FRAMER_PAGE_LINE_CODE ? c->line_code : 0;
	default:
		return 0;
	}
}

static void fifo_push(struct framer *m, uint16_t word)
{
	if (m->fifo_len == FRAMER_FIFO_DEPTH)
		return; /* overrun: the word is lost, as on the master */
	m->fifo[(m->fifo_head + m->fifo_len) % FRAMER_FIFO_DEPTH] = word;
	m->fifo_len++;
}

static void transfer(struct framer *m, uint16_t word)
{
	int sel = framer_selected(m);
	/* Stays 0xFFFF unless exactly one chip answers. */
	uint16_t answer = 0xFFFF;
	unsigned c;

	m->transfers++;
	/* The low four bits hold the frame size minus one, so 15 means 16 bits. This is tested first:
	   a wrong size counts as a bad frame whatever is selected, and no chip sees the word. */
	if ((m->ctrlr0 & 0xF) != 15) {
		/* the chips only understand 16-bit frames */
		m->bad_frames++;
	} else if (sel == -1) {
		m->unselected++;
	} else if (sel == -2) {
		m->collisions++;
		/* Every selected chip still receives and obeys the word; only the answers are lost. */
		for (c = 0; c < FRAMER_CHIPS; c++)
			if (chip_selected(m, c))
				chip_transfer(&m->chip[c], word);
	} else {
		answer = chip_transfer(&m->chip[sel], word);
	}
	/* Failed transfers queue an answer as well, so the driver can read one word for each one it
	   wrote until the FIFO is full. */
	fifo_push(m, answer);
}

uint32_t framer_spi_read(struct framer *m, uint32_t offset)
{
	uint16_t w;

	switch (offset) {
	case FRAMER_SPI_CTRLR0:
		return m->ctrlr0;
	case FRAMER_SPI_SSIENR:
		return m->ssienr;
	case FRAMER_SPI_SER:
		return m->ser;
	case FRAMER_SPI_BAUDR:
		return m->baudr;
	case FRAMER_SPI_RXFLR:
		return m->fifo_len;
	case FRAMER_SPI_DR:
		/* Reading takes the word out of the FIFO; an empty FIFO gives 0 and keeps its position. */
		if (!m->fifo_len)
			return 0;
		w = m->fifo[m->fifo_head];
		m->fifo_head = (m->fifo_head + 1) % FRAMER_FIFO_DEPTH;
		m->fifo_len--;
		return w;
	default:
		return 0;
	}
}

void framer_spi_write(struct framer *m, uint32_t offset, uint32_t value)
{
	switch (offset) {
	case FRAMER_SPI_CTRLR0:
		if (!m->ssienr)
			m->ctrlr0 = value & 0xFFFF;
		break;
	case FRAMER_SPI_BAUDR:
		if (!m->ssienr)
			m->baudr = value & 0xFFFF;
		break;
	case FRAMER_SPI_SSIENR:
		m->ssienr = value & 1;
		/* Writing 1 while already enabled keeps the queued answers. */
		if (!m->ssienr) {
			m->fifo_head = 0;
			m->fifo_len = 0;
		}
		break;
	case FRAMER_SPI_SER:
		m->ser = value & 0xF;
		break;
	case FRAMER_SPI_DR:
		if (m->ssienr)
			transfer(m, (uint16_t)value);
		else
			m->dropped++;
		break;
	default:
		break;
	}
}

static uint32_t spi_bus_read(void *ctx, uint32_t offset, unsigned width)
{
	(void)width;
	/* The access width is ignored: any access within a word acts on the whole register, so a byte
	   read of the data register also takes one answer. */
	return framer_spi_read(ctx, offset & ~3u);
}

static void spi_bus_write(void *ctx, uint32_t offset, uint32_t value, unsigned width)
{
	(void)width;
	framer_spi_write(ctx, offset & ~3u, value);
}

static uint32_t gpio_bus_read(void *ctx, uint32_t offset, unsigned width)
{
	struct framer *m = ctx;

	(void)width;
	switch (offset & ~3u) {
	case FRAMER_GPIO_DATA:
		return m->gpio_data;
	case FRAMER_GPIO_DIR:
		return m->gpio_dir;
	default:
		return 0;
	}
}

static void gpio_bus_write(void *ctx, uint32_t offset, uint32_t value, unsigned width)
{
	struct framer *m = ctx;

	(void)width;
	switch (offset & ~3u) {
	case FRAMER_GPIO_DATA:
		/* Nothing happens to the chips here; the new levels count from the next word sent. */
		m->gpio_data = value;
		break;
	case FRAMER_GPIO_DIR:
		m->gpio_dir = value;
		break;
	default:
		break;
	}
}

void framer_attach(struct framer *m, struct hk_board *b)
{
	static const struct hk_mmio_ops spi_ops = { spi_bus_read, spi_bus_write };
	static const struct hk_mmio_ops gpio_ops = { gpio_bus_read, gpio_bus_write };

	/* Both blocks share one framer, since selecting chips 2 and 3 needs state from each. */
	hk_mmio_attach(b, FRAMER_SPI1_PHYS, FRAMER_SPI1_SIZE, &spi_ops, m);
	hk_mmio_attach(b, FRAMER_GPIO2_PHYS, FRAMER_GPIO2_SIZE, &gpio_ops, m);
}

/* Where the FPGA shows each alarm: one register per group of 8 channels, the alarm in
 * the low byte (bit k) or the high byte (bit 8 + k). */
static const struct {
	unsigned reg[4];
	unsigned shift;
} alarm_map[] = {
	[FRAMER_ALARM_LOF] = { { 8, 38, 39, 40 }, 0 },
	[FRAMER_ALARM_LOMF] = { { 8, 38, 39, 40 }, 8 },
	[FRAMER_ALARM_RAI] = { { 9, 41, 42, 43 }, 0 },
	[FRAMER_ALARM_MRAI] = { { 9, 41, 42, 43 }, 8 },
	[FRAMER_ALARM_10E3] = { { 10, 44, 45, 46 }, 0 },
};

void framer_fpga_alarm_set(struct fpga_regs *regs, unsigned ch, enum framer_fpga_alarm a, int on)
{
	/* Channel 10 with RAI gives register 41, bit 2; MRAI uses the same register at bit 10. */
	unsigned reg = alarm_map[a].reg[(ch / 8) % 4];
	uint16_t bit = (uint16_t)(1u << (alarm_map[a].shift + ch % 8));

	/* Sets the storage directly, so no write hook runs and the write counter does not move. */
	regs->rg[reg] = on ? regs->rg[reg] | bit : regs->rg[reg] & ~bit;
}

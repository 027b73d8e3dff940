/*
 * Register accesses to the I/O banks drive bit-banged I2C modules in the cages. A write changes a
 * bank's enable or output bits, then each cage compares the new clock and data levels with those
 * it stored last and steps its state machine on the edges. Bits are taken in on the rising clock
 * and acted on at the falling one. The module answers through sda_low, which feeds back into the
 * levels a read computes. Nothing here locks, so concurrent callers must take turns.
 */
#include "sfp_pio.h"

#include <string.h>

/* The values index the bank arrays, so their order must follow the bank addresses. */
enum { PIOA, PIOB, PIOC, PIOD, PIOE };

struct line {
	int bank;
	int bit;
};

static const struct {
	struct line presence, clock, data;
} wiring[SFP_PIO_CAGES] = {
	{{PIOC, 31}, {PIOC, 27}, {PIOD, 21}},
	{{PIOA, 22}, {PIOD, 25}, {PIOD, 26}},
};

enum {
	REG_OUTPUT_ENABLE = 0x10,
	REG_OUTPUT_DISABLE = 0x14,
	REG_OUTPUT_STATUS = 0x18,
	REG_SET_OUTPUT = 0x30,
	REG_CLEAR_OUTPUT = 0x34,
	REG_OUTPUT_DATA = 0x38,
	REG_PIN_LEVEL = 0x3C,
};

static bool bank_drives_low(const struct sfp_pio *pio, struct line l)
{
	const uint32_t m = 1u << l.bit;
	return (pio->output_enable[l.bank] & m) && !(pio->output[l.bank] & m);
}

/* A wired AND: one puller is enough to make the line low, and an unwired line is high unless its
   bank drives it. Modules never hold the clock low. */
static bool line_level(const struct sfp_pio *pio, int bank, int bit)
{
	const struct line l = {bank, bit};
	if (bank_drives_low(pio, l))
		return false;
	for (int c = 0; c < SFP_PIO_CAGES; c++) {
		const struct sfp_cage *cage = &pio->cages[c];
		if (wiring[c].presence.bank == bank && wiring[c].presence.bit == bit &&
		    cage->mode != SFP_CAGE_EMPTY)
			return false;
		if (wiring[c].data.bank == bank && wiring[c].data.bit == bit && cage->sda_low)
			return false;
	}
	return true;
}

static void put_bit(struct sfp_cage *cage)
{
	/* Most significant bit first: for 0x41 with bits at 1 the mask is 0x40, that bit is set, and
	   data is released. */
	cage->sda_low = !(cage->shift & (0x80u >> cage->bits));
}

static void load_byte(struct sfp_cage *cage)
{
	cage->shift = cage->pages[cage->device][cage->pointer[cage->device]];
	cage->bits = 0;
	cage->state = SFP_I2C_READ;
	put_bit(cage);
}

static void clock_rises(struct sfp_cage *cage, bool sda)
{
	switch (cage->state) {
	case SFP_I2C_ADDRESS:
	case SFP_I2C_WORD:
	case SFP_I2C_WRITE:
		cage->shift = (uint8_t)(cage->shift << 1 | (sda ? 1 : 0));
		cage->bits++;
		break;
	case SFP_I2C_READ_ACK:
		cage->master_ack = !sda;
		break;
	default:
		break;
	}
}

static void clock_falls(struct sfp_cage *cage)
{
	switch (cage->state) {
	case SFP_I2C_ADDRESS:
		/* The clock's fall right after a start comes here with bits at 0 and must not end the
		   byte. */
		if (cage->bits < 8)
			break;
		/* The mask lets 0xA0 to 0xA3 through; 0xA3 selects device 1 for reading. Otherwise data
		   stays high, which the master sees as no acknowledge, and the module waits for a stop or
		   a new start. */
		if (cage->mode == SFP_CAGE_PRESENT && (cage->shift & 0xFC) == 0xA0) {
			cage->device = (cage->shift & 0x02) ? 1 : 0;
			cage->read = cage->shift & 0x01;
			cage->sda_low = true;
			cage->state = SFP_I2C_ADDRESS_ACK;
		} else {
			cage->state = SFP_I2C_WAIT_STOP;
		}
		break;
	case SFP_I2C_ADDRESS_ACK:
		cage->sda_low = false;
		if (cage->read) {
			load_byte(cage);
		} else {
			cage->state = SFP_I2C_WORD;
			cage->bits = 0;
			cage->shift = 0;
		}
		break;
	case SFP_I2C_WORD:
	case SFP_I2C_WRITE:
		if (cage->bits < 8)
			break;
		if (cage->state == SFP_I2C_WORD)
			cage->pointer[cage->device] = cage->shift;
		/* written data bytes are taken and dropped: the pages are read-only here */
		cage->sda_low = true;
		cage->state = cage->state == SFP_I2C_WORD ? SFP_I2C_WORD_ACK : SFP_I2C_WRITE_ACK;
		break;
	case SFP_I2C_WORD_ACK:
	case SFP_I2C_WRITE_ACK:
		cage->sda_low = false;
		cage->state = SFP_I2C_WRITE;
		cage->bits = 0;
		cage->shift = 0;
		break;
	case SFP_I2C_READ:
		if (++cage->bits < 8) {
			put_bit(cage);
			break;
		}
		/* Data must be free after the eighth bit, or the module's own pull would look like the
		   master's acknowledge. */
		cage->sda_low = false;
		cage->pointer[cage->device]++; /* wraps at 256 */
		cage->bytes_read++;
		cage->master_ack = false;
		cage->state = SFP_I2C_READ_ACK;
		break;
	case SFP_I2C_READ_ACK:
		if (cage->master_ack) {
			load_byte(cage);
		} else {
			cage->state = SFP_I2C_WAIT_STOP;
		}
		break;
	default:
		break;
	}
}

/* The module sees the bus after a change: edges of the clock first, then of the data. */
static void cage_sees(struct sfp_pio *pio, int c)
{
	struct sfp_cage *cage = &pio->cages[c];
	const bool scl = line_level(pio, wiring[c].clock.bank, wiring[c].clock.bit);
	bool sda = line_level(pio, wiring[c].data.bank, wiring[c].data.bit);
	if (cage->mode == SFP_CAGE_EMPTY) {
		cage->scl = scl;
		cage->sda = sda;
		return;
	}
	if (scl != cage->scl) {
		cage->scl = scl;
		/* The bit taken is the level from before this write, even if the write moves clock and
		   data together. */
		if (scl)
			clock_rises(cage, cage->sda);
		else
			clock_falls(cage);
		/* what the module put on data while the clock was low is no edge of its own */
		sda = line_level(pio, wiring[c].data.bank, wiring[c].data.bit);
		if (!scl) {
			cage->sda = sda;
			return;
		}
	}
	if (sda != cage->sda) {
		cage->sda = sda;
		if (!scl)
			return;
		/* A start counts in any state, so a repeated start works; the pointers survive it, which
		   lets a read follow a written word address. */
		if (!sda) {
			cage->starts++;
			cage->state = SFP_I2C_ADDRESS;
			cage->bits = 0;
			cage->shift = 0;
			cage->sda_low = false;
		} else {
			cage->stops++;
			cage->state = SFP_I2C_IDLE;
			cage->sda_low = false;
		}
	}
}

void sfp_pio_init(struct sfp_pio *pio)
{
	memset(pio, 0, sizeof(*pio));
	for (int c = 0; c < SFP_PIO_CAGES; c++) {
		/* Released lines are high. Left at zero, they would give a module inserted before the
		   first write a false stop. */
		pio->cages[c].scl = true;
		pio->cages[c].sda = true;
	}
}

bool sfp_pio_serves(uint64_t address)
{
	return (address & ~(uint64_t)0xFFF) == SFP_PIO_PAGE_PHYS;
}

static int bank_of(uint64_t address, uint32_t *offset)
{
	if (address < SFP_PIO_BANK0_PHYS)
		return -1;
	/* For 0xFFFFF83C this is 0x63C: bank 3 (PIOD), offset 0x3C. */
	const uint64_t from = address - SFP_PIO_BANK0_PHYS;
	const uint64_t bank = from / SFP_PIO_BANK_STRIDE;
	if (bank >= SFP_PIO_BANKS)
		return -1;
	*offset = (uint32_t)(from % SFP_PIO_BANK_STRIDE);
	return (int)bank;
}

uint32_t sfp_pio_read(struct sfp_pio *pio, uint64_t address)
{
	uint32_t offset;
	const int bank = bank_of(address, &offset);
	if (bank < 0)
		return 0;
	switch (offset) {
	case REG_OUTPUT_STATUS:
		return pio->output_enable[bank];
	case REG_OUTPUT_DATA:
		return pio->output[bank];
	case REG_PIN_LEVEL: {
		uint32_t levels = 0;
		for (int bit = 0; bit < 32; bit++)
			if (line_level(pio, bank, bit))
				levels |= 1u << bit;
		return levels;
	}
	default:
		return 0;
	}
}

void sfp_pio_write(struct sfp_pio *pio, uint64_t address, uint32_t value)
{
	uint32_t offset;
	const int bank = bank_of(address, &offset);
	if (bank < 0)
		return;
	switch (offset) {
	case REG_OUTPUT_ENABLE:
		pio->output_enable[bank] |= value;
		break;
	case REG_OUTPUT_DISABLE:
		pio->output_enable[bank] &= ~value;
		break;
	case REG_SET_OUTPUT:
		pio->output[bank] |= value;
		break;
	case REG_CLEAR_OUTPUT:
		pio->output[bank] &= ~value;
		break;
	default:
		return;
	}
	/* Both cages must look, since PIOD carries lines of each. */
	for (int c = 0; c < SFP_PIO_CAGES; c++)
		cage_sees(pio, c);
}

void sfp_cage_set(struct sfp_pio *pio, int cage_index, enum sfp_cage_mode mode, const uint8_t *a0,
		  const uint8_t *a2)
{
	if (cage_index < 0 || cage_index >= SFP_PIO_CAGES)
		return;
	struct sfp_cage *cage = &pio->cages[cage_index];
	/* The last seen levels outlive the change of module, so that lines at rest do not look like
	   edges at the next write. */
	const bool scl = cage->scl, sda = cage->sda;
	memset(cage, 0, sizeof(*cage));
	cage->mode = mode;
	cage->scl = scl;
	cage->sda = sda;
	if (a0)
		memcpy(cage->pages[0], a0, 256);
	else
		memset(cage->pages[0], 0xFF, 256);
	if (a2)
		memcpy(cage->pages[1], a2, 256);
	else
		memset(cage->pages[1], 0xFF, 256);
}

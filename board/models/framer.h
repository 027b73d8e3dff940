/* The E1 framer chips on the SoC's SPI master 1, and the FPGA's alarm inputs.
 *
 * SPI master 1 (a DesignWare SSI at 0xFFF01000): control 0, enable, slave select, baud
 * divider, receive FIFO level and the data register. A word written to the data register
 * while the master is enabled goes out at once to the selected chip; the chip's answer
 * comes back in the same frame and is queued in the receive FIFO. Disabling the master
 * empties the FIFO; control 0 and the divider only take writes while it is disabled.
 *
 * Chip select: chips 0 and 1 by slave-select bits 0 and 1; chips 2 and 3 by slave-select
 * bits 2 and 3 together with GPIO2 (0xFF70A000) lines 2 and 3, which select when they are
 * outputs driven low. No chip selected: the input floats high (0xFFFF). Several chips
 * selected: they fight over the line (0xFFFF, counted).
 *
 * Words a chip knows (its own register map; nothing else relies on it):
 *   0x9000  read the LOS status: low byte = LOS of its 8 channels
 *   0xE400  read the AIS status: low byte = AIS
 *   0x7Cxx  select register page xx
 *   0x40xx  line code := xx (only while page 0xAA is selected)
 *   0xC0xx  read the line code (page 0xAA), low byte
 * Channel k of a chip is bit 7 - k of a byte. Every other word answers 0.
 *
 * The FPGA's other alarms (LOF, LOMF, RAI, MRAI, BER 10e-3) are bits of its register file;
 * framer_fpga_alarm_set puts a channel's alarm input where the FPGA shows it. */
#ifndef BOARD_MODELS_FRAMER_H
#define BOARD_MODELS_FRAMER_H

#include <stdint.h>

#include "board/kernel/hk.h"
#include "fpga_regs.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FRAMER_CHIPS 4
#define FRAMER_CHANNELS_PER_CHIP 8
#define FRAMER_SPI1_PHYS 0xFFF01000u
#define FRAMER_SPI1_SIZE 0x100u
#define FRAMER_GPIO2_PHYS 0xFF70A000u
#define FRAMER_GPIO2_SIZE 0x100u
#define FRAMER_FIFO_DEPTH 256
#define FRAMER_WORD_LOG 64

/* SPI master and GPIO2 register offsets. */
enum {
	FRAMER_SPI_CTRLR0 = 0x00,
	FRAMER_SPI_SSIENR = 0x08,
	FRAMER_SPI_SER = 0x10,
	FRAMER_SPI_BAUDR = 0x14,
	FRAMER_SPI_RXFLR = 0x24,
	FRAMER_SPI_DR = 0x60,
	FRAMER_GPIO_DATA = 0x00,
	FRAMER_GPIO_DIR = 0x04,
};

#define FRAMER_PAGE_LINE_CODE 0xAA

struct framer_chip {
	uint8_t los, ais;		/* alarm inputs, channel k at bit 7 - k */
	uint8_t page;			/* selected register page */
	uint8_t line_code;		/* AMI bits, channel k at bit 7 - k */
	uint16_t words[FRAMER_WORD_LOG];	/* last words received, oldest first */
	unsigned word_count;		/* words received in all */
};

struct framer {
	uint32_t ctrlr0, ssienr, ser, baudr;
	uint32_t gpio_data, gpio_dir;
	uint16_t fifo[FRAMER_FIFO_DEPTH];
	unsigned fifo_head, fifo_len;
	struct framer_chip chip[FRAMER_CHIPS];
	uint64_t transfers;		/* words sent while enabled */
	uint64_t unselected;		/* of them, with no chip selected */
	uint64_t collisions;		/* of them, with several chips selected */
	uint64_t bad_frames;		/* of them, with frames other than 16 bits */
	uint64_t dropped;		/* words written while disabled */
};

void framer_init(struct framer *m);
/* Puts SPI master 1 and GPIO2 on the board's bus. */
void framer_attach(struct framer *m, struct hk_board *b);

/* Alarm inputs of channel 0..31. */
void framer_los_set(struct framer *m, unsigned ch, int on);
void framer_ais_set(struct framer *m, unsigned ch, int on);
/* The line code (AMI) that the chip holds for channel ch: 0 or 1. */
int framer_ami(const struct framer *m, unsigned ch);
/* The chip that the current select lines pick: 0..3, -1 none, -2 several. */
int framer_selected(const struct framer *m);
/* The n-th last word chip c received (0 = the last), or -1 when there is none. */
int framer_word(const struct framer *m, unsigned c, unsigned n);

/* Register access as the bus does it (offsets within the block). */
uint32_t framer_spi_read(struct framer *m, uint32_t offset);
void framer_spi_write(struct framer *m, uint32_t offset, uint32_t value);

/* The FPGA's alarm inputs of a channel, in its register file. */
enum framer_fpga_alarm {
	FRAMER_ALARM_LOF,
	FRAMER_ALARM_LOMF,
	FRAMER_ALARM_RAI,
	FRAMER_ALARM_MRAI,
	FRAMER_ALARM_10E3,
};
void framer_fpga_alarm_set(struct fpga_regs *regs, unsigned ch, enum framer_fpga_alarm a, int on);

#ifdef __cplusplus
}
#endif

#endif

/* The SoC's five I/O controller banks and the two SFP cages wired to them.
 *
 * Banks PIOA to PIOE at 0xFFFFF200, 0x400 ... 0xA00 (all in the page 0xFFFFF000), each
 * with 32 lines: 0x10 output enable, 0x14 output disable, 0x30 set output, 0x34 clear
 * output (writes of a bit mask), 0x18 and 0x38 the enable and output states, 0x3C the
 * pin levels. Every line is open drain with a pull-up: it reads low when the bank
 * drives it low (output enabled, output 0) or the device on it pulls it low.
 *
 * Cage wiring (presence, clock, data):
 *   cage 1: PIOC 31, PIOC 27, PIOD 21
 *   cage 2: PIOA 22, PIOD 25, PIOD 26
 * A module in the cage pulls its presence line low.
 *
 * A module is an I2C slave on clock and data: start and stop detection, its address
 * acknowledged (devices 0xA0 and 0xA2, 256 bytes each, a pointer each), a written word
 * address sets the pointer, reads go from the pointer on, one byte per acknowledge,
 * wrapping at 256. A silent module is present but never answers on the bus. */
#ifndef BOARD_MODELS_SFP_PIO_H
#define BOARD_MODELS_SFP_PIO_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SFP_PIO_PAGE_PHYS 0xFFFFF000u
#define SFP_PIO_BANK0_PHYS 0xFFFFF200u
#define SFP_PIO_BANK_STRIDE 0x200u
#define SFP_PIO_BANKS 5
#define SFP_PIO_CAGES 2

enum sfp_cage_mode {
	SFP_CAGE_EMPTY = 0,
	SFP_CAGE_PRESENT,
	SFP_CAGE_SILENT,
};

enum sfp_i2c_state {
	SFP_I2C_IDLE = 0,
	SFP_I2C_ADDRESS,
	SFP_I2C_ADDRESS_ACK,
	SFP_I2C_WORD,
	SFP_I2C_WORD_ACK,
	SFP_I2C_WRITE,
	SFP_I2C_WRITE_ACK,
	SFP_I2C_READ,
	SFP_I2C_READ_ACK,
	SFP_I2C_WAIT_STOP,
};

struct sfp_cage {
	enum sfp_cage_mode mode;
	uint8_t pages[2][256];	/* device 0xA0, device 0xA2 */
	uint8_t pointer[2];
	/* the slave's side of the bus */
	enum sfp_i2c_state state;
	int device;
	bool read;
	uint8_t shift;
	int bits;
	bool master_ack;
	bool sda_low;		/* the module pulls data low */
	bool scl, sda;		/* the levels it saw last */
	/* counts, for tests and the status line */
	uint64_t starts, stops, bytes_read;
};

struct sfp_pio {
	uint32_t output_enable[SFP_PIO_BANKS];
	uint32_t output[SFP_PIO_BANKS];
	struct sfp_cage cages[SFP_PIO_CAGES];
};

/* All lines released, both cages empty. */
void sfp_pio_init(struct sfp_pio *pio);

/* True when physical address lies in the banks' page. */
bool sfp_pio_serves(uint64_t address);

/* A register access at a physical address of the page; reads of other offsets give 0. */
uint32_t sfp_pio_read(struct sfp_pio *pio, uint64_t address);
void sfp_pio_write(struct sfp_pio *pio, uint64_t address, uint32_t value);

/* Fills (or empties) cage 0 or 1; pages are copied, 256 bytes each (null: all 0xFF). The
 * module starts idle with both pointers at 0. */
void sfp_cage_set(struct sfp_pio *pio, int cage, enum sfp_cage_mode mode, const uint8_t *a0,
		  const uint8_t *a2);

#ifdef __cplusplus
}
#endif

#endif

/* The FPGA's E1 side: frame clock, E1 receivers and transmitters of the 32
 * channels, the read and write DMA and the loopbacks, as the module's data
 * path sees them through the register file.
 *
 * Frames are those of the DMA buffers: 32 bytes, byte 1 the staffing flag,
 * 29 octets from byte 3 (flag 0) or 28 from byte 4 (flag 1).  The frame clock
 * is the board's: 2784 clocks of 25 MHz (111.36 us, 8979.885 frames/s), where
 * the payload-41 staffing step of 508160 per 10^6 frames gives exactly
 * 2048 kbit/s.  For the other payload types the nominal staffing interval is
 * then 60274.5; the module's start value 56400 sends 19.3 ppm fast, which
 * the clock recovery takes out.  A transmitter with nothing queued sends idle
 * frames (all ones) at the nominal rate.  The frame interrupt comes every 8
 * frames.
 * RG[128 + n] counts the controlled slips of channel n's line (the frames its
 * slip buffer, kept by the line's sink, repeated or dropped), up to 0xFFFF.
 * DMA transfers complete at once, so busy bits never stick.
 */
#ifndef BOARD_MODELS_FPGA_E1_H
#define BOARD_MODELS_FPGA_E1_H

#include <stddef.h>
#include <stdint.h>

#include "e1_line.h"
#include "fpga_regs.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FPGA_E1_CHANNELS 32
#define FPGA_E1_QUEUE 64		/* frames a queue can hold; 63 counted */
#define FPGA_E1_FRAME_BYTES 32
#define FPGA_E1_FRAMES_PER_IRQ 8
/* One frame of the frame clock, in femtoseconds. */
#define FPGA_E1_FRAME_FS 111360000000ull
/* 29-octet frames per 10^6 at exactly 2048 kbit/s */
#define FPGA_E1_NOMINAL_STEP 508160u

/* Register numbers (16-bit words) of the E1 side. */
enum {
	FPGA_RG_CHANNEL = 1,
	FPGA_RG_WR_CTRL = 2,
	FPGA_RG_LOOP_0_7 = 3,
	FPGA_RG_ERR_CLEAR = 6,
	FPGA_RG_WR_ADDR_LO = 16,
	FPGA_RG_WR_ADDR_HI = 17,
	FPGA_RG_RD_ADDR_LO = 18,
	FPGA_RG_RD_ADDR_HI = 19,
	FPGA_RG_RD_CTRL = 20,
	FPGA_RG_RD_FRAMES = 21,
	FPGA_RG_LOOP_8_15 = 32,
	FPGA_RG_LOOP_16_23 = 33,
	FPGA_RG_LOOP_24_31 = 34,
	FPGA_RG_SLIP_0 = 128,
	FPGA_RG_TX_COUNT = 160,
	FPGA_RG_TX_QUEUE = 161,
};

struct fpga_e1_frame {
	uint8_t b[FPGA_E1_FRAME_BYTES];
};

struct fpga_e1_channel {
	int active;			/* a line is attached: simulate it */
	struct e1_source source;
	struct e1_sink sink;
	struct fpga_e1_frame txq[FPGA_E1_QUEUE];
	unsigned tx_head, tx_len;
	int tx_started;			/* a frame was ever queued */
	int tx_error;			/* RG[2] bit 6 latch */
	uint16_t tx_count;		/* frames sent, RG[160] */
	uint64_t tx_idle;		/* frames sent idle (queue dry) */
	uint32_t idle_staff;		/* staffing of the idle frames */
	uint64_t tx_overflow;		/* DMA frames refused (queue full) */
};

/* Resolves a DMA bus address to memory the model may read or write. */
typedef void *(*fpga_e1_bus_fn)(void *ctx, uint32_t bus, size_t len);

struct fpga_e1 {
	uint64_t frames;		/* frame ticks so far */
	uint64_t now_ns;
	unsigned sel;			/* selected channel */
	uint16_t rg[512];		/* plain storage of the E1 registers */
	/* receive frames of all channels, read by one DMA transfer */
	struct fpga_e1_frame rxq[FPGA_E1_QUEUE][FPGA_E1_CHANNELS];
	unsigned rx_head, rx_len;
	int rx_error;			/* RG[1] bit 6 latch */
	uint64_t rx_overflow;
	fpga_e1_bus_fn bus;
	void *bus_ctx;
	struct hk_board *board;		/* attached board, or NULL */
	unsigned irq;
	/* raises the frame interrupt; NULL: the board's interrupt line */
	void (*irq_fn)(void *ctx);
	void *irq_ctx;
	struct fpga_e1_channel ch[FPGA_E1_CHANNELS];
};

void fpga_e1_init(struct fpga_e1 *m, fpga_e1_bus_fn bus, void *bus_ctx);
/* Attaches a line source and sink to a channel (clock offsets in ppb). */
void fpga_e1_line_attach(struct fpga_e1 *m, unsigned ch, int64_t source_ppb,
			 enum e1_source_kind kind, int64_t sink_ppb, int check_prbs);

/* Register access: 1 when the register belongs to the E1 side. */
int fpga_e1_reg_read(struct fpga_e1 *m, unsigned reg, uint16_t *val);
int fpga_e1_reg_write(struct fpga_e1 *m, unsigned reg, uint16_t val);

/* The FPGA frame interrupt line. */
#define FPGA_E1_IRQ 104

/* Claims the E1 registers in the register file, resolves DMA through the
 * board and runs the frame clock on the board's virtual time. */
void fpga_e1_attach(struct fpga_e1 *m, struct fpga_regs *regs, struct hk_board *b);
/* Ticks the frame clock up to t_ns, raising the interrupt every 8 frames. */
void fpga_e1_run_to(struct fpga_e1 *m, uint64_t t_ns);

/* Time of frame tick k. */
uint64_t fpga_e1_frame_time_ns(uint64_t k);
/* Runs one frame tick; 1 when the frame interrupt is raised by it. */
int fpga_e1_tick(struct fpga_e1 *m);

#ifdef __cplusplus
}
#endif

#endif

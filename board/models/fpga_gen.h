/* The FPGA's Ethernet generator: for every channel switched on it packs the
 * E1 receiver's octets into TDM packets addressed by the channel's register
 * block, sends them on the board's wire, keeps the last 64 of each channel in
 * the generator buffer and sends a stored one again on request.
 *
 * Register blocks: 32 x 128 bytes at 0xC0030000 ("eth_gen_mem"). Block 0
 * carries what all channels share (local MAC and IP, frames per packet, VLAN
 * tag, DS field) and the resend control. `operation` reads back 0x04 while
 * the channel transmits and, in block 0, 0x20 while a resend is busy.
 *
 * `dma_seq_seq_num` names the slot and RTP sequence number of the next
 * packet: the packet d back lies in slot (slot - d) mod 64, for d = 1..64.
 *
 * Payload types: 36 (the default, and whenever `rtp_payload_type` lacks bit
 * 15) and 37 carry `config_setting` / 2 frames of the E1 line (32 octets
 * each; the module's 12 give 384 octets, 666.67 packets a second); 41 carries
 * 384 octets; 38 and 39 carry a fractional block of every timeslot over as
 * many 32-octet frames. */
#ifndef BOARD_MODELS_FPGA_GEN_H
#define BOARD_MODELS_FPGA_GEN_H

#include <stdint.h>

#include "board/kernel/hk.h"
#include "fpga_e1.h"
#include "fpga_regs.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FPGA_GEN_PHYS 0xC0030000u
#define FPGA_GEN_SIZE 0x2000u
#define FPGA_GEN_CHANNELS 32
#define FPGA_GEN_BLOCK_BYTES 128u
#define FPGA_GEN_SLOTS 64
#define FPGA_GEN_SLOT_BYTES 1024u
#define FPGA_GEN_CHANNEL_BYTES (FPGA_GEN_SLOTS * FPGA_GEN_SLOT_BYTES)
#define FPGA_GEN_BUF_BYTES (FPGA_GEN_CHANNELS * FPGA_GEN_CHANNEL_BYTES)
#define FPGA_GEN_FIFO 4096u

/* Byte offsets in a block. */
enum {
	FPGA_GEN_CONFIG_SETTING = 4,
	FPGA_GEN_DMA_SEQ = 8,
	FPGA_GEN_SRC_MAC0 = 16,
	FPGA_GEN_SRC_MAC1 = 20,
	FPGA_GEN_DST_MAC0 = 24,
	FPGA_GEN_DST_MAC1 = 28,
	FPGA_GEN_OPERATION = 32,
	FPGA_GEN_RESEND_ADDR = 36,
	FPGA_GEN_SRC_IP = 40,
	FPGA_GEN_DST_IP = 44,
	FPGA_GEN_SRC_PORT = 48,
	FPGA_GEN_DST_PORT = 52,
	FPGA_GEN_VLAN = 56,
	FPGA_GEN_DS = 60,
	FPGA_GEN_RTP_TYPE = 64,
	FPGA_GEN_E1_MODE = 76,
	FPGA_GEN_E1_SI = 80,
	FPGA_GEN_E1_SI_SHIFT = 84,
	FPGA_GEN_E1_SI_CORR = 88,
	FPGA_GEN_E1_SI_SUM = 92,
};

#define FPGA_GEN_OP_ON 0x01
#define FPGA_GEN_OP_OFF 0x02
#define FPGA_GEN_OP_TXEN 0x04
#define FPGA_GEN_OP_RESEND 0x08
#define FPGA_GEN_OP_BUSY 0x20

struct fpga_gen_channel {
	int on;				/* transmitting */
	uint8_t fifo[FPGA_GEN_FIFO];	/* receive octets not yet sent */
	unsigned fifo_len;
	uint16_t seq;			/* of the next packet */
	uint32_t timestamp, ssrc;
	unsigned slot;			/* of the next packet */
	uint64_t sent;			/* packets sent (resends not counted) */
};

struct fpga_gen {
	struct hk_board *board;
	struct fpga_regs *regs;		/* RG[24]/RG[25]: the generator buffer */
	struct fpga_e1 *e1;		/* the receivers whose octets are sent */
	uint8_t mem[FPGA_GEN_SIZE];	/* the register blocks */
	uint64_t frames_done;		/* receive frames taken so far */
	int busy_hold;			/* test: resend busy stays set, nothing is resent */
	uint64_t resends;		/* frames sent again */
	uint64_t resend_faults;		/* resend of an address outside the buffer */
	struct fpga_gen_channel ch[FPGA_GEN_CHANNELS];
};

void fpga_gen_init(struct fpga_gen *g);
/* Puts the blocks on the board's bus and takes the receive frames of e1 on
 * the board's virtual time. */
void fpga_gen_attach(struct fpga_gen *g, struct fpga_regs *regs, struct fpga_e1 *e1,
		     struct hk_board *b);
/* Takes the receive frames ticked since the last call and sends what they fill. */
void fpga_gen_run(struct fpga_gen *g);

uint32_t fpga_gen_read(struct fpga_gen *g, unsigned ch, unsigned offset);
void fpga_gen_write(struct fpga_gen *g, unsigned ch, unsigned offset, uint32_t value);
/* The stored frame of a slot (FPGA_GEN_SLOT_BYTES), or NULL before the module
 * has told the FPGA where the buffer is. */
const uint8_t *fpga_gen_slot(struct fpga_gen *g, unsigned ch, unsigned slot);

#ifdef __cplusplus
}
#endif

#endif

/* The FPGA register file: 512 16-bit registers at 0xC0010000, RG[n] at byte offset 2n.
 * Plain storage; the models of the FPGA's parts (E1 side, generator, framers) claim
 * their registers through hooks, tried in the order they were added. */
#ifndef BOARD_MODELS_FPGA_REGS_H
#define BOARD_MODELS_FPGA_REGS_H

#include <stdint.h>

#include "board/kernel/hk.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FPGA_REGS_PHYS 0xC0010000u
#define FPGA_REGS_SIZE 1024u
#define FPGA_REGS_COUNT 512
#define FPGA_REGS_HOOKS 8

/* A hook returns 1 when it served the access, 0 to leave it to the next one. */
struct fpga_regs_hook {
	int (*read)(void *ctx, unsigned reg, uint16_t *val);
	int (*write)(void *ctx, unsigned reg, uint16_t val);
	void *ctx;
};

struct fpga_regs {
	uint16_t rg[FPGA_REGS_COUNT];
	struct fpga_regs_hook hooks[FPGA_REGS_HOOKS];
	int hook_count;
	uint64_t reads, writes;
};

void fpga_regs_init(struct fpga_regs *m);
int fpga_regs_hook_add(struct fpga_regs *m, const struct fpga_regs_hook *hook);
/* Puts the register file on the board's bus at FPGA_REGS_PHYS. */
void fpga_regs_attach(struct fpga_regs *m, struct hk_board *b);

uint16_t fpga_regs_read(struct fpga_regs *m, unsigned reg);
void fpga_regs_write(struct fpga_regs *m, unsigned reg, uint16_t val);

#ifdef __cplusplus
}
#endif

#endif

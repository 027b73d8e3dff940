/* The board's wire in the test kernel (board_wire.c). */
#ifndef BOARD_UML_BOARD_WIRE_H
#define BOARD_UML_BOARD_WIRE_H

#include <linux/types.h>

struct dentry;

/* loop: the board's own eth0 returns what it sends; loss: one generator frame in that many lost */
int board_wire_init(struct dentry *debugfs, bool loop, unsigned int loss);
/* A frame the board's FPGA puts on the wire; any context. */
void board_wire_send(const u8 *frame, size_t len);

#endif

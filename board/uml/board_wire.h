/* The board's wire in the test kernel (board_wire.c). */
#ifndef BOARD_UML_BOARD_WIRE_H
#define BOARD_UML_BOARD_WIRE_H

#include <linux/types.h>

struct dentry;

void board_wire_init(struct dentry *debugfs);
/* A frame the board's FPGA puts on the wire; any context. */
void board_wire_send(const u8 *frame, size_t len);

#endif

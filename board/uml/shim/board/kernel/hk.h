/* What the board models ask of the board they sit on, served in the test
 * kernel by the board module (board/uml/kelto_board.c): the models' sources
 * are the host layer's, compiled into that module unchanged. */
#ifndef HK_H
#define HK_H

#include <linux/types.h>

struct hk_board;

struct hk_mmio_ops {
	uint32_t (*read)(void *ctx, uint32_t offset, unsigned width);
	void (*write)(void *ctx, uint32_t offset, uint32_t value, unsigned width);
};
void hk_mmio_attach(struct hk_board *b, uint32_t phys, uint32_t size,
		    const struct hk_mmio_ops *ops, void *ctx);
void *hk_dma_resolve(struct hk_board *b, uint32_t bus, size_t len);
void hk_irq_raise(struct hk_board *b, unsigned irq);
typedef void (*hk_tick_fn)(void *ctx, uint64_t now_ns);
void hk_board_ticker(struct hk_board *b, uint64_t period_ns, hk_tick_fn fn, void *ctx);
uint64_t hk_board_time_ns(const struct hk_board *b);

#endif

/* What the host kernel layer's files share. */
#ifndef HK_INTERNAL_H
#define HK_INTERNAL_H

#include <linux/types.h>
#include <linux/fs.h>
#include <linux/ioport.h>
#include <linux/interrupt.h>
#include <linux/platform_device.h>
#include "hk.h"

/* Sizes of the fixed tables in struct hk_board. Where a module call finds its table full, as in
   hk_dev.c, it fails with -ENOMEM or NULL; where host code overfills one, as with tickers, hk_bug
   stops the process. */
#define HK_MAX_REGIONS 32
#define HK_MAX_MAPPINGS 32
#define HK_MAX_STORES 128
#define HK_MAX_MODELS 16
#define HK_MAX_IRQS 8
#define HK_MAX_CHRDEVS 8
#define HK_MAX_PROC 32
#define HK_MAX_PLATFORM 8
#define HK_MAX_TICKERS 8
#define HK_MAX_GLOBALS 16
#define HK_MAX_BUSES 4
#define HK_MAX_DMA 64

struct hk_alloc_rec {
	uintptr_t addr; /* 0 = empty, 1 = removed */
	size_t size;
	u32 bus;
	unsigned short kind;
	unsigned short order;
};

struct hk_region {
	u32 start, size;
	int by_module;
	char owner[32];
	struct resource res;
};

struct hk_mapping {
	uintptr_t virt;
	size_t len; /* reserved length (page multiple) */
	u32 phys, size;
};

struct hk_store {
	u32 phys, size;
	u8 *mem;
};

struct hk_model {
	u32 phys, size;
	struct hk_mmio_ops ops;
	void *ctx;
};

struct hk_irq {
	unsigned irq;
	irq_handler_t handler;
	void *dev_id;
	unsigned long flags;
	char name[32];
	int disabled; /* disable depth */
	/* Cleared whole before the handler runs, so raises that pile up while the interrupt is
	   disabled give one call. */
	int pending;
};

struct hk_chrdev {
	unsigned major;
	int taken; /* by someone else */
	char name[32];
	const struct file_operations *fops;
};

struct hk_proc {
	int used;
	int is_dir;
	/* Full path from the proc root without a leading slash; it is the key for lookups. */
	char path[96];
	umode_t mode;
	int has_ops;
	struct file_operations fops;	/* the entry's proc_ops, as a file sees them */
	void *data;
	struct inode inode;
};

struct hk_request {
	void (*fn)(void *ctx);
	void *ctx;
	struct hk_request *next;
};

struct hk_ticker {
	/* In nanoseconds of board time; next is the absolute moment of the next call, not a delay. */
	u64 period, next;
	hk_tick_fn fn;
	void *ctx;
};

struct hk_log_line {
	int level;
	char *text;
};

struct hk_board {
	char name[32];

	struct hk_log_line *log;
	size_t log_count, log_cap;
	/* The line being built, kept across calls until a newline or a full buffer ends it. */
	char partial[1024];
	size_t partial_len;
	int partial_level;
	int echo;

	struct hk_alloc_rec *allocs;
	size_t alloc_cap, alloc_used;
	/* alloc_errors also counts failed removals of character devices and proc entries. */
	long alloc_count, alloc_fail_at, alloc_errors;
	long live[HK_ALLOC_KINDS];
	uintptr_t *sites;	/* caller of allocation n at [n - 1] */
	size_t site_cap;
	u32 next_bus;
	struct {
		u32 bus;
		size_t size;
		void *cpu;
	} dma[HK_MAX_DMA];	/* live coherent buffers, for the models' lookups */
	int dma_count;

	struct hk_region regions[HK_MAX_REGIONS];
	int region_count;
	struct hk_mapping mappings[HK_MAX_MAPPINGS];
	int mapping_count;
	uint64_t io_accesses;	/* readw/writew ... that reached a mapped device */
	struct hk_store stores[HK_MAX_STORES];
	int store_count;
	struct hk_model models[HK_MAX_MODELS];
	int model_count;
	u32 ioremap_fail[HK_MAX_REGIONS];
	int ioremap_fail_count;

	struct hk_irq irqs[HK_MAX_IRQS];
	int irq_count;
	int irq_depth;
	/* Each tail points to the link that the next item goes into: the head when the list is empty,
	   otherwise the last item's next. */
	struct tasklet_struct *hi_head, **hi_tail;
	struct tasklet_struct *tl_head, **tl_tail;
	struct hk_request *req_head, **req_tail;
	int (*rx_pump)(void *ctx);
	void *rx_ctx;
	int (*sleep_fn)(void *ctx);
	void *sleep_ctx;
	struct hk_ticker tickers[HK_MAX_TICKERS];
	int ticker_count;
	u64 now_ns;

	struct hk_chrdev chrdevs[HK_MAX_CHRDEVS];
	int chrdev_count;
	/* copy_fail_at is the value of copy_count at which a copy fails, 0 when off. */
	long copy_count, copy_fail_at;
	struct hk_proc procs[HK_MAX_PROC];

	struct platform_driver *drivers[HK_MAX_PLATFORM];
	struct platform_device *devices[HK_MAX_PLATFORM];
	/* bound_to[d] is the driver of devices[d], NULL when unbound; the index into drivers is
	   unrelated. */
	struct platform_driver *bound_to[HK_MAX_PLATFORM];
	int fail_device, fail_driver;

	/* Saved values in the order of hk_globals. They are out of date while the board is current,
	   since the live values are then in the variables themselves. */
	unsigned char *globals[HK_MAX_GLOBALS];

	void *stmmac_priv;
	int stmmac_enables;
	struct {
		char name[32];
		void *bus;
	} buses[HK_MAX_BUSES];

	void *module;
};

/* The calling thread's board; stops with a message when there is none. */
struct hk_board *hk_cur(void);
void hk_log_append(struct hk_board *b, const char *text);
void hk_mem_release_all(struct hk_board *b);
void hk_io_release_all(struct hk_board *b);

#endif

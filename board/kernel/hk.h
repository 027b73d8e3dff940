/* Host kernel layer: the API that tests, models and the board simulator use to run the
 * kernel module on this machine. Plain C, no kernel types, so C++ code includes it.
 *
 * One struct hk_board per simulated board. Everything the kernel layer keeps (log,
 * allocations, regions, mappings, interrupts, tasklets, devices, proc entries) belongs to
 * a board; the kernel functions that the module calls act on the calling thread's
 * current board (hk_board_enter). The module itself is loaded as a shared object, one
 * fresh copy per load and per board, so that each load starts from clean globals as
 * insmod does, and two boards can run two modules in one process. */
#ifndef HK_H
#define HK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct hk_board;
struct hk_file;

/* Boards. */
struct hk_board *hk_board_create(const char *name);
void hk_board_destroy(struct hk_board *b);
/* Makes b the calling thread's current board; returns the previous one. */
struct hk_board *hk_board_enter(struct hk_board *b);
struct hk_board *hk_board_current(void);
const char *hk_board_name(const struct hk_board *b);

/* Host-layer variables that the board's kernel exports as plain globals (e.g. the
 * Ethernet driver's flags): each board keeps its own value, swapped on hk_board_enter. */
void hk_board_global(void *addr, size_t size);

/* Kernel log. Lines are stored without level prefix and without the final newline. */
size_t hk_log_count(const struct hk_board *b);
const char *hk_log_line(const struct hk_board *b, size_t i);
int hk_log_level(const struct hk_board *b, size_t i); /* 0..7, or -1 when none was given */
long hk_log_find(const struct hk_board *b, const char *text, size_t from); /* index or -1 */
void hk_log_clear(struct hk_board *b);
void hk_log_echo(struct hk_board *b, int on); /* also print each line to stderr */

/* Allocations (heap blocks, page blocks, coherent DMA buffers). */
enum hk_alloc_kind { HK_ALLOC_HEAP, HK_ALLOC_PAGES, HK_ALLOC_DMA, HK_ALLOC_KINDS };
long hk_alloc_count(const struct hk_board *b); /* allocations asked for so far */
long hk_alloc_live(const struct hk_board *b, int kind); /* kind < 0: all kinds */
long hk_alloc_errors(const struct hk_board *b); /* wrong free operation, size, unknown pointer */
/* The n-th allocation from now (1 = the next one) returns NULL; 0 switches it off. */
void hk_fail_alloc_after(struct hk_board *b, long n);
/* Where allocation n (1 = the first of the board) was asked for: the same value for
 * the same call site, 0 when unknown. Lets a test fail each site in turn. */
uintptr_t hk_alloc_site(const struct hk_board *b, long n);
/* CPU address of the coherent buffer that holds bus address bus..bus+len-1, or NULL. */
void *hk_dma_resolve(struct hk_board *b, uint32_t bus, size_t len);

/* I/O memory: regions by physical base, mappings, and the models behind them. */
void hk_region_take(struct hk_board *b, uint32_t start, uint32_t size, const char *owner);
const char *hk_region_owner(const struct hk_board *b, uint32_t phys); /* NULL when free */
int hk_regions_held(const struct hk_board *b); /* regions requested by the module */
int hk_mappings_live(const struct hk_board *b);
void hk_fail_ioremap(struct hk_board *b, uint32_t phys); /* mapping of that base fails */

struct hk_mmio_ops {
	uint32_t (*read)(void *ctx, uint32_t offset, unsigned width);
	void (*write)(void *ctx, uint32_t offset, uint32_t value, unsigned width);
};
/* Accesses to phys..phys+size-1 go to the model; elsewhere mapped memory is plain
 * storage that keeps its contents for the board's life, as device registers would. */
void hk_mmio_attach(struct hk_board *b, uint32_t phys, uint32_t size,
		    const struct hk_mmio_ops *ops, void *ctx);
uint32_t hk_phys_read(struct hk_board *b, uint32_t phys, unsigned width);
void hk_phys_write(struct hk_board *b, uint32_t phys, uint32_t value, unsigned width);

/* Interrupts. */
void hk_irq_raise(struct hk_board *b, unsigned irq);
int hk_irq_requested(const struct hk_board *b, unsigned irq);
int hk_irq_enabled(const struct hk_board *b, unsigned irq);

/* Board loop: interrupts, high-priority tasklets, tasklets, received frames, queued
 * requests. Virtual time unless the caller drives it from a wall clock. */
typedef void (*hk_tick_fn)(void *ctx, uint64_t now_ns);
void hk_board_ticker(struct hk_board *b, uint64_t period_ns, hk_tick_fn fn, void *ctx);
void hk_board_set_rx_pump(struct hk_board *b, int (*pump)(void *ctx), void *ctx);
void hk_board_post(struct hk_board *b, void (*fn)(void *ctx), void *ctx);
/* What the board does while the module sleeps on a wait queue (a request that waits for
 * an interrupt): fn runs the board on, as the rest of the system would, and returns 0 to
 * sleep on or nonzero to end the sleep as a signal does. Without it a sleep whose
 * condition is false ends at once, as if by a signal: nothing else runs meanwhile. */
void hk_board_set_sleep(struct hk_board *b, int (*fn)(void *ctx), void *ctx);
int hk_board_step(struct hk_board *b); /* one round; returns the work done (0 = idle) */
void hk_board_run(struct hk_board *b); /* rounds until idle */
void hk_board_advance(struct hk_board *b, uint64_t ns); /* tickers in time order, loop after each */
uint64_t hk_board_time_ns(const struct hk_board *b);
/* Register accesses (readw, writew and friends) that reached a mapped device so far:
 * on the board each is an uncached bus access. */
uint64_t hk_board_io_accesses(const struct hk_board *b);

/* Character devices and proc entries, called as a process would call them. */
int hk_chrdev_registered(const struct hk_board *b, unsigned major);
void hk_chrdev_take(struct hk_board *b, unsigned major); /* registration of major fails */
struct hk_file *hk_chrdev_open(struct hk_board *b, unsigned major, unsigned minor, int *rc);
int hk_proc_exists(const struct hk_board *b, const char *path); /* "kelto/ethgen" */
int hk_proc_count(const struct hk_board *b);
unsigned hk_proc_mode(const struct hk_board *b, const char *path);
struct hk_file *hk_proc_open(struct hk_board *b, const char *path, int *rc);
long hk_file_read(struct hk_file *f, void *buf, size_t len);
long hk_file_write(struct hk_file *f, const void *buf, size_t len);
long hk_file_ioctl(struct hk_file *f, unsigned cmd, unsigned long arg);
int hk_file_release(struct hk_file *f);
/* The n-th copy_to_user/copy_from_user from now (1 = the next) fails whole; 0 = off. */
void hk_fail_copy_user_after(struct hk_board *b, long n);

/* Platform bus. */
int hk_platform_bound(const struct hk_board *b, const char *name);
void hk_fail_platform_device(struct hk_board *b, int err);
void hk_fail_platform_driver(struct hk_board *b, int err);

/* Board-only kernel symbols: the Ethernet driver and its MDIO bus. */
int hk_stmmac_dma_irq_enables(const struct hk_board *b);
void hk_stmmac_set_priv(struct hk_board *b, void *priv);
void hk_mdio_bus_add(struct hk_board *b, const char *name, void *mii_bus);

/* The module: a fresh copy of the shared object per load. */
int hk_module_load(struct hk_board *b, const char *so_path); /* init's result */
void hk_module_unload(struct hk_board *b);
int hk_module_loaded(const struct hk_board *b);
void *hk_module_sym(const struct hk_board *b, const char *name);

#ifdef __cplusplus
}
#endif

#endif

/* Counted allocations: heap blocks, page blocks and coherent DMA buffers. Each block
 * must be freed by the operation that matches its allocation; anything else is
 * counted as an error that tests assert on. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/kernel.h>
#include <linux/slab.h>
#include <linux/mm.h>
#include <linux/dma-mapping.h>
#include "hk_internal.h"

/* Serves heap, page and DMA requests from the host heap and records each block in a per-board hash
   table keyed by address. hk_block is the common way in: it counts the attempt, applies an
   injected failure, fills the block with the poison byte and records it. hk_unblock is the way out
   and frees a block only if the call agrees with the record. DMA buffers also enter a second
   table, through which hk_dma_resolve turns bus addresses into host pointers. */
#define HK_EMPTY ((uintptr_t)0)
/* Marks a deleted slot. It must differ from HK_EMPTY because lookups stop at an empty slot, which
   would hide entries further along the probe chain. */
#define HK_GONE ((uintptr_t)1)
#define HK_POISON_INUSE 0x5a	/* the kernel's POISON_INUSE */

static size_t hk_hash(uintptr_t a, size_t cap)
{
	/* The low four bits are dropped because blocks are at least 16-byte aligned. The mask works as
	   a modulo only while cap is a power of two. */
	return (size_t)((a >> 4) * 0x9E3779B97F4A7C15ull) & (cap - 1);
}

static void hk_alloc_insert(struct hk_board *b, const struct hk_alloc_rec *rec);

static void hk_alloc_grow(struct hk_board *b)
{
	struct hk_alloc_rec *old = b->allocs;
	size_t old_cap = b->alloc_cap, i;

	b->alloc_cap = old_cap ? 2 * old_cap : 1024;
	b->allocs = calloc(b->alloc_cap, sizeof(*b->allocs));
	if (!b->allocs)
		abort();
	/* Rehashing copies live entries only, so deleted slots vanish and the count starts over. */
	b->alloc_used = 0;
	for (i = 0; i < old_cap; i++)
		if (old[i].addr > HK_GONE)
			hk_alloc_insert(b, &old[i]);
	free(old);
}

static void hk_alloc_insert(struct hk_board *b, const struct hk_alloc_rec *rec)
{
	size_t i;

	/* Keeps at least half of the slots empty, which guarantees that probing ends. With 1024 slots,
	   512 may be in use; the next insert doubles the table first. */
	if (2 * (b->alloc_used + 1) > b->alloc_cap)
		hk_alloc_grow(b);
	i = hk_hash(rec->addr, b->alloc_cap);
	while (b->allocs[i].addr > HK_GONE)
		i = (i + 1) & (b->alloc_cap - 1);
	/* alloc_used counts live and deleted slots together, so reusing a deleted one leaves it
	   unchanged. */
	if (b->allocs[i].addr == HK_EMPTY)
		b->alloc_used++;
	b->allocs[i] = *rec;
}

static struct hk_alloc_rec *hk_alloc_find(struct hk_board *b, uintptr_t addr)
{
	size_t i;

	/* Before the first insert there is no table to probe. */
	if (!b->alloc_cap)
		return NULL;
	i = hk_hash(addr, b->alloc_cap);
	while (b->allocs[i].addr != HK_EMPTY) {
		if (b->allocs[i].addr == addr)
			return &b->allocs[i];
		i = (i + 1) & (b->alloc_cap - 1);
	}
	return NULL;
}

#define HK_SITES_MAX 1000000

/* Counts the allocation, notes its call site, and says whether the injected failure
 * hits it. */
static int hk_alloc_fails(struct hk_board *b, uintptr_t site)
{
	/* Failed attempts count too, so the numbering covers every call that reaches hk_block. */
	b->alloc_count++;
	if ((size_t)b->alloc_count <= HK_SITES_MAX) {
		if ((size_t)b->alloc_count > b->site_cap) {
			b->site_cap = b->site_cap ? 2 * b->site_cap : 4096;
			b->sites = realloc(b->sites, b->site_cap * sizeof(*b->sites));
			if (!b->sites)
				abort();
		}
		b->sites[b->alloc_count - 1] = site;
	}
	if (b->alloc_fail_at && b->alloc_count == b->alloc_fail_at) {
		/* The injected failure strikes once; later allocations proceed normally. */
		b->alloc_fail_at = 0;
		return 1;
	}
	return 0;
}

static void *hk_block(struct hk_board *b, int kind, size_t size, unsigned order, u32 *bus,
		      uintptr_t site)
{
	struct hk_alloc_rec rec = { 0 };
	size_t align = kind == HK_ALLOC_HEAP ? 16 : PAGE_SIZE;
	/* Rounds up to the alignment, as aligned_alloc expects: 20 heap bytes become 32, and 5000 DMA
	   bytes become 8192. A size of 0 still gets one unit, so the caller receives a real block to
	   free. */
	size_t len = (size + align - 1) / align * align;
	void *p;

	if (hk_alloc_fails(b, site))
		return NULL;
	p = aligned_alloc(align, len ? len : align);
	if (!p)
		return NULL;
	/* As the kernel's slab poisoning: what the module reads before it writes is the same
	 * bytes on every host and run, not what an earlier board left in the heap. */
	memset(p, HK_POISON_INUSE, len ? len : align);
	rec.addr = (uintptr_t)p;
	/* The size as requested, not as rounded, because dma_free_coherent must repeat it. */
	rec.size = size;
	rec.kind = (unsigned short)kind;
	rec.order = (unsigned short)order;
	if (bus) {
		/* Bus addresses stay inside 32 bits and never reuse a range. */
		rec.bus = b->next_bus;
		/* Advances in 64 KiB steps: a 4096-byte buffer moves the next address by 0x10000. */
		b->next_bus += (u32)((len + 0xFFFF) & ~(size_t)0xFFFF);
		*bus = rec.bus;
	}
	hk_alloc_insert(b, &rec);
	b->live[kind]++;
	return p;
}

static void hk_unblock(struct hk_board *b, const void *p, int kind, size_t size, unsigned order,
		       u32 bus, const char *op)
{
	struct hk_alloc_rec *rec = hk_alloc_find(b, (uintptr_t)p);

	if (!rec) {
		printk(KERN_ERR "hk: %s of %p: not an allocated block\n", op, p);
		b->alloc_errors++;
		return;
	}
	/* The kind must match for all blocks, the order for pages, and size and bus address for DMA.
	   On a mismatch the block stays allocated and recorded, so it still shows as live. */
	if (rec->kind != kind || (kind == HK_ALLOC_PAGES && rec->order != order) ||
	    (kind == HK_ALLOC_DMA && (rec->size != size || rec->bus != bus))) {
		printk(KERN_ERR "hk: %s of %p: block was allocated otherwise\n", op, p);
		b->alloc_errors++;
		return;
	}
	b->live[rec->kind]--;
	rec->addr = HK_GONE;
	free((void *)p);
}

/* Has to be expanded in the exported function itself, where it yields the module's call site.
   Inside a helper it could name the exported function, which is why helpers take the site as a
   parameter. */
#define HK_CALLER ((uintptr_t)__builtin_return_address(0))

static void *hk_kzalloc(size_t size, uintptr_t site)
{
	void *p = hk_block(hk_cur(), HK_ALLOC_HEAP, size, 0, NULL, site);

	if (p)
		memset(p, 0, size);
	return p;
}

void *kmalloc(size_t size, gfp_t flags)
{
	(void)flags;
	return hk_block(hk_cur(), HK_ALLOC_HEAP, size, 0, NULL, HK_CALLER);
}

void *kzalloc(size_t size, gfp_t flags)
{
	(void)flags;
	return hk_kzalloc(size, HK_CALLER);
}

void *kcalloc(size_t n, size_t size, gfp_t flags)
{
	(void)flags;
	/* Rejects a product that would wrap around. This returns before hk_block, so the call is not
	   counted as an allocation. */
	if (size && n > (size_t)-1 / size)
		return NULL;
	return hk_kzalloc(n * size, HK_CALLER);
}

void kfree(const void *p)
{
	if (p)
		hk_unblock(hk_cur(), p, HK_ALLOC_HEAP, 0, 0, 0, "kfree");
}

static unsigned long hk_pages(gfp_t gfp_mask, unsigned int order, uintptr_t site)
{
	void *p = hk_block(hk_cur(), HK_ALLOC_PAGES, PAGE_SIZE << order, order, NULL, site);

	/* Without __GFP_ZERO the pages keep the poison bytes. */
	if (p && (gfp_mask & __GFP_ZERO))
		memset(p, 0, PAGE_SIZE << order);
	return (unsigned long)p;
}

unsigned long __get_free_pages(gfp_t gfp_mask, unsigned int order)
{
	return hk_pages(gfp_mask, order, HK_CALLER);
}

unsigned long get_zeroed_page(gfp_t gfp_mask)
{
	return hk_pages(gfp_mask | __GFP_ZERO, 0, HK_CALLER);
}

void free_pages(unsigned long addr, unsigned int order)
{
	if (addr)
		hk_unblock(hk_cur(), (void *)addr, HK_ALLOC_PAGES, 0, order, 0, "free_pages");
}

void *dma_alloc_coherent(struct device *dev, size_t size, dma_addr_t *handle, gfp_t gfp)
{
	struct hk_board *b = hk_cur();
	u32 bus = 0;
	void *p;

	(void)dev;
	(void)gfp;

	p = hk_block(b, HK_ALLOC_DMA, size, 0, &bus, HK_CALLER);
	if (p) {
		memset(p, 0, size);
		*handle = bus;
		if (b->dma_count < HK_MAX_DMA) {
			b->dma[b->dma_count].bus = bus;
			b->dma[b->dma_count].size = size;
			b->dma[b->dma_count].cpu = p;
			b->dma_count++;
		}
	}
	return p;
}

void dma_free_coherent(struct device *dev, size_t size, void *cpu_addr, dma_addr_t handle)
{
	struct hk_board *b = hk_cur();
	int i;

	(void)dev;
	if (!cpu_addr)
		return;
	for (i = 0; i < b->dma_count; i++) {
		/* The entry goes only if all three values match; after that hk_dma_resolve no longer finds
		   the buffer. */
		if (b->dma[i].cpu == cpu_addr && b->dma[i].bus == handle && b->dma[i].size == size) {
			b->dma[i] = b->dma[--b->dma_count];
			break;
		}
	}
	hk_unblock(b, cpu_addr, HK_ALLOC_DMA, size, 0, handle, "dma_free_coherent");
}

int dma_set_mask(struct device *dev, u64 mask)
{
	if (!dev->dma_mask)
		return -EIO;
	*dev->dma_mask = mask;
	return 0;
}

int dma_set_coherent_mask(struct device *dev, u64 mask)
{
	dev->coherent_dma_mask = mask;
	return 0;
}

void *hk_dma_resolve(struct hk_board *b, uint32_t bus, size_t len)
{
	int i;

	/* The whole range must fit in one buffer. With a buffer at 0x10000 of size 0x2000, bus 0x11f00
	   and len 0x100 end exactly at its limit and resolve to offset 0x1f00. */
	for (i = 0; i < b->dma_count; i++)
		if (bus >= b->dma[i].bus && (u64)bus + len <= (u64)b->dma[i].bus + b->dma[i].size)
			return (u8 *)b->dma[i].cpu + (bus - b->dma[i].bus);
	return NULL;
}

uintptr_t hk_alloc_site(const struct hk_board *b, long n)
{
	/* Allocations are numbered from 1; numbers outside the recorded range give 0. */
	if (n < 1 || n > b->alloc_count || (size_t)n > HK_SITES_MAX)
		return 0;
	return b->sites[n - 1];
}

long hk_alloc_count(const struct hk_board *b)
{
	return b->alloc_count;
}

long hk_alloc_live(const struct hk_board *b, int kind)
{
	if (kind >= 0 && kind < HK_ALLOC_KINDS)
		return b->live[kind];
	/* A kind out of range, such as -1, asks for the total. */
	return b->live[0] + b->live[1] + b->live[2];
}

long hk_alloc_errors(const struct hk_board *b)
{
	return b->alloc_errors;
}

void hk_fail_alloc_after(struct hk_board *b, long n)
{
	/* Counts from now: after 10 allocations, n = 3 makes the 13th fail. Zero or a negative n
	   cancels a planned failure. */
	b->alloc_fail_at = n > 0 ? b->alloc_count + n : 0;
}

/* A board that goes away takes what its module left behind (already counted). */
void hk_mem_release_all(struct hk_board *b)
{
	size_t i;

	/* Skips empty and deleted slots, whose addr values are markers and not pointers. */
	for (i = 0; i < b->alloc_cap; i++)
		if (b->allocs[i].addr > HK_GONE)
			free((void *)b->allocs[i].addr);
	free(b->allocs);
	b->allocs = NULL;
	b->alloc_cap = 0;
	free(b->sites);
	b->sites = NULL;
	b->site_cap = 0;
	b->dma_count = 0;
}

/* I/O memory: regions of the board's I/O tree, mappings, and the register accesses
 * that go to the board's models. A mapping reserves addresses that fault when touched
 * directly, so a register access that bypasses readw/writew/readl/writel shows. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <linux/kernel.h>
#include <linux/io.h>
#include <linux/ioport.h>
#include <asm/page.h>
#include "hk_internal.h"

/* Keeps the board's reserved regions and live mappings in fixed arrays and routes register
   accesses through them. An accessor such as readl hands its address to hk_virt_to_phys. A hit
   yields a physical address, which goes to the first model covering the access or, failing that,
   to zero-filled storage created on first use. An address outside the mappings is dereferenced as
   plain memory. Regions and mappings are independent: ioremap does not consult the region table.
   Removing an entry moves the last one into its slot, so array order is not stable. */
static int hk_overlap(u32 a, u32 an, u32 b, u32 bn)
{
	return (u64)a < (u64)b + bn && (u64)b < (u64)a + an;
}

struct resource *request_mem_region(resource_size_t start, resource_size_t n, const char *name)
{
	struct hk_board *b = hk_cur();
	struct hk_region *r;
	int i;

	for (i = 0; i < b->region_count; i++)
		if (hk_overlap(b->regions[i].start, b->regions[i].size, start, n))
			return NULL;
	/* A full table is an ordinary failure for the module, while hk_region_take treats it as a bug
	   in the setup. */
	if (b->region_count == HK_MAX_REGIONS)
		return NULL;
	r = &b->regions[b->region_count++];
	memset(r, 0, sizeof(*r));
	r->start = start;
	r->size = n;
	/* Separates the module's claims from those made by hk_region_take, which leaves this 0;
	   release_mem_region and hk_regions_held look only at marked entries. */
	r->by_module = 1;
	snprintf(r->owner, sizeof(r->owner), "%s", name);
	r->res.start = start;
	/* The end is inclusive: start 0x1000 with n 0x100 gives 0x10ff. */
	r->res.end = start + n - 1;
	r->res.name = r->owner;
	return &r->res;
}

void release_mem_region(resource_size_t start, resource_size_t n)
{
	struct hk_board *b = hk_cur();
	int i;

	for (i = 0; i < b->region_count; i++) {
		struct hk_region *r = &b->regions[i];

		/* Start and size must both equal those of the request. Releasing part of a region, or one
		   the board itself took, ends in the warning and a counted error. */
		if (r->by_module && r->start == start && r->size == n) {
			*r = b->regions[--b->region_count];
			return;
		}
	}
	printk(KERN_WARNING "Trying to free nonexistent resource <%08x-%08x>\n",
	       start, start + n - 1);
	b->alloc_errors++;
}

void hk_region_take(struct hk_board *b, uint32_t start, uint32_t size, const char *owner)
{
	struct hk_region *r;

	if (b->region_count == HK_MAX_REGIONS)
		hk_bug(__FILE__, __LINE__, "too many regions");
	r = &b->regions[b->region_count++];
	memset(r, 0, sizeof(*r));
	r->start = start;
	r->size = size;
	snprintf(r->owner, sizeof(r->owner), "%s", owner);
}

const char *hk_region_owner(const struct hk_board *b, uint32_t phys)
{
	int i;

	/* Looks for the region that contains this one byte, by testing overlap with a range of length
	   1. */
	for (i = 0; i < b->region_count; i++)
		if (hk_overlap(b->regions[i].start, b->regions[i].size, phys, 1))
			return b->regions[i].owner;
	return NULL;
}

int hk_regions_held(const struct hk_board *b)
{
	int i, n = 0;

	for (i = 0; i < b->region_count; i++)
		n += b->regions[i].by_module;
	return n;
}

void hk_fail_ioremap(struct hk_board *b, uint32_t phys)
{
	/* The address stays in the list, so each later ioremap of exactly this address fails, not just
	   the next one. */
	if (b->ioremap_fail_count < HK_MAX_REGIONS)
		b->ioremap_fail[b->ioremap_fail_count++] = phys;
}

/* Plain storage behind physical addresses that no model claims. */
static struct hk_store *hk_store_for(struct hk_board *b, u32 phys, u32 size)
{
	struct hk_store *s;
	int i;

	for (i = 0; i < b->store_count; i++) {
		s = &b->stores[i];
		/* A store is reused only if it holds the whole access; the 64-bit sums keep a range near
		   the top of the 32-bit space from wrapping. */
		if (phys >= s->phys && (u64)phys + size <= (u64)s->phys + s->size)
			return s;
	}
	if (b->store_count == HK_MAX_STORES)
		hk_bug(__FILE__, __LINE__, "too many I/O stores");
	s = &b->stores[b->store_count++];
	s->phys = phys;
	s->size = size;
	/* Zeroed, so a register nobody has written reads as 0. */
	s->mem = calloc(1, size);
	if (!s->mem)
		abort();
	return s;
}

void __iomem *ioremap(phys_addr_t phys, size_t size)
{
	struct hk_board *b = hk_cur();
	struct hk_mapping *m;
	/* Rounds up to whole pages, as mmap works in pages: size 0x1001 gives len 0x2000. */
	size_t len = (size + PAGE_SIZE - 1) & ~(PAGE_SIZE - 1);
	void *virt;
	int i;

	for (i = 0; i < b->ioremap_fail_count; i++)
		if (b->ioremap_fail[i] == phys)
			return NULL;
	if (!size || b->mapping_count == HK_MAX_MAPPINGS)
		return NULL;
	/* No access rights: the range serves as a unique key for hk_virt_to_phys, and its contents are
	   never used. */
	virt = mmap(NULL, len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (virt == MAP_FAILED)
		return NULL;
	m = &b->mappings[b->mapping_count++];
	m->virt = (uintptr_t)virt;
	/* The rounded len is what munmap needs later; the requested size is kept apart as the limit
	   for register accesses. */
	m->len = len;
	m->phys = phys;
	m->size = (u32)size;
	return (void __iomem *)virt;
}

void __iomem *ioremap_nocache(phys_addr_t phys, size_t size)
{
	return ioremap(phys, size);
}

void iounmap(volatile void __iomem *addr)
{
	struct hk_board *b = hk_cur();
	int i;

	for (i = 0; i < b->mapping_count; i++) {
		struct hk_mapping *m = &b->mappings[i];

		/* Only the exact address returned by ioremap matches; a pointer further into the mapping
		   counts as an error. */
		if (m->virt == (uintptr_t)addr) {
			munmap((void *)m->virt, m->len);
			*m = b->mappings[--b->mapping_count];
			return;
		}
	}
	printk(KERN_ERR "hk: iounmap of %p: not mapped\n", (void *)addr);
	b->alloc_errors++;
}

int hk_mappings_live(const struct hk_board *b)
{
	return b->mapping_count;
}

void hk_mmio_attach(struct hk_board *b, uint32_t phys, uint32_t size,
		    const struct hk_mmio_ops *ops, void *ctx)
{
	struct hk_model *m;

	if (b->model_count == HK_MAX_MODELS)
		hk_bug(__FILE__, __LINE__, "too many models");
	m = &b->models[b->model_count++];
	m->phys = phys;
	m->size = size;
	/* The operations are copied, but ctx is kept as a pointer and must stay valid while the model
	   can be accessed. If models overlap, the one attached first answers. */
	m->ops = *ops;
	m->ctx = ctx;
}

uint32_t hk_phys_read(struct hk_board *b, uint32_t phys, unsigned width)
{
	struct hk_store *s;
	u32 v = 0;
	int i;

	for (i = 0; i < b->model_count; i++) {
		struct hk_model *m = &b->models[i];

		/* The access must lie entirely inside the model, which then sees an offset from its own
		   base instead of a physical address. */
		if (phys >= m->phys && (u64)phys + width <= (u64)m->phys + m->size)
			return m->ops.read(m->ctx, phys - m->phys, width);
	}
	/* Storage is created a 4 KiB page at a time. An access across the page end gets a store of its
	   own: phys 0x1ffe with width 4 ends at 0x2002, beyond the page store's end at 0x2000. */
	s = hk_store_for(b, phys & ~0xFFFu, 0x1000u);
	if ((u64)phys + width > (u64)s->phys + s->size)
		s = hk_store_for(b, phys, width);
	memcpy(&v, s->mem + (phys - s->phys), width);
	return v;
}

void hk_phys_write(struct hk_board *b, uint32_t phys, uint32_t value, unsigned width)
{
	struct hk_store *s;
	int i;

	for (i = 0; i < b->model_count; i++) {
		struct hk_model *m = &b->models[i];

		if (phys >= m->phys && (u64)phys + width <= (u64)m->phys + m->size) {
			m->ops.write(m->ctx, phys - m->phys, value, width);
			return;
		}
	}
	s = hk_store_for(b, phys & ~0xFFFu, 0x1000u);
	if ((u64)phys + width > (u64)s->phys + s->size)
		s = hk_store_for(b, phys, width);
	memcpy(s->mem + (phys - s->phys), &value, width);
}

/* Physical address behind a mapped virtual address, or 0 with *found = 0. */
static u32 hk_virt_to_phys(struct hk_board *b, const volatile void *addr, unsigned width, int *found)
{
	uintptr_t a = (uintptr_t)addr;
	int i;

	for (i = 0; i < b->mapping_count; i++) {
		struct hk_mapping *m = &b->mappings[i];

		/* Checks against the requested size, not the rounded len. An access past size but still in
		   the reserved pages is therefore not found, and the direct access that follows faults. */
		if (a >= m->virt && a + width <= m->virt + m->size) {
			*found = 1;
			return m->phys + (u32)(a - m->virt);
		}
	}
	*found = 0;
	return 0;
}

static u32 hk_read(const volatile void *addr, unsigned width)
{
	struct hk_board *b = hk_cur();
	int found;
	u32 phys = hk_virt_to_phys(b, addr, width, &found);

	/* Only accesses that hit a mapping are counted; plain memory goes through the switch below at
	   the same width. */
	if (found) {
		b->io_accesses++;
		return hk_phys_read(b, phys, width);
	}
	switch (width) {
	case 1:
		return *(const volatile u8 *)addr;
	case 2:
		return *(const volatile u16 *)addr;
	default:
		return *(const volatile u32 *)addr;
	}
}

static void hk_write(volatile void *addr, u32 value, unsigned width)
{
	struct hk_board *b = hk_cur();
	int found;
	u32 phys = hk_virt_to_phys(b, addr, width, &found);

	if (found) {
		b->io_accesses++;
		hk_phys_write(b, phys, value, width);
		return;
	}
	switch (width) {
	case 1:
		*(volatile u8 *)addr = (u8)value;
		break;
	case 2:
		*(volatile u16 *)addr = (u16)value;
		break;
	default:
		*(volatile u32 *)addr = value;
		break;
	}
}

uint64_t hk_board_io_accesses(const struct hk_board *b)
{
	return b->io_accesses;
}

u8 readb(const volatile void __iomem *addr) { return (u8)hk_read(addr, 1); }
u16 readw(const volatile void __iomem *addr) { return (u16)hk_read(addr, 2); }
u32 readl(const volatile void __iomem *addr) { return hk_read(addr, 4); }
void writeb(u8 value, volatile void __iomem *addr) { hk_write(addr, value, 1); }
void writew(u16 value, volatile void __iomem *addr) { hk_write(addr, value, 2); }
void writel(u32 value, volatile void __iomem *addr) { hk_write(addr, value, 4); }

void memcpy_fromio(void *to, const volatile void __iomem *from, size_t count)
{
	size_t i;

	/* Goes one byte at a time, so a model sees count separate reads of width 1 and the access
	   counter rises by count. */
	for (i = 0; i < count; i++)
		((u8 *)to)[i] = readb((const volatile u8 *)from + i);
}

void memcpy_toio(volatile void __iomem *to, const void *from, size_t count)
{
	size_t i;

	for (i = 0; i < count; i++)
		writeb(((const u8 *)from)[i], (volatile u8 *)to + i);
}

void memset_io(volatile void __iomem *addr, int value, size_t count)
{
	size_t i;

	for (i = 0; i < count; i++)
		writeb((u8)value, (volatile u8 *)addr + i);
}

void hk_io_release_all(struct hk_board *b)
{
	int i;

	/* Unmaps with the rounded len and frees the stores; resetting both counts makes the old
	   entries unreachable, so a second call does nothing. */
	for (i = 0; i < b->mapping_count; i++)
		munmap((void *)b->mappings[i].virt, b->mappings[i].len);
	b->mapping_count = 0;
	for (i = 0; i < b->store_count; i++)
		free(b->stores[i].mem);
	b->store_count = 0;
}

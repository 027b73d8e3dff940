/* Shadow of <linux/gfp.h>: page blocks come from the host layer's counted allocator. */
#ifndef _HK_LINUX_GFP_H
#define _HK_LINUX_GFP_H

#include <linux/types.h>

#define GFP_KERNEL 0x10u
#define GFP_ATOMIC 0x20u
#define GFP_DMA 0x01u
#define __GFP_ZERO 0x8000u

unsigned long __get_free_pages(gfp_t gfp_mask, unsigned int order);
void free_pages(unsigned long addr, unsigned int order);
unsigned long get_zeroed_page(gfp_t gfp_mask);
#define __get_free_page(gfp) __get_free_pages((gfp), 0)
#define free_page(addr) free_pages((addr), 0)

#endif

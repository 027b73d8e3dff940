/* Shadow of <linux/slab.h>: counted heap blocks with "fail the Nth allocation". */
#ifndef _HK_LINUX_SLAB_H
#define _HK_LINUX_SLAB_H

#include <linux/types.h>
#include <linux/gfp.h>

void *kmalloc(size_t size, gfp_t flags);
void *kzalloc(size_t size, gfp_t flags);
void *kcalloc(size_t n, size_t size, gfp_t flags);
void kfree(const void *p);

#endif

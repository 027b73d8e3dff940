/* Shadow of <linux/ioport.h>: regions of the board's I/O memory tree, by name. */
#ifndef _HK_LINUX_IOPORT_H
#define _HK_LINUX_IOPORT_H

#include <linux/types.h>

struct resource {
	resource_size_t start;
	resource_size_t end;
	const char *name;
	unsigned long flags;
};

struct resource *request_mem_region(resource_size_t start, resource_size_t n, const char *name);
void release_mem_region(resource_size_t start, resource_size_t n);

#endif

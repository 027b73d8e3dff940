/* Shadow of <linux/sockptr.h>: an option value in kernel or user memory. The host
 * layer's "user" memory is the caller's memory, so both kinds read the same. */
#ifndef _HK_LINUX_SOCKPTR_H
#define _HK_LINUX_SOCKPTR_H

#include <linux/types.h>
#include <linux/compiler.h>

typedef struct {
	union {
		void *kernel;
		void __user *user;
	};
	bool is_kernel : 1;
} sockptr_t;

static inline sockptr_t KERNEL_SOCKPTR(void *p)
{
	return (sockptr_t){ .kernel = p, .is_kernel = true };
}

#endif

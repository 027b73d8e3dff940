/* Shadow of <linux/module.h>: module_init/module_exit give the entry names that the
 * host layer's module loader looks up, as the kernel's own loader does. */
#ifndef _HK_LINUX_MODULE_H
#define _HK_LINUX_MODULE_H

#include <linux/types.h>
#include <linux/init.h>
#include <linux/compiler.h>

struct module;
#define THIS_MODULE ((struct module *)0)

#define MODULE_LICENSE(x)
#define MODULE_AUTHOR(x)
#define MODULE_DESCRIPTION(x)
#define MODULE_VERSION(x)
#define EXPORT_SYMBOL(x)
#define EXPORT_SYMBOL_GPL(x)

#define module_init(initfn) \
	int init_module(void) __attribute__((alias(#initfn)))
#define module_exit(exitfn) \
	void cleanup_module(void) __attribute__((alias(#exitfn)))

#endif

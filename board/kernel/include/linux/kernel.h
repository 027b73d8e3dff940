/* Shadow of <linux/kernel.h>. */
#ifndef _HK_LINUX_KERNEL_H
#define _HK_LINUX_KERNEL_H

#include <linux/types.h>
#include <linux/compiler.h>
#include <linux/printk.h>
#include <linux/errno.h>

#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
/* Steps back from a member's address to the start of its enclosing structure; ptr must really
   point at that member inside such a structure. */
#define container_of(ptr, type, member) \
	((type *)((char *)(ptr) - offsetof(type, member)))
/* The chosen argument is evaluated twice, so arguments must have no side effects. */
#define min(a, b) ((a) < (b) ? (a) : (b))
#define max(a, b) ((a) > (b) ? (a) : (b))
/* Both sides are cast before comparing: min_t(u32, -1, 5) gives 5, because -1 becomes 0xFFFFFFFF. */
#define min_t(t, a, b) ((t)(a) < (t)(b) ? (t)(a) : (t)(b))
#define max_t(t, a, b) ((t)(a) > (t)(b) ? (t)(a) : (t)(b))

void hk_bug(const char *file, int line, const char *what) __attribute__((noreturn));
#define BUG() hk_bug(__FILE__, __LINE__, "BUG")
#define BUG_ON(c) do { if (unlikely(c)) hk_bug(__FILE__, __LINE__, #c); } while (0)
/* Yields the condition as 0 or 1, so it can stand inside an if. */
#define WARN_ON(c) ({ int __w = !!(c); if (unlikely(__w)) printk(KERN_WARNING "WARNING: %s:%d: %s\n", __FILE__, __LINE__, #c); __w; })

/* The C library's formatting serves (added for the module's socket names). */
int snprintf(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int sprintf(char *buf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

#endif

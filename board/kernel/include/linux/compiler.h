/* Shadow of <linux/compiler.h>. */
#ifndef _HK_LINUX_COMPILER_H
#define _HK_LINUX_COMPILER_H

#define __iomem
#define __user
#define __force
#define __must_check __attribute__((warn_unused_result))
#define __weak __attribute__((weak))
#ifndef __always_inline
#define __always_inline inline __attribute__((always_inline))
#endif
#define __packed __attribute__((packed))
#define __aligned(x) __attribute__((aligned(x)))
#define __maybe_unused __attribute__((unused))
/* The double negation reduces a scalar to 0 or 1, because __builtin_expect compares the value
   itself: likely(4) becomes 1 and matches the expected 1, which a bare 4 would not. */
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#define barrier() __asm__ __volatile__("" : : : "memory")
#define ACCESS_ONCE(x) (*(volatile typeof(x) *)&(x))
/* The volatile access makes the compiler load x at each use instead of reusing a register copy. */
#define READ_ONCE(x) (*(const volatile typeof(x) *)&(x))
#define WRITE_ONCE(x, v) do { *(volatile typeof(x) *)&(x) = (v); } while (0)

#endif

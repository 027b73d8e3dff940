/* Shadow of <linux/atomic.h>. */
#ifndef _HK_LINUX_ATOMIC_H
#define _HK_LINUX_ATOMIC_H

#include <linux/types.h>

/* Builds the counter operations on the compiler's sequentially consistent atomics; atomic_inc and
   atomic_dec deliver no value, only the update. */
#define ATOMIC_INIT(i) { (i) }
#define atomic_read(v) __atomic_load_n(&(v)->counter, __ATOMIC_SEQ_CST)
#define atomic_set(v, i) __atomic_store_n(&(v)->counter, (i), __ATOMIC_SEQ_CST)
#define atomic_inc(v) ((void)__atomic_add_fetch(&(v)->counter, 1, __ATOMIC_SEQ_CST))
#define atomic_dec(v) ((void)__atomic_sub_fetch(&(v)->counter, 1, __ATOMIC_SEQ_CST))

#endif

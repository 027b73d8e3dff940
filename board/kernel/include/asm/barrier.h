/* Shadow of <asm/barrier.h>. */
#ifndef _HK_ASM_BARRIER_H
#define _HK_ASM_BARRIER_H

/* Makes each barrier a full sequentially consistent fence, so the read and write variants order
   all memory accesses alike. */
#define mb() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#define rmb() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#define wmb() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#define dsb() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#define smp_mb() mb()
#define smp_rmb() rmb()
#define smp_wmb() wmb()

#endif

/* Shadow of <linux/rcupdate.h>. Interrupts and tasklets run in the board loop between
 * the module's calls, never beside them: no reader is inside while a writer waits. */
#ifndef _HK_LINUX_RCUPDATE_H
#define _HK_LINUX_RCUPDATE_H

static inline void rcu_read_lock(void) {}
static inline void rcu_read_unlock(void) {}
static inline void synchronize_rcu(void) {}

#endif

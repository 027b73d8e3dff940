/* Shadow of <linux/spinlock.h>. A lock taken twice by one thread is a deadlock on the
 * board; the host layer stops with a message instead of hanging. */
#ifndef _HK_LINUX_SPINLOCK_H
#define _HK_LINUX_SPINLOCK_H

#include <linux/types.h>
#include <linux/irqflags.h>

typedef struct {
	int locked;
	unsigned long owner;
} spinlock_t;

#define __SPIN_LOCK_UNLOCKED(x) { 0, 0 }
#define DEFINE_SPINLOCK(x) spinlock_t x = __SPIN_LOCK_UNLOCKED(x)

void spin_lock_init(spinlock_t *lock);
void spin_lock(spinlock_t *lock);
void spin_unlock(spinlock_t *lock);

#define spin_lock_irqsave(lock, flags) \
	do { local_irq_save(flags); spin_lock(lock); } while (0)
#define spin_unlock_irqrestore(lock, flags) \
	do { spin_unlock(lock); local_irq_restore(flags); } while (0)
#define spin_lock_bh(lock) spin_lock(lock)
#define spin_unlock_bh(lock) spin_unlock(lock)
#define spin_lock_irq(lock) do { local_irq_disable(); spin_lock(lock); } while (0)
#define spin_unlock_irq(lock) do { spin_unlock(lock); local_irq_enable(); } while (0)

#endif

/* Shadow of <linux/mutex.h>. A mutex taken twice by one thread is a deadlock on the
 * board; like the spin lock, the host layer stops with a message instead of hanging. */
#ifndef _HK_LINUX_MUTEX_H
#define _HK_LINUX_MUTEX_H

#include <linux/spinlock.h>

struct mutex {
	spinlock_t lock;
};

#define DEFINE_MUTEX(x) struct mutex x = { __SPIN_LOCK_UNLOCKED(x) }

static inline void mutex_init(struct mutex *m)
{
	spin_lock_init(&m->lock);
}

static inline void mutex_lock(struct mutex *m)
{
	spin_lock(&m->lock);
}

static inline void mutex_unlock(struct mutex *m)
{
	spin_unlock(&m->lock);
}

#endif

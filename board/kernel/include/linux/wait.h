/* Shadow of <linux/wait.h>. A caller sleeps on its board's thread: the board's sleep
 * function (hk_board_set_sleep) runs the board on until a wake-up; without one the sleep
 * ends as if by a signal. */
#ifndef _HK_LINUX_WAIT_H
#define _HK_LINUX_WAIT_H

#include <linux/types.h>
#include <linux/spinlock.h>
#include <linux/errno.h>

typedef struct {
	spinlock_t lock;
	int sleepers;
	int wakeups;
} wait_queue_head_t;

#define __WAIT_QUEUE_HEAD_INITIALIZER(name) { __SPIN_LOCK_UNLOCKED(name.lock), 0, 0 }
#define DECLARE_WAIT_QUEUE_HEAD(name) wait_queue_head_t name = __WAIT_QUEUE_HEAD_INITIALIZER(name)

void init_waitqueue_head(wait_queue_head_t *q);
void wake_up_interruptible(wait_queue_head_t *q);
void wake_up(wait_queue_head_t *q);
int hk_wait_interruptible(wait_queue_head_t *q);

#define wait_event_interruptible(wq, condition) ({ \
	int __ret = 0; \
	while (!(condition)) { \
		__ret = hk_wait_interruptible(&(wq)); \
		if (__ret) \
			break; \
	} \
	__ret; })

#endif

/* Shadow of <linux/interrupt.h>: interrupt lines raised by the board's models and
 * tasklets, both run by the board loop in the order the board's CPU would run them. */
#ifndef _HK_LINUX_INTERRUPT_H
#define _HK_LINUX_INTERRUPT_H

#include <linux/types.h>
#include <linux/atomic.h>
#include <linux/bitops.h>
#include <linux/irqflags.h>

typedef int irqreturn_t;
#define IRQ_NONE 0
#define IRQ_HANDLED 1
#define IRQ_WAKE_THREAD 2

typedef irqreturn_t (*irq_handler_t)(int irq, void *dev_id);

#define IRQF_TRIGGER_RISING 0x00000001
#define IRQF_TRIGGER_FALLING 0x00000002
#define IRQF_SHARED 0x00000080
#define __IRQF_TIMER 0x00000200
#define IRQF_NOBALANCING 0x00000800
#define IRQF_IRQPOLL 0x00001000
#define IRQF_NO_SUSPEND 0x00004000
#define IRQF_NO_THREAD 0x00010000
/* A timer line combines three flags, 0x200 | 0x4000 | 0x10000 = 0x14200, so test for one of them
   with a mask and not by equality. */
#define IRQF_TIMER (__IRQF_TIMER | IRQF_NO_SUSPEND | IRQF_NO_THREAD)

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags,
		const char *name, void *dev_id);
void free_irq(unsigned int irq, void *dev_id);
void disable_irq(unsigned int irq);
void disable_irq_nosync(unsigned int irq);
void enable_irq(unsigned int irq);

struct tasklet_struct {
	struct tasklet_struct *next;
	unsigned long state;
	/* Disable depth: tasklet_disable adds one and tasklet_enable takes one away, so the calls must
	   pair up, and 0 means enabled. */
	atomic_t count;
	void (*func)(unsigned long);
	unsigned long data;
};

/* These are bit numbers for the atomic bit operations on state, not masks: SCHED is bit 0 (mask 1)
   and RUN is bit 1 (mask 2). */
enum {
	TASKLET_STATE_SCHED,
	TASKLET_STATE_RUN
};

/* The initialiser is positional, so it depends on the field order of tasklet_struct. */
#define DECLARE_TASKLET(name, func, data) \
	struct tasklet_struct name = { 0, 0, ATOMIC_INIT(0), func, data }

void tasklet_init(struct tasklet_struct *t, void (*func)(unsigned long), unsigned long data);
void __tasklet_schedule(struct tasklet_struct *t);
void __tasklet_hi_schedule(struct tasklet_struct *t);
void tasklet_kill(struct tasklet_struct *t);

static inline void tasklet_schedule(struct tasklet_struct *t)
{
	/* Only the caller that turns the bit from 0 to 1 queues the tasklet. Scheduling it again while
	   the bit is still set does nothing, which keeps one tasklet from being linked into a list
	   twice through its single next pointer. */
	if (!test_and_set_bit(TASKLET_STATE_SCHED, &t->state))
		__tasklet_schedule(t);
}

static inline void tasklet_hi_schedule(struct tasklet_struct *t)
{
	if (!test_and_set_bit(TASKLET_STATE_SCHED, &t->state))
		__tasklet_hi_schedule(t);
}

static inline void tasklet_disable(struct tasklet_struct *t) { atomic_inc(&t->count); }
static inline void tasklet_enable(struct tasklet_struct *t) { atomic_dec(&t->count); }

#endif

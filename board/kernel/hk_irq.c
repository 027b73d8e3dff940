/* Interrupt lines, tasklets, interrupt masking, spin locks and wait queues. */
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <linux/kernel.h>
#include <linux/interrupt.h>
#include <linux/spinlock.h>
#include <linux/wait.h>
#include "hk_internal.h"

/* Holds the board's interrupt lines, tasklet lists and masking depth, next to locks and wait
   queues that carry their own state. Raising a line only marks it pending and scheduling a tasklet
   only appends it to a list; no handler is called from here. A line's record appears on first use,
   by a request, disable, enable or raise, and stays after free_irq, so its disable depth outlives
   the handler. */
static struct hk_irq *hk_irq_find(struct hk_board *b, unsigned irq)
{
	int i;

	for (i = 0; i < b->irq_count; i++)
		if (b->irqs[i].irq == irq)
			return &b->irqs[i];
	return NULL;
}

static struct hk_irq *hk_irq_get(struct hk_board *b, unsigned irq)
{
	struct hk_irq *q = hk_irq_find(b, irq);

	if (q)
		return q;
	if (b->irq_count == HK_MAX_IRQS)
		hk_bug(__FILE__, __LINE__, "too many interrupt lines");
	q = &b->irqs[b->irq_count++];
	/* A fresh record has no handler, is not pending and counts as enabled. */
	memset(q, 0, sizeof(*q));
	q->irq = irq;
	return q;
}

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags,
		const char *name, void *dev_id)
{
	struct hk_irq *q = hk_irq_get(hk_cur(), irq);

	if (!handler)
		return -EINVAL;
	/* One handler per line: a second request gets -EBUSY whatever its flags say. A pending mark
	   from before the request is left in place. */
	if (q->handler)
		return -EBUSY;
	q->handler = handler;
	q->dev_id = dev_id;
	q->flags = flags;
	/* the first action of a line starts it up, whatever disable_irq() did before */
	q->disabled = 0;
	snprintf(q->name, sizeof(q->name), "%s", name);
	return 0;
}

void free_irq(unsigned int irq, void *dev_id)
{
	struct hk_board *b = hk_cur();
	struct hk_irq *q = hk_irq_find(b, irq);

	/* dev_id must be the one given to request_irq, otherwise the handler stays installed and an
	   error is counted. */
	if (!q || !q->handler || q->dev_id != dev_id) {
		printk(KERN_WARNING "Trying to free already-free IRQ %u\n", irq);
		b->alloc_errors++;
		return;
	}
	q->handler = NULL;
	q->dev_id = NULL;
	q->pending = 0;
}

void disable_irq(unsigned int irq)
{
	/* Disables nest: after two of them the line needs two enable_irq calls. */
	hk_irq_get(hk_cur(), irq)->disabled++;
}

void disable_irq_nosync(unsigned int irq)
{
	disable_irq(irq);
}

void enable_irq(unsigned int irq)
{
	struct hk_irq *q = hk_irq_get(hk_cur(), irq);

	if (q->disabled == 0) {
		printk(KERN_WARNING "Unbalanced enable for IRQ %u\n", irq);
		return;
	}
	q->disabled--;
}

void hk_irq_raise(struct hk_board *b, unsigned irq)
{
	/* A flag, not a count: two raises before it is cleared leave one pending interrupt. */
	hk_irq_get(b, irq)->pending = 1;
}

int hk_irq_requested(const struct hk_board *b, unsigned irq)
{
	int i;

	for (i = 0; i < b->irq_count; i++)
		if (b->irqs[i].irq == irq)
			return b->irqs[i].handler != NULL;
	return 0;
}

int hk_irq_enabled(const struct hk_board *b, unsigned irq)
{
	int i;

	for (i = 0; i < b->irq_count; i++)
		if (b->irqs[i].irq == irq)
			return b->irqs[i].disabled == 0;
	/* A line without a record was never disabled, which agrees with the zeroed record hk_irq_get
	   would create. */
	return 1;
}

/* Tasklets. */

void tasklet_init(struct tasklet_struct *t, void (*func)(unsigned long), unsigned long data)
{
	t->next = NULL;
	t->state = 0;
	atomic_set(&t->count, 0);
	t->func = func;
	t->data = data;
}

void __tasklet_schedule(struct tasklet_struct *t)
{
	struct hk_board *b = hk_cur();

	/* The tail holds the address of the last next pointer, or of the head when the list is empty,
	   so appending needs no special case. The tasklet must not be queued already, since clearing
	   next would cut off whatever follows it. */
	t->next = NULL;
	*b->tl_tail = t;
	b->tl_tail = &t->next;
}

void __tasklet_hi_schedule(struct tasklet_struct *t)
{
	struct hk_board *b = hk_cur();

	t->next = NULL;
	*b->hi_tail = t;
	b->hi_tail = &t->next;
}

static void hk_tasklet_unqueue(struct tasklet_struct **head, struct tasklet_struct ***tail,
			       struct tasklet_struct *t)
{
	struct tasklet_struct **p;

	for (p = head; *p; p = &(*p)->next) {
		if (*p == t) {
			*p = t->next;
			/* When the last entry goes, the tail must move back to the link that pointed at it;
			   otherwise the next append would write into the removed tasklet. */
			if (!*p)
				*tail = p;
			t->next = NULL;
			return;
		}
	}
}

void tasklet_kill(struct tasklet_struct *t)
{
	struct hk_board *b = hk_cur();

	/* No tasklet runs while its owner calls this on the board's only thread. */
	hk_tasklet_unqueue(&b->hi_head, &b->hi_tail, t);
	hk_tasklet_unqueue(&b->tl_head, &b->tl_tail, t);
	clear_bit(TASKLET_STATE_SCHED, &t->state);
}

/* Interrupt masking. */

unsigned long hk_local_irq_save(void)
{
	struct hk_board *b = hk_cur();

	/* Returns the depth before the increment: nested saves yield 0 and then 1, and restoring 1 and
	   then 0 unwinds them. */
	return (unsigned long)b->irq_depth++;
}

void hk_local_irq_restore(unsigned long flags)
{
	struct hk_board *b = hk_cur();

	if (b->irq_depth == 0)
		hk_bug(__FILE__, __LINE__, "interrupts restored more often than saved");
	b->irq_depth = (int)flags;
}

/* Spin locks. */

static unsigned long hk_thread_id(void)
{
	return (unsigned long)pthread_self();
}

void spin_lock_init(spinlock_t *lock)
{
	lock->locked = 0;
	lock->owner = 0;
}

void spin_lock(spinlock_t *lock)
{
	unsigned long self = hk_thread_id();

	while (__atomic_exchange_n(&lock->locked, 1, __ATOMIC_ACQUIRE)) {
		/* Only the holder stores its own id as owner, so finding it here means this thread would
		   wait for itself forever. */
		if (__atomic_load_n(&lock->owner, __ATOMIC_RELAXED) == self)
			hk_bug(__FILE__, __LINE__, "spin lock taken twice by one context (deadlock)");
		sched_yield();
	}
	__atomic_store_n(&lock->owner, self, __ATOMIC_RELAXED);
}

void spin_unlock(spinlock_t *lock)
{
	if (!lock->locked)
		hk_bug(__FILE__, __LINE__, "spin lock released while not held");
	/* The owner is cleared while the lock is still held. In the reverse order, this store could
	   erase the id of the next holder. */
	__atomic_store_n(&lock->owner, 0, __ATOMIC_RELAXED);
	__atomic_store_n(&lock->locked, 0, __ATOMIC_RELEASE);
}

/* Wait queues. */

void init_waitqueue_head(wait_queue_head_t *q)
{
	spin_lock_init(&q->lock);
	q->sleepers = 0;
	q->wakeups = 0;
}

void wake_up_interruptible(wait_queue_head_t *q)
{
	q->wakeups++;
}

void wake_up(wait_queue_head_t *q)
{
	q->wakeups++;
}

int hk_wait_interruptible(wait_queue_head_t *q)
{
	/* The caller runs on its board's only thread: whatever would make the condition true
	 * runs here, through the board's sleep function, until a wake-up comes. */
	struct hk_board *b = hk_cur();
	/* Waits for the counter to change from this snapshot, so wake-ups from before the call do not
	   count. The caller's condition is not evaluated here. */
	int seen = q->wakeups;

	q->sleepers++;
	/* Each round lets the board's sleep function run. A missing function or a nonzero result ends
	   the wait as if a signal had arrived. */
	while (q->wakeups == seen)
		if (!b->sleep_fn || b->sleep_fn(b->sleep_ctx))
			return -ERESTARTSYS;
	return 0;
}

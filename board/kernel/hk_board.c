/* Boards, the current board of a thread, the kernel log and the board loop. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/kernel.h>
#include <linux/sched.h>
#include "hk_internal.h"

static __thread struct hk_board *hk_current_board;

/* One table for the whole process: entry i pairs with globals[i] of a board, which holds because
   entries are added at the end and not removed. */
static struct {
	void *addr;
	size_t size;
} hk_globals[HK_MAX_GLOBALS];
static int hk_global_count;

void hk_bug(const char *file, int line, const char *what)
{
	fprintf(stderr, "hk: kernel BUG at %s:%d: %s\n", file, line, what);
	abort();
}

struct hk_board *hk_cur(void)
{
	if (!hk_current_board)
		hk_bug(__FILE__, __LINE__, "kernel call without a current board");
	return hk_current_board;
}

struct hk_board *hk_board_current(void)
{
	return hk_current_board;
}

struct hk_board *hk_board_create(const char *name)
{
	struct hk_board *b = calloc(1, sizeof(*b));
	int i;

	if (!b)
		abort();
	snprintf(b->name, sizeof(b->name), "%s", name ? name : "board");
	/* An empty list has its tail pointing at its own head, so appending needs no special case.
	   These pointers lead into the struct itself, so a board must not be copied or moved. */
	b->hi_tail = &b->hi_head;
	b->tl_tail = &b->tl_head;
	b->req_tail = &b->req_head;
	b->next_bus = 0x10000000u;
	b->partial_level = -1;
	for (i = 0; i < hk_global_count; i++)
		b->globals[i] = calloc(1, hk_globals[i].size);
	return b;
}

void hk_board_destroy(struct hk_board *b)
{
	struct hk_request *r;
	size_t i;
	int g;

	if (!b)
		return;
	/* The module goes first, while the board's tables and log still exist for its unload to use. */
	if (b->module)
		hk_module_unload(b);
	if (hk_current_board == b)
		hk_current_board = NULL;
	hk_mem_release_all(b);
	hk_io_release_all(b);
	/* Requests still queued are dropped without being called, and their ctx is not freed. */
	while ((r = b->req_head)) {
		b->req_head = r->next;
		free(r);
	}
	for (i = 0; i < b->log_count; i++)
		free(b->log[i].text);
	free(b->log);
	for (g = 0; g < HK_MAX_GLOBALS; g++)
		free(b->globals[g]);
	free(b);
}

const char *hk_board_name(const struct hk_board *b)
{
	return b->name;
}

/* Registering the same address again changes nothing, not even the size. A board made earlier gets
   its buffer for the new entry in hk_globals_swap. */
void hk_board_global(void *addr, size_t size)
{
	int i;

	for (i = 0; i < hk_global_count; i++)
		if (hk_globals[i].addr == addr)
			return;
	if (hk_global_count == HK_MAX_GLOBALS)
		hk_bug(__FILE__, __LINE__, "too many board globals");
	hk_globals[hk_global_count].addr = addr;
	hk_globals[hk_global_count].size = size;
	hk_global_count++;
}

/* Saves the live values into the board being left, then loads those of the board entered. Buffers
   begin zeroed, so a board finds zeros on its first entry, whatever the variable held before. With
   no board to enter, the last values stay in place. */
static void hk_globals_swap(struct hk_board *from, struct hk_board *to)
{
	int i;

	for (i = 0; i < hk_global_count; i++) {
		if (from) {
			if (!from->globals[i])
				from->globals[i] = calloc(1, hk_globals[i].size);
			memcpy(from->globals[i], hk_globals[i].addr, hk_globals[i].size);
		}
		if (to) {
			if (!to->globals[i])
				to->globals[i] = calloc(1, hk_globals[i].size);
			memcpy(hk_globals[i].addr, to->globals[i], hk_globals[i].size);
		}
	}
}

/* Entering the current board again skips the swap. Callers keep the returned board and enter it
   when done, so that calls can nest. */
struct hk_board *hk_board_enter(struct hk_board *b)
{
	struct hk_board *prev = hk_current_board;

	if (prev != b) {
		hk_globals_swap(prev, b);
		hk_current_board = b;
	}
	return prev;
}

/* Kernel log. */

void hk_log_append(struct hk_board *b, const char *text)
{
	const char *p = text;

	while (*p) {
		/* A level prefix is byte 1 and one character, looked for only at the start of a line: '4'
		   gives level 4, a character outside '0' to '7' gives -1. */
		if (b->partial_len == 0 && p[0] == '\001' && p[1]) {
			b->partial_level = p[1] >= '0' && p[1] <= '7' ? p[1] - '0' : -1;
			p += 2;
			continue;
		}
		/* A line holds at most 1023 characters: 1500 without a newline become a line of 1023 and a
		   partial of 477 with level -1. A newline that arrives just as the buffer is full ends
		   that line and adds no empty one. */
		if (*p == '\n' || b->partial_len == sizeof(b->partial) - 1) {
			struct hk_log_line *line;

			if (b->log_count == b->log_cap) {
				b->log_cap = b->log_cap ? 2 * b->log_cap : 256;
				b->log = realloc(b->log, b->log_cap * sizeof(*b->log));
				if (!b->log)
					abort();
			}
			line = &b->log[b->log_count++];
			b->partial[b->partial_len] = 0;
			line->text = strdup(b->partial);
			line->level = b->partial_level;
			if (b->echo)
				fprintf(stderr, "[%s] %s\n", b->name, line->text);
			b->partial_len = 0;
			b->partial_level = -1;
			if (*p == '\n')
				p++;
			continue;
		}
		b->partial[b->partial_len++] = *p++;
	}
}

int printk(const char *fmt, ...)
{
	char buf[1024];
	va_list ap;
	int n;

	va_start(ap, fmt);
	n = vsnprintf(buf, sizeof(buf), fmt, ap);
	va_end(ap);
	if (hk_current_board)
		hk_log_append(hk_current_board, buf);
	else
		fputs(buf, stderr);
	return n;
}

size_t hk_log_count(const struct hk_board *b)
{
	return b->log_count;
}

const char *hk_log_line(const struct hk_board *b, size_t i)
{
	return i < b->log_count ? b->log[i].text : NULL;
}

int hk_log_level(const struct hk_board *b, size_t i)
{
	return i < b->log_count ? b->log[i].level : -1;
}

long hk_log_find(const struct hk_board *b, const char *text, size_t from)
{
	size_t i;

	for (i = from; i < b->log_count; i++)
		if (strstr(b->log[i].text, text))
			return (long)i;
	return -1;
}

void hk_log_clear(struct hk_board *b)
{
	size_t i;

	for (i = 0; i < b->log_count; i++)
		free(b->log[i].text);
	b->log_count = 0;
}

void hk_log_echo(struct hk_board *b, int on)
{
	b->echo = on;
}

/* Process context as seen by the module: the board is the "process" that calls it. */

struct task_struct *hk_current_task(void)
{
	static __thread struct task_struct task = { 1, "hk" };

	return &task;
}

int signal_pending(struct task_struct *p)
{
	(void)p;
	return 0;
}

void schedule(void)
{
}

unsigned long hk_jiffies(void)
{
	/* Virtual time in whole ticks, rounded down: with HZ at 250 a tick is 4000000 ns, so 10 ms
	   reads as 2. */
	return (unsigned long)(hk_cur()->now_ns / (1000000000ull / HZ));
}

/* Board loop. */

void hk_board_set_rx_pump(struct hk_board *b, int (*pump)(void *ctx), void *ctx)
{
	b->rx_pump = pump;
	b->rx_ctx = ctx;
}

void hk_board_set_sleep(struct hk_board *b, int (*fn)(void *ctx), void *ctx)
{
	b->sleep_fn = fn;
	b->sleep_ctx = ctx;
}

void hk_board_post(struct hk_board *b, void (*fn)(void *ctx), void *ctx)
{
	struct hk_request *r = calloc(1, sizeof(*r));

	if (!r)
		abort();
	r->fn = fn;
	r->ctx = ctx;
	*b->req_tail = r;
	b->req_tail = &r->next;
}

void hk_board_ticker(struct hk_board *b, uint64_t period_ns, hk_tick_fn fn, void *ctx)
{
	struct hk_ticker *t;

	if (b->ticker_count == HK_MAX_TICKERS)
		hk_bug(__FILE__, __LINE__, "too many tickers");
	t = &b->tickers[b->ticker_count++];
	/* A period of 0 would keep next from moving and hk_board_advance from ending, so it becomes 1
	   ns. */
	t->period = period_ns ? period_ns : 1;
	t->next = b->now_ns + t->period;
	t->fn = fn;
	t->ctx = ctx;
}

static int hk_run_irqs(struct hk_board *b)
{
	int i, work = 0;

	for (i = 0; i < b->irq_count; i++) {
		struct hk_irq *q = &b->irqs[i];

		if (q->pending && q->handler && !q->disabled) {
			/* Cleared before the call, so that a pending mark set while the handler runs is not
			   lost. */
			q->pending = 0;
			q->handler((int)q->irq, q->dev_id);
			work++;
		}
	}
	return work;
}

static int hk_run_tasklets(struct tasklet_struct **head, struct tasklet_struct ***tail)
{
	/* The list is taken off the board first: a tasklet put on it meanwhile lands on the fresh list
	   and waits for the next round, which keeps this loop finite. */
	struct tasklet_struct *list = *head, *t;
	int work = 0;

	*head = NULL;
	*tail = head;
	while ((t = list)) {
		list = t->next;
		t->next = NULL;
		if (atomic_read(&t->count)) {
			/* disabled: keep it for a later round */
			**tail = t;
			*tail = &t->next;
			/* Not counted as work, or hk_board_run would spin on a tasklet that stays disabled. */
			continue;
		}
		set_bit(TASKLET_STATE_RUN, &t->state);
		/* Cleared before func runs, so that a tasklet can schedule itself again from inside. */
		clear_bit(TASKLET_STATE_SCHED, &t->state);
		t->func(t->data);
		clear_bit(TASKLET_STATE_RUN, &t->state);
		work++;
	}
	return work;
}

int hk_board_step(struct hk_board *b)
{
	struct hk_board *prev = hk_board_enter(b);
	struct hk_request *r;
	int work = 0;

	work += hk_run_irqs(b);
	work += hk_run_tasklets(&b->hi_head, &b->hi_tail);
	work += hk_run_tasklets(&b->tl_head, &b->tl_tail);
	if (b->rx_pump)
		work += b->rx_pump(b->rx_ctx);
	if ((r = b->req_head)) {
		/* Unlinked before the call, with the tail reset when the queue empties, so that fn may
		   post further requests. One request is taken per round, so interrupts and tasklets it
		   causes get their turn before the next. */
		b->req_head = r->next;
		if (!b->req_head)
			b->req_tail = &b->req_head;
		r->fn(r->ctx);
		free(r);
		work++;
	}
	hk_board_enter(prev);
	return work;
}

void hk_board_run(struct hk_board *b)
{
	while (hk_board_step(b))
		;
}

/* With tickers of period 3 and 5 and ns = 10 from time 0, calls come at 3, 5, 6, 9 and 10. On a
   tie the ticker added first goes first. The board runs until idle after each call, before time
   moves on. */
void hk_board_advance(struct hk_board *b, uint64_t ns)
{
	u64 end = b->now_ns + ns;

	for (;;) {
		struct hk_ticker *due = NULL;
		int i;

		for (i = 0; i < b->ticker_count; i++)
			if (b->tickers[i].next <= end && (!due || b->tickers[i].next < due->next))
				due = &b->tickers[i];
		if (!due)
			break;
		b->now_ns = due->next;
		due->next += due->period;
		{
			struct hk_board *prev = hk_board_enter(b);

			due->fn(due->ctx, b->now_ns);
			hk_board_enter(prev);
		}
		hk_board_run(b);
	}
	b->now_ns = end;
	hk_board_run(b);
}

uint64_t hk_board_time_ns(const struct hk_board *b)
{
	return b->now_ns;
}

/* Shadow of <linux/sched.h>. */
#ifndef _HK_LINUX_SCHED_H
#define _HK_LINUX_SCHED_H

#include <linux/types.h>
#include <linux/jiffies.h>

#define TASK_RUNNING 0
#define TASK_INTERRUPTIBLE 1

struct task_struct {
	pid_t pid;
	char comm[16];
};

struct task_struct *hk_current_task(void);
/* Expands to a function call at each use, so it is not an lvalue and cannot be assigned to. */
#define current (hk_current_task())

int signal_pending(struct task_struct *p);
void schedule(void);

#endif

/* Shadow of <linux/time.h>: wall time is the board's clock. */
#ifndef _HK_LINUX_TIME_H
#define _HK_LINUX_TIME_H

#include <linux/types.h>

#define NSEC_PER_SEC	1000000000L

#include <time.h>
void getnstimeofday(struct timespec *ts);

#endif

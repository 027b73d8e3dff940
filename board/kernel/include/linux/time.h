/* Shadow of <linux/time.h>: wall time is the board's clock. */
#ifndef _HK_LINUX_TIME_H
#define _HK_LINUX_TIME_H

#include <linux/types.h>

#define NSEC_PER_SEC	1000000000L

typedef s64 time64_t;

struct timespec64 {
	time64_t tv_sec;
	long tv_nsec;
};

void ktime_get_real_ts64(struct timespec64 *ts);

#endif

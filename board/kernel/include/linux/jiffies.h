/* Shadow of <linux/jiffies.h>: the board's virtual (or wall) clock. */
#ifndef _HK_LINUX_JIFFIES_H
#define _HK_LINUX_JIFFIES_H

#define HZ 100
unsigned long hk_jiffies(void);
#define jiffies (hk_jiffies())

#endif

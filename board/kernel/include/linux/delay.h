/* Shadow of <linux/delay.h>: the board's time only moves in the board loop. */
#ifndef _HK_LINUX_DELAY_H
#define _HK_LINUX_DELAY_H

static inline void udelay(unsigned long us) { (void)us; }
static inline void ndelay(unsigned long ns) { (void)ns; }
static inline void mdelay(unsigned long ms) { (void)ms; }
static inline void msleep(unsigned int ms) { (void)ms; }

#endif

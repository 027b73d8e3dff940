/* Shadow of <linux/errno.h>: the values are the kernel's (the same as the C library's). */
#ifndef _HK_LINUX_ERRNO_H
#define _HK_LINUX_ERRNO_H

#include_next <linux/errno.h>

#ifndef ERESTARTSYS
#define ERESTARTSYS 512
#endif

#endif

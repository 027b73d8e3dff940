/* Shadow of <linux/uaccess.h>. */
#ifndef _HK_LINUX_UACCESS_H
#define _HK_LINUX_UACCESS_H

#include <asm/uaccess.h>

#endif

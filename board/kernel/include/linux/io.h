/* Shadow of <linux/io.h>. */
#ifndef _HK_LINUX_IO_H
#define _HK_LINUX_IO_H

#include <asm/io.h>

#endif

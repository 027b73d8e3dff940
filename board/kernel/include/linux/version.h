/* Shadow of <linux/version.h>: the host layer follows the API of Linux 6.1, the kernel
 * that the module's Kbuild check builds against. */
#ifndef _HK_LINUX_VERSION_H
#define _HK_LINUX_VERSION_H

#define KERNEL_VERSION(a, b, c) (((a) << 16) + ((b) << 8) + ((c) > 255 ? 255 : (c)))
#define LINUX_VERSION_CODE KERNEL_VERSION(6, 1, 0)

#endif

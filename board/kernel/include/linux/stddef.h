/* Shadow of <linux/stddef.h>. */
#ifndef _HK_LINUX_STDDEF_H
#define _HK_LINUX_STDDEF_H

#include <stddef.h>

#endif

/* Shadow of <linux/string.h>: the C library's functions serve. */
#ifndef _HK_LINUX_STRING_H
#define _HK_LINUX_STRING_H

#include <string.h>

#endif

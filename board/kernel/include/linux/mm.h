/* Shadow of <linux/mm.h>. */
#ifndef _HK_LINUX_MM_H
#define _HK_LINUX_MM_H

#include <linux/gfp.h>
#include <asm/page.h>

#endif

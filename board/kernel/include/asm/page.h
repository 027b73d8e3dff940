/* Shadow of <asm/page.h>. */
#ifndef _HK_ASM_PAGE_H
#define _HK_ASM_PAGE_H

#define PAGE_SHIFT 12
#define PAGE_SIZE (1UL << PAGE_SHIFT)

#endif

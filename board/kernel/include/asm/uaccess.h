/* Shadow of <asm/uaccess.h>: "user" memory is the caller's memory on the host; a copy
 * can be made to fail for the failure paths. */
#ifndef _HK_ASM_UACCESS_H
#define _HK_ASM_UACCESS_H

#include <linux/types.h>
#include <linux/compiler.h>

int hk_access_ok(const void __user *addr, unsigned long size);
#define access_ok(addr, size) hk_access_ok((addr), (size))

unsigned long copy_to_user(void __user *to, const void *from, unsigned long n);
unsigned long copy_from_user(void *to, const void __user *from, unsigned long n);

#define put_user(x, ptr) ({ typeof(*(ptr)) __pu = (x); copy_to_user((ptr), &__pu, sizeof(__pu)) ? -14 : 0; })
#define get_user(x, ptr) ({ typeof(*(ptr)) __gu; int __r = copy_from_user(&__gu, (ptr), sizeof(__gu)) ? -14 : 0; if (!__r) (x) = __gu; __r; })

#endif

/* Shadow of <linux/printk.h>: lines go into the board's kernel log. */
#ifndef _HK_LINUX_PRINTK_H
#define _HK_LINUX_PRINTK_H

/* The level is a string prefix of this byte and a digit. The pr_ macros join it to the format by
   literal concatenation, so their fmt must be a string literal and not a variable. */
#define KERN_SOH "\001"
#define KERN_EMERG KERN_SOH "0"
#define KERN_ALERT KERN_SOH "1"
#define KERN_CRIT KERN_SOH "2"
#define KERN_ERR KERN_SOH "3"
#define KERN_WARNING KERN_SOH "4"
#define KERN_NOTICE KERN_SOH "5"
#define KERN_INFO KERN_SOH "6"
#define KERN_DEBUG KERN_SOH "7"
#define KERN_CONT ""

int printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* The ## drops the comma when no arguments follow the format. */
#define pr_alert(fmt, ...) printk(KERN_ALERT fmt, ##__VA_ARGS__)
#define pr_err(fmt, ...) printk(KERN_ERR fmt, ##__VA_ARGS__)
#define pr_warn(fmt, ...) printk(KERN_WARNING fmt, ##__VA_ARGS__)
#define pr_warning pr_warn
#define pr_info(fmt, ...) printk(KERN_INFO fmt, ##__VA_ARGS__)
#define pr_debug(fmt, ...) printk(KERN_DEBUG fmt, ##__VA_ARGS__)

#endif

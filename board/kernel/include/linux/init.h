/* Shadow of <linux/init.h>. */
#ifndef _HK_LINUX_INIT_H
#define _HK_LINUX_INIT_H

#define __init
#define __exit
#define __initdata
#define __exitdata

#endif

/* Shadow of <net/sock.h>: the socket internals the module touches (none beyond the
 * socket itself). */
#ifndef _HK_NET_SOCK_H
#define _HK_NET_SOCK_H

#include <linux/net.h>

#endif

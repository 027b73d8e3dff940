/* Shadow of <net/sock.h>: the socket internals the module touches (none beyond the
 * socket itself) and the generic option setter. */
#ifndef _HK_NET_SOCK_H
#define _HK_NET_SOCK_H

#include <linux/net.h>
#include <linux/sockptr.h>
#include <net/net_namespace.h>

/* The generic (socket level) option setter. */
int sock_setsockopt(struct socket *sock, int level, int op, sockptr_t optval,
		    unsigned int optlen);

#endif

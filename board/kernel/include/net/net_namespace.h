/* Shadow of <net/net_namespace.h>: the board has one network namespace. */
#ifndef _HK_NET_NET_NAMESPACE_H
#define _HK_NET_NET_NAMESPACE_H

struct net {
	int unused;
};

extern struct net init_net;

#endif

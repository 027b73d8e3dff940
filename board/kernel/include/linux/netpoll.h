/* Shadow of <linux/netpoll.h>. On the host an instance is bound to a device of the
 * board's network backend, and its sends are frames of that backend. */
#ifndef _HK_LINUX_NETPOLL_H
#define _HK_LINUX_NETPOLL_H

#include <linux/types.h>
#include <linux/netdevice.h>

union inet_addr {
	__u32 all[4];
	__be32 ip;
	__be32 ip6[4];
};

struct netpoll {
	struct net_device *dev;
	char dev_name[IFNAMSIZ];
	const char *name;
	union inet_addr local_ip, remote_ip;
	bool ipv6;
	u16 local_port, remote_port;
	u8 remote_mac[ETH_ALEN];
};

/* 0, or a negative error when the device is missing (dev stays NULL). */
int netpoll_setup(struct netpoll *np);
void netpoll_cleanup(struct netpoll *np);
void netpoll_send_udp(struct netpoll *np, const char *msg, int len);

#endif

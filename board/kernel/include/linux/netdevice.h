/* Shadow of <linux/netdevice.h>: network devices of the board's network backend. */
#ifndef _HK_LINUX_NETDEVICE_H
#define _HK_LINUX_NETDEVICE_H

#include <linux/types.h>
#include <linux/if_ether.h>

#define IFNAMSIZ	16

struct sk_buff;

struct net_device {
	char name[IFNAMSIZ];
	unsigned char dev_addr[ETH_ALEN];
	u16 vlan_id;	/* "eth0.N": the tag that the device adds, else 0 */
};

#endif

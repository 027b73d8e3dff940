/* Shadow of <linux/if_ether.h>. */
#ifndef _HK_LINUX_IF_ETHER_H
#define _HK_LINUX_IF_ETHER_H

#include <linux/types.h>

#define ETH_ALEN	6
#define ETH_HLEN	14
#define ETH_P_IP	0x0800
#define ETH_P_ARP	0x0806
#define ETH_P_8021Q	0x8100

/* Packing drops the alignment to one byte, so the 14-byte header can be laid over a frame at an
   odd address. */
struct ethhdr {
	unsigned char h_dest[ETH_ALEN];
	unsigned char h_source[ETH_ALEN];
	__be16 h_proto;
} __attribute__((packed));

#endif

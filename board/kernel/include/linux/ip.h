/* Shadow of <linux/ip.h>. */
#ifndef _HK_LINUX_IP_H
#define _HK_LINUX_IP_H

#include <linux/types.h>
#include <linux/skbuff.h>

struct iphdr {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	/* Bit-fields fill from the low end on little-endian, so ihl comes first there: a first byte of
	   0x45 reads as version 4 and ihl 5. */
	__u8 ihl:4, version:4;
#else
	__u8 version:4, ihl:4;
#endif
	__u8 tos;
	__be16 tot_len;
	__be16 id;
	__be16 frag_off;
	__u8 ttl;
	__u8 protocol;
	__u16 check;
	__be32 saddr;
	__be32 daddr;
};

static inline struct iphdr *ip_hdr(const struct sk_buff *skb)
{
	return (struct iphdr *)skb_network_header(skb);
}

#endif

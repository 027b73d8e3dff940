/* Shadow of <linux/udp.h>. */
#ifndef _HK_LINUX_UDP_H
#define _HK_LINUX_UDP_H

#include <linux/types.h>
#include <linux/skbuff.h>

struct udphdr {
	__be16 source;
	__be16 dest;
	__be16 len;
	__u16 check;
};

static inline struct udphdr *udp_hdr(const struct sk_buff *skb)
{
	/* Valid only once transport_header has been set past the IP header, including its options. */
	return (struct udphdr *)skb_transport_header(skb);
}

#endif

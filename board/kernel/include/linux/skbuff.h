/* Shadow of <linux/skbuff.h>: a received frame as the receive hook sees it. The frame lies
 * whole from head; data and the header offsets are set as the board's driver sets them. */
#ifndef _HK_LINUX_SKBUFF_H
#define _HK_LINUX_SKBUFF_H

#include <linux/types.h>
#include <linux/netdevice.h>

struct sk_buff {
	struct net_device *dev;
	unsigned char *head;
	unsigned char *data;	/* network header, after eth_type_trans */
	unsigned int len;	/* bytes from data */
	__be16 protocol;
	u16 mac_header;		/* offsets from head */
	u16 network_header;
	u16 transport_header;
};

static inline unsigned char *skb_mac_header(const struct sk_buff *skb)
{
	return skb->head + skb->mac_header;
}

static inline unsigned char *skb_network_header(const struct sk_buff *skb)
{
	return skb->head + skb->network_header;
}

static inline unsigned char *skb_transport_header(const struct sk_buff *skb)
{
	return skb->head + skb->transport_header;
}

#endif

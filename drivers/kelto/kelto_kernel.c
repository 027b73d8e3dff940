// SPDX-License-Identifier: GPL-2.0
/*
 * What only the board's kernel exports, built on a current kernel's own
 * exports: the receive hook (a receive handler on eth0 and on the TDM VLAN's
 * device that hands every frame to zem_sttmac_rx), the UDP send with a TOS
 * byte (a frame built here and sent with netpoll_send_skb) and the MDIO bus
 * lookup by name. The board's kernel has all three itself; there this file
 * is empty.
 */
#include "kelto_internal.h"

#ifndef KELTO_BOARD_KERNEL

#include <linux/netdevice.h>
#include <linux/etherdevice.h>
#include <linux/skbuff.h>
#include <linux/ip.h>
#include <linux/udp.h>
#include <linux/phy.h>
#include <linux/rtnetlink.h>
#include <net/ip.h>
#include <net/net_namespace.h>

#define KELTO_RX_DEV	"eth0"

int (*zem_sttmac_rx)(struct sk_buff *skb);

/*
 * The devices that carry the handler, each held with a reference: eth0, and
 * the TDM VLAN's device, whose frames the kernel hands to that device past
 * eth0's handler.
 */
static struct net_device *kelto_rx_eth;
static struct net_device *kelto_rx_vlan_dev;
static int kelto_rx_vlan_held;		/* the VLAN of kelto_rx_vlan_dev */
static int kelto_rx_vlan;		/* the TDM VLAN in use, 0 for none */
static bool kelto_rx_attached;

static rx_handler_result_t kelto_rx_handler(struct sk_buff **pskb)
{
	int (*hook)(struct sk_buff *skb) = READ_ONCE(zem_sttmac_rx);
	struct sk_buff *skb;

	if (!hook)
		return RX_HANDLER_PASS;
	skb = skb_share_check(*pskb, GFP_ATOMIC);
	if (!skb)
		return RX_HANDLER_CONSUMED;
	*pskb = skb;
	/* the hook reads the frame as one block from its MAC header */
	if (skb_linearize(skb))
		return RX_HANDLER_PASS;
	if (hook(skb) != 1)
		return RX_HANDLER_PASS;
	/* the hook never frees a frame: a consumed one ends here */
	consume_skb(skb);
	return RX_HANDLER_CONSUMED;
}

static struct net_device *kelto_rx_dev_hold(const char *name)
{
	struct net_device *dev = dev_get_by_name(&init_net, name);
	int err;

	if (!dev) {
		printk(KERN_WARNING "Kelto: %s receive handler - Failed (no device)\n", name);
		return NULL;
	}
	rtnl_lock();
	err = netdev_rx_handler_register(dev, kelto_rx_handler, NULL);
	rtnl_unlock();
	if (err) {
		printk(KERN_WARNING "Kelto: %s receive handler - Failed (%d)\n", name, err);
		dev_put(dev);
		return NULL;
	}
	return dev;
}

static void kelto_rx_dev_release(struct net_device **held)
{
	struct net_device *dev = *held;

	if (!dev)
		return;
	*held = NULL;
	rtnl_lock();
	/* waits until no frame is inside the handler */
	netdev_rx_handler_unregister(dev);
	rtnl_unlock();
	dev_put(dev);
}

static void kelto_rx_vlan_dev_attach(void)
{
	char name[IFNAMSIZ];

	if (kelto_rx_vlan_dev && kelto_rx_vlan_held == kelto_rx_vlan)
		return;
	kelto_rx_dev_release(&kelto_rx_vlan_dev);
	if (!kelto_rx_vlan)
		return;
	snprintf(name, sizeof(name), "%s.%d", KELTO_RX_DEV, kelto_rx_vlan);
	kelto_rx_vlan_dev = kelto_rx_dev_hold(name);
	kelto_rx_vlan_held = kelto_rx_vlan;
}

void kelto_rx_handler_attach(void)
{
	if (kelto_rx_attached)
		return;
	kelto_rx_attached = true;
	kelto_rx_eth = kelto_rx_dev_hold(KELTO_RX_DEV);
	kelto_rx_vlan_dev_attach();
}

void kelto_rx_handler_detach(void)
{
	kelto_rx_attached = false;
	kelto_rx_dev_release(&kelto_rx_vlan_dev);
	kelto_rx_dev_release(&kelto_rx_eth);
}

void kelto_rx_handler_vlan(int vlan)
{
	kelto_rx_vlan = vlan;
	if (kelto_rx_attached)
		kelto_rx_vlan_dev_attach();
}

void netpoll_send_udp_DSCP(struct netpoll *np, const char *msg, int len, u8 tos)
{
	struct net_device *dev = np->dev;
	int udp_len = len + sizeof(struct udphdr);
	int ip_len = udp_len + sizeof(struct iphdr);
	int headroom, tailroom;
	struct sk_buff *skb;
	struct udphdr *udph;
	struct iphdr *iph;
	struct ethhdr *eth;

	if (!dev || len < 0 || ip_len > 0xFFFF)
		return;
	headroom = LL_RESERVED_SPACE(dev) + sizeof(struct iphdr) + sizeof(struct udphdr);
	tailroom = dev->needed_tailroom;
	skb = alloc_skb(headroom + len + tailroom, GFP_ATOMIC);
	if (!skb)
		return;
	skb_reserve(skb, headroom);
	skb_put_data(skb, msg, len);

	udph = skb_push(skb, sizeof(*udph));
	skb_reset_transport_header(skb);
	udph->source = htons(np->local_port);
	udph->dest = htons(np->remote_port);
	udph->len = htons(udp_len);
	udph->check = 0;	/* the channels' datagrams carry no checksum */

	iph = skb_push(skb, sizeof(*iph));
	skb_reset_network_header(skb);
	iph->version = 4;
	iph->ihl = 5;
	iph->tos = tos;
	iph->tot_len = htons(ip_len);
	iph->id = 0;		/* never fragmented: no identification needed */
	iph->frag_off = htons(IP_DF);
	iph->ttl = 64;
	iph->protocol = IPPROTO_UDP;
	iph->saddr = np->local_ip.ip;
	iph->daddr = np->remote_ip.ip;
	iph->check = 0;
	iph->check = ip_fast_csum((unsigned char *)iph, iph->ihl);

	eth = skb_push(skb, ETH_HLEN);
	skb_reset_mac_header(skb);
	skb->protocol = htons(ETH_P_IP);
	eth->h_proto = skb->protocol;
	ether_addr_copy(eth->h_source, dev->dev_addr);
	ether_addr_copy(eth->h_dest, np->remote_mac);
	skb->dev = dev;

	netpoll_send_skb(np, skb);
}

struct mii_bus *mdiobus_find_by_name(const char *name)
{
	return mdio_find_bus(name);
}

void kelto_mdio_bus_put(struct mii_bus *bus)
{
	if (bus)
		put_device(&bus->dev);
}

#endif /* KELTO_BOARD_KERNEL */

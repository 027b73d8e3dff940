// SPDX-License-Identifier: GPL-2.0
/*
 * The board's wire in the test kernel: the frames of the FPGA's Ethernet
 * generator leave on the network device kelto uses (eth0, the vector device
 * the init renames), as the board's own MAC puts them on the switch. What
 * reaches that device goes to kelto's receive hook the kernel's own way.
 *
 * The generator runs under the board lock in the frame clock's hard
 * interrupt, where no frame may be handed to a device: its frames wait in a
 * queue for the wire's tasklet, in the order sent.
 *
 * With loop set the wire is a plug that returns every frame: the board
 * itself has the device eth0, and what goes out on it comes back in, so that
 * one kernel carries its E1 through its own receive hook. With loss set, one
 * in that many of the generator's frames is lost on the way.
 *
 * debugfs "kelto_board/wire": frames queued, sent, dropped and lost.
 */
#include <linux/atomic.h>
#include <linux/debugfs.h>
#include <linux/etherdevice.h>
#include <linux/if_ether.h>
#include <linux/interrupt.h>
#include <linux/netdevice.h>
#include <linux/seq_file.h>
#include <linux/skbuff.h>
#include <net/net_namespace.h>

#include "board_wire.h"

#define WIRE_DEV "eth0"
#define WIRE_QUEUE_MAX 1024	/* frames; more than a second of one channel */

static struct sk_buff_head wire_queue;
static struct tasklet_struct wire_tasklet;
static atomic64_t wire_queued, wire_sent, wire_dropped, wire_lost;
static unsigned int wire_loss;
static u64 wire_frames;		/* of the generator; under the board lock */

/* The plug: frames sent on the board's eth0 come back in through a tasklet,
 * never from inside the sender (netpoll sends with interrupts off). */
static struct net_device *loop_dev;
static struct sk_buff_head loop_queue;
static struct tasklet_struct loop_tasklet;

static netdev_tx_t loop_xmit(struct sk_buff *skb, struct net_device *dev)
{
	skb_orphan(skb);
	if (skb_queue_len(&loop_queue) >= WIRE_QUEUE_MAX) {
		dev->stats.tx_dropped++;
		dev_kfree_skb_any(skb);
		return NETDEV_TX_OK;
	}
	dev->stats.tx_packets++;
	dev->stats.tx_bytes += skb->len;
	skb_queue_tail(&loop_queue, skb);
	tasklet_schedule(&loop_tasklet);
	return NETDEV_TX_OK;
}

static void loop_rx(struct tasklet_struct *t)
{
	struct sk_buff *skb;

	while ((skb = skb_dequeue(&loop_queue))) {
		skb->protocol = eth_type_trans(skb, loop_dev);
		loop_dev->stats.rx_packets++;
		loop_dev->stats.rx_bytes += skb->len;
		netif_rx(skb);
	}
}

static const struct net_device_ops loop_ops = {
	.ndo_start_xmit = loop_xmit,
	.ndo_set_mac_address = eth_mac_addr,
	.ndo_validate_addr = eth_validate_addr,
};

static int loop_init(void)
{
	struct net_device *dev = alloc_netdev(0, WIRE_DEV, NET_NAME_USER, ether_setup);
	int rc;

	if (!dev)
		return -ENOMEM;
	dev->netdev_ops = &loop_ops;
	eth_hw_addr_random(dev);
	skb_queue_head_init(&loop_queue);
	tasklet_setup(&loop_tasklet, loop_rx);
	rc = register_netdev(dev);
	if (rc) {
		free_netdev(dev);
		return rc;
	}
	loop_dev = dev;
	return 0;
}

static void wire_xmit(struct tasklet_struct *t)
{
	struct net_device *dev;
	struct sk_buff *skb;

	rcu_read_lock();
	dev = dev_get_by_name_rcu(&init_net, WIRE_DEV);
	while ((skb = skb_dequeue(&wire_queue))) {
		if (!dev || !netif_running(dev)) {
			kfree_skb(skb);
			atomic64_inc(&wire_dropped);
			continue;
		}
		skb->dev = dev;
		skb_reset_mac_header(skb);
		skb_set_network_header(skb, ETH_HLEN);
		skb->protocol = eth_hdr(skb)->h_proto;
		if (dev_queue_xmit(skb) == NET_XMIT_SUCCESS)
			atomic64_inc(&wire_sent);
		else
			atomic64_inc(&wire_dropped);
	}
	rcu_read_unlock();
}

void board_wire_send(const u8 *frame, size_t len)
{
	struct sk_buff *skb;

	if (wire_loss && ++wire_frames % wire_loss == 0) {
		atomic64_inc(&wire_lost);
		return;
	}
	if (len < ETH_HLEN || skb_queue_len(&wire_queue) >= WIRE_QUEUE_MAX ||
	    !(skb = alloc_skb(len + NET_IP_ALIGN, GFP_ATOMIC))) {
		atomic64_inc(&wire_dropped);
		return;
	}
	skb_reserve(skb, NET_IP_ALIGN);
	skb_put_data(skb, frame, len);
	skb_queue_tail(&wire_queue, skb);
	atomic64_inc(&wire_queued);
	tasklet_schedule(&wire_tasklet);
}

static int wire_show(struct seq_file *s, void *unused)
{
	seq_printf(s, "queued %lld sent %lld dropped %lld lost %lld\n", atomic64_read(&wire_queued),
		   atomic64_read(&wire_sent), atomic64_read(&wire_dropped),
		   atomic64_read(&wire_lost));
	return 0;
}
DEFINE_SHOW_ATTRIBUTE(wire);

int board_wire_init(struct dentry *debugfs, bool loop, unsigned int loss)
{
	skb_queue_head_init(&wire_queue);
	tasklet_setup(&wire_tasklet, wire_xmit);
	debugfs_create_file("wire", 0444, debugfs, NULL, &wire_fops);
	wire_loss = loss;
	return loop ? loop_init() : 0;
}

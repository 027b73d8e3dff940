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
 * debugfs "kelto_board/wire": frames queued, sent and dropped.
 */
#include <linux/atomic.h>
#include <linux/debugfs.h>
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
static atomic64_t wire_queued, wire_sent, wire_dropped;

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
	seq_printf(s, "queued %lld sent %lld dropped %lld\n", atomic64_read(&wire_queued),
		   atomic64_read(&wire_sent), atomic64_read(&wire_dropped));
	return 0;
}
DEFINE_SHOW_ATTRIBUTE(wire);

void board_wire_init(struct dentry *debugfs)
{
	skb_queue_head_init(&wire_queue);
	tasklet_setup(&wire_tasklet, wire_xmit);
	debugfs_create_file("wire", 0444, debugfs, NULL, &wire_fops);
}

/* The board's network: kernel UDP sockets, netpoll instances, the Ethernet receive hook,
 * and the frames that leave and reach the board. Each board keeps its own state. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/kernel.h>
#include <linux/errno.h>
#include <linux/in.h>
#include <linux/net.h>
#include <linux/netdevice.h>
#include <linux/netpoll.h>
#include <linux/skbuff.h>
#include <linux/time.h>
#include <linux/ioport.h>
#include <net/sock.h>
#include <net/net_namespace.h>
#include "hk_internal.h"
#include "net_backend.h"

#define HK_NET_DEVS 8
#define HK_NET_SOCKS 64
#define HK_NET_POLLS 64
#define HK_NET_TAKEN 16
#define HK_NET_OPTS 8
#define HK_NET_SENT_KEEP 8192

/* The board kernel's receive hook: its Ethernet driver calls it for every received
 * frame (softirq context, MAC and network headers set); 1 keeps the frame from the
 * network stack. */
int (*zem_sttmac_rx)(struct sk_buff *skb);

struct net init_net;

/* The embedded socket is what callers hold; hk_sock_of gets back from it to this record, so a
   socket passed to these functions must have come from sock_create_kern. */
struct hk_sock {
	struct socket sock;
	int bound;
	u16 port;
	int shut;
	int opt_count;
	/* At most one entry per level and name pair; the first opt_count entries are in use. */
	struct {
		int level, name, value;
	} opts[HK_NET_OPTS];
};

/* Serves in two ways: as a heap node linked by next in the receive queue, and as a plain array
   element in sent, where next is not used. In both cases data is an owned heap copy. */
struct hk_frame {
	u8 *data;
	size_t len;
	struct hk_frame *next;
};

struct hk_net {
	struct net_device devs[HK_NET_DEVS];
	int dev_count;
	/* A null slot is free, and slots may have gaps after a release, so searches go through the
	   whole table. */
	struct hk_sock *socks[HK_NET_SOCKS];
	long socks_created;
	/* Borrowed pointers to the callers' instances; they are never freed here and must stay valid
	   until netpoll_cleanup. */
	struct netpoll *polls[HK_NET_POLLS];
	u16 taken[HK_NET_TAKEN];
	int taken_count;
	hk_net_tx_fn tx;
	void *tx_ctx;
	struct hk_frame *sent;
	size_t sent_count, sent_cap;
	/* rx_tail points at the link to fill next: rx_head when the queue is empty, otherwise the last
	   node's next. This makes appending the same in both cases. */
	struct hk_frame *rx_head, **rx_tail;
	long passed_on;
	struct hk_net *next_all;
};

/* Every board's state, so that a board destroyed without hk_net_release() leaves its
 * state reachable (freed at exit) rather than lost. */
static struct hk_net *hk_net_all;
/* Guards hk_net_all and the next_all links, which are shared by all boards; the rest of a board's
   state is not covered by it. */
static pthread_mutex_t hk_net_all_lock = PTHREAD_MUTEX_INITIALIZER;

/* One pointer per board, swapped with the board like the module's globals. */
static struct hk_net *hk_net_state;

/* Runs before main, so both pointers are registered as per-board globals before a board can be
   entered from there. */
__attribute__((constructor)) static void hk_net_register(void)
{
	hk_board_global(&hk_net_state, sizeof(hk_net_state));
	hk_board_global(&zem_sttmac_rx, sizeof(zem_sttmac_rx));
}

static int hk_net_rx_pump(void *ctx);

/* The current board's network, created on first use. */
static struct hk_net *hk_net(void)
{
	struct hk_board *b = hk_cur();

	if (!hk_net_state) {
		hk_net_state = calloc(1, sizeof(*hk_net_state));
		if (!hk_net_state)
			abort();
		/* The zeroed allocation leaves rx_tail null, and hk_net_inject writes through it on its
		   first append. */
		hk_net_state->rx_tail = &hk_net_state->rx_head;
		pthread_mutex_lock(&hk_net_all_lock);
		hk_net_state->next_all = hk_net_all;
		hk_net_all = hk_net_state;
		pthread_mutex_unlock(&hk_net_all_lock);
		hk_board_set_rx_pump(b, hk_net_rx_pump, b);
	}
	return hk_net_state;
}

/* Runs fn's body on board b; the state pointer of b is the current one meanwhile. */
#define HK_ON_BOARD(b, stmt) do { \
	struct hk_board *__prev = hk_board_enter(b); \
	stmt; \
	hk_board_enter(__prev); \
} while (0)

/* Devices. */

static struct net_device *hk_dev_find(struct hk_net *n, const char *name)
{
	int i;

	for (i = 0; i < n->dev_count; i++)
		if (!strcmp(n->devs[i].name, name))
			return &n->devs[i];
	return NULL;
}

int hk_net_dev_add(struct hk_board *b, const char *name, const uint8_t mac[6])
{
	/* The result is carried out in a variable because a return inside HK_ON_BOARD would skip the
	   switch back to the previous board. */
	int rc = -1;

	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();
		const char *dot = strchr(name, '.');

		if (n->dev_count < HK_NET_DEVS && strlen(name) < IFNAMSIZ && !hk_dev_find(n, name)) {
			struct net_device *d = &n->devs[n->dev_count++];

			strcpy(d->name, name);
			memcpy(d->dev_addr, mac, ETH_ALEN);
			/* The number after the first dot is the tag, cut to 12 bits: "eth0.5" gives 5 and
			   "eth0.4097" gives 1. A name without a dot gives 0, which netpoll sends take as
			   untagged. */
			d->vlan_id = dot ? (u16)(atoi(dot + 1) & 0xFFF) : 0;
			rc = 0;
		}
	});
	return rc;
}

/* Frames that leave the board. */

static void hk_net_transmit(struct hk_net *n, const u8 *frame, size_t len)
{
	struct hk_frame *f;

	/* With a callback set, frames go to it alone and are not kept, so sent_count stands still. The
	   frame belongs to the caller and, for netpoll sends, lies on the stack, so a callback that
	   needs it later must copy it. */
	if (n->tx) {
		n->tx(n->tx_ctx, frame, len);
		return;
	}
	if (n->sent_count == HK_NET_SENT_KEEP) {
		/* keep the newer half */
		size_t half = HK_NET_SENT_KEEP / 2, i;

		for (i = 0; i < half; i++)
			free(n->sent[i].data);
		/* The entries move with their data pointers, so only the older half was freed. Indexes
		   shift: what was frame 4096 is now frame 0, and the count falls from 8192 to 4096. */
		memmove(n->sent, n->sent + half, (n->sent_count - half) * sizeof(*n->sent));
		n->sent_count -= half;
	}
	if (n->sent_count == n->sent_cap) {
		/* Capacity goes 64, 128, 256 and so on, reaching 8192 after seven doublings; the trim
		   above keeps it from growing further. */
		size_t cap = n->sent_cap ? 2 * n->sent_cap : 64;
		struct hk_frame *grown = realloc(n->sent, cap * sizeof(*grown));

		if (!grown)
			abort();
		n->sent = grown;
		n->sent_cap = cap;
	}
	f = &n->sent[n->sent_count++];
	f->data = malloc(len);
	if (!f->data)
		abort();
	memcpy(f->data, frame, len);
	f->len = len;
}

void hk_net_set_tx(struct hk_board *b, hk_net_tx_fn fn, void *ctx)
{
	HK_ON_BOARD(b, {
		hk_net()->tx = fn;
		hk_net()->tx_ctx = ctx;
	});
}

size_t hk_net_sent_count(struct hk_board *b)
{
	size_t count;

	HK_ON_BOARD(b, count = hk_net()->sent_count);
	return count;
}

/* The frame handed out is still owned by the board: the pointer ends with hk_net_sent_clear,
   hk_net_release or a trim in hk_net_transmit. For an index past the end the result is 0 and
   *frame is left untouched. */
size_t hk_net_sent_frame(struct hk_board *b, size_t i, const uint8_t **frame)
{
	size_t len = 0;

	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();

		if (i < n->sent_count) {
			*frame = n->sent[i].data;
			len = n->sent[i].len;
		}
	});
	return len;
}

/* Only the frame copies are freed; the array and its capacity stay for the next sends. */
void hk_net_sent_clear(struct hk_board *b)
{
	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();
		size_t i;

		for (i = 0; i < n->sent_count; i++)
			free(n->sent[i].data);
		n->sent_count = 0;
	});
}

void hk_net_send(struct hk_board *b, const uint8_t *frame, size_t len)
{
	HK_ON_BOARD(b, hk_net_transmit(hk_net(), frame, len));
}

/* Frames that reach the board. */

static int hk_net_receive(struct hk_net *n, const u8 *frame, size_t len)
{
	struct sk_buff skb;
	u16 type;
	int consumed = 0;

	/* A frame without a full MAC header never reaches the hook and is not counted in passed_on. */
	if (len < ETH_HLEN)
		return 0;
	memset(&skb, 0, sizeof(skb));
	/* The hook works on a copy that is freed when it returns, and the sk_buff itself is on the
	   stack, so the hook must not keep pointers to either. */
	skb.head = malloc(len);
	if (!skb.head)
		abort();
	memcpy(skb.head, frame, len);
	skb.dev = n->dev_count ? &n->devs[0] : NULL;
	skb.mac_header = 0;
	skb.network_header = ETH_HLEN;
	type = (u16)(frame[12] << 8 | frame[13]);
	/* The tag takes four more bytes, so the real type sits at bytes 16 and 17 and the network
	   header starts at 18 instead of 14. */
	if (type == ETH_P_8021Q && len >= ETH_HLEN + 4) {
		/* the board's driver hands tagged frames on with the tag behind the MAC header */
		skb.network_header = ETH_HLEN + 4;
		type = (u16)(frame[16] << 8 | frame[17]);
	}
	skb.protocol = htons(type);
	/* Default for frames that are not IPv4 or are too short for an IPv4 header: the transport
	   offset equals the network offset. */
	skb.transport_header = skb.network_header;
	if (type == ETH_P_IP && len >= (size_t)skb.network_header + 20)
		skb.transport_header = skb.network_header + (frame[skb.network_header] & 0x0F) * 4;
	skb.data = skb.head + skb.network_header;
	skb.len = (unsigned int)(len - skb.network_header);

	if (zem_sttmac_rx)
		consumed = zem_sttmac_rx(&skb) == 1;
	if (!consumed)
		n->passed_on++;
	free(skb.head);
	return consumed;
}

/* Handles one queued frame per call and returns 1, or 0 when there is nothing to do. It reads
   hk_net_state directly, so polling does not create a network for a board that has none. */
static int hk_net_rx_pump(void *ctx)
{
	struct hk_net *n = hk_net_state;
	struct hk_frame *f;

	(void)ctx;
	if (!n || !(f = n->rx_head))
		return 0;
	/* The node is unlinked before the hook runs, so a hook that injects a new frame finds a
	   consistent queue. If it was the last node, rx_tail pointed into it and must go back to
	   rx_head before the node is freed. */
	n->rx_head = f->next;
	if (!n->rx_head)
		n->rx_tail = &n->rx_head;
	hk_net_receive(n, f->data, f->len);
	free(f->data);
	free(f);
	return 1;
}

/* Queues a copy for hk_net_rx_pump, so the caller may reuse its buffer at once. A zero length
   still allocates one byte, since malloc(0) may return null and would look like a failure. */
void hk_net_inject(struct hk_board *b, const uint8_t *frame, size_t len)
{
	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();
		struct hk_frame *f = calloc(1, sizeof(*f));

		if (!f || !(f->data = malloc(len ? len : 1)))
			abort();
		memcpy(f->data, frame, len);
		f->len = len;
		*n->rx_tail = f;
		n->rx_tail = &f->next;
	});
}

/* Runs the hook at once, ahead of frames still waiting in the queue, and returns 1 when the hook
   kept the frame. */
int hk_net_deliver(struct hk_board *b, const uint8_t *frame, size_t len)
{
	int consumed;

	HK_ON_BOARD(b, consumed = hk_net_receive(hk_net(), frame, len));
	return consumed;
}

long hk_net_passed_on(struct hk_board *b)
{
	long count;

	HK_ON_BOARD(b, count = hk_net()->passed_on);
	return count;
}

/* Kernel sockets. */

static struct hk_sock *hk_sock_of(struct socket *sock)
{
	return container_of(sock, struct hk_sock, sock);
}

/* A port is busy if it was reserved by hk_net_port_take or belongs to a bound socket. Addresses
   play no part, so two sockets cannot share a port by binding to different ones. */
static int hk_port_in_use(struct hk_net *n, u16 port)
{
	int i;

	for (i = 0; i < n->taken_count; i++)
		if (n->taken[i] == port)
			return 1;
	for (i = 0; i < HK_NET_SOCKS; i++)
		if (n->socks[i] && n->socks[i]->bound && n->socks[i]->port == port)
			return 1;
	return 0;
}

static int hk_udp_bind(struct socket *sock, struct sockaddr *addr, int addrlen)
{
	struct hk_sock *s = hk_sock_of(sock);
	struct sockaddr_in *in = (struct sockaddr_in *)addr;
	u16 port;

	if (addrlen < (int)sizeof(*in) || in->sin_family != AF_INET)
		return -EINVAL;
	if (s->bound)
		return -EINVAL;
	/* Port 0 gets no special treatment here: it is bound as port 0, not replaced by a free one. */
	port = ntohs(in->sin_port);
	if (hk_port_in_use(hk_net(), port))
		return -EADDRINUSE;
	s->bound = 1;
	s->port = port;
	return 0;
}

static int hk_udp_shutdown(struct socket *sock, int how)
{
	(void)how;
	/* Only a mark is set; the port stays in use until sock_release removes the socket from the
	   table. */
	hk_sock_of(sock)->shut = 1;
	return 0;
}

static int hk_sock_store_opt(struct socket *sock, int level, int optname,
			     const char *optval, unsigned int optlen)
{
	struct hk_sock *s = hk_sock_of(sock);
	int value, i;

	if (optlen < sizeof(int) || !optval)
		return -EINVAL;
	memcpy(&value, optval, sizeof(value));
	/* Setting the same option again overwrites its value. Without a match i ends at opt_count, the
	   next free entry, and with all 8 entries used it ends at 8, so a ninth distinct option fails
	   while the stored ones can still change. */
	for (i = 0; i < s->opt_count; i++)
		if (s->opts[i].level == level && s->opts[i].name == optname)
			break;
	if (i == HK_NET_OPTS)
		return -ENOMEM;
	if (i == s->opt_count)
		s->opt_count++;
	s->opts[i].level = level;
	s->opts[i].name = optname;
	s->opts[i].value = value;
	return 0;
}

static int hk_udp_setsockopt(struct socket *sock, int level, int optname,
			     sockptr_t optval, unsigned int optlen)
{
	/* Socket level options are refused here and go through sock_setsockopt, which accepts only
	   that level; both end in the same store. */
	if (level != SOL_IP && level != SOL_UDP)
		return -ENOPROTOOPT;
	return hk_sock_store_opt(sock, level, optname, optval.kernel, optlen);
}

static int hk_udp_release(struct socket *sock)
{
	(void)sock;
	return 0;
}

static const struct proto_ops hk_udp_ops = {
	.family = AF_INET,
	.release = hk_udp_release,
	.bind = hk_udp_bind,
	.shutdown = hk_udp_shutdown,
	.setsockopt = hk_udp_setsockopt,
};

int sock_create_kern(struct net *net, int family, int type, int proto, struct socket **res)
{
	struct hk_net *n = hk_net();
	struct hk_sock *s;
	int i;

	*res = NULL;
	if (family != AF_INET)
		return -EAFNOSUPPORT;
	if (type != SOCK_DGRAM || (proto && proto != IPPROTO_UDP))
		return -EPROTONOSUPPORT;
	/* Stops at the first free slot, or at HK_NET_SOCKS when the table is full. */
	for (i = 0; i < HK_NET_SOCKS && n->socks[i]; i++)
		;
	if (i == HK_NET_SOCKS)
		return -ENFILE;
	s = calloc(1, sizeof(*s));
	if (!s)
		return -ENOMEM;
	s->sock.type = (short)type;
	s->sock.ops = &hk_udp_ops;
	n->socks[i] = s;
	/* A running total that sock_release does not lower, unlike the count from hk_net_sockets_open. */
	n->socks_created++;
	*res = &s->sock;
	return 0;
}

void sock_release(struct socket *sock)
{
	struct hk_net *n = hk_net();
	struct hk_sock *s;
	int i;

	if (!sock)
		return;
	s = hk_sock_of(sock);
	if (sock->ops && sock->ops->release)
		sock->ops->release(sock);
	/* Clearing the slot also frees the port, since hk_port_in_use looks only at sockets in the
	   table; it must happen so that no later search reads the freed record. */
	for (i = 0; i < HK_NET_SOCKS; i++)
		if (n->socks[i] == s)
			n->socks[i] = NULL;
	free(s);
}

int kernel_bind(struct socket *sock, struct sockaddr *addr, int addrlen)
{
	return sock->ops->bind(sock, addr, addrlen);
}

int kernel_sock_shutdown(struct socket *sock, enum sock_shutdown_cmd how)
{
	return sock->ops->shutdown(sock, how);
}

int sock_setsockopt(struct socket *sock, int level, int op, sockptr_t optval,
		    unsigned int optlen)
{
	if (level != SOL_SOCKET)
		return -ENOPROTOOPT;
	return hk_sock_store_opt(sock, level, op, optval.kernel, optlen);
}

int hk_net_sockets_open(struct hk_board *b)
{
	int count = 0;

	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();
		int i;

		for (i = 0; i < HK_NET_SOCKS; i++)
			count += n->socks[i] != NULL;
	});
	return count;
}

/* Finds real sockets only: a port reserved with hk_net_port_take is busy for binding but yields
   NULL here. */
static struct hk_sock *hk_sock_on_port(struct hk_net *n, unsigned port)
{
	int i;

	for (i = 0; i < HK_NET_SOCKS; i++)
		if (n->socks[i] && n->socks[i]->bound && n->socks[i]->port == port)
			return n->socks[i];
	return NULL;
}

long hk_net_sockets_created(struct hk_board *b)
{
	long count = 0;

	HK_ON_BOARD(b, { count = hk_net()->socks_created; });
	return count;
}

int hk_net_port_bound(struct hk_board *b, unsigned port)
{
	int bound;

	HK_ON_BOARD(b, bound = hk_sock_on_port(hk_net(), port) != NULL);
	return bound;
}

/* Returns -1 and leaves *value alone when no socket is bound to the port or the option was never
   set on it. */
int hk_net_port_option(struct hk_board *b, unsigned port, int level, int name, int *value)
{
	int rc = -1;

	HK_ON_BOARD(b, {
		struct hk_sock *s = hk_sock_on_port(hk_net(), port);
		int i;

		for (i = 0; s && i < s->opt_count; i++)
			if (s->opts[i].level == level && s->opts[i].name == name) {
				*value = s->opts[i].value;
				rc = 0;
			}
	});
	return rc;
}

/* Makes later binds to the port fail with -EADDRINUSE; sockets already bound to it are unaffected.
   Reservations past the sixteenth are dropped silently. */
void hk_net_port_take(struct hk_board *b, unsigned port)
{
	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();

		if (n->taken_count < HK_NET_TAKEN)
			n->taken[n->taken_count++] = (u16)port;
	});
}

/* Netpoll. */

int netpoll_setup(struct netpoll *np)
{
	struct hk_net *n = hk_net();
	struct net_device *dev = hk_dev_find(n, np->dev_name);
	int i;

	if (!dev) {
		printk(KERN_ERR "netpoll: %s: %s doesn't exist, aborting\n", np->name, np->dev_name);
		return -ENODEV;
	}
	/* Stops at the first slot that is free or already holds this instance; a full table without it
	   gives -ENOMEM and leaves np->dev unchanged. */
	for (i = 0; i < HK_NET_POLLS && n->polls[i] && n->polls[i] != np; i++)
		;
	if (i == HK_NET_POLLS)
		return -ENOMEM;
	np->dev = dev;
	n->polls[i] = np;
	return 0;
}

void netpoll_cleanup(struct netpoll *np)
{
	struct hk_net *n = hk_net();
	int i;

	for (i = 0; i < HK_NET_POLLS; i++)
		if (n->polls[i] == np)
			n->polls[i] = NULL;
	/* A later send on this instance then takes the null device path, which warns and sends
	   nothing. */
	np->dev = NULL;
}

static void hk_put16(u8 *p, unsigned v)
{
	p[0] = (u8)(v >> 8);
	p[1] = (u8)v;
}

/* The board kernel's send with an IP TOS byte. */
void netpoll_send_udp_DSCP(struct netpoll *np, const char *msg, int len, u8 tos)
{
	struct hk_net *n = hk_net();
	struct net_device *dev = np->dev;
	u8 frame[ETH_HLEN + 4 + 20 + 8 + 1500];
	u8 *ip;
	int l2, i;
	u32 sum = 0;

	if (!dev) {
		/* on the board this dereferences a null device */
		WARN_ON(!dev);
		return;
	}
	/* The payload limit is 1500 less 20 bytes of IP and 8 of UDP header, so 1472 is sent and 1473
	   is dropped without a message. */
	if (len < 0 || len > 1500 - 28)
		return;
	memcpy(frame, np->remote_mac, ETH_ALEN);
	memcpy(frame + 6, dev->dev_addr, ETH_ALEN);
	if (dev->vlan_id) {
		hk_put16(frame + 12, ETH_P_8021Q);
		hk_put16(frame + 14, dev->vlan_id);
		hk_put16(frame + 16, ETH_P_IP);
		l2 = ETH_HLEN + 4;
	} else {
		hk_put16(frame + 12, ETH_P_IP);
		l2 = ETH_HLEN;
	}
	ip = frame + l2;
	/* Also clears the checksum field, which must count as zero while the header is summed below. */
	memset(ip, 0, 20);
	ip[0] = 0x45;
	ip[1] = tos;
	hk_put16(ip + 2, 20 + 8 + len);
	ip[8] = 64;
	ip[9] = IPPROTO_UDP;
	/* The addresses are already in network order and are copied as bytes, whereas the ports are in
	   host order and go through hk_put16. */
	memcpy(ip + 12, &np->local_ip.ip, 4);
	memcpy(ip + 16, &np->remote_ip.ip, 4);
	for (i = 0; i < 20; i += 2)
		sum += (u32)(ip[i] << 8 | ip[i + 1]);
	/* Folds the carries back into 16 bits: 0x2ABCD becomes 0xABCD + 2 = 0xABCF, whose complement
	   0x5430 is stored. */
	while (sum >> 16)
		sum = (sum & 0xFFFF) + (sum >> 16);
	hk_put16(ip + 10, ~sum & 0xFFFF);
	hk_put16(ip + 20, np->local_port);
	hk_put16(ip + 22, np->remote_port);
	hk_put16(ip + 24, 8 + len);
	/* Over IPv4 a zero UDP checksum means that the sender computed none. */
	hk_put16(ip + 26, 0);
	memcpy(ip + 28, msg, len);
	hk_net_transmit(n, frame, l2 + 28 + len);
}

void netpoll_send_udp(struct netpoll *np, const char *msg, int len)
{
	netpoll_send_udp_DSCP(np, msg, len, 0);
}

int hk_net_netpolls(struct hk_board *b)
{
	int count = 0;

	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();
		int i;

		for (i = 0; i < HK_NET_POLLS; i++)
			count += n->polls[i] != NULL;
	});
	return count;
}

/* Reports the first instance with this local port, in host order; setting rc to 0 ends the loop.
   Without a match info is not written. */
int hk_net_netpoll_find(struct hk_board *b, unsigned local_port, struct hk_net_netpoll_info *info)
{
	int rc = -1;

	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net();
		int i;

		for (i = 0; i < HK_NET_POLLS && rc; i++) {
			struct netpoll *np = n->polls[i];

			if (!np || np->local_port != local_port)
				continue;
			memset(info, 0, sizeof(*info));
			snprintf(info->name, sizeof(info->name), "%s", np->name ? np->name : "");
			snprintf(info->dev, sizeof(info->dev), "%s", np->dev_name);
			info->local_ip = np->local_ip.ip;
			info->remote_ip = np->remote_ip.ip;
			info->local_port = np->local_port;
			info->remote_port = np->remote_port;
			rc = 0;
		}
	});
	return rc;
}

/* Time: the board's clock. */

void ktime_get_real_ts64(struct timespec64 *ts)
{
	u64 now = hk_board_time_ns(hk_cur());

	/* Splits the nanosecond count: 1500000000 gives 1 second and 500000000 nanoseconds. */
	ts->tv_sec = (time64_t)(now / NSEC_PER_SEC);
	ts->tv_nsec = (long)(now % NSEC_PER_SEC);
}

static void hk_net_unlist(struct hk_net *n)
{
	struct hk_net **p;

	pthread_mutex_lock(&hk_net_all_lock);
	/* Walks the links rather than the nodes, so removing the head needs no special case. */
	for (p = &hk_net_all; *p; p = &(*p)->next_all)
		if (*p == n) {
			*p = n->next_all;
			break;
		}
	pthread_mutex_unlock(&hk_net_all_lock);
}

/* Reads hk_net_state directly so that releasing a board without a network does not create one.
   Sockets still open are freed here, which ends their callers' pointers, while netpoll instances
   belong to their callers and are left alone. */
void hk_net_release(struct hk_board *b)
{
	HK_ON_BOARD(b, {
		struct hk_net *n = hk_net_state;
		struct hk_frame *f;
		int i;

		if (n) {
			hk_net_sent_clear(b);
			free(n->sent);
			while ((f = n->rx_head)) {
				n->rx_head = f->next;
				free(f->data);
				free(f);
			}
			for (i = 0; i < HK_NET_SOCKS; i++)
				free(n->socks[i]);
			/* Must come before the free, because other boards follow and change this list. */
			hk_net_unlist(n);
			free(n);
			/* With the pointer cleared, a later hk_net() on this board starts a fresh state and
			   sets the pump again. */
			hk_net_state = NULL;
			hk_board_set_rx_pump(b, NULL, NULL);
		}
	});
}

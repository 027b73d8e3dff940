/* Host kernel layer: the board's network. Kernel sockets, netpoll instances and the
 * Ethernet receive hook of a board meet here. Frames that the board sends go to the
 * board's transmit function (captured in memory unless one is set: the simulator sets
 * one that writes them to an interface); frames that reach the board are injected and
 * handed to the receive hook by the board loop, as the board's Ethernet driver would.
 * Plain C, no kernel types, so C++ tests and the simulator include it. */
#ifndef HK_NET_BACKEND_H
#define HK_NET_BACKEND_H

#include <stddef.h>
#include <stdint.h>

#include "hk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Network devices. "eth0.N" is VLAN N on eth0: its frames carry that tag. A board starts
 * with none; netpoll set-up on a missing device fails. */
int hk_net_dev_add(struct hk_board *b, const char *name, const uint8_t mac[6]);

/* Frames that leave the board. Without a transmit function they are kept in memory. */
typedef void (*hk_net_tx_fn)(void *ctx, const uint8_t *frame, size_t len);
void hk_net_set_tx(struct hk_board *b, hk_net_tx_fn fn, void *ctx);
size_t hk_net_sent_count(struct hk_board *b);
/* Length of sent frame i (0 = oldest kept), its bytes in *frame; 0 when there is none. */
size_t hk_net_sent_frame(struct hk_board *b, size_t i, const uint8_t **frame);
void hk_net_sent_clear(struct hk_board *b);
/* A frame that the board's other senders (the FPGA's generator) put on the wire: it
 * leaves like the module's own frames. */
void hk_net_send(struct hk_board *b, const uint8_t *frame, size_t len);

/* Frames that reach the board: queued here, handed to the receive hook by the board loop,
 * one per round. */
void hk_net_inject(struct hk_board *b, const uint8_t *frame, size_t len);
/* Hands one frame to the receive hook at once: 1 when the hook consumed it, 0 when it
 * went on to the network stack (counted). */
int hk_net_deliver(struct hk_board *b, const uint8_t *frame, size_t len);
long hk_net_passed_on(struct hk_board *b);

/* Kernel sockets, seen from outside. */
int hk_net_sockets_open(struct hk_board *b);
/* Sockets created since the board started: a freed socket's memory may hold the next. */
long hk_net_sockets_created(struct hk_board *b);
int hk_net_port_bound(struct hk_board *b, unsigned port);
/* The value of an option set on the socket bound to port: 0, or -1 when none was set. */
int hk_net_port_option(struct hk_board *b, unsigned port, int level, int name, int *value);
/* Another owner holds port: binding it fails. */
void hk_net_port_take(struct hk_board *b, unsigned port);

/* Netpoll instances set up and not yet cleaned up. */
struct hk_net_netpoll_info {
	char name[16];
	char dev[16];
	uint32_t local_ip, remote_ip;	/* first octet at the lowest address */
	uint16_t local_port, remote_port;
};
int hk_net_netpolls(struct hk_board *b);
/* The instance with that local port: 0, or -1 when there is none. */
int hk_net_netpoll_find(struct hk_board *b, unsigned local_port, struct hk_net_netpoll_info *info);

/* Frees the board's network state (before hk_board_destroy). */
void hk_net_release(struct hk_board *b);

#ifdef __cplusplus
}
#endif

#endif

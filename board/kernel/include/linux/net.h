/* Shadow of <linux/net.h>: kernel sockets. On the host they live in the board's network
 * backend (board/kernel/net.c): a bound socket reserves its port there and carries its
 * options, which tests read back through hk_net.h. */
#ifndef _HK_LINUX_NET_H
#define _HK_LINUX_NET_H

#include <linux/types.h>
#include <linux/compiler.h>
#include <linux/socket.h>
#include <linux/sockptr.h>

#define SOCK_STREAM	1
#define SOCK_DGRAM	2

enum sock_shutdown_cmd {
	SHUT_RD,
	SHUT_WR,
	SHUT_RDWR,
};

struct socket;
struct sock;
struct net;

struct proto_ops {
	int family;
	int (*release)(struct socket *sock);
	int (*bind)(struct socket *sock, struct sockaddr *addr, int addrlen);
	int (*shutdown)(struct socket *sock, int how);
	int (*setsockopt)(struct socket *sock, int level, int optname,
			  sockptr_t optval, unsigned int optlen);
};

struct socket {
	short type;
	unsigned long flags;
	struct sock *sk;
	const struct proto_ops *ops;
};

int sock_create_kern(struct net *net, int family, int type, int proto, struct socket **res);
void sock_release(struct socket *sock);
int kernel_bind(struct socket *sock, struct sockaddr *addr, int addrlen);
int kernel_sock_shutdown(struct socket *sock, enum sock_shutdown_cmd how);

#endif

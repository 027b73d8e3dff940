/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The module is written against the current kernel API. This header keeps
 * the older forms of the board's own Linux 3.12 kernel; include it after the
 * kernel's headers.
 */
#ifndef KELTO_COMPAT_H
#define KELTO_COMPAT_H

#include <linux/version.h>
#include <linux/module.h>
#include <linux/uaccess.h>
#include <linux/net.h>
#include <linux/fs.h>
#include <net/sock.h>

/*
 * The board's kernel exports its own receive hook, DSCP send and MDIO bus
 * lookup by name; on any other kernel the module builds them on that kernel's
 * exports (kelto_kernel.c).
 */
#if LINUX_VERSION_CODE < KERNEL_VERSION(3, 13, 0) && !defined(KELTO_BOARD_KERNEL)
#define KELTO_BOARD_KERNEL 1
#endif

#if LINUX_VERSION_CODE < KERNEL_VERSION(5, 0, 0)
/* The access type was ignored by every architecture. */
static inline int kelto_access_ok_typed(const void __user *addr, unsigned long size)
{
	return access_ok(VERIFY_WRITE, addr, size);
}
#undef access_ok
#define access_ok(addr, size) kelto_access_ok_typed((addr), (size))
#endif

#if LINUX_VERSION_CODE < KERNEL_VERSION(3, 17, 0)
#define timespec64 timespec
#define ktime_get_real_ts64 getnstimeofday
#elif LINUX_VERSION_CODE < KERNEL_VERSION(4, 18, 0)
#define ktime_get_real_ts64 getnstimeofday64
#endif

#if LINUX_VERSION_CODE < KERNEL_VERSION(4, 2, 0)
#define sock_create_kern(net, family, type, proto, res) \
	sock_create_kern((family), (type), (proto), (res))
#endif

#if LINUX_VERSION_CODE < KERNEL_VERSION(5, 6, 0)
#define proc_ops file_operations
#define KELTO_PROC_OPS(rd, wr) { .owner = THIS_MODULE, .read = (rd), .write = (wr) }
#else
#define KELTO_PROC_OPS(rd, wr) { .proc_read = (rd), .proc_write = (wr) }
#endif

/* A socket option whose value lies in kernel memory, at either level. */
#if LINUX_VERSION_CODE < KERNEL_VERSION(5, 8, 0)
static inline int kelto_sock_setsockopt(struct socket *sock, int level, int optname,
					void *optval, unsigned int optlen)
{
	return kernel_setsockopt(sock, level, optname, optval, optlen);
}
#else
static inline int kelto_sock_setsockopt(struct socket *sock, int level, int optname,
					void *optval, unsigned int optlen)
{
	if (level == SOL_SOCKET)
		return sock_setsockopt(sock, level, optname, KERNEL_SOCKPTR(optval), optlen);
	return sock->ops->setsockopt(sock, level, optname, KERNEL_SOCKPTR(optval), optlen);
}
#endif

#endif /* KELTO_COMPAT_H */

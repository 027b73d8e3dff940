/* Shadow of <linux/in.h>: IPv4 addresses, ports and byte order. */
#ifndef _HK_LINUX_IN_H
#define _HK_LINUX_IN_H

#include <linux/types.h>
#include <linux/socket.h>

#define IPPROTO_IP	0
#define IPPROTO_UDP	17
#define IP_TOS		1
#define INADDR_ANY	((u32)0x00000000)

struct in_addr {
	__be32 s_addr;
};

struct sockaddr_in {
	sa_family_t sin_family;
	__be16 sin_port;
	struct in_addr sin_addr;
	unsigned char __pad[8];
};

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
/* Network order is big-endian, so a little-endian host swaps the bytes: htons(0x0800) is 0x0008,
   stored in memory as 08 00. */
#define htons(x) ((__be16)__builtin_bswap16((u16)(x)))
#define htonl(x) ((__be32)__builtin_bswap32((u32)(x)))
#else
#define htons(x) ((__be16)(x))
#define htonl(x) ((__be32)(x))
#endif
/* Swapping twice restores the value, so the same macro serves both directions. */
#define ntohs(x) htons(x)
#define ntohl(x) htonl(x)

#endif

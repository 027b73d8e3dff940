/* Shadow of <linux/socket.h>: what the module's kernel sockets use. Kept apart from the C
 * library's socket headers: a file of the host layer includes one or the other. */
#ifndef _HK_LINUX_SOCKET_H
#define _HK_LINUX_SOCKET_H

#include <linux/types.h>

typedef unsigned short sa_family_t;

struct sockaddr {
	sa_family_t sa_family;
	char sa_data[14];
};

#define AF_INET		2
#define PF_INET		AF_INET

#define SOL_IP		0
#define SOL_SOCKET	1
#define SOL_UDP		17

#define SO_NO_CHECK	11

#endif

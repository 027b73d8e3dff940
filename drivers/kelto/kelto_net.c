// SPDX-License-Identifier: GPL-2.0
/*
 * Kernel sockets and netpoll: one UDP socket per enabled channel (it
 * reserves the channel's port and carries its TOS) and one netpoll instance
 * per enabled channel for the packets that the module sends itself.
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/net.h>
#include <linux/in.h>
#include <linux/netpoll.h>
#include <linux/time.h>
#include <linux/mutex.h>
#include <linux/rcupdate.h>
#include <net/sock.h>
#include <net/net_namespace.h>

#include "kelto_internal.h"

ksocket_t zem_socket[ZEM_CHANNELS_MAX];
zem_netpoll_t zem_netpoll[ZEM_CHANNELS_MAX];
int zem_sockets_valid;
int zem_sockets_blocked;
MYRTP_Descr_t TX_MYRTP_Descr[ZEM_CHANNELS_MAX];
/* Rebuild and cleanup: the requests and the unload, each may sleep in netpoll. */
static DEFINE_MUTEX(zem_netpoll_mutex);

void MYRTP_Init(MYRTP_Descr_t *descr, u8 payload)
{
	struct timespec64 ts;

	ktime_get_real_ts64(&ts);
	descr->Version = KELTO_RTP_VERSION;
	descr->Payload = payload;
	descr->Seq = 0;
	descr->Timestamp = (u32)ts.tv_nsec;
	descr->SSRC = (u32)ts.tv_nsec;
}

int ksetsockopt(ksocket_t sock, int level, int optname, void *optval,
		unsigned int optlen)
{
	if (!sock)
		return -1;
	return kelto_sock_setsockopt(sock, level, optname, optval, optlen);
}

int kclose(ksocket_t sock)
{
	if (!sock)
		return -1;
	if (sock->ops && sock->ops->shutdown)
		sock->ops->shutdown(sock, SHUT_RDWR);
	sock_release(sock);
	return 0;
}

int zem_ip_is_local_loop(u32 ip)
{
	const u8 *b = (const u8 *)&ip;

	return b[0] == 127 && b[1] == 0 && b[2] == 0 && b[3] == 1;
}

u32 zem_local_ip(void)
{
	const ZEM_Config_Common_Struct_t *c = &ZEM_Config.Common;

	if (c->VLAN_Enable && c->TDM_VLAN_ID && c->TDM_VLAN_IP && c->TDM_VLAN_IP_Force)
		return (u32)c->TDM_VLAN_IP;
	return (u32)c->Device_IP;
}

static void zem_netpoll_drop(int ch)
{
	struct netpoll *np = zem_netpoll[ch].np;

	if (!np)
		return;
	/* senders test the pointer: take it away, then wait for those that took it */
	WRITE_ONCE(zem_netpoll[ch].np, NULL);
	synchronize_rcu();
	netpoll_cleanup(np);
}

static int zem_netpoll_stale(int ch)
{
	const ZEM_Config_Channel_Struct_t *now = &ZEM_Config.Channels[ch];
	const ZEM_Config_Channel_Struct_t *was = &ZEM_Config_Prev.Channels[ch];

	return !now->Enable ||
	       ZEM_Config.Common.Device_IP != ZEM_Config_Prev.Common.Device_IP ||
	       now->Local_Port != was->Local_Port ||
	       now->Remote_IP != was->Remote_IP ||
	       now->Remote_Port != was->Remote_Port;
}

static void zem_netpoll_open(int ch, int vlan)
{
	const ZEM_Config_Channel_Struct_t *cfg = &ZEM_Config.Channels[ch];
	zem_netpoll_t *z = &zem_netpoll[ch];
	struct netpoll *np = &z->netpoll;

	memset(np, 0, sizeof(*np));
	snprintf(z->name, sizeof(z->name), "LRNG%02d", ch);
	np->name = z->name;
	if (vlan)
		snprintf(np->dev_name, sizeof(np->dev_name), "eth0.%d", vlan);
	else
		snprintf(np->dev_name, sizeof(np->dev_name), "eth0");
	/* the configuration holds addresses as they go on the wire */
	np->local_ip.ip = (__force __be32)zem_local_ip();
	np->remote_ip.ip = (__force __be32)(u32)cfg->Remote_IP;
	np->local_port = (u16)cfg->Local_Port;
	np->remote_port = (u16)cfg->Remote_Port;
	memset(np->remote_mac, 0xFF, ETH_ALEN);
	/*
	 * An instance whose set-up failed has no device, and a send through it
	 * would dereference that: keep only instances that are set up. The
	 * next rebuild tries again.
	 */
	if (netpoll_setup(np) == 0)
		WRITE_ONCE(z->np, np);
}

/* A channel without a socket: no port, no link, a ring that restarts from DF. */
static void zem_channel_closed_state(int ch)
{
	ZEM_State_Channel_Struct_t *st = &ZEM_State.Channels[ch];

	st->Local_Port = 0;
	st->Remote_IP = 0;
	st->Remote_Port = 0;
	SI_Corr_Saved[ch] = DF;
	E1_To_Altera[ch].Link = 0;
}

static void zem_socket_open(int ch)
{
	const ZEM_Config_Channel_Struct_t *cfg = &ZEM_Config.Channels[ch];
	ZEM_State_Channel_Struct_t *st = &ZEM_State.Channels[ch];
	struct sockaddr_in addr;
	ksocket_t sock = NULL;
	int one = 1, tos;

	if (sock_create_kern(&init_net, PF_INET, SOCK_DGRAM, IPPROTO_UDP, &sock) < 0 || !sock)
		return;
	zem_socket[ch] = sock;

	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_ANY);
	addr.sin_port = htons((u16)cfg->Local_Port);
	if (kernel_bind(sock, (struct sockaddr *)&addr, sizeof(addr)) == 0)
		st->Local_Port = cfg->Local_Port;
	else
		st->Local_Port = 0;
	st->Remote_IP = 0;
	st->Remote_Port = 0;
	zem_sockets_valid = 1;

	ksetsockopt(sock, SOL_SOCKET, SO_NO_CHECK, &one, sizeof(one));
	tos = (DSCP & 0x3F) << 2;
	ksetsockopt(sock, SOL_IP, IP_TOS, &tos, sizeof(tos));
	MYRTP_Init(&TX_MYRTP_Descr[ch], E1_Channel_Intervals[ch] == KELTO_INTERVALS_FULL ?
		   E1_RTP_PT_FULL_SD : E1_RTP_PT_PARTIAL_SD);
}

int zem_sockets_init(void)
{
	const ZEM_Config_Common_Struct_t *c = &ZEM_Config.Common;
	int vlan = c->VLAN_Enable && c->TDM_VLAN_ID ? c->TDM_VLAN_ID : 0;
	int ch;

	mutex_lock(&zem_netpoll_mutex);
	kelto_rx_handler_vlan(vlan);

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		if (zem_netpoll[ch].np && zem_netpoll_stale(ch))
			zem_netpoll_drop(ch);

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		if (ZEM_Config.Channels[ch].Enable && !zem_netpoll[ch].np)
			zem_netpoll_open(ch, vlan);

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		ksocket_t sock = zem_socket[ch];

		if (!sock)
			continue;
		if (ZEM_Config.Channels[ch].Enable &&
		    ZEM_Config.Channels[ch].Local_Port == ZEM_Config_Prev.Channels[ch].Local_Port)
			continue;
		zem_socket[ch] = NULL;
		kclose(sock);
		zem_channel_closed_state(ch);
	}

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		const ZEM_Config_Channel_Struct_t *cfg = &ZEM_Config.Channels[ch];
		ZEM_State_Channel_Struct_t *st = &ZEM_State.Channels[ch];

		if (!zem_socket[ch] && cfg->Enable)
			zem_socket_open(ch);
		st->Enable = cfg->Enable;
		st->E1_Buf_Size = cfg->E1_Buf_Size;
		if (!zem_socket[ch]) {
			st->Local_Port = 0;
			st->Link_Status = 0;
			SI_Corr_Saved[ch] = DF;
			E1_To_Altera[ch].Link = 0;
		}
	}

	memcpy(&ZEM_Config_Prev, &ZEM_Config, sizeof(ZEM_Config_Prev));
	mutex_unlock(&zem_netpoll_mutex);
	return -1;
}

void zem_sockets_close(void)
{
	int ch;

	mutex_lock(&zem_netpoll_mutex);
	zem_sockets_valid = 0;
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		ksocket_t sock = zem_socket[ch];

		zem_socket[ch] = NULL;
		if (sock)
			kclose(sock);
		zem_netpoll_drop(ch);
	}
	mutex_unlock(&zem_netpoll_mutex);
}

void zem_sockets_tos_set(int dscp)
{
	int tos = (dscp << 2) & 0xFF;
	int ch;

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		if (zem_socket[ch] && ZEM_Config.Channels[ch].Enable)
			ksetsockopt(zem_socket[ch], SOL_IP, IP_TOS, &tos, sizeof(tos));
}

int zem_netpoll_send(int ch, const void *payload, int len)
{
	static const u8 unknown[ETH_ALEN] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
	struct netpoll *np;

	if ((unsigned int)ch >= ZEM_CHANNELS_MAX)
		return 0;
	/* the cleanup waits for this section before the instance goes */
	rcu_read_lock();
	np = READ_ONCE(zem_netpoll[ch].np);
	if (!np || !memcmp(Channel_Remote_MAC[ch], unknown, ETH_ALEN) ||
	    zem_ip_is_local_loop((u32)ZEM_Config.Channels[ch].Remote_IP)) {
		rcu_read_unlock();
		return 0;
	}
	memcpy(np->remote_mac, Channel_Remote_MAC[ch], ETH_ALEN);
	np->local_ip.ip = (__force __be32)zem_local_ip();
	netpoll_send_udp_DSCP(np, payload, len, (u8)(DSCP << 2));
	rcu_read_unlock();
	return 1;
}

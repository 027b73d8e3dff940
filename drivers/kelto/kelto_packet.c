// SPDX-License-Identifier: GPL-2.0
/*
 * kelto: the TDM packet format, built and taken apart on byte buffers.
 */
#ifdef __KERNEL__
#include <linux/string.h>
#else
#include <string.h>
#endif

#include "kelto_packet.h"

static uint16_t pkt_get_be16(const uint8_t *p)
{
	return (uint16_t)(p[0] << 8 | p[1]);
}

static uint32_t pkt_get_be32(const uint8_t *p)
{
	return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 |
	       (uint32_t)p[2] << 8 | p[3];
}

static void pkt_put_be16(uint8_t *p, uint16_t v)
{
	p[0] = v >> 8;
	p[1] = v & 0xFF;
}

static void pkt_put_be32(uint8_t *p, uint32_t v)
{
	p[0] = v >> 24;
	p[1] = (v >> 16) & 0xFF;
	p[2] = (v >> 8) & 0xFF;
	p[3] = v & 0xFF;
}

static uint32_t pkt_get_le32(const uint8_t *p)
{
	return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 |
	       (uint32_t)p[1] << 8 | p[0];
}

static void pkt_put_le32(uint8_t *p, uint32_t v)
{
	p[0] = v & 0xFF;
	p[1] = (v >> 8) & 0xFF;
	p[2] = (v >> 16) & 0xFF;
	p[3] = v >> 24;
}

void MYRTP_Get(MYRTP_Descr_t *descr, const uint8_t *bytes)
{
	descr->Version = bytes[0];
	descr->Payload = bytes[1];
	descr->Seq = pkt_get_be16(bytes + 2);
	descr->Timestamp = pkt_get_be32(bytes + 4);
	descr->SSRC = pkt_get_be32(bytes + 8);
}

void MYRTP_Set(const MYRTP_Descr_t *descr, uint8_t *bytes)
{
	bytes[0] = descr->Version;
	bytes[1] = descr->Payload;
	pkt_put_be16(bytes + 2, descr->Seq);
	pkt_put_be32(bytes + 4, descr->Timestamp);
	pkt_put_be32(bytes + 8, descr->SSRC);
}

void MYRTP_Next(MYRTP_Descr_t *descr, uint32_t n)
{
	descr->Seq = (uint16_t)(descr->Seq + 1);
	descr->Timestamp += n;
}

/* Addresses are kept in memory order, so they are copied, not swapped. */
static void pkt_put_addr(uint8_t *p, uint32_t addr)
{
	memcpy(p, &addr, 4);
}

static uint32_t pkt_get_addr(const uint8_t *p)
{
	uint32_t addr;

	memcpy(&addr, p, 4);
	return addr;
}

static uint16_t ip_header_checksum(const uint8_t *ip, int len)
{
	uint32_t sum = 0;
	int i;

	for (i = 0; i + 1 < len; i += 2)
		sum += pkt_get_be16(ip + i);
	while (sum >> 16)
		sum = (sum & 0xFFFF) + (sum >> 16);
	return (uint16_t)~sum;
}

int kelto_frame_build(uint8_t *buf, int size, const struct kelto_udp_frame *f)
{
	int l2 = KELTO_ETH_HLEN + (f->vlan_id ? KELTO_VLAN_HLEN : 0);
	int total = l2 + KELTO_IP_HLEN + KELTO_UDP_HLEN + f->payload_len;
	uint8_t *ip, *udp;

	if (f->payload_len < 0 || f->payload_len > 0xFFFF - KELTO_IP_HLEN - KELTO_UDP_HLEN ||
	    total > size)
		return -1;

	memcpy(buf, f->dst_mac, KELTO_ETH_ALEN);
	memcpy(buf + 6, f->src_mac, KELTO_ETH_ALEN);
	if (f->vlan_id) {
		pkt_put_be16(buf + 12, KELTO_ETH_P_8021Q);
		pkt_put_be16(buf + 14, (uint16_t)((f->vlan_prio & 7) << 13 | (f->vlan_id & 0xFFF)));
		pkt_put_be16(buf + 16, KELTO_ETH_P_IP);
	} else {
		pkt_put_be16(buf + 12, KELTO_ETH_P_IP);
	}

	ip = buf + l2;
	ip[0] = 0x45;
	ip[1] = f->tos;
	pkt_put_be16(ip + 2, (uint16_t)(KELTO_IP_HLEN + KELTO_UDP_HLEN + f->payload_len));
	pkt_put_be16(ip + 4, 0);		/* identification */
	pkt_put_be16(ip + 6, 0);		/* flags, fragment offset */
	ip[8] = 64;			/* TTL */
	ip[9] = KELTO_IPPROTO_UDP;
	pkt_put_be16(ip + 10, 0);
	pkt_put_addr(ip + 12, f->src_ip);
	pkt_put_addr(ip + 16, f->dst_ip);
	pkt_put_be16(ip + 10, ip_header_checksum(ip, KELTO_IP_HLEN));

	udp = ip + KELTO_IP_HLEN;
	pkt_put_be16(udp, f->src_port);
	pkt_put_be16(udp + 2, f->dst_port);
	pkt_put_be16(udp + 4, (uint16_t)(KELTO_UDP_HLEN + f->payload_len));
	pkt_put_be16(udp + 6, 0);		/* the sockets send without checksum */
	if (f->payload_len)
		memcpy(udp + KELTO_UDP_HLEN, f->payload, f->payload_len);
	return total;
}

int kelto_frame_parse(const uint8_t *frame, int len, struct kelto_udp_frame *f)
{
	int l2 = KELTO_ETH_HLEN, ihl, ip_len, udp_len;
	const uint8_t *ip, *udp;
	uint16_t type;

	if (len < KELTO_ETH_HLEN)
		return -1;
	memset(f, 0, sizeof(*f));
	memcpy(f->dst_mac, frame, KELTO_ETH_ALEN);
	memcpy(f->src_mac, frame + 6, KELTO_ETH_ALEN);
	type = pkt_get_be16(frame + 12);
	if (type == KELTO_ETH_P_8021Q) {
		uint16_t tci;

		if (len < KELTO_ETH_HLEN + KELTO_VLAN_HLEN)
			return -1;
		tci = pkt_get_be16(frame + 14);
		f->vlan_id = tci & 0xFFF;
		f->vlan_prio = tci >> 13;
		type = pkt_get_be16(frame + 16);
		l2 += KELTO_VLAN_HLEN;
	}
	if (type != KELTO_ETH_P_IP || len < l2 + KELTO_IP_HLEN)
		return -1;

	ip = frame + l2;
	ihl = (ip[0] & 0x0F) * 4;
	ip_len = pkt_get_be16(ip + 2);
	if ((ip[0] >> 4) != 4 || ihl < KELTO_IP_HLEN || ip[9] != KELTO_IPPROTO_UDP ||
	    ip_len < ihl + KELTO_UDP_HLEN || l2 + ip_len > len)
		return -1;
	f->tos = ip[1];
	f->src_ip = pkt_get_addr(ip + 12);
	f->dst_ip = pkt_get_addr(ip + 16);

	udp = ip + ihl;
	udp_len = pkt_get_be16(udp + 4);
	if (udp_len < KELTO_UDP_HLEN || udp_len > ip_len - ihl)
		return -1;
	f->src_port = pkt_get_be16(udp);
	f->dst_port = pkt_get_be16(udp + 2);
	f->payload = udp + KELTO_UDP_HLEN;
	f->payload_len = udp_len - KELTO_UDP_HLEN;
	return 0;
}

void kelto_service_data_put(uint8_t *bytes, const E1_Service_Data_t *sd)
{
	bytes[0] = sd->Master;
	bytes[1] = sd->LOS;
	bytes[2] = sd->AIS;
	bytes[3] = sd->Loopback_Mode;
	pkt_put_le32(bytes + 4, (uint32_t)sd->SI);
	pkt_put_le32(bytes + 8, (uint32_t)sd->SI_Shift);
	pkt_put_le32(bytes + 12, (uint32_t)sd->SI_Corr);
	pkt_put_le32(bytes + 16, sd->SI_Summ);
}

void kelto_service_data_get(const uint8_t *bytes, E1_Service_Data_t *sd)
{
	sd->Master = bytes[0];
	sd->LOS = bytes[1];
	sd->AIS = bytes[2];
	sd->Loopback_Mode = bytes[3];
	sd->SI = (int32_t)pkt_get_le32(bytes + 4);
	sd->SI_Shift = (int32_t)pkt_get_le32(bytes + 8);
	sd->SI_Corr = (int32_t)pkt_get_le32(bytes + 12);
	sd->SI_Summ = pkt_get_le32(bytes + 16);
}

int kelto_partial_block_build(uint8_t *buf, int size, uint32_t mask,
			      const uint8_t *e1, int frames)
{
	int carried = 0, n = KELTO_PARTIAL_HLEN, f, t;

	for (t = 0; t < KELTO_E1_FRAME_OCTETS; t++)
		carried += (mask >> t) & 1;
	if (frames < 0 || KELTO_PARTIAL_HLEN + carried * frames > size)
		return -1;

	pkt_put_le32(buf, mask);
	buf[4] = 0;
	buf[5] = 0;
	for (f = 0; f < frames; f++)
		for (t = 0; t < KELTO_E1_FRAME_OCTETS; t++)
			if ((mask >> t) & 1)
				buf[n++] = e1[f * KELTO_E1_FRAME_OCTETS + t];
	return n;
}

int kelto_partial_block_parse(const uint8_t *buf, int len,
			      struct kelto_partial_block *b)
{
	if (len < KELTO_PARTIAL_HLEN)
		return -1;
	b->mask = pkt_get_le32(buf);
	b->first = buf[4] & 0x1F;
	b->end = buf[5] & 0x1F;
	b->octets = buf + KELTO_PARTIAL_HLEN;
	b->count = len - KELTO_PARTIAL_HLEN;
	return 0;
}

int kelto_tdm_payload_build(uint8_t *buf, int size, const MYRTP_Descr_t *rtp,
			    const E1_Service_Data_t *sd,
			    const uint8_t *data, int data_len)
{
	int n = KELTO_RTP_HLEN;

	if (rtp->Payload == E1_RTP_PT_SI && data_len != KELTO_SI_OCTETS)
		return -1;
	if (kelto_payload_has_service_data(rtp->Payload))
		n += KELTO_SERVICE_DATA_LEN;
	if (data_len < 0 || n + data_len > size)
		return -1;

	MYRTP_Set(rtp, buf);
	if (kelto_payload_has_service_data(rtp->Payload))
		kelto_service_data_put(buf + KELTO_RTP_HLEN, sd);
	if (data_len)
		memcpy(buf + n, data, data_len);
	return n + data_len;
}

int kelto_tdm_payload_parse(const uint8_t *buf, int len,
			    struct kelto_tdm_payload *p)
{
	int n = KELTO_RTP_HLEN;

	if (len <= KELTO_RETRANSMIT_REQUEST_MAX)
		return -1;
	memset(p, 0, sizeof(*p));
	MYRTP_Get(&p->rtp, buf);
	p->has_service_data = kelto_payload_has_service_data(p->rtp.Payload);
	if (p->has_service_data) {
		kelto_service_data_get(buf + KELTO_RTP_HLEN, &p->service_data);
		n += KELTO_SERVICE_DATA_LEN;
	}

	switch (p->rtp.Payload) {
	case E1_RTP_PT_FULL_SD:
	case E1_RTP_PT_FULL:
		p->data_len = len - n;
		break;
	case E1_RTP_PT_PARTIAL_SD:
	case E1_RTP_PT_PARTIAL:
		if (len - n < KELTO_PARTIAL_HLEN)
			return -1;
		p->partial = 1;
		p->data_len = len - n;
		break;
	case E1_RTP_PT_SI:
		if (len - n < KELTO_SI_OCTETS)
			return -1;
		p->data_len = KELTO_SI_OCTETS;
		break;
	default:
		/* accepted into the sequence, carries nothing */
		return 0;
	}
	p->data = buf + n;
	return 0;
}

int kelto_retransmit_request_build(uint8_t *buf, uint16_t seq)
{
	buf[0] = seq & 0xFF;
	buf[1] = seq >> 8;
	return KELTO_RETRANSMIT_REQUEST_LEN;
}

int kelto_retransmit_request_parse(const uint8_t *buf, int len, uint16_t *seq)
{
	if (len < KELTO_RETRANSMIT_REQUEST_LEN || len > KELTO_RETRANSMIT_REQUEST_MAX)
		return -1;
	*seq = (uint16_t)(buf[0] | buf[1] << 8);
	return 0;
}

/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The TDM packet format: Ethernet II (optionally one 802.1Q tag), IPv4
 * without options, UDP, a 12-byte RTP version 2 header and the E1 payload;
 * the 2-byte retransmission request. Builders and parsers work on plain
 * byte buffers, so the module, the board's generator model and the tests
 * share one definition of the wire format.
 *
 * RTP fields are big-endian. The service data, the fractional block's
 * timeslot mask and the retransmission request's sequence number travel in
 * the sender's native order, which on this system is little-endian: they
 * are written little-endian explicitly so that the format does not depend
 * on the host.
 */
#ifndef KELTO_PACKET_H
#define KELTO_PACKET_H

#include "kelto.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KELTO_ETH_ALEN			6
#define KELTO_ETH_HLEN			14
#define KELTO_VLAN_HLEN			4
#define KELTO_IP_HLEN			20
#define KELTO_UDP_HLEN			8
#define KELTO_ETH_P_IP			0x0800
#define KELTO_ETH_P_8021Q		0x8100
#define KELTO_IPPROTO_UDP		17

#define KELTO_RTP_HLEN			12
#define KELTO_RTP_VERSION		0x80
#define KELTO_SERVICE_DATA_LEN		20
#define KELTO_PARTIAL_HLEN		6
#define KELTO_SI_OCTETS			384	/* payload type 41: 12 frames of 32 */
#define KELTO_E1_FRAME_OCTETS		32

/* UDP payloads of at most this many bytes are retransmission requests. */
#define KELTO_RETRANSMIT_REQUEST_MAX	32
#define KELTO_RETRANSMIT_REQUEST_LEN	2

#define E1_RTP_PT_FULL_SD		36
#define E1_RTP_PT_FULL			37
#define E1_RTP_PT_PARTIAL_SD		38
#define E1_RTP_PT_PARTIAL		39
#define E1_RTP_PT_SI			41

/* Host form of the RTP header. */
typedef struct MYRTP_Descr_t {
	uint8_t Version;
	uint8_t Payload;
	uint16_t Seq;
	uint32_t Timestamp;
	uint32_t SSRC;
} MYRTP_Descr_t;

void MYRTP_Get(MYRTP_Descr_t *descr, const uint8_t *bytes);
void MYRTP_Set(const MYRTP_Descr_t *descr, uint8_t *bytes);
void MYRTP_Next(MYRTP_Descr_t *descr, uint32_t n);

/*
 * The addressing of one UDP frame. Addresses are as the configuration
 * holds them (first octet at the lowest address); ports in host order.
 */
struct kelto_udp_frame {
	uint8_t dst_mac[KELTO_ETH_ALEN];
	uint8_t src_mac[KELTO_ETH_ALEN];
	uint16_t vlan_id;	/* 0: no tag */
	uint8_t vlan_prio;	/* 802.1p priority, low 3 bits */
	uint8_t tos;		/* DSCP << 2 */
	uint32_t src_ip;
	uint32_t dst_ip;
	uint16_t src_port;
	uint16_t dst_port;
	const uint8_t *payload;
	int payload_len;
};

/*
 * Builds the whole frame into buf (UDP checksum 0, IPv4 header checksum
 * set); returns its length, or -1 when it does not fit in size bytes.
 */
int kelto_frame_build(uint8_t *buf, int size, const struct kelto_udp_frame *f);

/*
 * Parses an IPv4/UDP frame of len bytes; f->payload points into frame.
 * Returns 0, or -1 for anything else or a frame shorter than its headers
 * and UDP length claim.
 */
int kelto_frame_parse(const uint8_t *frame, int len, struct kelto_udp_frame *f);

/* The types whose payload carries the service data after the RTP header. */
static inline int kelto_payload_has_service_data(uint8_t type)
{
	return type == E1_RTP_PT_FULL_SD || type == E1_RTP_PT_PARTIAL_SD ||
	       type == E1_RTP_PT_SI;
}

/* The 20 service-data bytes of the wire from and to the record. */
void kelto_service_data_put(uint8_t *bytes, const E1_Service_Data_t *sd);
void kelto_service_data_get(const uint8_t *bytes, E1_Service_Data_t *sd);

/* A fractional block as it lies in the payload. */
struct kelto_partial_block {
	uint32_t mask;		/* bit n: timeslot n carried */
	uint8_t first;		/* low 5 bits used */
	uint8_t end;		/* timeslot after the block's last, low 5 bits used */
	const uint8_t *octets;	/* one per carried timeslot, wrapping 31 -> 0 */
	int count;
};

/*
 * Builds the block of frames whole E1 frames (32 octets each) under mask:
 * first and end timeslot 0, the carried timeslots of every frame in order.
 * Returns its length, or -1 when it does not fit in size bytes.
 */
int kelto_partial_block_build(uint8_t *buf, int size, uint32_t mask,
			      const uint8_t *e1, int frames);
/* Returns 0, or -1 when len cannot hold the block header. */
int kelto_partial_block_parse(const uint8_t *buf, int len,
			      struct kelto_partial_block *b);

/* A data payload (more than 32 bytes) taken apart. */
struct kelto_tdm_payload {
	MYRTP_Descr_t rtp;
	int has_service_data;
	E1_Service_Data_t service_data;
	int partial;		/* data is a fractional block (types 38, 39) */
	const uint8_t *data;	/* E1 octets or the fractional block */
	int data_len;		/* 0 for payload types that carry nothing */
};

/*
 * Builds a data payload: RTP header, the service data for the types that
 * carry it (36, 38, 41), then data (E1 octets, or a fractional block for
 * 38 and 39). Returns its length, or -1 when it does not fit or when a
 * type-41 payload is not exactly 384 octets.
 */
int kelto_tdm_payload_build(uint8_t *buf, int size, const MYRTP_Descr_t *rtp,
			    const E1_Service_Data_t *sd,
			    const uint8_t *data, int data_len);
/*
 * Returns 0, or -1 for a payload of 32 bytes or less (a retransmission
 * request) or one too short for its type.
 */
int kelto_tdm_payload_parse(const uint8_t *buf, int len,
			    struct kelto_tdm_payload *p);

/* Writes the 2-byte request for seq; returns its length. */
int kelto_retransmit_request_build(uint8_t *buf, uint16_t seq);
/*
 * Returns 0 with the wanted sequence number for a request payload (2 to 32
 * bytes), -1 otherwise.
 */
int kelto_retransmit_request_parse(const uint8_t *buf, int len, uint16_t *seq);

#ifdef __cplusplus
}
#endif

#endif /* KELTO_PACKET_H */

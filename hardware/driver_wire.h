/*
 * The driver device as a socket: when /dev/kelto is a Unix socket (the board
 * simulator's), every file operation on it travels as one frame. The device
 * handle of the programs (hardware/kelto_device.cpp) is one end, the board
 * simulator the other; both include this header and nothing else defines the
 * framing. C and C++.
 *
 * Connection: AF_UNIX, SOCK_SEQPACKET. One connection is one open file of the
 * device; every frame is one message (header, then its payload right after it
 * in the same message). The client sends a request and waits for its reply
 * before it sends the next one, so replies need no tag.
 *
 * Request: struct kelto_wire_request, then `length` payload bytes.
 *   KELTO_WIRE_OPEN   code = the open flags (O_RDWR); no payload. The simulator
 *                     runs the module's open. Sent once, first.
 *   KELTO_WIRE_IOCTL  code = the request code; flags may carry
 *                     KELTO_WIRE_FLAG_NULL_ARG (the caller passed a null
 *                     argument: the module's copies from and to user space
 *                     fail). Otherwise the payload is the caller's argument
 *                     sized by the request table (drivers/kelto/kelto_ioctl.h):
 *                     the table's size for directions IN, OUT and INOUT (OUT
 *                     too, so that bytes the module leaves alone come back as
 *                     they were), none for NONE and for codes the table lacks.
 *   KELTO_WIRE_READ   code = the number of bytes asked for; no payload.
 *   KELTO_WIRE_CLOSE  no payload. The simulator runs the module's release and
 *                     replies; the client then closes the socket. A connection
 *                     that ends without CLOSE is released all the same.
 *
 * Reply: struct kelto_wire_reply, then `length` payload bytes.
 *   result  what the module's operation returned: 0 or a positive value on
 *           success, a negative errno (or the module's own -1) on failure.
 *           The client's call returns -1 with errno = -result for a negative
 *           result, else the result, as the system call on the device would.
 *   IOCTL   payload: for OUT and INOUT requests without a null argument, the
 *           argument bytes after the call (table size), whatever the result;
 *           otherwise none. The client copies them back into the caller's buffer.
 *   READ    payload: the bytes read (result of them).
 *   OPEN, CLOSE: no payload.
 *
 * Integers are in the host's byte order (both ends run on the same machine).
 */
#ifndef KELTO_DRIVER_WIRE_H
#define KELTO_DRIVER_WIRE_H

#include <stdint.h>

enum kelto_wire_op {
	KELTO_WIRE_OPEN = 1,
	KELTO_WIRE_IOCTL = 2,
	KELTO_WIRE_READ = 3,
	KELTO_WIRE_CLOSE = 4,
};

#define KELTO_WIRE_FLAG_NULL_ARG 0x1u

/* Largest payload of a frame: above every request's argument (12544 bytes). */
#define KELTO_WIRE_PAYLOAD_MAX 65536u

struct kelto_wire_request {
	uint32_t op;		/* enum kelto_wire_op */
	uint32_t code;		/* open flags, request code, or bytes to read */
	uint32_t flags;		/* KELTO_WIRE_FLAG_... */
	uint32_t length;	/* payload bytes that follow */
};

struct kelto_wire_reply {
	int32_t result;
	uint32_t length;	/* payload bytes that follow */
};

#ifdef __cplusplus
static_assert(sizeof(struct kelto_wire_request) == 16, "request header is 16 bytes");
static_assert(sizeof(struct kelto_wire_reply) == 8, "reply header is 8 bytes");
#else
_Static_assert(sizeof(struct kelto_wire_request) == 16, "request header is 16 bytes");
_Static_assert(sizeof(struct kelto_wire_reply) == 8, "reply header is 8 bytes");
#endif

#endif /* KELTO_DRIVER_WIRE_H */

/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What every record header of /dev/kelto needs: fixed-width integer types and
 * compile-time layout checks, the same in the kernel, in C and in C++.
 */
#ifndef KELTO_RECORD_TYPES_H
#define KELTO_RECORD_TYPES_H

#ifdef __KERNEL__
#include <linux/types.h>
#include <linux/stddef.h>
#else
#include <stddef.h>
#include <stdint.h>
#endif

#ifdef __cplusplus
#define KELTO_RECORD_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KELTO_RECORD_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* A record's layout is a boundary format: a different size or offset breaks every request. */
#define KELTO_RECORD_SIZE(type, size) \
	KELTO_RECORD_ASSERT(sizeof(type) == (size), "size of " #type)
#define KELTO_RECORD_OFFSET(type, field, offset) \
	KELTO_RECORD_ASSERT(offsetof(type, field) == (offset), "offset of " #type "." #field)

/* E1 channels that every per-channel record array holds. */
#define ZEM_CHANNELS_MAX	32

#endif /* KELTO_RECORD_TYPES_H */

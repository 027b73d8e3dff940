/* Shadow of <linux/types.h> for the host kernel layer. */
#ifndef _HK_LINUX_TYPES_H
#define _HK_LINUX_TYPES_H

#include <stddef.h>
#include <stdint.h>
#include <stdbool.h>
#include <sys/types.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef uint8_t __u8;
typedef uint16_t __u16;
typedef uint32_t __u32;
typedef uint64_t __u64;
typedef int32_t __s32;
typedef uint16_t __be16;
typedef uint32_t __be32;

/* The board is a 32-bit ARM without LPAE: bus and physical addresses are 32 bits. */
typedef u32 dma_addr_t;
typedef u32 phys_addr_t;
typedef u32 resource_size_t;
typedef unsigned short umode_t;
typedef unsigned int gfp_t;

typedef struct {
	int counter;
} atomic_t;

#endif

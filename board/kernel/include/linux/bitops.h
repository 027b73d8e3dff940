/* Shadow of <linux/bitops.h>: atomic bit operations on unsigned long words. */
#ifndef _HK_LINUX_BITOPS_H
#define _HK_LINUX_BITOPS_H

/* Treats an array of longs as one run of bits: the quotient of nr and BITS_PER_LONG picks the
   word, the remainder the bit. With 64-bit longs, bit 70 is bit 6 of word 1. */
#define BITS_PER_LONG (8 * (int)sizeof(long))
#define BIT(nr) (1UL << (nr))

static inline void set_bit(int nr, volatile unsigned long *addr)
{
	__atomic_fetch_or(addr + nr / BITS_PER_LONG, 1UL << (nr % BITS_PER_LONG), __ATOMIC_SEQ_CST);
}

static inline void clear_bit(int nr, volatile unsigned long *addr)
{
	__atomic_fetch_and(addr + nr / BITS_PER_LONG, ~(1UL << (nr % BITS_PER_LONG)), __ATOMIC_SEQ_CST);
}

static inline int test_bit(int nr, const volatile unsigned long *addr)
{
	return (__atomic_load_n(addr + nr / BITS_PER_LONG, __ATOMIC_SEQ_CST) >> (nr % BITS_PER_LONG)) & 1UL;
}

static inline int test_and_set_bit(int nr, volatile unsigned long *addr)
{
	unsigned long mask = 1UL << (nr % BITS_PER_LONG);

	/* The fetch returns the word as it was before the change, so the result is the bit's old
	   value. If several callers race for a clear bit, exactly one gets 0. */
	return (__atomic_fetch_or(addr + nr / BITS_PER_LONG, mask, __ATOMIC_SEQ_CST) & mask) != 0;
}

static inline int test_and_clear_bit(int nr, volatile unsigned long *addr)
{
	unsigned long mask = 1UL << (nr % BITS_PER_LONG);

	return (__atomic_fetch_and(addr + nr / BITS_PER_LONG, ~mask, __ATOMIC_SEQ_CST) & mask) != 0;
}

/* Bit counting and the lowest set bit (undefined for 0, as in the kernel). */
static inline unsigned int hweight32(unsigned int w)
{
	return (unsigned int)__builtin_popcount(w);
}

static inline unsigned long __ffs(unsigned long word)
{
	return (unsigned long)__builtin_ctzl(word);
}

#endif

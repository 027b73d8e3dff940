// SPDX-License-Identifier: GPL-2.0
/*
 * The compiler's helpers that the board models' 128-bit clock arithmetic and
 * bit counts call; the kernel links no libgcc.
 */
#include <linux/bitops.h>
#include <linux/types.h>

// Quotients and remainder all come from udivmod, which uses hardware division for a divisor below
// 2^64 and shift-and-subtract for a larger one; the bit counts go to the kernel's hweight helpers.
unsigned __int128 __udivti3(unsigned __int128 n, unsigned __int128 d);
unsigned __int128 __umodti3(unsigned __int128 n, unsigned __int128 d);
__int128 __divti3(__int128 n, __int128 d);
int __popcountdi2(u64 x);
int __popcountsi2(u32 x);

static unsigned __int128 udivmod(unsigned __int128 n, unsigned __int128 d, unsigned __int128 *rem)
{
	unsigned __int128 q = 0;
	int shift;

	if (d == 0)
		return 0;
	if ((u64)(d >> 64) == 0) {
		/* a 64-bit divisor: two steps of the machine's 128-by-64 division */
		u64 dd = (u64)d, hi = (u64)(n >> 64), lo = (u64)n, qhi, qlo, r;

		qhi = hi / dd;
		r = hi % dd;
		// divq faults when its quotient exceeds 64 bits; r < dd rules that out, so the high word
		// is divided first.
		asm("divq %[d]" : "=a"(qlo), "=d"(r) : [d] "r"(dd), "a"(lo), "d"(r));
		if (rem)
			*rem = r;
		return (unsigned __int128)qhi << 64 | qlo;
	}
	// Aligns the top bits: high words 8 in n and 2 in d give 62 - 60 = 2. The | 1 avoids the
	// undefined clz of 0.
	shift = __builtin_clzll((u64)(d >> 64)) - __builtin_clzll((u64)(n >> 64) | 1);
	if (n < d)
		shift = -1;
	for (; shift >= 0; shift--) {
		if (n >= (d << shift)) {
			n -= d << shift;
			q |= (unsigned __int128)1 << shift;
		}
	}
	if (rem)
		*rem = n;
	return q;
}

unsigned __int128 __udivti3(unsigned __int128 n, unsigned __int128 d)
{
	return udivmod(n, d, NULL);
}

unsigned __int128 __umodti3(unsigned __int128 n, unsigned __int128 d)
{
	// A zero divisor leaves *rem unwritten, so the result is then this 0.
	unsigned __int128 r = 0;

	udivmod(n, d, &r);
	return r;
}

__int128 __divti3(__int128 n, __int128 d)
{
	int negative = (n < 0) != (d < 0);
	// Negating as unsigned keeps the most negative value defined, as 2^127. -7 / 2 becomes 7 / 2 =
	// 3, then -3.
	unsigned __int128 q = udivmod(n < 0 ? -(unsigned __int128)n : (unsigned __int128)n,
				      d < 0 ? -(unsigned __int128)d : (unsigned __int128)d, NULL);

	return negative ? -(__int128)q : (__int128)q;
}

int __popcountdi2(u64 x)
{
	return hweight64(x);
}

int __popcountsi2(u32 x)
{
	return hweight32(x);
}

#include "e1_line.h"

#include <string.h>

#define PRBS15_PERIOD 32767u

/* The whole sequence, so that sources and checkers work an octet at a time:
 * the octet that starts at each bit position, and for each generator state
 * the position of the bit that follows it. */
static uint8_t prbs15_octet_at[PRBS15_PERIOD];
static uint32_t prbs15_next_pos[1u << 15];
/* bits set in each octet: the checker counts errors an octet at a time */
static uint8_t octet_ones[256];
static int prbs15_tables_ready;

static int prbs15_step(uint16_t *reg)
{
	int fb = ((*reg >> 14) ^ (*reg >> 13)) & 1;

	*reg = (uint16_t)(((*reg << 1) | fb) & 0x7FFF);
	return fb ^ 1;
}

static void prbs15_tables(void)
{
	static uint8_t bits[PRBS15_PERIOD];
	uint16_t reg = 0x7FFF;
	uint32_t i, j;

	if (prbs15_tables_ready)
		return;
	for (i = 0; i < PRBS15_PERIOD; i++) {
		bits[i] = (uint8_t)prbs15_step(&reg);
		prbs15_next_pos[reg] = (i + 1) % PRBS15_PERIOD;
	}
	for (i = 0; i < PRBS15_PERIOD; i++) {
		uint8_t v = 0;

		for (j = 0; j < 8; j++)
			v = (uint8_t)((v << 1) | bits[(i + j) % PRBS15_PERIOD]);
		prbs15_octet_at[i] = v;
	}
	for (i = 1; i < 256; i++)
		octet_ones[i] = (uint8_t)(octet_ones[i >> 1] + (i & 1));
	prbs15_tables_ready = 1;
}

void prbs15_init(struct prbs15 *p)
{
	prbs15_tables();
	p->reg = 0x7FFF;
	p->pos = 0;
}

int prbs15_next_bit(struct prbs15 *p)
{
	return prbs15_step(&p->reg);
}

uint8_t prbs15_next_octet(struct prbs15 *p)
{
	uint8_t v = prbs15_octet_at[p->pos];

	/* first bit on the line is the most significant */
	p->pos += 8;
	if (p->pos >= PRBS15_PERIOD)
		p->pos -= PRBS15_PERIOD;
	return v;
}

/* The lock is declared lost at a quarter of the bits of a window in error. */
#define CHECK_SYNC_BITS 32
#define CHECK_WINDOW 256
#define CHECK_WINDOW_LOSS 64

void prbs15_checker_init(struct prbs15_checker *c)
{
	prbs15_tables();
	memset(c, 0, sizeof(*c));
}

static void checker_window(struct prbs15_checker *c, int bits, int errors)
{
	c->bits += (uint64_t)bits;
	c->errors += (uint64_t)errors;
	c->window_bits += bits;
	c->window_errors += errors;
	if (c->window_errors >= CHECK_WINDOW_LOSS) {
		c->losses++;
		c->sync = 0;
		c->octet_mode = 0;
		c->sync_count = 0;
		c->reg = 0;
		return;
	}
	if (c->window_bits >= CHECK_WINDOW) {
		c->window_bits = 0;
		c->window_errors = 0;
	}
}

static void checker_bit(struct prbs15_checker *c, int line_bit)
{
	int p = line_bit ^ 1;
	int predicted = ((c->reg >> 14) ^ (c->reg >> 13)) & 1;

	if (!c->sync) {
		/* an all-zero register predicts the all-ones idle line */
		if (c->reg != 0 && p == predicted)
			c->sync_count++;
		else
			c->sync_count = 0;
		c->reg = (uint16_t)(((c->reg << 1) | p) & 0x7FFF);
		if (c->sync_count >= CHECK_SYNC_BITS) {
			c->sync = 1;
			c->syncs++;
			c->window_bits = 0;
			c->window_errors = 0;
		}
		return;
	}
	c->reg = (uint16_t)(((c->reg << 1) | predicted) & 0x7FFF);
	checker_window(c, 1, p != predicted);
}

/* The lock on the pattern is sought bit by bit, then kept an octet at a time. */
static void checker_octets(struct prbs15_checker *c, const uint8_t *octets, unsigned n)
{
	unsigned k = 0;
	int i;

	while (k < n) {
		if (!c->octet_mode) {
			for (i = 7; i >= 0; i--)
				checker_bit(c, (octets[k] >> i) & 1);
			k++;
			if (c->sync) {
				c->octet_mode = 1;
				c->pos = prbs15_next_pos[c->reg];
			}
			continue;
		}
		for (; k < n && c->octet_mode; k++) {
			int errors = octet_ones[octets[k] ^ prbs15_octet_at[c->pos]];

			c->pos += 8;
			if (c->pos >= PRBS15_PERIOD)
				c->pos -= PRBS15_PERIOD;
			checker_window(c, 8, errors);
		}
	}
}

void prbs15_checker_octet(struct prbs15_checker *c, uint8_t octet)
{
	checker_octets(c, &octet, 1);
}

/*
 * The low 64 bits of a * b / d, rounded down, for 0 < d < 2^63, without a
 * 128-bit type (the board's processor has none): the product in two halves,
 * then long division by as many bits at a time as d leaves free.
 */
static uint64_t mul_div(uint64_t a, uint64_t b, uint64_t d)
{
	uint64_t ll = (a & 0xFFFFFFFFu) * (b & 0xFFFFFFFFu);
	uint64_t lh = (a & 0xFFFFFFFFu) * (b >> 32);
	uint64_t hl = (a >> 32) * (b & 0xFFFFFFFFu);
	uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
	uint64_t lo = (mid << 32) | (ll & 0xFFFFFFFFu);
	uint64_t hi = (a >> 32) * (b >> 32) + (lh >> 32) + (hl >> 32) + (mid >> 32);
	uint64_t rem = hi % d, q = 0;
	int step = __builtin_clzll(d), left = 64;

	while (left > 0) {
		int k = step < left ? step : left;
		uint64_t cur = (rem << k) | (lo >> (64 - k));

		lo <<= k;
		q = (q << k) | (cur / d);
		rem = cur % d;
		left -= k;
	}
	return q;
}

/* One octet at 2048 kbit/s in attoseconds (10^-18 s), a whole number. */
#define E1_LINE_OCTET_AS (1000000000000000000ull / E1_LINE_OCTETS_PER_SECOND)
_Static_assert(E1_LINE_OCTET_AS * E1_LINE_OCTETS_PER_SECOND == 1000000000000000000ull,
	       "the octet time is whole attoseconds");

uint64_t e1_line_octets_at(int64_t ppb, uint64_t t_ns)
{
	return mul_div(t_ns, (uint64_t)(1000000000LL + ppb), E1_LINE_OCTET_AS);
}

void e1_source_init(struct e1_source *s, int64_t ppb, enum e1_source_kind kind)
{
	memset(s, 0, sizeof(*s));
	s->ppb = ppb;
	s->kind = kind;
	s->fixed = 0xFF;
	prbs15_init(&s->prbs);
}

uint64_t e1_source_octets_at(const struct e1_source *s, uint64_t t_ns)
{
	if (t_ns < s->base_ns)
		return s->base_octets;
	return s->base_octets + e1_line_octets_at(s->ppb, t_ns) - e1_line_octets_at(s->ppb, s->base_ns);
}

void e1_source_retune(struct e1_source *s, int64_t ppb, uint64_t t_ns)
{
	s->base_octets = e1_source_octets_at(s, t_ns);
	s->base_ns = t_ns;
	s->ppb = ppb;
}

uint64_t e1_source_ready(const struct e1_source *s, uint64_t t_ns)
{
	uint64_t total = e1_source_octets_at(s, t_ns);

	return total > s->produced ? total - s->produced : 0;
}

unsigned e1_source_take(struct e1_source *s, uint64_t t_ns, uint8_t *out, unsigned n)
{
	uint64_t ready = e1_source_ready(s, t_ns);
	unsigned i;

	if (n > ready)
		n = (unsigned)ready;
	if (s->kind == E1_SOURCE_PRBS15) {
		uint32_t pos = s->prbs.pos;

		for (i = 0; i < n; i++) {
			out[i] = prbs15_octet_at[pos];
			pos += 8;
			if (pos >= PRBS15_PERIOD)
				pos -= PRBS15_PERIOD;
		}
		s->prbs.pos = pos;
	} else {
		memset(out, s->fixed, n);
	}
	s->produced += n;
	return n;
}

void e1_sink_init(struct e1_sink *s, int64_t ppb, int check_prbs)
{
	memset(s, 0, sizeof(*s));
	s->ppb = ppb;
	s->check = check_prbs;
	prbs15_checker_init(&s->checker);
}

/* The sink reads n octets: a run at a time, so that its last frame moves once a run. */
static void sink_emit(struct e1_sink *s, const uint8_t *octets, unsigned n)
{
	const unsigned f = E1_LINE_FRAME_OCTETS;

	if (s->check)
		checker_octets(&s->checker, octets, n);
	if (n >= f) {
		memcpy(s->last_frame, octets + n - f, f);
	} else {
		memmove(s->last_frame, s->last_frame + n, f - n);
		memcpy(s->last_frame + f - n, octets, n);
	}
}

void e1_sink_advance(struct e1_sink *s, uint64_t t_ns)
{
	uint64_t due, want;
	unsigned run;

	if (!s->started)
		return;
	due = e1_line_octets_at(s->ppb, t_ns) - s->start_read;
	while (s->consumed < due) {
		if (s->len == 0) {
			/* buffer dry: the frame just read goes out again */
			uint8_t frame[E1_LINE_FRAME_OCTETS];

			memcpy(frame, s->last_frame, sizeof(frame));
			s->slips_repeat++;
			sink_emit(s, frame, E1_LINE_FRAME_OCTETS);
			s->consumed += E1_LINE_FRAME_OCTETS;
			continue;
		}
		/* as much as is due, up to the buffer's end or its last octet */
		want = due - s->consumed;
		run = E1_SINK_BUF - s->head;
		if (run > s->len)
			run = s->len;
		if (run > want)
			run = (unsigned)want;
		sink_emit(s, s->buf + s->head, run);
		s->head = (s->head + run) % E1_SINK_BUF;
		s->len -= run;
		s->consumed += run;
	}
}

void e1_sink_line(struct e1_sink *s, uint64_t t_ns, const uint8_t *octets, unsigned n)
{
	unsigned i;

	e1_sink_advance(s, t_ns);
	s->received += n;
	if (!s->started) {
		/*
		 * All ones is the alarm signal an idle line carries: the
		 * equipment aligns its buffer to the first signal, not to that.
		 */
		for (i = 0; i < n && octets[i] == 0xFF; i++)
			;
		if (i == n)
			return;
	}
	for (i = 0; i < n; i++) {
		if (s->len == E1_SINK_BUF) {
			/* buffer full: one frame is lost */
			s->head = (s->head + E1_LINE_FRAME_OCTETS) % E1_SINK_BUF;
			s->len -= E1_LINE_FRAME_OCTETS;
			s->slips_drop++;
		}
		s->buf[(s->head + s->len) % E1_SINK_BUF] = octets[i];
		s->len++;
	}
	if (s->started) {
		s->level_sum += s->len;
		s->level_samples++;
	}
	if (!s->started && s->len >= E1_SINK_BUF / 2) {
		/* equipment starts reading from its buffer's centre, whatever the burst added */
		s->head = (s->head + s->len - E1_SINK_BUF / 2) % E1_SINK_BUF;
		s->len = E1_SINK_BUF / 2;
		s->started = 1;
		s->start_read = e1_line_octets_at(s->ppb, t_ns);
		s->consumed = 0;
	}
}

void e1_sink_retune(struct e1_sink *s, int64_t ppb, uint64_t t_ns)
{
	e1_sink_advance(s, t_ns);
	/* what was due by t_ns stays due; from then on at the new rate (modulo 2^64) */
	s->start_read += e1_line_octets_at(ppb, t_ns) - e1_line_octets_at(s->ppb, t_ns);
	s->ppb = ppb;
}

uint64_t e1_sink_slips(const struct e1_sink *s)
{
	return s->slips_repeat + s->slips_drop;
}

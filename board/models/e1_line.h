/* E1 line ends of one channel: the local equipment's source (what it sends
 * into the gateway) and sink (what it receives from the gateway).
 *
 * Each end has its own clock, given as an offset from 2048 kbit/s in parts
 * per billion, and runs in virtual time (nanoseconds).  The source can carry
 * the ITU-T O.151 2^15-1 test pattern and the sink checks it.
 */
#ifndef BOARD_MODELS_E1_LINE_H
#define BOARD_MODELS_E1_LINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define E1_LINE_OCTETS_PER_SECOND 256000u
#define E1_LINE_FRAME_OCTETS 32u

/* ITU-T O.151 2^15-1: x^15 + x^14 + 1, output inverted. */
struct prbs15 {
	uint16_t reg;		/* bit-serial generator */
	uint32_t pos;		/* octet-wise: bit position in the sequence */
};

void prbs15_init(struct prbs15 *p);
int prbs15_next_bit(struct prbs15 *p);
uint8_t prbs15_next_octet(struct prbs15 *p);

/* Pattern checker: synchronises on the incoming bits, then counts. */
struct prbs15_checker {
	uint16_t reg;		/* last 15 bits, pattern polarity */
	int sync;		/* 1 while locked on the pattern */
	int sync_count;		/* correct predictions while searching */
	int octet_mode;		/* locked and octet aligned: compare whole octets */
	uint32_t pos;		/* next bit position in the sequence (octet mode) */
	int window_bits;	/* bits in the current loss-detection window */
	int window_errors;
	uint64_t bits;		/* bits checked while locked */
	uint64_t errors;	/* errored bits while locked */
	uint64_t losses;	/* times the lock was lost */
	uint64_t syncs;		/* times the lock was gained */
};

void prbs15_checker_init(struct prbs15_checker *c);
void prbs15_checker_octet(struct prbs15_checker *c, uint8_t octet);

enum e1_source_kind {
	E1_SOURCE_PRBS15,
	E1_SOURCE_FIXED,	/* one octet value, e.g. idle 0xFF */
};

struct e1_source {
	int64_t ppb;		/* clock offset */
	enum e1_source_kind kind;
	uint8_t fixed;
	struct prbs15 prbs;
	uint64_t produced;	/* octets produced so far */
	/* the clock's last retune: octets produced up to then, and when */
	uint64_t base_octets, base_ns;
};

void e1_source_init(struct e1_source *s, int64_t ppb, enum e1_source_kind kind);
/* Octets the source's clock has produced from time 0 up to t_ns. */
uint64_t e1_line_octets_at(int64_t ppb, uint64_t t_ns);
/* Octets the source's clock has produced up to t_ns, retunes included. */
uint64_t e1_source_octets_at(const struct e1_source *s, uint64_t t_ns);
/* From t_ns on the source's clock runs at ppb: a far end whose rate steps. */
void e1_source_retune(struct e1_source *s, int64_t ppb, uint64_t t_ns);
/* Octets produced by t_ns and not yet taken. */
uint64_t e1_source_ready(const struct e1_source *s, uint64_t t_ns);
/* Takes up to n octets (only what the clock has produced by t_ns). */
unsigned e1_source_take(struct e1_source *s, uint64_t t_ns, uint8_t *out, unsigned n);

/* The sink: a two-frame slip buffer filled by the line and emptied by the
 * sink's own clock; a buffer that runs dry repeats a frame and one that
 * overflows drops a frame (controlled slips), as E1 equipment does. */
#define E1_SINK_BUF 256u

struct e1_sink {
	int64_t ppb;
	int started;		/* the sink reads once a signal filled the buffer to its centre */
	uint64_t start_read;	/* sink clock octets at the start */
	uint64_t consumed;	/* octets read by the sink clock since the start */
	uint8_t buf[E1_SINK_BUF];
	unsigned head, len;
	uint8_t last_frame[E1_LINE_FRAME_OCTETS];
	uint64_t received;	/* octets that came from the line */
	uint64_t slips_repeat;	/* frames repeated (line too slow) */
	uint64_t slips_drop;	/* frames dropped (line too fast) */
	uint64_t level_sum;	/* the buffer's fill, summed at every delivery once reading */
	uint64_t level_samples;	/* the deliveries summed: their ratio is the mean fill */
	int check;		/* check the 2^15-1 pattern */
	struct prbs15_checker checker;
};

void e1_sink_init(struct e1_sink *s, int64_t ppb, int check_prbs);
/* From t_ns on the sink's clock runs at ppb. */
void e1_sink_retune(struct e1_sink *s, int64_t ppb, uint64_t t_ns);
/* The line delivers octets at t_ns (the sink first reads what its clock
 * took up to then). */
void e1_sink_line(struct e1_sink *s, uint64_t t_ns, const uint8_t *octets, unsigned n);
/* The sink's clock reads up to t_ns. */
void e1_sink_advance(struct e1_sink *s, uint64_t t_ns);
uint64_t e1_sink_slips(const struct e1_sink *s);

#ifdef __cplusplus
}
#endif

#endif

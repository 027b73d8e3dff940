// SPDX-License-Identifier: GPL-2.0
/*
 * Staffing regulator: keeps each channel's jitter ring near its half fill by
 * choosing how many 28-octet frames the E1 transmitter gets.
 *
 * Runs in the data tasklet with local interrupts off, once per pass for each
 * enabled channel, right after the channel's write DMA fill.
 */
#include <linux/kernel.h>
#include <linux/string.h>

#include "kelto_internal.h"
#include "kelto_packet.h"

#define REG_DWELL		1683	/* a state acts once its counter passed this */
#define REG_PERIOD		1684	/* measuring period in passes */
#define REG_PERIOD_41		5611
#define REG_SI_BASE		59600
#define REG_SI_MIN		44000u
#define REG_SI_MAX		90000u
#define REG_SHIFT		65000
#define REG_SHIFT_LIMIT		130001
#define REG_LOW_FILL		100
#define REG_MARGIN		1500
#define REG_STAFF_COUNT_MAX	8000
#define REG_DRY_PASSES		112	/* passes without a frame: 0.1 s */

struct E1_Regulator_t E1_Regulator[ZEM_CHANNELS_MAX];
/* dry passes of the periods in a row that had any */
static int Reg_Dry_Run[ZEM_CHANNELS_MAX];
int SI_Shift_Saved[ZEM_CHANNELS_MAX];
int E1_V47_2_Buf_Data_Len_Max_Prev[ZEM_CHANNELS_MAX];
int MIN_Prev[ZEM_CHANNELS_MAX];

static int reg_max(int a, int b)
{
	return a > b ? a : b;
}

static int reg_min(int a, int b)
{
	return a < b ? a : b;
}

static int reg_abs(int v)
{
	return v < 0 ? -v : v;
}

static int reg_bound(int v, int lim)
{
	if (v > lim)
		return lim;
	if (v < -lim)
		return -lim;
	return v;
}

void E1_Regulator_Reset(int ch)
{
	memset(&E1_Regulator[ch], 0, sizeof(E1_Regulator[ch]));
	E1_Regulator[ch].Staff_Count_Max = REG_STAFF_COUNT_MAX;
	E1_Regulator[ch].Staff_Count_Max_Prev = REG_STAFF_COUNT_MAX;
	SI_Shift_Saved[ch] = 0;
	E1_V47_2_Buf_Data_Len_Max_Prev[ch] = 0;
	MIN_Prev[ch] = 0;
	Reg_Dry_Run[ch] = 0;
}

/* A channel that drops its link on overflow keeps its correction for the restart. */
void E1_Channel_Link_Drop(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];

	SI_Corr_Saved[ch] = tx->Service_Data.SI_Corr;
	tx->Link = 0;
	ZEM_State.Channels[ch].Link_Status = 0;
	ZEM_State.Channels[ch].Remote_IP = 0;
	ZEM_State.Channels[ch].Remote_Port = 0;
}

static void reg_window_add(struct E1_Regulator_t *r, int v)
{
	if (r->Average_Len == E1_REG_WINDOW) {
		r->Average_Sum -= r->Average_Buf[r->Average_Beg];
		r->Average_Beg = (r->Average_Beg + 1) % E1_REG_WINDOW;
		r->Average_Len--;
	}
	if (r->Average_Len == 0 && r->Average_End == r->Average_Beg) {
		r->Average_Max = v;
		r->Average_Min = v;
	}
	r->Average_Buf[r->Average_End] = v;
	r->Average_Sum += v;
	r->Average_Len++;
	r->Average_End = (r->Average_End + 1) % E1_REG_WINDOW;
	r->Average_Max = reg_max(r->Average_Max, v);
	r->Average_Min = reg_min(r->Average_Min, v);
	if (r->Average_End == 0) {
		r->Average_Last_Max = r->Average_Max;
		r->Average_Last_Min = r->Average_Min;
		r->Average_Max = v;
		r->Average_Min = v;
	}
}

/* Master channels of payload types other than 41: the over- and under-counts
 * of the period maxima and the shift they give; the interval itself follows
 * the phase hold below. */
static void reg_master_adjust(int ch, int g)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	struct E1_Regulator_t *r = &E1_Regulator[ch];
	E1_Service_Data_t *sd = &tx->Service_Data;
	int max = tx->Buf_Data_Len_Max;
	int p = r->P;
	int d;

	if (p >= 2400) {
		p -= 1200;
		r->P = p;
		r->P_Prev -= 1200;
		r->Over_Count -= r->Over_Count_Snap;
		r->Under_Count -= r->Under_Count_Snap;
	}
	if (p == 1200) {
		r->Over_Count_Snap = r->Over_Count;
		r->Under_Count_Snap = r->Under_Count;
	}
	if (p <= 5)
		return;
	if (g >= 11)
		r->Over_Count++;
	else if (g <= -11)
		r->Under_Count++;
	else
		return;
	if (p - r->P_Prev <= 19)
		return;

	r->P_Prev = p;
	d = r->Over_Count - r->Under_Count;
	if (d >= -2 && d <= 2) {
		if (g > 10 && max > E1_V47_2_Buf_Data_Len_Max_Prev[ch])
			sd->SI_Shift -= 2000;
		if (g < -10 && max < E1_V47_2_Buf_Data_Len_Max_Prev[ch])
			sd->SI_Shift += 2000;
	} else {
		sd->SI_Shift = -200000 * d / p;
	}
	E1_V47_2_Buf_Data_Len_Max_Prev[ch] = max;
}

/*
 * Phase hold (master channels, payload types other than 41): keeps the mean
 * total fill of each measuring period (ring plus the frames queued in the
 * FPGA) at that of the first full period after the ring started, so that
 * the line follows the far end's clock in phase, not only in rate: what the
 * ring gained while the rates differed goes back out, and the local
 * equipment's slip buffer returns to where it started. A far end far off the
 * start rate (up to 69 ppm) moves the phase by some 60 octets before the loop
 * has its rate, and giving all of that back kept the line more than 2 ppm off
 * its far end for the first 80 s: when the acquisition ends on periods whose
 * fills lie on a line, the hold keeps the phase the line has and stops the
 * slope at once. Fills that stray from a line (a coarse receive timer, a
 * deep queue) leave the slope unknown, and the loop gives back as before.
 *
 * A PI loop in velocity form on SI_Corr, with the fill error e in bits:
 *   SI_Corr -= KP * (e - e_prev) + KI * e
 * One interval unit moves the line rate by about 5e-9 (4.7e-9 at the
 * nominal 60274, 5.3e-9 at 56400), so over a period of 1684 passes (1.5 s)
 * it moves the fill by about 0.016 bits: b = 0.016 per unit and period.
 * The first 10 periods (15 s) acquire with b*KP = 0.52 and b*KI = 0.072
 * (natural frequency 0.27 per period, damping 0.97), fast enough that a far
 * end 70 ppm off the start rate leaves the slip buffer of the local
 * equipment within half its size; then the loop tracks with about a third
 * of that bandwidth (b*KP = 0.19, b*KI = 0.0096: natural frequency 0.098 per
 * period, damping 0.98), and once locked narrows in two more stages to
 * natural frequencies of 0.032 and 0.016 per period (0.01 rad/s, damping 1):
 * what is left of a scattering path's delay floor, which the step check
 * cannot tell from the far end's phase, then moves the line only slowly.
 * A floor that wanders more than a clean path's (a deep queue's, which
 * drifts by tens of octets over tens of seconds) halves that once more; a
 * clean path keeps the faster loop, which a far end whose rate steps needs.
 */
#define HOLD_KI_DEN		1280
#define HOLD_ACQUIRE		10	/* periods */
#define HOLD_LINE_BITS		24	/* periods on a line stray less */
#define HOLD_LOCKED		(8 * 32)	/* bits */
#define HOLD_UNLOCK		(8 * 64)
#define HOLD_ERR_MAX		300000	/* bits: keeps the products within an int */

/* The loop's gains, each from its period on. */
struct reg_gear {
	int from, kp, ki;
};

/* units per bit; per HOLD_KI_DEN bits and period */
static const struct reg_gear Hold_Gears[] = {
	{ 0, 32, 5632 },	/* b*KP 0.52, b*KI 0.072 */
	{ HOLD_ACQUIRE, 12, 768 },	/* 0.19, 0.0096 */
	{ 20, 4, 80 },		/* 0.064, 0.001 */
	{ 40, 2, 20 },		/* 0.032, 0.00025 */
};
/* locked, on a wandering floor: 0.016, 0.0000625 */
static const struct reg_gear Hold_Gear_Wander = { 0, 1, 5 };
#define HOLD_WANDER_BITS	12	/* the floor's mean distance from its level */

#define HOLD_CORR_MEAN		8	/* periods */
#define HOLD_CORR_MIN		((int)REG_SI_MIN - REG_SI_BASE)	/* plus DF */
#define HOLD_CORR_MAX		((int)REG_SI_MAX - REG_SI_BASE)

struct reg_hold {
	u32 sum;	/* total fill in bits over the period so far */
	u32 passes;
	int running;	/* the reference is taken */
	int periods;	/* periods held so far */
	int ref;	/* mean fill of the reference period, bits */
	int err;	/* last period's error, bits */
	int err2, err3;	/* the ones before */
	int rem;	/* integral term's remainder, in 1/HOLD_KI_DEN units */
	int dry;	/* passes of the period the line ran dry */
	int corr_good;	/* the correction of the last periods with data */
};

static struct reg_hold Reg_Hold[ZEM_CHANNELS_MAX];

/*
 * The line through the last four periods' errors (e3 the oldest): 1 when
 * none lies further than HOLD_LINE_BITS from it, with its slope (bits a
 * period) and its value at the last period in *slope and *now.
 */
static int reg_line(int e, int e1, int e2, int e3, int *slope, int *now)
{
	int s10 = 3 * e + e1 - e2 - 3 * e3;	/* 10 times the slope */
	int m5 = 5 * (e + e1 + e2 + e3);	/* 20 times the mean */
	int lim = 20 * HOLD_LINE_BITS;

	*slope = s10 / 10;
	*now = (m5 + 3 * s10) / 20;
	return reg_abs(20 * e - m5 - 3 * s10) <= lim && reg_abs(20 * e1 - m5 - s10) <= lim &&
	       reg_abs(20 * e2 - m5 + s10) <= lim && reg_abs(20 * e3 - m5 + 3 * s10) <= lim;
}

/*
 * The fill as each newest packet arrives: all that the far end sent until
 * then is in ring, FPGA queue or on its way behind a gap. Sampled between
 * arrivals, a lost packet would not count until its successor came, and the
 * line would lag by its share of the losses.
 *
 * An arrival's fill is the line's phase against the far end's less what the
 * path delayed the packet by. The hold goes by the floor of that delay, as
 * adaptive clock recovery does: the fullest arrival of the last FLOOR_PERIODS
 * periods (seconds of arrivals), the least delayed. How late the others come,
 * a queue's or a route's delay variation of any shape, moves neither the hold
 * nor the step check; a packet overtaken by its successor is never sampled,
 * and the mean of the arrivals would follow the variation's own mean. Over
 * seconds even a queue that seldom lets a packet through at once shows its
 * floor; over one block of arrivals it would wander with the queue.
 *
 * A lasting step in the path's delay moves the floor at once by what the line
 * plays in the step's time; the far end's rate moves it by a few bits a
 * second. A floor further than STEP_LIMIT from the level the periods before
 * it settled at stays out of the hold, which rests meanwhile, and once
 * STEP_CONFIRM periods in a row agree on a new level the move is taken out
 * of every later sample, so the line keeps its phase and only the ring's fill
 * moves, whatever the step: one the ring cannot hold runs it dry, and it
 * restarts. Floors that do not agree, a path whose delay wanders that far,
 * are the hold's again. A coarse delivery timer moves the floor in one-tick
 * jumps that always come the same way, and only those tell the far end's
 * rate: a second step the same way soon after the first is taken for that,
 * and the check rests while the ring runs. Once locked, two such steps are as
 * often a queue's floor wandering: taken for ticks, they left the hold
 * following that wander on its wide loop, and the queue's end moved the line
 * by the whole of its onset. A line that has locked waits for a third, which
 * a queue seldom gives and a far end whose rate stepped always does: its
 * floor creeps on, step after step. It still does once its loop has widened
 * again, as a wandering floor can make it: only the first acquisition shows
 * a timer's ticks.
 *
 * A queue's floor wanders, and the check gives a floor that strays more room
 * before it calls a move a step; at a queue's end the floor came back by less
 * than that room and stayed the hold's, and the line followed the onset. A
 * locked line remembers where the floor lay before the first step it took
 * out: once the floor lies there again for STEP_CONFIRM periods, well apart
 * from the level, the path's delay is back, and so are the level and the
 * steps taken out. A queue's floor that wanders about the step check's room
 * is seen by the hold in part and taken out in part, unevenly, and at the
 * queue's end the floor came back by a step that, taken out, left the hold
 * as far off as the queue had pulled it: the line then moved by up to 98
 * octets. A step that brings the floor back to where the hold holds the line
 * (within STEP_LIMIT/2, and nearer than the level was) is the hold's.
 *
 * A far end whose clock steps by tens of ppm moves the floor by tens of bits
 * a period, steadily: the level lagged it, and the check took the creep for
 * step after step, each held out of the hold for eleven periods, until a
 * third like one; a step of 20 ppm ran the local equipment's slip buffer over
 * six times meanwhile. On a quiet path (each period's arrivals as close
 * together as a clean path's, which no queue leaves) the last periods'
 * fullest that lie on a line leaving the level at more than RATE_SLOPE are
 * the far end's new rate: the hold takes the line's slope out of the rate at
 * once and widens, and narrows again only on an error that lies still. On a
 * queue the creep still comes as like step after like step, and the check
 * took them out for as long as the queue lasted: a fourth in a row, however
 * the floor wanders between them, is the rate, at their pace (a queue's
 * floor can give three).
 *
 * Until the hold has acquired, it goes by the periods' mean fill: how far the
 * fullest arrival lies above the rest depends on how packets and the FPGA's
 * frames beat against each other, which moves as the line's rate does, and
 * a reference taken by the fullest arrival while the rate still moves would
 * leave the line settling long after. The hold then takes the floor less its
 * mean distance above the periods' means while it acquired, so that the
 * handover moves nothing.
 */
#define FLOOR_PERIODS		5
#define STEP_LIMIT		(8 * 20)	/* bits */
#define STEP_CONFIRM		3	/* periods */
#define STEP_SETTLE		8	/* periods */
#define STEP_REPEAT		40	/* periods: about a minute */
#define STEP_BASE_SHIFT		2	/* the level follows each period by 1/4 */
#define TOP_OFF_SHIFT		2	/* the floor's distance follows each period by 1/4 */
#define RATE_SLOPE		(STEP_LIMIT / 20)	/* bits a period: 2.8 ppm at 1.5 s */
#define RATE_STILL		8	/* bits over two periods */
#define RATE_CREEP_STEPS	3	/* like steps in a row after the first */
#define RATE_QUIET		(8 * 29)	/* bits: an FPGA frame, twice what a clean path leaves */
#define QUIET_SPELL		(2 * FLOOR_PERIODS)	/* periods: a queue, not a step's one or two */
#define QUIET_BACK		256	/* bits: the line's own move meanwhile; a step past it is the path's */
#define RATE_LINE_N		7	/* periods: reg_rate_line's fit is for seven */
#define RATE_LINE_BITS		20	/* or half the slope: a queue's floor strays further from a line */
#define RATE_LINE_SLOPE		(5 * RATE_SLOPE)	/* 14 ppm: a queue's floor lay on lines of up to 26 */

struct reg_arrivals {
	/* the period's arrivals, bits after the shift */
	int first;
	int sum;	/* of their distances from the first */
	int n;
	int max;
	int tops[FLOOR_PERIODS];	/* the last periods' fullest */
	int tops_n;
	int tops_pos;
	/* the step check */
	int enabled;
	int top_off;	/* the floor's distance above the means, 1/4 bits */
	int level;	/* the settled floor */
	int have_level;
	int pend_n;	/* periods off the level in a row */
	int pend_sum;
	int pend_tries;	/* runs of them that did not agree */
	int settle;	/* periods left to measure the step just taken */
	int settle_sum;
	int shift;	/* the steps taken out, bits */
	int last_step;	/* the last step taken, bits; 0: none */
	int since_step;	/* periods since */
	int timer;	/* the floor moves in a coarse receive timer's ticks */
	int like_steps;	/* once locked: steps in a row like the one before */
	/* locked: the floor before the first step taken out, as it came (before
	 * any shift), and the shift then; 0: none taken out since */
	int have_base;
	int base_floor;
	int base_shift;
	int back_n;	/* periods in a row the floor lay there */
	int hold_floor;	/* the floor at which the hold's error is nil */
	int have_hold;
	int noise;	/* the floor's mean distance from the level, 1/16 bits */
	int trend;	/* the floor's move per period, bits */
	int locked;	/* the loop has locked and narrows */
	int was_locked;	/* it has, since the ring started */
	int prev_floor;	/* the period's before, after the steps taken out */
	int rate_slope;	/* bits a period the far end's new rate moves the floor by; 0: none */
	int rate_settle;	/* since: the loop narrows only on a still error */
	int quiet;	/* periods in a row without a scattering path's spread, up to FLOOR_PERIODS + 1 */
	int rate_wait;	/* periods until the fullest show the rate taken */
	int creep_steps;	/* since locked: steps in a row like the one before, on any floor */
	int creep_from;	/* the shift before the last step taken */
	/* locked, on a quiet path: the floor as it came and the shift then */
	int have_quiet;
	int quiet_raw;
	int quiet_shift;
	int spell;	/* periods not quiet since the path last was */
	/* the last periods' floors as they came, and the shift then, oldest at raws_pos */
	int raws[RATE_LINE_N];
	int raw_shifts[RATE_LINE_N];
	int raws_n;
	int raws_pos;
};

static struct reg_arrivals Reg_Arrivals[ZEM_CHANNELS_MAX];

/* Every sample from now on is d lower. */
static void reg_shift_add(struct reg_arrivals *a, int d, int *floor)
{
	int i;

	a->shift += d;
	for (i = 0; i < a->tops_n; i++)
		a->tops[i] -= d;
	*floor -= d;
}

/* How far the floor may lie from the level before it is a step: more on a wandering floor. */
static int reg_step_room(const struct reg_arrivals *a)
{
	return reg_max(STEP_LIMIT, a->noise / 4);
}

/* 1: the floor is back where it lay before the steps taken out since locking. */
static int reg_step_back(struct reg_arrivals *a, int *floor, int d)
{
	int r;

	if (!a->locked || a->timer || !a->have_base || a->shift == a->base_shift)
		return 0;
	r = *floor + a->shift - a->base_floor;
	if (reg_abs(r) > STEP_LIMIT / 2 || 2 * reg_abs(r) >= reg_abs(d)) {
		a->back_n = 0;
		return 0;
	}
	if (++a->back_n < STEP_CONFIRM)
		return 1;
	reg_shift_add(a, a->base_shift - a->shift, floor);
	a->level = a->base_floor - a->base_shift;
	a->back_n = 0;
	a->pend_n = 0;
	a->pend_tries = 0;
	a->last_step = 0;
	a->have_base = 0;
	return 1;
}

/* The steps seen so far say nothing of the floor from now on. */
static void reg_steps_forget(struct reg_arrivals *a)
{
	a->pend_n = 0;
	a->pend_tries = 0;
	a->last_step = 0;
	a->like_steps = 0;
	a->creep_steps = 0;
	a->have_base = 0;
}

/* The far end's clock moves the floor by slope bits a period: the hold is to take it. */
static void reg_rate_take(struct reg_arrivals *a, int slope, int floor)
{
	a->rate_slope = slope ? slope : 1;
	a->level = floor;
	a->trend = slope;
	reg_steps_forget(a);
	a->locked = 0;
	a->rate_settle = 1;
	a->rate_wait = FLOOR_PERIODS;
	a->raws_n = 0;
}

/*
 * 1: the far end's clock has moved, and the hold is to take the new rate at
 * once (rate_slope). The fullest themselves, not their median, which lags
 * them by two periods. Until they all show the rate taken, no second move.
 * A rate leaves the level gradually; the oldest of the line lying far from
 * it is a step in the path's delay, which payload 41's fill shows over a few
 * periods, on a line: taken for a rate, the hold followed a 3 ms step.
 */
static int reg_rate_move(struct reg_arrivals *a, int floor)
{
	int t[4], i, slope, now;

	if (a->rate_wait) {
		a->rate_wait--;
		return 0;
	}
	if (!a->was_locked || a->tops_n < 4 || a->quiet <= FLOOR_PERIODS || a->timer)
		return 0;
	for (i = 0; i < 4; i++)
		t[i] = a->tops[(a->tops_pos + FLOOR_PERIODS - 1 - i) % FLOOR_PERIODS];
	if (!reg_line(t[0], t[1], t[2], t[3], &slope, &now) || reg_abs(slope) < RATE_SLOPE ||
	    reg_abs(t[0] - a->level) < 2 * RATE_SLOPE || (slope > 0) != (t[0] > a->level) ||
	    reg_abs(t[3] - a->level) > 4 * reg_abs(slope) + STEP_LIMIT / 2)
		return 0;
	reg_rate_take(a, slope, floor);
	return 1;
}

/*
 * 1: on a path that is not quiet, the far end's clock has moved. A queue's
 * floor, the median of the periods' fullest, wanders but seldom on a line
 * for RATE_LINE_N periods; a far end's rate moves it on one. Meanwhile the
 * step check took the creep out as steps, each a move of the line's phase
 * the hold did not see: they are given back, and the hold brings the phase
 * back as it takes the rate. Waiting for a fourth like step instead, the
 * line ran a 20 ppm step off for a minute and the equipment slipped.
 */
static int reg_rate_line(struct reg_arrivals *a, int *floor)
{
	int y[RATE_LINE_N], i, x, s = 0, m = 0, lim, o;

	if (!a->was_locked || a->timer || a->rate_settle || a->quiet > FLOOR_PERIODS || a->raws_n < RATE_LINE_N)
		return 0;
	for (i = 0; i < RATE_LINE_N; i++) {
		y[i] = a->raws[(a->raws_pos + i) % RATE_LINE_N] - a->raws[a->raws_pos];
		s += (i - 3) * y[i];
		m += y[i];
	}
	/*
	 * Least squares over x = i - 3: slope s / 28 a period, 196 times the
	 * residuals. A steep line strays more: the floor moves in uneven steps.
	 */
	if (reg_abs(s / 28) < RATE_LINE_SLOPE)
		return 0;
	/* a line that comes to the level from afar is a queue's floor settling after its onset */
	o = a->raws[a->raws_pos] - a->raw_shifts[a->raws_pos] - a->level;
	if ((o > 0) != (s > 0) && reg_abs(o) > reg_step_room(a))
		return 0;
	lim = 196 * reg_max(RATE_LINE_BITS, reg_abs(s / 28) / 2);
	for (i = 0; i < RATE_LINE_N; i++) {
		x = i - 3;
		if (reg_abs(196 * y[i] - 28 * m - 7 * s * x) > lim)
			return 0;
	}
	reg_shift_add(a, a->raw_shifts[a->raws_pos] - a->shift, floor);
	a->settle = 0;
	reg_rate_take(a, s / 28, *floor);
	return 1;
}

/* 1: the floor (after any step taken out) is the hold's; 0: held out. */
static int reg_step_check(struct reg_arrivals *a, int *floor)
{
	int d, lim, like, r;

	d = *floor - a->level;
	if (a->since_step < STEP_REPEAT)
		a->since_step++;
	if (a->settle) {
		/* the step is the mean of the periods after it: one
		 * floor of a scattering path is far from the next */
		a->settle_sum += d;
		if (--a->settle)
			return 0;
		r = a->settle_sum / STEP_SETTLE;
		d = a->last_step + r;
		reg_shift_add(a, r, floor);
		/*
		 * A step the periods after it mostly took back was a queue's
		 * wander, and nothing a next one could be like: compared to
		 * it, two such swings of a deep queue were taken for a timer's
		 * ticks, and the wide loop followed the queue by 97 octets.
		 */
		if ((d > 0) != (a->last_step > 0) || 2 * reg_abs(d) < reg_abs(a->last_step))
			a->last_step = 0;
		return 0;
	}
	if (reg_step_back(a, floor, d))
		return 0;
	if (reg_rate_move(a, *floor))
		return 1;
	lim = reg_step_room(a);
	if (a->timer || a->rate_settle || (d <= lim && d >= -lim)) {
		/*
		 * Until the loop has locked, the level follows the floor's
		 * trend too: a line still off the far end's rate moves the
		 * floor steadily, and a level lagging it read the creep as step
		 * after step, each taken out while the line's phase moved by it
		 * unseen. Once locked, the floor moves with the path alone, and
		 * a trend would follow a queue's wander.
		 */
		a->trend = a->locked ? 0 : a->trend + (*floor - a->prev_floor - a->trend) / 4;
		a->level += a->trend + d / (1 << STEP_BASE_SHIFT);
		if (!a->rate_settle)
			a->noise += reg_abs(d) - (a->noise >> 4);
		a->pend_n = 0;
		a->pend_tries = 0;
		return 1;
	}
	if (a->pend_n && (d > 0) != (a->pend_sum > 0)) {
		/* more periods off and no one side: the path wanders, the
		 * hold is to see it */
		a->pend_n = 0;
		if (++a->pend_tries > 2) {
			a->pend_tries = 0;
			a->level = *floor;
			return 1;
		}
	}
	if (!a->pend_n)
		a->pend_sum = 0;
	a->pend_sum += d;
	if (++a->pend_n < STEP_CONFIRM)
		return 0;
	d = a->pend_sum / a->pend_n;
	a->pend_n = 0;
	a->pend_tries = 0;
	if (a->locked && !a->timer && a->have_hold) {
		r = a->level + d - a->hold_floor;
		if (reg_abs(r) <= STEP_LIMIT / 2 && reg_abs(r) < reg_abs(a->level - a->hold_floor)) {
			/* back where the hold holds the line: the hold's */
			a->level += d;
			a->like_steps = 0;
			return 1;
		}
	}
	like = a->last_step && (d > 0) == (a->last_step > 0) && a->since_step < STEP_REPEAT &&
	       4 * reg_abs(d - a->last_step) < reg_abs(a->last_step);
	if (like && 3 * a->noise / 4 < reg_abs(d) && (!a->was_locked || a->like_steps++)) {
		/*
		 * A second step the same way and of the same size soon after
		 * the first, on a floor that lies still between them: a
		 * timer's ticks, not the path (a queue's floor wanders by
		 * much of such a step); the hold must see them. The first
		 * stays taken out, a constant offset of the ring's fill;
		 * given back, the hold would see two ticks at once.
		 */
		a->level = *floor;
		a->timer = 1;
		a->have_base = 0;
		return 0;
	}
	if (!like)
		a->like_steps = a->creep_steps = 0;
	if (like && a->was_locked && !a->timer && ++a->creep_steps >= RATE_CREEP_STEPS) {
		/*
		 * Like step after like step on a floor that wanders (a queue's):
		 * the far end's rate, which no quiet period showed. What was
		 * taken out stays so; the rate is their pace.
		 */
		r = a->shift - a->creep_from - a->last_step + d;	/* the floor's move since the last */
		reg_rate_take(a, r / reg_max(a->since_step, 1), *floor);
		return 1;
	}
	if (a->locked && !a->have_base) {
		a->base_floor = a->level + a->shift;
		a->base_shift = a->shift;
		a->have_base = 1;
	}
	a->creep_from = a->shift;
	reg_shift_add(a, d, floor);
	a->last_step = d;
	a->since_step = 0;
	a->settle = STEP_SETTLE;
	a->settle_sum = 0;
	return 0;
}

void E1_Hold_Arrival(int ch)
{
	struct reg_arrivals *a = &Reg_Arrivals[ch];
	int q, bits;
	u16 r161;

	if (E1_To_Altera[ch].Init == 0)
		return;
	RG_Write(1, (u16)(ch << 8));
	r161 = RG_Read(161);
	q = (r161 >> 8) & 0x3F;
	bits = 8 * (E1_To_Altera[ch].Buf_Data_Len + 29 * q - q / 2 + Rx_Held_Octets(ch)) -
	       (r161 & 0xFF) - a->shift;
	if (!a->n) {
		a->first = bits;
		a->max = bits;
		a->sum = 0;
	} else if (bits > a->max) {
		a->max = bits;
	}
	a->sum += bits - a->first;
	a->n++;
}

/* The middle one of the last periods' fullest arrivals. */
static int reg_median(const int *v, int n)
{
	int s[FLOOR_PERIODS], i, j, x;

	for (i = 0; i < n; i++) {
		x = v[i];
		for (j = i; j > 0 && s[j - 1] > x; j--)
			s[j] = s[j - 1];
		s[j] = x;
	}
	return s[n / 2];
}

/*
 * 1: the path is quiet again after a spell of a queue, its floor (as it came)
 * back near where it lay before, and the steps taken out since are given back.
 * On a quiet path the floor is the line's phase less the path's least delay,
 * exact to a few bits: back at the same least delay, it differs from before
 * only by what the line moved. The steps taken out in a deep queue were
 * measured on a floor wandering by hundreds of bits, and their sum, kept,
 * left the hold that far off the line's phase: the loop widened and moved
 * the line by up to 70 octets after the queue had ended. Given back, the
 * hold sees only what the line moved, and brings that back. A lasting step
 * hidden in the queue leaves the floor further off than QUIET_BACK and stays
 * taken out; a smaller one (under 0.125 ms) is taken for the line's move and
 * moves the line by as much. At twice QUIET_BACK, steps of 0.25-0.3 ms in a
 * queue moved the line by up to 47 octets.
 * The check starts once three periods are quiet, when the median of the last
 * tops is a quiet one: waiting for all five, the hold followed the queue's end
 * meanwhile and widened. It goes on until all five are, so that the queue's
 * end, taken out as a step, is given back too.
 */
static int reg_quiet_back(struct reg_arrivals *a, int *floor)
{
	int back = 0;

	if (a->quiet <= FLOOR_PERIODS / 2) {
		a->spell += a->spell < QUIET_SPELL;
		return 0;
	}
	if (a->spell >= QUIET_SPELL && a->have_quiet && !a->timer && a->shift != a->quiet_shift &&
	    reg_abs(*floor + a->shift - a->quiet_raw) <= QUIET_BACK) {
		reg_shift_add(a, a->quiet_shift - a->shift, floor);
		a->level = *floor;
		a->settle = 0;
		reg_steps_forget(a);
		a->back_n = 0;
		back = 1;
	}
	if (a->quiet <= FLOOR_PERIODS)
		return back;
	a->spell = 0;
	/*
	 * Not a floor that has just left the level: a step the check has yet
	 * to see, kept as the quiet floor, gave that step back three periods
	 * after taking it out.
	 */
	if (a->locked && !a->settle && !a->pend_n &&
	    reg_abs(*floor - a->level) <= reg_step_room(a)) {
		a->quiet_raw = *floor + a->shift;
		a->quiet_shift = a->shift;
		a->have_quiet = 1;
	}
	return back;
}

/*
 * The fill the period's arrivals give into *mean: 1; 0 without any; -1 when
 * the floor is held out as a step in the path's delay being confirmed.
 */
static int reg_arrivals_take(int ch, int *mean)
{
	struct reg_arrivals *a = &Reg_Arrivals[ch];
	int fill, floor, got, spread, creep;

	if (!a->n)
		return 0;
	fill = a->first + a->sum / a->n;
	/* the period's creep: the mean lags the fullest by half of it */
	creep = a->tops_n ? a->max - a->tops[(a->tops_pos + FLOOR_PERIODS - 1) % FLOOR_PERIODS] : 0;
	creep = reg_abs(creep);
	spread = a->max - fill;
	a->tops[a->tops_pos] = a->max;
	a->tops_pos = (a->tops_pos + 1) % FLOOR_PERIODS;
	if (a->tops_n < FLOOR_PERIODS)
		a->tops_n++;
	a->n = 0;
	floor = reg_median(a->tops, a->tops_n);
	/*
	 * Quiet: the fullest lies above the mean by what a clean path leaves,
	 * over the periods of every top the floor is taken from and one more.
	 */
	if (spread <= RATE_QUIET + creep)
		a->quiet += a->quiet <= FLOOR_PERIODS;
	else
		a->quiet = 0;
	if (!a->enabled) {
		if (!a->have_level)
			a->top_off = (floor - fill) << TOP_OFF_SHIFT;
		else
			a->top_off += floor - fill - (a->top_off >> TOP_OFF_SHIFT);
		a->have_level = 1;
		a->level = floor;
		a->prev_floor = floor;
		*mean = fill;
		return 1;
	}
	a->raws[a->raws_pos] = floor + a->shift;
	a->raw_shifts[a->raws_pos] = a->shift;
	a->raws_pos = (a->raws_pos + 1) % RATE_LINE_N;
	a->raws_n += a->raws_n < RATE_LINE_N;
	/* payload 41's fill, read coarser, lies on lines as steep in a 3 ms queue */
	got = (E1_PACKET_PAYLOAD(ch) != E1_RTP_PT_SI && reg_rate_line(a, &floor)) || reg_quiet_back(a, &floor) ||
	      reg_step_check(a, &floor);
	a->prev_floor = floor;
	if (!got)
		return -1;
	*mean = floor - (a->top_off >> TOP_OFF_SHIFT);
	return 1;
}

/* A ring that starts again starts the step check again, after its acquisition. */
static void reg_arrivals_reset(int ch)
{
	memset(&Reg_Arrivals[ch], 0, sizeof(Reg_Arrivals[ch]));
}

static void reg_arrivals_enable(int ch)
{
	Reg_Arrivals[ch].enabled = 1;
}

static int reg_arrivals_shift(int ch)
{
	return Reg_Arrivals[ch].shift;
}

/* 1, once, with the floor's pace in *slope: the far end's clock has moved. */
static int reg_arrivals_rate(int ch, int *slope)
{
	struct reg_arrivals *a = &Reg_Arrivals[ch];

	*slope = a->rate_slope;
	a->rate_slope = 0;
	return *slope != 0;
}

/* The hold's reference as a floor, as of its last period with arrivals. */
static void reg_arrivals_hold_at(int ch, int ref, int got)
{
	struct reg_arrivals *a = &Reg_Arrivals[ch];

	a->hold_floor = ref + (a->top_off >> TOP_OFF_SHIFT);
	a->have_hold = got > 0;
}

/*
 * At the acquisition's end, on periods that lie on a line: the reference
 * moves to where the fill is, so that the hold keeps the line's phase. 1 with
 * the slope (bits a period) left to stop in *slope; 0 where they do not.
 */
static int reg_keep_phase(int e, int *ref, int *err, int err2, int err3, int *rem, int *slope)
{
	int now;

	if (!reg_line(e, *err, err2, err3, slope, &now))
		return 0;
	*ref += now;
	*err = e - now;
	*rem = 0;
	return 1;
}

/*
 * Interval units that stop a fill moving by slope bits a period. One unit
 * moves the rate by 5.3e-9 at 56400 and by the square of 56400 over the
 * interval elsewhere (the staffing share goes as the interval's inverse):
 * 0.0163 bits a period at 56400.
 */
static int reg_rebase_units(int slope, int corr)
{
	int in = reg_bound(corr + DF + REG_SI_BASE, REG_SI_MAX) / 100;

	if (in < (int)REG_SI_MIN / 100)
		in = REG_SI_MIN / 100;
	return reg_bound(slope, 1000) * in * in / 5185;
}

/*
 * The loop's gains this period. Past the acquisition the loop narrows only
 * over periods whose error lies within HOLD_LOCKED: a line still settling
 * keeps the wider loop. After a move of the far end's rate the error must
 * also lie still (within RATE_STILL of two periods before): one crossing
 * HOLD_LOCKED on its way counted up to the narrow loop with the rate still
 * off, and the noise measure, taking the creep for a queue's wander, chose
 * the wandering floor's stage, which let it creep on by tens of octets; the
 * measure rests until the loop is narrow again. The narrower stages are for
 * the floor of the arrivals' delay: a period without arrivals counted (the
 * ring fed otherwise) tracks as before, and so do a timer's ticks, which are
 * the far end's rate.
 */
static const struct reg_gear *reg_gear(int ch, const struct reg_gear *g, int n, const struct reg_gear *wander,
					int *periods, int e, int got, int still)
{
	struct reg_arrivals *a = &Reg_Arrivals[ch];
	int i = n - 1;

	/*
	 * A locked loop whose error grows past what the path's delay
	 * variation leaves is off the far end's rate, whose clock has moved:
	 * it widens again, and narrows once more as it settles.
	 */
	if (*periods >= g[2].from && reg_abs(e) > HOLD_UNLOCK) {
		*periods = HOLD_ACQUIRE;
		a->locked = 0;
		a->have_base = 0;
	}
	while (i > 0 && *periods < g[i].from)
		i--;
	if (*periods < g[n - 1].from && (*periods < HOLD_ACQUIRE || reg_abs(e) <= HOLD_LOCKED) &&
	    (!a->rate_settle || still))
		(*periods)++;
	if (*periods >= HOLD_ACQUIRE)
		reg_arrivals_enable(ch);
	if (*periods >= g[2].from)
		a->locked = a->was_locked = 1;
	if (*periods >= g[n - 1].from)
		a->rate_settle = 0;
	if ((a->timer || got <= 0) && i > 1)
		i = 1;
	if (i == n - 1 && a->noise / 16 > HOLD_WANDER_BITS)
		return wander;
	return &g[i];
}

/* One pass: the hold's periods start with the ring. */
static void reg_hold_pass(int ch)
{
	struct reg_hold *h = &Reg_Hold[ch];
	E1_Service_Data_t *sd = &E1_To_Altera[ch].Service_Data;
	int bits = E1_Buf_Bits_SW_HW[ch] + 8 * Rx_Held_Octets(ch);
	const struct reg_gear *gear;
	int mean, e, num, step, corr, kp, ki, got, acquiring, slope, rate;

	if (E1_To_Altera[ch].Init == 0) {
		memset(h, 0, sizeof(*h));
		reg_arrivals_reset(ch);
		return;
	}
	h->sum += bits > 0 ? (u32)bits : 0;
	if (E1_Buf_Bits_SW_HW[ch] < 8 * 29)
		h->dry++;
	if (++h->passes < REG_PERIOD)
		return;
	/* without arrivals (none counted, or the ring fed otherwise) the passes' mean */
	got = reg_arrivals_take(ch, &mean);
	if (!got)
		mean = (int)(h->sum / h->passes) - reg_arrivals_shift(ch);
	h->sum = 0;
	h->passes = 0;
	if (got < 0 && h->running) {
		/* a step in the path's delay is being confirmed: nothing to go by */
		h->dry = 0;
		return;
	}
	if (!h->running) {
		h->ref = mean;
		h->running = 1;
		h->corr_good = sd->SI_Corr;
		h->dry = 0;
		return;
	}
	/* a line without data says nothing of the far end's clock */
	if (h->dry) {
		h->dry = 0;
		return;
	}

	e = reg_bound(mean - h->ref, HOLD_ERR_MAX);
	acquiring = h->periods < HOLD_ACQUIRE;
	reg_arrivals_hold_at(ch, h->ref, got);
	rate = got > 0 && reg_arrivals_rate(ch, &slope);
	if (rate)
		h->periods = HOLD_ACQUIRE;
	gear = reg_gear(ch, Hold_Gears, ARRAY_SIZE(Hold_Gears), &Hold_Gear_Wander, &h->periods, e, got,
			reg_abs(e - h->err2) <= RATE_STILL);
	kp = gear->kp;
	ki = gear->ki;
	if (rate) {
		/* stop the creep now; the wider loop brings the phase back */
		step = reg_rebase_units(slope, sd->SI_Corr);
		h->err = h->err2 = h->err3 = e;
		h->rem = 0;
	} else if (acquiring && h->periods >= HOLD_ACQUIRE &&
		   reg_keep_phase(e, &h->ref, &h->err, h->err2, h->err3, &h->rem, &slope)) {
		step = reg_rebase_units(slope, sd->SI_Corr);
	} else {
		num = ki * e + h->rem;
		step = num / HOLD_KI_DEN;
		h->rem = num - step * HOLD_KI_DEN;
		step += kp * (e - h->err);
		h->err3 = h->err2;
		h->err2 = h->err;
		h->err = e;
	}

	/* a fuller ring needs shorter intervals: more octets per frame */
	corr = sd->SI_Corr - step;
	if (corr < HOLD_CORR_MIN - DF)
		corr = HOLD_CORR_MIN - DF;
	if (corr > HOLD_CORR_MAX - DF)
		corr = HOLD_CORR_MAX - DF;
	sd->SI_Corr = corr;
	/*
	 * Once acquired, the mean of the last periods': the packets' fill
	 * moves the correction around the far end's rate from period to
	 * period, and a ring that restarts after a long quiet keeps what it
	 * restarts with for the whole quiet.
	 */
	if (h->periods < HOLD_ACQUIRE)
		h->corr_good = corr;
	else
		h->corr_good += (corr - h->corr_good) / HOLD_CORR_MEAN;
}

/* The correction to restart with after the line ran dry: the one held
 * while data came, not what the emptying ring drove it to. */
static int reg_hold_corr(int ch)
{
	const struct reg_hold *h = &Reg_Hold[ch];

	return h->running ? h->corr_good : E1_To_Altera[ch].Service_Data.SI_Corr;
}

void E1_Corr_Keep(int ch)
{
	const KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];

	/* a ring that is not running holds its restart value, not a correction */
	if (tx->Init != 0)
		SI_Corr_Saved[ch] = tx->Service_Data.Master ? reg_hold_corr(ch) : tx->Service_Data.SI_Corr;
}

void E1_Dry_Restart(int ch)
{
	E1_Corr_Keep(ch);
	E1_To_Altera[ch].Init = 0;
	Reg_Dry_Run[ch] = 0;
}

/*
 * Phase hold of payload type 41 (master channels): the same PI loop on the
 * fine step, which sets the share of 28-octet frames, in place of the
 * interval. Its period is the fine regulation's, 1122 interrupts (about 1 s),
 * and its reference the mean total fill of the first full period after the
 * ring started. One step unit is one 28-octet frame fewer per million: 0.035
 * ppm of the line rate, about 0.072 bits of fill per period (b). It acquires
 * with b*KP = 0.31, b*KI = 0.043 (natural frequency 0.21 per period, damping
 * 0.75), then tracks with b*KP = 0.11, b*KI = 0.0056 (0.075, 0.76): slow
 * enough that packets arriving on a coarse timer, whose delay steps by the
 * timer's tick as the far end's clock slides past it, move the line little;
 * once locked it narrows as the other hold does, to 0.021 and 0.012 per
 * period (damping about 1), and on a wandering floor to 0.0085. The step
 * range of +/-2500 (+/-88 ppm) covers every far end that E1 allows with room
 * for those steps.
 */
#define HOLD41_DEN		1024

/* per HOLD41_DEN bits */
static const struct reg_gear Hold41_Gears[] = {
	{ 0, 4448, 608 },	/* 4.34, 0.59 */
	{ HOLD_ACQUIRE, 1616, 80 },	/* 1.58, 0.078 */
	{ 30, 597, 6 },		/* 0.58, 0.0059 */
	{ 60, 300, 2 },		/* 0.29, 0.002 */
};
/* locked, on a wandering floor: 0.15, 0.001 (0.0085 per period, damping 0.6) */
static const struct reg_gear Hold41_Gear_Wander = { 0, 150, 1 };
#define HOLD41_CORR_LIMIT	2500
#define HOLD41_UNITS_PER_BIT	14	/* 1 / 0.072 */

struct reg_hold_41 {
	u32 sum;	/* total fill in bits over the period so far */
	u32 passes;
	int phase;	/* 0: first, partial period; 1: reference period; 2: holding */
	int periods;	/* periods held so far */
	int ref;
	int err, err2, err3;
	int rem;	/* in 1/HOLD41_DEN units */
	int corr;	/* the step's correction: the loop's output and state */
	int good;	/* the last one held once acquired: what a restart goes back to */
	int dry;	/* passes of the period the line ran dry */
};

static struct reg_hold_41 Reg_Hold_41[ZEM_CHANNELS_MAX];

/* One pass: the periods start with the ring; the correction outlives a restart. */
static void reg_hold_41_pass(int ch)
{
	struct reg_hold_41 *h = &Reg_Hold_41[ch];
	int bits = E1_Buf_Bits_SW_HW[ch] + 8 * Rx_Held_Octets(ch);

	if (E1_To_Altera[ch].Init == 0) {
		int good = h->good;

		/*
		 * An acquisition cut short by the ring running dry, as under
		 * loss, may have left the correction anywhere: kept, the next
		 * start acquired from there and overshot the far end's rate.
		 */
		memset(h, 0, sizeof(*h));
		h->corr = good;
		h->good = good;
		reg_arrivals_reset(ch);
		return;
	}
	h->sum += bits > 0 ? (u32)bits : 0;
	/* the filler played while nothing comes is no data either */
	if (E1_Buf_Bits_SW_HW[ch] < 8 * 29 || E1_Dry_Filler[ch])
		h->dry++;
	h->passes++;
}

/* The period's end, from the fine regulation: the correction to use. */
static int reg_hold_41_period(int ch)
{
	struct reg_hold_41 *h = &Reg_Hold_41[ch];
	const struct reg_gear *gear;
	int mean, e, num, step, kp, ki, got, acquiring, slope, rate;

	if (!h->passes)
		return h->corr;
	got = reg_arrivals_take(ch, &mean);
	if (!got)
		mean = (int)(h->sum / h->passes) - reg_arrivals_shift(ch);
	h->sum = 0;
	h->passes = 0;
	if (got < 0 && h->phase == 2)
		return h->corr;
	/*
	 * A line without data says nothing of the far end's clock: followed,
	 * an outage drove the step to its bound, and the line came back that
	 * far off the far end's rate.
	 */
	if (h->dry && h->phase == 2) {
		h->dry = 0;
		return h->corr;
	}
	h->dry = 0;
	if (h->phase < 2) {
		if (h->phase++ == 1)
			h->ref = mean;
		return h->corr;
	}

	e = reg_bound(mean - h->ref, HOLD_ERR_MAX);
	acquiring = h->periods < HOLD_ACQUIRE;
	reg_arrivals_hold_at(ch, h->ref, got);
	rate = got > 0 && reg_arrivals_rate(ch, &slope);
	if (rate)
		h->periods = HOLD_ACQUIRE;
	gear = reg_gear(ch, Hold41_Gears, ARRAY_SIZE(Hold41_Gears), &Hold41_Gear_Wander, &h->periods, e, got,
			reg_abs(e - h->err2) <= RATE_STILL);
	kp = gear->kp;
	ki = gear->ki;
	if (rate) {
		step = reg_bound(slope, 1000) * HOLD41_UNITS_PER_BIT;
		h->err = h->err2 = h->err3 = e;
		h->rem = 0;
	} else if (acquiring && h->periods >= HOLD_ACQUIRE &&
		   reg_keep_phase(e, &h->ref, &h->err, h->err2, h->err3, &h->rem, &slope)) {
		step = reg_bound(slope, 1000) * HOLD41_UNITS_PER_BIT;
	} else {
		/* a fuller ring needs a larger step: more 29-octet frames */
		num = kp * (e - h->err) + ki * e + h->rem;
		step = num / HOLD41_DEN;
		h->rem = num - step * HOLD41_DEN;
		h->err3 = h->err2;
		h->err2 = h->err;
		h->err = e;
	}
	h->corr = reg_bound(h->corr + step, HOLD41_CORR_LIMIT);
	if (h->periods >= HOLD_ACQUIRE)
		h->good = h->corr;
	return h->corr;
}

/* Dwell handling shared by the states: 1 when the state acts this pass. */
static int reg_at_dwell(struct E1_Regulator_t *r)
{
	if (r->No_Change_Count > REG_DWELL) {
		r->No_Change_Count = 1;
		return 1;
	}
	r->No_Change_Count++;
	return 0;
}

static void reg_slave(int ch, int pt41)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	struct E1_Regulator_t *r = &E1_Regulator[ch];
	E1_Service_Data_t *sd = &tx->Service_Data;
	int H = E1_Channel_Buf_Half[ch];
	int S = E1_Channel_Buf_Size[ch];
	int prev_max = tx->Service_Data_Buf_Data_Len_Max;
	int prev_min = tx->Service_Data_Buf_Data_Len_Min;

	switch (tx->Init) {
	case 0:
		sd->SI_Summ = DF + REG_SI_BASE;
		r->Init_Prev = 0;
		r->Init_Prev_Count = 0;
		r->Staff_Count_Max = REG_STAFF_COUNT_MAX;
		r->Staff_Count_Max_Prev = REG_STAFF_COUNT_MAX;
		r->No_Change_Count = 1;
		break;
	case 1:
		sd->SI_Summ = sd->SI;
		if (!reg_at_dwell(r))
			break;
		if (prev_max < REG_LOW_FILL) {
			tx->Init = 33;
			SI_Shift_Saved[ch] = sd->SI_Shift + 1000;
			sd->SI_Shift = REG_SHIFT;
		} else if (prev_min > 2 * H) {
			tx->Init = 22;
			SI_Shift_Saved[ch] = sd->SI_Shift - 1000;
			sd->SI_Shift = -REG_SHIFT;
		}
		break;
	case 3:
		sd->SI_Summ = REG_SI_MIN;
		if (prev_max < S - REG_MARGIN)
			tx->Init = 1;
		r->No_Change_Count++;
		break;
	case 4:
		sd->SI_Summ = REG_SI_MAX;
		if (prev_min > REG_MARGIN)
			tx->Init = 1;
		r->No_Change_Count++;
		break;
	case 22:
		sd->SI_Summ = REG_SI_MIN;
		if (reg_at_dwell(r) && prev_min < H) {
			tx->Init = 1;
			sd->SI_Shift = 0;
		}
		break;
	case 33:
		sd->SI_Summ = pt41 ? REG_SI_MAX : (u32)REG_SHIFT;
		if (reg_at_dwell(r) && prev_min > H) {
			tx->Init = 1;
			sd->SI_Shift = 0;
		}
		break;
	default:
		tx->Init = 1;
		break;
	}
}

/* Payload type 41, master, state 1: one fill sample per measuring period. */
static void reg_master_41_sample(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	struct E1_Regulator_t *r = &E1_Regulator[ch];
	E1_Service_Data_t *sd = &tx->Service_Data;
	int H = E1_Channel_Buf_Half[ch];
	int prev_max = tx->Service_Data_Buf_Data_Len_Max;
	int v;

	if (prev_max < REG_LOW_FILL) {
		if (MIN_Prev[ch] < 3) {
			MIN_Prev[ch]++;
			return;
		}
		tx->Init = 33;
		SI_Shift_Saved[ch] = sd->SI_Shift;
		SI_Corr_Saved[ch] = sd->SI_Corr;
		sd->SI_Corr = r->Average_Last_Max - r->Average_Last_Min;
		sd->SI_Shift = REG_SHIFT;
		return;
	}
	MIN_Prev[ch] = 0;
	v = H - prev_max;
	sd->SI_Shift = v;
	reg_window_add(r, v);
	sd->SI_Shift = v * 32;
	r->P = r->Average_End;
	sd->SI_Corr = r->Average_Last_Max - r->Average_Last_Min;
	sd->SI_Shift = reg_bound(sd->SI_Shift, REG_SHIFT);
	sd->SI_Summ = (u32)(DF + REG_SI_BASE + sd->SI_Shift);
}

static void reg_master(int ch, int pt41, int period_end)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	struct E1_Regulator_t *r = &E1_Regulator[ch];
	E1_Service_Data_t *sd = &tx->Service_Data;
	int H = E1_Channel_Buf_Half[ch];
	int prev_max = tx->Service_Data_Buf_Data_Len_Max;
	int prev_min = tx->Service_Data_Buf_Data_Len_Min;

	switch (tx->Init) {
	case 0:
		sd->SI_Shift = 0;
		SI_Shift_Saved[ch] = 0;
		r->Init_Prev = 0;
		r->Init_Prev_Count = 0;
		r->No_Change_Count = 0;
		r->P = 0;
		r->P_Prev = 0;
		r->Over_Count = 0;
		r->Under_Count = 0;
		r->Staff_Count_Max = REG_STAFF_COUNT_MAX;
		r->Staff_Count_Max_Prev = REG_STAFF_COUNT_MAX;
		E1_V47_2_Buf_Data_Len_Max_Prev[ch] = H;
		sd->SI_Summ = DF + REG_SI_BASE;
		tx->Service_Data_SI_Diff = 0;
		/* holdover: while the ring waits, the line keeps the rate it restarts with */
		sd->SI_Corr = SI_Corr_Saved[ch];
		break;
	case 1:
		if (pt41) {
			r->No_Change_Count++;
			if (period_end)
				reg_master_41_sample(ch);
			break;
		}
		if (!reg_at_dwell(r))
			break;
		r->P++;
		if (prev_max >= REG_LOW_FILL) {
			MIN_Prev[ch] = 0;
		} else if (MIN_Prev[ch] < 3) {
			MIN_Prev[ch]++;
		} else {
			tx->Init = 33;
			SI_Shift_Saved[ch] = sd->SI_Shift;
			/* not what the emptying ring drove the hold to */
			SI_Corr_Saved[ch] = reg_hold_corr(ch);
			sd->SI_Shift = REG_SHIFT;
		}
		break;
	case 2:
		if (!reg_at_dwell(r))
			break;
		if (prev_min > 2 * H) {
			tx->Init = 22;
			sd->SI_Shift = -REG_SHIFT;
		} else if (prev_min < H) {
			tx->Init = 1;
			sd->SI_Shift = 0;
		}
		break;
	case 3:
		if (!reg_at_dwell(r))
			break;
		if (prev_min < REG_LOW_FILL) {
			if (MIN_Prev[ch] >= 3) {
				tx->Init = 33;
				sd->SI_Shift = REG_SHIFT;
			} else {
				MIN_Prev[ch]++;
			}
		} else if (prev_min <= H) {
			MIN_Prev[ch] = 0;
		} else {
			tx->Init = 1;
			sd->SI_Shift = SI_Shift_Saved[ch];
			sd->SI_Corr = SI_Corr_Saved[ch];
		}
		break;
	case 22:
		if (reg_at_dwell(r) && prev_min < H) {
			tx->Init = 1;
			sd->SI_Shift = 0;
		}
		break;
	case 33:
		if (!reg_at_dwell(r))
			break;
		if (prev_max < REG_LOW_FILL)
			sd->SI_Shift = REG_SHIFT;
		if (prev_min > H) {
			tx->Init = 1;
			sd->SI_Shift = 0;
		}
		break;
	default:
		tx->Init = 1;
		break;
	}
}

void E1_Regulator_Run(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	KELTO_E1_Channel_t *rx = &E1_From_Altera[ch];
	struct E1_Regulator_t *r = &E1_Regulator[ch];
	E1_Service_Data_t *sd = &tx->Service_Data;
	int S = E1_Channel_Buf_Size[ch];
	int H = E1_Channel_Buf_Half[ch];
	int pt41 = E1_PACKET_PAYLOAD(ch) == E1_RTP_PT_SI;
	int master = sd->Master != 0;
	int init_before = tx->Init;
	int period_end = 0;
	u32 summ;

	/* reset rules */
	if (sd->Loopback_Mode == 0 &&
	    (((tx->Reset_Mode & 0x01) && tx->Link == 0) ||
	     ((tx->Reset_Mode & 0x04) && tx->Remote_Service_Data.Loopback_Mode == 0 &&
	      tx->Remote_Service_Data.LOS))) {
		tx->Init = 0;
		tx->Buf_Beg_Pos = 0;
		tx->Buf_End_Pos = H;
		tx->Buf_Data_Len = H;
		/* the half fill it restarts with holds no data */
		E1_Ring_Idle(ch, H);
	}

	/*
	 * The total fill left by the last pass: the ring alone lies low on a
	 * small ring, the FPGA's queue holding the rest, so only a line with
	 * less than a full frame anywhere is dry. A payload-41 line is dry
	 * too while it plays filler for data that never came: its hold
	 * rests then, and would leave it there.
	 */
	if (r->Playing && (E1_Buf_Bits_SW_HW[ch] < 8 * 29 || (pt41 && E1_Dry_Filler[ch])))
		r->Dry++;

	tx->Buf_Data_Len_Max = reg_max(tx->Buf_Data_Len_Max, tx->Buf_Data_Len);
	tx->Buf_Data_Len_Min = reg_min(tx->Buf_Data_Len_Min, tx->Buf_Data_Len);

	if (pt41 && tx->Buf_Data_Len_Max > S) {
		tx->Error_Overrun = 1;
		tx->Error_Overrun_Count++;
		if (tx->Reset_Mode & 0x80) {
			E1_Channel_Link_Drop(ch);
			KELTO_RESET_EVENT(ch, 1);
		}
	}

	if (master) {
		if (pt41)
			reg_hold_41_pass(ch);
		else
			reg_hold_pass(ch);
	}

	r->Log_Count++;
	if (pt41 ? r->Log_Count > REG_PERIOD_41 - 1 : r->Log_Count > REG_PERIOD - 1) {
		int g = tx->Buf_Data_Len_Max - tx->Service_Data_Buf_Data_Len_Max;

		period_end = 1;
		r->Log_Count = pt41 ? 32 * ch : 0;
		tx->Error_Altera_RD_Count = g;
		rx->Error_Overrun_Count = r->Over_Count;
		rx->Error_Underrun_Count = r->Under_Count;
		if (!pt41 && master)
			reg_master_adjust(ch, g);
		/*
		 * A ring that stayed dry for a while (a far end gone quiet) lost
		 * the far end's phase, and the hold would keep it near empty,
		 * running dry again and again: it plays again from its half fill
		 * with the correction held before, as after a link loss. A dip of a
		 * few frames, a late packet on a small ring, is the hold's to
		 * mend: restarting for it lost the phase each time.
		 */
		/*
		 * A ring fed a little slower than it plays (the far end back
		 * after an outage, the hold's correction off) runs dry in
		 * every period but may not reach the dry passes of one: the
		 * dry passes of periods in a row count together. A dip of a
		 * few frames is followed by a period without any.
		 */
		Reg_Dry_Run[ch] = r->Dry ? Reg_Dry_Run[ch] + r->Dry : 0;
		if (Reg_Dry_Run[ch] > REG_DRY_PASSES && tx->Init != 0 &&
		    !tx->Remote_Service_Data.LOS)
			E1_Dry_Restart(ch);
		r->Dry = 0;
		tx->Service_Data_Buf_Data_Len_Max = tx->Buf_Data_Len_Max;
		tx->Buf_Data_Len_Max = 0;
		tx->Service_Data_Buf_Data_Len_Min = tx->Buf_Data_Len_Min;
		tx->Buf_Data_Len_Min = S;
	}

	/* captured staffing counts never accumulate here, so the estimate is
	 * the base interval */
	if (!pt41 && !sd->LOS)
		sd->SI = DF + REG_SI_BASE;

	if (!master) {
		sd->SI_Shift = 0;
		tx->Service_Data_SI_Diff = 0;
		reg_slave(ch, pt41);
	} else {
		reg_master(ch, pt41, period_end);
	}
	sd->SI_Shift = reg_bound(sd->SI_Shift, REG_SHIFT_LIMIT);
	if (tx->Init != init_before)
		r->No_Change_Count = 0;

	if (tx->e1_staffing_auto == 0) {
		sd->SI = tx->e1_staffing_value;
		if (pt41)
			sd->SI_Summ = (u32)tx->e1_staffing_value;
	}

	tx->Service_Data_Init = tx->Init;
	r->Playing = tx->Init != 0;
	tx->e1_regulator = r->P + (r->P / 20) * 1000000;

	if (!pt41) {
		/* a negative sum counts as above the upper bound */
		summ = (u32)(sd->SI_Corr + DF + REG_SI_BASE);
		if (summ < REG_SI_MIN)
			summ = REG_SI_MIN;
		else if (summ > REG_SI_MAX)
			summ = REG_SI_MAX;
		sd->SI_Summ = summ;
	}
}

/* The payload-41 log ring lies in the channel's 100000-byte E1_Buf; a
 * logged ring size above that wraps at the buffer's end. */
int E1_Log_Ring_Beg[ZEM_CHANNELS_MAX];
int E1_Log_Ring_End[ZEM_CHANNELS_MAX];
int E1_Log_Ring_Len[ZEM_CHANNELS_MAX];
static int E1_Fine_Low_Count[ZEM_CHANNELS_MAX];

static int log_ring_size(int ch)
{
	int size = LOG_Data.Channel[ch].e1_buf_size;

	if (size <= 0 || size > E1_BUF_41_SIZE)
		size = E1_BUF_41_SIZE;
	return size;
}

void E1_Log_Ring_Fill(int ch, int n)
{
	int size = log_ring_size(ch);
	u8 *ring = E1_Buf[ch];
	int end = E1_Log_Ring_End[ch] % size;

	if (n <= 0)
		return;
	if (n > size - E1_Log_Ring_Len[ch])
		n = size - E1_Log_Ring_Len[ch];
	while (n > 0) {
		int part = min(n, size - end);

		memset(ring + end, 0xFF, part);
		end = (end + part) % size;
		E1_Log_Ring_Len[ch] += part;
		n -= part;
	}
	E1_Log_Ring_End[ch] = end;
}

void E1_Log_Ring_Take(int ch, int n)
{
	int size = log_ring_size(ch);

	if (n > E1_Log_Ring_Len[ch])
		n = E1_Log_Ring_Len[ch];
	if (n <= 0)
		return;
	E1_Log_Ring_Beg[ch] = (E1_Log_Ring_Beg[ch] + n) % size;
	E1_Log_Ring_Len[ch] -= n;
}

#define FINE_STEP		508160
#define FINE_CORR_LIMIT		1300
#define FINE_TAKE		500

/* Payload type 41, once per 1122 interrupts from the channel's housekeeping:
 * sets the staffing step, on a master from its phase hold, else from the peak
 * of the corrected fill, which it follows. */
void E1_Fine_Regulation(int ch)
{
	KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
	Channel_t *log = &LOG_Data.Channel[ch];
	int master = tx->Service_Data.Master != 0;
	int M = log->e1_buf_len_max_max_max;
	int K = log->e1_buf_len_max_max;
	int L = log->e1_buf_size_half;
	int corr = M - 2 * L;

	if (master) {
		corr = reg_hold_41_period(ch);
	} else if (corr > FINE_CORR_LIMIT - 1) {
		corr = FINE_CORR_LIMIT;
		E1_Log_Ring_Take(ch, FINE_TAKE);
	} else if (corr < -FINE_CORR_LIMIT) {
		corr = -FINE_CORR_LIMIT;
	}

	if (log->e1_buf_len_max_log <= 99 && !master)
		E1_Log_Ring_Fill(ch, L);

	if (E1_Buf_Len_Min_Log[ch] <= 99) {
		/*
		 * A master's step is its hold's alone: its ring lies low by
		 * design, the frames waiting in the FPGA hold the rest.
		 */
		if (++E1_Fine_Low_Count[ch] > 10 && !master) {
			corr = -FINE_CORR_LIMIT;
			if (!tx->Remote_Service_Data.LOS && !tx->Remote_Service_Data.AIS &&
			    ZEM_Statistic.Channels[ch].recv_pps) {
				E1_Log_Ring_Fill(ch, L);
				E1_Fine_Low_Count[ch] = 0;
			}
		}
	} else {
		E1_Fine_Low_Count[ch] = 0;
	}

	log->e1_buf_41_step = FINE_STEP + corr;
	log->e1_buf_len_d = corr;
	log->e1_HZ = corr / 13;

	/* The tracker stays 1000 above the fill's peak, following it up and
	 * down; only a fill that fell away by more than 1000 in one period (the
	 * ring ran dry) is not chased: the tracker then sinks by 1 per period
	 * while the fill keeps falling. */
	if (K - M > -2000) {
		M = K + 1000;
		log->e1_buf_len_max3_level_down = K + 950;
	} else if (K < log->e1_buf_len_max3_level_down) {
		log->e1_buf_len_max3_level_down = K - 5;
		M = M - 1;
	}
	log->e1_buf_len_max_max_max = M;
}

// Staffing regulator: one pass per case, from the state tables.
#include <algorithm>

#include "e1_fixture.h"

#include "drivers/kelto/kelto_regulator.h"

namespace e1_test {
namespace {

constexpr int kCh = 2;
constexpr int kSize = 10000;	// half fill H = 4000
constexpr int kHalf = 4000;

// Fields of the channel's log record that the payload-41 paths use.
struct Log_Channel {
	int32_t *base;
	int32_t &size() { return base[6]; }
	int32_t &half() { return base[7]; }
	int32_t &step() { return base[9]; }
	int32_t &max() { return base[12]; }
	int32_t &max_max() { return base[13]; }
	int32_t &max_max_max() { return base[14]; }
	int32_t &level_down() { return base[15]; }
	int32_t &max_log() { return base[16]; }
	int32_t &d() { return base[19]; }
	int32_t &payload() { return base[21]; }
};

struct Inputs {
	int master;
	int payload;
	int init;
	int dwell;	// dwell counter before the pass
	int prev_max, prev_min;
	int si_shift = 0;
	int si_corr = -1600;
	int min_prev = 0;
	int log_count = 0;
	int max = 0;	// running period maximum before the pass
	int p = 0, p_prev = 0, over = 0, under = 0;
};

struct Expect {
	int init;
	int si_summ;
	int si_shift;
	int si_corr;
};

struct Case {
	const char *name;
	Inputs in;
	Expect out;
};

class Regulator_Test : public E1_Test {
protected:
	void SetUp() override
	{
		E1_Test::SetUp();
		ASSERT_EQ(board->buf_size_set(kCh, kSize), 1);
		ASSERT_EQ(board->var("DF"), -1600);
	}
	E1_Regulator_t &reg() { return board->sym<E1_Regulator_t>("E1_Regulator")[kCh]; }
	Log_Channel log()
	{
		return Log_Channel{ reinterpret_cast<int32_t *>(board->sym<uint8_t>("LOG_Data") + 96 + 488 * kCh) };
	}
	void Prepare(const Inputs &in)
	{
		KELTO_E1_Channel_t &tx = board->tx(kCh);
		tx.Service_Data.Master = static_cast<uint8_t>(in.master);
		log().payload() = in.payload;
		tx.Init = in.init;
		tx.Link = 1;
		tx.Reset_Mode = 0;
		tx.Service_Data.SI = 57000;
		tx.Service_Data.SI_Summ = 12345;
		tx.Service_Data.LOS = 0;
		tx.Service_Data.Loopback_Mode = 0;
		tx.Remote_Service_Data.LOS = 0;
		tx.Remote_Service_Data.Loopback_Mode = 0;
		tx.Service_Data.SI_Shift = in.si_shift;
		tx.Service_Data.SI_Corr = in.si_corr;
		tx.Service_Data_Buf_Data_Len_Max = in.prev_max;
		tx.Service_Data_Buf_Data_Len_Min = in.prev_min;
		tx.Buf_Data_Len = in.max;
		tx.Buf_Data_Len_Max = in.max;
		tx.Buf_Data_Len_Min = in.max;
		tx.e1_staffing_auto = 1;
		reg().No_Change_Count = in.dwell;
		reg().Log_Count = in.log_count;
		reg().P = in.p;
		reg().P_Prev = in.p_prev;
		reg().Over_Count = in.over;
		reg().Under_Count = in.under;
		board->var("MIN_Prev", kCh) = in.min_prev;
		board->var("SI_Corr_Saved", kCh) = -3100;
		board->var("SI_Shift_Saved", kCh) = 777;
		board->var("E1_V47_2_Buf_Data_Len_Max_Prev", kCh) = 4050;
	}
	void Check(const Case &c)
	{
		SCOPED_TRACE(c.name);
		Prepare(c.in);
		board->regulate(kCh);
		KELTO_E1_Channel_t &tx = board->tx(kCh);
		EXPECT_EQ(tx.Init, c.out.init);
		EXPECT_EQ(tx.Service_Data.SI_Summ, static_cast<uint32_t>(c.out.si_summ));
		EXPECT_EQ(tx.Service_Data.SI_Shift, c.out.si_shift);
		EXPECT_EQ(tx.Service_Data.SI_Corr, c.out.si_corr);
		EXPECT_EQ(tx.Service_Data_Init, c.out.init);
	}
};

// Slave channels with payload type 41, where the state's SI_Summ stands.
TEST_F(Regulator_Test, SlaveStates)
{
	const Case cases[] = {
		{ "0 holds until the ring starts", { 0, 41, 0, 500, 4000, 4000 }, { 0, 58000, 0, -1600 } },
		{ "1 tracks between dwells", { 0, 41, 1, 100, 50, 50 }, { 1, 57000, 0, -1600 } },
		{ "1 starving at dwell", { 0, 41, 1, 1684, 50, 20 }, { 33, 57000, 65000, -1600 } },
		{ "1 overfull at dwell", { 0, 41, 1, 1684, 9000, 8500 }, { 22, 57000, -65000, -1600 } },
		{ "1 in range at dwell", { 0, 41, 1, 1684, 4500, 3500 }, { 1, 57000, 0, -1600 } },
		{ "3 back below the top margin", { 0, 41, 3, 5, 8000, 100 }, { 1, 44000, 0, -1600 } },
		{ "3 still above it", { 0, 41, 3, 5, 8600, 100 }, { 3, 44000, 0, -1600 } },
		{ "4 back above the bottom margin", { 0, 41, 4, 5, 3000, 2000 }, { 1, 90000, 0, -1600 } },
		{ "22 below half at dwell", { 0, 41, 22, 1684, 5000, 3000 }, { 1, 44000, 0, -1600 } },
		{ "22 above half at dwell", { 0, 41, 22, 1684, 9000, 5000 }, { 22, 44000, 0, -1600 } },
		{ "33 above half at dwell", { 0, 41, 33, 1684, 5000, 4500 }, { 1, 90000, 0, -1600 } },
		{ "other values go to 1", { 0, 41, 7, 0, 4000, 4000 }, { 1, 12345, 0, -1600 } },
	};
	for (const Case &c : cases)
		Check(c);
	// a payload other than 41 uses 65000 in state 33 only through Init; SI_Summ is the bound sum
	Check({ "33 of payload 36", { 0, 36, 33, 5, 50, 50 }, { 33, 56400, 0, -1600 } });
}

TEST_F(Regulator_Test, SlaveEnteringStarvingStateSavesItsShift)
{
	Prepare({ 0, 36, 1, 1684, 50, 20 });
	board->regulate(kCh);
	EXPECT_EQ(board->tx(kCh).Init, 33);
	EXPECT_EQ(board->var("SI_Shift_Saved", kCh), 1000);	// the slave's shift is 0, plus 1000
	EXPECT_EQ(reg().No_Change_Count, 0);
}

TEST_F(Regulator_Test, MasterStates)
{
	const Case cases[] = {
		{ "0 holds the restart value over", { 1, 36, 0, 9, 4000, 4000, 5000, -9000 }, { 0, 54900, 0, -3100 } },
		{ "1 starving for the fourth time", { 1, 36, 1, 1684, 50, 20, 100, -2100, 3 }, { 33, 55900, 65000, -2100 } },
		{ "1 starving counts first", { 1, 36, 1, 1684, 50, 20, 100, -2100, 1 }, { 1, 55900, 100, -2100 } },
		{ "2 overfull", { 1, 36, 2, 1684, 9000, 8500, 100 }, { 22, 56400, -65000, -1600 } },
		{ "2 below half", { 1, 36, 2, 1684, 5000, 3000, 100 }, { 1, 56400, 0, -1600 } },
		{ "3 back above half restores", { 1, 36, 3, 1684, 6000, 5000, 100 }, { 1, 54900, 777, -3100 } },
		{ "3 starving, fourth time", { 1, 36, 3, 1684, 50, 50, 100, -1600, 3 }, { 33, 56400, 65000, -1600 } },
		{ "22 below half", { 1, 36, 22, 1684, 5000, 3000, 100 }, { 1, 56400, 0, -1600 } },
		{ "33 starving again", { 1, 36, 33, 1684, 50, 50, 100 }, { 33, 56400, 65000, -1600 } },
		{ "33 above half", { 1, 36, 33, 1684, 5000, 4500, 100 }, { 1, 56400, 0, -1600 } },
	};
	for (const Case &c : cases)
		Check(c);
}

TEST_F(Regulator_Test, MasterStarvingStoresTheRestartValue)
{
	Prepare({ 1, 36, 1, 1684, 50, 20, 100, -2100, 3 });
	board->regulate(kCh);
	EXPECT_EQ(board->var("SI_Corr_Saved", kCh), -2100);
	EXPECT_EQ(board->var("SI_Shift_Saved", kCh), 100);
	EXPECT_EQ(reg().P, 1);
}

TEST_F(Regulator_Test, IntervalInUseIsBoundedAsUnsigned)
{
	const Case cases[] = {
		{ "start value", { 1, 36, 1, 5, 4000, 4000, 0, -1600 }, { 1, 56400, 0, -1600 } },
		{ "above", { 1, 36, 1, 5, 4000, 4000, 0, 40000 }, { 1, 90000, 0, 40000 } },
		{ "below", { 1, 36, 1, 5, 4000, 4000, 0, -20000 }, { 1, 44000, 0, -20000 } },
		{ "negative sum", { 1, 36, 1, 5, 4000, 4000, 0, -70000 }, { 1, 90000, 0, -70000 } },
	};
	for (const Case &c : cases)
		Check(c);
}

TEST_F(Regulator_Test, MasterCountsFollowTheDriftOfThePeriodMaxima)
{
	// period end: the maximum rose by 100 over the last period, 11 rises
	// against none; the interval is the phase hold's, not the counts'
	Inputs in{ 1, 36, 1, 5, 4000, 3900 };
	in.log_count = 1683;
	in.max = 4100;
	in.p = 30;
	in.p_prev = 5;
	in.over = 10;
	Check({ "rising above half", in, { 1, 56400, -200000 * 11 / 30, -1600 } });
	EXPECT_EQ(reg().Over_Count, 11);
	EXPECT_EQ(reg().P_Prev, 30);
	EXPECT_EQ(board->var("E1_V47_2_Buf_Data_Len_Max_Prev", kCh), 4100);
	EXPECT_EQ(board->tx(kCh).Service_Data_Buf_Data_Len_Max, 4100);
	EXPECT_EQ(board->tx(kCh).Buf_Data_Len_Max, 0);
	EXPECT_EQ(board->tx(kCh).Buf_Data_Len_Min, kSize);
	EXPECT_EQ(board->tx(kCh).Error_Altera_RD_Count, 100);

	// within 20 periods of the last adjustment only the counts move
	in.p_prev = 20;
	Check({ "too soon", in, { 1, 56400, 0, -1600 } });

	// balanced counts: only the shift moves
	in.p_prev = 5;
	in.over = 0;
	in.under = 0;
	Check({ "balanced", in, { 1, 56400, -2000, -1600 } });

	// falling below half and below the last maximum
	in.prev_max = 4000;
	in.max = 3800;
	in.under = 10;
	Check({ "falling below half", in, { 1, 56400, 200000 * 11 / 30, -1600 } });
}

// The phase hold: a master channel's ring holds the mean total fill (ring and
// FPGA queue, in bits) of its first full measuring period.
class Regulator_Hold_Test : public Regulator_Test {
protected:
	static constexpr int kPeriod = 1684;
	static constexpr int kRef = 40000;	// bits

	void Start(int master, int init, int ring_fill)
	{
		Inputs in{ master, 36, init, 5, ring_fill, ring_fill };
		in.max = ring_fill;
		Prepare(in);
	}
	// One measuring period with the total fill at bits; the interval after it.
	int Period(int bits)
	{
		board->var("E1_Buf_Bits_SW_HW", kCh) = bits;
		for (int i = 0; i < kPeriod; i++)
			board->regulate(kCh);
		return board->tx(kCh).Service_Data.SI_Corr;
	}
};

TEST_F(Regulator_Hold_Test, FullerRingShortensTheIntervalUntilTheFillIsBack)
{
	Start(1, 1, kHalf);
	EXPECT_EQ(Period(kRef), -1600);	// the reference
	EXPECT_EQ(Period(kRef), -1600);	// held: nothing to do
	int c1 = Period(kRef + 40);	// 5 octets fuller
	EXPECT_LT(c1, -1600);		// more octets per frame
	int c2 = Period(kRef + 40);
	EXPECT_LT(c2, c1);		// still fuller: the integral goes on
	int c3 = Period(kRef);
	EXPECT_GT(c3, c2);		// back: the proportional part is returned
	EXPECT_LT(c3, -1600);		// the integral keeps what was learnt
	EXPECT_EQ(Period(kRef), c3);
	EXPECT_GT(Period(kRef - 40), c3);	// emptier: longer intervals
	EXPECT_EQ(board->tx(kCh).Service_Data.SI_Summ,
		  static_cast<uint32_t>(board->tx(kCh).Service_Data.SI_Corr + 58000));
}

TEST_F(Regulator_Hold_Test, ActsInEveryRunningMasterState)
{
	struct State {
		int init, ring_fill;	// a fill that keeps the state
	} states[] = { { 1, kHalf }, { 22, 9000 }, { 33, 50 } };
	for (const State &st : states) {
		SCOPED_TRACE(st.init);
		TearDown();
		SetUp();
		Start(1, st.init, st.ring_fill);
		Period(kRef);
		EXPECT_LT(Period(kRef + 40), -1600);
		EXPECT_EQ(board->tx(kCh).Init, st.init);
	}
}

TEST_F(Regulator_Hold_Test, RestartedRingTakesANewReference)
{
	Start(1, 1, kHalf);
	Period(kRef);
	board->tx(kCh).Init = 0;	// e.g. the link dropped
	board->var("E1_Buf_Bits_SW_HW", kCh) = kRef;
	board->var("SI_Corr_Saved", kCh) = -1500;	// what the link loss kept
	board->regulate(kCh);
	// state 0 holds the line at the restart value while the ring waits
	EXPECT_EQ(board->tx(kCh).Service_Data.SI_Corr, -1500);
	EXPECT_EQ(board->tx(kCh).Service_Data.SI_Summ, static_cast<uint32_t>(-1500 - 1600 + 59600));
	board->tx(kCh).Init = 1;
	EXPECT_EQ(Period(kRef + 8000), -1500);	// the new reference
	EXPECT_EQ(Period(kRef + 8000), -1500);
}

// The far end goes quiet: the line runs dry and plays again from its half
// fill once data come, with the correction it held before the quiet, not the
// one the empty ring drove towards its bound.
TEST_F(Regulator_Hold_Test, DryRestartKeepsTheCorrectionHeldBeforeTheQuiet)
{
	Start(1, 1, kHalf);
	Period(kRef);
	const int held = Period(kRef + 40);
	ASSERT_NE(held, -1600);
	board->tx(kCh).Buf_Data_Len = 0;
	for (int i = 0; i < 3 && board->tx(kCh).Init != 0; i++)
		Period(0);
	ASSERT_EQ(board->tx(kCh).Init, 0) << "the dry line did not restart";
	EXPECT_EQ(board->var("SI_Corr_Saved", kCh), held);
}

// A ring fed a little slower than it plays runs dry in every period, though
// for fewer passes than a quiet far end's: the dry passes of periods in a row
// count together, and it plays again from its half fill with the held
// correction. One dip followed by a period without any is the hold's.
TEST_F(Regulator_Hold_Test, RingStarvingInPeriodsInARowRestartsButADipDoesNot)
{
	// a period whose first `dry` passes find less than a frame
	const auto period = [&](int dry) {
		for (int i = 0; i < kPeriod; i++) {
			board->var("E1_Buf_Bits_SW_HW", kCh) = i < dry ? 0 : kRef;
			board->regulate(kCh);
		}
	};
	Start(1, 1, kHalf);
	Period(kRef);
	Period(kRef + 40);
	period(60);
	for (int i = 0; i < 4; i++)
		period(0);
	EXPECT_EQ(board->tx(kCh).Init, 1) << "one dip restarted the ring";
	const int held = board->tx(kCh).Service_Data.SI_Corr;
	ASSERT_NE(held, -1600);
	for (int i = 0; i < 4 && board->tx(kCh).Init != 0; i++)
		period(60);
	ASSERT_EQ(board->tx(kCh).Init, 0) << "the starving ring did not restart";
	EXPECT_EQ(board->var("SI_Corr_Saved", kCh), held);
}

// A ring that lies near empty while data still come (less than the low fill in
// its ring, the FPGA's queue holding the rest) starves into state 33: it keeps
// the correction the hold held over its last periods, not the one the
// emptying ring has just driven it to.
TEST_F(Regulator_Hold_Test, StarvingRingKeepsTheHeldCorrectionNotTheEmptyingOne)
{
	Start(1, 1, kHalf);
	for (int i = 0; i < 12; i++)	// the reference, and past the acquisition
		Period(kRef);
	const int held = board->tx(kCh).Service_Data.SI_Corr;
	board->tx(kCh).Buf_Data_Len = 50;	// below the low fill, yet never dry
	board->var("E1_Buf_Bits_SW_HW", kCh) = kRef - 2000;
	int at_move = held;
	for (int i = 0; i < 8 * kPeriod && board->tx(kCh).Init != 33; i++) {
		at_move = board->tx(kCh).Service_Data.SI_Corr;
		board->regulate(kCh);
	}
	ASSERT_EQ(board->tx(kCh).Init, 33) << "the starving ring did not move to state 33";
	ASSERT_GT(at_move, held) << "the emptier ring did not lengthen the interval";
	const int saved = board->var("SI_Corr_Saved", kCh);
	EXPECT_LT(saved, at_move) << "saved the correction the emptying ring drove the hold to";
	EXPECT_GE(saved, held);
}

// The hold takes the fill as each newest packet arrives, when all the far end
// sent is in the ring, the FPGA or on its way: a lost packet is missed only
// until its successor comes, and a fill sampled in between would count it
// late and lag the far end.
TEST_F(Regulator_Hold_Test, HoldsTheFillSeenAtTheArrivals)
{
	Start(1, 1, kHalf);
	KELTO_E1_Channel_t &tx = board->tx(kCh);
	tx.Buf_Data_Len = kRef / 8;
	board->e1.ch[kCh].tx_len = 0;
	auto period = [&](int between) {
		board->var("E1_Buf_Bits_SW_HW", kCh) = between;
		for (int i = 0; i < kPeriod; i++) {
			if (i % 12 == 0)
				board->fn<void(int)>("E1_Hold_Arrival")(kCh);
			board->regulate(kCh);
		}
		return tx.Service_Data.SI_Corr;
	};
	EXPECT_EQ(period(kRef), -1600);	// the reference
	EXPECT_EQ(period(kRef - 4000), -1600) << "the fill between arrivals moved the hold";
	tx.Buf_Data_Len = kRef / 8 + 5;
	EXPECT_LT(period(kRef - 4000), -1600);	// 5 octets fuller at the arrivals
}

// A step in the path's delay moves every later arrival's fill at once, and
// the fill stays there: the hold takes it out, either way, and the line keeps
// its phase. A second step the same way soon after is a coarse receive timer's
// tick, the only sign of the far end's rate there: the hold sees both.
TEST_F(Regulator_Hold_Test, TakesAStepInThePathsDelayOutButNotATimersTicks)
{
	const struct {
		int first, second;	// octets
		bool seen;
	} cases[] = { { 200, 0, false }, { -200, 0, false }, { 200, 200, true } };
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.first << " then " << c.second);
		Start(1, 0, kHalf);	// a stopped ring forgets the last case's hold
		board->regulate(kCh);
		KELTO_E1_Channel_t &tx = board->tx(kCh);
		tx.Init = 1;
		board->e1.ch[kCh].tx_len = 0;
		auto period = [&](int octets) {
			tx.Buf_Data_Len = octets;
			board->var("E1_Buf_Bits_SW_HW", kCh) = 8 * octets;
			for (int i = 0; i < kPeriod; i++) {
				if (i % 12 == 0)
					board->fn<void(int)>("E1_Hold_Arrival")(kCh);
				board->regulate(kCh);
			}
			return tx.Service_Data.SI_Corr;
		};
		const int level = kRef / 8;
		for (int i = 0; i < 12; i++)
			period(level);	// the reference and the acquisition
		const int held = period(level);
		int corr = held;
		// the floor of the last periods moves, the step is confirmed and
		// then measured over the periods after it
		for (int i = 0; i < 16; i++)
			corr = period(level + c.first);
		EXPECT_NEAR(corr, held, 200) << "the line followed the step";
		if (!c.second)
			continue;
		for (int i = 0; i < 8; i++)
			corr = period(level + c.first + c.second);
		EXPECT_LT(corr, held - 5000) << "the timer's ticks went unseen";
	}
}

TEST_F(Regulator_Hold_Test, IntervalStaysWithinItsBounds)
{
	const struct {
		int error;
		uint32_t summ;
	} cases[] = { { 400000, 44000u }, { -39000, 90000u } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.error);
		Start(1, 1, kHalf);
		Period(kRef);
		for (int i = 0; i < 5; i++)
			Period(kRef + c.error);
		EXPECT_EQ(board->tx(kCh).Service_Data.SI_Summ, c.summ);
		EXPECT_EQ(board->tx(kCh).Service_Data.SI_Corr, static_cast<int>(c.summ) - 58000);
	}
}

TEST_F(Regulator_Hold_Test, SlaveChannelDoesNotHold)
{
	Start(0, 1, kHalf);
	Period(kRef);
	EXPECT_EQ(Period(kRef + 8000), -1600);
}

TEST_F(Regulator_Test, MasterCountsAreRebasedEvery1200Periods)
{
	Inputs in{ 1, 36, 1, 5, 4000, 4000 };
	in.log_count = 1683;
	in.max = 4000;
	in.p = 1200;
	in.over = 7;
	in.under = 3;
	Prepare(in);
	board->regulate(kCh);
	EXPECT_EQ(reg().Over_Count_Snap, 7);
	EXPECT_EQ(reg().Under_Count_Snap, 3);

	in.p = 2400;
	in.p_prev = 2390;
	in.over = 9;
	in.under = 4;
	Prepare(in);
	board->regulate(kCh);
	EXPECT_EQ(reg().P, 1200);
	EXPECT_EQ(reg().P_Prev, 1190);
	EXPECT_EQ(reg().Over_Count, 2);
	EXPECT_EQ(reg().Under_Count, 1);
}

TEST_F(Regulator_Test, Payload41MasterSamplesTheFillEachLongPeriod)
{
	Inputs in{ 1, 41, 1, 5, 0, 0 };
	in.log_count = 5610;
	in.max = 3900;
	Prepare(in);
	board->regulate(kCh);
	KELTO_E1_Channel_t &tx = board->tx(kCh);
	// v = H - 3900 = 100, times 32
	EXPECT_EQ(tx.Service_Data.SI_Shift, 3200);
	EXPECT_EQ(tx.Service_Data.SI_Summ, 58000u + 3200u);
	EXPECT_EQ(reg().P, 1);
	EXPECT_EQ(reg().Log_Count, 32 * kCh);

	// far below half: the shift is bounded
	in.max = 100;
	in.log_count = 5610;
	Prepare(in);
	board->regulate(kCh);
	EXPECT_EQ(tx.Service_Data.SI_Shift, 65000);
	EXPECT_EQ(tx.Service_Data.SI_Summ, 58000u + 65000u);
}

TEST_F(Regulator_Test, ManualStaffingReplacesTheResult)
{
	Prepare({ 0, 41, 1, 5, 4000, 4000 });
	board->tx(kCh).e1_staffing_auto = 0;
	board->tx(kCh).e1_staffing_value = 70000;
	board->regulate(kCh);
	EXPECT_EQ(board->tx(kCh).Service_Data.SI, 70000);
	EXPECT_EQ(board->tx(kCh).Service_Data.SI_Summ, 70000u);
}

TEST_F(Regulator_Test, ResetRulesRestartTheRingAtHalfFill)
{
	Prepare({ 1, 36, 1, 5, 4000, 4000 });
	KELTO_E1_Channel_t &tx = board->tx(kCh);
	tx.Reset_Mode = 0x01;
	tx.Link = 0;
	tx.Buf_Beg_Pos = 17;
	board->regulate(kCh);
	EXPECT_EQ(tx.Init, 0);
	EXPECT_EQ(tx.Buf_Beg_Pos, 0);
	EXPECT_EQ(tx.Buf_End_Pos, kHalf);
	EXPECT_EQ(tx.Buf_Data_Len, kHalf);

	// suspended while the channel itself loops back
	Prepare({ 1, 36, 1, 5, 4000, 4000 });
	tx.Reset_Mode = 0x04;
	tx.Remote_Service_Data.LOS = 1;
	tx.Service_Data.Loopback_Mode = 0x10;
	board->regulate(kCh);
	EXPECT_EQ(tx.Init, 1);
}

// A slave's step comes from the peak tracker (a master's from its phase hold, below).
TEST_F(Regulator_Test, FineRegulationSetsTheStaffingStep)
{
	struct Fine {
		const char *name;
		int M, K, max_log;
		int step, d;
	} cases[] = {
		{ "above by 500", 2 * 976 + 500, 2 * 976 + 500, 1000, 508160 + 500, 500 },
		{ "clamped high", 2 * 976 + 5000, 2 * 976 + 5000, 1000, 508160 + 1300, 1300 },
		{ "clamped low", 0, 0, 1000, 508160 - 1300, -1300 },
	};
	auto fine = board->fn<void(int)>("E1_Fine_Regulation");
	for (const Fine &c : cases) {
		SCOPED_TRACE(c.name);
		Log_Channel l = log();
		board->tx(kCh).Service_Data.Master = 0;
		l.half() = 976;
		l.max_max_max() = c.M;
		l.max_max() = c.K;
		l.max_log() = c.max_log;
		board->var("E1_Buf_Len_Min_Log", kCh) = 1000;
		fine(kCh);
		EXPECT_EQ(l.step(), c.step);
		EXPECT_EQ(l.d(), c.d);
	}
}

// The payload-41 step follows the fill's peak both ways, so that the loop can settle
// wherever the far end's clock sits; a ring that ran dry is not chased at once.
TEST_F(Regulator_Test, FineRegulationTrackerFollowsThePeakBothWays)
{
	struct Track {
		const char *name;
		int M, K, mark;
		int M_after, mark_after;
	} cases[] = {
		{ "starts from nothing", 0, 13000, 0, 14000, 13950 },
		{ "follows a rising fill", 14000, 13400, 13950, 14400, 14350 },
		{ "follows a falling fill", 14000, 12600, 13950, 13600, 13550 },
		{ "holds after a fall of more than 1000", 14000, 11900, 13950, 13999, 11895 },
		{ "holds while the fill stays down", 13999, 11898, 11895, 13999, 11895 },
		{ "sinks while the fill keeps falling", 13999, 11800, 11895, 13998, 11795 },
	};
	auto fine = board->fn<void(int)>("E1_Fine_Regulation");
	for (const Track &c : cases) {
		SCOPED_TRACE(c.name);
		Log_Channel l = log();
		board->tx(kCh).Service_Data.Master = 0;
		l.half() = 6976;
		l.max_max_max() = c.M;
		l.max_max() = c.K;
		l.level_down() = c.mark;
		l.max_log() = 7000;
		board->var("E1_Buf_Len_Min_Log", kCh) = 7000;
		fine(kCh);
		EXPECT_EQ(l.max_max_max(), c.M_after);
		EXPECT_EQ(l.level_down(), c.mark_after);
		// the step of this period comes from the tracker as it was
		EXPECT_EQ(l.d(), std::clamp(c.M - 2 * 6976, -1300, 1300));
	}
}

// A payload-41 master holds its total fill at that of the first full period
// after the ring started: a PI loop in velocity form on the step, one period
// per fine regulation.
TEST_F(Regulator_Test, Payload41MasterStepHoldsTheFillAtItsReference)
{
	Prepare({ 1, 41, 1, 5, 4000, 4000 });
	Log_Channel l = log();
	l.half() = (kSize - 2048) / 2;
	l.max_log() = 3000;
	board->var("E1_Buf_Len_Min_Log", kCh) = 50;	// the ring lies low: the FPGA holds the rest
	auto fine = board->fn<void(int)>("E1_Fine_Regulation");
	// one period of passes at a total fill of bits, then the period's end
	auto period = [&](int bits) {
		board->var("E1_Buf_Bits_SW_HW", kCh) = bits;
		for (int i = 0; i < 1122; i++)
			board->regulate(kCh);
		fine(kCh);
		return l.step() - 508160;
	};
	EXPECT_EQ(period(30000), 0) << "the first period may be partial";
	EXPECT_EQ(period(20000), 0) << "the reference period";
	const int up = period(20100);
	EXPECT_GT(up, 0) << "a fuller ring drains faster";
	EXPECT_EQ(l.d(), up);
	const int more = period(20100);
	EXPECT_GT(more, up) << "the error that stays is integrated";
	const int back = period(20000);
	EXPECT_LT(back, more) << "the proportional part goes with the error";
	EXPECT_GT(back, 0) << "the integral part stays";
	// the low count (a ring near empty for ten periods) does not override a master
	for (int i = 0; i < 12; i++)
		period(20000);
	const int held = l.step() - 508160;
	EXPECT_GT(held, -1300);
	// the range covers a far end 60 ppm off: beyond the old +/-1300
	for (int i = 0; i < 40; i++)
		period(40000);
	EXPECT_EQ(l.step() - 508160, 2500);
	for (int i = 0; i < 80; i++)
		period(8 * 29);
	EXPECT_EQ(l.step() - 508160, -2500);
	// a dry line (less than a frame in ring and FPGA) says nothing of the far
	// end's clock; dry for its measuring period, the ring starts again and the
	// line holds the step over while it waits
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(period(8 * 29 - 1), -2500) << "the step followed a dry line";
	EXPECT_EQ(board->tx(kCh).Init, 0) << "a starving ring starts again";

	// the restart keeps the step and takes a new reference
	board->tx(kCh).Init = 1;
	EXPECT_EQ(period(9000), -2500);
	EXPECT_EQ(period(9000), -2500);
	EXPECT_EQ(period(9000), -2500) << "9000 is the new reference";
}

TEST_F(Regulator_Test, Payload41LogRingWrapsInsideItsBuffer)
{
	// a logged ring size of 200000 is twice the log ring's buffer
	Log_Channel l = log();
	l.size() = 200000;
	l.half() = (200000 - 2048) / 2;
	l.max_log() = 50;	// starving: a non-master puts filler into the log ring
	board->tx(kCh).Service_Data.Master = 0;
	board->var("E1_Buf_Len_Min_Log", kCh) = 1000;
	auto fine = board->fn<void(int)>("E1_Fine_Regulation");
	uint8_t *next = board->sym<uint8_t>("E1_Buf") + 100000 * (kCh + 1);
	for (int i = 0; i < 3; i++)
		fine(kCh);
	EXPECT_LE(board->var("E1_Log_Ring_Len", kCh), 100000);
	EXPECT_LT(board->var("E1_Log_Ring_End", kCh), 100000);
	EXPECT_EQ(next[0], 0);
	EXPECT_EQ(next[99999], 0);
}

}  // namespace
}  // namespace e1_test

// E1 lines in virtual time: the 2^15-1 test pattern from the local
// equipment's source to its sink.
#include "e1_fixture.h"

#include <vector>

namespace e1_test {
namespace {

TEST(Prbs15, CheckerLocksCountsBitErrorsAndLosesLockOnASlip)
{
	prbs15 gen;
	prbs15_init(&gen);
	prbs15_checker c;
	prbs15_checker_init(&c);
	for (int i = 0; i < 1000; i++)
		prbs15_checker_octet(&c, prbs15_next_octet(&gen));
	EXPECT_EQ(c.sync, 1);
	EXPECT_EQ(c.errors, 0u);
	EXPECT_GT(c.bits, 7000u);

	// three single-bit errors count as three
	for (int i = 0; i < 300; i++) {
		uint8_t o = prbs15_next_octet(&gen);
		if (i % 100 == 0)
			o ^= 0x10;
		prbs15_checker_octet(&c, o);
	}
	EXPECT_EQ(c.errors, 3u);
	EXPECT_EQ(c.losses, 0u);

	// a dropped frame (32 octets) shifts the pattern: the lock goes and comes back
	for (int i = 0; i < 32; i++)
		prbs15_next_octet(&gen);
	for (int i = 0; i < 1000; i++)
		prbs15_checker_octet(&c, prbs15_next_octet(&gen));
	EXPECT_EQ(c.losses, 1u);
	EXPECT_EQ(c.syncs, 2u);
	EXPECT_EQ(c.sync, 1);
}

TEST(Prbs15, IdleOnesNeverLock)
{
	prbs15_checker c;
	prbs15_checker_init(&c);
	for (int i = 0; i < 1000; i++)
		prbs15_checker_octet(&c, 0xFF);
	EXPECT_EQ(c.sync, 0);
}

TEST(Prbs15, BitSerialAndOctetSourcesAgree)
{
	prbs15 a, b;
	prbs15_init(&a);
	prbs15_init(&b);
	for (int i = 0; i < 5000; i++) {
		uint8_t v = 0;
		for (int j = 0; j < 8; j++)
			v = static_cast<uint8_t>(v << 1 | prbs15_next_bit(&a));
		ASSERT_EQ(v, prbs15_next_octet(&b)) << i;
	}
}

TEST(E1_Sink, ClockDifferenceShowsAsSlips)
{
	// line at nominal rate, sink 1000 ppm fast (256 octets/s more): the half
	// filled buffer runs dry after 0.5 s, then once per frame of 32 octets
	e1_sink s;
	e1_sink_init(&s, 1000000, 0);
	std::vector<uint8_t> frame(32, 0x42);
	for (uint64_t t = 125000; t <= 1000000000ull; t += 125000)
		e1_sink_line(&s, t, frame.data(), 32);
	EXPECT_NEAR(static_cast<double>(s.slips_repeat), 5.0, 1.0);
	EXPECT_EQ(s.slips_drop, 0u);
}

// A far end whose clock steps: the source and the sink that reads at its
// clock both go on from where they were at the step, at the new rate. A sink
// fed by a source of the same clock, through both steps, neither slips nor
// moves; the source produced the old rate's octets until the step and the new
// one's after it.
TEST(E1_Line, A_Retuned_Clock_Goes_On_From_Where_It_Was)
{
	e1_source src;
	e1_source_init(&src, 50000, E1_SOURCE_FIXED);
	e1_sink s;
	e1_sink_init(&s, 50000, 0);
	std::vector<uint8_t> octets(64);
	unsigned level_at_step = 0;
	for (uint64_t t = 125000; t <= 30000000000ull; t += 125000) {
		if (t == 10000000000ull) {
			EXPECT_EQ(e1_source_octets_at(&src, t), e1_line_octets_at(50000, t));
			e1_source_retune(&src, -50000, t);
			e1_sink_retune(&s, -50000, t);
			EXPECT_EQ(e1_source_octets_at(&src, t), e1_line_octets_at(50000, t)) << "the count jumped";
			level_at_step = s.len;
		}
		const unsigned n = e1_source_take(&src, t, octets.data(), static_cast<unsigned>(octets.size()));
		octets.assign(octets.size(), 0x42);
		e1_sink_line(&s, t, octets.data(), n);
	}
	// 10 s at +50 ppm, then 20 s at -50 ppm
	const uint64_t want = e1_line_octets_at(50000, 10000000000ull) +
			      (e1_line_octets_at(-50000, 30000000000ull) - e1_line_octets_at(-50000, 10000000000ull));
	EXPECT_EQ(e1_source_octets_at(&src, 30000000000ull), want);
	EXPECT_EQ(s.slips_repeat + s.slips_drop, 0u);
	EXPECT_NEAR(static_cast<double>(s.len), static_cast<double>(level_at_step), 64.0);
}

TEST(E1_Sink, StartsReadingFromItsCentreWhateverTheBurstAdded)
{
	// a burst that carries the buffer past its centre: the equipment starts
	// from the centre, so the start leaves no offset towards an edge
	e1_sink s;
	e1_sink_init(&s, 0, 0);
	std::vector<uint8_t> burst(100);
	for (unsigned i = 0; i < burst.size(); i++)
		burst[i] = static_cast<uint8_t>(i);
	e1_sink_line(&s, 1000, burst.data(), 100);
	EXPECT_EQ(s.started, 0);
	e1_sink_line(&s, 2000, burst.data(), 100);
	ASSERT_EQ(s.started, 1);
	EXPECT_EQ(s.len, E1_SINK_BUF / 2);
	// the newest octets stay: the oldest go
	EXPECT_EQ(s.buf[(s.head + s.len - 1) % E1_SINK_BUF], 99);
	EXPECT_EQ(s.buf[s.head], static_cast<uint8_t>(200 - E1_SINK_BUF / 2));
}

TEST(E1_Sink, AnIdleLineOfAllOnesNeitherStartsItNorSlips)
{
	// the line idles at the nominal rate for 30 s before its signal comes;
	// the equipment, 50 ppm slow, starts on the signal and has no slip yet
	e1_sink s;
	e1_sink_init(&s, -50000, 0);
	std::vector<uint8_t> idle(32, 0xFF), frame(32, 0x42);
	uint64_t t = 125000;
	for (; t <= 30000000000ull; t += 125000)
		e1_sink_line(&s, t, idle.data(), 32);
	EXPECT_EQ(s.started, 0);
	EXPECT_EQ(s.len, 0u);
	for (int i = 0; i < 8; i++, t += 125000)
		e1_sink_line(&s, t, frame.data(), 32);
	EXPECT_EQ(s.started, 1);
	EXPECT_EQ(e1_sink_slips(&s), 0u);
	EXPECT_EQ(s.received, 32u * (240000 + 8));
}

TEST_F(E1_Test, ChannelLoopedInsideTheDeviceCarriesThePatternWithoutErrors)
{
	E1_Board &bd = *board;
	constexpr int ch = 5;
	bd.config().Channels[ch].Remote_IP = Ip_Bytes(127, 0, 0, 1);
	bd.config().Channels[ch].Loopback = 0;
	// the local equipment's clock is 20 ppm slow; the loop follows it
	fpga_e1_line_attach(&bd.e1, ch, -20000, E1_SOURCE_PRBS15, -20000, 1);
	bd.loopback_set();

	bd.advance(2000000000ull);
	const prbs15_checker &c = bd.e1.ch[ch].sink.checker;
	EXPECT_EQ(c.sync, 1);
	EXPECT_EQ(c.syncs, 1u);
	EXPECT_EQ(c.losses, 0u);
	EXPECT_EQ(c.errors, 0u);
	EXPECT_GT(c.bits, 4000000u);	// 2 s at 2048 kbit/s
	EXPECT_EQ(e1_sink_slips(&bd.e1.ch[ch].sink), 0u);

	// without the loopback bit the sink gets only the idle line
	bd.config().Channels[ch].Remote_IP = Ip_Bytes(10, 0, 0, 9);
	bd.loopback_set();
	bd.advance(100000000ull);
	EXPECT_EQ(bd.e1.ch[ch].sink.checker.sync, 0);
}

}  // namespace
}  // namespace e1_test

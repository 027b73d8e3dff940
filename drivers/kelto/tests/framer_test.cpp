// The E1 framer poller: one step per tasklet pass over a 500-pass cycle, against the
// framer chips on the SPI master and the FPGA's alarm, loopback, LED and slip registers.
#include "framer_board.h"

#include <cstddef>
#include <vector>

namespace framer_test {
namespace {

// The step numbers are exact: 5 for the set-up, 41 to the end of the SPI part and 454 idle ones
// make the cycle of 500. A step added to or taken from the poller's SPI part shifts them, here and
// in the override test.
TEST_F(Framer_Test, CycleSetsUpTheMasterPollsEveryChipOnceAndIdlesToItsEnd)
{
	Framer_Board &t = *board;

	t.poll(5);
	EXPECT_EQ(t.spi.ctrlr0, 15u);
	EXPECT_EQ(t.spi.baudr, 64u);
	EXPECT_EQ(t.spi.ssienr, 1u);
	EXPECT_EQ(t.spi.gpio_data & 0x0Cu, 0x0Cu);

	t.poll(41); // through the end of the SPI part
	EXPECT_EQ(t.spi.ser, 0u);
	EXPECT_EQ(framer_selected(&t.spi), -1);
	// two words per chip for LOS/AIS, four per chip for AMI, each to exactly one chip
	EXPECT_EQ(t.spi.transfers, 24u);
	EXPECT_EQ(t.spi.unselected, 0u);
	EXPECT_EQ(t.spi.collisions, 0u);
	EXPECT_EQ(t.spi.bad_frames, 0u);
	for (unsigned c = 0; c < FRAMER_CHIPS; c++)
		EXPECT_EQ(t.spi.chip[c].word_count, 6u) << "chip " << c;

	// The idle steps must add no transfer, and spi_state must be back at 0 so that the next 500
	// steps send the same 24 words again.
	t.poll(kCycle - 46);
	EXPECT_EQ(t.var("spi_state"), 0);
	EXPECT_EQ(t.spi.transfers, 24u);
	t.poll(kCycle);
	EXPECT_EQ(t.spi.transfers, 48u);
}

// LOS goes on channel ch and AIS on its mirror 31 - ch, which lies on another chip at the mirrored
// place: 9 is the second channel of chip 1, 22 the seventh of chip 2. Swapped alarms, chips or bit
// order thus show up as a wrong channel.
TEST_F(Framer_Test, LosAndAisOfEachChipFollowTheLineAndClear)
{
	Framer_Board &t = *board;

	for (int ch : { 0, 7, 9, 18, 31 }) {
		const int other = kChannels - 1 - ch;
		framer_los_set(&t.spi, ch, 1);
		framer_ais_set(&t.spi, other, 1);
		t.poll(kCycle);
		for (int c = 0; c < kChannels; c++) {
			EXPECT_EQ(t.los(c), c == ch) << "LOS set on " << ch << ", channel " << c;
			EXPECT_EQ(t.ais(c), c == other) << "AIS set on " << other << ", channel " << c;
		}
		framer_los_set(&t.spi, ch, 0);
		framer_ais_set(&t.spi, other, 0);
		t.poll(kCycle);
		EXPECT_EQ(t.los(ch), 0);
		EXPECT_EQ(t.ais(other), 0);
	}
}

// Here the tasklet drives the poller, one step per pass, so 500 passes cover one full cycle.
// Clearing LOS alone shows that the two alarms reach the state independently.
TEST_F(Framer_Test, DataTaskletPassesCarryLineAlarmsIntoTheStateOfEnabledChannels)
{
	Framer_Board &t = *board;
	auto *tasklet = t.fn<void(unsigned long)>("ISR_Scheduled");

	ASSERT_EQ(t.config().Channels[0].Enable, 1);
	framer_los_set(&t.spi, 0, 1);
	framer_ais_set(&t.spi, 0, 1);
	for (int i = 0; i < kCycle; i++)
		tasklet(0);
	EXPECT_EQ(t.state(0).Error_LOS, 1);
	EXPECT_EQ(t.state(0).Error_AIS, 1);

	framer_los_set(&t.spi, 0, 0);
	for (int i = 0; i < kCycle; i++)
		tasklet(0);
	EXPECT_EQ(t.state(0).Error_LOS, 0);
	EXPECT_EQ(t.state(0).Error_AIS, 1);
}

TEST_F(Framer_Test, LosAisOverrideHoldsUntilThePollerReadsEachChip)
{
	Framer_Board &t = *board;
	// The first channel of a byte is its top bit: 0x80 in byte 0 is LOS of channel 0, 0x01 in byte
	// 7 is AIS of channel 31.
	const uint8_t table[8] = { 0x80, 0, 0, 0, 0, 0, 0, 0x01 };

	t.fn<void(const uint8_t *)>("Framer_LOS_AIS_Set")(table);
	EXPECT_EQ(t.los(0), 1);
	EXPECT_EQ(t.ais(31), 1);
	// Five set-up steps and four for chip 0 make 9; twelve more, four per chip, bring chips 1 to
	// 3. Until its own chip is read, a channel keeps the table's value.
	t.poll(9); // chip 0 read
	EXPECT_EQ(t.los(0), 0);
	EXPECT_EQ(t.ais(31), 1);
	t.poll(12); // chip 3 read
	EXPECT_EQ(t.ais(31), 0);
}

// Byte offsets let one test body check alarms whose flags and counters are different members; the
// flag must be one byte wide and the counter four.
struct Fpga_Alarm_Case {
	const char *name;
	framer_fpga_alarm alarm;
	int ch;
	size_t flag;  // in ZEM_State_Channel_Struct_t
	size_t count; // in ZEM_Monitor_Counts_t
};

// gtest prints the parameter with this when a case fails, instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const Fpga_Alarm_Case &c)
{
	return os << c.name << " ch " << c.ch;
}

class Framer_Fpga_Alarms : public Framer_Test, public ::testing::WithParamInterface<Fpga_Alarm_Case> {
protected:
	uint8_t flag(int ch) { return reinterpret_cast<uint8_t *>(&board->state(ch))[GetParam().flag]; }
	int32_t count(int ch)
	{
		int32_t v;
		std::memcpy(&v, reinterpret_cast<uint8_t *>(&board->counts(ch)) + GetParam().count, 4);
		return v;
	}
};

// The counter counts cycles in which the alarm stands, not its onsets: 1 after the first cycle, 2
// after the second with the alarm still held, and still 2 after a cycle without it. Checking all
// 32 channels catches a bit taken from the wrong group.
TEST_P(Framer_Fpga_Alarms, FlagFollowsTheAlarmAndTheCountGrowsOncePerCycle)
{
	Framer_Board &t = *board;
	const Fpga_Alarm_Case &c = GetParam();

	framer_fpga_alarm_set(&t.regs, c.ch, c.alarm, 1);
	t.poll(kCycle);
	for (int ch = 0; ch < kChannels; ch++) {
		EXPECT_EQ(flag(ch), ch == c.ch) << "channel " << ch;
		EXPECT_EQ(count(ch), ch == c.ch ? 1 : 0) << "channel " << ch;
	}
	t.poll(kCycle);
	EXPECT_EQ(count(c.ch), 2);

	framer_fpga_alarm_set(&t.regs, c.ch, c.alarm, 0);
	t.poll(kCycle);
	EXPECT_EQ(flag(c.ch), 0);
	EXPECT_EQ(count(c.ch), 2);
}

#define ALARM(name, a, ch, flag, count)                                                          \
	Fpga_Alarm_Case                                                                         \
	{                                                                                       \
		name, a, ch, offsetof(ZEM_State_Channel_Struct_t, flag),                        \
			offsetof(ZEM_Monitor_Counts_t, count)                                    \
	}

// 10E3 has a channel in each group of eight; the other alarms have one channel below 16 and one
// from 16 up.
INSTANTIATE_TEST_SUITE_P(
	AllGroups, Framer_Fpga_Alarms,
	::testing::Values(ALARM("LOF", FRAMER_ALARM_LOF, 0, Error_LOF, LOF_Count),
			  ALARM("LOF", FRAMER_ALARM_LOF, 27, Error_LOF, LOF_Count),
			  ALARM("LOMF", FRAMER_ALARM_LOMF, 9, Error_LOMF, LOMF_Count),
			  ALARM("LOMF", FRAMER_ALARM_LOMF, 16, Error_LOMF, LOMF_Count),
			  ALARM("RAI", FRAMER_ALARM_RAI, 23, Error_RAI, RAI_Count),
			  ALARM("RAI", FRAMER_ALARM_RAI, 4, Error_RAI, RAI_Count),
			  ALARM("MRAI", FRAMER_ALARM_MRAI, 31, Error_MRAI, MRAI_Count),
			  ALARM("MRAI", FRAMER_ALARM_MRAI, 10, Error_MRAI, MRAI_Count),
			  ALARM("10E3", FRAMER_ALARM_10E3, 5, Error_10E3, E_10E3_Count),
			  ALARM("10E3", FRAMER_ALARM_10E3, 14, Error_10E3, E_10E3_Count),
			  ALARM("10E3", FRAMER_ALARM_10E3, 22, Error_10E3, E_10E3_Count),
			  ALARM("10E3", FRAMER_ALARM_10E3, 30, Error_10E3, E_10E3_Count)));

// The bits are written straight into the registers, so a mistake shared by the poller and the
// model's alarm helper can't hide. Bit 9 of register 38 must give LOMF and not LOF, and the upper
// octet of register 10 must not read as 10E3 of channels 0 to 7.
TEST_F(Framer_Test, AlarmRegistersAreReadWhereTheFpgaShowsThem)
{
	Framer_Board &t = *board;

	t.regs.rg[38] = 1u << (8 + 1); // LOMF of channel 9
	t.regs.rg[43] = 1u << 7;       // RAI of channel 31
	t.regs.rg[10] = 0xFF00;        // the BER mask, not alarms
	t.poll(kCycle);
	EXPECT_EQ(t.state(9).Error_LOMF, 1);
	EXPECT_EQ(t.state(9).Error_LOF, 0);
	EXPECT_EQ(t.state(31).Error_RAI, 1);
	for (int ch = 0; ch < 8; ch++)
		EXPECT_EQ(t.state(ch).Error_10E3, 0) << "channel " << ch;
}

TEST_F(Framer_Test, AmiIsWrittenToTheChipAndReadBack)
{
	Framer_Board &t = *board;

	t.config().Channels[9].Mode_AMI = 1;
	t.poll(kCycle);
	// chip 1: page 0xAA, line code with channel 9 at bit 6, read-back, page 0
	EXPECT_EQ(framer_word(&t.spi, 1, 3), 0x7CAA);
	// framer_word counts back from the latest word, so index 3 is the oldest of the four. The low
	// octet has the chip's first channel at bit 7: channel 9 is the second of chip 1, hence bit 6
	// and 0x40.
	EXPECT_EQ(framer_word(&t.spi, 1, 2), 0x4040);
	EXPECT_EQ(framer_word(&t.spi, 1, 1), 0xC000);
	EXPECT_EQ(framer_word(&t.spi, 1, 0), 0x7C00);
	EXPECT_EQ(framer_ami(&t.spi, 9), 1);
	for (int ch = 0; ch < kChannels; ch++)
		EXPECT_EQ(t.ami(ch), ch == 9) << "channel " << ch;

	t.config().Channels[9].Mode_AMI = 0;
	t.config().Channels[24].Mode_AMI = 1;
	t.config().Channels[31].Mode_AMI = 1;
	t.poll(kCycle);
	// Channel 24 is bit 7 and channel 31 bit 0 of chip 3, together 0x81.
	EXPECT_EQ(framer_word(&t.spi, 3, 2), 0x4081);
	EXPECT_EQ(t.ami(9), 0);
	EXPECT_EQ(t.ami(24), 1);
	EXPECT_EQ(t.ami(31), 1);
	EXPECT_EQ(t.ami(16), 0);
}

// A local loop bit of a localhost channel counts only if the configuration asks for it: channels 3
// and 4 both have the bit set, but 3 reads 0x00 and 4, configured 0x10, reads 0x10. The remote bit
// of channel 12 counts although it is localhost too.
TEST_F(Framer_Test, LoopbackReadBackIgnoresTheForcedLocalLoopOfLocalhostChannels)
{
	Framer_Board &t = *board;
	const int32_t far = Ip_Bytes(10, 0, 0, 2);
	struct {
		int ch;
		int32_t remote_ip; // 0: keep 127.0.0.1
		uint8_t config_loopback;
		uint8_t expect;
	} cases[] = {
		{ 2, far, 0, 0x10 },  { 3, 0, 0, 0x00 },      { 4, 0, 0x10, 0x10 },
		{ 12, 0, 0, 0x20 },   { 29, far, 0, 0x30 },   { 30, far, 0, 0x00 },
	};

	// The low octet holds the local loops and the high one the remote loops. Setting them by hand
	// lets register and configuration disagree: channel 2 is configured without a loop and must
	// still read 0x10.
	t.e1.rg[3] = 1u << 2 | 1u << 3 | 1u << 4;
	t.e1.rg[32] = 1u << (8 + 4);
	t.e1.rg[34] = 1u << 5 | 1u << (8 + 5);
	for (auto &c : cases) {
		if (c.remote_ip)
			t.config().Channels[c.ch].Remote_IP = c.remote_ip;
		t.config().Channels[c.ch].Loopback = c.config_loopback;
	}
	t.poll(kCycle);
	for (auto &c : cases)
		EXPECT_EQ(t.state(c.ch).Loopback, c.expect) << "channel " << c.ch;
}

TEST_F(Framer_Test, LedsShowLosOfEnabledChannelsUntilSwitchedDark)
{
	Framer_Board &t = *board;

	for (int ch : { 3, 5, 20 })
		t.state(ch).Enable = 1;
	for (int ch : { 3, 6, 20 })
		t.state(ch).Error_LOS = 1;
	t.poll(kCycle);
	// Channel 6 has LOS but is not enabled, so its red bit stays 0. Channel 20 is bit 4 of the
	// second register of the pair.
	EXPECT_EQ(t.regs.rg[64], 1u << 3);
	EXPECT_EQ(t.regs.rg[65], 1u << 4);
	// These two are active low for enabled channels, with or without LOS: channel 5 clears its bit
	// here though its red one is 0.
	EXPECT_EQ(t.regs.rg[66], 0xFFFFu & ~(1u << 3 | 1u << 5));
	EXPECT_EQ(t.regs.rg[67], 0xFFFFu & ~(1u << 4));

	t.var("LED_RED_OFF") = 1;
	t.poll(kCycle);
	EXPECT_EQ(t.regs.rg[64], 0u);
	EXPECT_EQ(t.regs.rg[65], 0u);
	// A stray value must be gone after one more cycle: the poller writes the dark state again
	// although the switch has not changed.
	t.regs.rg[64] = 0xFFFF;
	t.poll(kCycle);
	EXPECT_EQ(t.regs.rg[64], 0u);
}

// The slip register counts the line's controlled slips (frames its slip buffer
// repeated or dropped) up to 0xFFFF; a transmitter that runs dry sends idle
// frames, an underrun the module counts itself, and no slip.
TEST_F(Framer_Test, SlipCountersShowTheLinesSlipsNotIdleFrames)
{
	Framer_Board &t = *board;

	for (unsigned ch : { 2u, 7u, 31u })
		fpga_e1_line_attach(&t.e1, ch, 0, E1_SOURCE_FIXED, 0, 0);
	t.e1.ch[7].sink.slips_repeat = 3;
	t.e1.ch[7].sink.slips_drop = 2;
	// Above 16 bits on purpose: a counter that wrapped would show 70000 - 65536 = 4464 instead of
	// 0xFFFF.
	t.e1.ch[31].sink.slips_drop = 70000;
	// channel 2 once carried frames and now has nothing queued: idle all along
	t.e1.ch[2].tx_started = 1;
	for (int i = 0; i < 2000; i++)
		fpga_e1_tick(&t.e1);
	// Without these two conditions the zero expected of channel 2 would prove nothing: it must
	// have sent idle frames and its sink must have seen no slip.
	ASSERT_GE(t.e1.ch[2].tx_idle, 2000u);
	ASSERT_EQ(e1_sink_slips(&t.e1.ch[2].sink), 0u);

	t.poll(kCycle);
	EXPECT_EQ(t.state(7).Slip_Error_Count, 5);
	EXPECT_EQ(t.state(31).Slip_Error_Count, 0xFFFF);
	EXPECT_EQ(t.state(2).Slip_Error_Count, 0);
	EXPECT_EQ(t.state(0).Slip_Error_Count, 0);
}

} // namespace
} // namespace framer_test

// The clock-recovery table in virtual time: the far ends' streams through the
// ring to the local equipment. A binary of its own on the plain module: under
// the sanitizers its five minutes of line per ring size cost twice the CPU.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "e1_board.h"

namespace e1_test {
namespace {

// The recovery table: every payload type that plays a line, on the smallest,
// a middle and the largest ring an operator sets, with far ends within and at
// the edge of what E1 allows. Once the first minute is over the line follows
// each far end without a slip, and from the sink's lock on the FPGA never
// plays an idle frame. One board per ring size carries the whole row.
struct Recovery_Row {
	int size;
	std::vector<int> ppm;
};

void PrintTo(const Recovery_Row &row, std::ostream *os)
{
	*os << "ring " << row.size << ", far ends at";
	for (int ppm : row.ppm)
		*os << ' ' << ppm;
	*os << " ppm";
}

class E1_Recovery_Table : public ::testing::TestWithParam<Recovery_Row> {};

TEST_P(E1_Recovery_Table, EveryPayloadTypeFollowsItsFarEndWithoutSlipsAfterTheFirstMinute)
{
	const Recovery_Row &row = GetParam();
	E1_Board bd;
	ASSERT_EQ(bd.load_rc, 0);
	struct Case {
		int payload, ppm;
		uint64_t idle_at_lock = ~0ull, slips_at_60 = 0;
	};
	std::vector<Case> cases;
	for (int payload = 36; payload <= 41; payload++)
		for (int ppm : row.ppm)
			cases.push_back({ payload, ppm });
	ASSERT_LE(cases.size(), static_cast<size_t>(kChannels));
	bd.var("E1_Channel_Max") = static_cast<int>(cases.size());
	for (int ch = 0; ch < static_cast<int>(cases.size()); ch++) {
		ASSERT_EQ(bd.buf_size_set(ch, row.size), 1);
		const int64_t ppb = cases[ch].ppm * 1000LL;
		fpga_e1_line_attach(&bd.e1, ch, 0, E1_SOURCE_FIXED, ppb, 1);
		bd.far_end_attach(ch, ppb);
		// the log record: ring size, half and payload type, as the configuration sets them
		int32_t *log = reinterpret_cast<int32_t *>(bd.sym<uint8_t>("LOG_Data") + 96 + 488 * ch);
		log[6] = row.size;
		log[7] = (row.size - 2048) / 2;
		log[21] = cases[ch].payload;
	}
	// packets reach the ring on a 0.25 ms grid
	const uint64_t grid = 250000;
	for (int sec = 1; sec <= 300; sec++) {
		bd.run(1000000000ull, grid);
		for (int ch = 0; ch < static_cast<int>(cases.size()); ch++) {
			const fpga_e1_channel &c = bd.e1.ch[ch];
			if (cases[ch].idle_at_lock == ~0ull && c.sink.checker.syncs)
				cases[ch].idle_at_lock = c.tx_idle;
			if (sec == 60)
				cases[ch].slips_at_60 = e1_sink_slips(&c.sink);
		}
	}
	for (int ch = 0; ch < static_cast<int>(cases.size()); ch++) {
		const Case &k = cases[ch];
		SCOPED_TRACE(::testing::Message() << "payload " << k.payload << ", far end " << k.ppm << " ppm");
		const fpga_e1_channel &c = bd.e1.ch[ch];
		EXPECT_EQ(e1_sink_slips(&c.sink) - k.slips_at_60, 0u) << "slips after the first minute";
		EXPECT_EQ(c.tx_idle, k.idle_at_lock) << "FPGA idle frames after the sink locked";
		EXPECT_EQ(bd.tx(ch).Error_Overrun_Count, 0);
	}
}

INSTANTIATE_TEST_SUITE_P(RingSizes, E1_Recovery_Table,
			 ::testing::Values(Recovery_Row{ 4000, { 50, -50, 0, 5 } },
					   Recovery_Row{ 16000, { 50, -50, 0, 5 } },
					   Recovery_Row{ 200000, { 50, -50, 0, 5 } },
					   Recovery_Row{ 200000, { 55, -55 } }),
			 [](const auto &info) {
				 return "Ring" + std::to_string(info.param.size) +
					(info.param.ppm.size() == 2 ? "FiftyFivePpm" : "");
			 });

}  // namespace
}  // namespace e1_test

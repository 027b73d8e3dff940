// The data path's cost: one data tasklet pass with 32 active channels, and
// the ring puts per received packet. For repeatable instruction counts run
// it under callgrind, collecting only inside the measured function:
//   valgrind --tool=callgrind --toggle-collect=ISR_Scheduled
//           e1_datapath_bench --benchmark_filter=Pass.*iterations
// and divide by the iteration count in the name.
//
// Each also counts the FPGA register accesses (readw, writew and friends) it
// makes: on the board every one is an uncached bus access of about 150 ns,
// which instruction counts do not show. The counters give them per pass or
// per packet, and their board time in microseconds at 150 ns each.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "drivers/kelto/tests/e1_board.h"

using e1_test::E1_Board;

namespace {

constexpr int kPacket = 384;	// 12 E1 frames
constexpr double kAccessUs = 0.150;	// one uncached access on the board

void Count_Accesses(benchmark::State &state, uint64_t accesses)
{
	state.counters["fpga_accesses"] = benchmark::Counter(static_cast<double>(accesses),
							     benchmark::Counter::kAvgIterations);
	state.counters["fpga_us"] = benchmark::Counter(static_cast<double>(accesses) * kAccessUs,
						       benchmark::Counter::kAvgIterations);
}

std::unique_ptr<E1_Board> Make_Board(int link = 1)
{
	auto bd = std::make_unique<E1_Board>(KELTO_MODULE_PATH);
	if (bd->load_rc)
		return nullptr;
	bd->var("E1_Channel_Max") = e1_test::kChannels;
	for (int ch = 0; ch < e1_test::kChannels; ch++) {
		bd->buf_size_set(ch, 8000);
		bd->tx(ch).Link = link;
		fpga_e1_line_attach(&bd->e1, ch, 0, E1_SOURCE_FIXED, 0, 0);
	}
	return bd;
}

// One pass of the data tasklet after a frame interrupt: staffing capture,
// write DMA of every channel, regulator, fill statistics, housekeeping of
// the channel whose turn it is, generator word.
void Tasklet_Passes(benchmark::State &state, int link)
{
	auto bd = Make_Board(link);
	if (!bd) {
		state.SkipWithError("module load failed");
		return;
	}
	auto isr = bd->fn<int(int, void *)>("kelto_isr_Fint");
	auto pass = bd->fn<void(unsigned long)>("ISR_Scheduled");
	bd->e1.irq_fn = nullptr;	// the loop below raises nothing
	std::vector<uint8_t> block(kPacket, 0x5A);
	uint64_t frames = 0, accesses = 0;
	for (auto _ : state) {
		// what arrives from the network in one interrupt period: ~230 octets
		for (int ch = 0; ch < e1_test::kChannels; ch++)
			if (bd->tx(ch).Buf_Data_Len < 6000)
				bd->put(ch, block.data(), kPacket);
		for (int i = 0; i < FPGA_E1_FRAMES_PER_IRQ; i++)
			fpga_e1_tick(&bd->e1);
		frames += FPGA_E1_FRAMES_PER_IRQ;
		const uint64_t before = hk_board_io_accesses(bd->b);
		isr(FPGA_E1_IRQ, nullptr);
		pass(0);
		accesses += hk_board_io_accesses(bd->b) - before;
	}
	state.counters["frames"] = static_cast<double>(frames);
	Count_Accesses(state, accesses);
}

void BM_Tasklet_Pass_32_Channels(benchmark::State &state)
{
	Tasklet_Passes(state, 1);
}
BENCHMARK(BM_Tasklet_Pass_32_Channels);
// fixed counts, for callgrind: one module load, a known number of calls
BENCHMARK(BM_Tasklet_Pass_32_Channels)->Iterations(2000);

// Links down while the packets still come: the reset rule holds every pass,
// and its ring stays idle without being filled again.
void BM_Tasklet_Pass_32_Channels_Link_Down(benchmark::State &state)
{
	Tasklet_Passes(state, 0);
}
BENCHMARK(BM_Tasklet_Pass_32_Channels_Link_Down);
BENCHMARK(BM_Tasklet_Pass_32_Channels_Link_Down)->Iterations(2000);

void BM_E1_Put_Packet(benchmark::State &state)
{
	auto bd = Make_Board();
	if (!bd) {
		state.SkipWithError("module load failed");
		return;
	}
	std::vector<uint8_t> block(kPacket, 0x5A);
	KELTO_E1_Channel_t &tx = bd->tx(3);
	for (auto _ : state) {
		bd->put(3, block.data(), kPacket);
		if (tx.Buf_Data_Len > 7000)
			tx.Buf_Data_Len = 0;	// drained as the write DMA would
	}
}
BENCHMARK(BM_E1_Put_Packet);
BENCHMARK(BM_E1_Put_Packet)->Iterations(100000);

// Half the timeslots carried: 16 octets per frame, 12 frames per packet.
void BM_E1_Put_Partial_Packet(benchmark::State &state)
{
	auto bd = Make_Board();
	if (!bd) {
		state.SkipWithError("module load failed");
		return;
	}
	const uint32_t mask = 0x5555AAAAu;
	std::vector<uint8_t> block = { static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8),
				       static_cast<uint8_t>(mask >> 16), static_cast<uint8_t>(mask >> 24), 0, 0 };
	block.resize(block.size() + 16 * 12, 0x5A);
	KELTO_E1_Channel_t &tx = bd->tx(3);
	for (auto _ : state) {
		bd->put_partial(3, block.data(), static_cast<int>(block.size()));
		if (tx.Buf_Data_Len > 7000)
			tx.Buf_Data_Len = 0;
	}
}
BENCHMARK(BM_E1_Put_Partial_Packet);
BENCHMARK(BM_E1_Put_Partial_Packet)->Iterations(100000);

}  // namespace

BENCHMARK_MAIN();

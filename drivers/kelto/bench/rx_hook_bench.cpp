// The receive hook's cost per TDM packet: one that arrives in order, and one
// that fills a gap of N and so hands on N + 1 packets. Frames reach the hook
// through the board's network backend (an sk_buff per frame, as the Ethernet
// driver makes it). For instruction counts of the hook alone run one
// fixed-count benchmark under callgrind, collecting only inside the hook:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect=zem_netif_rx_hook_mini
//           rx_hook_bench --benchmark_filter='In_Order/1/iterations'
// and divide the total by the iteration count in the name (one more packet,
// the first, synchronises the stream). For Gap_Fill the total covers the N
// packets behind each gap as well: divide by iterations x (N + 1). The bench
// itself toggles no collection, as its own toggle would cancel the hook's.
// The counters give the FPGA register accesses (readw, writew and friends) per
// taken packet and their board time at 150 ns each, which instruction counts
// do not show.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "drivers/kelto/tests/rx_board.h"

using namespace rx_test;

namespace {

struct Bench_Board {
	std::unique_ptr<Rx_Board> a = std::make_unique<Rx_Board>("a", kMacA, kIpA);
	Tdm from_b;
	std::vector<uint8_t> frame;
	KELTO_E1_Channel_t *tx = nullptr;
	int *requests = nullptr;

	// in_loopback: the ring alone, no write DMA towards the FPGA after delivery
	explicit Bench_Board(bool e1_loopback)
	{
		if (a->load_rc)
			return;
		a->channel(0, kIpB, 20000, 20000);
		// room for a whole gap's packets between two drains
		a->call<int(int, int)>("E1_Channel_Buf_Size_Set", 0, 200000);
		a->var("KELTO_MODE_E1_LOOPBACK") = e1_loopback;
		from_b.dst = kMacA;
		from_b.src = kMacB;
		from_b.src_ip = kIpB;
		from_b.dst_ip = kIpA;
		frame = from_b.frame(0);
		tx = &a->tx(0);
		requests = &a->var("retr_tx_req_data_count");
		deliver(0);	// first packet: the stream is synchronised
		// a playing ring, whose phase hold takes the fill at each arrival
		tx->Init = 1;
	}
	int deliver(uint16_t seq)
	{
		frame[44] = static_cast<uint8_t>(seq >> 8);	// RTP sequence number
		frame[45] = static_cast<uint8_t>(seq);
		return hk_net_deliver(a->b, frame.data(), frame.size());
	}
	// what the write DMA would have taken
	void drain()
	{
		tx->Buf_Data_Len = 0;
		tx->Buf_Beg_Pos = tx->Buf_End_Pos = 0;
	}
};

void BM_Hook_In_Order(benchmark::State &state)
{
	Bench_Board bb(state.range(0) != 0);
	if (bb.a->load_rc) {
		state.SkipWithError("module load failed");
		return;
	}
	uint16_t seq = 1;
	uint64_t accesses = 0;
	for (auto _ : state) {
		const uint64_t before = hk_board_io_accesses(bb.a->b);
		bb.deliver(seq++);
		accesses += hk_board_io_accesses(bb.a->b) - before;
		bb.drain();
	}
	if (bb.a->ps(0).OutOfSeq_Count || bb.a->ps(0).Double_Count)
		state.SkipWithError("packets were not taken in order");
	state.SetItemsProcessed(state.iterations());
	state.counters["fpga_accesses"] = benchmark::Counter(static_cast<double>(accesses),
							     benchmark::Counter::kAvgIterations);
	state.counters["fpga_us"] = benchmark::Counter(static_cast<double>(accesses) * 0.150,
						       benchmark::Counter::kAvgIterations);
}
// Arg 1: ring only; arg 0: with the write DMA to the FPGA model after each packet.
BENCHMARK(BM_Hook_In_Order)->Arg(1)->Arg(0);
BENCHMARK(BM_Hook_In_Order)->Arg(1)->Iterations(20000);
BENCHMARK(BM_Hook_In_Order)->Arg(0)->Iterations(20000);

// N packets behind a gap (untimed), then the timed one that fills it.
void BM_Hook_Gap_Fill(benchmark::State &state)
{
	Bench_Board bb(true);
	if (bb.a->load_rc) {
		state.SkipWithError("module load failed");
		return;
	}
	const int n = static_cast<int>(state.range(0));
	uint16_t seq = 1;
	for (auto _ : state) {
		state.PauseTiming();
		for (int i = 1; i <= n; i++)
			bb.deliver(static_cast<uint16_t>(seq + i));
		*bb.requests = 0;	// the tasklet would have sent them
		state.ResumeTiming();
		bb.deliver(seq);
		state.PauseTiming();
		bb.drain();
		seq = static_cast<uint16_t>(seq + n + 1);
		state.ResumeTiming();
	}
	if (bb.a->ps(0).Seq_Prev != static_cast<uint16_t>(seq - 1))
		state.SkipWithError("the gap was not filled");
	state.SetItemsProcessed(state.iterations() * (n + 1));
}
BENCHMARK(BM_Hook_Gap_Fill)->Arg(1)->Arg(8)->Arg(32)->Arg(63);
BENCHMARK(BM_Hook_Gap_Fill)->Arg(1)->Iterations(2000);
BENCHMARK(BM_Hook_Gap_Fill)->Arg(8)->Iterations(2000);
BENCHMARK(BM_Hook_Gap_Fill)->Arg(63)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();

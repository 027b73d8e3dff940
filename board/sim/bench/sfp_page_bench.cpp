// Cost of reading one SFP page (256 bytes, one I2C read transaction per byte) apart from the
// bus's 1 µs waits, which are skipped here: over the simulator's /dev/mem socket (every
// register access a frame, every level read a round trip), as in the sandbox, and counted in
// frames per page.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "board/sim/register_file.h"
#include "common/socket_cmd.h"
#include "hardware/sfp.h"

namespace {

void SFP_Page_Over_The_Register_Socket(benchmark::State &state)
{
	char dir[] = "/tmp/sfp_bench.XXXXXX";
	if (!mkdtemp(dir)) {
		state.SkipWithError("no temporary directory");
		return;
	}
	const std::string path = std::string(dir) + "/mem";
	Register_File_t file;
	if (!file.Open(path)) {
		state.SkipWithError("cannot serve the socket");
		return;
	}
	uint8_t page[256];
	for (int i = 0; i < 256; i++)
		page[i] = static_cast<uint8_t>(i);
	{
		std::lock_guard<std::mutex> guard(file.Models_Lock());
		sfp_cage_set(file.Models(), 0, SFP_CAGE_PRESENT, page, page);
	}
	SFP_Hardware_Setup_t setup;
	setup.Mem_Path = path;
	setup.Wait = [] {};
	SFP_Hardware_Setup_Set(setup);
	std::unique_ptr<SFP_Monitor_t> monitor;
	uint8_t data[257];
	SFP_Data_Get(monitor, ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, 1, data); // bus reset
	const uint64_t frames_before = file.Frames;
	for (auto _ : state) {
		SFP_Data_Get(monitor, ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, 1, data);
		benchmark::DoNotOptimize(data);
	}
	state.counters["frames_per_page"] = benchmark::Counter(
		static_cast<double>(file.Frames - frames_before) / static_cast<double>(state.iterations()));
	SFP_Release(*monitor);
	monitor.reset();
	SFP_Hardware_Setup_Set({});
	file.Stop();
	rmdir(dir);
}
BENCHMARK(SFP_Page_Over_The_Register_Socket)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

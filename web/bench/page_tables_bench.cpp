// Time and size of the largest table pages, with 32 channels: the events table (21 cells a
// row) and the intervals table (35). The server pauses 1 s after a reply of more than 40000
// bytes, so the size counter tells whether a page pays that pause.

#include <benchmark/benchmark.h>

#include "web/page_assembly.h"

namespace {

void Table_Page(benchmark::State &state, Web_Table_Page_t page)
{
	ZEM_Web_Paths_t paths;
	paths.Daemon_Socket = "/nonexistent/zem"; // no daemon: the page is built from its blocks
	auto context = ZEM_Web_Page_Context_Make(32, paths);
	context->Changes_Apply_Auto = false; // no configuration read before these pages
	for (auto _ : state) {
		Web_Page_Table(*context, page, "admin");
		benchmark::DoNotOptimize(context->Output);
	}
	state.counters["bytes"] = static_cast<double>(context->Output.str().size());
}

void Events_Page(benchmark::State &state) { Table_Page(state, Web_Table_Page_t::CONFIG_EVENTS); }
void Intervals_Page(benchmark::State &state) { Table_Page(state, Web_Table_Page_t::CONFIG_INTERVALS); }

BENCHMARK(Events_Page);
BENCHMARK(Intervals_Page);

} // namespace

BENCHMARK_MAIN();

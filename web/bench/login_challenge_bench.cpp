// What a login challenge costs while a flood from more addresses than the device holds
// challenges for keeps the table full: each one pushes out the oldest of the address holding
// the most.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "web/web_session.h"

namespace {

void Challenge_Flood(benchmark::State &state)
{
	ZEM_Web_Sessions_t sessions("/nonexistent/session.txt"); // challenges touch no file
	sessions.Clock = [] { return int64_t(1000); };
	std::vector<std::string> addresses;
	for (int i = 0; i < 4096; i++)
		addresses.push_back("10.3." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
	std::size_t next = 0;
	for (std::size_t i = 0; i < ZEM_Web_Nonces_Max; i++)
		sessions.Nonce_Issue(addresses[next++ % addresses.size()]);
	for (auto _ : state)
		benchmark::DoNotOptimize(sessions.Nonce_Issue(addresses[next++ % addresses.size()]));
}

BENCHMARK(Challenge_Flood);

} // namespace

BENCHMARK_MAIN();

// Cost of one agent record: the remote line built and sent to loopback, and the line appended
// to both message files (each opened, written, flushed and closed, as on the board), with a
// rotation every few thousand records; and the remote line alone.

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <cstring>
#include <string>

#include "agent/syslog_output.h"
#include "agent/tests/agent_testing.h"
#include "common/testing/temp_dir.h"

namespace {

void Record_Send(benchmark::State &state)
{
	Temp_Dir_t dir;
	Udp_Receiver_t sink;
	int size = 1 << 22;
	::setsockopt(sink.Fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));

	Syslog_Output_Setup_t setup;
	setup.Files[0] = dir.Path("zem_messages");
	setup.Files[1] = dir.Path("mnt_messages");
	Syslog_Output_t output(setup);
	output.Syslog_Addr_Set(Test_Config(32, sink.Port));
	output.init_UDP();
	char drain[2048];
	int channel = 0;
	for (auto _ : state) {
		output.Syslog_Event_Send(Syslog_Severity_Alert, "Channel %d: LOS", channel % 32 + 1);
		channel++;
		while (::recv(sink.Fd, drain, sizeof(drain), MSG_DONTWAIT) > 0) {
		}
	}
}
BENCHMARK(Record_Send);

void Remote_Line_Make(benchmark::State &state)
{
	Syslog_Record_t record{};
	std::strcpy(record.Name, "ZEM_mini");
	record.Facility = Syslog_Facility_Daemon;
	record.Severity = Syslog_Severity_Alert;
	std::strcpy(record.Text, "Channel 5: LOS");
	for (auto _ : state)
		benchmark::DoNotOptimize(Syslog_Line_Make(record, Test_Time, "gw-a", 4242));
}
BENCHMARK(Remote_Line_Make);

} // namespace

BENCHMARK_MAIN();

// Cost of one agent record: the remote line built and sent to loopback, and the line appended
// to both message files (each opened, written, flushed and closed, as on the board), with a
// rotation every few thousand records; and the remote line alone.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/syslog_output.h"

namespace {

struct Bench_Dir_t {
	Bench_Dir_t()
	{
		char pattern[] = "/tmp/syslog_bench.XXXXXX";
		Path = ::mkdtemp(pattern) ? pattern : "/tmp";
	}
	~Bench_Dir_t()
	{
		for (const char *name : {"zem_messages", "zem_messages.0", "mnt_messages", "mnt_messages.0"})
			::unlink((Path + "/" + name).c_str());
		::rmdir(Path.c_str());
	}
	std::string Path;
};

void Record_Send(benchmark::State &state)
{
	Bench_Dir_t dir;
	const int sink = ::socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	::bind(sink, reinterpret_cast<sockaddr *>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	::getsockname(sink, reinterpret_cast<sockaddr *>(&address), &length);
	int size = 1 << 22;
	::setsockopt(sink, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));

	Syslog_Output_Setup_t setup;
	setup.Files[0] = dir.Path + "/zem_messages";
	setup.Files[1] = dir.Path + "/mnt_messages";
	Syslog_Output_t output(setup);
	ZEM_Config_Record_t config;
	ZEM_Config_Set_Defaults(config, 32);
	config.Config.Common.SYSLOG_Local_Port = 0;
	config.Config.Common.SYSLOG_Remote_IP = static_cast<int32_t>(htonl(INADDR_LOOPBACK));
	config.Config.Common.SYSLOG_Remote_Port = ntohs(address.sin_port);
	output.Syslog_Addr_Set(config);
	output.init_UDP();
	char drain[2048];
	int channel = 0;
	for (auto _ : state) {
		output.Syslog_Event_Send(Syslog_Severity_Alert, "Channel %d: LOS", channel % 32 + 1);
		channel++;
		while (::recv(sink, drain, sizeof(drain), MSG_DONTWAIT) > 0) {
		}
	}
	::close(sink);
}
BENCHMARK(Record_Send);

void Remote_Line_Make(benchmark::State &state)
{
	Syslog_Record_t record{};
	std::strcpy(record.Name, "ZEM_mini");
	record.Facility = Syslog_Facility_Daemon;
	record.Severity = Syslog_Severity_Alert;
	std::strcpy(record.Text, "Channel 5: LOS");
	const std::time_t now = 1734077109;
	for (auto _ : state)
		benchmark::DoNotOptimize(Syslog_Line_Make(record, now, "gw-a", 4242));
}
BENCHMARK(Remote_Line_Make);

} // namespace

BENCHMARK_MAIN();

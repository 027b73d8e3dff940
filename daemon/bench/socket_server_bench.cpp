// Time of one exchange on the command socket (connect, request, reply, close), with the
// server's thread and the client in one process: what every console, web and agent request
// costs besides the daemon's own work.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "common/testing/fake_daemon.h"
#include "common/zem_client.h"
#include "daemon/records.h"
#include "daemon/socket_server.h"
#include "hardware/kelto_driver.h"
#include "hardware/testing/fake_kelto_device.h"

namespace {

class Bench_Program_t : public ZEM_Socket_Program_t {
public:
	Bench_Program_t() { Driver_Object.Device = &Device; }
	KELTO_Driver_t &Driver() override { return Driver_Object; }
	int Channels_Get() override { return 32; }
	bool Log_Enable_Get() override { return false; }
	void Log_Enable_Set(bool) override {}
	int32_t Reload_Time_Get() override { return 0; }
	void Reload_Time_Set(int32_t) override {}
	int32_t Test_HWTX_Get() override { return 0; }
	void Test_HWTX_Set(int32_t) override {}
	std::span<uint8_t> Monitor_Counts() override { return Monitor; }
	std::span<const uint8_t> CRC32_Table() override { return CRC; }
	std::span<const uint8_t> Version_Info() override { return Version; }
	void ZEM_Start() override {}
	void System_Reboot() override {}
	void Config_Load_Defaults() override {}
	bool Config_Load() override { return true; }
	bool Config_Save() override { return true; }
	int Config_Apply(const ZEM_Config_Record_t &, const ZEM_Config_Record_t &) override { return 1; }
	void Switch_Defaults() override {}
	void Switch_Apply() override {}
	bool Switch_Text_Load(const char *) override { return true; }
	bool Switch_Text_Save(const char *) override { return true; }
	bool Switch_Load_And_Configure(const char *) override { return true; }
	bool File_Remove(const char *) override { return true; }
	std::span<const uint8_t> Switch_State_Read() override { return SW_State; }
	bool Local_Time_Set(const char *) override { return true; }
	bool SFP_Data_Get(int32_t, int32_t, uint8_t (&)[257]) override { return true; }

	Fake_KELTO_Device_t Device;
	KELTO_Driver_t Driver_Object;
	uint8_t Monitor[1152] = {};
	uint8_t CRC[560] = {};
	uint8_t Version[736] = {};
	uint8_t SW_State[17640] = {};
};

struct Bench_Server_t {
	Bench_Server_t()
	{
		ZEM_Records_Prepare(32);
		Path = Dir.Path("zem");
		Server.emplace(Program, ZEM_Socket_Server_t::Setup_t{.Path = Path});
		Server->Thread_Start();
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Path;
		ZEM_Client_Setup_Set(setup);
		for (int i = 0; i < 2000 && !ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_ack); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	~Bench_Server_t()
	{
		ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_exit);
		Server->Thread_Join();
	}
	Fake_Daemon_Dir_t Dir;
	std::string Path;
	Bench_Program_t Program;
	std::optional<ZEM_Socket_Server_t> Server;
};

Bench_Server_t &Server()
{
	static Bench_Server_t server;
	return server;
}

void BM_Ack(benchmark::State &state)
{
	const std::string path = Server().Path;
	for (auto _ : state)
		if (!ZEM_Client_Cmd(path, ZEM_SOCKET_CMD_ENUM_zem_ack))
			state.SkipWithError("no ack");
}
BENCHMARK(BM_Ack);

void BM_Settings_Get(benchmark::State &state)
{
	Server();
	ZEM_Config_Record_t record;
	for (auto _ : state)
		if (!ZEM_Client_Settings_Get(&record))
			state.SkipWithError("no record");
	state.SetBytesProcessed(state.iterations() * sizeof(record));
}
BENCHMARK(BM_Settings_Get);

void BM_Switch_State_Get(benchmark::State &state)
{
	Server();
	static uint8_t record[17640];
	for (auto _ : state)
		if (!ZEM_Client_Switch_State_Get(record))
			state.SkipWithError("no record");
	state.SetBytesProcessed(state.iterations() * sizeof(record));
}
BENCHMARK(BM_Switch_State_Get);

void BM_Settings_From_Socket(benchmark::State &state)
{
	Server();
	const ZEM_Config_Record_t record = ZEM_Config_Record_Make(32);
	for (auto _ : state)
		if (!ZEM_Client_Settings_From_Socket(record))
			state.SkipWithError("no second ack");
}
BENCHMARK(BM_Settings_From_Socket);

} // namespace

BENCHMARK_MAIN();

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
#include "switch/switch_apply.h"
#include "switch/switch_driver.h"
#include "switch/switch_status.h"
#include "switch/switch_vlans.h"
#include "switch/tests/model_device.h"

namespace {

// A switch-chip model with a few VLANs behind the switch binding: code 62 reads it back.
struct Bench_Switch_t {
	Bench_Switch_t()
	{
		// The chip model is initialised before the driver is bound to it and started, and the VLAN
		// list is set before the apply that writes it to the model.
		switch_chip_init(Chip.get(), SW_G1_ID_FAMILY_6320);
		Switch_MDIO_Device_Set(Device, "/dev/kelto");
		// The driver's waits become no-ops, so the measured time holds work and not sleeping.
		Switch_Driver_Sleep_Set([](int) {});
		Switch_Driver_Init(false);
		Switch_VLANs_Set(Control, "1-3,100,200-210", false);
		Switch_Config_Apply(Control, *Control.Running_Config, *Control.Applied_Config, false, true);
	}
	// Chip is declared before Device because Device is built from *Chip, and members are
	// initialised in the order of their declaration.
	std::unique_ptr<struct switch_chip> Chip = std::make_unique<struct switch_chip>();
	Model_Device_t Device{*Chip};
	Switch_Control_t Control;
};

// The daemon as the socket server sees it, reduced to fixed answers so that the exchange itself
// dominates the time. The exception is Switch_State_Read(), which does real work on the switch
// model.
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
	std::span<const uint8_t> Switch_State_Read() override
	{
		::Switch_State_Read(Switch.Control);
		// The span is a view of Control.State and not a copy, so the next read changes the bytes
		// behind it.
		return {reinterpret_cast<const uint8_t *>(Switch.Control.State.get()), sizeof(SW_State_Struct_t)};
	}
	bool Local_Time_Set(const char *) override { return true; }
	bool SFP_Data_Get(int32_t, int32_t, uint8_t (&)[257]) override { return true; }

	Bench_Switch_t Switch;
	Fake_KELTO_Device_t Device;
	KELTO_Driver_t Driver_Object;
	uint8_t Monitor[1152] = {};
	uint8_t CRC[560] = {};
	uint8_t Version[736] = {};
};

struct Bench_Server_t {
	Bench_Server_t()
	{
		// Path has to be set before the server and the client setup take it, and the server's
		// thread has to run before the first request.
		ZEM_Records_Prepare(32);
		Path = Dir.Path("zem");
		Server.emplace(Program, ZEM_Socket_Server_t::Setup_t{.Path = Path});
		Server->Thread_Start();
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Path;
		ZEM_Client_Setup_Set(setup);
		// The thread may not be listening yet, so an ack is tried up to 2000 times with 1 ms
		// between tries. After roughly two seconds of failures the loop gives up without an error,
		// and the benchmarks then report it themselves.
		for (int i = 0; i < 2000 && !ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_ack); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// The exit request comes first because the join waits for the server's thread to end.
	~Bench_Server_t()
	{
		ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_exit);
		Server->Thread_Join();
	}
	Fake_Daemon_Dir_t Dir;
	std::string Path;
	Bench_Program_t Program;
	// Optional because the server can be built only once Path is known. As the last member it is
	// destroyed first, before the Program it was given.
	std::optional<ZEM_Socket_Server_t> Server;
};

Bench_Server_t &Server()
{
	// Built on the first call and shared by the benchmarks after that, so they all talk to one
	// server and one switch model.
	static Bench_Server_t server;
	return server;
}

void BM_Ack(benchmark::State &state)
{
	// The first call of Server() may start the server; done ahead of the loop, that cost is not
	// timed.
	const std::string path = Server().Path;
	for (auto _ : state)
		if (!ZEM_Client_Cmd(path, ZEM_SOCKET_CMD_ENUM_zem_ack))
			state.SkipWithError("no ack");
}
BENCHMARK(BM_Ack);

void BM_Settings_Get(benchmark::State &state)
{
	// Called for its effect: it makes sure the server runs and the client's setup names its
	// socket.
	Server();
	ZEM_Config_Record_t record;
	for (auto _ : state)
		if (!ZEM_Client_Settings_Get(&record))
			state.SkipWithError("no record");
	state.SetBytesProcessed(state.iterations() * sizeof(record));
}
BENCHMARK(BM_Settings_Get);

// Code 62 with its read-back of the switch (14 VLANs) through the driver layer.
void BM_Switch_State_Get(benchmark::State &state)
{
	Bench_Switch_t &sw = Server().Program.Switch;
	// Static, so that the 17640 bytes stay off the stack.
	static uint8_t record[17640];
	// The model counts its accesses from its creation, so the starting count is subtracted: 5000
	// more accesses over 100 iterations give 50 per request.
	const uint64_t before = sw.Chip->accesses;
	for (auto _ : state)
		if (!ZEM_Client_Switch_State_Get(record))
			state.SkipWithError("no record");
	state.SetBytesProcessed(state.iterations() * sizeof(record));
	state.counters["mii_per_request"] =
		static_cast<double>(sw.Chip->accesses - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Switch_State_Get);

// The start-up apply of a whole record (defaults with 14 VLANs and a trunk port).
void BM_Switch_Apply_All(benchmark::State &state)
{
	// This one calls the apply directly, without the socket; Server() just lends its switch. The
	// trunk settings made here stay in the shared model afterwards.
	Bench_Switch_t &sw = Server().Program.Switch;
	sw.Control.Running_Config->VLAN_Port_Type[2] = SW_VLAN_Port_Type_TRUNK;
	std::snprintf(sw.Control.Running_Config->VLAN_Port_List[2], SW_VLAN_LIST_SIZE, "100,200-210");
	const uint64_t before = sw.Chip->accesses;
	std::fflush(stdout);
	for (auto _ : state)
		if (!Switch_Config_Apply_All(sw.Control, false))
			state.SkipWithError("apply failed");
	state.counters["mii_per_apply"] =
		static_cast<double>(sw.Chip->accesses - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Switch_Apply_All);

void BM_Settings_From_Socket(benchmark::State &state)
{
	Server();
	// The record is built once, outside the timed loop. Bench_Program_t accepts what it is handed,
	// so the exchange meets no refusal from the program.
	const ZEM_Config_Record_t record = ZEM_Config_Record_Make(32);
	for (auto _ : state)
		if (!ZEM_Client_Settings_From_Socket(record))
			state.SkipWithError("no second ack");
}
BENCHMARK(BM_Settings_From_Socket);

} // namespace

BENCHMARK_MAIN();

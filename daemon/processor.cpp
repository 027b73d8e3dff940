/*
 * Carries the program from its command line to the mode it runs in, and supplies the main program
 * object's start-up steps and driver callbacks. Main_Entry parses the arguments, Main_Run answers
 * help or makes the program object, and Program_Mode_Run picks one mode. The inner functions
 * return 1 or 0, which Main_Entry inverts into the exit status. The argument object belongs to
 * Main_Entry and outlives the program object that points to it.
 */
#include "daemon/processor.h"

#include <cstring>
#include <vector>

#include "common/enum_families.h"
#include "common/packet_statistics.h"
#include "daemon/daemon_runtime.h"
#include "daemon/network.h"
#include "daemon/records.h"
#include "daemon/spi_control.h"
#include "daemon/version_info.h"
#include "hardware/sfp.h"
#include "daemon/socket_server.h"
#include "switch/switch_driver.h"
#include "switch/switch_text.h"

namespace {

const char *Ok_Failed(bool ok)
{
	return ok ? "Ok" : "Failed";
}

// What a build without the console classes or the daemon runtime says of a mode it cannot run.
bool Mode_Not_Available(std::FILE *out, const char *what)
{
	std::fprintf(out, "Brisa ZEM: %s is not available in this build\n", what);
	return false;
}

} // namespace

// The empty parentheses after both array allocations value-initialise the elements. If the
// interface's MAC cannot be read, Eth0_MAC is set to all zeros rather than left undefined.
AT91_IRQ_Test_Processor_t::AT91_IRQ_Test_Processor_t()
	: Monitor_Counts(new ZEM_Monitor_Counts_t[ZEM_CHANNELS_MAX]()),
	  E1_Channels(new KELTO_E1_Channel_t[KELTO_E1_CHANNELS]())
{
	if (!Interface_MAC_Get(Eth0_Name().c_str(), Eth0_MAC))
		std::memset(Eth0_MAC, 0, sizeof(Eth0_MAC));
	Version_Info = Version_Info_Process_Record();
	Packet_Statistics_Clear(Drv_Packet_Statistics_Buffer, ZEM_CHANNELS_MAX);
}

AT91_IRQ_Test_Processor_t::~AT91_IRQ_Test_Processor_t()
{
	if (SFP_Monitor)
		SFP_Release(*SFP_Monitor);
}

// Returns 1 whatever the session did, and Main_Entry turns that into exit status 0.
// Control_Menu_Run as written here ignores the flag it is given.
int AT91_IRQ_Test_Processor_t::Run()
{
	uint8_t force_exit = 0;
	Control_Menu_Run(&force_exit);
	return 1;
}

void AT91_IRQ_Test_Processor_t::Control_Menu_Run(uint8_t *)
{
	Mode_Not_Available(Log_Out, "the console control session");
}

void AT91_IRQ_Test_Processor_t::Console_Main_Menu()
{
	Mode_Not_Available(Log_Out, "the console menu");
}

bool AT91_IRQ_Test_Processor_t::Daemon_Mode_Run()
{
	// The switch is loaded and brought to its start-up configuration before the daemon forks.
	if (!Switch_Control)
		Switch_Control = new Switch_Control_t(ZEM_Switch_Startup_Path);
	std::fflush(Log_Out);
	const bool switch_ok = Switch_Init() == 0;
	std::printf("Switch: Init: %s\n", switch_ok ? "Ok" : "Failed");
	// Runs even after a failed Switch_Init, which is only reported.
	Switch_Config_Load_And_Configure(*Switch_Control, ZEM_Switch_Startup_Path);
	// The applied record starts as a byte copy of the running one, so this has to follow the load
	// above.
	std::memcpy(Switch_Control->Applied_Config.get(), Switch_Control->Running_Config.get(),
		    sizeof(SW_Config_Struct_t));
	// Text still buffered at a fork is duplicated in the child and could appear twice, so stdout
	// is emptied before Daemon_Run.
	std::fflush(stdout);
	return Daemon_Run(*this) != 0;
}

bool AT91_IRQ_Test_Processor_t::SPI_Daemon_Mode_Run()
{
	// Only the child returns from here.
	Daemonize(*this, Daemon_Setup_Get().SPI_Pid_Path.c_str());
	return SPI_Daemon_Main(*this);
}

bool AT91_IRQ_Test_Processor_t::Console_Mode_Run()
{
	// The menu is the console class's Console_Main_Menu, run by Console_Main.
	return Console_Main(*this) != 0;
}

int AT91_IRQ_Test_Processor_t::ZEM_Start()
{
	Run_Mode = IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA;
	E1_Init_Clear(false);
	ZEM_State_Init(ZEM_State_Current);
	ZEM_Statistic_Init(ZEM_Statistic_Work);
	std::fprintf(Log_Out, "Started...\n");
	return 1;
}

// Without attached arguments the upper limit stands in for the channel count.
int AT91_IRQ_Test_Processor_t::Driver_Channels_Get() const
{
	return Main_Arg ? Main_Arg->Channels_Get() : Main_Arg_Channels_Limit;
}

const ZEM_Config_Record_t *AT91_IRQ_Test_Processor_t::Driver_Config_Get() const
{
	return &ZEM_Config_Current;
}

bool AT91_IRQ_Test_Processor_t::Driver_Eth0_MAC_Get(uint8_t mac[6])
{
	return Interface_MAC_Get(Eth0_Name().c_str(), mac);
}

// The VLAN interfaces come first because a route can only use an interface that exists. A null
// config still reaches the VLAN step but ends before the routes, which read its Common part. peers
// must hold peer_count entries.
void AT91_IRQ_Test_Processor_t::Driver_Network_Setup(const ZEM_Config_Record_t *config,
						     const ZEM_Config_Record_t *old_config, const uint32_t *peers,
						     int peer_count, int force)
{
	VLANs_Made = VLAN_Interfaces_Setup(config, old_config, true);
	if (!config)
		return;
	const std::vector<int32_t> peer_list(peers, peers + peer_count);
	Route_Table_Apply(config->Config.Common, peer_list, Routes_Applied, force != 0);
}

// An out-of-range value selects the full limit, not the nearest bound: 0 gives
// Main_Arg_Channels_Limit, not 1.
int Monitor_Channel_Limit(const AT91_IRQ_Test_Main_Arg &arg)
{
	const int32_t n = arg.Channels_Value_Get();
	return n >= 1 && n <= Main_Arg_Channels_Limit ? n : Main_Arg_Channels_Limit;
}

// The order of the tests sets the priority: control, SPI, stop, daemon, then console when none is
// asked for. With both SPI and daemon given, SPI runs. Outside control mode the result is 0, so
// the outcome of a mode shows in its printed line and not in the status.
int Program_Mode_Run(AT91_IRQ_Test_Processor_t &program, AT91_IRQ_Test_Main_Arg &arg)
{
	std::FILE *out = program.Log_Out;
	std::fprintf(out, "Compiled for Altera CYCLONE_V\n");
	program.Main_Arg = &arg;
	// Has to precede the getters below, so that they see the filled-in defaults.
	arg.Defaults_Fill();
	program.Platform = CPU_ID_CycloneV;

	if (arg.Ctrl_Get())
		return program.Run();

	std::fprintf(out, "CPU_Detect: %s\n", CPU_ID_Short_Name(program.Platform));
	std::fprintf(out, "Channels Max: App:%d Mon:%d Drv:%d Used:%d\n", ZEM_CHANNELS_MAX, ZEM_CHANNELS_MAX,
		     ZEM_CHANNELS_MAX, arg.Channels_Get());
	std::fprintf(out, "App: sizeof(struct LOG_Data_t)=%d\n", LOG_Data_Size);
	std::fprintf(out, "App: sizeof(struct ZEM_Config_Struct_t)=%d\n", static_cast<int>(sizeof(ZEM_Config_Struct_t)));
	std::fprintf(out, "App: sizeof(struct ZEM_State_Struct_t)=%d\n", static_cast<int>(sizeof(ZEM_State_Struct_t)));

	if (arg.SPI_Get()) {
		std::fprintf(out, "Brisa ZEM: try run as spi daemon...\n");
		const bool ok = program.SPI_Daemon_Mode_Run();
		std::fprintf(out, "Brisa ZEM: spi daemon exit - %s\n", Ok_Failed(ok));
		return 0;
	}
	if (arg.Stop_Get()) {
		// No daemon is reached from here: the stop did not happen, and the status says so.
		std::fprintf(out, "Brisa ZEM: program is not running: stop - Failed\n");
		return 0;
	}
	if (arg.Daemon_Get()) {
		std::fprintf(out, "Brisa ZEM: try run as daemon...\n");
		const bool ok = program.Daemon_Mode_Run();
		std::fprintf(out, "Brisa ZEM: daemon exit - %s\n", Ok_Failed(ok));
		return 0;
	}
	std::fprintf(out, "Brisa ZEM: try run as console program...\n");
	const bool ok = program.Console_Mode_Run();
	std::fprintf(out, "Brisa ZEM: console exit - %s\n", Ok_Failed(ok));
	return 0;
}

// Help is answered before a program object exists, so its constructor does not run. An empty
// factory gives the base class; one that is set must return an object, as the result is used
// unchecked.
int Main_Run(AT91_IRQ_Test_Main_Arg &arg, const Program_Factory_t &make)
{
	if (arg.Help_Get()) {
		Main_Arg_Usage_Print(stdout);
		return 1;
	}
	std::unique_ptr<AT91_IRQ_Test_Processor_t> program =
		make ? make() : std::make_unique<AT91_IRQ_Test_Processor_t>();
	program->Main_Arg = &arg;
	program->Monitor_Columns_Build();
	return Program_Mode_Run(*program, arg);
}

// A parse that returns false gives status 1. Otherwise the result is inverted: help returns 1 and
// exits with 0, while a mode returning 0 exits with 1.
int Main_Entry(int argc, const char *const argv[], const Program_Factory_t &make)
{
	AT91_IRQ_Test_Main_Arg arg;
	if (!arg.Parse(argc, argv, stdout))
		return 1;
	return 1 - Main_Run(arg, make);
}

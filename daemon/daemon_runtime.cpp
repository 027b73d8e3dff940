#include "daemon/daemon_runtime.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include "common/command_runner.h"
#include "common/file_read.h"
#include "common/socket_cmd.h"
#include "common/fixed_text.h"
#include "common/process_detach.h"
#include "common/zem_client.h"
#include "daemon/config_file.h"
#include "daemon/e1_views.h"
#include "daemon/network.h"
#include "daemon/processor.h"
#include "daemon/records.h"
#include "daemon/services.h"
#include "daemon/sntp.h"
#include "daemon/spi_control.h"
#include "daemon/socket_server.h"
#include "daemon/socket_server_processor.h"
#include "daemon/statistics_thread.h"
#include "daemon/version_info.h"

std::atomic<int> Watchdog_Handle{-1};
std::atomic<uint8_t> Reboot_Stop_Flag{0};
std::atomic<bool> ZEM_Config_Initialised{false};

namespace {

std::mutex Setup_Lock;
Daemon_Setup_t &Setup_Record()
{
	static Daemon_Setup_t setup;
	return setup;
}

// The stop request and the wake-up of pauses on the system clock.
std::mutex Stop_Lock;
std::condition_variable Stop_Wake;
bool Stop_Flag = false;

// Threads whose handles the process keeps.
struct Thread_Slot_t {
	pthread_t Thread{};
	std::atomic<bool> Running{false};
};
Thread_Slot_t Socket_Server_Slot;
Thread_Slot_t NTP_Slot;
Thread_Slot_t TDM_Socket_Server_Slot;
Thread_Slot_t Statistics_Slot;
Thread_Slot_t ARP_Slot;
Thread_Slot_t SPI_Control_Slot;

const char *Ok_Failed(bool ok)
{
	return ok ? "Ok" : "Failed";
}

void Watchdog_Keepalive()
{
	const int fd = Watchdog_Handle.load();
	if (fd >= 0)
		::ioctl(fd, WDIOC_KEEPALIVE, 0);
}

void Pause_Ms(std::chrono::milliseconds time)
{
	Daemon_Clock_Get().Pause(time);
}

bool Thread_Join(Thread_Slot_t &slot)
{
	if (!slot.Running)
		return false;
	const bool joined = ::pthread_join(slot.Thread, nullptr) == 0;
	slot.Running = false;
	return joined;
}

void Socket_Server_Serve(void *argument, const std::string &path, bool ack_only)
{
	auto &program = *static_cast<AT91_IRQ_Test_Processor_t *>(argument);
	ZEM_Socket_Processor_Program_t view(program);
	ZEM_Socket_Server_t::Setup_t setup;
	setup.Path = path;
	setup.Ack_Only = ack_only;
	ZEM_Socket_Server_t server(view, setup);
	server.Run();
}

void *Socket_Server_Body(void *argument)
{
	Socket_Server_Serve(argument, Daemon_Setup_Get().Socket_Path, false);
	return nullptr;
}

void *TDM_Socket_Server_Body(void *argument)
{
	Socket_Server_Serve(argument, Daemon_Setup_Get().TDM_Socket_Path, true);
	return nullptr;
}

// The start steps shared by the daemon and the console mode up to the threads.
void Start_Driver_And_Registers(AT91_IRQ_Test_Processor_t &program)
{
	program.KELTO_Open();
	program.DATA_MMAP_Init(__LINE__);
	program.Registers_Write(ZEM_Config_Current);
}

void Start_SPI_Thread(AT91_IRQ_Test_Processor_t &program)
{
	if (program.Main_Arg && program.Main_Arg->NoSPI_Get())
		return;
	std::fprintf(program.Log_Out, "Run_Threaded_TDM(): %s\n", Ok_Failed(Run_Threaded_TDM(program)));
}

void Teardown(AT91_IRQ_Test_Processor_t &program)
{
	// The statistics thread writes the watchdog pages: it has ended before they go.
	program.WDT0_Mem = nullptr;
	program.WDT1_Mem = nullptr;
	program.DATA_MMAP_Close();
	if (program.Driver_Handle.load() >= 0)
		program.KELTO_Close();
}

int Channel_Count(const AT91_IRQ_Test_Processor_t &program)
{
	return program.Main_Arg ? program.Main_Arg->Channels_Get() : ZEM_CHANNELS_MAX;
}

void Reboot_From_Sync()
{
	std::printf("Sync\r\n");
	std::fflush(stdout);
	Command_Shell("sync");
	Pause_Ms(std::chrono::seconds(1));
	std::printf("Reboot...\r\n");
	std::fflush(stdout);
	Command_Shell("reboot -f");
}

} // namespace

timeval Daemon_Clock_t::Time_Of_Day()
{
	timeval now{};
	::gettimeofday(&now, nullptr);
	return now;
}

bool Daemon_Clock_t::Pause(std::chrono::milliseconds time)
{
	std::unique_lock<std::mutex> lock(Stop_Lock);
	return !Stop_Wake.wait_for(lock, time, [] { return Stop_Flag; });
}

Daemon_Setup_t &Daemon_Setup_Get()
{
	return Setup_Record();
}

Daemon_Setup_t Daemon_Setup_Set(Daemon_Setup_t setup)
{
	std::lock_guard<std::mutex> lock(Setup_Lock);
	Daemon_Setup_t previous = Setup_Record();
	Setup_Record() = std::move(setup);
	return previous;
}

Daemon_Clock_t &Daemon_Clock_Get()
{
	static Daemon_Clock_t system;
	Daemon_Clock_t *clock = Setup_Record().Clock;
	return clock ? *clock : system;
}

bool Daemon_Stop_Requested()
{
	std::lock_guard<std::mutex> lock(Stop_Lock);
	return Stop_Flag;
}

int Daemon_Stop_Fd()
{
	static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	return fd;
}

void Daemon_Stop_Request()
{
	{
		std::lock_guard<std::mutex> lock(Stop_Lock);
		Stop_Flag = true;
		const uint64_t one = 1;
		if (Daemon_Stop_Fd() >= 0 && ::write(Daemon_Stop_Fd(), &one, sizeof(one)) < 0) {
			// the counter cannot overflow from here; pollers also see the flag
		}
	}
	Stop_Wake.notify_all();
}

void Daemon_Stop_Clear()
{
	std::lock_guard<std::mutex> lock(Stop_Lock);
	Stop_Flag = false;
	uint64_t count;
	if (Daemon_Stop_Fd() >= 0 && ::read(Daemon_Stop_Fd(), &count, sizeof(count)) < 0) {
		// not set: nothing to drain
	}
}

int Daemonize(AT91_IRQ_Test_Processor_t &, const char *pid_path)
{
	// The configuration file holds the SNMP communities: others may read it, never change it.
	const pid_t sid = Process_Detach("Brisa ZEM");
	std::FILE *file = std::fopen(pid_path, "w");
	if (!file) {
		std::printf("Brisa ZEM: can't fork: fopen(\"%s\",...) - Failed\n", pid_path);
		std::exit(1);
	}
	std::fprintf(file, "%d", static_cast<int>(sid));
	std::fclose(file);
	std::fclose(stdin);
	return 1;
}

int Daemon_Run(AT91_IRQ_Test_Processor_t &program)
{
	Daemonize(program, Daemon_Setup_Get().Pid_Path.c_str());
	return Daemon_Main(program);
}

void ZEM_Config_Init(AT91_IRQ_Test_Processor_t &program)
{
	if (ZEM_Config_Initialised.exchange(true))
		return;
	const int count = Channel_Count(program);
	const std::string path = program.Main_Arg && program.Main_Arg->Config_Get() ? program.Main_Arg->Config_Get()
										    : "/mnt/zem.cfg";
	ZEM_Records_Prepare(count);
	ZEM_Config_Load(ZEM_Config_Current, path, count);
	ZEM_Config_Applied = ZEM_Config_Current;
	ZEM_Config_Apply_Network_Services(ZEM_Config_Current);
	program.Netpoll_Sockets_VLAN_Change(&ZEM_Config_Current, nullptr, 1);

	int value = 0;
	if (!File_Int_Read(Daemon_Setup_Get().DF_Path.c_str(), value))
		return;
	std::fprintf(program.Log_Out, "ZEM_DF_Set(%d) - %s\n", value, Ok_Failed(program.ZEM_DF_Set(value)));
	int read = -1;
	const bool ok = program.ZEM_DF_Get(read);
	std::fprintf(program.Log_Out, "ZEM_DF_Get(%d) - %s\n", read, Ok_Failed(ok));
}

int Daemon_Main(AT91_IRQ_Test_Processor_t &program)
{
	std::FILE *out = program.Log_Out;
	const Daemon_Setup_t &setup = Daemon_Setup_Get();
	Daemon_Stop_Clear();
	std::fprintf(out, "Brisa ZEM: program is running as daemon: start - Ok\n");
	if (program.Platform == CPU_ID_AT91SAM9260 || program.Platform == CPU_ID_AT91SAM9G45) {
		Watchdog_Handle = ::open(setup.Watchdog_Path.c_str(), O_RDWR | O_CLOEXEC);
		if (Watchdog_Handle.load() >= 0) {
			Watchdog_Keepalive();
			int timeout = 15;
			::ioctl(Watchdog_Handle.load(), WDIOC_SETTIMEOUT, &timeout);
			Watchdog_Keepalive();
		}
	}
	Watchdog_Keepalive();
	ZEM_Config_Init(program);
	Watchdog_Keepalive();
	Start_Driver_And_Registers(program);
	Watchdog_Keepalive();
	Start_SPI_Thread(program);
	Watchdog_Keepalive();
	Watchdog_Keepalive();

	int result = Run_Threaded_Statistics(program) ? 1 : 0;
	Run_Threaded_ARP(program);
	program.Altera_Version_Set(3, false);
	if (program.Main_Arg && program.Main_Arg->Drv_Packet_Short_Get())
		program.Packet_Short_Set(1);
	const ZEM_Config_Record_t &config = ZEM_Config_Current;
	Hostname_Set(ZEM_Config_Hostname(config).c_str());
	program.DSCP_Set(config.Config.Common.DSCP);
	program.Channel_Intervals_Enable_Set_All(config);
	if (config.Ex.WEB_Enable == 0)
		Web_Server_Stop();
	program.Test_KELTO_ISR_Set_IRQ1(false);
	program.E1_E1_Loopback_Set(0, false);
	const int count = Channel_Count(program);
	program.E1_Channel_Max_Set(count, false);
	for (int i = 0; i < count; ++i) {
		const ZEM_Config_Channel_Struct_t &channel = config.Config.Channels[i];
		program.E1_Master_Set(i, channel.Master ? 1 : 0);
		program.OMC_Code_IN_Set(i, channel.OMC_Code_IN);
		program.OMC_Code_OUT_Set(i, channel.OMC_Code_OUT);
		program.E1_Mask_Set(i, channel.Enable == 0 ? 1 : 0);
		program.Channel_Reset_Mode_Set(i, channel.Reset_Mode & 0xFF);
		program.Channel_E1_Buf_Size_Set(i, channel.E1_Buf_Size);
	}
	program.Run_Mode = IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA;
	program.E1_Init_Clear(false);
	if (program.KELTO_Handle_Open())
		program.ZEM_Config_To_Driver(config);

	if (!Run_Threaded_Socket_Server(program)) {
		result = 0;
	} else {
		Pause_Ms(setup.Start_Pause);
		Software_Version_Print(program.Version_Info, stdout, false, true);
		if (program.Main_Arg)
			Channels_Info_Print(stdout, *program.Main_Arg);
		std::fflush(stdout);
		ZEM_Client_Cmd(ZEM_Client_Setup_Get().Syslog_Path, ZEM_SOCKET_CMD_ENUM_zem_syslog_system_started);
		Pause_Ms(setup.Start_Pause);
		if (config.Config.Common.NTP_Enable && config.Config.Common.NTP_Remote_Server[0])
			Syslog_Message_Send(" NTP: Start");
		// Always running: NTP switched on later is served by the thread's own check.
		Run_Threaded_NTP(program);
		Pause_Ms(setup.Start_Pause);
		Firmware_Update_Result_Log(program);

		const bool joined = Socket_Server_Thread_Join();
		const bool removed = ::unlink(setup.Pid_Path.c_str()) == 0;
		ZEM_Client_Cmd(ZEM_Client_Setup_Get().Syslog_Path, ZEM_SOCKET_CMD_ENUM_zem_syslog_system_stopped);
		if (!joined || !removed)
			result = 0;
	}
	Daemon_Threads_Stop(program);
	Teardown(program);
	return result;
}

int Console_Main(AT91_IRQ_Test_Processor_t &program)
{
	Daemon_Stop_Clear();
	ZEM_Config_Init(program);
	Start_Driver_And_Registers(program);
	Start_SPI_Thread(program);
	int result = Run_Threaded_Statistics(program) ? 1 : 0;
	program.Altera_Version_Set(3, false);
	if (program.Main_Arg && program.Main_Arg->Drv_Packet_Short_Get())
		program.Packet_Short_Set(1);
	program.DSCP_Set(ZEM_Config_Current.Config.Common.DSCP);
	program.Channel_Intervals_Enable_Set_All(ZEM_Config_Current);
	if (ZEM_Config_Current.Ex.WEB_Enable == 0)
		Web_Server_Stop();
	program.Test_KELTO_ISR_Set_IRQ1(false);
	program.E1_E1_Loopback_Set(0, false);
	program.E1_Channel_Max_Set(Channel_Count(program), false);
	program.E1_Init_Clear(false);
	if (!Run_Threaded_Socket_Server(program)) {
		result = 0;
	} else {
		Software_Version_Print(program.Version_Info, stdout, false, true);
		if (program.Main_Arg)
			Channels_Info_Print(stdout, *program.Main_Arg);
		program.Console_Main_Menu();
		ZEM_Client_Cmd(Daemon_Setup_Get().Socket_Path, ZEM_SOCKET_CMD_ENUM_zem_exit);
		if (!Socket_Server_Thread_Join())
			result = 0;
	}
	Daemon_Threads_Stop(program);
	Teardown(program);
	return result;
}

bool Thread_Start(pthread_t &thread, void *(*body)(void *), void *argument)
{
	pthread_attr_t attributes;
	if (::pthread_attr_init(&attributes) != 0)
		return false;
	bool ok = ::pthread_attr_setstacksize(&attributes, Thread_Stack_Size) == 0 &&
		  ::pthread_create(&thread, &attributes, body, argument) == 0;
	::pthread_attr_destroy(&attributes);
	return ok;
}

bool Run_Threaded_TDM(AT91_IRQ_Test_Processor_t &program)
{
	SPI_Control_Slot.Running = Thread_Start(SPI_Control_Slot.Thread, SPI_Control_Thread_Func, &program);
	return SPI_Control_Slot.Running;
}

bool TDM_Thread_Join()
{
	return Thread_Join(SPI_Control_Slot);
}

bool Run_Threaded_Statistics(AT91_IRQ_Test_Processor_t &program)
{
	Statistics_Slot.Running = Thread_Start(program.Statistics_Thread, Statistics_Thread_Func, &program);
	Statistics_Slot.Thread = program.Statistics_Thread;
	return Statistics_Slot.Running;
}

bool Run_Threaded_ARP(AT91_IRQ_Test_Processor_t &program)
{
	ARP_Slot.Running = Thread_Start(program.ARP_Thread, ARP_Refresh_Thread_Func, &program);
	ARP_Slot.Thread = program.ARP_Thread;
	return ARP_Slot.Running;
}

bool Run_Threaded_Socket_Server(AT91_IRQ_Test_Processor_t &program)
{
	Socket_Server_Slot.Running = Thread_Start(Socket_Server_Slot.Thread, Socket_Server_Body, &program);
	return Socket_Server_Slot.Running;
}

bool Run_Threaded_NTP(AT91_IRQ_Test_Processor_t &program)
{
	NTP_Slot.Running = Thread_Start(NTP_Slot.Thread, NTP_Thread_Func, &program);
	return NTP_Slot.Running;
}

Daemon_Threads_t Daemon_Threads_Running()
{
	return {Socket_Server_Slot.Running.load(), Statistics_Slot.Running.load(), ARP_Slot.Running.load(),
		SPI_Control_Slot.Running.load(), NTP_Slot.Running.load()};
}

bool Socket_Server_Thread_Join()
{
	return Thread_Join(Socket_Server_Slot);
}

bool Run_Threaded_E1_State_View(AT91_IRQ_Test_Processor_t &program)
{
	return E1_State_View_Start(program);
}

bool Run_Threaded_TDM_Socket_Server(AT91_IRQ_Test_Processor_t &program)
{
	TDM_Socket_Server_Slot.Running =
		Thread_Start(TDM_Socket_Server_Slot.Thread, TDM_Socket_Server_Body, &program);
	return TDM_Socket_Server_Slot.Running;
}

bool TDM_Socket_Server_Thread_Join()
{
	return Thread_Join(TDM_Socket_Server_Slot);
}

void Daemon_Threads_Stop(AT91_IRQ_Test_Processor_t &program)
{
	Daemon_Stop_Request();
	Thread_Join(Statistics_Slot);
	Thread_Join(ARP_Slot);
	Thread_Join(NTP_Slot);
	Thread_Join(SPI_Control_Slot);
	program.Statistics_Thread = 0;
	program.ARP_Thread = 0;
}

int ARP_Refresh_Pass(AT91_IRQ_Test_Processor_t &program, ARP_Refresh_t &arp)
{
	ZEM_State_Refresh(program);
	const ZEM_State_Record_t state = ZEM_State_Current;
	const ZEM_Config_Record_t &config = ZEM_Config_Current;
	const ZEM_Config_Common_Struct_t &common = config.Config.Common;
	const int32_t loopback = static_cast<int32_t>(htonl(INADDR_LOOPBACK)); // as stored: network order
	const int count = Channel_Count(program);

	auto waiting = [&](int i) {
		const ZEM_Config_Channel_Struct_t &c = config.Config.Channels[i];
		const ZEM_State_Channel_Struct_t &s = state.State.Channels[i];
		return c.Enable && c.Local_Port && c.Remote_IP && c.Remote_Port && s.Link_Status == 0 &&
		       (program.Test_HWTX || s.Error_LOS == 0);
	};
	bool found = false;
	for (int i = 0; i < count && !found; ++i)
		found = waiting(i) && config.Config.Channels[i].Remote_IP != loopback;
	if (found) {
		arp.Counter = arp.Pending == 0 ? 9 : 10;
		arp.Pending = 1;
	} else if (arp.Pending == 1) {
		arp.Pending = 0;
		arp.Counter = 10;
	} else if (arp.Counter > 0) {
		arp.Counter--;
	}

	const bool device_gateway = common.Device_Gateway && common.Device_Gateway_Force;
	const bool vlan = common.VLAN_Enable != 0;
	const bool control_active = vlan && common.Control_VLAN_ID && state.State.Common.VLAN_Enable &&
				    state.State.Common.Control_VLAN_ID;
	const bool control_gateway = control_active && common.Control_VLAN_Gateway && common.Control_VLAN_Gateway_Force;
	const bool tdm_active = vlan && common.TDM_VLAN_ID && state.State.Common.VLAN_Enable &&
				state.State.Common.TDM_VLAN_ID;
	const bool tdm_gateway = tdm_active && common.TDM_VLAN_Gateway && common.TDM_VLAN_Gateway_Force;

	struct Target_t {
		int32_t Address;
		int VLAN;
	};
	std::vector<Target_t> targets;
	if (arp.Counter > 0) {
		if (device_gateway)
			targets.push_back({common.Device_Gateway, 0});
		if (control_gateway)
			targets.push_back({common.Control_VLAN_Gateway, common.Control_VLAN_ID});
		else if (control_active && device_gateway)
			targets.push_back({common.Device_Gateway, common.Control_VLAN_ID});
		if (tdm_gateway)
			targets.push_back({common.TDM_VLAN_Gateway, common.TDM_VLAN_ID});
		else if (tdm_active && device_gateway)
			targets.push_back({common.Device_Gateway, common.TDM_VLAN_ID});
		for (int i = 0; i < count && targets.size() < 64; ++i) {
			if (!waiting(i))
				continue;
			const int32_t address = config.Config.Channels[i].Remote_IP;
			bool known = false;
			for (const Target_t &t : targets)
				known = known || t.Address == address;
			if (!known)
				targets.push_back({address, tdm_active ? common.TDM_VLAN_ID : 0});
		}
	}
	int ran = 0;
	for (const Target_t &t : targets) {
		if (t.Address == loopback || Daemon_Stop_Requested())
			continue;
		char name[32];
		if (t.VLAN == 0)
			std::snprintf(name, sizeof(name), "eth0");
		else
			std::snprintf(name, sizeof(name), "eth0.%d", t.VLAN);
		char text[128];
		in_addr address{};
		address.s_addr = static_cast<in_addr_t>(t.Address);
		std::snprintf(text, sizeof(text), "arping -q -f -c 1 -I %s %s > /dev/null 2>&1", name, inet_ntoa(address));
		Command_Shell(text);
		ran++;
		Pause_Ms(std::chrono::seconds(1));
	}
	return ran;
}

void *ARP_Refresh_Thread_Func(void *argument)
{
	auto &program = *static_cast<AT91_IRQ_Test_Processor_t *>(argument);
	if (program.Version_Info && program.Version_Info->Valid == 0)
		Version_Info_Collect(program, *program.Version_Info);
	ARP_Refresh_t arp;
	while (!Daemon_Stop_Requested()) {
		if (ARP_Refresh_Pass(program, arp) == 0 && !Daemon_Clock_Get().Pause(std::chrono::seconds(1)))
			break;
	}
	return nullptr;
}

void NTP_Pass(const char *now_text, time_t now, time_t &last_update)
{
	const ZEM_Config_Common_Struct_t &common = ZEM_Config_Current.Config.Common;
	if (!common.NTP_Enable || !common.NTP_Remote_Server[0])
		return;
	const std::string server = Fixed_Text_String(common.NTP_Remote_Server);
	const Daemon_Setup_t &setup = Daemon_Setup_Get();
	NTP_Query_Setup_t query;
	query.Port = setup.NTP_Port;
	query.Clock_Set = setup.Clock_Set;
	const int64_t hours = common.NTP_Force_Update_Time;
	if (hours != 0 && now - last_update > hours * 3600) {
		Syslog_Message_Send("NTP: Auto Restart");
		const bool ok = NTP_Time_Update(server.c_str(), query);
		Syslog_Message_Send(ok ? "NTP: Time Auto Update - Ok" : "NTP: Time Auto Update - Failed");
		last_update = now;
	}
	if (std::strstr(now_text, "1970") || std::strstr(now_text, "2007")) {
		if (NTP_Time_Update(server.c_str(), query)) {
			Syslog_Message_Send("NTP: Time Initial Update - Ok");
			last_update = Daemon_Clock_Get().Time_Of_Day().tv_sec;
		} else {
			Syslog_Message_Send("NTP: Time Initial Update - Failed");
		}
	}
}

void *NTP_Thread_Func(void *)
{
	Daemon_Clock_t &clock = Daemon_Clock_Get();
	if (!clock.Pause(std::chrono::seconds(35)))
		return nullptr;
	time_t last_update = clock.Time_Of_Day().tv_sec;
	while (!Daemon_Stop_Requested()) {
		const time_t now = clock.Time_Of_Day().tv_sec;
		char text[32] = "";
		ctime_r(&now, text);
		NTP_Pass(text, now, last_update);
		if (!clock.Pause(std::chrono::seconds(30)))
			break;
	}
	return nullptr;
}

int System_Reboot()
{
	std::printf("Close Watchdog(%d)...\r\n", Watchdog_Handle.load());
	const int fd = Watchdog_Handle.exchange(-1);
	if (fd >= 0)
		::close(fd);
	Reboot_From_Sync();
	Reboot_Stop_Flag = 1;
	return 1;
}

int Console_Reboot()
{
	Reboot_From_Sync();
	return 1;
}

void Firmware_Update_Result_Log(AT91_IRQ_Test_Processor_t &)
{
	const Daemon_Setup_t &setup = Daemon_Setup_Get();
	bool any = false, failed = false;
	for (const std::string *path : {&setup.GZIP_Result_Path, &setup.TAR_Result_Path}) {
		struct stat info {};
		if (::stat(path->c_str(), &info) != 0)
			continue;
		any = true;
		failed = failed || info.st_size >= 2;
	}
	if (any)
		Syslog_Message_Send(failed ? "Firmware Update: Failed" : "Firmware Update: Ok");
}

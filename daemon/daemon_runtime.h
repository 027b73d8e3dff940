#pragma once
// The life of the daemon process: detaching, the start and stop order around the driver,
// the threads and the command server, the ARP refresh and NTP threads, the reboot and the
// firmware update report. Fixed board paths and the clock sit in one process-wide setup so
// that tests give temporary paths and a clock of their own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include <pthread.h>
#include <sys/time.h>

#include "common/host_name.h"

class AT91_IRQ_Test_Processor_t;

// Time and pauses of the daemon's threads. Pauses end early when the daemon stops.
class Daemon_Clock_t {
public:
	virtual ~Daemon_Clock_t() = default;
	virtual timeval Time_Of_Day();
	// Waits; false when the stop request came first (the system clock wakes at once then).
	virtual bool Pause(std::chrono::milliseconds time);
};

struct Daemon_Setup_t {
	std::string Pid_Path = "/zem/zem_ctrl.pid";
	std::string SPI_Pid_Path = "/zem/zem_spi.pid";
	std::string Socket_Path = "/zem/zem";
	std::string TDM_Socket_Path = "/zem/tdm";
	std::string Watchdog_Path = "/dev/watchdog";
	// The installed files of the version table.
	std::string Application_Path = "/mnt/kelto_test";
	std::string Driver_File_Path = "/mnt/kelto.ko";
	std::string FPGA_Path = "/mnt/soc.rbf";
	std::string Board_Data_Path = "/zem/z.bin";
	std::string DF_Path = "/zem/zem_df.txt";
	// Left by the board's update scripts.
	std::string GZIP_Result_Path = "/tmp/GZIP_RES";
	std::string TAR_Result_Path = "/tmp/TAR_RES";
	// How the NTP thread reaches its server and sets the clock (see daemon/sntp.h).
	uint16_t NTP_Port = 123;
	std::function<bool(time_t)> Clock_Set; // empty: the system clock
	Daemon_Clock_t *Clock = nullptr;       // null: the system clock
	// Pauses in the start sequence (1 s each on the board).
	std::chrono::milliseconds Start_Pause{1000};
};

// The setup is read by every thread without a lock: it is replaced only before they start.
Daemon_Setup_t &Daemon_Setup_Get();
// Replaces the setup for the whole process; returns the one in use before.
Daemon_Setup_t Daemon_Setup_Set(Daemon_Setup_t setup);
Daemon_Clock_t &Daemon_Clock_Get();

// The stop request of the endless threads: the stop order sets it after the command server
// ended, wakes every pause and joins the threads. Cleared at each start.
bool Daemon_Stop_Requested();
void Daemon_Stop_Request();
void Daemon_Stop_Clear();
// Polls readable while the stop request is set, for threads that wait on a descriptor; -1
// when it could not be made.
int Daemon_Stop_Fd();

// The descriptor of /dev/watchdog (platforms 1 and 2 only), -1 when not open.
extern std::atomic<int> Watchdog_Handle;
// Set by the reboot: from then on the statistics thread restarts no watchdog.
extern std::atomic<uint8_t> Reboot_Stop_Flag;

// Forks; the parent ends with status 0, the child starts a session, writes its pid (decimal,
// no newline) to path and closes its standard input; 1 in the child. Any failure ends the
// process with status 1 after its line.
int Daemonize(AT91_IRQ_Test_Processor_t &program, const char *pid_path);
// Daemonize with the setup's pid file, then Daemon_Main.
int Daemon_Run(AT91_IRQ_Test_Processor_t &program);
// The daemon body: 1 when the statistics thread had started, the command server ended and
// the pid file was removed; else 0.
int Daemon_Main(AT91_IRQ_Test_Processor_t &program);
// The console mode's set-up without the fork, the console menu, then the exit command to
// the command server and the teardown.
int Console_Main(AT91_IRQ_Test_Processor_t &program);

// The daemon's records at start: factory defaults, the configuration file (-config), the
// applied copy, interfaces and services, the netpoll sockets' VLAN, the DF value. Once per
// process; later calls do nothing.
void ZEM_Config_Init(AT91_IRQ_Test_Processor_t &program);
// Whether ZEM_Config_Init ran (tests start over with false).
extern std::atomic<bool> ZEM_Config_Initialised;

// Thread starters: a joinable POSIX thread with a 1 MiB stack; true when it was created.
constexpr std::size_t Thread_Stack_Size = 1048576;
bool Thread_Start(pthread_t &thread, void *(*body)(void *), void *argument);
bool Run_Threaded_TDM(AT91_IRQ_Test_Processor_t &program);
// Waits for the SPI control thread to end (it ends on the stop request); true when it ran.
bool TDM_Thread_Join();
bool Run_Threaded_Statistics(AT91_IRQ_Test_Processor_t &program);
bool Run_Threaded_ARP(AT91_IRQ_Test_Processor_t &program);
bool Run_Threaded_Socket_Server(AT91_IRQ_Test_Processor_t &program);
bool Run_Threaded_NTP(AT91_IRQ_Test_Processor_t &program);
// The console's E1 state display and the SPI daemon's ack-only "/zem/tdm" server.
bool Run_Threaded_E1_State_View(AT91_IRQ_Test_Processor_t &program);
bool Run_Threaded_TDM_Socket_Server(AT91_IRQ_Test_Processor_t &program);
bool TDM_Socket_Server_Thread_Join();
// The daemon's threads that run now (started and not yet joined).
struct Daemon_Threads_t {
	bool Socket_Server, Statistics, ARP, SPI_Control, NTP;
};
Daemon_Threads_t Daemon_Threads_Running();
// Joins the command server thread; true when it was running and joined.
bool Socket_Server_Thread_Join();
// Sets the stop request and joins the statistics, ARP, NTP and SPI control threads that run.
void Daemon_Threads_Stop(AT91_IRQ_Test_Processor_t &program);

// Thread bodies (argument: the program object); they end on the stop request.
void *ARP_Refresh_Thread_Func(void *program);
void *NTP_Thread_Func(void *program);

// One pass of the ARP refresh: the counter and pending flag carry from pass to pass.
struct ARP_Refresh_t {
	int Counter = 10;
	int Pending = 1;
};
// The pass's arping commands run; the number of them.
int ARP_Refresh_Pass(AT91_IRQ_Test_Processor_t &program, ARP_Refresh_t &arp);

// One pass of the NTP thread at time now; last_update is carried from pass to pass.
void NTP_Pass(const char *now_text, time_t now, time_t &last_update);

// Closes the watchdog, syncs and runs "reboot -f", then stops the watchdog restarts; 1.
int System_Reboot();
// The same without the watchdog step and the flag (the console's main menu).
int Console_Reboot();


// Tells the syslog agent how the last firmware update went, when the update left its files.
void Firmware_Update_Result_Log(AT91_IRQ_Test_Processor_t &program);

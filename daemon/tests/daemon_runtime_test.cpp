// The daemon's life: start and stop order, the statistics and watchdog tick, the version table.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/packet_statistics.h"
#include "common/socket_cmd.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/listen_wait.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"
#include "daemon/daemon_runtime.h"
#include "daemon/processor.h"
#include "daemon/records.h"
#include "daemon/socket_server_processor.h"
#include "daemon/spi_control.h"
#include "daemon/statistics_thread.h"
#include "daemon/testing/fake_ntp_server.h"
#include "daemon/testing/recording_network.h"
#include "daemon/version_info.h"
#include "hardware/register_map.h"
#include "hardware/testing/fake_kelto_device.h"
#include "switch/sw_drv.h"
#include "switch/sw_drv_regs.h"
#include "switch/switch_config.h"
#include "switch/switch_driver.h"

namespace {

// The sparse memory file reaches past 2 GiB (the watchdog's page): a 32-bit off_t would be negative.
static_assert(sizeof(off_t) == 8, "the build uses 64-bit file offsets");

// Virtual time: a pause moves it on at once (with a token real wait so that threads yield).
class Fake_Clock_t : public Daemon_Clock_t {
public:
	// Milliseconds since the epoch. It is atomic because the daemon's threads advance it through
	// Pause while a test may read or set it from its own thread.
	std::atomic<int64_t> Ms{1700000000000LL};
	timeval Time_Of_Day() override
	{
		// A single load keeps seconds and microseconds from the same moment even if another thread
		// pauses in between: 1700000000123 gives 1700000000 s and 123000 us.
		const int64_t ms = Ms.load();
		return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
	}
	// True means the caller goes on, false that it must end. A stop already requested leaves the
	// time unmoved; one that arrives during the real wait is caught by the second look. Each
	// pausing thread adds its own time to the one shared clock, so with several threads virtual
	// time runs faster than any of them asked for.
	bool Pause(std::chrono::milliseconds time) override
	{
		if (Daemon_Stop_Requested())
			return false;
		Ms += time.count();
		std::this_thread::sleep_for(std::chrono::microseconds(200));
		return !Daemon_Stop_Requested();
	}
};
bool Parse_Words(AT91_IRQ_Test_Main_Arg &arg, std::vector<const char *> words)
{
	// The parser gets an argv in the usual layout, with the program name at index 0. The vector is
	// taken by value, so the insertion does not touch the caller's list.
	words.insert(words.begin(), "kelto_test");
	return arg.Parse(static_cast<int>(words.size()), words.data(), stderr);
}

// Every fixed path of the daemon inside a temporary directory, the clock virtual.
class Runtime_Fixture : public ::testing::Test {
protected:
	// Puts the daemon's process-wide settings and flags into a known state before each test. Both
	// setups are replaced as a whole and the former ones kept, since they are global and would
	// otherwise leak into the next test.
	void SetUp() override
	{
		Daemon_Setup_t setup;
		setup.Pid_Path = Dir.Path("zem_ctrl.pid");
		setup.Socket_Path = Dir.Path("zem");
		setup.Watchdog_Path = Dir.Path("watchdog");
		setup.Application_Path = Dir.Path("kelto_test");
		setup.Driver_File_Path = Dir.Path("kelto.ko");
		setup.FPGA_Path = Dir.Path("soc.rbf");
		setup.Board_Data_Path = Dir.Path("z.bin");
		setup.DF_Path = Dir.Path("zem_df.txt");
		setup.GZIP_Result_Path = Dir.Path("GZIP_RES");
		setup.TAR_Result_Path = Dir.Path("TAR_RES");
		setup.Clock = &Clock;
		// Refuses every attempt to set the time, so no test can change the clock of the machine it
		// runs on.
		setup.Clock_Set = [](time_t) { return false; };
		Previous_Setup = Daemon_Setup_Set(setup);
		ZEM_Client_Setup_t client;
		client.Daemon_Path = Dir.Path("zem");
		client.Syslog_Path = Dir.Path("zel");
		// An empty wait lets the client's retries follow each other without real delay.
		client.Retry_Wait = [] {};
		Previous_Client = ZEM_Client_Setup_Set(client);
		// These flags are globals that an earlier test may have left set. A leftover
		// Reboot_Stop_Flag, for one, would keep the ticker from kicking the watchdogs.
		Reboot_Stop_Flag = 0;
		Watchdog_Handle = -1;
		ZEM_Config_Initialised = false;
		Daemon_Stop_Clear();
		Program.Device = &Device;
		Program.Log_Out = Log.File;
		Program.Platform = CPU_ID_CycloneV;
		// The watchdog pages sit at their physical offsets of a sparse file.
		Program.Mem_Path = Dir.Path("mem");
		const int fd = ::open(Program.Mem_Path.c_str(), O_RDWR | O_CREAT, 0600);
		ASSERT_GE(fd, 0);
		// The length ends 0x1000 bytes after the start of watchdog 1's page, so that page lies
		// wholly inside the file. Nothing is written: the hole takes no disk space and reads as
		// zeros.
		ASSERT_EQ(::ftruncate(fd, WDT1_Physical + 0x1000), 0);
		::close(fd);
	}
	// Undoes SetUp's global changes. The stop request has to be cleared as well, because a test
	// that ended its daemon leaves it set and the next Pause would return false at once.
	void TearDown() override
	{
		Daemon_Setup_Set(Previous_Setup);
		ZEM_Client_Setup_Set(Previous_Client);
		Daemon_Stop_Clear();
		ZEM_Config_Initialised = false;
		Reboot_Stop_Flag = 0;
	}

	// The order of these members matters, since they are destroyed from the last to the first:
	// Program goes before the Device and Log it points to, each scope before the object it
	// installs, and the directory after everything that uses its paths.
	Temp_Dir_t Dir;
	Fake_Clock_t Clock;
	Fake_KELTO_Device_t Device;
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Runner_Scope{Runner};
	Recording_Network_t Network{Dir};
	Network_System_Scope_t Network_Scope{Network};
	Captured_t Log;
	AT91_IRQ_Test_Processor_t Program;
	Daemon_Setup_t Previous_Setup;
	ZEM_Client_Setup_t Previous_Client;
};

// Gives the indexes at which a code occurs, in ascending order. They serve to count requests, to
// compare the order of two codes, and as indexes into Device.Requests. The result is empty if the
// code never came, so check that before calling front() or back().
std::vector<int> Positions(const std::vector<unsigned> &codes, unsigned code)
{
	std::vector<int> at;
	for (std::size_t i = 0; i < codes.size(); ++i)
		if (codes[i] == code)
			at.push_back(static_cast<int>(i));
	return at;
}

// Reads the command code that leads a message, in the machine's own byte order. The copy avoids an
// unaligned read; a message shorter than 4 bytes gives -1.
int32_t Reply_Code(const Fake_Daemon_Bytes_t &bytes)
{
	int32_t code = -1;
	if (bytes.size() >= 4)
		std::memcpy(&code, bytes.data(), 4);
	return code;
}

TEST_F(Runtime_Fixture, DaemonStartsInOrderServesAndStopsOnTheExitCode)
{
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(Parse_Words(arg, {"-daemon", "-nospi", "-channels", "8", "-config",
				      Dir.Path("zem.cfg").c_str()}));
	arg.Defaults_Fill();
	Program.Main_Arg = &arg;
	// A pid file from an earlier run is already there: the start must not stumble over it, and the
	// stop must remove it.
	Dir.Write("zem_ctrl.pid", "4242");
	Fake_Daemon_t agent(Dir.Path("zel"));
	// One scripted answer for each connection expected: the message about the start and the one
	// about the stop.
	agent.Script({{.Reply = Fake_Daemon_Int(1)}});
	agent.Script({{.Reply = Fake_Daemon_Int(1)}});

	// Written by the daemon's thread and read only after the join, so it needs no lock.
	int result = -1;
	std::thread daemon([&] { result = Daemon_Main(Program); });
	// Waits at most 500 times 10 ms, 5 seconds, for the start message to reach the agent.
	for (int i = 0; i < 500 && agent.Connections() < 1; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_EQ(agent.Connections(), 1) << "the agent heard of the start";
	// The server thread may still be binding: the exit command goes once it listens.
	const bool sent = Listen_Wait(Dir.Path("zem")) && ZEM_Client_Cmd(Dir.Path("zem"), ZEM_SOCKET_CMD_ENUM_zem_exit);
	if (!sent)
		Daemon_Stop_Request();
	ASSERT_TRUE(sent);
	daemon.join();

	EXPECT_EQ(result, 1);
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zem_ctrl.pid")));
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zem")));
	const auto requests = agent.Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(Reply_Code(requests[0][0]), ZEM_SOCKET_CMD_ENUM_zem_syslog_system_started);
	EXPECT_EQ(Reply_Code(requests[1][0]), ZEM_SOCKET_CMD_ENUM_zem_syslog_system_stopped);

	// Searching backwards from position 0 can only match at the very beginning, so this checks
	// that the log starts with the line, not merely that it contains it.
	EXPECT_EQ(Log.Text().rfind("Brisa ZEM: program is running as daemon: start - Ok\n", 0), 0u);
	const std::vector<std::string> commands = Runner.Texts();
	EXPECT_NE(std::find(commands.begin(), commands.end(), "hostname Brisa_ZEM"), commands.end());

	// The driver: registration, registers, per-channel settings of the 8 channels only,
	// then the whole record; the statistics thread turned all 32 links off.
	const std::vector<unsigned> codes = Device.Codes();
	const auto pid = Positions(codes, KELTO_IOCTL_SET_PID);
	const auto masters = Positions(codes, KELTO_IOCTL_E1_MASTER_SET);
	const auto buffers = Positions(codes, KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET);
	const auto record = Positions(codes, KELTO_IOCTL_ZEM_CONFIG_SET);
	const auto max = Positions(codes, KELTO_IOCTL_E1_CHANNEL_MAX_SET);
	ASSERT_FALSE(pid.empty());
	ASSERT_EQ(masters.size(), 8u);
	ASSERT_EQ(buffers.size(), 8u);
	ASSERT_EQ(max.size(), 1u);
	ASSERT_FALSE(record.empty());
	// The indexes show the order: the process is registered before the channel count is set, the
	// count before the first per-channel setting, and the last buffer size comes before the whole
	// record.
	EXPECT_LT(pid.front(), max.front());
	EXPECT_LT(max.front(), masters.front());
	EXPECT_LT(buffers.back(), record.front());
	for (int i = 0; i < 8; ++i) {
		int32_t channel = -1;
		// The argument begins with the channel number as a 32-bit integer. The requests must name
		// channels 0 to 7 in ascending order.
		std::memcpy(&channel, Device.Requests[masters[i]].Argument.data(), 4);
		EXPECT_EQ(channel, i);
	}
	EXPECT_EQ(Positions(codes, KELTO_IOCTL_E1_LINK_SET).size(), 32u);
	// The teardown closed the driver after every thread had ended.
	EXPECT_EQ(Program.Driver_Handle.load(), -1);
	EXPECT_EQ(Device.Dead_Requests, 0);
	EXPECT_EQ(Program.Statistics_Thread, pthread_t{});
}

// Polls a condition every 10 ms for up to 3000 rounds, about 30 seconds of real time, and looks
// once more after the last sleep. The condition is called many times while other threads run, so
// it must have no side effects and read shared values safely.
template <typename Condition_t>
bool Wait_For(Condition_t condition)
{
	for (int i = 0; i < 3000; ++i) {
		if (condition())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return condition();
}

// Every daemon start runs the command server, statistics, ARP, SPI control and NTP threads,
// NTP also when it is off at start: switched on later through codes 15 and 8, the NTP thread
// sees the new settings itself and asks the server.
TEST_F(Runtime_Fixture, EveryStartRunsTheNTPThreadAndNTPSwitchedOnLaterAsksTheServer)
{
	Fake_NTP_Server_t ntp(Fake_NTP_Good_Reply, false);
	// Changes one field in a copy of the current setup, so the fixture's temporary paths stay.
	// Nothing needs restoring here, because TearDown puts back the setup from before the fixture.
	Daemon_Setup_t setup = Daemon_Setup_Get();
	setup.NTP_Port = ntp.Port;
	Daemon_Setup_Set(setup);
	SPI_Control_Setup_t spi;
	// The path names no device, so the SPI control thread runs without touching real hardware. The
	// words below leave out -nospi, as this thread is among those awaited.
	spi.Device_Path = Dir.Path("no-spidev");
	// The fixture does not look after this setup, so the test keeps the former one and restores it
	// after the daemon has ended.
	const SPI_Control_Setup_t previous_spi = SPI_Control_Setup_Set(spi);
	Clock.Ms = 1172707200000LL; // March 2007: a clock never set
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(Parse_Words(arg, {"-daemon", "-channels", "8", "-config", Dir.Path("zem.cfg").c_str()}));
	arg.Defaults_Fill();
	Program.Main_Arg = &arg;
	Dir.Write("zem_ctrl.pid", "4242");
	Fake_Daemon_t agent(Dir.Path("zel"));
	// NTP updates are reported to the agent too, so more answers are scripted than the two for
	// start and stop.
	for (int i = 0; i < 8; ++i)
		agent.Script({{.Reply = Fake_Daemon_Int(1)}});

	int result = -1;
	std::thread daemon([&] { result = Daemon_Main(Program); });
	const bool all = Wait_For([] {
		const Daemon_Threads_t t = Daemon_Threads_Running();
		return t.Socket_Server && t.Statistics && t.ARP && t.SPI_Control && t.NTP;
	});
	// Taken again only to name the missing thread if the wait above ran out.
	const Daemon_Threads_t running = Daemon_Threads_Running();
	EXPECT_TRUE(all) << "server " << running.Socket_Server << " statistics " << running.Statistics << " ARP "
			 << running.ARP << " SPI " << running.SPI_Control << " NTP " << running.NTP;
	ASSERT_EQ(ZEM_Config_Current.Config.Common.NTP_Enable, 0) << "NTP is off at start";

	bool switched_on = Listen_Wait(Dir.Path("zem"));
	ZEM_Config_Record_t record;
	// The && chain skips every later step once one has failed. The whole record is fetched first,
	// so that sending it back changes just the two NTP fields; the new settings take effect with
	// the separate apply command.
	switched_on = switched_on && ZEM_Client_Settings_Get(&record);
	record.Config.Common.NTP_Enable = 1;
	std::strcpy(record.Config.Common.NTP_Remote_Server, "127.0.0.1");
	switched_on = switched_on && ZEM_Client_Settings_From_Socket(record) && ZEM_Client_Settings_Apply_Cmd();
	EXPECT_TRUE(switched_on);
	EXPECT_TRUE(Wait_For([&] { return ntp.Requests.load() > 0; })) << "no SNTP request reached the server";
	EXPECT_EQ(ntp.First_Byte.load(), 0xD9);

	// If the command does not get through, the stop is requested directly, otherwise the join
	// below would wait for ever.
	if (!ZEM_Client_Cmd(Dir.Path("zem"), ZEM_SOCKET_CMD_ENUM_zem_exit))
		Daemon_Stop_Request();
	daemon.join();
	SPI_Control_Setup_Set(previous_spi);
	EXPECT_EQ(result, 1);
	const Daemon_Threads_t after = Daemon_Threads_Running();
	EXPECT_FALSE(after.Socket_Server || after.Statistics || after.ARP || after.SPI_Control || after.NTP);
}

// Daemonize ends the process that calls it and goes on in a new one, so the test calls it in a
// forked child. The surviving process is no child of the test and cannot be waited for: it reports
// through a file instead.
TEST_F(Runtime_Fixture, DaemonizeLeavesTheParentAndWritesThePidWithUmask022)
{
	const std::string pid_path = Dir.Path("pid");
	const std::string umask_path = Dir.Path("umask");
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		Daemonize(Program, pid_path.c_str());
		// The daemon: note its mask and session, then end.
		const mode_t mask = ::umask(0);
		if (std::FILE *f = std::fopen(umask_path.c_str(), "w")) {
			// Three octal digits and a flag for being the leader of its session, so "022 1" is
			// wanted. A further fork after setsid would give 0 here.
			std::fprintf(f, "%03o %d", static_cast<unsigned>(mask), ::getsid(0) == ::getpid() ? 1 : 0);
			std::fclose(f);
		}
		::_exit(0);
	}
	int status = -1;
	// Collects only the first process, which must leave with status 0. The daemon may still be
	// running then, hence the polling below.
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	std::string text;
	// The expected text has 5 characters, so a file that is missing, empty or half written is read
	// again, for up to 300 rounds of 10 ms.
	for (int i = 0; i < 300 && text.size() < 5; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		std::FILE *f = std::fopen(umask_path.c_str(), "r");
		if (!f)
			continue;
		char buffer[16] = {};
		text = std::fgets(buffer, sizeof(buffer), f) ? buffer : "";
		std::fclose(f);
	}
	EXPECT_EQ(text, "022 1");
	// No wait is needed for this file: Daemonize writes it before it returns, and the text found
	// above was written after that.
	std::FILE *f = std::fopen(pid_path.c_str(), "r");
	ASSERT_NE(f, nullptr);
	char pid_text[32] = {};
	ASSERT_NE(std::fgets(pid_text, sizeof(pid_text), f), nullptr);
	std::fclose(f);
	EXPECT_GT(std::atoi(pid_text), 0);
	// The file holds the bare number without a line end.
	EXPECT_EQ(std::string(pid_text).find('\n'), std::string::npos);
}

TEST_F(Runtime_Fixture, RebootClosesTheWatchdogSyncsAndStopsTheKicks)
{
	EXPECT_EQ(System_Reboot(), 1);
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"sync", "reboot -f"}));
	EXPECT_EQ(Reboot_Stop_Flag.load(), 1);
	Runner.Clear();
	// Reset by hand, so that the check after Console_Reboot shows what that call itself does to
	// the flag.
	Reboot_Stop_Flag = 0;
	EXPECT_EQ(Console_Reboot(), 1);
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"sync", "reboot -f"}));
	// The console's way runs the same two commands but leaves the flag alone, so it does not by
	// itself stop the ticker's kicks.
	EXPECT_EQ(Reboot_Stop_Flag.load(), 0);
}

TEST_F(Runtime_Fixture, FirmwareUpdateResultFromTheScriptsFiles)
{
	// Either file alone is enough for a message, and no file means no update to report. An empty
	// file counts as success and so does the "1" in the last case, while the text "error" makes it
	// a failure.
	struct Case {
		const char *Gzip;
		const char *Tar;
		const char *Message; // null: nothing sent
	} cases[] = {
		{nullptr, nullptr, nullptr},
		{"", nullptr, "Firmware Update: Ok"},
		{nullptr, "error", "Firmware Update: Failed"},
		{"1", "", "Firmware Update: Ok"},
	};
	for (const Case &c : cases) {
		// Clears what the previous case left; removing a file that does not exist is no error.
		std::filesystem::remove(Dir.Path("GZIP_RES"));
		std::filesystem::remove(Dir.Path("TAR_RES"));
		if (c.Gzip)
			Dir.Write("GZIP_RES", c.Gzip);
		if (c.Tar)
			Dir.Write("TAR_RES", c.Tar);
		// A new agent for each case, so that its list of requests holds only what this case sent.
		Fake_Daemon_t agent(Dir.Path("zel"));
		agent.Script({{.Reply = Fake_Daemon_Int(1)}});
		Firmware_Update_Result_Log(Program);
		const auto requests = agent.Requests();
		if (!c.Message) {
			EXPECT_TRUE(requests.empty());
			continue;
		}
		ASSERT_EQ(requests.size(), 1u);
		const Fake_Daemon_Bytes_t &sent = requests[0][0];
		ASSERT_GT(sent.size(), 4u);
		EXPECT_EQ(Reply_Code(sent), ZEM_SOCKET_CMD_ENUM_zem_syslog_message);
		// The text follows the 4-byte code. The comparison runs up to a terminating zero, which
		// therefore has to be part of the message.
		EXPECT_STREQ(reinterpret_cast<const char *>(sent.data() + 4), c.Message);
	}
}

// --- the statistics and watchdog tick ---

class Ticker_Fixture : public Runtime_Fixture {
protected:
	// The base class comes first, as it resets the globals and connects the fake device. The
	// watchdog registers are then laid over two plain arrays where the tests can see the kicks,
	// and both statistics records are emptied because packet totals carry over in them.
	void SetUp() override
	{
		Runtime_Fixture::SetUp();
		ASSERT_TRUE(Parse_Words(Arg, {"-channels", "2"}));
		Program.Main_Arg = &Arg;
		Program.WDT0_Mem = Register_Block_Memory(reinterpret_cast<volatile uint8_t *>(Page0));
		Program.WDT1_Mem = Register_Block_Memory(reinterpret_cast<volatile uint8_t *>(Page1));
		std::memset(&ZEM_Statistic_Work, 0, sizeof(ZEM_Statistic_Work));
		std::memset(&ZEM_Statistic_Snapshot, 0, sizeof(ZEM_Statistic_Snapshot));
	}
	void TearDown() override
	{
		// The pages are members of this fixture, so the program lets go of them before they
		// vanish.
		Program.WDT0_Mem = Program.WDT1_Mem = nullptr;
		Runtime_Fixture::TearDown();
	}
	// The restart register of both pages, cleared after reading.
	bool Kicked()
	{
		// Index 3 of 32-bit words is byte offset 12. True needs a kick on both pages; false means
		// at least one was missing. Clearing them makes the next call report only newer kicks, so
		// call it once per tick.
		const bool both = Page0[3] == WDT_Restart_Value && Page1[3] == WDT_Restart_Value;
		Page0[3] = Page1[3] = 0;
		return both;
	}

	AT91_IRQ_Test_Main_Arg Arg;
	uint32_t Page0[1024] = {};
	uint32_t Page1[1024] = {};
};

TEST_F(Ticker_Fixture, CountdownRebootsAtItsEndAndTheKicksStopThere)
{
	// A reload time of 2 goes to 1 on the first tick and reaches 0 on the second, which reboots. 0
	// and negative values mean that no countdown runs, and they stay unchanged.
	struct Case {
		int Reload;
		int Reboot_Tick; // 0: none within 4 ticks
	} cases[] = {{2, 2}, {1, 1}, {0, 0}, {-1, 0}};
	for (const Case &c : cases) {
		Reboot_Stop_Flag = 0;
		Runner.Clear();
		Program.Reload_Time = c.Reload;
		Statistics_Ticker_t ticker(Program);
		ticker.Start();
		for (int tick = 1; tick <= 4; ++tick) {
			// Sampled before the tick, because the tick that starts the reboot still kicks; only
			// those after it do not. With a reload time of 2, ticks 1 and 2 kick and ticks 3 and 4
			// are silent.
			const bool before = Reboot_Stop_Flag.load() != 0;
			ASSERT_TRUE(ticker.Tick());
			EXPECT_EQ(Kicked(), !before) << "reload " << c.Reload << " tick " << tick;
			// The recorded commands are not cleared between ticks, so this stays true from the
			// reboot on, which is why the expectation compares with >=.
			const bool rebooted = !Runner.Texts().empty();
			EXPECT_EQ(rebooted, c.Reboot_Tick != 0 && tick >= c.Reboot_Tick)
				<< "reload " << c.Reload << " tick " << tick;
		}
		EXPECT_EQ(Program.Reload_Time.load(), c.Reload > 0 ? 0 : c.Reload);
	}
}

TEST_F(Ticker_Fixture, EveryThirdSecondRatesArePublishedAndAFailedReadPublishesNothing)
{
	// The driver counts packets over three seconds, and publishing turns them into a rate: 2000 /
	// 3 gives 666, and -7 / 3 gives -2, cut towards zero. The sent rates 661 and 682 are not
	// published as they are but as 666 and 667. The bit rate passes through undivided.
	ZEM_Statistic_Struct_t driver{};
	driver.Channels[0].recv_pps = 2000;
	driver.Channels[0].send_pps = 661 * 3;
	driver.Channels[0].recv_bps = 12345;
	driver.Channels[1].recv_pps = -7;
	driver.Channels[1].send_pps = 682 * 3;
	driver.Channels[2].send_pps = 661 * 3; // beyond the channel count: as the driver gave it
	std::vector<uint8_t> bytes(sizeof(driver));
	std::memcpy(bytes.data(), &driver, sizeof(driver));
	Device.Replies[KELTO_IOCTL_ZEM_STATISTICS_GET] = bytes;

	Statistics_Ticker_t ticker(Program);
	ticker.Start();
	ASSERT_TRUE(ticker.Tick());
	ASSERT_TRUE(ticker.Tick());
	// The first two ticks must not ask the driver for its counters; the third does, once, and
	// reads the driver state along with them.
	EXPECT_TRUE(Positions(Device.Codes(), KELTO_IOCTL_ZEM_STATISTICS_GET).empty());
	ASSERT_TRUE(ticker.Tick());
	ASSERT_EQ(Positions(Device.Codes(), KELTO_IOCTL_ZEM_STATISTICS_GET).size(), 1u);
	EXPECT_EQ(Positions(Device.Codes(), KELTO_IOCTL_DRV_STATE_GET).size(), 1u);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[0].recv_pps, 666);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[0].send_pps, 666);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[0].recv_bps, 12345);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[1].recv_pps, -2);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[1].send_pps, 667);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[2].send_pps, 661 * 3);

	// The driver fails (and once more on the wrapper's retry): the figures stay as published.
	Device.Results[KELTO_IOCTL_ZEM_STATISTICS_GET] = {-1, -1};
	for (int i = 0; i < 3; ++i)
		ASSERT_TRUE(ticker.Tick());
	// One request from the good period and two from the failed one, the first attempt and its
	// retry.
	EXPECT_EQ(Positions(Device.Codes(), KELTO_IOCTL_ZEM_STATISTICS_GET).size(), 3u);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[0].recv_pps, 666);
	EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[0].send_pps, 666);
	// The working record keeps its figures too. Had the failed step divided them again, 666 would
	// have become 222.
	EXPECT_EQ(ZEM_Statistic_Work.Channels[0].recv_pps, 666);
}

// The driver hands over the packets counted since its last request: the published totals add
// up every period's, so that a carrying channel never shows 0 packets; beyond the channel
// count the record stays as the driver gave it.
TEST_F(Ticker_Fixture, PacketTotalsAddUpEveryPeriodsCounts)
{
	ZEM_Statistic_Struct_t driver{};
	driver.Channels[0].send_pps = 1332;
	driver.Channels[0].recv_pps = 1330;
	// This figure must not enter the sum: the total after one period is 1332, not 1334.
	driver.Channels[0].send_packets_total = 2; // resends, already among the packets sent
	driver.Channels[3].send_pps = 999;
	driver.Channels[3].send_packets_total = 5;
	std::vector<uint8_t> bytes(sizeof(driver));
	std::memcpy(bytes.data(), &driver, sizeof(driver));
	// The same reply answers every request, so each period brings the same new counts.
	Device.Replies[KELTO_IOCTL_ZEM_STATISTICS_GET] = bytes;

	Statistics_Ticker_t ticker(Program);
	ticker.Start();
	for (int period = 1; period <= 2; ++period) {
		for (int i = 0; i < 3; ++i)
			ASSERT_TRUE(ticker.Tick());
		const ZEM_Statistic_Channel_Struct_t &c = ZEM_Statistic_Snapshot.Channels[0];
		// The total grows from 1332 to 2664 while the rate remains 1332 / 3 = 444. Channel 3 lies
		// beyond the two configured ones, so its 5 is neither added up nor its 999 divided.
		EXPECT_EQ(c.send_packets_total, 1332 * period) << period;
		EXPECT_EQ(c.recv_packets_total, 1330 * period) << period;
		EXPECT_EQ(c.send_pps, 444);
		EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[3].send_packets_total, 5) << period;
		EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[3].send_pps, 999) << period;
	}
	// The bytes follow from the packets, as every view fills them.
	const ZEM_Statistic_Channel_Struct_t shown = Statistic_Channel_Bytes_Fill(ZEM_Statistic_Snapshot.Channels[0]);
	// Each packet counts as 384 bytes: 2664 sent packets make 1022976 bytes and 2660 received ones
	// 1021440. The 64-bit operand makes the expected product 64 bits wide.
	EXPECT_EQ(shown.send_bytes_total, int64_t{2 * 1332} * 384);
	EXPECT_EQ(shown.recv_bytes_total, int64_t{2 * 1330} * 384);
}

// What the step takes from elsewhere does not wait for the driver's counters: the switch link
// mask and the driver state are read also when the statistics request fails or the device is
// missing.
TEST_F(Ticker_Fixture, AFailedStatisticsReadStillTakesTheSwitchLinksAndTheDriverState)
{
	Switch_Control_t control;
	Program.Switch_Control = &control;
	SW_Drv_Device_t &chip = Switch_Drv_Device();
	// The chip access is a global shared with other tests; the copy is put back at the end.
	const SW_Drv_Device_t saved = chip;
	// Only switch port 3 (ETH1, logical port 1) has its link.
	chip.Read = [](SW_Drv_Device_t *dev, int phy, int reg, uint16_t *value) {
		*value = phy == dev->Base_Reg_Addr + 3 && reg == SW_PORT_STATUS ? SW_PORT_STATUS_LINK : 0;
		return true;
	};
	ZEM_Statistic_Snapshot.Channels[0].recv_pps = 5;
	struct Case {
		const char *Name;
		bool Missing;
		std::size_t Drv_State_Requests;
	} cases[] = {{"device missing", true, 0}, {"request fails", false, 1}}; // missing first: not yet opened
	for (const Case &c : cases) {
		Device.Requests.clear();
		Device.Results[KELTO_IOCTL_ZEM_STATISTICS_GET] = {-1, -1};
		Device.Open_Failures = c.Missing ? -1 : 0;
		// A value that the fake switch cannot produce: only a fresh read of the links turns it
		// into 0x02, the bit of logical port 1.
		ZEM_State_Current.State.Common.SW_Eth_Link = 0x80;
		Statistics_Ticker_t ticker(Program);
		ticker.Start();
		// Three ticks, since the step that reads links, state and statistics runs on every third
		// one.
		for (int i = 0; i < 3; ++i)
			ASSERT_TRUE(ticker.Tick());
		EXPECT_EQ(ZEM_State_Current.State.Common.SW_Eth_Link, 0x02) << c.Name;
		EXPECT_EQ(Positions(Device.Codes(), KELTO_IOCTL_DRV_STATE_GET).size(), c.Drv_State_Requests) << c.Name;
		EXPECT_EQ(ZEM_Statistic_Snapshot.Channels[0].recv_pps, 5) << c.Name << ": nothing new to publish";
	}
	chip = saved;
	// The control object is local to this test, so the program must not keep pointing to it.
	Program.Switch_Control = nullptr;
}

TEST_F(Ticker_Fixture, TheTickEndsOnTheStopRequest)
{
	Statistics_Ticker_t ticker(Program);
	ticker.Start();
	Daemon_Stop_Request();
	// The stop was requested before the tick, so it ends without kicking and tells the loop to
	// finish.
	EXPECT_FALSE(ticker.Tick());
	EXPECT_FALSE(Kicked());
}

// --- the version table ---

TEST_F(Runtime_Fixture, VersionTableFromTheInstalledFiles)
{
	// The fixture: an application file "123456789" (CRC-32 0xCBF43926), an empty FPGA image
	// (no item), no driver file, and board data with serial and hardware texts.
	Daemon_Setup_t setup = Daemon_Setup_Get();
	setup.Application_Path = ZEM_TEST_DATA "/version/kelto_test";
	setup.Driver_File_Path = ZEM_TEST_DATA "/version/kelto.ko";
	setup.FPGA_Path = ZEM_TEST_DATA "/version/soc.rbf";
	setup.Board_Data_Path = ZEM_TEST_DATA "/version/z.bin";
	Daemon_Setup_Set(setup);
	Runner.Reply_Status("hostname", 0, "gw-a\n");
	// The leading "#1 SMP " and the line end must not reach the table: the item starts at
	// PREEMPT_DYNAMIC.
	Runner.Reply_Status("uname -v", 0, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.0\n");
	// The driver does answer with a version, yet the table gets no driver item, because the driver
	// file is missing.
	Device.Replies[KELTO_IOCTL_DRIVER_VERSION_GET] = {'2', '.', '1', 0, 0, 0, 0, 0};

	ZEM_Version_Info_t info{};
	Version_Info_Collect(Program, info);
	ASSERT_EQ(info.Valid, 1);
	ASSERT_EQ(info.Count, 5u); // no driver file, an empty FPGA image
	const struct {
		const char *Name, *Version;
		uint32_t CRC, Size;
	} expected[] = {{"host", "gw-a", 0, 0},
			{"application", "V4.8b39", 0xCBF43926, 9},
			{"os", "PREEMPT_DYNAMIC Debian 6.1.0", 0, 0},
			{"sn", "ZEM0042", 0, 0},
			{"hw", "R3.1", 0, 0}};
	for (int i = 0; i < 5; ++i) {
		EXPECT_STREQ(info.Items[i].Name, expected[i].Name);
		EXPECT_STREQ(info.Items[i].Version, expected[i].Version);
		EXPECT_EQ(info.Items[i].CRC, expected[i].CRC);
		EXPECT_EQ(info.Items[i].Size, expected[i].Size);
	}

	Captured_t out;
	EXPECT_EQ(Software_Version_Print(&info, out.File, false, true), 1);
	// With these flags only the application is printed. Names are set to the right in 12 columns
	// and versions padded to 15; the host line further down shows that an item without a size ends
	// after its version.
	EXPECT_EQ(out.Text(), "\r\nBrisa ZEM Software:\r\n application: V4.8b39         CBF43926 (9 bytes)\r\n");
	Captured_t all;
	Software_Version_Print(&info, all.File, true, false);
	EXPECT_NE(all.Text().find("        host: gw-a           \r\n"), std::string::npos);
	Captured_t none;
	// Without a table the heading still appears, followed by the failure line, and the result is
	// 0.
	EXPECT_EQ(Software_Version_Print(nullptr, none.File, true, false), 0);
	EXPECT_EQ(none.Text(), "\r\nBrisa ZEM Software:\r\n - failed\r\n");
}

TEST(Version_Info, SevenItemsAtMostAndTextsCut)
{
	ZEM_Version_Info_t info{};
	const std::string long_text(40, 'x');
	// Nine additions fill the seven places and the last two are dropped. The text of 40 characters
	// is cut to 31, which leaves room for the terminating zero in 32 bytes.
	for (int i = 0; i < 9; ++i)
		Version_Info_Add(info, "n", long_text.c_str(), "", 0, 0);
	EXPECT_EQ(info.Count, 7u);
	EXPECT_EQ(std::strlen(info.Items[6].Version), 31u);
}

TEST(Version_Info, KnownFPGAImagesByCRC)
{
	// One size is passed for both buffers, so they must be equally long.
	char version[64], features[64];
	EXPECT_EQ(FPGA_Image_Identify(0x3FE42040, version, features, sizeof(version)), 1);
	EXPECT_STREQ(version, "V47");
	EXPECT_STREQ(features, "SFP, Watchdog, Slave Mode");
	EXPECT_EQ(FPGA_Image_Identify(0xBC92B071, version, features, sizeof(version)), 1);
	EXPECT_STREQ(features, "SFP, Watchdog, Slave Mode, No Debug Console");
	EXPECT_EQ(FPGA_Image_Identify(0x12345678, version, features, sizeof(version)), 0);
	// The buffers still held the texts of the call before, so an unknown checksum must empty both
	// rather than leave them.
	EXPECT_STREQ(version, "");
	EXPECT_STREQ(features, "");
}

} // namespace

namespace {

// --- the state refresh and the ARP refresh ---

class Refresh_Fixture : public Runtime_Fixture {
protected:
	// The base class installs the fake device first, as the handle opened at the end leads to it.
	// The records are prepared for two channels before a test writes its own settings into them.
	void SetUp() override
	{
		Runtime_Fixture::SetUp();
		ASSERT_TRUE(Parse_Words(Arg, {"-channels", "2"}));
		Program.Main_Arg = &Arg;
		ZEM_Records_Prepare(2);
		Program.KELTO_Handle_Open();
	}
	// Sets what the driver answers to state requests from now on; a later call replaces the
	// earlier state.
	void State_Reply(const ZEM_State_Struct_t &state)
	{
		std::vector<uint8_t> bytes(sizeof(state));
		std::memcpy(bytes.data(), &state, sizeof(state));
		Device.Replies[KELTO_IOCTL_ZEM_STATE_GET] = bytes;
	}
	AT91_IRQ_Test_Main_Arg Arg;
};

TEST_F(Refresh_Fixture, StateFromTheDriverWithTheConfigurationsParts)
{
	ZEM_State_Struct_t driver{};
	driver.Common.SW_Eth_Link = 0x3F; // the refresh keeps the statistics step's own value
	driver.Channels[0].Link_Status = 1;
	driver.Channels[1].Link_Status = 1;
	State_Reply(driver);
	// One 32-bit mask per channel, 32 channels in 128 bytes: byte 12 is the lowest byte of channel
	// 3. In channel 0's mask 0xF0 sets bits 4 to 7.
	std::vector<uint8_t> masks(128, 0);
	masks[0] = 0xF0; // channel 0: timeslots 4..7
	masks[12] = 0x02; // channel 3, beyond the count
	Device.Replies[KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET_ALL] = masks;
	ZEM_Config_Current.Config.Channels[0].Enable = 1;
	ZEM_Config_Current.Config.Channels[1].Enable = 0;
	std::strcpy(ZEM_Config_Current.Config.Channels[0].Channel_Description, "to the east");
	std::strcpy(ZEM_Config_Current.Config.Channels[1].Channel_Description, "off");
	ZEM_Config_Current.Config.Common.DSCP = 46;
	ZEM_State_Current.State.Common.SW_Eth_Link = 5;

	ZEM_State_Refresh(Program);
	EXPECT_EQ(ZEM_State_Current.State.Common.SW_Eth_Link, 5);
	EXPECT_EQ(ZEM_State_Current.State.Common.DSCP, 46);
	EXPECT_EQ(ZEM_State_Current.State.Channels[0].Link_Status, 1);
	EXPECT_STREQ(ZEM_State_Current.State.Channels[0].Channel_Description, "to the east");
	// A disabled channel shows nothing, but its timeslot mask stays.
	const uint8_t zero[sizeof(ZEM_State_Channel_Struct_t)] = {};
	// The driver reported a link for channel 1 and the configuration has a description, but as the
	// channel is disabled neither may show.
	EXPECT_EQ(std::memcmp(&ZEM_State_Current.State.Channels[1], zero, sizeof(zero)), 0);
	// The required bits are added to the driver's mask for each configured channel, enabled or
	// not. Channel 3 is beyond the count, so it shows 0 although the driver gave 0x02.
	EXPECT_EQ(ZEM_State_Current.Ex.Intervals[0], 0xF0u | ZEM_CONFIG_INTERVALS_REQUIRED);
	EXPECT_EQ(ZEM_State_Current.Ex.Intervals[1], ZEM_CONFIG_INTERVALS_REQUIRED);
	EXPECT_EQ(ZEM_State_Current.Ex.Intervals[3], 0u);

	// A failed state request empties the record, the link mask with it.
	Device.Results[KELTO_IOCTL_ZEM_STATE_GET] = {-1, -1};
	ZEM_State_Refresh(Program);
	EXPECT_EQ(ZEM_State_Current.State.Common.SW_Eth_Link, 0);
	EXPECT_EQ(ZEM_State_Current.State.Channels[0].Link_Status, 0);
}

TEST_F(Refresh_Fixture, ArpingOfGatewayAndWaitingPeersUntilTenPassesAfterTheLastLink)
{
	ZEM_Config_Common_Struct_t &common = ZEM_Config_Current.Config.Common;
	common.Device_Gateway = ZEM_IPv4_Make(10, 0, 0, 254);
	common.Device_Gateway_Force = 1;
	for (int i = 0; i < 2; ++i) {
		ZEM_Config_Channel_Struct_t &c = ZEM_Config_Current.Config.Channels[i];
		c.Enable = 1;
		c.Local_Port = 20000;
		c.Remote_Port = 20000;
	}
	ZEM_Config_Current.Config.Channels[0].Remote_IP = ZEM_IPv4_Make(10, 0, 0, 2);
	// A loopback peer is never asked for by arping. Channel 1 also gets no link in this test, and
	// yet it does not keep the refresh going below.
	ZEM_Config_Current.Config.Channels[1].Remote_IP = ZEM_IPv4_Make(127, 0, 0, 1);
	ZEM_State_Struct_t driver{};
	State_Reply(driver);

	// Carries the count of remaining passes from one pass to the next, so all passes must share
	// this object.
	ARP_Refresh_t arp;
	EXPECT_EQ(ARP_Refresh_Pass(Program, arp), 2);
	EXPECT_EQ(Runner.Texts(),
		  (std::vector<std::string>{"arping -q -f -c 1 -I eth0 10.0.0.254 > /dev/null 2>&1",
					    "arping -q -f -c 1 -I eth0 10.0.0.2 > /dev/null 2>&1"}));

	// Linked: the gateway is still refreshed for 10 passes, then nothing.
	driver.Channels[0].Link_Status = 1;
	State_Reply(driver);
	int passes_with_arping = 0;
	// Fifteen passes go beyond the limit: the first ten refresh the gateway alone, as the peer is
	// linked, and the last five run nothing.
	for (int pass = 0; pass < 15; ++pass) {
		Runner.Clear();
		if (ARP_Refresh_Pass(Program, arp) > 0) {
			passes_with_arping++;
			EXPECT_EQ(Runner.Texts(),
				  (std::vector<std::string>{"arping -q -f -c 1 -I eth0 10.0.0.254 > /dev/null 2>&1"}));
		}
	}
	EXPECT_EQ(passes_with_arping, 10);
}

TEST_F(Refresh_Fixture, NTPInitialUpdateOnAnUnsetClockAndAutoUpdateAfterItsHours)
{
	std::strcpy(ZEM_Config_Current.Config.Common.NTP_Remote_Server, "127.0.0.1");
	ZEM_Config_Current.Config.Common.NTP_Enable = 1;
	ZEM_Config_Current.Config.Common.NTP_Force_Update_Time = 0;
	Daemon_Setup_t setup = Daemon_Setup_Get();
	setup.NTP_Port = 9; // nothing answers: every update fails quickly
	Daemon_Setup_Set(setup);

	// The text and the number are judged separately: a year of 2007 or 1970 in the text calls for
	// the initial update, while the number is compared with the last update. 946684810 is ten
	// seconds into the year 2000 in UTC. With one hour set, 3601 seconds are enough and exactly
	// 3600 are not; 0 hours switches the automatic update off.
	struct Case {
		const char *Now_Text;
		int Hours;
		time_t Last;
		std::vector<std::string> Messages;
	} cases[] = {
		{"Sat Jan  1 00:00:10 2000\n", 0, 0, {}},
		{"Mon Jan  1 00:00:10 2007\n", 0, 0, {"NTP: Time Initial Update - Failed"}},
		{"Thu Jan  1 00:00:10 1970\n", 0, 0, {"NTP: Time Initial Update - Failed"}},
		{"Sat Jan  1 00:00:10 2000\n", 1, 946684810 - 3601, {"NTP: Auto Restart", "NTP: Time Auto Update - Failed"}},
		{"Sat Jan  1 00:00:10 2000\n", 1, 946684810 - 3600, {}},
	};
	for (const Case &c : cases) {
		ZEM_Config_Current.Config.Common.NTP_Force_Update_Time = c.Hours;
		Fake_Daemon_t agent(Dir.Path("zel"));
		for (std::size_t i = 0; i < c.Messages.size(); ++i)
			agent.Script({{.Reply = Fake_Daemon_Int(1)}});
		time_t last = c.Last;
		NTP_Pass(c.Now_Text, 946684810, last);
		std::vector<std::string> sent;
		for (const auto &connection : agent.Requests())
			if (!connection.empty() && connection[0].size() > 4)
				sent.emplace_back(reinterpret_cast<const char *>(connection[0].data() + 4));
		EXPECT_EQ(sent, c.Messages) << c.Now_Text;
		// Only the automatic update, the case with two messages, moves the time of the last
		// update. It does so although the update failed, so the next attempt waits the full
		// interval again.
		EXPECT_EQ(last, c.Messages.size() == 2 ? 946684810 : c.Last) << c.Now_Text;
	}
}

} // namespace

namespace {

TEST_F(Runtime_Fixture, CommandServerRebootsAndHandsOutTheVersionTable)
{
	ZEM_Socket_Processor_Program_t view(Program);
	ASSERT_NE(Program.Version_Info, nullptr);
	// The table is filled with one known item for the test and put back afterwards. The reply is
	// compared before that, as it may refer to the table itself.
	const ZEM_Version_Info_t saved = *Program.Version_Info;
	*Program.Version_Info = ZEM_Version_Info_t{};
	Version_Info_Add(*Program.Version_Info, "host", "gw-a", "", 0, 0);
	const std::span<const uint8_t> reply = view.Version_Info();
	// The whole fixed-size record goes out, although only one item is in use.
	ASSERT_EQ(reply.size(), 736u);
	EXPECT_EQ(std::memcmp(reply.data(), Program.Version_Info, 736), 0);
	*Program.Version_Info = saved;

	view.System_Reboot();
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"sync", "reboot -f"}));
	EXPECT_EQ(Reboot_Stop_Flag.load(), 1);
}

} // namespace

namespace {

// Runs as a thread body and reports the stack size the thread really got. If the attributes cannot
// be read it reports 0, which fails the test's comparison.
void *Stack_Size_Body(void *out)
{
	pthread_attr_t attributes;
	std::size_t size = 0;
	if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
		pthread_attr_getstacksize(&attributes, &size);
		pthread_attr_destroy(&attributes);
	}
	*static_cast<std::size_t *>(out) = size;
	return nullptr;
}

TEST(Daemon_Threads, StartWithAOneMebibyteStackAndCanBeJoined)
{
	pthread_t thread{};
	// The thread writes here through a pointer, so the variable must outlive it; the join also
	// makes the value safe to read.
	std::size_t size = 0;
	ASSERT_TRUE(Thread_Start(thread, Stack_Size_Body, &size));
	ASSERT_EQ(pthread_join(thread, nullptr), 0);
	EXPECT_EQ(size, 1048576u);
}

TEST_F(Runtime_Fixture, AckOnlyServerOnTheTDMSocketEndsOnTheExitCode)
{
	Daemon_Setup_t setup = Daemon_Setup_Get();
	setup.TDM_Socket_Path = Dir.Path("tdm");
	Daemon_Setup_Set(setup);
	ASSERT_TRUE(Run_Threaded_TDM_Socket_Server(Program));
	// The server binds in its own thread, so the first command waits until it listens. This server
	// acknowledges and ends on command, but a status request is refused.
	EXPECT_TRUE(Listen_Wait(Dir.Path("tdm")) && ZEM_Client_Cmd(Dir.Path("tdm"), ZEM_SOCKET_CMD_ENUM_zem_ack));
	EXPECT_FALSE(ZEM_Client_Cmd(Dir.Path("tdm"), ZEM_SOCKET_CMD_ENUM_zem_status));
	EXPECT_TRUE(ZEM_Client_Cmd(Dir.Path("tdm"), ZEM_SOCKET_CMD_ENUM_zem_exit));
	EXPECT_TRUE(TDM_Socket_Server_Thread_Join());
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("tdm")));
	// The first join has used up the thread, so a second one finds nothing to wait for and returns
	// false.
	EXPECT_FALSE(TDM_Socket_Server_Thread_Join());
}

} // namespace

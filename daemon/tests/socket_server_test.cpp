/*
 * Drives the Unix-socket command server in the test's own process and checks its reply bytes, its
 * log on stdout, the work it starts and the global records it changes. The main fixture runs the
 * server loop on a second thread over a fake program, a fake driver device and a recording command
 * runner, while tests talk to it through raw sockets or the client functions. Both threads share
 * the records and the fake program, and work may go on after a reply, so a test sends one more
 * request and waits for its answer before looking at the outcome. The exit code ends the loop, and
 * the thread must be joined before its result is read or the server replaced. Later tests do
 * without that fixture: partial sends, the server's own thread, a failed bind, and the daemon's
 * real program object.
 */
#include "daemon/socket_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/request_server.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/held_clients.h"
#include "common/testing/listen_wait.h"
#include "common/testing/recording_runner.h"
#include "common/unix_address.h"
#include "common/zem_client.h"
#include "daemon/records.h"
#include "daemon/processor.h"
#include "daemon/program_args.h"
#include "daemon/script_runner.h"
#include "daemon/socket_server_processor.h"
#include "daemon/testing/fake_socket_program.h"
#include "hardware/kelto_driver.h"
#include "hardware/testing/fake_kelto_device.h"

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

namespace {

// Builds a request or an expected reply from 32-bit integers in the machine's own byte order, four
// bytes each with nothing between. Ints({34, 3}) is eight bytes, the code and then its argument;
// Ints({34}) is the same request with the argument missing.
Bytes Ints(std::initializer_list<int32_t> values)
{
	Bytes bytes;
	for (int32_t v : values) {
		const uint8_t *p = reinterpret_cast<const uint8_t *>(&v);
		bytes.insert(bytes.end(), p, p + 4);
	}
	return bytes;
}

// Copies raw memory into a vector, so that a mismatch is printed by the test framework as bytes.
Bytes Bytes_Of(const void *data, std::size_t size)
{
	const uint8_t *p = static_cast<const uint8_t *>(data);
	return Bytes(p, p + size);
}

// A raw client: sends the bytes, then reads until the server closes (or a second passes).
Bytes Exchange(const std::string &path, const Bytes &request)
{
	// The write side is shut down after the request, so the server meets the end of the stream and
	// need not wait out its receive time-out when a request is too short. An empty request sends
	// nothing but that end.
	const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address;
	socklen_t length = 0;
	Unix_Address_Make(path, address, length);
	if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
		::close(fd);
		// Two bytes that equal neither an ack, a nack nor an empty reply, so a failed connection
		// cannot pass for a server that chose not to answer.
		return {0xDE, 0xAD};
	}
	// MSG_NOSIGNAL turns a peer that has already closed into an error return; otherwise SIGPIPE
	// would end the whole test process.
	if (!request.empty())
		::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
	::shutdown(fd, SHUT_WR);
	Bytes reply;
	uint8_t buffer[65536];
	for (;;) {
		pollfd p{fd, POLLIN, 0};
		// The wait of 3000 ms starts anew for each piece received. When it runs out, the bytes
		// gathered so far are returned, so a server that never closes shows as a wrong reply
		// rather than a hung test.
		if (::poll(&p, 1, 3000) <= 0)
			break;
		const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
		// Zero is the server's orderly close and a negative value an error; both end the reply
		// with what has come.
		if (n <= 0)
			break;
		reply.insert(reply.end(), buffer, buffer + n);
	}
	::close(fd);
	return reply;
}

// Gives each test a server of its own on a socket in a temporary directory, with eight channels
// prepared. Tests change the fake program's and device's scripted results while the server is
// idle, then send the request that meets them.
class Socket_Server : public testing::Test {
protected:
	void SetUp() override
	{
		// The time settings, the command runner and the records are process-wide, so they are in
		// place before Start lets the server thread use them.
		Service_Thread_Slot().Timing_Set({0ms, 50ms});
		Runner_Scope.emplace(Runner);
		// With eight channels the valid numbers are 0 to 7, which is why the tests use 7 as the
		// last good channel and 8 as the first beyond the count.
		ZEM_Records_Prepare(8);
		Program.Driver_Object.KELTO_Handle_Open();
		Path = Dir.Path("zem");
		ZEM_Client_Setup_t setup;
		// The client functions that take no path go to this one, which leads them to the test's
		// server.
		setup.Daemon_Path = Path;
		// An empty wait makes the client's retries follow one another without a pause.
		setup.Retry_Wait = [] {};
		Previous_Setup = ZEM_Client_Setup_Set(setup);
		Start();
	}

	void TearDown() override
	{
		// A test that ended the server itself has already joined the thread, and a thread can be
		// joined just once.
		if (Thread.joinable()) {
			// The exit request is repeated until it is acknowledged, up to 50 times with 100 ms
			// between, about five seconds of pauses. A request may fail while the server is still
			// busy with what the test left behind.
			for (int i = 0; i < 50 && !ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_exit); i++)
				std::this_thread::sleep_for(100ms);
			// The join comes before the restoring below, since the server thread may use the
			// runner and the client set-up's path until it has ended.
			Thread.join();
		}
		ZEM_Client_Setup_Set(Previous_Setup);
		Runner_Scope.reset();
		Service_Thread_Slot().Cancel_Unfinished();
		Service_Thread_Slot().Timing_Set({});
	}

	// The time-out is generous: a loaded machine may pause a client between its connect and
	// its send.
	void Start(ZEM_Socket_Server_t::Setup_t setup = {.Receive_Timeout = 2000ms})
	{
		// The fixture's path replaces the one in the argument, so a caller need give only the
		// settings it cares about.
		setup.Path = Path;
		// Replacing the optional destroys the server that was there, so its loop must have ended
		// and its thread been joined before Start is called again.
		Server.emplace(Program, setup);
		// The thread writes Result when Run returns. Read it after a join, which orders the write
		// before the read.
		Thread = std::thread([this] { Result = Server->Run(); });
		// Waits until the socket is listening, so that the first connection does not race the
		// start. A failed ASSERT leaves just this function; callers that must stop as well wrap
		// the call in ASSERT_NO_FATAL_FAILURE.
		ASSERT_TRUE(Listen_Wait(Path));
	}

	// The server again, with a short receive time-out.
	void Restart(std::chrono::milliseconds timeout)
	{
		// The old loop has to end first: both servers use the same path, and Start destroys the
		// old server object.
		ASSERT_TRUE(ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_exit));
		Thread.join();
		Start({.Receive_Timeout = timeout});
	}

	// A raw client, connected; -1 when it could not connect.
	int Raw_Connect() const
	{
		// On success the descriptor belongs to the caller, who closes it; on failure it is closed
		// here.
		const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		Unix_Address_Make(Path, address, length);
		if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0)
			return fd;
		::close(fd);
		return -1;
	}

	// Every request before this one has been handled to its end: the server is serial.
	void Sync() { ASSERT_EQ(Exchange(Path, Ints({1})), Ints({1})); }

	// Members are destroyed in reverse order, so the directory, program and runner outlive the
	// server that uses them. The thread must be joined by then, as destroying a joinable
	// std::thread terminates the process.
	Fake_Daemon_Dir_t Dir;
	std::string Path;
	Fake_Program_t Program;
	Recording_Runner_t Runner;
	std::optional<Command_Runner_Scope_t> Runner_Scope;
	std::optional<ZEM_Socket_Server_t> Server;
	std::thread Thread;
	// Starts at a value that is neither the 0 of a normal end nor the -1 of a failed one, so a Run
	// that has not returned cannot be taken for either.
	int Result = 99;
	ZEM_Client_Setup_t Previous_Setup;
};

// How a reply is judged: the integer 1, the integer 2 together with a failure line in the log, a
// close without a byte, or the length alone.
enum class Reply_Kind { Ack, Nack, None, Size };

// One request and the reply it must get. Size is looked at just for Reply_Kind::Size and stays
// zero elsewhere.
struct Code_Case {
	const char *Name;
	Bytes Request;
	Reply_Kind Kind;
	std::size_t Size = 0;
};

// The test framework finds this by argument-dependent lookup and prints the case's name in place
// of a dump of the struct's bytes.
void PrintTo(const Code_Case &c, std::ostream *os)
{
	*os << c.Name;
}

// The fixture is set up anew for every parameter, so a case that changes the server's state, such
// as stop or a loopback, does not affect the next through the server or program object.
class Socket_Server_Codes : public Socket_Server, public testing::WithParamInterface<Code_Case> {};

TEST_P(Socket_Server_Codes, ReplyAsTheCodeDefines)
{
	const Code_Case &c = GetParam();
	// The server logs to the stdout of this same process, so the capture begins before the request
	// is sent.
	testing::internal::CaptureStdout();
	const Bytes reply = Exchange(Path, c.Request);
	// A log line may be written after the reply has gone. The answer to a second request shows
	// that the first is finished, and so is its log.
	Sync();
	const std::string log = testing::internal::GetCapturedStdout();
	switch (c.Kind) {
	case Reply_Kind::Ack:
		EXPECT_EQ(reply, Ints({1}));
		break;
	case Reply_Kind::Nack:
		EXPECT_EQ(reply, Ints({2}));
		// A nack must also be logged. The pattern begins with the quote that closes the message
		// name, so the name itself is left open.
		EXPECT_NE(log.find("\" - Failed\n"), std::string::npos) << log;
		break;
	case Reply_Kind::None:
		EXPECT_EQ(reply, Bytes{});
		break;
	// Contents are left to the tests further down; here a wrong struct size or a reply cut short
	// is what fails.
	case Reply_Kind::Size:
		EXPECT_EQ(reply.size(), c.Size);
		break;
	}
}

// The first integer is the command code and the rest its arguments. A missing argument is nacked
// (34 alone), while a channel or port out of range closes without a reply: 40 with 7 is acked, 40
// with 8 is not answered. Codes 3 and 15 have tests of their own, since one ends the server and
// the other needs a second phase. The short_request case has two bytes, less than the four of a
// code, and gets nothing.
const Code_Case Code_Cases[] = {
	{"ack", Ints({1}), Reply_Kind::Ack},
	{"nack", Ints({2}), Reply_Kind::Nack},
	{"reboot", Ints({4}), Reply_Kind::Ack},
	{"settings", Ints({5}), Reply_Kind::Size, 3156},
	{"status", Ints({6}), Reply_Kind::Size, 2916},
	{"settings_default", Ints({7}), Reply_Kind::Ack},
	{"settings_apply", Ints({8}), Reply_Kind::Ack},
	{"settings_save", Ints({9}), Reply_Kind::Ack},
	{"settings_apply_and_save", Ints({10}), Reply_Kind::Ack},
	{"settings_reload", Ints({11}), Reply_Kind::Ack},
	{"altera_reload", Ints({12}), Reply_Kind::Nack},
	{"status_to_socket", Ints({13}), Reply_Kind::Nack},
	{"settings_to_socket", Ints({14}), Reply_Kind::Nack},
	{"settings_from_socket_and_save", Ints({16}), Reply_Kind::Nack},
	{"start", Ints({17}), Reply_Kind::Ack},
	{"stop", Ints({18}), Reply_Kind::Ack},
	{"log_on_off", Ints({19}), Reply_Kind::Ack},
	{"loopback_unset", Ints({20}), Reply_Kind::Ack},
	{"loopback_isr_raw", Ints({21}), Reply_Kind::Ack},
	{"loopback_isr_e1", Ints({22}), Reply_Kind::Ack},
	{"loopback_ioctl_e1", Ints({23}), Reply_Kind::Ack},
	{"loopback_application_e1", Ints({24}), Reply_Kind::Ack},
	{"registers_read", Ints({25}), Reply_Kind::Ack},
	{"raw_buffer_read", Ints({26}), Reply_Kind::Ack},
	{"event_set_debug", Ints({27}), Reply_Kind::Ack},
	{"event_clear_debug", Ints({28}), Reply_Kind::Ack},
	{"statistic", Ints({29}), Reply_Kind::Size, 1792},
	{"statistic_clear_full", Ints({30}), Reply_Kind::Ack},
	{"events_get", Ints({31}), Reply_Kind::Size, 2916},
	{"packets_statistic", Ints({32}), Reply_Kind::Size, 5032},
	{"packets_statistic_clear", Ints({33}), Reply_Kind::Ack},
	{"packets_statistic_clear_channel", Ints({34, 3}), Reply_Kind::Ack},
	{"packets_statistic_clear_channel_short", Ints({34}), Reply_Kind::Nack},
	{"packet_skip_set", Ints({35, 1, 2}), Reply_Kind::Ack},
	{"packet_double_set", Ints({36, 1, 2}), Reply_Kind::Ack},
	{"packet_rearrange_set", Ints({37, 1, 2}), Reply_Kind::Ack},
	{"packet_retransmit_set", Ints({38, 1, 2}), Reply_Kind::Ack},
	{"packet_skip_set_short", Ints({35, 1}), Reply_Kind::Nack},
	{"errors_clear_all", Ints({39}), Reply_Kind::Ack},
	{"errors_clear_channel", Ints({40, 7}), Reply_Kind::Ack},
	{"errors_clear_channel_beyond_count", Ints({40, 8}), Reply_Kind::None},
	{"errors_clear_channel_short", Ints({40}), Reply_Kind::Nack},
	{"e1_time_get", Ints({41}), Reply_Kind::Nack},
	{"app_version_get", Ints({42}), Reply_Kind::Size, 6},
	{"channel_statistics_clear", Ints({43, 1}), Reply_Kind::Ack},
	{"snmp_start", Ints({44}), Reply_Kind::Ack},
	{"snmp_stop", Ints({45}), Reply_Kind::Ack},
	{"e1_channels_get", Ints({47}), Reply_Kind::Size, 12544},
	{"syslog_message", Ints({48, 0x41}), Reply_Kind::Nack},
	{"syslog_system_started", Ints({49}), Reply_Kind::Nack},
	{"syslog_system_stopped", Ints({50}), Reply_Kind::Nack},
	{"syslog_system_reboot", Ints({51}), Reply_Kind::Nack},
	{"syslog_clear", Ints({52}), Reply_Kind::Ack},
	{"settings_saved", Ints({53}), Reply_Kind::Size, 3156},
	{"loopback_mode_get", Ints({54}), Reply_Kind::Size, 4},
	{"drv_packet_statistics", Ints({55}), Reply_Kind::Size, 1536},
	{"drv_packet_statistics_clear_channel", Ints({56, 0}), Reply_Kind::Ack},
	{"drv_monitor_counts", Ints({57}), Reply_Kind::Size, 1152},
	{"switch_config_set", Ints({58}), Reply_Kind::Ack},
	{"switch_config_save", Ints({59}), Reply_Kind::Ack},
	{"switch_config_get", Ints({60}), Reply_Kind::Ack},
	{"switch_config_remove_tmp_file", Ints({61}), Reply_Kind::Ack},
	{"switch_state_get", Ints({62}), Reply_Kind::Size, 17640},
	{"dscp_set", Ints({63, 46}), Reply_Kind::Ack},
	{"dscp_set_short", Ints({63}), Reply_Kind::Nack},
	{"dscp_get", Ints({64}), Reply_Kind::Size, 4},
	{"web_server_enable_set", Ints({65, 0}), Reply_Kind::Ack},
	{"web_server_enable_get", Ints({66}), Reply_Kind::Size, 4},
	{"crc32_get", Ints({68}), Reply_Kind::Size, 560},
	{"reload_time_set", Ints({69, 30}), Reply_Kind::Ack},
	{"reload_time_get", Ints({70}), Reply_Kind::Size, 4},
	{"settings_default_with_users", Ints({71}), Reply_Kind::Ack},
	{"version_info_get", Ints({72}), Reply_Kind::Size, 736},
	{"sfp_data_info_get", Ints({73, 1}), Reply_Kind::Size, 257},
	{"sfp_data_diag_get", Ints({74, 2}), Reply_Kind::Size, 257},
	{"sfp_data_bad_port", Ints({73, 3}), Reply_Kind::None},
	{"sfp_data_short", Ints({74}), Reply_Kind::Nack},
	{"test_hwtx_set", Ints({75, 1}), Reply_Kind::Ack},
	{"test_hwtx_get", Ints({76}), Reply_Kind::Size, 4},
	{"negative", Ints({-5}), Reply_Kind::Nack},
	{"undefined_0", Ints({0}), Reply_Kind::None},
	{"undefined_77", Ints({77}), Reply_Kind::None},
	{"undefined_large", Ints({2147483647}), Reply_Kind::None},
	{"short_request", Bytes{5, 0}, Reply_Kind::None},
	{"empty_request", Bytes{}, Reply_Kind::None},
};

// The last argument makes the case's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Codes, Socket_Server_Codes, testing::ValuesIn(Code_Cases),
			 [](const auto &info) { return std::string(info.param.Name); });

// Calls lists what the fake program must record and Commands what the runner must be given, both
// in order. The lists are compared whole, so an extra call fails as a missing one does.
struct Effect_Case {
	const char *Name;
	Bytes Request;
	Texts Calls;
	Texts Commands;
};

// Names the case in failure messages, as for Code_Case.
void PrintTo(const Effect_Case &c, std::ostream *os)
{
	*os << c.Name;
}

class Socket_Server_Effects : public Socket_Server, public testing::WithParamInterface<Effect_Case> {};

// What each code starts besides its reply: the work of other parts and the commands it runs.
TEST_P(Socket_Server_Effects, StartTheirWork)
{
	const Effect_Case &c = GetParam();
	testing::internal::CaptureStdout();
	// The reply is dropped, since the table of codes above judges it; what matters here is what
	// the request set going.
	Exchange(Path, c.Request);
	// Without this the lists below could be read while the server is still at work on the request,
	// and a call made after the reply would be missed.
	Sync();
	// The captured log is thrown away, which keeps it out of the test's output.
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Program.Calls_Take(), c.Calls);
	Texts commands = Runner.Texts();
	// Trailing newlines are cut from the recorded commands, so the table can give them without
	// any.
	for (std::string &text : commands)
		while (!text.empty() && text.back() == '\n')
			text.pop_back();
	EXPECT_EQ(commands, c.Commands);
}

// The order within a row is part of the contract: code 10 applies the configuration, then saves
// it, then saves the switch text. For code 75 the value and the LED word run opposite ways: 1
// writes led_red_off and 0 writes led_red_on. The undefined row has empty lists, so an unknown
// code must start nothing.
const Effect_Case Effect_Cases[] = {
	{"reboot", Ints({4}), {"System_Reboot"}, {}},
	{"settings_default", Ints({7}), {"Config_Load_Defaults", "Switch_Defaults"}, {}},
	{"settings_apply", Ints({8}), {"Config_Apply", "Switch_Apply"}, {}},
	{"settings_save", Ints({9}), {"Config_Save"}, {}},
	{"settings_apply_and_save", Ints({10}),
	 {"Config_Apply", "Config_Save", "Switch_Text_Save /mnt/sw.cfg"}, {}},
	{"settings_reload", Ints({11}), {"Config_Load", "Switch_Load_And_Configure /mnt/sw.cfg"}, {}},
	{"start", Ints({17}), {"ZEM_Start"}, {}},
	{"snmp_start", Ints({44}), {}, {"/mnt/snmp_start.sh"}},
	{"syslog_clear", Ints({52}), {}, {"/mnt/syslog_clear_messages.sh"}},
	{"switch_config_set", Ints({58}), {"Switch_Text_Load /zem/sw.cfg", "Switch_Apply"}, {}},
	{"switch_config_save", Ints({59}), {"Switch_Text_Save /mnt/sw.cfg"}, {}},
	{"switch_config_get", Ints({60}), {"Switch_Text_Save /zem/sw.cfg"}, {}},
	{"switch_config_remove_tmp_file", Ints({61}), {"File_Remove /zem/sw.cfg"}, {}},
	{"switch_state_get", Ints({62}), {"Switch_State_Read"}, {}},
	{"settings_default_with_users", Ints({71}), {"Config_Load_Defaults"},
	 {"/mnt/zem_user_add -default_all &"}},
	{"sfp_data_diag_get", Ints({74, 1}), {"SFP_Data_Get 74 1"}, {}},
	{"test_hwtx_on", Ints({75, 1}), {}, {"echo led_red_off > /proc/kelto/dma"}},
	{"test_hwtx_off", Ints({75, 0}), {}, {"echo led_red_on > /proc/kelto/dma"}},
	{"undefined", Ints({77}), {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Codes, Socket_Server_Effects, testing::ValuesIn(Effect_Cases),
			 [](const auto &info) { return std::string(info.param.Name); });

TEST_F(Socket_Server, SettingsReplyDisablesChannelsBeyondTheCount)
{
	// A record made for 32 channels is put under a server prepared for eight, which leaves
	// channels 8 to 31 for the server to switch off.
	ZEM_Config_Current = ZEM_Config_Record_Make(32);
	ZEM_Config_Applied = ZEM_Config_Current;
	ZEM_Config_Record_t reply{};
	ASSERT_TRUE(ZEM_Client_Settings_Get(&reply));
	for (int n = 0; n < 32; n++) {
		EXPECT_EQ(reply.Config.Channels[n].Enable, n < 8 ? 1 : 0) << n;
		EXPECT_EQ(ZEM_Config_Applied.Config.Channels[n].Enable, n < 8 ? 1 : 0) << n;
	}
	// The reply equals the current record byte for byte, so the channels were switched off in the
	// record itself and not just in the copy sent.
	EXPECT_EQ(std::memcmp(&reply, &ZEM_Config_Current, sizeof(reply)), 0);
}

TEST_F(Socket_Server, SwitchFilesThatFailAreRefusedOrNotApplied)
{
	// A failed write of the switch file is nacked for both destinations, codes 59 and 60.
	Program.Switch_Save_Result = false;
	EXPECT_EQ(Exchange(Path, Ints({59})), Ints({2}));
	EXPECT_EQ(Exchange(Path, Ints({60})), Ints({2}));
	Program.Switch_Load_Result = false;
	// A failed load is still acked. It shows in the calls instead: Switch_Text_Load is there with
	// no Switch_Apply after it.
	EXPECT_EQ(Exchange(Path, Ints({58})), Ints({1}));
	Sync();
	EXPECT_EQ(Program.Calls_Take(), (Texts{"Switch_Text_Save /mnt/sw.cfg", "Switch_Text_Save /zem/sw.cfg",
					       "Switch_Text_Load /zem/sw.cfg"}));
}

// A save that did not reach the file is refused (and logged), never acknowledged.
TEST_F(Socket_Server, SavesThatFailAreRefused)
{
	// Which of the two saves succeeds, the code sent, and the reply it must get. Code 9 is tried
	// with the configuration save alone varying; code 10 needs both saves, so {true, false, 10} is
	// refused although the configuration was written.
	struct Case {
		bool Config_Saves, Switch_Saves;
		int32_t Code, Reply;
	};
	const Case cases[] = {
		{false, true, 9, 2},  {true, true, 9, 1},   {false, true, 10, 2},
		{true, false, 10, 2}, {true, true, 10, 1},
	};
	for (const Case &c : cases) {
		// Plain fields that the server thread also reads; they are changed while it is idle, after
		// the Sync of the round before.
		Program.Config_Save_Result = c.Config_Saves;
		Program.Switch_Save_Result = c.Switch_Saves;
		testing::internal::CaptureStdout();
		EXPECT_EQ(Exchange(Path, Ints({c.Code})), Ints({c.Reply})) << c.Code;
		Sync();
		const std::string log = testing::internal::GetCapturedStdout();
		// Ties log and reply both ways: a failure line is there exactly when the reply is 2.
		EXPECT_EQ(log.find("- Failed") != std::string::npos, c.Reply == 2) << c.Code << log;
	}
}

// A refused apply (code 8 or 10) is nacked with its reason behind the nack; the current record
// goes back to the applied one, so that a later save or apply does not carry the refused change.
TEST_F(Socket_Server, ApplyTakesTheCurrentRecordOnlyWhenTheApplySucceeded)
{
	const char reason[] = "VLAN interface eth0.100 could not be made";
	Bytes refusal = Ints({2});
	// sizeof counts the terminating zero, so the zero is part of the answer: 4 bytes of nack, 41
	// of text and 1 zero make 46.
	refusal.insert(refusal.end(), reason, reason + sizeof(reason));
	for (const int32_t code : {8, 10}) {
		SCOPED_TRACE(code);
		// Set again in each round, because the refusal of the round before has put the old value
		// back.
		ZEM_Config_Current.Config.Common.DSCP = 12;
		Program.Apply_Result = 0;
		Program.Apply_Refusal = reason;
		testing::internal::CaptureStdout();
		EXPECT_EQ(Exchange(Path, Ints({code})), refusal);
		Sync();
		const std::string log = testing::internal::GetCapturedStdout();
		EXPECT_NE(log.find("Settings Apply - Failed (" + std::string(reason) + ")\n"), std::string::npos) << log;
		// The value 12 must have reached neither record. This line checks the applied one, and the
		// comparison below shows that the current one equals it.
		EXPECT_NE(ZEM_Config_Applied.Config.Common.DSCP, 12);
		EXPECT_EQ(std::memcmp(&ZEM_Config_Applied, &ZEM_Config_Current, sizeof(ZEM_Config_Current)), 0);
		// Empties the recorded calls, so that they do not pile up from round to round.
		Program.Calls_Take();
	}
	ZEM_Config_Current.Config.Common.DSCP = 12;
	std::string said;
	// The client function turns the same bytes into a result and a text: the nack becomes Refused
	// and the words behind it land in said.
	EXPECT_EQ(ZEM_Client_Settings_Apply_Answer(&said), ZEM_Client_Save_Refused) << "the refusal reaches the asker";
	EXPECT_EQ(said, reason);
	Sync();
	// The refusal restored the current record, so the change has to be made once more before the
	// apply that succeeds.
	ZEM_Config_Current.Config.Common.DSCP = 12;
	Program.Apply_Result = 1;
	EXPECT_EQ(ZEM_Client_Settings_Apply_Answer(&said), ZEM_Client_Save_Done);
	// A successful answer also clears the text left from the refusal.
	EXPECT_EQ(said, "");
	Sync();
	EXPECT_EQ(ZEM_Config_Applied.Config.Common.DSCP, 12);
	EXPECT_EQ(std::memcmp(&ZEM_Config_Applied, &ZEM_Config_Current, sizeof(ZEM_Config_Current)), 0);
}

// Two doors that each read the whole record, lay their own change on it and write it back, at
// once: each waits for the other's turn, so neither write undoes the other's change.
TEST_F(Socket_Server, TwoDoorsWritingTheRecordAtOnceKeepBothChanges)
{
	// One writer's full round: take the turn, read, change one channel, write back. Failures
	// inside are reported from its own thread, but an ASSERT here leaves only the lambda.
	auto door = [this](int channel) {
		// The turn is held until the lambda returns, so it spans both the read and the write. If
		// it covered the write alone, both doors could read the old record, and the later write
		// would bring back the other's old value.
		const ZEM_Client_Config_Turn_t turn(Path);
		EXPECT_TRUE(turn.Held());
		auto record = std::make_unique<ZEM_Config_Record_t>();
		ASSERT_TRUE(ZEM_Client_Settings_Get(record.get()));
		// the other door asks for the record while this one holds its copy
		std::this_thread::sleep_for(100ms);
		record->Config.Channels[channel].E1_Buf_Size = 12000 + channel;
		EXPECT_TRUE(ZEM_Client_Settings_From_Socket(*record));
	};
	std::thread first(door, 1), second(door, 2);
	first.join();
	second.join();
	Sync();
	// Each door wrote a value that names its channel, 12000 + 1 and 12000 + 2. A lost update would
	// leave one of them at its former size.
	EXPECT_EQ(ZEM_Config_Current.Config.Channels[1].E1_Buf_Size, 12001);
	EXPECT_EQ(ZEM_Config_Current.Config.Channels[2].E1_Buf_Size, 12002);
}

// Code 15: the record replaces the current one with its texts terminated inside their fields
// and the channels beyond the count switched off; nothing is applied.
TEST_F(Socket_Server, SettingsFromSocketReplacesTheCurrentRecord)
{
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(32);
	// Fills the whole field and leaves no terminating zero, as a client could send it.
	std::memset(record.Config.Common.Device_Description, 'A', ZEM_TEXT_SIZE);
	std::memset(record.Config.Common.NTP_Remote_Server, 'n', ZEM_TEXT_SIZE);
	std::memset(record.Config.Channels[3].Channel_Description, 'c', ZEM_TEXT_SIZE);
	record.Config.Common.DSCP = 34;
	// A copy from before the request, to show afterwards that the applied record was left alone.
	const ZEM_Config_Record_t applied_before = ZEM_Config_Applied;

	EXPECT_TRUE(ZEM_Client_Settings_From_Socket(record));
	Sync();
	const ZEM_Config_Common_Struct_t &c = ZEM_Config_Current.Config.Common;
	EXPECT_EQ(c.DSCP, 34);
	EXPECT_EQ(c.Device_Description[ZEM_TEXT_SIZE - 1], 0);
	// The last of the field's 32 bytes becomes the zero, so 31 of the letters remain.
	EXPECT_EQ(std::string(c.Device_Description), std::string(31, 'A'));
	EXPECT_EQ(c.NTP_Remote_Server[ZEM_TEXT_SIZE - 1], 0);
	EXPECT_EQ(ZEM_Config_Current.Config.Channels[3].Channel_Description[ZEM_TEXT_SIZE - 1], 0);
	// Channel 7 is the last of the eight and keeps its setting; channel 8 came in enabled and must
	// be off.
	EXPECT_EQ(ZEM_Config_Current.Config.Channels[7].Enable, 1);
	EXPECT_EQ(ZEM_Config_Current.Config.Channels[8].Enable, 0);
	EXPECT_EQ(std::memcmp(&ZEM_Config_Applied, &applied_before, sizeof(applied_before)), 0);
	EXPECT_TRUE(Program.Calls_Take().empty());
}

TEST_F(Socket_Server, SettingsFromSocketWithAShortRecordChangesNothing)
{
	const ZEM_Config_Record_t before = ZEM_Config_Current;
	Bytes request = Ints({15});
	// One byte less than the 3156 of a whole record. The filler is not zero, so a partial copy
	// into the current record would show.
	Bytes record(3155, 0x7F);
	// The client function sends whole records, so the two phases are played by hand: the code, its
	// ack, then the record.
	const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address;
	socklen_t length = 0;
	Unix_Address_Make(Path, address, length);
	ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), length), 0);
	::send(fd, request.data(), 4, MSG_NOSIGNAL);
	uint8_t ack[4];
	ASSERT_EQ(::recv(fd, ack, 4, MSG_WAITALL), 4);
	EXPECT_EQ(Bytes_Of(ack, 4), Ints({1}));
	::send(fd, record.data(), record.size(), MSG_NOSIGNAL);
	::shutdown(fd, SHUT_WR);
	uint8_t rest[8];
	// Zero means the server closed without a byte. The write side was shut above, so the server
	// sees at once that no more of the record will come.
	EXPECT_EQ(::recv(fd, rest, sizeof(rest), 0), 0); // no second ack
	::close(fd);
	Sync();
	EXPECT_EQ(std::memcmp(&ZEM_Config_Current, &before, sizeof(before)), 0);
}

// A client that stops between the phases, or never sends, holds the server only for the
// receive time-out.
TEST_F(Socket_Server, SilentClientsDoNotBlockTheNextOne)
{
	// The shorter time-out keeps the test brief, since the server may have to give up on each of
	// the two stuck clients.
	ASSERT_NO_FATAL_FAILURE(Restart(300ms));
	const int silent = Raw_Connect();
	ASSERT_GE(silent, 0);
	// This client is stopped in the middle of code 15: it has sent the code and never sends the
	// record, whereas the first sends nothing at all.
	const int halfway = Raw_Connect();
	ASSERT_GE(halfway, 0);
	const Bytes code = Ints({15});
	::send(halfway, code.data(), 4, MSG_NOSIGNAL);

	ZEM_State_Record_t state;
	// Both stuck clients connected earlier, so success means that neither kept the server from
	// this request.
	EXPECT_TRUE(ZEM_Client_Status_Get(&state));
	::close(silent);
	::close(halfway);
}

// Ten silent clients and ten that sent only part of a request hold their connections while
// another client's whole code 6 comes: it is answered first, before any of them is let go or
// answered. Their requests, made whole later, are then served in the order they become whole.
TEST_F(Socket_Server, AWholeRequestIsAnsweredWhileOthersHangHalfSent)
{
	ASSERT_NO_FATAL_FAILURE(Restart(std::chrono::hours(1))); // nobody is cut by the clock here
	Held_Clients_t held;
	std::vector<int> silent, partial;
	std::vector<Bytes> requests;
	for (int i = 0; i < 10; i++) {
		silent.push_back(held.Connect(Path));
		ASSERT_GE(silent.back(), 0);
		partial.push_back(held.Connect(Path));
		ASSERT_GE(partial.back(), 0);
		// A reload time (code, value): from one byte of the code to all but the value's last.
		requests.push_back(Ints({ZEM_SOCKET_CMD_ENUM_zem_reload_time_set, 100 + i}));
		// i % 7 + 1 runs from 1 to 7 bytes of an eight-byte request: i = 0 sends 1, i = 6 sends 7,
		// i = 7 sends 1 again. No request is whole yet.
		ASSERT_EQ(::send(partial.back(), requests.back().data(), i % 7 + 1, MSG_NOSIGNAL), i % 7 + 1);
	}
	const int status = held.Connect(Path);
	ASSERT_GE(status, 0);
	ASSERT_EQ(::send(status, Ints({ZEM_SOCKET_CMD_ENUM_zem_status}).data(), 4, MSG_NOSIGNAL), 4);
	// Reading the full reply first puts the checks below after the server has served someone,
	// which is when it might wrongly have dropped a waiting client.
	ASSERT_EQ(Held_Client_Reply(status).size(), sizeof(ZEM_State_Record_t));
	for (int i = 0; i < 10; i++) {
		EXPECT_TRUE(Held_Client_Untouched(silent[i])) << "silent " << i;
		EXPECT_TRUE(Held_Client_Untouched(partial[i])) << "partial " << i;
	}
	// The rest of each request, last started first.
	for (int i = 9; i >= 0; i--) {
		// The same formula as above gives what has gone already, so 8 - sent is the remainder,
		// between 1 and 7 bytes. Going from 9 down to 0 makes requests whole in the reverse of
		// their connection order.
		const int sent = i % 7 + 1;
		ASSERT_EQ(::send(partial[i], requests[i].data() + sent, 8 - sent, MSG_NOSIGNAL), 8 - sent);
		ASSERT_EQ(Held_Client_Reply(partial[i]), Ints({1})) << "partial " << i;
		// Each request carries its own value, so this proves that partial[i] was completed with
		// its own bytes and not with another client's.
		EXPECT_EQ(Program.Reload_Time_Get(), 100 + i);
	}
	for (const int fd : silent)
		EXPECT_TRUE(Held_Client_Untouched(fd));
}

// A connection of one user beyond its share waits, unread, rather than being closed: its
// request is answered once one of the user's others goes.
TEST_F(Socket_Server, ConnectionsBeyondAUsersShareWaitForAPlace)
{
	ASSERT_NO_FATAL_FAILURE(Restart(std::chrono::hours(1)));
	Held_Clients_t held;
	// All connections come from the test's one user, so this many use up that user's share.
	for (std::size_t i = 0; i < Request_Limits_t{}.Per_User_Max; i++)
		ASSERT_GE(held.Connect(Path), 0);
	const int beyond = held.Connect(Path);
	// The connect succeeds although the server has not taken the connection: the kernel completes
	// it in the listen queue, and the request's bytes wait there too.
	ASSERT_GE(beyond, 0);
	ASSERT_EQ(::send(beyond, Ints({ZEM_SOCKET_CMD_ENUM_zem_ack}).data(), 4, MSG_NOSIGNAL), 4);
	// One of the others is served and goes: its place is the waiting one's.
	const int other = held.Fds.front();
	ASSERT_EQ(::send(other, Ints({ZEM_SOCKET_CMD_ENUM_zem_status}).data(), 4, MSG_NOSIGNAL), 4);
	ASSERT_EQ(Held_Client_Reply(other).size(), sizeof(ZEM_State_Record_t));
	// Answered once the other client's connection is over, without the waiting client having to
	// connect or send again.
	EXPECT_EQ(Held_Client_Reply(beyond), Ints({1}));
	held.Close(other);
	for (const int fd : held.Fds) {
		// Skips descriptors below zero and the client that was just answered; the rest must still
		// be held open with nothing sent to them.
		if (fd >= 0 && fd != beyond) {
			EXPECT_TRUE(Held_Client_Untouched(fd));
		}
	}
}

// A client that trickles its record a byte at a time, each byte within the receive time-out,
// is cut at the request's deadline; a client behind it is served.
TEST_F(Socket_Server, TricklingClientIsCutAtTheDeadline)
{
	ASSERT_NO_FATAL_FAILURE(Restart(300ms));
	const int trickler = Raw_Connect();
	ASSERT_GE(trickler, 0);
	const Bytes code = Ints({15});
	::send(trickler, code.data(), 4, MSG_NOSIGNAL);
	uint8_t ack[4];
	ASSERT_EQ(::recv(trickler, ack, 4, MSG_WAITALL), 4);

	// Stays empty until the helper thread has its answer. It is read after the join, so the two
	// threads do not touch it at once.
	std::optional<bool> served;
	std::thread other([&] {
		ZEM_State_Record_t state;
		served = ZEM_Client_Status_Get(&state);
	});
	// 600 bytes at 20 ms would take 12 s: far past the deadline on any machine.
	int sent = 0;
	const uint8_t byte = 0;
	// Once the server has closed, send returns an error and the loop ends. The 600 bytes are fewer
	// than the 3156 of a record, so the request cannot end by becoming whole, and gaps of 20 ms
	// stay below the 300 ms allowed for one receive.
	while (sent < 600 && ::send(trickler, &byte, 1, MSG_NOSIGNAL) == 1) {
		sent++;
		std::this_thread::sleep_for(20ms);
	}
	other.join();
	::close(trickler);
	EXPECT_LT(sent, 600) << "the trickling client was never cut";
	EXPECT_EQ(served, std::optional<bool>(true));
}

TEST_F(Socket_Server, TimeFromSocketSetsATerminatedTextOnly)
{
	// Nineteen characters and the terminating zero fill the field's 20 bytes exactly.
	char text[20] = "2026-12-14 15:00:00";
	EXPECT_TRUE(ZEM_Client_Time_From_Socket(text));
	Sync();
	EXPECT_EQ(Program.Calls_Take(), Texts{"Local_Time_Set 2026-12-14 15:00:00"});

	// Overwrites the zero as well, so the text has no end inside its field. The request must be
	// refused and the clock call never made.
	std::memset(text, '1', sizeof(text));
	EXPECT_FALSE(ZEM_Client_Time_From_Socket(text));
	Sync();
	EXPECT_TRUE(Program.Calls_Take().empty());
}

TEST_F(Socket_Server, EventsGetClearsLinkLOSAndAISAfterSending)
{
	// The event flags are read as 18 bytes in a row from this first one, so the test depends on
	// their order and on there being no gaps in the struct.
	uint8_t *events = &ZEM_State_Current.State.Common.Event_Link_DOWN;
	std::memset(events, 1, 18);
	ZEM_State_Record_t first, second;
	ASSERT_TRUE(ZEM_Client_Events_Get(&first));
	// Requests are served one after another, so the second reading shows what the first left
	// behind once it had been sent.
	ASSERT_TRUE(ZEM_Client_Events_Get(&second));
	const uint8_t *a = &first.State.Common.Event_Link_DOWN;
	const uint8_t *b = &second.State.Common.Event_Link_DOWN;
	EXPECT_EQ(Bytes(a, a + 18), Bytes(18, 1));
	// The first 6 of the 18 flags are cleared by having been read; the 12 after them keep their
	// value.
	EXPECT_EQ(Bytes(b, b + 6), Bytes(6, 0));
	EXPECT_EQ(Bytes(b + 6, b + 18), Bytes(12, 1));
}

TEST_F(Socket_Server, DebugEventsSetAndClear)
{
	EXPECT_TRUE(ZEM_Client_Event_Set_Debug());
	Sync();
	const uint8_t *events = &ZEM_State_Current.State.Common.Event_Link_DOWN;
	EXPECT_EQ(Bytes(events, events + 18), Bytes(18, 0xFF));
	// The debug code also sets this byte, which lies outside the 18 flags. The clear below does
	// not touch it, so it is still 0xFF at the end.
	EXPECT_EQ(ZEM_State_Current.State.Common.SW_Eth_Link, 0xFF);
	EXPECT_TRUE(ZEM_Client_Event_Clear_Debug());
	Sync();
	EXPECT_EQ(Bytes(events, events + 18), Bytes(18, 0));
	EXPECT_EQ(ZEM_State_Current.State.Common.SW_Eth_Link, 0xFF);
}

TEST_F(Socket_Server, LoopbackModeFollowsTheLoopbackCodes)
{
	int32_t mode = -1;
	// Each client call is paired with the mode the server must report afterwards. The last step
	// goes back to 0, which shows that the mode is replaced and not added to.
	const std::pair<bool (*)(), int32_t> steps[] = {{ZEM_Client_Loopback_IOCTL_E1, 4},
							{ZEM_Client_Loopback_Application_E1, 8},
							{ZEM_Client_Loopback_Unset, 0}};
	for (const auto &[set, expect] : steps) {
		EXPECT_TRUE(set());
		EXPECT_TRUE(ZEM_Client_Loopback_Mode_Get(&mode));
		EXPECT_EQ(mode, expect);
	}
}

TEST_F(Socket_Server, PacketStatisticsCountReadsAndClearChannelBlocks)
{
	ZEM_Packets_Statistic.Channels[2].Packets = 9;
	ZEM_Packets_Statistic.Channels[3].Packets = 9;
	ZEM_Packets_Statistic_Struct_t got;
	ASSERT_TRUE(ZEM_Client_Packets_Statistic_Get(&got));
	Sync();
	// The reply carries the count from before this read; the counter goes up in the server's
	// record afterwards, so the copy says 0 and the record 1.
	EXPECT_EQ(got.Reads, 0);
	EXPECT_EQ(ZEM_Packets_Statistic.Reads, 1);
	EXPECT_TRUE(ZEM_Client_Packets_Statistic_Clear_Channel(2));
	EXPECT_TRUE(ZEM_Client_Packets_Statistic_Clear_Channel(8)); // beyond the blocks: ack only
	EXPECT_EQ(ZEM_Packets_Statistic.Channels[2].Packets, 0);
	// Clearing channel 2, and then a channel that does not exist, must leave its neighbour alone.
	EXPECT_EQ(ZEM_Packets_Statistic.Channels[3].Packets, 9);
	EXPECT_TRUE(ZEM_Client_Packets_Statistic_Clear());
	EXPECT_EQ(ZEM_Packets_Statistic.Channels[3].Packets, 0);
	// The full clear also sets the count of reads back to zero.
	EXPECT_EQ(ZEM_Packets_Statistic.Reads, 0);
}

TEST_F(Socket_Server, SettingsAndValuesFromRequests)
{
	EXPECT_TRUE(ZEM_Client_DSCP_Set(46));
	EXPECT_EQ(ZEM_Config_Current.Config.Common.DSCP, 46);
	EXPECT_TRUE(ZEM_Client_Reload_Time_Set(-1));
	int32_t value = 0;
	EXPECT_TRUE(ZEM_Client_Reload_Time_Get(&value));
	// A negative time is stored and given back as it came.
	EXPECT_EQ(value, -1);
	EXPECT_TRUE(ZEM_Client_Test_HWTX_Set(7));
	EXPECT_TRUE(ZEM_Client_Test_HWTX_Get(&value));
	// Any value is not kept as such: 7 comes back as 1.
	EXPECT_EQ(value, 1);
	testing::internal::CaptureStdout();
	EXPECT_TRUE(ZEM_Client_Web_Server_Enable_Set(0));
	EXPECT_TRUE(ZEM_Client_Log_On_Off());
	Sync();
	// An exact comparison, so it also shows that the ack request of Sync writes no log line of its
	// own.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Web Server Disable - Ok\nLog On\n");
	EXPECT_TRUE(ZEM_Client_Web_Server_Enable_Get(&value));
	EXPECT_EQ(value, 0);
	// The reply is six characters without a terminator; the seventh, zeroed byte makes it a
	// string.
	char version[7] = {};
	EXPECT_TRUE(ZEM_Client_App_Version_Get(version, 6));
	EXPECT_STREQ(version, "4.8b39");
	uint8_t crc[560];
	EXPECT_TRUE(ZEM_Client_CRC32_Get(crc));
	EXPECT_EQ(std::memcmp(crc, Program.CRC, sizeof(crc)), 0);
}

// A short request must not act on the bytes a longer one left in the buffer.
TEST_F(Socket_Server, ShortPayloadIsNotReadFromLeftovers)
{
	// Sends eight bytes, the code and 46. Those last four are just what the shorter request below
	// would find if the server did not go by the length received.
	EXPECT_TRUE(ZEM_Client_DSCP_Set(46));
	testing::internal::CaptureStdout();
	EXPECT_EQ(Exchange(Path, Ints({63})), Ints({2}));
	Sync();
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		  "Brisa ZEM: received message \"zem_dscp_set\" - Failed\n");
	// The driver saw exactly one DSCP request.
	int dscp_requests = 0;
	for (unsigned code : Program.Device.Codes())
		dscp_requests += code == KELTO_IOCTL_DSCP_SET;
	// The one request is from the valid call; the short one was nacked before reaching the driver.
	EXPECT_EQ(dscp_requests, 1);
}

TEST_F(Socket_Server, UndefinedCodesAreLoggedWithoutReply)
{
	// Both unknown codes end in a close without a reply and are logged by number, as they have no
	// name.
	testing::internal::CaptureStdout();
	EXPECT_EQ(Exchange(Path, Ints({0})), Bytes{});
	EXPECT_EQ(Exchange(Path, Ints({77})), Bytes{});
	Sync();
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		  "Brisa ZEM: received message \"0\" - undefined\n"
		  "Brisa ZEM: received message \"77\" - undefined\n");
}

TEST_F(Socket_Server, DSCPRefusedByTheDriverIsNackedAndNotStored)
{
	ZEM_Config_Current.Config.Common.DSCP = 10;
	// Scripts the fake device so that this driver request fails.
	Program.Device.Results[KELTO_IOCTL_DSCP_SET] = {-1, -1};
	EXPECT_EQ(Exchange(Path, Ints({63, 46})), Ints({2}));
	Sync();
	EXPECT_EQ(ZEM_Config_Current.Config.Common.DSCP, 10);
}

// The driver keeps its DSCP and reports success for a value past six bits: the daemon refuses
// such a value itself, so that its records never say what the driver does not use.
TEST_F(Socket_Server, DSCPOutsideSixBitsIsNackedWithoutARequest)
{
	ZEM_Config_Current.Config.Common.DSCP = 10;
	testing::internal::CaptureStdout();
	// 64 is the first value past six bits. 302 is 256 + 46, so a check made after cutting it to
	// one byte would see a valid 46; -1 tests the sign, since a check of the upper bound alone
	// would let it through.
	for (const int32_t value : {64, 100, 302, -1, 255})
		EXPECT_EQ(Exchange(Path, Ints({63, value})), Ints({2})) << value;
	Sync();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(ZEM_Config_Current.Config.Common.DSCP, 10);
	for (const unsigned code : Program.Device.Codes())
		EXPECT_NE(code, static_cast<unsigned>(KELTO_IOCTL_DSCP_SET));
	// The two ends of the permitted range must still be stored.
	for (const int32_t value : {0, 63}) {
		EXPECT_TRUE(ZEM_Client_DSCP_Set(value));
		Sync();
		EXPECT_EQ(ZEM_Config_Current.Config.Common.DSCP, value);
	}
}

// A whole record whose DSCP is past six bits is refused as a short one is: no second ack.
TEST_F(Socket_Server, SettingsFromSocketWithADSCPPastSixBitsChangesNothing)
{
	const ZEM_Config_Record_t before = ZEM_Config_Current;
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(32);
	record.Config.Common.DSCP = 64;
	EXPECT_FALSE(ZEM_Client_Settings_From_Socket(record));
	Sync();
	EXPECT_EQ(std::memcmp(&ZEM_Config_Current, &before, sizeof(before)), 0);
	// The same record passes once the DSCP is 63, so it was that field alone that had it refused.
	record.Config.Common.DSCP = 63;
	EXPECT_TRUE(ZEM_Client_Settings_From_Socket(record));
	Sync();
	EXPECT_EQ(ZEM_Config_Current.Config.Common.DSCP, 63);
}

// A send that a signal cut short after part of a reply went is followed by the rest.
TEST(Socket_Send_All, GoesOnAfterAShortSend)
{
	struct sigaction interrupt{}, saved{};
	interrupt.sa_handler = [](int) {};	// no SA_RESTART: the send returns short
	::sigaction(SIGUSR2, &interrupt, &saved);
	int pair[2];
	ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
	const Bytes reply(4 << 20, 0x5A);	// more than the socket buffers hold
	// The signal is aimed at this thread, because it has to interrupt the thread that is blocked
	// in the send.
	const pthread_t sender = ::pthread_self();
	std::thread reader([&] {
		// Gives the sender time to fill the socket buffers and block. Nothing is read before the
		// signal, so the send is cut after part of the 4 MiB has gone.
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		::pthread_kill(sender, SIGUSR2);
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		Bytes got;
		uint8_t buffer[65536];
		ssize_t n;
		// Reads until the sending end is closed, so the total counts everything that arrived,
		// whichever send it came from.
		while ((n = ::recv(pair[1], buffer, sizeof(buffer), 0)) > 0)
			got.insert(got.end(), buffer, buffer + n);
		EXPECT_EQ(got.size(), reply.size());
	});
	EXPECT_TRUE(Send_All(pair[0], reply.data(), reply.size()));
	::close(pair[0]);
	// The reader finishes only at the end of the stream, so the sending end is closed before the
	// join; the other way round both threads would wait for ever.
	reader.join();
	::close(pair[1]);
	::sigaction(SIGUSR2, &saved, nullptr);

	// the peer gone: false, not a signal
	ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
	::close(pair[1]);
	// With the other end closed there is nobody to take the bytes. The call must report that, and
	// SIGPIPE would have ended the process.
	EXPECT_FALSE(Send_All(pair[0], reply.data(), 16));
	::close(pair[0]);
}

TEST_F(Socket_Server, FailedDriverRequestsLeaveTheClientWithoutReply)
{
	// Both requests fail in the driver, and their codes, 47 and 39, then close without even a
	// nack.
	for (unsigned code : {KELTO_IOCTL_E1_CHANNELS_COPY, KELTO_IOCTL_E1_ERRORS_CLEAR})
		Program.Device.Results[code] = {-1, -1};
	EXPECT_EQ(Exchange(Path, Ints({47})), Bytes{});
	EXPECT_EQ(Exchange(Path, Ints({39})), Bytes{});
	Program.Device.Results[KELTO_IOCTL_DSCP_GET] = {-1, -1};
	// A failed DSCP read differs from the two above: the client still gets a four-byte answer,
	// here 48.
	EXPECT_EQ(Exchange(Path, Ints({64})), Ints({48}));

	Program.Driver_Object.KELTO_Close();
	Program.Device.Open_Failures = -1;
	EXPECT_EQ(Exchange(Path, Ints({47})), Bytes{}); // closed driver
}

TEST_F(Socket_Server, E1ChannelsOfDisabledChannelsAreZeroed)
{
	ZEM_Config_Current.Config.Channels[1].Enable = 0;
	// 64 entries of 196 bytes make the 12544, filled with a pattern so that zeroed entries stand
	// out.
	Program.Device.Replies[KELTO_IOCTL_E1_CHANNELS_COPY] = Bytes(12544, 0x55);
	std::vector<KELTO_E1_Channel_t> block(64);
	ASSERT_TRUE(ZEM_Client_E1_Channels_Get(block.data(), 64));
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(block.data());
	// A channel has two entries 32 apart, so disabling channel 1 clears entries 1 and 33; the
	// latter spans bytes 6468 to 6663.
	for (int entry : {1, 33})
		EXPECT_EQ(Bytes(bytes + entry * 196, bytes + entry * 196 + 196), Bytes(196, 0)) << entry;
	// The neighbours on both sides keep the driver's bytes, and so does entry 40, the second of
	// channel 8, which lies beyond the prepared count.
	for (int entry : {0, 2, 32, 34, 40})
		EXPECT_EQ(Bytes(bytes + entry * 196, bytes + entry * 196 + 196), Bytes(196, 0x55)) << entry;
}

TEST_F(Socket_Server, ExitAcksThenRemovesTheSocket)
{
	EXPECT_TRUE(ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_exit));
	// The ack comes before the server has cleaned up, so the result and the socket file are looked
	// at after the join. TearDown then finds the thread not joinable and sends no second exit.
	Thread.join();
	EXPECT_EQ(Result, 0);
	EXPECT_FALSE(File_Exists(Path.c_str()));
	EXPECT_FALSE(ZEM_Client_Cmd(Path, ZEM_SOCKET_CMD_ENUM_zem_ack));
}

TEST_F(Socket_Server, SocketIsOpenToEveryClientUser)
{
	struct stat status;
	ASSERT_EQ(::stat(Path.c_str(), &status), 0);
	EXPECT_TRUE(S_ISSOCK(status.st_mode));
	// On Linux connecting to a socket file needs write permission on it, and bind takes the
	// process's umask off the mode, so all three write bits have to be there for other users.
	EXPECT_EQ(status.st_mode & 0777, 0666u);
}

// A client in another process reads the configuration from the running server.
TEST_F(Socket_Server, ClientInAnotherProcessReadsTheConfiguration)
{
	// Set before the fork, so that the child's copy of the global record holds the same values to
	// compare the reply with.
	ZEM_Config_Current.Config.Common.DSCP = 26;
	std::strcpy(ZEM_Config_Current.Config.Common.Device_Description, "gateway-7");
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		ZEM_Config_Record_t record{};
		// The server thread exists in the parent alone, so a right answer must have come over the
		// socket. The child leaves through _exit, which skips the fixture's teardown and the test
		// framework's reporting.
		const bool ok = ZEM_Client_Settings_Get(&record) &&
				std::memcmp(&record, &ZEM_Config_Current, sizeof(record)) == 0 &&
				record.Config.Common.DSCP == 26;
		::_exit(ok ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Socket_Server_Thread, RunsWithAOneMebibyteStackUntilTheExitCode)
{
	Fake_Program_t program;
	Fake_Daemon_Dir_t dir;
	const std::string path = dir.Path("zem");
	// The program and the directory are declared earlier and so outlive the server, which refers
	// to the program while its thread runs.
	ZEM_Socket_Server_t server(program, {.Path = path});
	ASSERT_TRUE(server.Thread_Start());
	ASSERT_TRUE(Listen_Wait(path));
	EXPECT_EQ(Exchange(path, Ints({1})), Ints({1}));
	EXPECT_FALSE(server.Thread_Start()); // one loop at a time
	pthread_attr_t attributes;
	// Asks the running thread for its real attributes, so it must come before the exit code below.
	ASSERT_EQ(pthread_getattr_np(server.Thread_Handle(), &attributes), 0);
	std::size_t stack = 0;
	pthread_attr_getstacksize(&attributes, &stack);
	pthread_attr_destroy(&attributes);
	EXPECT_EQ(stack, 1024u * 1024u);
	EXPECT_EQ(Exchange(path, Ints({3})), Ints({1}));
	// The first join returns the loop's result; the second finds no thread left and says so with
	// -1.
	EXPECT_EQ(server.Thread_Join(), 0);
	EXPECT_EQ(server.Thread_Join(), -1);
}

TEST(Socket_Server_Open, BindFailureEndsTheServerWithFailure)
{
	struct Unused_Program : Fake_Program_t {};
	Unused_Program program;
	ZEM_Socket_Server_t server(program, {.Path = "/nonexistent-dir/zem", .Receive_Timeout = 100ms,
					     .Ack_Only = false});
	testing::internal::CaptureStdout();
	// Called on the test's own thread, since a failed bind makes it return at once.
	EXPECT_EQ(server.Run(), -1);
	const std::string log = testing::internal::GetCapturedStdout();
	EXPECT_NE(log.find("Brisa ZEM: bind(/nonexistent-dir/zem) - Failed"), std::string::npos) << log;
	// Nothing was opened, so there is nothing to close and the answer is false.
	EXPECT_FALSE(server.Close());
}

// The same server in its ack-only form. Its set-up opens no driver and redirects no client, so
// tests here use raw requests alone.
class TDM_Socket_Server : public Socket_Server {
protected:
	void SetUp() override
	{
		Service_Thread_Slot().Timing_Set({0ms, 50ms});
		Runner_Scope.emplace(Runner);
		ZEM_Records_Prepare(8);
		Path = Dir.Path("tdm");
		Start({.Path = Path, .Receive_Timeout = 2000ms, .Ack_Only = true});
	}
};

TEST_F(TDM_Socket_Server, AnswersOnlyAckAndExit)
{
	testing::internal::CaptureStdout();
	EXPECT_EQ(Exchange(Path, Ints({1})), Ints({1}));
	// Code 5 is known but not served in this form: it is logged as failed and closed without a
	// reply, where the full server sends a record. Code 77 stays undefined in both.
	EXPECT_EQ(Exchange(Path, Ints({5})), Bytes{});
	EXPECT_EQ(Exchange(Path, Ints({77})), Bytes{});
	EXPECT_EQ(Exchange(Path, Ints({3})), Ints({1}));
	// The server has ended, so joining takes the place of Sync and makes the captured log
	// complete.
	Thread.join();
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		  "Brisa ZEM: received message \"zem_settings\" - Failed\n"
		  "Brisa ZEM: received message \"77\" - undefined\n");
	EXPECT_EQ(Result, 0);
	EXPECT_FALSE(File_Exists(Path.c_str()));
	EXPECT_TRUE(Program.Calls_Take().empty());
}

} // namespace

namespace {

// The daemon's own program object behind the server: its records, its configuration file and
// its fields.
TEST(Socket_Server_Processor, ServesTheProgramObject)
{
	Service_Thread_Slot().Timing_Set({0ms, 50ms});
	Recording_Runner_t runner;
	Command_Runner_Scope_t scope(runner);
	Fake_Daemon_Dir_t dir;
	const std::string path = dir.Path("zem");
	const std::string config = dir.Path("zem.cfg");

	AT91_IRQ_Test_Main_Arg arg;
	// Five entries, matching the count given to Parse. The channel count of 4 and the
	// configuration path are what the checks below depend on.
	const char *argv[] = {"kelto_test", "-channels", "4", "-config", config.c_str()};
	ASSERT_TRUE(arg.Parse(5, argv, stderr));
	Fake_KELTO_Device_t device;
	AT91_IRQ_Test_Processor_t processor;
	processor.Device = &device;
	// A temporary file takes the processor's log. It is closed at the end of the test, after the
	// server thread has been joined.
	processor.Log_Out = std::tmpfile();
	processor.Main_Arg = &arg;
	// The records are made for 32 channels while the program has 4. The reply must follow the
	// program: channel 3 is on and channel 4 off.
	ZEM_Records_Prepare(32);
	ZEM_Config_Current.Config.Common.DSCP = 40;

	ZEM_Socket_Processor_Program_t program(processor);
	ZEM_Socket_Server_t server(program, {.Path = path});
	int result = 99;
	std::thread thread([&] { result = server.Run(); });
	ASSERT_TRUE(Listen_Wait(path));

	ZEM_Client_Setup_t setup;
	setup.Daemon_Path = path;
	setup.Retry_Wait = [] {};
	const ZEM_Client_Setup_t previous = ZEM_Client_Setup_Set(setup);

	ZEM_Config_Record_t record;
	ASSERT_TRUE(ZEM_Client_Settings_Get(&record));
	EXPECT_EQ(record.Config.Channels[3].Enable, 1);
	EXPECT_EQ(record.Config.Channels[4].Enable, 0);

	testing::internal::CaptureStdout();
	EXPECT_TRUE(ZEM_Client_Settings_Save());
	EXPECT_TRUE(ZEM_Client_Log_On_Off());
	EXPECT_TRUE(ZEM_Client_Reload_Time_Set(90));
	// Has the part of Sync: its ack means that the save, the log switch and the reload time before
	// it are finished, so the file and the processor's fields can be read.
	EXPECT_TRUE(ZEM_Client_Cmd(path, ZEM_SOCKET_CMD_ENUM_zem_ack));
	testing::internal::GetCapturedStdout();
	EXPECT_TRUE(File_Exists(config.c_str()));
	EXPECT_EQ(processor.Log_Enable, 1);
	EXPECT_EQ(processor.Reload_Time, 90);

	EXPECT_TRUE(ZEM_Client_Loopback_IOCTL_E1());
	int32_t mode = 0;
	EXPECT_TRUE(ZEM_Client_Loopback_Mode_Get(&mode));
	EXPECT_EQ(mode, 4);

	// The loop has to end before the processor, device and argument objects go out of scope, since
	// the server reaches them through the program.
	EXPECT_TRUE(ZEM_Client_Cmd(path, ZEM_SOCKET_CMD_ENUM_zem_exit));
	thread.join();
	EXPECT_EQ(result, 0);
	ZEM_Client_Setup_Set(previous);
	std::fclose(processor.Log_Out);
	Service_Thread_Slot().Timing_Set({});
}

} // namespace

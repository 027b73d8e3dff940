#include "agent/tavik_agent.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/tests/agent_testing.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/held_clients.h"
#include "common/testing/listen_wait.h"
#include "common/testing/temp_dir.h"
#include "common/unix_address.h"
#include "common/zem_client.h"

namespace {

std::string Code(int32_t code, const std::string &text = {}, bool nul = true)
{
	std::string bytes(reinterpret_cast<const char *>(&code), 4);
	bytes += text;
	if (nul && !text.empty())
		bytes += '\0';
	return bytes;
}

// One request as a client sends it; the reply, "" when the agent closed without one.
std::string Exchange(const std::string &path, const std::string &request, time_t limit_seconds = 5)
{
	const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address;
	socklen_t length = 0;
	if (!Unix_Address_Make(path, address, length) ||
	    ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
		::close(fd);
		return "no connection";
	}
	timeval limit{limit_seconds, 0};
	::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
	::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
	::shutdown(fd, SHUT_WR); // all sent: a request short of its code is one at once
	char reply[16];
	const ssize_t n = ::recv(fd, reply, sizeof(reply), 0);
	::close(fd);
	return n > 0 ? std::string(reply, static_cast<size_t>(n)) : std::string();
}

class Tavik_Agent : public testing::Test {
protected:
	void SetUp() override
	{
		Previous = Test_Client_Setup(Dir, 500);
		Setup = Test_Agent_Setup(Dir);
		Setup.Clear_Files = {Dir.Path("messages"), Dir.Path("mnt_msgs"), Dir.Path("zem_messages"),
				     Dir.Path("mnt_messages")};
	}
	void TearDown() override
	{
		if (Server.valid())
			Exchange(Dir.Path("zel"), Code(3));
		ZEM_Client_Setup_Set(Previous);
	}

	void Server_Start()
	{
		Output.emplace(Setup.Output);
		Context = std::make_unique<Tavik_Context_t>(*Output, Setup, 4);
		Server = std::async(std::launch::async, [this] { return Unix_Socket_Server_Thread(*Context); });
		ASSERT_TRUE(Listen_Wait(Dir.Path("zel")));
	}
	std::string Request(const std::string &bytes) { return Exchange(Dir.Path("zel"), bytes); }
	void Serve_Until_Killed_At_The_Ack(const std::string &request, bool period_over);
	std::vector<std::string> Texts(const char *name) { return Texts_Of(Temp_Dir_t::Read(Dir.Path(name))); }

	Temp_Dir_t Dir;
	Tavik_Setup_t Setup;
	ZEM_Client_Setup_t Previous;
	std::optional<Syslog_Output_t> Output;
	std::unique_ptr<Tavik_Context_t> Context;
	std::future<bool> Server;
};

const std::string Ack = Code(1);

struct Socket_Case {
	std::string Request;
	std::string Reply;
	const char *Line; // what the agent prints, "" for nothing
	bool Queued;
};

TEST_F(Tavik_Agent, InTheStartPeriodRequestsAreAckedQueuedAndReplayedOnce)
{
	Dir.Write("zem_messages", "Dec 13 08:00:00 Brisa_ZEM ZEM_mini[24]: old\n");
	Dir.Write("messages", "other log\n");
	ASSERT_NO_FATAL_FAILURE(Server_Start());
	const Socket_Case cases[] = {
		{Code(1), Ack, "", true},
		{Code(52), Ack, "", true},
		{Code(48, "a queued text"), Ack, "", true},
		{Code(49), Ack, "", true},
		{Code(2), "", "SYSLOG Agent: received message \"\x02\" - Failed\n", true},
		{Code(0), "", "SYSLOG Agent: received message \"\" - undefined\n", false},
		{Code(77), "", "SYSLOG Agent: received message \"M\" - undefined\n", false},
		// A request shorter than a code has none.
		{std::string("\x31", 1), "", "SYSLOG Agent: received message \"1\" - undefined\n", false},
	};
	testing::internal::CaptureStdout();
	for (const Socket_Case &c : cases)
		EXPECT_EQ(Request(c.Request), c.Reply) << c.Line;
	std::string printed = testing::internal::GetCapturedStdout();
	for (const Socket_Case &c : cases) {
		const std::size_t at = printed.find(c.Line);
		EXPECT_NE(at, std::string::npos) << c.Line;
		printed.erase(at, std::strlen(c.Line));
	}
	EXPECT_EQ(printed, "");

	// The clear was done at once; nothing else was.
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zem_messages")));
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("messages")));
	{
		std::lock_guard lock(Context->Queue_Lock);
		std::vector<int> codes;
		for (const auto &q : Context->Startup_Queue)
			codes.push_back(q->Code);
		EXPECT_EQ(codes, (std::vector<int>{1, 52, 48, 49, 2}));
	}

	// Before the replay: the queue waits even when the period is over.
	Tavik_Startup_End(*Context);
	Output->Syslog_Event_Send(Syslog_Severity_Info, "live after the period");
	Tavik_Startup_Queue_Replay(*Context);
	// The replay clears again (the live line goes), then logs the texts in arrival order.
	EXPECT_EQ(Texts("zem_messages"), (std::vector<std::string>{"a queued text", "System Started"}));
	EXPECT_EQ(Texts("mnt_messages"), Texts("zem_messages"));
	Tavik_Startup_Queue_Replay(*Context);
	EXPECT_EQ(Texts("zem_messages").size(), 2u);

	// Code 3 ends the server even in the start-up period.
	{
		std::lock_guard lock(Context->Queue_Lock);
		Context->Startup_Delay = 5;
	}
	EXPECT_EQ(Request(Code(3)), Ack);
	EXPECT_TRUE(Server.get());
	EXPECT_EQ(Texts("zem_messages").back(), "SysLog Stopped");
}

TEST_F(Tavik_Agent, AfterThePeriodRequestsAreCarriedOutAtOnce)
{
	ASSERT_NO_FATAL_FAILURE(Server_Start());
	Tavik_Startup_End(*Context);
	EXPECT_EQ(Request(Code(48, "text\nDec 13 00:00:00 Brisa_ZEM ZEM_mini[24]: forged")), Ack);
	EXPECT_EQ(Request(Code(50)), Ack);
	EXPECT_EQ(Request(Code(51)), Ack);
	EXPECT_EQ(Request(Code(1)), Ack);
	testing::internal::CaptureStdout();
	EXPECT_EQ(Request(Code(6)), "");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "SYSLOG Agent: received message \"\x06\" - Failed\n");
	EXPECT_EQ(Texts("zem_messages"),
		  (std::vector<std::string>{"text Dec 13 00:00:00 Brisa_ZEM ZEM_mini[24]: forged",
					    "System Stopped", "System Rebooted By User"}));
	EXPECT_TRUE(Context->Startup_Queue.empty());

	EXPECT_EQ(Request(Code(52)), Ack);
	// The ack goes before the clearing (with its pauses); the next request is served after it.
	EXPECT_EQ(Request(Code(1)), Ack);
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zem_messages")));
	EXPECT_EQ(Request(Code(3)), Ack);
	EXPECT_TRUE(Server.get());
	EXPECT_EQ(Texts("mnt_messages"), std::vector<std::string>{"SysLog Stopped"});
	// Console users of other accounts reach the socket.
	struct stat st{};
	ASSERT_EQ(::stat(Dir.Path("zel").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0666u);
}

// From now on the process dies at its first send: in the agent, the ack of the first request
// (the files are written with write, and no remote server is set). False where the filter
// cannot be had (qemu-user).
bool Kill_At_First_Send()
{
	sock_filter filter[] = {
		BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_send
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_send, 2, 0),
#else
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendto, 2, 0),
#endif
		BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendto, 1, 0),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
	};
	sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
	return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
	       ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A child agent in the test's files whose process dies at its first ack, sent the request,
// which must get no reply. A skip where the filter cannot be had (qemu-user).
void Tavik_Agent::Serve_Until_Killed_At_The_Ack(const std::string &request, bool period_over)
{
	std::filesystem::remove(Dir.Path("zel")); // the last child's, left by its kill
	int ready[2];
	ASSERT_EQ(::pipe(ready), 0);
	const pid_t child = ::fork();
	if (child == 0) {
		::close(ready[0]);
		Syslog_Output_t output(Setup.Output);
		Tavik_Context_t context(output, Setup, 4);
		if (period_over)
			Tavik_Startup_End(context);
		const char verdict = Kill_At_First_Send() ? 'y' : 'n';
		(void)!::write(ready[1], &verdict, 1);
		::close(ready[1]);
		if (verdict == 'y')
			Unix_Socket_Server_Thread(context);
		std::_Exit(0);
	}
	::close(ready[1]);
	char verdict = 0;
	(void)!::read(ready[0], &verdict, 1);
	::close(ready[0]);
	int status = 0;
	if (verdict != 'y') {
		::waitpid(child, &status, 0);
		GTEST_SKIP() << "no seccomp filter here (qemu-user?)";
	}
	ASSERT_TRUE(Listen_Wait(Dir.Path("zel")));
	EXPECT_EQ(Request(request), "") << "killed at its ack, before the ack left";
	::kill(child, SIGKILL); // a filter that did not take must not leave the child serving
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(WTERMSIG(status), SIGSYS);
}

// An agent killed at the very moment it acks has already written what it acks.
TEST_F(Tavik_Agent, WhatItAcksIsWrittenBeforeTheAck)
{
	const struct {
		std::string Request;
		const char *Text;
	} cases[] = {
		{Code(48, "acked text"), "acked text"},
		{Code(49), "System Started"},
		{Code(50), "System Stopped"},
		{Code(51), "System Rebooted By User"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Text);
		std::filesystem::remove(Dir.Path("zem_messages"));
		std::filesystem::remove(Dir.Path("mnt_messages"));
		ASSERT_NO_FATAL_FAILURE(Serve_Until_Killed_At_The_Ack(c.Request, true));
		if (IsSkipped())
			return;
		EXPECT_EQ(Texts("zem_messages"), std::vector<std::string>{c.Text});
		EXPECT_EQ(Texts("mnt_messages"), std::vector<std::string>{c.Text});
	}
}

// In the start-up period a request is acked before it is carried out: it is kept in the queue's
// file first, and the next agent carries it out at its replay, once. A record the kill cut,
// never acked, is dropped without hiding the ones that come after it.
TEST_F(Tavik_Agent, WhatItAcksInTheStartPeriodOutlivesAKill)
{
	ASSERT_NO_FATAL_FAILURE(Serve_Until_Killed_At_The_Ack(Code(48, "first, acked"), false));
	if (IsSkipped())
		return;
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zem_messages"))) << "carried out in the period";
	// A second killed agent adds its own behind the first's.
	ASSERT_NO_FATAL_FAILURE(Serve_Until_Killed_At_The_Ack(Code(50), false));
	std::string cut = Temp_Dir_t::Read(Dir.Path("zel.queue"));
	ASSERT_GT(cut.size(), 8u);
	const std::string whole = cut;
	cut += std::string("\x40\0\0\0", 4) + Code(48, "cut"); // 64 bytes told, fewer written
	Dir.Write("zel.queue", cut);

	ASSERT_NO_FATAL_FAILURE(Server_Start());
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("zel.queue")), whole) << "the cut record is cut off";
	EXPECT_EQ(Request(Code(48, "this agent's")), Ack);
	Tavik_Startup_End(*Context);
	Tavik_Startup_Queue_Replay(*Context);
	EXPECT_EQ(Texts("zem_messages"), (std::vector<std::string>{"first, acked", "System Stopped", "this agent's"}));
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zel.queue")));

	// Replayed is done with: the next agent carries nothing out again.
	EXPECT_EQ(Request(Code(3)), Ack);
	EXPECT_TRUE(Server.get());
	ASSERT_NO_FATAL_FAILURE(Server_Start());
	Tavik_Startup_End(*Context);
	Tavik_Startup_Queue_Replay(*Context);
	EXPECT_EQ(Texts("zem_messages").size(), 4u) << "the three and the last agent's \"SysLog Stopped\"";
}

// Where the queue's file cannot be written, a request of the period is carried out before its
// ack rather than acked and kept in memory only.
TEST_F(Tavik_Agent, InThePeriodARequestTheQueuesFileCannotTakeIsWrittenAtOnce)
{
	std::filesystem::create_directory(Dir.Path("zel.queue"));
	ASSERT_NO_FATAL_FAILURE(Server_Start());
	EXPECT_EQ(Request(Code(48, "not kept, so written")), Ack);
	EXPECT_EQ(Texts("zem_messages"), std::vector<std::string>{"not kept, so written"});
	EXPECT_TRUE(Context->Startup_Queue.empty());
}

// A client that connects and sends nothing, or sends its request a byte at a time, holds the
// agent only for the receive time-out: the next program's message is still written.
TEST_F(Tavik_Agent, ASilentClientDoesNotHoldTheNextOne)
{
	Setup.Receive_Timeout_Ms = 100;
	ASSERT_NO_FATAL_FAILURE(Server_Start());
	Tavik_Startup_End(*Context);
	const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address;
	socklen_t length = 0;
	ASSERT_TRUE(Unix_Address_Make(Dir.Path("zel"), address, length));
	ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr *>(&address), length), 0);
	// Generous: the agent must serve it at all, not within a time.
	EXPECT_EQ(Exchange(Dir.Path("zel"), Code(48, "after the silent one"), 120), Ack);
	EXPECT_EQ(Request(Code(1)), Ack); // served one at a time: the message is written now
	EXPECT_EQ(Texts("zem_messages"), std::vector<std::string>{"after the silent one"});
	EXPECT_EQ(Held_Client_Reply(silent), std::vector<uint8_t>{}) << "dropped at its deadline without a reply";
	::close(silent);
}

// Ten silent clients and ten that sent only part of a request hold their connections while
// another program's whole message comes: it is acknowledged and written first, before any of
// them is let go or answered; their requests, made whole later, are served then.
TEST_F(Tavik_Agent, AWholeMessageIsServedWhileOthersHangHalfSent)
{
	Setup.Receive_Timeout_Ms = 3600 * 1000; // nobody is cut by the clock here
	ASSERT_NO_FATAL_FAILURE(Server_Start());
	Tavik_Startup_End(*Context);
	Held_Clients_t held;
	std::vector<int> silent, partial;
	std::vector<std::string> requests;
	for (int i = 0; i < 10; i++) {
		silent.push_back(held.Connect(Dir.Path("zel")));
		ASSERT_GE(silent.back(), 0);
		partial.push_back(held.Connect(Dir.Path("zel")));
		ASSERT_GE(partial.back(), 0);
		// From one byte of the code to the whole code, its text not begun.
		requests.push_back(Code(48, "held " + std::to_string(i)));
		const int part = i % 4 + 1;
		ASSERT_EQ(::send(partial.back(), requests.back().data(), part, MSG_NOSIGNAL), part);
	}
	const int whole = held.Connect(Dir.Path("zel"));
	ASSERT_GE(whole, 0);
	const std::string message = Code(48, "whole");
	ASSERT_EQ(::send(whole, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
	ASSERT_EQ(Held_Client_Reply(whole), std::vector<uint8_t>({1, 0, 0, 0}));
	EXPECT_EQ(Texts("zem_messages"), std::vector<std::string>{"whole"});
	for (int i = 0; i < 10; i++) {
		EXPECT_TRUE(Held_Client_Untouched(silent[i])) << "silent " << i;
		EXPECT_TRUE(Held_Client_Untouched(partial[i])) << "partial " << i;
	}
	std::vector<std::string> written{"whole"};
	for (int i = 9; i >= 0; i--) {
		const std::size_t part = i % 4 + 1;
		const std::size_t rest = requests[i].size() - part;
		ASSERT_EQ(::send(partial[i], requests[i].data() + part, rest, MSG_NOSIGNAL), static_cast<ssize_t>(rest));
		ASSERT_EQ(Held_Client_Reply(partial[i]), std::vector<uint8_t>({1, 0, 0, 0})) << "partial " << i;
		written.push_back("held " + std::to_string(i));
	}
	EXPECT_EQ(Texts("zem_messages"), written);
	for (const int fd : silent)
		EXPECT_TRUE(Held_Client_Untouched(fd));
}

// A text that comes without its zero ends where its receive ended: it is acked and written
// while the client still holds the connection and sends nothing more, never at the receive
// time-out (an hour here).
TEST_F(Tavik_Agent, ATextWithoutItsZeroIsTakenAtItsReceive)
{
	Setup.Receive_Timeout_Ms = 3600 * 1000;
	ASSERT_NO_FATAL_FAILURE(Server_Start());
	Tavik_Startup_End(*Context);
	Held_Clients_t held;
	const int client = held.Connect(Dir.Path("zel"));
	ASSERT_GE(client, 0);
	const std::string request = Code(48, "no zero", false);
	ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
	EXPECT_EQ(Held_Client_Reply(client), std::vector<uint8_t>({1, 0, 0, 0}));
	EXPECT_EQ(Texts("zem_messages"), std::vector<std::string>{"no zero"});
}

TEST_F(Tavik_Agent, AnUnusableSocketEndsTheServerAtOnce)
{
	ZEM_Client_Setup_t client = ZEM_Client_Setup_Get();
	client.Syslog_Path = Dir.Path("missing/zel");
	ZEM_Client_Setup_Set(client);
	Syslog_Output_t output(Setup.Output);
	Tavik_Context_t context(output, Setup, 4);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(Unix_Socket_Server_Thread(context));
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		  "SYSLOG Agent: socket " + Dir.Path("missing/zel") + ": No such file or directory - Failed\n");
}

// Output of the program for a command line, and its status.
std::pair<std::string, int> Run_Main(std::vector<std::string> args, const Tavik_Setup_t &setup)
{
	args.insert(args.begin(), "tavik");
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	testing::internal::CaptureStdout();
	const int status = Tavik_Main(static_cast<int>(argv.size()), argv.data(), setup);
	return {testing::internal::GetCapturedStdout(), status};
}

const std::string Sizes = "SYSLOG Agent: sizeof(struct ZEM_Config_Struct_t)=3024\n"
			  "SYSLOG Agent: sizeof(struct ZEM_State_Struct_t)=2784\n";

TEST_F(Tavik_Agent, CommandLinesWithoutARunningAgent)
{
	const std::string usage = "Program Tavik V4.8b39\nuse: tavik [switches]\nswitches:\n"
				  "-help - show this help;\n-version - show version;\n"
				  "-daemon - run as daemon;\n-stop - daemon send exit;\n"
				  "-channels <channels_num> - set number of channels;\n"
				  "-message <message> - send test message\n";
	struct Case {
		std::vector<std::string> Args;
		std::string Out;
		int Status;
	};
	const Case cases[] = {
		{{}, "", 0},
		{{"-stop"}, "SYSLOG Agent: program is not running: stop - Failed\n", 0},
		{{"-help", "-version"}, usage, 0},
		{{"/?"}, usage, 0},
		{{"--v"}, "V4.8b39\n", 0},
		{{"-channels", "0"}, "ERROR: switch -channels with wrong value 0 - failed\n", 1},
		{{"-channels", "33"}, "ERROR: switch -channels with wrong value 33 - failed\n", 1},
		{{"-channels", "4x"}, "ERROR: switch -channels with wrong value 4x - failed\n", 1},
		{{"-channels"}, "ERROR: switch -channels without argument - failed\n", 1},
		{{"-message"}, "ERROR: switch -message without argument - failed\n", 1},
		{{"-channels", "8", "-bogus"}, "ERROR: switch -bogus - failed\n", 1},
		{{"-message", "hi", "-bogus"}, "", 0},
	};
	for (const Case &c : cases) {
		const auto [out, status] = Run_Main(c.Args, Setup);
		EXPECT_EQ(out, Sizes + c.Out) << c.Args.size();
		EXPECT_EQ(status, c.Status);
	}
}

TEST_F(Tavik_Agent, MessageSwitchSendsItsTextAsCode48)
{
	Fake_Daemon_t agent(Dir.Path("zel"));
	agent.Script({{.Reply = Fake_Daemon_Int(1)}});
	const auto [out, status] = Run_Main({"-message", "hello there", "-stop"}, Setup);
	EXPECT_EQ(out, Sizes);
	EXPECT_EQ(status, 0);
	const auto requests = agent.Requests();
	ASSERT_EQ(requests.size(), 1u);
	const std::string sent(requests[0][0].begin(), requests[0][0].end());
	EXPECT_EQ(sent, Code(48, "hello there"));
}

// The agent in this process: a second start is refused, -stop ends it and both threads end.
TEST_F(Tavik_Agent, StopEndsARunningAgentWithBothThreadsJoined)
{
	Setup.Second = std::chrono::milliseconds(2);
	Setup.Startup_Seconds = 3;
	std::future<bool> run = std::async(std::launch::async, [this] { return Tavik_Daemon_Run(4, Setup); });
	ASSERT_TRUE(Listen_Wait(Dir.Path("zel")));

	auto [out, status] = Run_Main({"-daemon"}, Setup);
	EXPECT_EQ(out, Sizes + "SYSLOG Agent: program is already running as daemon: start - Failed\n");
	std::tie(out, status) = Run_Main({"-stop"}, Setup);
	EXPECT_EQ(out, Sizes + "SYSLOG Agent: daemon send exit - Ok\n");
	ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_TRUE(run.get());
	EXPECT_EQ(Texts("zem_messages").back(), "SysLog Stopped");
}

// The real program start: the parent ends at once, the detached child serves until -stop and
// says so in its last line.
TEST_F(Tavik_Agent, DaemonSwitchDetachesAndTheAgentEndsOnStop)
{
	const std::string log = Dir.Path("agent.log");
	const pid_t child = ::fork();
	if (child == 0) {
		std::freopen(log.c_str(), "w", stdout);
		Tavik_Setup_t setup = Setup;
		setup.Second = std::chrono::milliseconds(2);
		char name[] = "tavik", daemon[] = "-daemon";
		char *argv[] = {name, daemon, nullptr};
		std::_Exit(Tavik_Main(2, argv, setup));
	}
	int status = -1;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	EXPECT_EQ(status, 0);
	ASSERT_TRUE(Listen_Wait(Dir.Path("zel")));
	EXPECT_EQ(Run_Main({"-stop"}, Setup).first, Sizes + "SYSLOG Agent: daemon send exit - Ok\n");
	std::string text;
	for (int i = 0; i < 1000; i++) {
		text = Temp_Dir_t::Read(log);
		if (text.find("daemon exit") != std::string::npos)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_EQ(text, Sizes + "SYSLOG Agent V4.8b39: try run as daemon...\n"
			       "SYSLOG Agent: program is running as daemon: start - Ok\n"
			       "SYSLOG Agent: daemon exit - Ok\n");
}

} // namespace

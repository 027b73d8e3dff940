// A real rsyslog parses the agent's datagrams: its own instance with its own configuration,
// work folder and port on loopback, calibrated with logger's RFC 5424 output, stopped by its pid.
#include "agent/syslog_output.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "agent/tests/agent_testing.h"
#include "common/testing/temp_dir.h"

extern char **environ;

namespace {

// Starts a program found through PATH and returns its pid, or -1. The arguments are taken by value
// because argv needs writable pointers into strings that live through the call. The caller must
// wait for the child.
pid_t Spawn(std::vector<std::string> args)
{
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	pid_t pid = -1;
	if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
		return -1;
	return pid;
}

int Run_Tool(std::vector<std::string> args)
{
	const pid_t pid = Spawn(std::move(args));
	int status = -1;
	if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
		return -1;
	// This is the raw wait status, not the exit code: 0 means a normal exit with 0, while exit
	// code 1 arrives as 256 on Linux.
	return status;
}

bool Tool_Found(const char *name)
{
	for (const char *dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"})
		if (std::filesystem::exists(std::string(dir) + "/" + name))
			return true;
	return false;
}

// Every header field and the message, one line per datagram.
constexpr const char *Template =
	"%pri%|%protocol-version%|%timereported:::date-rfc3339%|%hostname%|%app-name%|%procid%|"
	"%msgid%|%structured-data%|%msg%\\n";

class Rsyslog_Peer : public testing::Test {
protected:
	void SetUp() override
	{
		if (!Tool_Found("rsyslogd") || !Tool_Found("logger"))
			GTEST_SKIP() << "rsyslogd or logger is not installed";
		Port = Free_Udp_Port();
		std::filesystem::create_directories(Dir.Path("work"));
		// The template's "\\n" reaches the file as a backslash and an n, which rsyslog itself
		// turns into the line end.
		Conf = Dir.Write("rsyslog.conf",
				 "global(workDirectory=\"" + Dir.Path("work") + "\")\n"
				 "module(load=\"imudp\")\n"
				 "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" + std::to_string(Port) + "\")\n"
				 "template(name=\"fields\" type=\"string\" string=\"" + Template + "\")\n"
				 "action(type=\"omfile\" file=\"" + Dir.Path("fields.log") + "\" template=\"fields\")\n");
		// Checks the configuration only, so a mistake in it fails here and not later as missing
		// lines.
		ASSERT_EQ(Run_Tool({"rsyslogd", "-N1", "-f", Conf}), 0);
		// With -n rsyslogd stays in the foreground, so Pid is the daemon itself and TearDown can
		// signal and reap it. The own pid file keeps it apart from a system instance.
		Pid = Spawn({"rsyslogd", "-n", "-f", Conf, "-i", Dir.Path("rsyslogd.pid")});
		ASSERT_GT(Pid, 0);
	}
	void TearDown() override
	{
		// TearDown also runs after a skipped or failed SetUp, where Pid is still -1; kill with -1
		// would signal every process the user may reach.
		if (Pid > 0) {
			::kill(Pid, SIGTERM);
			::waitpid(Pid, nullptr, 0);
		}
	}

	// The lines written so far, once there are at least count of them (5 s at most).
	std::vector<std::string> Lines(std::size_t count)
	{
		std::vector<std::string> lines;
		for (int i = 0; i < 500; i++) {
			lines = Lines_Of(Temp_Dir_t::Read(Dir.Path("fields.log")));
			if (lines.size() >= count)
				break;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		// After the time limit this may hold fewer lines than asked for, so callers check the
		// size.
		return lines;
	}

	Temp_Dir_t Dir;
	std::string Conf;
	int Port = 0;
	pid_t Pid = -1;
};

TEST_F(Rsyslog_Peer, ParsesEveryHeaderFieldOfTheAgentsDatagrams)
{
	// Calibration: a known RFC 5424 sender, until rsyslog listens.
	std::vector<std::string> lines;
	// Datagrams sent before rsyslogd has bound its port are lost, so logger is run again until a
	// line appears.
	for (int i = 0; i < 50 && lines.empty(); i++) {
		ASSERT_EQ(Run_Tool({"logger", "--rfc5424", "-n", "127.0.0.1", "-P", std::to_string(Port), "-d",
			       "-t", "calib", "-p", "daemon.info", "calibration"}),
			  0);
		lines = Lines(1);
	}
	ASSERT_FALSE(lines.empty());
	// The priority is facility times 8 plus severity: daemon.info is 3 * 8 + 6 = 30. The 1 is the
	// protocol version.
	EXPECT_EQ(lines[0].rfind("30|1|", 0), 0u) << lines[0];
	EXPECT_NE(lines[0].find("|calib|"), std::string::npos) << lines[0];
	EXPECT_EQ(lines[0].substr(lines[0].rfind('|')), "|calibration");
	// Several calibration lines may have been written, so the agent's two lines are found by
	// counting from here.
	const std::size_t before = Lines(1).size();

	Syslog_Output_Setup_t setup;
	setup.Files[0] = Dir.Path("zem_messages");
	setup.Files[1] = Dir.Path("mnt_messages");
	setup.Now = [] { return Test_Time; };
	setup.Hostname = [] { return std::string("gw-a"); };
	Syslog_Output_t output(setup);
	output.Time_Zone_Set(3);
	output.Syslog_Addr_Set(Test_Config(4, Port, Free_Udp_Port()));
	ASSERT_TRUE(output.init_UDP());
	output.Syslog_Event_Send(Syslog_Severity_Alert, "Channel %d: LOS", 5);
	output.Syslog_Event_Send(Syslog_Severity_Info, "System Started");
	// The zone is not bound to this output object, so it is put back for the tests that follow.
	output.Time_Zone_Set(0);

	lines = Lines(before + 2);
	ASSERT_EQ(lines.size(), before + 2);
	const std::string pid = std::to_string(::getpid());
	// Alert gives 3 * 8 + 1 = 25, and 08:05:09 UTC in zone 3 reads 11:05:09+03:00. The two "-" are
	// the empty message id and structured data.
	EXPECT_EQ(lines[before], "25|1|2024-12-13T11:05:09+03:00|gw-a|ZEM_mini|" + pid + "|-|-|Channel 5: LOS");
	EXPECT_EQ(lines[before + 1], "30|1|2024-12-13T11:05:09+03:00|gw-a|ZEM_mini|" + pid + "|-|-|System Started");
}

} // namespace

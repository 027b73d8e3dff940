/*
 * Checks which command text each service call runs and how its result is judged. A recording
 * runner takes the place of the real one, and the shared service thread slot gets its time limits
 * from the fixture. Most calls return after their command has ended, but starting the DHCP client
 * and stopping syslog leave it in the slot's thread, so those tests poll before they look at the
 * result. The slot outlives each test and has to be emptied and reset afterwards.
 */
#include "daemon/services.h"

#include "common/testing/recording_runner.h"
#include "daemon/script_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

namespace {

// The limit only guards against a hang, however slowly a busy machine runs the threads.
template <typename F>
bool Eventually(F f)
{
	const auto end = std::chrono::steady_clock::now() + 120s;
	while (!f() && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(1ms);
	// Asks once more after the loop, so a condition that becomes true just at the limit still
	// counts.
	return f();
}

// Name only labels the generated test, so it must be unique and a valid test name.
struct Service_Case {
	const char *Name;
	bool (*Run)();
	const char *Text;
};

} // namespace

class Services : public testing::Test {
protected:
	// A command that ends is never cut off by the wait limit, however late its thread runs.
	void SetUp() override { Service_Thread_Slot().Timing_Set({0ms, std::chrono::milliseconds(3600s)}); }
	// Runs while Runner still exists. A thread left in the slot has to be cancelled before the
	// members are destroyed, or it could go on using a runner that is gone.
	void TearDown() override
	{
		Service_Thread_Slot().Cancel_Unfinished();
		Service_Thread_Slot().Timing_Set({});
	}
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Scope{Runner};
};

// Adds the parameter to the Services fixture, so table tests and single tests share one setup.
class Service_Commands : public Services, public testing::WithParamInterface<Service_Case> {};

TEST_P(Service_Commands, Run_Their_Exact_Text)
{
	EXPECT_TRUE(GetParam().Run());
	EXPECT_EQ(Runner.Texts(), Texts{GetParam().Text});
}

// Line ends and the trailing & are part of the compared text. The runner's replies and blocks are
// keyed by the same text, so a change here affects those tests too.
INSTANTIATE_TEST_SUITE_P(
	Table, Service_Commands,
	testing::Values(Service_Case{"DHCP_Client_Stop", DHCP_Client_Stop, "killall udhcpc"},
			Service_Case{"FTP_Server_Start", FTP_Server_Start, "/mnt/ftp_start.sh"},
			Service_Case{"FTP_Server_Stop", FTP_Server_Stop, "/mnt/ftp_stop.sh"},
			Service_Case{"Telnet_Server_Start", Telnet_Server_Start, "/mnt/telnet_start.sh"},
			Service_Case{"Telnet_Server_Stop", Telnet_Server_Stop, "/mnt/telnet_stop.sh"},
			Service_Case{"SSH_Server_Start", SSH_Server_Start, "/mnt/ssh_start.sh"},
			Service_Case{"SSH_Server_Stop", SSH_Server_Stop, "/mnt/ssh_stop.sh"},
			Service_Case{"SNMP_Agent_Start", SNMP_Agent_Start, "/mnt/snmp_start.sh\n"},
			Service_Case{"SNMP_Agent_Stop", SNMP_Agent_Stop, "/mnt/snmp_stop.sh\n"},
			Service_Case{"SYSLOG_Service_Start", SYSLOG_Service_Start, "/mnt/syslog_start.sh\n"},
			Service_Case{"Web_Server_Start", Web_Server_Start, "/mnt/web_server_start.sh &\n"},
			Service_Case{"Web_Server_Stop", Web_Server_Stop, "/mnt/web_server_stop.sh &\n"},
			Service_Case{"SYSLOG_Messages_Clear", SYSLOG_Messages_Clear, "/mnt/syslog_clear_messages.sh\n"},
			Service_Case{"SYSLOG_Messages_View", SYSLOG_Messages_View, "/mnt/syslog_view_messages.sh\n"}),
	[](const testing::TestParamInfo<Service_Case> &info) { return std::string(info.param.Name); });

// 256 is the wait status of exit code 1 (1 << 8). It counts as success and prints no warning,
// unlike 512, exit code 2, in the restart test.
TEST_F(Services, Script_Exiting_With_1_Is_Success)
{
	Runner.Reply_Status("/mnt/ssh_start.sh", 256);
	testing::internal::CaptureStdout();
	EXPECT_TRUE(SSH_Server_Start());
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A failing stop makes the whole restart fail, even though the start command has no failure set.
TEST_F(Services, SNMP_Restart_Stops_Then_Starts_And_Needs_Both)
{
	EXPECT_TRUE(SNMP_Agent_Restart(0ms));
	EXPECT_EQ(Runner.Texts(), (Texts{"/mnt/snmp_stop.sh\n", "/mnt/snmp_start.sh\n"}));
	Runner.Reply_Status("/mnt/snmp_stop.sh\n", 512);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(SNMP_Agent_Restart(0ms));
	testing::internal::GetCapturedStdout();
}

// The call returns without waiting for the command, so the recorded text is read only once the
// thread has finished.
TEST_F(Services, Syslog_Stop_Runs_In_Service_Thread)
{
	EXPECT_TRUE(SYSLOG_Service_Stop());
	EXPECT_TRUE(Eventually([&] { return Service_Thread_Slot().Finished(); }));
	EXPECT_EQ(Runner.Texts(), Texts{"/mnt/syslog_stop.sh\n"});
}

// Replaces the fixture's one-hour limit with 50 ms. Besides failing, the call must leave no
// command blocked.
TEST_F(Services, Web_Server_Start_Blocking_Past_Limit_Fails)
{
	Runner.Block_On("/mnt/web_server_start.sh &\n");
	Service_Thread_Slot().Timing_Set({0ms, 50ms});
	EXPECT_FALSE(Web_Server_Start());
	EXPECT_EQ(Runner.Waiting(), 0);
}

// A DHCP client still running is cancelled before the next one starts.
TEST_F(Services, DHCP_Start_Twice_Cancels_First_Client)
{
	// Blocked counts every command that has blocked so far, Waiting those blocked now. Two and one
	// together show that the first client was ended and the second is running. The first must be
	// seen waiting before the second start, or there would be no running client to cancel.
	Runner.Block_On("udhcpc -i eth0");
	EXPECT_TRUE(DHCP_Client_Start());
	EXPECT_TRUE(Eventually([&] { return Runner.Waiting() == 1; }));
	EXPECT_TRUE(DHCP_Client_Start());
	EXPECT_TRUE(Eventually([&] { return Runner.Blocked() == 2; }));
	EXPECT_EQ(Runner.Waiting(), 1);
	EXPECT_EQ(Runner.Texts(), (Texts{"udhcpc -i eth0", "udhcpc -i eth0"}));
}

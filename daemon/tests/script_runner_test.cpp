#include "daemon/script_runner.h"

#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Texts = std::vector<std::string>;

namespace {

// Waits (polling) until a condition holds; the limit only guards against a
// hang, however slowly a busy machine runs the threads, it is not what a test
// measures.
template <typename F>
bool Eventually(F f)
{
	const auto end = std::chrono::steady_clock::now() + 120s;
	while (!f() && std::chrono::steady_clock::now() < end)
		std::this_thread::sleep_for(1ms);
	return f();
}

// A limit no worker of these tests reaches unless it hangs.
constexpr auto Never = std::chrono::milliseconds(3600s);

} // namespace

class Script_Lines : public testing::Test {
protected:
	Temp_Dir_t Dir;
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Scope{Runner};
};

// Both streams of every line reach the log: the first line replaces it, the
// others append; a last line without a line end still runs; empty lines never run.
TEST_F(Script_Lines, First_Line_Replaces_Log_Later_Lines_Append)
{
	const std::string script = Dir.Write("start", "\n\nifconfig eth0 up\r\n\r\nsync\nreboot -f");
	EXPECT_TRUE(Script_Lines_Run(script, "/tmp/s.log"));
	EXPECT_EQ(Runner.Texts(), (Texts{"ifconfig eth0 up > /tmp/s.log 2>&1",
					 "sync >> /tmp/s.log 2>&1",
					 "reboot -f >> /tmp/s.log 2>&1"}));
}

TEST_F(Script_Lines, Without_Log_Runs_Lines_Alone)
{
	const std::string script = Dir.Write("start", "a\nb\n");
	EXPECT_TRUE(Script_Lines_Run(script, ""));
	EXPECT_EQ(Runner.Texts(), (Texts{"a", "b"}));
}

TEST_F(Script_Lines, Blank_Or_Empty_Script_Runs_Nothing)
{
	EXPECT_TRUE(Script_Lines_Run(Dir.Write("blank", "\n\r\n\n"), "log"));
	EXPECT_TRUE(Script_Lines_Run(Dir.Write("empty", ""), "log"));
	EXPECT_TRUE(Runner.Texts().empty());
	EXPECT_FALSE(Script_Lines_Run(Dir.Path("missing"), "log"));
}

TEST_F(Script_Lines, Failed_Line_Fails_Result_But_Rest_Runs)
{
	Runner.Reply_Status("b", 512);
	Runner.Reply_Status("c", 256);
	EXPECT_FALSE(Script_Lines_Run(Dir.Write("s", "a\nb\nc\n"), ""));
	EXPECT_EQ(Runner.Texts(), (Texts{"a", "b", "c"}));
}

class Script_Exec : public Script_Lines {
protected:
	Script_Runner_t Script_Runner{{10ms, 3}};
};

TEST_F(Script_Exec, Missing_Script_Is_Success_Without_Running)
{
	EXPECT_TRUE(Script_Runner.Execute(Dir.Path("missing"), "log"));
	EXPECT_TRUE(Runner.Texts().empty());
}

// The worker's end, not a step of the limit, ends the wait: one progress line.
TEST_F(Script_Exec, Returns_Lines_Result_And_Reports_Waiting)
{
	Script_Runner.Timing_Set({Never, 3});
	const std::string script = Dir.Write("stop", "x\n");
	CaptureStdout();
	EXPECT_TRUE(Script_Runner.Execute(script, "/tmp/l"));
	EXPECT_EQ(GetCapturedStdout(), "MGW_Script_Exec_Execute: " + script + " > /tmp/l wait=0\n");

	Runner.Reply_Status("x", 2 << 8);
	CaptureStdout();
	EXPECT_FALSE(Script_Runner.Execute(script, ""));
	EXPECT_EQ(GetCapturedStdout(), "MGW_Script_Exec_Execute: " + script + " wait=0\n");
}

// The limit is injected (3 steps): a script that hangs is cancelled, the
// result is false, and the runner is ready for the next script. Judged on the
// first run whose worker reached the hanging line within the limit (a busy
// machine may start it later; the step doubles from 10 ms).
TEST_F(Script_Exec, Hanging_Script_Is_Cancelled_At_The_Limit)
{
	Runner.Block_On("hang");
	const std::string script = Dir.Write("start", "first\nhang\nnever\n");
	std::string out;
	for (auto tick = 10ms; tick < 60s; tick *= 2) {
		Script_Runner.Timing_Set({tick, 3});
		Runner.Clear();
		const int blocked = Runner.Blocked();
		CaptureStdout();
		EXPECT_FALSE(Script_Runner.Execute(script, ""));
		out = GetCapturedStdout();
		if (Runner.Blocked() > blocked)
			break;
	}
	EXPECT_EQ(out, "MGW_Script_Exec_Execute: " + script + " wait=0\n"
		       "MGW_Script_Exec_Execute: " + script + " wait=1\n"
		       "MGW_Script_Exec_Execute: " + script + " wait=2\n");
	EXPECT_EQ(Runner.Texts(), (Texts{"first", "hang"}));
	EXPECT_EQ(Runner.Waiting(), 0);

	Runner.Clear();
	Script_Runner.Timing_Set({Never, 3});
	CaptureStdout();
	EXPECT_TRUE(Script_Runner.Execute(Dir.Write("next", "ok\n"), ""));
	GetCapturedStdout();
	EXPECT_EQ(Runner.Texts(), (Texts{"ok"}));
}

class Service_Slot : public testing::Test {
protected:
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Scope{Runner};
	Service_Thread_Slot_t Slot{{0ms, 50ms}};
};

TEST_F(Service_Slot, Runs_Command_In_Its_Thread_And_Warns_On_Failure)
{
	Runner.Reply_Status("udhcpc -i eth0", 3 << 8);
	CaptureStdout();
	EXPECT_TRUE(Slot.Start("udhcpc -i eth0"));
	EXPECT_TRUE(Slot.Occupied());
	EXPECT_TRUE(Eventually([&] { return Slot.Finished(); }));
	EXPECT_TRUE(Slot.Started());
	EXPECT_EQ(GetCapturedStdout().rfind("Warning: Line 409 Code ", 0), 0u);
	EXPECT_EQ(Runner.Texts(), Texts{"udhcpc -i eth0"});
}

TEST_F(Service_Slot, Start_Wait_True_When_Command_Ends_In_Time)
{
	Slot.Timing_Set({0ms, Never});
	EXPECT_TRUE(Slot.Start_Wait("/mnt/web_server_start.sh &\n"));
	EXPECT_FALSE(Slot.Occupied());
	EXPECT_EQ(Runner.Texts(), Texts{"/mnt/web_server_start.sh &\n"});
}

// Judged on the first wait whose command began within the limit (doubling from 50 ms).
TEST_F(Service_Slot, Start_Wait_Cancels_Command_Past_Limit)
{
	Runner.Block_On("hang");
	for (auto limit = 50ms; limit < 60s && Runner.Blocked() == 0; limit *= 2) {
		Slot.Timing_Set({0ms, limit});
		EXPECT_FALSE(Slot.Start_Wait("hang"));
		EXPECT_EQ(Runner.Waiting(), 0);
		EXPECT_FALSE(Slot.Occupied());
	}
	EXPECT_EQ(Runner.Blocked(), 1);
}

// A thread still running when the slot is taken over ends on its own
// (detached); Cancel_Unfinished stops one that has not finished.
TEST_F(Service_Slot, New_Command_Takes_Slot_From_Running_One)
{
	Runner.Block_On("first");
	EXPECT_TRUE(Slot.Start("first"));
	EXPECT_TRUE(Eventually([&] { return Runner.Blocked() == 1; }));
	EXPECT_TRUE(Slot.Start("second"));
	EXPECT_TRUE(Eventually([&] { return Slot.Finished(); }));
	Runner.Release();
	EXPECT_TRUE(Eventually([&] { return Runner.Waiting() == 0; }));
	Slot.Cancel_Unfinished();
	EXPECT_FALSE(Slot.Occupied());

	Runner.Block_On("third");
	EXPECT_TRUE(Slot.Start("third"));
	EXPECT_TRUE(Eventually([&] { return Runner.Blocked() == 2; }));
	EXPECT_FALSE(Slot.Finished());
	Slot.Cancel_Unfinished();
	EXPECT_FALSE(Slot.Occupied());
	EXPECT_EQ(Runner.Waiting(), 0);
	EXPECT_EQ(Runner.Texts(), (Texts{"first", "second", "third"}));
}

// With the real runner: a command past the limit is killed and reaped with
// its thread, not left running (harmless tools only: sh and sleep). Judged on
// the first wait in which the shell wrote its pid (the limit doubles from 500 ms).
TEST(Service_Slot_System, Cancelled_Command_Leaves_No_Process)
{
	Temp_Dir_t dir;
	const std::string pid_file = dir.Path("pid");
	std::string text;
	for (auto limit = 500ms; limit < 60s && text.empty(); limit *= 2) {
		Service_Thread_Slot_t slot{{0ms, limit}};
		EXPECT_FALSE(slot.Start_Wait("echo $$ > " + pid_file + "; exec sleep 30"));
		text = Temp_Dir_t::Read(pid_file);
	}
	ASSERT_FALSE(text.empty());
	const pid_t pid = static_cast<pid_t>(std::stol(text));
	EXPECT_NE(::kill(pid, 0), 0);
	EXPECT_EQ(errno, ESRCH);
}

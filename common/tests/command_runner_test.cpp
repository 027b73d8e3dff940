/*
 * Checks the command helpers from two sides. The first tests install a recording runner through a
 * scope, so the helpers run nothing and the test picks the status they see. The later ones go
 * through the system runner and start real, harmless tools, to pin the status convention, the
 * passing of arguments and input, and the result for a missing tool.
 */
#include "common/command_runner.h"
#include "common/testing/recording_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

struct Status_Case {
	int Status;
	bool Ok;
};

class System_Cmd_Status : public testing::TestWithParam<Status_Case> {};

// Exit status 1 (256) is success for the board's scripts; anything else warns.
TEST_P(System_Cmd_Status, Counts_0_And_256_As_Success)
{
	Recording_Runner_t runner;
	// Declared after the runner, so it is destroyed first and the recorder is no longer installed
	// when it goes away.
	Command_Runner_Scope_t scope(runner);
	runner.Reply_Default(GetParam().Status);
	CaptureStdout();
	const bool ok = System_Cmd_Run("/mnt/ssh_start.sh");
	const std::string out = GetCapturedStdout();
	EXPECT_EQ(ok, GetParam().Ok);
	// rfind from position 0 is a prefix test; what follows the prefix is left open.
	if (GetParam().Ok)
		EXPECT_EQ(out, "");
	else
		EXPECT_EQ(out.rfind("Warning: Line 394 Code ", 0), 0u) << out;
	EXPECT_EQ(runner.Texts(), std::vector<std::string>{"/mnt/ssh_start.sh"});
}

// In a wait status the exit code sits in the second byte: 256 is exit 1 and 512 exit 2, while 1
// and 9 are ends by a signal.
INSTANTIATE_TEST_SUITE_P(Statuses, System_Cmd_Status,
			 testing::Values(Status_Case{0, true}, Status_Case{256, true},
					 Status_Case{1, false}, Status_Case{512, false},
					 Status_Case{-1, false}, Status_Case{9, false}));

TEST(Command_Runner, Scope_Installs_And_Restores)
{
	Command_Runner_t *before = &Command_Runner_Get();
	{
		Recording_Runner_t runner;
		Command_Runner_Scope_t scope(runner);
		EXPECT_EQ(&Command_Runner_Get(), &runner);
		System_Cmd_Run_Argv({"adduser", "-D", "a b;c"});
		ASSERT_EQ(runner.Requests().size(), 1u);
		EXPECT_EQ(runner.Requests()[0].Argv,
			  (std::vector<std::string>{"adduser", "-D", "a b;c"}));
	}
	EXPECT_EQ(&Command_Runner_Get(), before);
	EXPECT_EQ(before, &Command_Runner_System());
}

// The real runner, with harmless tools only: the shell status convention, and
// argv text that reaches the tool untouched by any shell.
TEST(Command_Runner_System, Shell_Status_Is_The_Wait_Status)
{
	EXPECT_EQ(Command_Shell("exit 0"), 0);
	EXPECT_EQ(Command_Shell("exit 1"), 256);
	EXPECT_TRUE(System_Cmd_Run("exit 1"));
	CaptureStdout();
	EXPECT_FALSE(System_Cmd_Run("exit 2"));
	EXPECT_NE(GetCapturedStdout().find("Warning: Line 394 Code "), std::string::npos);
}

TEST(Command_Runner_System, Argv_Text_Is_Not_Interpreted_By_A_Shell)
{
	std::string out;
	EXPECT_EQ(Command_Exec_Output({"printf", "%s", "a;b $(echo x) `y` >z"}, out), 0);
	EXPECT_EQ(out, "a;b $(echo x) `y` >z");
	EXPECT_EQ(Command_Shell_Output("echo one; echo two", out), 0);
	EXPECT_EQ(out, "one\ntwo\n");
}

TEST(Command_Runner_System, Input_Reaches_Standard_Input)
{
	Command_Request_t request;
	request.Argv = {"cat"};
	request.Input = "user:secret\n";
	request.Capture_Output = true;
	// cat ends only at the end of its input, so a return with status 0 also shows that standard
	// input was closed after the text.
	const Command_Result_t result = Command_Runner_System().Run(request);
	EXPECT_EQ(result.Status, 0);
	EXPECT_EQ(result.Output, "user:secret\n");
}

TEST(Command_Runner_System, Missing_Tool_Fails)
{
	CaptureStdout();
	EXPECT_FALSE(System_Cmd_Run_Argv({"zem-no-such-tool-xyz"}));
	GetCapturedStdout();
	// An empty argv must fail too, with no tool to name.
	EXPECT_FALSE(System_Cmd_Run_Argv({}));
}

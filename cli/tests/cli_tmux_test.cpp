// The line editor in a real terminal emulator: tmux on a private socket, the driver in a
// shell in its pane. The keys arrive as a terminal sends them, the screen is read back.

#include <gtest/gtest.h>

#include "cli/testing/tmux_server.h"
#include "common/testing/program_start.h"

namespace {

TEST(Cli_Tmux, Keys_From_A_Real_Terminal_Edit_Complete_And_Leave_The_Terminal_Sound)
{
	if (!Tmux_Server_t::Available())
		GTEST_SKIP() << "tmux is not installed";
	if (const std::string why = Program_Start_Problem(CLI_TEST_DRIVER); !why.empty())
		GTEST_SKIP() << why;
	Tmux_Server_t tmux("env -i PATH=/usr/bin:/bin TERM=screen PS1='$ ' /bin/sh");
	ASSERT_TRUE(tmux.Started);
	ASSERT_TRUE(tmux.Wait_Last_Row("$"));
	tmux.Text(CLI_TEST_DRIVER);
	tmux.Keys({"Enter"});
	ASSERT_TRUE(tmux.Wait_Last_Row(">"));

	tmux.Keys({"Tab"});
	ASSERT_TRUE(tmux.Wait_Screen(" help menu exit quit debug\n>"));
	tmux.Text("hel");
	tmux.Keys({"Tab"});
	ASSERT_TRUE(tmux.Wait_Last_Row(">help"));
	// The line is "help " now; arrows, Home and End by their terminal sequences.
	tmux.Keys({"BSpace", "BSpace", "Left", "BSpace"});
	ASSERT_TRUE(tmux.Wait_Last_Row(">hl"));
	tmux.Text("e");
	tmux.Keys({"Home"});
	tmux.Text("x");
	tmux.Keys({"End"});
	tmux.Text("p");
	ASSERT_TRUE(tmux.Wait_Last_Row(">xhelp"));
	tmux.Hex({"1b", "4f", "48"}); // ESC O H
	tmux.Keys({"Right", "BSpace", "Enter"});
	ASSERT_TRUE(tmux.Wait_Screen("debug - debug cli"));

	tmux.Text("debug cli");
	tmux.Keys({"Enter"});
	ASSERT_TRUE(tmux.Wait_Screen("Checked: 7 Passed: 6 Failed: 1"));
	tmux.Keys({"Up"});
	ASSERT_TRUE(tmux.Wait_Last_Row(">debug cli"));
	tmux.Keys({"Up"});
	ASSERT_TRUE(tmux.Wait_Last_Row(">help"));
	tmux.Keys({"Down", "Down"});
	ASSERT_TRUE(tmux.Wait_Last_Row(">"));

	tmux.Text("abc");
	ASSERT_TRUE(tmux.Wait_Last_Row(">abc"));
	tmux.Keys({"C-c"});
	tmux.Text("zq");
	tmux.Keys({"Enter"});
	ASSERT_TRUE(tmux.Wait_Screen("\"zq\" - Not Valid (Failed)"));

	tmux.Text("exit");
	tmux.Keys({"Enter"});
	ASSERT_TRUE(tmux.Wait_Last_Row("Exit(with Logout)?(y/n):"));
	tmux.Text("Y");
	ASSERT_TRUE(tmux.Wait_Last_Row(">"));
	tmux.Text("quit");
	tmux.Keys({"Enter"});
	ASSERT_TRUE(tmux.Wait_Last_Row("Quit?(y/n):"));
	tmux.Text("y");
	ASSERT_TRUE(tmux.Wait_Screen("<<Test Cli: Console: Exit>>"));
	ASSERT_TRUE(tmux.Wait_Last_Row("$"));
	// The patterns are spelt so that the typed command itself never shows the flags' names.
	tmux.Text("stty -a | tr ' ' '\\n' | grep -x -E -e '-?ica.on' -e '-?ec.o' | tr '\\n' ' '; echo :end");
	tmux.Keys({"Enter"});
	EXPECT_TRUE(tmux.Wait_Screen("\nicanon echo :end"));
	EXPECT_EQ(tmux.Screen().find("-icanon"), std::string::npos);
}

} // namespace

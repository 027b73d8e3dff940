// The line editor on a real terminal (a pty): raw mode keeps the signal keys and the carriage
// return mapping, Ctrl+C clears the line, leaving restores the settings, and a terminal that
// goes away ends the session.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <termios.h>

#include "cli/testing/pty_session.h"
#include "common/testing/program_start.h"

namespace {

const std::string Welcome = "<<Test Cli: Console: Tab to Help>>";

TEST(Cli_Pty, Raw_Mode_Keeps_Signals_And_Enter_And_Leaving_Restores_Echo)
{
	if (const std::string why = Program_Start_Problem(CLI_TEST_DRIVER); !why.empty())
		GTEST_SKIP() << why;
	Pty_Session_t pty({CLI_TEST_DRIVER}, true);
	ASSERT_TRUE(pty.Started());
	ASSERT_TRUE(pty.Wait_For(Welcome));
	termios raw{};
	ASSERT_EQ(tcgetattr(pty.Slave, &raw), 0);
	EXPECT_FALSE(raw.c_lflag & ICANON);
	EXPECT_FALSE(raw.c_lflag & ECHO);
	EXPECT_TRUE(raw.c_lflag & ISIG);
	EXPECT_TRUE(raw.c_iflag & ICRNL);

	// A carriage return arrives as Enter.
	pty.Send("help\r");
	ASSERT_TRUE(pty.Wait_For("debug - debug cli\r\n"));
	// Ctrl+C raises SIGINT; the handler's request clears "abc" before "d" arrives.
	pty.Send("abc");
	ASSERT_TRUE(pty.Wait_For("abc"));
	pty.Send("\x03");
	ASSERT_TRUE(pty.Wait_For("\r\n>"));
	pty.Send("d\r");
	ASSERT_TRUE(pty.Wait_For("\"d\" - Not Valid (Failed)"));

	pty.Send("quit\r");
	ASSERT_TRUE(pty.Wait_For("Quit?(y/n):"));
	pty.Send("y");
	ASSERT_TRUE(pty.Wait_For("<<Test Cli: Console: Exit>>"));
	const int status = pty.Wait_Exit();
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	termios after{};
	ASSERT_EQ(tcgetattr(pty.Slave, &after), 0);
	EXPECT_TRUE(after.c_lflag & ICANON);
	EXPECT_TRUE(after.c_lflag & ECHO);
}

TEST(Cli_Pty, Closing_The_Terminal_Ends_The_Session)
{
	if (const std::string why = Program_Start_Problem(CLI_TEST_DRIVER); !why.empty())
		GTEST_SKIP() << why;
	Pty_Session_t pty({CLI_TEST_DRIVER}, false);
	ASSERT_TRUE(pty.Started());
	ASSERT_TRUE(pty.Wait_For(Welcome));
	close(pty.Slave);
	pty.Slave = -1;
	pty.Master_Close();
	const int status = pty.Wait_Exit();
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Ctrl+\\ ends the program by its signal, and the terminal is no longer raw behind it.
TEST(Cli_Pty, Ctrl_Backslash_Ends_With_The_Terminal_Restored)
{
	if (const std::string why = Program_Start_Problem(CLI_TEST_DRIVER); !why.empty())
		GTEST_SKIP() << why;
	// The signal's default action would leave a core file.
	rlimit no_core{0, 0}, previous{};
	getrlimit(RLIMIT_CORE, &previous);
	setrlimit(RLIMIT_CORE, &no_core);
	Pty_Session_t pty({CLI_TEST_DRIVER}, true);
	setrlimit(RLIMIT_CORE, &previous);
	ASSERT_TRUE(pty.Started());
	ASSERT_TRUE(pty.Wait_For(Welcome));
	pty.Send("abc\x1c");
	const int status = pty.Wait_Exit();
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(WTERMSIG(status), SIGQUIT);
	termios after{};
	ASSERT_EQ(tcgetattr(pty.Slave, &after), 0);
	EXPECT_TRUE(after.c_lflag & ICANON);
	EXPECT_TRUE(after.c_lflag & ECHO);
}

} // namespace

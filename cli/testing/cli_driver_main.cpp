// Test driver: one console session of the line editor with the built-in commands only, on
// descriptor 0, for terminal tests (pty, tmux). Ctrl+C clears the line as the device console does.

#include <csignal>

#include "cli/cli.h"

namespace {

Cli_t *Session = nullptr;

void SIGINT_Handler(int signal_number)
{
	if (signal_number == SIGINT && Session)
		Session->Line_Clear_Request();
}

} // namespace

int main()
{
	Cli_t cli;
	Session = &cli;
	struct sigaction action = {};
	action.sa_handler = SIGINT_Handler;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, nullptr);
	cli.Console_Loop(true, 0);
	return 0;
}

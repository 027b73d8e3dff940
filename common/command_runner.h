#pragma once
// The one way the programs change the system: every shell command and every
// tool goes through the installed Command_Runner_t. Tests install a recording
// runner (common/testing/recording_runner.h), so nothing in a test ever runs a
// real command.

#include <string>
#include <string_view>
#include <vector>

// A command: either shell text (Argv empty) run by /bin/sh -c, or a tool and
// its arguments run without a shell. Text that comes from outside the program
// (user names, host names, addresses typed in) goes in Argv, never in shell text.
struct Command_Request_t {
	std::string Text;
	std::vector<std::string> Argv;
	std::string Input;          // written to the command's standard input (Argv form)
	bool Capture_Output = false; // collect what the command prints on standard output
};

struct Command_Result_t {
	int Status = -1;            // the wait status, as system() gives it; -1 when it could not run
	std::string Output;         // standard output, when asked for
};

class Command_Runner_t {
public:
	virtual ~Command_Runner_t() = default;
	// May be called from several threads at once, and a service thread running
	// it may be cancelled: an implementation must leave no child behind then.
	virtual Command_Result_t Run(const Command_Request_t &request) = 0;
};

// The runner that really runs commands (system(), posix_spawn).
Command_Runner_t &Command_Runner_System();

// The runner in use; the system one unless another is installed.
Command_Runner_t &Command_Runner_Get();

// Installs a runner for the whole process (nullptr: back to the system one);
// returns the one installed before.
Command_Runner_t *Command_Runner_Install(Command_Runner_t *runner);

// Installs a runner for the lifetime of the object, then puts the previous one back.
class Command_Runner_Scope_t {
public:
	explicit Command_Runner_Scope_t(Command_Runner_t &runner)
		: Previous(Command_Runner_Install(&runner)) {}
	~Command_Runner_Scope_t() { Command_Runner_Install(Previous); }
	Command_Runner_Scope_t(const Command_Runner_Scope_t &) = delete;
	Command_Runner_Scope_t &operator=(const Command_Runner_Scope_t &) = delete;

private:
	Command_Runner_t *Previous;
};

// A shell status counts as success when it is 0 or exactly 256 (exit status 1).
constexpr bool Shell_Status_Ok(int status)
{
	return status == 0 || status == 256;
}

// Runs shell text and waits; the status as system() gives it.
int Command_Shell(std::string_view text);
// Runs a tool without a shell and waits; the wait status.
int Command_Exec(const std::vector<std::string> &argv);
// As above, with standard output collected into output.
int Command_Shell_Output(std::string_view text, std::string &output);
int Command_Exec_Output(const std::vector<std::string> &argv, std::string &output);

// Runs shell text; a status other than 0 or 256 prints
// "Warning: Line 394 Code <errno>" and gives false.
bool System_Cmd_Run(std::string_view text);
// The same rule and warning for a tool run without a shell.
bool System_Cmd_Run_Argv(const std::vector<std::string> &argv);

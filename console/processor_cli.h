#pragma once
// The device program's object in every mode: the processor object and the device console.
// In control mode (-ctrl) its Run is one console login: the session frame around the console.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "cli/zem_cli.h"
#include "common/config_record.h"
#include "daemon/processor.h"

// Who runs the console: the login name and the role (1 root, 2 admin, 3 user, 0 unknown).
struct Console_User_t {
	std::string Name;
	int Role = 0;
};
using Console_User_Source_t = std::function<Console_User_t()>;

// The account of the process's real user id from the system's user database; the role from its
// group id (0 root, 1 to 99 admin, 100 and above user). Stands until the users module's
// Current_User_Get takes its place.
Console_User_t Console_User_From_System();

// Session level of a role: root 0, admin 100, anything else 1000.
int Console_Access_Level(int role);

class AT91_IRQ_Test_Processor_Cli_t : public AT91_IRQ_Test_Processor_t, public ZEM_Cli_t {
public:
	explicit AT91_IRQ_Test_Processor_Cli_t(Cli_Terminal_t *terminal = nullptr, std::FILE *out = stdout);
	~AT91_IRQ_Test_Processor_Cli_t() override;

	// One console session; 1 once the user has left it.
	int Run() override;
	// Builds the session's configuration copies, finds the user and runs the session; after
	// an exit with logout ends the login shell that started the session.
	void Console_Loop(bool report, int option) override;

	std::unique_ptr<ZEM_Config_Record_t> Config_Edit;
	std::unique_ptr<ZEM_Config_Record_t> Config_Running;
	Console_User_Source_t Current_User = Console_User_From_System;

private:
	pid_t Session_Parent = 0;
};

// The console's Ctrl+C handler (SIGINT only): asks the session in progress to clear its line.
void Console_SIGINT_Handler(int signal_number);

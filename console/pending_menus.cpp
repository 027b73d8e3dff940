// PENDING: the console menus, message viewers and confirmation prompts that the command groups
// open. Each body here is a placeholder that does nothing and says so; the menus issue replaces
// it (and removes it from this file).

#include "console/processor_cli.h"

namespace {

void Pending(AT91_IRQ_Test_Processor_Cli_t &program, const char *what)
{
	std::fprintf(program.Out, "%s - Failed (not available yet)\n", what);
	std::fflush(program.Out);
}

} // namespace

// PENDING (control main menu).
void Control_Main_Menu(AT91_IRQ_Test_Processor_Cli_t &program, uint8_t *)
{
	Pending(program, "Control_Main_Menu");
}

// PENDING (message viewers).
void Syslog_Messages_View(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Syslog_Messages_View");
}

void Syslog_Messages_View_Channels(AT91_IRQ_Test_Processor_Cli_t &program, const int *, int)
{
	Pending(program, "Syslog_Messages_View_Channels");
}

void Syslog_Messages_View_Eth(AT91_IRQ_Test_Processor_Cli_t &program, const int *, int)
{
	Pending(program, "Syslog_Messages_View_Eth");
}

// PENDING (confirmation prompts).
void Start_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Start_Prompt");
}

void Stop_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Stop_Prompt");
}

void Reboot_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Reboot_Prompt");
}


void Syslog_Clear_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Syslog_Clear_Prompt");
}

// PENDING (console debug menus).
void Console_Debug_Menu_Open(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Console_Unix_Socket_Debug_Menu");
}

void Debug_Hardware_Menu_Open(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Debug_Hardware_Menu");
}

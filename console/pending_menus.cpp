// PENDING: the console menus, message viewers and confirmation prompts that the command groups
// open. Each body here is a placeholder that does nothing and says so; the menus issue replaces
// it (and removes it from this file).

#include "console/menus.h"

namespace {

void Pending(AT91_IRQ_Test_Processor_Cli_t &program, const char *what)
{
	std::fprintf(program.Out, "%s - Failed (not available yet)\n", what);
	std::fflush(program.Out);
}

} // namespace

// PENDING (hardware debug menu).
void Debug_Hardware_Menu_Open(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Pending(program, "Debug_Hardware_Menu");
}

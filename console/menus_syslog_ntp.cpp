// The NTP and SYSLOG settings menus and the message viewers of the syslog agent's files.

#include <cstring>
#include <ctime>
#include <string>
#include <sys/sysinfo.h>

#include "common/command_runner.h"
#include "common/console_input.h"
#include "common/fixed_text.h"
#include "common/messages_filter.h"
#include "common/zem_client.h"
#include "console/menus.h"
#include "daemon/network.h"
#include "daemon/sntp.h"

// ---------------------------------------------------------------- message viewers

namespace {

constexpr const char *Syslog_Device_Tag = "ZEM_mini";
constexpr const char *Syslog_View_Script = "/mnt/syslog_view_messages.sh\n";

// The agent's RAM file while it exists; after a reboot only its flash file holds the log.
std::string Messages_File(const AT91_IRQ_Test_Processor_Cli_t &program)
{
	const std::string &ram = program.Paths.Messages_RAM;
	return File_Exists(ram.c_str()) ? ram : program.Paths.Messages_Flash;
}

bool Messages_Show(AT91_IRQ_Test_Processor_Cli_t &program, bool written)
{
	std::fflush(program.Out);
	if (written)
		System_Cmd_Run(Syslog_View_Script);
	else
		std::fprintf(program.Out, "\nNo SYSLOG Messages found\n");
	std::fflush(program.Out);
	return written;
}

bool Messages_Keyed_Show(AT91_IRQ_Test_Processor_Cli_t &program, const char *key, const int *list, int count)
{
	const std::string &work = program.Paths.Syslog_View_Work;
	return Messages_Show(program, Syslog_Messages_Filter(Messages_File(program).c_str(), work.c_str(),
							     Syslog_Device_Tag, key, list, count));
}

} // namespace

bool Syslog_Messages_View(AT91_IRQ_Test_Processor_Cli_t &program)
{
	const std::string &work = program.Paths.Syslog_View_Work;
	return Messages_Show(program, Messages_Files_Filter(Messages_File(program).c_str(), work.c_str(), Syslog_Device_Tag));
}

bool Syslog_Messages_View_Channels(AT91_IRQ_Test_Processor_Cli_t &program, const int *channels, int count)
{
	return Messages_Keyed_Show(program, "Channel", channels, count);
}

bool Syslog_Messages_View_Eth(AT91_IRQ_Test_Processor_Cli_t &program, const int *ports, int count)
{
	return Messages_Keyed_Show(program, "ETH", ports, count);
}

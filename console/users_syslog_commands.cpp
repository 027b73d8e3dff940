// The console's users and syslog command groups: they hand the work to the users operations
// and to the message viewers, with the terminal in line mode around every dialogue.

#include <cstdlib>

#include "console/processor_cli.h"

int AT91_IRQ_Test_Processor_Cli_t::Execute_Syslog(const Cli_Command_Abstract_t &command, bool check)
{
	switch (command.ID) {
	case ZEM_Cli_Command_ID_syslog_messages_view_all:
	case ZEM_Cli_Command_ID_syslog_messages_view_e1_channel:
	case ZEM_Cli_Command_ID_syslog_messages_view_ethernet_port:
	case ZEM_Cli_Command_ID_syslog_messages_clear:
		break;
	default:
		return 0;
	}
	Realized = 1;
	if (check)
		return 1;
	switch (command.ID) {
	case ZEM_Cli_Command_ID_syslog_messages_view_all:
		Line_Mode([&] { Syslog_Messages_View(*this); });
		break;
	case ZEM_Cli_Command_ID_syslog_messages_view_e1_channel:
	case ZEM_Cli_Command_ID_syslog_messages_view_ethernet_port: {
		// The list of word 6, as typed (1-based), at most 32 numbers.
		int numbers[32];
		int count = 0;
		if (command.Items.size() >= 6)
			for (const std::string &part : command.Items[5]->List_Values)
				if (count < 32)
					numbers[count++] = std::atoi(part.c_str());
		if (command.ID == ZEM_Cli_Command_ID_syslog_messages_view_e1_channel)
			Line_Mode([&] { Syslog_Messages_View_Channels(*this, numbers, count); });
		else
			Line_Mode([&] { Syslog_Messages_View_Eth(*this, numbers, count); });
		break;
	}
	case ZEM_Cli_Command_ID_syslog_messages_clear:
		Line_Mode([&] {
			std::fprintf(Out, "\n\n");
			std::fflush(Out);
			Syslog_Clear_Prompt(*this);
		});
		break;
	}
	return 1;
}

// The console's users and syslog command groups: they hand the work to the users operations
// and to the message viewers, with the terminal in line mode around every dialogue.

#include <cstdlib>

#include "console/processor_cli.h"

int AT91_IRQ_Test_Processor_Cli_t::Execute_Syslog(const Cli_Command_Abstract_t &command, bool check)
{
	// This switch only answers whether the command is one of the four syslog commands. Another ID
	// returns 0 with Realized left as it was.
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
	// A check ends here with 1: the command is known, and nothing is printed or run.
	if (check)
		return 1;
	// The viewer's output starts on a row of its own, not behind the typed command.
	if (command.ID != ZEM_Cli_Command_ID_syslog_messages_clear)
		std::fprintf(Out, "\n");
	switch (command.ID) {
	case ZEM_Cli_Command_ID_syslog_messages_view_all:
		Line_Mode([&] { Syslog_Messages_View(*this); });
		break;
	case ZEM_Cli_Command_ID_syslog_messages_view_e1_channel:
	case ZEM_Cli_Command_ID_syslog_messages_view_ethernet_port: {
		// The list of word 6, as typed (1-based), at most 32 numbers.
		int numbers[32];
		int count = 0;
		// Word 6 is Items[5], so six items are needed. With fewer, count stays 0 and the viewer is
		// called with an empty list. Numbers after the 32nd are dropped, which keeps the array in
		// bounds.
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

int AT91_IRQ_Test_Processor_Cli_t::Execute_Users(const Cli_Command_Abstract_t &command, bool check)
{
	// One range test covers the group, so the users IDs must stay contiguous in the enum, with
	// view_all first and web_set_defaults_force last. A new ID inside the range also needs a case
	// below, or it would return 1 with just blank lines printed.
	if (command.ID < ZEM_Cli_Command_ID_users_view_all || command.ID > ZEM_Cli_Command_ID_users_web_set_defaults_force)
		return 0;
	Realized = 1;
	if (check)
		return 1;
	std::fprintf(Out, "\n\n");
	// Users_Print() and the dialogues are not handed Out, so the buffered blank lines are pushed
	// out before they run.
	std::fflush(Out);
	Users_t &users = *Users;
	switch (command.ID) {
	case ZEM_Cli_Command_ID_users_view_all:
		users.Users_Print();
		break;
	case ZEM_Cli_Command_ID_users_view_current:
		users.Current_User_Print(Out);
		break;
	case ZEM_Cli_Command_ID_users_add_admin:
		Line_Mode([&] { users.User_Add_Admin(); });
		break;
	case ZEM_Cli_Command_ID_users_add_user:
		Line_Mode([&] { users.User_Add(); });
		break;
	case ZEM_Cli_Command_ID_users_change_password:
		Line_Mode([&] { users.User_Change_Password(); });
		break;
	case ZEM_Cli_Command_ID_users_change_user:
		Line_Mode([&] { users.User_Change(); });
		break;
	case ZEM_Cli_Command_ID_users_delete_user:
		Line_Mode([&] { users.User_Delete(); });
		break;
	case ZEM_Cli_Command_ID_users_web_set_defaults:
		Line_Mode([&] { users.Web_Users_Set_Defaults_Prompt(); });
		break;
	// The forced reset asks nothing, so it runs without Line_Mode() and reports its result here.
	case ZEM_Cli_Command_ID_users_web_set_defaults_force:
		std::fprintf(Out, "Web Server: Users set defaults - %s\n",
			     users.Web_Users_Set_Defaults() ? "Ok" : "Failed");
		break;
	}
	std::fflush(Out);
	return 1;
}

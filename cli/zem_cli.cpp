/*
 * Carries one typed line from the match to its effect. Execute lets Line_Prepare find the command,
 * Dispatch passes it to the handler for its first word, and Apply_Follow_Up then applies changed
 * settings; a line no handler takes goes on to the built-ins of Cli_t. The result travels in
 * Realized, which Execute clears first. Run_Session sets the prompt and builds the tree object for
 * the user's level before the session reads lines.
 */
#include "cli/zem_cli.h"

#include <string_view>
#include <vector>

void ZEM_Cli_Command_Tree_t::Command_Add(Cli_Command_Abstract_t *command)
{
	// Lower numbers mean more rights: a session at 1000 drops a command of level 100.
	if (ZEM_Cli_Command_ID_Level_Value(command->ID) < Level) {
		delete command;
		return;
	}
	Cli_Command_Tree_t::Command_Add(command);
}

int ZEM_Cli_t::Dispatch(const std::string &first_word, Cli_Command_Tree_t &tree, const Cli_Command_Abstract_t &command,
			bool check)
{
	using Handler_t = int (ZEM_Cli_t::*)(const Cli_Command_Abstract_t &, bool);
	struct Group_t {
		std::string_view Word;
		Handler_t Handler;
	};
	static constexpr Group_t Groups[] = {
		{"config", &ZEM_Cli_t::Execute_Config},   {"status", &ZEM_Cli_t::Execute_Status},
		{"switch", &ZEM_Cli_t::Execute_Switch},   {"lswitch", &ZEM_Cli_t::Execute_LSwitch},
		{"syslog", &ZEM_Cli_t::Execute_Syslog},   {"users", &ZEM_Cli_t::Execute_Users},
		{"statistics", &ZEM_Cli_t::Execute_Statistics}, {"monitor", &ZEM_Cli_t::Execute_Monitor},
		{"device", &ZEM_Cli_t::Execute_Device},   {"software", &ZEM_Cli_t::Execute_Software},
		{"help", &ZEM_Cli_t::Execute_Help},       {"menu", &ZEM_Cli_t::Execute_Menu},
		{"time", &ZEM_Cli_t::Execute_Time},       {"route", &ZEM_Cli_t::Execute_Route},
		{"reload", &ZEM_Cli_t::Execute_Reload},   {"changes", &ZEM_Cli_t::Execute_Changes},
	};
	// Kept out of the table because its handler also takes the tree.
	if (first_word == "debug")
		return Execute_Debug(tree, command, check);
	for (const Group_t &group : Groups)
		if (first_word == group.Word)
			return (this->*group.Handler)(command, check);
	return Execute_Other(command, check);
}

void ZEM_Cli_t::Apply_Follow_Up(const Cli_Command_Abstract_t &command, bool check)
{
	if (!command.Apply_Needed || (!Apply_Auto && !Apply_Force))
		return;
	// Cleared before the questions below, so a force is spent even when nothing is pending or in
	// check mode.
	Apply_Force = 0;
	if (!Changes_Pending()) {
		if (!check)
			std::fprintf(Out, "\n\nConfig: [No Changes]\n");
		return;
	}
	if (check)
		return;
	std::fprintf(Out, "\n\n");
	Changes_Apply();
}

void ZEM_Cli_t::Execute(const char *line, int length, Cli_Command_Tree_t &tree, bool report, bool check)
{
	Realized = 0;
	std::vector<std::string> words;
	Cli_Command_Abstract_t *command;
	if (!Line_Prepare(line, length, tree, check, words, command))
		return;
	if (command) {
		if (Dispatch(words.front(), tree, *command, check))
			Realized = 1;
		// A handler may also set Realized itself and return 0.
		if (Realized) {
			Apply_Follow_Up(*command, check);
			return;
		}
	}
	// Called for unmatched lines too; report is false because the messages are printed here.
	Cli_t::Execute(line, length, tree, false, check);
	if (Realized || check)
		return;
	if (command) {
		if (report)
			std::fprintf(Out, "\n\n\"%.*s\" - %s\n", length, line, "Not Realized");
	} else {
		std::fprintf(Out, "\n\n\"%.*s\" - %s\n", length, line, "Not Valid (Failed)");
	}
}

void ZEM_Cli_t::Welcome_Print()
{
	std::fprintf(Out, "\n<<Brisa ZEM Console>>\n"
			  "<<Press Tab(Quick Help) or type: \"help\", \"help full\", \"menu\"(for menu interface)>>\n");
	Prompt_Print('\n');
}

void ZEM_Cli_t::Exit_Print()
{
	std::fprintf(Out, "\n\n<<Brisa ZEM Console: Exit>>\n\n");
}

void ZEM_Cli_t::Run_Session(const std::string &host, const std::string &user, int level, bool report,
			    uint8_t option, uint8_t *logout)
{
	Raw_Mode_On();
	Prompt = host.empty() ? "[" + user + "]" : "[" + user + "@" + host + "]";
	ZEM_Cli_Command_Tree_t tree(level);
	Session_Run(tree, report, option);
	if (logout)
		*logout = Logout;
}

// Running lines on a command tree: matching, the built-in commands, the help listings and the
// self-check.

#include <cstring>

#include "cli/cli.h"
#include "cli/cli_command_id.h"

// Only blanks separate words, and runs of them give no empty words; commas stay inside a word for
// the list items to split.
void Cli_t::Words_Split(const char *line, int length, std::vector<std::string> &words)
{
	words.clear();
	std::string word;
	for (int i = 0; i < length; i++) {
		if (line[i] == ' ') {
			if (!word.empty())
				words.push_back(std::move(word));
			// A moved-from string has unspecified content, so it is cleared before the next word
			// is gathered.
			word.clear();
		} else {
			word += line[i];
		}
	}
	if (!word.empty())
		words.push_back(std::move(word));
}

// Returns false only for a line without words. An unknown line returns true with command null,
// which Execute reports.
bool Cli_t::Line_Prepare(const char *line, int length, Cli_Command_Tree_t &tree, bool check,
			 std::vector<std::string> &words, Cli_Command_Abstract_t *&command)
{
	const std::string typed(line, static_cast<std::size_t>(length));
	const std::size_t first = typed.find_first_not_of(" ,");
	// Check-mode lines, lines of only blanks and commas, and a repeat of the newest entry are not
	// remembered. An older line typed again is, so a, b, a keeps three entries.
	if (!check && first != std::string::npos && (History.empty() || History.back() != typed))
		History.push_back(typed);
	// Points one past the newest entry, in check mode too.
	History_Index = static_cast<unsigned>(History.size());
	Words_Split(line, length, words);
	command = words.empty() ? nullptr : Command_Find(tree, words);
	return !words.empty();
}

// The first command in tree order whose items accept all words wins, and the word counts must be
// equal. Commands tried earlier may have stored words in shared items, but the winner is matched
// last, so its items hold this line's words. An item used twice in it keeps the later one.
Cli_Command_Abstract_t *Cli_t::Command_Find(Cli_Command_Tree_t &tree, const std::vector<std::string> &words)
{
	for (Cli_Command_Abstract_t *command : tree.Commands) {
		if (command->Items.size() != words.size())
			continue;
		bool all = true;
		for (std::size_t i = 0; all && i < words.size(); i++)
			all = command->Items[i]->Match(words[i]);
		if (all)
			return command;
	}
	return nullptr;
}

// Finds the command and acts by its ID. In check mode the actions are skipped and Realized alone
// tells Self_Check that the ID is handled; an ID without a case here leaves Realized as it was.
void Cli_t::Execute(const char *line, int length, Cli_Command_Tree_t &tree, bool report, bool check)
{
	std::vector<std::string> words;
	Cli_Command_Abstract_t *command;
	if (!Line_Prepare(line, length, tree, check, words, command))
		return;
	if (!command) {
		// The precision limits the output to length bytes, so the line needs no terminating zero.
		if (report && !check)
			std::fprintf(Out, "\n\n\"%.*s\" - %s\n", length, line, "Not Valid (Failed)");
		return;
	}
	switch (command->ID) {
	case ZEM_Cli_Command_ID_help:
		Help_Print(tree, check);
		break;
	case ZEM_Cli_Command_ID_help_full:
		Help_Full_Print(tree, check);
		break;
	case ZEM_Cli_Command_ID_exit:
		Command_Exit(check);
		break;
	case ZEM_Cli_Command_ID_exit_force:
		Realized = 1;
		if (!check)
			Quit = Logout = 1;
		break;
	case ZEM_Cli_Command_ID_quit:
		Command_Quit(check);
		break;
	case ZEM_Cli_Command_ID_quit_force:
		Realized = 1;
		if (!check)
			Quit = 1;
		break;
	case ZEM_Cli_Command_ID_debug_cli:
		Self_Check(tree, check, false);
		break;
	case ZEM_Cli_Command_ID_debug_cli_verbose:
		Self_Check(tree, check, true);
		break;
	default:
		break;
	}
}

void Cli_t::Tree_Build(Cli_Command_Tree_t &tree, int)
{
	// The pool owns each keyword, so one object can serve several commands: "help" is the first
	// item of both "help" and "help full".
	const auto keyword = [&](const char *word) { return tree.Item_Add(new Cli_Command_Item_Keyword_t(word)); };
	Cli_Command_Item_Abstract_t *help = keyword("help");
	Cli_Command_Item_Abstract_t *full = keyword("full");
	Cli_Command_Item_Abstract_t *exit = keyword("exit");
	Cli_Command_Item_Abstract_t *quit = keyword("quit");
	Cli_Command_Item_Abstract_t *menu = keyword("menu");
	Cli_Command_Item_Abstract_t *debug = keyword("debug");
	Cli_Command_Item_Abstract_t *cli = keyword("cli");
	Cli_Command_Item_Abstract_t *verbose = keyword("verbose");

	struct Builtin_t {
		int ID;
		std::vector<Cli_Command_Item_Abstract_t *> Items;
		const char *Help;
	};
	// Order matters for the help texts: Help_Print takes the text of the first command with a
	// given first word, so "debug cli" stands before "debug cli verbose", whose text is empty.
	const Builtin_t builtins[] = {
		{ZEM_Cli_Command_ID_help, {help}, "show this help, \"help full\" - show all available commands"},
		{ZEM_Cli_Command_ID_help_full, {help, full}, ""},
		{ZEM_Cli_Command_ID_menu, {menu}, ""},
		{ZEM_Cli_Command_ID_exit, {exit}, "exit from configuration program"},
		{ZEM_Cli_Command_ID_quit, {quit}, "exit from configuration program"},
		{ZEM_Cli_Command_ID_debug_cli, {debug, cli}, "debug cli"},
		{ZEM_Cli_Command_ID_debug_cli_verbose, {debug, cli, verbose}, ""},
	};
	for (const Builtin_t &b : builtins) {
		auto *command = new Cli_Command_Abstract_t;
		command->ID = b.ID;
		for (Cli_Command_Item_Abstract_t *item : b.Items)
			command->Item_Add(item);
		command->Help = b.Help;
		tree.Command_Add(command);
	}
}

// Lists each first word once, with the help of the first command that starts with it.
void Cli_t::Help_Print(Cli_Command_Tree_t &tree, bool check)
{
	Realized = 1;
	if (check)
		return;
	std::vector<std::pair<std::string, std::string>> entries;
	std::size_t width = 0;
	for (const Cli_Command_Abstract_t *command : tree.Commands) {
		if (command->Items.empty())
			continue;
		std::string first = command->Items.front()->Text();
		bool seen = false;
		for (const auto &e : entries)
			seen = seen || e.first == first;
		if (seen)
			continue;
		// The widest first word sets the column, including words without help. With "debug" as the
		// widest, "help" is padded to five characters before the dash.
		width = std::max(width, first.size());
		entries.emplace_back(std::move(first), command->Help);
	}
	std::fputc('\n', Out);
	for (const auto &[word, help] : entries) {
		if (help.empty())
			std::fprintf(Out, "%s\n", word.c_str());
		else
			std::fprintf(Out, "%-*s - %s\n", static_cast<int>(width), word.c_str(), help.c_str());
	}
}

void Cli_t::Help_Full_Print(Cli_Command_Tree_t &tree, bool check)
{
	Realized = 1;
	if (check)
		return;
	std::fputc('\n', Out);
	for (const Cli_Command_Abstract_t *command : tree.Commands) {
		std::string text;
		for (std::size_t i = 0; i < command->Items.size(); i++) {
			if (i == 0) {
				text = command->Items[i]->Text();
				continue;
			}
			// Later items show their syntax, so a choice of a and b appears as "<a|b>" where the
			// first item would show plain "a b". An empty syntax adds no extra blank.
			const std::string syntax = command->Items[i]->Syntax_Text();
			if (!syntax.empty())
				text += " " + syntax;
		}
		std::fprintf(Out, "%s\n", text.c_str());
	}
}

void Cli_t::Self_Check(Cli_Command_Tree_t &tree, bool check, bool verbose)
{
	Realized = 1;
	// This also stops recursion: the loop below runs the "debug cli" commands themselves in check
	// mode, and they return here.
	if (check)
		return;
	std::fprintf(Out, "\nCli Check - Begin\n");
	std::fprintf(Out, "Total: %d commands\n", static_cast<int>(tree.Commands.size()));
	int passed = 0, failed = 0, id_failed = 0;
	// The list may not change under the loop: a check-mode line acts on nothing.
	const std::vector<Cli_Command_Abstract_t *> commands = tree.Commands;
	for (std::size_t i = 0; i < commands.size(); i++) {
		const Cli_Command_Abstract_t *command = commands[i];
		std::string sample;
		for (std::size_t k = 0; k < command->Items.size(); k++) {
			if (k)
				sample += ' ';
			// Each item supplies a word meant to match itself, so the joined sample should lead
			// back to a command through the normal matching.
			sample += command->Items[k]->Sample_Value();
		}
		char line[Cli_Line_Size] = {};
		std::strncpy(line, sample.c_str(), Cli_Line_Max);
		// Cleared before every sample, so that the flag speaks for this line alone.
		Realized = 0;
		Execute(line, static_cast<int>(std::strlen(line)), tree, true, true);
		const bool ok = Realized != 0;
		ok ? passed++ : failed++;
		// Counted apart from passed and failed, which together always make up the total; a command
		// with ID 0 is in one of those as well.
		if (command->ID == 0)
			id_failed++;
		if (verbose)
			std::fprintf(Out, "cmd[%d]: \"%s\" - %s\n", static_cast<int>(i), line,
				     command->ID == 0 ? "ID=0 - Failed" : ok ? "Ok" : "Not Realized");
	}
	const int total = static_cast<int>(commands.size());
	if (id_failed)
		std::fprintf(Out, "Checked: %d Passed: %d Failed: %d ID_Failed(ID=0): %d\n", total, passed, failed,
			     id_failed);
	else
		std::fprintf(Out, "Checked: %d Passed: %d Failed: %d\n", total, passed, failed);
	std::fprintf(Out, "Cli Check - End\n");
	// The loop left the result of the last sample here, so the flag is set again for the
	// self-check command itself.
	Realized = 1;
}

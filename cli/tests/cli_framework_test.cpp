// The command framework on small trees: matching and the built-ins, the help listings, the
// self-check, and Tab completion with its blanks, lists and "<Enter>".

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_command_id.h"
#include "cli/cli_items.h"
#include "cli/testing/script_terminal.h"
#include "common/testing/captured_output.h"

namespace {

using Strings = std::vector<std::string>;

// Tests put commands into Tree with Keyword and Command, then drive them with Tab or Run. Both
// lend Cli a capture of their own for one step, so Out holds only what is printed outside them.
class Cli_Framework : public ::testing::Test {
protected:
	Captured_t Out;
	Script_Terminal_t Terminal;
	Cli_t Cli{&Terminal, Out.File};
	Cli_Command_Tree_t Tree;

	Cli_Command_Item_Abstract_t *Keyword(const char *word)
	{
		return Tree.Item_Add(new Cli_Command_Item_Keyword_t(word));
	}
	// Returns the command so that a test can set its Help afterwards or add it again. The items
	// must already be in the tree's pool, which Keyword or Item_Add sees to.
	Cli_Command_Abstract_t *Command(int id, std::vector<Cli_Command_Item_Abstract_t *> items)
	{
		auto *command = new Cli_Command_Abstract_t;
		command->ID = id;
		for (auto *item : items)
			command->Item_Add(item);
		Tree.Command_Add(command);
		return command;
	}
	// Tab on the line: the line afterwards and everything printed.
	std::pair<std::string, std::string> Tab(const std::string &text)
	{
		// The buffer is zeroed so that the copied text is terminated; the text must be shorter
		// than Cli_Line_Size. Line_Complete changes both the buffer and the length in place.
		char line[Cli_Line_Size] = {};
		std::memcpy(line, text.data(), text.size());
		int length = static_cast<int>(text.size());
		Captured_t out;
		Cli.Out = out.File;
		Cli.Line_Complete(line, &length, Tree);
		// The output goes back to the fixture's file before the local capture ends, or Cli would
		// keep a pointer to a closed file.
		Cli.Out = Out.File;
		EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(line));
		return {std::string(line, static_cast<std::size_t>(length)), out.Text()};
	}
	// With report off a line that does not match is refused silently; with check on a line is
	// matched but neither carried out nor stored in the history.
	std::string Run(const std::string &line, bool report = true, bool check = false)
	{
		Captured_t out;
		Cli.Out = out.File;
		Cli.Execute(line.c_str(), static_cast<int>(line.size()), Tree, report, check);
		Cli.Out = Out.File;
		return out.Text();
	}
};

TEST_F(Cli_Framework, Words_Split_At_Blanks_Only)
{
	Strings words;
	const char line[] = "  a,b  c- ";
	Cli_t::Words_Split(line, static_cast<int>(std::strlen(line)), words);
	EXPECT_EQ(words, (Strings{"a,b", "c-"}));
	// The length decides, not the terminator: three characters hold two blanks and "a". The words
	// of the first call are replaced, not added to.
	Cli_t::Words_Split(line, 3, words);
	EXPECT_EQ(words, Strings{"a"});
}

TEST_F(Cli_Framework, Commands_Mark_Apply_From_Their_Words_And_Trees_Keep_Objects_Once)
{
	Cli_Command_Abstract_t *vtu = Command(1, {Keyword("vtu_add")});
	EXPECT_EQ(vtu->Apply_Needed, 1);
	EXPECT_EQ(Command(2, {Keyword("get")})->Apply_Needed, 0);
	// Adding a command the tree already holds changes nothing, so the count stays at two.
	Tree.Command_Add(vtu);
	EXPECT_EQ(Tree.Commands.size(), 2u);
	auto *item = Tree.Item_Add(new Cli_Command_Item_Keyword_t("x"));
	EXPECT_EQ(Tree.Item_Add(item), item);
	EXPECT_EQ(Tree.Item_Pool.size(), 3u);
}

TEST_F(Cli_Framework, Builtin_Tree_Runs_Help_Listings_And_Refuses_Unknown_Lines)
{
	Cli.Tree_Build(Tree, 0);
	ASSERT_EQ(Tree.Commands.size(), 7u);
	// The seven commands have eleven words in all but only eight different ones, as "help",
	// "debug" and "cli" are shared between commands.
	EXPECT_EQ(Tree.Item_Pool.size(), 8u);
	EXPECT_EQ(Run("help full"), "\nhelp\nhelp full\nmenu\nexit\nquit\ndebug cli\ndebug cli verbose\n");
	EXPECT_EQ(Cli.Realized, 1);
	EXPECT_EQ(Run("exit now"), "\n\n\"exit now\" - Not Valid (Failed)\n");
	EXPECT_EQ(Run("exit now", false), "");
	EXPECT_EQ(Run("exit now", true, true), "");
	EXPECT_EQ(Run("   "), "");
	EXPECT_EQ(Run("help", true, true), "");
	// Check mode stores nothing but keeps the index at the end.
	EXPECT_EQ(Cli.History, (Strings{"help full", "exit now"}));
	EXPECT_EQ(Cli.History_Index, 2u);
	Run("quit force");
	EXPECT_EQ(Cli.Quit, 0); // not a built-in command of the tree
}

TEST_F(Cli_Framework, Self_Check_Runs_Every_Sample_In_Check_Mode)
{
	Cli.Tree_Build(Tree, 0);
	// An ID of 0 makes the self-check fail a command even though its line matches.
	Command(0, {Keyword("orphan")});
	auto *exit_force = Command(ZEM_Cli_Command_ID_exit_force, {Keyword("exit"), Keyword("force")});
	(void)exit_force;
	const std::string text = Run("debug cli verbose");
	// The total is the seven built-in commands plus the two added here. The two failures are
	// "menu", which nothing carries out, and "orphan" with its ID of 0, which is also counted on
	// its own.
	EXPECT_EQ(text, "\nCli Check - Begin\nTotal: 9 commands\n"
			"cmd[0]: \"help\" - Ok\n"
			"cmd[1]: \"help full\" - Ok\n"
			"cmd[2]: \"menu\" - Not Realized\n"
			"cmd[3]: \"exit\" - Ok\n"
			"cmd[4]: \"quit\" - Ok\n"
			"cmd[5]: \"debug cli\" - Ok\n"
			"cmd[6]: \"debug cli verbose\" - Ok\n"
			"cmd[7]: \"orphan\" - ID=0 - Failed\n"
			"cmd[8]: \"exit force\" - Ok\n"
			"Checked: 9 Passed: 7 Failed: 2 ID_Failed(ID=0): 1\n"
			"Cli Check - End\n");
	// The samples included "exit", "quit" and "exit force", so these show that check mode did not
	// carry them out.
	EXPECT_EQ(Cli.Quit, 0);
	EXPECT_EQ(Cli.Logout, 0);
}

TEST_F(Cli_Framework, Help_Aligns_After_The_Longest_First_Word)
{
	Command(10, {Keyword("config"), Keyword("get")})->Help = "device config";
	// The short help lists each first word once, with the help of the first command that has it,
	// so this text does not appear. A command without items is left out of both listings.
	Command(11, {Keyword("config")})->Help = "not shown";
	Command(12, {Keyword("x")});
	Command(13, {})->Help = "no items";
	// Tree_Build was not called, so the tree lacks the built-in commands and even "help full" is
	// refused. The listings are therefore printed by direct calls below.
	EXPECT_EQ(Run("help full", true), "\n\n\"help full\" - Not Valid (Failed)\n");
	Cli.Help_Print(Tree, false);
	Cli.Help_Full_Print(Tree, false);
	EXPECT_EQ(Out.Text(), "\nconfig - device config\nx\n\nconfig get\nconfig\nx\n\n");
}

struct Tab_Case_t {
	std::string Line;
	std::string After;
	std::string Output;
};

TEST_F(Cli_Framework, Tab_Completes_The_Builtins)
{
	Cli.Tree_Build(Tree, 0);
	// "debug" grows by two steps because both of its commands go on with "cli", then stops where
	// "verbose" and Enter are both possible. A blank is added only where another word may follow:
	// "help " gets one, "debug cli verbose" does not. A line that already ends in a whole word is
	// followed by the list of what may come next.
	const std::vector<Tab_Case_t> cases = {
		{"", "", "\n help menu exit quit debug\n>"},
		{"hel", "help ", "\r>help "},
		{"debug cli", "debug cli ", "\n verbose <Enter>\n>debug cli "},
		{"debug", "debug cli ", "\r>debug cli "},
		{"debug cli verb", "debug cli verbose", "\r>debug cli verbose"},
		{"zzz", "zzz", "<Error>\n>zzz"},
		{"help", "help ", "\n full <Enter>\n>help "},
	};
	for (const Tab_Case_t &c : cases) {
		SCOPED_TRACE(c.Line);
		const auto [after, output] = Tab(c.Line);
		EXPECT_EQ(after, c.After);
		EXPECT_EQ(output, c.Output);
	}
}

TEST_F(Cli_Framework, Tab_Walks_Keyword_Lists_And_Offers_Enter)
{
	auto *list = new Cli_Command_Item_Keyword_List_t;
	for (const char *w : {"alpha", "beta", "gamma"})
		list->Word_Add(w);
	auto *choice = new Cli_Command_Item_Keyword_Limited_t;
	for (const char *w : {"master", "slave"})
		choice->Word_Add(w);
	auto *channels = new Cli_Command_Item_Int_List_t(1, 8);
	Command(20, {Keyword("show"), Tree.Item_Add(list)});
	Command(21, {Keyword("mode"), Tree.Item_Add(channels), Tree.Item_Add(choice)});
	// Inside a keyword list the words already used are no longer offered: after "alpha," only
	// "beta" and "gamma" remain, and after all three only Enter. Enter is offered after a comma
	// because a trailing comma is accepted. A blank after the comma ends the list. "mode 9" lies
	// outside 1 to 8, so it is an error and the line stays as typed.
	const std::vector<Tab_Case_t> cases = {
		{"show", "show ", "\n alpha beta gamma\n>show "},
		{"show al", "show alpha", "\r>show alpha"},
		{"show alpha", "show alpha", "\n , <Enter>\n>show alpha"},
		{"show alpha,", "show alpha,", "\n beta gamma <Enter>\n>show alpha,"},
		{"show alpha,g", "show alpha,gamma", "\r>show alpha,gamma"},
		{"show alpha,beta,gamma", "show alpha,beta,gamma", "\n<Enter>\n>show alpha,beta,gamma"},
		{"show alpha, ", "show alpha, ", "\n<Enter>\n>show alpha, "},
		{"mode", "mode ", "\n <1-8>\n>mode "},
		{"mode 1-3", "mode 1-3 ", "\n master slave\n>mode 1-3 "},
		{"mode 1-3 ma", "mode 1-3 master", "\r>mode 1-3 master"},
		{"mode 9", "mode 9", "<Error>\n>mode 9"},
	};
	for (const Tab_Case_t &c : cases) {
		SCOPED_TRACE(c.Line);
		const auto [after, output] = Tab(c.Line);
		EXPECT_EQ(after, c.After);
		EXPECT_EQ(output, c.Output);
	}
}

TEST_F(Cli_Framework, Tab_Refuses_A_Completion_Past_The_Line_Room)
{
	const std::string word(990, 'w');
	Command(30, {Keyword("go"), Keyword(word.c_str())});
	// Four characters and Cli_Line_Max - 5 blanks leave room for a single character, while the
	// completion needs 990. The line must come back unchanged and is only printed again.
	const std::string line = "go  " + std::string(Cli_Line_Max - 5, ' ');
	const auto [after, output] = Tab(line);
	EXPECT_EQ(after, line);
	EXPECT_EQ(output, "\r>" + line);
}

} // namespace

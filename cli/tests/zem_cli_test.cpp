// The device console: identifiers and levels, the command tree per level, matching of the
// device lines, and Execute's dispatch, fallback, reports and apply follow-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_items.h"
#include "cli/testing/script_terminal.h"
#include "cli/zem_cli.h"
#include "common/testing/captured_output.h"

namespace {

using Strings = std::vector<std::string>;

// Records which handler got which id; realizes the ids in Realize.
class Spy_Cli_t : public ZEM_Cli_t {
public:
	using ZEM_Cli_t::ZEM_Cli_t;
	// Ids whose handler reports the line as carried out. An id that is absent gets 0 from its
	// handler, which sends Execute on to the built-ins.
	std::set<int> Realize;
	std::vector<std::pair<std::string, int>> Calls;
	int Pending_Asked = 0;
	bool Pending = false;
	int Applied = 0;

	// Ignores the check flag, so a line run in check mode leaves a call behind too. This is the
	// common body of the overrides below; statistics, debug and help have no override and keep the
	// base class's 0 without leaving a record.
	int Note(const char *group, const Cli_Command_Abstract_t &c, bool)
	{
		Calls.emplace_back(group, c.ID);
		return Realize.count(c.ID) ? 1 : 0;
	}
	int Execute_Config(const Cli_Command_Abstract_t &c, bool k) override { return Note("config", c, k); }
	int Execute_Status(const Cli_Command_Abstract_t &c, bool k) override { return Note("status", c, k); }
	int Execute_Switch(const Cli_Command_Abstract_t &c, bool k) override { return Note("switch", c, k); }
	int Execute_LSwitch(const Cli_Command_Abstract_t &c, bool k) override { return Note("lswitch", c, k); }
	int Execute_Syslog(const Cli_Command_Abstract_t &c, bool k) override { return Note("syslog", c, k); }
	int Execute_Users(const Cli_Command_Abstract_t &c, bool k) override { return Note("users", c, k); }
	int Execute_Monitor(const Cli_Command_Abstract_t &c, bool k) override { return Note("monitor", c, k); }
	int Execute_Device(const Cli_Command_Abstract_t &c, bool k) override { return Note("device", c, k); }
	int Execute_Software(const Cli_Command_Abstract_t &c, bool k) override { return Note("software", c, k); }
	int Execute_Menu(const Cli_Command_Abstract_t &c, bool k) override { return Note("menu", c, k); }
	int Execute_Time(const Cli_Command_Abstract_t &c, bool k) override { return Note("time", c, k); }
	int Execute_Route(const Cli_Command_Abstract_t &c, bool k) override { return Note("route", c, k); }
	int Execute_Reload(const Cli_Command_Abstract_t &c, bool k) override { return Note("reload", c, k); }
	int Execute_Changes(const Cli_Command_Abstract_t &c, bool k) override { return Note("changes", c, k); }
	int Execute_Other(const Cli_Command_Abstract_t &c, bool k) override { return Note("other", c, k); }
	bool Changes_Pending() override
	{
		Pending_Asked++;
		return Pending;
	}
	void Changes_Apply() override { Applied++; }
};

class ZEM_Cli : public ::testing::Test {
protected:
	Captured_t Out;
	Script_Terminal_t Terminal;
	Spy_Cli_t Cli{&Terminal, Out.File};

	// Executes one line and returns only what that line printed, by pointing Cli.Out at a capture
	// of its own.
	std::string Run(Cli_Command_Tree_t &tree, const std::string &line, bool check = false)
	{
		Captured_t out;
		Cli.Out = out.File;
		Cli.Execute(line.c_str(), static_cast<int>(line.size()), tree, true, check);
		// Back to the fixture's file before the local capture goes away, or Cli would keep a
		// pointer to it.
		Cli.Out = Out.File;
		return out.Text();
	}
	// The id of the command a line reaches; 0 for none.
	static int Reached(Cli_Command_Tree_t &tree, const std::string &line)
	{
		// Only static functions split and match the words, so no handler runs, and the values of
		// the last match stay in the tree's items.
		Strings words;
		Cli_t::Words_Split(line.c_str(), static_cast<int>(line.size()), words);
		const Cli_Command_Abstract_t *command = Cli_t::Command_Find(tree, words);
		return command ? command->ID : 0;
	}
};

TEST(ZEM_Cli_Command_ID, Names_Convert_Both_Ways_And_Levels_Follow_The_Table)
{
	// Two ids close the range: 294 is LAST and 295 UNDEFINED. Numbers outside it, such as -1 and
	// 296, are given the name UNDEFINED.
	EXPECT_STREQ(ZEM_Cli_Command_ID_Name(13), "ZEM_Cli_Command_ID_config_set_device_ip");
	EXPECT_STREQ(ZEM_Cli_Command_ID_Short_Name(296), "UNDEFINED");
	EXPECT_STREQ(ZEM_Cli_Command_ID_Name(-1), "ZEM_Cli_Command_ID_UNDEFINED");
	EXPECT_STREQ(ZEM_Cli_Command_ID_Short_Name(95), "config_get_snmp_trap_inform_");
	EXPECT_EQ(ZEM_Cli_Command_ID_From_Name("config_set_device_ip"), 13);
	EXPECT_EQ(ZEM_Cli_Command_ID_From_Name("LAST"), 294);
	EXPECT_EQ(ZEM_Cli_Command_ID_From_Name("UNDEFINED"), 295);
	EXPECT_EQ(ZEM_Cli_Command_ID_From_Name(""), 295);
	EXPECT_EQ(ZEM_Cli_Command_ID_From_Name(nullptr), 295);
	EXPECT_EQ(ZEM_Cli_Command_ID_From_Name("Config_Get"), 295);
	// Also proves that the short names differ, since two ids with one name could not both come
	// back.
	for (int v = 0; v < 296; v++)
		EXPECT_EQ(ZEM_Cli_Command_ID_From_Name(ZEM_Cli_Command_ID_Short_Name(v)), v);
	// The samples include neighbours between which the level changes, such as 11 with 1000 and 12
	// with 100. Id 9, debug cli verbose, has no level, and debug is found only in the root tree
	// below.
	const struct {
		int Value;
		const char *Level;
	} levels[] = {{0, ""},      {1, "1000"}, {7, "1000"},  {8, ""},      {9, ""},      {11, "1000"},
		      {12, "100"},  {89, "100"}, {143, "100"}, {144, "1000"}, {249, ""},   {266, ""},
		      {269, "100"}, {287, "1000"}, {293, "1000"}, {294, ""},   {295, ""},    {400, ""}};
	for (const auto &l : levels)
		EXPECT_STREQ(ZEM_Cli_Command_ID_Level(l.Value), l.Level) << l.Value;
}

TEST_F(ZEM_Cli, Tree_Per_Level_Holds_The_Commands_It_Allows)
{
	// A larger number means fewer rights, so the counts fall from 282 to 114. First_Words lists
	// each first word where it appears first, which checks the order of the commands as well; exit
	// and quit stand before info because their force forms come earlier in the table.
	const struct {
		int Level;
		std::size_t Commands;
		Strings First_Words;
	} cases[] = {
		{0, 282, {"config", "status", "switch", "lswitch", "syslog", "users", "monitor", "device", "software",
			  "menu", "time", "route", "reload", "changes", "exit", "quit", "info", "help", "debug"}},
		{100, 276, {"config", "status", "switch", "lswitch", "syslog", "users", "monitor", "device", "software",
			    "menu", "time", "route", "reload", "changes", "exit", "quit", "info", "help"}},
		{1000, 114, {"config", "status", "switch", "lswitch", "syslog", "users", "monitor", "software", "menu",
			     "time", "exit", "quit", "info", "help"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Level);
		ZEM_Cli_Command_Tree_t tree(c.Level);
		Cli.Tree_Build(tree, 0);
		EXPECT_EQ(tree.Commands.size(), c.Commands);
		Strings first;
		for (const auto *command : tree.Commands)
			if (std::find(first.begin(), first.end(), command->Items[0]->Text()) == first.end())
				first.push_back(command->Items[0]->Text());
		EXPECT_EQ(first, c.First_Words);
	}
	ZEM_Cli_Command_Tree_t user(1000);
	Cli.Tree_Build(user, 0);
	EXPECT_EQ(Reached(user, "status get sfp"), 0);
	EXPECT_EQ(Reached(user, "status get"), 132);
	EXPECT_EQ(Reached(user, "config save"), 0);
	// The same pointer is offered twice and counted once, 114 + 1 = 115. The id has to be one that
	// level 1000 admits; for another the first call would delete the object that the second one
	// reads.
	auto *twice = new Cli_Command_Abstract_t;
	twice->ID = ZEM_Cli_Command_ID_config_get;
	user.Command_Add(twice);
	user.Command_Add(twice);
	EXPECT_EQ(user.Commands.size(), 115u);
}

TEST_F(ZEM_Cli, Root_Tree_Marks_129_Commands_For_Apply_And_Shares_Its_Items)
{
	ZEM_Cli_Command_Tree_t tree(0);
	Cli.Tree_Build(tree, 0);
	std::vector<int> apply;
	for (const auto *c : tree.Commands)
		if (c->Apply_Needed)
			apply.push_back(c->ID);
	EXPECT_EQ(apply.size(), 129u);
	// These need an apply, among them 184, an lswitch vtu command, and 282, changes apply force,
	// whose flag comes from the row and not from the words.
	for (int id : {56, 130, 147, 148, 184, 185, 186, 249, 250, 251, 282})
		EXPECT_NE(std::find(apply.begin(), apply.end(), id), apply.end()) << id;
	// Here 269, time set, and 289, mirroring set, are held back by a 0 in their rows; a reading
	// command such as 11 needs no apply by its words.
	for (int id : {10, 11, 12, 269, 279, 280, 281, 289, 290, 1, 5})
		EXPECT_EQ(std::find(apply.begin(), apply.end(), id), apply.end()) << id;

	// A set of pointers: 46 commands use this parameter, and a size of 1 shows that all refer to
	// the same object.
	std::set<Cli_Command_Item_Abstract_t *> enable_disable;
	int enable_disable_commands = 0;
	for (const auto *c : tree.Commands)
		for (auto *item : c->Items)
			if (item->Syntax_Text() == "<enable|disable>") {
				enable_disable.insert(item);
				enable_disable_commands++;
			}
	EXPECT_EQ(enable_disable.size(), 1u);
	EXPECT_EQ(enable_disable_commands, 46);

	// Mirroring's two port numbers are two items; "port" is one keyword used twice.
	const auto mirroring = std::find_if(tree.Commands.begin(), tree.Commands.end(),
					    [](auto *c) { return c->ID == ZEM_Cli_Command_ID_switch_mirroring_set; });
	ASSERT_NE(mirroring, tree.Commands.end());
	const auto &items = (*mirroring)->Items;
	ASSERT_EQ(items.size(), 9u);
	EXPECT_NE(items[5], items[8]);
	EXPECT_EQ(items[4], items[7]);
	// With one shared item the second match would leave "2" in both places.
	ASSERT_TRUE(items[5]->Match("1") && items[8]->Match("2"));
	EXPECT_EQ(items[5]->Value, "1");
}

TEST_F(ZEM_Cli, Full_Help_At_Root_Lists_The_Whole_Command_Set)
{
	ZEM_Cli_Command_Tree_t tree(0);
	Cli.Tree_Build(tree, 0);
	Cli.Help_Full_Print(tree, false);
	std::ifstream golden(ZEM_TEST_DATA "/help_full_root.txt", std::ios::binary);
	const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(expected.empty());
	EXPECT_EQ(Out.Text(), expected);
}

TEST_F(ZEM_Cli, Device_Lines_Reach_Their_Commands)
{
	ZEM_Cli_Command_Tree_t tree(0);
	Cli.Tree_Build(tree, 0);
	// 0 means that no command matches: 13 is above the time zone limit of 12, and 9 is above the 8
	// channels. Where two rows fit, the earlier one wins: "description empty" reaches 286 and
	// another description 285. Both forms of time set share 269.
	const struct {
		const char *Line;
		int ID;
	} cases[] = {
		{"config set ntp remote_server empty", 52},
		{"config set ntp remote_server pool.ntp.org", 52},
		{"config set channel 1-3 description empty", 286},
		{"config set channel 2 description uplink", 285},
		{"time set 12:30", 269},
		{"time set 2024-01-02 12:30:00", 269},
		{"config set ntp time_zone -12", 54},
		{"config set ntp time_zone 12", 54},
		{"config set ntp time_zone 13", 0},
		{"config set channel 8 enable", 22},
		{"config set channel 9 enable", 0},
		{"config set channel 1,2 loopback local,remote disable", 33},
		{"switch config set port 0-4 trunk port_vid 100 egress_mode tagged allowed_vlans 1-4095", 150},
		{"switch config set port 0-4 trunk port_vid 100 egress_mode tagged allowed_vlans all", 151},
		{"config set device ip 010.0.0.1", 13},
		{"config set device ip 10.0.0.1 mask 255.0.0.0", 15},
		{"lswitch config vtu replace", 184},
		{"exit force", 5},
		{"debug cli verbose", 9},
		{"config set ntp force_update_time 24", 55},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Reached(tree, c.Line), c.ID) << c.Line;

	// Matched again because the items keep the values of the last line that used them, and later
	// cases have matched other values since.
	ASSERT_EQ(Reached(tree, "switch config set port 0-4 trunk port_vid 100 egress_mode tagged allowed_vlans 1-4095"), 150);
	for (const auto *c : tree.Commands)
		if (c->ID == 150) {
			EXPECT_EQ(c->Items.size(), 12u);
			EXPECT_EQ(c->Items[11]->List_Values.size(), 4095u);
			EXPECT_EQ(c->Items[4]->List_Values, (Strings{"0", "1", "2", "3", "4"}));
		}

	// Takes effect because a new tree is built afterwards; the older tree keeps its eight
	// channels.
	Cli.Channels_Max = 1;
	ZEM_Cli_Command_Tree_t one(0);
	Cli.Tree_Build(one, 0);
	Captured_t full;
	Cli.Out = full.File;
	Cli.Help_Full_Print(one, false);
	Cli.Out = Out.File;
	EXPECT_NE(full.Text().find("\nconfig set channel 1 <enable|disable>\n") , std::string::npos);
	EXPECT_EQ(Reached(one, "config set channel 2 enable"), 0);
}

TEST_F(ZEM_Cli, Execute_Dispatches_By_First_Word_And_Falls_Back_To_The_Builtins)
{
	ZEM_Cli_Command_Tree_t tree(0);
	Cli.Tree_Build(tree, 0);
	// Only config get (11) and status (131) count as carried out. Of the other lines, info get
	// matches but nobody takes it, while the incomplete address matches no command.
	Cli.Realize = {11, 131};
	EXPECT_EQ(Run(tree, "config get"), "");
	EXPECT_EQ(Run(tree, "status"), "");
	EXPECT_EQ(Run(tree, "info get"), "\n\n\"info get\" - Not Realized\n");
	EXPECT_EQ(Run(tree, "config set device ip 1.2.3"), "\n\n\"config set device ip 1.2.3\" - Not Valid (Failed)\n");
	EXPECT_EQ(Run(tree, "info get", true), "");
	EXPECT_EQ(Run(tree, "   "), "");
	// info get is there twice, the second time from check mode. The invalid line and the blank one
	// reached no handler.
	EXPECT_EQ(Cli.Calls, (std::vector<std::pair<std::string, int>>{
				     {"config", 11}, {"status", 131}, {"other", 293}, {"other", 293}}));

	// help and debug reach the built-ins through their groups' empty slots.
	EXPECT_EQ(Run(tree, "help full").substr(0, 8), "\nconfig\n");
	EXPECT_EQ(Cli.Realized, 1);
	Cli.Calls.clear();
	EXPECT_NE(Run(tree, "exit force"), "\n\n\"exit force\" - Not Realized\n");
	EXPECT_EQ(Cli.Calls, (std::vector<std::pair<std::string, int>>{{"other", 5}}));
	EXPECT_EQ(Cli.Quit, 1);
	EXPECT_EQ(Cli.Logout, 1);
	Cli.Quit = Cli.Logout = 0;
	Cli.Calls.clear();
	// menu is in the tree, yet neither its handler nor the built-ins carry it out here.
	EXPECT_EQ(Run(tree, "menu"), "\n\n\"menu\" - Not Realized\n");
	EXPECT_EQ(Cli.Calls, (std::vector<std::pair<std::string, int>>{{"menu", 3}}));
	// Failed lines are kept as well. The check run and the blank line are not, so info get appears
	// once.
	EXPECT_EQ(Cli.History, (Strings{"config get", "status", "info get", "config set device ip 1.2.3", "help full",
					"exit force", "menu"}));
}

TEST_F(ZEM_Cli, Apply_Follow_Up_Runs_After_Performed_Changing_Commands)
{
	ZEM_Cli_Command_Tree_t tree(0);
	Cli.Tree_Build(tree, 0);
	// 18 is config set device dscp, 11 config get, 282 changes apply force and 289 mirroring set.
	Cli.Realize = {18, 11, 282, 289};
	const std::string dscp = "config set device dscp 10";

	Cli.Pending = true;
	EXPECT_EQ(Run(tree, dscp), "\n\n");
	EXPECT_EQ(Cli.Applied, 1);
	Cli.Pending = false;
	EXPECT_EQ(Run(tree, dscp), "\n\nConfig: [No Changes]\n");
	EXPECT_EQ(Run(tree, "config get"), "");
	EXPECT_EQ(Run(tree, "switch mirroring set destination port 1 source port 2"), "");
	// The two dscp lines asked; config get and mirroring set stopped at their Apply_Needed of 0.
	EXPECT_EQ(Cli.Pending_Asked, 2);

	// Auto off: nothing until a forced apply, which is one-shot.
	Cli.Apply_Auto = 0;
	Cli.Pending = true;
	EXPECT_EQ(Run(tree, dscp), "");
	Cli.Apply_Force = 1; // what the handler of "changes apply force" does
	EXPECT_EQ(Run(tree, "changes apply force"), "\n\n");
	EXPECT_EQ(Cli.Applied, 2);
	EXPECT_EQ(Cli.Apply_Force, 0);
	EXPECT_EQ(Run(tree, dscp), "");

	// Check mode asks and clears the force, prints and applies nothing.
	Cli.Apply_Force = 1;
	EXPECT_EQ(Run(tree, dscp, true), "");
	EXPECT_EQ(Cli.Apply_Force, 0);
	// Two from before, one from the forced apply and one from this check run. The two dscp lines
	// with auto off did not ask.
	EXPECT_EQ(Cli.Pending_Asked, 4);
	EXPECT_EQ(Cli.Applied, 2);
}

TEST_F(ZEM_Cli, Self_Check_At_Root_Passes_Every_Command_When_All_Are_Realized)
{
	ZEM_Cli_Command_Tree_t tree(0);
	Cli.Tree_Build(tree, 0);
	for (int id = 1; id < ZEM_Cli_Command_ID_LAST; id++)
		Cli.Realize.insert(id);
	// Changes are waiting, so only check mode keeps Applied at 0 below.
	Cli.Pending = true;
	const std::string text = Run(tree, "debug cli");
	EXPECT_NE(text.find("Total: 282 commands\nChecked: 282 Passed: 282 Failed: 0\n"), std::string::npos) << text;
	EXPECT_EQ(Cli.Applied, 0);
	EXPECT_EQ(Cli.Quit, 0);

	Cli.Realize.clear();
	const std::string none = Run(tree, "debug cli");
	// Only the built-ins other than menu act in check mode.
	EXPECT_NE(none.find("Checked: 282 Passed: 8 Failed: 274\n"), std::string::npos) << none;
}

TEST(ZEM_Cli_Session, Session_Shows_User_And_Host_And_Hands_Out_The_Logout)
{
	Captured_t out;
	// The y answers the question as a single key, without Enter.
	Script_Terminal_t terminal("exit\ny");
	ZEM_Cli_t cli(&terminal, out.File);
	uint8_t logout = 0;
	cli.Run_Session("gw1", "admin", ZEM_Cli_Access_Level_admin, true, 0, &logout);
	EXPECT_EQ(logout, 1);
	EXPECT_EQ(out.Text(), "\n<<Brisa ZEM Console>>\n"
			      "<<Press Tab(Quick Help) or type: \"help\", \"help full\", \"menu\"(for menu interface)>>\n"
			      "\n[admin@gw1]>exit\nExit(with Logout)?(y/n):\n\n<<Brisa ZEM Console: Exit>>\n\n");

	Captured_t out2;
	Script_Terminal_t keys("debug cli\n");
	ZEM_Cli_t user(&keys, out2.File);
	// logout still holds 1 from the first session and has to be overwritten with 0. For a user
	// debug cli is not in the tree and so is reported as not valid. The session ends when the
	// script has no more keys.
	user.Run_Session("", "bob", ZEM_Cli_Access_Level_user, true, 1, &logout);
	EXPECT_EQ(logout, 0);
	EXPECT_NE(out2.Text().find("\n[bob]>debug cli\n\n\"debug cli\" - Not Valid (Failed)\n"), std::string::npos);
}

} // namespace

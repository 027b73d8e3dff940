// Cost of the VLAN list item: a whole-range match, and Tab on a line that ends in one.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_items.h"
#include "cli/zem_cli.h"

namespace {

// Tab on the text, over and over.
void Tab_Loop(benchmark::State &state, Cli_t &cli, Cli_Command_Tree_t &tree, const std::string &text)
{
	// Each round starts from a zeroed buffer and a fresh copy, because Line_Complete gets the line
	// and its length for writing and may leave both changed. The text has to be shorter than
	// Cli_Line_Size so that a zero byte still follows it.
	for (auto _ : state) {
		char line[Cli_Line_Size] = {};
		std::memcpy(line, text.data(), text.size());
		int length = static_cast<int>(text.size());
		cli.Line_Complete(line, &length, tree);
		benchmark::DoNotOptimize(length);
	}
}

void BM_Int_List_Match_Whole_Range(benchmark::State &state)
{
	// Built once outside the timed loop, so that only Match is measured.
	Cli_Command_Item_Int_List_t item(1, 4095);
	const std::string word = "1-4095";
	for (auto _ : state)
		benchmark::DoNotOptimize(item.Match(word));
}
BENCHMARK(BM_Int_List_Match_Whole_Range);

void BM_Tab_After_Vlan_List(benchmark::State &state)
{
	// Completion prints to the null device, so that the speed of a terminal does not enter the
	// result.
	std::FILE *null = std::fopen("/dev/null", "w");
	Cli_t cli(nullptr, null);
	Cli_Command_Tree_t tree;
	auto *command = new Cli_Command_Abstract_t;
	for (const char *w : {"switch", "config", "set", "allowed_vlans"})
		command->Item_Add(tree.Item_Add(new Cli_Command_Item_Keyword_t(w)));
	// The list item comes last, so Tab is pressed on a line that ends inside it.
	command->Item_Add(tree.Item_Add(new Cli_Command_Item_Int_List_t(1, 4095)));
	tree.Command_Add(command);
	cli.Tree_Build(tree, 0);
	Tab_Loop(state, cli, tree, "switch config set allowed_vlans 1-4095");
	// The destructor of cli still runs after this, but it prints nothing.
	std::fclose(null);
}
BENCHMARK(BM_Tab_After_Vlan_List);

void BM_Tab_On_Trunk_Line_Of_The_Root_Tree(benchmark::State &state)
{
	std::FILE *null = std::fopen("/dev/null", "w");
	ZEM_Cli_t cli(nullptr, null);
	// The root level is 0, the one with the most rights.
	ZEM_Cli_Command_Tree_t tree(ZEM_Cli_Access_Level_root);
	cli.Tree_Build(tree, 0);
	Tab_Loop(state, cli, tree, "switch config set port 0-4 trunk port_vid 100 egress_mode tagged allowed_vlans 1-4095");
	std::fclose(null);
}
BENCHMARK(BM_Tab_On_Trunk_Line_Of_The_Root_Tree);

} // namespace

BENCHMARK_MAIN();

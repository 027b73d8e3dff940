/*
 * Fills command trees and frees them: a command appends borrowed item pointers, while the tree
 * records each command and item pointer once, so its destructor deletes every object exactly once.
 */
#include "cli/cli_command_tree.h"

#include <algorithm>
#include <array>
#include <string_view>

void Cli_Command_Abstract_t::Item_Add(Cli_Command_Item_Abstract_t *item)
{
	static constexpr std::array<std::string_view, 5> Changing = {"set", "copy", "vtu_add", "vtu_replace",
								     "vtu_remove"};
	Items.push_back(item);
	const std::string text = item->Text();
	// The shown text decides, not the item's type, and nothing here clears the flag again.
	if (std::find(Changing.begin(), Changing.end(), text) != Changing.end())
		Apply_Needed = 1;
}

Cli_Command_Tree_t::~Cli_Command_Tree_t()
{
	for (Cli_Command_Abstract_t *command : Commands)
		delete command;
	for (Cli_Command_Item_Abstract_t *item : Item_Pool)
		delete item;
}

void Cli_Command_Tree_t::Command_Add(Cli_Command_Abstract_t *command)
{
	if (std::find(Commands.begin(), Commands.end(), command) == Commands.end())
		Commands.push_back(command);
}

Cli_Command_Item_Abstract_t *Cli_Command_Tree_t::Item_Add(Cli_Command_Item_Abstract_t *item)
{
	// Pointers are compared, so two keyword objects with the same word both stay.
	if (std::find(Item_Pool.begin(), Item_Pool.end(), item) == Item_Pool.end())
		Item_Pool.push_back(item);
	return item;
}

#pragma once
// The console command identifiers that the engine itself acts on.

#include <cstdint>

enum ZEM_Cli_Command_ID : int32_t {
	ZEM_Cli_Command_ID_NO = 0,
	ZEM_Cli_Command_ID_help = 1,
	ZEM_Cli_Command_ID_help_full = 2,
	ZEM_Cli_Command_ID_menu = 3,
	ZEM_Cli_Command_ID_exit = 4,
	ZEM_Cli_Command_ID_exit_force = 5,
	ZEM_Cli_Command_ID_quit = 6,
	ZEM_Cli_Command_ID_quit_force = 7,
	ZEM_Cli_Command_ID_debug_cli = 8,
	ZEM_Cli_Command_ID_debug_cli_verbose = 9,
};

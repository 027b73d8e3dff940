// libFuzzer harness: any keys typed at the device console, through the key decoder, the edit
// line, completion and the matching of lines and their typed items on the root command tree
// (scripts/fuzz builds and runs it). The group handlers are the framework's own, which carry
// nothing out, so that no line reaches the device.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cli/testing/script_terminal.h"
#include "cli/zem_cli.h"

namespace {

class Fuzz_Cli_t : public ZEM_Cli_t {
public:
	using ZEM_Cli_t::ZEM_Cli_t;
	using ZEM_Cli_t::Key_Loop;
};

struct Session_t {
	Session_t()
	{
		if (!Out)
			std::abort();
		Cli.Tree_Build(Tree, 0);
	}
	std::FILE *Out = std::fopen("/dev/null", "w");
	Script_Terminal_t Terminal;
	Fuzz_Cli_t Cli{&Terminal, Out};
	ZEM_Cli_Command_Tree_t Tree{0};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Session_t *session = new Session_t;
	Fuzz_Cli_t &cli = session->Cli;
	session->Terminal.Keys.assign(data, data + size);
	session->Terminal.At = 0;
	// A fresh line and history per input, as a new session has them.
	cli.Line_Clear();
	cli.Escape_State = Cli_Escape_Ground;
	cli.History.clear();
	cli.History_Index = 0;
	cli.Quit = 0;
	cli.Key_Loop(session->Tree, true);
	if (cli.Line_Length < 0 || cli.Line_Length > Cli_Line_Max || cli.Cursor < 0 || cli.Cursor > cli.Line_Length)
		std::abort(); // the edit line stays within its buffer, the cursor within the line
	return 0;
}

/*
 * Runs the agent's command line. Switches are gathered into flags first, then help or version is
 * printed, and only after that is a running agent probed with an acknowledge command. The answer
 * decides between sending it an exit, refusing a second start, reporting that nothing runs, or
 * becoming the daemon. Wrong switches return 1; all other ways out return 0, even when a stop or
 * start failed, so the printed text is what tells them apart.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "agent/tavik_agent.h"
#include "common/socket_cmd.h"
#include "common/zem_client.h"

namespace {

bool One_Of(std::string_view text, std::initializer_list<std::string_view> names)
{
	for (std::string_view name : names)
		if (text == name)
			return true;
	return false;
}

int Error(const std::string &text)
{
	std::printf("ERROR: %s\n", text.c_str());
	return 1;
}

// 1..32 in decimal, nothing else.
bool Channels_Parse(const char *text, int &channels)
{
	char *end = nullptr;
	const long value = std::strtol(text, &end, 10);
	// "12x" stops at the x, "0" and "33" fall outside the range, and a number too long for long
	// comes back as its limit and fails the range test too. On failure channels keeps its value.
	if (end == text || *end != '\0' || value < 1 || value > ZEM_CHANNELS_MAX)
		return false;
	channels = static_cast<int>(value);
	return true;
}

void Usage()
{
	static const char *const Lines[] = {
		"Program Tavik V%s\n",
		"use: tavik [switches]\n",
		"switches:\n",
		"-help - show this help;\n",
		"-version - show version;\n",
		"-daemon - run as daemon;\n",
		"-stop - daemon send exit;\n",
		"-channels <channels_num> - set number of channels;\n",
		"-message <message> - send test message\n",
	};
	// Each line serves as the format, with the version as an argument that only the first one
	// uses; a literal percent sign in a new line must be doubled.
	for (const char *line : Lines)
		std::printf(line, Tavik_Version);
}

} // namespace

// Runs with the default setup; the other overload lets a caller replace paths and pauses.
int Tavik_Main(int argc, char **argv) { return Tavik_Main(argc, argv, Tavik_Setup_t{}); }

int Tavik_Main(int argc, char **argv, const Tavik_Setup_t &setup)
{
	std::printf("SYSLOG Agent: sizeof(struct ZEM_Config_Struct_t)=%d\n",
		    static_cast<int>(sizeof(ZEM_Config_Struct_t)));
	std::printf("SYSLOG Agent: sizeof(struct ZEM_State_Struct_t)=%d\n",
		    static_cast<int>(sizeof(ZEM_State_Struct_t)));
	bool help = false, version = false, daemon = false, stop = false;
	int channels = ZEM_CHANNELS_MAX;
	for (int i = 1; i < argc; i++) {
		const std::string_view arg = argv[i];
		if (One_Of(arg, {"--help", "-help", "/help", "--h", "-h", "/h", "--?", "-?", "/?"})) {
			help = true;
		} else if (One_Of(arg, {"--version", "-version", "/version", "--v", "-v", "/v"})) {
			version = true;
		} else if (arg == "-daemon") {
			daemon = true;
		} else if (arg == "-stop") {
			stop = true;
		} else if (arg == "-channels") {
			if (i + 1 >= argc)
				return Error("switch -channels without argument - failed");
			++i;
			if (!Channels_Parse(argv[i], channels))
				return Error(std::string("switch -channels with wrong value ") + argv[i] +
					     " - failed");
		} else if (arg == "-message") {
			if (i + 1 >= argc)
				return Error("switch -message without argument - failed");
			// Acts at once, while switches are still being read: later ones are not looked at, and
			// an earlier -help has no effect.
			Syslog_Message_Send(argv[i + 1]);
			return 0;
		} else {
			return Error(std::string("switch ") + argv[i] + " - failed");
		}
	}
	// Checked after the whole line was read, so "-help -bogus" ends in the switch error, and help
	// wins over version.
	if (help) {
		Usage();
		return 0;
	}
	if (version) {
		std::printf("V%s\n", Tavik_Version);
		return 0;
	}

	// Asked before anything else is decided, because both -stop and -daemon depend on whether an
	// agent already answers.
	const bool running = Tavik_Command_Send(ZEM_SOCKET_CMD_ENUM_zem_ack);
	if (running && stop) {
		const bool sent = Tavik_Command_Send(ZEM_SOCKET_CMD_ENUM_zem_exit);
		std::printf("SYSLOG Agent: daemon send exit - %s\n", sent ? "Ok" : "Failed");
	} else if (running) {
		// Reached without -stop, whether or not -daemon was given.
		std::printf("SYSLOG Agent: program is already running as daemon: start - Failed\n");
	} else if (stop) {
		// Tested before -daemon, so both switches together start nothing.
		std::printf("SYSLOG Agent: program is not running: stop - Failed\n");
	} else if (daemon) {
		std::printf("SYSLOG Agent V%s: try run as daemon...\n", Tavik_Version);
		Tavik_Daemonize();
		const bool ok = Tavik_Daemon_Run(channels, setup);
		std::printf("SYSLOG Agent: daemon exit - %s\n", ok ? "Ok" : "Failed");
	}
	std::fflush(stdout);
	return 0;
}

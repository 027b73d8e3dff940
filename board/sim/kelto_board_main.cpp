// kelto_board: one simulated gateway board. Hosts the kernel module on the host
// kernel layer with the FPGA and framer models in wall-clock time, and serves
// what the board's programs reach: /dev/kelto, /dev/spidev_slave1.0, /proc/kelto,
// the registers behind /dev/mem (a socket of frames), and raw Ethernet on an interface.
//
//   kelto_board [options]             run until SIGINT or SIGTERM
//   kelto_board --control PATH --send "COMMAND"   ask a running one
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "board/sim/board_sim.h"
#include "board/sim/control_server.h"
#include "board/sim/device_server.h"
#include "board/sim/proc_fuse.h"
#include "board/sim/register_file.h"
#include "board/sim/spi_link.h"

namespace {

const char kUsage[] =
	"usage: kelto_board [--name N] [--module SO] [--interface IF] [--channels N]\n"
	"                   [--ppm X | --source-ppm X --sink-ppm X] [--no-prbs] [--loss F] [--seed S]\n"
	"                   [--wire-delay MS] [--peer PATH | --peer-listen PATH]\n"
	"                   [--device PATH] [--control PATH] [--proc DIR] [--spi PATH --spi-master PATH]\n"
	"                   [--mem SOCKET [--sfp1 A0:A2] [--sfp2 A0:A2]] [--log] [--switch-family CODE]\n"
	"       kelto_board --control PATH --send COMMAND\n";

// strtod has to use up the whole text: "12" and "1e3" pass, "12x" and an empty text do not.
bool Number(const char *text, double &value)
{
	char *end = nullptr;
	value = std::strtod(text, &end);
	return end != text && *end == '\0';
}

} // namespace

// Returns 2 for bad usage, 1 when a part cannot start or a sent command is not answered with "ok",
// and 0 otherwise.
int main(int argc, char **argv)
{
	Board_Options_t options;
#ifdef KELTO_MODULE_PATH
	options.Module_Path = KELTO_MODULE_PATH;
#endif
	std::string device, control, proc, spi, spi_master, mem, send;
	std::string sfp_pages[2];
	for (int i = 1; i < argc; i++) {
		const std::string a = argv[i];
		const bool has_value = i + 1 < argc;
		double v = 0;
		// Steps onto the value, so the loop's own i++ then reaches the next option. Numeric
		// options look at argv[i + 1] first and step once the number is accepted; "--channels 40"
		// therefore matches no branch and ends in the usage text.
		auto value = [&]() -> const char * { return argv[++i]; };
		if (a == "--no-prbs") {
			options.PRBS = false;
		} else if (a == "--log") {
			options.Echo_Log = true;
		} else if (!has_value) {
			std::fputs(kUsage, stderr);
			return 2;
		} else if (a == "--name") {
			options.Name = value();
		} else if (a == "--module") {
			options.Module_Path = value();
		} else if (a == "--interface") {
			options.Interface = value();
		} else if (a == "--channels" && Number(argv[i + 1], v) && v >= 1 && v <= 32) {
			options.Channels = static_cast<int>(v);
			i++;
		} else if (a == "--ppm" && Number(argv[i + 1], v)) {
			// Sets both clocks, so a later --source-ppm or --sink-ppm changes one of them, while
			// an earlier one is overwritten.
			options.Source_PPM = options.Sink_PPM = v;
			i++;
		} else if (a == "--source-ppm" && Number(argv[i + 1], v)) {
			options.Source_PPM = v;
			i++;
		} else if (a == "--sink-ppm" && Number(argv[i + 1], v)) {
			options.Sink_PPM = v;
			i++;
		} else if (a == "--loss" && Number(argv[i + 1], v) && v >= 0 && v <= 1) {
			options.Loss = v;
			i++;
		} else if (a == "--switch-family" && Number(argv[i + 1], v) && v >= 0 && v < 4096) {
			options.Switch_Family = static_cast<int>(v);
			i++;
		} else if (a == "--wire-delay" && Number(argv[i + 1], v) && v >= 0 && v <= 1000) {
			options.Wire_Delay_Ms = v;
			i++;
		} else if (a == "--peer" || a == "--peer-listen") {
			// Both options share one path, so the last one given decides the path and the role.
			options.Peer_Listen = a == "--peer-listen";
			options.Peer_Path = value();
		} else if (a == "--seed" && Number(argv[i + 1], v)) {
			options.Loss_Seed = static_cast<uint32_t>(v);
			i++;
		} else if (a == "--device") {
			device = value();
		} else if (a == "--control") {
			control = value();
		} else if (a == "--proc") {
			proc = value();
		} else if (a == "--spi") {
			spi = value();
		} else if (a == "--spi-master") {
			spi_master = value();
		} else if (a == "--mem") {
			mem = value();
		} else if (a == "--sfp1" || a == "--sfp2") {
			// The comparison is the index: --sfp1 fills element 0 and --sfp2 element 1.
			sfp_pages[a == "--sfp2"] = value();
		} else if (a == "--send") {
			send = value();
		} else {
			std::fputs(kUsage, stderr);
			return 2;
		}
	}
	// Sending a command needs no board, so this ends before signals, memory locking or sockets are
	// touched. An empty answer, which means failure, gives exit code 1.
	if (!send.empty()) {
		const std::string answer = Control_Send(control, send);
		std::fputs(answer.c_str(), stdout);
		return answer.rfind("ok", 0) == 0 ? 0 : 1;
	}
	// The two SPI paths are needed together; one without the other is refused.
	if (spi.empty() != spi_master.empty()) {
		std::fputs(kUsage, stderr);
		return 2;
	}

	// Signals are taken by the main thread only.
	sigset_t stop_signals;
	sigemptyset(&stop_signals);
	sigaddset(&stop_signals, SIGINT);
	sigaddset(&stop_signals, SIGTERM);
	sigaddset(&stop_signals, SIGHUP);
	// Blocked before the board and the servers start their threads, because a thread inherits the
	// mask of its creator; a signal then stays pending until sigtimedwait below takes it.
	pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
	std::signal(SIGPIPE, SIG_IGN);

	// The board's interrupt and tasklet path must not wait for a page: what is
	// mapped stays in memory (pages are locked as they are first touched).
	if (mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) != 0)
		std::fprintf(stderr, "kelto_board %s: memory not locked: %s\n", options.Name.c_str(),
			     std::strerror(errno));

	// Declared before the servers, which are built on a reference to it, so it is destroyed after
	// them.
	auto board = std::make_unique<Board_Sim_t>(options);
	if (!board->Start()) {
		std::fprintf(stderr, "kelto_board: %s\n", board->Error.c_str());
		return 1;
	}
	Device_Server_t device_server(*board);
	Control_Server_t control_server(*board);
	Register_File_t registers;
	// The board now points into registers, which is destroyed before it; board->Stop() below runs
	// while registers still exists.
	board->Watchdog_Kicks = &registers.Watchdog_Kicks;
	board->SFP_Command = [&registers](const std::vector<std::string> &words) {
		return SFP_Control_Command(registers, words);
	};
	Proc_Fuse_t proc_fuse(*board);
	Spi_Link_t spi_link;
	bool ok = true;
	// Cages count from 1 in commands and from 0 here. "a.bin:b.bin" is split at the first colon
	// into the A0 file "a.bin" and the A2 file "b.bin"; an option that was not given leaves its
	// cage untouched.
	for (int cage = 0; ok && cage < 2; cage++) {
		const std::string &pages = sfp_pages[cage];
		const size_t colon = pages.find(':');
		std::string error;
		if (!pages.empty() &&
		    (colon == std::string::npos ||
		     !registers.SFP_Set(cage + 1, "present", pages.substr(0, colon), pages.substr(colon + 1), error))) {
			std::fprintf(stderr, "kelto_board: --sfp%d %s: %s\n", cage + 1, pages.c_str(),
				     error.empty() ? "give A0:A2" : error.c_str());
			ok = false;
		}
	}
	// Each start runs only while ok holds. After a failure the later parts are skipped, yet all
	// the Stop calls below still run, so a Stop has to accept a part that was not started.
	if (ok && !device.empty() && !device_server.Start(device)) {
		std::fprintf(stderr, "kelto_board: cannot serve %s\n", device.c_str());
		ok = false;
	}
	if (ok && !control.empty() && !control_server.Start(control)) {
		std::fprintf(stderr, "kelto_board: cannot serve %s\n", control.c_str());
		ok = false;
	}
	if (ok && !spi.empty() && !spi_link.Start(spi, spi_master)) {
		std::fprintf(stderr, "kelto_board: cannot serve %s\n", spi.c_str());
		ok = false;
	}
	if (ok && !mem.empty() && !registers.Open(mem)) {
		std::fprintf(stderr, "kelto_board: cannot serve %s\n", mem.c_str());
		ok = false;
	}
	if (ok && !proc.empty() && !proc_fuse.Start(proc)) {
		std::fprintf(stderr, "kelto_board: cannot mount %s\n", proc.c_str());
		ok = false;
	}
	if (ok) {
		// Printed once every requested part is up, and flushed because stdout is buffered when it
		// goes to a pipe or file; a script can wait for this line.
		std::printf("kelto_board %s: ready\n", options.Name.c_str());
		std::fflush(stdout);
		const timespec tick{0, 100000000};
		for (;;) {
			// Returns the signal number, or -1 when the 100 ms tick runs out or the wait is
			// interrupted, in which case the loop waits again.
			const int s = sigtimedwait(&stop_signals, nullptr, &tick);
			if (s > 0)
				break;
		}
	}
	// The reverse of the start order. The board goes last because requests still being served,
	// such as the release of an open file, run on it.
	proc_fuse.Stop();
	registers.Stop();
	spi_link.Stop();
	control_server.Stop();
	device_server.Stop();
	board->Stop();
	if (ok) {
		std::printf("kelto_board %s: stopped\n", options.Name.c_str());
		std::fflush(stdout);
	}
	return ok ? 0 : 1;
}

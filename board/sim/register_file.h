#pragma once
// The registers that the programs map through /dev/mem. In the sandbox /dev/mem is this
// Unix socket: each register access of a program's mapped block arrives as a frame
// (hardware/register_map.h), in the program's order, and a read is answered after the
// writes before it. Blocks played here: the two watchdogs (their restarts are counted)
// and the I/O controller page with the two SFP cages (board/models/sfp_pio.h).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hardware/register_map.h"

extern "C" {
#include "board/models/sfp_pio.h"
}

class Register_File_t;
// The answer to an "sfp" control command (control_server.h).
std::string SFP_Control_Command(Register_File_t &registers, const std::vector<std::string> &words);

class Register_File_t {
public:
	Register_File_t();
	~Register_File_t() { Stop(); }
	Register_File_t(const Register_File_t &) = delete;
	Register_File_t &operator=(const Register_File_t &) = delete;

	// Serves the socket at path (an old socket file there is replaced).
	bool Open(const std::string &path);
	void Stop();

	// One frame; true when it is answered with reply.
	bool Frame(const Register_Wire_Frame_t &frame, Register_Wire_Reply_t &reply);

	// Fills or empties a cage (1 or 2): "empty", "silent", or "present" with the files of
	// its pages A0h and A2h (256 bytes each). False with the reason in error.
	bool SFP_Set(int cage, const std::string &mode, const std::string &a0_path,
		     const std::string &a2_path, std::string &error);
	// "sfp1=<mode> sfp2=<mode>\n"
	std::string SFP_Text();

	// The models themselves, under their lock (tests and benchmarks).
	std::mutex &Models_Lock() { return Lock; }
	sfp_pio *Models() { return &Pio; }

	// Writes of the restart value to a watchdog's counter-restart register: kicks.
	std::atomic<uint64_t> Watchdog_Kicks{0};
	std::atomic<uint64_t> Frames{0};

private:
	void Loop();

	std::mutex Lock; // the models: the socket's thread and the control commands
	sfp_pio Pio{};
	std::string Path;
	int Listener = -1;
	int Wake[2] = {-1, -1};
	std::vector<int> Connections;
	std::thread Thread;
};

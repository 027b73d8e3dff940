#pragma once
// The registers that the programs map through /dev/mem: in the sandbox /dev/mem is
// a sparse file, mapped by the programs and by the simulator at the same offsets
// (the physical addresses). The simulator plays the blocks behind them: the
// watchdogs take their restarts.

#include <atomic>
#include <cstdint>
#include <string>

class Register_File_t {
public:
	Register_File_t() = default;
	~Register_File_t();
	Register_File_t(const Register_File_t &) = delete;
	Register_File_t &operator=(const Register_File_t &) = delete;

	// Creates the file when missing, sized to hold every block, and maps the blocks.
	bool Open(const std::string &path);
	// Takes the restarts written since the last look.
	void Poll();

	std::atomic<uint64_t> Watchdog_Restarts{0};

private:
	int Fd = -1;
	volatile uint8_t *Pages[2] = {};
};

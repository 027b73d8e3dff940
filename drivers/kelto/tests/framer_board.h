// A board with the module loaded, the FPGA register file with its E1 side, and the
// framer chips on SPI master 1: for the framer poller and the /proc/kelto tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include "board/kernel/hk.h"
#include "board/models/fpga_e1.h"
#include "board/models/fpga_regs.h"
#include "board/models/framer.h"
}
#include "drivers/kelto/ZEM_Config_Struct.h"
#include "drivers/kelto/ZEM_State_Struct.h"
#include "drivers/kelto/kelto.h"

namespace framer_test {

constexpr int kChannels = 32;
// Steps of one poller cycle. Tests change an input at the end of a cycle and poll this many steps
// to see it read once.
constexpr int kCycle = 500;

// The FPGA models and the framer chips are attached before the module loads, so its start-up code
// finds them; the E1 side attaches to the register file and so comes after it. The destructor's
// body destroys the board while the models, being members, still exist.
class Framer_Board {
public:
	Framer_Board()
	{
		b = hk_board_create("framer");
		hk_board_enter(b);
		fpga_regs_init(&regs);
		fpga_regs_attach(&regs, b);
		fpga_e1_init(&e1, nullptr, nullptr);
		fpga_e1_attach(&e1, &regs, b);
		framer_init(&spi);
		framer_attach(&spi, b);
		load_rc = hk_module_load(b, KELTO_MODULE_PATH);
	}
	~Framer_Board() { hk_board_destroy(b); }
	// A copy would hold the same board pointer, and the board would be destroyed twice.
	Framer_Board(const Framer_Board &) = delete;
	Framer_Board &operator=(const Framer_Board &) = delete;

	// A wrong name throws and so fails the test with that name; the type is the caller's claim and
	// goes unchecked.
	template <class T> T *sym(const char *name)
	{
		void *p = hk_module_sym(b, name);
		if (!p)
			throw std::runtime_error(std::string("no symbol ") + name);
		return static_cast<T *>(p);
	}
	template <class F> F *fn(const char *name) { return reinterpret_cast<F *>(sym<void>(name)); }

	ZEM_Config_Struct_t &config() { return *sym<ZEM_Config_Struct_t>("ZEM_Config"); }
	ZEM_State_Channel_Struct_t &state(int ch) { return sym<ZEM_State_Struct_t>("ZEM_State")->Channels[ch]; }
	// Monitor_Counts is a pointer in the module, so it takes one more dereference than ZEM_State.
	ZEM_Monitor_Counts_t &counts(int ch) { return (*sym<ZEM_Monitor_Counts_t *>("Monitor_Counts"))[ch]; }
	int &var(const char *name, int i = 0) { return sym<int>(name)[i]; }

	void poll(int steps = 1)
	{
		auto *step = fn<void()>("spi_poller_step");
		for (int i = 0; i < steps; i++)
			step();
	}
	int los(int ch) { return fn<int(int)>("Framer_LOS_Get")(ch); }
	int ais(int ch) { return fn<int(int)>("Framer_AIS_Get")(ch); }
	int ami(int ch) { return fn<int(int)>("Framer_AMI_Get")(ch); }

	hk_board *b = nullptr;
	fpga_regs regs{};
	fpga_e1 e1{};
	framer spi{};
	int load_rc = -1;
};

class Framer_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		board = std::make_unique<Framer_Board>();
		ASSERT_EQ(board->load_rc, 0);
	}
	std::unique_ptr<Framer_Board> board;
};

// Copies the octets so that the first comes first in memory whatever the host's byte order: 10, 0,
// 0, 2 is 0x0200000A on a little-endian host.
inline int32_t Ip_Bytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
	uint8_t bytes[4] = { a, b, c, d };
	int32_t v;
	std::memcpy(&v, bytes, 4);
	return v;
}

} // namespace framer_test

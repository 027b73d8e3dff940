// A board with the module loaded and /dev/kelto open, for the request and socket tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include "board/kernel/hk.h"
#include "board/kernel/net_backend.h"
#include "board/models/fpga_regs.h"
}
#include "drivers/kelto/kelto.h"
#include "drivers/kelto/kelto_ioctl.h"

namespace kelto_request_test {

constexpr int kChannels = 32;
const uint8_t kEth0Mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x10};

// The octets are copied in written order, so the value is in network byte order on a host of
// either endianness; on a little-endian one Ip(10, 0, 0, 1) is 0x0100000A.
inline uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
	const uint8_t o[4] = {a, b, c, d};
	uint32_t v;
	std::memcpy(&v, o, 4);
	return v;
}

// Construction runs from board to registers, network device, module load and open; the destructor
// goes back in reverse. Neither asserts: the outcome stays in load_rc, open_rc and file, which a
// test that uses this class without Request_Test must check before calling Io.
class Request_Board {
public:
	explicit Request_Board(void *mdio_bus = nullptr)
	{
		b = hk_board_create("kreq");
		fpga_regs_init(&regs);
		fpga_regs_attach(&regs, b);
		hk_net_dev_add(b, "eth0", kEth0Mac);
		// The bus must be on the board before the load below; without the argument the board has
		// none.
		if (mdio_bus)
			hk_mdio_bus_add(b, "stmmac-0", mdio_bus);
		load_rc = hk_module_load(b, KELTO_MODULE_PATH);
		if (load_rc == 0)
			file = hk_chrdev_open(b, 32, 0, &open_rc);
	}
	~Request_Board()
	{
		if (file)
			hk_file_release(file);
		if (hk_module_loaded(b))
			hk_module_unload(b);
		hk_net_release(b);
		hk_board_destroy(b);
	}
	Request_Board(const Request_Board &) = delete;
	Request_Board &operator=(const Request_Board &) = delete;

	long Io(unsigned cmd, void *arg = nullptr)
	{
		return hk_file_ioctl(file, cmd, reinterpret_cast<unsigned long>(arg));
	}
	// The value goes in and comes back through the reference, and is written back even when the
	// request fails.
	long Io_Pair(unsigned cmd, int32_t channel, int32_t &value)
	{
		KELTO_Channel_Value_t cv{channel, value};
		long rc = Io(cmd, &cv);
		value = cv.value;
		return rc;
	}
	// Whatever the request stores lands in the by-value parameter and is lost; Get_Int is the
	// reading counterpart.
	long Io_Int(unsigned cmd, int32_t value)
	{
		return Io(cmd, &value);
	}
	int32_t Get_Int(unsigned cmd)
	{
		// A request that returns 0 without storing anything shows up as -12345.
		int32_t v = -12345;
		EXPECT_EQ(Io(cmd, &v), 0) << cmd;
		return v;
	}

	// T is taken on trust, so it must match the symbol's element type; a missing name throws and
	// ends the test.
	template <class T> T *Sym(const char *name)
	{
		void *p = hk_module_sym(b, name);
		if (!p)
			throw std::runtime_error(std::string("no symbol ") + name);
		return static_cast<T *>(p);
	}
	int &Var(const char *name, int i = 0) { return Sym<int>(name)[i]; }
	ZEM_Config_Struct_t &Config() { return *Sym<ZEM_Config_Struct_t>("ZEM_Config"); }
	ZEM_State_Struct_t &State() { return *Sym<ZEM_State_Struct_t>("ZEM_State"); }
	ZEM_Statistic_Struct_t &Statistic() { return *Sym<ZEM_Statistic_Struct_t>("ZEM_Statistic"); }
	// The 32 transmit entries follow the 32 receive ones, so Tx(3) is entry 35.
	KELTO_E1_Channel_t &Tx(int ch) { return Sym<KELTO_E1_Channel_t>("E1_Channels")[kChannels + ch]; }
	uint8_t *Remote_Mac(int ch) { return Sym<uint8_t>("Channel_Remote_MAC") + 6 * ch; }
	uint16_t Rg(unsigned n) { return fpga_regs_read(&regs, n); }

	// A configuration with channels 0 .. enabled-1 carried to 10.0.0.2.
	static ZEM_Config_Struct_t Make_Config(int enabled)
	{
		ZEM_Config_Struct_t c{};
		c.Common.Device_IP = static_cast<int32_t>(Ip(10, 0, 0, 1));
		for (int ch = 0; ch < kChannels; ch++) {
			ZEM_Config_Channel_Struct_t &k = c.Channels[ch];
			k.Enable = ch < enabled;
			// Ports step by two: channel 31 gets 20062.
			k.Local_Port = 20000 + 2 * ch;
			k.Remote_IP = static_cast<int32_t>(Ip(10, 0, 0, 2));
			k.Remote_Port = 20000 + 2 * ch;
			k.E1_Buf_Size = 4000;
		}
		return c;
	}
	long Config_Set(const ZEM_Config_Struct_t &c)
	{
		// Io takes a mutable pointer, so the caller's const record is copied first.
		ZEM_Config_Struct_t copy = c;
		return Io(KELTO_IOCTL_ZEM_CONFIG_SET, &copy);
	}

	hk_board *b = nullptr;
	fpga_regs regs{};
	hk_file *file = nullptr;
	int load_rc = -1, open_rc = -1;
};

class Request_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		k = std::make_unique<Request_Board>();
		ASSERT_EQ(k->load_rc, 0);
		ASSERT_NE(k->file, nullptr);
	}
	std::unique_ptr<Request_Board> k;
};

} // namespace kelto_request_test

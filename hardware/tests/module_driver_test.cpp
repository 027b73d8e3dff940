// The driver methods against the kernel module itself, loaded in this process on the host
// kernel layer with the FPGA register model: what the methods send is what the module keeps
// and reports back.

#include <cerrno>
#include <map>

#include <gtest/gtest.h>

extern "C" {
#include "board/kernel/hk.h"
#include "board/kernel/net_backend.h"
#include "board/models/fpga_regs.h"
}
#include "common/config_record.h"
#include "hardware/kelto_driver.h"
#include "hardware/tests/driver_test_support.h"

namespace {

// Runs the driver's methods through a device adapter whose calls land in the module's file
// operations, so a value set on one side can be checked on the other. The fixture builds the board
// with its register model and network device, loads the module, then points the driver at the
// adapter and captures its log. Each test opens the driver before using it. Results are read back
// by raw ioctl, through the driver's getters, from its cached fields or from the register model.
constexpr unsigned Kelto_Major = 32;

// /dev/kelto as the module's own file operations on one board.
class Module_Device_t : public KELTO_Device_t {
public:
	explicit Module_Device_t(hk_board *board) : Board(board) {}
	~Module_Device_t() override
	{
		// Releases whatever is still open. The fixture destroys this object before it unloads the
		// module and destroys the board, so the files are still valid here.
		for (auto &[fd, file] : Files)
			hk_file_release(file);
	}

	int Open(const char *) override
	{
		int rc = 0;
		hk_file *file = hk_chrdev_open(Board, Kelto_Major, 0, &rc);
		if (!file) {
			// Callers expect -1 and a positive errno, while rc carries a negative kernel code. A
			// null file without such a code is reported as ENODEV.
			errno = rc < 0 ? -rc : ENODEV;
			return -1;
		}
		Files[Next_Fd] = file;
		// Descriptors are just keys into Files and are not reused: after 3 is closed the next open
		// gives 4, so a stale number fails with EBADF.
		return Next_Fd++;
	}
	int Ioctl(int fd, unsigned long request, void *argument) override
	{
		auto it = Files.find(fd);
		if (it == Files.end()) {
			errno = EBADF;
			return -1;
		}
		// The module runs in this process, so the argument's address can be handed over as a plain
		// number. A result of -EINVAL becomes errno EINVAL and -1 below; zero and positive results
		// pass through.
		const long r = hk_file_ioctl(it->second, static_cast<unsigned>(request),
					     reinterpret_cast<unsigned long>(argument));
		if (r < 0) {
			errno = static_cast<int>(-r);
			return -1;
		}
		return static_cast<int>(r);
	}
	ssize_t Read(int fd, void *buffer, size_t count) override
	{
		auto it = Files.find(fd);
		if (it == Files.end()) {
			errno = EBADF;
			return -1;
		}
		return hk_file_read(it->second, buffer, count);
	}
	int Close(int fd) override
	{
		auto it = Files.find(fd);
		if (it == Files.end()) {
			errno = EBADF;
			return -1;
		}
		const int r = hk_file_release(it->second);
		// Erased once released, or the destructor would release the same file again.
		Files.erase(it);
		return r;
	}

private:
	hk_board *Board;
	std::map<int, hk_file *> Files;
	int Next_Fd = 3;
};

const uint8_t Board_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x21};

class Module_Driver_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		Board = hk_board_create("entry");
		fpga_regs_init(&Regs);
		fpga_regs_attach(&Regs, Board);
		hk_net_dev_add(Board, "eth0", Board_MAC);
		ASSERT_EQ(hk_module_load(Board, KELTO_MODULE_PATH), 0);
		Device = std::make_unique<Module_Device_t>(Board);
		// A borrowed pointer: the fixture keeps ownership, so Device has to outlive the driver's
		// last call.
		Driver.Device = Device.get();
		Driver.Log_Out = Log.File;
	}
	void TearDown() override
	{
		// Must precede the reset, because closing goes through Device. A test may have closed the
		// driver already, so a second close has to be harmless.
		Driver.KELTO_Close();
		Device.reset();
		// TearDown also runs when an assertion in SetUp fails, so the module may not be loaded.
		if (hk_module_loaded(Board))
			hk_module_unload(Board);
		hk_net_release(Board);
		hk_board_destroy(Board);
	}

	int Pair_Get(int request, int channel)
	{
		// The odd starting value shows up in the caller's comparison if the module fills nothing
		// in.
		KELTO_Channel_Value_t pair{channel, -12345};
		EXPECT_EQ(Driver.Internal_ioctl(request, &pair, sizeof(pair)), 0) << request;
		return pair.value;
	}

	hk_board *Board = nullptr;
	fpga_regs Regs{};
	std::unique_ptr<Module_Device_t> Device;
	Captured_Output_t Log;
	Test_Driver_t Driver;
};

TEST_F(Module_Driver_Test, TheConfigurationRecordReachesTheModuleAndReadsBack)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	ZEM_Config_Record_t config = ZEM_Config_Record_Make(4);
	config.Config.Common.Device_IP = ZEM_IPv4_Make(10, 0, 0, 1);
	config.Config.Channels[2].Remote_IP = ZEM_IPv4_Make(10, 0, 0, 2);
	Fixed_Text_Set(config.Config.Channels[2].Channel_Description, "line two");
	EXPECT_TRUE(Driver.ZEM_Config_To_Driver(config));

	ZEM_Config_Struct_t back{};
	ASSERT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_ZEM_CONFIG_GET, &back, sizeof(back)), 0);
	EXPECT_EQ(std::memcmp(&back, &config.Config, sizeof(back)), 0);
	EXPECT_EQ(Log.Text().find("ERROR"), std::string::npos) << Log.Text();
}

TEST_F(Module_Driver_Test, PerChannelSettersChangeWhatTheModuleReports)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	EXPECT_TRUE(Driver.E1_Master_Set(2, 5));
	// The value set was 5 but the module reports 1, so this getter does not echo the number it was
	// given.
	EXPECT_EQ(Pair_Get(KELTO_IOCTL_E1_MASTER_GET, 2), 1);
	EXPECT_TRUE(Driver.Channel_Reset_Mode_Set(3, 0x24));
	EXPECT_EQ(Pair_Get(KELTO_IOCTL_CHANNEL_RESET_MODE_GET, 3), 0x24);
	EXPECT_TRUE(Driver.Channel_Loopback_Mode_Set(4, 8));
	int mode = 0;
	EXPECT_TRUE(Driver.Channel_Loopback_Mode_Get(4, mode));
	EXPECT_EQ(mode, 8);
	EXPECT_TRUE(Driver.Channel_Intervals_Enable_Set(5, 0x00FF00FFu));
	EXPECT_EQ(static_cast<uint32_t>(Pair_Get(KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET, 5)), 0x00FF00FFu);
	uint32_t masks[32] = {};
	EXPECT_TRUE(Driver.Channel_Intervals_Enable_Get_All(masks));
	EXPECT_EQ(masks[5], 0x00FF00FFu);
}

TEST_F(Module_Driver_Test, ValuesTheModuleRefusesAreLoggedAndNotKept)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	int value = 0;
	EXPECT_TRUE(Driver.ZEM_DF_Set(-300));
	EXPECT_FALSE(Driver.ZEM_DF_Set(8000));
	EXPECT_TRUE(Driver.ZEM_DF_Get(value));
	EXPECT_EQ(value, -300);
	// The refused 8000 leaves -300 in the module, and the failed request is logged with its
	// number, name, buffer length and result.
	EXPECT_NE(Log.Text().find("req=177(KELTO_IOCTL_DF_SET),buflen=4)=-1\r\n"), std::string::npos);

	EXPECT_TRUE(Driver.DSCP_Set(46));
	EXPECT_TRUE(Driver.DSCP_Set(64)); // ignored by the module
	EXPECT_TRUE(Driver.DSCP_Get(value));
	EXPECT_EQ(value, 46);

	EXPECT_TRUE(Driver.E1_Channel_Max_Set(8, false));
	EXPECT_FALSE(Driver.E1_Channel_Max_Set(33, false));
	// Checks the driver's own cached field: the refused 33 must not overwrite the accepted 8.
	EXPECT_EQ(Driver.E1_Channel_Max, 8);

	EXPECT_TRUE(Driver.Altera_Version_Set(3, false));
	EXPECT_EQ(Driver.Altera_Version, 3);
}

TEST_F(Module_Driver_Test, HardwareLoopbackReachesTheFpgaRegister)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	EXPECT_TRUE(Driver.Loopback_HW_Local_Set(0x3));
	EXPECT_EQ(fpga_regs_read(&Regs, 3) & 0x3, 0x3);
	int mode = 0;
	EXPECT_TRUE(Driver.Channel_Loopback_Mode_Get(1, mode));
	// The mask 0x3 sets the two low bits of register 3, and channel 1 then reports hardware
	// loopback as mode 0x10, though no per-channel mode was set.
	EXPECT_EQ(mode, 0x10);
	EXPECT_TRUE(Driver.Loopback_HW_Clear());
	EXPECT_EQ(fpga_regs_read(&Regs, 3), 0);
	EXPECT_TRUE(Driver.Channel_Loopback_Mode_Get(1, mode));
	EXPECT_EQ(mode, 0);
}

TEST_F(Module_Driver_Test, CloseRemovesTheInterruptAndReopeningWorks)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	EXPECT_TRUE(Driver.Test_KELTO_ISR_Set_IRQ1(false));
	EXPECT_TRUE(Driver.KELTO_Open()); // closes (hook removed) and registers again
	EXPECT_GE(Driver.Driver_Handle, 0);
	EXPECT_EQ(Driver.KELTO_Close(), 1);
	// The handle goes back to -1, which marks the driver as closed; TearDown then closes it once
	// more.
	EXPECT_EQ(Driver.Driver_Handle, -1);
}

} // namespace

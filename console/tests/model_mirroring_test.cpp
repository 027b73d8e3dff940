// The console's mirroring commands against the switch-chip model: the session's own binding
// writes the monitor registers at once.

#include "console/tests/console_fixture.h"

#include "cli/zem_cli.h"
#include "switch/sw_drv_regs.h"
#include "switch/switch_driver.h"
#include "switch/tests/model_device.h"

namespace {

class Console_Mirroring : public Console_Session_Test {
protected:
	ZEM_Cli_Command_Tree_t Tree{ZEM_Cli_Access_Level_root};
	std::unique_ptr<struct switch_chip> Chip = std::make_unique<struct switch_chip>();
	Model_Device_t Device{*Chip};

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		switch_chip_init(Chip.get(), SW_G1_ID_FAMILY_6320);
		Switch_MDIO_Device_Set(Device, "/dev/kelto");
		Switch_Driver_Sleep_Set([](int) {});
		Program->Tree_Build(Tree, 0);
		Switch_Fetch(false, nullptr);
	}
	// The model device goes with the fixture: the next test must not reach it.
	void TearDown() override
	{
		Switch_MDIO_Device_Set(KELTO_Device_System(), "/dev/kelto");
		Console_Session_Test::TearDown();
	}
	std::string Line(const std::string &line)
	{
		testing::internal::CaptureStdout();
		Program->Execute(line.c_str(), static_cast<int>(line.size()), Tree, false, false);
		std::fflush(stdout);
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(Console_Mirroring, Set_And_Disable_Reach_The_Monitor_Registers)
{
	EXPECT_NE(Line("switch mirroring get").find("Mirroring: Disabled"), std::string::npos);
	const SW_Config_Struct_t before = *Program->Switch_Edit;
	const std::string set = Line("switch mirroring set destination port 4 source port 1");
	EXPECT_NE(set.find("Mirroring: port 1(ETH1) -> port 4(ETH4)"), std::string::npos) << set;
	EXPECT_EQ(Chip->g1[SW_G1_MONITOR], 0x11FF);
	EXPECT_EQ(Chip->port[3][SW_PORT_CONTROL2] & 0x30, 0x30);
	EXPECT_NE(Line("switch mirroring get").find("port 1(ETH1) -> port 4(ETH4)"), std::string::npos);
	EXPECT_NE(Line("switch mirroring disable").find("Mirroring: Disabled"), std::string::npos);
	EXPECT_EQ(Chip->port[3][SW_PORT_CONTROL2] & 0x30, 0);
	EXPECT_NE(Line("switch mirroring get").find("Mirroring: Disabled"), std::string::npos);
	// The mirroring lives on the switch only, not in the edit copy.
	EXPECT_EQ(std::memcmp(&before, Program->Switch_Edit, sizeof(before)), 0);
}

} // namespace

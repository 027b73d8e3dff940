// The daemon's switch codes on its switch control object.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/testing/stdout_capture.h"
#include "common/testing/temp_dir.h"
#include "daemon/processor.h"
#include "daemon/socket_server_processor.h"
#include "hardware/testing/fake_kelto_device.h"
#include "switch/switch_driver.h"
#include "switch/switch_text.h"

namespace {

class Switch_Services : public testing::Test {
protected:
	// The fixture keeps ownership of the control object through Control; the processor gets only
	// the raw pointer, which TearDown has to take away again.
	void SetUp() override
	{
		// No switch behind the device: every MII access fails.
		Device.Open_Failures = -1;
		Switch_MDIO_Device_Set(Device, "/dev/kelto");
		Processor.Switch_Control = Control.get();
	}
	void TearDown() override
	{
		// The processor lets go of the control object here, while it still exists, because the
		// members are destroyed after TearDown.
		Processor.Switch_Control = nullptr;
		// Device dies with the fixture, so the system device goes back in place before a later
		// test can reach the fake one.
		Switch_MDIO_Device_Set(KELTO_Device_System(), "/dev/kelto");
	}

	Temp_Dir_t Dir;
	Fake_KELTO_Device_t Device;
	std::unique_ptr<Switch_Control_t> Control = std::make_unique<Switch_Control_t>();
	AT91_IRQ_Test_Processor_t Processor;
	ZEM_Socket_Processor_Program_t Program{Processor};
};

TEST_F(Switch_Services, ABadExchangeFileKeepsTheRunningRecord)
{
	Control->Running_Config->Port[3].VID = 33;
	// A full copy taken before the load lets the memcmp below show that a refused file changed no
	// byte of the record.
	auto before = std::make_unique<SW_Config_Struct_t>(*Control->Running_Config);
	const std::string bad = Dir.Write("sw.cfg", "[SW_PORT3]\nVID = x1\n");
	Stdout_Capture_Begin();
	EXPECT_FALSE(Program.Switch_Text_Load(bad.c_str()));
	EXPECT_EQ(Stdout_Capture_End(), "ERROR: [2][7][\"SW_PORT3\"][\"VID\"]: Value \"x1\" - \"UNDEFINED\"\n"
					"[1:2][SW_PORT3] VID = x1 - bad variable value\n"
					"Switch: Load SW Config from \"" + bad + "\" - Failed\n");
	EXPECT_EQ(std::memcmp(Control->Running_Config.get(), before.get(), sizeof(SW_Config_Struct_t)), 0);

	ASSERT_EQ(Switch_Config_Text_Save(*before, bad.c_str()), 1);
	// Defaults overwrite the running record first, so the 33 checked last has to come from the
	// saved file and is not left over from the assignment above.
	Switch_Config_Defaults_Set(*Control->Running_Config);
	EXPECT_TRUE(Program.Switch_Text_Load(bad.c_str()));
	EXPECT_EQ(Control->Running_Config->Port[3].VID, 33);
}

TEST_F(Switch_Services, SaveDefaultsAndState)
{
	EXPECT_TRUE(Program.Switch_Text_Save(Dir.Path("sw.cfg").c_str()));
	EXPECT_FALSE(Program.Switch_Text_Save(Dir.Path("missing/sw.cfg").c_str()));
	// A value other than the default is put in, so the 1 below proves that the defaults were
	// written.
	Control->Running_Config->Max_Frame_Size = 0;
	Program.Switch_Defaults();
	EXPECT_EQ(Control->Running_Config->Max_Frame_Size, 1);

	Stdout_Capture_Begin();
	const std::span<const uint8_t> state = Program.Switch_State_Read();
	Stdout_Capture_End();
	ASSERT_EQ(state.size(), sizeof(SW_State_Struct_t));
	// The span looks straight into the control object's State and is no copy, so it must not
	// outlive that object.
	EXPECT_EQ(state.data(), reinterpret_cast<const uint8_t *>(Control->State.get()));
	EXPECT_STREQ(Control->State->Port_Text[0], "n/a");
}

TEST_F(Switch_Services, WithoutAControlObjectNothingHappens)
{
	Processor.Switch_Control = nullptr;
	EXPECT_FALSE(Program.Switch_Text_Save(Dir.Path("sw.cfg").c_str()));
	EXPECT_FALSE(Program.Switch_Text_Load(Dir.Path("sw.cfg").c_str()));
	// Even with no control object the caller gets a span of the full record size, not an empty
	// one.
	EXPECT_EQ(Program.Switch_State_Read().size(), sizeof(SW_State_Struct_t));
}

} // namespace

// The switch VLAN menu on a console session object, its switch binding on the switch-chip model.

#include "console/tests/console_fixture.h"

#include "common/testing/stdout_capture.h"
#include "console/menus.h"
#include "switch/switch_driver.h"
#include "switch/switch_enums.h"
#include "switch/tests/model_device.h"

bool Switch_Prompt_VID(std::FILE *in, std::FILE *out, const char *label, uint16_t &vid);

namespace {

class Switch_Menu : public Console_Session_Test {
protected:
	std::unique_ptr<struct switch_chip> Chip = std::make_unique<struct switch_chip>();
	Model_Device_t Device{*Chip};

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		switch_chip_init(Chip.get(), SW_G1_ID_FAMILY_6320);
		Switch_MDIO_Device_Set(Device, "/dev/kelto");
		Switch_Driver_Sleep_Set([](int) {});
		Switch_Fetch(false, nullptr);
	}
	void TearDown() override
	{
		Switch_MDIO_Device_Set(KELTO_Device_System(), "/dev/kelto");
		Console_Session_Test::TearDown();
	}
	// The menu's screen and what the switch prints, together.
	std::string Menu(const std::string &answers, uint8_t &force_exit)
	{
		Answers(answers);
		const std::size_t before = Out.Text().size();
		Stdout_Capture_Begin();
		Switch_VLAN_Menu(*Program, Program->Paths.Switch_Startup.c_str(), &force_exit);
		const std::string printed = Stdout_Capture_End();
		return Out.Text().substr(before) + printed;
	}
	SW_Config_Struct_t &Running() { return *Program->Switch_Control->Running_Config; }
};

TEST_F(Switch_Menu, VID_Prompt_Checks_The_Whole_Number)
{
	struct Case {
		const char *answer;
		bool accepted;
		uint16_t vid;
		const char *message;
	} cases[] = {
		{"\n", true, 7, ""},
		{"100\n", true, 100, ""},
		{"4095\n", true, 4095, ""},
		{"0\n", false, 7, "VID 0 out of range\n"},
		{"4096\n", false, 7, "VID 4096 out of range\n"},
		{"65636\n", false, 7, "VID 65636 out of range\n"},
		{"", false, 7, ""},
	};
	for (const Case &c : cases) {
		Answers(c.answer);
		const std::size_t before = Out.Text().size();
		uint16_t vid = 7;
		EXPECT_EQ(Switch_Prompt_VID(Script, Out.File, "Port VID", vid), c.accepted) << c.answer;
		EXPECT_EQ(vid, c.vid) << c.answer;
		EXPECT_EQ(Out.Text().substr(before), std::string("Port VID(7):") + c.message) << c.answer;
	}
}

TEST_F(Switch_Menu, Access_Port_Of_A_Missing_VLAN_Is_Flagged)
{
	uint8_t force_exit = 0;
	const std::string screen = Menu("c\n1\n100\n0\n", force_exit);
	EXPECT_EQ(Running().VLAN_Port_Type[1], SW_VLAN_Port_Type_ACCESS);
	EXPECT_EQ(Running().Port[1].VID, 100);
	EXPECT_NE(screen.find("(Warning: not exists)"), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 0);
}

TEST_F(Switch_Menu, VLAN_Access_Port_Apply_And_Save)
{
	uint8_t force_exit = 0;
	const std::string screen = Menu("z\n10\nc\n1\n10\na\ns\n00\n", force_exit);
	EXPECT_NE(screen.find("VLANs: \"10\" - Ok\n"), std::string::npos) << screen;
	EXPECT_EQ(Running().VTU[10].Valid, 1);
	EXPECT_EQ(Running().VTU[10].Member_Tag[Switch_Port_Number_Get(1)], SW_Member_Tag_UNTAGGED);
	// The apply programmed the chip and made the running record the applied one.
	EXPECT_EQ(switch_chip_vtu_count(Chip.get()), 1);
	EXPECT_EQ(std::memcmp(&Running(), Program->Switch_Control->Applied_Config.get(), sizeof(SW_Config_Struct_t)), 0);
	// The save wrote the start-up switch file, which loads back to the same record.
	EXPECT_NE(screen.find("Save to \"" + Program->Paths.Switch_Startup + "\" - Ok\n"), std::string::npos);
	SW_Config_Struct_t saved;
	ASSERT_TRUE(Switch_Config_Text_Parse(Program->Paths.Switch_Startup.c_str(), saved));
	EXPECT_EQ(saved.VTU[10].Member_Tag[Switch_Port_Number_Get(1)], SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(force_exit, 1);
}

TEST_F(Switch_Menu, Bad_Ranges_And_Priorities_Store_Nothing)
{
	uint8_t force_exit = 0;
	const std::string long_range(150, '1');
	const uint8_t before = Running().Port[0].Traff_Class;
	const std::string screen = Menu("z\n" + long_range + "\nn\n8\n", force_exit);
	EXPECT_NE(screen.find("Range: " + long_range + " - bad value\n"), std::string::npos);
	EXPECT_NE(screen.find("\" - Failed\n"), std::string::npos) << screen;
	EXPECT_NE(screen.find("TDM prio 8 out of range\n"), std::string::npos);
	EXPECT_EQ(Running().Port[0].Traff_Class, before);
	// The end of input left as "00" does, and is cleared.
	EXPECT_EQ(force_exit, 1);
	EXPECT_FALSE(std::feof(Script));
}

// A VLAN edited through the menus and saved loads back equal: the notice of unsaved switch
// changes goes, while the one of unapplied changes stays until an apply.
TEST_F(Switch_Menu, Saved_VLAN_Edit_Clears_The_Not_Saved_Notice)
{
	Program->Current_User = [] { return Console_User_t{"tester", User_Role_Root}; };
	Program->Uptime_Get = [] { return 0L; };
	Program->Clock_Get = [] { return time_t(0); };
	SW_Config_Struct_t defaults;
	Switch_Config_Defaults_Set(defaults);
	ASSERT_EQ(Switch_Config_Text_Save(defaults, Program->Paths.Switch_Startup.c_str()), 1);
	ZEM_Config_Record_t startup = ZEM_Config_Record_Make(4);
	ZEM_Config_Channels_Disable_From(startup, 4);
	ASSERT_TRUE(ZEM_Config_File_Write(startup, Config_Path));
	Answers("w\nz\n10\nc\n1\n10\ns\n0\n1\n0\ny\ne\n");
	uint8_t force_exit = 0;
	const std::size_t before = Out.Text().size();
	Stdout_Capture_Begin();
	Control_Main_Menu(*Program, &force_exit);
	Stdout_Capture_End();
	const std::string screen = Out.Text().substr(before);
	const std::size_t saved = screen.find("Save to \"" + Program->Paths.Switch_Startup + "\" - Ok\n");
	ASSERT_NE(saved, std::string::npos) << screen;
	const std::string after = screen.substr(saved);
	EXPECT_NE(after.find("(*!!! ZEM Switch Config: Changed, Not Applied)\n"), std::string::npos) << after;
	EXPECT_EQ(after.find("Not Saved"), std::string::npos) << after;
	EXPECT_EQ(Running().VTU[10].Valid, 1);
}

class Switch_Low_Level_Menu : public Switch_Menu {
protected:
	std::string Low(const std::string &answers, uint8_t &force_exit)
	{
		Answers(answers);
		const std::size_t before = Out.Text().size();
		Stdout_Capture_Begin();
		Switch_Control_Main_Menu(*Program, Program->Paths.Switch_Startup.c_str(), &force_exit);
		const std::string printed = Stdout_Capture_End();
		return Out.Text().substr(before) + printed;
	}
};

TEST_F(Switch_Low_Level_Menu, Force_Exit_From_A_Sub_Menu_Leaves_All)
{
	uint8_t force_exit = 0;
	const std::string screen = Low("5\n00\n1\n", force_exit);
	EXPECT_NE(screen.find("VLAN Tab Setting Menu:"), std::string::npos);
	EXPECT_EQ(force_exit, 1);
	// "1" was never read as a choice of the top menu.
	EXPECT_EQ(screen.find("Max Frame Size(0(1522"), std::string::npos);
}

TEST_F(Switch_Low_Level_Menu, Ports_Menu_Shows_Each_Ports_Own_Auto_Mode)
{
	Running().Port[1].Auto_Mode = 0;
	Running().Port[2].Auto_Mode = 11;
	uint8_t force_exit = 0;
	const std::string screen = Low("3\n2\n1-2\n3\n\n0\n0\n", force_exit);
	EXPECT_EQ(Running().Port[1].Auto_Mode, 3);
	EXPECT_EQ(Running().Port[2].Auto_Mode, 3);
	const std::string item = std::string("2. Set port Auto Mode *CFG* ( ETH1:") + SW_Auto_Mode_Long_Text(3) +
				 " ETH2:" + SW_Auto_Mode_Long_Text(3) + " )";
	EXPECT_NE(screen.find(item), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 0);
}

TEST_F(Switch_Low_Level_Menu, VTU_Entry_Is_Added_With_Its_Tags_And_Removed_By_Range)
{
	uint8_t force_exit = 0;
	const int32_t count = Running().VTU_Count;
	// Tags per logical port: CPU tagged, ETH1 untagged, the rest none; priority 9 is refused.
	Low("7\n2\n200\n3\n2\n1\n1\n1\n1\n9\ny\n0\n0\n", force_exit);
	const SW_VTU_Entry_t &entry = Running().VTU[200];
	EXPECT_EQ(entry.Valid, 1);
	EXPECT_EQ(entry.Member_Tag[Switch_Port_Number_Get(0)], SW_Member_Tag_TAGGED);
	EXPECT_EQ(entry.Member_Tag[Switch_Port_Number_Get(1)], SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(entry.VID_Priority, 0);
	EXPECT_EQ(entry.VID_Pri_Override, 1);
	EXPECT_EQ(Running().VTU_Count, count + 1);
	const std::string screen = Low("7\n4\n200\n0\n0\n", force_exit);
	EXPECT_NE(screen.find("Removed 1 VTU Table entries\n"), std::string::npos) << screen;
	EXPECT_EQ(Running().VTU[200].Valid, 0);
	EXPECT_EQ(Running().VTU_Count, count);
}

} // namespace

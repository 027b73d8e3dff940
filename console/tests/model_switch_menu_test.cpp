// The switch VLAN menu on a console session object, its switch binding on the switch-chip model.

#include "console/tests/console_fixture.h"

#include "common/testing/stdout_capture.h"
#include "console/menus.h"
#include "switch/switch_driver.h"
#include "switch/switch_enums.h"
#include "switch/tests/model_device.h"

// Plays scripted key strokes into the switch menus and judges them by three things: the screen
// text, the running configuration record and the registers of a simulated switch chip. The fixture
// puts the chip model under the driver and fetches from it, so a menu starts from the state of a
// freshly initialised chip. One helper runs the VLAN-level menu and another the low-level menu;
// both load the answers, capture the two output channels and return them joined. Larger groups of
// keys are tables of answers, a check of the record and an expected text, run by parameterised
// tests. A script has to supply an answer for each question in order, since one missing or extra
// line shifts the meaning of those after it.
bool Switch_Prompt_VID(std::FILE *in, std::FILE *out, const char *label, uint16_t &vid);

namespace {

// Shared base of the menu tests. The derived fixtures add another menu to run or a case table, and
// keep this chip binding.
class Switch_Menu : public Console_Session_Test {
protected:
	std::unique_ptr<struct switch_chip> Chip = std::make_unique<struct switch_chip>();
	// Holds on to the chip object, so it must stay declared after Chip: members are built in this
	// order and destroyed in reverse.
	Model_Device_t Device{*Chip};

	// The order matters: the base builds the session, the chip gets its identity, the driver is
	// pointed at the model, and the fetch comes last because it reads through that binding.
	void SetUp() override
	{
		Console_Session_Test::SetUp();
		switch_chip_init(Chip.get(), SW_G1_ID_FAMILY_6320);
		Switch_MDIO_Device_Set(Device, "/dev/kelto");
		// Replaces the driver's waits with nothing, so polling and settling delays cost no test
		// time.
		Switch_Driver_Sleep_Set([](int) {});
		Switch_Fetch(false, nullptr);
	}
	// The driver's binding outlives the test while Device does not, so the system device goes back
	// in before the members are destroyed.
	void TearDown() override
	{
		Switch_MDIO_Device_Set(KELTO_Device_System(), "/dev/kelto");
		Console_Session_Test::TearDown();
	}
	// The menu's screen and what the switch prints, together.
	std::string Menu(const std::string &answers, uint8_t &force_exit)
	{
		Answers(answers);
		// Out keeps growing over a test. Remembering its length lets a second call return its own
		// text without that of the first.
		const std::size_t before = Out.Text().size();
		Stdout_Capture_Begin();
		Switch_VLAN_Menu(*Program, Program->Paths.Switch_Startup.c_str(), &force_exit);
		const std::string printed = Stdout_Capture_End();
		// The menu's text comes first and the captured standard output follows, whatever order
		// they were written in. An expected string must therefore lie within one of the two
		// channels, and their relative order can't be tested.
		return Out.Text().substr(before) + printed;
	}
	// A reference to the live record, not a copy: a test can plant values through it before a menu
	// runs and sees the menu's edits afterwards.
	SW_Config_Struct_t &Running() { return *Program->Switch_Control->Running_Config; }
	static int Count(const std::string &text, const std::string &what)
	{
		int n = 0;
		// The search resumes one character after each hit, so overlapping matches count too: "aa"
		// is found twice in "aaa".
		for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			n++;
		return n;
	}
};

// The current value is 7, which Enter keeps and the prompt shows in brackets. 65636 is the telling
// case: cut to 16 bits it becomes 100, a valid VID, so the range check has to come before the
// narrowing. The empty script stands for the end of input, which is refused without a message.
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
		// Set afresh for each case, so a refused answer can be seen to leave the caller's value
		// alone.
		uint16_t vid = 7;
		EXPECT_EQ(Switch_Prompt_VID(Script, Out.File, "Port VID", vid), c.accepted) << c.answer;
		EXPECT_EQ(vid, c.vid) << c.answer;
		// An exact comparison, so a stray message after an accepted number fails as well.
		EXPECT_EQ(Out.Text().substr(before), std::string("Port VID(7):") + c.message) << c.answer;
	}
}

TEST_F(Switch_Menu, Access_Port_Of_A_Missing_VLAN_Is_Flagged)
{
	uint8_t force_exit = 0;
	// Port 1 becomes an access port of VLAN 100, which was never added. The edit is stored all the
	// same and the screen carries a warning; the closing 0 leaves this menu without forcing the
	// outer ones to exit.
	const std::string screen = Menu("c\n1\n100\n0\n", force_exit);
	EXPECT_EQ(Running().VLAN_Port_Type[1], SW_VLAN_Port_Type_ACCESS);
	EXPECT_EQ(Running().Port[1].VID, 100);
	EXPECT_NE(screen.find("(Warning: not exists)"), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 0);
}

TEST_F(Switch_Menu, VLAN_Access_Port_Apply_And_Save)
{
	uint8_t force_exit = 0;
	// Adds VLAN 10, makes port 1 its access port, applies, saves, and leaves with 00, which is
	// what sets force_exit. The VLAN is added first so that the port can join it.
	const std::string screen = Menu("z\n10\nc\n1\n10\na\ns\n00\n", force_exit);
	EXPECT_NE(screen.find("VLANs: \"10\" - Ok\n"), std::string::npos) << screen;
	EXPECT_EQ(Running().VTU[10].Valid, 1);
	// Member_Tag is indexed by the number Switch_Port_Number_Get returns, whereas Port and
	// VLAN_Port_Type take the logical port number directly.
	EXPECT_EQ(Running().VTU[10].Member_Tag[Switch_Port_Number_Get(1)], SW_Member_Tag_UNTAGGED);
	// The apply programmed the chip and made the running record the applied one.
	EXPECT_EQ(switch_chip_vtu_count(Chip.get()), 1);
	EXPECT_EQ(std::memcmp(&Running(), Program->Switch_Control->Applied_Config.get(), sizeof(SW_Config_Struct_t)), 0);
	// The save wrote the start-up switch file, which loads back to the same record.
	EXPECT_NE(screen.find("Save to \"" + Program->Paths.Switch_Startup + "\" - Ok\n"), std::string::npos);
	SW_Config_Struct_t saved;
	// The parse is what fills the record, so a failure has to end the test before its fields are
	// read.
	ASSERT_TRUE(Switch_Config_Text_Parse(Program->Paths.Switch_Startup.c_str(), saved));
	EXPECT_EQ(saved.VTU[10].Member_Tag[Switch_Port_Number_Get(1)], SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(force_exit, 1);
}

TEST_F(Switch_Menu, Bad_Ranges_And_Priorities_Store_Nothing)
{
	uint8_t force_exit = 0;
	// 150 digits make one number far above any VID. The error text must repeat them in full, which
	// shows that the message isn't cut short.
	const std::string long_range(150, '1');
	const uint8_t before = Running().Port[0].Traff_Class;
	// The script ends without a leaving answer: after the refused priority 8 the menu meets the
	// end of input at its next question.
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
	// User, uptime and clock are replaced by fixed values, so the main menu doesn't depend on the
	// machine running the test.
	Program->Current_User = [] { return Console_User_t{"tester", User_Role_Root}; };
	Program->Uptime_Get = [] { return 0L; };
	Program->Clock_Get = [] { return time_t(0); };
	SW_Config_Struct_t defaults;
	Switch_Config_Defaults_Set(defaults);
	// A valid start-up file holding the defaults has to exist beforehand, so the change notices
	// have something to compare the running record with.
	ASSERT_EQ(Switch_Config_Text_Save(defaults, Program->Paths.Switch_Startup.c_str()), 1);
	ZEM_Config_Record_t startup = ZEM_Config_Record_Make(4);
	ZEM_Config_Channels_Disable_From(startup, 4);
	ASSERT_TRUE(ZEM_Config_File_Write(startup, Config_Path));
	// w enters the VLAN menu from the main menu; z and c make the edit and s saves it. No a is
	// given, which is why the notice of unapplied changes has to remain.
	Answers("w\nz\n10\nc\n1\n10\ns\n0\n1\n0\ny\ne\n");
	uint8_t force_exit = 0;
	const std::size_t before = Out.Text().size();
	Stdout_Capture_Begin();
	Control_Main_Menu(*Program, &force_exit);
	Stdout_Capture_End();
	const std::string screen = Out.Text().substr(before);
	const std::size_t saved = screen.find("Save to \"" + Program->Paths.Switch_Startup + "\" - Ok\n");
	// Must be fatal: substr below throws when given npos.
	ASSERT_NE(saved, std::string::npos) << screen;
	// Before the save the notice is legitimate, so the search for it starts at the save's result
	// line.
	const std::string after = screen.substr(saved);
	EXPECT_NE(after.find("(*!!! ZEM Switch Config: Changed, Not Applied)\n"), std::string::npos) << after;
	EXPECT_EQ(after.find("Not Saved"), std::string::npos) << after;
	EXPECT_EQ(Running().VTU[10].Valid, 1);
}

// Runs the low-level menu on the same chip binding and keeps the VLAN menu's helper, which lets
// one derived test use both.
class Switch_Low_Level_Menu : public Switch_Menu {
protected:
	// Returns the screen in the same joined form as Menu. force_exit is handed through without a
	// reset, so a caller that reuses it over several runs sees what has accumulated.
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
	// 5 opens the VLAN tab and 00 leaves it together with the top menu. The trailing 1 is bait:
	// had the top menu read on, it would have asked for the frame size.
	const std::string screen = Low("5\n00\n1\n", force_exit);
	EXPECT_NE(screen.find("VLAN Tab Setting Menu:"), std::string::npos);
	EXPECT_EQ(force_exit, 1);
	// "1" was never read as a choice of the top menu.
	EXPECT_EQ(screen.find("Max Frame Size(0(1522"), std::string::npos);
}

TEST_F(Switch_Low_Level_Menu, Ports_Menu_Shows_Each_Ports_Own_Auto_Mode)
{
	// The two ports start with different values, neither of them 3, so finding 3 in both proves
	// that the range 1-2 reached each port.
	Running().Port[1].Auto_Mode = 0;
	Running().Port[2].Auto_Mode = 11;
	uint8_t force_exit = 0;
	const std::string screen = Low("3\n2\n1-2\n3\n\n0\n0\n", force_exit);
	EXPECT_EQ(Running().Port[1].Auto_Mode, 3);
	EXPECT_EQ(Running().Port[2].Auto_Mode, 3);
	// Built from the same text function the mode names come from, so a change of wording there
	// doesn't break the test. The item has to list both ports separately.
	const std::string item = std::string("2. Set port Auto Mode *CFG* ( ETH1:") + SW_Auto_Mode_Long_Text(3) +
				 " ETH2:" + SW_Auto_Mode_Long_Text(3) + " )";
	EXPECT_NE(screen.find(item), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 0);
}

TEST_F(Switch_Low_Level_Menu, VTU_Entry_Is_Added_With_Its_Tags_And_Removed_By_Range)
{
	uint8_t force_exit = 0;
	// Later counts are taken relative to this one, so entries that came with the fetch don't
	// matter.
	const int32_t count = Running().VTU_Count;
	// A priority above 7 stores nothing.
	const std::string refused = Low("7\n2\n200\n3\n2\n1\n1\n1\n1\n9\n0\n0\n", force_exit);
	EXPECT_NE(refused.find("VID Priority(0):Value out of range!\n"), std::string::npos) << refused;
	EXPECT_EQ(Running().VTU[200].Valid, 0);
	EXPECT_EQ(Running().VTU_Count, count);
	// Tags per logical port: CPU tagged, ETH1 untagged, the rest none.
	Low("7\n2\n200\n3\n2\n1\n1\n1\n1\n5\ny\n0\n0\n", force_exit);
	// In the script 7 opens the VTU tab, 2 adds an entry and 200 is its VID. The next six answers
	// are one tag per port, where 3 means tagged, 2 untagged and 1 none; then come priority 5 and
	// y for the override.
	const SW_VTU_Entry_t &entry = Running().VTU[200];
	EXPECT_EQ(entry.Valid, 1);
	EXPECT_EQ(entry.Member_Tag[Switch_Port_Number_Get(0)], SW_Member_Tag_TAGGED);
	EXPECT_EQ(entry.Member_Tag[Switch_Port_Number_Get(1)], SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(entry.VID_Priority, 5);
	EXPECT_EQ(entry.VID_Pri_Override, 1);
	EXPECT_EQ(Running().VTU_Count, count + 1);
	const std::string screen = Low("7\n4\n200\n0\n0\n", force_exit);
	// The range names a single existing VID, so the reported number is 1 and the count falls back
	// to where it began.
	EXPECT_NE(screen.find("Removed 1 VTU Table entries\n"), std::string::npos) << screen;
	EXPECT_EQ(Running().VTU[200].Valid, 0);
	EXPECT_EQ(Running().VTU_Count, count);
}

// The VLAN-level menu's keys as transcripts: the answers, what they leave in the running record,
// and a line of the screen.
struct VLAN_Key_Case_t {
	// Becomes part of the test's name, so it has to be unique in its table and made of letters,
	// digits and underscores.
	const char *Name;
	const char *Answers;
	// A plain function pointer, so the lambdas in the table can't capture; they get the record as
	// their argument.
	void (*Check)(const SW_Config_Struct_t &r);
	const char *Shown;
};

// The scripts end with a single 0, because the test expects force_exit to stay clear. In the
// field-length case the prompt keeps the first 18 of 21 characters; the leftover "ij3" must not be
// taken as the next answer.
const VLAN_Key_Case_t VLAN_Key_Cases[] = {
	{"v_trunk", "z\n10,20\nv\n2\n10\ny\n10,20\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 EXPECT_EQ(r.VLAN_Port_Type[2], SW_VLAN_Port_Type_TRUNK);
		 EXPECT_EQ(r.Port[2].VID, 10);
		 // After VID 10 the y answers the tag-all question, and the list that follows names the
		 // VLANs the trunk carries.
		 EXPECT_EQ(r.Port[2].Egress_Mode, SW_Egress_Mode_TAGGED_EGRESS);
		 EXPECT_STREQ(r.VLAN_Port_List[2], "10,20");
		 EXPECT_EQ(r.VTU[20].Member_Tag[Switch_Port_Number_Get(2)], SW_Member_Tag_TAGGED);
	 },
	 "Allowed VLANs: \"10,20\" - Ok\n"},
	{"b_default", "z\n7\nc\n3\n7\nb\n3\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 EXPECT_EQ(r.VLAN_Port_Type[3], SW_VLAN_Port_Type_DEFAULT);
		 // Port 3 was first made an access port of VLAN 7. Going back to the default type has to
		 // take it out of that VLAN, not just change the type.
		 EXPECT_EQ(r.VTU[7].Member_Tag[Switch_Port_Number_Get(3)], SW_Member_Tag_NONE);
	 },
	 "VLANs: \"7\" - Ok\n"},
	// A refused range is named as typed, not as remembered.
	{"z_refused_as_typed", "z\n5000\n0\n", [](const SW_Config_Struct_t &) {}, "VLANs: \"5000\" - Failed\n"},
	// The port range prompt's field holds 18 characters; the rest of the line is dropped.
	{"port_range_field", "c\n0123456789abcdefghij3\n0\n", [](const SW_Config_Struct_t &) {},
	 "Range: 0123456789abcdefgh - bad value\n"},
	{"n_tdm_priority", "n\n5\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 // The TDM priority goes to logical port 0 alone; the remaining ports keep class 0.
		 EXPECT_EQ(r.Port[0].Traff_Class, 5);
		 for (int n = 1; n < SW_PORTS; n++)
			 EXPECT_EQ(r.Port[n].Traff_Class, 0) << n;
		 // Unlike the class, these three priority rules are set on all ports by the same item.
		 for (const auto &port : r.Port) {
			 EXPECT_EQ(port.PrioMapRule, 0);
			 EXPECT_EQ(port.IP_Prio, 0);
			 EXPECT_EQ(port.User_Prio, 1);
		 }
	 },
	 "TDM prio(0-7)(0):"},
	{"m_default_tdm", "n\n5\nm\ny\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 // The preceding n 5 changed the class and the rules, so the values here show that m
		 // really resets them instead of finding them untouched.
		 for (const auto &port : r.Port) {
			 EXPECT_EQ(port.Traff_Class, 0);
			 EXPECT_EQ(port.PrioMapRule, 1);
			 EXPECT_EQ(port.IP_Prio, 1);
		 }
	 },
	 "Set Default TDM QOS Mode?(y/n)(no):"},
	{"x_remove", "z\n10-12\nx\n11\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 EXPECT_EQ(r.VTU[10].Valid, 1);
		 EXPECT_EQ(r.VTU[11].Valid, 0);
		 EXPECT_EQ(r.VTU[12].Valid, 1);
		 // Three VLANs were added and the middle one removed, so two are left and the neighbours
		 // on both sides survive.
		 EXPECT_EQ(r.VTU_Count, 2);
	 },
	 "VLAN Range(1):VLANs: \"11\" - Ok\n   11\n"},
	{"d_factory", "n\n5\nd\ny\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 SW_Config_Struct_t defaults;
		 Switch_Config_Defaults_Set(defaults);
		 // Compares raw bytes, so it covers every field but also relies on the defaults function
		 // giving any padding the same content each time.
		 EXPECT_EQ(std::memcmp(&r, &defaults, sizeof(defaults)), 0);
	 },
	 "Switch: Factory Settings\n"},
	{"d_refused", "n\n5\nd\nn\n0\n", [](const SW_Config_Struct_t &r) { EXPECT_EQ(r.Port[0].Traff_Class, 5); },
	 "Set Factory Settings?(y/n)(no):"},
};

class Switch_VLAN_Keys : public Switch_Menu, public testing::WithParamInterface<VLAN_Key_Case_t> {};

TEST_P(Switch_VLAN_Keys, Leave_Their_Edit_In_The_Running_Record)
{
	const VLAN_Key_Case_t &c = GetParam();
	uint8_t force_exit = 0;
	const std::string screen = Menu(c.Answers, force_exit);
	// The checks inside are non-fatal, so the screen is still examined after a mismatch. A fatal
	// assertion in a lambda would leave just that lambda, not the test.
	c.Check(Running());
	EXPECT_NE(screen.find(c.Shown), std::string::npos) << screen;
	EXPECT_EQ(force_exit, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, Switch_VLAN_Keys, testing::ValuesIn(VLAN_Key_Cases),
			 [](const testing::TestParamInfo<VLAN_Key_Case_t> &info) { return std::string(info.param.Name); });

TEST_F(Switch_Menu, Load_Takes_The_Start_Up_File_And_ReInit_Asks_First)
{
	SW_Config_Struct_t startup;
	Switch_Config_Defaults_Set(startup);
	// Differs from the default VID, so finding 44 later proves that the value came from the file.
	startup.Port[4].VID = 44;
	ASSERT_EQ(Switch_Config_Text_Save(startup, Program->Paths.Switch_Startup.c_str()), 1);
	uint8_t force_exit = 0;
	// The first l is declined and the second accepted: two questions but one result line, which
	// shows that declining loads nothing.
	std::string screen = Menu("l\nn\nl\ny\n0\n", force_exit);
	EXPECT_EQ(Running().Port[4].VID, 44);
	EXPECT_EQ(Count(screen, "Load Startup Config To Running Config?(y/n)(no):"), 2);
	EXPECT_EQ(Count(screen, "Switch: Load Startup Config To Running Config - Ok\n"), 1) << screen;
	// Enter takes the offered "no", so the loaded VID, never applied to the chip, must still be in
	// the running record.
	screen = Menu("r\n\n0\n", force_exit);
	EXPECT_NE(screen.find("Switch ReInit?(y/n)(no):"), std::string::npos) << screen;
	EXPECT_EQ(Running().Port[4].VID, 44);
}

// The low-level menu's keys, its tabs' field edits and their redisplay rules.
struct Low_Case_t {
	const char *Name;
	const char *Answers;
	void (*Check)(const SW_Config_Struct_t &r);
	const char *Shown;
	// Counts the first display as well. Four flag edits in the VLAN tab give 1 + 4 = 5, while in
	// "a, Enter, x" just x redraws, giving 2. The top menu differs: there Enter redraws too, so
	// "x, Enter" gives 3.
	int Titles; // how often the tab's (or the top menu's) title shows
	const char *Title;
};

// For cases judged by their screen alone. The test calls Check unconditionally, so the field can't
// be left null.
void Nothing(const SW_Config_Struct_t &) {}

const Low_Case_t Low_Cases[] = {
	{"frame_size", "1\n0\n0\n", [](const SW_Config_Struct_t &r) { EXPECT_EQ(r.Max_Frame_Size, 0); },
	 "Max Frame Size(0(1522 Bytes)/1(1632 Bytes))(1632 Bytes):", 1, "Marvell Switch Control Main Menu:"},
	{"frame_size_refused", "1\n2\n0\n", [](const SW_Config_Struct_t &r) { EXPECT_EQ(r.Max_Frame_Size, 1); },
	 "Value out of range!\n", 1, "Marvell Switch Control Main Menu:"},
	{"no_item_redisplays", "x\n\n0\n", Nothing, "<Enter>. -\n", 3, "Marvell Switch Control Main Menu:"},
	{"vlan_tab_vid", "5\n2\n0-1\n1234\n0\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 EXPECT_EQ(r.Port[0].VID, 1234);
		 EXPECT_EQ(r.Port[1].VID, 1234);
		 // The range 0-1 ends before port 2, which has to keep its VID of 1.
		 EXPECT_EQ(r.Port[2].VID, 1);
	 },
	 "2. Port VID ( CPU:1234 ETH1:1234 ETH2:1", 2, "VLAN Tab Setting Menu:"},
	{"vlan_tab_flags", "5\n3\n2\ny\n5\n2\ny\n6\n2\ny\n8\n2\ny\n0\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 // Items 3, 5, 6 and 8 set these four flags in this order, each asking for the port first;
		 // port 1 is looked at to see that the edit stays with port 2.
		 EXPECT_EQ(r.Port[2].VID_Force_Default, 1);
		 EXPECT_EQ(r.Port[2].Discard_Tagged, 1);
		 EXPECT_EQ(r.Port[2].Discard_Untagged, 1);
		 EXPECT_EQ(r.Port[2].Use_Core_Tag, 1);
		 EXPECT_EQ(r.Port[1].Discard_Tagged, 0);
	 },
	 "Use Core Tag(y/n)(no):", 5, "VLAN Tab Setting Menu:"},
	{"vlan_tab_enumerations", "5\n4\n2\n3\n7\n2\n2\n9\n2\n5\nb\n2\ny\nn\nn\n0\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 EXPECT_EQ(r.Port[2].Dot1Q_Mode, SW_Dot1Q_Mode_SECURE);
		 EXPECT_EQ(r.Port[2].Egress_Mode, SW_Egress_Mode_TAGGED_EGRESS);
		 EXPECT_EQ(r.Port[2].Egress_Rate, 5);
		 // Item b asks three questions in a row for one port; the answers y, n, n land in these
		 // three fields in order.
		 EXPECT_EQ(r.Port[2].Limit_MGMT, 1);
		 EXPECT_EQ(r.Port[2].Count_IFG, 0);
		 EXPECT_EQ(r.Port[2].Count_Pre, 0);
	 },
	 "BytesCount. Count Pre(y/n)(yes):", 5, "VLAN Tab Setting Menu:"},
	// Apply and Enter alone keep the tab's screen; a key that is no item shows it again.
	{"vlan_tab_redisplay", "5\na\n\nx\n0\n0\n", Nothing, "VLAN Tab Setting Menu:", 2, "VLAN Tab Setting Menu:"},
	{"vlan_tab_bad_range", "5\n2\n9\n0\n0\n", Nothing, "ERROR: Range_Str_To_Vector(\"9\") - Failed\n", 2,
	 "VLAN Tab Setting Menu:"},
	{"ports_bad_range", "3\n2\n5\n0\n0\n", Nothing, "ERROR: Range(\"5\") - Failed\n", 1, "Ports Setting Menu:"},
	{"qos_rates_and_flags", "8\n3\n1\n5\n4\n1\ny\n7\n1\nn\n8\n1\nn\n9\n1\nn\n0\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 // Item 3 takes a number from the rate list, but item 4 is a yes/no question, so Pri1Rate
		 // holds 1 for y and not a rate index.
		 EXPECT_EQ(r.Port[1].Pri0Rate, 5);
		 EXPECT_EQ(r.Port[1].Pri1Rate, 1);
		 EXPECT_EQ(r.Port[1].PrioMapRule, 0);
		 EXPECT_EQ(r.Port[1].IP_Prio, 0);
		 EXPECT_EQ(r.Port[1].User_Prio, 0);
		 EXPECT_EQ(r.Port[2].PrioMapRule, 1);
	 },
	 "Pri0Rate(0(Not limited)/1(128K)/2(256K)/3(512K)/4(1M)/5(2M)/6(4M)/7(8M)/8(16M)/9(32M)/10(64M)/11(128M)/"
	 "12(256M))(Not limited):",
	 6, "QOS Tab Setting Menu:"},
	{"qos_port_priority", "8\nb\n1\n6\nb\n2\n9\n0\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 EXPECT_EQ(r.Port[1].Traff_Class, 6);
		 // The refused 9 leaves port 2 at class 0, and the tab is still shown again, hence three
		 // titles for two edits.
		 EXPECT_EQ(r.Port[2].Traff_Class, 0);
	 },
	 "Port prio(0):Value out of range!\n", 3, "QOS Tab Setting Menu:"},
	{"qos_maps", "8\nc\n2-3\n2\nd\n40-42\n3\nd\n70\n0\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 // The entries just outside each edited range are checked as well, to catch a range that
		 // runs one too far. DSCP has 64 values, 0 to 63, so 70 is refused.
		 EXPECT_EQ(r.COS_User_Prio[1], 0);
		 EXPECT_EQ(r.COS_User_Prio[2], 2);
		 EXPECT_EQ(r.COS_User_Prio[3], 2);
		 EXPECT_EQ(r.COS_User_Prio[4], 2);
		 EXPECT_EQ(r.COS_DSCP[39], 2);
		 EXPECT_EQ(r.COS_DSCP[40], 3);
		 EXPECT_EQ(r.COS_DSCP[42], 3);
		 EXPECT_EQ(r.COS_DSCP[43], 2);
	 },
	 "ERROR: Range_Str_To_Vector(\"70\") - Failed\n", 4, "QOS Tab Setting Menu:"},
	// The VTU tab: 1 prints the running record's entries, p what the switch holds after an apply,
	// 3 clears them all.
	{"vtu_config_print", "7\n2\n200\n3\n2\n1\n1\n1\n1\n5\ny\n1\n0\n0\n", Nothing, "  200 | Tagged    ", 3,
	 "VTU Tab Setting Menu:"},
	{"vtu_status_print", "7\n2\n200\n3\n2\n1\n1\n1\n1\n5\ny\na\np\n0\n0\n", Nothing, "  200 | Tagged    ", 3,
	 "VTU Tab Setting Menu:"},
	{"vtu_clear", "7\n2\n200\n3\n2\n1\n1\n1\n1\n5\ny\n3\n0\n0\n",
	 [](const SW_Config_Struct_t &r) {
		 EXPECT_EQ(r.VTU_Count, 0);
		 EXPECT_EQ(r.VTU[200].Valid, 0);
	 },
	 "3. Remove all VTU entries *CFG*\n", 3, "VTU Tab Setting Menu:"},
};

class Switch_Low_Keys : public Switch_Low_Level_Menu, public testing::WithParamInterface<Low_Case_t> {};

TEST_P(Switch_Low_Keys, Edit_The_Running_Record_And_Redisplay_By_The_Rules)
{
	const Low_Case_t &c = GetParam();
	uint8_t force_exit = 0;
	const std::string screen = Low(c.Answers, force_exit);
	c.Check(Running());
	EXPECT_NE(screen.find(c.Shown), std::string::npos) << screen;
	// An exact count, so both a missing redraw and a superfluous one fail.
	EXPECT_EQ(Count(screen, c.Title), c.Titles) << screen;
	EXPECT_EQ(force_exit, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, Switch_Low_Keys, testing::ValuesIn(Low_Cases),
			 [](const testing::TestParamInfo<Low_Case_t> &info) { return std::string(info.param.Name); });

// Items 2 and 6 read the switch and store nothing; item 4 prints the listed ports from the state
// as it stands, without reading.
TEST_F(Switch_Low_Level_Menu, Live_Views_Read_The_Switch_And_Item_4_Prints_The_Listed_Ports)
{
	uint8_t force_exit = 0;
	// A VLAN on the chip: CPU tagged, ETH1 untagged.
	Low("7\n2\n200\n3\n2\n1\n1\n1\n1\n\n\n0\na\n0\n", force_exit);
	// The views below need this entry on the chip itself, so the test stops here if the apply
	// didn't deliver it.
	ASSERT_EQ(switch_chip_vtu_count(Chip.get()), 1);
	SW_State_Struct_t &state = *Program->Switch_Control->State;
	// These planted values contradict the chip. A view that reads the switch won't show them, and
	// one that prints the stored state will.
	state.Port[3].VID = 333;
	state.Port[1].Link = 7;
	state.VTU_Count = 0;
	const std::string screen = Low("2\n6\n4\n1,3\n0\n", force_exit);
	EXPECT_NE(screen.find(" Port | PHY Detect | Speed Mode | Duplex | Link State\n"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("===== Ports Status"), std::string::npos) << screen;
	std::string heading = "  VID";
	for (const char *name : SW_Port_Names)
		heading += std::string(" | ") + name + std::string(10 - std::strlen(name), ' ');
	// The stored state claims no VTU entries, so a row for VLAN 200 right under the heading must
	// come from a fresh read of the chip.
	EXPECT_NE(screen.find(heading + "\n  200 | Tagged    "), std::string::npos) << screen;
	EXPECT_NE(screen.find("ETH1|"), std::string::npos) << screen;
	// 333 exists nowhere but in the planted state, which proves that item 4 printed without
	// reading and that the two views before it didn't overwrite the state.
	EXPECT_NE(screen.find("ETH3| 333|"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("ETH2|"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("CPU |"), std::string::npos) << screen;
	// Nothing of it was stored.
	EXPECT_EQ(state.Port[1].Link, 7);
	EXPECT_EQ(state.Port[3].VID, 333);
	EXPECT_EQ(state.VTU_Count, 0);
}

TEST_F(Switch_Low_Level_Menu, Running_Config_And_Status_Prints)
{
	uint8_t force_exit = 0;
	const std::string screen = Low("c\np\n0\n", force_exit);
	EXPECT_NE(screen.find(" Port | Speed Auto Mode\n"), std::string::npos) << screen;
	EXPECT_NE(screen.find(" Port | PHY Detect | Speed Mode | Duplex | Link State\n"), std::string::npos) << screen;
	// Neither keeps the menu from reading on: one title.
	EXPECT_EQ(Count(screen, "Marvell Switch Control Main Menu:"), 1) << screen;
}

// Ctrl-C at any question of an item abandons the whole item: the running record stays as it
// was (VID 1 holds a priority and a DBNum that an edit would clear), no result line is printed,
// and the menu shows itself again.
struct Interrupt_Case_t {
	const char *Name;
	// Chooses which menu plays the script: the low-level one if true, otherwise the VLAN-level
	// one.
	bool Low_Level;
	const char *Answers; // up to the Ctrl-C
	const char *Title;   // of the menu that shows itself again; then "0\n" leaves each menu
};

// The interrupt test recognises the top level by comparing this pointer, not the text. A table
// entry for the top menu has to name this constant; a literal with the same words could be taken
// for a sub-menu.
constexpr const char *Top = "Marvell Switch Control Main Menu:";
constexpr const char *VLAN_Tab = "VLAN Tab Setting Menu:";
constexpr const char *VTU_Tab = "VTU Tab Setting Menu:";
constexpr const char *QOS_Tab = "QOS Tab Setting Menu:";

// Items with several questions appear once for different depths. Adding a VTU entry, for example,
// is broken off at the VID, at the second port's tag, at the priority and at the override, so an
// item that stores answers as it goes is caught.
const Interrupt_Case_t Interrupt_Cases[] = {
	{"access_at_ports_range", false, "c\n", Top},
	{"access_at_port_vid", false, "c\n1\n", Top},
	{"trunk_at_tag_all", false, "v\n2\n10\n", Top},
	{"trunk_at_vlan_range", false, "v\n2\n10\ny\n", Top},
	{"vlans_set_at_range", false, "z\n", Top},
	{"vlans_remove_at_range", false, "x\n", Top},
	{"tdm_priority", false, "n\n", Top},
	{"default_qos_confirm", false, "m\n", Top},
	{"frame_size", true, "1\n", Top},
	{"vtu_at_port_vid", true, "7\n2\n", VTU_Tab},
	{"vtu_at_tagging", true, "7\n2\n1\n3\n", VTU_Tab},
	{"vtu_at_priority", true, "7\n2\n1\n3\n2\n1\n1\n1\n1\n", VTU_Tab},
	{"vtu_at_override", true, "7\n2\n1\n3\n2\n1\n1\n1\n1\n5\n", VTU_Tab},
	{"vtu_remove_at_range", true, "7\n4\n", VTU_Tab},
	{"vlan_tab_at_ports_range", true, "5\n2\n", VLAN_Tab},
	{"vlan_tab_at_vid", true, "5\n2\n1\n", VLAN_Tab},
	{"vlan_tab_bytes_count", true, "5\nb\n1\ny\n", VLAN_Tab},
	{"qos_port_priority", true, "8\nb\n1\n", QOS_Tab},
	{"qos_traffic_class", true, "8\nc\n2\n", QOS_Tab},
	{"ports_auto_mode", true, "3\n2\n1\n", "Ports Setting Menu:"},
};

class Switch_Interrupts : public Switch_Low_Level_Menu, public testing::WithParamInterface<Interrupt_Case_t> {};

TEST_P(Switch_Interrupts, Ctrl_C_Abandons_The_Item_And_Changes_Nothing)
{
	const Interrupt_Case_t &c = GetParam();
	// The VTU cases name VID 1, so they interrupt the edit of an entry that already holds data.
	SW_VTU_Entry_t &existing = Running().VTU[1];
	existing.VID_Priority = 3;
	existing.DBNum = 2;
	SW_Config_Struct_t before;
	// Copied with memcpy so that padding is carried over too; a plain assignment needn't preserve
	// it, and the later memcmp looks at each byte.
	std::memcpy(&before, &Running(), sizeof(before));
	uint8_t force_exit = 0;
	const bool sub_menu = c.Title != Top;
	// After the interrupt a sub-menu needs two zeros, one for itself and one for the top menu. "7,
	// 2, Ctrl-C" thus continues with "0, 0", while "1, Ctrl-C" needs a single 0.
	const std::string answers = std::string(c.Answers) + Ctrl_C + (sub_menu ? "0\n0\n" : "0\n");
	const std::string screen = c.Low_Level ? Low(answers, force_exit) : Menu(answers, force_exit);
	EXPECT_EQ(std::memcmp(&before, &Running(), sizeof(before)), 0) << screen;
	// Fragments of the result and error lines an item prints when it finishes; finding one means
	// that the item ran on after the interrupt.
	for (const char *result : {"VLANs: \"", "Allowed VLANs:", "Removed ", "out of range", "Failed", "Ok\n"})
		EXPECT_EQ(screen.find(result), std::string::npos) << result << "\n" << screen;
	// Once on entry and once after the abandoned item.
	EXPECT_EQ(Count(screen, c.Title), 2) << screen;
	EXPECT_EQ(force_exit, 0);
}

INSTANTIATE_TEST_SUITE_P(Items, Switch_Interrupts, testing::ValuesIn(Interrupt_Cases),
			 [](const testing::TestParamInfo<Interrupt_Case_t> &info) { return std::string(info.param.Name); });

} // namespace

namespace {

// A start-up text that stops short is refused silently by the menus' change check at each
// redisplay; the load item still says why it took the defaults.
TEST_F(Switch_Low_Level_Menu, Short_Start_Up_Text_Is_Named_By_The_Load_Only)
{
	// Opening for writing empties the file, so nothing of an earlier start-up text remains behind
	// the short one.
	std::FILE *file = std::fopen(Program->Paths.Switch_Startup.c_str(), "w");
	ASSERT_NE(file, nullptr);
	std::fputs("[SW_COMMON]\nMAX_FRAME_SIZE = 1632\n", file);
	// Closed before the menu runs, because the text may sit in the stream's buffer until then.
	std::fclose(file);
	uint8_t force_exit = 0;
	const std::string refused = "Switch: SW Config \"" + Program->Paths.Switch_Startup + "\": [SW_PORT0] missing or incomplete\n";
	// Enter twice redraws the top menu twice, so the short file is met at three displays and none
	// of them may complain.
	std::string screen = Low("\n\n0\n", force_exit);
	EXPECT_EQ(Count(screen, "Marvell Switch Control Main Menu:"), 3) << screen;
	EXPECT_EQ(screen.find("missing or incomplete"), std::string::npos) << screen;
	screen = Low("l\ny\n0\n", force_exit);
	// Exactly once: the load names the reason, and the redraw checks around it must not repeat it.
	EXPECT_EQ(Count(screen, refused), 1) << screen;
	EXPECT_NE(screen.find("Switch: Load Startup Config To Running Config - Failed\n"), std::string::npos) << screen;
}

} // namespace

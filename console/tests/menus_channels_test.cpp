// The channel settings menu as transcripts against the real command server: the channel range
// and the answers in, the screen out, and the record the daemon holds after the menu left.

#include "console/tests/settings_menu_fixture.h"

#include <cstddef>

#include "common/text_checks.h"
#include "console/menus.h"

namespace {

using Record_Edit_t = void (*)(ZEM_Config_Record_t &);

struct Channel_Case {
	const char *Answers;
	// Set before the menu runs, then expected in the record sent; none: nothing changes.
	Record_Edit_t Before;
	Record_Edit_t Expect;
	const char *Printed = "";
};

void PrintTo(const Channel_Case &c, std::ostream *os)
{
	*os << '"' << c.Answers << '"';
}

ZEM_Config_Channel_Struct_t &Ch(ZEM_Config_Record_t &r, int number)
{
	return r.Config.Channels[number - 1];
}

class Channel_Menu : public Settings_Menu_Session_Test {
protected:
	void SetUp() override
	{
		Settings_Menu_Session_Test::SetUp();
		Console_Range_Intervals.Text_Set("0-31", 0, 32, Out.File);
	}
	// The driver's E1 block as code 47 gives it, with one master flag set.
	void E1_Block_Master_Set(int channel_index)
	{
		std::vector<uint8_t> block(12544, 0);
		const std::size_t at = (32 + channel_index) * sizeof(KELTO_E1_Channel_t) +
				       offsetof(KELTO_E1_Channel_t, Service_Data) + offsetof(E1_Service_Data_t, Master);
		block[at] = 1;
		Daemon.Device.Replies[KELTO_IOCTL_E1_CHANNELS_COPY] = block;
	}
	void Driver_Stop()
	{
		Daemon.Driver_Object.KELTO_Close();
		Daemon.Device.Open_Failures = -1;
	}
	std::string Title(bool admin, bool e1_read) const
	{
		return std::string("\n[tester] Brisa ZEM Control: Channel Settings Menu:\n1. Config Print\n2. Channel Enable\n"
				   "3. Channel Local Port\n4. Channel Remote IP\n5. Channel Remote Port\n6. Channel E0/E1\n"
				   "7. Channel HDB/AMI/OMC\n8. Channel E1 Master/Slave") +
		       (e1_read ? "" : " (not available; driver is not running?)") +
		       "\nq. Channel OMC Code IN\nw. Channel OMC Code OUT\nr. Channel Reset Mode\n"
		       "b. Channel E1 Buffer Size\ni. Channel Intervals\n" +
		       (admin ? "s. Channel Description\n" : "");
	}
};

class Channel_Menu_Choices : public Channel_Menu, public testing::WithParamInterface<Channel_Case> {};

TEST_P(Channel_Menu_Choices, Write_The_Listed_Channels_And_Send_The_Record)
{
	const Channel_Case &c = GetParam();
	if (c.Before)
		c.Before(Edit);
	const ZEM_Config_Record_t start = Edit;
	ZEM_Config_Record_t expected = Edit, sent = Untouched;
	if (c.Expect) {
		c.Expect(expected);
		c.Expect(sent);
	}
	uint8_t force_exit = 0;
	const std::string screen = Run(Channel_Settings_Menu, c.Answers, force_exit);
	EXPECT_NE(screen.find(c.Printed), std::string::npos) << screen;
	// The change goes onto the daemon's record, not the menu's copy; an untouched record is not
	// sent: the daemon keeps its own.
	const bool changed = !Record_Diff(start, expected).empty();
	EXPECT_EQ(Record_Diff(changed ? sent : expected, Edit), "");
	EXPECT_EQ(Record_Diff(changed ? sent : Untouched, Daemon_Record()), "");
	EXPECT_EQ(force_exit, 0);
}

void Mixed_Lines(ZEM_Config_Record_t &r)
{
	Ch(r, 1).Mode_E0 = 1;
	Ch(r, 1).Mode_AMI = 1;
	Ch(r, 2).Mode_E0 = 0;
}

void Different_Buffers(ZEM_Config_Record_t &r)
{
	Ch(r, 1).E1_Buf_Size = 4000;
	Ch(r, 2).E1_Buf_Size = 3000;
}

const Channel_Case Channel_Cases[] = {
	{"2\n2-3\nn\n0\n", nullptr, [](auto &r) { Ch(r, 2).Enable = Ch(r, 3).Enable = 0; },
	 "Channels Range(1-4):Channel Enable(y/n)(yes):"},
	// Ports in list order, not channel order.
	{"3\n3,1,2\n5000\n0\n", nullptr,
	 [](auto &r) {
		 Ch(r, 3).Local_Port = 5000;
		 Ch(r, 1).Local_Port = 5002;
		 Ch(r, 2).Local_Port = 5004;
	 },
	 "Channel Local Port (Base)("},
	{"5\n1-2\n65534\n0\n", nullptr, [](auto &r) { Ch(r, 1).Remote_Port = 65534; }},
	{"3\n1\n70000\n0\n", nullptr, nullptr},
	{"5\n2\n-2\n0\n", nullptr, nullptr},
	{"4\n1,4\n10.0.0.5\n0\n", nullptr,
	 [](auto &r) { Ch(r, 1).Remote_IP = Ch(r, 4).Remote_IP = ZEM_IPv4_Make(10, 0, 0, 5); }},
	{"6\n1-2\n0\n0\n", nullptr, [](auto &r) { Ch(r, 1).Mode_E0 = Ch(r, 2).Mode_E0 = 1; },
	 "Channel E0/E1 (0 - E0, 1 - E1)(1):"},
	// OMC on the E0 channel only; E1 later clears it.
	{"7\n1-2\n2\n0\n", Mixed_Lines, [](auto &r) { Ch(r, 1).Mode_OMC = 1; }, "(0 - HDB, 1 - AMI, 2 - OMC)(1):"},
	{"7\n1-2\n2\n6\n1-2\n1\n0\n", Mixed_Lines, [](auto &r) { Ch(r, 1).Mode_E0 = 0; }},
	{"7\n2,1\n0\n0\n", Mixed_Lines, [](auto &r) { Ch(r, 1).Mode_AMI = 0; }, "(0 - HDB, 1 - AMI, 2 - OMC)(0):"},
	{"7\n2\n1\n0\n", nullptr, [](auto &r) { Ch(r, 2).Mode_AMI = 1; }},
	{"7\n1-2\n3\n0\n", Mixed_Lines, nullptr},
	{"8\n2,4\n1\n0\n", nullptr, [](auto &r) { Ch(r, 2).Master = Ch(r, 4).Master = 1; }},
	{"8\n2\n2\n0\n", nullptr, nullptr},
	{"q\n1-4\n7\n0\n", nullptr,
	 [](auto &r) {
		 for (int c = 1; c <= 4; c++)
			 Ch(r, c).OMC_Code_IN = 1;
	 }},
	{"w\n3\n0\n0\n", [](auto &r) { Ch(r, 3).OMC_Code_OUT = 1; }, [](auto &r) { Ch(r, 3).OMC_Code_OUT = 0; },
	 "Channel OMC Code OUT (0/1)(1):"},
	{"r\n1\n255\n0\n", nullptr, [](auto &r) { Ch(r, 1).Reset_Mode = 255; },
	 "Channel Reset Mode Values:\n0 - No Reset;\n1 - Reset On NoLink Event Only;\n255 - Reset On All Events;\n"
	 "Channels Range(1-4):Channel Reset Mode("},
	// The buffer bounds; a refused size leaves every listed channel as it was.
	{"b\n1-2\n1999\n0\n", Different_Buffers, nullptr, "Channel E1 Buffer Size(4000):"},
	{"b\n1-2\n200001\n0\n", Different_Buffers, nullptr},
	{"b\n1-2\n2000\n0\n", Different_Buffers, [](auto &r) { Ch(r, 1).E1_Buf_Size = Ch(r, 2).E1_Buf_Size = 2000; }},
	{"b\n2\n200000\n0\n", Different_Buffers, [](auto &r) { Ch(r, 2).E1_Buf_Size = 200000; }},
	// Timeslots 0 and 16 stay on.
	{"i\n1\n1-15\ny\n0\n", [](auto &r) { r.Ex.Intervals[0] = 0; }, [](auto &r) { r.Ex.Intervals[0] = 0x1FFFF; },
	 "Channels Intervals(0-31):Intervals Enable(y/n)(yes):"},
	{"i\n1,3\n1-15\nn\n0\n", nullptr,
	 [](auto &r) { r.Ex.Intervals[0] = r.Ex.Intervals[2] = 0xFFFF0001u; }},
	{"i\n2\n0,16,32\nn\n0\n", nullptr, nullptr},
	{"i\n2\n1-\n0\n", nullptr, nullptr, "Range: 1- - bad value\n"},
	// A channel range that fails changes nothing.
	{"2\n5\n0\n", nullptr, nullptr, "Range: 5 - bad value\n"},
	{"3\n1;2\n0\n", nullptr, nullptr},
	{"s\n2-3\nLink A\n0\n", nullptr,
	 [](auto &r) {
		 ZEM_Config_Quoted_Text_Set(Ch(r, 2).Channel_Description, "Link A");
		 ZEM_Config_Quoted_Text_Set(Ch(r, 3).Channel_Description, "Link A");
	 }},
	{"s\n2-3\nsay \"hi\"\n0\n", [](auto &r) { ZEM_Config_Quoted_Text_Set(Ch(r, 2).Channel_Description, "old"); },
	 nullptr, "Channel Description(\"old\"):Channel Description: \"say \"hi\"\" - bad value\n"},
};
INSTANTIATE_TEST_SUITE_P(Transcripts, Channel_Menu_Choices, testing::ValuesIn(Channel_Cases));

TEST_F(Channel_Menu, Title_Block_Has_No_Exit_Lines_And_Redisplays_After_Unknown_Keys_Only)
{
	uint8_t force_exit = 0;
	std::string screen = Run(Channel_Settings_Menu, "1\nx\n0\n", force_exit);
	// 1 prints the configuration and keeps the screen; x shows the title block again.
	const std::string title = Title(true, true);
	ASSERT_EQ(screen.substr(0, title.size()), title);
	EXPECT_EQ(Count(screen, "Channel Settings Menu:"), 2);
	EXPECT_EQ(screen.substr(screen.size() - title.size()), title);
	EXPECT_EQ(screen.find("0. Exit"), std::string::npos);
	EXPECT_EQ(force_exit, 0);

	// A user sees no description line and cannot use it; leaving sends nothing.
	User.Role = User_Role_User;
	ZEM_Config_Current = Untouched;
	screen = Run(Channel_Settings_Menu, "s\n00\n", force_exit);
	EXPECT_EQ(screen, Title(false, true) + Title(false, true));
	EXPECT_EQ(force_exit, 1);
	EXPECT_EQ(Record_Diff(Untouched, Daemon_Record()), "");
}

TEST_F(Channel_Menu, Master_Preset_Comes_From_The_Drivers_E1_Block)
{
	E1_Block_Master_Set(2);
	uint8_t force_exit = 0;
	std::string screen = Run(Channel_Settings_Menu, "8\n3\n\n8\n2\n\n0\n", force_exit);
	EXPECT_NE(screen.find("Channels Range(1-4):Channel E1 Master/Slave (0 - Slave, 1 - Master)(1):"), std::string::npos)
		<< screen;
	EXPECT_NE(screen.find("Channels Range(3):Channel E1 Master/Slave (0 - Slave, 1 - Master)(0):"), std::string::npos);
	EXPECT_EQ(Edit.Config.Channels[2].Master, 1);
	EXPECT_EQ(Edit.Config.Channels[1].Master, 0);
	EXPECT_EQ(Count(screen, "Channel Settings Menu:"), 1);

	// Without an answer to code 47: the other line 8, preset 0, and the choice still writes.
	Driver_Stop();
	screen = Run(Channel_Settings_Menu, "8\n3\n\n8\n4\n1\n0\n", force_exit);
	EXPECT_EQ(screen.substr(0, Title(true, false).size()), Title(true, false));
	EXPECT_NE(screen.find("Channels Range(2):Channel E1 Master/Slave (0 - Slave, 1 - Master)(0):"), std::string::npos);
	EXPECT_EQ(Edit.Config.Channels[2].Master, 0);
	EXPECT_EQ(Edit.Config.Channels[3].Master, 1);
}

} // namespace

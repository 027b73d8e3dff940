// The switch and low-level switch commands on the session's edit copy, through the engine's
// matching and dispatch; the daemon scripted where a command reads from it.

#include "console/tests/console_fixture.h"

#include <functional>

#include "cli/zem_cli.h"

namespace {

// Each test types lines that change the session's edit copy of the switch configuration, then
// reads that copy through Edit and Tag. Line captures standard output around Execute and can run
// the line in check mode. Tests that need the daemon create and script it themselves; without one,
// a reload fails and the copies stay as they were.
class Switch_Commands : public Console_Session_Test {
protected:
	ZEM_Cli_Command_Tree_t Tree{ZEM_Cli_Access_Level_root};

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		Program->Tree_Build(Tree, 0);
		// Tests below expect an edit to stay pending in the edit copy while the running copy keeps
		// its old value, so automatic applying is off.
		Program->Apply_Auto = 0;
		Switch_Fetch(false, nullptr);
	}
	// What the line printed (the switch prints go to standard output).
	std::string Line(const std::string &line, bool check = false)
	{
		Program->Realized = 0;
		// Capture has to start before Execute and end after the flush, or buffered text would be
		// lost from the result. Googletest allows one capture of standard output at a time, so
		// calls to Line must not be nested.
		testing::internal::CaptureStdout();
		Program->Execute(line.c_str(), static_cast<int>(line.size()), Tree, false, check);
		std::fflush(stdout);
		const std::string text = testing::internal::GetCapturedStdout();
		EXPECT_EQ(Program->Realized, 1) << line;
		return text;
	}
	SW_Config_Struct_t &Edit() { return *Program->Switch_Edit; }
	// Member_Tag is indexed by the switch's own port number, whereas Port and the VLAN_Port arrays
	// take the logical one, so the logical number is translated here first.
	uint8_t Tag(int vid, int logical) { return Edit().VTU[vid].Member_Tag[Switch_Port_Number_Get(logical)]; }
};

TEST_F(Switch_Commands, Role_Commands_Set_The_Edit_Record)
{
	// The VLAN entries must exist before the roles are set, because the checks read member tags
	// from them. The role commands below use VLANs within 1-12.
	Line("switch config set allowed_vlans 1-12");
	// The cases run in this order on one edit record, each check directly after its line. The
	// order matters: the last case returns port 0 to its default and expects the tag on VLAN 10,
	// set by the first case, to be gone.
	const std::vector<std::pair<const char *, std::function<void()>>> cases = {
		{"switch config set port 0 access port_vid 10",
		 [&] {
			 // A role given to port 0 is applied to port 5 as well, so both must match. The
			 // default command below behaves the same way.
			 for (int port : {0, 5}) {
				 EXPECT_EQ(Edit().VLAN_Port_Type[port], 2) << port;
				 EXPECT_EQ(Edit().Port[port].VID, 10) << port;
				 EXPECT_EQ(Edit().Port[port].Dot1Q_Mode, 3) << port;
				 EXPECT_STREQ(Edit().VLAN_Port_List[port], "10");
				 EXPECT_EQ(Tag(10, port), SW_Member_Tag_UNTAGGED);
				 // VLAN 9 is in the table but not on this port's list, so the port is no member of
				 // it.
				 EXPECT_EQ(Tag(9, port), SW_Member_Tag_NONE);
			 }
		 }},
		{"switch config set port 1 trunk port_vid 7 egress_mode tagged allowed_vlans 1-3,7,9-10",
		 [&] {
			 EXPECT_STREQ(Edit().VLAN_Port_List[1], "1-3,7,9-10");
			 EXPECT_EQ(Edit().VLAN_Port_Type[1], 3);
			 EXPECT_EQ(Edit().Port[1].Dot1Q_Mode, 2);
			 EXPECT_EQ(Edit().Port[1].Egress_Mode, 2);
			 EXPECT_EQ(Tag(9, 1), SW_Member_Tag_TAGGED);
			 // VLAN 4 exists in the table but falls in the gap between 3 and 7 of the port's list.
			 EXPECT_EQ(Tag(4, 1), SW_Member_Tag_NONE);
		 }},
		{"switch config set port 2 trunk port_vid 5 egress_mode untagged allowed_vlans all",
		 [&] {
			 // The word "all" is stored as the full range. In this untagged trunk the port's own
			 // VLAN 5 is left unmodified, while the other VLANs, such as 6, go out tagged.
			 EXPECT_STREQ(Edit().VLAN_Port_List[2], "1-4095");
			 EXPECT_EQ(Edit().Port[2].Dot1Q_Mode, 1);
			 EXPECT_EQ(Edit().Port[2].Egress_Mode, 0);
			 EXPECT_EQ(Tag(5, 2), SW_Member_Tag_UNMODIFIED);
			 EXPECT_EQ(Tag(6, 2), SW_Member_Tag_TAGGED);
		 }},
		{"switch config set port 1-4 qos 6",
		 [&] {
			 for (int port = 1; port <= 4; port++)
				 EXPECT_EQ(Edit().Port[port].Traff_Class, 6);
			 EXPECT_EQ(Edit().Port[5].Traff_Class, 0);
		 }},
		{"switch config set port 0 default",
		 [&] {
			 EXPECT_EQ(Edit().VLAN_Port_Type[0], 1);
			 EXPECT_EQ(Edit().VLAN_Port_Type[5], 1);
			 EXPECT_EQ(Edit().Port[0].VID, 1);
			 EXPECT_EQ(Tag(10, 0), SW_Member_Tag_NONE);
		 }},
	};
	for (const auto &[line, check] : cases) {
		Line(line);
		check();
	}
	// A custom port keeps hand-set tags through later commands' VLAN update.
	Line("switch config set port 3 custom");
	Edit().VTU[11].Member_Tag[Switch_Port_Number_Get(3)] = SW_Member_Tag_TAGGED;
	Line("switch config set max_frame_size 1522");
	EXPECT_EQ(Tag(11, 3), SW_Member_Tag_TAGGED);
	// The field holds a code and not the byte count: 1522 is stored as 0.
	EXPECT_EQ(Edit().Max_Frame_Size, 0);
}

TEST_F(Switch_Commands, Check_Mode_Still_Brings_The_Ports_In_Line_With_Their_Roles)
{
	Line("switch config set allowed_vlans 10");
	Line("switch config set port 1 access port_vid 10");
	// The tag and the mode are spoiled by hand so that they no longer fit port 1's access role.
	Edit().VTU[10].Member_Tag[Switch_Port_Number_Get(1)] = SW_Member_Tag_NONE;
	Edit().Port[1].Dot1Q_Mode = 0;
	// The checked line must not carry out its own change, so port 2 keeps type 1. The VLAN update
	// that goes with it still runs and restores port 1's tag and mode from its role.
	Line("switch config set port 2 custom", true);
	EXPECT_EQ(Edit().VLAN_Port_Type[2], 1);
	EXPECT_EQ(Tag(10, 1), SW_Member_Tag_UNTAGGED);
	EXPECT_EQ(Edit().Port[1].Dot1Q_Mode, 3);
}

TEST_F(Switch_Commands, Allowed_VLANs_Beyond_256_Are_Ignored_With_A_Warning)
{
	const std::string text = Line("switch config set allowed_vlans 1-300");
	std::string expected = "\n\nSwitch Config Set Allowed Vlans:\n";
	for (int vid = 1; vid <= 256; vid++) {
		// Sixteen numbers fill a row, so a break comes before 17, 33 and so on up to 241. The last
		// row ends at 256 without a break, which is why the warning text begins with one.
		if (vid > 1 && (vid - 1) % 16 == 0)
			expected += "\n";
		char cell[8];
		std::snprintf(cell, sizeof(cell), " %4d", vid);
		expected += cell;
	}
	expected += "\nWarning: too many VLANs\n\n";
	EXPECT_EQ(text, expected);
	// The first 256 of the 300 VLANs are kept and the rest dropped; the command is not refused as
	// a whole.
	EXPECT_EQ(Edit().VTU_Count, 256);
	EXPECT_EQ(Edit().VTU[256].Valid, 1);
	EXPECT_EQ(Edit().VTU[257].Valid, 0);
}

TEST_F(Switch_Commands, VTU_Settings_Need_An_Existing_Entry)
{
	Line("switch config set allowed_vlans 4");
	// Each VLAN of the range gets its own result line. The failure on 5 does not undo the value
	// set on 4, and it must not create an entry for 5 either.
	EXPECT_EQ(Line("switch config set vtu 4-5 dbnum 3"),
		  "\n\nSwitch Config Set VTU 4 DBNum 3: Ok\nSwitch Config Set VTU 5 DBNum 3: Failed\n");
	EXPECT_EQ(Edit().VTU[4].DBNum, 3);
	EXPECT_EQ(Edit().VTU[5].DBNum, 0);
	EXPECT_EQ(Edit().VTU[5].Valid, 0);
	EXPECT_EQ(Line("switch config set vtu 5 prio 2"), "\n\nSwitch Config Set VTU 5 Prio 2: Failed\n");
}

TEST_F(Switch_Commands, Range_Text_Of_A_VID_List)
{
	// Two neighbours already make a range, and a lone number stands by itself. In 1, 2, 4 the gap
	// at 3 closes the first run, which gives "1-2,4". An empty list gives an empty text.
	const std::vector<std::pair<std::vector<int>, std::string>> cases = {
		{{1, 2, 3}, "1-3"}, {{1, 2, 4}, "1-2,4"}, {{1, 3, 4}, "1,3-4"}, {{1, 3}, "1,3"}, {{}, ""},
	};
	for (const auto &[list, text] : cases)
		EXPECT_EQ(AT91_IRQ_Test_Processor_Cli_t::VID_List_To_Range_Text(list), text);
}

TEST_F(Switch_Commands, A_Range_Text_Too_Long_For_The_Port_Refuses_The_Command)
{
	std::string list;
	// Odd numbers only, so no two are neighbours and the text can't shrink into ranges: 21 numbers
	// of four digits and 20 commas make 104 characters. A text as long as the port's array is
	// already too long, since the closing null needs a byte.
	for (int vid = 1001; vid <= 1041; vid += 2)
		list += (list.empty() ? "" : ",") + std::to_string(vid);
	ASSERT_GE(list.size(), std::size_t(SW_VLAN_LIST_SIZE));
	// Even a checked line runs the VLAN update, so this one settles the record before the
	// snapshot. Otherwise changes made by that update could be mistaken for changes by the refused
	// command.
	Line("switch config set port 2 custom", true);
	const SW_Config_Struct_t before = Edit();
	const std::string text = Line("switch config set port 2 trunk port_vid 3 egress_mode tagged allowed_vlans " + list);
	EXPECT_NE(text.find("Failed"), std::string::npos) << text;
	// The whole record is compared, so the command must refuse before it has set even the port's
	// role or VID.
	EXPECT_EQ(std::memcmp(&before, &Edit(), sizeof(before)), 0);
}

TEST_F(Switch_Commands, Config_Get_Ends_Pending_Changes_Max_Frame_Size_Get_Does_Not)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	SW_Config_Struct_t daemons;
	Switch_Config_Defaults_Set(daemons);
	daemons.Port[2].Traff_Class = 4;
	// The daemon's answer is only a number; the configuration itself travels in the exchange file.
	// The file is therefore written before the answer is queued, and each reload needs a new
	// offer.
	const auto offer = [&] {
		ASSERT_EQ(Switch_Config_Text_Save(daemons, Program->Paths.Switch_Exchange.c_str()), 1);
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	};
	Line("switch config set port 1 qos 3");
	offer();
	// Asking for this one value reloads the whole edit copy: port 1's unsaved class is replaced
	// and port 2's arrives from the daemon. The pending mark nevertheless stays until the full
	// view below.
	Line("switch config get max_frame_size");
	EXPECT_EQ(Edit().Port[2].Traff_Class, 4);
	EXPECT_EQ(Edit().Port[1].Traff_Class, 0);
	EXPECT_TRUE(Program->Changes_Pending());
	offer();
	const std::string text = Line("switch config");
	EXPECT_NE(text.find("Marvell Switch Config:"), std::string::npos);
	EXPECT_FALSE(Program->Changes_Pending());
}

TEST_F(Switch_Commands, A_Failed_Reload_Keeps_Both_Copies_And_Warns)
{
	// No daemon exists yet, so the first reload gets no answer at all. The edit of 3 must survive,
	// and the running copy must keep its 0.
	Line("switch config set port 1 qos 3");
	const std::string text = Line("switch config get");
	EXPECT_NE(text.find("<Warning: Switch Config Get - Failed (main program is not running?)>"), std::string::npos);
	EXPECT_EQ(Edit().Port[1].Traff_Class, 3);
	EXPECT_EQ(Program->Switch_Running->Port[1].Traff_Class, 0);
	EXPECT_TRUE(Program->Changes_Pending());

	// The daemon answers but cannot write the exchange file: said as that, not as its absence.
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	const std::string refused = Line("switch config get");
	EXPECT_NE(refused.find("<Warning: Switch Config Get - Failed (" + Program->Paths.Switch_Exchange + " not written)>"),
		  std::string::npos)
		<< refused;
	EXPECT_EQ(Edit().Port[1].Traff_Class, 3);
}

TEST_F(Switch_Commands, Save_Reports_The_Daemons_Answer)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	// An answer of 1 means success; 2 is reported as a failure.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_EQ(Line("switch config save"), "\n\nSwitch Config: Save - Ok\n");
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	EXPECT_EQ(Line("switch config save"), "\n\nSwitch Config: Save - Failed\n");
}

TEST_F(Switch_Commands, Low_Level_Words_Become_Field_Values)
{
	struct Case_t {
		const char *Line;
		// A pointer to member lets each row name the port field its line should change, so one
		// loop checks them all.
		int32_t SW_Config_Port_Struct_t::*Field;
		int Value;
	};
	// Speed and duplex share one field: 100 with half gives 9, and 1000 with auto gives 1. Rates
	// are stored as codes too, 512k as 3. The no_limit row comes after the 512k row, so its 0 is a
	// real change from 3.
	const Case_t cases[] = {
		{"lswitch config set port 1 speed 100 duplex half", &SW_Config_Port_Struct_t::Auto_Mode, 9},
		{"lswitch config set port 1 speed 1000 duplex auto", &SW_Config_Port_Struct_t::Auto_Mode, 1},
		{"lswitch config set port 1 speed auto duplex full", &SW_Config_Port_Struct_t::Auto_Mode, 4},
		{"lswitch config set port 1 egress_rate 512k", &SW_Config_Port_Struct_t::Egress_Rate, 3},
		{"lswitch config set port 1 pri0rate 256m", &SW_Config_Port_Struct_t::Pri0Rate, 12},
		{"lswitch config set port 1 egress_rate no_limit", &SW_Config_Port_Struct_t::Egress_Rate, 0},
		{"lswitch config set port 1 dot1q check", &SW_Config_Port_Struct_t::Dot1Q_Mode, 2},
		{"lswitch config set port 1 egress_mode add_tag", &SW_Config_Port_Struct_t::Egress_Mode, 3},
		{"lswitch config set port 1 discard_untagged enable", &SW_Config_Port_Struct_t::Discard_Untagged, 1},
		{"lswitch config set port 1 ip_prio disable", &SW_Config_Port_Struct_t::IP_Prio, 0},
	};
	for (const Case_t &c : cases) {
		Line(c.Line);
		EXPECT_EQ(Edit().Port[1].*c.Field, c.Value) << c.Line;
	}
	// A port holds one VID, so a typed list leaves a single value: 20,10 ends as 10.
	Line("lswitch config set port 5 vid 20,10");
	EXPECT_EQ(Edit().Port[5].VID, 10);
	// Unlike the role commands, this low-level command on port 0 leaves port 5 alone.
	Line("lswitch config set port 0 port_prio 7");
	EXPECT_EQ(Edit().Port[0].Traff_Class, 7);
	EXPECT_EQ(Edit().Port[5].Traff_Class, 0);
	Line("lswitch config set port 1-3 use_core_tag enable");
	for (int port = 0; port < SW_PORTS; port++)
		EXPECT_EQ(Edit().Port[port].Use_Core_Tag, port >= 1 && port <= 3) << port;
	Line("lswitch config cos set dscp 0-63 2");
	for (int d = 0; d < 64; d++)
		EXPECT_EQ(Edit().COS_DSCP[d], 2);
	// The comma names single values, not a range, so entry 1 between 0 and 7 stays 0.
	Line("lswitch config cos set user_priority 0,7 3");
	EXPECT_EQ(Edit().COS_User_Prio[0], 3);
	EXPECT_EQ(Edit().COS_User_Prio[1], 0);
	EXPECT_EQ(Edit().COS_User_Prio[7], 3);
	// Adds an entry first, so that the removal has something to clear.
	Line("switch config set allowed_vlans 3");
	Line("lswitch config vtu remove all");
	EXPECT_EQ(Edit().VTU_Count, 0);
	EXPECT_EQ(Edit().VTU[3].Valid, 0);
}

TEST_F(Switch_Commands, Table_Lists_Print_In_Typed_Order_Repeats_Included)
{
	const std::string text = Line("lswitch status get vtu,qos,vtu");
	const std::size_t first = text.find("VTU Tab"), qos = text.find("QOS Tab");
	ASSERT_NE(first, std::string::npos) << text;
	EXPECT_LT(first, qos);
	// The search for the repeated table starts at the QOS table. If that table were missing, its
	// position would be npos, which passes the comparison above but makes this search fail.
	EXPECT_NE(text.find("VTU Tab", qos), std::string::npos) << text;
}

} // namespace

// 184 and 186 ask line by line, as the switch menus do, on the session's edit copy.
TEST_F(Switch_Commands, VTU_Add_And_Remove_Ask_For_Their_Values)
{
	// Both commands read from this one text. 100 is the VLAN, 3 the tag of port 0, blank lines
	// leave port 1 at 0, and 5 is the priority. The last 100 answers the remove command, so add
	// must consume exactly its own lines.
	const std::string answers = "100\n3\n\n\n\n\n\n5\nn\n100\n";
	// The stream reads the string's own buffer, so answers must outlive it; mode "r" means the
	// buffer is not written despite the cast.
	std::FILE *in = fmemopen(const_cast<char *>(answers.data()), answers.size(), "r");
	ASSERT_NE(in, nullptr);
	std::FILE *saved = Program->In;
	Program->In = in;
	const int count = Edit().VTU_Count;
	Line("lswitch config vtu add");
	EXPECT_EQ(Edit().VTU[100].Valid, 1);
	EXPECT_EQ(Edit().VTU[100].VID, 100);
	EXPECT_EQ(Edit().VTU[100].VID_Priority, 5);
	EXPECT_EQ(Tag(100, 0), 3);
	EXPECT_EQ(Tag(100, 1), 0);
	EXPECT_EQ(Edit().VTU_Count, count + 1);
	Line("lswitch config vtu remove");
	EXPECT_EQ(Edit().VTU[100].Valid, 0);
	EXPECT_EQ(Edit().VTU_Count, count);
	// The session gets its own input back before the stream is closed, so that Program never holds
	// a closed one.
	Program->In = saved;
	std::fclose(in);
}

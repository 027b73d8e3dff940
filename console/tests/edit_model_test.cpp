// The session's edit/apply model against a scripted daemon: what travels (codes 61, 58, 15, 8
// and the exchange file), what stays when the daemon is down or the switch copy was never read,
// and the start-up, default and save operations.

#include "console/tests/console_fixture.h"

#include "common/fixed_text.h"
#include "common/testing/turn_held.h"
#include "console/edit_rebase.h"
#include "switch/switch_text.h"

namespace {

using Edit_Model = Console_Session_Test;

// The scripts of one apply that the daemon acknowledges whole: its record read, with the
// switch its switch record read, the file and its load, then the record sent and applied.
void Script_Apply(Fake_Daemon_t &daemon, bool with_switch)
{
	if (with_switch) {
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 61
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 58
	}
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}}); // 15
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});                                                 // 8
}

TEST_F(Edit_Model, Apply_Hands_Switch_File_And_Record_To_The_Daemon)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	EXPECT_EQ(Program->Switch_Edit->Max_Frame_Size, 1);
	EXPECT_FALSE(Program->Changes_Pending());
	const ZEM_Config_Record_t daemon_record = *Program->Config_Running;

	Program->Config_Edit->Config.Channels[0].Local_Port = 30000;
	Program->Switch_Edit->Port[1].VID = 77;
	// A channel beyond the count is off in both copies before they are compared.
	Program->Config_Running->Config.Channels[9].Enable = 1;
	ASSERT_TRUE(Program->Changes_Pending());
	daemon.Script(Record_Reply(daemon_record));
	Daemon_Switch(Fetched_Switch(), daemon);
	Script_Apply(daemon, true);
	Program->Changes_Apply();
	EXPECT_FALSE(Program->Changes_Pending());

	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 60, 61, 58, 15, 8}));
	const auto requests = daemon.Requests();
	ZEM_Config_Record_t sent;
	ASSERT_EQ(requests[5][1].size(), sizeof(sent));
	std::memcpy(&sent, requests[5][1].data(), sizeof(sent));
	EXPECT_EQ(sent.Config.Channels[0].Local_Port, 30000);
	// The exchange file holds the edited switch configuration.
	SW_Config_Struct_t exchanged;
	ASSERT_TRUE(Switch_Config_Text_Parse(Program->Paths.Switch_Exchange.c_str(), exchanged));
	EXPECT_EQ(exchanged.Port[1].VID, 77);
	EXPECT_EQ(Program->Switch_Running->Port[1].VID, 77);
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("30000"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("Warning"), std::string::npos) << screen;
	EXPECT_EQ(screen.find("elsewhere"), std::string::npos) << screen;
}

TEST_F(Edit_Model, A_Switch_Copy_Without_Changes_Is_Not_Sent)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	daemon.Script(Record_Reply(*Program->Config_Running));
	Program->Config_Edit->Config.Channels[1].Remote_Port = 4444;
	Script_Apply(daemon, false);
	Program->Changes_Apply();
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 15, 8}));
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("4444\nSwitch: [no_changes]\n"), std::string::npos) << screen;
}

// `config set vlan enable` whose interface the daemon could not make: the daemon refuses the
// apply with its reason, the console says it beside the switch's line, and the change stays
// this session's edit (the daemon runs what it ran).
TEST_F(Edit_Model, An_Apply_The_Daemon_Refuses_Is_Said_With_Its_Reason)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	daemon.Script(Record_Reply(*Program->Config_Running));
	Program->Config_Edit->Config.Common.VLAN_Enable = 1;
	Fake_Daemon_Bytes_t refusal = Fake_Daemon_Int(2);
	const char reason[] = "VLAN interface eth0.100 could not be made";
	// room first: GCC 12 takes the growing insert for an overrun of the 4 bytes
	refusal.reserve(refusal.size() + sizeof(reason));
	refusal.insert(refusal.end(), reason, reason + sizeof(reason));
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}}); // 15
	daemon.Script({{.Reply = refusal}});                                                             // 8
	Program->Changes_Apply();
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 15, 8}));
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("Switch: [no_changes]\n<Warning: Settings Apply - Failed (VLAN interface eth0.100 could "
			      "not be made)>\n"),
		  std::string::npos)
		<< screen;
	EXPECT_EQ(Program->Config_Running->Config.Common.VLAN_Enable, 0);
	EXPECT_TRUE(Program->Changes_Pending());
}

// The daemon's records could not be read at the apply (it went away): no copy is sent.
TEST_F(Edit_Model, Daemon_Down_Logs_Warns_And_Leaves_Nothing_Pending)
{
	// The exchange file was read at the start, then the daemon went away.
	{
		Fake_Daemon_t daemon(Dir.Path("zem"));
		Switch_Fetch(true, &daemon);
	}
	Program->Config_Edit->Config.Channels[0].Local_Port = 30002;
	Program->Switch_Edit->Port[1].VID = 77;
	Program->Changes_Apply();
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("30002"), std::string::npos) << screen;
	EXPECT_NE(screen.find("Switch: Apply Changes - Failed\n"), std::string::npos) << screen;
	EXPECT_NE(screen.find("<Warning: Settings Apply - Failed (main program is not running?)>\n"), std::string::npos);
	EXPECT_FALSE(File_Exists(Program->Paths.Switch_Exchange.c_str()));
	EXPECT_FALSE(Program->Changes_Pending());
}

TEST_F(Edit_Model, A_Switch_Copy_Never_Read_Is_Neither_Sent_Nor_Saved)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(false, &daemon);
	daemon.Script(Record_Reply(*Program->Config_Running));
	Program->Switch_Edit->Port[1].VID = 77;
	Script_Apply(daemon, false);
	Program->Changes_Apply();
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 15, 8}));
	EXPECT_FALSE(File_Exists(Program->Paths.Switch_Exchange.c_str()));
	EXPECT_NE(Out.Text().find("Switch: Apply Changes - Failed\n"), std::string::npos) << Out.Text();

	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 9
	Program->Config_Save();
	EXPECT_FALSE(File_Exists(Program->Paths.Switch_Startup.c_str()));
	EXPECT_NE(Out.Text().find("ZEM Switch Config: Save  - Failed\n"), std::string::npos);
}

// The daemon's switch record cannot be read back through the exchange file: nothing of the
// switch goes (no code 61 or 58), the record does.
TEST_F(Edit_Model, An_Exchange_File_That_Cannot_Be_Read_Sends_No_Switch)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	Program->Paths.Switch_Exchange = Dir.Path("missing-folder/sw.cfg");
	Program->Switch_Edit->Port[1].VID = 77;
	daemon.Script(Record_Reply(*Program->Config_Running));
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 60
	Script_Apply(daemon, false);
	Program->Changes_Apply();
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 60, 15, 8}));
	EXPECT_NE(Out.Text().find("Switch: Apply Changes - Failed\n"), std::string::npos);
}

TEST_F(Edit_Model, A_Nack_Of_Code_58_Is_Reported)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	Program->Switch_Edit->Port[1].VID = 77;
	daemon.Script(Record_Reply(*Program->Config_Running));
	Daemon_Switch(Fetched_Switch(), daemon);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 61
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}}); // 58
	Script_Apply(daemon, false);
	Program->Changes_Apply();
	EXPECT_EQ(Codes(daemon), (std::vector<int32_t>{60, 5, 60, 61, 58, 15, 8}));
	EXPECT_NE(Out.Text().find("Switch: Apply Changes - Failed\n"), std::string::npos);
	EXPECT_FALSE(Program->Changes_Pending());
}

TEST_F(Edit_Model, Save_Through_The_Daemon_Or_Into_The_Files)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}}); // 9
	Program->Config_Save();
	EXPECT_EQ(Out.Text(), "\n\nZEM Config: Save - Ok\n");
	SW_Config_Struct_t saved;
	ASSERT_TRUE(Switch_Config_Text_Parse(Program->Paths.Switch_Startup.c_str(), saved));
	EXPECT_EQ(saved.Max_Frame_Size, 1);
	EXPECT_FALSE(File_Exists(Config_Path.c_str()));

	// The daemon does not answer: the session writes the -config file itself.
	Program->Config_Edit->Config.Channels[0].Local_Port = 30004;
	Program->Config_Save();
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("<Warning: Settings Save To File - Failed (main program is not running?)>\n"
			      "ZEM Config: Save - Ok\n"),
		  std::string::npos)
		<< screen;
	ZEM_Config_Record_t written = ZEM_Config_Record_Make(4);
	ASSERT_TRUE(ZEM_Config_File_Read(written, Config_Path));
	EXPECT_EQ(written.Config.Channels[0].Local_Port, 30004);

	// The daemon refuses: its save failed, which is said; the session writes no file itself.
	std::filesystem::remove(Config_Path);
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}}); // 9
	Program->Config_Save();
	EXPECT_EQ(Out.Text().substr(screen.size()), "\n\nZEM Config: Save - Failed\n");
	EXPECT_FALSE(File_Exists(Config_Path.c_str()));

	// A start-up file that cannot be written is reported, and the old one is kept whole.
	Program->Paths.Switch_Startup = Dir.Path("missing-folder/sw.cfg");
	Program->Config_Save();
	EXPECT_NE(Out.Text().find("ZEM Switch Config: Save  - Failed\n"), std::string::npos);
}

TEST_F(Edit_Model, Start_Up_And_Default_Loads_Change_Only_The_Edit_Copies)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Switch_Fetch(true, &daemon);
	ZEM_Config_Record_t startup = ZEM_Config_Record_Make(4);
	startup.Config.Channels[2].Local_Port = 31000;
	startup.Config.Channels[6].Enable = 1; // beyond the channel count
	ASSERT_TRUE(ZEM_Config_File_Write(startup, Program->Paths.Config_Startup));
	SW_Config_Struct_t switch_startup;
	Switch_Config_Defaults_Set(switch_startup);
	switch_startup.Port[1].VID = 77;
	ASSERT_EQ(Switch_Config_Text_Save(switch_startup, Program->Paths.Switch_Startup.c_str()), 1);

	EXPECT_TRUE(Program->Startup_Config_Load());
	EXPECT_EQ(Program->Config_Edit->Config.Channels[2].Local_Port, 31000);
	EXPECT_EQ(Program->Config_Edit->Config.Channels[6].Enable, 0);
	EXPECT_EQ(Program->Switch_Edit->Port[1].VID, 77);
	EXPECT_NE(Program->Config_Running->Config.Channels[2].Local_Port, 31000);
	EXPECT_EQ(Program->Switch_Running->Max_Frame_Size, 1);

	// Defaults keep the device's own MAC and description.
	Program->Config_Edit->Config.Common.Device_MAC[5] = 0x42;
	Program->Default_Config_Load();
	ZEM_Config_Record_t expected = ZEM_Config_Record_Make(4);
	EXPECT_EQ(Program->Config_Edit->Config.Channels[2].Local_Port, expected.Config.Channels[2].Local_Port);
	EXPECT_EQ(Program->Config_Edit->Config.Common.Device_MAC[5], 0x42);
	SW_Config_Struct_t defaults;
	Switch_Config_Defaults_Set(defaults);
	EXPECT_EQ(std::memcmp(Program->Switch_Edit, &defaults, sizeof(defaults)), 0);
	EXPECT_TRUE(Program->Changes_Pending());
}

TEST_F(Edit_Model, Edit_Bracket_Restores_Both_Copies)
{
	Switch_Fetch(false, nullptr);
	Program->Edit_Begin();
	Program->Config_Edit->Config.Channels[0].Local_Port = 1;
	Program->Config_Running->Config.Channels[0].Local_Port = 2;
	Program->Switch_Edit->Port[1].VID = 77;
	Program->Edit_End();
	EXPECT_EQ(Program->Config_Edit->Config.Channels[0].Local_Port, Program->Config_Running->Config.Channels[0].Local_Port);
	EXPECT_NE(Program->Config_Edit->Config.Channels[0].Local_Port, 1);
	EXPECT_EQ(Program->Switch_Edit->Port[1].VID, Program->Switch_Running->Port[1].VID);
	EXPECT_FALSE(Program->Changes_Pending());
	EXPECT_FALSE(Program->Config_Backup);
	EXPECT_FALSE(Program->Switch_Backup);
}

// Each read and write of the daemon's records waits while another door holds the turn: a code
// 60 between a door's save of the switch file and its code 58 would put the daemon's old record
// back in it.
TEST_F(Edit_Model, Waits_For_Another_Doors_Turn)
{
	const auto applied = [this] {
		const std::size_t from = Out.Text().size();
		Program->Changes_Apply();
		return Out.Text().find("Failed", from) == std::string::npos;
	};
	const struct {
		const char *Name;
		std::function<void(Fake_Daemon_t &)> Script;
		std::function<bool()> Door;
		std::vector<int32_t> Codes;
	} cases[] = {
		{"switch fetch", [this](Fake_Daemon_t &d) { Daemon_Switch(Fetched_Switch(), d); },
		 [this] { return Program->Switch_Config_Fetch(); }, {60}},
		{"switch reload", [this](Fake_Daemon_t &d) { Daemon_Switch(Fetched_Switch(), d); },
		 [this] { return Program->Switch_Config_Reload(); }, {60}},
		{"menu send",
		 [this](Fake_Daemon_t &d) {
			 d.Script(Record_Reply(*Program->Config_Running));
			 Script_Apply(d, false);
		 },
		 [this] {
			 Program->Config_Edit->Config.Channels[0].Local_Port = 30006;
			 return Config_Edits_Send(*Program, *Program->Config_Edit, *Program->Config_Running, 4, nullptr);
		 },
		 {5, 15}},
		{"apply",
		 [this](Fake_Daemon_t &d) {
			 d.Script(Record_Reply(*Program->Config_Running));
			 Daemon_Switch(Fetched_Switch(), d);
			 Script_Apply(d, true);
			 Program->Config_Edit->Config.Channels[0].Local_Port = 30007;
			 Program->Switch_Edit->Port[1].VID = 77;
		 },
		 applied, {5, 60, 61, 58, 15, 8}},
		// last: the session keeps no configuration copies from here on
		{"apply of the switch alone",
		 [this](Fake_Daemon_t &d) {
			 Daemon_Switch(Fetched_Switch(), d);
			 Script_Apply(d, true);
			 Program->Switch_Edit->Port[1].VID = 78;
			 Program->Config_Edit.reset();
			 Program->Config_Running.reset();
		 },
		 applied, {60, 61, 58}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Name);
		{
			Fake_Daemon_t fetch(Dir.Path("zem"));
			Switch_Fetch(true, &fetch);
		}
		Fake_Daemon_t daemon(Dir.Path("zem"));
		c.Script(daemon);
		EXPECT_TRUE(Turn_Held_Run(Dir.Path("zem"), c.Door, [&] { return daemon.Connections() == 0; }));
		EXPECT_EQ(Codes(daemon), c.Codes);
	}
}

TEST(Switch_Port_List, The_CPU_Port_Brings_The_FPGA_Port)
{
	const struct {
		std::vector<std::string> In, Out;
	} cases[] = {
		{{"0", "2"}, {"0", "2", "5"}},
		{{"2", "3"}, {"2", "3"}},
		{{"0", "5"}, {"0", "5"}},
		{{}, {}},
		{{"00"}, {"00", "5"}},
	};
	for (auto c : cases) {
		AT91_IRQ_Test_Processor_Cli_t::Switch_Port_List_HWTX_Add(c.In);
		EXPECT_EQ(c.In, c.Out);
	}
}

} // namespace

namespace {

// Edits laid on a newer record keep their fields whole: a number or a text that both sides
// changed is the edit's, never bytes of each; what only the newer record changed stays.
TEST(Edits_Rebase, Fields_Changed_By_The_Edit_Come_Whole_The_Rest_From_The_Base)
{
	ZEM_Config_Record_t running = ZEM_Config_Record_Make(4);
	Fixed_Text_Set(running.Config.Channels[1].Channel_Description, "a long old description");
	running.Config.Channels[1].Local_Port = 0x1388;
	ZEM_Config_Record_t base = running, edit = running;
	Fixed_Text_Set(base.Config.Channels[1].Channel_Description, "menu");
	base.Config.Channels[1].Local_Port = 0x1389;
	base.Config.Common.Device_IP = 0x0700000A;
	base.Config.Channels[2].Event_LOS_UP_Enable = 1;
	Fixed_Text_Set(edit.Config.Channels[1].Channel_Description, "pendcli");
	edit.Config.Channels[1].Local_Port = 0x1488;
	edit.Config.Channels[2].Event_AIS_UP_Enable = 1;
	edit.Ex.Intervals[3] = 0x00010003;
	ZEM_Config_Record_t expected = base;
	expected.Config.Channels[1] = edit.Config.Channels[1];
	expected.Config.Channels[2].Event_AIS_UP_Enable = 1;
	expected.Ex.Intervals[3] = 0x00010003;
	Config_Edits_Rebase(edit, running, base);
	EXPECT_EQ(std::memcmp(&edit, &expected, sizeof(edit)), 0);
	EXPECT_EQ(Fixed_Text_View(edit.Config.Channels[1].Channel_Description), "pendcli");

	auto switch_running = std::make_unique<SW_Config_Struct_t>();
	Switch_Config_Defaults_Set(*switch_running);
	auto switch_base = std::make_unique<SW_Config_Struct_t>(*switch_running);
	auto switch_edit = std::make_unique<SW_Config_Struct_t>(*switch_running);
	Switch_VTU_Entry_Init(switch_base->VTU[77], 77);
	switch_base->VTU[77].Valid = 1;
	switch_base->VTU_Count = Switch_VTU_Valid_Count(*switch_base);
	switch_base->Port[2].Traff_Class = 2;
	Switch_VTU_Entry_Init(switch_edit->VTU[10], 10);
	switch_edit->VTU[10].Valid = 1;
	switch_edit->VTU_Count = Switch_VTU_Valid_Count(*switch_edit);
	switch_edit->Port[1].Traff_Class = 3;
	Fixed_Text_Set(switch_edit->VLAN_Port_List[1], "10");
	Switch_Edits_Rebase(*switch_edit, *switch_running, *switch_base);
	EXPECT_EQ(switch_edit->VTU[77].Valid, 1);
	EXPECT_EQ(switch_edit->VTU[10].Valid, 1);
	EXPECT_EQ(switch_edit->VTU_Count, switch_running->VTU_Count + 2);
	EXPECT_EQ(switch_edit->Port[1].Traff_Class, 3);
	EXPECT_EQ(switch_edit->Port[2].Traff_Class, 2);
	EXPECT_EQ(Fixed_Text_View(switch_edit->VLAN_Port_List[1]), "10");
}

} // namespace

// The status views and the SFP view through the engine's matching and dispatch, against a
// scripted daemon that answers with one fixture state record.

#include "console/tests/console_fixture.h"

#include "cli/cli_items.h"
#include "cli/zem_cli.h"
#include "common/text_checks.h"
#include "hardware/sfp.h"

namespace {

// A test types a line through Line, which runs it against the root command tree and returns the
// text it added to Out. State_Reply queues the Fixture record as the daemon's answer, and State is
// the record the program itself holds. State starts all zero, so Fixture's values in a view can
// only have come through the daemon.
class Status_Commands : public Console_Session_Test {
protected:
	ZEM_Cli_Command_Tree_t Tree{ZEM_Cli_Access_Level_root};
	ZEM_State_Record_t State{};
	ZEM_State_Record_t Fixture{};

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		Program->Tree_Build(Tree, 0);
		// The program works on the test's own State through this pointer, so a test can also write
		// State directly to choose what a view that asks nothing will show.
		Program->State_Record = &State;
		ZEM_State_Common_Struct_t &c = Fixture.State.Common;
		IP_Str_To_Value("192.168.1.10", c.Device_IP);
		IP_Str_To_Value("255.255.255.0", c.Device_Mask);
		c.Device_Gateway = 0;
		const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
		std::memcpy(c.Device_MAC, mac, 6);
		// Index n is channel n + 1 on the command line. Channel 3, for instance, gets local port
		// 20000 + 2 * 2 = 20004 and remote port 20104. Only channel 2 is disabled, and only
		// channel 1 is master with its link up.
		for (int n = 0; n < 3; n++) {
			ZEM_State_Channel_Struct_t &ch = Fixture.State.Channels[n];
			ch.Enable = n != 1;
			ch.Master = n == 0;
			ch.Local_Port = 20000 + 2 * n;
			ch.Remote_Port = 20100 + 2 * n;
			ch.Link_Status = n == 0;
			ch.E1_Buf_Size = 8;
			IP_Str_To_Value("10.0.0.2", ch.Remote_IP);
			Fixture.Ex.Intervals[n] = 0xFFFFFFFF;
		}
		// The views spell 0x30 as "local,remote" and 0x10 as "local"; channel 3 keeps 0 and shows
		// "disabled".
		Fixture.State.Channels[0].Loopback = 0x30;
		Fixture.State.Channels[1].Loopback = 0x10;
		Fixture.State.Channels[1].Output = 0x09; // AIS and 10e5
		// With both flags set, channel 3's mode prints as "E0,OMC"; channel 1, with both zero,
		// prints "E1,HDB".
		Fixture.State.Channels[2].Mode_E0 = 1;
		Fixture.State.Channels[2].Mode_OMC = 1;
	}
	// Queues one answer holding the raw bytes of the whole record. One call serves one request for
	// the state, so it is repeated before each line that fetches it.
	void State_Reply(Fake_Daemon_t &daemon)
	{
		Fake_Daemon_Bytes_t bytes(sizeof(Fixture));
		std::memcpy(bytes.data(), &Fixture, sizeof(Fixture));
		daemon.Script({{.Reply = bytes}});
	}
	std::string Line(const std::string &line)
	{
		const std::size_t before = Out.Text().size();
		// Cleared first, so that the 1 expected below comes from this line and not from an earlier
		// one. The check holds for silent commands too: an empty result still means that the line
		// was matched and handled.
		Program->Realized = 0;
		Program->Execute(line.c_str(), static_cast<int>(line.size()), Tree, true, false);
		std::fflush(Out.File);
		EXPECT_EQ(Program->Realized, 1) << line;
		return Out.Text().substr(before);
	}
};

TEST_F(Status_Commands, Device_Views_Print_The_Refreshed_Record)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	State_Reply(daemon);
	EXPECT_EQ(Line("status get device"),
		  "\n\nDevice:\n ip: 192.168.1.10 mask: 255.255.255.0 gateway: 0.0.0.0(dis) mac: 00:1A:2B:3C:4D:5E\n");
	// Typed order; dscp asked from the daemon.
	State_Reply(daemon);
	// The answers are used in the order they are queued: first the state record, then the DSCP
	// value.
	daemon.Script({{.Reply = Fake_Daemon_Int(46)}});
	EXPECT_EQ(Line("status get device dscp,gateway,ip"), "\n\nDevice:\n dscp: 46 gateway: 0.0.0.0(dis) ip: 192.168.1.10\n");
	State_Reply(daemon);
	EXPECT_EQ(Line("status get device hostname"), "\n\nDevice:\n\n");
	// The state answered, the DSCP request not: 48.
	State_Reply(daemon);
	daemon.Script({{}});
	EXPECT_EQ(Line("status get device dscp"), "\n\nDevice:\n dscp: 48\n");
}

TEST_F(Status_Commands, Channel_Table_In_Channel_Order_With_Columns_As_Typed)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	State_Reply(daemon);
	// The rows follow channel order although 3 was typed first. The columns, in the next command,
	// follow the typed order, and a repeated name prints its column twice. Ch, M/S and Enable lead
	// the table even when they are not asked for.
	EXPECT_EQ(Line("status get channel 3,1"),
		  "\n"
		  "Ch M/S Enable:  Local Port: Link: Remote IP:      Remote Port: Mode:  OMC Code IN: OMC Code OUT: "
		  "Reset Mode: E1 Buf Size: Intervals: Loopback:     \n"
		  " 1   M  enabled       20000   yes        10.0.0.2        20100 E1,HDB            0             0 "
		  "          0            8   FFFFFFFF   local,remote\n"
		  " 3   S  enabled       20004    no        10.0.0.2        20104 E0,OMC            0             0 "
		  "          0            8   FFFFFFFF       disabled\n");
	State_Reply(daemon);
	EXPECT_EQ(Line("status get channel 2 loopback,link,loopback"),
		  "\nCh M/S Enable:  Loopback:      Link: Loopback:     \n"
		  " 2   S disabled          local    no          local\n");
}

TEST_F(Status_Commands, Output_Views_From_State_And_From_The_Edit_Copy)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	State_Reply(daemon);
	EXPECT_EQ(Line("status get channel 1-2 output"), "\n\nCh Output:\n 1 default\n 2 AIS 10e5\n");
	// Channel 1 has Output 0 in the daemon's record, shown as "default" above, so LOF below can
	// only come from the edit copy.
	Program->Config_Edit->Config.Channels[0].Output = 0x02;
	Cli_Command_Abstract_t command;
	command.ID = ZEM_Cli_Command_ID_config_get_channel_output;
	Cli_Command_Item_Int_List_t word(1, 4), channels(1, 4);
	// The handler is called without the matching step, so the items are put together by hand, with
	// the channel list in fourth place after three fillers. The list holds pointers to locals,
	// which must outlive the call.
	command.Items = {&word, &word, &word, &channels};
	channels.List_Values = {"1"};
	const std::size_t before = Out.Text().size();
	EXPECT_EQ(Program->Command_Config_Get_Channel_Output(command, false), 1);
	EXPECT_EQ(Out.Text().substr(before), "\n\nCh Output:\n 1 LOF\n");
	// The one connection belongs to the status line; the configuration view asks the daemon
	// nothing.
	EXPECT_EQ(daemon.Connections(), 1);
}

TEST_F(Status_Commands, VLAN_Table_Shows_The_Last_Record_Without_Asking)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	// Only this flag is set in the edit copy while State is all zero, yet the tdm mask shows "en".
	// The view therefore joins values from the state record with force flags from the edited
	// configuration.
	Program->Config_Edit->Config.Common.TDM_VLAN_Mask_Force = 1;
	EXPECT_EQ(Line("status get vlan"),
		  "\n\nVLAN: disabled\n"
		  "vlan:   vid: en: ip:             en: mask:           en: gateway:        en: mac:              en:\n"
		  "control    0 dis 0.0.0.0         dis 0.0.0.0         dis 0.0.0.0         dis 00:00:00:00:00:00 dis\n"
		  "tdm        0 dis 0.0.0.0         dis 0.0.0.0         en  0.0.0.0         dis 00:00:00:00:00:00 dis\n");
	State.State.Common.VLAN_Enable = 1;
	State.State.Common.TDM_VLAN_ID = 20;
	// Here both rows and columns follow the typed order, unlike the channel table, which sorts its
	// rows.
	EXPECT_EQ(Line("status get vlan tdm,control mask,vid"),
		  "\n\nVLAN: enabled\n"
		  "vlan:   mask:           en: vid: en:\n"
		  "tdm     0.0.0.0         en    20 en \n"
		  "control 0.0.0.0         dis    0 dis\n");
	EXPECT_EQ(daemon.Connections(), 0);
}

TEST_F(Status_Commands, Without_The_Daemon_Each_View_Says_So_Or_Stays_Silent)
{
	// No daemon exists in this test, so each request fails. The wording differs by view: the
	// device view puts a blank before "Error", and the channel table prints not even its heading.
	EXPECT_EQ(Line("status"), "\n\nError: can not get Status\n");
	EXPECT_EQ(Line("status get device"), "\n\n Error: can not get Status\n");
	EXPECT_EQ(Line("status get device ip,dscp"), "\n\n Error: can not get Status\n");
	EXPECT_EQ(Line("status get channel 1"), "");
	EXPECT_EQ(Line("status get channel 1 link"), "");
	EXPECT_EQ(Line("status get channel 1 output"), "\n\nError: can not get Status\n");
}

TEST_F(Status_Commands, SFP_Pages_Per_Port_In_Order)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	Fake_Daemon_Bytes_t present(sizeof(ZEM_SFP_Data_t), 0), absent(sizeof(ZEM_SFP_Data_t), 0);
	// The last byte tells the two replies apart: with 1 the module's data is shown, with 0 the
	// port is reported as "Not Found".
	present.back() = 1;
	// Bytes 20 to 35 of an SFP's identification page hold the vendor name, padded with blanks to
	// 16 characters.
	std::memcpy(present.data() + 20, "ACME SFP        ", 16);
	daemon.Script({{.Expect = 8, .Reply = present}});
	daemon.Script({{.Expect = 8, .Reply = absent}});
	const std::string brief = Line("status get sfp");
	EXPECT_EQ(brief.rfind("\n\nSFP Info:\n\nSFP1:\n", 0), 0u) << brief;
	EXPECT_NE(brief.find("ACME"), std::string::npos) << brief;
	EXPECT_NE(brief.find("SFP2:\nSFP2: Not Found\n"), std::string::npos) << brief;
	// The verbose view makes two requests per port, so the first two answers go to SFP1 and the
	// last two to SFP2.
	for (int i = 0; i < 4; i++)
		daemon.Script({{.Expect = 8, .Reply = i < 2 ? present : absent}});
	Line("status get sfp verbose");
	std::vector<std::pair<int32_t, int32_t>> asked;
	const auto &requests = daemon.Requests();
	// The first two requests came from the brief view and are skipped. Each request is 8 bytes,
	// two 32-bit integers, the second being the port number.
	for (std::size_t i = 2; i < requests.size(); i++) {
		int32_t pair[2];
		std::memcpy(pair, requests[i][0].data(), 8);
		asked.emplace_back(pair[0], pair[1]);
	}
	const std::vector<std::pair<int32_t, int32_t>> order = {{73, 1}, {74, 1}, {73, 2}, {74, 2}};
	EXPECT_EQ(asked, order);
	// The lines are the daemon's: the session never maps them.
	EXPECT_FALSE(SFP_PIO_Is_Open());
}

} // namespace

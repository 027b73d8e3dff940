// The pages of the request handler: which blocks each page reads from the daemon, in which
// order, and what it writes; the syslog table from the agent's message files.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/fake_daemon.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/version_record.h"
#include "common/zem_client.h"
#include "switch/switch_text.h"
#include "web/page_assembly.h"
#include "web/parameter_builders.h"
#include "web/tests/web_test_paths.h"

namespace {

using P = Web_Table_Page_t;

// Draws the web pages against a fake daemon and temporary files, then checks the request codes
// sent and the text written. The fixture builds a page context for two channels with its sockets
// and files in temporary directories, and fixes the clock. A test scripts the daemon's replies in
// the order in which the page connects, draws the page, and reads Context->Output, which the draws
// of one test share. A daemon lives until its block closes, so a draw after that finds none. The
// derived golden fixture edits the records and compares whole pages with stored text.
class Page_Assembly : public ::testing::Test {
protected:
	void SetUp() override
	{
		Context = ZEM_Web_Page_Context_Make(2, Web_Test_Paths(Sockets, Dir));
		// Both clock functions return constants, so text made from them is the same in each run.
		// The clock is not part of the context, so the previous one is kept for TearDown to put
		// back.
		Previous_Clock = Web_Clock_Set({[] { return int64_t{1765740000}; }, [] { return int64_t{90061}; }});
	}
	void TearDown() override { Web_Clock_Set(Previous_Clock); }

	// The request code of each connection the daemon saw.
	static std::vector<int32_t> Codes(const Fake_Daemon_t &daemon) { return daemon.Codes(); }

	Fake_Daemon_Dir_t Sockets;
	Temp_Dir_t Dir;
	Recording_Runner_t Runner;
	// Declared after Runner, which it refers to: members are destroyed in reverse order, so the
	// scope ends while the runner still exists.
	Command_Runner_Scope_t Scope{Runner};
	std::unique_ptr<ZEM_Web_Page_Context_t> Context;
	Web_Test_Retry_Now_t Retry_Now;
	Web_Clock_t Previous_Clock;
};

TEST(Page_Actions, Each_Table_Action_Names_Its_Page)
{
	// Table is the expected return value and Page the expected output argument. Page is compared
	// only where Table is true; the other rows carry VERSION just to fill the field.
	struct Case_t {
		int Action;
		bool Table;
		P Page;
	};
	for (const Case_t &c : std::vector<Case_t>{
		     {4, true, P::CONFIG_COMMON},   {5, true, P::CONFIG_COMMON},   {14, true, P::CONFIG_CHANNELS},
		     {18, true, P::CONFIG_SNMP},    {26, true, P::CONFIG_INTERVALS}, {30, true, P::CONFIG_SWITCH},
		     {31, true, P::STATUS_COMMON},  {33, true, P::STATUS_ERRORS},  {39, true, P::STATUS_ERRORS},
		     {71, true, P::STATUS_ERRORS},  {72, true, P::STATUS_PACKET_STATISTICS},
		     {104, true, P::STATUS_PACKET_STATISTICS}, {12, true, P::SYSLOG}, {36, true, P::SYSLOG},
		     {37, true, P::USERS},          {38, true, P::STATUS_SWITCH},  {115, true, P::VERSION},
		     {0, false, P::VERSION},        {3, false, P::VERSION},        {105, false, P::VERSION},
		     {114, false, P::VERSION},
	     }) {
		P page = P::VERSION;
		EXPECT_EQ(Web_Table_Page_Of_Action(c.Action, page), c.Table) << c.Action;
		if (c.Table) {
			EXPECT_EQ(page, c.Page) << c.Action;
		}
	}
}

// The codes each page sends, in order, with auto-apply on and off; nothing answers, and every
// page is still drawn from the blocks it has.
TEST_F(Page_Assembly, Reads_Of_Every_Page_In_Order)
{
	// With auto-apply on, a configuration page may fetch the daemon's record first; with it off,
	// it asks nothing and shows the edits of the session. CONFIG_SWITCH, for example, sends 60 or
	// nothing, while CONFIG_TIME sends nothing in either mode. The status pages send the same
	// codes both ways.
	struct Case_t {
		P Page;
		std::vector<int32_t> Auto_On;
		std::vector<int32_t> Auto_Off;
	};
	const std::vector<int32_t> state_e1 = {6, 47};
	for (const Case_t &c : std::vector<Case_t>{
		     {P::CONFIG_COMMON, {5}, {}},
		     {P::CONFIG_CHANNELS, {5}, {}},
		     {P::CONFIG_VLAN, {5}, {}},
		     {P::CONFIG_SNMP, {5}, {}},
		     {P::CONFIG_EVENTS, {5}, {}},
		     {P::CONFIG_SYSLOG, {5}, {}},
		     {P::CONFIG_NTP, {5}, {}},
		     {P::CONFIG_INTERVALS, {5}, {}},
		     {P::CONFIG_TIME, {}, {}},
		     {P::CONFIG_SWITCH, {60}, {}},
		     {P::STATUS_COMMON, state_e1, state_e1},
		     {P::STATUS_CHANNELS, state_e1, state_e1},
		     {P::STATUS_ERRORS, {6, 47, 57}, {6, 47, 57}},
		     {P::STATUS_PACKET_STATISTICS, {55, 29, 57}, {55, 29, 57}},
		     {P::STATUS_VLAN, state_e1, state_e1},
		     {P::SYSLOG, {}, {}},
		     {P::STATUS_SWITCH, {62}, {62}},
		     {P::VERSION, {72}, {72}},
	     }) {
		for (const bool automatic : {true, false}) {
			SCOPED_TRACE(std::to_string(static_cast<int>(c.Page)) + (automatic ? " auto" : " manual"));
			Context->Changes_Apply_Auto = automatic;
			// Put there on purpose: the table must start at offset 0 below, so text from an
			// earlier draw may not survive.
			Context->Output << "stale";
			{
				Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
				EXPECT_TRUE(Web_Page_Table(*Context, c.Page, "admin"));
				EXPECT_EQ(Codes(daemon), automatic ? c.Auto_On : c.Auto_Off);
			}
			const std::string text = Context->Output.str();
			EXPECT_EQ(text.rfind("<table>\n", 0), 0u) << "Output is reset first";
			// The closing tag and its newline are 9 characters, so a distance of 9 from the end
			// means that nothing follows the table.
			EXPECT_EQ(text.size() - text.rfind("</table>\n"), 9u);
			// And with the daemon stopped, the page is drawn all the same.
			EXPECT_TRUE(Web_Page_Table(*Context, c.Page, "admin"));
			EXPECT_EQ(Context->Output.str(), text);
		}
	}
	// The users page: a user sees only his own line, written escaped.
	Context->Output << "x";
	// The admin line must be absent from this user's page, the markup in the name must come out as
	// entities, and the second field, 4567, must not be shown.
	Dir.Write("access.txt", "admin,0123,admin\nbob<i>,4567,user\n");
	EXPECT_TRUE(Web_Page_Table(*Context, P::USERS, "user", "bob<i>"));
	EXPECT_EQ(Context->Output.str(),
		  "<table>\n<tr><th class=\"channel_table_header\">User</th><th class=\"channel_table_header\">"
		  "Access</th></tr>\n<tr><td class=\"parameter_value\">bob&lt;i&gt;</td><td class=\"parameter_value\">"
		  "user</td></tr>\n</table>\n");
}

// A full refresh asks for 5 and 60 whatever the auto-apply setting. Without a full refresh,
// auto-apply adds 5 alone, and with both off just the status codes go out.
TEST_F(Page_Assembly, Full_Page_Reads_And_Template)
{
	struct Case_t {
		bool Full_Refresh;
		bool Automatic;
		std::vector<int32_t> Codes;
	};
	const std::vector<int32_t> status = {6, 62, 55, 47, 57, 29};
	// Takes its argument by value and appends the status codes to that copy, so with({5, 60})
	// gives 5, 60, 6, 62, 55, 47, 57, 29.
	const auto with = [&](std::vector<int32_t> first) {
		first.insert(first.end(), status.begin(), status.end());
		return first;
	};
	for (const Case_t &c : std::vector<Case_t>{{true, false, with({5, 60})},
						   {true, true, with({5, 60})},
						   {false, true, with({5})},
						   {false, false, status}}) {
		Context->Changes_Apply_Auto = c.Automatic;
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		Web_Page_Full(*Context, c.Full_Refresh);
		EXPECT_EQ(Codes(daemon), c.Codes) << c.Full_Refresh << c.Automatic;
	}
	EXPECT_EQ(Context->Output.str(), "") << "no template: no page text";
	Dir.Write("index_template.html", "");
	Web_Page_Full(*Context, false);
	EXPECT_EQ(Context->Output.str(), "");

	// No read replaces this name before the draw below: the last case left auto-apply off, no full
	// refresh is asked for, and no daemon is running.
	std::strcpy(Context->Config->Config.Common.Device_Description, "gw");
	Dir.Write("index_template.html", "<html><tbody>HOST_TR</tbody></html>\n");
	// Unlike Web_Page_Table, the full page is appended to what the buffer already holds, so this
	// text must still stand in front.
	Context->Output << "kept ";
	Web_Page_Full(*Context, false);
	EXPECT_EQ(Context->Output.str(),
		  "kept <html><tbody><td>Hostname:</td><td><strong>gw</strong></td></tbody></html>\n");
}

// The exchange file replaces the running record only when the daemon acknowledged code 60 and
// the file is good: never factory defaults from a missing or bad file.
TEST_F(Page_Assembly, Switch_Record_From_The_Acknowledged_Exchange_File_Only)
{
	SW_Config_Struct_t &running = *Context->Switch.Switch_Running_Config_Get();
	SW_Config_Struct_t &applied = *Context->Switch.Switch_Applied_Config_Get();
	// The content of the exchange file: Max_Frame_Size 1 here against 0 in the session's record
	// tells after each step which of the two is in force.
	auto daemon_record = std::make_unique<SW_Config_Struct_t>();
	Switch_Config_Defaults_Set(*daemon_record);
	daemon_record->Max_Frame_Size = 1;
	ASSERT_EQ(Switch_Config_Text_Save(*daemon_record, Context->Paths.Switch_Text.c_str()), 1);
	running.Max_Frame_Size = 0; // an edit of this session
	const auto ack = Fake_Daemon_Script_t{{.Reply = Fake_Daemon_Int(1)}};
	const auto nack = Fake_Daemon_Script_t{{.Reply = Fake_Daemon_Int(2)}};
	{
		// Scripts are used up in the order of the connections. A full refresh sends 5 before 60,
		// so the empty script has to come first for the second one to answer 60.
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		daemon.Script({});   // config
		daemon.Script(nack); // 60
		Web_Page_Full(*Context, true);
		EXPECT_EQ(running.Max_Frame_Size, 0) << "not acknowledged: the file is not read";
	}
	{
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		daemon.Script({});
		daemon.Script(ack);
		Web_Page_Full(*Context, true);
		EXPECT_EQ(running.Max_Frame_Size, 1);
		EXPECT_EQ(std::memcmp(&running, &applied, sizeof(running)), 0) << "the running record is the applied one";
	}
	Dir.Write("sw.cfg", "garbage ==\n");
	running.Max_Frame_Size = 0;
	Context->Changes_Apply_Auto = true;
	{
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		// One script is enough here: with auto-apply on, this page sends 60 without a 5 before it.
		daemon.Script(ack);
		Web_Page_Table(*Context, P::CONFIG_SWITCH, "admin");
		EXPECT_EQ(running.Max_Frame_Size, 0) << "a bad file leaves the running record";
	}
	std::remove(Context->Paths.Switch_Text.c_str());
	{
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		daemon.Script({});
		daemon.Script(ack);
		Web_Page_Full(*Context, true);
		EXPECT_EQ(running.Max_Frame_Size, 0) << "so does a missing one";
	}
}

TEST_F(Page_Assembly, SNMP_Communities_Only_To_Admin)
{
	std::vector<std::string> names = {"SNMP_Read_Community", "SNMP_Write_Community", "SNMP_Trap_Community"};
	auto &common = Context->Config->Config.Common;
	char *texts[] = {common.SNMP_Read_Community, common.SNMP_Write_Community, common.SNMP_Trap_Community};
	for (int i = 0; i < 3; ++i) {
		// The values share a prefix, so one search for it proves that none of them is shown, and
		// they end in 0, 1 and 2, so each can also be looked for by itself.
		std::strcpy(texts[i], ("secret" + std::to_string(i)).c_str());
		Context->Parameter_Table.Slot_Set(ZEM_Parameter_From_Name(names[i].c_str()),
						  std::make_unique<ZEM_Parameter_STR_t>(texts[i], 32, names[i], names[i],
											ZEM_Page_CONFIG_SNMP, 20));
	}
	Context->Changes_Apply_Auto = false;
	Web_Page_Table(*Context, P::CONFIG_SNMP, "user");
	const std::string user = Context->Output.str();
	EXPECT_EQ(user.find("secret"), std::string::npos) << user;
	// The input field stays on the user's page with an empty value: the text is withheld, not the
	// row.
	EXPECT_NE(user.find("id='SNMP_Trap_Community' name='SNMP_Trap_Community' value=''"), std::string::npos);
	EXPECT_STREQ(common.SNMP_Write_Community, "secret1") << "the record keeps them";
	Web_Page_Table(*Context, P::CONFIG_SNMP, "admin");
	for (int i = 0; i < 3; ++i)
		EXPECT_NE(Context->Output.str().find("value='secret" + std::to_string(i) + "'"), std::string::npos);
}

TEST_F(Page_Assembly, Syslog_Rows_From_The_Agent_Files)
{
	const std::string data = ZEM_TEST_DATA "/syslog/";
	Dir.Write("zem_messages", Temp_Dir_t::Read(data + "zem_messages"));
	Dir.Write("zem_messages.0", Temp_Dir_t::Read(data + "zem_messages.0"));
	// A line of the expected form is split into a time and a message. A line without the colon or
	// the marker is kept whole in the second cell, with empty brackets in the first. Markup in a
	// message is escaped.
	Web_Syslog_Table(*Context);
	// Each file's lines newest first, the current file first.
	EXPECT_EQ(Context->Output.str(),
		  "<tr><td>[Dec 14 19:20:03 ]</td><td> &lt;script&gt;alert(1)&lt;/script&gt;</td></tr>\n"
		  "<tr><td>[Dec 14 19:20:01 ]</td><td> Channel 1 link up</td></tr>\n"
		  "<tr><td>[]</td><td>Dec 14 18:00:01 Brisa_ZEM ZEM_mini no colon</td></tr>\n"
		  "<tr><td>[]</td><td>ZEM_mini line without its marker</td></tr>\n"
		  "<tr><td>[Dec 14 18:00:00 ]</td><td> older line</td></tr>\n");
	// The table is made by reading the files, without running a command.
	EXPECT_TRUE(Runner.Texts().empty());

	std::remove(Context->Message_Files[0].c_str());
	std::remove(Context->Message_Files[1].c_str());
	Context->Output.str("");
	Web_Syslog_Table(*Context);
	EXPECT_EQ(Context->Output.str(), "<tr><td>(no messages)</td></tr>\n");
}

} // namespace

namespace {

std::string Golden(const std::string &name)
{
	return Temp_Dir_t::Read(ZEM_TEST_DATA "/pages/" + name);
}

TEST_F(Page_Assembly, Version_Page_Golden)
{
	ZEM_Version_Info_t version{};
	version.Count = 2;
	version.Valid = 1;
	std::strcpy(version.Items[0].Name, "zem");
	std::strcpy(version.Items[0].Version, "2.4.1");
	std::strcpy(version.Items[0].Description, "Application");
	version.Items[0].CRC = 0x1A2B3C4D;
	version.Items[0].Size = 482304;
	std::strcpy(version.Items[1].Name, "Serial");
	std::strcpy(version.Items[1].Version, "ZM-0042");
	std::strcpy(version.Items[1].Description, "Board <A>");
	{
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		const auto *bytes = reinterpret_cast<const uint8_t *>(&version);
		// The reply is the memory of the structure itself, which is the form in which the read
		// takes the record.
		daemon.Script({{.Reply = Fake_Daemon_Bytes_t(bytes, bytes + sizeof(version))}});
		Web_Page_Table(*Context, P::VERSION, "user");
	}
	EXPECT_EQ(Context->Output.str(), Golden("version.html"));
	Web_Page_Table(*Context, P::VERSION, "user"); // daemon stopped: the emptied record
	EXPECT_EQ(Context->Output.str(), Golden("version_empty.html"));
}

} // namespace

namespace {

// Small fixture records for two channels: a few values set apart from the defaults, so that a
// field bound to the wrong member or channel shows in the golden text.
class Page_Golden : public Page_Assembly {
protected:
	void SetUp() override
	{
		// Has to run first, since it creates the Context that the lines below fill in.
		Page_Assembly::SetUp();
		Context->Changes_Apply_Auto = false; // the edited records, no daemon
		auto &common = Context->Config->Config.Common;
		std::strcpy(common.Device_Description, "gw<2>");
		auto &channels = Context->Config->Config.Channels;
		channels[0].Local_Port = 50001;
		channels[1].Local_Port = 50002;
		std::strcpy(channels[1].Channel_Description, "far & away");
		channels[1].Master = 1;
		auto &e1 = Context->E1_Channels;
		e1[0].Error_Altera_WR_Count = 2; // a channel's own entry
		// Far-end entries follow the 32 own ones, so channel index 0 has entries 0 and 32, and
		// index 1 has entries 1 and 33.
		e1[32].Error_LOS_Count = 3;       // and its far-end entry
		e1[33].Error_Overrun_Count = 7;
		Context->Monitor_Counts[1].LOF_Count = 11;
		Context->State->State.Channels[0].Code_Error_Count = 5;
		SW_Config_Struct_t &running = *Context->Switch.Switch_Running_Config_Get();
		// The table is indexed by VLAN number, not by position: the count is 2 while the entries
		// lie at 1 and 100.
		running.VTU_Count = 2;
		for (int vid : {1, 100}) {
			Context->Switch.Switch_VTU_Entry_Init(running.VTU[vid], static_cast<uint16_t>(vid));
			running.VTU[vid].Valid = 1;
		}
		running.VTU[100].VID_Priority = 5;
		running.VLAN_Port_Type[2] = 4;
	}
	// Status pages send their reads even with auto-apply off. No daemon runs here, so those reads
	// fail and the page shows the values from SetUp.
	void Expect_Golden(P page, const std::string &name)
	{
		EXPECT_TRUE(Web_Page_Table(*Context, page, "admin"));
		EXPECT_EQ(Context->Output.str(), Golden(name));
	}
};

TEST_F(Page_Golden, Config_Common) { Expect_Golden(P::CONFIG_COMMON, "config_common.html"); }
TEST_F(Page_Golden, Config_Channels) { Expect_Golden(P::CONFIG_CHANNELS, "config_channels.html"); }
TEST_F(Page_Golden, Status_Errors) { Expect_Golden(P::STATUS_ERRORS, "status_errors.html"); }
TEST_F(Page_Golden, Switch_Configuration) { Expect_Golden(P::CONFIG_SWITCH, "config_switch.html"); }

} // namespace

// The console's monitor commands: the display mode they set, the column set they change, the
// file they save and reload, and the daemon requests that clear the errors.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli/testing/script_terminal.h"
#include "common/enum_families.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"
#include "console/monitor_commands.h"
#include "console/processor_cli.h"
#include "daemon/e1_views.h"

namespace {

// Joins the encoded integers in the order given, so Ints({40, 1}) is what the daemon reads for
// request 40 with the argument 1.
Fake_Daemon_Bytes_t Ints(std::initializer_list<int32_t> values)
{
	Fake_Daemon_Bytes_t bytes;
	for (int32_t v : values) {
		const Fake_Daemon_Bytes_t one = Fake_Daemon_Int(v);
		bytes.insert(bytes.end(), one.begin(), one.end());
	}
	return bytes;
}

// An empty list gives an empty string, which two rows of the command table below rely on.
std::string Names(const std::vector<int> &items)
{
	std::string text;
	for (int item : items)
		text += (text.empty() ? "" : " ") + std::string(ZEM_Monitor_Item_Short_Name(item));
	return text;
}

// Points the clients at the test's sockets for the scope's life.
class Client_Scope_t {
public:
	// The client setup is one for the whole process, so a test that left its own in force would
	// send the next test's requests to sockets that are gone.
	explicit Client_Scope_t(Fake_Daemon_Dir_t &sockets)
	{
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = sockets.Path("zem");
		setup.Syslog_Path = sockets.Path("zel");
		// An empty wait keeps a test whose daemon does not answer from sitting through the pauses
		// between retries.
		setup.Retry_Wait = [] {};
		// The call returns the setup that was in force, which the destructor puts back.
		Previous = ZEM_Client_Setup_Set(setup);
	}
	~Client_Scope_t() { ZEM_Client_Setup_Set(Previous); }

private:
	ZEM_Client_Setup_t Previous;
};

// The context holds pointers to the fixture's column set and mode, so a test sees the effect of a
// command directly in Columns and Log_Mode. Text for the user gathers in Out over all commands of
// a test.
class Monitor_Commands : public ::testing::Test {
protected:
	void SetUp() override
	{
		Columns.Channels_All();
		Columns.Items_Default();
		Context.Columns = &Columns;
		Context.Log_Mode = &Log_Mode;
		Context.State_Record = State.get();
		// Smaller than the 8 channels of the column set on purpose: a test can tell which of the
		// two bounds a command uses.
		Context.Channel_Count = 3;
		Context.Config_Path = Dir.Path("monitor.cfg");
		Context.Out = Out.File;
	}
	// The result is 1 for an id the monitor group handles and 0 for another; it does not tell
	// whether the action worked.
	int Run(int id, Monitor_Command_Values_t values = {})
	{
		return Monitor_Command_Execute(Context, id, values);
	}

	// Acks n requests, each on its own connection.
	void Acks(int n)
	{
		// The client opens a connection for each request, so one script with one reply is needed
		// for each.
		for (int i = 0; i < n; i++)
			Daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	}

	// Takes the first message of each connection, in the order the connections came. A connection
	// that sent nothing makes at() throw and fails the test.
	std::vector<Fake_Daemon_Bytes_t> Sent()
	{
		std::vector<Fake_Daemon_Bytes_t> sent;
		for (const auto &connection : Daemon.Requests())
			sent.push_back(connection.at(0));
		return sent;
	}

	// Prints one sample from zeroed records, so that just the titles, the label and the channel
	// numbers vary. Each call moves the sample count on, so a second call without a restart is
	// labelled one higher.
	std::string Sample()
	{
		auto driver = std::make_unique<Drv_Packet_Statistics_t[]>(ZEM_CHANNELS_MAX);
		auto e1 = std::make_unique<KELTO_E1_Channel_t[]>(KELTO_E1_CHANNELS);
		auto counts = std::make_unique<ZEM_Monitor_Counts_t[]>(ZEM_CHANNELS_MAX);
		auto statistics = std::make_unique<ZEM_Statistic_Struct_t>();
		Captured_t sample;
		Columns.Print(State.get(), driver.get(), e1.get(), ZEM_Monitor_Sync_Threshold, counts.get(),
			      statistics.get(), sample.File);
		return sample.Text();
	}

	// The order of these members matters: the client setup and the daemon take their paths from
	// Sockets, and destruction in reverse order restores the setup before the socket folder goes.
	Fake_Daemon_Dir_t Sockets;
	Client_Scope_t Client{Sockets};
	Fake_Daemon_t Daemon{Sockets.Path("zem")};
	Temp_Dir_t Dir;
	Captured_t Out;
	std::unique_ptr<ZEM_State_Record_t> State = std::make_unique<ZEM_State_Record_t>();
	ZEM_Monitor_Columns Columns{8};
	std::atomic<int> Log_Mode{Log_Mode_NO};
	Monitor_Command_Context_t Context;
};

// Each channel takes requests 40, 34 and 56, and all three go out before the next channel. The
// user's numbers start at 1 and the daemon's at 0, so 2 and 5 become 1 and 4. The command does not
// hold the list against Channel_Count: 5 is sent although the count is 3.
TEST_F(Monitor_Commands, Errors_Clear_Channel_Sends_Each_Channel_In_List_Order)
{
	Acks(6);
	EXPECT_EQ(Run(241, {.Numbers = {2, 5}}), 1);
	EXPECT_EQ(Sent(), (std::vector<Fake_Daemon_Bytes_t>{Ints({40, 1}), Ints({34, 1}), Ints({56, 1}),
							     Ints({40, 4}), Ints({34, 4}), Ints({56, 4})}));
	EXPECT_EQ(Out.Text(), "");
}

// Both ids do the same. Request 39 goes out once without a channel, then 34 and 56 for channels 0
// to 2, which makes 1 + 3 * 2 = 7 connections for each run.
TEST_F(Monitor_Commands, Errors_Clear_Sends_All_Then_Each_Channel_In_Use)
{
	for (int id : {239, 240}) {
		Acks(7);
		EXPECT_EQ(Run(id), 1);
	}
	const std::vector<Fake_Daemon_Bytes_t> once = {Ints({39}),    Ints({34, 0}), Ints({56, 0}), Ints({34, 1}),
						       Ints({56, 1}), Ints({34, 2}), Ints({56, 2})};
	std::vector<Fake_Daemon_Bytes_t> twice = once;
	twice.insert(twice.end(), once.begin(), once.end());
	EXPECT_EQ(Sent(), twice);
}

// No reply is scripted. One channel takes three requests, so three connections show that a failed
// request does not hold back the ones after it.
TEST_F(Monitor_Commands, Errors_Clear_Goes_On_When_The_Daemon_Does_Not_Answer)
{
	Monitor_Errors_Clear_Channels(std::vector<int>{1});
	EXPECT_EQ(Daemon.Connections(), 3);
}

TEST_F(Monitor_Commands, Monitor_Shows_One_Sample_When_Idle_And_Titles_While_Running)
{
	Columns.Items_Reset();
	Columns.Channels_Clear();
	// Channel_Add takes the number the user sees, starting at 1, while Channels_Get returns
	// indexes starting at 0.
	Columns.Channel_Add(1);
	// An old count, so that the label [1] below proves that the command restarted it.
	Columns.Sample_Count_Set(4);
	EXPECT_EQ(Run(205), 1);
	EXPECT_EQ(Log_Mode, Log_Mode_MONITOR_ONCE);
	EXPECT_EQ(Sample(), "\n\n    ch\n[1]  1\n");

	// Given again (the display has set the mode back to NO), the sample is labelled 1 again.
	Log_Mode = Log_Mode_NO;
	EXPECT_EQ(Run(205), 1);
	EXPECT_EQ(Sample(), "\n\n    ch\n[1]  1\n");

	// While the monitor runs only the titles come again; the count goes on.
	Log_Mode = Log_Mode_MONITOR;
	// With the monitor running, the command must leave the mode alone: setting MONITOR_ONCE here
	// would end the continuous display after one more sample.
	Run(205);
	EXPECT_EQ(Log_Mode, Log_Mode_MONITOR);
	EXPECT_EQ(Sample(), "\n\n    ch\n[2]  1\n");
	EXPECT_EQ(Out.Text(), "");
}

TEST_F(Monitor_Commands, Start_Restarts_The_Count_And_Stop_Ends)
{
	Columns.Items_Reset();
	Columns.Channels_Clear();
	Columns.Channel_Add(2);
	Log_Mode = Log_Mode_MONITOR;
	// The monitor already runs and has counted; start must still bring the label back to [1].
	Columns.Sample_Count_Set(7);
	Run(206, {.Word2 = "start"});
	EXPECT_EQ(Log_Mode, Log_Mode_MONITOR);
	EXPECT_EQ(Sample(), "\n\n    ch\n[1]  2\n");
	// An unknown second word changes nothing; in particular it does not count as stop.
	Run(206, {.Word2 = "sideways"});
	EXPECT_EQ(Log_Mode, Log_Mode_MONITOR);
	Run(206, {.Word2 = "stop"});
	EXPECT_EQ(Log_Mode, Log_Mode_NO);
	// Start also takes over from another display mode, not just from NO.
	Log_Mode = Log_Mode_FULL;
	Run(206, {.Word2 = "start"});
	EXPECT_EQ(Log_Mode, Log_Mode_MONITOR);
}

// Both ways to start check the state record first: the mode stays NO and each prints its own
// error, hence the text twice.
TEST_F(Monitor_Commands, Without_A_State_Record_The_Monitor_Does_Not_Start)
{
	Context.State_Record = nullptr;
	Run(205);
	Run(206, {.Word2 = "start"});
	EXPECT_EQ(Log_Mode, Log_Mode_NO);
	EXPECT_EQ(Out.Text(), "\n\nERROR: ZEM State:<n/a>\n\n\nERROR: ZEM State:<n/a>\n");
}

TEST_F(Monitor_Commands, Column_And_Channel_Commands)
{
	// The rows run in order on one column set, so each expected list builds on the row before and
	// a row can't be moved or removed alone. Id 224 keeps the channel column, while 225 and 226
	// empty the list. Id 211 skips names it does not take and adds a repeated one once: los,
	// nonsense, LAST, los, 10e3 adds los and 10e3. Id 227 matches whole names: sync does not
	// remove r_sync.
	struct Case {
		int Id;
		Monitor_Command_Values_t Values;
		const char *Items;
	} cases[] = {
		{207, {.Word3 = "min"}, "channel enable master_slave l_port nolink r_ip r_port send_pps recv_pps seq_cnt "
					"los_cnt ais_cnt ewr_cnt"},
		{207, {.Word3 = "maximum"}, "channel enable master_slave l_port nolink r_ip r_port send_pps recv_pps seq_cnt "
					    "los_cnt ais_cnt ewr_cnt"},
		{224, {}, "channel"},
		{211, {.Names = {"los", "nonsense", "LAST", "los", "10e3"}}, "channel los 10e3"},
		{220, {}, "channel los 10e3 r_si r_si_shift r_si_corr r_si_summ"},
		{236, {.Names = {"r_si_corr"}}, "channel los 10e3 r_si r_si_shift r_si_summ"},
		{234, {}, "channel los 10e3"},
		{218, {}, "channel los 10e3 r_master_slave r_sync r_los r_ais r_loopback"},
		{227, {.Names = {"10e3", "sync"}}, "channel los r_master_slave r_sync r_los r_ais r_loopback"},
		{235, {}, "channel los"},
		{225, {}, ""},
		{207, {.Word3 = "default"}, "channel enable master_slave l_port nolink r_ip r_port send_pps recv_pps sync "
					    "seq_cnt los los_cnt ais ais_cnt code_cnt slip_cnt lof lomf rai mrai 10e3 "
					    "ewr_cnt buf_max buf_min"},
		{228, {}, "channel enable master_slave l_port nolink r_ip r_port send_pps recv_pps sync seq_cnt los ais "
			  "lof lomf rai mrai 10e3 ewr_cnt buf_max buf_min"},
		{230, {}, "channel enable master_slave l_port nolink r_ip r_port send_pps recv_pps sync seq_cnt los ais "
			  "lof lomf rai mrai 10e3"},
		{232, {}, "channel enable master_slave l_port nolink r_ip r_port sync los ais lof lomf rai mrai 10e3"},
		{226, {}, ""},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Run(c.Id, c.Values), 1) << c.Id;
		EXPECT_EQ(Names(Columns.Items_Get()), c.Items) << c.Id;
	}

	// Starts from no channels. Of 3, 9, 0, 3, 1 the 9 and the 0 are out of range and the second 3
	// is a repeat, which leaves indexes 2 and 0 in the order typed, not sorted.
	Run(222);
	Run(209, {.Numbers = {3, 9, 0, 3, 1}});
	EXPECT_EQ(Columns.Channels_Get(), (std::vector<int>{2, 0}));
	// Channel 4 is not in the list, and removing it is no error; 3 goes, so index 0 remains.
	Run(223, {.Numbers = {3, 4}});
	EXPECT_EQ(Columns.Channels_Get(), (std::vector<int>{0}));
	// All channels means the 8 of the column set, not the context's Channel_Count of 3.
	Run(208);
	EXPECT_EQ(Columns.Channels_Get().size(), 8u);
	EXPECT_EQ(Out.Text(), "");
}

TEST_F(Monitor_Commands, Config_Save_And_Reload_Report_Their_Result)
{
	Columns.Items_Min();
	// Nothing has been saved in the new folder yet. A failed reload must leave the set as it was,
	// here the 13 items of the minimum set.
	Run(243);
	EXPECT_EQ(Out.Text(), "\n\nmonitor config reload - Failed\n");
	EXPECT_EQ(Columns.Items_Get().size(), 13u);

	Run(242);
	// Both lists are emptied, so the 13 items and 8 channels below can only come from the file.
	Columns.Items_Reset();
	Columns.Channels_Clear();
	Run(243);
	EXPECT_EQ(Columns.Items_Get().size(), 13u);
	EXPECT_EQ(Columns.Channels_Get().size(), 8u);

	// The folder in this path does not exist and the save does not create it, so the save fails.
	Context.Config_Path = Dir.Path("missing/monitor.cfg");
	Run(242);
	EXPECT_EQ(Out.Text(), "\n\nmonitor config reload - Failed\n\n\nmonitor config save - Ok\n"
			      "\n\nmonitor config reload - Ok\n\n\nmonitor config save - Failed\n");
}

TEST_F(Monitor_Commands, Titles_And_Ids_Outside_The_Group)
{
	// Withdraws the request first, so that the true below comes from command 244.
	Columns.Titles_Request(false);
	EXPECT_EQ(Run(244), 1);
	EXPECT_TRUE(Columns.Titles_Requested_Get());
	// 204 and 245 lie just outside the group, whose ids 205 and 244 are handled. Such an id
	// returns 0 and reaches no daemon.
	for (int id : {204, 245, 0, -1}) {
		EXPECT_EQ(Run(id), 0) << id;
		EXPECT_FALSE(Monitor_Command_Is(id));
	}
	EXPECT_EQ(Daemon.Connections(), 0);
}

} // namespace

namespace {

// The caller's unique_ptr owns the column set and the program keeps a plain pointer to it, so the
// owner must live as long as the program uses the set.
TEST(Monitor_Program, The_Console_Program_Lends_Its_Set_And_Mode_To_The_Commands)
{
	Temp_Dir_t dir;
	AT91_IRQ_Test_Main_Arg arg;
	const char *words[] = {"kelto_test", "-ctrl", "-channels", "4"};
	ASSERT_TRUE(arg.Parse(4, words, stderr));
	AT91_IRQ_Test_Processor_t program;
	std::unique_ptr<ZEM_Monitor_Columns> owner;
	Monitor_Columns_Attach(program, owner, dir.Path("monitor.cfg")); // no switches yet: nothing
	EXPECT_EQ(program.Monitor_Columns, nullptr);

	program.Main_Arg = &arg;
	Monitor_Columns_Attach(program, owner, dir.Path("monitor.cfg"));
	ASSERT_NE(program.Monitor_Columns, nullptr);
	EXPECT_EQ(program.Monitor_Columns, owner.get());
	// The switch -channels 4 gives indexes 0 to 3, and with no saved file in the folder the items
	// are the default 25.
	EXPECT_EQ(owner->Channels_Get(), (std::vector<int>{0, 1, 2, 3}));
	EXPECT_EQ(owner->Items_Get().size(), 25u);

	ZEM_State_Record_t state{};
	Monitor_Command_Context_t context = Monitor_Command_Context_Of(program, &state);
	EXPECT_EQ(context.Channel_Count, 4);
	// The context takes the path from the program object, which still has its own default; the
	// path given to the attach call is not kept there.
	EXPECT_EQ(context.Config_Path, "/mnt/monitor.cfg");
	EXPECT_EQ(Monitor_Command_Execute(context, 205, {}), 1);
	// Both commands act through the context's pointers, so their results show in the program's
	// mode and the owner's set.
	EXPECT_EQ(program.Console_Log_Mode.load(), Log_Mode_MONITOR_ONCE);
	Monitor_Command_Execute(context, 224, {});
	EXPECT_EQ(owner->Items_Get(), std::vector<int>{ZEM_Monitor_Item_channel});
}

} // namespace

namespace {

// Console logins of the device program with the monitor commands typed in.
class Monitor_Session : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char *words[] = {"kelto_test", "-ctrl", "-channels", "4"};
		ASSERT_TRUE(Arg.Parse(4, words, stderr)); // no -config: the session reads no file
	}
	// A new program object for each login, as a new kelto_test -ctrl process has.
	std::unique_ptr<AT91_IRQ_Test_Processor_Cli_t> Program(Script_Terminal_t &terminal, std::FILE *out)
	{
		auto program = std::make_unique<AT91_IRQ_Test_Processor_Cli_t>(&terminal, out);
		program->Main_Arg = &Arg;
		program->Monitor_Config_Path = Dir.Path("monitor.cfg");
		// Role 1 maps to access level 0, at which the console offers its full set of commands.
		program->Current_User = [] { return Console_User_t{"alice", 1}; };
		program->Paths.Switch_Exchange = Dir.Path("zem_sw.cfg");
		program->Paths.Switch_Startup = Dir.Path("sw.cfg");
		program->Driver_Path = Dir.Path("no-kelto");
		// Must come last: the set is built from the switches and the saved file, so Main_Arg and
		// the path have to be in place.
		program->Monitor_Columns_Build();
		return program;
	}

	Fake_Daemon_Dir_t Sockets;
	Client_Scope_t Client{Sockets};
	Temp_Dir_t Dir;
	AT91_IRQ_Test_Main_Arg Arg;
};

TEST_F(Monitor_Session, A_Saved_Choice_Comes_Back_In_The_Next_Session)
{
	{
		// The keys leave the channel column with los and 10e3, and channels 2 and 4 of the four.
		// The block ends this program before the next login, so only the saved file can carry the
		// choice over.
		Script_Terminal_t keys("monitor info remove all\nmonitor info add local parameter los,10e3\n"
				       "monitor info remove channel 1,3\nmonitor\nmonitor config save\nquit force\n");
		Captured_t out;
		auto program = Program(keys, out.File);
		ASSERT_NE(program->Monitor_Columns, nullptr);
		EXPECT_EQ(program->Monitor_Columns->Items_Get().size(), 25u);
		program->Console_Loop(true, 0);
		// No display pass runs in this test to set the mode back, so the one-shot request is still
		// there after the loop.
		EXPECT_EQ(program->Console_Log_Mode.load(), Log_Mode_MONITOR_ONCE);
		EXPECT_NE(out.Text().find("\n\nmonitor config save - Ok\n"), std::string::npos) << out.Text();
	}
	Script_Terminal_t keys("monitor start\nquit force\n");
	Captured_t out;
	auto program = Program(keys, out.File);
	// Checked before any key is read: the choice is loaded when the program is built, not by a
	// reload command.
	EXPECT_EQ(Names(program->Monitor_Columns->Items_Get()), "channel los 10e3");
	EXPECT_EQ(program->Monitor_Columns->Channels_Get(), (std::vector<int>{1, 3}));
	program->Console_Loop(true, 0);
	EXPECT_EQ(program->Console_Log_Mode.load(), Log_Mode_MONITOR);

	// What the display thread prints through the program object.
	auto state = std::make_unique<ZEM_State_Record_t>();
	// Index 3 is channel 4, so LOS has to appear in the second row.
	state->State.Channels[3].Error_LOS = 1;
	auto driver = std::make_unique<Drv_Packet_Statistics_t[]>(ZEM_CHANNELS_MAX);
	auto e1 = std::make_unique<KELTO_E1_Channel_t[]>(KELTO_E1_CHANNELS);
	auto counts = std::make_unique<ZEM_Monitor_Counts_t[]>(ZEM_CHANNELS_MAX);
	auto statistics = std::make_unique<ZEM_Statistic_Struct_t>();
	Captured_t sample;
	AT91_IRQ_Test_Processor_t &base = *program;
	base.Monitor_Sample_Print(state.get(), driver.get(), e1.get(), ZEM_Monitor_Sync_Threshold, counts.get(),
				  statistics.get(), sample.File);
	// Only the first row of a sample carries the label; the others are padded to its width.
	EXPECT_EQ(sample.Text(), "\n\n    ch  los 10e3\n[1]  2    -    -\n     4  LOS    -\n");
}

TEST_F(Monitor_Session, Errors_Clear_Channel_Reaches_The_Daemon_For_Each_Channel)
{
	Fake_Daemon_t daemon(Sockets.Path("zem"));
	// Scripts are used in the order of the connections, so the two requests the session makes at
	// its start need their places before the six replies for the clears.
	daemon.Script({}); // the session's configuration request: no answer
	daemon.Script({}); // its switch configuration request: no answer
	for (int i = 0; i < 6; i++)
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	Script_Terminal_t keys("monitor errors clear channel 2,5\nmonitor errors clear channel 4,2\nquit force\n");
	Captured_t out;
	auto program = Program(keys, out.File);
	program->Console_Loop(true, 0);
	std::vector<Fake_Daemon_Bytes_t> sent;
	for (const auto &connection : daemon.Requests())
		sent.push_back(connection.at(0));
	// 5 is beyond the 4 channels: the line is refused whole. The list comes sorted.
	EXPECT_EQ(sent, (std::vector<Fake_Daemon_Bytes_t>{Ints({5}), Ints({60}), Ints({40, 1}), Ints({34, 1}), Ints({56, 1}),
							     Ints({40, 3}), Ints({34, 3}), Ints({56, 3})}));
}

} // namespace

namespace {

// The console display thread's monitor pass on a scripted daemon.
class Monitor_Display : public ::testing::Test {
protected:
	// The two values come from different daemon records and belong to different channels: the LOS
	// error to channel 2, the count of 17 to channel 1. A printed sample thus shows that both
	// records arrived and that their rows were not mixed up.
	void SetUp() override
	{
		const char *words[] = {"kelto_test", "-ctrl", "-channels", "2"};
		ASSERT_TRUE(Arg.Parse(4, words, stderr));
		Program.Main_Arg = &Arg;
		Program.Monitor_Config_Path = Dir.Path("monitor.cfg");
		Program.Monitor_Columns_Build();
		Program.Monitor_Columns->Items_Reset();
		Program.Monitor_Columns->Item_Add(ZEM_Monitor_Item_los);
		Program.Monitor_Columns->Item_Add(ZEM_Monitor_Item_seq_cnt);
		State.State.Channels[1].Error_LOS = 1;
		Driver[0].OutOfSeq_Count = 17;
	}

	// Copies the object's memory as it stands, so the reply has the layout this build gives the
	// record. That holds only for plain types without pointers or owning members.
	template <typename T>
	static Fake_Daemon_Bytes_t Bytes(const T *data, std::size_t count = 1)
	{
		const auto *p = reinterpret_cast<const uint8_t *>(data);
		return Fake_Daemon_Bytes_t(p, p + sizeof(T) * count);
	}
	// One monitor pass: E1 block (in pieces when slow), state, packets statistic, driver
	// statistics, monitor counts, statistics.
	void Script_Pass(bool slow = false)
	{
		// The scripts must follow the order in which the pass asks: 47, 6, 32, 55, 57, 29. A
		// record sent at the wrong place would be read as another type. In the slow form, the
		// pauses between pieces keep the pass waiting inside its first request.
		Daemon.Script({{.Reply = Bytes(E1.data(), E1.size()), .Piece = slow ? 3200u : 0u,
				.Pause = std::chrono::milliseconds(150)}});
		Daemon.Script({{.Reply = Bytes(&State)}});
		Daemon.Script({{.Reply = Bytes(&Packets)}});
		Daemon.Script({{.Reply = Bytes(Driver.data(), Driver.size())}});
		Daemon.Script({{.Reply = Bytes(Counts.data(), Counts.size())}});
		Daemon.Script({{.Reply = Bytes(&Statistics)}});
	}

	Fake_Daemon_Dir_t Sockets;
	Client_Scope_t Client{Sockets};
	Fake_Daemon_t Daemon{Sockets.Path("zem")};
	Temp_Dir_t Dir;
	AT91_IRQ_Test_Main_Arg Arg;
	// No keys are typed: these tests call the view's cycle themselves and run no command loop.
	Script_Terminal_t Keys{""};
	AT91_IRQ_Test_Processor_Cli_t Program{&Keys, stderr};
	ZEM_State_Record_t State{};
	ZEM_Packets_Statistic_Struct_t Packets{};
	ZEM_Statistic_Struct_t Statistics{};
	// A member initialiser can't use parentheses directly, and braces could be taken as a list of
	// elements, so the sized vector is built on the right.
	std::vector<KELTO_E1_Channel_t> E1 = std::vector<KELTO_E1_Channel_t>(KELTO_E1_CHANNELS);
	std::vector<Drv_Packet_Statistics_t> Driver = std::vector<Drv_Packet_Statistics_t>(ZEM_CHANNELS_MAX);
	std::vector<ZEM_Monitor_Counts_t> Counts = std::vector<ZEM_Monitor_Counts_t>(ZEM_CHANNELS_MAX);
};

TEST_F(Monitor_Display, Monitor_Once_Prints_One_Sample_From_The_Daemons_Records)
{
	Script_Pass();
	Captured_t out;
	E1_State_View_t view(Program, out.File);
	Program.Console_Log_Mode = Log_Mode_MONITOR_ONCE;
	view.Cycle();
	// The second cycle must find the mode back at NO and do nothing; otherwise there would be a
	// second sample and more than six requests.
	view.Cycle();
	EXPECT_EQ(Program.Console_Log_Mode.load(), Log_Mode_NO);
	EXPECT_EQ(out.Text(), "\n\n    ch  los seq_cnt\n[1]  1    -      17\n     2  LOS       0\n");
	// One byte is enough to identify a request, since the codes are below 256 and the low byte is
	// sent first.
	std::vector<int32_t> codes;
	for (const auto &connection : Daemon.Requests())
		codes.push_back(connection.at(0).at(0));
	EXPECT_EQ(codes, (std::vector<int32_t>{47, 6, 32, 55, 57, 29}));
}

// The end of a one-shot pass may set the mode to NO only if it is still MONITOR_ONCE. Storing NO
// without that check would wipe out a start given while the pass waited for the daemon.
TEST_F(Monitor_Display, A_Monitor_Start_During_A_One_Shot_Pass_Is_Kept)
{
	Script_Pass(true);
	Captured_t out;
	E1_State_View_t view(Program, out.File);
	// Set before the thread exists, so that the cycle is certain to begin as a one-shot pass.
	Program.Console_Log_Mode = Log_Mode_MONITOR_ONCE;
	// The session starts the monitor while the pass waits for the daemon's E1 block.
	std::thread session([this] {
		// 100 ms is less than the 150 ms pause between the pieces of the E1 block, so the change
		// lands while the pass is still reading.
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		Program.Console_Log_Mode = Log_Mode_MONITOR;
	});
	view.Cycle();
	// Joined before the checks: the mode is final by then, and a thread object destroyed unjoined
	// would end the whole test program.
	session.join();
	EXPECT_EQ(Program.Console_Log_Mode.load(), Log_Mode_MONITOR);
	// The sample under way is still printed although the mode changed during the pass.
	EXPECT_NE(out.Text().find("[1]  1    -      17\n"), std::string::npos) << out.Text();
}

} // namespace

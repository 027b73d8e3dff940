// The console's E1 tables on a small E1-block fixture, and the display loop against a scripted
// daemon.

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/enum_families.h"
#include "common/socket_cmd.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/zem_client.h"
#include "daemon/e1_views.h"
#include "daemon/processor.h"
#include "hardware/testing/fake_kelto_device.h"

namespace {

// A file that cannot be opened gives an empty string, so the comparison with the printed text
// fails instead of the test stopping here. Binary mode keeps the bytes exactly as stored.
std::string Golden(const std::string &name)
{
	std::ifstream in(std::string(ZEM_TEST_DATA) + "/e1_views/" + name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// Four channels in use. 1: linked, sync at 499, far end at 500, loopbacks both ends, alarms.
// 2: disabled. 3: no link. 4: all zero, beyond the packet record's count.
struct Fixture_t {
	// Channel n, counted from 0, has its "from" record at Block[n] and its "to" record at Block[32
	// + n]. The vector starts all zero, so a channel not filled below stays all zero in both
	// halves.
	std::vector<KELTO_E1_Channel_t> Block = std::vector<KELTO_E1_Channel_t>(64);
	ZEM_State_Record_t State{};
	ZEM_Statistic_Struct_t Statistic{};
	ZEM_Packets_Statistic_Struct_t Packets{};

	Fixture_t()
	{
		// The Init calls come before the assignments, so nothing they write can undo the values
		// set below.
		ZEM_State_Init(State);
		ZEM_Statistic_Init(Statistic);
		ZEM_Packets_Statistic_Init(Packets);
		// Eight channels get packet numbers but the count says three, so index 3 holds 103, which
		// the tables must not treat as valid.
		Packets.Count = 3;
		for (int i = 0; i < 8; ++i)
			Packets.Channels[i].Packets = 100 + i;
		for (int i = 0; i < 4; ++i)
			State.State.Channels[i].Enable = i != 1;
		KELTO_E1_Channel_t &to = Block[32], &from = Block[0];
		// Both records are filled by position, so a change in the order of the struct's members
		// silently changes what the golden files show.
		to.Service_Data = {1, 0, 0, 0x30, 1000, 7, 8, 1499};
		to.Remote_Service_Data = {0, 1, 1, 0x01, 1000, 0, 0, 1500};
		to.Error_Overrun = 1;
		// The counters carry different values, so a column that prints a neighbouring counter
		// shows up in the golden text.
		to.Error_Overrun_Count = 2;
		to.Error_Underrun_Count = 3;
		to.Error_LOS_Count = 4;
		to.Error_AIS_Count = 5;
		to.Error_NoLink_Count = 6;
		to.Init = 1;
		to.Buf_Data_Len = 2000;
		to.Buf_Data_Len_Avg_Previous = 50;
		to.Buf_Data_Len_Correction_Multiplier = 20;
		to.Service_Data_SI_Diff = -3;
		to.Service_Data_Buf_Data_Len_Max = 2100;
		to.Service_Data_Buf_Data_Len_Min = 1900;
		to.Error_Altera_RD_Count = 9;
		to.e1_regulator = 11;
		from.Init = 1;
		from.Buf_Data_Len = 1500;
		from.Error_Underrun = 1;
		from.Error_Altera_WR_Count = 12;
		// Index 34 is 32 + 2, the third channel's "to" record. Its own data is filled in while the
		// far end's stays zero.
		Block[34].Service_Data = {0, 0, 0, 0, 0, 0, 0, 600};
		auto &s = State.State.Channels[0];
		s.Link_Status = 1;
		s.Error_AIS = s.Error_LOS = s.Error_RAI = s.Error_10E3 = 1;
		s.Code_Error_Count = 3;
		s.Slip_Error_Count = 4;
		Statistic.Channels[0].send_bps = 15;
		Statistic.Channels[0].send_pps = 2;
		// 2 to the power of 40 does not fit in 32 bits, so a total narrowed on its way to the
		// table would print wrong.
		Statistic.Channels[0].send_bytes_total = 1LL << 40;
		Statistic.Channels[0].recv_bps = 16000;
	}
};

class E1_Views : public ::testing::Test {
protected:
	void SetUp() override
	{
		Arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_channels, 4);
		Program.Main_Arg = &Arg;
		Program.Device = &Device;
		// The view settings are one global object shared by the tests in this process. They are
		// reset before and after each test, so a channel list or a packet view left by one cannot
		// alter the next.
		Console_View_Settings.Reset();
		// 40 and 0 lie outside the four channels in use, so the tables also meet entries that name
		// none of them.
		const int list[] = {1, 2, 3, 4, 40, 0};
		Console_View_Settings.Channels_Set(list, 6);
	}
	void TearDown() override { Console_View_Settings.Reset(); }

	// All four tables go into one capture in this order, and the golden files hold them in the
	// same order. Swapping two calls means changing both files.
	std::string Tables(const ZEM_State_Record_t *state, bool valid = true)
	{
		Captured_t out;
		E1_State_Table_Short_Print(Program, state, valid, F.Block.data(), F.Packets, true, out.File);
		E1_State_Table_Full_Print(Program, state, valid, F.Block.data(), F.Statistic, true, out.File);
		E1_State_Table_Debug_Short_Print(Program, state, valid, F.Block.data(), true, out.File);
		E1_State_Table_Print(Program, state, valid, F.Block.data(), true, out.File);
		return out.Text();
	}

	// Arg and Device stand before Program because it keeps plain pointers to them. Members are
	// destroyed in reverse order, so both outlive it.
	AT91_IRQ_Test_Main_Arg Arg;
	Fake_KELTO_Device_t Device;
	AT91_IRQ_Test_Processor_t Program;
	Fixture_t F;
};

TEST_F(E1_Views, Four_Tables_With_State)
{
	EXPECT_EQ(Tables(&F.State), Golden("with_state.txt"));
	EXPECT_EQ(Program.E1_Channel_Max, 4);
}

// A null state record is a valid argument: the tables then work from the E1 block alone.
TEST_F(E1_Views, Four_Tables_Without_State)
{
	EXPECT_EQ(Tables(nullptr), Golden("without_state.txt"));
}

// The valid flag outranks the data: block and state are both filled, yet none of the four tables
// prints even a line.
TEST_F(E1_Views, Invalid_Block_Prints_Nothing)
{
	EXPECT_EQ(Tables(&F.State, false), "");
}

// Opens a UDP socket on the loopback address and reports the port it got, in host byte order. The
// caller owns the returned descriptor; on failure the result is -1 and the port is left as it was.
int Udp_Bound(uint16_t &port)
{
	const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// The port in the zeroed address is 0, which lets the kernel choose a free one. getsockname
	// then writes the chosen port back into the same structure and needs the length as both input
	// and output.
	socklen_t length = sizeof(address);
	if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
	    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
		return -1;
	port = ntohs(address.sin_port);
	return fd;
}

// A drawn table hands the chosen channel's transmit record to the DF monitor receiver.
TEST_F(E1_Views, Table_Sends_The_DF_Record)
{
	uint16_t remote_port = 0, local_port = 0;
	// Both sockets are open at the same time, so the kernel has to give them different ports.
	const int receiver = Udp_Bound(remote_port);
	const int spare = Udp_Bound(local_port); // a free port for the sender, then given up
	ASSERT_GE(receiver, 0);
	ASSERT_GE(spare, 0);
	::close(spare);
	Arg.Text_Set(AT91_IRQ_Test_Main_Arg_Enum_df_remote_ip, "127.0.0.1");
	Arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_df_remote_port, remote_port);
	Arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_df_local_port, local_port);
	// This channel number counts from 0, so 0 selects Block[32 + 0], the record compared at the
	// end.
	Arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_df_channel, 0);
	Captured_t out;
	E1_State_Table_Debug_Short_Print(Program, &F.State, true, F.Block.data(), false, out.File);
	// The wait is limited to five seconds, so a datagram that never comes fails the test instead
	// of blocking recv for good.
	pollfd p{receiver, POLLIN, 0};
	ASSERT_EQ(::poll(&p, 1, 5000), 1);
	KELTO_E1_Channel_t got{};
	EXPECT_EQ(::recv(receiver, &got, sizeof(got), 0), static_cast<ssize_t>(sizeof(got)));
	// The record travels as raw memory in one datagram, so it is compared byte for byte.
	EXPECT_EQ(std::memcmp(&got, &F.Block[32], sizeof(got)), 0);
	::close(receiver);
}

TEST_F(E1_Views, Channel_Max_From_The_Driver)
{
	const int32_t eight = 8;
	// The driver's answer is the four bytes of an int32_t in the machine's own byte order.
	Device.Replies[KELTO_IOCTL_E1_CHANNEL_MAX_GET] = Fake_Daemon_Bytes_t(
		reinterpret_cast<const uint8_t *>(&eight), reinterpret_cast<const uint8_t *>(&eight) + 4);
	EXPECT_EQ(E1_Channel_Max_Get(Program), 8);
	EXPECT_EQ(Program.E1_Channel_Max, 8);
	// A failing request returns -1 to the caller but must not touch the stored maximum, which the
	// last line of the test still finds at 8.
	Device.Results[KELTO_IOCTL_E1_CHANNEL_MAX_GET] = {-1, -1};
	EXPECT_EQ(E1_Channel_Max_Get(Program), -1);
	// With the device closed the next call has to open it again, which is how the open failure is
	// reached.
	Program.KELTO_Close();
	Device.Open_Failures = -1;
	EXPECT_EQ(E1_Channel_Max_Get(Program), -1);
	EXPECT_EQ(Program.E1_Channel_Max, 8);
}

// The unit changes at 1024 and at 1024 * 1024, not at thousands. 1048575 is one short of the
// second limit and stays in kbit/s: 1048575 / 1024 = 1023.999. Zero is printed without a unit, and
// a negative rate stays in bit/s.
TEST(E1_View_Texts, Bit_Rate)
{
	EXPECT_EQ(Bit_Rate_To_Str(0), "0");
	EXPECT_EQ(Bit_Rate_To_Str(-5), "-5 bit/s");
	EXPECT_EQ(Bit_Rate_To_Str(1023), "1023 bit/s");
	EXPECT_EQ(Bit_Rate_To_Str(1024), "1.000 kbit/s");
	EXPECT_EQ(Bit_Rate_To_Str(1048575), "1023.999 kbit/s");
	EXPECT_EQ(Bit_Rate_To_Str(1048576), "1.000 Mbit/s");
}

TEST(E1_View_Texts, Processor_Mode)
{
	AT91_IRQ_Test_Processor_t program;
	// Only the run mode is set; the other values in the expected line are those of a newly made
	// processor object.
	program.Run_Mode = IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA;
	Captured_t out;
	Processor_Mode_Print(program, out.File);
	EXPECT_EQ(out.Text(), "Altera: 1 Mode: IRQ_Test_Mode_NO TX/RX Mode: "
			      "IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA (21) TX Wait Mode: IRQ_Test_Mode_TX_WAIT_NO\n");
}

TEST(E1_View_Texts, Settings_Keep_At_Most_32_Channels)
{
	// Forty equal entries show that duplicates are not merged: 32 of them are kept. The text is
	// cut on its own, from 150 characters to 99.
	std::vector<int> many(40, 5);
	Console_View_Settings.Channels_Set(many.data(), 40, std::string(150, '1').c_str());
	EXPECT_EQ(Console_View_Settings.Channels_Get().size(), 32u);
	EXPECT_EQ(Console_View_Settings.Channels_Text().size(), 99u);
	Console_View_Settings.Reset();
	// After a reset the list holds channel 1; it is not empty.
	EXPECT_EQ(Console_View_Settings.Channels_Get(), std::vector<int>{1});
}

// The display loop on a scripted daemon.
class E1_View_Loop : public E1_Views {
protected:
	void SetUp() override
	{
		E1_Views::SetUp();
		// The client set-up is shared by the whole process, so the former one is kept here and put
		// back in TearDown. No daemon listens on the socket until a test creates one, which is
		// itself the "not running" case.
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Socket;
		// An empty wait lets failed connection attempts follow each other without delay.
		setup.Retry_Wait = [] {};
		Previous = ZEM_Client_Setup_Set(setup);
	}
	void TearDown() override
	{
		ZEM_Client_Setup_Set(Previous);
		E1_Views::TearDown();
	}

	static Fake_Daemon_Bytes_t Bytes(const void *data, std::size_t size)
	{
		const auto *p = static_cast<const uint8_t *>(data);
		return Fake_Daemon_Bytes_t(p, p + size);
	}
	// The three answers of one pass: E1 block, state, packets statistic.
	void Script_Pass()
	{
		// The answers are queued in the order in which the view asks, with request codes 47, 6 and
		// 32. A changed order would hand a record to the wrong request.
		Daemon->Script({{.Reply = Bytes(F.Block.data(), 64 * sizeof(KELTO_E1_Channel_t))}});
		Daemon->Script({{.Reply = Bytes(&F.State, sizeof(F.State))}});
		Daemon->Script({{.Reply = Bytes(&F.Packets, sizeof(F.Packets))}});
	}
	Fake_Daemon_Dir_t Dir;
	// Initialised from Dir, so it has to be declared after it.
	std::string Socket = Dir.Path("zem");
	std::unique_ptr<Fake_Daemon_t> Daemon;
	ZEM_Client_Setup_t Previous;
};

TEST_F(E1_View_Loop, No_Daemon_Prints_No_Information_Each_Pass)
{
	Captured_t out;
	E1_State_View_t view(Program, out.File);
	Program.Console_Log_Mode = Log_Mode_SHORT;
	// The mode was set after the view was built and still counts, because the view reads it from
	// the program on each pass. SHORT is a lasting mode and survives a missing daemon.
	view.Cycle();
	view.Cycle();
	const std::string line = "13553:E1 State: <no information> (main program is not running)\n";
	EXPECT_EQ(out.Text(), line + line);
	EXPECT_EQ(Program.Console_Log_Mode.load(), Log_Mode_SHORT);
}

// After a pass that printed, the console gets the word to put the line being typed back.
TEST_F(E1_View_Loop, A_Printed_Pass_Tells_The_Console)
{
	Captured_t out;
	// Counts the two console hooks and keeps what had been printed when the first of them ran.
	struct Counting_t : AT91_IRQ_Test_Processor_t {
		Captured_t *Out = nullptr;
		int Printed = 0;
		int Begins = 0;
		std::string Before_Begin;
		void Console_Output_Printed() override { Printed++; }
		void Console_Output_Begins() override
		{
			Begins++;
			Before_Begin = Out->Text();
		}
	} program;
	program.Out = &out;
	program.Main_Arg = &Arg;
	program.Device = &Device;
	E1_State_View_t view(program, out.File);
	// The mode is still the default one, so this pass prints nothing and neither hook may run.
	view.Cycle();
	EXPECT_EQ(program.Printed, 0);
	EXPECT_EQ(program.Begins, 0);
	program.Console_Log_Mode = Log_Mode_SHORT;
	view.Cycle();
	EXPECT_EQ(program.Printed, 1);
	EXPECT_EQ(program.Begins, 1);
	EXPECT_EQ(program.Before_Begin, ""); // the console is told before anything is printed
	EXPECT_NE(out.Text(), "");
}

TEST_F(E1_View_Loop, Statistics_And_Monitor_Once_Fall_Back_To_No)
{
	Daemon = std::make_unique<Fake_Daemon_t>(Socket);
	// Two scripted passes serve three cycles, because the middle one runs in mode NO and asks
	// nothing.
	Script_Pass();
	Script_Pass();
	Captured_t out;
	E1_State_View_t view(Program, out.File);
	Program.Console_Log_Mode = Log_Mode_STATISTICS;
	view.Cycle();
	EXPECT_EQ(Program.Console_Log_Mode.load(), Log_Mode_NO);
	const std::string once = out.Text();
	EXPECT_EQ(once.rfind("[1] Local: M  Sync ", 0), 0u) << once; // the SHORT table, no header
	EXPECT_NE(once.find("[2] Disabled\n"), std::string::npos);
	view.Cycle(); // NO: nothing asked, nothing printed
	EXPECT_EQ(out.Text(), once);
	Program.Console_Log_Mode = Log_Mode_MONITOR_ONCE;
	view.Cycle();
	EXPECT_EQ(Program.Console_Log_Mode.load(), Log_Mode_NO);
	// Two passes of three requests each; the cycle in mode NO added none.
	EXPECT_EQ(Daemon->Codes(), (std::vector<int32_t>{47, 6, 32, 47, 6, 32}));
}

TEST_F(E1_View_Loop, Packets_View_And_Skip_Test)
{
	Daemon = std::make_unique<Fake_Daemon_t>(Socket);
	// One answer is enough: in the packets view only the skip test asks the daemon, not the three
	// requests of a table pass.
	Daemon->Script({{.Reply = Fake_Daemon_Int(1)}});
	Console_View_Settings.Packets_View = true;
	Console_View_Settings_t::Skip_Test_t skip;
	skip.Enable = true;
	skip.Count = 2;
	// The array counts from 0, so index 1 is printed as channel 2, and the count of 2 as "x2".
	skip.Channels[1] = 1;
	Console_View_Settings.Skip_Test_Set(skip);
	Console_View_Settings.Period_Seconds = 5;
	Captured_t out;
	E1_State_View_t view(Program, out.File);
	std::atomic<bool> stop{false};
	std::vector<int> sleeps;
	view.Sleep = [&](int s) {
		// The second sleep ends the loop. The two sleeps, 1 and 4 seconds, fill the period of 5,
		// so exactly one pass runs.
		sleeps.push_back(s);
		if (sleeps.size() == 2)
			stop = true;
	};
	// A clock that stands still keeps the sleep lengths independent of how fast the test runs.
	view.Now = [] { return time_t{1000}; };
	view.Run(stop);
	EXPECT_EQ(sleeps, (std::vector<int>{1, 4}));
	EXPECT_EQ(out.Text(), "[1] Packets:<ok> \n[2] Packet Skip: x2\n");
	ASSERT_EQ(Daemon->Requests().size(), 1u);
	// Three 32-bit integers, low byte first: 35, 1 and 2.
	EXPECT_EQ(Daemon->Requests()[0][0], (Fake_Daemon_Bytes_t{35, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));

	// The driver cannot be opened: the packet line says so.
	Device.Open_Failures = -1;
	Program.KELTO_Close();
	Captured_t failed;
	E1_State_View_t again(Program, failed.File);
	// A default skip test replaces the earlier one, so only the packet line is left. The fake
	// daemon is still running; the failure comes from the device alone.
	Console_View_Settings.Skip_Test_Set({});
	again.Cycle();
	EXPECT_EQ(failed.Text(), " Packets: <no information> (main program is not running)\n");
}

} // namespace

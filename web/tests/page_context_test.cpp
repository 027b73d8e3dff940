// The page context as built, and the web program's daemon client against a scripted daemon.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/socket_cmd.h"
#include "common/testing/fake_daemon.h"
#include "common/zem_client.h"
#include "web/page_context.h"
#include "web/web_socket.h"

namespace {

// Checks what a new page context holds and how the web program's socket calls treat the daemon's
// answers. The first test builds contexts for different channel counts and compares their start
// values. The others script a fake daemon, call the client functions, and compare the returned
// value, the context's blocks or the bytes the daemon received. Scripts are used up one per
// connection, so their order has to follow the order of the calls. A failed read leaves its block
// alone, except that the state read still zeroes the channels not in use.
TEST(Page_Context, Channels_And_Start_Values)
{
	// Each pair is the argument and the channel count it must give: 0 and 33 lie outside 1 to 32,
	// and both give 32.
	for (const auto &[argument, channels] : std::vector<std::pair<int, int>>{{8, 8}, {0, 32}, {33, 32}, {1, 1}}) {
		const auto context = ZEM_Web_Page_Context_Make(argument);
		EXPECT_EQ(context->Channels, channels) << argument;
		EXPECT_EQ(context->Parameter_Table.Channels, channels);
		// The numbers count from 1 and the index from 0, so with 8 channels entry 7 holds 8.
		EXPECT_EQ(context->Parameter_Table.Channel_Numbers[channels - 1], channels);
		for (int i = 0; i < 32; ++i)
			EXPECT_EQ(context->Config->Config.Channels[i].Enable, i < channels ? 1 : 0) << i;
	}
	// The table before the builders: one empty slot per ZEM_Parameter value up to LAST.
	const ZEM_Parameter_Table_t table(8);
	EXPECT_EQ(table.Parameter_List.size(), 270u);
	for (const auto &slot : table.Parameter_List)
		EXPECT_EQ(slot, nullptr);
	const auto context = ZEM_Web_Page_Context_Make(8);
	EXPECT_EQ(context->Parameter_Table.Channel_Numbers[8], 0);
	EXPECT_GE(context->Parameter_Table.Parameter_List.size(), 270u);
	EXPECT_STREQ(context->Parameter_Table.Ethernet_VLAN_Allowed, "n/a");
	EXPECT_STREQ(context->Parameter_Table.State_Ethernet_VLAN_Allowed, "n/a");
	EXPECT_STREQ(context->Parameter_Table.Port_VLAN_Text[4], "n/a");
	EXPECT_STREQ(context->Parameter_Table.Port_Names[0], "CPU");
	EXPECT_STREQ(context->Parameter_Table.Port_Names[4], "Eth4");
	EXPECT_EQ(context->Message_Files, (std::vector<std::string>{"/zem/zem_messages", "/zem/zem_messages.0"}));
	EXPECT_TRUE(context->Changes_Apply_Auto);
	EXPECT_EQ(context->Socket_Buffer[0], 0);
	EXPECT_EQ(context->Cookie[0], 0);
	EXPECT_EQ(context->State->State.Channels[0].Enable, 0);
	// Blocks that no read has filled yet show zeros on the pages, never what the heap held.
	const auto all_zero = [](const void *block, std::size_t size) {
		const auto *bytes = static_cast<const uint8_t *>(block);
		return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
	};
	// The sizes cover the full 32 channels although this context has 8, so the entries of unused
	// channels are checked as well.
	EXPECT_TRUE(all_zero(context->E1_Channels.get(), 64 * sizeof(KELTO_E1_Channel_t)));
	EXPECT_TRUE(all_zero(context->Monitor_Counts.get(), 32 * sizeof(ZEM_Monitor_Counts_t)));
	EXPECT_TRUE(all_zero(context->Packet_Statistics.get(), 32 * sizeof(Drv_Packet_Statistics_t)));
	// The switch: factory defaults in its three records, "n/a" port texts, not read from the chip.
	SW_Config_Struct_t defaults;
	Switch_Config_Defaults_Set(defaults);
	EXPECT_EQ(std::memcmp(context->Switch.Switch_Running_Config_Get(), &defaults, sizeof(defaults)), 0);
	EXPECT_EQ(std::memcmp(context->Switch.Switch_Scratch_Config_Get(), &defaults, sizeof(defaults)), 0);
	EXPECT_STREQ(context->Switch.Switch_State_Get()->Port_Text[5], "n/a");
	EXPECT_EQ(context->Switch.Read_From_Switch, 0);
	EXPECT_EQ(context->Switch.Print_Output, 1);
	EXPECT_EQ(context->Switch.Switch_Startup_File_Get(), "/mnt/sw.cfg");
}

class Web_Socket : public ::testing::Test {
protected:
	void SetUp() override
	{
		ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
		// Counting replaces the real wait, so retries take no time and a test can check how many
		// there were. The callback holds a pointer to the fixture, so TearDown has to put the old
		// setup back before the fixture is destroyed.
		setup.Retry_Wait = [this] { ++Waits; };
		Previous = ZEM_Client_Setup_Set(setup);
		ZEM_Web_Paths_t paths;
		paths.Daemon_Socket = Dir.Path("zem");
		paths.Agent_Socket = Dir.Path("zel");
		Context = ZEM_Web_Page_Context_Make(4, paths);
	}
	void TearDown() override { ZEM_Client_Setup_Set(Previous); }

	// Byte i is seed + 7 * i modulo 256: seed 70 and size 4 give 70, 77, 84, 91. The sequence
	// repeats after 256 bytes and 1000 is no multiple of that, so a 1000-byte piece stored in its
	// neighbour's place shows in the comparison.
	static Fake_Daemon_Bytes_t Pattern(std::size_t size, uint8_t seed)
	{
		Fake_Daemon_Bytes_t bytes(size);
		for (std::size_t i = 0; i < size; ++i)
			bytes[i] = static_cast<uint8_t>(seed + i * 7);
		return bytes;
	}
	static Fake_Daemon_Bytes_t Bytes(const void *data, std::size_t size)
	{
		const auto *p = static_cast<const uint8_t *>(data);
		return Fake_Daemon_Bytes_t(p, p + size);
	}

	Fake_Daemon_Dir_t Dir;
	std::unique_ptr<ZEM_Web_Page_Context_t> Context;
	ZEM_Client_Setup_t Previous;
	int Waits = 0;
};

// One row for each read under test. Size is the length of the record in bytes, written as a number
// and not as sizeof, so that a changed structure makes the test fail. Block gives the address of
// the memory that Call fills.
struct Read_Case_t {
	const char *Name;
	int32_t Code;
	std::size_t Size;
	std::function<bool(ZEM_Web_Page_Context_t &)> Call;
	std::function<const void *(ZEM_Web_Page_Context_t &)> Block;
};

std::vector<Read_Case_t> Read_Cases()
{
	// These two reads fill a variable of the caller, not a block of the context. Static storage
	// lets Call and Block use the same variable and keeps it after this function returns.
	static int32_t reload = 0;
	static ZEM_Version_Info_t version{};
	return {
		{"config", 5, 3156, Web_Socket_Config_Get, [](auto &c) { return (const void *)c.Config.get(); }},
		{"statistics", 29, 1792, Web_Socket_Statistics_Get, [](auto &c) { return (const void *)c.Statistics.get(); }},
		{"e1 channels", 47, 12544, [](auto &c) { return Web_Socket_E1_Channels_Get(c); },
		 [](auto &c) { return (const void *)c.E1_Channels.get(); }},
		{"packet statistics", 55, 1536, [](auto &c) { return Web_Socket_Packet_Statistics_Get(c); },
		 [](auto &c) { return (const void *)c.Packet_Statistics.get(); }},
		{"monitor counts", 57, 1152, [](auto &c) { return Web_Socket_Monitor_Counts_Get(c); },
		 [](auto &c) { return (const void *)c.Monitor_Counts.get(); }},
		{"reload time", 70, 4, [](auto &c) { return Web_Socket_Reload_Time_Get(c, reload); },
		 [](auto &) { return (const void *)&reload; }},
		{"switch state", 62, 17640, Web_Socket_Switch_State_Get,
		 [](auto &c) { return (const void *)c.Switch.Switch_State_Get(); }},
		{"version", 72, 736, [](auto &c) { return Web_Socket_Version_Info_Get(c, version); },
		 [](auto &) { return (const void *)&version; }},
	};
}

// Each read sends its code, takes a whole record (also in pieces) into its block, and leaves
// the block as it was on a short reply, a nack or no answer.
TEST_F(Web_Socket, Reads_Fill_Their_Block_Only_Whole)
{
	for (const Read_Case_t &c : Read_Cases()) {
		SCOPED_TRACE(c.Name);
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		const Fake_Daemon_Bytes_t full = Pattern(c.Size, static_cast<uint8_t>(c.Code));
		// Larger records arrive in pieces, 1792 bytes as 1000 and 792 for example, so the read has
		// to go on receiving until the record is complete.
		daemon.Script({{.Reply = full, .Piece = c.Size > 1000 ? 1000u : 0u, .Pause = std::chrono::milliseconds(1)}});
		// One byte short and with another seed, so if any of it reached the block, the later
		// comparison with full would fail.
		daemon.Script({{.Reply = Pattern(c.Size - 1, 1)}});
		const bool nack_differs = c.Size > 4; // the reload time is one int, like a nack
		if (nack_differs)
			daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
		daemon.Script({}); // closed without an answer
		EXPECT_TRUE(c.Call(*Context));
		EXPECT_EQ(Bytes(c.Block(*Context), c.Size), full);
		// Reset here so that the count below covers the failing calls alone.
		Waits = 0;
		for (int i = 0; i < (nack_differs ? 3 : 2); ++i)
			EXPECT_FALSE(c.Call(*Context));
		EXPECT_EQ(Waits, 2); // three receives on the closed connection
		EXPECT_EQ(Bytes(c.Block(*Context), c.Size), full);
		for (const auto &connection : daemon.Requests())
			EXPECT_EQ(connection.at(0), Fake_Daemon_Int(c.Code));
	}
}

TEST_F(Web_Socket, Config_Read_Takes_The_Time_Zone)
{
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(4);
	record.Config.Common.NTP_Time_Zone = -5;
	daemon.Script({{.Reply = Bytes(&record, sizeof(record))}});
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	EXPECT_TRUE(Web_Socket_Config_Get(*Context));
	EXPECT_EQ(Context->Parameter_Table.Time_Zone, -5);
	EXPECT_FALSE(Web_Socket_Config_Get(*Context)); // a nack is no record
	EXPECT_EQ(Context->Config->Config.Common.Device_IP, record.Config.Common.Device_IP);
}

TEST_F(Web_Socket, State_Of_Unused_And_Disabled_Channels_Is_Zeroed)
{
	ZEM_State_Record_t reported;
	// Each reported channel has a nonzero Enable, so the zeroing below can come only from the
	// context's own configuration and channel count.
	std::memset(&reported, 0x11, sizeof(reported));
	Context->Config->Config.Channels[1].Enable = 0;
	{
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		daemon.Script({{.Reply = Bytes(&reported, sizeof(reported))}});
		EXPECT_TRUE(Web_Socket_State_Get(*Context));
	}
	const ZEM_State_Channel_Struct_t zero{};
	for (int i = 0; i < 32; ++i) {
		// The context has channels 0 to 3 and channel 1 is disabled, so 0, 2 and 3 keep the report
		// while 1 and 4 to 31 become zero.
		const bool kept = i == 0 || i == 2 || i == 3;
		EXPECT_EQ(std::memcmp(&Context->State->State.Channels[i], kept ? &reported.State.Channels[i] : &zero,
				      sizeof(zero)),
			  0)
			<< i;
	}
	// Without a daemon the rule still applies to what the block held.
	Context->Config->Config.Channels[0].Enable = 0;
	EXPECT_FALSE(Web_Socket_State_Get(*Context));
	EXPECT_EQ(Context->State->State.Channels[0].Enable, 0);
	EXPECT_EQ(Context->State->State.Channels[2].Enable, 0x11);
}

TEST_F(Web_Socket, No_Daemon_Fails_At_Once_And_Keeps_The_Blocks)
{
	std::memset(Context->Statistics.get(), 0x42, sizeof(ZEM_Statistic_Struct_t));
	EXPECT_FALSE(Web_Socket_Statistics_Get(*Context));
	EXPECT_FALSE(Web_Socket_Command(*Context, Context->Paths.Daemon_Socket, 8));
	EXPECT_FALSE(Web_Socket_Config_Send(*Context));
	EXPECT_EQ(reinterpret_cast<uint8_t *>(Context->Statistics.get())[100], 0x42);
	// A connection that cannot be made ends the call without a wait, unlike a connection that
	// closes without an answer.
	EXPECT_EQ(Waits, 0);
}

TEST_F(Web_Socket, Commands_And_Two_Phase_Sends)
{
	// Nine connections are scripted and nine calls follow in the same order: three commands, three
	// configuration sends and three time sends.
	Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	// code 15: ack and ack, a nack in the first phase, a nack in the second
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	// Expect makes the daemon take the 3156 bytes of the record before its second answer, so this
	// nack refuses the record after the code was accepted.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(2)}});
	// code 67 the same
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 20, .Reply = Fake_Daemon_Int(1)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 20, .Reply = Fake_Daemon_Int(2)}});
	const std::string path = Context->Paths.Daemon_Socket;
	EXPECT_TRUE(Web_Socket_Command(*Context, path, 10));
	EXPECT_FALSE(Web_Socket_Command(*Context, path, 39));
	EXPECT_TRUE(Web_Socket_Command_Int(*Context, path, 40, 3));
	EXPECT_TRUE(Web_Socket_Config_Send(*Context));
	EXPECT_FALSE(Web_Socket_Config_Send(*Context));
	EXPECT_FALSE(Web_Socket_Config_Send(*Context));
	// The 19 characters and the terminating zero make the 20 bytes that the scripts expect.
	const char time[20] = "2026-12-14 18:00:00";
	EXPECT_TRUE(Web_Socket_Time_Send(*Context, time, sizeof(time)));
	EXPECT_FALSE(Web_Socket_Time_Send(*Context, time, sizeof(time)));
	EXPECT_FALSE(Web_Socket_Time_Send(*Context, time, sizeof(time)));
	// Indexed by connection and then by request within it: [3][0] is the code of the first
	// configuration send and [3][1] its record.
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 9u);
	EXPECT_EQ(requests[0][0], Fake_Daemon_Int(10));
	Fake_Daemon_Bytes_t code_and_value = Fake_Daemon_Int(40);
	const Fake_Daemon_Bytes_t three = Fake_Daemon_Int(3);
	// The value travels in the same request as its code, 8 bytes in all, and not in a second
	// phase.
	code_and_value.insert(code_and_value.end(), three.begin(), three.end());
	EXPECT_EQ(requests[2][0], code_and_value);
	EXPECT_EQ(requests[3][0], Fake_Daemon_Int(15));
	EXPECT_EQ(requests[3][1], Bytes(Context->Config.get(), sizeof(ZEM_Config_Record_t)));
	EXPECT_EQ(requests[4].size(), 1u); // no record after a nack
	EXPECT_EQ(requests[6][0], Fake_Daemon_Int(67));
	EXPECT_EQ(requests[6][1], Bytes(time, sizeof(time)));
}

TEST_F(Web_Socket, Syslog_Clear_Falls_Back_To_The_Daemon)
{
	{
		Fake_Daemon_t daemon(Context->Paths.Daemon_Socket);
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
		EXPECT_TRUE(Web_Socket_Syslog_Clear(*Context)); // the agent is down
		EXPECT_EQ(daemon.Requests().at(0).at(0), Fake_Daemon_Int(52));
	}
	Fake_Daemon_t agent(Context->Paths.Agent_Socket);
	// One script for two calls: the second connection is closed without an answer, and with no
	// daemon left to fall back on, that call returns false.
	agent.Script({{.Reply = Fake_Daemon_Int(1)}});
	EXPECT_TRUE(Web_Socket_Syslog_Clear(*Context)); // the agent alone; no daemon asked
	EXPECT_EQ(agent.Requests().at(0).at(0), Fake_Daemon_Int(52));
	EXPECT_FALSE(Web_Socket_Syslog_Clear(*Context)); // agent closes, no daemon
}

} // namespace

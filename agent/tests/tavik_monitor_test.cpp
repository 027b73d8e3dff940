/*
 * Drives the monitor one pass at a time against a scripted daemon and checks what reaches the
 * message files, the UDP receiver and the daemon. A test edits the fixture's configuration, state
 * and E1 records, queues them as replies, then runs a pass and compares the texts it added. The
 * monitor lives through the whole test, so each expectation depends on what earlier passes
 * reported. Replies have to be queued before the pass that reads them, in the order the monitor
 * asks.
 */
#include "agent/tavik_monitor.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agent/tests/agent_testing.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/temp_dir.h"
#include "common/unix_address.h"
#include "common/zem_client.h"

namespace {

// Copies the object's memory as it lies, padding included, so the reply has exactly sizeof(record)
// bytes; it suits plain records only, not types that own memory.
template <typename T>
Fake_Daemon_Bytes_t Bytes_Of(const T &record)
{
	const uint8_t *p = reinterpret_cast<const uint8_t *>(&record);
	return Fake_Daemon_Bytes_t(p, p + sizeof(record));
}

class Tavik_Monitor : public testing::Test {
protected:
	void SetUp() override
	{
		Previous = Test_Client_Setup(Dir, 200);
		Setup = Test_Agent_Setup(Dir);
		// A fixed clock and host name let the tests compare whole syslog lines. Both go into Setup
		// before the output is built from it.
		Setup.Output.Now = [] { return Test_Time; };
		Setup.Output.Hostname = [] { return std::string("gw-a"); };
		Output.emplace(Setup.Output);
		Output->Time_Zone_Set(0);
		Context = std::make_unique<Tavik_Context_t>(*Output, Setup, 4);
		// With the start-up period over, a pass may replay the queue, which the test with syslog
		// off relies on.
		Tavik_Startup_End(*Context);
		Monitor.emplace(*Context);
		Config = Test_Config(4, Server.Port);
		ZEM_State_Init(State);
		E1.assign(Tavik_E1_Entries, KELTO_E1_Channel_t{});
	}
	void TearDown() override
	{
		// A pass can move the zone, as the NTP_Time_Zone of 3 does below, so it goes back to 0
		// along with the client setup.
		Output->Time_Zone_Set(0);
		ZEM_Client_Setup_Set(Previous);
	}

	// The daemon answers the next pass with the configuration, and with the state and the E1
	// block when given.
	void Answer(std::optional<Fake_Daemon_Bytes_t> state = {}, std::optional<Fake_Daemon_Bytes_t> e1 = {})
	{
		// Replies are matched to requests by order alone: configuration (code 5), state (6), E1
		// block (47). A state or E1 reply left out here suits only a pass that does not ask for
		// it.
		Daemon.Script({{.Reply = Bytes_Of(Config)}});
		if (state)
			Daemon.Script({{.Reply = *state}});
		if (e1)
			Daemon.Script({{.Reply = *e1}});
	}
	void Answer_Records()
	{
		const uint8_t *p = reinterpret_cast<const uint8_t *>(E1.data());
		Answer(Bytes_Of(State), Fake_Daemon_Bytes_t(p, p + E1.size() * sizeof(E1[0])));
	}
	// The texts that the last pass added to the message file.
	std::vector<std::string> Pass_Texts()
	{
		EXPECT_TRUE(Monitor->Pass());
		const std::vector<std::string> all = Texts_Of(Temp_Dir_t::Read(Dir.Path("zem_messages")));
		// Seen is the number of texts already returned, so the message file may only grow between
		// calls; a file cleared in between would put the start past the end.
		std::vector<std::string> fresh(all.begin() + static_cast<long>(Seen), all.end());
		Seen = all.size();
		return fresh;
	}
	// The codes the daemon was asked for since the last call.
	std::vector<int32_t> Codes()
	{
		const auto requests = Daemon.Requests();
		std::vector<int32_t> codes;
		for (std::size_t i = Asked; i < requests.size(); i++) {
			// A request too short to hold a code shows up as -1 instead of being skipped, so the
			// list keeps one entry per request.
			int32_t code = -1;
			if (!requests[i].empty() && requests[i][0].size() >= 4)
				std::memcpy(&code, requests[i][0].data(), 4);
			codes.push_back(code);
		}
		Asked = requests.size();
		return codes;
	}
	ZEM_State_Channel_Struct_t &Channel(int ch) { return State.State.Channels[ch]; }

	Temp_Dir_t Dir;
	Udp_Receiver_t Server;
	// Built from Dir's path, so Dir has to be declared above it.
	Fake_Daemon_t Daemon{Dir.Path("zem")};
	Tavik_Setup_t Setup;
	ZEM_Client_Setup_t Previous;
	// The context refers to the output and the monitor to the context; this order destroys the
	// monitor first and the output last.
	std::optional<Syslog_Output_t> Output;
	std::unique_ptr<Tavik_Context_t> Context;
	std::optional<Tavik_Monitor_t> Monitor;
	ZEM_Config_Record_t Config;
	ZEM_State_Record_t State;
	std::vector<KELTO_E1_Channel_t> E1;
	std::size_t Seen = 0, Asked = 0;
};

using Texts_t = std::vector<std::string>;

TEST_F(Tavik_Monitor, TheFirstPassStartsTheOutputAndReportsWhatIsActive)
{
	Channel(0).Link_Status = 1;
	Channel(0).Error_LOS = 1;
	Channel(1).Error_AIS = 1;
	Channel(1).Code_Error_Count = 3;
	// The remote flags of channel index n are read at entry 32 + n: entry 34 is index 2, told as
	// "Channel 3".
	E1[32 + 2].Remote_Service_Data.LOS = 1;
	E1[32 + 3].Remote_Service_Data.AIS = 1;
	Channel(5).Error_LOS = 1; // beyond the enabled channels
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), (Texts_t{"SysLog Started", "Channel 1: Link Up", "Channel 1: LOS",
					  "Channel 2: AIS", "Channel 2: Code Error Count = 3",
					  "Channel 3: R_LOS", "Channel 4: R_AIS"}));
	EXPECT_EQ(Codes(), (std::vector<int32_t>{5, 6, 47}));
	const std::string pid = std::to_string(::getpid());
	// The number in brackets is facility * 8 + severity: 30 is 3 * 8 + 6, informational, while the
	// link event's 25 is 3 * 8 + 1, an alert.
	EXPECT_EQ(Server.Next(), "<30>1 2024-12-13T08:05:09+00:00 gw-a ZEM_mini " + pid + " - - SysLog Started");
	EXPECT_EQ(Server.Next(), "<25>1 2024-12-13T08:05:09+00:00 gw-a ZEM_mini " + pid + " - - Channel 1: Link Up");

	// Nothing changed: nothing more, and no second start.
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), Texts_t{});
}

TEST_F(Tavik_Monitor, AFlagIsReportedByItsEnablesAndRemembersWhatWasActedOn)
{
	Config.Config.Channels[0].Event_LOS_DOWN_Enable = 0;
	Answer_Records();
	Pass_Texts();
	Channel(0).Error_LOS = 1;
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), Texts_t{"Channel 1: LOS"});
	Channel(0).Error_LOS = 0; // its clear is not enabled
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), Texts_t{});
	// The silent clear must have been remembered: had the flag still counted as set, 7 would be no
	// change and nothing would be told.
	Channel(0).Error_LOS = 7; // any nonzero value is set
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), Texts_t{"Channel 1: LOS"});
	Channel(0).Error_LOS = 0;
	Config.Config.Channels[0].Event_LOS_DOWN_Enable = 1;
	Answer_Records();
	// "Config Changed" comes first and the clear is told in the same pass, so the new enables
	// already apply to the state read with them.
	EXPECT_EQ(Pass_Texts(), (Texts_t{"Config Changed", "Channel 1: LOS unset"}));
}

TEST_F(Tavik_Monitor, EthernetPortsAndErrorCountsFollowTheirMasksAndLevels)
{
	Config.Config.Common.SW_Eth_Event_Link_Up_Enable = 0;
	// 30 is 0x1E, bits 1 to 4. Going from 0x1E to 0x1A drops bit 2, which is told as ETH2.
	Config.Config.Common.SW_Eth_Event_Link_Down_Enable = 30;
	Config.Config.Common.Code_Error_Count_Level = 5;
	Config.Config.Channels[0].Event_Slip_Error_Count_Level_Enable = 0;
	State.State.Common.SW_Eth_Link = 0x1E;
	Channel(0).Code_Error_Count = 10;
	Channel(0).Slip_Error_Count = 4;
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), (Texts_t{"SysLog Started", "Channel 1: Code Error Count = 10"}));

	struct Step {
		uint8_t Eth;
		uint16_t Code, Slip;
		Texts_t Texts;
	};
	// Counts are measured from the last one reported, not the last one seen: 15 is silent, yet 16
	// is told because 16 - 10 = 6 is above 5, though it is only 1 more than the pass before.
	const Step steps[] = {
		{0x1A, 15, 4, {"ETH2: Link Down"}},           // 15 - 10 is not above 5
		{0x1A, 16, 4, {"Channel 1: Code Error Count = 16"}},
		{0x1E, 16, 9, {}},                            // up not enabled; slip event off
		// Cleared counters are told whatever the enables.
		{0x1E, 0, 0, {"Channel 1: Code Error Count = 0", "Channel 1: Slip Error Count = 0"}},
	};
	for (const Step &s : steps) {
		State.State.Common.SW_Eth_Link = s.Eth;
		Channel(0).Code_Error_Count = s.Code;
		Channel(0).Slip_Error_Count = s.Slip;
		Answer_Records();
		EXPECT_EQ(Pass_Texts(), s.Texts) << int(s.Eth) << " " << s.Code << " " << s.Slip;
	}
}

TEST_F(Tavik_Monitor, NackAndShortRepliesRaiseNothingAndTheNextGoodReadReports)
{
	Answer_Records();
	Pass_Texts();
	Channel(0).Error_LOS = 1;
	E1[32].Remote_Service_Data.LOS = 1;
	// The configuration still arrives, so the pass succeeds; only the state and E1 reads are
	// refused.
	Answer(Fake_Daemon_Int(2), Fake_Daemon_Int(2));
	EXPECT_EQ(Pass_Texts(), Texts_t{});
	Fake_Daemon_Bytes_t short_state = Bytes_Of(State);
	// One byte short is enough to reject the whole record. Neither bad read may touch the
	// remembered flags, or the last pass would find nothing new to tell.
	short_state.pop_back();
	Answer(short_state, Fake_Daemon_Bytes_t(100, 1));
	EXPECT_EQ(Pass_Texts(), Texts_t{});
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), (Texts_t{"Channel 1: LOS", "Channel 1: R_LOS"}));
}

TEST_F(Tavik_Monitor, WithoutEventSwitchesOnlyTheConfigurationIsAsked)
{
	// Clears the event switches as one run of bytes, which needs them to lie together from
	// Event_Link_UP_Enable on.
	for (ZEM_Config_Channel_Struct_t &ch : Config.Config.Channels)
		std::memset(&ch.Event_Link_UP_Enable, 0, ZEM_CONFIG_CHANNEL_EVENTS);
	// A switch of a disabled channel does not count.
	Config.Config.Channels[9].Enable = 0;
	Config.Config.Channels[9].Event_LOS_UP_Enable = 1;
	Answer();
	EXPECT_EQ(Pass_Texts(), Texts_t{"SysLog Started"});
	Answer();
	Pass_Texts();
	EXPECT_EQ(Codes(), (std::vector<int32_t>{5, 5}));
}

TEST_F(Tavik_Monitor, WithSyslogOffTheStartMessagesStillReachTheFilesOnly)
{
	// Put straight into the queue, with no server running; the pass itself has to replay it.
	Context->Startup_Queue.push_back(std::make_unique<Tavik_Queued_Request_t>());
	Context->Startup_Queue.back()->Code = 49;
	Config.Config.Common.SYSLOG_Enable = 0;
	Answer();
	EXPECT_EQ(Pass_Texts(), Texts_t{"System Started"});
	EXPECT_EQ(Server.Next(100), "");
	EXPECT_EQ(Codes(), std::vector<int32_t>{5});

	// Switched on: the output starts, and the monitor looks at the state from then on.
	Config.Config.Common.SYSLOG_Enable = 1;
	// The zone is in force before the first line goes out: 08:05:09 UTC is sent as 11:05:09+03:00,
	// and the file shows the same local time.
	Config.Config.Common.NTP_Time_Zone = 3;
	Channel(2).Link_Status = 1;
	Answer_Records();
	EXPECT_EQ(Pass_Texts(), (Texts_t{"SysLog Started", "Channel 3: Link Up"}));
	EXPECT_NE(Server.Next().find(" 2024-12-13T11:05:09+03:00 gw-a "), std::string::npos);
	const std::string file = Temp_Dir_t::Read(Dir.Path("mnt_messages"));
	EXPECT_NE(file.find("Dec 13 11:05:09 Brisa_ZEM ZEM_mini[24]: Channel 3: Link Up\n"), std::string::npos);
}

TEST_F(Tavik_Monitor, NoAnswerSkipsThePassAndAMuteDaemonCannotHoldIt)
{
	// The daemon closes without an answer.
	EXPECT_FALSE(Monitor->Pass());
	// The daemon takes the connection and says nothing.
	Fake_Daemon_Dir_t other;
	const std::string mute = other.Path("mute");
	const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address;
	socklen_t length = 0;
	ASSERT_TRUE(Unix_Address_Make(mute, address, length));
	ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
	// Nothing ever accepts, but the kernel completes the connection from the backlog, so the
	// client connects and then waits for a reply until its own limit ends the pass.
	ASSERT_EQ(::listen(listener, 5), 0);
	ZEM_Client_Setup_t client = ZEM_Client_Setup_Get();
	client.Daemon_Path = mute;
	ZEM_Client_Setup_Set(client);
	EXPECT_FALSE(Monitor->Pass());
	::close(listener);
	// A failed pass writes nothing, not even the start message.
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zem_messages")));
}

} // namespace

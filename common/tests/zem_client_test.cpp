/*
 * Runs the client side of the daemon's socket protocol against scripted fake daemons on paths in
 * the fixture's directory. A typical test queues one script for each expected connection, calls
 * client operations, and then compares the result, the caller's buffer and the request bytes that
 * the daemon recorded. A connection that finds no script left is closed without an answer, which
 * many tests use as their failure case. The client's paths, time limit and retry pause are shared
 * settings, so the fixture swaps them in before a test and puts the old ones back afterwards.
 */
#include "common/zem_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "common/socket_cmd.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/turn_held.h"
#include "common/unix_address.h"

namespace {

Fake_Daemon_Bytes_t Bytes_Of(const void *data, std::size_t size)
{
	const uint8_t *p = static_cast<const uint8_t *>(data);
	return Fake_Daemon_Bytes_t(p, p + size);
}

// Joins the values into one request as the daemon sees it: Ints({34, 5}) is eight bytes, the code
// followed by its argument.
Fake_Daemon_Bytes_t Ints(std::initializer_list<int32_t> values)
{
	Fake_Daemon_Bytes_t bytes;
	for (int32_t v : values) {
		Fake_Daemon_Bytes_t one = Fake_Daemon_Int(v);
		bytes.insert(bytes.end(), one.begin(), one.end());
	}
	return bytes;
}

// Neighbouring bytes differ, so a shifted or repeated piece shows up in a comparison. The sum
// wraps at 256: seed 9 gives 9, 16, 23 and so on.
Fake_Daemon_Bytes_t Pattern(std::size_t size, uint8_t seed)
{
	Fake_Daemon_Bytes_t bytes(size);
	for (std::size_t i = 0; i < size; i++)
		bytes[i] = static_cast<uint8_t>(seed + i * 7);
	return bytes;
}

class ZEM_Client : public testing::Test {
protected:
	void SetUp() override
	{
		Daemon_Path = Dir.Path("zem");
		Syslog_Path = Dir.Path("zel");
		// The retry pause is replaced by a counter, so tests can count retries without spending
		// the time. Setting the new values hands back the old ones for TearDown.
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Daemon_Path;
		setup.Syslog_Path = Syslog_Path;
		setup.Retry_Wait = [this] { Waits++; };
		Previous = ZEM_Client_Setup_Set(setup);
	}
	// The setup outlives the fixture and its Retry_Wait captures this, so leaving it installed
	// would keep a pointer to a destroyed object.
	void TearDown() override { ZEM_Client_Setup_Set(Previous); }

	// A daemon socket whose connections are never accepted; -1 when it cannot be had.
	int Mute_Listen(int backlog) const
	{
		// On success the caller owns the descriptor and must also unlink the path that bind
		// created.
		const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		if (Unix_Address_Make(Daemon_Path, address, length) &&
		    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(fd, backlog) == 0)
			return fd;
		::close(fd);
		return -1;
	}

	Fake_Daemon_Dir_t Dir;
	std::string Daemon_Path;
	std::string Syslog_Path;
	// Pauses between receive attempts, not attempts: three receives count as two.
	int Waits = 0;
	ZEM_Client_Setup_t Previous;
};

// Name only labels a failure; Request is the exact byte string that Call must put on the socket.
struct Command_Case {
	const char *Name;
	std::function<bool()> Call;
	Fake_Daemon_Bytes_t Request;
};

// Operations that take an argument are wrapped in a lambda with a fixed value, which then appears
// as the second integer of the request.
std::vector<Command_Case> Command_Cases()
{
	return {
		{"Settings_Default", ZEM_Client_Settings_Default, Ints({7})},
		{"Settings_Apply_Cmd", ZEM_Client_Settings_Apply_Cmd, Ints({8})},
		{"Settings_Save", ZEM_Client_Settings_Save, Ints({9})},
		{"Settings_Apply_And_Save", ZEM_Client_Settings_Apply_And_Save, Ints({10})},
		{"Settings_Reload", ZEM_Client_Settings_Reload, Ints({11})},
		{"Start", ZEM_Client_Start, Ints({17})},
		{"Stop", ZEM_Client_Stop, Ints({18})},
		{"Log_On_Off", ZEM_Client_Log_On_Off, Ints({19})},
		{"Loopback_Unset", ZEM_Client_Loopback_Unset, Ints({20})},
		{"Loopback_ISR_Raw", ZEM_Client_Loopback_ISR_Raw, Ints({21})},
		{"Loopback_ISR_E1", ZEM_Client_Loopback_ISR_E1, Ints({22})},
		{"Loopback_IOCTL_E1", ZEM_Client_Loopback_IOCTL_E1, Ints({23})},
		{"Loopback_Application_E1", ZEM_Client_Loopback_Application_E1, Ints({24})},
		{"Event_Set_Debug", ZEM_Client_Event_Set_Debug, Ints({27})},
		{"Event_Clear_Debug", ZEM_Client_Event_Clear_Debug, Ints({28})},
		{"Statistic_Clear_Full", ZEM_Client_Statistic_Clear_Full, Ints({30})},
		{"Packets_Statistic_Clear", ZEM_Client_Packets_Statistic_Clear, Ints({33})},
		{"Packets_Statistic_Clear_Channel",
		 [] { return ZEM_Client_Packets_Statistic_Clear_Channel(5); }, Ints({34, 5})},
		{"Errors_Clear_All", ZEM_Client_Errors_Clear_All, Ints({39})},
		{"Errors_Clear_Channel", [] { return ZEM_Client_Errors_Clear_Channel(31); },
		 Ints({40, 31})},
		{"SNMP_Start", ZEM_Client_SNMP_Start, Ints({44})},
		{"SNMP_Stop", ZEM_Client_SNMP_Stop, Ints({45})},
		{"SNMP_Restart", ZEM_Client_SNMP_Restart, Ints({46})},
		{"Drv_Packet_Statistics_Clear_Channel",
		 [] { return ZEM_Client_Drv_Packet_Statistics_Clear_Channel(2); }, Ints({56, 2})},
		{"Switch_Config_Set", ZEM_Client_Switch_Config_Set, Ints({58})},
		{"Switch_Config_Save", ZEM_Client_Switch_Config_Save, Ints({59})},
		{"Switch_Config_Get", ZEM_Client_Switch_Config_Get, Ints({60})},
		{"Switch_Config_Remove_Tmp_File", ZEM_Client_Switch_Config_Remove_Tmp_File, Ints({61})},
		{"DSCP_Set", [] { return ZEM_Client_DSCP_Set(46); }, Ints({63, 46})},
		{"Web_Server_Enable_Set", [] { return ZEM_Client_Web_Server_Enable_Set(1); },
		 Ints({65, 1})},
		{"Reload_Time_Set", [] { return ZEM_Client_Reload_Time_Set(-1); }, Ints({69, -1})},
		{"Test_HWTX_Set", [] { return ZEM_Client_Test_HWTX_Set(0); }, Ints({75, 0})},
	};
}

// Each operation sends its code (and value) and is true only on the ack.
TEST_F(ZEM_Client, CommandOperationsSendTheirRequestAndNeedTheAck)
{
	for (const Command_Case &c : Command_Cases()) {
		SCOPED_TRACE(c.Name);
		// A new daemon for each case starts with an empty request list, so the first entry below
		// belongs to this case.
		Fake_Daemon_t daemon(Daemon_Path);
		// Scripts are used up in the order they were queued, one for each connection, so the three
		// calls below meet ack, nack and 0 in turn.
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
		daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
		daemon.Script({{.Reply = Fake_Daemon_Int(0)}});
		EXPECT_TRUE(c.Call());
		EXPECT_FALSE(c.Call()); // nack
		EXPECT_FALSE(c.Call()); // anything but 1 is no ack
		const auto requests = daemon.Requests();
		ASSERT_EQ(requests.size(), 3u);
		// The first index is the connection and the second is the phase within it; a plain command
		// has one phase.
		EXPECT_EQ(requests[0][0], c.Request);
	}
	// An answer with the wrong value is final: the client pauses only when no answer came.
	EXPECT_EQ(Waits, 0);
}

TEST_F(ZEM_Client, NoDaemonFailsAtOnceAndLeavesTheBuffer)
{
	EXPECT_FALSE(ZEM_Client_Settings_Save());
	EXPECT_FALSE(ZEM_Client_Cmd_Int(Daemon_Path, 34, 1));
	ZEM_Config_Record_t record;
	// The fill value lets the count below prove that not a single byte of the record was written.
	std::memset(&record, 0x5A, sizeof(record));
	EXPECT_FALSE(ZEM_Client_Settings_Get(&record));
	EXPECT_FALSE(ZEM_Client_Settings_From_Socket(record));
	int32_t value = 77;
	EXPECT_FALSE(ZEM_Client_DSCP_Get(&value));
	EXPECT_EQ(value, 77);
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&record);
	EXPECT_EQ(std::count(bytes, bytes + sizeof(record), 0x5A), static_cast<long>(sizeof(record)));
	// A refused connection is not retried, unlike a connection that closes without an answer.
	EXPECT_EQ(Waits, 0);
}

// A daemon that closes without answering: three receives, two pauses, then false; the
// reader's buffer keeps what it held.
TEST_F(ZEM_Client, CloseWithoutAnswerRetriesThreeTimesThenFails)
{
	// No script is queued, so each connection is closed without a reply.
	Fake_Daemon_t daemon(Daemon_Path);
	EXPECT_FALSE(ZEM_Client_Settings_Save());
	EXPECT_EQ(Waits, 2);

	ZEM_State_Record_t state;
	std::memset(&state, 0x33, sizeof(state));
	Waits = 0;
	EXPECT_FALSE(ZEM_Client_Status_Get(&state));
	EXPECT_EQ(Waits, 2);
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&state)[0], 0x33);

	int32_t reload = -5;
	EXPECT_FALSE(ZEM_Client_Reload_Time_Get(&reload));
	EXPECT_EQ(reload, -5);
	// Three calls made three connections, so the retries repeat the receive on the same connection
	// and do not connect or send again.
	EXPECT_EQ(daemon.Connections(), 3);
}

// A peer that never takes the connection from its backlog holds the caller only until the
// receive limit, and the limit is not retried.
TEST_F(ZEM_Client, ReceiveLimitEndsTheWaitForAMutePeer)
{
	const int listener = Mute_Listen(5); // the request waits in the backlog
	ASSERT_GE(listener, 0);

	// Starting from the current setup keeps the fixture's paths and its pause counter; just the
	// time limit changes. TearDown restores the rest.
	ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
	setup.Receive_Timeout = std::chrono::milliseconds(20);
	ZEM_Client_Setup_Set(setup);
	ZEM_State_Record_t state;
	std::memset(&state, 0x44, sizeof(state));
	// The literal is code 6 as four little-endian bytes, and the closing true asks for a reply of
	// exactly the given length.
	EXPECT_FALSE(ZEM_Client_Request(&state, sizeof(state), "\x06\0\0\0", 4, Daemon_Path, true));
	EXPECT_EQ(Waits, 0);
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&state)[0], 0x44);
	::close(listener);
	::unlink(Daemon_Path.c_str());
}

// A server whose queue is full (its thread held by another client) does not hold the caller
// in connect beyond the exchange's limit.
TEST_F(ZEM_Client, ConnectToAFullQueueEndsAtTheLimit)
{
	// The smallest backlog makes the queue fill after a few connections.
	const int listener = Mute_Listen(0);
	ASSERT_GE(listener, 0);
	sockaddr_un address;
	socklen_t length = 0;
	Unix_Address_Make(Daemon_Path, address, length);
	std::vector<int> queued;
	for (int i = 0; i < 64; i++) {
		// The sockets are non-blocking so that connecting to the full queue returns an error here
		// instead of hanging the test itself.
		const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		queued.push_back(fd);
		if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0)
			break; // the queue is full
	}
	ASSERT_NE(::connect(queued.back(), reinterpret_cast<sockaddr *>(&address), length), 0);

	ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
	setup.Receive_Timeout = std::chrono::milliseconds(20);
	ZEM_Client_Setup_Set(setup);
	// The call runs in its own thread so that this one can give up waiting for it.
	auto call = std::async(std::launch::async, [] { return ZEM_Client_Settings_Save(); });
	// Generous, only so that a client stuck in connect fails the test instead of hanging it.
	const bool returned = call.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
	// This must not be an ASSERT: returning here would destroy the future, whose destructor waits
	// for the thread, while the listener that could wake it is still open.
	EXPECT_TRUE(returned) << "the client still waits in connect";
	::close(listener); // wakes a stuck connect
	EXPECT_FALSE(call.get());
	for (int fd : queued)
		::close(fd);
	::unlink(Daemon_Path.c_str());
}

// A record is taken whole or not at all: a nack to code 5 must not become Device_IP 2.0.0.0.
TEST_F(ZEM_Client, ShortReplyOrNackLeavesTheRecord)
{
	Fake_Daemon_t daemon(Daemon_Path);
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	// 100 bytes fall short of the 1792 of a statistic record, so the reader must discard what it
	// has already received.
	daemon.Script({{.Reply = Pattern(100, 3)}});
	daemon.Script({{.Reply = Fake_Daemon_Bytes_t{1, 0}}});
	ZEM_Config_Record_t config = ZEM_Config_Record_Make(4);
	const ZEM_Config_Record_t before = config;
	EXPECT_FALSE(ZEM_Client_Settings_Get(&config));
	EXPECT_EQ(std::memcmp(&config, &before, sizeof(config)), 0);
	ZEM_Statistic_Struct_t statistic;
	std::memset(&statistic, 0xEE, sizeof(statistic));
	EXPECT_FALSE(ZEM_Client_Statistic_Get(&statistic));
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&statistic);
	EXPECT_EQ(std::count(bytes, bytes + sizeof(statistic), 0xEE), static_cast<long>(sizeof(statistic)));
	int32_t reload = -5;
	EXPECT_FALSE(ZEM_Client_Reload_Time_Get(&reload)); // 2 of 4 bytes
	EXPECT_EQ(reload, -5);
	const auto requests = daemon.Requests();
	EXPECT_EQ(requests[0][0], Ints({5}));
	EXPECT_EQ(requests[1][0], Ints({29}));
	EXPECT_EQ(requests[2][0], Ints({70}));
}

// A daemon that takes the request and stays silent holds the caller only until the time-out:
// its late answer is never taken, in a read, a command or either phase of a two-phase send.
TEST_F(ZEM_Client, SilentDaemonTimesOut)
{
	// The limit is 50 ms and the late answers come after 300 ms, so the client has given up well
	// before one is sent.
	ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
	setup.Receive_Timeout = std::chrono::milliseconds(50);
	ZEM_Client_Setup_Set(setup);
	const auto late = std::chrono::milliseconds(300);
	ZEM_State_Record_t state;
	std::memset(&state, 0x33, sizeof(state));
	const ZEM_Config_Record_t record = ZEM_Config_Record_Make(1);
	// Each script delays the answer of one phase. In the last case the first ack comes at once and
	// the delay follows the 3156 bytes of the configuration record, so the limit is shown to cover
	// the second phase too.
	struct Case_t {
		const char *Name;
		Fake_Daemon_Script_t Script;
		std::function<bool()> Call;
	} cases[] = {
		{"command", {{.Reply = Fake_Daemon_Int(1), .Delay = late}}, ZEM_Client_Settings_Save},
		{"read",
		 {{.Reply = Pattern(sizeof(ZEM_State_Record_t), 4), .Delay = late}},
		 [&] { return ZEM_Client_Status_Get(&state); }},
		{"first phase",
		 {{.Reply = Fake_Daemon_Int(1), .Delay = late}},
		 [&] { return ZEM_Client_Settings_From_Socket(record); }},
		{"second phase",
		 {{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1), .Delay = late}},
		 [&] { return ZEM_Client_Settings_From_Socket(record); }},
	};
	for (Case_t &c : cases) {
		SCOPED_TRACE(c.Name);
		Fake_Daemon_t daemon(Daemon_Path);
		daemon.Script(c.Script);
		EXPECT_FALSE(c.Call());
		// Waiting for the connection shows that the daemon was really reached, and the count of
		// one shows that the client did not connect again after the time-out.
		EXPECT_EQ(daemon.Connections_Wait(1), 1);
	}
	// The late status reply would begin with 4, so the old fill value shows that none of it was
	// taken.
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&state)[0], 0x33);
	EXPECT_EQ(Waits, 0); // a time-out is not retried
}

// Large records may reach the client in several pieces: the reader collects them all.
TEST_F(ZEM_Client, ReplyInPiecesIsCollectedWhole)
{
	Fake_Daemon_t daemon(Daemon_Path);
	const Fake_Daemon_Bytes_t record = Pattern(sizeof(ZEM_Config_Record_t), 9);
	// The 3156 bytes of the record arrive as three pieces of 1000 and one of 156.
	daemon.Script({{.Reply = record, .Piece = 1000}});
	ZEM_Config_Record_t got{};
	EXPECT_TRUE(ZEM_Client_Settings_Get(&got));
	EXPECT_EQ(Bytes_Of(&got, sizeof(got)), record);

	// 64 channels of 196 bytes make 12544 bytes, sent as three pieces of 4096 and one of 256.
	const Fake_Daemon_Bytes_t block = Pattern(64 * sizeof(KELTO_E1_Channel_t), 1);
	daemon.Script({{.Reply = block, .Piece = 4096}});
	std::vector<KELTO_E1_Channel_t> channels(64);
	EXPECT_TRUE(ZEM_Client_E1_Channels_Get(channels.data(), 64));
	EXPECT_EQ(Bytes_Of(channels.data(), block.size()), block);
	// Waiting for the next piece is not a retry, so the pause is never used.
	EXPECT_EQ(Waits, 0);
}

TEST_F(ZEM_Client, ReadersTakeTheirCodeAndAtMostTheirLength)
{
	// Size is given as a number and not as sizeof, so a change to a record's layout fails here
	// instead of silently changing what goes over the socket. Call takes a plain pointer so that
	// one byte buffer can serve all the record types.
	struct Reader_Case {
		int32_t Code;
		std::size_t Size;
		std::function<bool(void *)> Call;
	};
	const std::vector<Reader_Case> cases = {
		{5, 3156, [](void *p) { return ZEM_Client_Settings_Get(static_cast<ZEM_Config_Record_t *>(p)); }},
		{53, 3156, [](void *p) { return ZEM_Client_Settings_Saved_Get(static_cast<ZEM_Config_Record_t *>(p)); }},
		{6, 2916, [](void *p) { return ZEM_Client_Status_Get(static_cast<ZEM_State_Record_t *>(p)); }},
		{31, 2916, [](void *p) { return ZEM_Client_Events_Get(static_cast<ZEM_State_Record_t *>(p)); }},
		{29, 1792, [](void *p) { return ZEM_Client_Statistic_Get(static_cast<ZEM_Statistic_Struct_t *>(p)); }},
		{32, 5032, [](void *p) { return ZEM_Client_Packets_Statistic_Get(static_cast<ZEM_Packets_Statistic_Struct_t *>(p)); }},
		{42, 6, [](void *p) { return ZEM_Client_App_Version_Get(static_cast<char *>(p), 6); }},
		{47, 2 * 196, [](void *p) { return ZEM_Client_E1_Channels_Get(static_cast<KELTO_E1_Channel_t *>(p), 2); }},
		{55, 32 * 48, [](void *p) { return ZEM_Client_Drv_Packet_Statistics_Get(static_cast<Drv_Packet_Statistics_t *>(p), 32); }},
		{57, 32 * 36, [](void *p) { return ZEM_Client_Drv_Monitor_Counts_Get(static_cast<ZEM_Monitor_Counts_t *>(p), 32); }},
		{62, 17640, ZEM_Client_Switch_State_Get},
		{68, 560, ZEM_Client_CRC32_Get},
	};
	Fake_Daemon_t daemon(Daemon_Path);
	for (const Reader_Case &c : cases) {
		SCOPED_TRACE(c.Code);
		// One byte more than the record: the reader must not write past it.
		const Fake_Daemon_Bytes_t reply = Pattern(c.Size + 1, static_cast<uint8_t>(c.Code));
		daemon.Script({{.Reply = reply}});
		// The spare bytes give an overrun a place to land inside the vector, where the check at
		// index Size can see it.
		std::vector<uint8_t> buffer(c.Size + 16, 0xC3);
		EXPECT_TRUE(c.Call(buffer.data()));
		EXPECT_EQ(Fake_Daemon_Bytes_t(buffer.begin(), buffer.begin() + c.Size),
			  Fake_Daemon_Bytes_t(reply.begin(), reply.begin() + c.Size));
		EXPECT_EQ(buffer[c.Size], 0xC3);
		// The daemon is shared by all the cases, so the newest request is the one this case sent.
		EXPECT_EQ(daemon.Requests().back()[0], Ints({c.Code}));
	}
}

TEST_F(ZEM_Client, VersionInfoIsMarkedValidWhenItArrived)
{
	Fake_Daemon_t daemon(Daemon_Path);
	Fake_Daemon_Bytes_t reply = Pattern(736, 2);
	// Byte 4 is cleared in the reply, so the 1 found there afterwards can only have been set by
	// the client.
	reply[4] = 0;
	daemon.Script({{.Reply = reply}});
	uint8_t version[736] = {};
	EXPECT_TRUE(ZEM_Client_Version_Info_Get(version));
	EXPECT_EQ(daemon.Requests()[0][0], Ints({72}));
	EXPECT_EQ(version[4], 1);
	// With that one byte adjusted, the rest of the 736 bytes must match what the daemon sent.
	reply[4] = 1;
	EXPECT_EQ(Bytes_Of(version, 736), reply);

	std::memset(version, 0, sizeof(version));
	// No script is left, so no reply comes, and the mark must stay clear or a caller would take an
	// empty block for a valid one.
	EXPECT_FALSE(ZEM_Client_Version_Info_Get(version));
	EXPECT_EQ(version[4], 0);
}

TEST_F(ZEM_Client, IntReadersWriteTheValueOnlyWhenAReplyCame)
{
	const std::vector<std::pair<int32_t, std::function<bool(int32_t *)>>> cases = {
		{54, ZEM_Client_Loopback_Mode_Get}, {64, ZEM_Client_DSCP_Get},
		{66, ZEM_Client_Web_Server_Enable_Get}, {70, ZEM_Client_Reload_Time_Get},
		{76, ZEM_Client_Test_HWTX_Get}};
	Fake_Daemon_t daemon(Daemon_Path);
	for (const auto &[code, call] : cases) {
		SCOPED_TRACE(code);
		// One reply is queued for two calls: the first reads 46 and the second finds the
		// connection closed.
		daemon.Script({{.Reply = Fake_Daemon_Int(46)}});
		int32_t value = -9;
		EXPECT_TRUE(call(&value));
		EXPECT_EQ(value, 46);
		EXPECT_EQ(daemon.Requests().back()[0], Ints({code}));
		value = -9;
		EXPECT_FALSE(call(&value)); // closed without a reply
		EXPECT_EQ(value, -9);
	}
}

TEST_F(ZEM_Client, ExactExchangeNeedsExactlyTheLength)
{
	Fake_Daemon_t daemon(Daemon_Path);
	const int32_t code = 6;
	uint8_t buffer[8];
	// One byte too few and one too many are both refused. The record readers above accept a
	// surplus byte; here the closing true makes the length strict.
	for (std::size_t size : {7u, 9u}) {
		daemon.Script({{.Reply = Pattern(size, 1)}});
		std::memset(buffer, 0xAB, sizeof(buffer));
		EXPECT_FALSE(ZEM_Client_Request(buffer, 8, &code, 4, Daemon_Path, true)) << size;
		// Both replies start with 1, so the fill value shows that a refused reply is not copied
		// even in part.
		EXPECT_EQ(buffer[0], 0xAB);
	}
	daemon.Script({{.Reply = Pattern(8, 1)}});
	EXPECT_TRUE(ZEM_Client_Request(buffer, 8, &code, 4, Daemon_Path, true));
	EXPECT_EQ(Bytes_Of(buffer, 8), Pattern(8, 1));
}

TEST_F(ZEM_Client, SettingsFromSocketSendsTheRecordBetweenTwoAcks)
{
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(4);
	record.Config.Common.DSCP = 46;
	Fake_Daemon_t daemon(Daemon_Path);

	// Two steps in one script are two phases of a single connection. Expect is the number of bytes
	// the daemon reads before it answers, here the whole record after the first ack.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)},
		       {.Expect = sizeof(record), .Reply = Fake_Daemon_Int(1)}});
	EXPECT_TRUE(ZEM_Client_Settings_From_Socket(record));
	auto requests = daemon.Requests();
	ASSERT_EQ(requests[0].size(), 2u);
	EXPECT_EQ(requests[0][0], Ints({15}));
	EXPECT_EQ(requests[0][1], Bytes_Of(&record, sizeof(record)));

	// A nack to the first phase: the record is not sent.
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}, {.Expect = sizeof(record)}});
	// The daemon stands ready to read a record after its nack, so the empty second phase below
	// shows that the client held it back.
	EXPECT_FALSE(ZEM_Client_Settings_From_Socket(record));
	requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[1][0], Ints({15}));
	EXPECT_TRUE(requests[1][1].empty()) << requests[1][1].size();

	// No second ack.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = sizeof(record)}});
	// The daemon reads the record and then closes without a word; having sent everything is not
	// enough for success.
	EXPECT_FALSE(ZEM_Client_Settings_From_Socket(record));
	// A missing second ack is not retried, whereas a plain command that gets no answer pauses
	// twice before it fails.
	EXPECT_EQ(Waits, 0);
}

TEST_F(ZEM_Client, TimeFromSocketSendsTheTwentyByteText)
{
	Fake_Daemon_t daemon(Daemon_Path);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 20, .Reply = Fake_Daemon_Int(1)}});
	// The 19 characters and the closing zero fill the 20 bytes exactly.
	const char text[20] = "2026-12-14 15:00:00";
	EXPECT_TRUE(ZEM_Client_Time_From_Socket(text));
	const auto requests = daemon.Requests();
	EXPECT_EQ(requests[0][0], Ints({67}));
	EXPECT_EQ(requests[0][1], Bytes_Of(text, 20));
}

TEST_F(ZEM_Client, SyslogMessageIsCutTo195CharactersAndItsZero)
{
	Fake_Daemon_t agent(Syslog_Path);
	agent.Script({{.Reply = Fake_Daemon_Int(1)}});
	const std::string text(300, 'x');
	EXPECT_TRUE(Syslog_Message_Send(text.c_str()));
	const Fake_Daemon_Bytes_t request = agent.Requests()[0][0];
	// The 200 bytes are 4 for the code, 195 characters and the closing zero.
	ASSERT_EQ(request.size(), 200u);
	EXPECT_EQ(Fake_Daemon_Bytes_t(request.begin(), request.begin() + 4), Ints({48}));
	EXPECT_EQ(std::count(request.begin() + 4, request.end(), 'x'), 195);
	EXPECT_EQ(request.back(), 0);

	agent.Script({{.Reply = Fake_Daemon_Int(2)}});
	EXPECT_FALSE(Syslog_Message_Send("short"));
	// A short text is sent at its own length, not padded: 4 bytes of code, 5 characters and the
	// zero.
	EXPECT_EQ(agent.Requests()[1][0].size(), 4u + 6u);
}

TEST_F(ZEM_Client, RebootTellsTheAgentThenAsksTheDaemon)
{
	Fake_Daemon_t daemon(Daemon_Path);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	{
		// The agent lives only in this block, so the second reboot below finds nobody at the
		// syslog path.
		Fake_Daemon_t agent(Syslog_Path);
		agent.Script({{.Reply = Fake_Daemon_Int(1)}});
		EXPECT_TRUE(ZEM_Client_Reboot());
		EXPECT_EQ(agent.Requests()[0][0], Ints({51}));
		EXPECT_EQ(daemon.Requests()[0][0], Ints({4}));
	}
	// Without an agent the daemon is still asked; its nack is the result.
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	EXPECT_FALSE(ZEM_Client_Reboot());
	// Each reboot call asked the daemon exactly once, with or without an agent.
	EXPECT_EQ(daemon.Connections(), 2);
}

TEST_F(ZEM_Client, PacketTestIsTrueOnAnyReply)
{
	Fake_Daemon_t daemon(Daemon_Path);
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	// The reply is 2, which other commands treat as a nack; here its value does not matter, and
	// only the missing reply further down gives false.
	EXPECT_TRUE(ZEM_Client_Packet_Test_Set(36, 3, 10));
	EXPECT_EQ(daemon.Requests()[0][0], Ints({36, 3, 10}));
	EXPECT_FALSE(ZEM_Client_Packet_Test_Set(36, 3, 10));
}

TEST_F(ZEM_Client, SFPDataIsCopiedOnlyWhenAReplyCame)
{
	Fake_Daemon_t daemon(Daemon_Path);
	const Fake_Daemon_Bytes_t page = Pattern(257, 4);
	daemon.Script({{.Reply = page}});
	uint8_t data[257];
	std::memset(data, 0x11, sizeof(data));
	EXPECT_TRUE(ZEM_Client_SFP_Data_Diag_Get(2, data, sizeof(data)));
	EXPECT_EQ(Bytes_Of(data, 257), page);
	EXPECT_EQ(daemon.Requests()[0][0], Ints({74, 2}));

	std::memset(data, 0x11, sizeof(data));
	// The script is used up, so this call gets no reply. The request is still recorded, which lets
	// the code 73 and its argument be checked.
	EXPECT_FALSE(ZEM_Client_SFP_Data_Info_Get(3, data, sizeof(data)));
	EXPECT_EQ(daemon.Requests()[1][0], Ints({73, 3}));
	EXPECT_EQ(data[0], 0x11);
}

TEST_F(ZEM_Client, SettingsApplyWarnsWhenTheDaemonIsAwayAndStillTakesTheRecord)
{
	ZEM_Config_Record_t applied = ZEM_Config_Record_Make(4);
	ZEM_Config_Record_t record = applied;
	record.Config.Common.NTP_Time_Zone = 3;
	// Keeps the address the callback was given, to tell the caller's applied record from the new
	// one, which has equal contents by then.
	const ZEM_Config_Record_t *zone_from = nullptr;
	auto zone = [&](const ZEM_Config_Record_t &r) {
		zone_from = &r;
		return true;
	};

	testing::internal::CaptureStdout();
	// The result is true although no daemon is listening: the failed command causes a warning and
	// does not stop the record from being taken over.
	EXPECT_TRUE(ZEM_Client_Settings_Apply(record, applied, 4, zone));
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		  "<Warning: Settings Apply - Failed (main program is not running?)>\n");
	EXPECT_EQ(std::memcmp(&applied, &record, sizeof(record)), 0);
	EXPECT_EQ(zone_from, &applied);

	Fake_Daemon_t daemon(Daemon_Path);
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}});
	testing::internal::CaptureStdout();
	// Now the daemon acknowledges but the callback fails, and that alone makes the result false,
	// with no warning printed.
	EXPECT_FALSE(ZEM_Client_Settings_Apply(record, applied, 4, [](auto &) { return false; }));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(daemon.Requests()[0][0], Ints({8}));
}

// A turn taken inside another of the same thread neither waits for it nor lets it go: another
// thread waits until the outermost one ends.
TEST_F(ZEM_Client, ConfigTurnNestsWithinAThread)
{
	const auto other_thread = [this] {
		const ZEM_Client_Config_Turn_t turn(Daemon_Path);
		return turn.Held();
	};
	// The last function opens two more turns while the outer one is held. Both end when it
	// returns, and that must not release the path to the other thread.
	EXPECT_TRUE(Turn_Held_Run(Daemon_Path, other_thread, [] { return true; }, [this] {
		const ZEM_Client_Config_Turn_t inner(Daemon_Path);
		EXPECT_TRUE(inner.Held());
		const ZEM_Client_Config_Turn_t innermost(Daemon_Path);
		EXPECT_TRUE(innermost.Held());
	}));
}

TEST(File_Exists, TellsWhetherThePathCanBeExamined)
{
	// A directory counts as existing too, and a null path is answered with false.
	EXPECT_TRUE(File_Exists("/"));
	EXPECT_FALSE(File_Exists("/nonexistent/zem/file"));
	EXPECT_FALSE(File_Exists(nullptr));
}

} // namespace

// The SPI slave control channel: which frames are taken, how each request type is served
// against a scripted daemon socket, the control thread on a device socket, the SPI daemon.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/enum_families.h"
#include "common/socket_cmd.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/listen_wait.h"
#include "common/testing/recording_runner.h"
#include "common/testing/small_folder.h"
#include "common/testing/temp_dir.h"
#include "common/unix_address.h"
#include "common/zem_client.h"
#include "daemon/config_file.h"
#include "daemon/daemon_runtime.h"
#include "daemon/processor.h"
#include "daemon/records.h"
#include "daemon/socket_server.h"
#include "daemon/spi_control.h"
#include "daemon/testing/fake_socket_program.h"
#include "daemon/testing/recording_network.h"
#include "hardware/register_map.h"

namespace {

// The sparse memory file reaches past 2 GiB (the watchdog's page): a 32-bit off_t would be negative.
static_assert(sizeof(off_t) == 8, "the build uses 64-bit file offsets");

// The payload is cut to what Data holds, so a caller may name a length beyond it, such as the 1013
// bytes of the window table, and still get a well-formed frame. The header keeps the requested
// length unchanged. The default size of 1 lies within the accepted range, so only tests of the
// size itself need to pass one.
ZEM_SPI_Frame_t Frame(int type, uint32_t id, uint16_t offset, uint16_t length, const std::vector<uint8_t> &data = {},
		      int32_t size = 1)
{
	ZEM_SPI_Frame_t frame{};
	frame.Header_Set(static_cast<uint8_t>(type), id, size, offset, length);
	std::memcpy(frame.Data, data.data(), std::min(data.size(), sizeof(frame.Data)));
	return frame;
}

// Bytes that differ at every position, so that a window taken from the wrong place shows.
std::vector<uint8_t> Pattern(std::size_t size, uint8_t seed)
{
	std::vector<uint8_t> bytes(size);
	// A step of 7 alone would repeat after 256 bytes; the i / 251 term breaks that period. With
	// seed 11, byte 0 is 11 and byte 256 is 1792 + 11 + 1, which is 12 after the cast, so a window
	// shifted by 256 is noticed too.
	for (std::size_t i = 0; i < size; i++)
		bytes[i] = static_cast<uint8_t>(i * 7 + seed + i / 251);
	return bytes;
}

// Copies the storage of a record as it lies in memory, padding included, so that records can be
// compared and indexed by the same byte offsets the SPI windows use.
template <typename Record_t> std::vector<uint8_t> Bytes(const Record_t &record)
{
	const auto *p = reinterpret_cast<const uint8_t *>(&record);
	return std::vector<uint8_t>(p, p + sizeof(record));
}

// ---- the frame header ----------------------------------------------------------------

struct Check_Case {
	const char *Name;
	int Type;
	int32_t Size;
	int Offset;
	int Length;
	bool Valid;
};

class SPI_Frame_Check : public ::testing::TestWithParam<Check_Case> {};

TEST_P(SPI_Frame_Check, AcceptsOnlyHeadersWithinTheirLimits)
{
	const Check_Case &c = GetParam();
	const ZEM_SPI_Frame_t frame = Frame(c.Type, 7, static_cast<uint16_t>(c.Offset), static_cast<uint16_t>(c.Length), {}, c.Size);
	EXPECT_EQ(SPI_Control_Frame_Check(frame), c.Valid);
}

// Each limit is tested on both sides: types 1 to 20, sizes 1 to 1023, and offset plus length up to
// 1024. Offset 1024 with length 0 and offset 0 with length 1024 both keep the sum at 1024, so they
// are refused by the separate limit of 1023 on each field. Offset 1 with length 1023 meets both
// rules and passes.
INSTANTIATE_TEST_SUITE_P(
	Table, SPI_Frame_Check,
	::testing::Values(Check_Case{"Type0", 0, 1, 0, 4, false}, Check_Case{"Type1", 1, 1, 0, 4, true},
			  Check_Case{"Type20", 20, 1, 0, 4, true}, Check_Case{"Type21", 21, 1, 0, 4, false},
			  Check_Case{"Type255", 255, 1, 0, 4, false}, Check_Case{"Size0", 1, 0, 0, 4, false},
			  Check_Case{"SizeNegative", 1, -1, 0, 4, false}, Check_Case{"Size1023", 1, 1023, 0, 4, true},
			  Check_Case{"Size1024", 1, 1024, 0, 4, false}, Check_Case{"Sum1024", 1, 1, 1000, 24, true},
			  Check_Case{"Sum1025", 1, 1, 1000, 25, false}, Check_Case{"Offset1000Length30", 1, 1, 1000, 30, false},
			  Check_Case{"Offset1024", 1, 1, 1024, 0, false}, Check_Case{"Length1024", 1, 1, 0, 1024, false},
			  Check_Case{"Length1023", 1, 1, 1, 1023, true}),
	[](const auto &info) { return std::string(info.param.Name); });

// ---- which frame the bytes read hold ----------------------------------------------------

struct Take_Case {
	const char *Name;
	// The buffer is a full 1024 bytes in every row, while Received tells the function how many of
	// them count. The bytes beyond Received still hold real frame content, so code that looks past
	// the count gives a wrong result here.
	std::vector<uint8_t> Bytes;
	std::size_t Received;
	// The ID also tells where the frame lies: rows use 100 for a frame at byte 0 and 200 for one
	// at byte 1. The test body relies on this, so new rows must keep to it.
	uint32_t Taken_ID; // 0: none
};

// Lays the frame at byte 0 or byte 1 of a buffer of one frame size. At byte 1 the last byte of the
// frame no longer fits and is dropped, leaving 1023. The byte0 argument has an effect only at
// position 1; its default 0xFF is not a valid type.
std::vector<uint8_t> Buffer_With(const ZEM_SPI_Frame_t &frame, std::size_t at, uint8_t byte0 = 0xFF)
{
	std::vector<uint8_t> bytes(ZEM_SPI_Frame_Size, 0);
	std::memcpy(bytes.data() + at, &frame, ZEM_SPI_Frame_Size - at);
	if (at == 1)
		bytes[0] = byte0;
	return bytes;
}

class SPI_Frame_Take : public ::testing::TestWithParam<Take_Case> {};

TEST_P(SPI_Frame_Take, TakesAFrameOnlyWhenItsHeaderAndWrittenDataWereRead)
{
	const Take_Case &c = GetParam();
	ZEM_SPI_Frame_t frame{};
	const bool taken = SPI_Control_Frame_Take(c.Bytes.data(), c.Received, frame);
	EXPECT_EQ(taken, c.Taken_ID != 0);
	if (taken) {
		EXPECT_EQ(frame.Request_ID_Get(), c.Taken_ID);
		// Nothing past the bytes read reaches the frame.
		const std::size_t at = c.Taken_ID == 100 ? 0 : 1;
		// For 18 bytes read with the frame at byte 1, 17 bytes belong to the frame, so index 17
		// onwards must be zero although the source buffer may hold data there.
		for (std::size_t i = c.Received - at; i < sizeof(frame); i++)
			ASSERT_EQ(reinterpret_cast<const uint8_t *>(&frame)[i], 0) << "byte " << i;
	}
}

const std::vector<uint8_t> Write_Data = Pattern(40, 3);

// A header takes 17 bytes, so 17 are enough at byte 0 and 18 at byte 1. A write also needs its
// data: 17 + 40 = 57 bytes at byte 0, 58 at byte 1. The longest write at byte 1 would need 1 + 17
// + 1007 = 1025 bytes, more than one read gives. A read request's length describes the reply, so
// its header alone will do. A plausible type at byte 0 does not win when the header read from
// there fails its other limits.
INSTANTIATE_TEST_SUITE_P(
	Table, SPI_Frame_Take,
	::testing::Values(
		Take_Case{"WholeFrameAtByte0", Buffer_With(Frame(1, 100, 0, 16), 0), 1024, 100},
		Take_Case{"HeaderOnlyAtByte0", Buffer_With(Frame(1, 100, 0, 16), 0), 17, 100},
		Take_Case{"ShortHeaderAtByte0", Buffer_With(Frame(1, 100, 0, 16), 0), 16, 0},
		Take_Case{"NothingRead", Buffer_With(Frame(1, 100, 0, 16), 0), 0, 0},
		Take_Case{"AtByte1BehindAnInvalidByte0", Buffer_With(Frame(1, 200, 0, 16), 1), 1024, 200},
		Take_Case{"HeaderOnlyAtByte1", Buffer_With(Frame(1, 200, 0, 16), 1), 18, 200},
		Take_Case{"ShortHeaderAtByte1", Buffer_With(Frame(1, 200, 0, 16), 1), 17, 0},
		Take_Case{"TypeByteLookingValidAtByte0", Buffer_With(Frame(1, 200, 0, 16), 1, 0x01), 1024, 200},
		Take_Case{"InvalidAtBoth", Buffer_With(Frame(21, 200, 0, 16), 1), 1024, 0},
		Take_Case{"WriteDataRead", Buffer_With(Frame(2, 100, 348, 40, Write_Data), 0), 57, 100},
		Take_Case{"WriteDataPastBytesRead", Buffer_With(Frame(2, 100, 348, 40, Write_Data), 0), 56, 0},
		Take_Case{"WriteDataReadAtByte1", Buffer_With(Frame(12, 200, 0, 40, Write_Data), 1), 58, 200},
		Take_Case{"WriteDataPastBytesReadAtByte1", Buffer_With(Frame(12, 200, 0, 40, Write_Data), 1), 57, 0},
		Take_Case{"LongestWriteAtByte1", Buffer_With(Frame(4, 200, 0, 1007), 1), 1024, 0},
		Take_Case{"ReadWindowNeedsNoData", Buffer_With(Frame(1, 100, 0, 1000), 0), 17, 100}),
	[](const auto &info) { return std::string(info.param.Name); });

// ---- serving requests against a scripted daemon -----------------------------------------

class SPI_Request_Fixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		ZEM_Client_Setup_t client;
		client.Daemon_Path = Dir.Path("zem");
		client.Syslog_Path = Dir.Path("zel");
		// An empty wait keeps the tests with an absent or silent daemon from spending time between
		// attempts.
		client.Retry_Wait = [] {};
		// The setups are process-wide. Setting one returns the one before it, which TearDown puts
		// back so that later tests do not inherit paths in a deleted folder.
		Previous_Client = ZEM_Client_Setup_Set(client);
		SPI_Control_Setup_t setup;
		setup.Device_Path = Dir.Path("spi");
		setup.Stop_Script = Dir.Write("stop", "echo stop one\necho stop two\n");
		setup.Start_Script = Dir.Write("start", "echo start\n");
		// Counts the call and returns, so a test can go on to check the reply that accompanies a
		// reboot.
		setup.Reboot = [this] {
			Reboots++;
			return 1;
		};
		Previous_Setup = SPI_Control_Setup_Set(setup);
		// SOCK_SEQPACKET keeps message boundaries: one write of a reply arrives as one message,
		// and its length can be checked.
		ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, Device), 0);
		ZEM_Config_Set_Defaults(Config, 32);
		ZEM_State_Init(State);
		ZEM_Statistic_Init(Statistic);
		Program.Log_Out = Log.File;
	}
	void TearDown() override
	{
		ZEM_Client_Setup_Set(Previous_Client);
		SPI_Control_Setup_Set(Previous_Setup);
		::close(Device[0]);
		::close(Device[1]);
	}

	// Serves one request; the reply the master side received, if any.
	std::optional<ZEM_SPI_Reply_t> Serve(const ZEM_SPI_Frame_t &frame)
	{
		ZEM_SPI_Reply_t reply{};
		const bool written =
			SPI_Control_Request_Process(Program, Device[0], frame, reply, Config, State, Statistic);
		ZEM_SPI_Reply_t received{};
		const ssize_t n = ::recv(Device[1], &received, sizeof(received) + 1, MSG_DONTWAIT);
		// The request is processed on this thread, so a reply is already queued when the call
		// returns and the receive need not wait. An empty queue must go with a false result, and a
		// queued reply with a true one.
		EXPECT_EQ(written, n >= 0) << "the result says what was written";
		if (n < 0)
			return std::nullopt;
		EXPECT_EQ(n, static_cast<ssize_t>(ZEM_SPI_Frame_Size));
		EXPECT_EQ(Bytes(received), Bytes(reply));
		return received;
	}

	// Checks what all replies share: four leading zero bytes, the ID echoed from the request, the
	// length, and no leftovers behind the data. The data itself is left to the caller.
	static void Expect_Header(const ZEM_SPI_Reply_t &reply, uint32_t id, uint32_t length)
	{
		EXPECT_EQ((std::vector<uint8_t>(reply.Value, reply.Value + 4)), (std::vector<uint8_t>{0, 0, 0, 0}));
		EXPECT_EQ(reply.Request_ID_Get(), id);
		EXPECT_EQ(reply.Length_Get(), length);
		// Zero past the data.
		for (std::size_t i = length; i < sizeof(reply.Data); i++)
			ASSERT_EQ(reply.Data[i], 0) << "data byte " << i;
	}

	// The order of these members matters. They are built from top to bottom and destroyed in
	// reverse, so the folder exists before the network that uses it, each scope ends before the
	// object it refers to, and the log outlives the program that writes to it.
	Temp_Dir_t Dir;
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Runner_Scope{Runner};
	Recording_Network_t Network{Dir};
	Network_System_Scope_t Network_Scope{Network};
	Captured_t Log;
	AT91_IRQ_Test_Processor_t Program;
	int Device[2] = {-1, -1};
	// These three records play the part of the control thread's own copies. They are passed into
	// every request, and they carry state from one request to the next within a test.
	ZEM_Config_Record_t Config;
	ZEM_State_Record_t State;
	ZEM_Statistic_Struct_t Statistic;
	std::atomic<int> Reboots{0};
	ZEM_Client_Setup_t Previous_Client;
	SPI_Control_Setup_t Previous_Setup;
};

struct Read_Case {
	const char *Name;
	int Type;
	int32_t Code; // the daemon request; 0: none
	std::size_t Record_Size;
	// For CONFIG_EX_RD the base is 3024, so a request at offset 5 for 40 bytes must return record
	// bytes 3029 to 3068. The tail is 3156 - 3024 = 132 bytes long.
	std::size_t Base; // where the window starts in that record
};

class SPI_Read_Request : public SPI_Request_Fixture, public ::testing::WithParamInterface<Read_Case> {};

TEST_P(SPI_Read_Request, RepliesWithTheWindowOfTheRefreshedRecord)
{
	const Read_Case &c = GetParam();
	const std::vector<uint8_t> record = Pattern(c.Record_Size, 11);
	// The CRC32 table is served from the program itself, so the expected bytes go there. The
	// daemon script stays unused in this case, and the empty request list below proves it.
	if (c.Type == ZEM_Command_CRC32_RD)
		std::copy(record.begin(), record.end(), Program.CRC32_Table.begin());
	Fake_Daemon_t daemon(Dir.Path("zem"));
	// One Script call describes one connection, and each entry in it is one message expected and
	// the answer to it. Requests() is indexed the same way: first the connection, then the
	// message.
	daemon.Script({{.Reply = record}});

	const auto reply = Serve(Frame(c.Type, 0xA1B2C3D4, 5, 40));
	ASSERT_TRUE(reply);
	Expect_Header(*reply, 0xA1B2C3D4, 40);
	const std::vector<uint8_t> window(record.begin() + c.Base + 5, record.begin() + c.Base + 45);
	EXPECT_EQ(std::vector<uint8_t>(reply->Data, reply->Data + 40), window);
	const auto requests = daemon.Requests();
	if (c.Code == 0) {
		EXPECT_TRUE(requests.empty());
	} else {
		ASSERT_EQ(requests.size(), 1u);
		EXPECT_EQ(requests[0][0], Fake_Daemon_Int(c.Code));
	}
}

INSTANTIATE_TEST_SUITE_P(
	Table, SPI_Read_Request,
	::testing::Values(Read_Case{"CONFIG_RD", 1, ZEM_SOCKET_CMD_ENUM_zem_settings, 3156, 0},
			  Read_Case{"STATUS_RD", 3, ZEM_SOCKET_CMD_ENUM_zem_status, 2916, 0},
			  Read_Case{"EVENTS_RD", 10, ZEM_SOCKET_CMD_ENUM_zem_events_get, 2916, 0},
			  Read_Case{"STATISTIC_RD", 11, ZEM_SOCKET_CMD_ENUM_zem_statistic, 1792, 0},
			  Read_Case{"CONFIG_EX_RD", 16, ZEM_SOCKET_CMD_ENUM_zem_settings, 3156, 3024},
			  Read_Case{"STATUS_EX_RD", 18, ZEM_SOCKET_CMD_ENUM_zem_status, 2916, 2784},
			  Read_Case{"CRC32_RD", 20, 0, 560, 0}),
	[](const auto &info) { return std::string(info.param.Name); });

TEST_F(SPI_Request_Fixture, NoReplyWhenTheExchangeWithTheDaemonFails)
{
	const ZEM_Config_Record_t before = Config;
	// These are the types that need the daemon. The window, offset 0 and length 4, fits each of
	// their records, so a missing reply can only come from the failed exchange.
	for (int type : {1, 2, 3, 10, 11, 16, 17, 18}) {
		SCOPED_TRACE(ZEM_Command_Short_Name(type));
		{
			// No daemon at all.
			EXPECT_FALSE(Serve(Frame(type, 1, 0, 4, {1, 2, 3, 4})));
		}
		{
			// A daemon that closes without an answer, and one whose record is cut short.
			Fake_Daemon_t daemon(Dir.Path("zem"));
			daemon.Script({});
			// 100 bytes is less than the shortest record asked for, the 1792 bytes of the
			// statistic, so it counts as cut short for every type in the loop.
			daemon.Script({{.Reply = Pattern(100, 1)}});
			EXPECT_FALSE(Serve(Frame(type, 1, 0, 4, {1, 2, 3, 4})));
			EXPECT_FALSE(Serve(Frame(type, 1, 0, 4, {1, 2, 3, 4})));
			// A write sent nothing after its failed refresh.
			EXPECT_EQ(daemon.Requests().size(), 2u);
		}
	}
	EXPECT_EQ(Bytes(Config), Bytes(before)) << "a failed refresh leaves the working record alone";
}

struct Config_Write_Case {
	const char *Name;
	int Type;
	uint16_t Offset;
	// Where the window lands in the whole record. For CONFIG_EX_WR the frame offset counts from
	// the tail: 3024 + 4 = 3028.
	std::size_t Record_At;
};

class SPI_Config_Write : public SPI_Request_Fixture, public ::testing::WithParamInterface<Config_Write_Case> {};

TEST_P(SPI_Config_Write, SendsTheDaemonsRecordWithOnlyTheWindowReplaced)
{
	const Config_Write_Case &c = GetParam();
	// The working copy holds stale channels from an earlier read; none of them may go out.
	std::memset(&Config, 0xEE, sizeof(Config));
	const std::vector<uint8_t> daemon_record = Pattern(sizeof(ZEM_Config_Record_t), 29);
	const std::vector<uint8_t> data = {0x00, 0x00, 0x4E, 0x21};
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = daemon_record}});
	// A write takes a second connection with two steps: the request code, answered with 1, and
	// then the 3156 record bytes, answered with 1 again. Expect makes the fake wait for the whole
	// record before it answers.
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}});

	const auto reply = Serve(Frame(c.Type, 42, c.Offset, 4, data));
	ASSERT_TRUE(reply);
	Expect_Header(*reply, 42, 4);
	EXPECT_EQ(std::vector<uint8_t>(reply->Data, reply->Data + 4), data);

	std::vector<uint8_t> expected = daemon_record;
	std::copy(data.begin(), data.end(), expected.begin() + c.Record_At);
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[0][0], Fake_Daemon_Int(ZEM_SOCKET_CMD_ENUM_zem_settings));
	ASSERT_EQ(requests[1].size(), 2u);
	EXPECT_EQ(requests[1][0], Fake_Daemon_Int(ZEM_SOCKET_CMD_ENUM_zem_settings_from_socket));
	EXPECT_EQ(requests[1][1], expected);
	EXPECT_EQ(Bytes(Config), expected) << "the working copy is what was sent";
}

INSTANTIATE_TEST_SUITE_P(Table, SPI_Config_Write,
			 ::testing::Values(Config_Write_Case{"CONFIG_WR_Channel1RemotePort", 2, 348, 348},
					   Config_Write_Case{"CONFIG_EX_WR_Channel1Timeslots", 17, 4, 3028}),
			 [](const auto &info) { return std::string(info.param.Name); });

// The refresh on the first connection succeeds, and the answer 2 to the write code on the second
// is the refusal. The count of two shows that the write got that far and was not stopped earlier.
TEST_F(SPI_Request_Fixture, ConfigWriteThatTheDaemonRefusesGetsNoReply)
{
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = Bytes(Config)}});
	daemon.Script({{.Reply = Fake_Daemon_Int(2)}});
	EXPECT_FALSE(Serve(Frame(2, 1, 348, 4, {1, 2, 3, 4})));
	EXPECT_EQ(daemon.Requests().size(), 2u);
}

// A write that would leave the configuration's DSCP past six bits is refused as a window that
// does not fit: no reply, and nothing goes to the daemon.
TEST_F(SPI_Request_Fixture, ConfigWriteOfADSCPPastSixBitsGetsNoReply)
{
	constexpr std::size_t dscp_at = offsetof(ZEM_Config_Record_t, Config.Common.DSCP);
	const std::vector<uint8_t> record = Bytes(Config);
	for (const uint8_t dscp : {uint8_t{64}, uint8_t{100}, uint8_t{255}}) {
		Fake_Daemon_t daemon(Dir.Path("zem"));
		daemon.Script({{.Reply = record}});
		daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}});
		// The window starts two bytes before the DSCP, so data[2] lands on it while the other
		// three bytes keep their present values. A check that looks only at the first byte of the
		// window would miss it.
		std::vector<uint8_t> data(record.begin() + dscp_at - 2, record.begin() + dscp_at + 2);
		data[2] = dscp;
		EXPECT_FALSE(Serve(Frame(2, 1, dscp_at - 2, 4, data))) << int(dscp);
		// No connection at all, not even the refresh: the value is judged from the frame's data
		// before the daemon is asked for its record.
		EXPECT_TRUE(daemon.Requests().empty()) << int(dscp);
	}
	Fake_Daemon_t daemon(Dir.Path("zem"));
	daemon.Script({{.Reply = record}});
	daemon.Script({{.Reply = Fake_Daemon_Int(1)}, {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}});
	// 63 is the largest six-bit value and must pass. Here the window is the DSCP byte alone, which
	// covers the other extreme of how a window can meet that field.
	EXPECT_TRUE(Serve(Frame(2, 1, dscp_at, 1, {63})));
	const auto requests = daemon.Requests();
	ASSERT_EQ(requests.size(), 2u);
	ASSERT_EQ(requests[1].size(), 2u);
	EXPECT_EQ(requests[1][1][dscp_at], 63);
}

TEST_F(SPI_Request_Fixture, LocalWritesStayInTheThreadsOwnRecords)
{
	// Gives the shared snapshot known contents before they are copied, so the comparison at the
	// end does not depend on earlier tests.
	ZEM_Statistic_Init(ZEM_Statistic_Snapshot);
	const std::vector<uint8_t> snapshot = Bytes(ZEM_Statistic_Snapshot);
	const std::vector<uint8_t> data = Pattern(132, 5);
	// No daemon listens in this test, so a reply to any of these also shows that the write needs
	// no exchange. The windows reach the limits: 1000 + 24 = 1024 for a frame, and 132 bytes for
	// the whole state tail.
	struct {
		int Type;
		uint16_t Offset;
		uint16_t Length;
		uint8_t *Record;
	} writes[] = {{4, 1000, 24, reinterpret_cast<uint8_t *>(&State)},
		      {19, 0, 132, reinterpret_cast<uint8_t *>(&State.Ex)},
		      {12, 1000, 24, reinterpret_cast<uint8_t *>(&Statistic)}};
	for (const auto &w : writes) {
		SCOPED_TRACE(ZEM_Command_Short_Name(w.Type));
		const auto reply = Serve(Frame(w.Type, 9, w.Offset, w.Length, data));
		ASSERT_TRUE(reply);
		Expect_Header(*reply, 9, w.Length);
		const std::vector<uint8_t> written(data.begin(), data.begin() + w.Length);
		EXPECT_EQ(std::vector<uint8_t>(reply->Data, reply->Data + w.Length), written);
		EXPECT_EQ(std::vector<uint8_t>(w.Record + w.Offset, w.Record + w.Offset + w.Length), written);
	}
	// Type 13 carries no window. It zeroes the whole statistic record, including the bytes that
	// the last write of the loop put there, and replies with length 0.
	const auto cleared = Serve(Frame(13, 10, 0, 0));
	ASSERT_TRUE(cleared);
	Expect_Header(*cleared, 10, 0);
	EXPECT_EQ(Bytes(Statistic), std::vector<uint8_t>(sizeof(Statistic), 0));
	EXPECT_EQ(Bytes(ZEM_Statistic_Snapshot), snapshot) << "the daemon's published snapshot is never written";
}

struct No_Reply_Case {
	const char *Name;
	int Type;
	uint16_t Offset;
	uint16_t Length;
	// True for the rows that must get a reply. They are the largest windows that fit and show that
	// the refusals next to them are not too strict.
	bool Replied;
};

class SPI_Window_Bounds : public SPI_Request_Fixture, public ::testing::WithParamInterface<No_Reply_Case> {};

TEST_P(SPI_Window_Bounds, WindowsOutsideTheReplyOrTheRecordGetNoReply)
{
	const No_Reply_Case &c = GetParam();
	// The fake has no script, but it listens and would record a connection, so the empty list
	// means that the window was refused before any exchange.
	Fake_Daemon_t daemon(Dir.Path("zem"));
	EXPECT_EQ(Serve(Frame(c.Type, 3, c.Offset, c.Length, Pattern(c.Length, 1))).has_value(), c.Replied);
	EXPECT_TRUE(daemon.Requests().empty()) << "nothing is asked of the daemon for a window that cannot be served";
}

// Types 5, 6 and 7 are within the header's type range and still get no reply. A length of 1013
// passes the frame limits but is more than a reply can carry. The tail rows go one byte too far,
// as 100 + 33 = 133 against 132, and so does the CRC32 row with 500 + 61 = 561 against 560.
INSTANTIATE_TEST_SUITE_P(
	Table, SPI_Window_Bounds,
	::testing::Values(No_Reply_Case{"Type0", 0, 0, 4, false}, No_Reply_Case{"Type21", 21, 0, 4, false},
			  No_Reply_Case{"TEST_RD", 5, 0, 4, false}, No_Reply_Case{"TEST_WR", 6, 0, 4, false},
			  No_Reply_Case{"CONFIG_RD_CHANNEL_MODE", 7, 0, 4, false},
			  No_Reply_Case{"Offset1000Length30", 1, 1000, 30, false},
			  No_Reply_Case{"ReadLongerThanAReply", 1, 0, 1013, false},
			  No_Reply_Case{"StatusLongerThanAReply", 3, 10, 1013, false},
			  No_Reply_Case{"ConfigTailPastItsEnd", 16, 100, 33, false},
			  No_Reply_Case{"ConfigTailWritePastItsEnd", 17, 130, 3, false},
			  No_Reply_Case{"StateTailPastItsEnd", 18, 0, 133, false},
			  No_Reply_Case{"StateTailWritePastItsEnd", 19, 1, 132, false},
			  No_Reply_Case{"CRC32PastItsEnd", 20, 500, 61, false},
			  No_Reply_Case{"WholeStateTail", 19, 0, 132, true},
			  No_Reply_Case{"WholeCRC32", 20, 0, 560, true}),
	[](const auto &info) { return std::string(info.param.Name); });

// A save is answered only when the daemon says it is saved; a refusal, a silence and an absent
// daemon are failed exchanges and get no reply.
TEST_F(SPI_Request_Fixture, ConfigSaveIsAnsweredOnlyWhenTheDaemonSaved)
{
	// 1 means saved and 2 refused. 0 is not an answer: it selects the empty script, in which the
	// daemon closes without replying.
	for (int32_t answer : {1, 2, 0}) {
		SCOPED_TRACE(answer);
		Fake_Daemon_t daemon(Dir.Path("zem"));
		if (answer == 0)
			daemon.Script({});
		else
			daemon.Script({{.Reply = Fake_Daemon_Int(answer)}});
		// The request names a length of 8, yet the reply has length 0: a save returns no data,
		// whatever window its frame gives.
		const auto reply = Serve(Frame(8, 77, 0, 8));
		EXPECT_EQ(reply.has_value(), answer == 1);
		if (reply)
			Expect_Header(*reply, 77, 0);
		const auto requests = daemon.Requests();
		// One connection in all three cases, so a save that was refused or left unanswered is not
		// sent again.
		ASSERT_EQ(requests.size(), 1u);
		EXPECT_EQ(requests[0][0], Fake_Daemon_Int(ZEM_SOCKET_CMD_ENUM_zem_settings_apply_and_save));
	}
	EXPECT_FALSE(Serve(Frame(8, 78, 0, 0))) << "no daemon, nothing saved";
}

// The daemon's command server saving into a folder that takes nothing: the master hears
// nothing, as for any failed exchange, and the file on the flash stays as it was.
TEST_F(SPI_Request_Fixture, ConfigSaveOnAFullOrReadOnlyFlashGetsNoReply)
{
	// Connects the server's save command to the real save routine, aimed at a file in the small
	// folder, so the failure comes from the file system and not from a scripted answer.
	struct Saving_Program_t : Fake_Program_t {
		std::string Path;
		bool Config_Save() override { return ZEM_Config_Save(ZEM_Config_Current, Path); }
	};
	for (const bool read_only : {false, true}) {
		SCOPED_TRACE(read_only ? "read-only" : "full");
		const Child_Run_Result_t r = Small_Folder_Run(3 * 4096, [&](const std::string &folder) {
			ZEM_Records_Prepare(8);
			Saving_Program_t daemon_program;
			daemon_program.Path = folder + "/zem.cfg";
			// The temporary stream closes at the end of the statement, so the text is in the file
			// before the filler is written. With 4096-byte blocks this file takes one and the
			// filler two, which uses up all three.
			std::ofstream(daemon_program.Path) << "old";
			std::ofstream(folder + "/filler") << std::string(2 * 4096, 'f');
			// This return comes before the server thread starts, so nothing is left to join when
			// the read-only case is skipped.
			if (read_only && !Small_Folder_Read_Only(folder))
				return std::string("SKIP: no read-only remount");
			ZEM_Socket_Server_t server(daemon_program, {.Path = Dir.Path("zem")});
			std::thread thread([&] { server.Run(); });
			// Problems are collected as text and returned, because the verdict is reached outside
			// the lambda, where r.Message must be empty.
			std::string complaint;
			// Proves that the server answers before the save is tried. Without it, a server that
			// never started would also produce no reply, and the test would pass for the wrong
			// reason.
			const bool serving = Listen_Wait(Dir.Path("zem")) &&
					     ZEM_Client_Cmd(Dir.Path("zem"), ZEM_SOCKET_CMD_ENUM_zem_ack);
			ZEM_SPI_Reply_t reply{};
			if (SPI_Control_Request_Process(Program, Device[0], Frame(8, 79, 0, 0), reply, Config, State,
							Statistic))
				complaint += "answered as saved; ";
			ZEM_SPI_Reply_t received{};
			if (::recv(Device[1], &received, sizeof(received), MSG_DONTWAIT) >= 0)
				complaint += "a reply reached the master; ";
			if (Temp_Dir_t::Read(daemon_program.Path) != "old")
				complaint += "the file changed; ";
			// The exit command ends server.Run(), without which the join below would wait forever.
			ZEM_Client_Cmd(Dir.Path("zem"), ZEM_SOCKET_CMD_ENUM_zem_exit);
			thread.join();
			return serving ? complaint : std::string("the server never answered");
		});
		if (r.Skipped)
			GTEST_SKIP() << r.Message;
		EXPECT_EQ(r.Message, "");
	}
}

TEST_F(SPI_Request_Fixture, StopStartAndRebootRunTheBoardsScriptsAndReboot)
{
	const auto stop = Serve(Frame(14, 1, 0, 0));
	ASSERT_TRUE(stop);
	Expect_Header(*stop, 1, 0);
	// Each line of a script reaches the runner as a command of its own, in file order. The list is
	// cleared afterwards so that the start script is checked by itself.
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"echo stop one", "echo stop two"}));
	Runner.Clear();
	EXPECT_TRUE(Serve(Frame(15, 2, 0, 0)));
	EXPECT_EQ(Runner.Texts(), (std::vector<std::string>{"echo start"}));
	EXPECT_EQ(Reboots.load(), 0);
	const auto reboot = Serve(Frame(9, 3, 0, 0));
	ASSERT_TRUE(reboot);
	Expect_Header(*reboot, 3, 0);
	EXPECT_EQ(Reboots.load(), 1);
}

// ---- the thread and the SPI daemon on a device socket ----------------------------------

// The simulator's side of the device: a SOCK_SEQPACKET listener the thread connects to.
class Master_Socket_t {
public:
	explicit Master_Socket_t(const std::string &path) : Path(path)
	{
		Listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		if (Listener < 0 || !Unix_Address_Make(path, address, length) ||
		    ::bind(Listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(Listener, 2) != 0)
			std::abort();
	}
	~Master_Socket_t()
	{
		if (Peer >= 0)
			::close(Peer);
		::close(Listener);
		::unlink(Path.c_str());
	}
	bool Accept()
	{
		// Waits at most five seconds, so a thread that never connects fails the test and does not
		// hang it.
		pollfd p{Listener, POLLIN, 0};
		if (::poll(&p, 1, 5000) <= 0)
			return false;
		Peer = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
		return Peer >= 0;
	}
	void Send(const void *bytes, std::size_t length) { ASSERT_EQ(::send(Peer, bytes, length, 0), static_cast<ssize_t>(length)); }
	// One message, or nothing within the wait.
	std::optional<std::vector<uint8_t>> Receive(int wait_ms)
	{
		pollfd p{Peer, POLLIN, 0};
		if (::poll(&p, 1, wait_ms) <= 0)
			return std::nullopt;
		// The buffer is twice the frame size, so a message that is too long shows in the returned
		// size. A closed connection gives an empty vector, which differs from the nullopt of a
		// timeout or an error.
		std::vector<uint8_t> bytes(2048);
		const ssize_t n = ::recv(Peer, bytes.data(), bytes.size(), 0);
		if (n < 0)
			return std::nullopt;
		bytes.resize(static_cast<std::size_t>(n));
		return bytes;
	}

private:
	std::string Path;
	int Listener = -1;
	int Peer = -1;
};

class SPI_Thread_Fixture : public SPI_Request_Fixture {
protected:
	void SetUp() override
	{
		SPI_Request_Fixture::SetUp();
		Daemon_Setup_t setup;
		setup.SPI_Pid_Path = Dir.Path("zem_spi.pid");
		setup.Socket_Path = Dir.Path("zem");
		setup.TDM_Socket_Path = Dir.Path("tdm");
		Previous_Daemon = Daemon_Setup_Set(setup);
		// The stop flag and the initialised flag are process-wide. A stop request left from an
		// earlier test would end the new thread at once.
		Daemon_Stop_Clear();
		ZEM_Config_Initialised = false;
	}
	void TearDown() override
	{
		// A test that returned early on a failed assertion may still have its thread running, so
		// the stop is requested before the setups are restored.
		Daemon_Stop_Request();
		Daemon_Setup_Set(Previous_Daemon);
		Daemon_Stop_Clear();
		ZEM_Config_Initialised = false;
		SPI_Request_Fixture::TearDown();
	}
	Daemon_Setup_t Previous_Daemon;
};

TEST_F(SPI_Thread_Fixture, ServesFramesFromTheDeviceSocketUntilTheStopRequest)
{
	Program.CRC32_Table.fill(0x5A);
	Master_Socket_t master(Dir.Path("spi"));
	ASSERT_TRUE(Run_Threaded_TDM(Program));
	ASSERT_TRUE(master.Accept());
	// This message comes before any reply and has to be taken off the socket, or the next Receive
	// would return it as the answer to the first frame.
	EXPECT_EQ(master.Receive(5000), std::vector<uint8_t>(4, 0)) << "4 zero bytes at start";

	// A frame one byte late behind an invalid byte 0.
	const ZEM_SPI_Frame_t frame = Frame(20, 555, 16, 8);
	std::vector<uint8_t> late(ZEM_SPI_Frame_Size, 0);
	late[0] = 0xFF;
	std::memcpy(late.data() + 1, &frame, ZEM_SPI_Frame_Size - 1);
	master.Send(late.data(), late.size());
	auto reply = master.Receive(5000);
	ASSERT_TRUE(reply);
	ASSERT_EQ(reply->size(), ZEM_SPI_Frame_Size);
	ZEM_SPI_Reply_t got;
	std::memcpy(&got, reply->data(), sizeof(got));
	Expect_Header(got, 555, 8);
	EXPECT_EQ(std::vector<uint8_t>(got.Data, got.Data + 8), std::vector<uint8_t>(8, 0x5A));

	// A short read of a header that was whole in the read before: only the bytes read count.
	master.Send(late.data(), 17);
	// 17 bytes with the frame at byte 1 are only 16 of the 17 header bytes. Nothing may come back,
	// though the missing byte arrived with the previous message. One byte more completes the
	// header and brings a reply.
	EXPECT_FALSE(master.Receive(400));
	master.Send(late.data(), 18);
	EXPECT_TRUE(master.Receive(5000));

	// The stop order joins the thread while no master writes.
	Daemon_Threads_Stop(Program);
	EXPECT_FALSE(TDM_Thread_Join()) << "already joined";
	const std::string log = Log.Text();
	EXPECT_NE(log.find("ZEM_Config: 3156 bytes\nZEM_State: 2916 bytes\n"), std::string::npos) << log;
}

TEST_F(SPI_Thread_Fixture, ADeviceThatCannotBeOpenedLeavesTheThreadIdleUntilTheStop)
{
	// Starting succeeds even though nothing listens at the device path: the open is tried in the
	// thread and its failure goes to the log. The log is read after the stop has joined the
	// thread, so the line is complete by then.
	ASSERT_TRUE(Run_Threaded_TDM(Program));
	Daemon_Threads_Stop(Program);
	EXPECT_NE(Log.Text().find("ERROR: open(\"" + Dir.Path("spi") + "\", ...) - Failed (-1)\n"), std::string::npos)
		<< Log.Text();
}

TEST_F(SPI_Thread_Fixture, SPIDaemonServesTheDaemonsRecordsBesideTheAckOnlySocket)
{
	// The register blocks sit in a sparse file at their physical offsets.
	Program.Mem_Path = Dir.Path("mem");
	const int fd = ::open(Program.Mem_Path.c_str(), O_RDWR | O_CREAT, 0600);
	ASSERT_GE(fd, 0);
	// Extends the file to one page past the highest block used without writing any data, so the
	// mappings at the physical addresses fall inside it.
	ASSERT_EQ(::ftruncate(fd, WDT1_Physical + 0x1000), 0);
	::close(fd);
	Master_Socket_t master(Dir.Path("spi"));
	Fake_Daemon_t daemon(Dir.Path("zem"));
	const std::vector<uint8_t> record = Pattern(sizeof(ZEM_Config_Record_t), 3);
	daemon.Script({{.Reply = record}});

	// Stays at -1 until the daemon's main function has returned, which tells a run that never
	// ended from one that failed with 0.
	std::atomic<int> result{-1};
	// The main function runs until the stop request, so it needs a thread of its own while this
	// one plays the master.
	std::thread spi([&] { result = SPI_Daemon_Main(Program) ? 1 : 0; });
	ASSERT_TRUE(master.Accept());
	EXPECT_TRUE(master.Receive(5000));
	// The window covers bytes 336 to 419 of the configuration that the fake daemon hands out.
	const ZEM_SPI_Frame_t frame = Frame(1, 8, 336, 84);
	master.Send(&frame, sizeof(frame));
	auto reply = master.Receive(5000);
	ASSERT_TRUE(reply);
	ZEM_SPI_Reply_t got;
	std::memcpy(&got, reply->data(), sizeof(got));
	Expect_Header(got, 8, 84);
	EXPECT_EQ(std::vector<uint8_t>(got.Data, got.Data + 84), std::vector<uint8_t>(record.begin() + 336, record.begin() + 420));
	EXPECT_TRUE(Listen_Wait(Dir.Path("tdm")) && ZEM_Client_Cmd(Dir.Path("tdm"), ZEM_SOCKET_CMD_ENUM_zem_ack))
		<< "the ack-only server runs beside the thread";
	// The record fetched for the master went into the control thread's own copy, so the global
	// configuration still equals the defaults although other bytes were served a moment ago.
	EXPECT_EQ(Bytes(ZEM_Config_Current), Bytes(ZEM_Config_Record_Make(32))) << "factory defaults, no file read";

	Daemon_Stop_Request();
	spi.join();
	EXPECT_EQ(result.load(), 1);
	// By the time the main function has returned, the ack-only socket's file is gone and the
	// memory handle is back at -1.
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("tdm")));
	EXPECT_EQ(Program.MMAP_Handle, -1);
	const std::string log = Log.Text();
	// Position 0 requires the start line to be the first thing logged, while the stop line may
	// stand anywhere.
	EXPECT_EQ(log.find("Brisa ZEM: program is running as SPI daemon: start - Ok\n"), 0u) << log;
	EXPECT_NE(log.find("Brisa ZEM: program is running as SPI daemon: stop - Ok\n"), std::string::npos) << log;
}

} // namespace

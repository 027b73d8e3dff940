/*
 * Serves the daemon's local control socket: a client sends a 32-bit code, perhaps with a payload,
 * and gets a record, an ack or a nack. Run opens the socket and passes Step to the shared request
 * loop; Step gathers bytes until a request is whole, and Serve hands it to ZEM_Socket_Cmd_Process,
 * which works on the driver, the program object and the global records. Two codes take a longer
 * second message after a first ack. Edits land in ZEM_Config_Current, and a successful apply
 * copies it to ZEM_Config_Applied. An ack-only server answers just the ack and exit codes.
 */
#include "daemon/socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "common/command_runner.h"
#include "common/fixed_text.h"
#include "common/request_server.h"
#include "common/unix_address.h"
#include "common/zem_client.h"
#include "daemon/records.h"
#include "daemon/services.h"
#include "hardware/kelto_driver.h"

// Loops because a stream socket may accept only part of the data. MSG_NOSIGNAL turns a vanished
// peer into an error return; without it the SIGPIPE would by default end the process. After false,
// part of the data may already have gone out.
bool Send_All(int connection, const void *data, std::size_t length)
{
	const char *p = static_cast<const char *>(data);
	while (length > 0) {
		const ssize_t n = ::send(connection, p, length, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false; // the peer is gone
		p += n;
		length -= static_cast<std::size_t>(n);
	}
	return true;
}

namespace {

constexpr int Backlog = 5;
constexpr std::size_t Thread_Stack_Size = 1024 * 1024;
// One byte of the buffer stays free for the zero that Step puts after the request.
constexpr std::size_t Receive_Max = ZEM_Socket_Buffer_Size - 1;
constexpr char No_Message[] = "<no message>";

// Run modes (IRQ_Test_Mode) that requests set and report.
constexpr int Run_Mode_Stopped = 10;
constexpr int Run_Mode_Loopback_APP = 22;
constexpr int Run_Mode_Loopback_IOCTL = 23;

constexpr int E1_Channel_Entries = 64;
constexpr std::size_t E1_Channel_Block_Size = E1_Channel_Entries * sizeof(KELTO_E1_Channel_t);
// 64 entries of 196 bytes. The same size goes to the ioctl and to the client, so a changed struct
// layout has to stop the build.
static_assert(E1_Channel_Block_Size == 12544);
// Reported when the driver cannot give its value.
constexpr int32_t DSCP_Unknown = 48;

// Integers go out in the host's own byte order, as both ends of a Unix socket are on one machine.
bool Send_Int(int connection, int32_t value)
{
	return Send_All(connection, &value, sizeof(value));
}

// The result follows the convention of ZEM_Socket_Cmd_Process: 0 makes Serve print a failure line.
int Reply(int connection, const void *data, std::size_t length)
{
	return Send_All(connection, data, length) ? 1 : 0;
}

// Gives 0 whether or not the nack could be sent, so a refused request is printed as failed as
// well.
int Nack(int connection)
{
	Send_Int(connection, ZEM_SOCKET_CMD_ENUM_zem_nack);
	return 0;
}

// A refused apply: the current record goes back to the applied one, which the device still
// runs, so that a later save or apply does not carry the refused change; the nack is followed
// by the reason and its zero (a client that reads only the nack closes before it).
int Apply_Refused(ZEM_Socket_Program_t &program, int connection)
{
	ZEM_Config_Current = ZEM_Config_Applied;
	std::string reason = program.Config_Apply_Refusal();
	// Leaves room for the closing zero: text and zero together take at most ZEM_Apply_Refusal_Max
	// bytes.
	reason.resize(std::min(reason.size(), ZEM_Apply_Refusal_Max - 1));
	const int32_t nack = ZEM_SOCKET_CMD_ENUM_zem_nack;
	std::string reply(reinterpret_cast<const char *>(&nack), sizeof(nack));
	// Size plus one copies the terminator of c_str() too. Without a reason the reply is the bare
	// 4-byte nack.
	if (!reason.empty())
		reply.append(reason.c_str(), reason.size() + 1);
	std::printf("Settings Apply - Failed (%s)\n", reason.empty() ? "refused" : reason.c_str());
	Send_All(connection, reply.data(), reply.size());
	return 0;
}

// Collects exactly length bytes of a second phase. The connection's receive time-out is what is
// left of the request's deadline and bounds the whole phase, not each receive: a client that
// trickles one byte at a time must not hold the server.
bool Receive_Exact(int connection, void *data, std::size_t length)
{
	// A time-out of zero means no limit to the kernel, but here it yields a deadline already
	// reached, so a phase with bytes to collect fails at once.
	timeval left{};
	socklen_t size = sizeof(left);
	if (::getsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &left, &size) != 0)
		return false;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(left.tv_sec) +
			      std::chrono::microseconds(left.tv_usec);
	uint8_t *at = static_cast<uint8_t *>(data);
	std::size_t got = 0;
	while (got < length) {
		// Rounded up, so 0.4 ms left still waits 1 ms; rounding down would give 0 and end the
		// phase before its deadline.
		const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (wait.count() <= 0)
			return false;
		pollfd ready{connection, POLLIN, 0};
		// The cap keeps the milliseconds within poll's int.
		const int events = ::poll(&ready, 1, static_cast<int>(std::min<long long>(wait.count(), 1 << 30)));
		if (events < 0 && errno == EINTR)
			continue;
		if (events <= 0)
			return false;
		// Only poll may wait. A blocking receive would start the socket's full time-out again and
		// overrun the deadline.
		const ssize_t n = ::recv(connection, at + got, length - got, MSG_DONTWAIT);
		if (n < 0 && (errno == EINTR || errno == EAGAIN))
			continue;
		// Zero means that the peer closed before the whole length came.
		if (n <= 0)
			return false;
		got += static_cast<std::size_t>(n);
	}
	return true;
}

// A received configuration record crosses a trust boundary: every text is cut inside its field.
void Texts_Terminate(ZEM_Config_Record_t &record)
{
	ZEM_Config_Common_Struct_t &c = record.Config.Common;
	Fixed_Text_Terminate(c.Device_Description);
	Fixed_Text_Terminate(c.SNMP_Read_Community);
	Fixed_Text_Terminate(c.SNMP_Write_Community);
	Fixed_Text_Terminate(c.SNMP_Trap_Community);
	Fixed_Text_Terminate(c.NTP_Remote_Server);
	for (ZEM_Config_Channel_Struct_t &channel : record.Config.Channels)
		Fixed_Text_Terminate(channel.Channel_Description);
}

void Disable_Beyond_Count(ZEM_Socket_Program_t &program)
{
	// Both records are cut with the same channel count, so that Current and Applied do not differ
	// merely in channels beyond it when they are compared, sent or applied.
	ZEM_Config_Channels_Disable_From(ZEM_Config_Current, program.Channels_Get());
	ZEM_Config_Channels_Disable_From(ZEM_Config_Applied, program.Channels_Get());
}

uint8_t *State_Events(ZEM_State_Record_t &state)
{
	// The event bytes are neighbouring fields used as one array from Event_Link_DOWN on. The
	// asserts below tie the two lengths to field offsets, so a field inserted among them fails the
	// build instead of shifting what is set or cleared.
	return &state.State.Common.Event_Link_DOWN;
}

constexpr std::size_t State_Event_Count = 18;
constexpr std::size_t State_Events_Cleared_On_Read = 6; // Link, LOS and AIS, down and up
static_assert(offsetof(ZEM_State_Common_Struct_t, Event_Slip_Error_Count_Level) -
		      offsetof(ZEM_State_Common_Struct_t, Event_Link_DOWN) + 1 ==
	      State_Event_Count);
static_assert(offsetof(ZEM_State_Common_Struct_t, Event_AIS_UP) -
		      offsetof(ZEM_State_Common_Struct_t, Event_Link_DOWN) + 1 ==
	      State_Events_Cleared_On_Read);

// Clamps the record's own count before it serves as an array bound: -3 gives 0, and a count above
// ZEM_PACKETS_STATISTIC_CHANNELS gives that maximum.
int Packets_Blocks(const ZEM_Packets_Statistic_Struct_t &record)
{
	const int count = record.Count;
	return count < 0 ? 0 : count > ZEM_PACKETS_STATISTIC_CHANNELS ? ZEM_PACKETS_STATISTIC_CHANNELS
								       : count;
}

void Packets_Statistic_Clear()
{
	ZEM_Packets_Statistic.Reads = 0;
	// Clears only the blocks in use; the record's Count stays, since later clears and range checks
	// depend on it.
	std::memset(ZEM_Packets_Statistic.Channels, 0,
		    sizeof(ZEM_Packets_Statistic.Channels[0]) * Packets_Blocks(ZEM_Packets_Statistic));
}

// The payload a code reads after it; a request is whole once it is there.
std::size_t Payload_Need(int32_t code)
{
	switch (code) {
	case ZEM_SOCKET_CMD_ENUM_zem_packet_skip_set:
	case ZEM_SOCKET_CMD_ENUM_zem_packet_double_set:
	case ZEM_SOCKET_CMD_ENUM_zem_packet_rearrange_set:
	case ZEM_SOCKET_CMD_ENUM_zem_packet_retransmit_set:
		// With the 4-byte code in front, such a request is whole at 12 bytes.
		return 2 * sizeof(int32_t);
	case ZEM_SOCKET_CMD_ENUM_zem_packets_statistic_clear_channel:
	case ZEM_SOCKET_CMD_ENUM_zem_errors_clear_channel:
	case ZEM_SOCKET_CMD_ENUM_zem_channel_statistics_clear:
	case ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics_clear_channel:
	case ZEM_SOCKET_CMD_ENUM_zem_dscp_set:
	case ZEM_SOCKET_CMD_ENUM_zem_web_server_enable_set:
	case ZEM_SOCKET_CMD_ENUM_zem_reload_time_set:
	case ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get:
	case ZEM_SOCKET_CMD_ENUM_zem_sfp_data_diag_get:
	case ZEM_SOCKET_CMD_ENUM_zem_test_hwtx_set:
		return sizeof(int32_t);
	// A new code that reads a payload needs a case above. With 0, Step would serve it as soon as
	// the code is there, and its handler would refuse a payload still on its way.
	default:
		return 0;
	}
}

// Codes 15 and 67 take a second phase on the same connection after their first ack: the whole
// configuration record, or the 20-byte date text. 0 for every other code.
std::size_t Second_Phase_Length(int32_t code)
{
	if (code == ZEM_SOCKET_CMD_ENUM_zem_settings_from_socket)
		return sizeof(ZEM_Config_Record_t);
	if (code == ZEM_SOCKET_CMD_ENUM_zem_time_from_socket)
		return 20;
	return 0;
}

// A whole second phase: taken, then the second ack; anything refused gets none.
void Second_Phase_Take(ZEM_Socket_Program_t &program, int connection, int32_t code, const char *data)
{
	if (code == ZEM_SOCKET_CMD_ENUM_zem_time_from_socket) {
		char text[20];
		std::memcpy(text, data, sizeof(text));
		// The zero may stand anywhere in the 20 bytes, so a shorter text passes; 20 bytes without
		// one would be read past the array's end.
		if (!std::memchr(text, 0, sizeof(text)))
			return; // not a text: nothing runs with it
		program.Local_Time_Set(text);
		ZEM_Socket_Ack_Send(connection);
		return;
	}
	ZEM_Config_Record_t record;
	// Copied into a real record because a plain byte buffer does not promise the record's
	// alignment.
	std::memcpy(&record, data, sizeof(record));
	if (record.Config.Common.DSCP > ZEM_CONFIG_DSCP_MAX)
		return; // refused as a short record is: no second ack
	Texts_Terminate(record);
	ZEM_Config_Channels_Disable_From(record, program.Channels_Get());
	// Replaced only after the copy has passed the range check and been cut, so a refused record
	// leaves the current one untouched. Nothing is applied here; that takes an apply request of
	// its own.
	ZEM_Config_Current = record;
	Disable_Beyond_Count(program);
	ZEM_Socket_Ack_Send(connection);
}

// Codes 15 and 67 on a connection of their own: the ack, the second phase, the second ack.
int Two_Phases(ZEM_Socket_Program_t &program, int connection, int32_t code)
{
	// In this server Step handles both codes before Serve is reached, so this blocking path runs
	// only for a direct caller of ZEM_Socket_Cmd_Process. The result is 1 even when the second
	// phase fails: the client learns of that from the missing second ack.
	if (!ZEM_Socket_Ack_Send(connection))
		return 1;
	std::vector<char> data(Second_Phase_Length(code));
	if (Receive_Exact(connection, data.data(), data.size()))
		Second_Phase_Take(program, connection, code, data.data());
	return 1;
}

int E1_Channels_Get(ZEM_Socket_Program_t &program, int connection)
{
	KELTO_Driver_t &driver = program.Driver();
	// Without an open driver, or when the ioctl fails, the client gets no bytes at all rather than
	// an empty block.
	if (driver.Driver_Handle < 0)
		return 1;
	std::vector<KELTO_E1_Channel_t> block(E1_Channel_Entries);
	if (driver.Internal_ioctl(KELTO_IOCTL_E1_CHANNELS_COPY, block.data(),
				  static_cast<int>(E1_Channel_Block_Size)) != 0)
		return 1;
	const int count = program.Channels_Get();
	// A channel owns two entries, n and n + ZEM_CHANNELS_MAX; both are blanked, so a disabled
	// channel shows no leftover driver values in either half.
	for (int n = 0; n < count && n < ZEM_CHANNELS_MAX; n++)
		if (!ZEM_Config_Current.Config.Channels[n].Enable) {
			std::memset(&block[n], 0, sizeof(block[n]));
			std::memset(&block[n + ZEM_CHANNELS_MAX], 0, sizeof(block[n]));
		}
	return Reply(connection, block.data(), E1_Channel_Block_Size);
}

} // namespace

bool ZEM_Socket_Ack_Send(int connection)
{
	return Send_Int(connection, ZEM_SOCKET_CMD_ENUM_zem_ack);
}

// The payload starts after the code, and length counts only its bytes. A result of 1 means
// handled, which includes cases where nothing was sent and the client merely sees the connection
// close. 0 makes Serve print a failure; it comes from each nack and from a data reply that could
// not be sent.
int ZEM_Socket_Cmd_Process(ZEM_Socket_Program_t &program, int connection, int32_t code,
			   const uint8_t *payload, std::size_t length)
{
	// Payload ints; a request too short for its code is refused, never read past its end.
	int32_t value[2] = {0, 0};
	// Fills value only when the whole payload is there, so handlers must test the result before
	// using it. Copying avoids relying on the payload's alignment.
	auto take = [&](std::size_t count) {
		if (length < count * sizeof(int32_t))
			return false;
		std::memcpy(value, payload, count * sizeof(int32_t));
		return true;
	};
	// The client is released before the work begins, and the work is dropped when the ack cannot
	// be sent. Such an ack confirms receipt, not success.
	auto ack_then = [&](auto &&work) {
		if (ZEM_Socket_Ack_Send(connection))
			work();
		return 1;
	};
	// Same order, but the work is done even when the client has already gone.
	auto ack_always = [&](auto &&work) {
		ZEM_Socket_Ack_Send(connection);
		work();
		return 1;
	};
	// Work first, so a client that has the ack can read back the changed state at once.
	auto then_ack = [&](auto &&work) {
		work();
		ZEM_Socket_Ack_Send(connection);
		return 1;
	};
	KELTO_Driver_t &driver = program.Driver();
	const int channels = program.Channels_Get();

	switch (code) {
	case ZEM_SOCKET_CMD_ENUM_zem_ack:
	case ZEM_SOCKET_CMD_ENUM_zem_exit:
		ZEM_Socket_Ack_Send(connection);
		return 1;
	case ZEM_SOCKET_CMD_ENUM_zem_reboot:
		return ack_then([&] { program.System_Reboot(); });
	case ZEM_SOCKET_CMD_ENUM_zem_settings:
		Disable_Beyond_Count(program);
		return Reply(connection, &ZEM_Config_Current, sizeof(ZEM_Config_Current));
	case ZEM_SOCKET_CMD_ENUM_zem_status:
		return Reply(connection, &ZEM_State_Current, sizeof(ZEM_State_Current));
	case ZEM_SOCKET_CMD_ENUM_zem_settings_default:
		return ack_then([&] {
			program.Config_Load_Defaults();
			program.Switch_Defaults();
		});
	// Answered once done: an apply that could not be carried out (a VLAN without its
	// interface) is a refusal, for the console and the web to say.
	case ZEM_SOCKET_CMD_ENUM_zem_settings_apply: {
		Disable_Beyond_Count(program);
		const int applied = program.Config_Apply(ZEM_Config_Current, ZEM_Config_Applied);
		// The switch is applied whether or not the configuration was; only the configuration's
		// result decides the answer.
		program.Switch_Apply();
		if (!applied)
			return Apply_Refused(program, connection);
		// Moves only after a successful apply, because Apply_Refused falls back to this record as
		// the one the device runs.
		ZEM_Config_Applied = ZEM_Config_Current;
		ZEM_Socket_Ack_Send(connection);
		return 1;
	}
	// A save is acknowledged only once it is on the flash: a full or read-only /mnt is a refusal.
	case ZEM_SOCKET_CMD_ENUM_zem_settings_save:
		if (!program.Config_Save())
			return Nack(connection);
		ZEM_Socket_Ack_Send(connection);
		return 1;
	case ZEM_SOCKET_CMD_ENUM_zem_settings_apply_and_save: {
		Disable_Beyond_Count(program);
		if (!program.Config_Apply(ZEM_Config_Current, ZEM_Config_Applied))
			return Apply_Refused(program, connection);
		ZEM_Config_Applied = ZEM_Config_Current;
		// The apply is already committed here, so a nack from this point on means not saved; the
		// new settings stay in force.
		bool saved = program.Config_Save();
		// The call stands left of && so that the switch text is written even when the
		// configuration save failed.
		saved = program.Switch_Text_Save(ZEM_Switch_Startup_Path) && saved;
		if (!saved)
			return Nack(connection);
		ZEM_Socket_Ack_Send(connection);
		return 1;
	}
	case ZEM_SOCKET_CMD_ENUM_zem_settings_reload:
		return ack_then([&] {
			program.Config_Load();
			program.Switch_Load_And_Configure(ZEM_Switch_Startup_Path);
		});
	case ZEM_SOCKET_CMD_ENUM_zem_settings_from_socket:
		return Two_Phases(program, connection, code);
	case ZEM_SOCKET_CMD_ENUM_zem_start:
		return ack_then([&] { program.ZEM_Start(); });
	case ZEM_SOCKET_CMD_ENUM_zem_stop:
		return ack_then([&] {
			driver.Run_Mode = Run_Mode_Stopped;
			std::printf("Stopped\n");
		});
	case ZEM_SOCKET_CMD_ENUM_zem_log_on_off:
		return ack_then([&] {
			// The request carries no wanted state; each one flips the present setting.
			program.Log_Enable_Set(!program.Log_Enable_Get());
			std::printf("Log %s\n", program.Log_Enable_Get() ? "On" : "Off");
		});
	case ZEM_SOCKET_CMD_ENUM_zem_loopback_unset:
		return ack_then([&] { driver.Loopback_Unset(255, false); });
	case ZEM_SOCKET_CMD_ENUM_zem_loopback_isr_raw:
		return ack_then([&] { driver.Loopback_RAW_Set(); });
	case ZEM_SOCKET_CMD_ENUM_zem_loopback_isr_e1:
		return ack_then([&] { driver.Loopback_ISR_Set(); });
	case ZEM_SOCKET_CMD_ENUM_zem_loopback_ioctl_e1:
		return ack_then([&] { driver.Loopback_IOCTL_Set(); });
	case ZEM_SOCKET_CMD_ENUM_zem_loopback_application_e1:
		return ack_then([&] { driver.Loopback_APP_Set(); });
	case ZEM_SOCKET_CMD_ENUM_zem_registers_read:
		return ack_then([&] { driver.Registers_Read_Test(); });
	case ZEM_SOCKET_CMD_ENUM_zem_raw_buffer_read:
		return ack_then([&] { driver.RAW_Buffer_Read_Print(); });
	case ZEM_SOCKET_CMD_ENUM_zem_event_set_debug:
		return ack_then([&] {
			std::memset(State_Events(ZEM_State_Current), 0xFF, State_Event_Count);
			ZEM_State_Current.State.Common.SW_Eth_Link = 0xFF;
		});
	case ZEM_SOCKET_CMD_ENUM_zem_event_clear_debug:
		return ack_then(
			[&] { std::memset(State_Events(ZEM_State_Current), 0, State_Event_Count); });
	case ZEM_SOCKET_CMD_ENUM_zem_statistic:
		return Reply(connection, &ZEM_Statistic_Snapshot, sizeof(ZEM_Statistic_Snapshot));
	case ZEM_SOCKET_CMD_ENUM_zem_statistic_clear_full:
		return ack_then([&] {
			// Clears act on the work record, while zem_statistic replies from the snapshot.
			ZEM_Statistic_Init(ZEM_Statistic_Work);
			Packets_Statistic_Clear();
		});
	case ZEM_SOCKET_CMD_ENUM_zem_events_get: {
		const int sent = Reply(connection, &ZEM_State_Current, sizeof(ZEM_State_Current));
		// Cleared after the send, so the reply still shows the events, and only the first 6 of the
		// 18 bytes; the others stay set. zem_status sends the same record without clearing
		// anything.
		std::memset(State_Events(ZEM_State_Current), 0, State_Events_Cleared_On_Read);
		return sent;
	}
	case ZEM_SOCKET_CMD_ENUM_zem_packets_statistic: {
		const int sent =
			Reply(connection, &ZEM_Packets_Statistic, sizeof(ZEM_Packets_Statistic));
		// Counted after the send, so a reply carries the number of reads before it: 0 for the
		// first one after a clear.
		ZEM_Packets_Statistic.Reads++;
		return sent;
	}
	case ZEM_SOCKET_CMD_ENUM_zem_packets_statistic_clear:
		return then_ack([&] { Packets_Statistic_Clear(); });
	case ZEM_SOCKET_CMD_ENUM_zem_packets_statistic_clear_channel:
		if (!take(1))
			return Nack(connection);
		return then_ack([&] {
			// An index outside the blocks in use clears nothing and is still acknowledged.
			if (value[0] >= 0 && value[0] < Packets_Blocks(ZEM_Packets_Statistic))
				std::memset(&ZEM_Packets_Statistic.Channels[value[0]], 0,
					    sizeof(ZEM_Packets_Statistic.Channels[0]));
		});
	case ZEM_SOCKET_CMD_ENUM_zem_packet_skip_set:
	case ZEM_SOCKET_CMD_ENUM_zem_packet_double_set:
	case ZEM_SOCKET_CMD_ENUM_zem_packet_rearrange_set:
	case ZEM_SOCKET_CMD_ENUM_zem_packet_retransmit_set:
		if (!take(2))
			return Nack(connection);
		return then_ack([&] {
			// The ioctl number comes from distance: the code's offset from zem_packet_skip_set is
			// added to KELTO_IOCTL_ZEM_SKIP_PACKET, so skip itself adds 0. The four codes and
			// their ioctl numbers must therefore keep the same order and spacing.
			driver.Packet_Test_Set(KELTO_IOCTL_ZEM_SKIP_PACKET +
						       (code - ZEM_SOCKET_CMD_ENUM_zem_packet_skip_set),
					       value[0], value[1]);
		});
	case ZEM_SOCKET_CMD_ENUM_zem_errors_clear_all:
		// A driver failure gets neither ack nor nack, only the closed connection. The per-channel
		// clear below treats a failure and a channel out of range alike.
		if (driver.E1_Errors_Clear_ALL(false))
			ZEM_Socket_Ack_Send(connection);
		return 1;
	case ZEM_SOCKET_CMD_ENUM_zem_errors_clear_channel:
		if (!take(1))
			return Nack(connection);
		if (value[0] >= 0 && value[0] < channels &&
		    driver.E1_Errors_Clear_Channel(value[0], false))
			ZEM_Socket_Ack_Send(connection);
		return 1;
	case ZEM_SOCKET_CMD_ENUM_zem_app_version_get:
		// The array's last byte is left out, so a client has to go by the received length and not
		// by a closing zero.
		return Reply(connection, ZEM_App_Version, sizeof(ZEM_App_Version) - 1);
	case ZEM_SOCKET_CMD_ENUM_zem_channel_statistics_clear:
		if (!take(1))
			return Nack(connection);
		return ack_always([&] {
			if (value[0] >= 0 && value[0] < channels)
				std::memset(&ZEM_Statistic_Work.Channels[value[0]], 0,
					    sizeof(ZEM_Statistic_Work.Channels[0]));
		});
	case ZEM_SOCKET_CMD_ENUM_zem_snmp_start:
	case ZEM_SOCKET_CMD_ENUM_zem_snmp_stop:
	case ZEM_SOCKET_CMD_ENUM_zem_snmp_restart: {
		// The command is run before the ack, and a restart includes its one-second pause. The ack
		// tells that the command was run; its result counts only when the ack could not be sent.
		const bool done = code == ZEM_SOCKET_CMD_ENUM_zem_snmp_start  ? SNMP_Agent_Start()
				  : code == ZEM_SOCKET_CMD_ENUM_zem_snmp_stop ? SNMP_Agent_Stop()
									      : SNMP_Agent_Restart();
		return ZEM_Socket_Ack_Send(connection) ? 1 : done;
	}
	case ZEM_SOCKET_CMD_ENUM_zem_e1_channels_get:
		return E1_Channels_Get(program, connection);
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_clear:
		return ack_always([&] { System_Cmd_Run("/mnt/syslog_clear_messages.sh"); });
	case ZEM_SOCKET_CMD_ENUM_zem_settings_saved:
		Disable_Beyond_Count(program);
		// The answer is the last applied record from memory; the flash is not read.
		return Reply(connection, &ZEM_Config_Applied, sizeof(ZEM_Config_Applied));
	case ZEM_SOCKET_CMD_ENUM_zem_loopback_mode_get:
		// Translates the run mode into the client's values: 23 becomes 4, 22 becomes 8, and any
		// other mode 0.
		return Send_Int(connection, driver.Run_Mode == Run_Mode_Loopback_IOCTL ? 4
					    : driver.Run_Mode == Run_Mode_Loopback_APP ? 8
											: 0)
			       ? 1
			       : 0;
	case ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics:
		// On failure nothing is sent, so figures left in the buffer by an earlier call do not pass
		// for new ones.
		if (!driver.ZEM_Drv_Packet_Statistics_Get(Drv_Packet_Statistics_Buffer))
			return 1;
		return Reply(connection, Drv_Packet_Statistics_Buffer,
			     sizeof(Drv_Packet_Statistics_Buffer));
	case ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics_clear_channel:
		if (!take(1))
			return Nack(connection);
		return then_ack([&] { driver.ZEM_Drv_Packet_Statistics_Channel_Clear(value[0]); });
	case ZEM_SOCKET_CMD_ENUM_zem_drv_monitor_counts: {
		std::span<uint8_t> counts = program.Monitor_Counts();
		ZEM_Monitor_Counts_t read[ZEM_CHANNELS_MAX];
		static_assert(sizeof(read) == 1152);
		// The driver fills a local array first, so the program's counts keep their old values when
		// the read fails. The size test must come before the copy, because the span's length is
		// set by the program object.
		if (counts.size() != sizeof(read) || !driver.ZEM_Drv_Monitor_Counts_Get(read))
			return 1;
		std::memcpy(counts.data(), read, sizeof(read));
		return Reply(connection, counts.data(), counts.size());
	}
	case ZEM_SOCKET_CMD_ENUM_zem_switch_config_set:
		// A bad exchange file keeps the running record: nothing is applied.
		return ack_then([&] {
			if (program.Switch_Text_Load(ZEM_Switch_Exchange_Path))
				program.Switch_Apply();
		});
	// A failed write is a refusal, so that a client never reads a stale exchange file.
	case ZEM_SOCKET_CMD_ENUM_zem_switch_config_save:
	case ZEM_SOCKET_CMD_ENUM_zem_switch_config_get:
		// One writer with two targets: save goes to the startup path, get to the exchange path,
		// from which the client takes the text after the ack.
		if (!program.Switch_Text_Save(code == ZEM_SOCKET_CMD_ENUM_zem_switch_config_save
						      ? ZEM_Switch_Startup_Path
						      : ZEM_Switch_Exchange_Path))
			return Nack(connection);
		ZEM_Socket_Ack_Send(connection);
		return 1;
	case ZEM_SOCKET_CMD_ENUM_zem_switch_config_remove_tmp_file:
		return then_ack([&] { program.File_Remove(ZEM_Switch_Exchange_Path); });
	case ZEM_SOCKET_CMD_ENUM_zem_switch_state_get: {
		const std::span<const uint8_t> state = program.Switch_State_Read();
		return Reply(connection, state.data(), state.size());
	}
	case ZEM_SOCKET_CMD_ENUM_zem_dscp_set:
		if (!take(1))
			return Nack(connection);
		// the record keeps what the driver has: a refused value is not stored
		if (value[0] < 0 || value[0] > ZEM_CONFIG_DSCP_MAX || !driver.DSCP_Set(value[0]))
			return Nack(connection);
		return then_ack([&] { ZEM_Config_Current.Config.Common.DSCP = static_cast<uint8_t>(value[0]); });
	case ZEM_SOCKET_CMD_ENUM_zem_dscp_get: {
		int dscp = DSCP_Unknown;
		// The fallback is set again because a failed call may have altered the variable.
		if (!driver.DSCP_Get(dscp))
			dscp = DSCP_Unknown;
		return Send_Int(connection, dscp) ? 1 : 0;
	}
	case ZEM_SOCKET_CMD_ENUM_zem_web_server_enable_set:
		if (!take(1))
			return Nack(connection);
		return ack_always([&] {
			const bool enable = value[0] != 0;
			// The choice is stored before the command runs and stays whatever its outcome, which
			// is only printed. Starting may wait up to the service thread's limit, so the client
			// has its ack before that.
			ZEM_Config_Current.Ex.WEB_Enable = enable ? 1 : 0;
			const bool ok = enable ? Web_Server_Start() : Web_Server_Stop();
			std::printf(enable ? "Web Server Enable - %s\n" : "Web Server Disable - %s\n",
				    ok ? "Ok" : "Failed");
		});
	case ZEM_SOCKET_CMD_ENUM_zem_web_server_enable_get:
		return Send_Int(connection, ZEM_Config_Current.Ex.WEB_Enable ? 1 : 0) ? 1 : 0;
	case ZEM_SOCKET_CMD_ENUM_zem_time_from_socket:
		return Two_Phases(program, connection, code);
	case ZEM_SOCKET_CMD_ENUM_zem_crc32_get: {
		const std::span<const uint8_t> table = program.CRC32_Table();
		return Reply(connection, table.data(), table.size());
	}
	case ZEM_SOCKET_CMD_ENUM_zem_reload_time_set:
		if (!take(1))
			return Nack(connection);
		return ack_always([&] { program.Reload_Time_Set(value[0]); });
	case ZEM_SOCKET_CMD_ENUM_zem_reload_time_get:
		return Send_Int(connection, program.Reload_Time_Get()) ? 1 : 0;
	case ZEM_SOCKET_CMD_ENUM_zem_settings_default_with_users:
		return ack_then([&] {
			program.Config_Load_Defaults();
			// The & leaves the command to the background, so the server does not wait for it.
			System_Cmd_Run("/mnt/zem_user_add -default_all &");
		});
	case ZEM_SOCKET_CMD_ENUM_zem_version_info_get: {
		const std::span<const uint8_t> version = program.Version_Info();
		return Reply(connection, version.data(), version.size());
	}
	case ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get:
	case ZEM_SOCKET_CMD_ENUM_zem_sfp_data_diag_get: {
		if (!take(1))
			return Nack(connection);
		// Values other than 1 and 2 get no reply, not even a nack.
		if (value[0] != 1 && value[0] != 2)
			return 1;
		// Starts as zeros and goes out whole, so the reply is 257 bytes long however much the read
		// fills in.
		uint8_t data[257] = {};
		program.SFP_Data_Get(code, value[0], data);
		return Reply(connection, data, sizeof(data));
	}
	case ZEM_SOCKET_CMD_ENUM_zem_test_hwtx_set:
		if (!take(1))
			return Nack(connection);
		return ack_always([&] {
			const bool enable = value[0] != 0;
			System_Cmd_Run(enable ? "echo led_red_off > /proc/kelto/dma"
					      : "echo led_red_on > /proc/kelto/dma");
			program.Test_HWTX_Set(enable ? 1 : 0);
			std::printf(enable ? "Test HW_TX Enable - %s\n" : "Test HW_TX Disable - %s\n",
				    "Ok");
		});
	case ZEM_SOCKET_CMD_ENUM_zem_test_hwtx_get:
		return Send_Int(connection, program.Test_HWTX_Get()) ? 1 : 0;
	default:
		// Codes without a daemon action (2, 12 to 14, 16, 41, the agent's 48 to 51) and
		// negative codes.
		return Nack(connection);
	}
}

ZEM_Socket_Server_t::ZEM_Socket_Server_t(ZEM_Socket_Program_t &program, Setup_t setup)
	: Program(program), Setup(std::move(setup))
{
}

// Close also unlinks the path, so it runs only while this object holds a socket. An object that
// never opened, or has closed already, must not remove a file that another server may have bound
// since.
ZEM_Socket_Server_t::~ZEM_Socket_Server_t()
{
	if (Fd >= 0)
		Close();
}

// The path is unlinked first because a socket file left by an earlier run would make bind fail.
// Then the order matters: bind creates the file, chmod opens it to other users, and only listen
// lets clients connect. On failure Fd is -1 again.
bool ZEM_Socket_Server_t::Open()
{
	::unlink(Setup.Path.c_str());
	if (Fd >= 0)
		::close(Fd);
	Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (Fd < 0) {
		std::printf("Brisa ZEM: socket - Failed (%s)\n", std::strerror(errno));
		return false;
	}
	// Step copies requests into this buffer without resizing it, so it needs its full size before
	// the loop starts.
	if (Buffer.empty())
		Buffer.assign(ZEM_Socket_Buffer_Size, 0);
	std::memcpy(Buffer.data(), No_Message, sizeof(No_Message));

	sockaddr_un address;
	socklen_t length = 0;
	if (!Unix_Address_Make(Setup.Path, address, length) ||
	    ::bind(Fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
		std::printf("Brisa ZEM: bind(%s) - Failed (%s)\n", Setup.Path.c_str(),
			    std::strerror(errno));
		::close(Fd);
		Fd = -1;
		return false;
	}
	// Every client program connects, whatever user it runs as.
	::chmod(Setup.Path.c_str(), 0666);
	// and takes its turn at the whole configuration record on this file, read-only; never
	// removed, or a door would lock a file the next no longer finds
	const int turn =
		::open(ZEM_Client_Config_Turn_Path(Setup.Path).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
	// The file only has to exist, so the descriptor is closed at once. Failing to create it does
	// not stop the server.
	if (turn >= 0)
		::close(turn);
	if (::listen(Fd, Backlog) != 0) {
		std::printf("Brisa ZEM: listen(%s) - Failed (%s)\n", Setup.Path.c_str(),
			    std::strerror(errno));
		// Close rather than a bare close of Fd, since the bound file exists by now and has to go
		// too.
		Close();
		return false;
	}
	return true;
}

// A second call is allowed: it unlinks the path again, finds no descriptor and returns false.
bool ZEM_Socket_Server_t::Close()
{
	::unlink(Setup.Path.c_str());
	Buffer.clear();
	Buffer.shrink_to_fit();
	if (Fd < 0)
		return false;
	::close(Fd);
	Fd = -1;
	return true;
}

// Blocks the calling thread until the request loop ends. 0 stands for an orderly end, -1 for a
// socket that could not be opened or a loop that ended with an error.
int ZEM_Socket_Server_t::Run()
{
	if (!Open()) {
		std::fflush(stdout);
		return -1;
	}
	const Request_Limits_t limits{.Deadline = Setup.Receive_Timeout};
	const int error = Request_Server_Run(
		Fd, limits, Buffer, [this](Request_Connection_t &connection, bool ended) { return Step(connection, ended); },
		[] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
	if (error != 0)
		std::printf("Brisa ZEM: accept - Failed (%s)\n", std::strerror(error));
	std::fflush(stdout);
	Close();
	return error != 0 ? -1 : 0;
}

// Stage is what a connection remembers between calls: 0 while the request is gathered, then the
// code whose second phase is awaited. If code 15 arrives alone, it is acknowledged, its 4 bytes
// are erased, Stage becomes 15, and later calls wait until a whole configuration record is there.
Request_Step_t ZEM_Socket_Server_t::Step(Request_Connection_t &connection, bool ended)
{
	std::string &received = connection.Received;
	int32_t code = connection.Stage;
	if (code == 0) {
		// A request needs its whole code; anything shorter gets no reply.
		if (received.size() < sizeof(code))
			return Request_Step_t::WAIT;
		std::memcpy(&code, received.data(), sizeof(code));
		const bool defined = code > ZEM_SOCKET_CMD_ENUM_NO && code < ZEM_SOCKET_CMD_ENUM_LAST;
		// A payload still short at the end is refused by its handler.
		if (defined && !ended && received.size() < sizeof(code) + Payload_Need(code))
			return Request_Step_t::WAIT;
		if (!defined || Setup.Ack_Only || Second_Phase_Length(code) == 0) {
			// At least 4 bytes are present here, so Serve can subtract the code's size without
			// wrapping. A longer request is cut to the buffer, not refused, which is harmless as
			// payloads take at most 8 bytes.
			const std::size_t length = std::min(received.size(), Receive_Max);
			std::memcpy(Buffer.data(), received.data(), length);
			Buffer[length] = 0;
			Serve(connection.Fd, code, length);
			std::fflush(stdout);
			// Exit ends the whole loop, not just this connection, and does so in the ack-only
			// server too.
			return code == ZEM_SOCKET_CMD_ENUM_zem_exit ? Request_Step_t::EXIT : Request_Step_t::CLOSE;
		}
		if (!ZEM_Socket_Ack_Send(connection.Fd))
			return Request_Step_t::CLOSE;
		// Whatever followed the code is the second phase's beginning.
		received.erase(0, sizeof(code));
		// Control goes on below without returning, because the second phase may have come together
		// with the code.
		connection.Stage = code;
	}
	const std::size_t length = Second_Phase_Length(code);
	if (received.size() < length)
		return Request_Step_t::WAIT; // at the end: no second ack
	// Only the first length bytes are used; anything after them is ignored.
	Second_Phase_Take(Program, connection.Fd, code, received.data());
	std::fflush(stdout);
	return Request_Step_t::CLOSE;
}

void ZEM_Socket_Server_t::Serve(int connection, int32_t code, std::size_t received)
{
	// NO and codes from LAST up are printed and get no reply. A code below NO goes on and, outside
	// ack-only mode, is nacked by the default case.
	if (code == ZEM_SOCKET_CMD_ENUM_NO || code >= ZEM_SOCKET_CMD_ENUM_LAST) {
		std::printf("Brisa ZEM: received message \"%d\" - undefined\n", code);
		return;
	}
	int result;
	// In ack-only mode every other code gets no bytes back, only the failure line on the daemon's
	// output.
	if (Setup.Ack_Only)
		result = code == ZEM_SOCKET_CMD_ENUM_zem_ack || code == ZEM_SOCKET_CMD_ENUM_zem_exit
				 ? ZEM_Socket_Ack_Send(connection)
				 : 0;
	else
		result = ZEM_Socket_Cmd_Process(
			Program, connection, code,
			reinterpret_cast<const uint8_t *>(Buffer.data()) + sizeof(code),
			received - sizeof(code));
	if (!result)
		std::printf("Brisa ZEM: received message \"%s\" - Failed\n",
			    ZEM_SOCKET_CMD_ENUM_Short_Name(code));
}

void *ZEM_Socket_Server_t::Thread_Body(void *server)
{
	ZEM_Socket_Server_t &self = *static_cast<ZEM_Socket_Server_t *>(server);
	// Written before the thread ends and read only after pthread_join, which orders the two
	// without a lock.
	self.Thread_Result = self.Run();
	return nullptr;
}

// The thread works on this object, so the object must outlive it. True means that the thread
// exists, not that the socket is open: a failed Open shows only as -1 from Thread_Join.
bool ZEM_Socket_Server_t::Thread_Start()
{
	if (Thread_Running)
		return false;
	pthread_attr_t attributes;
	if (pthread_attr_init(&attributes) != 0)
		return false;
	const bool started = pthread_attr_setstacksize(&attributes, Thread_Stack_Size) == 0 &&
			     pthread_create(&Thread, &attributes, Thread_Body, this) == 0;
	// The attributes are needed only while the thread is created, so they can go even though it is
	// running.
	pthread_attr_destroy(&attributes);
	Thread_Running = started;
	return started;
}

int ZEM_Socket_Server_t::Thread_Join()
{
	if (!Thread_Running)
		return -1;
	// Cleared before the join, so a second call returns -1 instead of joining the same thread
	// twice. The flag stays set when the thread ends by itself, so a new start needs this call
	// first.
	Thread_Running = false;
	return pthread_join(Thread, nullptr) == 0 ? Thread_Result : -1;
}

int ZEM_Socket_Server_Thread_Func(ZEM_Socket_Program_t &program)
{
	::umask(022);
	// Empty setup: the default path and the full set of commands, served on the caller's thread.
	ZEM_Socket_Server_t server(program, {});
	return server.Run();
}

int TDM_Socket_Server_Thread_Func(ZEM_Socket_Program_t &program)
{
	::umask(022);
	// The program is needed only to construct the server; in ack-only mode no request reaches it.
	ZEM_Socket_Server_t server(program, {.Path = TDM_Socket_Path, .Ack_Only = true});
	return server.Run();
}

/*
 * Serves request frames that a master sends over a device or a local socket, and runs the daemon
 * mode around that loop. A frame is checked, its type picks a row of a table, and the row decides
 * between a plain action and a byte window read from or written into a record. Where the row says
 * so, the record is first refreshed from the daemon's command server, and a changed configuration
 * is sent back whole before the reply. Start-up prepares the records and the memory mapping before
 * the threads; shutdown waits for the frame thread before it stops the ack-only server.
 */
#include "daemon/spi_control.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/enum_families.h"
#include "common/socket_cmd.h"
#include "common/unix_address.h"
#include "common/zem_client.h"
#include "daemon/daemon_runtime.h"
#include "daemon/processor.h"
#include "daemon/records.h"
#include "daemon/script_runner.h"

namespace {

std::mutex Setup_Lock;
// The record is built on first use, so even a call made during static initialisation gets a
// constructed one.
SPI_Control_Setup_t &Setup_Record()
{
	static SPI_Control_Setup_t setup;
	return setup;
}

// How long a wait for the device lasts when the stop request has no descriptor.
constexpr int Poll_Wait_Ms = 100;

// Bytes 01 02 00 00 give 513. The casts come before the shifts because a byte promoted to a signed
// int and shifted by 24 could reach the sign bit.
uint32_t Little_Endian_Get(const uint8_t (&bytes)[4])
{
	return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
	       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void Little_Endian_Set(uint8_t (&bytes)[4], uint32_t value)
{
	for (int i = 0; i < 4; i++)
		bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Offset and length travel high byte first, unlike the request ID and size: bytes 01 F4 give 500.
uint16_t Big_Endian_Get(const uint8_t (&bytes)[2])
{
	return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

void Big_Endian_Set(uint8_t (&bytes)[2], uint16_t value)
{
	bytes[0] = static_cast<uint8_t>(value >> 8);
	bytes[1] = static_cast<uint8_t>(value);
}

// These types carry Length bytes of data in the frame itself, which is why the frame check on
// arrival treats them differently from reads.
bool Write_Type(int type)
{
	return type == ZEM_Command_CONFIG_WR || type == ZEM_Command_STATUS_WR || type == ZEM_Command_STATISTIC_WR ||
	       type == ZEM_Command_CONFIG_EX_WR || type == ZEM_Command_STATUS_EX_WR;
}

// What a request type does: the record its window addresses, the daemon read that refreshes
// that record first, whether the frame's data are written into it and whether the whole
// configuration then goes to the daemon.
enum class Window_t { None, Config, Config_Ex, State, State_Ex, Statistic, CRC32 };
// Window requests share one path that moves record bytes; the others do their work and answer with
// an empty reply, except No_Reply, which sends nothing.
enum class Action_t { No_Reply, Window, Save, Reboot, Statistic_Clear, Stop, Start };

struct Request_Kind_t {
	Action_t Action;
	Window_t Window;
	int32_t Refresh_Code; // 0: none
	bool Write;
	bool Send_Config;
};

// Indexed directly by the request type, so the rows must stay in the order of the ZEM_Command
// values. Rows that write without a refresh or a send, such as STATUS_WR, change just the thread's
// working copy; the next STATUS_RD that refreshes successfully replaces those bytes with the
// daemon's.
constexpr Request_Kind_t Request_Kinds[] = {
	/* NO */ {Action_t::No_Reply, Window_t::None, 0, false, false},
	/* CONFIG_RD */ {Action_t::Window, Window_t::Config, ZEM_SOCKET_CMD_ENUM_zem_settings, false, false},
	/* CONFIG_WR */ {Action_t::Window, Window_t::Config, ZEM_SOCKET_CMD_ENUM_zem_settings, true, true},
	/* STATUS_RD */ {Action_t::Window, Window_t::State, ZEM_SOCKET_CMD_ENUM_zem_status, false, false},
	/* STATUS_WR */ {Action_t::Window, Window_t::State, 0, true, false},
	/* TEST_RD */ {Action_t::No_Reply, Window_t::None, 0, false, false},
	/* TEST_WR */ {Action_t::No_Reply, Window_t::None, 0, false, false},
	/* CONFIG_RD_CHANNEL_MODE */ {Action_t::No_Reply, Window_t::None, 0, false, false},
	/* CONFIG_SAVE */ {Action_t::Save, Window_t::None, 0, false, false},
	/* REBOOT */ {Action_t::Reboot, Window_t::None, 0, false, false},
	/* EVENTS_RD */ {Action_t::Window, Window_t::State, ZEM_SOCKET_CMD_ENUM_zem_events_get, false, false},
	/* STATISTIC_RD */ {Action_t::Window, Window_t::Statistic, ZEM_SOCKET_CMD_ENUM_zem_statistic, false, false},
	/* STATISTIC_WR */ {Action_t::Window, Window_t::Statistic, 0, true, false},
	/* STATISTIC_CLEAR_FULL */ {Action_t::Statistic_Clear, Window_t::None, 0, false, false},
	/* STOP */ {Action_t::Stop, Window_t::None, 0, false, false},
	/* START */ {Action_t::Start, Window_t::None, 0, false, false},
	/* CONFIG_EX_RD */ {Action_t::Window, Window_t::Config_Ex, ZEM_SOCKET_CMD_ENUM_zem_settings, false, false},
	/* CONFIG_EX_WR */ {Action_t::Window, Window_t::Config_Ex, ZEM_SOCKET_CMD_ENUM_zem_settings, true, true},
	/* STATUS_EX_RD */ {Action_t::Window, Window_t::State_Ex, ZEM_SOCKET_CMD_ENUM_zem_status, false, false},
	/* STATUS_EX_WR */ {Action_t::Window, Window_t::State_Ex, 0, true, false},
	/* CRC32_RD */ {Action_t::Window, Window_t::CRC32, 0, false, false},
};
// Catches a missing or extra row, but not two rows that have changed places.
static_assert(std::size(Request_Kinds) == ZEM_Command_CRC32_RD + 1);

// A whole record from the daemon into the destination; a reply of any other length leaves
// it unchanged, so that no write ever mixes the daemon's record with an older one.
template <typename Record_t> bool Daemon_Record_Read(int32_t code, Record_t &destination)
{
	auto fresh = std::make_unique<Record_t>();
	if (!ZEM_Client_Request(fresh.get(), sizeof(Record_t), &code, sizeof(code),
				ZEM_Client_Setup_Get().Daemon_Path, true))
		return false;
	destination = *fresh;
	return true;
}

// The default branch serves both the status and the events code, since both replies fill the state
// record. Code 0 means that the working copy is used as it stands.
bool Refresh(int32_t code, ZEM_Config_Record_t &config, ZEM_State_Record_t &state,
	     ZEM_Statistic_Struct_t &statistic)
{
	switch (code) {
	case 0:
		return true;
	case ZEM_SOCKET_CMD_ENUM_zem_settings:
		return Daemon_Record_Read(code, config);
	case ZEM_SOCKET_CMD_ENUM_zem_statistic:
		return Daemon_Record_Read(code, statistic);
	default:
		return Daemon_Record_Read(code, state);
	}
}

// The span aliases the record, so writing through it changes the record itself, and its size is
// the limit the caller checks a window against. The Ex windows count from the Ex member: their
// offset 0 is its first byte, not the record's.
std::span<uint8_t> Window_Record(Window_t window, AT91_IRQ_Test_Processor_t &program, ZEM_Config_Record_t &config,
				 ZEM_State_Record_t &state, ZEM_Statistic_Struct_t &statistic)
{
	auto bytes = [](auto &record) { return std::span<uint8_t>(reinterpret_cast<uint8_t *>(&record), sizeof(record)); };
	switch (window) {
	case Window_t::Config:
		return bytes(config);
	case Window_t::Config_Ex:
		return bytes(config.Ex);
	case Window_t::State:
		return bytes(state);
	case Window_t::State_Ex:
		return bytes(state.Ex);
	case Window_t::Statistic:
		return bytes(statistic);
	case Window_t::CRC32:
		return program.CRC32_Table;
	case Window_t::None:
		break;
	}
	return {};
}

// A configuration write that covers the DSCP byte must leave it within its six bits.
bool DSCP_Write_Valid(const ZEM_SPI_Frame_t &request, std::size_t offset, std::size_t length)
{
	constexpr std::size_t dscp_at = offsetof(ZEM_Config_Record_t, Config.Common.DSCP);
	// The order of the tests matters: the subtraction is reached only when the byte lies inside
	// the window, so it cannot wrap or index outside the data. Were the byte at 40, a write of 8
	// bytes at 30 would pass unread, while one of 4 bytes at 38 would have Data[2] checked.
	return dscp_at < offset || dscp_at >= offset + length || request.Data[dscp_at - offset] <= ZEM_CONFIG_DSCP_MAX;
}

// The whole structure is written whatever Length says, so the master can read a fixed size. An
// interrupted write is repeated; a short one counts as a failure and is not continued.
bool Reply_Write(int device, ZEM_SPI_Reply_t &reply)
{
	ssize_t n;
	do
		n = ::write(device, &reply, sizeof(reply));
	while (n < 0 && errno == EINTR);
	return n == static_cast<ssize_t>(sizeof(reply));
}

int Channel_Count(const AT91_IRQ_Test_Processor_t &program)
{
	return program.Main_Arg ? program.Main_Arg->Channels_Get() : ZEM_CHANNELS_MAX;
}

// The thread's working records: its own copies, never the daemon's.
struct SPI_Working_Records_t {
	ZEM_Config_Record_t Config;
	ZEM_State_Record_t State;
	ZEM_Statistic_Struct_t Statistic;
};

} // namespace

uint32_t ZEM_SPI_Frame_t::Request_ID_Get() const
{
	return Little_Endian_Get(Request_ID);
}

// The value is signed, so bytes FF FF FF FF read as -1 and fail the lower limit in
// SPI_Control_Frame_Check.
int32_t ZEM_SPI_Frame_t::Size_Get() const
{
	return static_cast<int32_t>(Little_Endian_Get(Size));
}

uint16_t ZEM_SPI_Frame_t::Offset_Get() const
{
	return Big_Endian_Get(Offset);
}

uint16_t ZEM_SPI_Frame_t::Length_Get() const
{
	return Big_Endian_Get(Length);
}

// Sets the header alone; the data bytes keep what they held.
void ZEM_SPI_Frame_t::Header_Set(uint8_t type, uint32_t request_id, int32_t size, uint16_t offset, uint16_t length)
{
	Little_Endian_Set(Request_ID, request_id);
	Little_Endian_Set(Size, static_cast<uint32_t>(size));
	Type = type;
	Big_Endian_Set(Offset, offset);
	Big_Endian_Set(Length, length);
}

uint32_t ZEM_SPI_Reply_t::Request_ID_Get() const
{
	return Little_Endian_Get(Request_ID);
}

uint32_t ZEM_SPI_Reply_t::Length_Get() const
{
	return Little_Endian_Get(Length);
}

const SPI_Control_Setup_t &SPI_Control_Setup_Get()
{
	return Setup_Record();
}

// The lock makes reading the old setup and storing the new one a single step among setters. The
// old setup is returned so that a caller can put it back.
SPI_Control_Setup_t SPI_Control_Setup_Set(SPI_Control_Setup_t setup)
{
	std::lock_guard<std::mutex> lock(Setup_Lock);
	SPI_Control_Setup_t previous = Setup_Record();
	Setup_Record() = std::move(setup);
	return previous;
}

// The type limits also keep the index into Request_Kinds within the table. Offset and length are
// limited singly and together: offset 1000 with length 24 passes, with length 25 it fails. A zero
// length is accepted.
bool SPI_Control_Frame_Check(const ZEM_SPI_Frame_t &frame)
{
	const int32_t size = frame.Size_Get();
	const int offset = frame.Offset_Get();
	const int length = frame.Length_Get();
	return frame.Type >= ZEM_Command_CONFIG_RD && frame.Type <= ZEM_Command_CRC32_RD && size >= 1 &&
	       size <= 1023 && offset <= 1023 && length <= 1023 && offset + length <= 1024;
}

// Looks for a frame at byte 0 and then at byte 1, so one stray leading byte does not lose the
// request. The frame is meaningful only after true; after false it may hold a rejected attempt.
bool SPI_Control_Frame_Take(const uint8_t *buffer, std::size_t received, ZEM_SPI_Frame_t &frame)
{
	// The cap keeps the copy below from running past the end of the frame.
	received = std::min(received, ZEM_SPI_Frame_Size);
	for (std::size_t at = 0; at < 2; at++) {
		if (received < at + ZEM_SPI_Header_Size)
			return false;
		// Clearing first leaves zeros where bytes did not arrive, instead of data from the
		// previous frame or attempt.
		std::memset(&frame, 0, sizeof(frame));
		std::memcpy(&frame, buffer + at, received - at);
		if (!SPI_Control_Frame_Check(frame))
			continue;
		// In a read, Length is the amount wanted back, so a bare header is enough. In a write it
		// is the amount sent: with Length 16, header and 16 data bytes must all have arrived after
		// the start position.
		if (Write_Type(frame.Type) && at + ZEM_SPI_Header_Size + frame.Length_Get() > received)
			continue;
		return true;
	}
	return false;
}

// True means that a complete reply was written. Refusals return before any reply is sent, so the
// master learns of them by its absence. The reply is zeroed first, which gives actions without
// data a Length of 0.
bool SPI_Control_Request_Process(AT91_IRQ_Test_Processor_t &program, int device, const ZEM_SPI_Frame_t &request,
				 ZEM_SPI_Reply_t &reply, ZEM_Config_Record_t &config, ZEM_State_Record_t &state,
				 ZEM_Statistic_Struct_t &statistic)
{
	std::memset(&reply, 0, sizeof(reply));
	// Checked again here because the type indexes the table below and this function can be called
	// without SPI_Control_Frame_Take.
	if (!SPI_Control_Frame_Check(request))
		return false;
	const Request_Kind_t &kind = Request_Kinds[request.Type];
	const std::size_t offset = request.Offset_Get();
	const std::size_t length = request.Length_Get();
	const SPI_Control_Setup_t &setup = SPI_Control_Setup_Get();
	Little_Endian_Set(reply.Request_ID, request.Request_ID_Get());

	switch (kind.Action) {
	case Action_t::No_Reply:
		return false;
	case Action_t::Save:
		// A save the daemon refused (a full or read-only flash) or never answered is a failed
		// exchange: the master must not take it as saved.
		if (!ZEM_Client_Cmd(ZEM_Client_Setup_Get().Daemon_Path, ZEM_SOCKET_CMD_ENUM_zem_settings_apply_and_save))
			return false;
		break;
	case Action_t::Reboot:
		// A hook in the setup takes the place of the real reboot. The reply is written only if the
		// chosen call returns.
		if (setup.Reboot)
			setup.Reboot();
		else
			System_Reboot();
		break;
	case Action_t::Statistic_Clear:
		std::memset(&statistic, 0, sizeof(statistic));
		break;
	case Action_t::Stop:
		MGW_Script_Exec_Execute(setup.Stop_Script.c_str(), nullptr);
		break;
	case Action_t::Start:
		MGW_Script_Exec_Execute(setup.Start_Script.c_str(), nullptr);
		break;
	case Action_t::Window: {
		// The window must fit the reply and its record before anything is read or written.
		if (length > ZEM_SPI_Reply_Data_Max)
			return false;
		// The frame check allows windows up to byte 1024, but a record may be smaller: in the
		// 560-byte CRC-32 table, offset 540 with length 20 passes and with length 21 is refused.
		if (offset + length > Window_Record(kind.Window, program, config, state, statistic).size())
			return false;
		// The DSCP position is counted from the start of the whole configuration record, so it can
		// be compared with the offset of a Config window but not of a Config_Ex one.
		if (kind.Write && kind.Window == Window_t::Config && !DSCP_Write_Valid(request, offset, length))
			return false;
		// A configuration write reads the whole record, changes a few bytes and sends it all back,
		// so another client's change made in between would be overwritten. The turn is therefore
		// taken before the refresh and lasts to the end of this block, early returns included.
		std::optional<ZEM_Client_Config_Turn_t> turn;
		if (kind.Send_Config)
			turn.emplace(ZEM_Client_Setup_Get().Daemon_Path);
		if (!Refresh(kind.Refresh_Code, config, state, statistic))
			return false;
		const std::span<uint8_t> record = Window_Record(kind.Window, program, config, state, statistic);
		if (kind.Write)
			std::memcpy(record.data() + offset, request.Data, length);
		// After a failed send the working copy keeps the changed bytes, but they do not leak into
		// later requests: the configuration rows of the table all refresh it before use.
		if (kind.Send_Config && !ZEM_Client_Settings_From_Socket(config))
			return false;
		// A write is answered with the same window as it now stands in the record, so the master
		// gets back what was stored.
		std::memcpy(reply.Data, record.data() + offset, length);
		Little_Endian_Set(reply.Length, static_cast<uint32_t>(length));
		break;
	}
	}
	return Reply_Write(device, reply);
}

// The kind of file at the path decides. A socket is connected as SOCK_SEQPACKET, which keeps
// message boundaries, so one read returns one frame as the serving loop expects. Anything else,
// including a path that stat cannot find, goes to open, which reports its own failure with -1.
int SPI_Device_Open(const std::string &path)
{
	struct stat info {};
	if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
		const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		if (fd >= 0 && Unix_Address_Make(path, address, length) &&
		    ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
			return fd;
		if (fd >= 0)
			::close(fd);
		return -1;
	}
	return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

// The argument is the processor object, which must outlive the thread. Requests are handled one
// after another on working records that start with default values.
void *SPI_Control_Thread_Func(void *argument)
{
	auto &program = *static_cast<AT91_IRQ_Test_Processor_t *>(argument);
	std::FILE *out = program.Log_Out;
	const std::string path = SPI_Control_Setup_Get().Device_Path;
	const int device = SPI_Device_Open(path);
	if (device < 0)
		std::fprintf(out, "ERROR: open(\"%s\", ...) - Failed (%d)\n", path.c_str(), device);

	// Records, reply and frame are allocated once on the heap, off the thread's stack, and reused
	// for each request.
	auto records = std::make_unique<SPI_Working_Records_t>();
	ZEM_Config_Set_Defaults(records->Config, Channel_Count(program));
	ZEM_State_Init(records->State);
	ZEM_Statistic_Init(records->Statistic);
	std::fprintf(out, "ZEM_Config: %d bytes\n", static_cast<int>(sizeof(ZEM_Config_Record_t)));
	std::fprintf(out, "ZEM_State: %d bytes\n", static_cast<int>(sizeof(ZEM_State_Record_t)));
	std::fflush(out);
	auto reply = std::make_unique<ZEM_SPI_Reply_t>();
	auto frame = std::make_unique<ZEM_SPI_Frame_t>();
	Daemon_Clock_t &clock = Daemon_Clock_Get();

	// Idling instead of returning keeps whoever joins this thread waiting until the pause is
	// ended.
	if (device < 0) {
		// The device is not opened again: the thread only idles.
		while (clock.Pause(std::chrono::seconds(1))) {
		}
		return nullptr;
	}
	const uint8_t hello[4] = {};
	if (::write(device, hello, sizeof(hello)) < 0) {
		// a master that is not there yet misses the greeting; frames are served all the same
	}

	std::array<uint8_t, ZEM_SPI_Frame_Size> buffer;
	while (!Daemon_Stop_Requested()) {
		// Bytes of an earlier frame must never complete a shorter read.
		buffer.fill(0);
		// The stop request ends the wait while no master writes.
		const int stop = Daemon_Stop_Fd();
		pollfd wait[2] = {{device, POLLIN, 0}, {stop, POLLIN, 0}};
		// With a stop descriptor the wait has no limit, because the descriptor wakes it. Without
		// one, poll ignores the negative entry and returns after 100 ms, so that the loop
		// condition is tested again.
		const int ready = ::poll(wait, 2, stop >= 0 ? -1 : Poll_Wait_Ms);
		// The stop entry is looked at before the device is read, so a stop wins over a frame that
		// is already waiting.
		if (ready == 0 || (ready < 0 && errno == EINTR) || wait[1].revents)
			continue;
		const ssize_t n = ::read(device, buffer.data(), buffer.size());
		if (n > 0 && SPI_Control_Frame_Take(buffer.data(), static_cast<std::size_t>(n), *frame)) {
			// The result is not needed: a refused request gets no reply and the next frame is
			// awaited at once.
			SPI_Control_Request_Process(program, device, *frame, *reply, records->Config, records->State,
						    records->Statistic);
			continue;
		}
		// Reached after a failed or empty read or an unusable frame. A device that stays readable
		// in that state, such as a socket whose peer has closed, would otherwise make the loop
		// spin.
		if (!clock.Pause(std::chrono::milliseconds(100)))
			break;
	}
	::close(device);
	return nullptr;
}

void ZEM_Config_Init_Defaults(AT91_IRQ_Test_Processor_t &program)
{
	// The exchange sets the flag and returns its old value, so the first call prepares the records
	// and later calls leave them as they are.
	if (ZEM_Config_Initialised.exchange(true))
		return;
	ZEM_Records_Prepare(Channel_Count(program));
}

bool SPI_Daemon_Main(AT91_IRQ_Test_Processor_t &program)
{
	std::FILE *out = program.Log_Out;
	// A stop request left from an earlier run would end the new thread's loop before its first
	// frame.
	Daemon_Stop_Clear();
	std::fprintf(out, "Brisa ZEM: program is running as SPI daemon: start - Ok\n");
	std::fflush(out);
	ZEM_Config_Init_Defaults(program);
	program.DATA_MMAP_Init(__LINE__);
	const bool server = Run_Threaded_TDM_Socket_Server(program);
	// Once the thread exists, the join below holds this function for the life of the daemon. If it
	// could not be created, the shutdown steps follow at once.
	const bool created = Run_Threaded_TDM(program);
	if (created)
		TDM_Thread_Join();
	// The thread ends only on the stop request; the ack-only server then ends with the exit code.
	if (server) {
		// The exit code goes through the server's own socket, since its loop waits for connections
		// there; joining without it would wait on a loop with no reason to end.
		ZEM_Client_Cmd(Daemon_Setup_Get().TDM_Socket_Path, ZEM_SOCKET_CMD_ENUM_zem_exit);
		TDM_Socket_Server_Thread_Join();
	}
	program.WDT0_Mem = nullptr;
	program.WDT1_Mem = nullptr;
	if (program.MMAP_Handle >= 0) {
		::close(program.MMAP_Handle);
		// The mark keeps a later cleanup from closing the same number again, which by then may
		// belong to another open file.
		program.MMAP_Handle = -1;
	}
	std::fprintf(out, "Brisa ZEM: program is running as SPI daemon: stop - Ok\n");
	std::fflush(out);
	// Reports the frame thread alone: a server that failed to start does not make the result
	// false.
	return created;
}

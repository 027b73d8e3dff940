/*
 * Sends commands to local programs over AF_UNIX stream sockets and reads their replies. Most
 * public calls pass a code to a small helper, which goes through a request function to one
 * exchange: connect, send, collect the reply, close. Settings and time take a two-phase path
 * instead, where the payload follows only after a first ack on the same connection. The setup is
 * shared by all threads behind a mutex and copied for use; the time-out flag, the time limit and
 * the state of the configuration turn belong to each thread.
 */
#include "common/zem_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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
#include <mutex>
#include <thread>
#include <vector>

#include "common/config_compare.h"
#include "common/socket_cmd.h"
#include "common/unix_address.h"
#include "common/version_record.h"

// ZEM_Client_Version_Info_Get fills a plain void buffer by this size and sets one byte at this
// offset, so both must follow the record's real layout.
static_assert(ZEM_Client_Version_Info_Size == sizeof(ZEM_Version_Info_t));
static_assert(ZEM_Client_Version_Info_Valid_Offset == offsetof(ZEM_Version_Info_t, Valid));

namespace {

// Counts the first receives of an exchange that end in a close or an error. Three tries have two
// pauses between them, so 2 seconds with the default pause.
constexpr int Receive_Tries = 3;

// Guards Setup; it is held only while the setup is copied or swapped, never during an exchange.
std::mutex Setup_Mutex;
ZEM_Client_Setup_t Setup;
// Rewritten each time connect() returns and set again when a receive passes its deadline, so it
// speaks of this thread's latest exchange to get that far.
thread_local bool Timed_Out_Last = false;
// The maximum stands for no limit of the thread's own, as the minimum in Limit_Of then gives the
// setup's time-out.
thread_local std::chrono::milliseconds Thread_Limit = std::chrono::milliseconds::max();

std::chrono::milliseconds Limit_Of(const ZEM_Client_Setup_t &setup)
{
	return std::min(setup.Receive_Timeout, Thread_Limit);
}

// Owns one descriptor for one exchange. Copying is deleted because two destructors would close the
// same number, which might by then belong to another file. When socket() fails, Fd stays negative
// and Connect refuses.
class Socket_t {
public:
	Socket_t() : Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
	~Socket_t()
	{
		if (Fd >= 0)
			::close(Fd);
	}
	Socket_t(const Socket_t &) = delete;
	Socket_t &operator=(const Socket_t &) = delete;

	// A server whose queue is full (one held by a silent client) makes connect wait: the send
	// time-out of an AF_UNIX socket bounds that wait, and the request's send with it.
	bool Connect(const std::string &path, std::chrono::milliseconds limit) const
	{
		sockaddr_un address;
		socklen_t length = 0;
		if (Fd < 0 || !Unix_Address_Make(path, address, length))
			return false;
		// Split into whole seconds and microseconds: 2500 ms gives 2 s and 500000 us.
		const timeval timeout{static_cast<time_t>(limit.count() / 1000),
				      static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
		if (::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0)
			return false;
		int rc;
		do
			rc = ::connect(Fd, reinterpret_cast<const sockaddr *>(&address), length);
		while (rc != 0 && errno == EINTR);
		// An expired send time-out shows as EAGAIN here. A success or another failure, such as a
		// refused connection, clears the flag left by an earlier call.
		Timed_Out_Last = rc != 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
		return rc == 0;
	}

	// The whole request in one send.
	bool Send(const void *data, std::size_t length) const
	{
		// MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error; without it SIGPIPE would
		// end the process by default.
		ssize_t n;
		do
			n = ::send(Fd, data, length, MSG_NOSIGNAL);
		while (n < 0 && errno == EINTR);
		// A partial send is a failure and is not continued.
		return n == static_cast<ssize_t>(length);
	}

	// Receives end at this time: a peer that neither answers nor closes cannot hold the caller.
	void Deadline_Set(std::chrono::milliseconds timeout)
	{
		// The steady clock is used so that setting the system time during a wait neither shortens
		// nor stretches it.
		Deadline = std::chrono::steady_clock::now() + timeout;
	}

	// One receive; 0 at the end of the connection, -1 on an error, Timed_Out past the deadline.
	static constexpr ssize_t Timed_Out = -2;
	// Each round works out the remaining time anew, so signals that interrupt poll or recv cannot
	// extend the wait beyond the deadline.
	ssize_t Receive(void *data, std::size_t length) const
	{
		for (;;) {
			// The cast drops fractions, so less than one millisecond left already counts as
			// expired.
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
				Deadline - std::chrono::steady_clock::now());
			if (left.count() <= 0) {
				Timed_Out_Last = true;
				return Timed_Out;
			}
			pollfd p{Fd, POLLIN, 0};
			// The cap keeps the value within int. It is about 12 days in milliseconds; a longer
			// wait would just take another round.
			const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
			if (ready < 0 && errno == EINTR)
				continue;
			if (ready < 0)
				return -1;
			if (ready == 0)
				continue; // the deadline check above ends it
			const ssize_t n = ::recv(Fd, data, length, 0);
			if (n < 0 && errno == EINTR)
				continue;
			return n;
		}
	}

	// Collects up to length bytes until they are all there or the peer stops sending.
	std::size_t Receive_Up_To(uint8_t *data, std::size_t length) const
	{
		// A stream may deliver one reply in several pieces, so the bytes are added up here.
		std::size_t got = 0;
		while (got < length) {
			const ssize_t n = Receive(data + got, length - got);
			// Close, error and deadline all end the collecting alike; the caller judges by the
			// number of bytes.
			if (n <= 0)
				break;
			got += static_cast<std::size_t>(n);
		}
		return got;
	}

private:
	int Fd;
	// Only a fallback: both users of the class call Deadline_Set after their first send.
	std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::now() +
							 std::chrono::hours(24);
};

// A wait function in the setup replaces the one-second sleep.
void Retry_Pause(const ZEM_Client_Setup_t &setup)
{
	if (setup.Retry_Wait)
		setup.Retry_Wait();
	else
		std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Copied rather than cast, since the byte buffer need not be aligned for an int32_t. The value is
// in host byte order, as both ends run on the same machine.
int32_t First_Int(const uint8_t *bytes)
{
	int32_t value;
	std::memcpy(&value, bytes, sizeof(value));
	return value;
}

// Takes a short reply too: only the bytes that arrived are written and the rest of destination
// stays. For data of variable length, not for records.
bool Daemon_Read(int32_t code, void *destination, std::size_t expected)
{
	return ZEM_Client_Request(destination, expected, &code, sizeof(code),
				  ZEM_Client_Setup_Get().Daemon_Path, false);
}

// A record is taken whole or not at all: a nack is 4 bytes, and copied over the front of a
// record it would read as data (a configuration's Device_IP of 2.0.0.0).
bool Daemon_Read_Record(int32_t code, void *destination, std::size_t size)
{
	return ZEM_Client_Record_Request(destination, size, &code, sizeof(code),
					 ZEM_Client_Setup_Get().Daemon_Path);
}

// Reads into a local value, so a failed read leaves *output alone. With a null output the request
// is still sent and the result tells whether a full value came.
bool Daemon_Read_Int(int32_t code, int32_t *output)
{
	int32_t value = output ? *output : 0;
	if (!Daemon_Read_Record(code, &value, sizeof(value)))
		return false;
	if (output)
		*output = value;
	return true;
}

bool Daemon_Cmd(int32_t code)
{
	return ZEM_Client_Cmd(ZEM_Client_Setup_Get().Daemon_Path, code);
}

bool Daemon_Cmd_Int(int32_t code, int32_t value)
{
	return ZEM_Client_Cmd_Int(ZEM_Client_Setup_Get().Daemon_Path, code, value);
}

// The reply buffer starts with the caller's bytes, so a short reply keeps the tail: of 40 bytes
// asked for with 10 received, bytes 10 to 39 come back unchanged. A length of 0 always fails,
// because no reply byte can be collected.
bool SFP_Data_Get(int32_t code, int32_t port, void *output, std::size_t length)
{
	const int32_t request[2] = {code, port};
	std::vector<uint8_t> reply(length);
	if (output)
		std::memcpy(reply.data(), output, length);
	if (!ZEM_Client_Request(reply.data(), length, request, sizeof(request),
				ZEM_Client_Setup_Get().Daemon_Path, false))
		return false;
	if (output)
		std::memcpy(output, reply.data(), length);
	return true;
}

} // namespace

bool ZEM_Client_Timed_Out()
{
	return Timed_Out_Last;
}

// Taking the minimum means that nested limits can only tighten: 20 s inside 5 s stays 5 s.
ZEM_Client_Thread_Limit_t::ZEM_Client_Thread_Limit_t(std::chrono::milliseconds limit) : Previous(Thread_Limit)
{
	Thread_Limit = std::min(Thread_Limit, limit);
}

// Puts back the limit found at construction, so these objects must end in reverse order and on the
// thread that made them.
ZEM_Client_Thread_Limit_t::~ZEM_Client_Thread_Limit_t()
{
	Thread_Limit = Previous;
}

// Returns a copy, so a later change of the setup does not reach an exchange already under way.
ZEM_Client_Setup_t ZEM_Client_Setup_Get()
{
	std::lock_guard lock(Setup_Mutex);
	return Setup;
}

// After the swap the parameter holds the former setup; returning it lets the caller restore it
// later.
ZEM_Client_Setup_t ZEM_Client_Setup_Set(ZEM_Client_Setup_t setup)
{
	std::lock_guard lock(Setup_Mutex);
	std::swap(Setup, setup);
	return setup;
}

namespace {

// One exchange; the reply bytes collected (at most reply's size), 0 when none arrived.
std::size_t Exchange(std::vector<uint8_t> &reply, const void *request, std::size_t request_length,
		     const std::string &path)
{
	// One copy serves the whole exchange, so the limits and the retry pause come from the same
	// setup.
	const ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
	Socket_t socket;
	if (!socket.Connect(path, Limit_Of(setup)) || !socket.Send(request, request_length))
		return 0;
	// Set after the send, so time spent on connecting does not shorten the wait for the reply.
	socket.Deadline_Set(Limit_Of(setup));
	std::size_t got = 0;
	// An empty buffer skips the loop and gives 0. Only the wait for the first bytes is retried;
	// once some have come, the rest is collected without pauses.
	for (int tries = 1; !reply.empty(); tries++) {
		const ssize_t n = socket.Receive(reply.data(), reply.size());
		if (n > 0) {
			got = static_cast<std::size_t>(n);
			got += socket.Receive_Up_To(reply.data() + got, reply.size() - got);
			break;
		}
		// Past the deadline another receive would return at once, so there is no retry. A close or
		// an error is tried again after a pause.
		if (n == Socket_t::Timed_Out || tries >= Receive_Tries)
			break;
		Retry_Pause(setup);
	}
	return got;
}

} // namespace

// Without exact, one byte is enough for success, and destination gets only what arrived. With
// exact, the spare byte makes the exchange read on until the peer closes or the deadline passes,
// even when all expected bytes are there: for 4 expected bytes, 5 received are refused.
bool ZEM_Client_Request(void *destination, std::size_t expected, const void *request,
			std::size_t request_length, const std::string &path, bool exact)
{
	// One byte more than expected in exact mode, so that a longer reply shows.
	std::vector<uint8_t> reply(expected + (exact ? 1 : 0));
	const std::size_t got = Exchange(reply, request, request_length, path);
	if (got == 0)
		return false;
	if (exact && got != expected)
		return false;
	if (destination)
		std::memcpy(destination, reply.data(), got < expected ? got : expected);
	return true;
}

// Unlike the exact mode above, the buffer has no spare byte: the call returns as soon as size
// bytes are there, without waiting for a close, and a longer reply passes with its first size
// bytes. A shorter one fails and leaves destination untouched.
bool ZEM_Client_Record_Request(void *destination, std::size_t size, const void *request,
			       std::size_t request_length, const std::string &path)
{
	std::vector<uint8_t> reply(size);
	// Size 0 is refused first, because an exchange without a reply also gives 0 and would
	// otherwise look complete.
	if (size == 0 || Exchange(reply, request, request_length, path) != size)
		return false;
	if (destination)
		std::memcpy(destination, reply.data(), size);
	return true;
}

// True only for an ack; a refusal and a missing answer both give false. Callers that must tell
// them apart use the functions that return ZEM_Client_Save_Answer_t.
bool ZEM_Client_Cmd(const std::string &path, int32_t code)
{
	uint8_t reply[4] = {};
	return ZEM_Client_Request(reply, sizeof(reply), &code, sizeof(code), path, false) &&
	       First_Int(reply) == ZEM_SOCKET_CMD_ENUM_zem_ack;
}

bool ZEM_Client_Cmd_Int(const std::string &path, int32_t code, int32_t value)
{
	// Code and value leave in one send of 8 bytes.
	const int32_t request[2] = {code, value};
	uint8_t reply[4] = {};
	return ZEM_Client_Request(reply, sizeof(reply), request, sizeof(request), path, false) &&
	       First_Int(reply) == ZEM_SOCKET_CMD_ENUM_zem_ack;
}

// Sends the code, waits for an ack, sends the payload and waits for a second ack, all on one
// connection. A refusal of the code ends the call before any payload is sent. Unlike Exchange, it
// does not retry a receive.
bool ZEM_Client_Two_Phase_Send(const std::string &path, int32_t code, const void *payload,
			       std::size_t length)
{
	const std::chrono::milliseconds limit = Limit_Of(ZEM_Client_Setup_Get());
	Socket_t socket;
	if (!socket.Connect(path, limit) || !socket.Send(&code, sizeof(code)))
		return false;
	// This one deadline covers both acks; it is not renewed for the second.
	socket.Deadline_Set(limit);
	uint8_t reply[4] = {};
	if (socket.Receive_Up_To(reply, sizeof(reply)) == 0 ||
	    First_Int(reply) != ZEM_SOCKET_CMD_ENUM_zem_ack)
		return false;
	if (!socket.Send(payload, length))
		return false;
	// Cleared so that the bytes of the first ack cannot complete a short second reply.
	std::memset(reply, 0, sizeof(reply));
	return socket.Receive_Up_To(reply, sizeof(reply)) > 0 &&
	       First_Int(reply) == ZEM_SOCKET_CMD_ENUM_zem_ack;
}

// The record goes out as its bytes in memory, so both programs must be built with the same layout.
bool ZEM_Client_Settings_From_Socket(const ZEM_Config_Record_t &record)
{
	return ZEM_Client_Two_Phase_Send(ZEM_Client_Setup_Get().Daemon_Path,
					 ZEM_SOCKET_CMD_ENUM_zem_settings_from_socket, &record,
					 sizeof(record));
}

// Derived from the daemon's socket path, so programs that use the same path meet at the same lock
// file.
std::string ZEM_Client_Config_Turn_Path(const std::string &daemon_path)
{
	return daemon_path + ".lock";
}

namespace {

// flock belongs to the open file: a second open by a thread already in its turn would wait on
// itself for the whole 10 s.
thread_local int Turn_Depth = 0;
// The outcome of the thread's outermost turn, which turns nested in it take over.
thread_local bool Turn_Taken = false;

// The locked descriptor; -1 when the file could not be opened or the wait ran out.
int Turn_Lock(const std::string &daemon_path)
{
	const std::string path = ZEM_Client_Config_Turn_Path(daemon_path);
	// A door without write access to the folder locks the file another made.
	int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
	// Reading access is enough, since flock does not ask for write permission.
	if (fd < 0)
		fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return -1;
	// 1000 tries with 10 ms between them make about 10 seconds.
	for (int tries = 0; tries < 1000; tries++) {
		// Tried without blocking, because a blocking flock has no time-out.
		if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
			return fd;
		// Other errors would not go away by waiting.
		if (errno != EWOULDBLOCK && errno != EINTR)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	::close(fd);
	return -1;
}

} // namespace

// Only the outermost object on a thread takes the lock. An inner one does not look at its
// daemon_path and reports the outer result, so after a failed outer turn the inner ones are not
// taken either. Callers must look at Taken, as construction itself does not fail.
ZEM_Client_Config_Turn_t::ZEM_Client_Config_Turn_t(const std::string &daemon_path)
{
	if (Turn_Depth++ == 0) {
		Fd = Turn_Lock(daemon_path);
		Turn_Taken = Fd >= 0;
	}
	Taken = Turn_Taken;
}

ZEM_Client_Config_Turn_t::~ZEM_Client_Config_Turn_t()
{
	// Closing the descriptor releases the flock. The file stays in place: if it were removed, two
	// programs could hold locks on different files of the same name.
	if (Fd >= 0)
		::close(Fd);
	// The depth belongs to the thread, so a turn must end on the thread that began it.
	Turn_Depth--;
}

bool ZEM_Client_Time_From_Socket(const char (&text)[ZEM_Client_Time_Text_Size])
{
	// The whole fixed array is sent, whatever the length of the text in it.
	return ZEM_Client_Two_Phase_Send(ZEM_Client_Setup_Get().Daemon_Path,
					 ZEM_SOCKET_CMD_ENUM_zem_time_from_socket, text,
					 sizeof(text));
}

bool ZEM_Client_Settings_Default() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_settings_default); }
bool ZEM_Client_Settings_Apply_Cmd() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_settings_apply); }
bool ZEM_Client_Settings_Save() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_settings_save); }
namespace {

// Keeps apart what Daemon_Cmd merges: no reply at all, an ack, and any other reply, which counts
// as a refusal.
ZEM_Client_Save_Answer_t Daemon_Answer(int32_t code)
{
	int32_t reply = 0;
	if (!ZEM_Client_Request(&reply, sizeof(reply), &code, sizeof(code), ZEM_Client_Setup_Get().Daemon_Path,
				false))
		return ZEM_Client_Save_No_Answer;
	return reply == ZEM_SOCKET_CMD_ENUM_zem_ack ? ZEM_Client_Save_Done : ZEM_Client_Save_Refused;
}

} // namespace

ZEM_Client_Save_Answer_t ZEM_Client_Settings_Save_Answer()
{
	return Daemon_Answer(ZEM_SOCKET_CMD_ENUM_zem_settings_save);
}
namespace {

// The reply is a code, followed on a refusal by a text with the reason. The reason is emptied
// first, so that no text from an earlier call remains after a success or a missing answer.
ZEM_Client_Save_Answer_t Apply_Answer(const std::string &path, int32_t code, std::string *reason)
{
	// Zeroed, so a refusal that brings only the code yields an empty reason. As an ack is shorter
	// than this buffer, the exchange reads on until the peer closes or the deadline passes.
	uint8_t reply[sizeof(int32_t) + ZEM_Apply_Refusal_Max] = {};
	if (reason)
		reason->clear();
	if (!ZEM_Client_Request(reply, sizeof(reply), &code, sizeof(code), path, false))
		return ZEM_Client_Save_No_Answer;
	if (First_Int(reply) == ZEM_SOCKET_CMD_ENUM_zem_ack)
		return ZEM_Client_Save_Done;
	if (reason) {
		const char *text = reinterpret_cast<const char *>(reply + sizeof(int32_t));
		// The bound ends the text even when the received bytes hold no terminating zero.
		reason->assign(text, ::strnlen(text, ZEM_Apply_Refusal_Max - 1));
	}
	return ZEM_Client_Save_Refused;
}

} // namespace

ZEM_Client_Save_Answer_t ZEM_Client_Settings_Apply_Answer(std::string *reason)
{
	return Apply_Answer(ZEM_Client_Setup_Get().Daemon_Path, ZEM_SOCKET_CMD_ENUM_zem_settings_apply, reason);
}

// Gives callers something to print when a refusal came without a text.
std::string ZEM_Client_Refusal_Text(const std::string &reason)
{
	return reason.empty() ? "refused by the main program" : reason;
}

// On false with an empty reason the cause may be a missing answer or a refusal without a text;
// Apply_Answer tells which.
bool ZEM_Client_Apply_Cmd(const std::string &path, int32_t code, std::string *reason)
{
	return Apply_Answer(path, code, reason) == ZEM_Client_Save_Done;
}
bool ZEM_Client_Settings_Apply_And_Save()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_settings_apply_and_save);
}
bool ZEM_Client_Settings_Reload() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_settings_reload); }
bool ZEM_Client_Start() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_start); }
bool ZEM_Client_Stop() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_stop); }
bool ZEM_Client_Log_On_Off() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_log_on_off); }
bool ZEM_Client_Loopback_Unset() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_loopback_unset); }
bool ZEM_Client_Loopback_ISR_Raw() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_loopback_isr_raw); }
bool ZEM_Client_Loopback_ISR_E1() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_loopback_isr_e1); }
bool ZEM_Client_Loopback_IOCTL_E1()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_loopback_ioctl_e1);
}
bool ZEM_Client_Loopback_Application_E1()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_loopback_application_e1);
}
bool ZEM_Client_Event_Set_Debug() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_event_set_debug); }
bool ZEM_Client_Event_Clear_Debug()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_event_clear_debug);
}
bool ZEM_Client_Statistic_Clear_Full()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_statistic_clear_full);
}
bool ZEM_Client_Packets_Statistic_Clear()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_packets_statistic_clear);
}
bool ZEM_Client_Packets_Statistic_Clear_Channel(int32_t channel)
{
	return Daemon_Cmd_Int(ZEM_SOCKET_CMD_ENUM_zem_packets_statistic_clear_channel, channel);
}
bool ZEM_Client_Errors_Clear_All() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_errors_clear_all); }
bool ZEM_Client_Errors_Clear_Channel(int32_t channel)
{
	return Daemon_Cmd_Int(ZEM_SOCKET_CMD_ENUM_zem_errors_clear_channel, channel);
}
bool ZEM_Client_SNMP_Start() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_snmp_start); }
bool ZEM_Client_SNMP_Stop() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_snmp_stop); }
bool ZEM_Client_SNMP_Restart() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_snmp_restart); }
bool ZEM_Client_Drv_Packet_Statistics_Clear_Channel(int32_t channel)
{
	return Daemon_Cmd_Int(ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics_clear_channel, channel);
}
bool ZEM_Client_Switch_Config_Set() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_switch_config_set); }
bool ZEM_Client_Switch_Config_Save()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_switch_config_save);
}
bool ZEM_Client_Switch_Config_Get() { return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_switch_config_get); }
bool ZEM_Client_Switch_Config_Remove_Tmp_File()
{
	return Daemon_Cmd(ZEM_SOCKET_CMD_ENUM_zem_switch_config_remove_tmp_file);
}
bool ZEM_Client_DSCP_Set(int32_t value) { return Daemon_Cmd_Int(ZEM_SOCKET_CMD_ENUM_zem_dscp_set, value); }
bool ZEM_Client_Web_Server_Enable_Set(int32_t enable)
{
	return Daemon_Cmd_Int(ZEM_SOCKET_CMD_ENUM_zem_web_server_enable_set, enable);
}
bool ZEM_Client_Reload_Time_Set(int32_t seconds)
{
	return Daemon_Cmd_Int(ZEM_SOCKET_CMD_ENUM_zem_reload_time_set, seconds);
}
bool ZEM_Client_Test_HWTX_Set(int32_t enable)
{
	return Daemon_Cmd_Int(ZEM_SOCKET_CMD_ENUM_zem_test_hwtx_set, enable);
}

// True means that a reply arrived; its content is not compared with an ack, unlike in
// ZEM_Client_Cmd_Int.
bool ZEM_Client_Packet_Test_Set(int32_t code, int32_t first, int32_t second)
{
	const int32_t request[3] = {code, first, second};
	uint8_t reply[4] = {};
	return ZEM_Client_Request(reply, sizeof(reply), request, sizeof(request),
				  ZEM_Client_Setup_Get().Daemon_Path, false);
}

// The record is filled whole or left as it was; this holds for the other record getters below too.
bool ZEM_Client_Settings_Get(ZEM_Config_Record_t *record)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_settings, record, sizeof(ZEM_Config_Record_t));
}

bool ZEM_Client_Settings_Saved_Get(ZEM_Config_Record_t *record)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_settings_saved, record,
			   sizeof(ZEM_Config_Record_t));
}

bool ZEM_Client_Status_Get(ZEM_State_Record_t *state)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_status, state, sizeof(ZEM_State_Record_t));
}

bool ZEM_Client_Events_Get(ZEM_State_Record_t *state)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_events_get, state, sizeof(ZEM_State_Record_t));
}

bool ZEM_Client_Statistic_Get(ZEM_Statistic_Struct_t *statistic)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_statistic, statistic,
			   sizeof(ZEM_Statistic_Struct_t));
}

bool ZEM_Client_Packets_Statistic_Get(ZEM_Packets_Statistic_Struct_t *statistic)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_packets_statistic, statistic,
			   sizeof(ZEM_Packets_Statistic_Struct_t));
}

// Read without the whole-record rule, because a version text may be shorter than the caller's
// buffer; bytes beyond the reply keep their old content.
bool ZEM_Client_App_Version_Get(char *text, std::size_t length)
{
	return Daemon_Read(ZEM_SOCKET_CMD_ENUM_zem_app_version_get, text, length);
}

// The count is tested before the cast, as a negative one would become a huge size. The daemon must
// send at least count elements, otherwise nothing is stored.
bool ZEM_Client_E1_Channels_Get(KELTO_E1_Channel_t *channels, int count)
{
	return count > 0 && Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_e1_channels_get, channels,
					static_cast<std::size_t>(count) * sizeof(KELTO_E1_Channel_t));
}

bool ZEM_Client_Drv_Packet_Statistics_Get(Drv_Packet_Statistics_t *statistics, int count)
{
	return count > 0 && Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics, statistics,
					static_cast<std::size_t>(count) *
						sizeof(Drv_Packet_Statistics_t));
}

bool ZEM_Client_Drv_Monitor_Counts_Get(ZEM_Monitor_Counts_t *counts, int count)
{
	return count > 0 && Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_drv_monitor_counts, counts,
					static_cast<std::size_t>(count) *
						sizeof(ZEM_Monitor_Counts_t));
}

// The buffer must hold ZEM_Client_Switch_State_Size bytes; a void pointer lets the compiler check
// nothing.
bool ZEM_Client_Switch_State_Get(void *state)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_switch_state_get, state,
			   ZEM_Client_Switch_State_Size);
}

bool ZEM_Client_CRC32_Get(void *table)
{
	return Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_crc32_get, table, ZEM_Client_CRC32_Table_Size);
}

bool ZEM_Client_Version_Info_Get(void *version)
{
	if (!Daemon_Read_Record(ZEM_SOCKET_CMD_ENUM_zem_version_info_get, version,
			 ZEM_Client_Version_Info_Size))
		return false;
	// The record came from the daemon: the reader marks it valid (the byte after the count).
	if (version)
		static_cast<uint8_t *>(version)[ZEM_Client_Version_Info_Valid_Offset] = 1;
	return true;
}

bool ZEM_Client_Loopback_Mode_Get(int32_t *mode)
{
	return Daemon_Read_Int(ZEM_SOCKET_CMD_ENUM_zem_loopback_mode_get, mode);
}

bool ZEM_Client_DSCP_Get(int32_t *dscp)
{
	return Daemon_Read_Int(ZEM_SOCKET_CMD_ENUM_zem_dscp_get, dscp);
}

bool ZEM_Client_Web_Server_Enable_Get(int32_t *enable)
{
	return Daemon_Read_Int(ZEM_SOCKET_CMD_ENUM_zem_web_server_enable_get, enable);
}

bool ZEM_Client_Reload_Time_Get(int32_t *seconds)
{
	return Daemon_Read_Int(ZEM_SOCKET_CMD_ENUM_zem_reload_time_get, seconds);
}

bool ZEM_Client_Test_HWTX_Get(int32_t *enable)
{
	return Daemon_Read_Int(ZEM_SOCKET_CMD_ENUM_zem_test_hwtx_get, enable);
}

bool ZEM_Client_SFP_Data_Info_Get(int32_t port, void *output, std::size_t length)
{
	return SFP_Data_Get(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, port, output, length);
}

bool ZEM_Client_SFP_Data_Diag_Get(int32_t port, void *output, std::size_t length)
{
	return SFP_Data_Get(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_diag_get, port, output, length);
}

bool ZEM_Client_Reboot()
{
	const ZEM_Client_Setup_t setup = ZEM_Client_Setup_Get();
	// The syslog program is told first, while it still runs. Its result is ignored, so a missing
	// syslog program cannot prevent the reboot.
	ZEM_Client_Cmd(setup.Syslog_Path, ZEM_SOCKET_CMD_ENUM_zem_syslog_system_reboot);
	return ZEM_Client_Cmd(setup.Daemon_Path, ZEM_SOCKET_CMD_ENUM_zem_reboot);
}

bool Syslog_Message_Send(const char *text)
{
	uint8_t request[sizeof(int32_t) + ZEM_Client_Syslog_Text_Max] = {};
	const int32_t code = ZEM_SOCKET_CMD_ENUM_zem_syslog_message;
	std::memcpy(request, &code, sizeof(code));
	// One byte is held back for the terminating zero, so a longer text is cut. A null text is sent
	// as an empty one.
	const std::size_t length = text ? ::strnlen(text, ZEM_Client_Syslog_Text_Max - 1) : 0;
	if (length)
		std::memcpy(request + sizeof(code), text, length);
	uint8_t reply[20] = {};
	// Only the used part is sent, with its zero: "abc" makes 4 + 3 + 1 = 8 bytes.
	return ZEM_Client_Request(reply, sizeof(reply), request, sizeof(code) + length + 1,
				  ZEM_Client_Setup_Get().Syslog_Path, false) &&
	       First_Int(reply) == ZEM_SOCKET_CMD_ENUM_zem_ack;
}

// Asks the daemon to apply its settings and then brings the caller's running copy up to date. The
// record itself is not sent here, so it must have reached the daemon before.
bool ZEM_Client_Settings_Apply(const ZEM_Config_Record_t &record, ZEM_Config_Record_t &applied,
			       int channels,
			       const std::function<bool(const ZEM_Config_Record_t &)> &time_zone_set)
{
	std::string reason;
	switch (ZEM_Client_Settings_Apply_Answer(&reason)) {
	case ZEM_Client_Save_Done:
		break;
	case ZEM_Client_Save_Refused:
		// The daemon runs the record it ran before: the running copy stays.
		std::printf("<Warning: Settings Apply - Failed (%s)>\n", ZEM_Client_Refusal_Text(reason).c_str());
		return false;
	case ZEM_Client_Save_No_Answer:
		std::printf("<Warning: Settings Apply - Failed (main program is not running?)>\n");
		// Without an answer the call goes on, so the running copy is updated even when the main
		// program is not there; only an explicit refusal stops it.
		break;
	}
	ZEM_Config_Changes_t changes;
	ZEM_Config_Compare(&changes, &record, &applied, channels);
	// Copied before the callback runs, so that time_zone_set already sees the new record in
	// applied.
	std::memcpy(&applied, &record, sizeof(ZEM_Config_Record_t));
	// The result is that of the callback alone: without one it is false, although applied has been
	// updated.
	return time_zone_set ? time_zone_set(applied) : false;
}

// Follows symbolic links and accepts any kind of file, directories included; a link to nothing, a
// failed stat or a null path gives false.
bool File_Exists(const char *path)
{
	struct stat status;
	return path && ::stat(path, &status) == 0;
}

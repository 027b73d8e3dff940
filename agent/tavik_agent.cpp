#include "agent/tavik_agent.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "agent/tavik_monitor.h"
#include "common/file_read.h"
#include "common/process_detach.h"
#include "common/request_server.h"
#include "common/socket_cmd.h"
#include "common/unix_address.h"
#include "common/zem_client.h"

namespace {

constexpr std::size_t Thread_Stack_Size = 1024 * 1024;
constexpr int32_t Code_Undefined_From = ZEM_SOCKET_CMD_ENUM_LAST;

bool Handled(int32_t code)
{
	switch (code) {
	case ZEM_SOCKET_CMD_ENUM_zem_ack:
	case ZEM_SOCKET_CMD_ENUM_zem_exit:
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_message:
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_system_started:
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_system_stopped:
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_system_reboot:
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_clear:
		return true;
	default:
		return false;
	}
}

void Clear_Messages(Tavik_Context_t &context)
{
	context.Output.Syslog_Files_Clear();
	for (const std::string &file : context.Setup.Clear_Files)
		for (const std::string &path : {file, file + ".0"})
			if (File_Exists(path.c_str()))
				std::remove(path.c_str());
}

// What a request asks for, live or at the replay; text is where a code-48 text begins.
void Carry_Out(Tavik_Context_t &context, int32_t code, const char *text)
{
	Syslog_Output_t &out = context.Output;
	switch (code) {
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_message:
		out.Syslog_Event_Send(Syslog_Severity_Info, "%s", text);
		break;
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_system_started:
		out.Syslog_Event_Send(Syslog_Severity_Info, "System Started");
		break;
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_system_stopped:
		out.Syslog_Event_Send(Syslog_Severity_Info, "System Stopped");
		break;
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_system_reboot:
		out.Syslog_Event_Send(Syslog_Severity_Info, "System Rebooted By User");
		break;
	case ZEM_SOCKET_CMD_ENUM_zem_syslog_clear:
		Clear_Messages(context);
		break;
	default:
		break;
	}
}

bool Reply_Ack(int connection)
{
	const int32_t ack = ZEM_SOCKET_CMD_ENUM_zem_ack;
	return ::send(connection, &ack, sizeof(ack), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(ack));
}

void Received_Print(const char *received, const char *verdict)
{
	std::printf("SYSLOG Agent: received message \"%s\" - %s\n", received, verdict);
}

// The listening socket of the agent, reachable by every local user; -1 when it cannot be had.
int Listen_Open(const std::string &path)
{
	sockaddr_un address;
	socklen_t length = 0;
	if (!Unix_Address_Make(path, address, length))
		return -1;
	if (File_Exists(path.c_str()))
		::unlink(path.c_str());
	const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 ||
	    ::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 5) != 0) {
		::close(fd);
		return -1;
	}
	return fd;
}

// A queued request in the queue's file: its length (int32) and its bytes, in one write so that
// a kill leaves at most a cut last one, which was never acked.
bool Queue_File_Append(const std::string &path, const char *request, std::size_t length)
{
	if (path.empty())
		return false;
	std::string record(sizeof(int32_t), '\0');
	const auto size = static_cast<int32_t>(length);
	std::memcpy(record.data(), &size, sizeof(size));
	record.append(request, length);
	const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return false;
	const bool ok = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
	::close(fd);
	return ok;
}

// The requests a killed agent queued and acked, ahead of any of this one's.
void Queue_File_Take_Back(Tavik_Context_t &context)
{
	File_Buffer_t file;
	if (!File_Read_Whole(context.Startup_Queue_File.c_str(), "rb", file))
		return;
	const std::size_t end = file.Length - 1; // without the reader's terminator
	std::vector<std::unique_ptr<Tavik_Queued_Request_t>> taken;
	std::size_t at = 0;
	int32_t length = 0;
	while (end - at >= sizeof(length)) {
		std::memcpy(&length, file.Data.get() + at, sizeof(length));
		const char *bytes = file.Data.get() + at + sizeof(length);
		if (length < static_cast<int32_t>(sizeof(int32_t)) ||
		    length >= static_cast<int32_t>(Tavik_Rx_Buffer_Size) ||
		    end - at - sizeof(length) < static_cast<std::size_t>(length))
			break;
		auto request = std::make_unique<Tavik_Queued_Request_t>();
		request->Data.assign(bytes, bytes + length);
		request->Data.push_back('\0');
		request->Length = length;
		std::memcpy(&request->Code, bytes, sizeof(request->Code));
		taken.push_back(std::move(request));
		at += sizeof(length) + static_cast<std::size_t>(length);
	}
	// A cut last record was never acked; cut off, it does not hide the ones appended after it.
	if (at != end && ::truncate(context.Startup_Queue_File.c_str(), static_cast<off_t>(at)) != 0)
		::unlink(context.Startup_Queue_File.c_str());
	std::lock_guard lock(context.Queue_Lock);
	context.Startup_Queue.insert(context.Startup_Queue.begin(), std::make_move_iterator(taken.begin()),
				     std::make_move_iterator(taken.end()));
}

// One whole request; true when it was code 3.
bool Serve_Request(Tavik_Context_t &context, int connection, const std::string &received)
{
	char *buffer = context.Rx_Buffer.data();
	const std::size_t got = std::min(received.size(), Tavik_Rx_Buffer_Size - 1);
	std::memcpy(buffer, received.data(), got);
	buffer[got] = '\0';
	int32_t code = 0;
	// A request shorter than its code has no code.
	if (got >= sizeof(code))
		std::memcpy(&code, buffer, sizeof(code));
	if (code == ZEM_SOCKET_CMD_ENUM_NO || code >= Code_Undefined_From) {
		Received_Print(buffer, "undefined");
		return false;
	}

	bool queued = false;
	{
		std::lock_guard lock(context.Queue_Lock);
		// Acked in the period means kept: a request the queue's file cannot take is carried
		// out now instead.
		if (context.Startup_Delay != 0 &&
		    (!Handled(code) || code == ZEM_SOCKET_CMD_ENUM_zem_ack || code == ZEM_SOCKET_CMD_ENUM_zem_exit ||
		     Queue_File_Append(context.Startup_Queue_File, buffer, got))) {
			auto request = std::make_unique<Tavik_Queued_Request_t>();
			request->Data.assign(buffer, buffer + got + 1);
			request->Length = static_cast<int>(got);
			request->Code = code;
			context.Startup_Queue.push_back(std::move(request));
			queued = true;
		}
	}
	// A message is written before its ack, so that an agent killed once the client has its ack
	// has lost nothing; the clear, with its pauses, comes after the ack.
	const bool clear = code == ZEM_SOCKET_CMD_ENUM_zem_syslog_clear;
	const bool now = Handled(code) && (!queued || clear);
	if (now && !clear)
		Carry_Out(context, code, buffer + 4);
	if (!Handled(code) || !Reply_Ack(connection))
		Received_Print(buffer, "Failed");
	else if (now && clear)
		Carry_Out(context, code, buffer + 4);

	if (code != ZEM_SOCKET_CMD_ENUM_zem_exit)
		return false;
	context.Output.Syslog_Event_Send(Syslog_Severity_Info, "SysLog Stopped");
	context.Pause();
	return true;
}

// A request is whole with its code, and a text request with the receive that brings its text:
// the text ends where that receive ended, its zero or not, as a client that sent no zero is
// not kept waiting for one. One still short when the client stops or its time is up is taken
// as far as it came.
Request_Step_t Request_Step(Tavik_Context_t &context, Request_Connection_t &connection, bool ended)
{
	const std::string &received = connection.Received;
	int32_t code = 0;
	if (received.size() >= sizeof(code))
		std::memcpy(&code, received.data(), sizeof(code));
	if (!ended && (received.size() < sizeof(code) ||
		       (code == ZEM_SOCKET_CMD_ENUM_zem_syslog_message && received.size() == sizeof(code))))
		return Request_Step_t::WAIT;
	if (received.empty())
		return Request_Step_t::CLOSE;
	const bool exit = Serve_Request(context, connection.Fd, received);
	std::fflush(stdout);
	return exit ? Request_Step_t::EXIT : Request_Step_t::CLOSE;
}

void *Server_Body(void *argument)
{
	auto &context = *static_cast<Tavik_Context_t *>(argument);
	context.Server_Ok = Unix_Socket_Server_Thread(context);
	return nullptr;
}

void *Monitor_Body(void *argument)
{
	Tavik_Monitor_Thread(*static_cast<Tavik_Context_t *>(argument));
	return nullptr;
}

bool Thread_Start(pthread_t &thread, void *(*body)(void *), void *argument)
{
	pthread_attr_t attributes;
	if (::pthread_attr_init(&attributes) != 0)
		return false;
	const bool ok = ::pthread_attr_setstacksize(&attributes, Thread_Stack_Size) == 0 &&
			::pthread_create(&thread, &attributes, body, argument) == 0;
	::pthread_attr_destroy(&attributes);
	return ok;
}

} // namespace

Tavik_Context_t::Tavik_Context_t(Syslog_Output_t &output, Tavik_Setup_t setup, int channels)
	: Startup_Delay(setup.Startup_Seconds > 0 ? setup.Startup_Seconds : 1),
	  Channels(channels >= 0 && channels <= ZEM_CHANNELS_MAX ? channels : ZEM_CHANNELS_MAX),
	  Output(output), Setup(std::move(setup))
{
}

bool Tavik_Context_t::Pause(int count)
{
	std::unique_lock lock(Stop_Lock);
	return !Stop_Signal.wait_for(lock, Setup.Second * count, [this] { return Stop_Flag; });
}

void Tavik_Context_t::Stop()
{
	{
		std::lock_guard lock(Stop_Lock);
		Stop_Flag = true;
	}
	Stop_Signal.notify_all();
}

bool Unix_Socket_Server_Thread(Tavik_Context_t &context)
{
	const std::string path = ZEM_Client_Setup_Get().Syslog_Path;
	context.Listen_Fd = Listen_Open(path);
	if (context.Listen_Fd < 0) {
		std::printf("SYSLOG Agent: socket %s: %s - Failed\n", path.c_str(), std::strerror(errno));
		std::fflush(stdout);
		return false;
	}
	if (context.Rx_Buffer.size() < Tavik_Rx_Buffer_Size)
		context.Rx_Buffer.assign(Tavik_Rx_Buffer_Size, '\0');
	{
		std::lock_guard lock(context.Queue_Lock);
		context.Startup_Queue_File = path + ".queue";
	}
	Queue_File_Take_Back(context);
	// Every connection is read at once: a client that sends nothing, or only part of its
	// request, is dropped at its deadline and never holds the messages of another program.
	const Request_Limits_t limits{.Deadline = std::chrono::milliseconds(context.Setup.Receive_Timeout_Ms)};
	const int error = Request_Server_Run(
		context.Listen_Fd, limits, context.Rx_Buffer,
		[&context](Request_Connection_t &connection, bool ended) { return Request_Step(context, connection, ended); },
		[&context] { context.Pause(); });
	if (error != 0)
		std::printf("SYSLOG Agent: socket %s: %s - Failed\n", path.c_str(), std::strerror(error));
	::close(context.Listen_Fd);
	context.Listen_Fd = -1;
	std::fflush(stdout);
	return error == 0;
}

void Tavik_Startup_End(Tavik_Context_t &context)
{
	std::lock_guard lock(context.Queue_Lock);
	context.Startup_Delay = 0;
}

void Tavik_Startup_Queue_Replay(Tavik_Context_t &context)
{
	std::vector<std::unique_ptr<Tavik_Queued_Request_t>> queue;
	std::string file;
	{
		std::lock_guard lock(context.Queue_Lock);
		if (context.Startup_Delay != 0)
			return;
		queue.swap(context.Startup_Queue);
		file = context.Startup_Queue_File;
	}
	// Codes 1 and 3 were done at arrival, any other code has nothing to do.
	for (const auto &request : queue) {
		Carry_Out(context, request->Code, request->Data.data() + request->Text_Offset);
		context.Pause();
	}
	// Only once all is written: a kill in the replay writes some twice, and loses none.
	if (!queue.empty() && !file.empty())
		::unlink(file.c_str());
}

bool Tavik_Daemon_Run(int channels) { return Tavik_Daemon_Run(channels, Tavik_Setup_t{}); }

bool Tavik_Daemon_Run(int channels, const Tavik_Setup_t &setup)
{
	std::printf("SYSLOG Agent: program is running as daemon: start - Ok\n");
	std::fflush(stdout);
	ZEM_Client_Setup_t client = ZEM_Client_Setup_Get();
	client.Receive_Timeout = std::chrono::milliseconds(setup.Receive_Timeout_Ms);
	ZEM_Client_Setup_Set(client);

	Syslog_Output_t output(setup.Output);
	auto context = std::make_unique<Tavik_Context_t>(output, setup, channels);
	const bool monitor = Thread_Start(context->Monitor_Thread, Monitor_Body, context.get());
	bool ok = Thread_Start(context->Server_Thread, Server_Body, context.get());
	if (ok)
		ok = ::pthread_join(context->Server_Thread, nullptr) == 0 && context->Server_Ok;
	// The monitor works on the context: it ends before the context goes.
	context->Stop();
	if (monitor)
		::pthread_join(context->Monitor_Thread, nullptr);
	return ok;
}

bool Tavik_Command_Send(int32_t code)
{
	uint8_t reply[100] = {};
	if (!ZEM_Client_Request(reply, sizeof(reply), &code, sizeof(code),
				ZEM_Client_Setup_Get().Syslog_Path, false))
		return false;
	int32_t first;
	std::memcpy(&first, reply, sizeof(first));
	return first == ZEM_SOCKET_CMD_ENUM_zem_ack;
}

bool Tavik_Daemonize()
{
	Process_Detach("SYSLOG Agent");
	::close(STDIN_FILENO);
	return true;
}

#pragma once
// One input of each fuzz harness of the daemon's parsers. The harnesses (daemon/fuzz/) call
// these; the folder's tests replay through them the inputs that the fuzzer once found. A
// broken promise aborts, so that the fuzzer keeps the input.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

#include "common/config_record.h"
#include "daemon/config_file.h"
#include "common/testing/listen_wait.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/zem_client.h"
#include "daemon/records.h"
#include "daemon/script_runner.h"
#include "daemon/processor.h"
#include "daemon/sntp.h"
#include "daemon/socket_server.h"
#include "daemon/spi_control.h"
#include "daemon/testing/fake_socket_program.h"

// The configuration file's reader on any text, from the factory defaults. A text that reads
// whole gives a record whose written file reads back equal: the daemon saves what it loaded.
inline void Fuzz_Config_Text(const uint8_t *data, std::size_t size)
{
	auto record = std::make_unique<ZEM_Config_Record_t>();
	ZEM_Config_Set_Defaults(*record, 32);
	const std::string_view text(reinterpret_cast<const char *>(data), size);
	if (!ZEM_Config_Text_Read(*record, text, "fuzz"))
		return;
	auto again = std::make_unique<ZEM_Config_Record_t>();
	ZEM_Config_Set_Defaults(*again, 32);
	if (!ZEM_Config_Text_Read(*again, ZEM_Config_File_Text(*record), "fuzz again") ||
	    std::memcmp(record.get(), again.get(), sizeof(*record)) != 0)
		std::abort();
}

// The SNTP client's check of a datagram, against a request of fixed transmit time (the
// harness's seed replies echo it); an answer's time goes through the client's message text.
constexpr uint8_t Fuzz_NTP_Transmit[8] = {0xE7, 0xA1, 0xB2, 0xC3, 0x12, 0x34, 0x56, 0x79};

inline void Fuzz_NTP_Reply(const uint8_t *data, std::size_t size)
{
	uint8_t request[NTP_Message_Size] = {NTP_Request_First_Byte};
	std::memcpy(request + 40, Fuzz_NTP_Transmit, sizeof(Fuzz_NTP_Transmit));
	time_t unix_time = 0;
	if (!NTP_Reply_Time(data, size, request, unix_time))
		return;
	char text[32] = "";
	ctime_r(&unix_time, text);
	if (!std::memchr(text, 0, sizeof(text)))
		std::abort();
}

// The command server's dispatcher: a fake program object over a fake driver device, and a
// recording runner in place of the shell, so that no request reaches the machine.
class Fuzz_Socket_Server_t {
public:
	Fuzz_Socket_Server_t()
	{
		ZEM_Records_Prepare(8);
		Program.Driver_Object.KELTO_Handle_Open();
		Service_Thread_Slot().Timing_Set({std::chrono::milliseconds(0), std::chrono::milliseconds(50)});
	}

	// Input: a 16-bit little-endian length, the first message of that length (the code and
	// its payload, as one receive gives them), then the rest of the connection, which the
	// second phase of codes 15 and 67 reads. The client then closes its side.
	void Request(const uint8_t *data, std::size_t size)
	{
		if (size < 2)
			return;
		std::size_t first = static_cast<std::size_t>(data[0] | data[1] << 8);
		data += 2;
		size -= 2;
		first = first < size ? first : size;
		int32_t code = 0;
		if (first < sizeof(code))
			return; // the server answers no request shorter than its code
		std::memcpy(&code, data, sizeof(code));
		// Two codes pause a second by design (the restart between stop and start, the
		// buffer read for the driver), which the fuzzer would take for hangs.
		if (code == ZEM_SOCKET_CMD_ENUM_zem_snmp_restart || code == ZEM_SOCKET_CMD_ENUM_zem_raw_buffer_read)
			return;
		int pair[2];
		if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
			std::abort();
		const std::size_t rest = size - first;
		if (rest && ::send(pair[1], data + first, rest, MSG_NOSIGNAL) != static_cast<ssize_t>(rest))
			std::abort();
		::shutdown(pair[1], SHUT_WR);
		{
			Recording_Runner_t runner;
			Command_Runner_Scope_t scope(runner);
			ZEM_Socket_Cmd_Process(Program, pair[0], code, data + sizeof(code), first - sizeof(code));
		}
		::close(pair[0]);
		uint8_t reply[65536];
		while (::recv(pair[1], reply, sizeof(reply), MSG_DONTWAIT) > 0) {
		}
		::close(pair[1]);
		// Nothing piles up from one input to the next.
		Program.Calls_Take();
		Program.Device.Requests.clear();
		std::rewind(Program.Log);
		if (::ftruncate(::fileno(Program.Log), 0) != 0)
			std::abort();
	}

	Fake_Program_t Program;
};

// The SPI control channel: the bytes of one read of the device, the frame taken from them,
// and the request served against the thread's working records, through a command server of
// the fake program on a temporary path. The board's scripts do not exist and the reboot is
// counted, so nothing reaches the machine.
class Fuzz_SPI_Control_t {
public:
	Fuzz_SPI_Control_t()
	{
		ZEM_Client_Setup_t client;
		client.Daemon_Path = Dir.Path("zem");
		client.Syslog_Path = Dir.Path("zel");
		client.Retry_Wait = [] {};
		ZEM_Client_Setup_Set(client);
		SPI_Control_Setup_t setup;
		setup.Device_Path = Dir.Path("spi");
		setup.Stop_Script = Dir.Path("stop");
		setup.Start_Script = Dir.Path("start");
		setup.Reboot = [this] { return ++Reboots; };
		SPI_Control_Setup_Set(setup);
		if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, Device) != 0)
			std::abort();
		ZEM_Config_Set_Defaults(Records->Config, 32);
		ZEM_State_Init(Records->State);
		ZEM_Statistic_Init(Records->Statistic);
		Program.Log_Out = Log;
		for (std::size_t i = 0; i < Program.CRC32_Table.size(); i++)
			Program.CRC32_Table[i] = static_cast<uint8_t>(i);
		Server_Thread = std::thread([this] { Server.Run(); });
		if (!Listen_Wait(Dir.Path("zem")))
			std::abort();
	}
	~Fuzz_SPI_Control_t()
	{
		ZEM_Client_Cmd(Dir.Path("zem"), ZEM_SOCKET_CMD_ENUM_zem_exit);
		Server_Thread.join();
		::close(Device[0]);
		::close(Device[1]);
		std::fclose(Log);
	}
	Fuzz_SPI_Control_t(const Fuzz_SPI_Control_t &) = delete;
	Fuzz_SPI_Control_t &operator=(const Fuzz_SPI_Control_t &) = delete;

	void Read(const uint8_t *data, std::size_t size)
	{
		auto frame = std::make_unique<ZEM_SPI_Frame_t>();
		if (!SPI_Control_Frame_Take(data, size, *frame))
			return;
		auto reply = std::make_unique<ZEM_SPI_Reply_t>();
		const bool written = SPI_Control_Request_Process(Program, Device[0], *frame, *reply, Records->Config,
								 Records->State, Records->Statistic);
		uint8_t received[ZEM_SPI_Frame_Size + 1];
		const ssize_t n = ::recv(Device[1], received, sizeof(received), MSG_DONTWAIT);
		// A reply is written whole or not at all, and says so.
		if (written != (n >= 0) || (written && n != static_cast<ssize_t>(ZEM_SPI_Frame_Size)))
			std::abort();
		Fake.Calls_Take();
		Fake.Device.Requests.clear();
		std::rewind(Log);
		if (::ftruncate(::fileno(Log), 0) != 0)
			std::abort();
	}

private:
	struct Records_t {
		ZEM_Config_Record_t Config;
		ZEM_State_Record_t State;
		ZEM_Statistic_Struct_t Statistic;
	};
	Temp_Dir_t Dir;
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Runner_Scope{Runner};
	std::FILE *Log = std::tmpfile();
	AT91_IRQ_Test_Processor_t Program;
	Fake_Program_t Fake;
	ZEM_Socket_Server_t Server{Fake, {.Path = Dir.Path("zem")}};
	std::thread Server_Thread;
	std::unique_ptr<Records_t> Records = std::make_unique<Records_t>();
	int Device[2] = {-1, -1};
	int Reboots = 0;
};

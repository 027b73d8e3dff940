#pragma once
// The command server of the local command protocol: an AF_UNIX stream socket ("/zem/zem")
// served by one thread, one request per connection. The thread reads every open connection
// at once; each request is dispatched as soon as it is whole, one at a time in the order they
// become whole, then replied to and closed.
// The SPI-daemon mode runs an ack-only twin on "/zem/tdm".

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/request_server.h"
#include "common/socket_cmd.h"

class KELTO_Driver_t;

// What the dispatcher needs of the program object: its fields, its driver, and the work of
// other parts that requests start. The daemon's processor object provides it
// (ZEM_Socket_Processor_Program_t); tests give a fake.
class ZEM_Socket_Program_t {
public:
	virtual ~ZEM_Socket_Program_t() = default;

	// The driver methods, the driver handle and Run_Mode.
	virtual KELTO_Driver_t &Driver() = 0;
	// The number of E1 channels in use, 1 to 32.
	virtual int Channels_Get() = 0;
	virtual bool Log_Enable_Get() = 0;
	virtual void Log_Enable_Set(bool enable) = 0;
	// The reboot countdown in seconds; 0 and below: off.
	virtual int32_t Reload_Time_Get() = 0;
	virtual void Reload_Time_Set(int32_t seconds) = 0;
	virtual int32_t Test_HWTX_Get() = 0;
	virtual void Test_HWTX_Set(int32_t enable) = 0;
	// 32 ZEM_Monitor_Counts_t (1152 bytes).
	virtual std::span<uint8_t> Monitor_Counts() = 0;
	// The CRC-32 table (560 bytes) and the version record (736 bytes).
	virtual std::span<const uint8_t> CRC32_Table() = 0;
	virtual std::span<const uint8_t> Version_Info() = 0;

	// Run mode running, E1 state cleared, state and statistics zeroed.
	virtual void ZEM_Start() = 0;
	virtual void System_Reboot() = 0;
	// The configuration file named by -config.
	virtual void Config_Load_Defaults() = 0;
	virtual bool Config_Load() = 0;
	virtual bool Config_Save() = 0;
	// The apply step of the new record over the applied one (apply on, no change log,
	// "no changes" reported); nonzero on success.
	virtual int Config_Apply(const ZEM_Config_Record_t &record, const ZEM_Config_Record_t &old) = 0;
	// Why the last Config_Apply refused; empty when it gave no reason.
	virtual std::string Config_Apply_Refusal() { return {}; }
	// The running switch record: factory defaults, apply over the applied one, load from and
	// save to the text form, load and configure at once, remove the exchange file.
	virtual void Switch_Defaults() = 0;
	virtual void Switch_Apply() = 0;
	virtual bool Switch_Text_Load(const char *path) = 0;
	virtual bool Switch_Text_Save(const char *path) = 0;
	virtual bool Switch_Load_And_Configure(const char *path) = 0;
	virtual bool File_Remove(const char *path) = 0;
	// Reads the switch state; its 17640-byte record.
	virtual std::span<const uint8_t> Switch_State_Read() = 0;
	// The date and time text, terminated inside its 20 bytes.
	virtual bool Local_Time_Set(const char *text) = 0;
	// The page (A0h for code 73, A2h for code 74) of SFP port 1 or 2 into 257 bytes.
	virtual bool SFP_Data_Get(int32_t code, int32_t port, uint8_t (&data)[257]) = 0;
};

// Sends every byte of a reply, going on after a short send (a signal, a send timeout);
// false when the peer is gone.
bool Send_All(int connection, const void *data, std::size_t length);

// Fixed places of the protocol's files.
constexpr const char *ZEM_Socket_Path = "/zem/zem";
constexpr const char *TDM_Socket_Path = "/zem/tdm";
constexpr const char *ZEM_Switch_Exchange_Path = "/zem/sw.cfg";
constexpr const char *ZEM_Switch_Startup_Path = "/mnt/sw.cfg";

constexpr std::size_t ZEM_Socket_Buffer_Size = 100000;
// The software version the daemon reports for code 42 (6 characters, no zero).
constexpr char ZEM_App_Version[] = "4.8b39";

class ZEM_Socket_Server_t {
public:
	struct Setup_t {
		std::string Path = ZEM_Socket_Path;
		// A connection's whole request (both phases of codes 15 and 67) must come within
		// this; a client that stays silent is dropped after it, holding nobody else.
		std::chrono::milliseconds Receive_Timeout{2000};
		// The "/zem/tdm" twin answers only codes 1 and 3.
		bool Ack_Only = false;
	};

	ZEM_Socket_Server_t(ZEM_Socket_Program_t &program, Setup_t setup);
	~ZEM_Socket_Server_t();
	ZEM_Socket_Server_t(const ZEM_Socket_Server_t &) = delete;
	ZEM_Socket_Server_t &operator=(const ZEM_Socket_Server_t &) = delete;

	// Removes the path, creates, binds and listens; the receive buffer is prepared. True when
	// the socket is listening.
	bool Open();
	// Removes the path, closes the socket and frees the buffer; true when a socket was closed.
	bool Close();
	// The server loop (opens the socket itself); 0 after the exit code, -1 when the socket
	// could not be opened or stopped accepting.
	int Run();

	// Runs the loop in a thread of its own with a 1 MiB stack; false when it could not start.
	bool Thread_Start();
	// Waits for that thread to end; the loop's result, or -1 when no thread ran.
	int Thread_Join();
	pthread_t Thread_Handle() const { return Thread; }

	const Setup_t &Setup_Get() const { return Setup; }

private:
	static void *Thread_Body(void *server);

	void Serve(int connection, int32_t code, std::size_t received);
	Request_Step_t Step(Request_Connection_t &connection, bool ended);

	ZEM_Socket_Program_t &Program;
	Setup_t Setup;
	int Fd = -1;
	std::vector<char> Buffer;
	pthread_t Thread{};
	bool Thread_Running = false;
	int Thread_Result = -1;
};

// One request: returns 1, or 0 for a failure that the server logs. Payload: the bytes after the
// code. A payload shorter than the code needs is refused with a nack. Called alone, the second
// phase of codes 15 and 67 is received within the connection's receive time-out; the server
// collects it without waiting on the connection.
int ZEM_Socket_Cmd_Process(ZEM_Socket_Program_t &program, int connection, int32_t code,
			   const uint8_t *payload, std::size_t length);

// Sends the ack; true when the send returned more than 0.
bool ZEM_Socket_Ack_Send(int connection);

// The daemon's servers on their fixed paths, for the program object's threads.
int ZEM_Socket_Server_Thread_Func(ZEM_Socket_Program_t &program);
int TDM_Socket_Server_Thread_Func(ZEM_Socket_Program_t &program);

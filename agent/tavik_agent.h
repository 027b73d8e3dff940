#pragma once
// The syslog agent's process: its context shared by the socket server and the monitor, the
// server of the agent socket ("/zem/zel"), the start-up queue and its replay, and the daemon
// start. The agent socket and the daemon's socket are the paths of ZEM_Client_Setup_Get().

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/syslog_output.h"

struct Tavik_Setup_t {
	// Removed by the clear request, each with its ".0", in this order.
	std::vector<std::string> Clear_Files = {"/zem/messages", "/mnt/messages",
						"/zem/zem_messages", "/mnt/zem_messages"};
	Syslog_Output_Setup_t Output;
	int Startup_Seconds = 30;
	// The unit of every pause of the agent; tests shorten it.
	std::chrono::milliseconds Second{1000};
	// Longest wait for one answer of the daemon; a mute daemon must not hold the monitor.
	int Receive_Timeout_Ms = 2000;
};

constexpr const char *Tavik_Version = "4.8b39";
constexpr std::size_t Tavik_Rx_Buffer_Size = 100000;

struct Tavik_Queued_Request_t {
	std::vector<char> Data; // the received bytes and a NUL behind them
	int Length = 0;
	int Code = 0;
	int Text_Offset = 4;
};

struct Tavik_Context_t {
	Tavik_Context_t(Syslog_Output_t &output, Tavik_Setup_t setup, int channels);

	// Nonzero while the start-up period lasts; read and cleared under Queue_Lock.
	int Startup_Delay = 30;
	pthread_t Server_Thread{};
	pthread_t Monitor_Thread{};
	int Listen_Fd = -1;
	std::vector<char> Rx_Buffer;
	std::mutex Queue_Lock;
	std::vector<std::unique_ptr<Tavik_Queued_Request_t>> Startup_Queue;
	// Where the start-up queue is kept until its replay, so that a request acked in the period
	// outlives the agent; set by the server from the agent socket's path, "" before.
	std::string Startup_Queue_File;
	int Channels = 32;
	Syslog_Output_t &Output;
	Tavik_Setup_t Setup;
	bool Server_Ok = false; // the server ended on code 3, not on an unusable socket

	// Waits count units; false at once when the agent is stopping.
	bool Pause(int count = 1);
	void Stop();

private:
	std::mutex Stop_Lock;
	std::condition_variable Stop_Signal;
	bool Stop_Flag = false;
};

// Serves the agent socket until code 3; true then, false when the socket was unusable. First it
// takes back the start-up queue a killed agent left (the socket's path with ".queue").
bool Unix_Socket_Server_Thread(Tavik_Context_t &context);
// Ends the start-up period: from now on the server carries requests out at once.
void Tavik_Startup_End(Tavik_Context_t &context);
// Carries out the queued requests in arrival order, a pause after each, and empties the queue
// and its file.
void Tavik_Startup_Queue_Replay(Tavik_Context_t &context);

// Starts the monitor and the server (1 MiB stacks), waits for the server to end, then stops and
// joins the monitor; true when the server was started, joined and ended on code 3.
bool Tavik_Daemon_Run(int channels);
bool Tavik_Daemon_Run(int channels, const Tavik_Setup_t &setup);

// The bare code to the agent; true when it answered with 1.
bool Tavik_Command_Send(int32_t code);
// True in the child; the parent and the failures end the process.
bool Tavik_Daemonize();
int Tavik_Main(int argc, char **argv);
int Tavik_Main(int argc, char **argv, const Tavik_Setup_t &setup);

#pragma once
// The loop of a local request server ("/zem/zem", "/zem/tdm", "/zem/zel"): one thread reads
// every open connection without waiting on any, so that a client that is slow or silent holds
// only itself; a request is handled as soon as it is whole, one at a time, in the order they
// become whole. What makes a request whole, and what is done with it, is the caller's.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct Request_Connection_t {
	int Fd = -1;
	uid_t Uid = 0;
	// What the client has sent and the caller has not taken away.
	std::string Received;
	// The caller's: how far a request of several phases has gone.
	int Stage = 0;
	std::chrono::steady_clock::time_point Deadline;
};

enum class Request_Step_t {
	WAIT,  // not whole yet: read on
	CLOSE, // done with: close the connection
	EXIT,  // done with, and the server ends
};

struct Request_Limits_t {
	// From the connect to the last byte of the request, all phases.
	std::chrono::milliseconds Deadline{2000};
	// Open connections in all, and of one user; more are closed at once.
	std::size_t Connections_Max = 128;
	std::size_t Per_User_Max = 64;
	// Bytes a connection holds: a request that reaches it is whole. Small, so that all
	// connections together hold little whatever they send.
	std::size_t Request_Max = 4096;
};

// Called when bytes came, and with ended set once no more will be read: the client closed or
// stopped sending, its deadline passed, or it reached a limit.
using Request_Step_Func_t = std::function<Request_Step_t(Request_Connection_t &connection, bool ended)>;

// Serves the listening socket until a step says EXIT (0); scratch is the buffer receives go
// through. Accept errors that pass (no
// descriptor or memory free for a moment) call pause and go on; any other one ends the loop
// with its errno. Every connection still open is closed on the way out.
int Request_Server_Run(int listen_fd, const Request_Limits_t &limits, std::vector<char> &scratch,
		       const Request_Step_Func_t &step, const std::function<void()> &pause);

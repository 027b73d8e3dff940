#pragma once
// The loop of a local request server ("/zem/zem", "/zem/tdm", "/zem/zel"): one thread reads
// every open connection without waiting on any, so that a client that is slow or silent holds
// only itself; a request is handled as soon as it is whole, one at a time, and users take
// turns: in each pass a user has at most one request handled, so that one user's many clients
// cannot keep another's waiting. What makes a request whole, and what is done with it, is the
// caller's.
//
// Connections beyond a user's share wait unread, in the order they came, and are let in as
// places free: a burst of clients is answered, late, rather than closed. The device's own
// programs run as root and have places of their own that no other user can take.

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
	// Connections read at a time: of all users but root, of one user, and root's own places.
	std::size_t Connections_Max = 128;
	std::size_t Per_User_Max = 64;
	std::size_t Root_Max = 64;
	// Connections waiting, unread, for a place. When they fill this, or the process has no
	// descriptor free, the newest of the user with most waiting is closed: a flood of one user
	// loses its own clients, never root's.
	std::size_t Waiting_Max = 2048;
	// Bytes a connection holds: a request that reaches it is whole. Small, so that all
	// connections together hold little whatever they send.
	std::size_t Request_Max = 4096;
};

// Called when bytes came, and with ended set once no more will be read: the client closed or
// stopped sending, its deadline passed, or it reached a limit.
using Request_Step_Func_t = std::function<Request_Step_t(Request_Connection_t &connection, bool ended)>;

// The user of an accepted connection; the default asks the socket (SO_PEERCRED).
using Request_Uid_Func_t = std::function<uid_t(int fd)>;

// Serves the listening socket until a step says EXIT (0); scratch is the buffer receives go
// through. Accept errors that pass (no
// descriptor or memory free for a moment) call pause and go on; any other one ends the loop
// with its errno. Every connection still open is closed on the way out. The process's limit of
// open files is raised to its hard limit, so that waiting clients fit.
int Request_Server_Run(int listen_fd, const Request_Limits_t &limits, std::vector<char> &scratch,
		       const Request_Step_Func_t &step, const std::function<void()> &pause,
		       const Request_Uid_Func_t &uid_of = {});

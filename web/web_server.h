// The web program's HTTP server: one thread reading and writing every connection at once, one
// request each. Files, and the POSTs the quick handler takes, are answered on that thread; every
// other POST goes to one handler thread, one at a time in arrival order, so that a request that
// waits for the daemon holds up no other client's file or login challenge.

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/http_request.h"

struct Web_Server_File_t {
	std::string Path;  // web root + Name
	std::string Name;  // URL path
	std::shared_ptr<char[]> Buf;  // shared with replies still being sent
	int Buf_Len = 0;
	bool Valid = false;
};

// A served file larger than this is not read; the cache holds at most this many files.
constexpr long ZEM_Web_File_Size_Max = 4 * 1024 * 1024;
constexpr size_t ZEM_Web_Files_Max = 64;
// A request whose length is not given ends when the client stops sending for the idle time;
// every request must be whole by the deadline.
constexpr int ZEM_Web_Receive_Idle_Ms = 100;
constexpr int ZEM_Web_Receive_Deadline_Ms = 2000;
// The request bytes held by all connections at once: the client holding the most is refused
// (answered the error page) before more would be held. Every request of one full buffer still
// fits a few times over.
constexpr std::size_t ZEM_Web_Held_Max = 4 * ZEM_Web_Rx_Buf_Size;
// How long the kernel holds back a connection that has sent nothing yet.
constexpr int ZEM_Web_Defer_Accept_S = 10;
// Connections open at once from one client address, and in all; more are closed at once.
constexpr std::size_t ZEM_Web_Connections_Per_Address = 64;
constexpr std::size_t ZEM_Web_Connections_Max = 256;
// A reply the client takes nothing of for this long is dropped; after the reply the client has
// this long to close.
constexpr int ZEM_Web_Send_Idle_Ms = 30000;
constexpr int ZEM_Web_Close_Ms = 1000;

class ZEM_Web_Server_t {
public:
	// The reply text of a POST; empty makes the server send the error page.
	using Post_Handler_t = std::function<std::string(const ZEM_Web_Request_t &request,
							 const std::string &client_address)>;
	// True, with the reply, for a POST answered on the server thread; it runs beside the POST
	// handler and may share only guarded state with it.
	using Quick_Handler_t = std::function<bool(const ZEM_Web_Request_t &request,
						   const std::string &client_address, std::string &reply)>;

	ZEM_Web_Server_t(int port, std::string web_root, Post_Handler_t post,
			 std::function<std::string()> error_page);
	ZEM_Web_Server_t(const ZEM_Web_Server_t &) = delete;
	ZEM_Web_Server_t &operator=(const ZEM_Web_Server_t &) = delete;
	virtual ~ZEM_Web_Server_t();

	// Binds the listening socket on all addresses (or loopback only); false on failure.
	bool Web_Server_Start(bool loopback_only = false);
	void Web_Server_Stop();
	// Starts the server thread after Web_Server_Start; it serves until Web_Server_Stop.
	bool Web_Server_Run();
	void Web_Server_Join();
	void Web_Server_Files_Preload();
	// One accepted connection, after Web_Server_Start: request in, reply out, then the
	// gentle close (the caller closes the descriptor). The fuzz harness feeds it a socket pair.
	void Connection_Serve(int connection);
	// The port actually bound (the given one, or the system's choice for 0).
	int Bound_Port() const { return Bound; }

	const int Port;
	const std::string Web_Root;
	std::vector<Web_Server_File_t> Files;
	// Set before Web_Server_Run; tests shrink or stretch them.
	std::size_t Held_Max = ZEM_Web_Held_Max;
	Quick_Handler_t Quick;
	std::chrono::milliseconds Receive_Deadline{ZEM_Web_Receive_Deadline_Ms};

private:
	using Clock_t = std::chrono::steady_clock;
	struct Connection_t {
		enum class Phase_t { RECEIVE, HANDLE, SEND, CLOSE, DONE };
		int Fd = -1;
		uint64_t Id = 0;
		std::size_t Counted = 0;  // of Held
		std::string Address;
		Phase_t Phase = Phase_t::RECEIVE;
		std::string Received;
		ZEM_Web_Request_End End = ZEM_Web_Request_End::OPEN;
		Clock_t::time_point Started, Last;  // accepted; last byte received or sent
		std::string Reply;
		std::shared_ptr<char[]> File;       // or the cached file the reply points into
		const char *Data = nullptr;
		size_t Length = 0, Sent = 0;
	};

	void Web_Server_Thread();
	// Moves the connection on by what poll reported of it (0 for none) and by the time.
	void Connection_Step(Connection_t &connection, short events, Clock_t::time_point now);
	// When the connection must next be looked at, whatever it does.
	Clock_t::time_point Connection_Due(const Connection_t &connection) const;
	// Makes room for growth more bytes of the connection's request by refusing the requests
	// that hold the most; false when the connection itself was refused.
	bool Held_Room(Connection_t &connection, std::size_t growth, Clock_t::time_point now);
	// The reply to the bytes received; -1 for a request that is not whole.
	void Reply_Make(Connection_t &connection, int total, Clock_t::time_point now);
	// Sends the reply set in the connection (the error page when there is none).
	void Reply_Start(Connection_t &connection, Clock_t::time_point now);
	void Send(Connection_t &connection, Clock_t::time_point now);
	// A whole POST to the handler thread, and its replies back.
	void Job_Hand(Connection_t &connection);
	void Jobs_Finished(Clock_t::time_point now);
	void Handler_Thread();
	const Web_Server_File_t *File_Get(const std::string &path);

	Post_Handler_t Post;
	std::function<std::string()> Error_Page;
	int Socket = -1;  // closed by Web_Server_Join, so that a stop never races the thread
	std::atomic<bool> Stopping{false};
	static constexpr size_t Chunk_Size = 65536;
	std::unique_ptr<char[]> Chunk;
	std::vector<Connection_t> Connections;
	std::size_t Held = 0;  // capacity of every connection's Received, and of the handler's jobs
	struct Job_t {
		uint64_t Id = 0;
		std::string Received, Address, Reply;
		std::size_t Counted = 0;
	};
	std::mutex Jobs_Mutex;
	std::condition_variable Jobs_Ready;
	std::deque<Job_t> Jobs, Finished;
	int Wake = -1;  // eventfd: the handler finished a job
	uint64_t Next_Id = 0;
	bool Handing = false;  // POSTs go to the handler thread
	int Bound = 0;
	std::thread Thread, Handler;
};

class ZEM_Web_Page_Context_t;

// Hands a POST to the request handler's context: body, its length and the header texts,
// each cut to fit its buffer and NUL-terminated.
void Web_Server_Request_Store(ZEM_Web_Page_Context_t &context, const ZEM_Web_Request_t &request,
			      std::string_view client_address);

// Reads a regular file that lies under the root (after links are resolved) and is not empty
// and not larger than ZEM_Web_File_Size_Max.
bool Web_Server_File_Load(const std::string &root, const std::string &path, Web_Server_File_t &file);

#pragma once
// A scripted stand-in for a command socket (the daemon's "/zem/zem" or the syslog agent's
// "/zem/zel") for client tests. Each accepted connection follows the next script in the queue;
// a connection without a script is closed without an answer. What the client sent is recorded.
//
//   Fake_Daemon_t daemon(dir.Path("zem"));
//   daemon.Script({{.Reply = Fake_Daemon_Int(2)}});               // a nack
//   daemon.Script({{.Reply = Fake_Daemon_Int(1), .Delay = 2s}});    // silent for 2 s first
//   daemon.Script({{.Reply = record, .Piece = 1000}});            // a record in pieces
//   daemon.Script({{.Reply = Fake_Daemon_Int(1)},                 // code 15: ack,
//                  {.Expect = 3156, .Reply = Fake_Daemon_Int(1)}}); // the record, ack
//   ... client calls ...
//   EXPECT_EQ(daemon.Requests()[0][0], Fake_Daemon_Int(5));        // first phase of connection 0

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unix_address.h"

using Fake_Daemon_Bytes_t = std::vector<uint8_t>;

inline Fake_Daemon_Bytes_t Fake_Daemon_Int(int32_t value)
{
	Fake_Daemon_Bytes_t bytes(4);
	std::memcpy(bytes.data(), &value, 4);
	return bytes;
}

// One receive and one answer on a connection.
struct Fake_Daemon_Exchange_t {
	std::size_t Expect = 0;         // bytes to collect before answering; 0: what one receive gives
	Fake_Daemon_Bytes_t Reply{};    // empty: no answer
	std::size_t Piece = 0;          // send the reply in pieces of this size (0: in one send)
	std::chrono::milliseconds Pause{20}; // between pieces
	std::chrono::milliseconds Delay{0};  // silence before the reply, the connection kept open
};

using Fake_Daemon_Script_t = std::vector<Fake_Daemon_Exchange_t>;

class Fake_Daemon_t {
public:
	explicit Fake_Daemon_t(std::string path) : Path(std::move(path))
	{
		::unlink(Path.c_str());
		Listen_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		if (Listen_Fd < 0 || !Unix_Address_Make(Path, address, length) ||
		    ::bind(Listen_Fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
		    ::listen(Listen_Fd, 5) != 0)
			std::abort();
		Thread = std::thread([this] { Serve(); });
	}

	~Fake_Daemon_t()
	{
		::shutdown(Listen_Fd, SHUT_RDWR);
		Thread.join();
		::close(Listen_Fd);
		::unlink(Path.c_str());
	}

	Fake_Daemon_t(const Fake_Daemon_t &) = delete;
	Fake_Daemon_t &operator=(const Fake_Daemon_t &) = delete;

	void Script(Fake_Daemon_Script_t script)
	{
		std::lock_guard lock(Mutex);
		Scripts.push_back(std::move(script));
	}

	// Per connection, the bytes of each exchange, in order; waits until the connections
	// accepted so far have been served to their end.
	std::vector<std::vector<Fake_Daemon_Bytes_t>> Requests() const
	{
		std::unique_lock lock(Mutex);
		Done.wait_for(lock, std::chrono::seconds(5), [this] { return Finished == Received.size(); });
		return Received;
	}

	int Connections() const { return static_cast<int>(Requests().size()); }

	// The connections served once at least `count` came (or 5 s passed): a client that gave up
	// may have left before this side accepted it.
	int Connections_Wait(std::size_t count) const
	{
		std::unique_lock lock(Mutex);
		Done.wait_for(lock, std::chrono::seconds(5),
			      [&] { return Received.size() >= count && Finished == Received.size(); });
		return static_cast<int>(Received.size());
	}

	// The first request int (the command code) of each connection; -1 where none came.
	std::vector<int32_t> Codes() const
	{
		std::vector<int32_t> codes;
		for (const auto &connection : Requests()) {
			int32_t code = -1;
			if (!connection.empty() && connection[0].size() >= 4)
				std::memcpy(&code, connection[0].data(), 4);
			codes.push_back(code);
		}
		return codes;
	}

private:
	void Serve()
	{
		for (;;) {
			const int fd = ::accept4(Listen_Fd, nullptr, nullptr, SOCK_CLOEXEC);
			if (fd < 0)
				return;
			Fake_Daemon_Script_t script;
			{
				std::lock_guard lock(Mutex);
				if (!Scripts.empty()) {
					script = std::move(Scripts.front());
					Scripts.pop_front();
				}
				Received.emplace_back();
			}
			if (script.empty())
				script.push_back({}); // take the request, close without an answer
			for (const Fake_Daemon_Exchange_t &step : script) {
				Fake_Daemon_Bytes_t request = Receive(fd, step.Expect);
				{
					std::lock_guard lock(Mutex);
					Received.back().push_back(request);
				}
				Send(fd, step);
			}
			::close(fd);
			{
				std::lock_guard lock(Mutex);
				Finished++;
			}
			Done.notify_all();
		}
	}

	static Fake_Daemon_Bytes_t Receive(int fd, std::size_t expect)
	{
		Fake_Daemon_Bytes_t bytes;
		uint8_t buffer[65536];
		do {
			pollfd p{fd, POLLIN, 0};
			if (::poll(&p, 1, 2000) <= 0)
				break;
			const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
			if (n <= 0)
				break;
			bytes.insert(bytes.end(), buffer, buffer + n);
		} while (bytes.size() < expect);
		return bytes;
	}

	static void Send(int fd, const Fake_Daemon_Exchange_t &step)
	{
		if (step.Delay.count() > 0)
			std::this_thread::sleep_for(step.Delay);
		const std::size_t piece = step.Piece ? step.Piece : step.Reply.size();
		for (std::size_t at = 0; at < step.Reply.size(); at += piece) {
			if (at)
				std::this_thread::sleep_for(step.Pause);
			const std::size_t n = std::min(piece, step.Reply.size() - at);
			if (::send(fd, step.Reply.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
				return;
		}
	}

	std::string Path;
	int Listen_Fd = -1;
	mutable std::mutex Mutex;
	mutable std::condition_variable Done;
	std::size_t Finished = 0;
	std::deque<Fake_Daemon_Script_t> Scripts;
	std::vector<std::vector<Fake_Daemon_Bytes_t>> Received;
	std::thread Thread;
};

// A private directory for socket files, removed with what is left in it.
class Fake_Daemon_Dir_t {
public:
	Fake_Daemon_Dir_t()
	{
		char name[] = "/tmp/zem_XXXXXX";
		if (!::mkdtemp(name))
			std::abort();
		Dir = name;
	}
	// Whatever is in it goes, the doors' lock beside a daemon socket too.
	~Fake_Daemon_Dir_t()
	{
		std::error_code ec;
		std::filesystem::remove_all(Dir, ec);
	}
	std::string Path(const std::string &name) const { return Dir + "/" + name; }

private:
	std::string Dir;
};

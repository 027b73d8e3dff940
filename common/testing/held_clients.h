#pragma once
// Raw clients of a local request server that hold their connections open: silent ones, ones
// that have sent a request only in part, and a way to tell that the server has not let go of
// them. Used to show that a server answers a whole request while others hang.

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/testing/listen_wait.h"

// The wait only keeps a test of a server that never answers from hanging; a passing test
// never comes near it.
constexpr int Held_Client_Hang_Guard_Ms = 60000;

// A connected client, retried until the server listens; -1 when it could not connect. A
// server that does not accept leaves the connect waiting while its backlog is full.
inline int Held_Client_Connect(const std::string &path)
{
	const timeval guard{Held_Client_Hang_Guard_Ms / 1000, 0};
	return Connect_Retry(path, Listen_Wait_Deadline, [&](int fd) {
		return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof(guard)) == 0;
	});
}

// Connections closed when the test ends, however it ends: a server that waits on them is
// let go.
struct Held_Clients_t {
	std::vector<int> Fds;
	Held_Clients_t() = default;
	Held_Clients_t(const Held_Clients_t &) = delete;
	Held_Clients_t &operator=(const Held_Clients_t &) = delete;
	~Held_Clients_t()
	{
		for (const int fd : Fds)
			if (fd >= 0)
				::close(fd);
	}
	// Connects one more; -1 when it could not.
	int Connect(const std::string &path) { return Fds.emplace_back(Held_Client_Connect(path)); }
	void Close(int fd)
	{
		for (int &held : Fds)
			if (held == fd) {
				::close(held);
				held = -1;
			}
	}
};

// The server has neither replied on the connection nor closed it.
inline bool Held_Client_Untouched(int fd)
{
	pollfd p{fd, POLLIN, 0};
	return ::poll(&p, 1, 0) == 0;
}

// Everything the server sends until it closes the connection.
inline std::vector<uint8_t> Held_Client_Reply(int fd, int hang_guard_ms = Held_Client_Hang_Guard_Ms)
{
	std::vector<uint8_t> reply;
	uint8_t buffer[65536];
	for (;;) {
		pollfd p{fd, POLLIN, 0};
		if (::poll(&p, 1, hang_guard_ms) <= 0)
			break;
		const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
		if (n <= 0)
			break;
		reply.insert(reply.end(), buffer, buffer + n);
	}
	return reply;
}

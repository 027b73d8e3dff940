#pragma once
// For tests that start a server and then talk to it. A server binds before it listens, so its
// socket file shows before a connect can succeed, and a busy machine (or an ARM build under
// qemu-user) can hold it between the two for seconds: a test waits until the server listens,
// or retries its connect, up to a deadline that only a server that never listens reaches.
//
//   ASSERT_TRUE(Listen_Wait(dir.Path("zel")));            // no connection made: the server sees nothing
//   const int fd = Connect_Retry(dir.Path("zel"));       // a client, once the server listens

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "common/unix_address.h"

constexpr std::chrono::milliseconds Listen_Wait_Deadline{60000};

// Whether some socket listens at path now, by the kernel's table of Unix sockets: a listener
// carries the accepting flag (0x10000). The file must be there too, so that a listener whose
// file was removed does not stand for a new one.
inline bool Unix_Listening(const std::string &path)
{
	struct stat st;
	if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
		return false;
	std::ifstream table("/proc/net/unix");
	std::string line;
	std::getline(table, line); // the heading
	while (std::getline(table, line)) {
		std::istringstream fields(line);
		std::string slot, refs, protocol, flags, type, state, inode, name;
		if (!(fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> name))
			continue;
		if (name == path && (std::stoul(flags, nullptr, 16) & 0x10000) != 0)
			return true;
	}
	return false;
}

// Whether a socket of the kernel's table ("tcp", "udp", "tcp6" or "udp6", of this network
// namespace) has the local port: for TCP a listening one (state 0A), for UDP any bound one.
inline bool Inet_Port_Bound(const std::string &table, int port)
{
	std::ifstream file("/proc/net/" + table);
	const bool tcp = table.rfind("tcp", 0) == 0;
	std::string line;
	std::getline(file, line); // the heading
	while (std::getline(file, line)) {
		std::istringstream fields(line);
		std::string slot, local, remote, state;
		if (!(fields >> slot >> local >> remote >> state))
			continue;
		const std::size_t colon = local.rfind(':');
		if (colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
		    (!tcp || state == "0A"))
			return true;
	}
	return false;
}

// Polls ready until it holds or the deadline passes; what ready gave last.
inline bool Listen_Wait_Until(const std::function<bool()> &ready,
			      std::chrono::milliseconds deadline = Listen_Wait_Deadline)
{
	const auto end = std::chrono::steady_clock::now() + deadline;
	for (;;) {
		if (ready())
			return true;
		if (std::chrono::steady_clock::now() >= end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
}

// Waits until a server listens at path; false when none did within the deadline.
inline bool Listen_Wait(const std::string &path, std::chrono::milliseconds deadline = Listen_Wait_Deadline)
{
	return Listen_Wait_Until([&] { return Unix_Listening(path); }, deadline);
}

// A stream client connected to path, retried while the file is missing or nobody listens on it
// yet; -1 (errno set) when the deadline passed or the connect failed otherwise. prepare, when
// given, sets up each new socket before its connect (false: give up).
inline int Connect_Retry(const std::string &path, std::chrono::milliseconds deadline = Listen_Wait_Deadline,
			 const std::function<bool(int)> &prepare = {})
{
	sockaddr_un address;
	socklen_t length = 0;
	if (!Unix_Address_Make(path, address, length)) {
		errno = ENAMETOOLONG;
		return -1;
	}
	int fd = -1;
	Listen_Wait_Until(
		[&] {
			fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
			if (fd < 0)
				return true;
			if ((!prepare || prepare(fd)) &&
			    ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
				return true;
			const int error = errno;
			::close(fd);
			fd = -1;
			errno = error;
			return error != ECONNREFUSED && error != ENOENT;
		},
		deadline);
	return fd;
}

#pragma once
// What the server tests do as a client on loopback, and the files they put under a temporary
// web root.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

inline void Test_File_Write(const std::filesystem::path &path, const std::string &text)
{
	std::filesystem::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

inline int Loopback_Connect(int port)
{
	int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
	return fd;
}

// A connection from another loopback address (127.0.0.N) whose receive buffer is small when
// receive_buffer is given, so that the server's reply backs up; reads give up after 30 s.
inline int Loopback_Connect_From(int port, const char *source, int receive_buffer = 0)
{
	int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (receive_buffer > 0)
		::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof(receive_buffer));
	timeval limit{30, 0};
	::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
	sockaddr_in address{};
	address.sin_family = AF_INET;
	::inet_pton(AF_INET, source, &address.sin_addr);
	EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
	address.sin_port = htons(static_cast<uint16_t>(port));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
	return fd;
}

// Everything until the peer closes; closes the connection.
inline std::string Loopback_Read_All(int fd)
{
	std::string reply;
	char buf[65536];
	ssize_t n;
	while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0)
		reply.append(buf, static_cast<size_t>(n));
	::close(fd);
	return reply;
}

// Sends like a browser: the request, then waits for the reply without closing.
inline std::string Loopback_Ask(int port, const std::string &request)
{
	int fd = Loopback_Connect(port);
	size_t sent = 0;
	while (sent < request.size()) {
		ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
		if (n <= 0)
			break;
		sent += static_cast<size_t>(n);
	}
	return Loopback_Read_All(fd);
}

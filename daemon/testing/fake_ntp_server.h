#pragma once
// A scripted SNTP server on loopback for tests of the SNTP client and its callers: each
// 48-byte request is answered with what the test makes of it, from the server's own port or,
// to test the sender check, from another.
//
//   Fake_NTP_Server_t server(Fake_NTP_Good_Reply, false);
//   setup.Port = server.Port;

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

constexpr uint32_t Fake_NTP_Server_Seconds = 3900000000u; // 2023-08-01, as NTP seconds

inline void Fake_NTP_Put_Word(uint8_t *bytes, int offset, uint32_t value)
{
	value = htonl(value);
	std::memcpy(bytes + offset, &value, 4);
}

inline int Fake_NTP_Udp_Socket(uint16_t &port)
{
	const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
	port = ntohs(address.sin_port);
	timeval wait{0, 20000};
	::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
	return fd;
}

// Answers every request with a reply the case makes from it, from its own port or another.
class Fake_NTP_Server_t {
public:
	using Make_t = std::function<std::vector<uint8_t>(const uint8_t *request)>;
	Fake_NTP_Server_t(Make_t make, bool other_sender) : Make(std::move(make)), Other_Sender(other_sender)
	{
		Fd = Fake_NTP_Udp_Socket(Port);
		uint16_t other_port = 0;
		Other_Fd = Fake_NTP_Udp_Socket(other_port);
		Thread = std::thread([this] { Serve(); });
	}
	~Fake_NTP_Server_t()
	{
		Stop = true;
		Thread.join();
		::close(Fd);
		::close(Other_Fd);
	}
	uint16_t Port = 0;
	std::atomic<int> Requests{0};
	std::atomic<int> First_Byte{-1};

private:
	void Serve()
	{
		while (!Stop) {
			uint8_t request[100];
			sockaddr_in from{};
			socklen_t length = sizeof(from);
			const ssize_t n = ::recvfrom(Fd, request, sizeof(request), 0, reinterpret_cast<sockaddr *>(&from), &length);
			if (n != 48)
				continue;
			Requests++;
			First_Byte = request[0];
			const std::vector<uint8_t> reply = Make(request);
			::sendto(Other_Sender ? Other_Fd : Fd, reply.data(), reply.size(), 0,
				 reinterpret_cast<sockaddr *>(&from), length);
		}
	}
	Make_t Make;
	bool Other_Sender;
	int Fd = -1;
	int Other_Fd = -1;
	std::atomic<bool> Stop{false};
	std::thread Thread;
};

// A proper server reply to the request: mode 4, stratum 2, originate = our transmit time.
inline std::vector<uint8_t> Fake_NTP_Good_Reply(const uint8_t *request)
{
	std::vector<uint8_t> reply(48, 0);
	reply[0] = 0x1C; // version 3, mode 4
	reply[1] = 2;
	std::memcpy(&reply[24], request + 40, 8);
	Fake_NTP_Put_Word(reply.data(), 40, Fake_NTP_Server_Seconds);
	Fake_NTP_Put_Word(reply.data(), 44, 0x80000000u);
	return reply;
}

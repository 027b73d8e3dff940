#include "daemon/sntp.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

static_assert(sizeof(time_t) == 8, "NTP time of the next era (2036 on) and past 2038 needs a 64-bit time_t (_TIME_BITS=64)");

namespace {

uint32_t Word_At(const uint8_t *bytes, int offset)
{
	uint32_t word;
	std::memcpy(&word, bytes + offset, 4);
	return ntohl(word);
}

bool System_Clock_Set(time_t seconds)
{
	timeval value{};
	value.tv_sec = seconds;
	value.tv_usec = 0;
	return ::settimeofday(&value, nullptr) == 0;
}

bool Resolve(const char *server, uint16_t port, sockaddr_in &address)
{
	addrinfo hints{};
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_DGRAM;
	addrinfo *found = nullptr;
	if (!server || !*server || ::getaddrinfo(server, nullptr, &hints, &found) != 0 || !found)
		return false;
	address = *reinterpret_cast<const sockaddr_in *>(found->ai_addr);
	::freeaddrinfo(found);
	address.sin_port = htons(port);
	return address.sin_addr.s_addr != 0;
}

} // namespace

bool NTP_Reply_Time(const uint8_t *reply, std::size_t length, const uint8_t (&request)[NTP_Message_Size],
		    time_t &unix_time)
{
	if (length != NTP_Message_Size)
		return false;
	const int mode = reply[0] & 7;
	if (mode != 4 && mode != 2)
		return false;
	if (reply[1] == 0) // stratum 0: unsynchronised or a kiss-o'-death
		return false;
	if (Word_At(reply, 40) == 0 && Word_At(reply, 44) == 0)
		return false;
	if (std::memcmp(reply + 24, request + 40, 8) != 0)
		return false;
	// The 32-bit difference wraps on purpose: seconds below the epoch's are of the era that began
	// in 2036, so the time is right from 1970 to 2106.
	unix_time = static_cast<time_t>(Word_At(reply, 40) - NTP_Unix_Epoch_Offset);
	return true;
}

bool NTP_Time_Update(const char *server, const NTP_Query_Setup_t &setup)
{
	sockaddr_in address{};
	if (!Resolve(server, setup.Port, address))
		return false;
	const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return false;
	// Connected: the kernel passes on only datagrams from the server's address and port.
	if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
		::close(fd);
		return false;
	}

	uint8_t request[NTP_Message_Size] = {};
	request[0] = setup.First_Byte;
	// Our transmit time, which a server echoes as its originate time; the fraction is random
	// so that a stale or forged reply does not match.
	static thread_local std::mt19937 random(std::random_device{}());
	timeval now{};
	::gettimeofday(&now, nullptr);
	const uint32_t seconds = htonl(static_cast<uint32_t>(now.tv_sec) + NTP_Unix_Epoch_Offset);
	const uint32_t fraction = htonl(static_cast<uint32_t>(random()) | 1u);
	std::memcpy(request + 40, &seconds, 4);
	std::memcpy(request + 44, &fraction, 4);

	bool set = false, refused = false;
	for (int attempt = 0; attempt < setup.Attempts && !set; ++attempt) {
		if (::send(fd, request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request)))
			continue;
		const auto deadline = std::chrono::steady_clock::now() + setup.Wait;
		for (;;) {
			const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
				deadline - std::chrono::steady_clock::now());
			if (left.count() <= 0)
				break;
			// poll, not select: the request servers may hold more than FD_SETSIZE descriptors.
			pollfd readable{fd, POLLIN, 0};
			if (::poll(&readable, 1, static_cast<int>((left.count() + 999) / 1000)) <= 0)
				break;
			uint8_t reply[NTP_Message_Size + 1];
			const ssize_t n = ::recv(fd, reply, sizeof(reply), 0);
			if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED)
				break;
			time_t unix_time = 0;
			if (n < 0 || !NTP_Reply_Time(reply, static_cast<std::size_t>(n), request, unix_time))
				continue;
			errno = 0;
			set = setup.Clock_Set ? setup.Clock_Set(unix_time) : System_Clock_Set(unix_time);
			char text[32] = "";
			ctime_r(&unix_time, text);
			if (set) {
				std::fprintf(setup.Out, "NTP: Local Time Updated: %s\n", text);
			} else {
				// e.g. a process without the right to set the clock: asking again
				// would not change that
				std::fprintf(setup.Out, "NTP: Local Time Set - Failed: %s\n",
					     errno ? std::strerror(errno) : "refused");
				refused = true;
			}
			break;
		}
		if (set || refused)
			break;
	}
	::close(fd);
	return set;
}

/*
 * Watches a row of UDP ports from one background thread and sends test datagrams to the same port
 * numbers at Test_Address. Init fills RX_Socket before it starts the thread, which then only reads
 * that array; Close and the destructor set Stop, join, and only then close the descriptors. Keep
 * that order, or the thread could select on a closed or reused descriptor. Test uses its own
 * socket and needs no running thread.
 */
#include "hardware/test_socket_select.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const char *Ok_Failed(bool ok)
{
	return ok ? "Ok" : "Failed";
}

} // namespace

Test_Socket_Select_t::~Test_Socket_Select_t()
{
	if (Thread_Started) {
		// The thread sees the flag once its current wait ends, so the join can take about a
		// second.
		Stop = 1;
		pthread_join(Thread, nullptr);
		Thread_Started = false;
	}
	Sockets_Close();
}

void Test_Socket_Select_t::Sockets_Close()
{
	for (int &fd : RX_Socket) {
		if (fd >= 0)
			::close(fd);
		// Marking the slot -1 makes a second call harmless and tells the thread to skip it.
		fd = -1;
	}
}

bool Test_Socket_Select_t::Init()
{
	static constexpr const char *name = "Test_Socket_Select_Init";
	if (Thread_Started) {
		std::fprintf(Out, "%s: Test_Socket_Select_Thread_Handle!=NULL - Failed\n", name);
		return false;
	}
	Sockets_Close();
	bool failed = false;
	for (int i = 0; i < Sockets; i++) {
		const int port = Port_First + i;
		const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
		if (fd < 0) {
			std::fprintf(Out, "%s: Test_Socket_Select_RX_Socket[%d]: socket(...) - Failed\n", name, i);
			failed = true;
			// A socket that cannot be set up leaves its slot at -1, and the remaining ports are
			// still tried.
			continue;
		}
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_ANY);
		address.sin_port = htons(static_cast<uint16_t>(port));
		if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
			std::fprintf(Out, "%s: Test_Socket_Select_RX_Socket[%d]: bind(...,port=%d,...) - Failed\n", name, i,
				     port);
			::close(fd);
			failed = true;
			continue;
		}
		const int flags = ::fcntl(fd, F_GETFL, 0);
		// On Linux select can report a socket readable and recvfrom still find nothing, for
		// example after a bad checksum. Non-blocking mode keeps the thread from hanging there,
		// where it would miss Stop.
		if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
			std::fprintf(Out, "%s: Test_Socket_Select_RX_Socket[%d]: fcntl(...,O_NONBLOCK) - Failed\n", name, i);
			::close(fd);
			failed = true;
			continue;
		}
		RX_Socket[i] = fd;
		if (!failed)
			std::fprintf(Out, "%s: Test_Socket_Select_RX_Socket[%d][Port=%d] - Ok\n", name, i, port);
	}
	Stop = 0;
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setstacksize(&attributes, 1024 * 1024);
	// The thread keeps a plain pointer to this object, so the object must stay in place until the
	// join.
	Thread_Started = pthread_create(&Thread, &attributes, Thread_Func, this) == 0;
	pthread_attr_destroy(&attributes);
	std::fprintf(Out, "%s: pthread_create(...) - %s\n", name, Ok_Failed(Thread_Started));
	// Without a thread Close refuses to run, so the bound ports are given back here.
	if (!Thread_Started)
		Sockets_Close();
	std::fflush(Out);
	return Thread_Started;
}

bool Test_Socket_Select_t::Close()
{
	static constexpr const char *name = "Test_Socket_Select_Close";
	if (!Thread_Started) {
		std::fprintf(Out, "%s: Test_Socket_Select_Thread_Handle==NULL - Failed\n", name);
		return false;
	}
	Stop = 1;
	const bool joined = pthread_join(Thread, nullptr) == 0;
	Thread_Started = false;
	Sockets_Close();
	std::fprintf(Out, "%s: pthread_join(...) - %s\n", name, Ok_Failed(joined));
	std::fflush(Out);
	return joined;
}

void Test_Socket_Select_t::Test()
{
	static constexpr const char *name = "Test_Socket_Select_Test";
	const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
	if (fd < 0) {
		std::fprintf(Out, "%s: socket(...) - Failed\n", name);
		return;
	}
	sockaddr_in address{};
	address.sin_family = AF_INET;
	// Accepts a dotted IPv4 address only; a host name ends the test here.
	if (::inet_pton(AF_INET, Test_Address.c_str(), &address.sin_addr) != 1) {
		std::fprintf(Out, "%s: ip=\"%s\" - Failed\n", name, Test_Address.c_str());
		::close(fd);
		return;
	}
	const std::vector<uint8_t> datagram(Datagram_Size, 0);
	for (int i = 0; i < Sockets; i++) {
		const int port = Port_First + i;
		address.sin_port = htons(static_cast<uint16_t>(port));
		const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0,
					      reinterpret_cast<const sockaddr *>(&address), sizeof(address));
		// A failed send shows as -1 and the loop goes on to the next port; a full one shows 1450.
		std::fprintf(Out, "%s: sendto(...,ip=\"%s\",port=%d,...) = %d\n", name, Test_Address.c_str(), port,
			     static_cast<int>(sent));
	}
	::close(fd);
	std::fflush(Out);
}

void *Test_Socket_Select_t::Thread_Func(void *self)
{
	static_cast<Test_Socket_Select_t *>(self)->Thread_Run();
	return nullptr;
}

void Test_Socket_Select_t::Thread_Run()
{
	// What arrives is only counted, never read: one buffer serves every socket.
	uint8_t buffer[Buffer_Size];
	static constexpr const char *name = "Test_Socket_Select_Thread_Func";
	std::fprintf(Out, "%s: - Begin\n", name);
	std::fflush(Out);
	while (Stop != 1) {
		// select overwrites the set with the ready descriptors, and on Linux the timeout with the
		// time left, so both are built anew each round.
		fd_set readable;
		FD_ZERO(&readable);
		int highest = -1;
		for (const int fd : RX_Socket)
			if (fd >= 0) {
				FD_SET(fd, &readable);
				if (fd > highest)
					highest = fd;
			}
		if (highest < 0) {
			::sleep(1);
			// With no socket bound, Stop is still checked about once a second.
			continue;
		}
		timeval timeout{1, 0};
		const int ready = ::select(highest + 1, &readable, nullptr, nullptr, &timeout);
		std::fprintf(Out, "%s: select(...) = %d\n", name, ready);
		// On a timeout (0) or an error (-1) the set is not examined.
		for (int i = 0; ready > 0 && i < Sockets; i++) {
			if (RX_Socket[i] < 0 || !FD_ISSET(RX_Socket[i], &readable))
				continue;
			std::fprintf(Out, "%s: Socket[%d] Event\n", name, i);
			sockaddr_in from{};
			socklen_t from_size = sizeof(from);
			// Takes one datagram per socket and round; queued ones make the next select return at
			// once. A datagram over 2000 bytes is cut and reported as 2000.
			const ssize_t got = ::recvfrom(RX_Socket[i], buffer, Buffer_Size, 0,
						       reinterpret_cast<sockaddr *>(&from), &from_size);
			std::fprintf(Out, "%s: Socket[%d]: recvfrom(...)=%d\n", name, i, static_cast<int>(got));
		}
		std::fflush(Out);
	}
	std::fprintf(Out, "%s: - End\n", name);
	std::fflush(Out);
}

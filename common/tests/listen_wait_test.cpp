/*
 * Checks the helpers that tell whether a server socket is listening and that retry a connect until
 * a deadline. What matters throughout is the gap between bind and listen: a Unix socket's file
 * exists from the bind on, yet connects are refused until the listen. Bound_Server_t holds a
 * socket in that gap, so a test chooses the moment of the listen itself. Loopback_Bound does the
 * like for TCP and UDP ports.
 */
#include "common/testing/listen_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <future>
#include <thread>

#include "common/testing/held_clients.h"
#include "common/testing/temp_dir.h"

namespace {

// A server socket bound at path and not yet listening, as a server is between its bind and
// its listen.
struct Bound_Server_t {
	// A failure does not throw but leaves Bound false, so a test has to assert Bound before it
	// uses the server. The bind is skipped when there is no socket or the path gives no address.
	explicit Bound_Server_t(const std::string &path)
	{
		Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		Bound = Fd >= 0 && Unix_Address_Make(path, address, length) &&
			::bind(Fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
	}
	~Bound_Server_t()
	{
		// Closing does not unlink the socket's file; the first test relies on that for its last
		// check.
		if (Fd >= 0)
			::close(Fd);
	}
	// A copy would close the same descriptor a second time.
	Bound_Server_t(const Bound_Server_t &) = delete;
	Bound_Server_t &operator=(const Bound_Server_t &) = delete;
	int Fd = -1;
	bool Bound = false;
};

TEST(Listen_Wait, TellsAListeningSocketFromABoundOne)
{
	Temp_Dir_t dir;
	const std::string path = dir.Path("server");
	EXPECT_FALSE(Unix_Listening(path)) << "no file";
	{
		Bound_Server_t server(path);
		ASSERT_TRUE(server.Bound);
		EXPECT_FALSE(Unix_Listening(path)) << "bound only";
		EXPECT_FALSE(Listen_Wait(path, std::chrono::milliseconds(20)));
		ASSERT_EQ(::listen(server.Fd, 5), 0);
		EXPECT_TRUE(Unix_Listening(path));
		// With no time to wait, the state still has to be looked at once before the deadline
		// counts.
		EXPECT_TRUE(Listen_Wait(path, std::chrono::milliseconds(0)));
		EXPECT_FALSE(Unix_Listening(dir.Path("serve"))) << "a path that only starts the same";
	}
	EXPECT_FALSE(Unix_Listening(path)) << "closed, its file left behind";
}

// The server listens only after the client's first attempts were refused: the client gets
// through once it does. A client that tries once fails here.
TEST(Listen_Wait, AHeldClientConnectsToAServerThatListensLate)
{
	Temp_Dir_t dir;
	const std::string path = dir.Path("server");
	Bound_Server_t server(path);
	ASSERT_TRUE(server.Bound);
	// The policy must be async: a deferred call would not start by itself, and wait_for would
	// return deferred instead of timeout.
	auto client = std::async(std::launch::async, [&] { return Held_Client_Connect(path); });
	EXPECT_EQ(client.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
		<< "gave up while the server was still only bound";
	// Has to come before client.get(), which would otherwise wait for a connect that cannot
	// succeed yet.
	ASSERT_EQ(::listen(server.Fd, 5), 0);
	const int fd = client.get();
	ASSERT_GE(fd, 0);
	// The client is already connected at this point: a Unix stream connect completes once it is
	// queued in the backlog, without an accept.
	const int accepted = ::accept4(server.Fd, nullptr, nullptr, SOCK_CLOEXEC);
	EXPECT_GE(accepted, 0);
	::close(accepted);
	::close(fd);
}

TEST(Listen_Wait, ConnectRetryGivesUpAtItsDeadline)
{
	Temp_Dir_t dir;
	// Cleared so that the ENOENT below can only stem from this call. The errno of the failed
	// attempts must outlive the retries: ENOENT without a file, ECONNREFUSED when bound but not
	// listening.
	errno = 0;
	EXPECT_EQ(Connect_Retry(dir.Path("nobody"), std::chrono::milliseconds(20)), -1);
	EXPECT_EQ(errno, ENOENT);
	Bound_Server_t server(dir.Path("bound"));
	ASSERT_TRUE(server.Bound);
	EXPECT_EQ(Connect_Retry(dir.Path("bound"), std::chrono::milliseconds(20)), -1);
	EXPECT_EQ(errno, ECONNREFUSED);
}

// A loopback socket of the type on a port the kernel picks; the port.
int Loopback_Bound(int fd)
{
	// The zeroed sin_port asks the kernel for a free port, which getsockname then reads back. A
	// failure of either call gives -1, hence the callers' check for more than 0.
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
	    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
		return -1;
	return ntohs(address.sin_port);
}

TEST(Listen_Wait, TellsATcpListenerFromABoundSocketAndSeesABoundUdpPort)
{
	const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	const int tcp_port = Loopback_Bound(tcp);
	ASSERT_GT(tcp_port, 0);
	EXPECT_FALSE(Inet_Port_Bound("tcp", tcp_port)) << "bound only";
	ASSERT_EQ(::listen(tcp, 1), 0);
	EXPECT_TRUE(Inet_Port_Bound("tcp", tcp_port));
	const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	const int udp_port = Loopback_Bound(udp);
	ASSERT_GT(udp_port, 0);
	// UDP has no listening state, so the bind alone is enough here, unlike for TCP above.
	EXPECT_TRUE(Inet_Port_Bound("udp", udp_port));
	::close(udp);
	::close(tcp);
}

} // namespace

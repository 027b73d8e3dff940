#include "common/request_server.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/held_clients.h"
#include "common/testing/temp_dir.h"
#include "common/unix_address.h"

namespace {

using namespace std::chrono_literals;

// A line server: a request is a line, answered "<uid>:<line>" and closed; "exit" ends it. Each
// client binds an abstract name carrying the user it stands for, which the server reads back
// from the accepted socket in place of the peer's credentials.
class Request_Server : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The clients and the server's ends of the burst all live in this process.
		rlimit files{};
		ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
		files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
		ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
		ASSERT_GE(files.rlim_cur, 2300u) << "too few descriptors for a burst of clients";
		Listen_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un address;
		socklen_t length = 0;
		ASSERT_TRUE(Unix_Address_Make(Path, address, length));
		ASSERT_EQ(::bind(Listen_Fd, reinterpret_cast<sockaddr *>(&address), length), 0);
		ASSERT_EQ(::listen(Listen_Fd, 128), 0);
		Server = std::thread([this] {
			std::vector<char> scratch;
			Request_Limits_t limits;
			limits.Deadline = std::chrono::hours(1); // nobody is cut by the clock here
			Request_Server_Run(
				Listen_Fd, limits, scratch,
				[this](Request_Connection_t &connection, bool ended) { return Step(connection, ended); },
				[] { std::this_thread::sleep_for(10ms); }, Uid_Of);
		});
	}
	void TearDown() override
	{
		if (Server.joinable()) {
			// A test that failed halfway must not leave the server held inside a request.
			try {
				Gate_Open.set_value();
			} catch (const std::future_error &) {
			}
			const int fd = Connect_As(0);
			::send(fd, "exit\n", 5, MSG_NOSIGNAL);
			Server.join();
			::close(fd);
		}
		if (Listen_Fd >= 0)
			::close(Listen_Fd);
	}

	static uid_t Uid_Of(int fd)
	{
		sockaddr_un address{};
		socklen_t length = sizeof(address);
		if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || length <= 2)
			return static_cast<uid_t>(-1);
		// "\0<pid>-<uid>-<n>"
		const std::string name(address.sun_path + 1, length - offsetof(sockaddr_un, sun_path) - 1);
		const std::size_t dash = name.find('-');
		return static_cast<uid_t>(std::strtoul(name.c_str() + dash + 1, nullptr, 10));
	}

	// A client standing for uid; -1 when it could not connect.
	int Connect_As(uid_t uid)
	{
		const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_un own{};
		own.sun_family = AF_UNIX;
		const std::string name = std::to_string(::getpid()) + "-" + std::to_string(uid) + "-" +
					 std::to_string(Names++);
		std::memcpy(own.sun_path + 1, name.data(), name.size());
		const auto own_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
		sockaddr_un address;
		socklen_t length = 0;
		if (::bind(fd, reinterpret_cast<sockaddr *>(&own), own_length) == 0 &&
		    Unix_Address_Make(Path, address, length) &&
		    ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0)
			return fd;
		::close(fd);
		return -1;
	}

	static std::string Reply(int fd)
	{
		const std::vector<uint8_t> reply = Held_Client_Reply(fd);
		return std::string(reply.begin(), reply.end());
	}

	Request_Step_t Step(Request_Connection_t &connection, bool ended)
	{
		const std::size_t end = connection.Received.find('\n');
		if (end == std::string::npos)
			return ended ? Request_Step_t::CLOSE : Request_Step_t::WAIT;
		const std::string line = connection.Received.substr(0, end);
		if (line == "exit")
			return Request_Step_t::EXIT;
		if (line == "gate") {
			Gate_Entered.set_value();
			Gate_Open.get_future().wait();
		}
		{
			std::lock_guard lock(Served_Lock);
			Served.push_back(std::to_string(connection.Uid) + ":" + line);
		}
		const std::string reply = std::to_string(connection.Uid) + ":" + line;
		::send(connection.Fd, reply.data(), reply.size(), MSG_NOSIGNAL);
		return Request_Step_t::CLOSE;
	}

	Temp_Dir_t Dir;
	const std::string Path = Dir.Path("server");
	int Listen_Fd = -1;
	std::thread Server;
	int Names = 0;
	std::promise<void> Gate_Entered, Gate_Open;
	std::mutex Served_Lock;
	std::vector<std::string> Served;
};

// Two users fill their shares with silent connections: root is still answered, a third user
// and a connection beyond a share wait rather than being closed, and are answered once places
// free.
TEST_F(Request_Server, RootIsAnsweredBesideTwoUsersFullSharesAndOthersWaitTheirTurn)
{
	Held_Clients_t held;
	const Request_Limits_t limits;
	for (const uid_t uid : {1000u, 1001u})
		for (std::size_t i = 0; i < limits.Per_User_Max; i++)
			ASSERT_GE(held.Fds.emplace_back(Connect_As(uid)), 0);
	const int beyond = held.Fds.emplace_back(Connect_As(1000));
	const int third = held.Fds.emplace_back(Connect_As(1002));
	ASSERT_GE(beyond, 0);
	ASSERT_GE(third, 0);
	ASSERT_EQ(::send(beyond, "b\n", 2, MSG_NOSIGNAL), 2);
	ASSERT_EQ(::send(third, "c\n", 2, MSG_NOSIGNAL), 2);

	for (int round = 0; round < 8; round++) {
		const int root = Connect_As(0);
		ASSERT_GE(root, 0);
		ASSERT_EQ(::send(root, "status\n", 7, MSG_NOSIGNAL), 7);
		EXPECT_EQ(Reply(root), "0:status") << "round " << round;
		::close(root);
	}
	EXPECT_TRUE(Held_Client_Untouched(beyond));
	EXPECT_TRUE(Held_Client_Untouched(third));
	// Two of the first user's go: both waiting ones have a place.
	held.Close(held.Fds[0]);
	held.Close(held.Fds[1]);
	EXPECT_EQ(Reply(beyond), "1000:b");
	EXPECT_EQ(Reply(third), "1002:c");
	for (std::size_t i = 2; i < 2 * limits.Per_User_Max; i++)
		EXPECT_TRUE(Held_Client_Untouched(held.Fds[i])) << i;
}

// A burst of one user's clients, far beyond its share, all connected before any sends, is
// answered in full.
TEST_F(Request_Server, ABurstOfOneUsersClientsIsAnsweredInFull)
{
	Held_Clients_t held;
	for (int i = 0; i < 1000; i++)
		ASSERT_GE(held.Fds.emplace_back(Connect_As(1000)), 0) << i;
	for (int i = 0; i < 1000; i++) {
		const std::string line = std::to_string(i) + "\n";
		ASSERT_EQ(::send(held.Fds[i], line.data(), line.size(), MSG_NOSIGNAL),
			  static_cast<ssize_t>(line.size())) << i;
	}
	int answered = 0;
	for (int i = 0; i < 1000; i++)
		answered += Reply(held.Fds[i]) == "1000:" + std::to_string(i);
	EXPECT_EQ(answered, 1000);
}

// Sixty whole requests of one user are ahead of root's: root's is served among the first
// few, not after all of them.
TEST_F(Request_Server, UsersTakeTurnsSoOneUsersManyRequestsDoNotHoldAnothersBack)
{
	// The server is held inside a request while the others queue up, so that all of them
	// are there at once when it goes on.
	const int gate = Connect_As(2000);
	ASSERT_GE(gate, 0);
	ASSERT_EQ(::send(gate, "gate\n", 5, MSG_NOSIGNAL), 5);
	Gate_Entered.get_future().wait();
	Held_Clients_t held;
	for (int i = 0; i < 60; i++) {
		const int fd = held.Fds.emplace_back(Connect_As(1000));
		ASSERT_GE(fd, 0);
		ASSERT_EQ(::send(fd, "loop\n", 5, MSG_NOSIGNAL), 5);
	}
	const int root = held.Fds.emplace_back(Connect_As(0));
	ASSERT_GE(root, 0);
	ASSERT_EQ(::send(root, "status\n", 7, MSG_NOSIGNAL), 7);
	Gate_Open.set_value();
	EXPECT_EQ(Reply(root), "0:status");
	for (int i = 0; i < 60; i++)
		EXPECT_EQ(Reply(held.Fds[i]), "1000:loop");
	::close(gate);
	std::lock_guard lock(Served_Lock);
	const auto at = std::find(Served.begin(), Served.end(), "0:status") - Served.begin();
	ASSERT_EQ(Served.size(), 62u);
	EXPECT_LE(at, 4) << "root's request was served after " << at - 1 << " of the other user's";
}

} // namespace

#include "common/request_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <list>

namespace {

using Clock_t = std::chrono::steady_clock;
constexpr int Accepts_Per_Pass = 32;

bool Accept_Error_Passes(int error)
{
	return error == EINTR || error == ECONNABORTED || error == EPROTO || error == EMFILE ||
	       error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

uid_t Peer_Uid(int fd)
{
	ucred credentials{};
	socklen_t length = sizeof(credentials);
	if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return static_cast<uid_t>(-1);
	return credentials.uid;
}

class Loop_t {
public:
	Loop_t(const Request_Limits_t &limits, std::vector<char> &scratch, const Request_Step_Func_t &step)
		: Limits(limits), Scratch(scratch), Step(step)
	{
	}
	~Loop_t()
	{
		for (const Request_Connection_t &connection : Connections)
			::close(connection.Fd);
	}

	// False once a step said EXIT.
	bool Accept(int listen_fd, int &error);
	// Steps the connections that are ready or late, after a wait for one when wait is set;
	// false once a step said EXIT. A listen_fd of -1 is not looked at.
	bool Poll_And_Serve(int listen_fd, bool wait, bool &listen_ready);

private:
	// Reads what is there and steps.
	Request_Step_t Read(Request_Connection_t &connection);
	Request_Step_t Stepped(Request_Connection_t &connection, bool ended);

	const Request_Limits_t &Limits;
	std::vector<char> &Scratch;
	const Request_Step_Func_t &Step;
	std::list<Request_Connection_t> Connections;
};

Request_Step_t Loop_t::Stepped(Request_Connection_t &connection, bool ended)
{
	const Request_Step_t next = Step(connection, ended);
	if (next == Request_Step_t::WAIT && ended)
		return Request_Step_t::CLOSE; // nothing more will come
	return next;
}

Request_Step_t Loop_t::Read(Request_Connection_t &connection)
{
	for (;;) {
		const std::size_t had = connection.Received.size();
		const std::size_t room = std::min(Limits.Request_Max - std::min(had, Limits.Request_Max), Scratch.size());
		if (room == 0)
			return Stepped(connection, true); // as far as it may go
		const ssize_t n = ::recv(connection.Fd, Scratch.data(), room, MSG_DONTWAIT);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return Request_Step_t::WAIT;
		if (n <= 0)
			return Stepped(connection, true);
		connection.Received.append(Scratch.data(), static_cast<std::size_t>(n));
		if (const Request_Step_t next = Stepped(connection, false); next != Request_Step_t::WAIT)
			return next;
	}
}

bool Loop_t::Accept(int listen_fd, int &error)
{
	// A stream of new clients must not keep the loop from those it holds.
	for (int round = 0; round < Accepts_Per_Pass; round++) {
		const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
		if (fd < 0) {
			if (errno != EAGAIN && errno != EWOULDBLOCK)
				error = errno;
			return true;
		}
		const uid_t uid = Peer_Uid(fd);
		auto full = [&] {
			const auto same = std::count_if(Connections.begin(), Connections.end(),
							[&](const Request_Connection_t &other) { return other.Uid == uid; });
			return Connections.size() >= Limits.Connections_Max ||
			       static_cast<std::size_t>(same) >= Limits.Per_User_Max;
		};
		// Clients that have gone, or whose requests are whole, give way first.
		bool listen_ready = false;
		if (full() && !Poll_And_Serve(-1, false, listen_ready)) {
			::close(fd);
			return false;
		}
		if (full()) {
			::close(fd);
			continue;
		}
		// A reply is small, but a client that takes nothing must not hold the loop either.
		const auto ms = Limits.Deadline.count();
		const timeval timeout{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
		::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
		Request_Connection_t connection;
		connection.Fd = fd;
		connection.Uid = uid;
		connection.Deadline = Clock_t::now() + Limits.Deadline;
		// What came with the connection is served at once.
		const Request_Step_t next = Read(connection);
		if (next == Request_Step_t::WAIT) {
			Connections.push_back(std::move(connection));
			continue;
		}
		::close(fd);
		if (next == Request_Step_t::EXIT)
			return false;
	}
	return true;
}

bool Loop_t::Poll_And_Serve(int listen_fd, bool wait_for_one, bool &listen_ready)
{
	std::vector<pollfd> polled{{listen_fd, POLLIN, 0}};
	auto due = Clock_t::time_point::max();
	for (const Request_Connection_t &connection : Connections) {
		polled.push_back({connection.Fd, POLLIN, 0});
		due = std::min(due, connection.Deadline);
	}
	int wait = -1;
	if (!wait_for_one)
		wait = 0;
	else if (due != Clock_t::time_point::max())
		wait = static_cast<int>(std::clamp<long long>(
			std::chrono::ceil<std::chrono::milliseconds>(due - Clock_t::now()).count(), 0, 1 << 30));
	if (::poll(polled.data(), polled.size(), wait) < 0) {
		listen_ready = false;
		return true; // a signal: look again
	}
	listen_ready = polled[0].revents != 0;
	std::size_t i = 1;
	for (auto it = Connections.begin(); it != Connections.end(); i++) {
		// What came before the deadline counts, even when another request's handling kept
		// the loop past it.
		const bool late = Clock_t::now() >= it->Deadline;
		Request_Step_t next = Request_Step_t::WAIT;
		if (polled[i].revents != 0 || late)
			next = Read(*it);
		if (next == Request_Step_t::WAIT && late)
			next = Stepped(*it, true);
		if (next == Request_Step_t::WAIT) {
			++it;
			continue;
		}
		::close(it->Fd);
		it = Connections.erase(it);
		if (next == Request_Step_t::EXIT)
			return false;
	}
	return true;
}

} // namespace

int Request_Server_Run(int listen_fd, const Request_Limits_t &limits, std::vector<char> &scratch,
		       const Request_Step_Func_t &step, const std::function<void()> &pause)
{
	if (scratch.empty())
		scratch.resize(limits.Request_Max + 1);
	::fcntl(listen_fd, F_SETFL, ::fcntl(listen_fd, F_GETFL) | O_NONBLOCK);
	Loop_t loop(limits, scratch, step);
	bool listen_ready = true;
	for (;;) {
		if (listen_ready) {
			int error = 0;
			if (!loop.Accept(listen_fd, error))
				return 0;
			if (error != 0 && !Accept_Error_Passes(error))
				return error;
			if (error != 0 && error != EINTR)
				pause();
		}
		if (!loop.Poll_And_Serve(listen_fd, true, listen_ready))
			return 0;
	}
}

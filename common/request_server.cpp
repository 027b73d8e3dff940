#include "common/request_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <list>
#include <map>
#include <utility>

namespace {

using Clock_t = std::chrono::steady_clock;
using Connection_List_t = std::list<Request_Connection_t>;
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
	Loop_t(const Request_Limits_t &limits, std::vector<char> &scratch, const Request_Step_Func_t &step,
	       const Request_Uid_Func_t &uid_of)
		: Limits(limits), Scratch(scratch), Step(step), Uid_Of(uid_of)
	{
	}
	~Loop_t()
	{
		for (const Request_Connection_t &connection : Connections)
			::close(connection.Fd);
		for (const auto &[uid, fds] : Waiting)
			for (const int fd : fds)
				::close(fd);
	}

	// Takes what the listening socket holds; error is set when an accept failed.
	void Accept(int listen_fd, int &error);
	// False while only root's connections fill the waiting room: new ones stay queued in the
	// listening socket.
	bool Can_Accept() const;
	// Steps the connections that are ready or late, after a wait for one when wait is set;
	// false once a step said EXIT.
	bool Poll_And_Serve(int listen_fd, bool wait, bool &listen_ready);

private:
	// Reads what is there and steps.
	Request_Step_t Read(Request_Connection_t &connection);
	Request_Step_t Stepped(Request_Connection_t &connection, bool ended);
	bool Has_Place(uid_t uid) const;
	void Admit(int fd, uid_t uid);
	void Close(Connection_List_t::iterator it);
	// Lets waiting connections in while places are free, a user at a time in turn.
	void Let_In();
	// Closes the newest waiting connection of the user, other than root, with most waiting;
	// false when no such user waits.
	bool Drop_Waiting();

	const Request_Limits_t &Limits;
	std::vector<char> &Scratch;
	const Request_Step_Func_t &Step;
	const Request_Uid_Func_t &Uid_Of;
	Connection_List_t Connections;
	std::map<uid_t, std::size_t> Open_Of;
	std::size_t Open_Shared = 0; // of users other than root
	std::map<uid_t, std::deque<int>> Waiting;
	std::size_t Waiting_Count = 0;
	uid_t Let_In_Last = 0;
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

bool Loop_t::Has_Place(uid_t uid) const
{
	const auto open = Open_Of.find(uid);
	const std::size_t own = open == Open_Of.end() ? 0 : open->second;
	if (uid == 0)
		return own < Limits.Root_Max;
	return own < Limits.Per_User_Max && Open_Shared < Limits.Connections_Max;
}

void Loop_t::Admit(int fd, uid_t uid)
{
	// A reply is small, but a client that takes nothing must not hold the loop either.
	const auto ms = Limits.Deadline.count();
	const timeval timeout{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
	::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
	Request_Connection_t connection;
	connection.Fd = fd;
	connection.Uid = uid;
	// A connection that waited is timed from when it is let in: until then it was not read.
	connection.Deadline = Clock_t::now() + Limits.Deadline;
	Connections.push_back(std::move(connection));
	Open_Of[uid]++;
	if (uid != 0)
		Open_Shared++;
}

void Loop_t::Close(Connection_List_t::iterator it)
{
	::close(it->Fd);
	if (--Open_Of[it->Uid] == 0)
		Open_Of.erase(it->Uid);
	if (it->Uid != 0)
		Open_Shared--;
	Connections.erase(it);
}

void Loop_t::Let_In()
{
	while (Waiting_Count > 0) {
		// The next user after the last one let in, so that no user waits behind another's queue.
		auto it = Waiting.upper_bound(Let_In_Last);
		bool any = false;
		for (std::size_t seen = 0; seen < Waiting.size(); seen++, ++it) {
			if (it == Waiting.end())
				it = Waiting.begin();
			if (Has_Place(it->first)) {
				any = true;
				break;
			}
		}
		if (!any)
			return;
		const uid_t uid = it->first;
		const int fd = it->second.front();
		it->second.pop_front();
		if (it->second.empty())
			Waiting.erase(it);
		Waiting_Count--;
		Let_In_Last = uid;
		Admit(fd, uid);
	}
}

bool Loop_t::Drop_Waiting()
{
	auto most = Waiting.end();
	for (auto it = Waiting.begin(); it != Waiting.end(); ++it)
		if (it->first != 0 && (most == Waiting.end() || it->second.size() > most->second.size()))
			most = it;
	if (most == Waiting.end())
		return false;
	::close(most->second.back());
	most->second.pop_back();
	if (most->second.empty())
		Waiting.erase(most);
	Waiting_Count--;
	return true;
}

bool Loop_t::Can_Accept() const
{
	return Waiting_Count < Limits.Waiting_Max || Waiting.size() > 1 || Waiting.count(0) == 0;
}

void Loop_t::Accept(int listen_fd, int &error)
{
	// A stream of new clients must not keep the loop from those it holds.
	for (int round = 0; round < Accepts_Per_Pass; round++) {
		// Room for whoever comes next, which may be root; with only root waiting, the rest
		// stay in the listening socket's queue.
		if (Waiting_Count >= Limits.Waiting_Max && !Drop_Waiting())
			return;
		const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
		if (fd < 0) {
			if ((errno == EMFILE || errno == ENFILE) && Drop_Waiting())
				continue;
			if (errno != EAGAIN && errno != EWOULDBLOCK)
				error = errno;
			return;
		}
		const uid_t uid = Uid_Of ? Uid_Of(fd) : Peer_Uid(fd);
		if (Waiting.empty() && Has_Place(uid)) {
			Admit(fd, uid);
			continue;
		}
		Waiting[uid].push_back(fd);
		Waiting_Count++;
		Let_In();
	}
}

bool Loop_t::Poll_And_Serve(int listen_fd, bool wait_for_one, bool &listen_ready)
{
	std::vector<pollfd> polled{{Can_Accept() ? listen_fd : -1, POLLIN, 0}};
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
	// One turn a pass for each user with something to read; a connection past its deadline
	// is ended whoever's it is. A connection read but not done with goes last among its
	// user's, so that the user's others come next.
	std::vector<Connection_List_t::iterator> turns;
	std::map<uid_t, bool> had_turn;
	std::size_t i = 1;
	const auto now = Clock_t::now();
	for (auto it = Connections.begin(); it != Connections.end(); ++it, i++) {
		const bool late = now >= it->Deadline;
		if (late || (polled[i].revents != 0 && !std::exchange(had_turn[it->Uid], true)))
			turns.push_back(it);
	}
	for (const auto it : turns) {
		// What came before the deadline counts, even when another request's handling kept
		// the loop past it.
		const bool late = Clock_t::now() >= it->Deadline;
		Request_Step_t next = Read(*it);
		if (next == Request_Step_t::WAIT && late)
			next = Stepped(*it, true);
		if (next == Request_Step_t::WAIT) {
			Connections.splice(Connections.end(), Connections, it);
			continue;
		}
		Close(it);
		if (next == Request_Step_t::EXIT)
			return false;
	}
	Let_In();
	return true;
}

void Open_Files_Raise()
{
	rlimit files{};
	if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
		files.rlim_cur = files.rlim_max;
		::setrlimit(RLIMIT_NOFILE, &files);
	}
}

} // namespace

int Request_Server_Run(int listen_fd, const Request_Limits_t &limits, std::vector<char> &scratch,
		       const Request_Step_Func_t &step, const std::function<void()> &pause,
		       const Request_Uid_Func_t &uid_of)
{
	if (scratch.empty())
		scratch.resize(limits.Request_Max + 1);
	Open_Files_Raise();
	::fcntl(listen_fd, F_SETFL, ::fcntl(listen_fd, F_GETFL) | O_NONBLOCK);
	Loop_t loop(limits, scratch, step, uid_of);
	bool listen_ready = true;
	for (;;) {
		if (listen_ready) {
			int error = 0;
			loop.Accept(listen_fd, error);
			if (error != 0 && !Accept_Error_Passes(error))
				return error;
			if (error != 0 && error != EINTR)
				pause();
		}
		if (!loop.Poll_And_Serve(listen_fd, true, listen_ready))
			return 0;
	}
}

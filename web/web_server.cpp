// The web program's HTTP server: one thread reading and writing every connection at once, one
// request each; whole requests are handled one at a time.

#include "web/web_server.h"

#include "web/page_context.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs a poll loop over the listening socket, an eventfd and the accepted connections, moving each
// connection through receive, handle, send and close. Connection_Step reads the bytes and
// Reply_Make picks the answer: a cached file for a GET, or for a POST the text of Quick or of the
// handler thread. Reply_Start and Send then write it out. Jobs and Finished pass between the two
// threads under Jobs_Mutex, and a write to Wake makes the poll loop collect finished jobs. Held,
// Connections and Files have no lock, so while the loop runs they belong to its thread. The calls
// go start, preload, run, stop, join.
std::string Peer_Address(int connection)
{
	sockaddr_in peer{};
	socklen_t peer_length = sizeof(peer);
	char address[INET_ADDRSTRLEN] = "";
	if (::getpeername(connection, reinterpret_cast<sockaddr *>(&peer), &peer_length) == 0)
		::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof(address));
	return address;
}

// realpath resolves links and dot segments and fails when the path does not exist, so an empty
// result means there is nothing to open.
std::string Real_Path(const std::string &path)
{
	char resolved[PATH_MAX];
	return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

} // namespace

void Web_Server_Request_Store(ZEM_Web_Page_Context_t &context, const ZEM_Web_Request_t &request,
			      std::string_view client_address)
{
	auto store = [](char *buffer, std::string_view text) {
		size_t n = std::min(text.size(), static_cast<size_t>(ZEM_Web_Request_Buffer_Size - 1));
		// An absent header is a null view, which memcpy may not be given.
		text.copy(buffer, n);
		buffer[n] = '\0';
		return static_cast<int>(n);
	};
	// The count of bytes stored, smaller than the body when that was cut. A body may hold NUL
	// bytes, so the terminator alone would not mark its end.
	context.Request_Body_Length = store(context.Request_Body.get(), request.Body);
	store(context.Content_Length.get(), request.Content_Length);
	store(context.Cookie.get(), request.Cookie);
	store(context.Client_Address.get(), client_address);
}

bool Web_Server_File_Load(const std::string &root, const std::string &path, Web_Server_File_t &file)
{
	file.Path = root + path;
	std::string real_root = Real_Path(root);
	std::string real = Real_Path(file.Path);
	// The added slash keeps sibling directories out: with the root /srv/www, the path /srv/www2/a
	// begins with the root's text but not with /srv/www/. The size test refuses the root itself.
	if (real_root.empty() || real.size() <= real_root.size() || !real.starts_with(real_root + "/"))
		return false;
	// O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the fstat below then
	// refuses whatever is not a regular file.
	int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return false;
	struct stat st {};
	bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
		  st.st_size <= ZEM_Web_File_Size_Max;
	if (ok) {
		std::shared_ptr<char[]> buf(new char[static_cast<size_t>(st.st_size)]);
		ssize_t total = 0;
		// read may give fewer bytes than asked for. A file that shrank after the fstat ends the
		// loop short and is refused.
		while (total < st.st_size) {
			ssize_t n = ::read(fd, buf.get() + total, static_cast<size_t>(st.st_size - total));
			if (n <= 0)
				break;
			total += n;
		}
		ok = total == st.st_size;
		if (ok) {
			file.Buf = std::move(buf);
			file.Buf_Len = static_cast<int>(total);
		}
	}
	::close(fd);
	file.Valid = ok;
	return ok;
}

ZEM_Web_Server_t::ZEM_Web_Server_t(int port, std::string web_root, Post_Handler_t post,
				   std::function<std::string()> error_page)
	: Port(port), Web_Root(std::move(web_root)), Post(std::move(post)), Error_Page(std::move(error_page)),
	  Chunk(std::make_unique_for_overwrite<char[]>(Chunk_Size))
{
}

ZEM_Web_Server_t::~ZEM_Web_Server_t()
{
	// The stop must come first: the threads end only once Stopping is set, so a join alone would
	// wait for ever.
	Web_Server_Stop();
	Web_Server_Join();
}

bool ZEM_Web_Server_t::Web_Server_Start(bool loopback_only)
{
	int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (s < 0) {
		std::printf("\n\nStart ZEM Web Server: Failed (Line %d)\n", __LINE__);
		std::printf("ZEM Web Server: Exit\n");
		return false;
	}
	int one = 1;
	::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
	// Each connection is given 100 ms to start its request. A browser opens connections ahead of
	// its requests: the kernel holds a connection back until its first bytes come, so that none
	// is cut before its request.
	int defer_seconds = ZEM_Web_Defer_Accept_S;
	::setsockopt(s, IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer_seconds, sizeof(defer_seconds));
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(Port));
	address.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
	socklen_t length = sizeof(address);
	if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(s, 100) != 0 ||
	    ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
		std::printf("\n\nStart ZEM Web Server(port %d): Failed (Line %d)\n", Port, __LINE__);
		std::printf("ZEM Web Server: Exit\n");
		::close(s);
		return false;
	}
	// With Port 0 the kernel picks a free port, which getsockname has written back into address.
	Bound = ntohs(address.sin_port);
	std::printf("\n\nStart ZEM Web Server(port %d): Ok\n", Port);
	Stopping = false;
	Socket = s;
	return true;
}

void ZEM_Web_Server_t::Web_Server_Stop()
{
	{
		// The flag is set under the mutex because the handler tests it and then waits: set between
		// the two without the lock, it would be missed and the notify lost.
		const std::lock_guard lock(Jobs_Mutex);
		Stopping = true;
	}
	Jobs_Ready.notify_all();
	// The shutdown wakes the poll on the listening socket but leaves the descriptor open, so its
	// number cannot be reused while the server thread still holds it.
	if (Socket >= 0)
		::shutdown(Socket, SHUT_RDWR);
}

void ZEM_Web_Server_t::Web_Server_Join()
{
	if (Thread.joinable())
		Thread.join();
	if (Handler.joinable())
		Handler.join();
	// Both threads are gone by now, which matters because the handler writes to Wake and the
	// server thread polls it. Jobs and replies nobody collected are dropped here.
	if (Wake >= 0 && Stopping) {
		::close(Wake);
		Wake = -1;
		Handing = false;
		Jobs.clear();
		Finished.clear();
	}
	if (Socket >= 0 && Stopping) {
		::close(Socket);
		Socket = -1;
	}
}

bool ZEM_Web_Server_t::Web_Server_Run()
{
	if (Socket < 0 || Thread.joinable())
		return false;
	Wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (Wake < 0)
		return false;
	// Set before the threads start, as Reply_Make reads it without a lock.
	Handing = true;
	Handler = std::thread([this] { Handler_Thread(); });
	Thread = std::thread([this] { Web_Server_Thread(); });
	return true;
}

void ZEM_Web_Server_t::Web_Server_Files_Preload()
{
	// The index page is loaded twice because the first copy is renamed below, so that both / and
	// /index.html find it. These three entries take places 0 to 2, which File_Get does not evict.
	for (const char *name : {"/index.html", "/index.html", "/cgi-bin/Templates/index_template.html"}) {
		Web_Server_File_t file;
		file.Name = name;
		Web_Server_File_Load(Web_Root, name, file);
		// An entry whose load failed is kept with Valid false: File_Get finds it by name, and
		// Reply_Make sends the error page without going to the disk again.
		Files.push_back(std::move(file));
	}
	Files[0].Name = "/";
}

const Web_Server_File_t *ZEM_Web_Server_t::File_Get(const std::string &path)
{
	// A cached file is not read again, so a change on disk shows only once its entry has been
	// evicted. The pointer returned holds until the next call, since adding or erasing entries can
	// move them.
	for (const Web_Server_File_t &file : Files)
		if (file.Name == path)
			return &file;
	// Misses stay out of the cache, and the cache stays bounded.
	Web_Server_File_t file;
	file.Name = path;
	if (!Web_Server_File_Load(Web_Root, path, file))
		return nullptr;
	// The longest cached file after the three preloaded ones goes. A reply still being sent from
	// it keeps the bytes through its own shared pointer.
	if (Files.size() >= ZEM_Web_Files_Max)
		Files.erase(Files.begin() + 3);
	Files.push_back(std::move(file));
	return &Files.back();
}

ZEM_Web_Server_t::Clock_t::time_point ZEM_Web_Server_t::Connection_Due(const Connection_t &connection) const
{
	using std::chrono::milliseconds;
	switch (connection.Phase) {
	case Connection_t::Phase_t::RECEIVE: {
		const auto deadline = connection.Started + Receive_Deadline;
		if (connection.End != ZEM_Web_Request_End::OPEN)
			return deadline;
		// With the default times and a start at 0 ms, a last byte at 300 ms makes the connection
		// due at 400 ms; a last byte at 1950 ms makes it due at 2000 ms, where the deadline cuts
		// the idle time short.
		return std::min(deadline, connection.Last + milliseconds(ZEM_Web_Receive_Idle_Ms));
	}
	case Connection_t::Phase_t::HANDLE:
		return Clock_t::time_point::max();  // the handler's own time-outs bound it
	case Connection_t::Phase_t::SEND:
		// Last moves with every partial send, so a slow client that keeps taking bytes is not
		// dropped.
		return connection.Last + milliseconds(ZEM_Web_Send_Idle_Ms);
	case Connection_t::Phase_t::CLOSE:
		return connection.Last + milliseconds(ZEM_Web_Close_Ms);
	case Connection_t::Phase_t::DONE:
		break;
	}
	return Clock_t::time_point::min();
}

// Either an event or the time alone can move the connection on. One call may pass through several
// phases: a short GET can be read, answered and brought to CLOSE at once.
void ZEM_Web_Server_t::Connection_Step(Connection_t &connection, short events, Clock_t::time_point now)
{
	using Phase = Connection_t::Phase_t;
	// A request whose end is known is answered as soon as it is whole; one whose end is not
	// given ends when the client stops sending. Whatever is still short of its end at the
	// deadline, or when the client closes, is no request.
	if (connection.Phase == Phase::RECEIVE && events != 0) {
		std::string &received = connection.Received;
		// Read through one buffer: a connection holds only what it has received.
		char *const chunk = Chunk.get();
		for (;;) {
			const size_t had = received.size();
			// A request that reaches the buffer size less one is refused below, so room is at
			// least 1 here and a result of 0 from recv can only mean that the peer has stopped
			// sending.
			const size_t room = static_cast<size_t>(ZEM_Web_Rx_Buf_Size - 1) - had;
			const ssize_t n = ::recv(connection.Fd, chunk, std::min(room, Chunk_Size), MSG_DONTWAIT);
			if (n > 0 && had + static_cast<size_t>(n) > received.capacity()) {
				// Grown by doubling, as the string would; what is held is its capacity.
				const size_t wanted = std::max(had + static_cast<size_t>(n),
							       std::min(2 * received.capacity(), static_cast<size_t>(ZEM_Web_Rx_Buf_Size)));
				// Only the growth is asked for: at capacity 40000 with 39000 bytes held, 2000 more
				// make wanted 80000, unless the buffer size caps it, and the growth 40000. On
				// false this connection has already been answered and its buffer freed, so nothing
				// may be appended.
				if (!Held_Room(connection, wanted - received.capacity(), now))
					return;
				const size_t before = received.capacity();
				received.reserve(wanted);
				// Counted by the real capacity, as reserve may give more than was asked. Held and
				// Counted rise by the same amount, so that the share can be taken off again later.
				Held += received.capacity() - before;
				connection.Counted += received.capacity() - before;
			}
			if (n > 0)
				received.append(chunk, static_cast<size_t>(n));
			if (n < 0 && errno == EINTR)
				continue;
			if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
				break;
			// The end of sending completes a request of open length, so the bytes held so far are
			// the request, and 0 of them means no reply. A request of known length is still short
			// here and is refused.
			if (n <= 0) {
				Reply_Make(connection, connection.End == ZEM_Web_Request_End::OPEN ? static_cast<int>(had) : -1, now);
				return;
			}
			connection.Last = now;
			if (received.size() >= static_cast<size_t>(ZEM_Web_Rx_Buf_Size - 1)) {
				Reply_Make(connection, -1, now);
				return;
			}
			connection.End = Web_Request_End(received);
			if (connection.End == ZEM_Web_Request_End::TOO_LONG) {
				Reply_Make(connection, -1, now);
				return;
			}
			if (connection.End == ZEM_Web_Request_End::WHOLE) {
				Reply_Make(connection, static_cast<int>(received.size()), now);
				return;
			}
		}
	}
	if (connection.Phase == Phase::RECEIVE && now >= Connection_Due(connection)) {
		const auto deadline = connection.Started + Receive_Deadline;
		const int total = static_cast<int>(connection.Received.size());
		// If 500 bytes came and the idle time ran out before the deadline, they are taken as the
		// whole request; at the deadline the same 500 bytes are refused. With nothing received the
		// total stays 0 and no reply is made.
		Reply_Make(connection, now >= deadline && total > 0 ? -1 : total, now);
		return;
	}
	if (connection.Phase == Phase::SEND) {
		if (events != 0)
			Send(connection, now);
		// Send may have changed the phase or moved Last, so both are looked at afresh.
		if (connection.Phase == Phase::SEND && now >= Connection_Due(connection))
			connection.Phase = Phase::DONE;
		return;
	}
	// The reply is ended; the peer takes it before the close, as closing with unread input
	// would reset the connection and could drop the reply's tail.
	if (connection.Phase == Phase::CLOSE) {
		if (events != 0) {
			char sink[65536];
			ssize_t n;
			while ((n = ::recv(connection.Fd, sink, sizeof(sink), MSG_DONTWAIT)) > 0) {
			}
			if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
				connection.Phase = Phase::DONE;
		}
		// The bytes drained above do not move Last, so a client that keeps sending is still closed
		// on time.
		if (now >= Connection_Due(connection))
			connection.Phase = Phase::DONE;
	}
}

bool ZEM_Web_Server_t::Held_Room(Connection_t &connection, std::size_t growth, Clock_t::time_point now)
{
	// Each round either frees another connection's share or refuses this one, so the loop ends.
	// Jobs with the handler count in Held but are not in RECEIVE and cannot be made to give way.
	while (Held + growth > Held_Max) {
		// The client that holds the most gives way, so that a flood of large requests cannot
		// crowd out small ones.
		Connection_t *most = &connection;
		// This connection is the first candidate, as a newly accepted one is not in Connections
		// yet. A tie goes against it: holding 60 and asking for 40, it is refused when the largest
		// other holds 100, while one holding 101 would give way.
		size_t most_held = connection.Counted + growth;
		for (Connection_t &other : Connections)
			if (other.Phase == Connection_t::Phase_t::RECEIVE && other.Counted > most_held) {
				most = &other;
				most_held = other.Counted;
			}
		Reply_Make(*most, -1, now);
		if (most == &connection)
			return false;
	}
	return true;
}

void ZEM_Web_Server_t::Reply_Make(Connection_t &connection, int total, Clock_t::time_point now)
{
	// A connection that sent nothing (a browser's spare one) gets no reply at all.
	if (total == 0) {
		connection.Phase = Connection_t::Phase_t::DONE;
		return;
	}
	if (total > 0) {
		const ZEM_Web_Request_t request = Web_Request_Read(connection.Received);
		if (request.Method == ZEM_Web_Method::GET && !request.Path.empty()) {
			// The connection takes its own share of the buffer, as a later File_Get may evict the
			// entry while the reply is still going out.
			if (const Web_Server_File_t *file = File_Get(request.Path); file && file->Valid) {
				connection.File = file->Buf;
				connection.Data = file->Buf.get();
				connection.Length = static_cast<size_t>(file->Buf_Len);
			}
		} else if (request.Method == ZEM_Web_Method::POST && Post) {
			// Quick is asked first, and a POST it declines goes to the handler thread. When
			// Web_Server_Run has not been called, as with Connection_Serve alone, Handing is false
			// and Post runs right here.
			if (!(Quick && Quick(request, connection.Address, connection.Reply))) {
				if (Handing) {
					Job_Hand(connection);
					return;
				}
				connection.Reply = Post(request, connection.Address);
			}
			connection.Data = connection.Reply.data();
			connection.Length = connection.Reply.size();
		}
	}
	// Held is unsigned, and the min keeps it from wrapping round below zero.
	Held -= std::min(Held, connection.Counted);
	connection.Counted = 0;
	std::string().swap(connection.Received);
	Reply_Start(connection, now);
}

void ZEM_Web_Server_t::Reply_Start(Connection_t &connection, Clock_t::time_point now)
{
	// No length covers every case without a reply: a refused request, a missing file, another
	// method or an empty text from the handler. If the error page is empty too, Send goes straight
	// on to the close.
	if (connection.Length == 0) {
		connection.File.reset();
		connection.Reply = Error_Page ? Error_Page() : std::string();
		connection.Data = connection.Reply.data();
		connection.Length = connection.Reply.size();
	}
	connection.Phase = Connection_t::Phase_t::SEND;
	connection.Last = now;
	Send(connection, now);
}

void ZEM_Web_Server_t::Job_Hand(Connection_t &connection)
{
	// Its bytes stay counted until the handler is done with them.
	connection.Id = ++Next_Id;
	{
		const std::lock_guard lock(Jobs_Mutex);
		// The id finds the connection again when the reply is ready, as its place in Connections
		// may have changed by then. Ids start at 1, so 0 marks a connection that was never handed
		// over.
		Jobs.push_back({connection.Id, std::move(connection.Received), connection.Address, {}, connection.Counted});
	}
	Jobs_Ready.notify_one();
	connection.Received = std::string();
	// The count has passed to the job, and Jobs_Finished takes it off Held; left here as well, it
	// could be taken off twice.
	connection.Counted = 0;
	connection.Phase = Connection_t::Phase_t::HANDLE;
}

void ZEM_Web_Server_t::Handler_Thread()
{
	for (;;) {
		Job_t job;
		{
			std::unique_lock lock(Jobs_Mutex);
			Jobs_Ready.wait(lock, [this] { return Stopping || !Jobs.empty(); });
			// A stop comes before waiting jobs: those still queued are not run.
			if (Stopping)
				return;
			job = std::move(Jobs.front());
			Jobs.pop_front();
		}
		// Post runs without the lock, so the server thread can queue and collect other jobs in the
		// meantime.
		job.Reply = Post(Web_Request_Read(job.Received), job.Address);
		std::string().swap(job.Received);
		{
			const std::lock_guard lock(Jobs_Mutex);
			Finished.push_back(std::move(job));
		}
		// Written after the job is in Finished, so that the woken server thread finds it. An
		// eventfd adds its writes up, so one wake-up may stand for several jobs.
		const uint64_t one = 1;
		while (::write(Wake, &one, sizeof(one)) < 0 && errno == EINTR) {
		}
	}
}

void ZEM_Web_Server_t::Jobs_Finished(Clock_t::time_point now)
{
	uint64_t count;
	// The read sets the counter back to 0, or poll would report it again at once. It comes before
	// the swap: a job finished in between is collected now and only causes one wake-up that finds
	// nothing.
	while (::read(Wake, &count, sizeof(count)) < 0 && errno == EINTR) {
	}
	std::deque<Job_t> finished;
	{
		const std::lock_guard lock(Jobs_Mutex);
		finished.swap(Finished);
	}
	for (Job_t &job : finished) {
		// Taken off before the connection is looked up, so that the bytes are released even when
		// it is gone.
		Held -= std::min(Held, job.Counted);
		const auto connection = std::find_if(Connections.begin(), Connections.end(), [&](const Connection_t &c) {
			return c.Id == job.Id && c.Phase == Connection_t::Phase_t::HANDLE;
		});
		if (connection == Connections.end())
			continue;
		connection->Reply = std::move(job.Reply);
		connection->Data = connection->Reply.data();
		connection->Length = connection->Reply.size();
		Reply_Start(*connection, now);
	}
}

void ZEM_Web_Server_t::Send(Connection_t &connection, Clock_t::time_point now)
{
	while (connection.Sent < connection.Length) {
		// Without MSG_NOSIGNAL, sending to a client that has closed would raise SIGPIPE, which by
		// default ends the process.
		const ssize_t n = ::send(connection.Fd, connection.Data + connection.Sent,
					 connection.Length - connection.Sent, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return;
		if (n <= 0) {
			connection.Phase = Connection_t::Phase_t::DONE;
			return;
		}
		connection.Sent += static_cast<size_t>(n);
		connection.Last = now;
	}
	// The kernel has taken the whole reply, so the buffers can go. Shutting down only the writing
	// side tells the client that the reply is complete while CLOSE still reads its input.
	connection.File.reset();
	std::string().swap(connection.Reply);
	::shutdown(connection.Fd, SHUT_WR);
	connection.Phase = Connection_t::Phase_t::CLOSE;
	connection.Last = now;
}

void ZEM_Web_Server_t::Connection_Serve(int fd)
{
	Connection_t connection;
	connection.Fd = fd;
	connection.Address = Peer_Address(fd);
	connection.Started = connection.Last = Clock_t::now();
	while (connection.Phase != Connection_t::Phase_t::DONE) {
		// Rounded up, as a wait of 0.4 ms cut to 0 would spin until the due time. A time already
		// past gives a negative count, which poll would take as no limit, so it is raised to 0
		// below.
		const auto wait = std::chrono::ceil<std::chrono::milliseconds>(Connection_Due(connection) - Clock_t::now());
		pollfd p{fd, static_cast<short>(connection.Phase == Connection_t::Phase_t::SEND ? POLLOUT : POLLIN), 0};
		const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
		if (ready < 0 && errno != EINTR)
			break;
		Connection_Step(connection, ready > 0 ? p.revents : 0, Clock_t::now());
	}
}

void ZEM_Web_Server_t::Web_Server_Thread()
{
	::fcntl(Socket, F_SETFL, ::fcntl(Socket, F_GETFL) | O_NONBLOCK);
	std::vector<Connection_t> &connections = Connections;
	std::vector<pollfd> polled;
	while (!Stopping) {
		auto due = Clock_t::time_point::max();
		// Places 0 and 1 are fixed, so connection i is polled at i + 2. No connection is added or
		// removed until the events have been handed out.
		polled.assign({pollfd{Socket, POLLIN, 0}, pollfd{Wake, POLLIN, 0}});
		for (const Connection_t &connection : connections) {
			due = std::min(due, Connection_Due(connection));
			const short events = connection.Phase == Connection_t::Phase_t::SEND ? POLLOUT : POLLIN;
			// One waiting for the handler is not looked at: a client gone meanwhile shows at
			// the send.
			const bool handled = connection.Phase == Connection_t::Phase_t::HANDLE;
			// poll skips a negative descriptor and reports no events for it, which keeps the
			// places in step with Connections.
			polled.push_back({handled ? -1 : connection.Fd, events, 0});
		}
		int wait = -1;
		if (due != Clock_t::time_point::max())
			wait = static_cast<int>(std::max<long long>(
				std::chrono::ceil<std::chrono::milliseconds>(due - Clock_t::now()).count(), 0));
		if (::poll(polled.data(), polled.size(), wait) < 0 && errno != EINTR)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		if (Stopping)
			break;
		const size_t polled_connections = polled.size() - 2;
		for (size_t i = 0; i < polled_connections; i++)
			Connection_Step(connections[i], polled[i + 2].revents, Clock_t::now());
		if (polled[1].revents & POLLIN)
			Jobs_Finished(Clock_t::now());
		std::erase_if(connections, [](const Connection_t &connection) {
			if (connection.Phase != Connection_t::Phase_t::DONE)
				return false;
			::close(connection.Fd);
			return true;
		});
		if (!(polled[0].revents & POLLIN))
			continue;
		for (;;) {
			const int fd = ::accept4(Socket, nullptr, nullptr, SOCK_CLOEXEC);
			if (fd < 0) {
				// With an error such as no free descriptor the connection stays queued and poll
				// returns at once, so the pause keeps the loop from spinning.
				if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED && !Stopping)
					std::this_thread::sleep_for(std::chrono::milliseconds(100));
				break;
			}
			Connection_t connection;
			connection.Fd = fd;
			connection.Address = Peer_Address(fd);
			// Many connections from one client (or all of them) must not crowd out the others.
			// One whose reply is all sent only waits for the client's close: it counts for
			// nobody, and gives way when all places are taken.
			const auto same = std::count_if(connections.begin(), connections.end(), [&](const Connection_t &other) {
				return other.Address == connection.Address && other.Phase != Connection_t::Phase_t::CLOSE;
			});
			if (connections.size() >= ZEM_Web_Connections_Max) {
				const auto closing = std::find_if(connections.begin(), connections.end(), [](const Connection_t &other) {
					return other.Phase == Connection_t::Phase_t::CLOSE;
				});
				if (closing != connections.end()) {
					::close(closing->Fd);
					connections.erase(closing);
				}
			}
			// The count in same was taken before a closing connection gave way, but is still
			// right, as it leaves out those in CLOSE. With 64 places per address, the 65th
			// connection is closed.
			if (static_cast<size_t>(same) >= ZEM_Web_Connections_Per_Address ||
			    connections.size() >= ZEM_Web_Connections_Max) {
				::close(fd);
				continue;
			}
			connection.Started = connection.Last = Clock_t::now();
			// What came with the connection is read at once.
			Connection_Step(connection, POLLIN, connection.Started);
			// A POST may already be with the handler at this point. Its reply cannot be missed, as
			// Jobs_Finished runs on this same thread, after the connection has been added.
			if (connection.Phase == Connection_t::Phase_t::DONE)
				::close(fd);
			else
				connections.push_back(std::move(connection));
		}
	}
	for (const Connection_t &connection : connections)
		::close(connection.Fd);
	connections.clear();
	// Jobs still queued carry counts of their own, but Web_Server_Join clears them without
	// touching Held.
	Held = 0;
}

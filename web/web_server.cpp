// The web program's HTTP server: one thread, one connection at a time, one request each.

#include "web/web_server.h"

#include "web/page_context.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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

bool Send_All(int connection, const char *data, size_t length)
{
	while (length > 0) {
		ssize_t n = ::send(connection, data, length, MSG_NOSIGNAL);
		if (n <= 0)
			return false;
		data += n;
		length -= static_cast<size_t>(n);
	}
	return true;
}

// Ends the reply, then lets the peer take it before the close: closing with unread input
// would reset the connection and could drop the reply's tail.
void Close_Gently(int connection)
{
	using Clock = std::chrono::steady_clock;
	::shutdown(connection, SHUT_WR);
	const auto deadline = Clock::now() + std::chrono::seconds(1);
	char sink[65536];
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
		pollfd p{connection, POLLIN, 0};
		if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
			return;
		if (::recv(connection, sink, sizeof(sink), MSG_DONTWAIT) <= 0)
			return;
	}
}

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
	if (real_root.empty() || real.size() <= real_root.size() || !real.starts_with(real_root + "/"))
		return false;
	int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return false;
	struct stat st {};
	bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
		  st.st_size <= ZEM_Web_File_Size_Max;
	if (ok) {
		auto buf = std::make_unique<char[]>(static_cast<size_t>(st.st_size));
		ssize_t total = 0;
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
	: Port(port), Web_Root(std::move(web_root)), Post(std::move(post)), Error_Page(std::move(error_page))
{
}

ZEM_Web_Server_t::~ZEM_Web_Server_t()
{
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
	// Connections are served one at a time, each given 100 ms to start its request. A browser
	// opens connections ahead of its requests: the kernel holds a connection back until its
	// first bytes come, so neither is one cut before its request nor does it hold the others up.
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
	Bound = ntohs(address.sin_port);
	std::printf("\n\nStart ZEM Web Server(port %d): Ok\n", Port);
	// Not cleared: only what a request brings is ever read, so idle pages stay unmapped.
	Rx_Buf = std::make_unique_for_overwrite<char[]>(ZEM_Web_Rx_Buf_Size);
	Stopping = false;
	Socket = s;
	return true;
}

void ZEM_Web_Server_t::Web_Server_Stop()
{
	Stopping = true;
	if (Socket >= 0)
		::shutdown(Socket, SHUT_RDWR);
}

void ZEM_Web_Server_t::Web_Server_Join()
{
	if (Thread.joinable())
		Thread.join();
	if (Socket >= 0 && Stopping) {
		::close(Socket);
		Socket = -1;
		Rx_Buf.reset();
	}
}

bool ZEM_Web_Server_t::Web_Server_Run()
{
	if (Socket < 0 || Thread.joinable())
		return false;
	Thread = std::thread([this] { Web_Server_Thread(); });
	return true;
}

void ZEM_Web_Server_t::Web_Server_Files_Preload()
{
	for (const char *name : {"/index.html", "/index.html", "/cgi-bin/Templates/index_template.html"}) {
		Web_Server_File_t file;
		file.Name = name;
		Web_Server_File_Load(Web_Root, name, file);
		Files.push_back(std::move(file));
	}
	Files[0].Name = "/";
}

const Web_Server_File_t *ZEM_Web_Server_t::File_Get(const std::string &path)
{
	for (const Web_Server_File_t &file : Files)
		if (file.Name == path)
			return &file;
	// Misses stay out of the cache, and the cache stays bounded.
	Web_Server_File_t file;
	file.Name = path;
	if (!Web_Server_File_Load(Web_Root, path, file))
		return nullptr;
	if (Files.size() >= ZEM_Web_Files_Max)
		Files.erase(Files.begin() + 3);
	Files.push_back(std::move(file));
	return &Files.back();
}

int ZEM_Web_Server_t::Receive(int connection)
{
	using Clock = std::chrono::steady_clock;
	const auto deadline = Clock::now() + std::chrono::milliseconds(ZEM_Web_Receive_Deadline_Ms);
	int total = 0;
	auto end = ZEM_Web_Request_End::OPEN;
	// A request whose end is known is answered as soon as it is whole; one whose end is not
	// given ends when the client stops sending. Whatever is still short of its end at the
	// deadline, or when the client closes, is no request.
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
		if (left <= 0)
			return total > 0 ? -1 : 0;
		const long long wait = end == ZEM_Web_Request_End::OPEN ? std::min<long long>(left, ZEM_Web_Receive_Idle_Ms) : left;
		pollfd p{connection, POLLIN, 0};
		const int ready = ::poll(&p, 1, static_cast<int>(wait));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0) {
			if (end == ZEM_Web_Request_End::OPEN)
				break;
			if (ready < 0)
				return -1;
			continue;
		}
		ssize_t n = ::recv(connection, Rx_Buf.get() + total, static_cast<size_t>(ZEM_Web_Rx_Buf_Size - 1 - total), 0);
		if (n <= 0) {
			if (end == ZEM_Web_Request_End::OPEN)
				break;
			return -1;
		}
		total += static_cast<int>(n);
		if (total >= ZEM_Web_Rx_Buf_Size - 1)
			return -1;
		end = Web_Request_End(std::string_view(Rx_Buf.get(), static_cast<size_t>(total)));
		if (end == ZEM_Web_Request_End::TOO_LONG)
			return -1;
		if (end == ZEM_Web_Request_End::WHOLE)
			break;
	}
	Rx_Buf[total] = '\0';
	return total;
}

void ZEM_Web_Server_t::Connection_Serve(int connection)
{
	int total = Receive(connection);
	// A connection that sent nothing (a browser's spare one) gets no reply at all.
	if (total == 0)
		return;
	std::string reply;
	const char *data = nullptr;
	size_t length = 0;
	if (total > 0) {
		ZEM_Web_Request_t request = Web_Request_Read(std::string_view(Rx_Buf.get(), static_cast<size_t>(total)));
		if (request.Method == ZEM_Web_Method::GET && !request.Path.empty()) {
			if (const Web_Server_File_t *file = File_Get(request.Path); file && file->Valid) {
				data = file->Buf.get();
				length = static_cast<size_t>(file->Buf_Len);
			}
		} else if (request.Method == ZEM_Web_Method::POST && Post) {
			sockaddr_in peer{};
			socklen_t peer_length = sizeof(peer);
			char address[INET_ADDRSTRLEN] = "";
			if (::getpeername(connection, reinterpret_cast<sockaddr *>(&peer), &peer_length) == 0)
				::inet_ntop(AF_INET, &peer.sin_addr, address, sizeof(address));
			reply = Post(request, address);
			data = reply.data();
			length = reply.size();
		}
	}
	if (length == 0) {
		reply = Error_Page ? Error_Page() : std::string();
		data = reply.data();
		length = reply.size();
	}
	Send_All(connection, data, length);
	Close_Gently(connection);
}

void ZEM_Web_Server_t::Web_Server_Thread()
{
	while (!Stopping) {
		int connection = ::accept4(Socket, nullptr, nullptr, SOCK_CLOEXEC);
		if (connection < 0) {
			if (!Stopping)
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
			continue;
		}
		Connection_Serve(connection);
		::close(connection);
	}
}

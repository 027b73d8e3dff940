/*
 * Serves the module's device file over a Unix socket that keeps message bounds. An accepting
 * thread gives each connection a thread of its own, which turns request frames into file
 * operations run through Board.Call and holds at most one open file. The acceptor, those threads
 * and Stop share the connection list under Lock; a socket of -1 marks an entry whose thread is
 * done and waits to be joined.
 */
#include "board/sim/device_server.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "board/sim/seqpacket_listen.h"
#include "common/unix_address.h"
#include "drivers/kelto/kelto_ioctl.h"
#include "hardware/driver_wire.h"

namespace {

constexpr unsigned kKeltoMajor = 32;

// Header and payload go out in one send, since one message is one frame. A short send counts as
// failure, and MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE.
bool Reply(int connection, int32_t result, const void *payload, uint32_t length)
{
	std::vector<uint8_t> frame(sizeof(kelto_wire_reply) + length);
	kelto_wire_reply header{result, length};
	std::memcpy(frame.data(), &header, sizeof(header));
	if (length)
		std::memcpy(frame.data() + sizeof(header), payload, length);
	return send(connection, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

} // namespace

bool Device_Server_t::Start(const std::string &path)
{
	Listener = Seqpacket_Listen(path, 16);
	if (Listener < 0)
		return false;
	Path = path;
	Acceptor = std::thread([this] { Accept_Loop(); });
	return true;
}

void Device_Server_t::Stop()
{
	if (Listener < 0)
		return;
	{
		// Under Lock a new connection is either in the list and shut down here, or the acceptor
		// finds Stopping set and closes it.
		std::lock_guard<std::mutex> lock(Lock);
		Stopping = true;
		for (auto &c : Connections)
			if (c.Socket >= 0)
				shutdown(c.Socket, SHUT_RDWR);
	}
	// The shutdown wakes accept4; the descriptor is closed after the join so that its number
	// cannot be reused while the acceptor still needs it.
	shutdown(Listener, SHUT_RDWR);
	Acceptor.join();
	close(Listener);
	Listener = -1;
	unlink(Path.c_str());
	// Joined without Lock, because each serving thread takes it on its way out.
	for (auto &c : Connections)
		c.Thread.join();
	Connections.clear();
}

void Device_Server_t::Accept_Loop()
{
	for (;;) {
		const int connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
		if (connection < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		std::lock_guard<std::mutex> lock(Lock);
		if (Stopping) {
			close(connection);
			return;
		}
		// connections that ended are joined here, so that the list stays short
		for (auto it = Connections.begin(); it != Connections.end();)
			if (it->Socket < 0) {
				it->Thread.join();
				it = Connections.erase(it);
			} else {
				++it;
			}
		Connections.push_back({connection, std::thread()});
		// The new thread takes Lock when it ends, so it cannot look for its entry before this
		// assignment is complete.
		Connections.back().Thread = std::thread([this, connection] { Serve(connection); });
	}
}

void Device_Server_t::Serve(int connection)
{
	std::vector<uint8_t> frame(sizeof(kelto_wire_request) + KELTO_WIRE_PAYLOAD_MAX);
	std::vector<uint8_t> argument(KELTO_WIRE_PAYLOAD_MAX);
	hk_file *file = nullptr;
	for (;;) {
		const ssize_t got = recv(connection, frame.data(), frame.size(), 0);
		if (got < static_cast<ssize_t>(sizeof(kelto_wire_request)))
			break;	// closed, or not a frame of ours: the file is released below
		kelto_wire_request request;
		std::memcpy(&request, frame.data(), sizeof(request));
		const size_t payload = static_cast<size_t>(got) - sizeof(request);
		if (request.length != payload)
			break;

		if (request.op == KELTO_WIRE_OPEN) {
			int rc = -EBUSY;
			if (!file)
				Board.Call([&] { file = hk_chrdev_open(Board.Board(), kKeltoMajor, 0, &rc); });
			if (!Reply(connection, file ? 0 : (rc < 0 ? rc : -ENODEV), nullptr, 0))
				break;
		} else if (request.op == KELTO_WIRE_IOCTL) {
			const kelto_ioctl_request *entry = kelto_ioctl_request_find(request.code);
			const bool null_argument = request.flags & KELTO_WIRE_FLAG_NULL_ARG;
			const uint32_t size = entry && entry->dir != KELTO_IOCTL_DIR_NONE ? entry->size : 0;
			// What the caller did not send is zero, as an untouched buffer would be.
			std::memset(argument.data(), 0, argument.size());
			// recv was limited to the frame buffer, so the payload fits in argument.
			std::memcpy(argument.data(), frame.data() + sizeof(request), payload);
			long result = -EBADF;
			if (file)
				Board.Call([&] {
					result = hk_file_ioctl(file, request.code,
							       null_argument ? 0ul : reinterpret_cast<unsigned long>(argument.data()));
				});
			const bool returns = entry && !null_argument &&
					     (entry->dir == KELTO_IOCTL_DIR_OUT || entry->dir == KELTO_IOCTL_DIR_INOUT);
			if (!Reply(connection, static_cast<int32_t>(result), argument.data(), returns ? size : 0))
				break;
		} else if (request.op == KELTO_WIRE_READ) {
			const uint32_t want = request.code < KELTO_WIRE_PAYLOAD_MAX ? request.code : KELTO_WIRE_PAYLOAD_MAX;
			long result = -EBADF;
			if (file)
				Board.Call([&] { result = hk_file_read(file, argument.data(), want); });
			if (!Reply(connection, static_cast<int32_t>(result), argument.data(),
				   result > 0 ? static_cast<uint32_t>(result) : 0))
				break;
		} else if (request.op == KELTO_WIRE_CLOSE) {
			int result = -EBADF;
			if (file)
				Board.Call([&] { result = hk_file_release(file); });
			// Cleared so that the release after the loop does not run a second time.
			file = nullptr;
			Reply(connection, result, nullptr, 0);
			break;
		} else {
			if (!Reply(connection, -EINVAL, nullptr, 0))
				break;
		}
	}
	if (file)
		Board.Call([&] { hk_file_release(file); });
	// The entry stays in the list until it is joined; its socket is closed.
	std::lock_guard<std::mutex> lock(Lock);
	// Closing and marking happen under one lock, so Stop cannot shut down a number the system has
	// since given to another file.
	close(connection);
	for (auto &c : Connections)
		if (c.Socket == connection)
			c.Socket = -1;
}

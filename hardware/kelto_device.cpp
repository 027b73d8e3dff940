/*
 * Performs open, ioctl, read and close on a descriptor that is either a plain file or a socket
 * connection, and tells the two apart by a map from descriptor to connection state. Open adds an
 * entry only for a socket whose opening exchange succeeded. The other calls look the descriptor up
 * and use the system call when there is no entry, or else send one request frame and wait for its
 * reply. The map's lock is held just for lookups and changes, a connection's mutex for a whole
 * exchange.
 */
#include "hardware/kelto_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/unix_address.h"
#include "hardware/driver_wire.h"
#include "kelto_ioctl.h"

namespace {

class System_Device_t final : public KELTO_Device_t {
public:
	int Open(const char *path) override;
	int Ioctl(int fd, unsigned long request, void *argument) override;
	ssize_t Read(int fd, void *buffer, size_t count) override;
	int Close(int fd) override;

private:
	// One connection carries one exchange at a time: threads sharing the
	// descriptor take turns on it.
	struct Connection_t {
		std::mutex Exchange;
	};

	std::shared_ptr<Connection_t> Connection_Find(int fd);
	int Socket_Open(const char *path);
	int Exchange(int fd, Connection_t &c, const kelto_wire_request &request, const void *payload,
		     void *reply_payload, size_t reply_capacity, size_t *reply_length);

	std::mutex Lock;
	std::map<int, std::shared_ptr<Connection_t>> Sockets;
};

// The shared pointer keeps the connection's mutex alive for the caller even if Close erases the
// map entry meanwhile.
std::shared_ptr<System_Device_t::Connection_t> System_Device_t::Connection_Find(int fd)
{
	std::lock_guard<std::mutex> guard(Lock);
	auto it = Sockets.find(fd);
	return it == Sockets.end() ? nullptr : it->second;
}

int System_Device_t::Exchange(int fd, Connection_t &c, const kelto_wire_request &request,
			      const void *payload, void *reply_payload, size_t reply_capacity,
			      size_t *reply_length)
{
	std::lock_guard<std::mutex> guard(c.Exchange);
	std::vector<unsigned char> frame(sizeof(request) + request.length);
	std::memcpy(frame.data(), &request, sizeof(request));
	if (request.length)
		std::memcpy(frame.data() + sizeof(request), payload, request.length);
	if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
		return -1;

	// Room for what the caller takes back; a longer reply arrives cut and is refused below.
	std::vector<unsigned char> reply(sizeof(kelto_wire_reply) + reply_capacity);
	ssize_t n;
	do
		n = recv(fd, reply.data(), reply.size(), 0);
	while (n < 0 && errno == EINTR);
	if (n < static_cast<ssize_t>(sizeof(kelto_wire_reply))) {
		if (n >= 0)
			errno = EIO; // the simulator went away or sent a short frame
		return -1;
	}
	kelto_wire_reply header;
	std::memcpy(&header, reply.data(), sizeof(header));
	const size_t length = static_cast<size_t>(n) - sizeof(header);
	// With a capacity of 8, a reply that declares 20 payload bytes arrives with 8 of them, and 20
	// against 8 gives EIO.
	if (header.length != length || length > reply_capacity) {
		errno = EIO;
		return -1;
	}
	// The payload is handed over before the result is judged, so a failed request can still fill
	// the caller's buffer.
	if (length)
		std::memcpy(reply_payload, reply.data() + sizeof(header), length);
	if (reply_length)
		*reply_length = length;
	if (header.result < 0) {
		// A failure travels as a negative errno value: -5 sets errno to 5 and returns -1.
		errno = -header.result;
		return -1;
	}
	return header.result;
}

int System_Device_t::Socket_Open(const char *path)
{
	const int fd = Unix_Seqpacket_Connect(path);
	if (fd < 0)
		return -1;
	auto c = std::make_shared<Connection_t>();
	const kelto_wire_request request{KELTO_WIRE_OPEN, O_RDWR, 0, 0};
	if (Exchange(fd, *c, request, nullptr, nullptr, 0, nullptr) < 0) {
		// close may change errno, so the cause of the failed exchange is kept around it.
		const int e = errno;
		close(fd);
		errno = e;
		return -1;
	}
	std::lock_guard<std::mutex> guard(Lock);
	Sockets[fd] = std::move(c);
	return fd;
}

int System_Device_t::Open(const char *path)
{
	struct stat st;
	if (stat(path, &st) == 0 && S_ISSOCK(st.st_mode))
		return Socket_Open(path);
	return open(path, O_RDWR | O_CLOEXEC);
}

int System_Device_t::Ioctl(int fd, unsigned long request, void *argument)
{
	const std::shared_ptr<Connection_t> c = Connection_Find(fd);
	if (!c)
		return ioctl(fd, request, argument);

	const kelto_ioctl_request *entry = kelto_ioctl_request_find(static_cast<unsigned int>(request));
	const unsigned int dir = entry ? entry->dir : KELTO_IOCTL_DIR_NONE;
	// The payload size comes from the request table; an unknown request, or one without a
	// direction, sends none even when an argument is given.
	const uint32_t size = entry && dir != KELTO_IOCTL_DIR_NONE ? entry->size : 0;
	kelto_wire_request header{KELTO_WIRE_IOCTL, static_cast<uint32_t>(request), 0, size};
	if (!argument) {
		header.flags = KELTO_WIRE_FLAG_NULL_ARG;
		header.length = 0;
	}
	const bool comes_back = argument && (dir == KELTO_IOCTL_DIR_OUT || dir == KELTO_IOCTL_DIR_INOUT);
	// The answer lands in a buffer of its own, so argument changes only when exactly size bytes
	// came back.
	std::vector<unsigned char> back(comes_back ? size : 0);
	size_t back_length = 0;
	const int r = Exchange(fd, *c, header, argument, back.data(), back.size(), &back_length);
	if (comes_back && back_length == size)
		std::memcpy(argument, back.data(), size);
	return r;
}

ssize_t System_Device_t::Read(int fd, void *buffer, size_t count)
{
	const std::shared_ptr<Connection_t> c = Connection_Find(fd);
	if (!c)
		return read(fd, buffer, count);
	if (count > KELTO_WIRE_PAYLOAD_MAX)
		count = KELTO_WIRE_PAYLOAD_MAX;
	const kelto_wire_request header{KELTO_WIRE_READ, static_cast<uint32_t>(count), 0, 0};
	return Exchange(fd, *c, header, nullptr, buffer, count, nullptr);
}

int System_Device_t::Close(int fd)
{
	// The entry leaves the map before the descriptor is closed. Once closed, its number may be
	// given to a new connection, whose entry a late erase would remove.
	std::shared_ptr<Connection_t> c;
	{
		std::lock_guard<std::mutex> guard(Lock);
		auto it = Sockets.find(fd);
		if (it != Sockets.end()) {
			c = it->second;
			Sockets.erase(it);
		}
	}
	if (!c)
		return close(fd);
	const kelto_wire_request header{KELTO_WIRE_CLOSE, 0, 0, 0};
	const int r = Exchange(fd, *c, header, nullptr, nullptr, 0, nullptr);
	const int e = errno;
	close(fd);
	errno = e;
	return r < 0 ? -1 : 0;
}

} // namespace

KELTO_Device_t &KELTO_Device_System()
{
	static System_Device_t device;
	return device;
}

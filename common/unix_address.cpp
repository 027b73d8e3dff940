/*
 * Builds AF_UNIX addresses and opens connected seqpacket sockets with them; a failed connect
 * closes its socket before returning.
 */
#include "common/unix_address.h"

#include <cstddef>
#include <cstring>
#include <cerrno>
#include <unistd.h>

bool Unix_Address_Make(std::string_view path, sockaddr_un &address, socklen_t &length)
{
	std::memset(&address, 0, sizeof(address));
	address.sun_family = AF_UNIX;
	// A path as long as sun_path is refused too, since the terminating zero needs one byte.
	if (path.empty() || path.size() >= sizeof(address.sun_path))
		return false;
	std::memcpy(address.sun_path, path.data(), path.size());
	length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
	return true;
}

int Unix_Seqpacket_Connect(std::string_view path)
{
	sockaddr_un address;
	socklen_t length;
	if (!Unix_Address_Make(path, address, length)) {
		errno = ENAMETOOLONG;
		return -1;
	}
	const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	if (connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
		// Saved because close may overwrite the errno that the caller is to see.
		const int e = errno;
		close(fd);
		errno = e;
		return -1;
	}
	return fd;
}

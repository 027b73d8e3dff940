/*
 * Makes the listening socket from which the register file and the SPI link accept their clients.
 */
#include "board/sim/seqpacket_listen.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/unix_address.h"

int Seqpacket_Listen(const std::string &path, int backlog)
{
	sockaddr_un address{};
	socklen_t length = 0;
	if (!Unix_Address_Make(path, address, length))
		return -1;
	const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
	if (s < 0)
		return -1;
	// A file left at path would make bind fail with EADDRINUSE.
	unlink(path.c_str());
	if (bind(s, reinterpret_cast<sockaddr *>(&address), length) < 0 || listen(s, backlog) < 0) {
		close(s);
		return -1;
	}
	return s;
}

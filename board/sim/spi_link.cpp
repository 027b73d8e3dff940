/*
 * Relays frames between two sockets, the slave side at index 0 of each array and the master side
 * at index 1. Start opens both listeners and the wake pipe, then runs Loop on a thread that
 * accepts, replaces and serves the peers. Stop wakes and joins it before closing anything.
 */
#include "board/sim/spi_link.h"
#include "board/sim/seqpacket_listen.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/unix_address.h"

namespace {

constexpr size_t kFrameBytes = 1024;

} // namespace

bool Spi_Link_t::Start(const std::string &slave_path, const std::string &master_path)
{
	Paths[0] = slave_path;
	Paths[1] = master_path;
	for (int i = 0; i < 2; i++)
		if ((Listeners[i] = Seqpacket_Listen(Paths[i], 2)) < 0) {
			// Stop also clears up a half-done start, since descriptors not yet opened are still
			// -1.
			Stop();
			return false;
		}
	if (pipe2(Wake, O_CLOEXEC) < 0) {
		Stop();
		return false;
	}
	Thread = std::thread([this] { Loop(); });
	return true;
}

void Spi_Link_t::Stop()
{
	if (Thread.joinable()) {
		if (write(Wake[1], "x", 1) < 0) {
			// the pipe cannot be full: the loop is ending anyway
		}
		Thread.join();
	}
	for (int i = 0; i < 2; i++) {
		if (Listeners[i] >= 0) {
			close(Listeners[i]);
			unlink(Paths[i].c_str());
		}
		if (Peers[i] >= 0)
			close(Peers[i]);
		if (Wake[i] >= 0)
			close(Wake[i]);
		Listeners[i] = Peers[i] = Wake[i] = -1;
	}
}

void Spi_Link_t::Loop()
{
	for (;;) {
		// poll ignores a negative descriptor and reports nothing for it, so an absent peer needs
		// no special case.
		pollfd fds[5] = {{Wake[0], POLLIN, 0},
				 {Listeners[0], POLLIN, 0},
				 {Listeners[1], POLLIN, 0},
				 {Peers[0], POLLIN, 0},
				 {Peers[1], POLLIN, 0}};
		if (poll(fds, 5, -1) < 0)
			continue;
		if (fds[0].revents)
			return;
		for (int i = 0; i < 2; i++) {
			if (fds[1 + i].revents & POLLIN) {
				// A new connection takes the place of the old one, as a reopened device would.
				const int s = accept4(Listeners[i], nullptr, nullptr, SOCK_CLOEXEC);
				if (s >= 0) {
					if (Peers[i] >= 0)
						close(Peers[i]);
					Peers[i] = s;
				}
			}
			if (fds[3 + i].revents) {
				char frame[kFrameBytes];
				// The event may belong to a connection replaced just above; MSG_DONTWAIT then
				// gives EAGAIN on the new one instead of blocking.
				const ssize_t n = recv(Peers[i], frame, sizeof(frame), MSG_DONTWAIT);
				if (n == 0 || (n < 0 && errno != EAGAIN)) {
					close(Peers[i]);
					Peers[i] = -1;
					continue;
				}
				if (n < 0)
					continue;
				const int other = Peers[1 - i];
				// A full queue at the other end also counts as a drop, so a slow reader cannot
				// stall the relay.
				if (other < 0 || send(other, frame, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT) != n)
					Dropped++;
				else
					(i == 0 ? To_Master : To_Slave)++;
			}
		}
	}
}

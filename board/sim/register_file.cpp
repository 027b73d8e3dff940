/*
 * Plays register blocks for programs that reach them over a Unix socket. Open starts one thread,
 * whose Loop accepts connections, receives frames and passes each to Frame, which acts on the
 * models under Lock and tells whether a reply goes back. SFP_Set and SFP_Text reach the same
 * models from the control commands and so take the same lock. The descriptors have no lock: Open
 * sets them before the thread exists, and Stop closes them after joining it.
 */
#include "board/sim/register_file.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "board/sim/seqpacket_listen.h"

namespace {
constexpr uint64_t kPageMask = 0xFFF;

bool Watchdog_Page(uint64_t address)
{
	// Clearing the low 12 bits leaves the page's base: 0xABC00C becomes 0xABC000.
	const uint64_t page = address & ~kPageMask;
	return page == WDT0_Physical || page == WDT1_Physical;
}

bool Page_File(const std::string &path, uint8_t (&page)[256], std::string &error)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
	// The buffer iterators leave the stream's state alone, so this catches a file that did not
	// open; a short one falls to the size check.
	if (!in.good() && !in.eof()) {
		error = "cannot read " + path;
		return false;
	}
	if (bytes.size() != 256) {
		error = path + " does not hold 256 bytes";
		return false;
	}
	std::copy(bytes.begin(), bytes.end(), page);
	return true;
}

const char *Mode_Text(sfp_cage_mode mode)
{
	switch (mode) {
	case SFP_CAGE_PRESENT:
		return "present";
	case SFP_CAGE_SILENT:
		return "silent";
	default:
		return "empty";
	}
}

} // namespace

Register_File_t::Register_File_t()
{
	sfp_pio_init(&Pio);
}

bool Register_File_t::Open(const std::string &path)
{
	Listener = Seqpacket_Listen(path, 8);
	if (Listener < 0)
		return false;
	if (pipe2(Wake, O_CLOEXEC) < 0) {
		close(Listener);
		Listener = -1;
		return false;
	}
	Path = path;
	Thread = std::thread([this] { Loop(); });
	return true;
}

void Register_File_t::Stop()
{
	// The poll in Loop has no timeout, so this byte is what wakes it. Connections belongs to the
	// thread until the join.
	if (Thread.joinable()) {
		if (write(Wake[1], "x", 1) < 0) {
			// the loop ends anyway when the pipe is full
		}
		Thread.join();
	}
	for (int c : Connections)
		close(c);
	Connections.clear();
	for (int &fd : Wake) {
		if (fd >= 0)
			close(fd);
		fd = -1;
	}
	if (Listener >= 0) {
		close(Listener);
		unlink(Path.c_str());
		Listener = -1;
	}
}

bool Register_File_t::Frame(const Register_Wire_Frame_t &frame, Register_Wire_Reply_t &reply)
{
	Frames++;
	reply = {0, 0};
	std::lock_guard<std::mutex> guard(Lock);
	switch (frame.Op) {
	case Register_Wire_Map:
		// The || binds tighter than the ?:, so either kind of page gives 0.
		reply.Result = Watchdog_Page(frame.Address) || sfp_pio_serves(frame.Address) ? 0 : -1;
		return true;
	case Register_Wire_Read:
		// An address outside the cage model, a watchdog's included, reads as 0.
		if (sfp_pio_serves(frame.Address))
			reply.Value = sfp_pio_read(&Pio, frame.Address);
		return true;
	case Register_Wire_Write:
		if (sfp_pio_serves(frame.Address))
			sfp_pio_write(&Pio, frame.Address, frame.Value);
		else if (Watchdog_Page(frame.Address) && (frame.Address & kPageMask) == WDT_Restart_Offset &&
			 frame.Value == WDT_Restart_Value)
			Watchdog_Kicks++;
		// Writes go unanswered, even those that matched nothing.
		return false;
	default:
		reply.Result = -1;
		return true;
	}
}

void Register_File_t::Loop()
{
	for (;;) {
		std::vector<pollfd> fds{{Wake[0], POLLIN, 0}, {Listener, POLLIN, 0}};
		for (int c : Connections)
			fds.push_back({c, POLLIN, 0});
		if (poll(fds.data(), fds.size(), -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (fds[0].revents)
			return;
		if (fds[1].revents & POLLIN) {
			const int c = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
			if (c >= 0)
				Connections.push_back(c);
		}
		// Walks the polled list, not Connections: a client accepted just now waits for the next
		// round, and the erase below shifts no index here.
		for (size_t i = 2; i < fds.size(); i++) {
			if (!fds[i].revents)
				continue;
			const int c = fds[i].fd;
			bool gone = false;
			// Everything queued on this connection, in order.
			for (;;) {
				Register_Wire_Frame_t frame;
				const ssize_t n = recv(c, &frame, sizeof(frame), MSG_DONTWAIT);
				// An interrupted recv may leave frames queued; the next poll reports them again.
				if (n < 0 && (errno == EAGAIN || errno == EINTR))
					break;
				if (n != static_cast<ssize_t>(sizeof(frame))) {
					gone = n <= 0;
					if (gone)
						break;
					continue; // a frame of another size is dropped
				}
				Register_Wire_Reply_t reply;
				// MSG_NOSIGNAL turns a vanished client into an error here instead of a SIGPIPE
				// that would end the process.
				if (Frame(frame, reply) && send(c, &reply, sizeof(reply), MSG_NOSIGNAL) < 0) {
					gone = true;
					break;
				}
			}
			if (gone) {
				close(c);
				std::erase(Connections, c);
			}
		}
	}
}

bool Register_File_t::SFP_Set(int cage, const std::string &mode, const std::string &a0_path,
			      const std::string &a2_path, std::string &error)
{
	if (cage < 1 || cage > SFP_PIO_CAGES) {
		error = "no cage " + std::to_string(cage);
		return false;
	}
	uint8_t a0[256], a2[256];
	sfp_cage_mode m;
	if (mode == "empty") {
		m = SFP_CAGE_EMPTY;
	} else if (mode == "silent") {
		m = SFP_CAGE_SILENT;
	} else if (mode == "present") {
		m = SFP_CAGE_PRESENT;
		// Both files are read before the lock is taken, so the disk does not hold up the socket's
		// thread and a bad file leaves the cage as it was.
		if (!Page_File(a0_path, a0, error) || !Page_File(a2_path, a2, error))
			return false;
	} else {
		error = "no mode " + mode;
		return false;
	}
	std::lock_guard<std::mutex> guard(Lock);
	// Cages count from 1 outside and from 0 in the model. Without "present" the page buffers were
	// never filled, hence the null pointers.
	sfp_cage_set(&Pio, cage - 1, m, m == SFP_CAGE_PRESENT ? a0 : nullptr, m == SFP_CAGE_PRESENT ? a2 : nullptr);
	return true;
}

std::string Register_File_t::SFP_Text()
{
	std::lock_guard<std::mutex> guard(Lock);
	return std::string("sfp1=") + Mode_Text(Pio.cages[0].mode) + " sfp2=" + Mode_Text(Pio.cages[1].mode) + "\n";
}

std::string SFP_Control_Command(Register_File_t &registers, const std::vector<std::string> &words)
{
	if (words.size() == 1)
		return "ok\n" + registers.SFP_Text();
	const bool present = words.size() == 5 && words[2] == "present";
	if (words.size() != 3 && !present)
		return "error: sfp <1|2> empty|silent|present A0 A2\n";
	// Any other word becomes 0, which SFP_Set refuses: "sfp 7 empty" answers "error: no cage 0".
	const int cage = words[1] == "1" ? 1 : words[1] == "2" ? 2 : 0;
	std::string error;
	if (!registers.SFP_Set(cage, words[2], present ? words[3] : "", present ? words[4] : "", error))
		return "error: " + error + "\n";
	return "ok\n";
}

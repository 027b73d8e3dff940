#include "board/sim/board_sim.h"
#include "board/sim/seqpacket_listen.h"
#include "common/unix_address.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstring>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <iterator>
#include <set>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include "board/kernel/net_backend.h"
}
#include "drivers/kelto/Drv_Packet_Statistics.h"
#include "drivers/kelto/ZEM_Config_Struct.h"
#include "drivers/kelto/ZEM_State_Struct.h"
#include "drivers/kelto/kelto.h"
#include "drivers/kelto/kelto_packet.h"

namespace {

constexpr int kModuleChannels = 32;
// A late wake-up is caught up in order, in steps of at most this much board time
// so that queued requests are not held up.
constexpr uint64_t kCatchUpStepNs = 100000000;
// A board without its peer asks for it this often (real time).
constexpr uint64_t kPeerRetryNs = 100000000;

// The link between two simulated boards carries messages of records: a lab time
// (8 bytes), a length (2 bytes), then that many bytes of a frame the sender's board
// sent at that time. A record without bytes is a report: the sender's board has run
// to that time and sends nothing stamped earlier. Every message ends with one.
constexpr size_t kRecordHead = 10;
constexpr size_t kMessageMax = 60000;

void Record_Put(std::vector<uint8_t> &out, uint64_t time, const uint8_t *bytes, size_t length)
{
	uint8_t head[kRecordHead];
	std::memcpy(head, &time, 8);
	const uint16_t l = static_cast<uint16_t>(length);
	std::memcpy(head + 8, &l, 2);
	out.insert(out.end(), head, head + kRecordHead);
	out.insert(out.end(), bytes, bytes + length);
}

// Which frame on the interface is the copy of one that came over the link.
uint64_t Frame_Hash(const uint8_t *frame, size_t length)
{
	uint64_t h = 1469598103934665603ull;
	for (size_t i = 0; i < length; i++)
		h = (h ^ frame[i]) * 1099511628211ull;
	return h;
}

int64_t Ppb(double ppm) { return static_cast<int64_t>(ppm * 1000.0); }

uint64_t Realtime_Ns()
{
	timespec t{};
	clock_gettime(CLOCK_REALTIME, &t);
	return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t Monotonic_Ns()
{
	return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count());
}

template <class T> T *Module_Symbol(hk_board *b, const char *name)
{
	return static_cast<T *>(hk_module_sym(b, name));
}

} // namespace

Board_Sim_t::Board_Sim_t(const Board_Options_t &options) : Options(options), Loss_Random(options.Loss_Seed)
{
	Loss = options.Loss;
	Wire_Delay_Ns = static_cast<uint64_t>(options.Wire_Delay_Ms * 1e6);
}

Board_Sim_t::~Board_Sim_t()
{
	Stop();
}

bool Board_Sim_t::Start()
{
	uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
	if (!Options.Interface.empty()) {
		Packet_Socket = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
		if (Packet_Socket < 0) {
			Error = std::string("raw socket: ") + std::strerror(errno);
			return false;
		}
		ifreq ifr{};
		std::strncpy(ifr.ifr_name, Options.Interface.c_str(), IFNAMSIZ - 1);
		if (ioctl(Packet_Socket, SIOCGIFINDEX, &ifr) < 0) {
			Error = "no interface " + Options.Interface;
			return false;
		}
		Interface_Index = ifr.ifr_ifindex;
		if (ioctl(Packet_Socket, SIOCGIFHWADDR, &ifr) == 0)
			std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
		sockaddr_ll address{};
		address.sll_family = AF_PACKET;
		address.sll_protocol = htons(ETH_P_ALL);
		address.sll_ifindex = Interface_Index;
		if (bind(Packet_Socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) < 0) {
			Error = std::string("bind raw socket: ") + std::strerror(errno);
			return false;
		}
		// The kernel takes VLAN tags off received frames; the hook must see them on.
		int on = 1;
		setsockopt(Packet_Socket, SOL_PACKET, PACKET_AUXDATA, &on, sizeof(on));
		// When each frame arrived, so that a late look does not bunch them up.
		setsockopt(Packet_Socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
		int size = 4 << 20;
		setsockopt(Packet_Socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
	}
	Wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (!Options.Peer_Path.empty()) {
		// Without a delay on the wire neither board could run before the other.
		if (Wire_Delay_Ns == 0) {
			Error = "a peer needs a wire delay";
			return false;
		}
		if (Options.Peer_Listen) {
			Peer_Listener = Seqpacket_Listen(Options.Peer_Path, 1);
			if (Peer_Listener < 0) {
				Error = "cannot listen for the peer on " + Options.Peer_Path;
				return false;
			}
		}
	}

	B = hk_board_create(Options.Name.c_str());
	hk_board *previous = hk_board_enter(B);
	hk_log_echo(B, Options.Echo_Log ? 1 : 0);
	hk_board_set_sleep(B, Sleep_Round, this);
	fpga_regs_init(&Regs);
	fpga_regs_attach(&Regs, B);
	fpga_e1_init(&E1, nullptr, nullptr);
	fpga_e1_attach(&E1, &Regs, B);
	fpga_gen_init(&Gen);
	fpga_gen_attach(&Gen, &Regs, &E1, B);
	framer_init(&Framer);
	framer_attach(&Framer, B);
	switch_chip_init(Switch_Chip.get(), Options.Switch_Family);
	switch_chip_bus_init(&Switch_Bus, Switch_Chip.get());
	hk_mdio_bus_add(B, "stmmac-0", &Switch_Bus);
	for (int ch = 0; ch < Options.Channels && ch < FPGA_E1_CHANNELS; ch++) {
		fpga_e1_line_attach(&E1, static_cast<unsigned>(ch), Ppb(Options.Source_PPM),
				    Options.PRBS ? E1_SOURCE_PRBS15 : E1_SOURCE_FIXED, Ppb(Options.Sink_PPM), 1);
		E1.ch[ch].source.fixed = 0xFF;
		PRBS[ch] = Options.PRBS;
	}
	hk_net_dev_add(B, "eth0", mac);
	if (Packet_Socket >= 0 || !Options.Peer_Path.empty())
		hk_net_set_tx(B, Send_Frame_Thunk, this);
	const int rc = hk_module_load(B, Options.Module_Path.c_str());
	hk_board_enter(previous);
	if (rc != 0) {
		Error = "module load failed: " + std::to_string(rc);
		return false;
	}
	Thread = std::thread([this] { Loop(); });
	return true;
}

void Board_Sim_t::Stop()
{
	if (Thread.joinable()) {
		Stopping = true;
		uint64_t one = 1;
		if (write(Wake, &one, sizeof(one)) < 0) {
			// the loop wakes up within a millisecond anyway
		}
		Thread.join();
	}
	if (B) {
		hk_board *previous = hk_board_enter(B);
		if (hk_module_loaded(B))
			hk_module_unload(B);
		hk_net_release(B);
		hk_board_enter(previous);
		hk_board_destroy(B);
		B = nullptr;
	}
	for (auto &[port, s] : Held_Ports)
		close(s);
	Held_Ports.clear();
	if (Packet_Socket >= 0)
		close(Packet_Socket);
	if (Wake >= 0)
		close(Wake);
	if (Peer >= 0)
		close(Peer);
	if (Peer_Listener >= 0) {
		close(Peer_Listener);
		unlink(Options.Peer_Path.c_str());
	}
	Packet_Socket = Wake = Peer = Peer_Listener = -1;
	Peer_Known = false;
}

void Board_Sim_t::Call(const std::function<void()> &fn)
{
	if (!Thread.joinable() || Stopping) {
		// not running: the caller's thread is the only one
		hk_board *previous = hk_board_enter(B);
		fn();
		hk_board_enter(previous);
		return;
	}
	std::mutex done_lock;
	std::condition_variable done_signal;
	bool done = false;
	{
		std::lock_guard<std::mutex> lock(Queue_Lock);
		Queue.emplace_back([&] {
			fn();
			std::lock_guard<std::mutex> l(done_lock);
			done = true;
			done_signal.notify_one();
		});
	}
	uint64_t one = 1;
	if (write(Wake, &one, sizeof(one)) < 0) {
		// the loop polls the queue every millisecond
	}
	std::unique_lock<std::mutex> lock(done_lock);
	done_signal.wait(lock, [&] { return done; });
}

void Board_Sim_t::Loop()
{
	// A board keeps time however busy the machine is: the frame clock's thread asks
	// for real-time scheduling (it sleeps every millisecond, so it starves nobody);
	// where that is refused it runs as an ordinary thread.
	sched_param priority{};
	priority.sched_priority = 1;
	const int rt = pthread_setschedparam(pthread_self(), SCHED_RR, &priority);
	if (rt != 0)
		std::fprintf(stderr, "kelto_board %s: board thread without real-time priority: %s\n",
			     Options.Name.c_str(), std::strerror(rt));
	hk_board_enter(B);
	Start_Ns = Monotonic_Ns() - hk_board_time_ns(B);
	Realtime_Minus_Monotonic = static_cast<int64_t>(Realtime_Ns()) - static_cast<int64_t>(Monotonic_Ns());
	while (!Stopping)
		Loop_Round();
	// requests that came in while stopping still get their answer
	std::lock_guard<std::mutex> lock(Queue_Lock);
	for (auto &work : Queue)
		work();
	Queue.clear();
}

void Board_Sim_t::Loop_Round()
{
	const short wire_events = static_cast<short>(POLLIN | (Wire_Out.empty() ? 0 : POLLOUT));
	pollfd fds[4] = {{Wake, POLLIN, 0}, {Packet_Socket, wire_events, 0}, {Peer, POLLIN, 0},
			 {Peer_Listener, POLLIN, 0}};
	poll(fds, 4, 1);
	Wire_Drain();
	uint64_t count;
	if (read(Wake, &count, sizeof(count)) < 0) {
		// nothing was queued
	}
	if (Peer_Listener >= 0 && (fds[3].revents & POLLIN))
		Peer_Accept();
	if (Peer < 0 && !Options.Peer_Path.empty() && !Options.Peer_Listen)
		Peer_Connect();
	Peer_Read();
	Receive_Frames();
	for (;;) {
		std::function<void()> work;
		{
			std::lock_guard<std::mutex> lock(Queue_Lock);
			if (Queue.empty())
				break;
			work = std::move(Queue.front());
			Queue.pop_front();
		}
		work();
		hk_board_run(B);
	}
	const uint64_t now = Catch_Up(UINT64_MAX);
	if (now - Ports_Checked_Ns > 500000000) {
		Ports_Checked_Ns = now;
		Hold_Ports();
	}
}

int Board_Sim_t::Sleep_Round(void *ctx)
{
	auto *self = static_cast<Board_Sim_t *>(ctx);
	// only the board thread runs the board; a call on another (a stopped board) ends at once
	if (self->Stopping || std::this_thread::get_id() != self->Thread.get_id())
		return 1;
	self->Loop_Round();
	return self->Stopping ? 1 : 0;
}

// Runs the board up to until, or up to now when that is earlier, handing on the
// frames of the wire as they fall due; returns now. While a peer is linked, the
// board runs no further than the peer's last told time plus the wire's delay: no
// frame of the peer can come too late, however late either thread runs. A peer
// held up holds this board up; only its end (the link closes) lets it go on alone.
uint64_t Board_Sim_t::Catch_Up(uint64_t until)
{
	const uint64_t now = Monotonic_Ns() - Start_Ns;
	uint64_t board = hk_board_time_ns(B);
	if (until > now)
		until = now;
	if (Peer >= 0) {
		const uint64_t peer = Peer_Known ? Peer_Time_Ns + Wire_Delay_Ns : 0;
		const uint64_t limit = peer > Start_Ns ? peer - Start_Ns : 0;
		if (until > limit)
			until = limit;
	}
	for (;;) {
		while (!Wire.empty() && Wire.front().Due_Ns <= Start_Ns + board) {
			Wire_Frame_t f = std::move(Wire.front());
			Wire.pop_front();
			hk_net_inject(B, f.Bytes.data(), f.Bytes.size());
			// at its due time, not at whatever next runs the board
			hk_board_run(B);
		}
		if (board >= until)
			break;
		uint64_t to = until;
		if (!Wire.empty() && Wire.front().Due_Ns - Start_Ns < to)
			to = Wire.front().Due_Ns - Start_Ns;
		if (to - board > kCatchUpStepNs)
			to = board + kCatchUpStepNs;
		hk_board_advance(B, to - board);
		board = hk_board_time_ns(B);
	}
	// the peer waits for this board's time
	Peer_Flush();
	return now;
}

// On the board the module's kernel sockets are sockets of the gateway's own kernel:
// a datagram to a channel's port finds its socket there and draws no "port
// unreachable". Here the sockets live in the host kernel layer, so the simulator
// holds the same ports in this network namespace. Nothing reads them: the kernel
// drops what a full buffer cannot take, silently.
void Board_Sim_t::Hold_Ports()
{
	if (Packet_Socket < 0)
		return;
	const auto *config = Module_Symbol<ZEM_Config_Struct_t>(B, "ZEM_Config");
	std::set<unsigned> wanted;
	for (int ch = 0; config && ch < kModuleChannels; ch++) {
		const int32_t port = config->Channels[ch].Local_Port;
		if (port > 0 && port < 65536 && hk_net_port_bound(B, static_cast<unsigned>(port)))
			wanted.insert(static_cast<unsigned>(port));
	}
	for (auto it = Held_Ports.begin(); it != Held_Ports.end();) {
		if (wanted.count(it->first)) {
			++it;
			continue;
		}
		close(it->second);
		it = Held_Ports.erase(it);
	}
	for (unsigned port : wanted) {
		if (Held_Ports.count(port))
			continue;
		const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		if (s < 0)
			continue;
		int size = 1;
		setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_port = htons(static_cast<uint16_t>(port));
		if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) < 0) {
			close(s);
			continue;
		}
		Held_Ports[port] = s;
	}
}

bool Board_Sim_t::Is_TDM_Frame(const uint8_t *frame, size_t length) const
{
	size_t at = 12;
	if (length < at + 2)
		return false;
	uint16_t type = static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
	if (type == 0x8100) {
		at += 4;
		if (length < at + 2)
			return false;
		type = static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
	}
	at += 2;
	if (type != 0x0800 || length < at + 20 || frame[at + 9] != 17)
		return false;
	const size_t ip_header = (frame[at] & 0x0F) * 4u;
	if (length < at + ip_header + 8)
		return false;
	const size_t udp_length = static_cast<size_t>(frame[at + ip_header + 4] << 8 | frame[at + ip_header + 5]);
	// Retransmission requests are short; everything longer carries E1.
	return udp_length > 8 + KELTO_RETRANSMIT_REQUEST_MAX;
}

void Board_Sim_t::Receive_Frames()
{
	if (Packet_Socket < 0)
		return;
	for (int n = 0; n < 4096; n++) {
		uint8_t buffer[2048 + 4];
		uint8_t *frame = buffer + 4;	// room for a tag put back in front
		alignas(cmsghdr) char control[CMSG_SPACE(sizeof(tpacket_auxdata)) + CMSG_SPACE(sizeof(timespec))];
		sockaddr_ll from{};
		iovec io{frame, 2048};
		msghdr message{};
		message.msg_name = &from;
		message.msg_namelen = sizeof(from);
		message.msg_iov = &io;
		message.msg_iovlen = 1;
		message.msg_control = control;
		message.msg_controllen = sizeof(control);
		const ssize_t got = recvmsg(Packet_Socket, &message, MSG_DONTWAIT);
		if (got <= 0)
			return;
		if (from.sll_pkttype == PACKET_OUTGOING)
			continue;
		size_t length = static_cast<size_t>(got);
		uint64_t arrival = 0;
		for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
			if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
				timespec t;
				std::memcpy(&t, CMSG_DATA(c), sizeof(t));
				const int64_t real = static_cast<int64_t>(t.tv_sec) * 1000000000ll + t.tv_nsec;
				const int64_t board = real - Realtime_Minus_Monotonic - static_cast<int64_t>(Start_Ns);
				arrival = board > 0 ? static_cast<uint64_t>(board) : 0;
				continue;
			}
			if (c->cmsg_level != SOL_PACKET || c->cmsg_type != PACKET_AUXDATA)
				continue;
			tpacket_auxdata aux;
			std::memcpy(&aux, CMSG_DATA(c), sizeof(aux));
			if ((aux.tp_status & TP_STATUS_VLAN_VALID) && length >= 12) {
				frame -= 4;
				std::memmove(frame, frame + 4, 12);
				const uint16_t tpid = (aux.tp_status & TP_STATUS_VLAN_TPID_VALID) ? aux.tp_vlan_tpid : 0x8100;
				frame[12] = static_cast<uint8_t>(tpid >> 8);
				frame[13] = static_cast<uint8_t>(tpid);
				frame[14] = static_cast<uint8_t>(aux.tp_vlan_tci >> 8);
				frame[15] = static_cast<uint8_t>(aux.tp_vlan_tci);
				length += 4;
			}
		}
		// The peer board's frames came over the link already, at their time.
		if (Peer_Duplicate(frame, length))
			continue;
		if (!Take_Frame(frame, length))
			continue;
		// Another sender's frame (this machine's kernel, or a board without the
		// link) reaches the board when it reached the interface, however late
		// this thread got to it.
		if (arrival > hk_board_time_ns(B))
			Catch_Up(arrival);
		hk_net_inject(B, frame, length);
		hk_board_run(B);
	}
}

// Counts a received TDM frame and drops the share the loss setting asks for; false: dropped.
bool Board_Sim_t::Take_Frame(const uint8_t *frame, size_t length)
{
	if (!Is_TDM_Frame(frame, length))
		return true;
	Received++;
	if (Loss > 0 && std::uniform_real_distribution<double>(0, 1)(Loss_Random) < Loss) {
		Dropped++;
		return false;
	}
	return true;
}

void Board_Sim_t::Send_Frame_Thunk(void *ctx, const uint8_t *frame, size_t length)
{
	static_cast<Board_Sim_t *>(ctx)->Send_Frame(frame, length);
}

// While the peer is linked a frame goes to it over the link first, stamped with the
// board time it was sent at, and to the interface after that (in Peer_Flush), as
// the board put it out: the peer's copy is there before the interface's.
void Board_Sim_t::Send_Frame(const uint8_t *frame, size_t length)
{
	if (Peer < 0 || length > 0xFFFF) {
		Wire_Send(frame, length);
		return;
	}
	if (Peer_Out.size() + kRecordHead + length > kMessageMax)
		Peer_Flush(true);
	Record_Put(Peer_Out, Start_Ns + hk_board_time_ns(B), frame, length);
	if (Packet_Socket >= 0)
		Peer_Wire_Out.emplace_back(frame, frame + length);
}

void Board_Sim_t::Wire_Send(const uint8_t *frame, size_t length)
{
	if (Packet_Socket < 0 || length < 6)
		return;
	if (Wire_Out.empty() && Wire_Put(frame, length))
		return;
	// A full queue drops the frame, as a busy MAC would. While the peer is linked the
	// frame crossed the link already and its copy is for whoever watches the
	// interface (a capture): it waits for room, in order, without holding the board
	// up, however long this machine leaves the queue full.
	if (Peer < 0 && Wire_Out.empty())
		return;
	if (Wire_Out.size() >= kWireOutMax)
		Wire_Out.pop_front();
	Wire_Out.emplace_back(frame, frame + length);
}

// Puts one frame on the interface; false while its queue is full.
bool Board_Sim_t::Wire_Put(const uint8_t *frame, size_t length)
{
	sockaddr_ll to{};
	to.sll_family = AF_PACKET;
	to.sll_ifindex = Interface_Index;
	to.sll_halen = 6;
	std::memcpy(to.sll_addr, frame, 6);
	for (;;) {
		if (sendto(Packet_Socket, frame, length, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&to),
			   sizeof(to)) >= 0)
			return true;
		if (errno == EAGAIN || errno == ENOBUFS)
			return false;
		if (errno != EINTR)
			return true;	// not a frame this interface takes: gone
	}
}

// Sends the frames that waited for room, as far as the queue takes them.
void Board_Sim_t::Wire_Drain()
{
	while (!Wire_Out.empty() && Wire_Put(Wire_Out.front().data(), Wire_Out.front().size()))
		Wire_Out.pop_front();
}

void Board_Sim_t::Peer_Connect()
{
	const uint64_t now = Monotonic_Ns();
	if (now - Peer_Tried_Ns < kPeerRetryNs)
		return;
	Peer_Tried_Ns = now;
	sockaddr_un address{};
	socklen_t length = 0;
	if (!Unix_Address_Make(Options.Peer_Path, address, length))
		return;
	const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (s < 0)
		return;
	// a listener's backlog takes the connection at once, or refuses it
	if (connect(s, reinterpret_cast<sockaddr *>(&address), length) != 0) {
		close(s);
		return;
	}
	Peer = s;
	Peer_Flush();
}

void Board_Sim_t::Peer_Accept()
{
	const int s = accept4(Peer_Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
	if (s < 0)
		return;
	// a new peer: the old one ended, whether or not its end was seen yet
	if (Peer >= 0)
		Peer_Lost();
	Peer = s;
	Peer_Flush();
}

// The peer ended: this board runs on alone, in real time.
void Board_Sim_t::Peer_Lost()
{
	close(Peer);
	Peer = -1;
	Peer_Known = false;
	Peer_Copies.clear();
	Peer_Copies_Order.clear();
	// frames held for the link go out on the interface
	Peer_Out.clear();
	for (const auto &f : Peer_Wire_Out)
		Wire_Send(f.data(), f.size());
	Peer_Wire_Out.clear();
	Peer_Told_Ns = 0;
}

void Board_Sim_t::Peer_Read()
{
	while (Peer >= 0) {
		static thread_local std::vector<uint8_t> message(kMessageMax + 4096);
		const ssize_t got = recv(Peer, message.data(), message.size(), MSG_DONTWAIT);
		if (got < 0 && (errno == EAGAIN || errno == EINTR))
			return;
		if (got <= 0) {
			Peer_Lost();
			return;
		}
		size_t at = 0;
		const size_t end = static_cast<size_t>(got);
		while (at + kRecordHead <= end) {
			uint64_t time;
			uint16_t length;
			std::memcpy(&time, &message[at], 8);
			std::memcpy(&length, &message[at + 8], 2);
			at += kRecordHead;
			if (at + length > end)
				break;
			const uint8_t *frame = &message[at];
			at += length;
			if (length == 0) {
				if (!Peer_Known) {
					// The two boards meet: the one behind moves its lab time up
					// to the other's, its board time goes on as it was.
					const uint64_t mine = Start_Ns + hk_board_time_ns(B);
					if (time > mine)
						Start_Ns += time - mine;
					Peer_Time_Ns = time;
					Peer_Known = true;
				} else if (time > Peer_Time_Ns) {
					Peer_Time_Ns = time;
				}
				continue;
			}
			// its copy on the interface is not for the board
			if (Packet_Socket >= 0) {
				const uint64_t hash = Frame_Hash(frame, length);
				Peer_Copies[hash]++;
				Peer_Copies_Order.push_back(hash);
				// (a peer catching up after a stall sends seconds of frames at once)
				if (Peer_Copies_Order.size() > 262144) {
					auto old = Peer_Copies.find(Peer_Copies_Order.front());
					if (old != Peer_Copies.end() && --old->second == 0)
						Peer_Copies.erase(old);
					Peer_Copies_Order.pop_front();
				}
			}
			if (!Take_Frame(frame, length))
				continue;
			const uint64_t due = time + Wire_Delay_Ns;
			if (due < Start_Ns + hk_board_time_ns(B))
				Late++;
			auto to = Wire.end();
			while (to != Wire.begin() && std::prev(to)->Due_Ns > due)
				--to;
			Wire.insert(to, Wire_Frame_t{due, std::vector<uint8_t>(frame, frame + length)});
		}
	}
}

// Tells the peer the frames sent since the last report and the time this board has
// run to, then puts the frames on the interface. Every report wakes the peer, and each
// wake-up would find this board a little further on: reports go out a quarter of the
// wire's delay apart, or at once when this board stands at the limit the peer set it.
void Board_Sim_t::Peer_Flush(bool force)
{
	if (Peer < 0)
		return;
	const uint64_t now = Start_Ns + hk_board_time_ns(B);
	if (now == Peer_Told_Ns && Peer_Out.empty())
		return;
	const bool held = !Peer_Known || now >= Peer_Time_Ns + Wire_Delay_Ns;
	if (!force && !held && now < Peer_Told_Ns + Wire_Delay_Ns / 4)
		return;
	Record_Put(Peer_Out, now, nullptr, 0);
	const bool sent = Peer_Send(Peer_Out.data(), Peer_Out.size());
	Peer_Out.clear();
	if (sent)
		Peer_Told_Ns = now;
	for (const auto &f : Peer_Wire_Out)
		Wire_Send(f.data(), f.size());
	Peer_Wire_Out.clear();
}

// Sends one message to the peer, waiting while its queue is full (it holds this
// board up anyway); false when the peer ended.
bool Board_Sim_t::Peer_Send(const uint8_t *bytes, size_t length)
{
	while (Peer >= 0) {
		if (send(Peer, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(length))
			return true;
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN) {
			Peer_Lost();
			return false;
		}
		pollfd p{Peer, POLLOUT, 0};
		poll(&p, 1, 100);
		if (Stopping)
			return false;
	}
	return false;
}

// Whether a frame on the interface is the copy of one the peer sent over the link.
// The copies may come in another order than the link gave their frames (a sender
// moved between CPUs), or never (a full queue).
bool Board_Sim_t::Peer_Duplicate(const uint8_t *frame, size_t length)
{
	if (Peer < 0)
		return false;
	const uint64_t hash = Frame_Hash(frame, length);
	for (int pass = 0; pass < 2; pass++) {
		auto it = Peer_Copies.find(hash);
		if (it != Peer_Copies.end()) {
			if (--it->second == 0)
				Peer_Copies.erase(it);
			return true;
		}
		// the link's message goes before the interface's copy: it may be unread yet
		Peer_Read();
	}
	// While the peer is linked its E1 frames come over the link only: a copy of one
	// forgotten here must not reach the board twice.
	return Is_TDM_Frame(frame, length);
}

bool Board_Sim_t::Source_PRBS_Set(int channel, bool on)
{
	if (channel < 0 || channel >= Options.Channels)
		return false;
	Call([&] {
		e1_source &s = E1.ch[channel].source;
		s.kind = on ? E1_SOURCE_PRBS15 : E1_SOURCE_FIXED;
		PRBS[channel] = on;
	});
	return true;
}

bool Board_Sim_t::Source_PPM_Set(int channel, double ppm)
{
	if (channel < 0 || channel >= Options.Channels)
		return false;
	Call([&] {
		// The octets already due stay due: only the rate from now on changes.
		e1_source_retune(&E1.ch[channel].source, Ppb(ppm), hk_board_time_ns(B));
	});
	return true;
}

bool Board_Sim_t::Sink_PPM_Set(int channel, double ppm)
{
	if (channel < 0 || channel >= Options.Channels)
		return false;
	Call([&] {
		e1_sink_retune(&E1.ch[channel].sink, Ppb(ppm), hk_board_time_ns(B));
	});
	return true;
}

void Board_Sim_t::Loss_Set(double fraction, uint32_t seed)
{
	Call([&] {
		Loss = fraction;
		Loss_Random.seed(seed);
	});
}

bool Board_Sim_t::Framer_LOS_Set(int channel, bool on)
{
	if (channel < 0 || channel >= FRAMER_CHIPS * FRAMER_CHANNELS_PER_CHIP)
		return false;
	Call([&] {
		framer_los_set(&Framer, static_cast<unsigned>(channel), on);
		Alarm_Input_Set(channel, Alarm_LOS, on);
	});
	return true;
}

bool Board_Sim_t::Framer_AIS_Set(int channel, bool on)
{
	if (channel < 0 || channel >= FRAMER_CHIPS * FRAMER_CHANNELS_PER_CHIP)
		return false;
	Call([&] {
		framer_ais_set(&Framer, static_cast<unsigned>(channel), on);
		Alarm_Input_Set(channel, Alarm_AIS, on);
	});
	return true;
}

bool Board_Sim_t::Framer_FPGA_Alarm_Set(int channel, framer_fpga_alarm alarm, bool on)
{
	if (channel < 0 || channel >= FRAMER_CHIPS * FRAMER_CHANNELS_PER_CHIP)
		return false;
	static constexpr uint8_t bits[] = {Alarm_LOF, Alarm_LOMF, Alarm_RAI, Alarm_MRAI, Alarm_10E3};
	Call([&] {
		framer_fpga_alarm_set(&Regs, static_cast<unsigned>(channel), alarm, on);
		Alarm_Input_Set(channel, bits[alarm], on);
	});
	return true;
}

void Board_Sim_t::Alarm_Input_Set(int channel, uint8_t alarm, bool on)
{
	if (channel >= 0 && channel < FPGA_E1_CHANNELS)
		Alarm_Inputs[channel] = static_cast<uint8_t>(on ? Alarm_Inputs[channel] | alarm : Alarm_Inputs[channel] & ~alarm);
}

std::vector<Channel_Figures_t> Board_Sim_t::Figures(uint64_t *board_ns)
{
	std::vector<Channel_Figures_t> out;
	Call([&] {
		if (board_ns)
			*board_ns = hk_board_time_ns(B);
		auto *channels = Module_Symbol<KELTO_E1_Channel_t>(B, "E1_Channels");
		auto *stats = Module_Symbol<Drv_Packet_Statistics_t>(B, "Drv_Packet_Statistics");
		const auto *state = Module_Symbol<ZEM_State_Struct_t>(B, "ZEM_State");
		for (int ch = 0; ch < Options.Channels; ch++) {
			Channel_Figures_t f;
			f.Channel = ch;
			if (channels) {
				f.Link = channels[kModuleChannels + ch].Link;
				f.Fill = channels[kModuleChannels + ch].Buf_Data_Len;
			}
			if (state)
				f.Link_State = state->Channels[ch].Link_Status;
			const e1_sink &sink = E1.ch[ch].sink;
			f.PRBS = PRBS[ch];
			f.Source_PPM = static_cast<double>(E1.ch[ch].source.ppb) / 1000.0;
			f.Sink_PPM = static_cast<double>(sink.ppb) / 1000.0;
			f.Sync = sink.checker.sync;
			f.Bits = sink.checker.bits;
			f.Errors = sink.checker.errors;
			f.Losses = sink.checker.losses;
			f.Syncs = sink.checker.syncs;
			f.Slips = e1_sink_slips(&sink);
			f.Level_Sum = sink.level_sum;
			f.Level_Samples = sink.level_samples;
			f.Line_Idle = E1.ch[ch].tx_idle;
			f.Alarms = Alarm_Inputs[ch];
			if (stats) {
				const Drv_Packet_Statistics_t &s = stats[ch];
				f.Out_Of_Seq = s.OutOfSeq_Count;
				f.Retr_Out = s.Retransmit_Request_Out_Count;
				f.Retr_In = s.Retransmit_Request_In_Count;
				f.Retr_Resp_Out = s.Retransmit_Response_Out_Count;
				f.Retr_Resp_In = s.Retransmit_Response_In_Count;
				f.Retr_Err = s.Retransmit_Err_Count;
			}
			out.push_back(f);
		}
	});
	return out;
}

#include "board/sim/board_sim.h"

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
#include "drivers/kelto/kelto.h"
#include "drivers/kelto/kelto_packet.h"

namespace {

constexpr int kModuleChannels = 32;
// A late wake-up is caught up in order, in steps of at most this much board time
// so that queued requests are not held up; a stall longer than kMaxStallNs (a
// stopped process) is not: the board's time jumps, as a board that was held in
// reset would.
constexpr uint64_t kCatchUpStepNs = 100000000;
constexpr uint64_t kMaxStallNs = 2000000000;
// A peer streams while its frames follow each other this closely in its board
// time (twice the wire's delay at least, so that the two boards, each waiting
// for the other, always move on); one silent this long in real time is not
// waited for.
constexpr uint64_t kStreamGapNs = 3500000;
constexpr uint64_t kPeerSilenceNs = 200000000;

// A frame a board sends carries the monotonic time it was sent at its end, after
// the IP datagram where no receiver of IP looks: the far board's simulator takes
// it off and hands the frame on at that time plus the wire's delay.
constexpr uint8_t kStampMagic[4] = {'k', 'b', 's', 't'};
constexpr size_t kStampBytes = sizeof(kStampMagic) + 8;

// Where the IP datagram of an IPv4 frame ends (0: not IPv4).
size_t Ip_End(const uint8_t *frame, size_t length)
{
	size_t at = 12;
	if (length >= at + 2 && frame[at] == 0x81 && frame[at + 1] == 0x00)
		at += 4;
	if (length < at + 2 + 20 || frame[at] != 0x08 || frame[at + 1] != 0x00)
		return 0;
	at += 2;
	return at + static_cast<size_t>(frame[at + 2] << 8 | frame[at + 3]);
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
	if (Packet_Socket >= 0)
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
	Packet_Socket = Wake = -1;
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
	pollfd fds[2] = {{Wake, POLLIN, 0}, {Packet_Socket, POLLIN, 0}};
	poll(fds, Packet_Socket >= 0 ? 2 : 1, 1);
	uint64_t count;
	if (read(Wake, &count, sizeof(count)) < 0) {
		// nothing was queued
	}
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
// frames of the wire as they fall due; returns now. While a simulated peer
// streams frames, the board runs no further than the wire's delay ahead of the
// peer's last frame, so that no frame of the peer can come too late, however
// late the peer's thread sent it: the two boards keep one time between them. Of
// a stall longer than kMaxStallNs the excess is skipped: board time 0 moves on.
uint64_t Board_Sim_t::Catch_Up(uint64_t until)
{
	const uint64_t monotonic = Monotonic_Ns();
	uint64_t now = monotonic - Start_Ns;
	uint64_t board = hk_board_time_ns(B);
	if (now > board + kMaxStallNs) {
		const uint64_t skipped = now - board - kMaxStallNs;
		Start_Ns += skipped;
		now = board + kMaxStallNs;
		std::fprintf(stderr, "kelto_board %s: stalled, %llu ms of board time skipped\n",
			     Options.Name.c_str(), static_cast<unsigned long long>(skipped / 1000000));
	}
	if (until > now)
		until = now;
	if (Wire_Delay_Ns && Peer_Streams && monotonic - Peer_Heard_Ns < kPeerSilenceNs) {
		const uint64_t peer = Peer_Sent_Ns + Wire_Delay_Ns;
		const uint64_t limit = peer > Start_Ns ? peer - Start_Ns : 0;
		if (until > limit)
			until = limit;
	}
	for (;;) {
		while (!Wire.empty() && Wire.front().Due_Ns <= Start_Ns + board) {
			Wire_Frame_t f = std::move(Wire.front());
			Wire.pop_front();
			hk_net_inject(B, f.Bytes.data(), f.Bytes.size());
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
		uint8_t buffer[2048 + 4 + kStampBytes];
		uint8_t *frame = buffer + 4;	// room for a tag put back in front
		alignas(cmsghdr) char control[CMSG_SPACE(sizeof(tpacket_auxdata)) + CMSG_SPACE(sizeof(timespec))];
		sockaddr_ll from{};
		iovec io{frame, 2048 + kStampBytes};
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
		const size_t ip_end = Ip_End(frame, length);
		uint64_t sent = 0;
		if (ip_end && length >= ip_end + kStampBytes &&
		    std::memcmp(frame + length - kStampBytes, kStampMagic, sizeof(kStampMagic)) == 0) {
			for (size_t i = length - 8; i < length; i++)
				sent = sent << 8 | frame[i];
			length -= kStampBytes;
			Peer_Streams = sent >= Peer_Sent_Ns && sent - Peer_Sent_Ns <= kStreamGapNs;
			if (sent > Peer_Sent_Ns)
				Peer_Sent_Ns = sent;
			Peer_Heard_Ns = Monotonic_Ns();
		}
		if (Is_TDM_Frame(frame, length)) {
			Received++;
			if (Loss > 0 && std::uniform_real_distribution<double>(0, 1)(Loss_Random) < Loss) {
				Dropped++;
				continue;
			}
		}
		if (sent && Wire_Delay_Ns) {
			const uint64_t due = sent + Wire_Delay_Ns;
			if (due > Start_Ns + hk_board_time_ns(B)) {
				auto at = Wire.end();
				while (at != Wire.begin() && std::prev(at)->Due_Ns > due)
					--at;
				Wire.insert(at, Wire_Frame_t{due, std::vector<uint8_t>(frame, frame + length)});
				continue;
			}
			Late++;
		} else if (arrival > hk_board_time_ns(B)) {
			// A frame reaches the board when it reached the interface, however
			// late this thread got to it.
			Catch_Up(arrival);
		}
		hk_net_inject(B, frame, length);
	}
}

void Board_Sim_t::Send_Frame_Thunk(void *ctx, const uint8_t *frame, size_t length)
{
	static_cast<Board_Sim_t *>(ctx)->Send_Frame(frame, length);
}

void Board_Sim_t::Send_Frame(const uint8_t *frame, size_t length)
{
	sockaddr_ll to{};
	to.sll_family = AF_PACKET;
	to.sll_ifindex = Interface_Index;
	to.sll_halen = 6;
	std::memcpy(to.sll_addr, frame, 6);
	uint8_t stamped[2048 + kStampBytes];
	const size_t ip_end = Ip_End(frame, length);
	if (Wire_Delay_Ns && ip_end && ip_end <= length && length <= 2048) {
		std::memcpy(stamped, frame, length);
		std::memcpy(stamped + length, kStampMagic, sizeof(kStampMagic));
		uint64_t sent = Start_Ns + hk_board_time_ns(B);
		for (int i = 7; i >= 0; i--, sent >>= 8)
			stamped[length + sizeof(kStampMagic) + i] = static_cast<uint8_t>(sent);
		frame = stamped;
		length += kStampBytes;
	}
	// A full queue drops the frame, as a busy MAC would.
	sendto(Packet_Socket, frame, length, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&to), sizeof(to));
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
		e1_source &s = E1.ch[channel].source;
		const uint64_t now = hk_board_time_ns(B);
		const uint64_t ready = e1_source_ready(&s, now);
		s.ppb = Ppb(ppm);
		s.produced = e1_line_octets_at(s.ppb, now) - ready;
	});
	return true;
}

bool Board_Sim_t::Sink_PPM_Set(int channel, double ppm)
{
	if (channel < 0 || channel >= Options.Channels)
		return false;
	Call([&] {
		e1_sink &s = E1.ch[channel].sink;
		const uint64_t now = hk_board_time_ns(B);
		e1_sink_advance(&s, now);
		const uint64_t read = e1_line_octets_at(s.ppb, now) - s.start_read;
		s.ppb = Ppb(ppm);
		s.start_read = e1_line_octets_at(s.ppb, now) - read;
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
	Call([&] { framer_los_set(&Framer, static_cast<unsigned>(channel), on); });
	return true;
}

bool Board_Sim_t::Framer_AIS_Set(int channel, bool on)
{
	if (channel < 0 || channel >= FRAMER_CHIPS * FRAMER_CHANNELS_PER_CHIP)
		return false;
	Call([&] { framer_ais_set(&Framer, static_cast<unsigned>(channel), on); });
	return true;
}

bool Board_Sim_t::Framer_FPGA_Alarm_Set(int channel, framer_fpga_alarm alarm, bool on)
{
	if (channel < 0 || channel >= FRAMER_CHIPS * FRAMER_CHANNELS_PER_CHIP)
		return false;
	Call([&] { framer_fpga_alarm_set(&Regs, static_cast<unsigned>(channel), alarm, on); });
	return true;
}

std::vector<Channel_Figures_t> Board_Sim_t::Figures()
{
	std::vector<Channel_Figures_t> out;
	Call([&] {
		auto *channels = Module_Symbol<KELTO_E1_Channel_t>(B, "E1_Channels");
		auto *stats = Module_Symbol<Drv_Packet_Statistics_t>(B, "Drv_Packet_Statistics");
		for (int ch = 0; ch < Options.Channels; ch++) {
			Channel_Figures_t f;
			f.Channel = ch;
			if (channels) {
				f.Link = channels[kModuleChannels + ch].Link;
				f.Fill = channels[kModuleChannels + ch].Buf_Data_Len;
			}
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
			f.Line_Idle = E1.ch[ch].tx_idle;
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

// A board with the module, its FPGA (register file, E1 side, Ethernet
// generator) and an eth0 on the in-memory network, for the receive hook and
// retransmission tests and the hook's benchmark; and TDM frames made by hand.
// KELTO_MODULE_PATH names the module to load.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include "board/kernel/hk.h"
#include "board/kernel/net_backend.h"
#include "board/models/fpga_e1.h"
#include "board/models/fpga_gen.h"
#include "board/models/fpga_regs.h"
}
#include "drivers/kelto/Drv_Packet_Statistics.h"
#include "drivers/kelto/ZEM_Config_Struct.h"
#include "drivers/kelto/ZEM_State_Struct.h"
#include "drivers/kelto/ZEM_Statistic_Struct.h"
#include "drivers/kelto/kelto.h"
#include "drivers/kelto/kelto_ioctl.h"
#include "drivers/kelto/kelto_packet.h"

namespace rx_test {

// Also the offset of the transmit half in E1_Channels: tx(3) is entry 35.
constexpr int kChannels = 32;

using Mac = std::array<uint8_t, 6>;

// Copies the bytes in written order, so the value is in network byte order on any host and can be
// put into a header as it is.
inline uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
	uint8_t bytes[4] = { a, b, c, d };
	uint32_t v;
	std::memcpy(&v, bytes, 4);
	return v;
}

// The module's packet queue, as it lays it out.
struct Queue_Item {
	// Sizes and order must follow the module's own definition: the queue is reached by symbol name
	// and a cast, so the compiler can't notice a difference.
	uint8_t Buf[700];
	int32_t Buf_Len;
	uint16_t Seq;
};
struct Queue {
	Queue_Item *Items[350];
	int32_t Pos;
	Queue_Item **Item_Ptr;
};

class Rx_Board {
public:
	// fail_alloc: the n-th allocation from the load on fails (0: none).
	Rx_Board(const char *name, Mac mac, uint32_t ip, const char *module = KELTO_MODULE_PATH,
		 long fail_alloc = 0)
		: mac(mac), ip(ip)
	{
		b = hk_board_create(name);
		// The board is made current for the set-up and the module load, and the previous one is
		// put back at the end, so several boards can live in one test.
		hk_board *prev = hk_board_enter(b);
		fpga_regs_init(&regs);
		fpga_regs_attach(&regs, b);
		fpga_e1_init(&e1, nullptr, nullptr);
		fpga_e1_attach(&e1, &regs, b);
		// A lambda without captures, as the model takes a plain function pointer; the board comes
		// back through irq_ctx. The handler is looked up by name at the interrupt, because the
		// module isn't loaded yet at this point.
		e1.irq_fn = [](void *ctx) {
			auto *self = static_cast<Rx_Board *>(ctx);
			self->fn<int(int, void *)>("kelto_isr_Fint")(FPGA_E1_IRQ, nullptr);
		};
		e1.irq_ctx = this;
		fpga_gen_init(&gen);
		fpga_gen_attach(&gen, &regs, &e1, b);
		hk_net_dev_add(b, "eth0", mac.data());
		// Read before the failure is armed and the module loaded, so the board's own set-up counts
		// neither in the load's allocations nor towards fail_alloc.
		alloc_base = hk_alloc_count(b);
		hk_fail_alloc_after(b, fail_alloc);
		// A failed load doesn't throw; the caller has to look at load_rc.
		load_rc = hk_module_load(b, module);
		hk_board_enter(prev);
	}
	~Rx_Board()
	{
		// The open file goes first, while the module behind it is still loaded, and the board
		// last. The register and generator models are members, so they outlive the board they are
		// attached to.
		if (dev)
			hk_file_release(dev);
		if (hk_module_loaded(b))
			hk_module_unload(b);
		hk_net_release(b);
		hk_board_destroy(b);
	}
	// The models and irq_ctx hold addresses inside this object, so a copy would leave them
	// pointing at the first one.
	Rx_Board(const Rx_Board &) = delete;
	Rx_Board &operator=(const Rx_Board &) = delete;

	// T is taken on trust: a wrong type reads the wrong memory without an error, while a missing
	// name throws.
	template <class T> T *sym(const char *name)
	{
		void *p = hk_module_sym(b, name);
		if (!p)
			throw std::runtime_error(std::string("no symbol ") + name);
		return static_cast<T *>(p);
	}
	template <class F> F *fn(const char *name)
	{
		return reinterpret_cast<F *>(sym<void>(name));
	}
	// A module function, called with this board current.
	template <class F, class... A> auto call(const char *name, A... args)
	{
		// Restores the previous board on every way out, including the exception for a missing
		// symbol.
		struct Enter {
			explicit Enter(hk_board *b) : prev(hk_board_enter(b)) {}
			~Enter() { hk_board_enter(prev); }
			hk_board *prev;
		} enter(b);
		return fn<F>(name)(args...);
	}

	ZEM_Config_Struct_t &config() { return *sym<ZEM_Config_Struct_t>("ZEM_Config"); }
	ZEM_State_Struct_t &state() { return *sym<ZEM_State_Struct_t>("ZEM_State"); }
	ZEM_Statistic_Channel_Struct_t &stat(int ch)
	{
		return sym<ZEM_Statistic_Struct_t>("ZEM_Statistic")->Channels[ch];
	}
	Drv_Packet_Statistics_t &ps(int ch) { return sym<Drv_Packet_Statistics_t>("Drv_Packet_Statistics")[ch]; }
	// This symbol is a pointer to the array, not the array itself, so it is followed anew at each
	// call. The packet queue below works the same way.
	ZEM_Monitor_Counts_t &mc(int ch) { return (*sym<ZEM_Monitor_Counts_t *>("Monitor_Counts"))[ch]; }
	KELTO_E1_Channel_t &tx(int ch) { return sym<KELTO_E1_Channel_t>("E1_Channels")[kChannels + ch]; }
	// For int symbols; i picks an element of an array and is not checked.
	int &var(const char *name, int i = 0) { return sym<int>(name)[i]; }
	uint8_t *remote_mac(int ch) { return sym<uint8_t>("Channel_Remote_MAC") + 6 * ch; }
	Queue &queue(int ch) { return (*sym<Queue *>("Rx_Packet_Queue"))[ch]; }

	// Channel ch carried between this board and a far end; the hook installed.
	void channel(int ch, uint32_t remote_ip, int local_port, int remote_port)
	{
		ZEM_Config_Struct_t &c = config();
		c.Common.Device_IP = static_cast<int32_t>(ip);
		c.Channels[ch].Enable = 1;
		c.Channels[ch].Local_Port = local_port;
		c.Channels[ch].Remote_IP = static_cast<int32_t>(remote_ip);
		c.Channels[ch].Remote_Port = remote_port;
		c.Channels[ch].E1_Buf_Size = 4000;
		// Channels that already have a remote IP are kept, so calling this for 0 and then for 1
		// leaves both enabled.
		for (int i = 0; i < kChannels; i++)
			if (i != ch && !c.Channels[i].Remote_IP)
				c.Channels[i].Enable = 0;
		// Raised but never lowered: channel 5 needs at least 6.
		if (var("E1_Channel_Max") <= ch)
			var("E1_Channel_Max") = ch + 1;
		sym<uint32_t>("Channel_Local_IP")[0] = ip;
		std::memcpy(sym<uint8_t>("Channel_Local_MAC"), mac.data(), 6);
		call<int()>("zem_sockets_init");
		// Removed first so that a repeated call doesn't install the hook twice.
		call<void()>("zem_netif_rx_hook_unset");
		call<void()>("zem_netif_rx_hook_set");
	}

	// 1 when the hook consumed the frame.
	int deliver(const std::vector<uint8_t> &f) { return hk_net_deliver(b, f.data(), f.size()); }
	// Runs deferred work such as the tasklet; requests queued by the hook go out here.
	void run() { hk_board_run(b); }

	std::vector<std::vector<uint8_t>> sent()
	{
		// Frames are copied, so the result stays usable while the board sends more.
		std::vector<std::vector<uint8_t>> out;
		for (size_t i = 0; i < hk_net_sent_count(b); i++) {
			const uint8_t *p = nullptr;
			size_t n = hk_net_sent_frame(b, i, &p);
			out.emplace_back(p, p + n);
		}
		return out;
	}
	// The sequence numbers asked for by the retransmission requests sent.
	std::vector<uint16_t> requests_sent()
	{
		std::vector<uint16_t> out;
		for (auto &f : sent()) {
			kelto_udp_frame u{};
			uint16_t seq;
			if (kelto_frame_parse(f.data(), static_cast<int>(f.size()), &u) == 0 &&
			    kelto_retransmit_request_parse(u.payload, u.payload_len, &seq) == 0)
				out.push_back(seq);
		}
		return out;
	}

	// The daemon's statistics read through /dev/kelto: the module's link
	// supervision of silent channels runs on it.
	long statistics_read()
	{
		int rc = 0;
		// Opened at the first call and kept until the destructor. A failed open gives a nonzero
		// result even if rc was left at 0.
		if (!dev && !(dev = hk_chrdev_open(b, 32, 0, &rc)))
			return rc ? rc : -1;
		ZEM_Statistic_Struct_t s{};
		return hk_file_ioctl(dev, KELTO_IOCTL_ZEM_STATISTICS_GET, reinterpret_cast<unsigned long>(&s));
	}

	hk_board *b = nullptr;
	hk_file *dev = nullptr;
	fpga_regs regs{};
	fpga_e1 e1{};
	fpga_gen gen{};
	Mac mac;
	uint32_t ip;
	int load_rc = -1;
	long alloc_base = 0;	// allocations made before the load
};

// A TDM frame from the far end, made by hand.
struct Tdm {
	Mac dst{}, src{};
	uint32_t src_ip = 0, dst_ip = 0;
	uint16_t src_port = 20000, dst_port = 20000;
	uint16_t vlan = 0;
	uint8_t type = E1_RTP_PT_FULL_SD;
	// With the 32 octets of RTP header and service data this makes a payload of 380.
	int octets = 348;	// E1 octets after the service data
	uint8_t fill = 0x3C;
	E1_Service_Data_t sd{ 1, 0, 0, 0, 59600, 0, 0, 59600 };

	std::vector<uint8_t> payload(uint16_t seq) const
	{
		std::vector<uint8_t> data(static_cast<size_t>(octets), fill), buf(2048);
		MYRTP_Descr_t rtp{ KELTO_RTP_VERSION, type, seq, 12345u * seq, 0xABCDEF01u };
		int n = kelto_tdm_payload_build(buf.data(), static_cast<int>(buf.size()), &rtp, &sd,
						data.data(), octets);
		// Lets tests send payloads the builder refuses, to see how the receiver takes them.
		if (n < 0) {
			// beyond the builder's rules (a short type 41): the bytes by hand
			n = KELTO_RTP_HLEN + KELTO_SERVICE_DATA_LEN + octets;
			MYRTP_Set(&rtp, buf.data());
			kelto_service_data_put(buf.data() + KELTO_RTP_HLEN, &sd);
			std::memcpy(buf.data() + 32, data.data(), static_cast<size_t>(octets));
		}
		buf.resize(static_cast<size_t>(n));
		return buf;
	}
	std::vector<uint8_t> frame_of(const std::vector<uint8_t> &p) const
	{
		kelto_udp_frame f{};
		std::memcpy(f.dst_mac, dst.data(), 6);
		std::memcpy(f.src_mac, src.data(), 6);
		f.vlan_id = vlan;
		// DSCP 48 in the upper six bits of the field, 0xC0 as a byte.
		f.tos = 48 << 2;
		f.src_ip = src_ip;
		f.dst_ip = dst_ip;
		f.src_port = src_port;
		f.dst_port = dst_port;
		f.payload = p.data();
		f.payload_len = static_cast<int>(p.size());
		std::vector<uint8_t> out(2048);
		int n = kelto_frame_build(out.data(), static_cast<int>(out.size()), &f);
		// A frame that can't be built comes back empty.
		out.resize(n > 0 ? static_cast<size_t>(n) : 0);
		return out;
	}
	std::vector<uint8_t> frame(uint16_t seq) const { return frame_of(payload(seq)); }
	std::vector<uint8_t> request(uint16_t seq) const
	{
		// Uses the same addresses and ports as the TDM frames; just the 2-byte payload sets a
		// request apart.
		std::vector<uint8_t> p(2);
		kelto_retransmit_request_build(p.data(), seq);
		return frame_of(p);
	}
};

inline std::vector<uint8_t> Arp_Reply(Mac sender_mac, uint32_t sender_ip, Mac target_mac, uint32_t target_ip)
{
	// 14 octets of Ethernet header and 28 of ARP. The zero fill supplies the high bytes of the
	// hardware type and operation and the low byte of the protocol type, which are not written
	// below.
	std::vector<uint8_t> f(42, 0);
	std::memcpy(&f[0], target_mac.data(), 6);
	std::memcpy(&f[6], sender_mac.data(), 6);
	f[12] = 0x08;
	f[13] = 0x06;
	uint8_t *a = &f[14];
	a[1] = 1;		// Ethernet
	a[2] = 0x08;		// IPv4
	a[4] = 6;
	a[5] = 4;
	a[7] = 2;		// reply
	std::memcpy(a + 8, sender_mac.data(), 6);
	// The address is already in network byte order, so it is copied without a swap.
	std::memcpy(a + 14, &sender_ip, 4);
	std::memcpy(a + 18, target_mac.data(), 6);
	std::memcpy(a + 24, &target_ip, 4);
	return f;
}

// The first octet 0x02 marks a locally administered unicast address, which can't clash with a
// vendor's.
const Mac kMacA{ 0x02, 0x00, 0x00, 0x00, 0x00, 0x0A };
const Mac kMacB{ 0x02, 0x00, 0x00, 0x00, 0x00, 0x0B };
const uint32_t kIpA = Ip(10, 0, 0, 1), kIpB = Ip(10, 0, 0, 2);

} // namespace rx_test

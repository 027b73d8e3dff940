// Two gateways on one wire, each carrying the other's 2^15-1 pattern over its
// receive hook, retransmission and regulator: a's equipment runs 50 ppm fast
// and b's 50 ppm slow (or as given), each sink at its far end's clock. Channels of one pair
// share the wire's loss, delay and outages.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rx_wire.h"

namespace rx_test {

struct Pair_Channel {
	int size, payload;
};

class Recovery_Pair {
public:
	explicit Recovery_Pair(const std::vector<Pair_Channel> &chans, uint64_t delay_ns = 0, int64_t ppb_a = 50000,
			       int64_t ppb_b = -50000)
		: chans(chans)
	{
		a = std::make_unique<Rx_Board>("a", kMacA, kIpA);
		b = std::make_unique<Rx_Board>("b", kMacB, kIpB);
		if (a->load_rc || b->load_rc)
			return;
		for (int ch = 0; ch < static_cast<int>(chans.size()); ch++) {
			a->channel(ch, kIpB, 20000 + 2 * ch, 30000 + 2 * ch);
			b->channel(ch, kIpA, 30000 + 2 * ch, 20000 + 2 * ch);
			fpga_e1_line_attach(&a->e1, ch, ppb_a, E1_SOURCE_PRBS15, ppb_b, 1);
			fpga_e1_line_attach(&b->e1, ch, ppb_b, E1_SOURCE_PRBS15, ppb_a, 1);
		}
		for (int ch = 0; ch < static_cast<int>(chans.size()); ch++) {
			for (Rx_Board *x : { a.get(), b.get() }) {
				x->config().Channels[ch].E1_Buf_Size = chans[ch].size;
				x->call<int(int, int)>("E1_Channel_Buf_Size_Set", ch, chans[ch].size);
				if (chans[ch].payload != E1_RTP_PT_FULL_SD)
					fpga_gen_write(&x->gen, ch, FPGA_GEN_RTP_TYPE,
						       0x8000u | static_cast<unsigned>(chans[ch].payload));
			}
		}
		ab.from = ba.to = a.get();
		ab.to = ba.from = b.get();
		ab.rng.seed(20261214);
		ba.rng.seed(19700101);
		ab.delay_ns = ba.delay_ns = delay_ns;
		hk_net_set_tx(a->b, Wire::Carry, &ab);
		hk_net_set_tx(b->b, Wire::Carry, &ba);
		arp_answers();
		level.assign(2 * chans.size(), 0);
		per_second.resize(2 * chans.size());
		second_sum.assign(2 * chans.size(), 0);
	}
	// Both modules loaded, each channel on its ring.
	bool loaded()
	{
		if (a->load_rc || b->load_rc)
			return false;
		for (int ch = 0; ch < static_cast<int>(chans.size()); ch++)
			for (Rx_Board *x : { a.get(), b.get() })
				if (x->var("E1_Channel_Buf_Size", ch) != chans[ch].size)
					return false;
		return true;
	}
	// The daemons' ARP refresh asks for the far end while their links are down.
	void arp_answers()
	{
		hk_net_inject(a->b, Arp_Reply(kMacB, kIpB, kMacA, kIpA).data(), 42);
		hk_net_inject(b->b, Arp_Reply(kMacA, kIpA, kMacB, kIpB).data(), 42);
	}
	// The daemon's ARP refresh (arp_refresh on): once a second while a
	// channel of its board reports its link down, and for 10 s after, a
	// board asks for its far end; the far end learns the asker from the
	// request, the asker the far end from the answer.
	void arp_refresh_second()
	{
		Rx_Board *boards[2] = { a.get(), b.get() };
		for (int i = 0; i < 2; i++) {
			bool down = false;
			for (int ch = 0; ch < static_cast<int>(chans.size()); ch++)
				down |= boards[i]->state().Channels[ch].Link_Status == 0;
			arp_seconds[i] = down ? 10 : arp_seconds[i] > 0 ? arp_seconds[i] - 1 : 0;
			if (!down && !arp_seconds[i])
				continue;
			const bool is_a = i == 0;
			Rx_Board &self = is_a ? *a : *b, &far = is_a ? *b : *a;
			const Mac &self_mac = is_a ? kMacA : kMacB, &far_mac = is_a ? kMacB : kMacA;
			const uint32_t self_ip = is_a ? kIpA : kIpB, far_ip = is_a ? kIpB : kIpA;
			std::vector<uint8_t> ask = Arp_Reply(self_mac, self_ip, Mac{}, far_ip);
			std::fill(ask.begin(), ask.begin() + 6, 0xFF);
			ask[21] = 1;	// request
			hk_net_inject(far.b, ask.data(), ask.size());
			hk_net_inject(self.b, Arp_Reply(far_mac, far_ip, self_mac, self_ip).data(), 42);
		}
	}
	// Runs both boards, a frame on the wire reaching its board at its own
	// time; level holds each sink's mean slip buffer fill over the run,
	// sampled every 0.25 ms (a's channels, then b's), and per_second each
	// sink's figures at every whole second of board time.
	void run_s(double seconds)
	{
		const uint64_t step = 250000;
		const uint64_t steps = static_cast<uint64_t>(seconds * 4000);
		const int n = static_cast<int>(chans.size());
		std::vector<double> sum(2 * n, 0);
		std::vector<double> &second = second_sum;
		for (uint64_t i = 0; i < steps; i++) {
			const uint64_t end = hk_board_time_ns(a->b) + step;
			if (grid_ns) {
				hk_board_advance(a->b, step);
				hk_board_advance(b->b, step);
				if (end % grid_ns == 0) {
					ab.Flush(end);
					ba.Flush(end);
				}
			} else {
				ba.Run_To(end);
				ab.Run_To(end);
			}
			if (arp_refresh && end % 1000000000 == 0)
				arp_refresh_second();
			if (statistics_s && end % (statistics_s * 1000000000ull) == 0)
				for (Rx_Board *x : { a.get(), b.get() })
					statistics_ok &= x->statistics_read() == 0;
			for (int ch = 0; ch < n; ch++) {
				sum[ch] += a->e1.ch[ch].sink.len;
				sum[n + ch] += b->e1.ch[ch].sink.len;
			}
			for (int j = 0; j < 2 * n; j++)
				second[j] += (j < n ? a->e1.ch[j] : b->e1.ch[j - n]).sink.len;
			if (end % 1000000000 == 0) {
				for (int j = 0; j < 2 * n; j++) {
					const e1_sink &s = (j < n ? a->e1.ch[j] : b->e1.ch[j - n]).sink;
					per_second[j].push_back({ second[j] / 4000, s.received, e1_sink_slips(&s),
								  static_cast<int64_t>(s.slips_drop) - static_cast<int64_t>(s.slips_repeat) });
					second[j] = 0;
				}
			}
		}
		for (int i = 0; i < 2 * n; i++)
			level[i] = sum[i] / static_cast<double>(steps);
	}
	static uint64_t lost_to(const Wire &w, int port)
	{
		auto it = w.data_lost_to_port.find(static_cast<uint16_t>(port));
		return it == w.data_lost_to_port.end() ? 0 : it->second;
	}
	// What a sink has counted so far.
	struct Mark {
		uint64_t slips, idle, errors, lost, bits;
		double level;
	};
	Mark mark(Rx_Board &x, int ch) const
	{
		const fpga_e1_channel &c = x.e1.ch[ch];
		const bool is_a = &x == a.get();
		return { e1_sink_slips(&c.sink), c.tx_idle, c.sink.checker.errors,
			 lost_to(is_a ? ba : ab, (is_a ? 20000 : 30000) + 2 * ch), c.sink.checker.bits, level[(is_a ? 0 : chans.size()) + ch] };
	}

	std::vector<Pair_Channel> chans;
	// a sink's figures at the end of a second of board time: its slip
	// buffer's mean fill over that second, the octets the line gave it, its
	// slips so far and its frames dropped less those repeated
	struct Second {
		double level;
		uint64_t received, slips;
		int64_t dropped;
		// the line's phase against the sink's clock, octets
		double phase() const { return level + static_cast<double>(dropped) * E1_LINE_FRAME_OCTETS; }
	};
	std::vector<std::vector<Second>> per_second;	// a's channels, then b's; [s - 1] for second s
	std::vector<double> second_sum;
	// frames reach their board only on this grid, as a receiver that takes
	// them on a coarse timer does; 0: each at its own time
	uint64_t grid_ns = 0;
	// the daemons' ARP refresh runs (arp_refresh_second)
	bool arp_refresh = false;
	// the daemons read the statistics every this many seconds (0: never),
	// and each read succeeded
	unsigned statistics_s = 0;
	bool statistics_ok = true;
	int arp_seconds[2] = { 0, 0 };
	std::unique_ptr<Rx_Board> a, b;
	Wire ab, ba;
	std::vector<double> level;
};

// The lowest and highest of a sink's slip buffer over seconds from + 1 .. to.
inline std::pair<double, double> Level_Range(const std::vector<Recovery_Pair::Second> &v, size_t from, size_t to)
{
	double lo = 256, hi = 0;
	for (size_t s = from; s < to; s++) {
		lo = std::min(lo, v[s].level);
		hi = std::max(hi, v[s].level);
	}
	return { lo, hi };
}

inline std::string Channel_Name(Rx_Board &x, const Pair_Channel &c)
{
	return std::string("sink of ") + hk_board_name(x.b) + " (far end " + (hk_board_name(x.b)[0] == 'a' ? "-" : "+") +
	       "50 ppm), ring " + std::to_string(c.size) + ", payload " + std::to_string(c.payload);
}

} // namespace rx_test

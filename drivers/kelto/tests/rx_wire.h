// One direction of an in-memory wire between two boards, for the tests that
// run a pair of gateways.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "rx_board.h"

namespace rx_test {

// One direction of the wire: frames from one board's eth0 to the other's,
// at once or (delay_ns) at that much later board time, as Flush hands them on.
struct Wire {
	Rx_Board *from = nullptr, *to = nullptr;
	std::mt19937 rng;
	double loss = 0;
	bool data_cut = false;	// every data frame lost, the requests pass
	uint64_t delay_ns = 0;
	// each frame a further 0..scatter_ns late (centred: -scatter_ns/2..+scatter_ns/2
	// around delay_ns), uniform and its own: frames overtake each other as on
	// a path that spreads them over several queues or routes
	uint64_t scatter_ns = 0;
	bool scatter_centred = false;
	std::mt19937_64 scatter_rng{ 20261216 };
	// each frame a further 0..queue_ns late, uniform, but never before the
	// frame ahead of it: a queue on the path, whose frames keep their order
	uint64_t queue_ns = 0;
	uint64_t queue_last = 0;	// when the frame last queued leaves
	std::deque<std::pair<uint64_t, std::vector<uint8_t>>> on_the_way;
	uint64_t data = 0, data_lost = 0, requests = 0, requests_lost = 0;
	std::map<uint16_t, uint64_t> data_lost_to_port;	// by UDP destination port
	// Drop_Run: every channel loses its next data frames, this many in a row
	int run = 0;
	std::map<uint16_t, int> run_lost;

	void Drop_Run(int n)
	{
		run = n;
		run_lost.clear();
	}

	static void Carry(void *ctx, const uint8_t *frame, size_t len)
	{
		auto *w = static_cast<Wire *>(ctx);
		kelto_udp_frame u{};
		bool is_data = kelto_frame_parse(frame, static_cast<int>(len), &u) == 0 &&
			       u.payload_len > KELTO_RETRANSMIT_REQUEST_MAX;
		bool lost = (is_data && w->data_cut) || (is_data && w->run && w->run_lost[u.dst_port]++ < w->run) ||
			    (w->loss > 0 && std::uniform_real_distribution<double>(0, 1)(w->rng) < w->loss);
		(is_data ? w->data : w->requests)++;
		if (lost) {
			(is_data ? w->data_lost : w->requests_lost)++;
			if (is_data)
				w->data_lost_to_port[u.dst_port]++;
			return;
		}
		if (w->queue_ns) {
			const uint64_t d = std::uniform_int_distribution<uint64_t>(0, w->queue_ns)(w->scatter_rng);
			w->queue_last = std::max(hk_board_time_ns(w->from->b) + w->delay_ns + d, w->queue_last);
			w->on_the_way.emplace_back(w->queue_last, std::vector<uint8_t>(frame, frame + len));
		} else if (w->scatter_ns) {
			const uint64_t at = hk_board_time_ns(w->from->b) + w->Scattered_Delay();
			auto pos = std::upper_bound(w->on_the_way.begin(), w->on_the_way.end(), at,
						    [](uint64_t t, const auto &f) { return t < f.first; });
			w->on_the_way.emplace(pos, at, std::vector<uint8_t>(frame, frame + len));
		} else if (w->delay_ns)
			w->on_the_way.emplace_back(hk_board_time_ns(w->from->b) + w->delay_ns,
						   std::vector<uint8_t>(frame, frame + len));
		else
			hk_net_inject(w->to->b, frame, len);
	}
	uint64_t Scattered_Delay()
	{
		const uint64_t d = std::uniform_int_distribution<uint64_t>(0, scatter_ns)(scatter_rng);
		if (!scatter_centred)
			return delay_ns + d;
		const int64_t c = static_cast<int64_t>(delay_ns + d) - static_cast<int64_t>(scatter_ns / 2);
		return c > 0 ? static_cast<uint64_t>(c) : 0;
	}
	void Flush(uint64_t now)
	{
		for (; !on_the_way.empty() && on_the_way.front().first <= now; on_the_way.pop_front())
			hk_net_inject(to->b, on_the_way.front().second.data(), on_the_way.front().second.size());
	}
	// Runs the receiving board to end, each frame reaching it at its own
	// time rather than on the step's grid.
	void Run_To(uint64_t end)
	{
		for (; !on_the_way.empty() && on_the_way.front().first <= end; on_the_way.pop_front()) {
			const uint64_t now = hk_board_time_ns(to->b);
			if (on_the_way.front().first > now)
				hk_board_advance(to->b, on_the_way.front().first - now);
			hk_net_inject(to->b, on_the_way.front().second.data(), on_the_way.front().second.size());
			hk_board_advance(to->b, 0);
		}
		const uint64_t now = hk_board_time_ns(to->b);
		if (end > now)
			hk_board_advance(to->b, end - now);
	}
};

} // namespace rx_test

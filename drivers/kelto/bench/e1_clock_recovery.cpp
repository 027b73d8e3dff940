// Clock recovery in virtual time: master channels whose far ends run off the
// nominal E1 rate, with the local equipment's sink at the far end's clock.
// Prints the ring fill, the regulator's interval and every slip, then per
// channel the figures a user judges the recovery on: slips after the first
// minute, the sink's slip-buffer offset, and the 60 s mean output rate
// against the far end's.
//
//   e1_clock_recovery [-g grid_us] [-p payload] [-i seconds] [seconds] [ring size] [ppm ...]
//
// -g sets the packet-delivery grid (default 500 us): packets that the far
// end's clock finished within one grid step reach the ring together.
// -i sets how often the table prints (default every 60 s).
// -p 41 runs the payload-41 path (the fine regulation's staffing step, shown
// in the SIsumm column) in place of the staffing interval.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/kelto/tests/e1_board.h"

using e1_test::E1_Board;

namespace {

constexpr int kSettle = 60;		// s before slips and the sink offset count
constexpr int kRateWindow = 60;		// s of the mean rate

struct Track {
	int ppm = 0;
	int min_all = 1 << 30, max_all = -1;
	int min_win = 1 << 30, max_win = -1;
	int last_corr = 0;
	double last_corr_change = 0;
	uint64_t slips_at_settle = 0;
	// the sink's slip buffer: per-second mean fill; the first full second
	// after the sink started is its start point
	double sink_start = -1;
	double sink_dev_max = 0;	// largest |offset| after kSettle
	// sink octets and the time of the frame that brought the last of them,
	// at each second
	std::vector<uint64_t> received;
	std::vector<uint64_t> received_ns;
	int rate_last_off = 0;		// last second the window rate was > 2 ppm off
	double rate_last = 0;
};

int32_t &log_word(E1_Board &bd, int ch, int word)
{
	return reinterpret_cast<int32_t *>(bd.sym<uint8_t>("LOG_Data") + 96 + 488 * ch)[word];
}

}  // namespace

int main(int argc, char **argv)
{
	int grid_us = 500, payload = 36, every = 60;
	int a = 1;
	for (; argc > a + 1 && argv[a][0] == '-'; a += 2) {
		if (std::strcmp(argv[a], "-g") == 0)
			grid_us = std::atoi(argv[a + 1]);
		else if (std::strcmp(argv[a], "-p") == 0)
			payload = std::atoi(argv[a + 1]);
		else if (std::strcmp(argv[a], "-i") == 0)
			every = std::max(1, std::atoi(argv[a + 1]));
	}
	if (grid_us <= 0 || 1000000 % grid_us) {
		std::fprintf(stderr, "grid must divide one second\n");
		return 2;
	}
	int seconds = argc > a ? std::atoi(argv[a]) : 3600;
	int size = argc > a + 1 ? std::atoi(argv[a + 1]) : 4000;
	std::vector<int> ppms;
	for (int i = a + 2; i < argc; i++)
		ppms.push_back(std::atoi(argv[i]));
	if (ppms.empty())
		ppms = { 50, -50 };
	int n = static_cast<int>(ppms.size());

	E1_Board bd(KELTO_MODULE_PATH);
	if (bd.load_rc) {
		std::fprintf(stderr, "module load failed: %d\n", bd.load_rc);
		return 1;
	}
	bd.var("E1_Channel_Max") = n;
	std::vector<Track> tr(n);
	for (int ch = 0; ch < n; ch++) {
		bd.buf_size_set(ch, size);
		tr[ch].ppm = ppms[ch];
		fpga_e1_line_attach(&bd.e1, ch, 0, E1_SOURCE_FIXED, ppms[ch] * 1000LL, 1);
		bd.far_end_attach(ch, ppms[ch] * 1000LL);
		tr[ch].last_corr = bd.tx(ch).Service_Data.SI_Corr;
		tr[ch].received.push_back(0);
		tr[ch].received_ns.push_back(0);
		// the log record: its ring size and half, as the configuration request
		// sets them, and the payload type of the packets
		log_word(bd, ch, 6) = size;
		log_word(bd, ch, 7) = (size - 2048) / 2;
		log_word(bd, ch, 21) = payload;
	}
	int half = bd.var("E1_Channel_Buf_Half");
	std::printf("ring size %d, half fill %d, %d s simulated, delivery grid %d us, payload type %d\n",
		    size, half, seconds, grid_us, payload);
	std::printf("%6s %3s %5s %6s %6s %6s %6s %5s %6s %6s %6s %6s %6s\n", "t[s]", "ch", "ppm", "min",
		    "max", "SIsumm", "SIcorr", "Init", "ovrrun", "undrun", "idle", "slips", "sink");

	const uint64_t step = grid_us * 1000ull;
	const int steps = 1000000 / grid_us;
	std::vector<double> sink_sum(n);
	for (int sec = 1; sec <= seconds; sec++) {
		std::fill(sink_sum.begin(), sink_sum.end(), 0.0);
		for (int i = 0; i < steps; i++) {
			bd.run(step, step);
			for (int ch = 0; ch < n; ch++) {
				int len = bd.tx(ch).Buf_Data_Len;
				Track &t = tr[ch];
				t.min_win = std::min(t.min_win, len);
				t.max_win = std::max(t.max_win, len);
				t.min_all = std::min(t.min_all, len);
				t.max_all = std::max(t.max_all, len);
				// as the last frame left it
				sink_sum[ch] += bd.e1.ch[ch].sink.len;
			}
		}
		for (int ch = 0; ch < n; ch++) {
			KELTO_E1_Channel_t &tx = bd.tx(ch);
			Track &t = tr[ch];
			fpga_e1_channel &c = bd.e1.ch[ch];
			double sink_mean = sink_sum[ch] / steps;
			if (t.sink_start < 0) {
				if (c.sink.started && sec > 1)
					t.sink_start = sink_mean;
			} else if (sec > kSettle) {
				t.sink_dev_max = std::max(t.sink_dev_max, std::fabs(sink_mean - t.sink_start));
			}
			if (sec == kSettle)
				t.slips_at_settle = e1_sink_slips(&c.sink);
			t.received.push_back(c.sink.received);
			t.received_ns.push_back(bd.e1.now_ns);
			if (sec >= kRateWindow + 2) {
				// whole windows only, once the sink runs
				double got = double(c.sink.received - t.received[sec - kRateWindow]);
				double span = double(bd.e1.now_ns - t.received_ns[sec - kRateWindow]) * 1e-9;
				double rate = (got / (E1_LINE_OCTETS_PER_SECOND * span) - 1) * 1e6;
				t.rate_last = rate;
				if (std::fabs(rate - t.ppm) > 2)
					t.rate_last_off = sec;
			}
			if (tx.Service_Data.SI_Corr != t.last_corr) {
				t.last_corr = tx.Service_Data.SI_Corr;
				t.last_corr_change = sec;
			}
			if (sec % every == 0 || sec == seconds) {
				std::printf("%6d %3d %+5d %6d %6d %6u %6d %5d %6d %6d %6llu %6llu %6.1f\n", sec, ch,
					    t.ppm, t.min_win, t.max_win,
					    payload == 41 ? static_cast<unsigned>(log_word(bd, ch, 9)) : tx.Service_Data.SI_Summ,
					    tx.Service_Data.SI_Corr, tx.Init, tx.Error_Overrun_Count,
					    tx.Error_Underrun_Count, (unsigned long long)c.tx_idle,
					    (unsigned long long)e1_sink_slips(&c.sink), sink_mean);
				t.min_win = 1 << 30;
				t.max_win = -1;
			}
		}
		std::fflush(stdout);
	}

	std::printf("\nsummary\n");
	for (int ch = 0; ch < n; ch++) {
		const Track &t = tr[ch];
		fpga_e1_channel &c = bd.e1.ch[ch];
		const prbs15_checker &k = c.sink.checker;
		std::printf("ch %d far end %+d ppm: last SI_Corr change at %.0f s (SI_Corr %d, SI_Summ %u); "
			    "fill %d..%d (half %d); ring overruns %d, FPGA idle frames %llu, "
			    "sink slips %llu (after %d s: %llu; repeat %llu, drop %llu), link restarts %llu; "
			    "sink offset after %d s at most %.1f octets; %d s mean rate %+.2f ppm, "
			    "last more than 2 ppm off at %d s; "
			    "PRBS %llu bits, %llu errors, %llu losses, %llu locks\n",
			    ch, t.ppm, t.last_corr_change, bd.tx(ch).Service_Data.SI_Corr,
			    bd.tx(ch).Service_Data.SI_Summ, t.min_all, t.max_all, half,
			    bd.tx(ch).Error_Overrun_Count, (unsigned long long)c.tx_idle,
			    (unsigned long long)e1_sink_slips(&c.sink), kSettle,
			    (unsigned long long)(e1_sink_slips(&c.sink) - t.slips_at_settle),
			    (unsigned long long)c.sink.slips_repeat, (unsigned long long)c.sink.slips_drop,
			    (unsigned long long)bd.far[ch].link_restarts, kSettle, t.sink_dev_max, kRateWindow,
			    t.rate_last, t.rate_last_off, (unsigned long long)k.bits,
			    (unsigned long long)k.errors, (unsigned long long)k.losses,
			    (unsigned long long)k.syncs);
	}
	return 0;
}

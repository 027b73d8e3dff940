// Clock recovery in virtual time: master channels whose far ends run off the
// nominal E1 rate, with the local equipment's sink at the far end's clock.
// Prints the ring fill, the regulator's interval and every slip.
//
//   e1_clock_recovery [seconds] [ring size] [ppm ...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drivers/kelto/tests/e1_board.h"

using e1_test::E1_Board;

namespace {

struct Track {
	int ppm = 0;
	int min_all = 1 << 30, max_all = -1;
	int min_win = 1 << 30, max_win = -1;
	int min_settled = 1 << 30, max_settled = -1;
	int last_corr = 0;
	double last_corr_change = 0;
};

}  // namespace

int main(int argc, char **argv)
{
	int seconds = argc > 1 ? std::atoi(argv[1]) : 3600;
	int size = argc > 2 ? std::atoi(argv[2]) : 4000;
	std::vector<int> ppms;
	for (int i = 3; i < argc; i++)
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
	}
	int half = bd.var("E1_Channel_Buf_Half");
	std::printf("ring size %d, half fill %d, %d s simulated\n", size, half, seconds);
	std::printf("%6s %3s %5s %6s %6s %6s %6s %5s %6s %6s %6s %6s\n", "t[s]", "ch", "ppm", "min",
		    "max", "SIsumm", "SIcorr", "Init", "ovrrun", "undrun", "idle", "slips");

	const uint64_t step = 500000;	// 0.5 ms
	const int settle_after = seconds / 6;	// fill range reported over the last 5/6
	for (int sec = 1; sec <= seconds; sec++) {
		for (int i = 0; i < 2000; i++) {
			bd.run(step, step);
			for (int ch = 0; ch < n; ch++) {
				int len = bd.tx(ch).Buf_Data_Len;
				Track &t = tr[ch];
				t.min_win = std::min(t.min_win, len);
				t.max_win = std::max(t.max_win, len);
				t.min_all = std::min(t.min_all, len);
				t.max_all = std::max(t.max_all, len);
				if (sec > settle_after) {
					t.min_settled = std::min(t.min_settled, len);
					t.max_settled = std::max(t.max_settled, len);
				}
			}
		}
		for (int ch = 0; ch < n; ch++) {
			KELTO_E1_Channel_t &tx = bd.tx(ch);
			Track &t = tr[ch];
			if (tx.Service_Data.SI_Corr != t.last_corr) {
				t.last_corr = tx.Service_Data.SI_Corr;
				t.last_corr_change = sec;
			}
			if (sec % 60 == 0 || sec == seconds) {
				fpga_e1_channel &c = bd.e1.ch[ch];
				std::printf("%6d %3d %+5d %6d %6d %6u %6d %5d %6d %6d %6llu %6llu\n", sec, ch, t.ppm,
					    t.min_win, t.max_win, tx.Service_Data.SI_Summ, tx.Service_Data.SI_Corr,
					    tx.Init, tx.Error_Overrun_Count, tx.Error_Underrun_Count,
					    (unsigned long long)c.tx_idle, (unsigned long long)e1_sink_slips(&c.sink));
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
			    "fill %d..%d overall, %d..%d after %d s (half %d); ring overruns %d, "
			    "FPGA idle frames %llu, sink slips %llu (repeat %llu, drop %llu), link restarts %llu; "
			    "PRBS %llu bits, %llu errors, %llu losses, %llu locks\n",
			    ch, t.ppm, t.last_corr_change, bd.tx(ch).Service_Data.SI_Corr,
			    bd.tx(ch).Service_Data.SI_Summ, t.min_all, t.max_all, t.min_settled, t.max_settled,
			    settle_after, half, bd.tx(ch).Error_Overrun_Count, (unsigned long long)c.tx_idle,
			    (unsigned long long)e1_sink_slips(&c.sink), (unsigned long long)c.sink.slips_repeat,
			    (unsigned long long)c.sink.slips_drop, (unsigned long long)bd.far[ch].link_restarts,
			    (unsigned long long)k.bits, (unsigned long long)k.errors,
			    (unsigned long long)k.losses, (unsigned long long)k.syncs);
	}
	return 0;
}

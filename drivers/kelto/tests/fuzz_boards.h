// One input of each fuzz harness of the module (drivers/kelto/fuzz/): a frame received on
// eth0 and a command line written to a /proc/kelto entry, each on one board that lives for
// the whole run. The module's tests replay through these the inputs the fuzzer once found.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "rx_board.h"

namespace rx_test {

// Board A with channel 0 towards B (port 20000 both ways), as the receive tests have it.
class Fuzz_Board {
public:
	Fuzz_Board() : a("fuzz", kMacA, kIpA)
	{
		if (a.load_rc != 0)
			std::abort();
		a.channel(0, kIpB, 20000, 20000);
		a.var("KELTO_MODE_E1_LOOPBACK") = 1;
	}

	// Frames in a row, each a 16-bit little-endian length and its bytes, so that one input
	// can open a stream and go on with it: each as the Ethernet driver hands it over, then
	// the tasklets it queued.
	void Frames(const uint8_t *data, size_t size)
	{
		// Every input starts a new stream, as after a link loss: its first packet is taken
		// as the first, whatever came before.
		a.ps(0).Valid = 0;
		a.call<void(int)>("Packet_Queue_Flush", 0);
		while (size >= 2) {
			size_t n = static_cast<size_t>(data[0] | data[1] << 8);
			data += 2;
			size -= 2;
			n = n < size ? n : size;
			hk_net_deliver(a.b, data, n);
			a.run();
			data += n;
			size -= n;
		}
		Forget();
	}

	// Byte 0 picks a writable entry, the rest is the command line; the entry is then read
	// whole, as the command may have changed what it shows.
	void Proc_Command(const uint8_t *data, size_t size)
	{
		static const char *const entries[] = { "kelto/ethgen", "kelto/tse",	"kelto/dma",
						       "kelto/dbl",    "kelto/hwresp", "kelto/rst_cnt" };
		if (size < 1)
			return;
		const char *entry = entries[data[0] % std::size(entries)];
		hk_board *prev = hk_board_enter(a.b);
		int rc = 0;
		if (hk_file *f = hk_proc_open(a.b, entry, &rc)) {
			hk_file_write(f, data + 1, size - 1);
			hk_file_release(f);
		}
		if (hk_file *f = hk_proc_open(a.b, entry, &rc)) {
			std::vector<char> text(65536);
			for (int i = 0; i < 64 && hk_file_read(f, text.data(), text.size()) > 0; i++) {
			}
			hk_file_release(f);
		}
		hk_board_enter(prev);
		a.run();
		Forget();
	}

	Rx_Board a;

private:
	// The kernel log and the frames sent would grow with every input.
	void Forget()
	{
		hk_log_clear(a.b);
		hk_net_sent_clear(a.b);
	}
};

} // namespace rx_test

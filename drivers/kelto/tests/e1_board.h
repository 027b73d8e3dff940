// A board with the module loaded, the FPGA register file and its E1 side,
// shared by the data path and regulator tests, the benchmark and the
// clock-recovery run. KELTO_MODULE_PATH names the module to load.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include "board/kernel/hk.h"
#include "board/models/fpga_e1.h"
#include "board/models/fpga_regs.h"
}
#include "drivers/kelto/Drv_Packet_Statistics.h"
#include "drivers/kelto/ZEM_Config_Struct.h"
#include "drivers/kelto/ZEM_State_Struct.h"
#include "drivers/kelto/kelto.h"

namespace e1_test {

constexpr int kChannels = 32;

class E1_Board {
public:
#ifdef KELTO_MODULE_PATH
	E1_Board() : E1_Board(KELTO_MODULE_PATH) {}
#endif
	explicit E1_Board(const char *module_path)
	{
		b = hk_board_create("e1");
		hk_board_enter(b);
		fpga_regs_init(&regs);
		fpga_regs_attach(&regs, b);
		fpga_e1_init(&e1, nullptr, nullptr);
		fpga_e1_attach(&e1, &regs, b);
		e1.irq_fn = [](void *ctx) {
			auto *self = static_cast<E1_Board *>(ctx);
			self->fn<int(int, void *)>("kelto_isr_Fint")(FPGA_E1_IRQ, nullptr);
		};
		e1.irq_ctx = this;
		load_rc = hk_module_load(b, module_path);
	}
	~E1_Board()
	{
		hk_board_destroy(b);
	}
	E1_Board(const E1_Board &) = delete;
	E1_Board &operator=(const E1_Board &) = delete;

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

	KELTO_E1_Channel_t &tx(int ch) { return sym<KELTO_E1_Channel_t>("E1_Channels")[kChannels + ch]; }
	KELTO_E1_Channel_t &rx(int ch) { return sym<KELTO_E1_Channel_t>("E1_Channels")[ch]; }
	int &var(const char *name, int i = 0) { return sym<int>(name)[i]; }
	uint8_t *ring(int ch) { return sym<uint8_t *>("E1_Ring_Buf")[kChannels + ch]; }
	ZEM_Config_Struct_t &config() { return *sym<ZEM_Config_Struct_t>("ZEM_Config"); }
	ZEM_State_Struct_t &state() { return *sym<ZEM_State_Struct_t>("ZEM_State"); }

	int buf_size_set(int ch, int size) { return fn<int(int, int)>("E1_Channel_Buf_Size_Set")(ch, size); }
	void put(int ch, const uint8_t *p, int n) { fn<void(int, const uint8_t *, int)>("E1_Put")(ch, p, n); }
	void put_partial(int ch, const uint8_t *p, int n)
	{
		fn<void(int, const uint8_t *, int)>("E1_Put_Partial")(ch, p, n);
	}
	// The write DMA fill, as the tasklet runs it.
	void fill(int ch)
	{
		fn<void(int)>("kelto_isr_altera3_Fint_WR_Channel_DMA_NONBLOCK")(ch);
	}
	void regulate(int ch) { fn<void(int)>("E1_Regulator_Run")(ch); }
	void loopback_set() { fn<void()>("zem_loopback_set")(); }
	// Runs the board (frame clock, interrupt, tasklet) for a span of virtual time.
	void advance(uint64_t ns) { hk_board_advance(b, ns); }

	// Takes the octets queued in the FPGA for a channel, in line order.
	std::string tx_octets(int ch)
	{
		std::string out;
		fpga_e1_channel &c = e1.ch[ch];
		while (c.tx_len) {
			const fpga_e1_frame &f = c.txq[c.tx_head];
			int s = f.b[1] != 0;
			out.append(reinterpret_cast<const char *>(f.b + 3 + s), s ? 28 : 29);
			c.tx_head = (c.tx_head + 1) % FPGA_E1_QUEUE;
			c.tx_len--;
		}
		return out;
	}

	// The far end of a channel: its E1 source at its own clock, carried in
	// blocks of 384 octets and handed to the ring as the receive hook does.
	struct Far_End {
		bool on = false;
		bool first = true;
		e1_source src{};
		uint64_t packets = 0;
		uint64_t link_restarts = 0;
	};
	static constexpr int kPacketOctets = 384;

	void far_end_attach(int ch, int64_t ppb)
	{
		far[ch].on = true;
		far[ch].first = true;
		e1_source_init(&far[ch].src, ppb, E1_SOURCE_PRBS15);
		far[ch].src.produced = e1_line_octets_at(ppb, hk_board_time_ns(b));
	}
	void far_end_deliver(int ch)
	{
		Far_End &f = far[ch];
		uint8_t block[kPacketOctets];
		uint64_t now = hk_board_time_ns(b);
		while (e1_source_ready(&f.src, now) >= kPacketOctets) {
			e1_source_take(&f.src, now, block, kPacketOctets);
			KELTO_E1_Channel_t &t = tx(ch);
			if (t.Link == 0) {
				t.Link = 1;
				t.Service_Data.SI_Corr = var("SI_Corr_Saved", ch);
				f.link_restarts++;
			}
			if (f.first) {
				// the hook's first fill: idle frames in every free place of
				// the FPGA's queue, then the ring to 24 octets below its half
				fpga_e1_channel &c = e1.ch[ch];
				for (; c.tx_len < FPGA_E1_QUEUE - 1; c.tx_len++) {
					fpga_e1_frame &fr = c.txq[(c.tx_head + c.tx_len) % FPGA_E1_QUEUE];
					std::memset(fr.b, 0, sizeof fr.b);
					std::memset(fr.b + 3, 0x55, 29);
				}
				int k = var("E1_Channel_Buf_Half", ch) - 24 - t.Buf_Data_Len;
				if (k > 0)
					put(ch, sym<uint8_t *>("Buf_0xFF")[0], k);
				f.first = false;
			}
			put(ch, block, kPacketOctets);
			fill(ch);
			f.packets++;
		}
	}
	// Runs the board and the far ends for ns of virtual time, in steps.
	void run(uint64_t ns, uint64_t step = 500000)
	{
		for (uint64_t done = 0; done < ns; done += step) {
			advance(step);
			for (int ch = 0; ch < kChannels; ch++)
				if (far[ch].on)
					far_end_deliver(ch);
		}
	}

	Far_End far[kChannels];
	hk_board *b = nullptr;
	fpga_regs regs{};
	fpga_e1 e1{};
	int load_rc = -1;
};

inline uint32_t Ip_Bytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
	uint8_t bytes[4] = { a, b, c, d };
	uint32_t v;
	std::memcpy(&v, bytes, 4);
	return v;
}

} // namespace e1_test

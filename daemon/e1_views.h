#pragma once
// The console's live E1 views: four tables of the channels' state, the display thread that
// polls the daemon and redraws the chosen one, and the small text helpers of the console.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "drivers/kelto/kelto.h"

class AT91_IRQ_Test_Processor_t;

// What the console menus and commands choose for the display thread. The thread reads it
// while they change it: the channel list under its lock, every other value as one atomic.
class Console_View_Settings_t {
public:
	static constexpr std::size_t Channels_Text_Size = 100;

	// 1-based channel numbers, at most 32 kept; the text they were parsed from, when given.
	void Channels_Set(const int *list, int count, const char *text = nullptr);
	std::vector<int> Channels_Get() const;
	std::string Channels_Text() const;
	// One channel (1), channels 1 to 8 in the list, period 3 s, packets and skip test off.
	void Reset();

	std::atomic<int> Period_Seconds{3};
	std::atomic<bool> Packets_View{false};
	std::atomic<bool> Packets_Full{false};
	// The packet-skip test: every Interval seconds, Count packets skipped on each channel whose
	// flag is set. Set and read whole under the lock, so the display thread never sees one
	// test's count with another's channels.
	struct Skip_Test_t {
		bool Enable = false;
		int Interval = 0;
		int Count = 0;
		std::array<uint8_t, ZEM_CHANNELS_MAX> Channels{};
	};
	void Skip_Test_Set(const Skip_Test_t &test);
	Skip_Test_t Skip_Test_Get() const;

	Console_View_Settings_t() { Reset(); }

private:
	mutable std::mutex Mutex;
	int Count = 1;
	std::array<int, ZEM_CHANNELS_MAX> List{};
	std::string Text;
	Skip_Test_t Skip;
};

extern Console_View_Settings_t Console_View_Settings;

// The tables. Each prints nothing when the block is not valid; "E1 State:" first with the
// header flag; a missing state (nullptr) prints -1 for Code and Slip and leaves its texts out.
// SHORT and DEBUG_FULL run over the view channel list, FULL and DEBUG_SHORT over channels 1 to
// the channel count.
void E1_State_Table_Short_Print(AT91_IRQ_Test_Processor_t &program, const ZEM_State_Record_t *state,
				bool valid, const KELTO_E1_Channel_t *block,
				const ZEM_Packets_Statistic_Struct_t &packets, bool header,
				std::FILE *out = stdout);
void E1_State_Table_Full_Print(AT91_IRQ_Test_Processor_t &program, const ZEM_State_Record_t *state,
			       bool valid, const KELTO_E1_Channel_t *block,
			       const ZEM_Statistic_Struct_t &statistic, bool header,
			       std::FILE *out = stdout);
void E1_State_Table_Debug_Short_Print(AT91_IRQ_Test_Processor_t &program,
				      const ZEM_State_Record_t *state, bool valid,
				      const KELTO_E1_Channel_t *block, bool header,
				      std::FILE *out = stdout);
void E1_State_Table_Print(AT91_IRQ_Test_Processor_t &program, const ZEM_State_Record_t *state,
			  bool valid, const KELTO_E1_Channel_t *block, bool header,
			  std::FILE *out = stdout);

// The display loop's state: its buffers, where it prints, how it waits.
class E1_State_View_t {
public:
	explicit E1_State_View_t(AT91_IRQ_Test_Processor_t &program, std::FILE *out = stdout);

	// One pass: the table or monitor rows of the display mode, then the packet lines.
	void Cycle();
	// Passes until the stop flag is set, waiting as the settings say between them.
	void Run(const std::atomic<bool> &stop);

	// Waits the given seconds (real sleeps unless a test replaces it) and tells the time.
	std::function<void(int seconds)> Sleep;
	std::function<time_t()> Now;

private:
	void One_Shot_End(int mode);

	AT91_IRQ_Test_Processor_t &Program;
	std::FILE *Out;
	ZEM_State_Record_t State{};
	ZEM_Statistic_Struct_t Statistic{};
	ZEM_Packets_Statistic_Struct_t Packets{};
	std::vector<KELTO_E1_Channel_t> Block;
	std::vector<ZEM_Monitor_Counts_t> Monitor_Counts;
	std::vector<Drv_Packet_Statistics_t> Drv_Packets;
	int Packet_Cycles = 0;
	time_t Skip_Last = 0;
};

// The display thread's body (argument: the program object); runs until E1_State_View_Stop.
void *E1_State_View_Thread_Func(void *program);
// Starts the thread once (1 MiB stack); true when it runs.
bool E1_State_View_Start(AT91_IRQ_Test_Processor_t &program);
// Stops and joins it (the console keeps it for its whole life; tests end it).
void E1_State_View_Stop();

// The driver's channel maximum (request 125), stored in the program; -1 when unknown.
int E1_Channel_Max_Get(AT91_IRQ_Test_Processor_t &program);

// "0", "%d bit/s", "%.3f kbit/s" or "%.3f Mbit/s".
std::string Bit_Rate_To_Str(int rate);

// "Altera: %d Mode: %s TX/RX Mode: %s (%d) TX Wait Mode: %s\n".
void Processor_Mode_Print(const AT91_IRQ_Test_Processor_t &program, std::FILE *stream);

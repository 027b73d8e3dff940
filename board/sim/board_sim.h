#pragma once
// One simulated board: the kernel module loaded on the host kernel layer with the
// FPGA (register file, E1 side, Ethernet generator) and the framers, run by one
// board thread in wall-clock time. Everything that touches the board runs on that
// thread: the servers hand their work over with Call.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

extern "C" {
#include "board/kernel/hk.h"
#include "board/models/fpga_e1.h"
#include "board/models/fpga_gen.h"
#include "board/models/fpga_regs.h"
#include "board/models/framer.h"
#include "board/models/switch_chip.h"
}

struct Board_Options_t {
	std::string Name = "kelto";
	std::string Module_Path;
	std::string Interface;		// raw frames on this interface; empty: none
	int Channels = 4;		// channels with a line attached
	double Source_PPM = 0;
	double Sink_PPM = 0;
	bool PRBS = true;
	double Loss = 0;		// fraction of received TDM frames dropped
	uint32_t Loss_Seed = 1;
	bool Echo_Log = false;
	// The wire between two simulated boards: a frame that one board sends reaches the
	// other this long after the sender's board time of sending, however late the
	// sender's thread got to it.
	double Wire_Delay_Ms = 2;
	// The lab's link to the other simulated board (a Unix socket: one board listens, the
	// other connects): each board's frames with their send times, and the time each board
	// has run to. While it is open neither board runs past what the other could still
	// send; empty: no peer, frames reach the board when the interface got them.
	std::string Peer_Path;
	bool Peer_Listen = false;
	int Switch_Family = SW_G1_ID_FAMILY_6320;	// the switch chip's family code
};

// What the figures line of a channel shows.
// A channel's alarm inputs, as the control commands raise them.
enum Alarm_Input_t : uint8_t {
	Alarm_LOS = 1 << 0,
	Alarm_AIS = 1 << 1,
	Alarm_LOF = 1 << 2,
	Alarm_LOMF = 1 << 3,
	Alarm_RAI = 1 << 4,
	Alarm_MRAI = 1 << 5,
	Alarm_10E3 = 1 << 6,
};

struct Channel_Figures_t {
	int Channel = 0;
	int Link = 0;
	int Link_State = 0;	// the daemon's view: data came within the last seconds
	int Fill = 0;
	bool PRBS = false;
	double Source_PPM = 0, Sink_PPM = 0;
	int Sync = 0;
	uint64_t Bits = 0, Errors = 0, Losses = 0, Syncs = 0, Slips = 0;
	uint64_t Line_Idle = 0;		// frames the FPGA sent idle: the module gave none
	uint64_t Level_Sum = 0, Level_Samples = 0;	// the sink's slip buffer: its phase
	uint8_t Alarms = 0;	// the alarm inputs raised: bits of Alarm_Input_t
	int32_t Out_Of_Seq = 0, Retr_Out = 0, Retr_In = 0, Retr_Resp_Out = 0, Retr_Resp_In = 0,
		Retr_Err = 0;
};

class Board_Sim_t {
public:
	explicit Board_Sim_t(const Board_Options_t &options);
	~Board_Sim_t();
	Board_Sim_t(const Board_Sim_t &) = delete;
	Board_Sim_t &operator=(const Board_Sim_t &) = delete;

	// Loads the module and starts the board thread; false (with the reason in Error) on failure.
	bool Start();
	// Stops the board thread and unloads the module.
	void Stop();

	// Runs fn on the board thread, with the board current, and waits for it.
	void Call(const std::function<void()> &fn);

	// Line settings, on the board thread.
	bool Source_PRBS_Set(int channel, bool on);
	bool Source_PPM_Set(int channel, double ppm);
	bool Sink_PPM_Set(int channel, double ppm);
	void Loss_Set(double fraction, uint32_t seed);
	// Alarm inputs of channel 0..31: the framers' LOS and AIS, the FPGA's other alarms.
	bool Framer_LOS_Set(int channel, bool on);
	bool Framer_AIS_Set(int channel, bool on);
	bool Framer_FPGA_Alarm_Set(int channel, framer_fpga_alarm alarm, bool on);
	// The figures, and the board time they were taken at.
	std::vector<Channel_Figures_t> Figures(uint64_t *board_ns = nullptr);
	// The peer is linked and has told its time.
	bool Peer_Linked() const { return Peer_Known; }
	uint64_t Frames_Received() const { return Received; }
	uint64_t Frames_Dropped() const { return Dropped; }
	// Frames of the peer that came later than the wire's delay after they were sent.
	uint64_t Frames_Late() const { return Late; }

	hk_board *Board() { return B; }
	// The switch chip on the module's MDIO bus; thread-safe on its own.
	struct switch_chip &Switch() { return *Switch_Chip; }
	// The register file's count of watchdog kicks, shown with the figures when there is one.
	const std::atomic<uint64_t> *Watchdog_Kicks = nullptr;
	// The "sfp" control commands, when the registers are served.
	std::function<std::string(const std::vector<std::string> &words)> SFP_Command;
	std::string Error;

private:
	void Loop();
	void Loop_Round();
	// A request that sleeps on the board thread (the interrupt wait): the board runs
	// on beneath it until it is woken; the stop ends the sleep as a signal would.
	static int Sleep_Round(void *ctx);
	void Receive_Frames();
	void Hold_Ports();
	bool Is_TDM_Frame(const uint8_t *frame, size_t length) const;
	void Send_Frame(const uint8_t *frame, size_t length);
	static void Send_Frame_Thunk(void *ctx, const uint8_t *frame, size_t length);
	void Wire_Send(const uint8_t *frame, size_t length);
	bool Wire_Put(const uint8_t *frame, size_t length);
	void Wire_Drain();
	bool Take_Frame(const uint8_t *frame, size_t length);
	// The link to the peer board.
	void Peer_Connect();
	void Peer_Accept();
	void Peer_Read();
	void Peer_Lost();
	void Peer_Flush(bool force = false);
	bool Peer_Send(const uint8_t *bytes, size_t length);
	bool Peer_Duplicate(const uint8_t *frame, size_t length);

	Board_Options_t Options;
	hk_board *B = nullptr;
	fpga_regs Regs{};
	fpga_e1 E1{};
	fpga_gen Gen{};
	framer Framer{};
	std::unique_ptr<struct switch_chip> Switch_Chip = std::make_unique<struct switch_chip>();
	switch_chip_bus Switch_Bus{};
	int Packet_Socket = -1;
	int Interface_Index = 0;
	int Wake = -1;			// eventfd: work was queued
	std::thread Thread;
	std::atomic<bool> Stopping{false};
	std::mutex Queue_Lock;
	std::deque<std::function<void()>> Queue;
	std::mt19937 Loss_Random;
	double Loss = 0;
	std::atomic<uint64_t> Received{0}, Dropped{0}, Late{0};
	// Frames of the peer, in the order of the lab time they are due.
	struct Wire_Frame_t {
		uint64_t Due_Ns;
		std::vector<uint8_t> Bytes;
	};
	std::deque<Wire_Frame_t> Wire;
	uint64_t Wire_Delay_Ns = 0;
	int Peer_Listener = -1;
	int Peer = -1;
	std::atomic<bool> Peer_Known{false};	// the peer told its time since it linked
	uint64_t Peer_Time_Ns = 0;		// lab time the peer has run to
	uint64_t Peer_Told_Ns = 0;		// lab time this board last told the peer
	uint64_t Peer_Tried_Ns = 0;		// monotonic time of the last connect
	std::vector<uint8_t> Peer_Out;		// frames for the peer since the last report
	std::vector<std::vector<uint8_t>> Peer_Wire_Out;	// the same frames, for the interface
	// Frames waiting for room on the interface, oldest first; past the bound the
	// oldest go, as on a MAC that cannot keep up.
	static constexpr size_t kWireOutMax = 32768;
	std::deque<std::vector<uint8_t>> Wire_Out;
	// Frames the peer sent over the link whose copy on the interface has not come yet
	// (by hash, with their count; the oldest are forgotten first, as lost).
	std::unordered_map<uint64_t, uint32_t> Peer_Copies;
	std::deque<uint64_t> Peer_Copies_Order;
	bool PRBS[FPGA_E1_CHANNELS] = {};
	uint8_t Alarm_Inputs[FPGA_E1_CHANNELS] = {};	// bits of Alarm_Input_t
	void Alarm_Input_Set(int channel, uint8_t alarm, bool on);
	std::map<unsigned, int> Held_Ports;	// port -> socket of this machine's kernel
	uint64_t Ports_Checked_Ns = 0;
	uint64_t Catch_Up(uint64_t until);
	// Lab time: the monotonic clock's time at board time 0 plus board time; both boards
	// of a pair run on it.
	uint64_t Start_Ns = 0;
	int64_t Realtime_Minus_Monotonic = 0;	// the interface stamps frames in real time
};

#pragma once
// The simulator's control socket: one text command per message, one text answer.
//   status                        a figures line per channel, then a line of the received
//                                 frames, the watchdog's kicks, the board time the figures
//                                 were taken at (board_ns) and whether the peer is linked
//   source <ch|all> prbs on|off   the line source sends the test pattern or idle
//   source <ch|all> ppm <x>       the source's clock offset
//   sink <ch|all> ppm <x>         the sink's clock offset
//   loss <fraction> [seed]        drop that fraction of received TDM frames
//   sfp                           the cages' modes
//   sfp <1|2> empty|silent        empties a cage, or fills it with a module that never answers
//   sfp <1|2> present A0 A2       fills a cage with a module with these page files
//   framer_los_set <ch|all> on|off          a framer's LOS input (channels 0..31)
//   framer_ais_set <ch|all> on|off          a framer's AIS input
//   framer_fpga_alarm_set <ch|all> lof|lomf|rai|mrai|10e3 on|off
//                                 the FPGA's other alarm inputs
//   switch link <port> up|down    link of switch port 0 to 6 (up: 1000 Mbit/s full duplex)
//   switch family <code>          the switch chip's family code (1 88E6320, 2 88E6321)
//   switch dump                   the switch chip's registers and VLAN table
// Answers start with "ok" or "error:".

#include <string>
#include <thread>

#include "board/sim/board_sim.h"

// The answer to one command line.
std::string Control_Command(Board_Sim_t &board, const std::string &line);
// The status text of the figures (one line per channel).
std::string Figures_Text(const std::vector<Channel_Figures_t> &figures);

class Control_Server_t {
public:
	explicit Control_Server_t(Board_Sim_t &board) : Board(board) {}
	~Control_Server_t() { Stop(); }
	Control_Server_t(const Control_Server_t &) = delete;
	Control_Server_t &operator=(const Control_Server_t &) = delete;

	bool Start(const std::string &path);
	void Stop();

private:
	void Loop();
	Board_Sim_t &Board;
	std::string Path;
	int Listener = -1;
	std::thread Thread;
};

// Sends one command to a simulator's control socket and returns the answer; empty on failure.
std::string Control_Send(const std::string &path, const std::string &command);

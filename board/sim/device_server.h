#pragma once
// /dev/kelto as a Unix socket (hardware/driver_wire.h): one connection is one open
// file of the module's device; each request frame runs the module's file operation
// on the board thread and is answered by one reply frame.

#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "board/sim/board_sim.h"

class Device_Server_t {
public:
	explicit Device_Server_t(Board_Sim_t &board) : Board(board) {}
	~Device_Server_t() { Stop(); }
	Device_Server_t(const Device_Server_t &) = delete;
	Device_Server_t &operator=(const Device_Server_t &) = delete;

	bool Start(const std::string &path);
	// Closes the socket and every connection; open files are released.
	void Stop();

private:
	void Accept_Loop();
	void Serve(int connection);

	struct Connection_t {
		int Socket;
		std::thread Thread;
	};
	Board_Sim_t &Board;
	std::string Path;
	int Listener = -1;
	std::thread Acceptor;
	std::mutex Lock;
	std::list<Connection_t> Connections;
	bool Stopping = false;
};

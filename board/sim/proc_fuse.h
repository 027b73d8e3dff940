#pragma once
// /proc/kelto as files: a FUSE file system mounted over the directory given (the
// sandbox's /proc) that serves kelto/ from the module's proc entries and passes
// every other name through to what the directory held before the mount, so
// that the rest of /proc still works. procfs cannot be stacked on, and has no
// room for a directory of ours, hence the pass-through.

#include <string>
#include <thread>

#include "board/sim/board_sim.h"

struct fuse;

class Proc_Fuse_t {
public:
	explicit Proc_Fuse_t(Board_Sim_t &board) : Board(board) {}
	~Proc_Fuse_t() { Stop(); }
	Proc_Fuse_t(const Proc_Fuse_t &) = delete;
	Proc_Fuse_t &operator=(const Proc_Fuse_t &) = delete;

	bool Start(const std::string &mount_point);
	void Stop();

	Board_Sim_t &Board;
	int Below = -1;		// the directory under the mount
private:
	fuse *Fuse = nullptr;
	std::thread Thread;
};

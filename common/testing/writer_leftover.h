#pragma once
// Writers killed during their saves: the temporary one leaves beside the file (named as
// File_Replace names its own, with the pid of a process that has ended), and real kills.

#include <signal.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

inline std::string Writer_Leftover_Make(const std::string &path)
{
	const pid_t pid = ::fork();
	if (pid == 0)
		::_exit(0);
	::waitpid(pid, nullptr, 0);
	const std::string leftover = path + ".tmp." + std::to_string(pid) + ".Kx9Q2z";
	std::ofstream(leftover) << "half a save";
	return leftover;
}

// Starts a child that saves again and again, and kills it once it runs, a little later each
// round; false when a child could not be had.
inline bool Writer_Kill_Rounds(int rounds, const std::function<void(int round)> &save)
{
	for (int round = 0; round < rounds; round++) {
		int running[2];
		if (::pipe(running) != 0)
			return false;
		const pid_t writer = ::fork();
		if (writer == 0) {
			(void)!::write(running[1], "r", 1);
			for (;;)
				save(round);
		}
		char byte;
		const bool started = writer > 0 && ::read(running[0], &byte, 1) == 1;
		::close(running[0]);
		::close(running[1]);
		if (!started)
			return false;
		for (int spin = 0; spin < round * 200; spin++)
			::sched_yield();
		::kill(writer, SIGKILL);
		::waitpid(writer, nullptr, 0);
	}
	return true;
}

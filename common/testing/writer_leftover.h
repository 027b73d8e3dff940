#pragma once
// The temporary that a writer killed during its save leaves beside the file: named as
// File_Replace names its own, with the pid of a process that has ended.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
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

/*
 * Moves the running program into the background; the caller continues only in the forked child.
 */
#include "common/process_detach.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

pid_t Process_Detach(const char *name)
{
	std::fflush(nullptr);
	const pid_t pid = ::fork();
	if (pid < 0) {
		std::printf("%s: can't fork: parpip=%d - Failed\n", name, static_cast<int>(pid));
		std::exit(1);
	}
	if (pid > 0)
		std::exit(0);
	::umask(022);
	// setsid fails for a process group leader; the forked child is not one, so the fork must come
	// first.
	const pid_t sid = ::setsid();
	if (sid < 0) {
		std::printf("%s: can't fork: sid=%d - Failed\n", name, static_cast<int>(sid));
		std::exit(1);
	}
	return sid;
}

#pragma once
// Paths that name something other than a regular file, for the readers of fixed paths: a
// directory, a FIFO without a writer, and links to both. A reader must refuse each at once;
// Odd_Paths_Call runs the read with a bound so that a reader that waits on the FIFO fails the
// test instead of holding it (both ends of the FIFO are then opened to let it go).

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "common/testing/temp_dir.h"

struct Odd_Path_t {
	const char *Kind;
	std::string Path;
};

inline std::vector<Odd_Path_t> Odd_Paths_Make(const Temp_Dir_t &dir, const std::string &name)
{
	const std::string directory = dir.Path(name + ".dir");
	const std::string fifo = dir.Path(name + ".fifo");
	std::filesystem::create_directory(directory);
	::mkfifo(fifo.c_str(), 0600);
	std::filesystem::create_symlink(directory, dir.Path(name + ".dirlink"));
	std::filesystem::create_symlink(fifo, dir.Path(name + ".fifolink"));
	return {{"directory", directory},
		{"FIFO", fifo},
		{"link to a directory", dir.Path(name + ".dirlink")},
		{"link to a FIFO", dir.Path(name + ".fifolink")}};
}

// Runs read; false when it had not returned within the bound (it is then released and joined)
// or when it threw.
inline bool Odd_Paths_Call(const std::string &fifo, const std::function<void()> &read)
{
	auto done = std::async(std::launch::async, read);
	if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
		try {
			done.get();
			return true;
		} catch (...) {
			return false;
		}
	}
	// Both ends, until the read returns: a waiting reader sees the end of the data, a waiting
	// writer a reader (which may be gone again when it writes: no SIGPIPE then).
	std::signal(SIGPIPE, SIG_IGN);
	do {
		const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
		const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
		if (writer >= 0)
			::close(writer);
		if (reader >= 0)
			::close(reader);
	} while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
	try {
		done.get();
	} catch (...) {
	}
	return false;
}

#pragma once
// Whether this system starts a program as a child. An ARM test binary under qemu-user cannot
// start another ARM program unless binfmt_misc hands it to the emulator: execve gives ENOEXEC.
//
//   if (const std::string why = Program_Start_Problem(CLI_TEST_DRIVER); !why.empty())
//           GTEST_SKIP() << why;

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Empty when the program starts (it is stopped again at once); else why it does not.
inline std::string Program_Start_Problem(const char *path)
{
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC) != 0)
		return std::string("no pipe: ") + std::strerror(errno);
	const pid_t pid = ::fork();
	if (pid < 0) {
		::close(fds[0]);
		::close(fds[1]);
		return std::string("no fork: ") + std::strerror(errno);
	}
	if (pid == 0) {
		::close(fds[0]);
		const int null = ::open("/dev/null", O_RDWR);
		::dup2(null, 0);
		::dup2(null, 1);
		::dup2(null, 2);
		char *const argv[] = {const_cast<char *>(path), nullptr};
		::execv(path, argv);
		// The pipe closes on a successful exec, so only a failure writes.
		const int error = errno;
		(void)!::write(fds[1], &error, sizeof(error));
		::_exit(127);
	}
	::close(fds[1]);
	int error = 0;
	const ssize_t n = ::read(fds[0], &error, sizeof(error));
	::close(fds[0]);
	::kill(pid, SIGKILL);
	::waitpid(pid, nullptr, 0);
	if (n != static_cast<ssize_t>(sizeof(error)))
		return "";
	std::string why = std::string(path) + " cannot be started here (" + std::strerror(error) + ")";
	if (error == ENOEXEC)
		why += ": under qemu-user an ARM program starts another only through binfmt_misc";
	return why;
}

#pragma once
// Runs a test body in a child process, for what must not touch the test process itself (a
// namespace of its own, mounts): the body's text comes back, empty when all held; a text
// starting "SKIP: " says the set-up could not be had here.

#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

struct Child_Run_Result_t {
	bool Skipped = false;
	std::string Message;
};

inline Child_Run_Result_t Child_Run(const std::function<std::string()> &body)
{
	int fds[2];
	if (::pipe(fds) != 0)
		return {true, "no pipe"};
	const pid_t pid = ::fork();
	if (pid < 0) {
		::close(fds[0]);
		::close(fds[1]);
		return {true, "no fork"};
	}
	if (pid == 0) {
		::close(fds[0]);
		const std::string message = body();
		(void)!::write(fds[1], message.data(), message.size());
		::_exit(0);
	}
	::close(fds[1]);
	std::string message;
	char buffer[512];
	ssize_t n;
	while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0)
		message.append(buffer, static_cast<std::size_t>(n));
	::close(fds[0]);
	int status = 0;
	::waitpid(pid, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return {false, "the child ended abnormally: " + message};
	if (message.rfind("SKIP: ", 0) == 0)
		return {true, message.substr(6)};
	return {false, message};
}

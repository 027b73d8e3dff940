#pragma once
// Runs a test body in a child process inside a network namespace of its own, with a veth
// pair whose one end is named eth0 (the other "zpeer0"), so that interface and route code
// acts on real interfaces without ever touching the machine's own. Needs root; where a
// namespace cannot be made the result says to skip.
//
//   const Private_Network_Result_t r = Private_Network_Run([] { ...; return std::string(); });
//   if (r.Skipped) GTEST_SKIP() << r.Message;
//   EXPECT_EQ(r.Message, "");          // the body's complaint, empty when all held

#include <functional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/command_runner.h"

struct Private_Network_Result_t {
	bool Skipped = false;
	std::string Message;
};

inline Private_Network_Result_t Private_Network_Run(const std::function<std::string()> &body)
{
	if (::geteuid() != 0)
		return {true, "needs root for a private network namespace"};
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
		std::string message;
		// Nothing runs unless the namespace is really our own.
		if (::unshare(CLONE_NEWNET) != 0)
			message = "SKIP: no network namespace here";
		else if (Command_Exec({"ip", "link", "add", "eth0", "type", "veth", "peer", "name", "zpeer0"}) != 0 ||
			 Command_Exec({"ip", "link", "set", "zpeer0", "up"}) != 0 ||
			 Command_Exec({"ip", "link", "set", "eth0", "up"}) != 0)
			message = "SKIP: no veth pair here";
		else
			message = body();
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

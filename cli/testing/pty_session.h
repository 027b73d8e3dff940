#pragma once
// A program on a pseudo-terminal for tests: started on the slave side (optionally as its
// controlling terminal, so that Ctrl+C raises SIGINT), driven and read from the master side with
// bounded waits.

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

class Pty_Session_t {
public:
	Pty_Session_t(const std::vector<std::string> &argv, bool controlling)
	{
		if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0)
			return;
		Child = fork();
		if (Child == 0) {
			setsid();
			if (controlling)
				ioctl(Slave, TIOCSCTTY, 0);
			dup2(Slave, 0);
			dup2(Slave, 1);
			dup2(Slave, 2);
			close(Master);
			if (Slave > 2)
				close(Slave);
			std::vector<char *> args;
			for (const std::string &a : argv)
				args.push_back(const_cast<char *>(a.c_str()));
			args.push_back(nullptr);
			execv(args[0], args.data());
			_exit(127);
		}
	}
	~Pty_Session_t()
	{
		if (Child > 0 && !Exited) {
			kill(Child, SIGKILL);
			waitpid(Child, nullptr, 0);
		}
		Master_Close();
		if (Slave >= 0)
			close(Slave);
	}
	Pty_Session_t(const Pty_Session_t &) = delete;
	Pty_Session_t &operator=(const Pty_Session_t &) = delete;

	bool Started() const { return Child > 0; }
	void Send(const std::string &keys) { (void)!write(Master, keys.data(), keys.size()); }
	void Master_Close()
	{
		if (Master >= 0)
			close(Master);
		Master = -1;
	}

	// Reads until the output so far holds text (true) or the time is up (false).
	bool Wait_For(const std::string &text, std::chrono::seconds limit = std::chrono::seconds(10))
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (Output.find(text, Seen) == std::string::npos) {
			const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
			if (left.count() <= 0 || Master < 0)
				return false;
			pollfd p{Master, POLLIN, 0};
			if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
				continue;
			char buffer[4096];
			const ssize_t n = read(Master, buffer, sizeof(buffer));
			if (n <= 0)
				return false;
			Output.append(buffer, static_cast<std::size_t>(n));
		}
		Seen = Output.find(text, Seen) + text.size();
		return true;
	}

	// The child's wait status once it ended within the limit; -1 otherwise.
	int Wait_Exit(std::chrono::seconds limit = std::chrono::seconds(10))
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end) {
			int status;
			if (waitpid(Child, &status, WNOHANG) == Child) {
				Exited = true;
				return status;
			}
			// Drain the output so that the child never blocks on a full terminal.
			if (Master >= 0) {
				pollfd p{Master, POLLIN, 0};
				if (poll(&p, 1, 20) > 0) {
					char buffer[4096];
					const ssize_t n = read(Master, buffer, sizeof(buffer));
					if (n > 0)
						Output.append(buffer, static_cast<std::size_t>(n));
				}
			} else {
				usleep(20000);
			}
		}
		return -1;
	}

	int Master = -1;
	int Slave = -1;
	pid_t Child = -1;
	bool Exited = false;
	std::string Output;
	std::size_t Seen = 0;
};

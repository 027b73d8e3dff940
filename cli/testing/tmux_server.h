#pragma once
// A private tmux server for tests: its own socket in a temporary folder and no configuration
// file, one detached window; keys in, the pane's screen out with bounded polling. The server is
// killed at the end, by its own socket (never the user's tmux).

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "common/testing/temp_dir.h"

class Tmux_Server_t {
public:
	static bool Available() { return access("/usr/bin/tmux", X_OK) == 0; }

	// Starts the server with one window running command (through the shell).
	explicit Tmux_Server_t(const std::string &command, int width = 160, int height = 50)
		: Socket(Dir.Path("sock"))
	{
		Started = Run({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height), command}) == 0;
	}
	~Tmux_Server_t() { Run({"kill-server"}); }
	Tmux_Server_t(const Tmux_Server_t &) = delete;
	Tmux_Server_t &operator=(const Tmux_Server_t &) = delete;

	// tmux's exit status for the arguments after "-S <socket> -f /dev/null".
	int Run(const std::vector<std::string> &args, std::string *output = nullptr)
	{
		int out[2];
		if (pipe(out) != 0)
			return -1;
		const pid_t pid = fork();
		if (pid == 0) {
			dup2(out[1], 1);
			close(out[0]);
			close(out[1]);
			std::vector<std::string> all = {"tmux", "-S", Socket, "-f", "/dev/null"};
			all.insert(all.end(), args.begin(), args.end());
			std::vector<char *> argv;
			for (std::string &a : all)
				argv.push_back(a.data());
			argv.push_back(nullptr);
			execv("/usr/bin/tmux", argv.data());
			_exit(127);
		}
		close(out[1]);
		std::string text;
		char buffer[4096];
		ssize_t n;
		while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
			text.append(buffer, static_cast<std::size_t>(n));
		close(out[0]);
		int status = -1;
		waitpid(pid, &status, 0);
		if (output)
			*output = text;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	void Keys(const std::vector<std::string> &keys)
	{
		std::vector<std::string> args = {"send-keys", "-t", "0"};
		args.insert(args.end(), keys.begin(), keys.end());
		Run(args);
	}
	// Literal text (no key names).
	void Text(const std::string &text) { Run({"send-keys", "-t", "0", "-l", text}); }
	void Hex(const std::vector<std::string> &bytes)
	{
		std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
		args.insert(args.end(), bytes.begin(), bytes.end());
		Run(args);
	}

	std::string Screen()
	{
		std::string text;
		Run({"capture-pane", "-p", "-t", "0"}, &text);
		return text;
	}
	// The last non-empty row of the screen.
	std::string Last_Row()
	{
		const std::string screen = Screen();
		std::string last, row;
		for (char c : screen + "\n") {
			if (c == '\n') {
				const std::size_t end = row.find_last_not_of(' ');
				if (end != std::string::npos)
					last = row.substr(0, end + 1);
				row.clear();
			} else {
				row += c;
			}
		}
		return last;
	}
	// Polls until the screen holds text, or the limit passes; the screen last seen.
	bool Wait_Screen(const std::string &text, std::chrono::seconds limit = std::chrono::seconds(15))
	{
		return Wait([&] { return Screen().find(text) != std::string::npos; }, limit);
	}
	bool Wait_Last_Row(const std::string &row, std::chrono::seconds limit = std::chrono::seconds(15))
	{
		return Wait([&] { return Last_Row() == row; }, limit);
	}
	template <typename Test> bool Wait(Test test, std::chrono::seconds limit)
	{
		const auto end = std::chrono::steady_clock::now() + limit;
		while (std::chrono::steady_clock::now() < end) {
			if (test())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return false;
	}

	Temp_Dir_t Dir;
	std::string Socket;
	bool Started = false;
};

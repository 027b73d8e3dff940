#pragma once
// A command runner for tests: records every command instead of running it and
// answers with a status (and output) chosen by the test. Install it with
// Command_Runner_Scope_t for the length of a test:
//
//   Recording_Runner_t runner;
//   Command_Runner_Scope_t scope(runner);
//   runner.Reply_Status("/mnt/ssh_start.sh", 256);
//   ... code under test ...
//   EXPECT_EQ(runner.Texts(), (std::vector<std::string>{"ip route flush all", ...}));
//
// Blocking: Block_On(text) makes a matching command wait until Release() (or
// until its thread is cancelled), to test time limits without real waits.

#include "common/command_runner.h"

#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class Recording_Runner_t : public Command_Runner_t {
public:
	Recording_Runner_t()
	{
		if (::pipe2(Gate, O_CLOEXEC) != 0)
			Gate[0] = Gate[1] = -1;
	}
	~Recording_Runner_t() override
	{
		for (int fd : Gate)
			if (fd >= 0)
				::close(fd);
	}
	Recording_Runner_t(const Recording_Runner_t &) = delete;
	Recording_Runner_t &operator=(const Recording_Runner_t &) = delete;

	// The shell text, or the argv joined by single blanks.
	static std::string Command_Text(const Command_Request_t &request)
	{
		if (request.Argv.empty())
			return request.Text;
		std::string text;
		for (const auto &a : request.Argv) {
			if (!text.empty())
				text += ' ';
			text += a;
		}
		return text;
	}

	Command_Result_t Run(const Command_Request_t &request) override
	{
		const std::string text = Command_Text(request);
		Command_Result_t result;
		bool block = false;
		{
			std::lock_guard<std::mutex> lock(Mutex);
			Recorded.push_back(request);
			result.Status = Default_Status;
			auto it = Replies.find(text);
			if (it != Replies.end())
				result = it->second;
			if (Reply_Function)
				result = Reply_Function(request);
			block = Blocking.count(text) != 0;
			if (block) {
				++Blocked_Count;
				++Waiting_Count;
			}
		}
		if (block) {
			// Counts the wait as over also when the caller is cancelled in it.
			struct Wait_End_t {
				Recording_Runner_t &R;
				~Wait_End_t()
				{
					std::lock_guard<std::mutex> lock(R.Mutex);
					--R.Waiting_Count;
				}
			} wait_end{*this};
			// read() is a cancellation point: a cancelled caller unwinds from here.
			char c;
			while (::read(Gate[0], &c, 1) < 0 && errno == EINTR) {
			}
		}
		if (!request.Capture_Output)
			result.Output.clear();
		return result;
	}

	// Answers for one command text (shell text or joined argv).
	void Reply_Status(const std::string &text, int status, const std::string &output = {})
	{
		std::lock_guard<std::mutex> lock(Mutex);
		Replies[text] = Command_Result_t{status, output};
	}
	void Reply_Default(int status)
	{
		std::lock_guard<std::mutex> lock(Mutex);
		Default_Status = status;
	}
	// Takes precedence over the fixed replies.
	void Reply_With(std::function<Command_Result_t(const Command_Request_t &)> f)
	{
		std::lock_guard<std::mutex> lock(Mutex);
		Reply_Function = std::move(f);
	}
	void Block_On(const std::string &text)
	{
		std::lock_guard<std::mutex> lock(Mutex);
		Blocking[text] = true;
	}
	// Lets count blocked commands go on, one each (a command blocking later takes a release left over).
	void Release(int count = 1)
	{
		for (int i = 0; i < count; ++i)
			(void)!::write(Gate[1], "x", 1);
	}
	// Commands that blocked so far, and those still blocked now.
	int Blocked() const
	{
		std::lock_guard<std::mutex> lock(Mutex);
		return Blocked_Count;
	}
	int Waiting() const
	{
		std::lock_guard<std::mutex> lock(Mutex);
		return Waiting_Count;
	}

	std::vector<Command_Request_t> Requests() const
	{
		std::lock_guard<std::mutex> lock(Mutex);
		return Recorded;
	}
	std::vector<std::string> Texts() const
	{
		std::lock_guard<std::mutex> lock(Mutex);
		std::vector<std::string> texts;
		for (const auto &r : Recorded)
			texts.push_back(Command_Text(r));
		return texts;
	}
	void Clear()
	{
		std::lock_guard<std::mutex> lock(Mutex);
		Recorded.clear();
	}

private:
	mutable std::mutex Mutex;
	std::vector<Command_Request_t> Recorded;
	std::map<std::string, Command_Result_t> Replies;
	std::map<std::string, bool> Blocking;
	std::function<Command_Result_t(const Command_Request_t &)> Reply_Function;
	int Default_Status = 0;
	int Blocked_Count = 0;
	int Waiting_Count = 0;
	int Gate[2] = {-1, -1};
};

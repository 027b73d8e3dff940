/*
 * Starts external commands, waits for them and returns their wait status. The free functions build
 * a request and hand it to the installed runner, or to the built-in one when none is installed.
 * The built-in runner gives plain shell text to system(); a request with an argument list, input
 * or captured output goes through Spawn_Run, which sets up pipes, starts the child, feeds it,
 * drains it and then reaps it. The runner pointer is the state shared between threads, and it is
 * atomic.
 */
#include "common/command_runner.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Owns a started child until it is reaped. A service thread cancelled while
// it waits unwinds through here, so the child is killed and reaped rather than
// left running without anyone waiting for it.
class Child_t {
public:
	explicit Child_t(pid_t pid) : Pid(pid) {}
	~Child_t()
	{
		// Wait sets Pid to 0, and kill(0) would signal our own process group, so a reaped child
		// must be skipped here.
		if (Pid > 0) {
			::kill(Pid, SIGKILL);
			int status;
			while (::waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
			}
		}
	}
	Child_t(const Child_t &) = delete;
	Child_t &operator=(const Child_t &) = delete;

	int Wait()
	{
		int status = -1;
		pid_t r;
		while ((r = ::waitpid(Pid, &status, 0)) < 0 && errno == EINTR) {
		}
		// Cleared only after waitpid returns: a thread cancelled inside the wait still leaves Pid
		// set for the destructor, while a reaped number may soon belong to another process.
		Pid = 0;
		return r < 0 ? -1 : status;
	}

private:
	pid_t Pid;
};

class Fd_t {
public:
	Fd_t() = default;
	~Fd_t() { Close(); }
	Fd_t(const Fd_t &) = delete;
	Fd_t &operator=(const Fd_t &) = delete;
	void Close()
	{
		if (Fd >= 0)
			::close(Fd);
		Fd = -1;
	}
	int Fd = -1;
};

class Spawn_Actions_t {
public:
	Spawn_Actions_t() { Ok = ::posix_spawn_file_actions_init(&Actions) == 0; }
	~Spawn_Actions_t()
	{
		if (Ok)
			::posix_spawn_file_actions_destroy(&Actions);
	}
	Spawn_Actions_t(const Spawn_Actions_t &) = delete;
	Spawn_Actions_t &operator=(const Spawn_Actions_t &) = delete;
	posix_spawn_file_actions_t Actions;
	bool Ok = false;
};

bool Pipe_Make(Fd_t &read_end, Fd_t &write_end)
{
	int fds[2];
	// Close-on-exec keeps the pipe ends out of the children; the dup2 copies on descriptors 0 and
	// 1 stay open. Otherwise a command would hold the write end of its own input and never see it
	// end.
	if (::pipe2(fds, O_CLOEXEC) != 0)
		return false;
	read_end.Fd = fds[0];
	write_end.Fd = fds[1];
	return true;
}

// Writes the whole input; a command that stops reading early must not end
// the program with SIGPIPE, so the signal is held back and swallowed here.
void Input_Write(int fd, const std::string &input)
{
	sigset_t pipe_set, old_set;
	sigemptyset(&pipe_set);
	sigaddset(&pipe_set, SIGPIPE);
	::pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
	std::size_t done = 0;
	bool broken = false;
	while (done < input.size()) {
		const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
		if (n < 0) {
			if (errno == EINTR)
				continue;
			broken = errno == EPIPE;
			break;
		}
		done += static_cast<std::size_t>(n);
	}
	// The blocked signal is still pending, and restoring a mask that lets it through would deliver
	// it. It is taken off first, with a zero timeout so that nothing waits.
	if (broken && !sigismember(&old_set, SIGPIPE)) {
		const timespec zero{0, 0};
		::sigtimedwait(&pipe_set, nullptr, &zero);
	}
	::pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
}

Command_Result_t Spawn_Run(const Command_Request_t &request)
{
	Command_Result_t result;
	// argv below points into these strings, so args must not change once argv is built.
	std::vector<std::string> args = request.Argv;
	if (args.empty())
		args = {"sh", "-c", request.Text};
	const bool use_path = !request.Argv.empty();
	const std::string file = use_path ? args[0] : std::string("/bin/sh");

	std::vector<char *> argv;
	for (auto &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);

	Spawn_Actions_t actions;
	if (!actions.Ok)
		return result;
	// Declared before the child, so on unwinding the child is killed first and the pipes close
	// afterwards.
	Fd_t in_read, in_write, out_read, out_write;
	const bool with_input = !request.Input.empty();
	if (with_input) {
		if (!Pipe_Make(in_read, in_write))
			return result;
		::posix_spawn_file_actions_adddup2(&actions.Actions, in_read.Fd, STDIN_FILENO);
	}
	if (request.Capture_Output) {
		if (!Pipe_Make(out_read, out_write))
			return result;
		::posix_spawn_file_actions_adddup2(&actions.Actions, out_write.Fd, STDOUT_FILENO);
	}

	pid_t pid = 0;
	const int rc = use_path
		? ::posix_spawnp(&pid, file.c_str(), &actions.Actions, nullptr, argv.data(), environ)
		: ::posix_spawn(&pid, file.c_str(), &actions.Actions, nullptr, argv.data(), environ);
	if (rc != 0) {
		// posix_spawn returns its error instead of setting errno; copying it lets Status_Check
		// print the reason. Status keeps its default of -1.
		errno = rc;
		return result;
	}
	Child_t child(pid);
	// The parent must drop the child's ends: while it holds out_write, the read loop below never
	// reaches end of file.
	in_read.Close();
	out_write.Close();

	if (with_input) {
		// Inputs are short (a password, a line or two): they fit the pipe,
		// so writing them all before reading the output cannot block.
		Input_Write(in_write.Fd, request.Input);
		// Closing gives the command its end of input; one that reads to the end, such as cat,
		// would otherwise never finish.
		in_write.Close();
	}
	// Drained before the wait, because a child that fills the pipe blocks until someone reads it.
	if (request.Capture_Output) {
		char buffer[4096];
		for (;;) {
			const ssize_t n = ::read(out_read.Fd, buffer, sizeof(buffer));
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				break;
			result.Output.append(buffer, static_cast<std::size_t>(n));
		}
		out_read.Close();
	}
	result.Status = child.Wait();
	return result;
}

class System_Runner_t final : public Command_Runner_t {
public:
	Command_Result_t Run(const Command_Request_t &request) override
	{
		if (request.Argv.empty() && !request.Capture_Output && request.Input.empty()) {
			// system() kills and reaps its child when the calling thread is cancelled.
			Command_Result_t result;
			result.Status = std::system(request.Text.c_str());
			return result;
		}
		return Spawn_Run(request);
	}
};

System_Runner_t System_Runner;
std::atomic<Command_Runner_t *> Installed_Runner{nullptr};

} // namespace

Command_Runner_t &Command_Runner_System()
{
	return System_Runner;
}

Command_Runner_t &Command_Runner_Get()
{
	// Loaded once, so the pointer tested is the pointer used even if another thread installs a
	// runner in between.
	Command_Runner_t *runner = Installed_Runner.load();
	return runner ? *runner : System_Runner;
}

Command_Runner_t *Command_Runner_Install(Command_Runner_t *runner)
{
	return Installed_Runner.exchange(runner);
}

int Command_Shell(std::string_view text)
{
	Command_Request_t request;
	request.Text = std::string(text);
	return Command_Runner_Get().Run(request).Status;
}

int Command_Exec(const std::vector<std::string> &argv)
{
	// An empty Argv means shell text to a runner, so an empty list is refused here.
	if (argv.empty())
		return -1;
	Command_Request_t request;
	request.Argv = argv;
	return Command_Runner_Get().Run(request).Status;
}

int Command_Shell_Output(std::string_view text, std::string &output)
{
	Command_Request_t request;
	request.Text = std::string(text);
	request.Capture_Output = true;
	Command_Result_t result = Command_Runner_Get().Run(request);
	output = std::move(result.Output);
	return result.Status;
}

int Command_Exec_Output(const std::vector<std::string> &argv, std::string &output)
{
	output.clear();
	if (argv.empty())
		return -1;
	Command_Request_t request;
	request.Argv = argv;
	request.Capture_Output = true;
	Command_Result_t result = Command_Runner_Get().Run(request);
	output = std::move(result.Output);
	return result.Status;
}

namespace {
// Exit code 1 arrives as 256 and passes; exit code 2 arrives as 512 and fails, as do death by a
// signal and -1.
bool Status_Check(int status)
{
	if (Shell_Status_Ok(status))
		return true;
	std::printf("Warning: Line %d Code %d\n", 394, errno);
	return false;
}
} // namespace

bool System_Cmd_Run(std::string_view text)
{
	return Status_Check(Command_Shell(text));
}

bool System_Cmd_Run_Argv(const std::vector<std::string> &argv)
{
	return Status_Check(Command_Exec(argv));
}

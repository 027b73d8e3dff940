/*
 * Runs shell commands on separate threads so that a caller can limit or skip the wait. In a
 * Service_Thread_Slot_t, Start returns at once and leaves the thread in the slot, while Start_Wait
 * keeps the handle to itself and waits up to a limit. A Script_Runner_t runs a script file line by
 * line on a worker, one script at a time, and checks on it tick by tick. Both cancel and then join
 * a thread that outlasts its limit.
 */
#include "daemon/script_runner.h"

#include "common/command_runner.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Thread_Stack_Size = 1024 * 1024;

// Every thread of the program gets a 1 MiB stack.
bool Thread_Create(pthread_t &handle, void *(*func)(void *), void *arg)
{
	pthread_attr_t attr;
	if (pthread_attr_init(&attr) != 0)
		return false;
	pthread_attr_setstacksize(&attr, Thread_Stack_Size);
	const int rc = pthread_create(&handle, &attr, func, arg);
	pthread_attr_destroy(&attr);
	return rc == 0;
}

// nanosleep is a cancellation point, so a cancelled thread leaves its pause at once.
void Pause(std::chrono::milliseconds ms)
{
	timespec ts;
	ts.tv_sec = static_cast<time_t>(ms.count() / 1000);
	ts.tv_nsec = static_cast<long>((ms.count() % 1000) * 1000000);
	// An interrupted sleep writes the time left back into ts, so the loop sleeps only the rest.
	while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
	}
}

struct File_Closer_t {
	void operator()(std::FILE *f) const { std::fclose(f); }
};
using File_t = std::unique_ptr<std::FILE, File_Closer_t>;

} // namespace

// Shared by the slot and its thread. The flags are atomic because the thread sets them without
// holding the slot's Mutex.
struct Service_Thread_Slot_t::Job_t {
	std::string Text;
	std::chrono::milliseconds Pause_After;
	std::atomic<bool> Started{false};
	std::atomic<bool> Finished{false};
};

namespace {

void *Service_Thread_Func(void *arg)
{
	// The thread holds its own reference: the slot may drop the job while it runs.
	std::unique_ptr<std::shared_ptr<Service_Thread_Slot_t::Job_t>> holder(
		static_cast<std::shared_ptr<Service_Thread_Slot_t::Job_t> *>(arg));
	std::shared_ptr<Service_Thread_Slot_t::Job_t> job = *holder;
	holder.reset();

	job->Started = true;
	if (!Shell_Status_Ok(Command_Shell(job->Text)))
		std::printf("Warning: Line %d Code %d\n", 409, errno);
	// Finished is set only after this pause, so a job counts as running for Pause_After once its
	// command has ended.
	Pause(job->Pause_After);
	job->Finished = true;
	return nullptr;
}

} // namespace

Service_Thread_Slot_t::~Service_Thread_Slot_t()
{
	std::lock_guard<std::mutex> lock(Mutex);
	if (Has_Handle) {
		if (!Job->Finished)
			pthread_cancel(Handle);
		pthread_join(Handle, nullptr);
		Has_Handle = false;
	}
}

void Service_Thread_Slot_t::Timing_Set(Timing_t timing)
{
	std::lock_guard<std::mutex> lock(Mutex);
	Timing = timing;
}

// Call with Mutex held, since it reads Timing. The thread receives a heap copy of the shared_ptr
// and frees it; when no thread starts, the copy is deleted here.
bool Service_Thread_Slot_t::Create(std::string_view text, pthread_t &handle,
				   std::shared_ptr<Job_t> &job)
{
	job = std::make_shared<Job_t>();
	job->Text = std::string(text);
	job->Pause_After = Timing.Pause_After;
	auto *arg = new std::shared_ptr<Job_t>(job);
	if (!Thread_Create(handle, Service_Thread_Func, arg)) {
		delete arg;
		job.reset();
		return false;
	}
	return true;
}

// Empties the slot: a finished thread is joined (it is about to end), one
// still running is detached so that it cleans up after itself.
void Service_Thread_Slot_t::Retire_Locked()
{
	if (!Has_Handle)
		return;
	if (Job->Finished)
		pthread_join(Handle, nullptr);
	else
		pthread_detach(Handle);
	Has_Handle = false;
	Job.reset();
}

bool Service_Thread_Slot_t::Start(std::string_view text)
{
	std::lock_guard<std::mutex> lock(Mutex);
	// A command still running goes on detached, out of reach of Cancel_Unfinished. If Create then
	// fails, the slot is left empty.
	Retire_Locked();
	pthread_t handle;
	std::shared_ptr<Job_t> job;
	if (!Create(text, handle, job))
		return false;
	Handle = handle;
	Job = std::move(job);
	Has_Handle = true;
	return true;
}

// True means the thread ended within the limit, not that the command succeeded; a failed command
// only prints the warning.
bool Service_Thread_Slot_t::Start_Wait(std::string_view text)
{
	pthread_t handle;
	std::shared_ptr<Job_t> job;
	std::chrono::milliseconds limit;
	{
		std::lock_guard<std::mutex> lock(Mutex);
		Retire_Locked();
		if (!Create(text, handle, job))
			return false;
		limit = Timing.Wait_Limit;
	}
	// The waiting caller owns this thread; the slot stays empty. The limit is
	// measured on the monotonic clock: the program sets the real-time clock.
	timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	deadline.tv_sec += static_cast<time_t>(limit.count() / 1000);
	deadline.tv_nsec += static_cast<long>((limit.count() % 1000) * 1000000);
	// tv_nsec must stay below one second: 900000000 plus 500000000 becomes one more second and
	// 400000000.
	if (deadline.tv_nsec >= 1000000000L) {
		deadline.tv_sec += 1;
		deadline.tv_nsec -= 1000000000L;
	}
	int rc;
	// The deadline is absolute, so a retry after an interruption does not lengthen the wait.
	while ((rc = pthread_clockjoin_np(handle, nullptr, CLOCK_MONOTONIC, &deadline)) == EINTR) {
	}
	if (rc == 0)
		return true;
	pthread_cancel(handle);
	pthread_join(handle, nullptr);
	return false;
}

void Service_Thread_Slot_t::Cancel_Unfinished()
{
	// Unlike Retire_Locked, this waits for the thread to end, and it holds Mutex meanwhile, so
	// other calls on the slot wait too.
	std::lock_guard<std::mutex> lock(Mutex);
	if (!Has_Handle)
		return;
	if (!Job->Finished)
		pthread_cancel(Handle);
	pthread_join(Handle, nullptr);
	Has_Handle = false;
	Job.reset();
}

bool Service_Thread_Slot_t::Occupied() const
{
	std::lock_guard<std::mutex> lock(Mutex);
	// Stays true after the command has finished, until a new start or a cancel empties the slot.
	return Has_Handle;
}

bool Service_Thread_Slot_t::Started() const
{
	std::lock_guard<std::mutex> lock(Mutex);
	return Job && Job->Started;
}

bool Service_Thread_Slot_t::Finished() const
{
	std::lock_guard<std::mutex> lock(Mutex);
	return Job && Job->Finished;
}

Service_Thread_Slot_t &Service_Thread_Slot()
{
	// Never destroyed: a service command may still run while the process exits.
	static Service_Thread_Slot_t *slot = new Service_Thread_Slot_t;
	return *slot;
}

bool Service_Thread_Start(std::string_view text)
{
	return Service_Thread_Slot().Start(text);
}

bool Service_Thread_Start_Wait(std::string_view text)
{
	return Service_Thread_Slot().Start_Wait(text);
}

bool Script_Lines_Run(const std::string &script, const std::string &log)
{
	File_t file(std::fopen(script.c_str(), "rb"));
	if (!file)
		return false;
	// The whole script is read before its first line runs, so a command that changes the file does
	// not affect this run.
	std::string text;
	char buffer[4096];
	std::size_t n;
	while ((n = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0)
		text.append(buffer, n);
	file.reset();

	bool result = true;
	int k = 0;
	std::size_t pos = 0;
	while (pos < text.size()) {
		const std::size_t end = text.find_first_of("\r\n", pos);
		const std::size_t stop = end == std::string::npos ? text.size() : end;
		// A CR LF pair leaves an empty piece between its two characters, which is skipped and not
		// counted in k. A failed line does not stop the later ones, but it makes the result false.
		if (stop > pos) {
			std::string command = text.substr(pos, stop - pos);
			// Both streams into the one file: the first line replaces the
			// log, later lines append to it.
			if (!log.empty())
				command += (k == 0 ? " > " : " >> ") + log + " 2>&1";
			if (!Shell_Status_Ok(Command_Shell(command)))
				result = false;
			++k;
		}
		pos = stop + 1;
	}
	return result;
}

void *Script_Runner_t::Worker_Func(void *arg)
{
	auto *self = static_cast<Script_Runner_t *>(arg);
	// Script and Log are read without a lock: Execute sets them before creating the thread and
	// joins it before another run can change them.
	const bool result = Script_Lines_Run(self->Script, self->Log);
	{
		std::lock_guard<std::mutex> lock(self->Mutex);
		self->Result = result;
		self->Done = true;
	}
	self->Done_Cv.notify_all();
	return nullptr;
}

void Script_Runner_t::Timing_Set(Timing_t timing)
{
	std::lock_guard<std::mutex> run_lock(Run_Mutex);
	Timing = timing;
}

bool Script_Runner_t::Execute(const std::string &script, const std::string &log)
{
	std::lock_guard<std::mutex> run_lock(Run_Mutex);
	{
		std::lock_guard<std::mutex> lock(Mutex);
		Done = false;
		Result = false;
	}
	// A script that cannot be opened counts as success, with nothing run.
	if (!File_t(std::fopen(script.c_str(), "rb")))
		return true;
	Script = script;
	Log = log;
	pthread_t worker;
	if (!Thread_Create(worker, Worker_Func, this))
		return false;

	bool done = false;
	int w = 0;
	do {
		{
			std::unique_lock<std::mutex> lock(Mutex);
			Done_Cv.wait_for(lock, Timing.Tick, [this] { return Done; });
		}
		if (!log.empty())
			std::printf("%s: %s > %s wait=%d\n", "MGW_Script_Exec_Execute",
				    script.c_str(), log.c_str(), w);
		else
			std::printf("%s: %s wait=%d\n", "MGW_Script_Exec_Execute", script.c_str(), w);
		++w;
		std::lock_guard<std::mutex> lock(Mutex);
		// Copied out because the lock ends with the loop body, before the condition is tested.
		// With Ticks_Max at 3 the messages run from wait=0 to wait=2 at most.
		done = Done;
	} while (!done && w < Timing.Ticks_Max);

	// Cancelling a finished worker does nothing; a running one has its
	// current command killed. Joined either way.
	pthread_cancel(worker);
	pthread_join(worker, nullptr);
	// Done is read again after the join, so a worker that finished just after the last tick still
	// gives its own result.
	std::lock_guard<std::mutex> lock(Mutex);
	return Done ? Result : false;
}

bool MGW_Script_Exec_Execute(const char *script, const char *log)
{
	// The callers share this one runner, so their scripts run one after another. A null log
	// becomes an empty name, which leaves the output unredirected.
	static Script_Runner_t *runner = new Script_Runner_t;
	if (!script)
		return true;
	return runner->Execute(script, log ? log : "");
}

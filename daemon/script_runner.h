#pragma once
// Commands that may not return soon run in a thread of their own (the service
// thread), and the board's start and stop scripts run line by line in a
// worker that is given a time limit. Both run their commands through the
// installed command runner (common/command_runner.h).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <pthread.h>

// The one service thread of the process. A new command takes the slot at once:
// a previous thread that has finished is joined, one still running is detached
// and ends on its own, so no thread is ever leaked.
struct Service_Thread_Timing_t {
	std::chrono::milliseconds Pause_After{1000}; // after the command, before finishing
	std::chrono::milliseconds Wait_Limit{10000}; // of Start_Wait
};

class Service_Thread_Slot_t {
public:
	using Timing_t = Service_Thread_Timing_t;

	explicit Service_Thread_Slot_t(Timing_t timing = {}) : Timing(timing) {}
	// Cancels a thread still running and joins it.
	~Service_Thread_Slot_t();
	Service_Thread_Slot_t(const Service_Thread_Slot_t &) = delete;
	Service_Thread_Slot_t &operator=(const Service_Thread_Slot_t &) = delete;

	void Timing_Set(Timing_t timing);

	// Starts the command in the service thread and returns at once; false when
	// no thread could be created.
	bool Start(std::string_view text);
	// Starts the command and waits for it up to the wait limit; true when it
	// ended in time, else the thread is cancelled (its command killed) and false.
	bool Start_Wait(std::string_view text);
	// Cancels the thread in the slot when it has not finished, and empties the slot.
	void Cancel_Unfinished();

	bool Occupied() const;  // a thread handle is held
	bool Started() const;   // the thread in the slot has begun its command
	bool Finished() const;  // the thread in the slot has finished

	struct Job_t;

private:
	bool Create(std::string_view text, pthread_t &handle, std::shared_ptr<Job_t> &job);
	void Retire_Locked();

	mutable std::mutex Mutex;
	Timing_t Timing;
	bool Has_Handle = false;
	pthread_t Handle{};
	std::shared_ptr<Job_t> Job;
};

// The process-wide slot that the service commands use.
Service_Thread_Slot_t &Service_Thread_Slot();

bool Service_Thread_Start(std::string_view text);
bool Service_Thread_Start_Wait(std::string_view text);

// Runs a script file line by line in a worker thread and waits for it at most
// a time limit. One script at a time.
struct Script_Runner_Timing_t {
	std::chrono::milliseconds Tick{1000}; // one wait step, one progress line
	int Ticks_Max = 30;
};

class Script_Runner_t {
public:
	using Timing_t = Script_Runner_Timing_t;

	explicit Script_Runner_t(Timing_t timing = {}) : Timing(timing) {}
	// Takes effect at the next script.
	void Timing_Set(Timing_t timing);

	// True when the script is missing (nothing to run) or every line succeeded
	// within the limit; log empty: the lines' output is not redirected.
	bool Execute(const std::string &script, const std::string &log);

private:
	static void *Worker_Func(void *arg);

	Timing_t Timing;
	std::mutex Run_Mutex; // one script at a time
	std::mutex Mutex;
	std::condition_variable Done_Cv;
	std::string Script;
	std::string Log;
	bool Done = false;
	bool Result = false;
};

// Runs each non-empty line of the script through the shell; with a log, the
// first line's output (both streams) replaces the log and later lines append
// to it. True when every line succeeded; a failed line does not stop the rest.
bool Script_Lines_Run(const std::string &script, const std::string &log);

// The script runner of the process (30 s limit); log may be null.
bool MGW_Script_Exec_Execute(const char *script, const char *log);

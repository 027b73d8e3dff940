#pragma once
// The statistics and watchdog thread (1 s tick: both SoC watchdogs, the reboot countdown,
// the driver statistics every 3 s) and the state refresh from the driver and the
// configuration.

#include <sys/time.h>

class AT91_IRQ_Test_Processor_t;

constexpr int Statistics_Interval = 3; // seconds

// The thread's tick, one call per second of its loop.
class Statistics_Ticker_t {
public:
	explicit Statistics_Ticker_t(AT91_IRQ_Test_Processor_t &program) : Program(program) {}
	// Every channel's link flag off in the driver; the last step is now.
	void Start();
	// Pause 1 s, kick the watchdogs, count the reboot down, and every interval the statistics
	// step. False when the pause ended on the stop request (nothing else done then).
	bool Tick();
	// Reads the driver's counters and, when they came, turns them into rates and publishes
	// them; then, whether they came or not, the switch link mask and the driver state.
	void Statistics_Step();

private:
	AT91_IRQ_Test_Processor_t &Program;
	timeval Last{};
};

void *Statistics_Thread_Func(void *program);

// Rebuilds ZEM_State_Current from the driver and the configuration; the gateway step's result.
int ZEM_State_Refresh(AT91_IRQ_Test_Processor_t &program);

#pragma once
// The agent's monitor: polls the daemon for its configuration, state and E1 channel block, sets
// the time zone and the remote output from the configuration, replays the start-up queue and
// turns changes of the link, alarm and error-count values into events.

#include <cstdint>
#include <vector>

#include "agent/tavik_agent.h"
#include "common/config_record.h"
#include "drivers/kelto/kelto.h"

constexpr int Tavik_E1_Entries = 64;
static_assert(sizeof(KELTO_E1_Channel_t) * Tavik_E1_Entries == 12544);

class Tavik_Monitor_t {
public:
	explicit Tavik_Monitor_t(Tavik_Context_t &context);

	// One pass without its closing pause: false when the configuration could not be read.
	bool Pass();

private:
	void Output_Setup();
	bool Events_Wanted() const;
	void State_Rules();
	void Remote_Rules();

	Tavik_Context_t &Context;
	ZEM_Config_Record_t Config{}, Config_Previous{};
	ZEM_State_Record_t State{}, State_Previous{};
	std::vector<KELTO_E1_Channel_t> E1, E1_Previous;
	bool First = true;
	bool Settings_Done = false;
};

// The thread body: the start-up delay, then a pass and a pause until the agent stops.
void Tavik_Monitor_Thread(Tavik_Context_t &context);

#pragma once
// The console's monitor commands (command ids 205 "monitor" to 244 "monitor titles"): they
// start and stop the live channel table, choose its channels and columns, save and reload the
// choice, and clear the error counters that it shows. The table itself is printed by the
// console display thread, which the commands steer only through the display mode.

#include <atomic>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "console/monitor/monitor_columns.h"
#include "daemon/processor.h"

constexpr int Monitor_Command_ID_First = 205; // monitor
constexpr int Monitor_Command_ID_Last = 244;  // monitor titles

// Where the monitor commands act: the program object's column set and display mode.
struct Monitor_Command_Context_t {
	ZEM_Monitor_Columns *Columns = nullptr;
	std::atomic<int> *Log_Mode = nullptr;
	// The state record that the display prints from; null: the monitor cannot start.
	const ZEM_State_Record_t *State_Record = nullptr;
	// The channel count of -channels: the channels whose errors "monitor errors clear" clears.
	int Channel_Count = 0;
	std::string Config_Path = ZEM_Monitor_Config_Path;
	std::FILE *Out = stdout;
};

// The console program's monitor: the set of the program object and its display mode, the
// state record that the display prints from, the channel count of -channels.
Monitor_Command_Context_t Monitor_Command_Context_Of(AT91_IRQ_Test_Processor_t &program,
						     const ZEM_State_Record_t *state_record);

// The console program's column set at start (for Main_Run's Monitor_Columns_Build): built
// from the saved choice in the path for the channel limit of the switches, kept by the owner
// and lent to the program object.
void Monitor_Columns_Attach(AT91_IRQ_Test_Processor_t &program, std::unique_ptr<ZEM_Monitor_Columns> &owner,
			    const std::string &path = ZEM_Monitor_Config_Path);

// What a monitor command carries, by word (word 1 is "monitor").
struct Monitor_Command_Values_t {
	std::string Word2{};              // start | stop
	std::string Word3{};              // default | min | max
	std::vector<int> Numbers{};       // the channel list (1-based) of word 5
	std::vector<std::string> Names{}; // the column list of word 6
};

// True for the ids 205 to 244.
bool Monitor_Command_Is(int id);

// Carries out one monitor command; 1 for an id of the group, 0 (nothing done) for any other.
int Monitor_Command_Execute(Monitor_Command_Context_t &context, int id, const Monitor_Command_Values_t &values);

// Clears the errors of every channel: code 39, then codes 34 and 56 for each channel index
// below the count. Answers are not looked at.
void Monitor_Errors_Clear_All(int channel_count);
// Codes 40, 34 and 56 for each channel number (1-based) of the list, in list order.
void Monitor_Errors_Clear_Channels(std::span<const int> numbers);

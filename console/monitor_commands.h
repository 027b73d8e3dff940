#pragma once
// The console's monitor commands (command ids 205 "monitor" to 244 "monitor titles"): they
// start and stop the live channel table, choose its channels and columns, save and reload the
// choice, and clear the error counters that it shows. The table itself is printed by the
// console display thread, which the commands steer only through the display mode.

#include <atomic>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "console/monitor/monitor_columns.h"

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
	std::string Config_Path = "/mnt/monitor.cfg";
	std::FILE *Out = stdout;
};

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

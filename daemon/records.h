#pragma once
// The device program's records: allocated once, kept until the process ends,
// shared by its threads (the command server serialises the changes).

#include "common/config_record.h"
#include "drivers/kelto/Drv_Packet_Statistics.h"

// The configuration being loaded, edited through the command socket and saved.
extern ZEM_Config_Record_t ZEM_Config_Current;
// The configuration last applied; the apply step compares against it.
extern ZEM_Config_Record_t ZEM_Config_Applied;
// The state handed out by the command socket.
extern ZEM_State_Record_t ZEM_State_Current;
// Where the state refresh reads the driver's state.
extern ZEM_State_Record_t ZEM_State_Scratch;
// What the statistics thread reads from the driver ...
extern ZEM_Statistic_Struct_t ZEM_Statistic_Work;
// ... and the copy of it that is handed out.
extern ZEM_Statistic_Struct_t ZEM_Statistic_Snapshot;
extern ZEM_Packets_Statistic_Struct_t ZEM_Packets_Statistic;
extern Drv_Packet_Statistics_t Drv_Packet_Statistics_Buffer[ZEM_CHANNELS_MAX];

// Every record to its starting contents before any thread uses them: both
// configurations with the factory defaults for the channel count, state and
// statistics zero, the packet statistics with its 8 blocks.
void ZEM_Records_Prepare(int count);

// Resets the current configuration to the defaults, keeping what a reset
// keeps, and says so.
void ZEM_Config_Load_Defaults(int count);

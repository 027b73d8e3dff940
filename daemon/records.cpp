/*
 * Defines the record buffers that the program's threads share and gives them their starting
 * contents; ZEM_Records_Prepare has to run before a thread uses them.
 */
#include "daemon/records.h"

#include <cstdio>
#include <cstring>

ZEM_Config_Record_t ZEM_Config_Current;
ZEM_Config_Record_t ZEM_Config_Applied;
ZEM_State_Record_t ZEM_State_Current;
ZEM_State_Record_t ZEM_State_Scratch;
ZEM_Statistic_Struct_t ZEM_Statistic_Work;
ZEM_Statistic_Struct_t ZEM_Statistic_Snapshot;
ZEM_Packets_Statistic_Struct_t ZEM_Packets_Statistic;
Drv_Packet_Statistics_t Drv_Packet_Statistics_Buffer[ZEM_CHANNELS_MAX];

void ZEM_Records_Prepare(int count)
{
	ZEM_Config_Set_Defaults(ZEM_Config_Current, count);
	ZEM_Config_Set_Defaults(ZEM_Config_Applied, count);
	ZEM_State_Init(ZEM_State_Current);
	ZEM_State_Init(ZEM_State_Scratch);
	ZEM_Statistic_Init(ZEM_Statistic_Work);
	ZEM_Statistic_Init(ZEM_Statistic_Snapshot);
	ZEM_Packets_Statistic_Init(ZEM_Packets_Statistic);
	std::memset(Drv_Packet_Statistics_Buffer, 0, sizeof(Drv_Packet_Statistics_Buffer));
}

void ZEM_Config_Load_Defaults(int count)
{
	// Only the current record is reset; the applied one keeps its contents, so the apply step can
	// still compare against what was in use.
	ZEM_Config_Set_Defaults_No_Clear(ZEM_Config_Current, count);
	std::printf("ZEM Config - Default Settings Loaded\n");
}

#pragma once
// Fixed-width console printouts of a configuration record, its SNMP and event
// part, and a state record, for channels 1 to the count given (at most 32).

#include <cstdio>
#include <ctime>

#include "common/config_record.h"

void ZEM_Config_Print(const ZEM_Config_Record_t &record, std::FILE *stream, int count);
// Shows the SNMP communities: only root and admin paths may call it, and nothing logs its output.
void ZEM_SNMP_Config_Print(const ZEM_Config_Record_t &record, std::FILE *stream, int count);
// With the local time and the system's uptime ...
void ZEM_State_Print(const ZEM_State_Record_t &record, std::FILE *stream, int count);
// ... or with the ones given.
void ZEM_State_Print(const ZEM_State_Record_t &record, std::FILE *stream, int count, time_t now,
		     long uptime_seconds);

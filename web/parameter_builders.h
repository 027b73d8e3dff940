#pragma once
// The time fields of the configuration and status pages, refreshed before those pages are
// drawn. The clock and the kernel's uptime can be replaced (tests).

#include <cstdint>
#include <functional>

#include "web/page_context.h"

struct Web_Clock_t {
	std::function<int64_t()> Now;    // seconds since the epoch
	std::function<int64_t()> Uptime; // whole seconds since boot
};

Web_Clock_t Web_Clock_Get();
// Returns the clock it replaces; a missing function falls back to the system's.
Web_Clock_t Web_Clock_Set(Web_Clock_t clock);

// Writes the device time (now + Time_Zone hours) into the configuration time text and makes
// slot 8 a field over it, or points the existing one at it.
void Config_Device_Time_Update(ZEM_Parameter_Table_t &table);
// The same for the status page's time (slot 182), plus the uptime text "dd:hh:mm:ss" (183).
void State_Device_Time_Update(ZEM_Parameter_Table_t &table);

/*
 * Writes the device's time and uptime as text into buffers of the parameter table and keeps the
 * page fields that show them. Each update reads a replaceable clock, formats the text, then
 * creates the field or points the existing one at the buffer. The clock is shared by all callers
 * and guarded by a mutex, which is released before the clock functions run.
 */
#include <sys/sysinfo.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "web/parameter_builders.h"
#include "web/parameter_builders_rows.h"

static_assert(sizeof(time_t) == 8, "the device time past 2038 needs a 64-bit time_t (_TIME_BITS=64)");

namespace {

std::mutex Clock_Lock;
Web_Clock_t Clock;

int64_t System_Now()
{
	return static_cast<int64_t>(std::time(nullptr));
}

int64_t System_Uptime()
{
	struct sysinfo info {};
	return sysinfo(&info) == 0 ? static_cast<int64_t>(info.uptime) : 0;
}

// The zone is added here, so the breakdown must not add the process's own zone again.
void Device_Time_Write(char (&text)[ZEM_Web_Text_Size], int64_t now, int zone_hours)
{
	// With now at 0 and a zone of 3 the sum is 10800, which prints as 1970-01-01 03:00:00.
	const std::time_t local = static_cast<std::time_t>(now + int64_t{zone_hours} * 3600);
	std::tm parts{};
	if (!gmtime_r(&local, &parts)) {
		text[0] = 0;
		return;
	}
	std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
		      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Makes the slot a field over the text, or points the slot's field at it again.
template <typename Field>
void Time_Field_Set(ZEM_Parameter_Table_t &table, ZEM_Parameter id, char (&text)[ZEM_Web_Text_Size],
		    const char *name, const char *title, int32_t page)
{
	if (auto *field = dynamic_cast<ZEM_Parameter_STR_t *>(table.Parameter_List[id].get())) {
		field->Value_Set(text, sizeof(text));
		return;
	}
	// The constructor takes the title before the name, the reverse of this helper's parameters.
	table.Slot_Set(id, std::make_unique<Field>(text, title, name, page, ZEM_Web_Text_Size));
}

} // namespace

Web_Clock_t Web_Clock_Get()
{
	std::lock_guard lock(Clock_Lock);
	// A null member selects the system function, separately for time and uptime.
	return {Clock.Now ? Clock.Now : System_Now, Clock.Uptime ? Clock.Uptime : System_Uptime};
}

Web_Clock_t Web_Clock_Set(Web_Clock_t clock)
{
	std::lock_guard lock(Clock_Lock);
	// The caller gets the previous pair back, null members included, and can restore it with a
	// second call.
	std::swap(Clock, clock);
	return clock;
}

void Config_Device_Time_Update(ZEM_Parameter_Table_t &table)
{
	Device_Time_Write(table.Config_Time_Text, Web_Clock_Get().Now(), table.Time_Zone);
	Time_Field_Set<ZEM_Parameter_STR_t>(table, ZEM_Parameter_Config_Device_Time, table.Config_Time_Text,
					    "Config_Device_Time", "Time", ZEM_Page_CONFIG_TIME);
}

void State_Device_Time_Update(ZEM_Parameter_Table_t &table)
{
	const Web_Clock_t clock = Web_Clock_Get();
	Device_Time_Write(table.State_Time_Text, clock.Now(), table.Time_Zone);
	Time_Field_Set<ZEM_Parameter_State_STR_t>(table, ZEM_Parameter_State_Device_Time, table.State_Time_Text,
						  "Time", "Time", ZEM_Page_STATUS_COMMON);
	const int64_t up = clock.Uptime();
	// An uptime of 93784 seconds gives 01:02:03:04, that is days, hours, minutes and seconds.
	std::snprintf(table.State_Uptime_Text, sizeof(table.State_Uptime_Text), "%02d:%02d:%02d:%02d",
		      static_cast<int>(up / 86400), static_cast<int>(up / 3600 % 24), static_cast<int>(up / 60 % 60),
		      static_cast<int>(up % 60));
	Time_Field_Set<ZEM_Parameter_State_STR_t>(table, ZEM_Parameter_State_Device_Uptime, table.State_Uptime_Text,
						  "Uptime", "Uptime", ZEM_Page_STATUS_COMMON);
}

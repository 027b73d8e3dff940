#pragma once
// The apply step: the difference between a new configuration record and the one in force
// becomes a change log, driver requests, interface and host commands, service scripts and
// the VLAN and route rebuild; then the whole record goes to the driver.

#include <cstdint>
#include <string>

#include "common/config_record.h"

class AT91_IRQ_Test_Processor_t;

// "OMC" when both Mode_E0 and Mode_OMC are set, else "AMI" when Mode_AMI is set, else "HDB".
const char *Line_Code_Text(const ZEM_Config_Channel_Struct_t &channel);
// "disabled" for 0, else the names of the set bits 0 to 5 joined by commas.
std::string Loopback_Flags_Str(uint8_t loopback);
// " default" for 0, then " AIS", " LOF", " 10e3", " 10e5" for bits 0 to 3.
std::string E1_Output_Str(uint8_t output);

// Apply: carry the changes out. Log: print the change log (to the processor's Log_Out).
// Report_No_Changes: with Log, say so when nothing changed. The time zone is set whatever
// Apply says; the record is handed to the driver only with Apply. 1; or, with Apply, 0 when a step that can fail for
// reasons outside the record failed (a VLAN new to the record without its interface, an
// address or MAC eth0 does not take): then nothing was changed, old is handed to the driver
// again, and the processor's Apply_Refusal says why. On 1 the caller makes the new record the applied one.
int ZEM_Config_Apply(AT91_IRQ_Test_Processor_t &processor, const ZEM_Config_Record_t &record,
		     const ZEM_Config_Record_t &old, int apply, int log, int report_no_changes);

#pragma once
// Edits that were not applied, carried onto a newer base record: the copies a session keeps
// when something else (a menu, another client) changed the daemon's record meanwhile.

#include "common/config_record.h"
#include "switch/switch_config.h"

// Edit becomes base with every field in which edit differed from running taken from edit;
// fields are compared whole, so that a number or a text is never mixed from two records.
void Config_Edits_Rebase(ZEM_Config_Record_t &edit, const ZEM_Config_Record_t &running,
			 const ZEM_Config_Record_t &base);
void Switch_Edits_Rebase(SW_Config_Struct_t &edit, const SW_Config_Struct_t &running,
			 const SW_Config_Struct_t &base);

class AT91_IRQ_Test_Processor_t;

// Reads the daemon's record; when it came, edit becomes that record with edit's own changes
// (where it differs from running) laid on it, the change log says what another door changed
// since running was read (under "Config: changed elsewhere since read (kept):"), and running
// becomes the daemon's record, so that the caller's log of edit against running shows only its
// own. False, nothing changed or said, when no record came: the caller sends nothing then.
bool Config_Edits_Onto_Daemon(AT91_IRQ_Test_Processor_t &processor, ZEM_Config_Record_t &edit,
			      ZEM_Config_Record_t &running, int channels);

// A menu's send: the daemon's record read now, with edit's changes against base laid on it, goes
// to the daemon, and edit and base become what went; applied, when given, takes what another
// door changed since base, so that the menu's own change log against it shows only its own.
// When no record came, nothing goes or changes and the warning is printed: false.
bool Config_Edits_Send(AT91_IRQ_Test_Processor_t &processor, ZEM_Config_Record_t &edit, ZEM_Config_Record_t &base,
		       int channels, ZEM_Config_Record_t *applied = nullptr);

#pragma once
// The configuration record as an INI-like text file (/mnt/zem.cfg on the
// board): sections [COMMON], [CH1]..[CH32] and [ETH1]..[ETH4] with pairs
// KEY = VALUE. Whatever the writer writes, the reader reads back equal: texts
// that could not be read back are refused where they enter the record
// (ZEM_Config_Quoted_Text_Set and ZEM_Config_Plain_Text_Set, common/text_checks.h).

#include <string>
#include <string_view>

#include "common/config_note.h"
#include "common/config_record.h"
#include "common/text_checks.h"
#include "daemon/config_keywords.h"

// The whole text of a record, in the writer's fixed order.
std::string ZEM_Config_File_Text(const ZEM_Config_Record_t &record);

// Writes the record's text to a temporary file beside path, checks every write
// and the close, and renames it over path: an old file is replaced whole or
// not at all. False when any step failed.
bool ZEM_Config_File_Write(const ZEM_Config_Record_t &record, const std::string &path);

// Parses the file into the record key by key; true when the whole text parsed.
// Keys met before an error stay applied, so callers read into a scratch record.
// error_line (when given) gets the line of a parse error, 0 for a file without text.
bool ZEM_Config_File_Read(ZEM_Config_Record_t &record, const std::string &path, int *error_line = nullptr);
// The same on a text in memory; path only names it in messages.
bool ZEM_Config_Text_Read(ZEM_Config_Record_t &record, std::string_view text, const std::string &path,
			  int *error_line = nullptr);

// Applies one value of a key in a section by the file's value rules; true
// when the value was taken, false (field unchanged) when refused.
bool ZEM_Config_Value_Set(ZEM_Config_Record_t &record, ZEM_CONFIG_KEYWORD section,
			  ZEM_CONFIG_KEYWORD key, const char *value);

// Reads the file at path into a record made with the factory defaults for
// channels, switches off the channels beyond the count, and only when the read
// succeeded copies it over current in one step. Prints "ZEM Config Load - Ok"
// or "- Failed". A file there that the reader refused is kept beside it and noted, with the
// line it could not take (common/config_note.h); a load that succeeds removes the note.
bool ZEM_Config_Load(ZEM_Config_Record_t &current, const std::string &path, int channels);
// Writes current to path, a whole new file (a kept file stays), and removes the note; prints
// nothing.
bool ZEM_Config_Save(const ZEM_Config_Record_t &current, const std::string &path);

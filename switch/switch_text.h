#pragma once
// The text form sw.cfg of the switch configuration record: writer, tokenizer, checker, loader
// and the menus' change tests.

#include <cstdint>
#include <string>
#include <vector>

#include "switch/switch_config.h"

// One "name = value" item with the section it stands in; lines and columns count from 1.
struct Config_Text_Line_t {
	std::string Section;
	int32_t Section_Keyword = -1;
	int32_t Section_Index = -1;
	int32_t Section_Line = -1;
	int32_t Section_Column = -1;
	std::string Name;
	int32_t Name_Keyword = -1;
	int32_t Name_Index = -1;
	int32_t Name_Line = -1;
	int32_t Name_Column = -1;
	std::string Value;      // as written, quotes included
	int32_t Value_Keyword = -1;
	int32_t Value_Line = -1;
	int32_t Value_Column = -1;
	uint8_t Value_Is_Number = 0;
	uint8_t Value_Is_Quoted = 0;
	std::string Value_Text; // between the quotes of a quoted value
};

// Writes the record through a temporary file renamed over path: 1 when every write and the
// close succeeded, else 0 with the old file left as it was. A record that would not load back
// (a list text with a double quote, a line end or 100 characters; an enumeration out of
// range) is refused with 0.
int Switch_Config_Text_Save(const SW_Config_Struct_t &record, const char *path);

// Appends the items of the text; false at the first character the grammar does not allow.
bool Config_Text_Tokenize(const char *text, std::vector<Config_Text_Line_t> &items);
// Stores each item into the record (not cleared first), printing a line per rejected item.
bool Switch_Config_Text_Check(SW_Config_Struct_t &record, std::vector<Config_Text_Line_t> &items);

// Clears the record and reads the file into it; false (record left cleared or part filled)
// when the file is missing, empty or rejected.
bool Switch_Config_Text_Parse(const char *path, SW_Config_Struct_t &record);
// As Parse, but a failure leaves the factory defaults in the record.
bool Switch_Config_Text_Load(const char *path, SW_Config_Struct_t &record);
bool Switch_Config_Text_Load(Switch_Control_t &control, const char *path, SW_Config_Struct_t &record);

// The exchange file's load: parsed into the scratch record, copied over the running record only
// when the file was good; a bad file leaves the running record as it was.
bool Switch_Config_Exchange_Load(Switch_Control_t &control, const char *path);

// Loads path into the running record (defaults when unusable) and applies all of it.
bool Switch_Config_Load_And_Configure(Switch_Control_t &control, const char *path);

// Whether the two records give the same sw.cfg text: what a save and a load keep (unused VTU
// entries, padding and the bytes behind a list text's end do not count).
bool Switch_Config_Text_Equal(const SW_Config_Struct_t &a, const SW_Config_Struct_t &b);

// Menu tests, comparing as Switch_Config_Text_Equal does; each only ever sets its flags to 1.
void Switch_Config_Changed_Check(const SW_Config_Struct_t &running, const SW_Config_Struct_t &applied,
				 const char *path, SW_Config_Struct_t &scratch, bool &changed,
				 bool &not_saved);
void Switch_Config_Saved_Check(const SW_Config_Struct_t &running, const SW_Config_Struct_t &applied,
			       const char *path, SW_Config_Struct_t &scratch, bool &changed,
			       bool &not_saved);

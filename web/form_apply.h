#pragma once
// A decoded form applied to the web program's working copies, and the working copies handed to
// the daemon.

#include <cstddef>
#include <string>

#include "web/form_parse.h"

class ZEM_Web_Page_Context_t;
struct ZEM_Web_Config_Edit_t;
struct ZEM_Config_Record_t;
class Switch_Control_t;

constexpr int ZEM_Form_Time_Size = 20;

// Applies every configuration item to the record, in body order; values that are out of range
// or not valid for their member are skipped, as are channels beyond the context's count.
// Always true.
bool Form_Config_Apply(ZEM_Web_Page_Context_t &context, const ZEM_Form_t &items,
		       ZEM_Config_Record_t &config);

// False when the item names a configuration member and did not take: its value is refused (or
// its channel is not served), or the record holds another value. True for every other item.
bool Form_Config_Item_Taken(ZEM_Web_Page_Context_t &context, const ZEM_Form_Item_t &item,
			    const ZEM_Config_Record_t &config);

// Why the item's value is refused, as the console says it: "Value out of range (m..n)" for a
// number outside its member's range, "Not Valid" for any other refused value (or a channel not
// served); empty when a record can take it, and for items that name no configuration member.
std::string Form_Config_Item_Refusal(ZEM_Web_Page_Context_t &context, const ZEM_Form_Item_t &item);

// Copies the value of the last Config_Device_Time item into the text when it reads
// "YYYY-MM-DD HH:MM:SS"; false, text unchanged, when there is no such item or it does not.
bool Form_Time_Get(ZEM_Web_Page_Context_t &context, const ZEM_Form_t &items,
		   char (&text)[ZEM_Form_Time_Size]);

// Applies the switch items to the running switch configuration, then rebuilds the ports' VLAN
// membership. Always true.
bool Form_Switch_Apply(ZEM_Web_Page_Context_t &context, const ZEM_Form_t &items,
		       Switch_Control_t &control);

// Hands the waiting edits over: the daemon's record read now (code 6) with the configuration
// edits laid on it goes back (code 15, then 8 when taken); then its running switch record read
// now (code 60) with the switch edits laid on it is written to the switch text file and loaded
// (code 58). A part whose read failed sends nothing; a part that went through drops its edits.
// True only when every step succeeded.
bool Changes_Apply(ZEM_Web_Page_Context_t &context);

// What the saves waiting with auto-apply off may hold, configuration and switch forms together:
// each costs the bytes of its names and values. A save past either is refused, with the reason
// in the context's Apply_Refusal, until an apply or a full refresh empties them.
constexpr std::size_t ZEM_Web_Edits_Max = 100;
constexpr std::size_t ZEM_Web_Edits_Bytes_Max = 1000000;
constexpr const char *ZEM_Web_Edits_Full = "too many changes wait: Apply Changes first";

// A saved form becomes an edit laid on the daemon's record read now: handed over at once with
// auto-apply on (with the other waiting edits), kept waiting with it off. False, and the edit
// dropped, when the record could not be read, (auto-apply on) the daemon did not take it, or
// (auto-apply off) the waiting edits have no room for it.
bool Config_Edit_Save(ZEM_Web_Page_Context_t &context, ZEM_Web_Config_Edit_t edit);
// The same for a switch form: with auto-apply on only the switch part goes.
bool Switch_Edit_Save(ZEM_Web_Page_Context_t &context, const ZEM_Form_t &form);

// The waiting edits are given up: the copies are the daemon's again.
void Changes_Drop(ZEM_Web_Page_Context_t &context);

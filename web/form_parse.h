// The POST form of a web request: its name/value pairs and what each name sets.

#pragma once

#include <string>
#include <vector>

#include "web/web_enums.h"

struct ZEM_Form_Item_t {
	std::string Name;   // as sent, not decoded
	std::string Value;  // decoded
	int Parameter = 0;  // not decoded yet
	int Channel = -1;   // 0-based
	int Port = -1;      // logical switch port
	int VID = -1;
};

using ZEM_Form_t = std::vector<ZEM_Form_Item_t>;

// Appends one item per pair of the URL-encoded body. False, with nothing appended, for a
// missing or empty body. Parsing stops at the first NUL or after `length` bytes.
bool Form_Parse(const char *body, int length, ZEM_Form_t &items);

// Fills Parameter, Channel, Port and VID of every item from its name; always true.
bool Form_Names_Decode(ZEM_Form_t &items);

// The first item with exactly this name, or null.
const ZEM_Form_Item_t *Form_Item_Find(const ZEM_Form_t &items, std::string_view name);

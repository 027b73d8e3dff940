#pragma once
// The channel table of the console's status views: a header line and one line per channel, each
// column a fixed-width cell (headers padded on the right, values on the left).

#include <cstdint>
#include <string>
#include <vector>

#include "common/config_record.h"

struct Channel_Table_Column_t {
	const char *Word;   // the column's word in a column list
	const char *Header;
	int Width;
	std::string (*Value)(const ZEM_State_Channel_Struct_t &channel, uint32_t intervals);
};

// Every column in the order of the whole table.
const std::vector<Channel_Table_Column_t> &Channel_Table_Columns();
// The column of a word; nullptr for a word that names none.
const Channel_Table_Column_t *Channel_Table_Column_Find(const std::string &word);

// "Ch M/S Enable:" and the columns' header cells.
std::string Channel_Table_Header(const std::vector<const Channel_Table_Column_t *> &columns);
// The channel number as typed, master or slave, enable, then the columns' value cells.
std::string Channel_Table_Line(int number, const ZEM_State_Channel_Struct_t &channel, uint32_t intervals,
			       const std::vector<const Channel_Table_Column_t *> &columns);
// "local,remote", "local", "remote" or "disabled" from the loopback bits 0x10 and 0x20.
const char *Channel_Loopback_Text(uint8_t loopback);

// The status views' channel table.

#include "console/channel_table.h"

#include <cstdio>

#include "common/text_checks.h"

namespace {

std::string Decimal(long value)
{
	return std::to_string(value);
}

std::string Mode_Text(const ZEM_State_Channel_Struct_t &c)
{
	const char *framing = c.Mode_E0 == 0 ? "E1" : "E0";
	// OMC shows only for an E0 channel; an E1 channel with Mode_OMC set still reads AMI or HDB.
	const char *code = (c.Mode_E0 && c.Mode_OMC) ? "OMC" : c.Mode_AMI ? "AMI" : "HDB";
	char text[16];
	// Two and three characters with the comma make six, the width of the mode column: "E1,HDB".
	std::snprintf(text, sizeof(text), "%2s,%3s", framing, code);
	return text;
}

std::string Intervals_Text(uint32_t intervals)
{
	char text[16];
	// The two spaces bring the eight hex digits to the column's width of 10: 0x1F gives "
	// 0000001F".
	std::snprintf(text, sizeof(text), "  %08X", intervals);
	return text;
}

// The order here is the order of the whole table. The lambdas capture nothing, which lets them
// convert to the plain function pointer in Value. A width must hold both the header and the
// longest value, or the lines shift against the header.
const std::vector<Channel_Table_Column_t> Columns = {
	{"local_port", "Local Port:", 11, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return Decimal(c.Local_Port); }},
	{"link", "Link:", 5, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return std::string(c.Link_Status ? "yes" : "no"); }},
	{"remote_ip", "Remote IP:", 15, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return IP_Str_From_Value(c.Remote_IP); }},
	{"remote_port", "Remote Port:", 12, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return Decimal(c.Remote_Port); }},
	{"mode", "Mode:", 6, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return Mode_Text(c); }},
	{"omc_code_in", "OMC Code IN:", 12, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return Decimal(c.OMC_Code_IN); }},
	{"omc_code_out", "OMC Code OUT:", 13, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return Decimal(c.OMC_Code_OUT); }},
	{"reset_mode", "Reset Mode:", 11, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return Decimal(c.Reset_Mode); }},
	{"buffer_size", "E1 Buf Size:", 12, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return Decimal(c.E1_Buf_Size); }},
	{"intervals", "Intervals:", 10, [](const ZEM_State_Channel_Struct_t &, uint32_t i) { return Intervals_Text(i); }},
	{"loopback", "Loopback:", 14, [](const ZEM_State_Channel_Struct_t &c, uint32_t) { return std::string(Channel_Loopback_Text(c.Loopback)); }},
};

// Pads to the width but does not cut to it: a longer text pushes the following cells to the right.
// The buffer ends a cell at 63 characters.
std::string Cell(const char *text, int width, bool left)
{
	char cell[64];
	std::snprintf(cell, sizeof(cell), left ? "%-*s" : "%*s", width, text);
	return cell;
}

} // namespace

const std::vector<Channel_Table_Column_t> &Channel_Table_Columns()
{
	return Columns;
}

const Channel_Table_Column_t *Channel_Table_Column_Find(const std::string &word)
{
	// The match is exact, case included. The pointer returned leads into Columns, so the caller
	// must not free it.
	for (const Channel_Table_Column_t &column : Columns)
		if (word == column.Word)
			return &column;
	return nullptr;
}

const char *Channel_Loopback_Text(uint8_t loopback)
{
	// Other bits are ignored: 0x31 has both bits set and gives "local,remote", 0x01 gives
	// "disabled".
	const bool local = loopback & 0x10, remote = loopback & 0x20;
	return local && remote ? "local,remote" : local ? "local" : remote ? "remote" : "disabled";
}

std::string Channel_Table_Header(const std::vector<const Channel_Table_Column_t *> &columns)
{
	// The widths 2, 3 and 8 are repeated in Channel_Table_Line; change them in both places.
	std::string line = Cell("Ch", 2, true) + " " + Cell("M/S", 3, true) + " " + Cell("Enable:", 8, true);
	for (const Channel_Table_Column_t *column : columns)
		line += " " + Cell(column->Header, column->Width, true);
	return line;
}

std::string Channel_Table_Line(int number, const ZEM_State_Channel_Struct_t &channel, uint32_t intervals,
			       const std::vector<const Channel_Table_Column_t *> &columns)
{
	std::string line = Cell(std::to_string(number).c_str(), 2, false) + " " +
			   Cell(channel.Master ? "M" : "S", 3, false) + " " +
			   Cell(channel.Enable ? "enabled" : "disabled", 8, false);
	// Pass the same column list as for the header. Every column function receives intervals,
	// though only the intervals column prints it.
	for (const Channel_Table_Column_t *column : columns)
		line += " " + Cell(column->Value(channel, intervals).c_str(), column->Width, false);
	return line;
}

#include "console/channel_table.h"

#include <algorithm>
#include <cstdio>

#include "common/fixed_text.h"
#include "common/text_checks.h"

namespace {

// Cells are padded to their width and never cut, like "%-*s" and "%*s".
std::string Left(std::string_view text, std::size_t width)
{
	std::string cell(text);
	if (cell.size() < width)
		cell.append(width - cell.size(), ' ');
	return cell;
}

std::string Right(std::string_view text, std::size_t width)
{
	std::string cell;
	if (text.size() < width)
		cell.assign(width - text.size(), ' ');
	cell.append(text);
	return cell;
}

struct Channel_Column_Entry_t {
	Channel_Column_t Column;
	const char *Word;
	const char *Header;
	std::size_t Width;
};

const Channel_Column_Entry_t Channel_Column_Table[] = {
	{Channel_Column_t::Local_Port, "local_port", "Local Port:", 11},
	{Channel_Column_t::Link, "link", "Link:", 5},
	{Channel_Column_t::Remote_IP, "remote_ip", "Remote IP:", 15},
	{Channel_Column_t::Remote_Port, "remote_port", "Remote Port:", 12},
	{Channel_Column_t::Mode, "mode", "Mode:", 6},
	{Channel_Column_t::OMC_Code_IN, "omc_code_in", "OMC Code IN:", 12},
	{Channel_Column_t::OMC_Code_OUT, "omc_code_out", "OMC Code OUT:", 13},
	{Channel_Column_t::Reset_Mode, "reset_mode", "Reset Mode:", 11},
	{Channel_Column_t::Buffer_Size, "buffer_size", "E1 Buf Size:", 12},
	{Channel_Column_t::Intervals, "intervals", "Intervals:", 10},
	{Channel_Column_t::Loopback, "loopback", "Loopback:", 14},
};

const Channel_Column_Entry_t &Channel_Column_Entry(Channel_Column_t column)
{
	return Channel_Column_Table[static_cast<std::size_t>(column)];
}

std::string Channel_Cell(const Channel_Table_Row_t &row, Channel_Column_t column)
{
	const std::size_t width = Channel_Column_Entry(column).Width;
	char hex[16];
	switch (column) {
	case Channel_Column_t::Local_Port:
		return Right(std::to_string(row.Local_Port), width);
	case Channel_Column_t::Link:
		return Right(row.Link ? "yes" : "no", width);
	case Channel_Column_t::Remote_IP:
		return Right(IP_Str_From_Value(row.Remote_IP), width);
	case Channel_Column_t::Remote_Port:
		return Right(std::to_string(row.Remote_Port), width);
	case Channel_Column_t::Mode:
		return Right(Channel_Framing_Text(row.Mode_E0), 2) + "," +
		       Right(Channel_Line_Code_Text(row.Mode_E0, row.Mode_AMI, row.Mode_OMC), 3);
	case Channel_Column_t::OMC_Code_IN:
		return Right(std::to_string(row.OMC_Code_IN), width);
	case Channel_Column_t::OMC_Code_OUT:
		return Right(std::to_string(row.OMC_Code_OUT), width);
	case Channel_Column_t::Reset_Mode:
		return Right(std::to_string(row.Reset_Mode), width);
	case Channel_Column_t::Buffer_Size:
		return Right(std::to_string(row.E1_Buf_Size), width);
	case Channel_Column_t::Intervals:
		std::snprintf(hex, sizeof hex, "  %08X", static_cast<unsigned>(row.Intervals));
		return hex;
	case Channel_Column_t::Loopback:
		return Right(Channel_Loopback_Text(row.Loopback), width);
	}
	return {};
}

struct VLAN_Column_Entry_t {
	VLAN_Column_t Column;
	const char *Word;
	const char *Header;
	std::size_t Width;
};

const VLAN_Column_Entry_t VLAN_Column_Table[] = {
	{VLAN_Column_t::VID, "vid", "vid:", 4},
	{VLAN_Column_t::IP, "ip", "ip:", 15},
	{VLAN_Column_t::Mask, "mask", "mask:", 15},
	{VLAN_Column_t::Gateway, "gateway", "gateway:", 15},
	{VLAN_Column_t::MAC, "mac", "mac:", 17},
};

constexpr std::size_t VLAN_Name_Width = 7;
constexpr std::size_t VLAN_Mark_Width = 3;

std::string VLAN_Mark(bool on)
{
	return Left(on ? "en" : "dis", VLAN_Mark_Width);
}

} // namespace

std::optional<Channel_Column_t> Channel_Column_From_Word(std::string_view word)
{
	for (const auto &entry : Channel_Column_Table)
		if (word == entry.Word)
			return entry.Column;
	return std::nullopt;
}

const std::vector<Channel_Column_t> &Channel_Columns_All()
{
	static const std::vector<Channel_Column_t> all = [] {
		std::vector<Channel_Column_t> columns;
		for (const auto &entry : Channel_Column_Table)
			columns.push_back(entry.Column);
		return columns;
	}();
	return all;
}

namespace {

// The configuration and the state channel name their shown fields alike.
template <typename Channel>
Channel_Table_Row_t Row_Of(const Channel &channel, int index, uint32_t intervals)
{
	Channel_Table_Row_t row;
	row.Number = index + 1;
	row.Description = std::string(Fixed_Text_View(channel.Channel_Description));
	row.Master = channel.Master;
	row.Enable = channel.Enable;
	row.Local_Port = channel.Local_Port;
	row.Remote_IP = channel.Remote_IP;
	row.Remote_Port = channel.Remote_Port;
	row.Mode_E0 = channel.Mode_E0;
	row.Mode_AMI = channel.Mode_AMI;
	row.Mode_OMC = channel.Mode_OMC;
	row.OMC_Code_IN = channel.OMC_Code_IN;
	row.OMC_Code_OUT = channel.OMC_Code_OUT;
	row.Reset_Mode = channel.Reset_Mode;
	row.E1_Buf_Size = channel.E1_Buf_Size;
	row.Intervals = intervals;
	row.Loopback = channel.Loopback;
	return row;
}

} // namespace

Channel_Table_Row_t Channel_Table_Row_From_Config(const ZEM_Config_Record_t &record, int index)
{
	return Row_Of(record.Config.Channels[index], index, record.Ex.Intervals[index]);
}

Channel_Table_Row_t Channel_Table_Row_From_State(const ZEM_State_Record_t &record, int index)
{
	Channel_Table_Row_t row = Row_Of(record.State.Channels[index], index, record.Ex.Intervals[index]);
	row.Link = record.State.Channels[index].Link_Status;
	return row;
}

const char *Channel_Framing_Text(uint8_t mode_e0)
{
	return mode_e0 ? "E0" : "E1";
}

const char *Channel_Line_Code_Text(uint8_t mode_e0, uint8_t mode_ami, uint8_t mode_omc)
{
	if (mode_e0 && mode_omc)
		return "OMC";
	return mode_ami ? "AMI" : "HDB";
}

const char *Channel_Loopback_Text(uint8_t loopback)
{
	const bool local = loopback & ZEM_LOOPBACK_LOCAL, remote = loopback & ZEM_LOOPBACK_REMOTE;
	if (local && remote)
		return "local,remote";
	if (local)
		return "local";
	if (remote)
		return "remote";
	return "disabled";
}

std::size_t Channel_Description_Width(const std::vector<Channel_Table_Row_t> &rows)
{
	std::size_t longest = 0;
	for (const auto &row : rows)
		longest = std::max(longest, row.Description.size());
	return longest ? std::max<std::size_t>(longest, 10) : 0;
}

std::string Channel_Table_Header(const std::vector<Channel_Column_t> &columns, std::size_t description_width)
{
	std::string line = Left("Ch", 2);
	if (description_width)
		line += " " + Left("Description", description_width);
	line += " " + Left("M/S", 3) + " " + Left("Enable:", 8);
	for (Channel_Column_t column : columns) {
		const auto &entry = Channel_Column_Entry(column);
		line += " " + Left(entry.Header, entry.Width);
	}
	return line + "\n";
}

std::string Channel_Table_Line(const Channel_Table_Row_t &row, const std::vector<Channel_Column_t> &columns,
			       std::size_t description_width)
{
	std::string line = Right(std::to_string(row.Number), 2);
	if (description_width)
		line += " " + Left(row.Description, description_width);
	line += " " + Right(row.Master ? "M" : "S", 3) + " " + Right(row.Enable ? "enabled" : "disabled", 8);
	for (Channel_Column_t column : columns)
		line += " " + Channel_Cell(row, column);
	return line + "\n";
}

std::string Channel_Table_Text(const std::vector<Channel_Table_Row_t> &rows,
			       const std::vector<Channel_Column_t> &columns, std::size_t description_width)
{
	std::string text = Channel_Table_Header(columns, description_width);
	for (const auto &row : rows)
		text += Channel_Table_Line(row, columns, description_width);
	return text;
}

std::optional<VLAN_Column_t> VLAN_Column_From_Word(std::string_view word)
{
	for (const auto &entry : VLAN_Column_Table)
		if (word == entry.Word)
			return entry.Column;
	return std::nullopt;
}

const std::vector<VLAN_Column_t> &VLAN_Columns_All()
{
	static const std::vector<VLAN_Column_t> all = {VLAN_Column_t::VID, VLAN_Column_t::IP, VLAN_Column_t::Mask,
						       VLAN_Column_t::Gateway, VLAN_Column_t::MAC};
	return all;
}

std::string VLAN_Table_Header(const std::vector<VLAN_Column_t> &columns)
{
	std::string line = Left("vlan:", VLAN_Name_Width);
	for (VLAN_Column_t column : columns) {
		const auto &entry = VLAN_Column_Table[static_cast<std::size_t>(column)];
		line += " " + Left(entry.Header, entry.Width) + " " + Left("en:", VLAN_Mark_Width);
	}
	return line + "\n";
}

std::string VLAN_Table_Line(const VLAN_Table_Row_t &row, const std::vector<VLAN_Column_t> &columns)
{
	std::string line = Left(row.Name, VLAN_Name_Width);
	for (VLAN_Column_t column : columns) {
		switch (column) {
		case VLAN_Column_t::VID:
			line += " " + Right(std::to_string(row.VID), 4) + " " + VLAN_Mark(row.VID_On);
			break;
		case VLAN_Column_t::IP:
			line += " " + Left(IP_Str_From_Value(row.IP), 15) + " " + VLAN_Mark(row.IP_On);
			break;
		case VLAN_Column_t::Mask:
			line += " " + Left(IP_Str_From_Value(row.Mask), 15) + " " + VLAN_Mark(row.Mask_On);
			break;
		case VLAN_Column_t::Gateway:
			line += " " + Left(IP_Str_From_Value(row.Gateway), 15) + " " + VLAN_Mark(row.Gateway_On);
			break;
		case VLAN_Column_t::MAC:
			line += " " + Left(MAC_Str_From_Bytes(row.MAC), 17) + " " + VLAN_Mark(row.MAC_On);
			break;
		}
	}
	return line + "\n";
}

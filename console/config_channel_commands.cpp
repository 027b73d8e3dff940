// The channel commands of the configuration group: per-channel setters over a channel list and
// the channel tables.

#include "console/channel_table.h"
#include "console/config_commands.h"

#include "common/text_checks.h"

namespace {

// config set channel <list> ...: the list is word 3, the setting's words follow.
constexpr std::size_t List_Word = 3;
// The get commands have their column list here, where a set command has the setting's name.
constexpr std::size_t Setting_Word = 4;
// In config set channel 3 output ais the list is word 3, output is word 4 and ais is word 5.
constexpr std::size_t Value_Word = 5;

// Calls change with the channel record, its zero-based index and its place in the list.
// Channel_Indexes has already dropped numbers outside 1 to ZEM_CHANNELS_MAX, so the array access
// needs no check here. A list that leaves no index changes nothing and prints nothing.
template <typename F>
void For_Each_Channel(Config_Command_Context_t &c, F &&change)
{
	// Counts accepted list entries, not channel numbers. A dropped number uses up no place, while
	// a repeated channel takes one for each time it is listed.
	int place = 0;
	for (int index : c.Channel_Indexes(List_Word))
		change(c.Edit.Config.Channels[index], index, place++);
}

void Set_Enable(Config_Command_Context_t &c)
{
	// Read once before the loop, so all listed channels get the same value. Any last word other
	// than enable gives 0.
	const uint8_t on = Config_Enable_Word(c.Last());
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.Enable = on; });
}

// Consecutive channels of the list get consecutive port pairs.
void Set_Local_Port(Config_Command_Context_t &c)
{
	const int port = Config_Decimal(c.Word(Value_Word));
	// With port 5000 and the list 3,7 channel 3 gets 5000 and channel 7 gets 5002: the step
	// follows the place in the list, not the distance between the channels.
	For_Each_Channel(c, [&](auto &ch, int, int place) { ch.Local_Port = port + 2 * place; });
}

void Set_Remote_Port(Config_Command_Context_t &c)
{
	const int port = Config_Decimal(c.Word(Value_Word));
	// Same step of two per list place as in Set_Local_Port, so the same list gives local and
	// remote ports that advance together.
	For_Each_Channel(c, [&](auto &ch, int, int place) { ch.Remote_Port = port + 2 * place; });
}

void Set_Remote_IP(Config_Command_Context_t &c)
{
	// The text is parsed into a local first. A refused address returns before a channel is
	// touched, so the listed channels either all take the new address or all keep their old one.
	int32_t address = 0;
	if (!Config_Address_Set(address, c.Word(Value_Word)))
		return;
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.Remote_IP = address; });
}

// Shared by the three mode identifiers. Each group of words writes just its own fields, so
// choosing a line code leaves the E0/E1 choice and the master flag as they were. An unknown word
// changes nothing.
void Set_Mode(Config_Command_Context_t &c)
{
	const std::string &word = c.Word(Value_Word);
	For_Each_Channel(c, [&](auto &ch, int, int) {
		if (word == "e0") {
			ch.Mode_E0 = 1;
		} else if (word == "e1") {
			ch.Mode_E0 = 0;
		} else if (word == "hdb" || word == "ami" || word == "omc") {
			// The line code is held as two flags that are written together: ami gives 1 and 0, omc
			// gives 0 and 1, and hdb clears both. Writing one alone could leave both set.
			ch.Mode_AMI = word == "ami";
			ch.Mode_OMC = word == "omc";
		} else if (word == "master" || word == "slave") {
			ch.Master = word == "master";
		}
	});
}

void Set_OMC_Code_IN(Config_Command_Context_t &c)
{
	const int value = Config_Decimal(c.Word(Value_Word));
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.OMC_Code_IN = static_cast<uint8_t>(value); });
}

void Set_OMC_Code_OUT(Config_Command_Context_t &c)
{
	const int value = Config_Decimal(c.Word(Value_Word));
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.OMC_Code_OUT = static_cast<uint8_t>(value); });
}

void Set_Reset_Mode(Config_Command_Context_t &c)
{
	const int value = Config_Decimal(c.Word(Value_Word));
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.Reset_Mode = value; });
}

void Set_Buffer_Size(Config_Command_Context_t &c)
{
	const int value = Config_Decimal(c.Word(Value_Word));
	// Both limits are accepted. Anything else, including a word without digits, which reads as 0,
	// leaves the old size without a message.
	if (value < 2000 || value > 200000)
		return;
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.E1_Buf_Size = value; });
}

void Set_Loopback_Bits(Config_Command_Context_t &c)
{
	// The listed words are gathered into one mask first, so local and remote can be switched by a
	// single command. Other words add no bit.
	uint8_t bits = 0;
	for (const std::string &word : c.List(Value_Word))
		bits |= word == "local" ? ZEM_LOOPBACK_LOCAL : word == "remote" ? ZEM_LOOPBACK_REMOTE : 0;
	const bool on = Config_Enable_Word(c.Last());
	For_Each_Channel(c, [&](auto &ch, int, int) {
		// Enabling adds the gathered bits and disabling removes them; bits that were not named
		// keep their state.
		ch.Loopback = on ? (ch.Loopback | bits) : (ch.Loopback & ~bits);
	});
}

void Set_Loopback(Config_Command_Context_t &c)
{
	const uint8_t on = Config_Enable_Word(c.Last());
	// Replaces the whole field with 1 or 0, so bits set earlier through Set_Loopback_Bits are not
	// kept.
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.Loopback = on; });
}

void Set_Intervals(Config_Command_Context_t &c)
{
	// One bit per interval number: the list 1,3 gives binary 1010, which is 0x0A.
	uint32_t mask = 0;
	for (const std::string &value : c.List(Value_Word)) {
		const int slot = Config_Decimal(value);
		// A shift by a negative count or by 32 and more is undefined, so such numbers are skipped.
		// The rest of the list still counts.
		if (slot >= 0 && slot < 32)
			mask |= 1u << slot;
	}
	const bool on = Config_Enable_Word(c.Last());
	For_Each_Channel(c, [&](auto &, int index, int) {
		// The interval masks live in the extended part of the record, in an array parallel to the
		// channels, so this setter uses the index and ignores the channel record.
		uint32_t &intervals = c.Edit.Ex.Intervals[index];
		// The required bits are added after the change, so disabling them has no effect, and they
		// are set even when the list named no valid interval.
		intervals = (on ? intervals | mask : intervals & ~mask) | ZEM_CONFIG_INTERVALS_REQUIRED;
	});
}

// output <word> [<enable|disable>]: the word's bit; without a second word the bit is set.
void Set_Output(Config_Command_Context_t &c)
{
	const std::string &word = c.Word(Value_Word);
	// Clears all output bits at once, and must come before the bit lookup, where default would
	// match no bit.
	if (word == "default") {
		For_Each_Channel(c, [&](auto &ch, int, int) { ch.Output = 0; });
		return;
	}
	// Each word owns one bit, so outputs combine: ais and 10e3 together are 0x05, and disabling
	// ais then leaves 0x04. An unknown word gives 0 and changes nothing.
	const uint8_t bit = word == "ais" ? 0x01 : word == "lof" ? 0x02 : word == "10e3" ? 0x04 : word == "10e5" ? 0x08 : 0;
	// Without the size test the short form would fail: in output ais the last word is ais itself,
	// which Config_Enable_Word reads as 0. Six words or fewer therefore mean on.
	const bool on = c.Command.Items.size() <= Value_Word + 1 || Config_Enable_Word(c.Last());
	For_Each_Channel(c, [&](auto &ch, int, int) { ch.Output = on ? (ch.Output | bit) : (ch.Output & ~bit); });
}

void Set_Description(Config_Command_Context_t &c)
{
	const std::string &text = c.Word(Value_Word);
	// Checked once before the loop, so a bad text is reported a single time, however many channels
	// are listed, and no channel is changed.
	if (!ZEM_Config_Quoted_Text_Check(text)) {
		std::fprintf(c.Out, "\n\nDescription: \"%s\" - bad value\n", text.c_str());
		return;
	}
	For_Each_Channel(c, [&](auto &ch, int, int) { ZEM_Config_Quoted_Text_Set(ch.Channel_Description, text); });
}

void Set_Description_Empty(Config_Command_Context_t &c)
{
	For_Each_Channel(c, [&](auto &ch, int, int) { ZEM_Config_Quoted_Text_Set(ch.Channel_Description, ""); });
}

// Builds one table row per list entry from the edit copy, in list order; a channel listed twice
// appears twice.
std::vector<Channel_Table_Row_t> Rows(Config_Command_Context_t &c)
{
	std::vector<Channel_Table_Row_t> rows;
	for (int index : c.Channel_Indexes(List_Word))
		rows.push_back(Channel_Table_Row_From_Config(c.Edit, index));
	return rows;
}

void Get_Channels(Config_Command_Context_t &c)
{
	// The configuration has no link: the full table leaves that column out.
	std::vector<Channel_Column_t> columns;
	for (Channel_Column_t column : Channel_Columns_All())
		if (column != Channel_Column_t::Link)
			columns.push_back(column);
	// The rows are built first because the width of the description column is worked out from
	// them.
	const auto rows = Rows(c);
	const std::string text = "\n" + Channel_Table_Text(rows, columns, Channel_Description_Width(rows));
	// The text holds typed descriptions, so it goes through fputs, where a percent sign has no
	// special meaning.
	std::fputs(text.c_str(), c.Out);
}

// Shows the typed columns in typed order. Unknown words are skipped, and so is the link column, as
// in Get_Channels.
void Get_Channel_Columns(Config_Command_Context_t &c)
{
	std::vector<Channel_Column_t> columns;
	for (const std::string &word : c.List(Setting_Word)) {
		const auto column = Channel_Column_From_Word(word);
		if (column && *column != Channel_Column_t::Link)
			columns.push_back(*column);
	}
	const std::string text = "\n" + Channel_Table_Text(Rows(c), columns, 0);
	std::fputs(text.c_str(), c.Out);
}

// Row order does not matter, because the dispatcher files each entry under its identifier.
// Identifiers that share a function must keep their words at the same positions. The channel
// output view has no row here, as Execute_Config handles it directly.
const Config_Command_Entry_t Channel_Table[] = {
	{ZEM_Cli_Command_ID_config_set_channel_enable_disable, Set_Enable},
	{ZEM_Cli_Command_ID_config_set_channel_local_port, Set_Local_Port},
	{ZEM_Cli_Command_ID_config_set_channel_remote_ip, Set_Remote_IP},
	{ZEM_Cli_Command_ID_config_set_channel_remote_port, Set_Remote_Port},
	{ZEM_Cli_Command_ID_config_set_channel_mode_e0_e1, Set_Mode},
	{ZEM_Cli_Command_ID_config_set_channel_mode_hdb_ami_omc, Set_Mode},
	{ZEM_Cli_Command_ID_config_set_channel_mode_master_slave, Set_Mode},
	{ZEM_Cli_Command_ID_config_set_channel_omc_code_in, Set_OMC_Code_IN},
	{ZEM_Cli_Command_ID_config_set_channel_omc_code_out, Set_OMC_Code_OUT},
	{ZEM_Cli_Command_ID_config_set_channel_reset_mode, Set_Reset_Mode},
	{ZEM_Cli_Command_ID_config_set_channel_buffer_size, Set_Buffer_Size},
	{ZEM_Cli_Command_ID_config_set_channel_loopback_local_remote_enable_disable, Set_Loopback_Bits},
	{ZEM_Cli_Command_ID_config_set_channel_loopback_enable_disable, Set_Loopback},
	{ZEM_Cli_Command_ID_config_set_channel_interval_enable_disable, Set_Intervals},
	{ZEM_Cli_Command_ID_config_set_channel_output_default, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_ais, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_ais_enable_disable, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_lof, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_lof_enable_disable, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e3, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e3_enable_disable, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e5, Set_Output},
	{ZEM_Cli_Command_ID_config_set_channel_output_10e5_enable_disable, Set_Output},
	{ZEM_Cli_Command_ID_config_get_channel, Get_Channels},
	{ZEM_Cli_Command_ID_config_get_channel_local_port_to_loopback, Get_Channel_Columns},
	{ZEM_Cli_Command_ID_config_set_channel_description, Set_Description},
	{ZEM_Cli_Command_ID_config_set_channel_description_empty, Set_Description_Empty},
};

} // namespace

// The span refers to a static array, so it stays valid for the whole run.
std::span<const Config_Command_Entry_t> Config_Channel_Commands()
{
	return Channel_Table;
}

// The console's configuration commands (first word config): the one dispatcher over their
// identifiers, and the device, service, NTP, save and default commands. Every setter writes
// only the session's edit copy; the engine's apply step takes it to the daemon.

#include "console/config_commands.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "common/fixed_text.h"
#include "common/text_checks.h"
#include "daemon/config_apply.h"

namespace {

// Word, List and Last return references, so the answer for a missing word must be an object that
// outlives the call. These two constants serve that purpose.
const std::string No_Word;
const std::vector<std::string> No_List;

// Returns a reference into the edit copy, so an assignment through it changes the session's record
// directly.
ZEM_Config_Common_Struct_t &Common(Config_Command_Context_t &c)
{
	return c.Edit.Config.Common;
}

// ---------------------------------------------------------------- device

void Set_Device_IP(Config_Command_Context_t &c)
{
	Config_Address_Set(Common(c).Device_IP, c.Word(4));
}

void Set_Device_Mask(Config_Command_Context_t &c)
{
	Config_Address_Set(Common(c).Device_Mask, c.Word(4));
}

// The two addresses are stored independently: a refused first address does not keep the mask from
// being stored. Word 5 stands between them and is not read.
void Set_Device_IP_Mask(Config_Command_Context_t &c)
{
	Config_Address_Set(Common(c).Device_IP, c.Word(4));
	Config_Address_Set(Common(c).Device_Mask, c.Word(6));
}

void Set_Device_Gateway(Config_Command_Context_t &c)
{
	auto &common = Common(c);
	// The flag follows the address and changes only when the text was accepted: a nonzero gateway
	// sets it, and an address whose value is 0 clears it.
	if (Config_Address_Set(common.Device_Gateway, c.Word(4)))
		common.Device_Gateway_Force = common.Device_Gateway != 0;
}

void Set_Device_MAC(Config_Command_Context_t &c)
{
	auto &common = Common(c);
	if (!MAC_Str_To_Bytes(common.Device_MAC, c.Word(4).c_str()))
		return;
	// The flag starts at 0 and one nonzero byte is enough to set it, so an address of six zero
	// bytes turns it off.
	common.Device_MAC_Force = 0;
	for (uint8_t byte : common.Device_MAC)
		if (byte)
			common.Device_MAC_Force = 1;
}

void Set_Device_DSCP(Config_Command_Context_t &c)
{
	Common(c).DSCP = static_cast<uint8_t>(Config_Decimal(c.Word(4)));
}

void Set_Device_Hostname(Config_Command_Context_t &c)
{
	Config_Quoted_Text_Store(c, Common(c).Device_Description, "Hostname", c.Word(4));
}

// Formats one named field with a leading blank, so callers can append pieces one after another. An
// unknown word gives an empty piece and so adds nothing. The text is cut to the buffer size by
// snprintf if it were ever longer.
std::string Device_Piece(const ZEM_Config_Common_Struct_t &common, const std::string &word)
{
	char piece[96];
	if (word == "ip")
		std::snprintf(piece, sizeof piece, " IP=\"%s\"", IP_Str_From_Value(common.Device_IP).c_str());
	else if (word == "mask")
		std::snprintf(piece, sizeof piece, " Mask=\"%s\"", IP_Str_From_Value(common.Device_Mask).c_str());
	else if (word == "gateway")
		std::snprintf(piece, sizeof piece, " Gateway: \"%s\" Set=\"%s\"",
			      IP_Str_From_Value(common.Device_Gateway).c_str(), common.Device_Gateway_Force ? "yes" : "no");
	else if (word == "mac")
		std::snprintf(piece, sizeof piece, " MAC: %s Set=\"%s\"", MAC_Str_From_Bytes(common.Device_MAC).c_str(),
			      common.Device_MAC_Force ? "yes" : "no");
	else if (word == "dscp")
		std::snprintf(piece, sizeof piece, " DSCP: %d", common.DSCP);
	else
		return {};
	return piece;
}

std::string Hostname_Piece(const ZEM_Config_Common_Struct_t &common)
{
	return "[" + std::string(Fixed_Text_View(common.Device_Description)) + "] ";
}

// The hostname in brackets goes before the word Device and is left out when none is set. DSCP is
// not part of this fixed set; it is shown through Get_Device_Fields.
void Get_Device(Config_Command_Context_t &c)
{
	const auto &common = Common(c);
	std::string text = "\n\n";
	if (!Fixed_Text_View(common.Device_Description).empty())
		text += Hostname_Piece(common);
	text += "Device:";
	for (const char *word : {"ip", "mask", "gateway", "mac"})
		text += Device_Piece(common, word);
	std::fprintf(c.Out, "%s\n", text.c_str());
}

// Prints the fields in typed order. For ip,hostname,ip,mac the result is the address, the
// hostname, then the MAC: the second ip is dropped.
void Get_Device_Fields(Config_Command_Context_t &c)
{
	const auto &common = Common(c);
	std::string text = "\n\nDevice:";
	std::vector<std::string> shown;
	for (const std::string &word : c.List(3)) {
		// Handled apart from Device_Piece, which does not know this word. The continue also skips
		// the repeat test, so the hostname is printed each time it is listed.
		if (word == "hostname") {
			text += Hostname_Piece(common);
			continue;
		}
		if (std::find(shown.begin(), shown.end(), word) != shown.end())
			continue;
		// Remembered before printing, so a later repeat of the same word is found by the search
		// above.
		shown.push_back(word);
		text += Device_Piece(common, word);
	}
	std::fprintf(c.Out, "%s\n", text.c_str());
}

// ---------------------------------------------------------------- services and NTP

void Set_FTP(Config_Command_Context_t &c)
{
	Common(c).FTP_Server_Enable = Config_Enable_Word(c.Last());
}

void Set_Telnet(Config_Command_Context_t &c)
{
	Common(c).Telnet_Server_Enable = Config_Enable_Word(c.Last());
}

void Set_SSH(Config_Command_Context_t &c)
{
	Common(c).SSH_Enable = Config_Enable_Word(c.Last());
}

void Set_NTP(Config_Command_Context_t &c)
{
	Common(c).NTP_Enable = Config_Enable_Word(c.Last());
}

void Set_NTP_Server(Config_Command_Context_t &c)
{
	const std::string &text = c.Word(4);
	// The word empty stands for no server and is stored as an empty text, so a server cannot be
	// given that literal name. Other words go through the plain text check.
	Config_Plain_Text_Store(c, Common(c).NTP_Remote_Server, "NTP Remote Server", text == "empty" ? No_Word : text);
}

void Set_NTP_Server_Empty(Config_Command_Context_t &c)
{
	Fixed_Text_Set(Common(c).NTP_Remote_Server, "");
}

void Set_NTP_Time_Zone(Config_Command_Context_t &c)
{
	const int zone = Config_Decimal(c.Last());
	// Whole hours from -12 to 14. A number outside keeps the old zone without a message.
	if (zone >= -12 && zone <= 14)
		Common(c).NTP_Time_Zone = zone;
}

void Set_NTP_Force_Update_Time(Config_Command_Context_t &c)
{
	const int hours = Config_Decimal(c.Last());
	// Negative numbers are refused silently; 0 is accepted.
	if (hours >= 0)
		Common(c).NTP_Force_Update_Time = hours;
}

// This switch sits in the extended part of the record, unlike the FTP, Telnet and SSH switches,
// which are in the common part. Get_Web reads it from the same place.
void Set_Web(Config_Command_Context_t &c)
{
	c.Edit.Ex.WEB_Enable = Config_Enable_Word(c.Last());
}

void Get_FTP(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nFTP Server %s\n", Config_Enabled_Text(Common(c).FTP_Server_Enable));
}

void Get_Telnet(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nTelnet Server %s\n", Config_Enabled_Text(Common(c).Telnet_Server_Enable));
}

void Get_SSH(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSSH Server %s\n", Config_Enabled_Text(Common(c).SSH_Enable));
}

void Get_Web(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nWeb Interface %s\n", Config_Enabled_Text(c.Edit.Ex.WEB_Enable));
}

// Works like Device_Piece for the NTP fields: a leading blank, and nothing for an unknown word.
std::string NTP_Piece(const ZEM_Config_Common_Struct_t &common, const std::string &word)
{
	char piece[96];
	// The view is copied into a string because the %s format needs a terminating zero, which a
	// view does not promise.
	if (word == "remote_server")
		std::snprintf(piece, sizeof piece, " Remote Server: \"%s\"",
			      std::string(Fixed_Text_View(common.NTP_Remote_Server)).c_str());
	else if (word == "time_zone")
		std::snprintf(piece, sizeof piece, " Time Zone: %+d", common.NTP_Time_Zone);
	else if (word == "force_update_time")
		std::snprintf(piece, sizeof piece, " Force Update Time: %d", common.NTP_Force_Update_Time);
	else
		return {};
	return piece;
}

// Common to both NTP views: the enable state comes first, then a piece per word in the given
// order. Repeated words are printed again, unlike in Get_Device_Fields.
void NTP_Print(Config_Command_Context_t &c, const std::vector<std::string> &words)
{
	const auto &common = Common(c);
	std::string text = std::string("\n\nNTP: ") + Config_Enabled_Text(common.NTP_Enable);
	for (const std::string &word : words)
		text += NTP_Piece(common, word);
	std::fprintf(c.Out, "%s\n", text.c_str());
}

void Get_NTP(Config_Command_Context_t &c)
{
	NTP_Print(c, {"remote_server", "time_zone", "force_update_time"});
}

void Get_NTP_Fields(Config_Command_Context_t &c)
{
	NTP_Print(c, c.List(3));
}

// ---------------------------------------------------------------- save, defaults, refresh

// Carried out by the dispatcher, also without an edit copy.
void Refresh_Or_Save(Config_Command_Context_t &)
{
}

void Set_Defaults(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nConfig Set To Defaults:");
	ZEM_Config_Set_Defaults_No_Clear(c.Edit, c.Channels_Used);
}

// The first three rows hold a function that does nothing, yet they are needed: Execute_Config
// treats an identifier without an entry as not its own and returns 0 before reaching the refresh
// and save cases.
const Config_Command_Entry_t Device_Service_Table[] = {
	{ZEM_Cli_Command_ID_config, Refresh_Or_Save},
	{ZEM_Cli_Command_ID_config_get, Refresh_Or_Save},
	{ZEM_Cli_Command_ID_config_save, Refresh_Or_Save},
	{ZEM_Cli_Command_ID_config_set_device_ip, Set_Device_IP},
	{ZEM_Cli_Command_ID_config_set_device_mask, Set_Device_Mask},
	{ZEM_Cli_Command_ID_config_set_device_ip_mask, Set_Device_IP_Mask},
	{ZEM_Cli_Command_ID_config_set_device_gateway, Set_Device_Gateway},
	{ZEM_Cli_Command_ID_config_set_device_mac, Set_Device_MAC},
	{ZEM_Cli_Command_ID_config_set_device_dscp, Set_Device_DSCP},
	{ZEM_Cli_Command_ID_config_set_device_hostname, Set_Device_Hostname},
	{ZEM_Cli_Command_ID_config_get_device, Get_Device},
	{ZEM_Cli_Command_ID_config_get_device_ip_mask_gateway_mac_dscp, Get_Device_Fields},
	{ZEM_Cli_Command_ID_config_set_ftp_enable_disable, Set_FTP},
	{ZEM_Cli_Command_ID_config_set_telnet_enable_disable, Set_Telnet},
	{ZEM_Cli_Command_ID_config_set_ssh_enable_disable, Set_SSH},
	{ZEM_Cli_Command_ID_config_set_ntp_enable_disable, Set_NTP},
	{ZEM_Cli_Command_ID_config_set_ntp_remote_server, Set_NTP_Server},
	{ZEM_Cli_Command_ID_config_set_ntp_remote_server_empty, Set_NTP_Server_Empty},
	{ZEM_Cli_Command_ID_config_set_ntp_time_zone, Set_NTP_Time_Zone},
	{ZEM_Cli_Command_ID_config_set_ntp_force_update_time, Set_NTP_Force_Update_Time},
	{ZEM_Cli_Command_ID_config_set_web_enable_disable, Set_Web},
	{ZEM_Cli_Command_ID_config_get_ftp, Get_FTP},
	{ZEM_Cli_Command_ID_config_get_telnet, Get_Telnet},
	{ZEM_Cli_Command_ID_config_get_ssh, Get_SSH},
	{ZEM_Cli_Command_ID_config_get_ntp, Get_NTP},
	{ZEM_Cli_Command_ID_config_get_ntp_remote_server_etc, Get_NTP_Fields},
	{ZEM_Cli_Command_ID_config_get_web, Get_Web},
	{ZEM_Cli_Command_ID_config_set_defaults, Set_Defaults},
};

// Identifier to work, built once from the tables of the four command files.
using Config_Dispatch_Table_t = std::array<Config_Command_t, ZEM_Cli_Command_ID_LAST>;

// Built on the first call and kept as a function-local static, which the language initializes
// once. Lookup is then a plain index by identifier.
const Config_Dispatch_Table_t &Dispatch_Table()
{
	static const Config_Dispatch_Table_t table = [] {
		// Value initialization makes all entries null, which is how Execute_Config recognizes an
		// identifier without work.
		Config_Dispatch_Table_t t{};
		// If two tables named the same identifier, the later one in this order would win. Entries
		// are stored without a range check, so each identifier in the tables must lie from 0 to
		// below ZEM_Cli_Command_ID_LAST.
		for (auto part : {Config_Device_Service_Commands(), Config_Channel_Commands(),
				  Config_VLAN_Syslog_Commands(), Config_SNMP_Commands()})
			for (const Config_Command_Entry_t &entry : part)
				t[static_cast<std::size_t>(entry.ID)] = entry.Run;
		return t;
	}();
	return table;
}

} // namespace

// A position past the end and a null item both give the empty word, so command functions can ask
// for optional words without testing first. The reference otherwise points into the command and is
// valid as long as the command is.
const std::string &Config_Command_Context_t::Word(std::size_t position) const
{
	if (position >= Command.Items.size() || !Command.Items[position])
		return No_Word;
	return Command.Items[position]->Value;
}

// Same rule as Word, but for an item's list values: a missing item gives an empty list, so loops
// over it simply do not run.
const std::vector<std::string> &Config_Command_Context_t::List(std::size_t position) const
{
	if (position >= Command.Items.size() || !Command.Items[position])
		return No_List;
	return Command.Items[position]->List_Values;
}

const std::string &Config_Command_Context_t::Last() const
{
	// The empty test comes first because size() - 1 would wrap around on an unsigned zero.
	return Command.Items.empty() ? No_Word : Word(Command.Items.size() - 1);
}

// Typed channel numbers start at 1 and record indexes at 0, so 3 becomes 2. Out-of-range entries
// are dropped silently, as are words without digits, which read as 0. Duplicates are kept. Callers
// rely on this range check when they index the channel array.
std::vector<int> Config_Command_Context_t::Channel_Indexes(std::size_t position) const
{
	std::vector<int> indexes;
	for (const std::string &value : List(position)) {
		const int number = Config_Decimal(value);
		if (number >= 1 && number <= ZEM_CHANNELS_MAX)
			indexes.push_back(number - 1);
	}
	return indexes;
}

int Config_Decimal(const std::string &text)
{
	// The number is read as long long, which strtoll itself limits on overflow, and then limited
	// to int. Even a very long digit string ends at INT_MAX instead of wrapping into a range that
	// a caller would accept.
	const long long value = std::strtoll(text.c_str(), nullptr, 10);
	return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

uint8_t Config_Enable_Word(const std::string &text)
{
	return text == "enable" ? 1 : 0;
}

bool Config_Address_Set(int32_t &field, const std::string &text)
{
	return IP_Str_To_Value(text.c_str(), field);
}

// Taking the field as a reference to an array of 32 characters lets the compiler refuse a field of
// another size.
void Config_Quoted_Text_Store(Config_Command_Context_t &context, char (&field)[32], const char *label,
			      const std::string &text)
{
	if (!ZEM_Config_Quoted_Text_Set(field, text))
		std::fprintf(context.Out, "\n\n%s: \"%s\" - bad value\n", label, text.c_str());
}

void Config_Plain_Text_Store(Config_Command_Context_t &context, char (&field)[32], const char *label,
			     const std::string &text)
{
	if (!ZEM_Config_Plain_Text_Set(field, text))
		std::fprintf(context.Out, "\n\n%s: \"%s\" - bad value\n", label, text.c_str());
}

const char *Config_Enabled_Text(int value)
{
	return value ? "enabled" : "disabled";
}

std::span<const Config_Command_Entry_t> Config_Device_Service_Commands()
{
	return Device_Service_Table;
}

// Returns 1 for an identifier it handles and 0 otherwise. With check set, a table command is only
// recognized and not carried out. The order of the steps matters: refresh and save must come
// before the test for an edit copy.
int AT91_IRQ_Test_Processor_Cli_t::Execute_Config(const Cli_Command_Abstract_t &command, bool check)
{
	// Passed on before the table lookup with the check flag, so the called function answers for
	// both modes.
	if (command.ID == ZEM_Cli_Command_ID_config_get_channel_output)
		return Command_Config_Get_Channel_Output(command, check);
	const auto &table = Dispatch_Table();
	// The negative test must come before the cast, and both range tests before the index.
	if (command.ID < 0 || static_cast<std::size_t>(command.ID) >= table.size() || !table[command.ID])
		return 0;
	// Set before the check return, so a mere check marks the command as realized too.
	Realized = 1;
	if (check)
		return 1;
	switch (command.ID) {
	case ZEM_Cli_Command_ID_config:
	case ZEM_Cli_Command_ID_config_get:
		Config_Refresh_Print();
		return 1;
	case ZEM_Cli_Command_ID_config_save:
		Config_Save();
		return 1;
	}
	// Without an edit copy the command still counts as handled, but nothing is changed or printed.
	if (!Config_Edit)
		return 1;
	// The values fill the members in their declared order, so the two must change together.
	Config_Command_Context_t context{*this, *Config_Edit, command, Out, Channels_Count()};
	table[command.ID](context);
	// Pushes out what the command printed before control goes back to the caller.
	std::fflush(Out);
	return 1;
}

#pragma once
// Shared by the files of the console's configuration commands: what a command's work is handed,
// the word readers, and the tables that map an identifier to its work.

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "console/processor_cli.h"

// One configuration line being carried out on the session's edit copy.
struct Config_Command_Context_t {
	AT91_IRQ_Test_Processor_Cli_t &Program;
	ZEM_Config_Record_t &Edit;
	const Cli_Command_Abstract_t &Command;
	std::FILE *Out;
	int Channels_Used;	// the -channels count: "all" covers channels 1 to it

	// The word at a position counted from 0 (config); empty when the command has none there.
	const std::string &Word(std::size_t position) const;
	const std::vector<std::string> &List(std::size_t position) const;
	// The value word: the command's last.
	const std::string &Last() const;
	// The channel list at a position as record indexes, in list order.
	std::vector<int> Channel_Indexes(std::size_t position) const;
};

using Config_Command_t = void (*)(Config_Command_Context_t &);

struct Config_Command_Entry_t {
	int ID;
	Config_Command_t Run;
};

// Leading blanks, a sign and decimal digits up to the first other character; 0 without digits.
// Clamped to int.
int Config_Decimal(const std::string &text);
// 1 for exactly "enable", else 0.
uint8_t Config_Enable_Word(const std::string &text);
// The typed address into field; a text that is no dotted quad leaves it.
bool Config_Address_Set(int32_t &field, const std::string &text);
// A quoted or plain text field; a refused text prints "<label>: \"<text>\" - bad value" and
// keeps the field.
void Config_Quoted_Text_Store(Config_Command_Context_t &context, char (&field)[32], const char *label,
			      const std::string &text);
void Config_Plain_Text_Store(Config_Command_Context_t &context, char (&field)[32], const char *label,
			     const std::string &text);
const char *Config_Enabled_Text(int value);

// The work of each command file's identifiers: device and services, channels, VLAN and
// syslog, SNMP.
std::span<const Config_Command_Entry_t> Config_Device_Service_Commands();
std::span<const Config_Command_Entry_t> Config_Channel_Commands();
std::span<const Config_Command_Entry_t> Config_VLAN_Syslog_Commands();
std::span<const Config_Command_Entry_t> Config_SNMP_Commands();

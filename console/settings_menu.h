#pragma once
// The settings menus' common engine: a menu is a table of rows, and the title block, the
// prompts and the report lines all come from that table.
//
// Usage:
//   constexpr Settings_Menu_Row_t Rows[] = {
//       {.Key = '1', .Line = "1. Device IP (%s)\n", .Prompt = Settings_Prompt_t::IP, .Label = "Device IP",
//        .Field = &ZEM_Config_Common_Struct_t::Device_IP},
//       {.Key = 'q', .Line = "q. TDM VLAN QOS (%s)\n", .Prompt = Settings_Prompt_t::Int,
//        .Label = "TDM VLAN QOS", .Field = &ZEM_Config_Common_Struct_t::TDM_VLAN_QOS, .Check = Low_Bits},
//       {.Key = 'c', .Roles = Settings_Roles_All, .Line = "c. Print\n", .Action = Print_Action},
//   };
//   Settings_Menu_t menu(program, edit, user, {.Title = "Device Settings Menu", .Rows = Rows});
//   menu.Run(force_exit);
//
// - The title block: "\n[user] Brisa ZEM Control: <Title>:\n", the Line of every row the user's
//   role may see (its %s is the row's value text), then the Footer.
// - A choice acts on the first character of its line, letters in either case. A row with a field
//   prompts for it (channel fields ask "Channels Range" first, preset from the first listed
//   channel and write every listed one; a refused answer changes none), runs Check, stores, and
//   prints Report; the next line is read without the title block. An Action runs in place of
//   the prompt and says whether the title block comes again. Unknown keys, Enter and rows of
//   other roles show the title block, and so does a channel range that does not parse (nothing
//   changes then). A text the configuration file cannot carry is refused with
//   "<Label>: \"<text>\" - bad value".
// - "0" leaves, "00" leaves and sets the caller's force-exit byte, and so does the end of input;
//   after every choice the menu leaves when the force-exit byte is set (a submenu's "00").
// - On leaving, the edit record goes to the daemon as its current configuration (code 15), for
//   users who may edit (root, admin) only and only when the menu changed it; the result is not
//   reported.
// - Menus that keep state of their own for their actions derive from Settings_Menu_t.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "common/config_record.h"
#include "console/processor_cli.h"

// Who sees and uses a row: a bit per role (1 root, 2 admin, 3 user).
inline constexpr unsigned Settings_Role_Bit(int role)
{
	return 1u << role;
}
inline constexpr unsigned Settings_Roles_Admin = Settings_Role_Bit(1) | Settings_Role_Bit(2);
inline constexpr unsigned Settings_Roles_All = ~0u;

enum class Settings_Prompt_t {
	None,      // a title line only, or an Action
	Int,       // Console_Input_Int
	Yes_No,    // Console_Input_Yes_No, on a byte or an int field
	IP,        // Console_Input_IP
	MAC,       // Console_Input_MAC
	Quoted_Text, // Console_Input_String (ask before emptying), stored by ZEM_Config_Quoted_Text_Set
	Plain_Text,  // the same, stored by ZEM_Config_Plain_Text_Set
};

using Settings_Common_t = ZEM_Config_Common_Struct_t;
using Settings_Channel_t = ZEM_Config_Channel_Struct_t;
// The field of a row: a member of the common part, or of each channel.
using Settings_Field_t =
	std::variant<std::monostate, int32_t Settings_Common_t::*, uint8_t Settings_Common_t::*,
		     uint8_t (Settings_Common_t::*)[ZEM_MAC_SIZE], char (Settings_Common_t::*)[ZEM_TEXT_SIZE],
		     int32_t Settings_Channel_t::*, uint8_t Settings_Channel_t::*,
		     char (Settings_Channel_t::*)[ZEM_TEXT_SIZE]>;

class Settings_Menu_t;
struct Settings_Menu_Row_t;

// An action gets the whole choice line ("cc" and the like); true shows the title block again.
using Settings_Action_t = bool (*)(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &line);
// The value text of a row for its Line and Report, in place of the field's own.
using Settings_Show_t = std::string (*)(const Settings_Menu_t &menu, const Settings_Menu_Row_t &row);
// For Int and Yes_No fields: false keeps the old value; may adjust the value (a mask).
using Settings_Check_t = bool (*)(int &value);

struct Settings_Menu_Row_t {
	char Key = 0;                 // lower case; 0 for a title line without a choice
	unsigned Roles = Settings_Roles_Admin;
	const char *Line = nullptr;   // title line, %s at most once: the value text
	Settings_Prompt_t Prompt = Settings_Prompt_t::None;
	const char *Label = nullptr;  // the prompt's label
	Settings_Field_t Field{};
	Settings_Check_t Check = nullptr;
	// Printed after the prompt: one %s (the value text); for channel fields two (the channel
	// range text, then the first listed channel's value text).
	const char *Report = nullptr;
	Settings_Action_t Action = nullptr;
	Settings_Show_t Show = nullptr;
};

struct Settings_Menu_Table_t {
	const char *Title = "";
	std::span<const Settings_Menu_Row_t> Rows;
	const char *Footer = "<Enter>. -\n0. Exit\n00. Force Exit\n\n";
	// Printed before the title block (the NTP menu's clock line).
	void (*Title_Prefix)(Settings_Menu_t &menu) = nullptr;
};

// Check helpers.
template <int Min, int Max> bool Settings_Check_Range(int &value)
{
	return value >= Min && value <= Max;
}
inline bool Settings_Check_Not_Negative(int &value)
{
	return value >= 0;
}

// The loop's pieces, for menus with a loop of their own: reads the next choice, false when it
// leaves the menu ("0"; "00" and the end of input also set the force-exit byte); and leaving:
// for users who may edit, when edit differs from base (the daemon's record as the menu last read
// or sent it), the daemon's record read now with those changes laid on it goes to the daemon,
// and edit and base become it; the input made usable again.
bool Settings_Menu_Choice_Read(std::FILE *in, std::string &line, uint8_t *force_exit);
void Settings_Menu_Leave(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &base, ZEM_Config_Record_t &edit,
			 const Console_User_t &user);

class Settings_Menu_t {
public:
	Settings_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, const Console_User_t &user,
			Settings_Menu_Table_t table);
	virtual ~Settings_Menu_t() = default;

	// Runs the menu until "0", "00", the end of input or a set force-exit byte; then sends the
	// record when it changed (root and admin).
	void Run(uint8_t *force_exit);

	void Title_Print();
	// Runs one choice line; true shows the title block again.
	bool Choice(const std::string &line);
	// Whether the user's role may see and use the row.
	bool Allowed(const Settings_Menu_Row_t &row) const;
	// The row's value text: Show, else the field's own (a number, yes/no, dotted quad, MAC,
	// text); of the given channel index for channel fields.
	std::string Value_Text(const Settings_Menu_Row_t &row, int channel = 0) const;
	// An Int or Yes_No field's value as int.
	int Value_Int(const Settings_Menu_Row_t &row, int channel = 0) const;
	// "Channels Range" on the remembered channel range (1 to the channel count); the list on
	// success, empty when the answer did not parse or the input ended.
	std::vector<int> Channels_Ask();

	AT91_IRQ_Test_Processor_Cli_t &Program;
	ZEM_Config_Record_t &Edit;
	const Console_User_t &User;
	std::FILE *In;
	std::FILE *Out;
	// The channel count of -channels (32 when not given).
	const int Channels;
	// The caller's force-exit byte while the menu runs, for submenus of actions.
	uint8_t *Force_Exit = nullptr;

private:
	Settings_Menu_Table_t Table;
	const Settings_Menu_Row_t *Row_Find(char key) const;
	void Field_Edit(const Settings_Menu_Row_t &row);
	bool Channel_Field_Edit(const Settings_Menu_Row_t &row);
};

// The device settings menu (addresses, MAC, services, DSCP, web server, software table and the
// submenus) and the VLAN settings menu, as tables for the settings menu engine.

#include <string>

#include "common/console_input.h"
#include "common/version_record.h"
#include "common/zem_client.h"
#include "console/menus.h"
#include "console/settings_menu.h"
#include "daemon/version_info.h"

namespace {

using C = ZEM_Config_Common_Struct_t;
using P = Settings_Prompt_t;

// The starting value of the DSCP prompt when the daemon's answer does not replace it.
constexpr int DSCP_Preset = 48;

// Typing "c" prints the table and "cc" asks for the descriptions too. Returning false tells the
// menu engine not to show the menu again, which keeps the table in view.
bool Software_Print(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &line)
{
	Menu_Software_Print(menu.Program, menu.Out, line.size() > 1 && (line[1] == 'c' || line[1] == 'C'));
	return false;
}

// The daemon holds what it acknowledged; the edit record takes it too, or leaving the menu would
// hand the old value back to the daemon. The answer prints nothing of its own, so the menu shows
// itself again (it would look hung otherwise).
bool DSCP_Set(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	int32_t dscp = DSCP_Preset;
	ZEM_Client_DSCP_Get(&dscp);
	int value = dscp;
	// An answer that was not given ends here with neither the daemon nor the edit record touched.
	if (!Console_Input_Int("DSCP(0-63)", value, menu.In, menu.Out))
		return false;
	// The range is checked before the value is narrowed to uint8_t below; without this, 300 would
	// be stored as 44.
	if (value < 0 || value > ZEM_CONFIG_DSCP_MAX) {
		std::fprintf(menu.Out, "DSCP: %d - bad value\n", value);
		return true;
	}
	if (ZEM_Client_DSCP_Set(value))
		menu.Edit.Config.Common.DSCP = static_cast<uint8_t>(value);
	return true;
}

// WEB_Enable lies in Edit.Ex, outside the common struct that the Field rows point into, so this
// setting needs an action of its own. As with DSCP_Set, the daemon is asked first and the edit
// record follows only when it accepts.
bool Web_Server_Set(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	// Enabled is the answer offered if the daemon does not supply one.
	int32_t enable = 1;
	ZEM_Client_Web_Server_Enable_Get(&enable);
	uint8_t flag = enable ? 1 : 0;
	if (!Console_Input_Yes_No("Web Server Enable", flag, menu.In, menu.Out))
		return false;
	if (ZEM_Client_Web_Server_Enable_Set(flag))
		menu.Edit.Ex.WEB_Enable = flag;
	return true;
}

// The submenu is a template argument, so each use becomes a plain function without captured state
// that can sit in a constexpr table. Passing on Force_Exit lets "00" in a submenu reach the menus
// above it, and returning true brings this menu back on screen.
template <void (*Submenu)(AT91_IRQ_Test_Processor_Cli_t &, ZEM_Config_Record_t &, const Console_User_t &, uint8_t *)>
bool Submenu_Run(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	Submenu(menu.Program, menu.Edit, menu.User, menu.Force_Exit);
	return true;
}

// Rows come in two kinds: those with Prompt and Field name a member of the common struct to edit,
// and those with Action run a function. The key is written twice, in Key and in the visible Line,
// and both must be changed together. The initialisers must also keep the order in which the row
// struct declares its members, or the table does not compile.
constexpr Settings_Menu_Row_t Device_Rows[] = {
	{.Key = '1', .Line = "1. Device IP (%s)\n", .Prompt = P::IP, .Label = "Device IP", .Field = &C::Device_IP},
	{.Key = '2', .Line = "2. Device Mask (%s)\n", .Prompt = P::IP, .Label = "Device Mask", .Field = &C::Device_Mask},
	{.Key = '3', .Line = "3. Device Gateway (%s)\n", .Prompt = P::IP, .Label = "Device Gateway",
	 .Field = &C::Device_Gateway},
	{.Key = '4', .Line = "4. Device Gateway Set (%s)\n", .Prompt = P::Yes_No, .Label = "Device Gateway Set",
	 .Field = &C::Device_Gateway_Force},
	{.Key = '5', .Line = "5. Device MAC (%s)\n", .Prompt = P::MAC, .Label = "Device MAC", .Field = &C::Device_MAC},
	{.Key = '6', .Line = "6. Device MAC Set (%s)\n", .Prompt = P::Yes_No, .Label = "Device MAC Set",
	 .Field = &C::Device_MAC_Force},
	{.Key = '8', .Line = "8. FTP Server Enable (%s)\n", .Prompt = P::Yes_No, .Label = "FTP Server Enable",
	 .Field = &C::FTP_Server_Enable},
	{.Key = '9', .Line = "9. Telnet Server Enable (%s)\n", .Prompt = P::Yes_No, .Label = "Telnet Server Enable",
	 .Field = &C::Telnet_Server_Enable},
	{.Key = 'h', .Line = "h. SSH Enable (%s)\n", .Prompt = P::Yes_No, .Label = "SSH Enable", .Field = &C::SSH_Enable},
	{.Key = 'c', .Roles = Settings_Roles_All, .Line = "c. Software CRC32 Print\n", .Action = Software_Print},
	{.Key = 'd', .Line = "d. DSCP\n", .Action = DSCP_Set},
	{.Key = 'v', .Line = "v. VLAN Settings Menu\n", .Action = Submenu_Run<VLAN_Settings_Menu>},
	{.Key = 'n', .Line = "n. SNMP Settings Menu\n", .Action = Submenu_Run<SNMP_Settings_Menu>},
	{.Key = 'l', .Line = "l. SYSLOG Settings Menu\n", .Action = Submenu_Run<SYSLOG_Settings_Menu>},
	{.Key = 't', .Line = "t. NTP Settings Menu\n", .Action = Submenu_Run<NTP_Settings_Menu>},
	{.Key = 'w', .Line = "w. Web Server\n", .Action = Web_Server_Set},
};

// A VLAN id as the title shows it: 0 means no VLAN.
std::string VLAN_ID_Text(const Settings_Menu_t &menu, const Settings_Menu_Row_t &row)
{
	// An id of 0 gives "0 - not used" and 25 gives "25". This is the counterpart of VLAN_ID_Check,
	// which lets 0 through as a valid answer.
	const int id = menu.Value_Int(row);
	return std::to_string(id) + (id == 0 ? " - not used" : "");
}

// The driver takes 12 bits: a larger id would name another VLAN.
constexpr Settings_Check_t VLAN_ID_Check = Settings_Check_Range<0, 4095>;

// Keeps the low three bits instead of refusing a larger number, and changes the value through the
// reference: 7 stays 7, 8 becomes 0 and 9 becomes 1. Since the result is true in each case, the
// prompt accepts whatever number was typed.
bool QOS_Check(int &value)
{
	value &= 7;
	return true;
}

// The control and TDM halves follow one pattern: each address has its own yes/no "Set" row next to
// it, bound to a separate _Force field, so changing an address does not by itself change its flag.
// Both id rows need Check and Show together, the first for the 12-bit limit and the second for the
// meaning of 0.
constexpr Settings_Menu_Row_t VLAN_Rows[] = {
	{.Key = '1', .Line = "1. VLAN Enable (%s)\n", .Prompt = P::Yes_No, .Label = "VLAN Enable", .Field = &C::VLAN_Enable},
	{.Key = '2', .Line = "2. Control VLAN ID (%s)\n", .Prompt = P::Int, .Label = "Control VLAN ID(0 - not used)",
	 .Field = &C::Control_VLAN_ID, .Check = VLAN_ID_Check, .Show = VLAN_ID_Text},
	{.Key = '3', .Line = "3. Control VLAN IP (%s)\n", .Prompt = P::IP, .Label = "Control VLAN IP",
	 .Field = &C::Control_VLAN_IP},
	{.Key = '4', .Line = "4. Control VLAN IP Set (%s)\n", .Prompt = P::Yes_No, .Label = "Control VLAN IP Set",
	 .Field = &C::Control_VLAN_IP_Force},
	{.Key = '5', .Line = "5. Control VLAN Mask (%s)\n", .Prompt = P::IP, .Label = "Control VLAN Mask",
	 .Field = &C::Control_VLAN_Mask},
	{.Key = '6', .Line = "6. Control VLAN Mask Set (%s)\n", .Prompt = P::Yes_No, .Label = "Control VLAN Mask Set",
	 .Field = &C::Control_VLAN_Mask_Force},
	{.Key = '7', .Line = "7. Control VLAN Gateway (%s)\n", .Prompt = P::IP, .Label = "Control VLAN Gateway",
	 .Field = &C::Control_VLAN_Gateway},
	{.Key = '8', .Line = "8. Control VLAN Gateway Set (%s)\n", .Prompt = P::Yes_No, .Label = "Control VLAN Gateway Set",
	 .Field = &C::Control_VLAN_Gateway_Force},
	{.Key = '9', .Line = "9. Control VLAN MAC (%s)\n", .Prompt = P::MAC, .Label = "Control VLAN MAC",
	 .Field = &C::Control_VLAN_MAC},
	{.Key = '-', .Line = "-. Control VLAN MAC Set (%s)\n", .Prompt = P::Yes_No, .Label = "Control VLAN MAC Set",
	 .Field = &C::Control_VLAN_MAC_Force},
	{.Key = 'w', .Line = "w. TDM VLAN ID (%s)\n", .Prompt = P::Int, .Label = "TDM VLAN ID(0 - not used)",
	 .Field = &C::TDM_VLAN_ID, .Check = VLAN_ID_Check, .Show = VLAN_ID_Text},
	{.Key = 'e', .Line = "e. TDM VLAN IP (%s)\n", .Prompt = P::IP, .Label = "TDM VLAN IP", .Field = &C::TDM_VLAN_IP},
	{.Key = 'r', .Line = "r. TDM VLAN IP Set (%s)\n", .Prompt = P::Yes_No, .Label = "TDM VLAN IP Set",
	 .Field = &C::TDM_VLAN_IP_Force},
	{.Key = 't', .Line = "t. TDM VLAN Mask (%s)\n", .Prompt = P::IP, .Label = "TDM VLAN Mask",
	 .Field = &C::TDM_VLAN_Mask},
	{.Key = 'y', .Line = "y. TDM VLAN Mask Set (%s)\n", .Prompt = P::Yes_No, .Label = "TDM VLAN Mask Set",
	 .Field = &C::TDM_VLAN_Mask_Force},
	{.Key = 'u', .Line = "u. TDM VLAN Gateway (%s)\n", .Prompt = P::IP, .Label = "TDM VLAN Gateway",
	 .Field = &C::TDM_VLAN_Gateway},
	{.Key = 'i', .Line = "i. TDM VLAN Gateway Set (%s)\n", .Prompt = P::Yes_No, .Label = "TDM VLAN Gateway Set",
	 .Field = &C::TDM_VLAN_Gateway_Force},
	{.Key = 'o', .Line = "o. TDM VLAN MAC (%s)\n", .Prompt = P::MAC, .Label = "TDM VLAN MAC", .Field = &C::TDM_VLAN_MAC},
	{.Key = 'p', .Line = "p. TDM VLAN MAC Set (%s)\n", .Prompt = P::Yes_No, .Label = "TDM VLAN MAC Set",
	 .Field = &C::TDM_VLAN_MAC_Force},
	{.Key = 'q', .Line = "q. TDM VLAN QOS (%s)\n", .Prompt = P::Int, .Label = "TDM VLAN QOS", .Field = &C::TDM_VLAN_QOS,
	 .Check = QOS_Check},
};

} // namespace

void Menu_Software_Print(AT91_IRQ_Test_Processor_Cli_t &program, std::FILE *out, bool descriptions)
{
	// Zeroed first, so that a fetch that fills in nothing leaves defined values for the print
	// below and not stack garbage.
	ZEM_Version_Info_t fetched{};
	const ZEM_Version_Info_t *info = program.Version_Info;
	// The program's own copy is used when there is one and it is marked valid; otherwise the
	// daemon is asked. The pointer then refers to the local record, which lives until the print is
	// done.
	if (!info || !info->Valid) {
		ZEM_Client_Version_Info_Get(&fetched);
		info = &fetched;
	}
	Software_Version_Print(info, out, descriptions, false);
}

void Device_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			  const Console_User_t &user, uint8_t *force_exit)
{
	// This menu supplies its own Footer with the exit lines, while the VLAN menu leaves that
	// member at its default. A new exit key would have to be added to this text as well.
	Settings_Menu_t menu(program, edit, user,
			     {.Title = "Device Settings Menu", .Rows = Device_Rows, .Footer = "<Enter>. -\n0. Exit\n00. Force Exit\n"});
	menu.Run(force_exit);
}

// Also reached from the 'v' row through Submenu_Run, so the parameter list must stay exactly as
// that template expects.
void VLAN_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, const Console_User_t &user,
			uint8_t *force_exit)
{
	Settings_Menu_t menu(program, edit, user, {.Title = "VLAN Settings Menu", .Rows = VLAN_Rows});
	menu.Run(force_exit);
}

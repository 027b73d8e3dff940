// The SNMP settings menu (agent and trap fields) and the SNMP events menu (each event kind per
// channel range or Ethernet port range), as tables for the settings menu engine.

#include <string>
#include <vector>

#include "common/console_input.h"
#include "console/menus.h"
#include "console/settings_menu.h"
#include "daemon/printouts.h"

namespace {

using C = ZEM_Config_Common_Struct_t;
using H = ZEM_Config_Channel_Struct_t;
using P = Settings_Prompt_t;

// Ports are numbered from 1, so this is both the count and the highest number the range prompts
// accept. Port p owns bit p of an event mask, which puts the four ports in bits 1 to 4.
constexpr int Ethernet_Ports = 4;

// Turns the stored number into the usual protocol name, so 2 is shown as "2c". A value outside 1
// to 3 gives an empty text rather than an error.
std::string Version_Text(const Settings_Menu_t &menu, const Settings_Menu_Row_t &row)
{
	const int version = menu.Value_Int(row);
	return version == 1 ? "1" : version == 2 ? "2c" : version == 3 ? "3" : "";
}

// Prints the record being edited, including changes made in this session. Like the other actions
// in this table it returns true after a nested menu and false after finished work.
bool SNMP_Print(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	ZEM_SNMP_Config_Print(menu.Edit, menu.Out, menu.Channels);
	return false;
}

// The bits of the listed front ports in the Ethernet event masks.
uint8_t Port_Bits(const std::vector<int> &ports)
{
	// Ports 1 and 3 give 0x02 | 0x08 = 0x0A. An empty list gives 0, which leaves a mask unchanged
	// whether the bits are then set or cleared.
	uint8_t bits = 0;
	for (const int p : ports)
		bits |= static_cast<uint8_t>(1u << p);
	return bits;
}

// All events of a channel range, then of a port range (asked even when the channels were not).
// Each port mask changes in the listed ports' bits only.
void All_Events_Set(Settings_Menu_t &menu, bool on, const char *channel_message)
{
	for (const int c : menu.Channels_Ask()) {
		// The event switches of a channel are walked as consecutive bytes starting at
		// Event_Link_UP_Enable, so that field has to come first and the other
		// ZEM_CONFIG_CHANNEL_EVENTS - 1 have to follow it directly. Channel numbers start at 1,
		// hence c - 1.
		uint8_t *events = &menu.Edit.Config.Channels[c - 1].Event_Link_UP_Enable;
		for (int e = 0; e < ZEM_CONFIG_CHANNEL_EVENTS; e++)
			events[e] = on ? 1 : 0;
		// The message is used as the format string, so it must hold exactly one %d for the channel
		// number.
		std::fprintf(menu.Out, channel_message, c);
	}
	// A refused port range leaves both masks alone, but the channels handled above keep their new
	// values.
	if (!Console_Range_Eth.Input("Eth Range", 1, Ethernet_Ports, menu.In, menu.Out))
		return;
	const std::vector<int> ports = Console_Range_Eth.List();
	const uint8_t bits = Port_Bits(ports);
	auto &common = menu.Edit.Config.Common;
	// Link up and link down change together. Clearing ports 1 and 3 from 0x1E gives 0x1E & 0xF5 =
	// 0x14. The cast brings the complement back to 8 bits, since ~ works on a promoted int.
	for (uint8_t *mask : {&common.SW_Eth_Event_Link_Up_Enable, &common.SW_Eth_Event_Link_Down_Enable})
		*mask = on ? (*mask | bits) : (*mask & static_cast<uint8_t>(~bits));
	for (const int p : ports)
		std::fprintf(menu.Out, on ? "[%d] All ETH Events Enable - Ok\n" : "[%d] All Events Disable - Ok\n", p);
}

// The choices are template arguments so that each combination is a plain function with the
// signature a table row needs. Events_Menu affects the wording of the enable message only; the
// fields changed are the same from both menus.
template <bool On, bool Events_Menu> bool All_Events(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	const char *message = !On ? "[%d] All Events Disable - Ok\n"
			      : Events_Menu ? "[%d] All Events Enable - Ok\n"
					    : "[%d] All E1 Events Enable - Ok\n";
	All_Events_Set(menu, On, message);
	return false;
}

// The nested menu works on this menu's own record and exit flag, so edits made there belong to the
// same record.
bool Events_Menu_Run(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	SNMP_Events_Menu(menu.Program, menu.Edit, menu.User, menu.Force_Exit);
	return true;
}

// The bounds match the numbers that Version_Text can name. A further version would have to be
// added in both places, or it would be accepted and then shown as an empty text.
constexpr Settings_Check_t Version_Check = Settings_Check_Range<1, 3>;

// A row either names a Field with a Prompt or an Action. The key is repeated by hand at the start
// of Line, so the two must be changed together, and no key may occur twice. Designated
// initialisers must keep the member order of Settings_Menu_Row_t.
constexpr Settings_Menu_Row_t SNMP_Rows[] = {
	{.Key = '1', .Line = "1. SNMP Config Print\n", .Action = SNMP_Print},
	{.Key = '2', .Line = "2. Enable (%s)\n", .Prompt = P::Yes_No, .Label = "SNMP Enable", .Field = &C::SNMP_Enable,
	 .Report = "SNMP Enable: %s\n"},
	{.Key = '3', .Line = "3. Version (%s)\n", .Prompt = P::Int, .Label = "SNMP Version", .Field = &C::SNMP_Version,
	 .Check = Version_Check, .Report = "SNMP Version: %s\n", .Show = Version_Text},
	{.Key = '4', .Line = "4. Read Community (%s)\n", .Prompt = P::Quoted_Text, .Label = "SNMP Read Community",
	 .Field = &C::SNMP_Read_Community, .Report = "SNMP Read Community: %s\n"},
	{.Key = '5', .Line = "5. Write Community (%s)\n", .Prompt = P::Quoted_Text, .Label = "SNMP Write Community",
	 .Field = &C::SNMP_Write_Community, .Report = "SNMP Write Community: %s\n"},
	{.Key = '6', .Line = "6. Trap Enable (%s)\n", .Prompt = P::Yes_No, .Label = "SNMP Trap Enable",
	 .Field = &C::SNMP_Trap_Enable, .Report = "SNMP Trap Enable: %s\n"},
	{.Key = '7', .Line = "7. Trap Version (%s)\n", .Prompt = P::Int, .Label = "SNMP Trap Version",
	 .Field = &C::SNMP_Trap_Version, .Check = Version_Check, .Report = "SNMP Trap Version: %s\n", .Show = Version_Text},
	{.Key = '8', .Line = "8. Trap Community (%s)\n", .Prompt = P::Quoted_Text, .Label = "SNMP Trap Community",
	 .Field = &C::SNMP_Trap_Community, .Report = "SNMP Trap Community: %s\n"},
	{.Key = '9', .Line = "9. Trap Destination IP (%s)\n", .Prompt = P::IP, .Label = "SNMP Trap Destination IP",
	 .Field = &C::SNMP_Trap_Destination_IP, .Report = "SNMP Trap Destination IP: %s\n"},
	{.Key = 'q', .Line = "q. Trap Destination Port (%s)\n", .Prompt = P::Int, .Label = "SNMP Trap Destination Port",
	 .Field = &C::SNMP_Trap_Destination_Port, .Check = Settings_Check_Range<0, 65535>,
	 .Report = "SNMP Trap Destination Port: %s\n"},
	{.Key = 'w', .Line = "w. Trap Inform Mode Enable (%s)\n", .Prompt = P::Yes_No, .Label = "SNMP Trap Inform Mode Enable",
	 .Field = &C::SNMP_Trap_Inform_Mode_Enable, .Report = "SNMP Trap Inform Mode Enable: %s\n"},
	{.Key = 'e', .Line = "e. Trap Inform Timeout (%s)\n", .Prompt = P::Int, .Label = "SNMP Trap Inform Timeout",
	 .Field = &C::SNMP_Trap_Inform_Timeout, .Check = Settings_Check_Not_Negative,
	 .Report = "SNMP Trap Inform Timeout: %s\n"},
	{.Key = 'r', .Line = "r. Trap Inform Retry Times (%s)\n", .Prompt = P::Int, .Label = "SNMP Trap Inform Retry Times",
	 .Field = &C::SNMP_Trap_Inform_Retry_Times, .Check = Settings_Check_Not_Negative,
	 .Report = "SNMP Trap Inform Retry Times: %s\n"},
	{.Key = 'z', .Line = "z. All Events Enable\n", .Action = All_Events<true, false>},
	{.Key = 'x', .Line = "x. All Events Disable\n", .Action = All_Events<false, false>},
	{.Key = 'c', .Line = "c. Events Settings Menu\n", .Action = Events_Menu_Run},
};

// The Ethernet link events of a port range: preset from the first listed port, so that Enter
// keeps its setting; every listed port takes the answer.
template <uint8_t C::*Mask> bool Ethernet_Event(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &)
{
	if (!Console_Range_Eth.Input("ETH Range", 1, Ethernet_Ports, menu.In, menu.Out))
		return true;
	const std::vector<int> ports = Console_Range_Eth.List();
	// The first port supplies the preset below, and front() is undefined on an empty list.
	if (ports.empty())
		return true;
	// A reference, so the assignment below writes straight into the record. The Mask argument
	// selects the link up or link down mask, which lets one body serve both rows.
	uint8_t &mask = menu.Edit.Config.Common.*Mask;
	const uint8_t first = static_cast<uint8_t>(1u << ports.front());
	// With ports 2 and 4 listed and a mask of 0x10, first is 0x04 and the preset is no. Enter then
	// clears both bits, so port 4 takes over the setting of port 2.
	uint8_t flag = (mask & first) ? 1 : 0;
	Console_Input_Yes_No(row.Label, flag, menu.In, menu.Out);
	const uint8_t bits = Port_Bits(ports);
	mask = flag ? (mask | bits) : (mask & static_cast<uint8_t>(~bits));
	// Reads the result back from the first port's bit, which stands for the whole range because
	// all listed bits were just set alike.
	std::fprintf(menu.Out, "%s[%s]: %s\n", row.Label, Console_Range_Eth.Text().c_str(), (mask & first) ? "yes" : "no");
	return false;
}

// Title and label must be string literals, because they are joined to the texts beside them at
// compile time. The label "Event LOS UP Enable" gives the report "Event LOS UP Enable[%s]: %s\n",
// with one more %s than the reports of the common fields.
#define EVENT_ROW(key, title, label, field)                                                                        \
	{.Key = key, .Line = title "\n", .Prompt = P::Yes_No, .Label = label, .Field = &H::field,                  \
	 .Report = label "[%s]: %s\n"}

// Three kinds of row meet here: channel fields through EVENT_ROW, port masks through
// Ethernet_Event, and the two error levels, which are common fields with one value for the device.
// The Ethernet rows have no Prompt, since their action asks the questions and takes the wording
// from row.Label.
constexpr Settings_Menu_Row_t Events_Rows[] = {
	{.Key = '1', .Line = "1. SNMP Config Print\n", .Action = SNMP_Print},
	EVENT_ROW('2', "2. Event E1 LINK UP Settings", "Event LINK UP Enable", Event_Link_UP_Enable),
	EVENT_ROW('3', "3. Event E1 LINK DOWN Settings", "Event LINK DOWN Enable", Event_Link_DOWN_Enable),
	EVENT_ROW('4', "4. Event LOS UP Settings", "Event LOS UP Enable", Event_LOS_UP_Enable),
	EVENT_ROW('5', "5. Event LOS DOWN Settings", "Event LOS DOWN Enable", Event_LOS_DOWN_Enable),
	EVENT_ROW('6', "6. Event AIS UP Settings", "Event AIS UP Enable", Event_AIS_UP_Enable),
	EVENT_ROW('7', "7. Event AIS DOWN Settings", "Event AIS DOWN Enable", Event_AIS_DOWN_Enable),
	EVENT_ROW('8', "8. Event LOF UP Settings", "Event LOF UP Enable", Event_LOF_UP_Enable),
	EVENT_ROW('9', "9. Event LOF DOWN Settings", "Event LOF DOWN Enable", Event_LOF_DOWN_Enable),
	EVENT_ROW('q', "q. Event LOMF UP Settings", "Event LOMF UP Enable", Event_LOMF_UP_Enable),
	EVENT_ROW('w', "w. Event LOMF DOWN Settings", "Event LOMF DOWN Enable", Event_LOMF_DOWN_Enable),
	EVENT_ROW('e', "e. Event RAI UP Settings", "Event RAI UP Enable", Event_RAI_UP_Enable),
	EVENT_ROW('r', "r. Event RAI DOWN Settings", "Event RAI DOWN Enable", Event_RAI_DOWN_Enable),
	EVENT_ROW('t', "t. Event MRAI UP Settings", "Event MRAI UP Enable", Event_MRAI_UP_Enable),
	EVENT_ROW('y', "y. Event MRAI DOWN Settings", "Event MRAI DOWN Enable", Event_MRAI_DOWN_Enable),
	EVENT_ROW('u', "u. Event 10E3 UP Settings", "Event 10E3 UP Enable", Event_10E3_UP_Enable),
	EVENT_ROW('i', "i. Event 10E3 DOWN Settings", "Event 10E3 DOWN Enable", Event_10E3_DOWN_Enable),
	EVENT_ROW('o', "o. Event Code Error Level Settings", "Event Code Error Level Enable",
		  Event_Code_Error_Count_Level_Enable),
	EVENT_ROW('p', "p. Event Slip Error Level Settings", "Event Slip Error Level Enable",
		  Event_Slip_Error_Count_Level_Enable),
	{.Key = 'a', .Line = "a. Event ETH LINK UP Settings\n", .Label = "Event ETH LINK UP Enable",
	 .Action = Ethernet_Event<&C::SW_Eth_Event_Link_Up_Enable>},
	{.Key = 's', .Line = "s. Event ETH LINK DOWN Settings\n", .Label = "Event ETH LINK DOWN Enable",
	 .Action = Ethernet_Event<&C::SW_Eth_Event_Link_Down_Enable>},
	{.Key = 'd', .Line = "d. Code Error Count Level(%s)\n", .Prompt = P::Int, .Label = "Code Error Count Level",
	 .Field = &C::Code_Error_Count_Level, .Check = Settings_Check_Not_Negative,
	 .Report = "Code Error Count Level: %s\n"},
	{.Key = 'f', .Line = "f. Slip Error Count Level(%s)\n", .Prompt = P::Int, .Label = "Slip Error Count Level",
	 .Field = &C::Slip_Error_Count_Level, .Check = Settings_Check_Not_Negative,
	 .Report = "Slip Error Count Level: %s\n"},
	{.Key = 'z', .Line = "z. All Events Enable\n", .Action = All_Events<true, true>},
	{.Key = 'x', .Line = "x. All Events Disable\n", .Action = All_Events<false, true>},
};

#undef EVENT_ROW

} // namespace

// The behaviour is in SNMP_Rows; a new item needs a row there and no change here.
void SNMP_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, const Console_User_t &user,
			uint8_t *force_exit)
{
	Settings_Menu_t menu(program, edit, user, {.Title = "SNMP Settings Menu", .Rows = SNMP_Rows});
	menu.Run(force_exit);
}

// Also entered from inside a running settings menu through Events_Menu_Run, with that menu's
// record and exit flag, so it must not assume it is the outermost menu.
void SNMP_Events_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, const Console_User_t &user,
		      uint8_t *force_exit)
{
	Settings_Menu_t menu(program, edit, user, {.Title = "SNMP Events Settings Menu", .Rows = Events_Rows});
	menu.Run(force_exit);
}

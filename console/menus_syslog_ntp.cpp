// The NTP and SYSLOG settings menus and the message viewers of the syslog agent's files.

#include <ctime>
#include <string>

#include "common/command_runner.h"
#include "common/console_input.h"
#include "common/fixed_text.h"
#include "common/messages_filter.h"
#include "common/zem_client.h"
#include "console/menus.h"
#include "console/settings_menu.h"
#include "daemon/network.h"
#include "daemon/sntp.h"

// ---------------------------------------------------------------- message viewers

namespace {

constexpr const char *Syslog_Device_Tag = "ZEM_mini";
constexpr const char *Syslog_View_Script = "/mnt/syslog_view_messages.sh\n";

// The agent's RAM file while it exists; after a reboot only its flash file holds the log.
std::string Messages_File(const AT91_IRQ_Test_Processor_Cli_t &program)
{
	// The choice is made anew on each call, so a view opened after the RAM file appears reads that
	// file instead of the flash one. Both branches are strings, so the caller gets its own copy
	// and not a reference into Paths.
	const std::string &ram = program.Paths.Messages_RAM;
	return File_Exists(ram.c_str()) ? ram : program.Paths.Messages_Flash;
}

// Last step of all three viewers. The filter's result arrives as written: true runs the view
// script, false prints the "not found" line instead. The same flag is returned unchanged, so a
// caller learns whether there was something to show.
bool Messages_Show(AT91_IRQ_Test_Processor_Cli_t &program, bool written)
{
	// The script is a separate process with its own output. Text still buffered in program.Out
	// would otherwise appear after the script's lines instead of before them.
	std::fflush(program.Out);
	if (written)
		System_Cmd_Run(Syslog_View_Script);
	else
		std::fprintf(program.Out, "\nNo SYSLOG Messages found\n");
	std::fflush(program.Out);
	return written;
}

// Shared path of the channel and ETH viewers, which differ just in the key word they pass. The
// list must hold at least count numbers, and both go to the filter as they are.
bool Messages_Keyed_Show(AT91_IRQ_Test_Processor_Cli_t &program, const char *key, const int *list, int count)
{
	const std::string &work = program.Paths.Syslog_View_Work;
	// The filter is an argument of Messages_Show, so it has finished with the work path before the
	// script can start.
	return Messages_Show(program, Syslog_Messages_Filter(Messages_File(program).c_str(), work.c_str(),
							     Syslog_Device_Tag, key, list, count));
}

} // namespace

// Unkeyed view: it filters by the device tag alone, with no channel or port list, and then shares
// the display step with the keyed views.
bool Syslog_Messages_View(AT91_IRQ_Test_Processor_Cli_t &program)
{
	const std::string &work = program.Paths.Syslog_View_Work;
	return Messages_Show(program, Messages_Files_Filter(Messages_File(program).c_str(), work.c_str(), Syslog_Device_Tag));
}

bool Syslog_Messages_View_Channels(AT91_IRQ_Test_Processor_Cli_t &program, const int *channels, int count)
{
	return Messages_Keyed_Show(program, "Channel", channels, count);
}

bool Syslog_Messages_View_Eth(AT91_IRQ_Test_Processor_Cli_t &program, const int *ports, int count)
{
	return Messages_Keyed_Show(program, "ETH", ports, count);
}

// ---------------------------------------------------------------- SYSLOG settings menu

namespace {

using Common = ZEM_Config_Common_Struct_t;

// The only action in these two menus that can return true, which happens when the filter reported
// messages and the script was run.
bool Syslog_View_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	return Syslog_Messages_View(menu.Program);
}

// Returns false whatever the user answers at the prompt, since the outcome of the prompt is not
// passed on.
bool Syslog_Clear_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	Syslog_Clear_Prompt(menu.Program);
	return false;
}

// The agent binds and sends with 16-bit ports: a larger number would name another port.
constexpr Settings_Menu_Row_t Syslog_Rows[] = {
	{.Key = '1', .Line = "1. SYSLOG Enable (%s)\n", .Prompt = Settings_Prompt_t::Yes_No, .Label = "SYSLOG Enable",
	 .Field = &Common::SYSLOG_Enable, .Report = "SYSLOG Enable: %s\n"},
	{.Key = '2', .Line = "2. SYSLOG Local Port(%s)\n", .Prompt = Settings_Prompt_t::Int, .Label = "SYSLOG Local Port",
	 .Field = &Common::SYSLOG_Local_Port, .Check = Settings_Check_Range<0, 65535>,
	 .Report = "SYSLOG Local Port: %s\n"},
	{.Key = '3', .Line = "3. SYSLOG Remote IP (%s)\n", .Prompt = Settings_Prompt_t::IP, .Label = "SYSLOG Remote IP",
	 .Field = &Common::SYSLOG_Remote_IP, .Report = "SYSLOG Remote IP: %s\n"},
	{.Key = '4', .Line = "4. SYSLOG Remote Port (%s)\n", .Prompt = Settings_Prompt_t::Int, .Label = "SYSLOG Remote Port",
	 .Field = &Common::SYSLOG_Remote_Port, .Check = Settings_Check_Range<0, 65535>,
	 .Report = "SYSLOG Remote Port: %s\n"},
	{.Key = '5', .Line = "5. View SYSLOG Messages\n", .Action = Syslog_View_Action},
	{.Key = '6', .Line = "6. Clear SYSLOG Messages\n", .Action = Syslog_Clear_Action},
};

} // namespace

// The menu object lives for this call only and works on the caller's edit record by reference, so
// edit must outlive the call. The row table is static and can be shared by successive menus.
void SYSLOG_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, const Console_User_t &user,
			  uint8_t *force_exit)
{
	Settings_Menu_t menu(program, edit, user, {.Title = "SYSLOG Settings Menu", .Rows = Syslog_Rows});
	menu.Run(force_exit);
}

// ---------------------------------------------------------------- NTP settings menu

namespace {

// Writes no newline, so whatever is printed next continues on the same line. Both texts are built
// on each call, which keeps the clock and uptime current.
void Clock_Line_Print(Settings_Menu_t &menu)
{
	std::fprintf(menu.Out, "[%s][%s]", Menu_Calendar_Text(menu.Program).c_str(),
		     Menu_Uptime_Text(menu.Program).c_str());
}

// The plus flag keeps the sign visible for offsets east of UTC: 2 gives "+2", -5 gives "-5" and 0
// gives "+0". Sixteen bytes hold the longest 32-bit int with its sign and terminator.
std::string Zone_Text(const Settings_Menu_t &menu, const Settings_Menu_Row_t &)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%+d", static_cast<int>(menu.Edit.Config.Common.NTP_Time_Zone));
	return text;
}

// Zero is shown as switched off rather than as a duration: 0 gives "0(off)", 1 gives "1 hour" and
// 24 gives "24 hours".
std::string Update_Hours_Text(const Settings_Menu_t &menu, const Settings_Menu_Row_t &)
{
	const int hours = menu.Edit.Config.Common.NTP_Force_Update_Time;
	return std::to_string(hours) + (hours == 0 ? "(off)" : hours == 1 ? " hour" : " hours");
}

bool Local_Time_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	// The blank line after the time is the menu's own.
	std::fprintf(menu.Out, "Local Time: %s\n\n", Menu_Calendar_Text(menu.Program).c_str());
	return false;
}

// Works from the record being edited, so a server or zone just entered is used here. The zone is
// applied first, before the local time is printed at the end. That time is printed after a failed
// query too, and then shows the clock as it stands.
bool Time_Update_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &line)
{
	Menu_Time_Zone_Set(menu.Edit);
	Syslog_Message_Send("NTP: Restart");
	// A copy, so that sending the query's output to this menu leaves the program's own setup
	// untouched.
	NTP_Query_Setup_t query = menu.Program.NTP_Query;
	query.Out = menu.Out;
	const std::string server = Fixed_Text_String(menu.Edit.Config.Common.NTP_Remote_Server);
	std::fflush(menu.Out);
	// One text serves both the syslog message and the console line, so the two cannot disagree
	// about the outcome.
	const char *result = NTP_Time_Update(server.c_str(), query) ? "NTP: Time Updated by User - Ok"
								    : "NTP: Time Updated by User - Failed";
	Syslog_Message_Send(result);
	std::fprintf(menu.Out, "%s\n", result);
	return Local_Time_Action(menu, row, line);
}

bool Local_Time_Set_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &line)
{
	// Clock_Get, when set, replaces the system clock as the source of the suggested time. It does
	// not affect what Local_Time_Set is given beyond that suggestion.
	const time_t now = menu.Program.Clock_Get ? menu.Program.Clock_Get() : std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	char text[100];
	// The current time is put in the buffer before the prompt, in the full form the prompt
	// describes. tm counts years from 1900 and months from 0, so 124 and 0 become "2024-01". The
	// buffer is larger than this text to leave room for what the user types.
	std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
		      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
	Console_Input_String("Enter Local Time\n(format: [YYYY-MM-DD] hh:mm[:ss])\n", text, sizeof(text), false,
			     menu.In, menu.Out);
	std::fflush(menu.Out);
	// One argument of the date tool, never shell text.
	Local_Time_Set(text, false);
	// The time is read again for this line, so it shows the clock after the set attempt and not
	// the text that was typed.
	return Local_Time_Action(menu, row, line);
}

bool Uptime_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	std::fprintf(menu.Out, "Uptime: %s\n", Menu_Uptime_Text(menu.Program).c_str());
	return false;
}

// Choice 4 is split over two neighbouring rows: the first has a line but no key, the second a key
// but no line. Keep them together, and change a key along with the digit in its line, because the
// two are written separately. The zone is a whole number of hours from -12 to 14, both ends
// included.
constexpr Settings_Menu_Row_t NTP_Rows[] = {
	{.Key = '1', .Line = "1. NTP Enable (%s)\n", .Prompt = Settings_Prompt_t::Yes_No, .Label = "NTP Enable",
	 .Field = &Common::NTP_Enable, .Report = "NTP Enable: %s\n"},
	{.Key = '2', .Line = "2. NTP Remote Server (%s)\n", .Prompt = Settings_Prompt_t::Plain_Text,
	 .Label = "NTP Remote Server", .Field = &Common::NTP_Remote_Server, .Report = "NTP Remote Server: %s\n"},
	{.Key = '3', .Line = "3. NTP Time Zone (%s)\n", .Prompt = Settings_Prompt_t::Int, .Label = "NTP Time Zone",
	 .Field = &Common::NTP_Time_Zone, .Check = Settings_Check_Range<-12, 14>, .Report = "NTP Time Zone: %s\n",
	 .Show = Zone_Text},
	// The title shows the hours with their unit, the report the number alone.
	{.Line = "4. NTP Force Update Time (%s)\n", .Field = &Common::NTP_Force_Update_Time, .Show = Update_Hours_Text},
	{.Key = '4', .Prompt = Settings_Prompt_t::Int, .Label = "NTP Force Update Time",
	 .Field = &Common::NTP_Force_Update_Time, .Check = Settings_Check_Not_Negative,
	 .Report = "NTP Force Update Time: %s\n"},
	{.Key = '5', .Line = "5. NTP Update Time From Server\n", .Action = Time_Update_Action},
	{.Key = '6', .Line = "6. Get Local Time\n", .Action = Local_Time_Action},
	{.Key = '7', .Line = "7. Set Local Time\n", .Action = Local_Time_Set_Action},
	{.Key = '8', .Line = "8. Get Uptime\n", .Action = Uptime_Action},
};

} // namespace

// Unlike the SYSLOG menu, this one passes a title prefix, which puts the clock and uptime in front
// of the title.
void NTP_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, const Console_User_t &user,
		       uint8_t *force_exit)
{
	Settings_Menu_t menu(program, edit, user,
			     {.Title = "NTP Settings Menu", .Rows = NTP_Rows, .Title_Prefix = Clock_Line_Print});
	menu.Run(force_exit);
}

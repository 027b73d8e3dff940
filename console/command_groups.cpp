// The console's small command groups: menu, time, route, reload, changes, device, software,
// info and statistics. Each handler marks the line realized, does nothing more in check mode,
// and answers 1; a group answers 0 for an identifier of another group.

#include <sys/sysinfo.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/command_runner.h"
#include "common/zem_client.h"
#include "console/edit_rebase.h"
#include "console/processor_cli.h"
#include "daemon/network.h"
#include "daemon/version_info.h"

namespace {

using Operation_t = int (AT91_IRQ_Test_Processor_Cli_t::*)(const Cli_Command_Abstract_t &, bool);

// Ties a command identifier to the member function that carries it out. Each group keeps a table
// of these, and Operation_Run searches it.
struct Operation_Entry_t {
	int ID;
	Operation_t Operation;
};

// The word at a position counted from 1; empty when the command has no such word.
std::string Word(const Cli_Command_Abstract_t &command, std::size_t position)
{
	// Positions outside the command give an empty word, so handlers can ask for an optional word
	// without checking the count first. Testing for 0 also keeps position - 1 from wrapping round
	// to a huge index.
	if (position == 0 || position > command.Items.size())
		return {};
	return command.Items[position - 1]->Value;
}

// The operation of the identifier in the group's table; 0 when it is not the group's.
template <std::size_t N>
int Operation_Run(AT91_IRQ_Test_Processor_Cli_t &program, const Operation_Entry_t (&table)[N],
		  const Cli_Command_Abstract_t &command, bool check)
{
	// The first entry with the identifier wins, and its handler's answer is passed on unchanged.
	// When nothing matches, 0 comes back and Realized has not been touched.
	for (const Operation_Entry_t &entry : table)
		if (entry.ID == command.ID)
			return (program.*entry.Operation)(command, check);
	return 0;
}

// Two line feeds, the text and a line end.
void Line_Print(std::FILE *out, const char *text)
{
	std::fprintf(out, "\n\n%s\n", text);
}

} // namespace

// The handler protocol: true when the operation is to be carried out now.
#define CLI_HANDLER_BEGIN(check)                                                                       \
	do {                                                                                           \
		Realized = 1;                                                                          \
		if (check)                                                                             \
			return 1;                                                                      \
	} while (0)

// ---------------------------------------------------------------- menu

int AT91_IRQ_Test_Processor_Cli_t::Execute_Menu(const Cli_Command_Abstract_t &command, bool check)
{
	using P = AT91_IRQ_Test_Processor_Cli_t;
	// The bare menu command and "menu main" share one handler. An identifier listed here is not
	// necessarily realized: the handlers made by MENU_PLACE answer 0 to a check.
	static const Operation_Entry_t table[] = {
		{ZEM_Cli_Command_ID_menu, &P::Command_Menu_Main},
		{ZEM_Cli_Command_ID_menu_main, &P::Command_Menu_Main},
		{ZEM_Cli_Command_ID_menu_basic, &P::Command_Menu_Basic},
		{ZEM_Cli_Command_ID_menu_device, &P::Command_Menu_Device},
		{ZEM_Cli_Command_ID_menu_channels, &P::Command_Menu_Channels},
		{ZEM_Cli_Command_ID_menu_vlan, &P::Command_Menu_Vlan},
		{ZEM_Cli_Command_ID_menu_snmp, &P::Command_Menu_Snmp},
		{ZEM_Cli_Command_ID_menu_snmp_events, &P::Command_Menu_Snmp_Events},
		{ZEM_Cli_Command_ID_menu_syslog, &P::Command_Menu_Syslog},
		{ZEM_Cli_Command_ID_menu_ntp, &P::Command_Menu_Ntp},
		{ZEM_Cli_Command_ID_menu_debug, &P::Command_Menu_Debug},
		{ZEM_Cli_Command_ID_menu_debug_hardware, &P::Command_Menu_Debug_Hardware},
	};
	// The menus apply what they change themselves, at once.
	const uint8_t auto_before = Apply_Auto, force_before = Apply_Force;
	// The control menu reads the switch configuration over the session's copies: what the
	// command line changed there and did not apply yet is kept aside for the return.
	std::unique_ptr<SW_Config_Struct_t> switch_edit, switch_running;
	// The byte comparison finds out whether edits are pending. In check mode, without switch
	// control or with equal copies, both pointers stay null, which tells Menu_Return_Refresh that
	// there is nothing to put back.
	if (!check && Switch_Control && Switch_Edit && Switch_Running &&
	    std::memcmp(Switch_Edit, Switch_Running, sizeof(SW_Config_Struct_t)) != 0) {
		// The edited copy is kept together with the running copy it was made against, because the
		// later rebase takes both. The menu may overwrite the session's own pair in the meantime.
		switch_edit = std::make_unique<SW_Config_Struct_t>(*Switch_Edit);
		switch_running = std::make_unique<SW_Config_Struct_t>(*Switch_Running);
	}
	Apply_Auto = 1;
	Apply_Force = 0;
	const int result = Operation_Run(*this, table, command, check);
	// The flags are put back before the refresh and in check mode too, so whatever a menu leaves
	// in them does not reach the command line.
	Apply_Auto = auto_before;
	Apply_Force = force_before;
	// The kept copies still belong to this function and are only lent for the call;
	// Menu_Return_Refresh may change the edited one.
	if (!check)
		Menu_Return_Refresh(switch_edit.get(), switch_running.get());
	return result;
}

void AT91_IRQ_Test_Processor_Cli_t::Menu_Return_Refresh(SW_Config_Struct_t *switch_edit,
							const SW_Config_Struct_t *switch_running)
{
	// The menus sent their changes to the daemon on records of their own: copies kept from
	// before would undo them with the next apply. The command line's edits that were not
	// applied go on top of the daemon's record, so that a visit loses neither.
	ZEM_Config_Record_t daemon{};
	// The daemon is asked only when the session holds both copies. If the whole record does not
	// arrive, both stay as they were, and the switch part below still runs.
	if (Config_Edit && Config_Running && ZEM_Client_Settings_Get(&daemon)) {
		const int channels = Channels_Count();
		// All three records get the same treatment from the channel count upwards, so that the
		// rebase compares like with like and channels beyond the count do not pass for edits.
		ZEM_Config_Channels_Disable_From(daemon, channels);
		ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
		ZEM_Config_Channels_Disable_From(*Config_Running, channels);
		// This has to come before Config_Running is replaced, since the old running copy is the
		// base that shows what was edited. For a field running at 5, edited to 7 and now 6 at the
		// daemon, 7 stays in the edit; left unedited at 5, it becomes 6.
		Config_Edits_Rebase(*Config_Edit, *Config_Running, daemon);
		*Config_Running = daemon;
	}
	// What the menus applied to the switch is the applied copy; what they left unapplied was
	// given up on leaving them.
	if (Switch_Control && Switch_Edit && Switch_Running) {
		// With no edits kept aside this is the final state: edit and running are equal, and
		// nothing is pending.
		std::memcpy(Switch_Edit, Switch_Running, sizeof(SW_Config_Struct_t));
		if (switch_edit && switch_running) {
			// The kept edits are moved from the old running copy onto the present one, and the
			// result replaces the plain copy made just above.
			Switch_Edits_Rebase(*switch_edit, *switch_running, *Switch_Running);
			std::memcpy(Switch_Edit, switch_edit, sizeof(SW_Config_Struct_t));
		}
	}
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Menu_Main(const Cli_Command_Abstract_t &, bool check)
{
	// The macro contains a return: in check mode the handler ends here with 1, and nothing below
	// it runs. Anything with an effect must therefore stand after it.
	CLI_HANDLER_BEGIN(check);
	uint8_t force_exit = 0;
	// The menu gets a place for its exit flag, but the value is not used afterwards; the command
	// answers 1 however the menu was left.
	Line_Mode([&] { Control_Main_Menu(*this, &force_exit); });
	return 1;
}

// The menus that the tree does not offer open the main menu; their check answers "not realized".
#define MENU_PLACE(name)                                                                                \
	int AT91_IRQ_Test_Processor_Cli_t::name(const Cli_Command_Abstract_t &, bool check)            \
	{                                                                                               \
		if (check) {                                                                            \
			Realized = 0;                                                                   \
			return 0;                                                                       \
		}                                                                                       \
		Realized = 1;                                                                           \
		uint8_t force_exit = 0;                                                                 \
		Line_Mode([&] { Control_Main_Menu(*this, &force_exit); });                              \
		return 1;                                                                               \
	}
// Each of these lines defines a complete handler. They are reached through Execute_Menu's table
// like the other menus, so a run gets the same flag handling and the same refresh on return.
MENU_PLACE(Command_Menu_Basic)
MENU_PLACE(Command_Menu_Device)
MENU_PLACE(Command_Menu_Channels)
MENU_PLACE(Command_Menu_Vlan)
MENU_PLACE(Command_Menu_Snmp)
MENU_PLACE(Command_Menu_Snmp_Events)
MENU_PLACE(Command_Menu_Syslog)
MENU_PLACE(Command_Menu_Ntp)
#undef MENU_PLACE

int AT91_IRQ_Test_Processor_Cli_t::Command_Menu_Debug(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	// Runs with the flags Execute_Menu has set, Apply_Auto at 1 and Apply_Force at 0.
	Line_Mode([&] { Console_Debug_Menu_Open(*this); });
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Menu_Debug_Hardware(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	// The menu's mode line must not follow the typed command on its line.
	std::fprintf(Out, "\n\n");
	Line_Mode([&] { Debug_Hardware_Menu_Open(*this); });
	return 1;
}

// ---------------------------------------------------------------- time

int AT91_IRQ_Test_Processor_Cli_t::Execute_Time(const Cli_Command_Abstract_t &command, bool check)
{
	using P = AT91_IRQ_Test_Processor_Cli_t;
	// The bare time command is the same as "time get".
	static const Operation_Entry_t table[] = {
		{ZEM_Cli_Command_ID_time, &P::Command_Time_Get},
		{ZEM_Cli_Command_ID_time_get, &P::Command_Time_Get},
		{ZEM_Cli_Command_ID_time_set, &P::Command_Time_Set},
	};
	return Operation_Run(*this, table, command, check);
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Time_Get(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	// Clock_Get, when set, takes the place of the system clock. Execute_Other makes the same
	// choice, so both commands show the same clock.
	const time_t now = Clock_Get ? Clock_Get() : std::time(nullptr);
	char text[64];
	// ctime_r ends its text with a line feed, hence none in the format. It needs at least 26 bytes
	// of buffer.
	std::fprintf(Out, "\n\nLocal Time: %s", ctime_r(&now, text));
	std::fflush(Out);
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Time_Set(const Cli_Command_Abstract_t &command, bool check)
{
	CLI_HANDLER_BEGIN(check);
	std::fprintf(Out, "\n\n");
	std::fflush(Out);
	// The value may be one word or two. With A as the third word and B as the fourth, the text is
	// "A B"; with three words it is just A, without a trailing space.
	std::string text = Word(command, 3);
	if (command.Items.size() >= 4)
		text += " " + Word(command, 4);
	Local_Time_Set(text.c_str(), false);
	return 1;
}

// ---------------------------------------------------------------- route

int AT91_IRQ_Test_Processor_Cli_t::Execute_Route(const Cli_Command_Abstract_t &command, bool check)
{
	using P = AT91_IRQ_Test_Processor_Cli_t;
	// The bare route command is the same as "route get".
	static const Operation_Entry_t table[] = {
		{ZEM_Cli_Command_ID_route, &P::Command_Route_Get},
		{ZEM_Cli_Command_ID_route_get, &P::Command_Route_Get},
		{ZEM_Cli_Command_ID_route_flush, &P::Command_Route_Flush},
		{ZEM_Cli_Command_ID_route_fill, &P::Command_Route_Fill},
		{ZEM_Cli_Command_ID_route_vlan_load, &P::Command_Route_Vlan_Load},
		{ZEM_Cli_Command_ID_route_vlan_unload, &P::Command_Route_Vlan_Unload},
	};
	return Operation_Run(*this, table, command, check);
}

// Makes a handler that runs one fixed shell line. The flush before Command_Shell sends the blank
// lines out first; output that the command writes past this stream's buffer could otherwise appear
// ahead of them.
#define SHELL_COMMAND(name, text)                                                                       \
	int AT91_IRQ_Test_Processor_Cli_t::name(const Cli_Command_Abstract_t &, bool check)            \
	{                                                                                               \
		CLI_HANDLER_BEGIN(check);                                                               \
		std::fprintf(Out, "\n\n");                                                              \
		std::fflush(Out);                                                                       \
		Command_Shell(text);                                                                    \
		return 1;                                                                               \
	}
// The two module commands end in "&", so the shell does not wait for insmod or rmmod: the
// handler's 1 does not mean that the module is already loaded or gone.
SHELL_COMMAND(Command_Route_Get, "route")
SHELL_COMMAND(Command_Route_Flush, "ip route flush all")
SHELL_COMMAND(Command_Route_Vlan_Load, "insmod /mnt/8021q.ko &")
SHELL_COMMAND(Command_Route_Vlan_Unload, "rmmod 8021q &")
#undef SHELL_COMMAND

int AT91_IRQ_Test_Processor_Cli_t::Command_Route_Fill(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	std::fprintf(Out, "\n\n");
	std::fflush(Out);
	// The command counts as realized even without the two configuration copies; there is just
	// nothing to work on.
	if (!Config_Edit || !Config_Running)
		return 1;
	ZEM_Client_Settings_Get(Config_Edit.get());
	Netpoll_Sockets_VLAN_Change(Config_Edit.get(), Config_Running.get(), 1);
	return 1;
}

// ---------------------------------------------------------------- reload

int AT91_IRQ_Test_Processor_Cli_t::Execute_Reload(const Cli_Command_Abstract_t &command, bool check)
{
	using P = AT91_IRQ_Test_Processor_Cli_t;
	// There is no entry for a bare reload, so such an identifier would get 0 from this group.
	static const Operation_Entry_t table[] = {
		{ZEM_Cli_Command_ID_reload_in, &P::Command_Reload_In},
		{ZEM_Cli_Command_ID_reload_off, &P::Command_Reload_Off},
		{ZEM_Cli_Command_ID_reload_get, &P::Command_Reload_Get},
	};
	return Operation_Run(*this, table, command, check);
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Reload_In(const Cli_Command_Abstract_t &command, bool check)
{
	CLI_HANDLER_BEGIN(check);
	// The word is in minutes and the daemon takes seconds: "5" is sent as 300. A 0 is sent as it
	// is, and Command_Reload_Get words that value as "reload now...".
	const int seconds = std::atoi(Word(command, 3).c_str()) * 60;
	// The new time is printed only once the daemon has acknowledged it.
	if (!ZEM_Client_Reload_Time_Set(seconds))
		Line_Print(Out, "Error: can not set value");
	else
		std::fprintf(Out, "\n\nreload in %d sec\n", seconds);
	std::fflush(Out);
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Reload_Off(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	// -1 stands for no reload: Command_Reload_Get reports any negative value as disabled. 0 would
	// not do, as it means that the reload is due.
	Line_Print(Out, ZEM_Client_Reload_Time_Set(-1) ? "reload disabled" : "Error: can not set value");
	std::fflush(Out);
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Reload_Get(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	int32_t seconds = 0;
	// A failed read is told apart first, because seconds is written only when a reply arrived and
	// its starting 0 would otherwise read as "reload now...".
	if (!ZEM_Client_Reload_Time_Get(&seconds))
		Line_Print(Out, "Error: can not get Status");
	else if (seconds > 0)
		std::fprintf(Out, "\n\nreload in %d sec\n", seconds);
	else
		Line_Print(Out, seconds == 0 ? "reload now..." : "reload disabled");
	std::fflush(Out);
	return 1;
}

// ---------------------------------------------------------------- changes

int AT91_IRQ_Test_Processor_Cli_t::Execute_Changes(const Cli_Command_Abstract_t &command, bool check)
{
	using P = AT91_IRQ_Test_Processor_Cli_t;
	static const Operation_Entry_t table[] = {
		{ZEM_Cli_Command_ID_changes_apply_auto, &P::Command_Changes_Apply_Auto_Get},
		{ZEM_Cli_Command_ID_changes_apply_auto_get, &P::Command_Changes_Apply_Auto_Get},
		{ZEM_Cli_Command_ID_changes_apply_auto_set, &P::Command_Changes_Apply_Auto_Set},
		{ZEM_Cli_Command_ID_changes_apply_force, &P::Command_Changes_Apply_Force},
	};
	return Operation_Run(*this, table, command, check);
}

void AT91_IRQ_Test_Processor_Cli_t::Apply_Auto_Print()
{
	// Shared by the get and set handlers, so a set answers with the state now in force.
	std::fprintf(Out, "\n\nchanges apply auto %s\n", Apply_Auto ? "enabled" : "disabled");
	std::fflush(Out);
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Changes_Apply_Auto_Get(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	Apply_Auto_Print();
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Changes_Apply_Auto_Set(const Cli_Command_Abstract_t &command, bool check)
{
	CLI_HANDLER_BEGIN(check);
	// Only the exact fifth word "disable" turns the flag off; any other word, or none, turns it
	// on.
	Apply_Auto = Word(command, 5) == "disable" ? 0 : 1;
	Apply_Auto_Print();
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Changes_Apply_Force(const Cli_Command_Abstract_t &, bool check)
{
	CLI_HANDLER_BEGIN(check);
	// Only raises the flag: nothing is applied or printed here. Execute_Menu lowers it for the
	// length of a menu and then restores it.
	Apply_Force = 1;
	return 1;
}

// ---------------------------------------------------------------- device

int AT91_IRQ_Test_Processor_Cli_t::Execute_Device(const Cli_Command_Abstract_t &command, bool check)
{
	// This first switch only decides whether the identifier belongs to the group, before Realized
	// is touched. Keep it in step with the second one: an identifier added only below would be
	// answered 0, and one added only here would count as realized and do nothing.
	switch (command.ID) {
	case ZEM_Cli_Command_ID_device_start:
	case ZEM_Cli_Command_ID_device_stop:
	case ZEM_Cli_Command_ID_device_reboot:
	case ZEM_Cli_Command_ID_device_reboot_force:
	case ZEM_Cli_Command_ID_device_copy_running_config_startup_config:
	case ZEM_Cli_Command_ID_device_copy_startup_config_running_config:
	case ZEM_Cli_Command_ID_device_copy_default_config_running_config:
	case ZEM_Cli_Command_ID_device_test_hwtx_enable_disable:
	case ZEM_Cli_Command_ID_device_test_hwtx_get:
		break;
	default:
		return 0;
	}
	CLI_HANDLER_BEGIN(check);
	switch (command.ID) {
	case ZEM_Cli_Command_ID_device_start:
		std::fprintf(Out, "\n\n");
		Line_Mode([&] { Start_Prompt(*this); });
		break;
	case ZEM_Cli_Command_ID_device_stop:
		std::fprintf(Out, "\n\n");
		Line_Mode([&] { Stop_Prompt(*this); });
		break;
	case ZEM_Cli_Command_ID_device_reboot:
		std::fprintf(Out, "\n\n");
		Line_Mode([&] { Reboot_Prompt(*this); });
		break;
	// The forced form sends the request directly, without the prompt that the plain reboot opens
	// in Line_Mode.
	case ZEM_Cli_Command_ID_device_reboot_force:
		std::fprintf(Out, "\n\n");
		Reboot_Request(*this);
		break;
	case ZEM_Cli_Command_ID_device_copy_running_config_startup_config:
		Config_Save();
		break;
	case ZEM_Cli_Command_ID_device_copy_startup_config_running_config:
		Startup_Config_Load();
		break;
	case ZEM_Cli_Command_ID_device_copy_default_config_running_config:
		Default_Config_Load();
		break;
	case ZEM_Cli_Command_ID_device_test_hwtx_enable_disable: {
		// Any fourth word other than "enable" stops the test.
		const bool enable = Word(command, 4) == "enable";
		std::fprintf(Out, "\n\nSend: Test HW_TX %s\n", enable ? "Start" : "Stop");
		// Flushed before the exchange, which can last until the client's receive time-out, so that
		// the user sees what is being sent while waiting.
		std::fflush(Out);
		ZEM_Client_Test_HWTX_Set(enable ? 1 : 0);
		break;
	}
	case ZEM_Cli_Command_ID_device_test_hwtx_get: {
		int32_t value = 0;
		ZEM_Client_Test_HWTX_Get(&value);
		std::fprintf(Out, "\n\nTest HW_TX %s\n", value ? "enabled" : "disabled");
		break;
	}
	}
	// Sends out what the cases above printed without a flush of their own.
	std::fflush(Out);
	return 1;
}

void Reboot_Request(AT91_IRQ_Test_Processor_Cli_t &program)
{
	// ZEM_Client_Reboot sends to the syslog agent first and then to the daemon, and returns the
	// daemon's result. The warning therefore says nothing about the agent.
	if (!ZEM_Client_Reboot())
		std::fprintf(program.Out, "<Warning: Client Reboot - Failed (main program is not running?)>\n");
	std::fflush(program.Out);
}

// ---------------------------------------------------------------- software, info, statistics

void AT91_IRQ_Test_Processor_Cli_t::Software_Version_Show(bool descriptions, bool skip_without_crc)
{
	ZEM_Version_Info_t info{};
	// The reader fills 736 bytes, so ZEM_Version_Info_t must not be smaller than that. The record
	// is printed only if it arrived whole.
	const bool read = ZEM_Client_Version_Info_Get(&info);
	std::fprintf(Out, "\n");
	if (read)
		Software_Version_Print(&info, Out, descriptions, skip_without_crc);
	else
		std::fprintf(Out, "Error: can not get Status\n");
	std::fflush(Out);
}

int AT91_IRQ_Test_Processor_Cli_t::Execute_Software(const Cli_Command_Abstract_t &command, bool check)
{
	if (command.ID != ZEM_Cli_Command_ID_software_crc32 && command.ID != ZEM_Cli_Command_ID_software_crc32_verbose)
		return 0;
	CLI_HANDLER_BEGIN(check);
	// The verbose form differs only in asking for descriptions; both forms skip the entries
	// without a CRC, unlike the info command.
	Software_Version_Show(command.ID == ZEM_Cli_Command_ID_software_crc32_verbose, true);
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Execute_Other(const Cli_Command_Abstract_t &command, bool check)
{
	if (command.ID != ZEM_Cli_Command_ID_info && command.ID != ZEM_Cli_Command_ID_info_get)
		return 0;
	CLI_HANDLER_BEGIN(check);
	// Here the descriptions are shown and entries without a CRC are not skipped, so the list can
	// be longer than that of the software commands.
	Software_Version_Show(true, false);
	const time_t now = Clock_Get ? Clock_Get() : std::time(nullptr);
	char text[64];
	// The width of 12 aligns the labels of this line and the uptime line on the right. The line
	// end comes from ctime_r.
	std::fprintf(Out, "%12s: %s", "Local Time", ctime_r(&now, text));
	long uptime = 0;
	// Uptime_Get, when set, replaces the system's figure. If sysinfo fails instead, uptime stays 0
	// and prints as 00:00:00:00.
	if (Uptime_Get) {
		uptime = Uptime_Get();
	} else {
		// The word struct is required, because a function named sysinfo exists beside the type.
		struct sysinfo info {};
		if (sysinfo(&info) == 0)
			uptime = info.uptime;
	}
	// Days, hours, minutes and seconds are split by whole-number division. For 93784 s: 1 day; 26
	// whole hours less 24 leave 2; 1563 whole minutes less 26 * 60 leave 3; the remainder is 4 s.
	// It prints as 01:02:03:04.
	const long days = uptime / 86400;
	std::fprintf(Out, "%12s: %02ld:%02ld:%02ld:%02ld\n", "Uptime", days, uptime / 3600 - days * 24,
		     uptime / 60 - (uptime / 3600) * 60, uptime % 60);
	std::fflush(Out);
	return 1;
}

// Answers as the other groups do for a foreign identifier: 0, with Realized left alone, in check
// mode and in a run alike.
int AT91_IRQ_Test_Processor_Cli_t::Execute_Statistics(const Cli_Command_Abstract_t &, bool)
{
	// No command of the tree starts with statistics.
	return 0;
}

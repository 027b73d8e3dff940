// The control main menu of the console, its change check, the auto reload menu and the
// confirmation prompts.

#include <chrono>
#include <cstring>
#include <functional>
#include <sys/sysinfo.h>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "common/command_runner.h"
#include "common/console_input.h"
#include "common/packet_statistics.h"
#include "common/socket_cmd.h"
#include "common/zem_client.h"
#include "console/menus.h"
#include "daemon/config_apply.h"
#include "daemon/config_file.h"
#include "daemon/e1_views.h"
#include "daemon/network.h"
#include "daemon/printouts.h"
#include "hardware/sfp.h"
#include "switch/switch_apply.h"
#include "switch/switch_text.h"

namespace {

constexpr std::size_t Choice_Limit = 999;

const char *Ok_Failed(bool ok)
{
	return ok ? "Ok" : "Failed";
}

// Both loopback-free copies of the record for the change comparisons.
ZEM_Config_Record_t Without_Loopbacks(const ZEM_Config_Record_t &record)
{
	// Loopbacks are cleared in a copy, so the caller's record keeps them. Setting one, as
	// Menu_Loopback_HW_Set does, therefore never shows up as a configuration change.
	ZEM_Config_Record_t copy = record;
	for (auto &channel : copy.Config.Channels)
		channel.Loopback = 0;
	return copy;
}

bool Differ(const ZEM_Config_Record_t &a, const ZEM_Config_Record_t &b)
{
	// This compares raw bytes, not values, so every byte of the two records counts, including any
	// that no field uses.
	return std::memcmp(&a, &b, sizeof(a)) != 0;
}

} // namespace

bool Menu_Admin(const Console_User_t &user)
{
	return user.Role == User_Role_Root || user.Role == User_Role_Admin;
}

void Menu_Notices_Print(std::FILE *out, bool main_na, bool main_ns, bool sw_na, bool sw_ns)
{
	// Each configuration gets one of three wordings, or no text at all when both of its flags are
	// false.
	auto notice = [out](const char *what, bool na, bool ns) {
		if (na && ns)
			std::fprintf(out, "(*!!! %s: Changed, Not Applied, Not Saved)", what);
		else if (na)
			std::fprintf(out, "(*!!! %s: Changed, Not Applied)", what);
		else if (ns)
			std::fprintf(out, "(*!!! %s: Changed, Not Saved)", what);
	};
	notice("ZEM Main Config", main_na, main_ns);
	notice("ZEM Switch Config", sw_na, sw_ns);
	// The notices carry no newline of their own, so one line end closes them together, and nothing
	// is printed when there is nothing to report.
	if (main_na || main_ns || sw_na || sw_ns)
		std::fprintf(out, "\n");
}

bool Menu_Time_Zone_Set(const ZEM_Config_Record_t &record)
{
	return Time_Zone_Set(record);
}

void Menu_Config_Print(std::FILE *out, ZEM_Config_Record_t &edit, ZEM_Config_Record_t &request, int channels)
{
	// The answer lands in request first, so a failed fetch cannot damage edit. A successful one
	// replaces edit, which makes printing a refresh from the main program as well; the warning
	// means that the local copy is shown instead.
	if (ZEM_Client_Settings_Get(&request))
		edit = request;
	else
		std::fprintf(out, "<Warning: main program is not running>\n");
	ZEM_Config_Print(edit, out, channels);
}

void Menu_Status_Print(std::FILE *out, ZEM_State_Record_t &state, int channels)
{
	// Cleared before the request so that no values from an earlier call remain in the caller's
	// buffer.
	std::memset(&state, 0, sizeof(state));
	if (ZEM_Client_Status_Get(&state))
		ZEM_State_Print(state, out, channels);
	else
		std::fprintf(out, "ZEM State: <no information> (main program is not running)\n");
}

bool Menu_Switch_Save(AT91_IRQ_Test_Processor_Cli_t &program)
{
	return Switch_Config_Text_Save(*program.Switch_Control->Running_Config, program.Paths.Switch_Startup.c_str()) == 1;
}

void Menu_Config_Save(std::FILE *out, const ZEM_Config_Record_t &edit, const std::string &path)
{
	// The answer has three outcomes. A refusal is final and only reported; the file is written
	// directly from edit only when the answer is neither done nor refused, which is taken to mean
	// that the main program is not there.
	const ZEM_Client_Save_Answer_t answer = ZEM_Client_Settings_Save_Answer();
	if (answer == ZEM_Client_Save_Done) {
		std::fprintf(out, "ZEM Config: Save - Ok\n");
	} else if (answer == ZEM_Client_Save_Refused) {
		std::fprintf(out, "ZEM Config: Save - Failed\n");
	} else {
		std::fprintf(out, "<Warning: Settings Save To File - Failed (main program is not running?)>\n");
		std::fprintf(out, "ZEM Config: Save - %s\n", Ok_Failed(ZEM_Config_File_Write(edit, path)));
	}
}

void Menu_Log_Key(AT91_IRQ_Test_Processor_Cli_t &program, const std::string &line, int channels)
{
	// The key works as a toggle. Entering the mode that is already active, or a line that gives no
	// mode, switches monitoring off; a different mode replaces the active one without an off step
	// between.
	const int mode = Log_Mode_From_Key(line.c_str());
	if (mode == Log_Mode_NO || mode == program.Console_Log_Mode.load()) {
		std::fprintf(program.Out, "E1 Monitoring Off\n");
		program.Console_Log_Mode = Log_Mode_NO;
		return;
	}
	// The list is published whole when the answer parses; the mode is set last.
	if (Console_Display_Channels.Input("Channels Range", 1, channels, program.In, program.Out))
		std::fprintf(program.Out, mode == Log_Mode_STATISTICS ? "E1 Statistics\n" : "E1 Monitoring On\n");
	// Reached whether or not the range answer was accepted; only the message above depends on it.
	program.Console_Log_Mode = mode;
}

// Records the loopback in edit and sends the same channels to the hardware call as a bit mask. The
// channels come from the shared Console_Range_Channels list, which must already be filled by the
// caller; an empty list gives mask 0.
void Menu_Loopback_HW_Set(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, bool local)
{
	uint32_t mask = 0;
	for (const int c : Console_Range_Channels.List()) {
		// The flag is added with OR, so a loopback of the other kind that is already set on the
		// channel stays.
		edit.Config.Channels[c - 1].Loopback |= local ? Channel_Loopback_HW_Local : Channel_Loopback_HW_Remote;
		// Channel numbers start at 1 and bits at 0: channels 1 and 3 give bits 0 and 2, so the
		// mask is 5. The shift needs channel numbers from 1 to 32.
		mask |= 1u << (c - 1);
	}
	if (local)
		program.Loopback_HW_Local_Set(mask);
	else
		program.Loopback_HW_Remote_Set(mask);
}

void Menu_Errors_Clear(AT91_IRQ_Test_Processor_Cli_t &program, int channels, bool packets_too)
{
	std::fprintf(program.Out, "Clear Errors?(y/n):");
	std::fflush(program.Out);
	std::string answer;
	// The order of the tests matters: the range is asked for only after a y, and any failed step
	// returns before a counter is touched.
	if (!Console_Line_Read(program.In, 999, answer) || answer.empty() || answer[0] != 'y' ||
	    !Console_Range_Channels.Input("Channels Range", 1, channels, program.In, program.Out))
		return;
	for (const int c : Console_Range_Channels.List()) {
		// The client calls take a zero-based channel. The first failure ends the whole loop, so
		// channels handled before it stay cleared and the later ones are not tried.
		if (!ZEM_Client_Errors_Clear_Channel(c - 1)) {
			std::fprintf(program.Out, "<Warning: Clear Errors - Failed (main program is not running?)>\n");
			return;
		}
		if (packets_too)
			ZEM_Client_Packets_Statistic_Clear_Channel(c - 1);
		ZEM_Client_Drv_Packet_Statistics_Clear_Channel(c - 1);
	}
}

std::string Menu_Calendar_Text(const AT91_IRQ_Test_Processor_Cli_t &program)
{
	// A clock hook, when set, replaces the system time, so the header can show a supplied time.
	const time_t now = program.Clock_Get ? program.Clock_Get() : std::time(nullptr);
	char calendar[64] = "";
	std::tm local{};
	if (localtime_r(&now, &local))
		std::strftime(calendar, sizeof(calendar), "%a %b %e %H:%M:%S %Y", &local);
	// If the time cannot be converted, the buffer is still the empty string it started as, and
	// that is returned.
	return calendar;
}

std::string Menu_Uptime_Text(const AT91_IRQ_Test_Processor_Cli_t &program)
{
	long u = 0;
	if (program.Uptime_Get) {
		u = program.Uptime_Get();
	} else {
		struct sysinfo info {};
		if (::sysinfo(&info) == 0)
			u = info.uptime;
	}
	// Each part subtracts what the larger units already cover. For u = 93784: days = 1, hours = 26
	// - 24 = 2, minutes = 1563 - 1440 - 120 = 3 and seconds = 4, which prints as 01:02:03:04.
	const long days = u / 86400, hours = u / 3600 - 24 * days, minutes = u / 60 - 1440 * days - 60 * hours;
	char text[64];
	std::snprintf(text, sizeof(text), "%02ld:%02ld:%02ld:%02ld", days, hours, minutes, u % 60);
	return text;
}

std::string Menu_Config_Path(const AT91_IRQ_Test_Processor_Cli_t &program)
{
	// A path given in the program arguments wins over the default start-up path. Both the loading
	// and the saving menus go through here, so they agree on one file.
	return program.Main_Arg && program.Main_Arg->Config_Get() ? program.Main_Arg->Config_Get()
								   : program.Paths.Config_Startup;
}

namespace {

// One answer line; false at the end of input.
bool Answer_Read(std::FILE *in, std::string &line, std::size_t limit = Choice_Limit)
{
	return Console_Line_Read(in, limit, line);
}

char Lower(char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Raises the two flags but never clears them, so the caller must reset them before a fresh check;
// a flag that is already true also skips its own comparison. The tests run from cheap to costly:
// records in memory first, then the main program, then the start-up file. request and file are
// only buffers and are overwritten.
void Config_Changes_Check(const ZEM_Config_Record_t &edit, const ZEM_Config_Record_t &running,
			  ZEM_Config_Record_t &request, const char *path, ZEM_Config_Record_t &file,
			  int channels, bool &not_applied, bool &not_saved)
{
	const ZEM_Config_Record_t current = Without_Loopbacks(edit);
	// An edit that differs from the running copy is taken as neither applied nor saved, so neither
	// the main program nor the file needs to be asked.
	if (Differ(current, Without_Loopbacks(running))) {
		not_applied = not_saved = true;
		return;
	}
	// When the main program does not answer, the flag stays as it was: silence is not counted as a
	// difference.
	if (!not_applied && ZEM_Client_Settings_Saved_Get(&request) &&
	    Differ(current, Without_Loopbacks(request)))
		not_applied = true;
	if (!not_saved) {
		// A start-up file that cannot be read counts as not saved, unlike a main program that does
		// not answer.
		if (!ZEM_Config_File_Read(file, path)) {
			not_saved = true;
		} else {
			// The edited record was trimmed to the channel count in Start, so the file has to be
			// trimmed alike before a byte comparison makes sense.
			ZEM_Config_Channels_Disable_From(file, channels);
			if (Differ(current, Without_Loopbacks(file)))
				not_saved = true;
		}
	}
}

// ---------------------------------------------------------------- confirmation prompts

namespace {

bool Confirmed(AT91_IRQ_Test_Processor_Cli_t &program, const char *label)
{
	// Starts as no, so a prompt that ends without changing the value does not confirm anything.
	uint8_t yes = 0;
	Console_Input_Yes_No(label, yes, program.In, program.Out);
	return yes != 0;
}

void Prompt_Run(AT91_IRQ_Test_Processor_Cli_t &program, const char *label, bool (*action)(),
		const char *failure)
{
	// The action runs only after a yes, and the failure text appears only when the action ran and
	// returned false; declining prints nothing.
	if (Confirmed(program, label) && !action())
		std::fprintf(program.Out, "%s\n", failure);
	std::fflush(program.Out);
}

} // namespace

void Start_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Prompt_Run(program, "Start?", ZEM_Client_Start,
		   "<Warning: Client Start - Failed (main program is not running?)>");
}

void Stop_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Prompt_Run(program, "Stop?", ZEM_Client_Stop, "<Warning: Client Stop - Failed (main program is not running?)>");
}

void Reboot_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	Prompt_Run(program, "System Reboot?", ZEM_Client_Reboot,
		   "<Warning: Client Reboot - Failed (main program is not running?)>");
}

void Syslog_Clear_Prompt(AT91_IRQ_Test_Processor_Cli_t &program)
{
	if (Confirmed(program, "Clear SYSLOG?")) {
		System_Cmd_Run("/mnt/syslog_clear_messages.sh\n");
		ZEM_Client_Cmd(ZEM_Client_Setup_Get().Syslog_Path, ZEM_SOCKET_CMD_ENUM_zem_syslog_clear);
		std::fprintf(program.Out, "\nSYSLOG Messages Cleared\n");
	}
	std::fflush(program.Out);
}

// ---------------------------------------------------------------- auto reload

namespace {

void Reload_Time_Print(std::FILE *out)
{
	// The sign carries the meaning: above zero is the time left in seconds, zero means the reload
	// is due, and below zero means that it is off.
	int32_t seconds = 0;
	if (!ZEM_Client_Reload_Time_Get(&seconds))
		std::fprintf(out, "ERROR: can not get Status\n");
	else if (seconds > 0)
		std::fprintf(out, "reload in %d sec\n", seconds);
	else if (seconds == 0)
		std::fprintf(out, "reload now...\n");
	else
		std::fprintf(out, "reload disabled\n");
}

} // namespace

void Auto_Reload_Menu(AT91_IRQ_Test_Processor_Cli_t &program, const Console_User_t &user, uint8_t *force_exit)
{
	std::FILE *in = program.In, *out = program.Out;
	// The menu text is shown on entry, after an unknown or empty choice, and after an interrupted
	// prompt. Otherwise it is left out, so that the printed result stays in view.
	bool show = true;
	std::string line;
	while (true) {
		if (show)
			std::fprintf(out,
				     "\n[%s] Brisa ZEM Control: Auto Reload Settings Menu:\n1. Get Auto Reload Settings\n"
				     "2. Set Auto Reload On\n3. Set Auto Reload Off\n<Enter>. -\n0. Exit\n00. Force Exit\n\n",
				     user.Name.c_str());
		std::fflush(out);
		show = false;
		// Drops an interrupt left from before this round, so that the test at the end of the loop
		// reacts only to one that happens during it.
		Console_Input_Interrupted_Take();
		// The end of input leaves as "00" does.
		if (!Answer_Read(in, line))
			line = "00";
		if (line == "00") {
			*force_exit = 1;
			break;
		}
		const char key = line.empty() ? '\0' : line[0];
		// "00" was handled above, so any other line that begins with 0 leaves just this menu and
		// does not touch force_exit.
		if (key == '0')
			break;
		if (key == '1') {
			Reload_Time_Print(out);
		} else if (key == '2') {
			int minutes = 10;
			Console_Input_Int("Auto Reload In(1..10 min)", minutes, in, out);
			// Besides 1 to 10, the value -1 is let through to switch the reload off. The client
			// takes seconds: 10 minutes are sent as 600, and -1 as -60, which is negative like the
			// -1 that choice 3 sends.
			if ((minutes >= 1 && minutes <= 10) || minutes == -1) {
				if (ZEM_Client_Reload_Time_Set(minutes * 60))
					Reload_Time_Print(out);
				else
					std::fprintf(out, "ERROR: can not set value\n");
			} else {
				std::fprintf(out, "ERROR: value not valid\n");
			}
		} else if (key == '3') {
			std::fprintf(out, ZEM_Client_Reload_Time_Set(-1) ? "reload disabled\n" : "ERROR: can not set value\n");
		} else {
			show = true;
		}
		if (Console_Input_Interrupted_Take())
			show = true;
		if (*force_exit)
			break;
	}
	// Resets the end-of-file state, so the menu that called this one can go on reading the same
	// stream.
	std::clearerr(in);
	std::fflush(out);
}

// ---------------------------------------------------------------- control main menu

namespace {

// One visit to the control menu, from Start to the exit questions. It owns the working copies of
// the main configuration, while the switch configurations stay in P.Switch_Control and are shared
// with the submenus. Run loops over check, header, input and Choice, and hands over to
// Exit_Sequence when a choice wants to leave.
class Control_Menu_t {
public:
	explicit Control_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program)
		: P(program), In(program.In), Out(program.Out),
		  Channels(program.Channels_Count()),
		  Switch_File(std::make_unique<SW_Config_Struct_t>())
	{
	}

	void Run(uint8_t *force_exit);

private:
	AT91_IRQ_Test_Processor_Cli_t &P;
	std::FILE *In;
	std::FILE *Out;
	int Channels;
	Console_User_t User;
	// Edit is what the user changes, and Running is the copy it is compared with to find changes.
	// Request and File are buffers for the main program's answers and the start-up file, so their
	// contents last only until the next check or fetch.
	ZEM_Config_Record_t Edit{}, Running{}, Request{}, File{};
	ZEM_State_Record_t State{};
	ZEM_Statistic_Struct_t Statistics{};
	std::unique_ptr<SW_Config_Struct_t> Switch_File;
	// NA stands for changed but not applied and NS for changed but not saved, as the notices print
	// them. The check calls can be costly, so the header and Save work from these stored results.
	bool Main_NA = false, Main_NS = false, Switch_NA = false, Switch_NS = false;
	std::string Config_Path;

	void Start();
	// The -e option's second before "00".
	void Exit_Wait();
	void Check();
	void Switch_Check();
	void Header_Print();
	// Runs the choice; false when the menu must leave through the exit sequence.
	bool Choice(const std::string &line, uint8_t *force_exit, bool &keep_screen);
	// True when the menu ends; false to go back to the loop.
	bool Exit_Sequence(uint8_t *force_exit);
	bool Switch_Save();
	void Statistics_Show(bool full);
	void Log_Key(const std::string &line);
	void Errors_Clear();
	void SFP_Info_Print(bool diagnostics);
	void Config_Print();
	void Status_Print();
	void Apply();
	void Save();
	void Reload();
	void Defaults();
	// These return references into the shared switch control, not copies, so a change made in a
	// switch submenu is visible here at once.
	SW_Config_Struct_t &Switch_Running() { return *P.Switch_Control->Running_Config; }
	SW_Config_Struct_t &Switch_Applied() { return *P.Switch_Control->Applied_Config; }
};

void Control_Menu_t::Start()
{
	User = P.Current_User ? P.Current_User() : Console_User_t{};
	Config_Path = Menu_Config_Path(P);
	// Defaults come first so that every record has full contents even when neither the file nor
	// the main program supplies one.
	ZEM_Config_Set_Defaults(Edit, Channels);
	Running = Request = File = Edit;
	// The daemon's switch configuration; without it, the start-up file, so that untouched
	// factory defaults never pass for a change.
	if (!P.Switch_Config_Fetch()) {
		Switch_Config_Text_Load(*P.Switch_Control, P.Paths.Switch_Startup.c_str(), Switch_Running());
		// Both switch records are made equal, so a freshly loaded start-up file does not look like
		// an unapplied change.
		std::memcpy(&Switch_Applied(), &Switch_Running(), sizeof(SW_Config_Struct_t));
	}
	// The daemon's running configuration, which holds what was applied and not saved; the
	// start-up file only when the daemon does not answer. Leaving a submenu hands the record
	// back, so it must never carry older values than the daemon's.
	ZEM_Config_File_Read(Edit, Config_Path);
	if (ZEM_Client_Settings_Get(&Request))
		Edit = Request;
	// Trimming has to come before Running is copied from Edit. The other way round, the first
	// check could report a change that the user never made.
	ZEM_Config_Channels_Disable_From(Edit, Channels);
	Menu_Time_Zone_Set(Edit);
	Running = Edit;
	const std::string all = "1-" + std::to_string(Channels);
	// The two channel lists are shared beyond this object, so they are filled only when empty, and
	// a range chosen on an earlier visit survives. With 8 channels the text is "1-8".
	if (Console_Range_Channels.Text().empty())
		Console_Range_Channels.Text_Set(all, 1, Channels, Out);
	if (Console_Display_Channels.Text().empty())
		Console_Display_Channels.Text_Set(all, 1, Channels, Out);
}

void Control_Menu_t::Exit_Wait()
{
	std::fflush(Out);
	// A hook, when set, replaces the one-second sleep entirely.
	if (P.Exit_Wait)
		P.Exit_Wait();
	else
		std::this_thread::sleep_for(std::chrono::seconds(1));
}

void Control_Menu_t::Check()
{
	// Only raises Main_NA and Main_NS; whoever needs a fresh result must clear them first, as Run
	// does on each pass.
	Config_Changes_Check(Edit, Running, Request, Config_Path.c_str(), File, Channels, Main_NA, Main_NS);
}

void Control_Menu_t::Switch_Check()
{
	Switch_Config_Changed_Check(Switch_Running(), Switch_Applied(), P.Paths.Switch_Startup.c_str(), *Switch_File,
				    Switch_NA, Switch_NS);
}

void Control_Menu_t::Header_Print()
{
	std::fprintf(Out, "\n[%s][%s]\n", Menu_Calendar_Text(P).c_str(), Menu_Uptime_Text(P).c_str());
	std::fprintf(Out, "[%s] Brisa ZEM Control V%s: Main Menu:\n", User.Name.c_str(), Control_Menu_Version);
	Menu_Notices_Print(Out, Main_NA, Main_NS, Switch_NA, Switch_NS);
	const bool admin = Menu_Admin(User);
	const bool root = User.Role == User_Role_Root;
	// Choice tests the same option for the f key, so both places have to change together.
	const bool sfp = admin && !(P.Main_Arg && P.Main_Arg->NoSFP_Get());
	// The flags only decide what is displayed. Choice checks the role again by itself, so a new
	// entry needs matching rights in both tables.
	const struct {
		const char *text;
		bool shown;
	} lines[] = {
		{"b. Basic Settings", admin},
		{"1. Print Running Config", true},
		{"2. Print Status", true},
		{"3. Device Settings Menu", true},
		{"4. Channels Settings Menu", admin},
		{"5. Apply Changes", admin},
		{"6. Save Running Config To Startup Config", admin},
		{"7. Reload Startup Config To Running Config", admin},
		{"8. Reset Running Config To Factory Settings", admin},
		{"s. Start t. Stop r. Reboot", admin},
		{"d. Debug o. Auto Reload settings", admin},
		{"l. E1 Statistics (ll-monitoring On/Off)", true},
		{"p. Packets Monitoring On/Off (pp-full)", true},
		{"i. Packets Statistics (ii-full)", true},
		{"e. Clear Errors", true},
		{"w. Switch Settings (ww - low level settings)", root},
		{"u. Users", true},
		{"f. Get SFP Info (ff-full)", sfp},
		{"0. Exit 00. Force Exit\n", true},
	};
	for (const auto &line : lines)
		if (line.shown)
			std::fprintf(Out, "%s\n", line.text);
}

void Control_Menu_t::Config_Print()
{
	Menu_Config_Print(Out, Edit, Request, Channels);
}

void Control_Menu_t::Status_Print()
{
	Menu_Status_Print(Out, State, Channels);
}

void Control_Menu_t::Apply()
{
	std::fflush(Out);
	// The main record is handled before the switch configuration. In both cases the wanted state
	// is passed first and the one to compare with second.
	ZEM_Config_Apply(P, Edit, Running, 0, 1, 1);
	std::fflush(Out);
	ZEM_Client_Settings_Apply(Edit, Running, Channels, Menu_Time_Zone_Set);
	Switch_Config_Apply(*P.Switch_Control, Switch_Running(), Switch_Applied(), true, true);
}

bool Control_Menu_t::Switch_Save()
{
	return Menu_Switch_Save(P);
}

void Control_Menu_t::Save()
{
	Menu_Config_Save(Out, Edit, Config_Path);
	// The flag comes from the latest switch check, so the switch file is written only if that
	// check found something unsaved.
	if (Switch_NS)
		std::fprintf(Out, "ZEM Switch Config: Save  - %s\n", Ok_Failed(Switch_Save()));
}

void Control_Menu_t::Reload()
{
	// When the main program does the reload, Edit is fetched back from it, so the menu shows what
	// the program really holds. If that second request fails, Edit keeps its earlier contents.
	if (ZEM_Client_Settings_Reload()) {
		if (ZEM_Client_Settings_Get(&Request))
			Edit = Request;
		return;
	}
	std::fprintf(Out, "<Warning: Settings Reload - Failed (main program is not running?)>\n");
	// A file that does not parse leaves the record as it was.
	ZEM_Config_Record_t scratch = Edit;
	const bool good = ZEM_Config_File_Read(scratch, Config_Path);
	if (good) {
		// Trimmed while still in the scratch copy, so Edit receives only a record that was both
		// parsed and cut to the channel count.
		ZEM_Config_Channels_Disable_From(scratch, Channels);
		Edit = scratch;
	}
	std::fprintf(Out, "Config Load As Text from \"%s\" - %s\n", Config_Path.c_str(), Ok_Failed(good));
}

void Control_Menu_t::Defaults()
{
	if (ZEM_Client_Settings_Default()) {
		if (ZEM_Client_Settings_Get(&Request))
			Edit = Request;
		return;
	}
	std::fprintf(Out, "<Warning: Settings Default - Failed (main program is not running?)>\n");
	// Without the main program, only the local Edit is reset. Running is left alone, so any
	// difference shows up as unapplied at the next check.
	ZEM_Config_Set_Defaults_No_Clear(Edit, Channels);
	std::fprintf(Out, "Config To Default - Ok\n");
}

void Control_Menu_t::Statistics_Show(bool full)
{
	std::memset(&Statistics, 0, sizeof(Statistics));
	if (!ZEM_Client_Statistic_Get(&Statistics)) {
		std::fprintf(Out, "<Warning: Statistics - Failed (main program is not running?)>\n");
		return;
	}
	std::fprintf(Out, "Brisa ZEM Statistics:\n");
	// A channel count outside 1 to 32 falls back to 32 rows, which also keeps the loop from going
	// past index 31: a count of 8 prints 8 rows, a count of 0 prints 32.
	const int count = Channels >= 1 && Channels <= 32 ? Channels : 32;
	for (int c = 0; c < count; c++) {
		const ZEM_Statistic_Channel_Struct_t s = Statistic_Channel_Bytes_Fill(Statistics.Channels[c]);
		if (full)
			std::fprintf(Out,
				     "[%d] Send: bps=%lld pps=%d bytes=%lld packets=%lld Recv: bps=%lld pps=%d bytes=%lld "
				     "packets=%lld\n",
				     c + 1, static_cast<long long>(s.send_bps), static_cast<int>(s.send_pps),
				     static_cast<long long>(s.send_bytes_total), static_cast<long long>(s.send_packets_total),
				     static_cast<long long>(s.recv_bps), static_cast<int>(s.recv_pps),
				     static_cast<long long>(s.recv_bytes_total), static_cast<long long>(s.recv_packets_total));
		else
			std::fprintf(Out, "[%d] Send: pps=%d Recv: pps=%d\n", c + 1, static_cast<int>(s.send_pps),
				     static_cast<int>(s.recv_pps));
	}
}

void Control_Menu_t::Log_Key(const std::string &line)
{
	Menu_Log_Key(P, line, Channels);
}

void Control_Menu_t::Errors_Clear()
{
	// The false leaves out the packet statistics call; the error counters and the driver packet
	// statistics are still cleared for the chosen channels.
	Menu_Errors_Clear(P, Channels, false);
}

// The pages come from the daemon, which owns the modules' bus: the menu never drives the
// lines while the daemon's reader may.
void Control_Menu_t::SFP_Info_Print(bool diagnostics)
{
	// Created at the first request and kept in the program object, so later requests, and later
	// visits to this menu, use the same monitor and its log.
	if (!P.SFP_Monitor) {
		P.SFP_Monitor = SFP_Monitor_Create();
		P.SFP_Monitor->Log = std::make_unique<SFP_Data_Log_Console>(Out);
	}
	std::fprintf(Out, "\nSFP Info:\n\n");
	for (const int port : {1, 2}) {
		Cli_SFP_Info_Print(*P.SFP_Monitor, port);
		if (diagnostics)
			Cli_SFP_Diag_Print(*P.SFP_Monitor, port);
	}
}

bool Control_Menu_t::Choice(const std::string &line, uint8_t *force_exit, bool &keep_screen)
{
	// An empty line becomes the key '\0', which no entry has, so it ends at the bottom of this
	// method and the menu is displayed again.
	const char key = line.empty() ? '\0' : Lower(line[0]);
	// Compares without regard to case: "pp" and "pP" are doubled, "p" and "p1" are not. The
	// entries use it to choose between a short and a full form.
	const bool doubled = line.size() >= 2 && Lower(line[1]) == key;
	enum Who_t { All, Admin, Root };
	// Per key: who may use it, whether its printed result stays on screen (no redisplay), and
	// the action, false when the menu is to end.
	struct Choice_t {
		char Key;
		Who_t Who;
		bool Keep_Screen;
		std::function<bool()> Action;
	};
	// Wraps Apply and Save. The checks can only raise flags, so all four are cleared first;
	// otherwise a change that was just applied or saved would still be reported in the next
	// header.
	const auto checked = [this](void (Control_Menu_t::*action)()) {
		(this->*action)();
		Main_NA = Main_NS = Switch_NA = Switch_NS = false;
		Check();
		Switch_Check();
		return true;
	};
	const Choice_t choices[] = {
		{'0', All, false,
		 [&] {
			 if (line == "00") {
				 *force_exit = 1;
				 return false;
			 }
			 std::fprintf(Out, "Exit from program?(y/n):");
			 std::fflush(Out);
			 std::string answer;
			 // Returns false, meaning leave, only after a y. Every other answer stays in the menu.
			 return !(Answer_Read(In, answer) && !answer.empty() && answer[0] == 'y');
		 }},
		{'1', All, true, [&] { return Config_Print(), true; }},
		{'2', All, true, [&] { return Status_Print(), true; }},
		{'3', All, false, [&] { return Device_Settings_Menu(P, Edit, User, force_exit), true; }},
		{'l', All, true, [&] { return Log_Key(line), true; }},
		{'p', All, true,
		 [&] {
			 auto &view = Console_View_Settings;
			 // Each use flips the view. The detail level is set before the view is switched on,
			 // and it is left alone when switching off, so doubling the key matters only in the on
			 // direction.
			 const bool on = !view.Packets_View.load();
			 if (on)
				 view.Packets_Full = doubled;
			 view.Packets_View = on;
			 std::fprintf(Out, "Packets Monitoring %s\n", on ? "On" : "Off");
			 return true;
		 }},
		{'i', All, true, [&] { return Statistics_Show(doubled), true; }},
		{'e', All, true, [&] { return Errors_Clear(), true; }},
		{'u', All, false,
		 [&] {
			 P.Users->Users_Menu(*force_exit);
			 // A forced exit inside the users menu is passed on as false, so it goes through the
			 // exit questions like any other way out.
			 return *force_exit == 0;
		 }},
		{'w', Root, false,
		 [&] {
			 // The switch menus get a flag of their own, which is copied to force_exit only after
			 // the switch state has been checked again.
			 uint8_t switch_exit = 0;
			 if (doubled)
				 Switch_Control_Main_Menu(P, P.Paths.Switch_Startup.c_str(), &switch_exit);
			 else
				 Switch_VLAN_Menu(P, P.Paths.Switch_Startup.c_str(), &switch_exit);
			 // The submenu may have changed, applied or saved the switch configuration, and the
			 // check cannot lower a flag, so both are cleared before it runs.
			 Switch_NA = Switch_NS = false;
			 Switch_Check();
			 if (switch_exit)
				 *force_exit = 1;
			 return switch_exit == 0;
		 }},
		{'4', Admin, false, [&] { return Channel_Settings_Menu(P, Edit, User, force_exit), true; }},
		{'5', Admin, true, [&] { return checked(&Control_Menu_t::Apply); }},
		{'6', Admin, true, [&] { return checked(&Control_Menu_t::Save); }},
		{'7', Admin, true, [&] { return Reload(), true; }},
		{'8', Admin, true, [&] { return Defaults(), true; }},
		{'b', Admin, false,
		 [&] { return Basic_Settings_Menu(P, Edit, Running, Request, File, *Switch_File, User, force_exit), true; }},
		{'d', Admin, false,
		 [&] { return Console_Unix_Socket_Debug_Menu(P, Edit, Running, User.Name.c_str(), force_exit), true; }},
		{'o', Admin, false, [&] { return Auto_Reload_Menu(P, User, force_exit), true; }},
		{'f', Admin, true,
		 [&] {
			 // With SFP disabled, the key behaves like an unknown one: nothing is read, and the
			 // menu is displayed again.
			 if (P.Main_Arg && P.Main_Arg->NoSFP_Get())
				 keep_screen = false;
			 else
				 SFP_Info_Print(doubled);
			 return true;
		 }},
		{'r', Admin, true, [&] { return Reboot_Prompt(P), true; }},
		{'s', Admin, true, [&] { return Start_Prompt(P), true; }},
		{'t', Admin, true, [&] { return Stop_Prompt(P), true; }},
	};
	for (const Choice_t &choice : choices) {
		if (choice.Key != key)
			continue;
		// Menu_Admin is also true for root, so the last test matters only for entries marked Root,
		// such as the switch menus.
		const bool allowed = choice.Who == All || (choice.Who == Admin && Menu_Admin(User)) ||
				     User.Role == User_Role_Root;
		// A choice that the role may not use does nothing, like an unknown key.
		keep_screen = allowed && choice.Keep_Screen;
		// The action runs after keep_screen has been set, because the SFP entry may still turn it
		// off. A refused choice returns true, so it never ends the menu.
		return allowed ? choice.Action() : true;
	}
	keep_screen = false;
	return true;
}

bool Control_Menu_t::Exit_Sequence(uint8_t *force_exit)
{
	// Both checks run again here, because the last choice may have changed something since the
	// flags were set.
	Check();
	Switch_Check();
	struct Question {
		bool set;
		const char *text;
		int action;
	} questions[] = {
		{Main_NA, "ZEM Config: Changed, Not Applied. Apply?(y/n/e-exit/<Enter - not exit>)", 0},
		{Main_NS, "ZEM Config: Changed, Not Saved. Save?(y/n/e-exit/<Enter - not exit>)", 1},
		{Switch_NA, "ZEM Switch Config: Changed, Not Applied. Apply?(y/n/e-exit/<Enter - not exit>)", 2},
		{Switch_NS, "ZEM Switch Config: Changed, Not Saved. Save?(y/n/e-exit/<Enter - not exit>)", 3},
	};
	for (const auto &question : questions) {
		if (!question.set)
			continue;
		std::fprintf(Out, "%s", question.text);
		std::fflush(Out);
		std::string answer;
		// The end of input ends the menu as "e" does.
		const char first = Answer_Read(In, answer) ? (answer.empty() ? '\0' : answer[0]) : 'e';
		if (first == 'y') {
			switch (question.action) {
			case 0:
				std::fprintf(Out, "ZEM Config: Apply Changes...\n");
				std::fflush(Out);
				ZEM_Client_Settings_Apply(Edit, Running, Channels, Menu_Time_Zone_Set);
				break;
			case 1:
				if (ZEM_Client_Settings_Save()) {
					std::fprintf(Out, "ZEM Config: Save - Ok\n");
				} else {
					std::fprintf(Out, "<Warning: Settings Save To File - Failed (main program is not running?)>\n");
					std::fprintf(Out, "ZEM Config: Save to \"%s\" - %s\n", Config_Path.c_str(),
						     Ok_Failed(ZEM_Config_File_Write(Edit, Config_Path)));
				}
				break;
			case 2:
				std::fprintf(Out, "ZEM Switch Config: Apply Changes...\n");
				std::fflush(Out);
				Switch_Config_Apply(*P.Switch_Control, Switch_Running(), Switch_Applied(), true, true);
				break;
			default:
				std::fprintf(Out, "ZEM Switch Config: Save to \"%s\" - %s\n", P.Paths.Switch_Startup.c_str(),
					     Ok_Failed(Switch_Save()));
				break;
			}
		} else if (first == 'n') {
			// Declines this one question only; the next pending one is still asked.
			continue;
		} else if (first == 'e') {
			// Skips the remaining questions and leaves. If a switch change was found pending, the
			// callers are told to exit as well.
			if (Switch_NA || Switch_NS)
				*force_exit = 1;
			return true;
		} else {
			*force_exit = 0;
			// Any other answer, including an empty one, cancels leaving. The force flag has to be
			// cleared with it, or Run would come straight back to these questions after the next
			// choice. Whatever was already applied or saved by earlier answers stays done.
			return false;
		}
	}
	// Reached when nothing was pending or every question got y or n. force_exit keeps its value,
	// so a plain exit returns to the caller and "00" goes on further.
	return true;
}

void Control_Menu_t::Run(uint8_t *force_exit)
{
	Start();
	bool keep_screen = false;
	std::string line;
	while (true) {
		// Only the main flags are renewed on each pass. The switch flags keep their last result,
		// which Choice and Exit_Sequence refresh.
		Main_NA = Main_NS = false;
		Check();
		if (!keep_screen)
			Header_Print();
		std::fflush(Out);
		// Forgets an earlier interrupt, so that the test after Choice sees only one from this
		// round.
		Console_Input_Interrupted_Take();
		// With this option no line is read: the menu is shown once, waits, and then acts as if
		// "00" had been typed, exit questions included.
		if (P.Main_Arg && P.Main_Arg->Exit_Get()) {
			Exit_Wait();
			line = "00";
		} else if (!Answer_Read(In, line)) {
			// The end of input leaves as "00" does.
			line = "00";
		}
		bool stay = Choice(line, force_exit, keep_screen);
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			keep_screen = false;
		std::fflush(Out);
		// Most submenu entries return true even when the submenu asked for a forced exit, so the
		// flag itself must be looked at too.
		if (*force_exit)
			stay = false;
		if (stay)
			continue;
		// False means that the user chose to stay, and the header is then displayed again because
		// the questions have pushed it away.
		if (Exit_Sequence(force_exit))
			break;
		keep_screen = false;
	}
	std::fflush(Out);
	// One Ctrl-D leaves the menu, not the session.
	std::clearerr(In);
}

} // namespace

void Control_Main_Menu(AT91_IRQ_Test_Processor_Cli_t &program, uint8_t *force_exit)
{
	// The object lives for one visit, so edits that were neither applied nor saved end with it.
	// The next visit reads the configuration again in Start.
	Control_Menu_t menu(program);
	menu.Run(force_exit);
}

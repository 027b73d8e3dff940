// The basic settings menu: the few settings that bring a unit into service, each sent to the
// daemon and applied at once, with the hardware loopbacks and the printouts.

#include <cstring>
#include <functional>
#include <string>

#include "common/console_input.h"
#include "common/text_checks.h"
#include "common/version_record.h"
#include "common/zem_client.h"
#include "console/edit_rebase.h"
#include "console/menus.h"
#include "console/settings_menu.h"
#include "daemon/config_apply.h"
#include "daemon/config_file.h"
#include "daemon/version_info.h"
#include "switch/switch_apply.h"
#include "switch/switch_text.h"

namespace {

class Basic_Menu_t {
public:
	Basic_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, ZEM_Config_Record_t &running,
		     ZEM_Config_Record_t &request, ZEM_Config_Record_t &file, SW_Config_Struct_t &switch_file,
		     const Console_User_t &user)
		: P(program), In(program.In), Out(program.Out), Edit(edit), Running(running), Request(request),
		  File(file), Switch_File(switch_file), User(user),
		  Channels(program.Channels_Count()), Config_Path(Menu_Config_Path(program))
	{
	}

	void Run(uint8_t *force_exit);

private:
	AT91_IRQ_Test_Processor_Cli_t &P;
	std::FILE *In;
	std::FILE *Out;
	ZEM_Config_Record_t &Edit, &Running, &Request, &File;
	SW_Config_Struct_t &Switch_File;
	const Console_User_t &User;
	int Channels;
	std::string Config_Path;
	bool Main_NA = false, Main_NS = false, Switch_NA = false, Switch_NS = false;
	// The daemon's record as this menu last read or sent it: what the menu's edits are against.
	ZEM_Config_Record_t Sent{};
	ZEM_State_Record_t State{};

	void Check_Main()
	{
		Config_Changes_Check(Edit, Running, Request, Config_Path.c_str(), File, Channels, Main_NA, Main_NS);
	}
	void Check_Again();
	void Title_Print();
	void Send(bool apply);
	// Asks the channels; false when the answer did not parse.
	bool Channels_Ask() { return Console_Range_Channels.Input("Channels Range", 1, Channels, In, Out); }
	void Loopback_HW(bool local);
	template <typename T, typename Ask> bool Channels_Field_Edit(T ZEM_Config_Channel_Struct_t::*field, Ask ask);
	// Runs the choice; false to show the title block again.
	bool Choice(const std::string &line);
};

void Basic_Menu_t::Check_Again()
{
	Main_NA = Main_NS = Switch_NA = Switch_NS = false;
	Check_Main();
	if (P.Switch_Control)
		Switch_Config_Changed_Check(*P.Switch_Control->Running_Config, *P.Switch_Control->Applied_Config,
					    P.Paths.Switch_Startup.c_str(), Switch_File, Switch_NA, Switch_NS);
}

void Basic_Menu_t::Title_Print()
{
	const auto &common = Edit.Config.Common;
	const std::string ip = IP_Str_From_Value(common.Device_IP), mask = IP_Str_From_Value(common.Device_Mask);
	std::fprintf(Out, "\n[%s] Brisa ZEM Control: Basic Settings Menu:\n", User.Name.c_str());
	Menu_Notices_Print(Out, Main_NA, Main_NS, Switch_NA, Switch_NS);
	const bool admin = Menu_Admin(User);
	if (admin)
		std::fprintf(Out,
			     "1. Device IP (%s)\n2. Device Mask (%s)\n3. Channel Enable\n4. Channel Remote IP\n5. Apply Changes\n"
			     "6. Save Running Config To Startup Config\n",
			     ip.c_str(), mask.c_str());
	std::fprintf(Out, "7. Print Running Config\n8. Print Status\n");
	if (admin)
		std::fprintf(Out, "9. Loopbacks Off\nq. Loopback N5 (HW: Local)\nw. Loopback N6 (HW: Remote)\n");
	std::fprintf(Out, "c. Software CRC32 Print\n<Enter>. -\n0. Exit\n00. Force Exit\n");
}

void Basic_Menu_t::Send(bool apply)
{
	// Another door's change made since the last send stays; nothing goes when no record came.
	if (!Config_Edits_Send(P, Edit, Sent, Channels, &Running))
		return;
	std::fflush(Out);
	ZEM_Config_Apply(P, Edit, Running, 0, 1, 1);
	std::fflush(Out);
	if (apply)
		ZEM_Client_Settings_Apply(Edit, Running, Channels, Menu_Time_Zone_Set);
	else
		Running = Edit;
}

void Basic_Menu_t::Loopback_HW(bool local)
{
	Menu_Loopback_HW_Set(P, Edit, local);
	Send(false);
}

// One field of the listed channels: asked with the first channel's value, the answer set in all
// of them and sent; false when no channels were given.
template <typename T, typename Ask> bool Basic_Menu_t::Channels_Field_Edit(T ZEM_Config_Channel_Struct_t::*field, Ask ask)
{
	if (!Channels_Ask())
		return false;
	const auto list = Console_Range_Channels.List();
	T value = Edit.Config.Channels[list.front() - 1].*field;
	ask(value);
	for (const int c : list)
		Edit.Config.Channels[c - 1].*field = value;
	Send(true);
	return true;
}

bool Basic_Menu_t::Choice(const std::string &line)
{
	char key = line.empty() ? '\0' : line[0];
	if (key >= 'A' && key <= 'Z')
		key = static_cast<char>(key - 'A' + 'a');
	auto &common = Edit.Config.Common;
	// Per key: whether it is for root and admin only, and the action; true when its printed
	// result is to stay on screen.
	struct Choice_t {
		char Key;
		bool Admin_Only;
		std::function<bool()> Action;
	};
	const Choice_t choices[] = {
		{'7', false, [&] { return Menu_Config_Print(Out, Edit, Request, Channels), true; }},
		{'8', false, [&] { return Menu_Status_Print(Out, State, Channels), true; }},
		{'c', false,
		 [&] { return Menu_Software_Print(P, Out, line.size() > 1 && (line[1] == 'c' || line[1] == 'C')), true; }},
		{'1', true,
		 [&] {
			 Console_Input_IP("Device IP", common.Device_IP, In, Out);
			 return Send(true), true;
		 }},
		{'2', true,
		 [&] {
			 Console_Input_IP("Device Mask", common.Device_Mask, In, Out);
			 return Send(true), true;
		 }},
		{'3', true,
		 [&] {
			 return Channels_Field_Edit(&ZEM_Config_Channel_Struct_t::Enable,
						    [&](uint8_t &v) { Console_Input_Yes_No("Channel Enable", v, In, Out); });
		 }},
		{'4', true,
		 [&] {
			 return Channels_Field_Edit(&ZEM_Config_Channel_Struct_t::Remote_IP,
						    [&](int32_t &v) { Console_Input_IP("Channel Remote IP", v, In, Out); });
		 }},
		{'5', true,
		 [&] {
			 std::fflush(Out);
			 ZEM_Config_Apply(P, Edit, Running, 0, 1, 1);
			 std::fflush(Out);
			 ZEM_Client_Settings_Apply(Edit, Running, Channels, Menu_Time_Zone_Set);
			 if (P.Switch_Control) {
				 auto &running = *P.Switch_Control->Running_Config;
				 auto &applied = *P.Switch_Control->Applied_Config;
				 if (std::memcmp(&running, &applied, sizeof(running)) != 0)
					 Switch_Config_Apply(*P.Switch_Control, running, applied, true, true);
			 }
			 return Check_Again(), true;
		 }},
		{'6', true,
		 [&] {
			 Menu_Config_Save(Out, Edit, Config_Path);
			 if (Switch_NS && P.Switch_Control)
				 std::fprintf(Out, "ZEM Switch Config: Save  - %s\n", Menu_Switch_Save(P) ? "Ok" : "Failed");
			 return Check_Again(), true;
		 }},
		{'9', true,
		 [&] {
			 std::fprintf(Out, "Loopback Unset - %s\n", ZEM_Client_Loopback_Unset() ? "Ok" : "Failed");
			 for (int c = 0; c < Channels && c < ZEM_CHANNELS_MAX; c++)
				 Edit.Config.Channels[c].Loopback = 0;
			 return Send(false), true;
		 }},
		{'q', true, [&] { return Channels_Ask() && (Loopback_HW(true), true); }},
		{'w', true, [&] { return Channels_Ask() && (Loopback_HW(false), true); }},
	};
	for (const Choice_t &choice : choices)
		if (choice.Key == key)
			return (!choice.Admin_Only || Menu_Admin(User)) && choice.Action();
	return false;
}

void Basic_Menu_t::Run(uint8_t *force_exit)
{
	Menu_Time_Zone_Set(Edit);
	P.KELTO_Handle_Open();
	Sent = Edit;
	bool keep = false;
	std::string line;
	while (true) {
		Check_Main();
		if (!keep)
			Title_Print();
		std::fflush(Out);
		Console_Input_Interrupted_Take();
		if (!Settings_Menu_Choice_Read(In, line, force_exit))
			break;
		keep = Choice(line);
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			keep = false;
		std::fflush(Out);
		if (*force_exit)
			break;
	}
	// What a failed send kept here goes now.
	Settings_Menu_Leave(P, Sent, Edit, User);
}

} // namespace

void Basic_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			 ZEM_Config_Record_t &running, ZEM_Config_Record_t &request, ZEM_Config_Record_t &file,
			 SW_Config_Struct_t &switch_file, const Console_User_t &user, uint8_t *force_exit)
{
	Basic_Menu_t menu(program, edit, running, request, file, switch_file, user);
	menu.Run(force_exit);
}

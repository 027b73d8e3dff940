#include "console/processor_cli.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "common/command_runner.h"
#include "common/config_note.h"
#include "common/console_input.h"
#include "common/zem_client.h"
#include "console/console_sessions.h"
#include "daemon/config_file.h"
#include "daemon/daemon_runtime.h"
#include "daemon/e1_views.h"
#include "daemon/network.h"
#include "daemon/records.h"
#include "daemon/users.h"
#include "switch/switch_config.h"

namespace {

// The session that Ctrl+C reaches; set by Run.
AT91_IRQ_Test_Processor_Cli_t *volatile Console_Session = nullptr;

} // namespace

int Console_Access_Level(int role)
{
	switch (role) {
	case 1: return ZEM_Cli_Access_Level_root;
	case 2: return ZEM_Cli_Access_Level_admin;
	default: return ZEM_Cli_Access_Level_user;
	}
}

void Console_SIGINT_Handler(int signal_number)
{
	// Only what is safe in a signal handler: the loop clears the line at its next step.
	if (signal_number == SIGINT && Console_Session)
		Console_Session->Line_Clear_Request();
}

AT91_IRQ_Test_Processor_Cli_t::AT91_IRQ_Test_Processor_Cli_t(Cli_Terminal_t *terminal, std::FILE *out)
	: ZEM_Cli_t(terminal, out), Users(std::make_unique<Users_t>(Users_Paths_t{}, stdin, out))
{
	// The change log of the apply step belongs on the console.
	Log_Out = out;
	Current_User = [this] {
		const User_Info_t user = Users->Current_User_Get();
		return Console_User_t{user.Name, user.Role};
	};
	// The display thread shows the channels that the menus choose.
	Console_Display_Channels.On_Publish = [](const std::vector<int> &list, const std::string &text) {
		Console_View_Settings.Channels_Set(list.data(), static_cast<int>(list.size()), text.c_str());
	};
}

AT91_IRQ_Test_Processor_Cli_t::~AT91_IRQ_Test_Processor_Cli_t()
{
	if (Console_Session == this)
		Console_Session = nullptr;
	if (Switch_Control == Switch_Control_Own.get())
		Switch_Control = nullptr;
}

int AT91_IRQ_Test_Processor_Cli_t::Channels_Count() const
{
	return Main_Arg ? Main_Arg->Channels_Get() : Main_Arg_Channels_Limit;
}

bool AT91_IRQ_Test_Processor_Cli_t::Session_Admit(const std::string &path, int maximum)
{
	const int count = Console_Sessions_Count(Paths.Processes, Paths.Program);
	// The file only tells others the count; a session that cannot write it still runs.
	if (!Console_Sessions_Count_Write(path, count)) {
		std::fprintf(Out, "ZEM: ERROR: can not write file \"%s\"\n", path.c_str());
		std::fflush(Out);
	}
	return count <= maximum;
}

int AT91_IRQ_Test_Processor_Cli_t::Run()
{
	constexpr int sessions_max = 4;
	if (!Session_Admit(Paths.Session_Count, sessions_max)) {
		std::fprintf(Out, "ZEM: ERROR: can not get instance (max=%d) (too many sessions?)\n", sessions_max);
		std::fflush(Out);
		return 0;
	}
	ZEM_State_Init(ZEM_State_Current);
	ZEM_State_Init(ZEM_State_Scratch);
	ZEM_Statistic_Init(ZEM_Statistic_Work);
	ZEM_Statistic_Init(ZEM_Statistic_Snapshot);
	ZEM_Packets_Statistic_Init(ZEM_Packets_Statistic);
	Run_Threaded_E1_State_View(*this);
	const int channels = Channels_Count();
	Channels_Max = channels >= 1 && channels <= 8 ? channels : 8;
	Console_Session = this;
	struct sigaction action = {};
	action.sa_handler = Console_SIGINT_Handler;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, nullptr);
	Console_Loop(true, Main_Arg ? Main_Arg->NoSFP_Get() : 0);
	// The display thread reads this object: it must not outlive the session.
	E1_State_View_Stop();
	return 1;
}

void AT91_IRQ_Test_Processor_Cli_t::Console_Loop(bool report, int option)
{
	// The login shell the session belongs to; once it is gone, a logout kills nobody else.
	Session_Parent = getppid();
	const int channels = Channels_Count();
	Config_Edit = std::make_unique<ZEM_Config_Record_t>();
	Config_Running = std::make_unique<ZEM_Config_Record_t>();
	ZEM_Config_Set_Defaults(*Config_Edit, channels);
	ZEM_Config_Set_Defaults(*Config_Running, channels);
	State_Record = &ZEM_State_Current;
	if (Main_Arg && Main_Arg->Config_Get())
		ZEM_Config_File_Read(*Config_Edit, Main_Arg->Config_Get());
	// Without an answer the file's (or the default) values stay.
	ZEM_Client_Settings_Get(Config_Edit.get());
	ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
	if (!Switch_Control)
		Switch_Config_Fetch();
	Time_Zone_Set(*Config_Edit);
	*Config_Running = *Config_Edit;
	KELTO_Handle_Open();

	const Console_User_t user = Current_User ? Current_User() : Console_User_t{};
	const int level = Console_Access_Level(user.Role);
	if (Main_Arg && Main_Arg->Channels_Typed_Get())
		Channels_Max = channels;

	// The record's text field need not end in a zero byte.
	const char *description = Config_Edit->Config.Common.Device_Description;
	const std::string host(description, strnlen(description, sizeof(Config_Edit->Config.Common.Device_Description)));
	// The daemon could not read its configuration file: the settings are the factory's.
	const std::string note = ZEM_Config_Note_Read(Paths.Config_Startup);
	if (!note.empty())
		std::fprintf(Out, "<Warning: %s>\n", note.c_str());
	uint8_t logout = 0;
	Run_Session(host, user.Name, level, report, static_cast<uint8_t>(option), &logout);

	Config_Edit.reset();
	Config_Running.reset();
	Switch_Edit = nullptr;
	Switch_Running = nullptr;
	State_Record = nullptr;
	if (!logout)
		return;
	const pid_t parent = getppid();
	if (Session_Parent <= 1 || parent != Session_Parent)
		return;
	Command_Shell("kill -s 9 " + std::to_string(parent) + " > /dev/null 2>&1");
}

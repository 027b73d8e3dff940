#include "console/processor_cli.h"

#include <csignal>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "common/command_runner.h"
#include "common/zem_client.h"
#include "daemon/config_file.h"
#include "daemon/daemon_runtime.h"

namespace {

// The session that Ctrl+C reaches; set by Run.
AT91_IRQ_Test_Processor_Cli_t *volatile Console_Session = nullptr;

} // namespace

Console_User_t Console_User_From_System()
{
	Console_User_t user;
	const passwd *entry = getpwuid(getuid());
	if (!entry)
		return user;
	user.Name = entry->pw_name;
	user.Role = entry->pw_gid == 0 ? 1 : entry->pw_gid < 100 ? 2 : 3;
	return user;
}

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
	: ZEM_Cli_t(terminal, out)
{
}

AT91_IRQ_Test_Processor_Cli_t::~AT91_IRQ_Test_Processor_Cli_t()
{
	if (Console_Session == this)
		Console_Session = nullptr;
}

int AT91_IRQ_Test_Processor_Cli_t::Run()
{
	// PENDING (console session issue): admission through "/zem/i" (at most 4 sessions) and
	// the process's state and statistics buffers.
	Run_Threaded_E1_State_View(*this);
	const int channels = Main_Arg ? Main_Arg->Channels_Get() : Main_Arg_Channels_Limit;
	Channels_Max = channels >= 1 && channels <= 8 ? channels : 8;
	Console_Session = this;
	struct sigaction action = {};
	action.sa_handler = Console_SIGINT_Handler;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, nullptr);
	Console_Loop(true, Main_Arg ? Main_Arg->NoSFP_Get() : 0);
	return 1;
}

void AT91_IRQ_Test_Processor_Cli_t::Console_Loop(bool report, int option)
{
	// The login shell the session belongs to; once it is gone, a logout kills nobody else.
	Session_Parent = getppid();
	const int channels = Main_Arg ? Main_Arg->Channels_Get() : Main_Arg_Channels_Limit;
	Config_Edit = std::make_unique<ZEM_Config_Record_t>();
	Config_Running = std::make_unique<ZEM_Config_Record_t>();
	ZEM_Config_Set_Defaults(*Config_Edit, channels);
	ZEM_Config_Set_Defaults(*Config_Running, channels);
	if (Main_Arg && Main_Arg->Config_Get())
		ZEM_Config_File_Read(*Config_Edit, Main_Arg->Config_Get());
	// Without an answer the file's (or the default) values stay.
	ZEM_Client_Settings_Get(Config_Edit.get());
	ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
	// PENDING (console session issue): the switch configuration copies, the time zone and the
	// driver handle.
	*Config_Running = *Config_Edit;

	const Console_User_t user = Current_User ? Current_User() : Console_User_t{};
	const int level = Console_Access_Level(user.Role);
	if (Main_Arg && Main_Arg->Channels_Typed_Get())
		Channels_Max = channels;

	// The record's text field need not end in a zero byte.
	const char *description = Config_Edit->Config.Common.Device_Description;
	const std::string host(description, strnlen(description, sizeof(Config_Edit->Config.Common.Device_Description)));
	uint8_t logout = 0;
	Run_Session(host, user.Name, level, report, static_cast<uint8_t>(option), &logout);

	Config_Edit.reset();
	Config_Running.reset();
	if (!logout)
		return;
	const pid_t parent = getppid();
	if (Session_Parent <= 1 || parent != Session_Parent)
		return;
	Command_Shell("kill -s 9 " + std::to_string(parent) + " > /dev/null 2>&1");
}

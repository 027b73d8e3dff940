// The session's edit and running copies of the configuration and the switch configuration:
// pending changes, the apply step through the daemon, the edit bracket, and the start-up,
// default and refresh loads.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "common/socket_cmd.h"
#include "common/zem_client.h"
#include "console/edit_rebase.h"
#include "console/processor_cli.h"
#include "daemon/config_apply.h"
#include "daemon/config_file.h"
#include "daemon/network.h"
#include "daemon/printouts.h"
#include "switch/switch_apply.h"
#include "switch/switch_text.h"

bool AT91_IRQ_Test_Processor_Cli_t::Changes_Pending()
{
	bool pending = false;
	if (Config_Edit && Config_Running) {
		const int channels = Channels_Count();
		ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
		ZEM_Config_Channels_Disable_From(*Config_Running, channels);
		pending = std::memcmp(Config_Edit.get(), Config_Running.get(), sizeof(ZEM_Config_Record_t)) != 0;
	}
	if (Switch_Control && Switch_Edit && Switch_Running &&
	    std::memcmp(Switch_Edit, Switch_Running, sizeof(SW_Config_Struct_t)) != 0)
		pending = true;
	return pending;
}

void AT91_IRQ_Test_Processor_Cli_t::Changes_Apply()
{
	const int channels = Channels_Count();
	// The daemon's record as it is now takes this session's own changes only: what another door
	// changed since this session read its copy stays, and is said apart. A record that could
	// not be read is not answered with a copy: nothing goes.
	const bool config_copies = Config_Edit && Config_Running;
	if (config_copies) {
		ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
		ZEM_Config_Channels_Disable_From(*Config_Running, channels);
	}
	std::optional<ZEM_Client_Config_Turn_t> turn;
	if (config_copies)
		turn.emplace(ZEM_Client_Setup_Get().Daemon_Path);
	const bool config_read = config_copies && Config_Edits_Onto_Daemon(*this, *Config_Edit, *Config_Running, channels);
	if (config_copies)
		ZEM_Config_Apply(*this, *Config_Edit, *Config_Running, 0, 1, 0);
	// A switch copy that was never read holds nothing the user chose: it stays here. The
	// daemon gets the exchange file only when it was written whole, and only when it differs;
	// equal copies are reported as the switch apply reports them, without the round trip.
	const bool switch_copies = Switch_Control && Switch_Edit && Switch_Running;
	if (switch_copies && std::memcmp(Switch_Edit, Switch_Running, sizeof(SW_Config_Struct_t)) == 0) {
		std::fprintf(Out, "Switch: [no_changes]\n");
	} else if (switch_copies && Switch_Loaded) {
		// The session's own switch changes go onto the daemon's switch record read now.
		auto daemon_switch = std::make_unique<SW_Config_Struct_t>();
		bool sent = false;
		{
			// Another door's code 60 between the save and code 58 would put the daemon's old
			// record in the file, and this change would be lost while it said it went.
			const ZEM_Client_Config_Turn_t turn(ZEM_Client_Setup_Get().Daemon_Path);
			const bool switch_read = ZEM_Client_Switch_Config_Get() &&
						 Switch_Config_Text_Parse(Paths.Switch_Exchange.c_str(), *daemon_switch);
			if (switch_read) {
				Switch_Edits_Rebase(*Switch_Edit, *Switch_Running, *daemon_switch);
				if (std::memcmp(daemon_switch.get(), Switch_Running, sizeof(SW_Config_Struct_t)) != 0)
					std::fprintf(Out, "Switch: changed elsewhere since read (kept)\n");
				ZEM_Client_Switch_Config_Remove_Tmp_File();
				sent = Switch_Config_Text_Save(*Switch_Edit, Paths.Switch_Exchange.c_str()) &&
				       ZEM_Client_Switch_Config_Set();
			}
		}
		std::fflush(Out);
		if (sent) {
			Switch_Config_Apply(*Switch_Control, *Switch_Edit, *daemon_switch, true, false);
			std::fflush(stdout);
		} else {
			std::fprintf(Out, "Switch: Apply Changes - Failed\n");
		}
		std::memcpy(Switch_Running, Switch_Edit, sizeof(SW_Config_Struct_t));
	} else if (switch_copies) {
		// The daemon's copy never came (its exchange file could not be written): the change
		// stays here, and the user is told it did not go.
		std::fprintf(Out, "Switch: Apply Changes - Failed\n");
	}
	if (config_copies) {
		ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
		ZEM_Config_Channels_Disable_From(*Config_Running, channels);
		if (config_read)
			ZEM_Client_Settings_From_Socket(*Config_Edit);
		turn.reset();
		std::string reason;
		const ZEM_Client_Save_Answer_t answer =
			config_read ? ZEM_Client_Settings_Apply_Answer(&reason) : ZEM_Client_Save_No_Answer;
		if (answer == ZEM_Client_Save_Refused)
			std::fprintf(Out, "<Warning: Settings Apply - Failed (%s)>\n", ZEM_Client_Refusal_Text(reason).c_str());
		else if (answer == ZEM_Client_Save_No_Answer)
			std::fprintf(Out, "<Warning: Settings Apply - Failed (main program is not running?)>\n");
		// A refused change is not running: it stays an edit of this session.
		if (answer != ZEM_Client_Save_Refused) {
			*Config_Running = *Config_Edit;
			Time_Zone_Set(*Config_Edit);
		}
	}
	std::fflush(Out);
}

void AT91_IRQ_Test_Processor_Cli_t::Edit_Begin()
{
	if (Config_Edit)
		Config_Backup = std::make_unique<ZEM_Config_Record_t>(*Config_Edit);
	if (Switch_Edit) {
		Switch_Backup = std::make_unique<SW_Config_Struct_t>();
		std::memcpy(Switch_Backup.get(), Switch_Edit, sizeof(SW_Config_Struct_t));
	}
}

void AT91_IRQ_Test_Processor_Cli_t::Edit_End()
{
	if (Config_Backup) {
		if (Config_Edit)
			*Config_Edit = *Config_Backup;
		if (Config_Running)
			*Config_Running = *Config_Backup;
		Config_Backup.reset();
	}
	if (Switch_Backup) {
		if (Switch_Edit)
			std::memcpy(Switch_Edit, Switch_Backup.get(), sizeof(SW_Config_Struct_t));
		if (Switch_Running)
			std::memcpy(Switch_Running, Switch_Backup.get(), sizeof(SW_Config_Struct_t));
		Switch_Backup.reset();
	}
}

bool AT91_IRQ_Test_Processor_Cli_t::Switch_Config_Fetch()
{
	if (!Switch_Control) {
		Switch_Control_Own = std::make_unique<Switch_Control_t>(Paths.Switch_Startup);
		Switch_Control = Switch_Control_Own.get();
	}
	// The console reads nothing from the switch itself and prints what it is given.
	Switch_Control->Read_From_Switch = 0;
	Switch_Control->Print_Output = 1;
	// Code 60 between another door's save of the file and its code 58 would undo that change.
	const ZEM_Client_Config_Turn_t turn(ZEM_Client_Setup_Get().Daemon_Path);
	const bool fetched = ZEM_Client_Switch_Config_Get() &&
			     Switch_Config_Text_Load(*Switch_Control, Paths.Switch_Exchange.c_str(),
						     *Switch_Control->Running_Config);
	if (!fetched)
		Switch_Config_Defaults_Set(*Switch_Control->Running_Config);
	std::memcpy(Switch_Control->Applied_Config.get(), Switch_Control->Running_Config.get(),
		    sizeof(SW_Config_Struct_t));
	Switch_Edit = Switch_Control->Running_Config.get();
	Switch_Running = Switch_Control->Applied_Config.get();
	Switch_Loaded = fetched;
	return fetched;
}

bool AT91_IRQ_Test_Processor_Cli_t::Startup_Config_Load()
{
	std::fprintf(Out, "\n\n");
	if (!Switch_Control)
		Switch_Config_Fetch();
	const int channels = Channels_Count();
	if (Config_Edit) {
		ZEM_Config_File_Read(*Config_Edit, Paths.Config_Startup);
		ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
	}
	const bool good = Switch_Config_Text_Load(*Switch_Control, Paths.Switch_Startup.c_str(), *Switch_Edit);
	// A bad file left the defaults, which is a configuration the user chose to load.
	Switch_Loaded = true;
	std::fflush(Out);
	return good;
}

void AT91_IRQ_Test_Processor_Cli_t::Config_Save()
{
	std::fprintf(Out, "\n\n");
	if (!Switch_Control)
		Switch_Config_Fetch();
	const ZEM_Client_Save_Answer_t answer = ZEM_Client_Settings_Save_Answer();
	const bool daemon_saved = answer == ZEM_Client_Save_Done;
	if (answer == ZEM_Client_Save_Refused) {
		std::fprintf(Out, "ZEM Config: Save - Failed\n");
	} else if (!daemon_saved) {
		std::fprintf(Out, "<Warning: Settings Save To File - Failed (main program is not running?)>\n");
		const char *path = Main_Arg && Main_Arg->Config_Get() ? Main_Arg->Config_Get() : "/mnt/zem.cfg";
		const bool written = Config_Edit && ZEM_Config_File_Write(*Config_Edit, path);
		std::fprintf(Out, "ZEM Config: Save - %s\n", written ? "Ok" : "Failed");
	}
	// Only a switch configuration that was read replaces the start-up file.
	if (Switch_Loaded && Switch_Edit && Switch_Config_Text_Save(*Switch_Edit, Paths.Switch_Startup.c_str())) {
		if (daemon_saved)
			std::fprintf(Out, "ZEM Config: Save - Ok\n");
	} else {
		std::fprintf(Out, "ZEM Switch Config: Save  - Failed\n");
	}
	std::fflush(Out);
}

void AT91_IRQ_Test_Processor_Cli_t::Default_Config_Load()
{
	std::fprintf(Out, "\n\n");
	if (!Switch_Control)
		Switch_Config_Fetch();
	const int channels = Channels_Count();
	if (Config_Edit) {
		ZEM_Config_Set_Defaults_No_Clear(*Config_Edit, channels);
		ZEM_Config_Channels_Disable_From(*Config_Edit, channels);
	}
	Switch_Config_Defaults_Set(*Switch_Edit);
	Switch_Loaded = true;
	std::fflush(Out);
}

void AT91_IRQ_Test_Processor_Cli_t::Config_Refresh_Print()
{
	std::fprintf(Out, "\n\n");
	if (!Config_Edit || !Config_Running)
		return;
	ZEM_Client_Settings_Get(Config_Edit.get());
	// The printout leaves the SNMP communities out: every level may ask for it.
	ZEM_Config_Print(*Config_Edit, Out, Channels_Count());
	*Config_Running = *Config_Edit;
	std::fflush(Out);
}

void AT91_IRQ_Test_Processor_Cli_t::Switch_Port_List_HWTX_Add(std::vector<std::string> &ports)
{
	auto holds = [&](int port) {
		return std::any_of(ports.begin(), ports.end(),
				   [port](const std::string &text) { return std::atoi(text.c_str()) == port; });
	};
	if (!ports.empty() && holds(0) && !holds(5))
		ports.push_back("5");
}

// The daemon's switch: its control object's records behind the command codes, and the
// start-up load and apply.

#include <cstdio>
#include <cstring>

#include "daemon/socket_server_processor.h"
#include "switch/switch_apply.h"
#include "switch/switch_driver.h"
#include "switch/switch_status.h"
#include "switch/switch_text.h"

// Changes only the running record; Switch_Apply is the separate step that hands it to the switch
// code. Without a switch control object nothing happens.
void ZEM_Socket_Processor_Program_t::Switch_Defaults()
{
	if (Processor.Switch_Control)
		Switch_Config_Defaults_Set(*Processor.Switch_Control->Running_Config);
}

void ZEM_Socket_Processor_Program_t::Switch_Apply()
{
	if (Switch_Control_t *control = Processor.Switch_Control)
		Switch_Config_Apply(*control, *control->Running_Config, *control->Applied_Config, false, true);
}

bool ZEM_Socket_Processor_Program_t::Switch_Text_Load(const char *path)
{
	Switch_Control_t *control = Processor.Switch_Control;
	if (!control)
		return false;
	if (Switch_Config_Exchange_Load(*control, path))
		return true;
	std::printf("Switch: Load SW Config from \"%s\" - Failed\n", path);
	return false;
}

bool ZEM_Socket_Processor_Program_t::Switch_Text_Save(const char *path)
{
	// Only a result of exactly 1 counts as saved; a missing control object gives false before the
	// path is touched.
	return Processor.Switch_Control &&
	       Switch_Config_Text_Save(*Processor.Switch_Control->Running_Config, path) == 1;
}

bool ZEM_Socket_Processor_Program_t::Switch_Load_And_Configure(const char *path)
{
	return Processor.Switch_Control && Switch_Config_Load_And_Configure(*Processor.Switch_Control, path);
}

// The caller gets sizeof(SW_State_Struct_t) bytes either way, so a reply keeps its length on a
// board without a switch. With a control object the span views its own State, not a copy, and is
// good only while that object lives.
std::span<const uint8_t> ZEM_Socket_Processor_Program_t::Switch_State_Read()
{
	Switch_Control_t *control = Processor.Switch_Control;
	if (!control) {
		// Static because the returned span outlives this call.
		static const uint8_t empty[sizeof(SW_State_Struct_t)] = {};
		return empty;
	}
	::Switch_State_Read(*control);
	return {reinterpret_cast<const uint8_t *>(control->State.get()), sizeof(SW_State_Struct_t)};
}

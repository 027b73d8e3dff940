// PENDING: work of other parts of the daemon that the command server already dispatches to.
// Each body here is a placeholder that does nothing on the system and says so; the part named
// beside it replaces it (and removes it from this file).

#include <cstdio>

#include "daemon/socket_server_processor.h"

namespace {

void Pending(const char *what)
{
	std::printf("%s - Failed (not available yet)\n", what);
}

} // namespace

// PENDING (switch control: switch factory defaults into the running record): code 7.
void ZEM_Socket_Processor_Program_t::Switch_Defaults()
{
	Pending("Switch_Config_Defaults_Set");
}

// PENDING (switch control: Switch_Config_Apply of the running over the applied record, print 0,
// apply 1): codes 8 and 58.
void ZEM_Socket_Processor_Program_t::Switch_Apply()
{
	Pending("Switch_Config_Apply");
}

// PENDING (switch control: Switch_Config_Text_Load into the running record): code 58.
bool ZEM_Socket_Processor_Program_t::Switch_Text_Load(const char *)
{
	Pending("Switch_Config_Text_Load");
	return false;
}

// PENDING (switch control: Switch_Config_Text_Save of the running record): codes 10, 59, 60.
bool ZEM_Socket_Processor_Program_t::Switch_Text_Save(const char *)
{
	Pending("Switch_Config_Text_Save");
	return false;
}

// PENDING (switch control: Switch_Config_Load_And_Configure): code 11.
bool ZEM_Socket_Processor_Program_t::Switch_Load_And_Configure(const char *)
{
	Pending("Switch_Config_Load_And_Configure");
	return false;
}

// PENDING (switch control: Switch_State_Read, then the control's State record): code 62. Until
// then the reply is an all-zero state record of the right size.
std::span<const uint8_t> ZEM_Socket_Processor_Program_t::Switch_State_Read()
{
	static const uint8_t empty[17640] = {};
	Pending("Switch_State_Read");
	return empty;
}

/*
 * Sets up the web program's single state object and its parameter table. The context's constructor
 * allocates the blocks, gives the records their starting values, and then runs the builders, which
 * bind table fields to addresses inside those records. That order has to hold, and the blocks must
 * stay in place as long as the table is used.
 */
#include "web/page_context.h"

#include <cstring>

ZEM_Parameter_Table_t::ZEM_Parameter_Table_t(int channels)
	: Channels(channels), Parameter_List(ZEM_Parameter_Slots)
{
	// Numbers start at 1, and the second bound keeps a larger count inside the fixed array.
	for (int i = 0; i < Channels && i < ZEM_CHANNELS_MAX; ++i)
		Channel_Numbers[i] = static_cast<uint8_t>(i + 1);
}

void ZEM_Parameter_Table_t::Slot_Set(ZEM_Parameter id, std::unique_ptr<ZEM_Parameter_Abstract_t> field)
{
	// A field with an id outside the slots is not stored and is freed on return.
	if (id >= 0 && id < ZEM_Parameter_Slots)
		Parameter_List[id] = std::move(field);
}

void ZEM_Parameter_Table_t::Append(std::unique_ptr<ZEM_Parameter_Abstract_t> field)
{
	Parameter_List.push_back(std::move(field));
}

namespace {

int Channels_Taken(int channels)
{
	// For example 8 stays 8, while 0 and 33 both become 32.
	return channels >= 1 && channels <= ZEM_CHANNELS_MAX ? channels : ZEM_CHANNELS_MAX;
}

std::unique_ptr<char[]> Text_Block(int size)
{
	std::unique_ptr<char[]> block(new char[size]);
	// One NUL makes the block an empty string without clearing all of it.
	block[0] = 0;
	return block;
}

} // namespace

ZEM_Web_Page_Context_t::ZEM_Web_Page_Context_t(int channels, ZEM_Web_Paths_t paths)
	: Paths(std::move(paths)), Channels(Channels_Taken(channels)),
	  Socket_Buffer(Text_Block(ZEM_Web_Socket_Buffer_Size)),
	  Request_Body(new char[ZEM_Web_Request_Buffer_Size]),
	  Content_Length(Text_Block(ZEM_Web_Request_Buffer_Size)),
	  Cookie(Text_Block(ZEM_Web_Request_Buffer_Size)),
	  Client_Address(Text_Block(ZEM_Web_Request_Buffer_Size)),
	  Config(std::make_unique<ZEM_Config_Record_t>()), State(std::make_unique<ZEM_State_Record_t>()),
	  Switch(Paths.Switch_Startup),
	  Packet_Statistics(new Drv_Packet_Statistics_t[ZEM_CHANNELS_MAX]()),
	  E1_Channels(new KELTO_E1_Channel_t[2 * ZEM_CHANNELS_MAX]()),
	  Monitor_Counts(new ZEM_Monitor_Counts_t[ZEM_CHANNELS_MAX]()),
	  Statistics(std::make_unique<ZEM_Statistic_Struct_t>()), Message_Files(Paths.Message_Files),
	  Parameter_Table(Channels)
{
	ZEM_Config_Set_Defaults(*Config, Channels);
	ZEM_State_Init(*State);
	ZEM_Statistic_Init(*Statistics);
	Parameters_Config_Create(Parameter_Table, *Config);
	// The half size is ZEM_CHANNELS_MAX and not Channels, because E1_Channels is allocated for the
	// full 2 * 32 records whatever the count.
	Parameters_State_Create(Parameter_Table, *State, E1_Channels.get(), ZEM_CHANNELS_MAX, Channels);
	Parameters_Packet_Statistics_Create(Parameter_Table, Packet_Statistics.get(), *Statistics,
					    Monitor_Counts.get(), Channels);
	Parameters_Errors_Create(Parameter_Table, *State, E1_Channels.get(), Monitor_Counts.get(),
				 ZEM_CHANNELS_MAX, Channels);
	Parameters_Switch_L2_Config_Create(Parameter_Table, *Switch.Switch_Running_Config_Get());
	Parameters_Switch_L2_Status_Create(Parameter_Table, *Switch.Switch_State_Get());
}

std::unique_ptr<ZEM_Web_Page_Context_t> ZEM_Web_Page_Context_Make(int channels, ZEM_Web_Paths_t paths)
{
	return std::make_unique<ZEM_Web_Page_Context_t>(channels, std::move(paths));
}

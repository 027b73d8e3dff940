/*
 * Maps logical ports to switch ports and fills the configuration, VTU and state records with their
 * starting values. Each fill clears the whole record before setting what is not zero, so two
 * default records match byte for byte, which the comparison in Switch_Config_Apply relies on.
 */
#include "switch/switch_config.h"

#include <cstring>

const char *const SW_Port_Names[SW_PORTS] = {"CPU", "ETH1", "ETH2", "ETH3", "ETH4", "HWTX"};

namespace {

constexpr int Port_Table_Factory[SW_PORTS] = {5, 3, 4, 0, 1, 6};
int Port_Table[SW_PORTS] = {5, 3, 4, 0, 1, 6};

} // namespace

int Switch_Port_Number_Get(int logical)
{
	// The index is not checked: logical must be 0 to 5.
	return Port_Table[logical];
}

void Switch_Port_Table_Reset()
{
	std::memcpy(Port_Table, Port_Table_Factory, sizeof(Port_Table));
}

void Switch_Config_Defaults_Set(SW_Config_Struct_t &record)
{
	static constexpr int32_t Types[SW_PORTS] = {SW_Port_Type_CPU,	SW_Port_Type_COPPER,
						    SW_Port_Type_COPPER, SW_Port_Type_SFP,
						    SW_Port_Type_SFP,	SW_Port_Type_HWTX};
	static constexpr uint8_t User_Prio[8] = {1, 0, 0, 1, 2, 2, 3, 3};

	std::memset(&record, 0, sizeof(record));
	record.Max_Frame_Size = SW_Max_Frame_Size_1632;
	for (int p = 0; p < SW_PORTS; p++) {
		SW_Config_Port_Struct_t &port = record.Port[p];
		port.Port_Type = Types[p];
		port.VID = 1;
		port.Count_IFG = 1;
		port.Count_Pre = 1;
		port.PrioMapRule = 1;
		port.IP_Prio = 1;
		port.User_Prio = 1;
		record.VLAN_Port_Type[p] = SW_VLAN_Port_Type_DEFAULT;
		record.VLAN_Port_List[p][0] = '1';
	}
	std::memcpy(record.COS_User_Prio, User_Prio, sizeof(User_Prio));
	// The top two of the six DSCP bits pick the class: 0 to 15 give 0, 46 gives 2 and 63 gives 3.
	for (int d = 0; d < 64; d++)
		record.COS_DSCP[d] = static_cast<uint8_t>(d / 16);
}

void Switch_VTU_Entry_Init(SW_VTU_Entry_t &entry, uint16_t vid)
{
	std::memset(&entry, 0, sizeof(entry));
	entry.VID = vid;
	// Zero from the memset means unmodified, so non-membership has to be written out; slots of
	// switch ports outside the map stay 0.
	for (int p = 0; p < SW_PORTS; p++)
		entry.Member_Tag[Switch_Port_Number_Get(p)] = SW_Member_Tag_NONE;
}

void Switch_State_Clear(SW_State_Struct_t &state)
{
	std::memset(&state, 0, sizeof(state));
	for (auto &text : state.Port_Text)
		std::memcpy(text, "n/a", 4);
}

int32_t Switch_VTU_Valid_Count(const SW_Config_Struct_t &record)
{
	int32_t count = 0;
	for (const SW_VTU_Entry_t &entry : record.VTU)
		count += entry.Valid != 0;
	return count;
}

// Running and applied start out equal, so a Switch_Config_Apply between them finds nothing to do
// until one is edited.
Switch_Control_t::Switch_Control_t(std::string startup_file)
	: Running_Config(std::make_unique<SW_Config_Struct_t>()),
	  Applied_Config(std::make_unique<SW_Config_Struct_t>()),
	  Scratch_Config(std::make_unique<SW_Config_Struct_t>()),
	  State(std::make_unique<SW_State_Struct_t>()), Startup_File(std::move(startup_file))
{
	::Switch_Config_Defaults_Set(*Running_Config);
	::Switch_Config_Defaults_Set(*Applied_Config);
	::Switch_Config_Defaults_Set(*Scratch_Config);
	Switch_State_Clear(*State);
}

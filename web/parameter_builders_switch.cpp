// The switch VLAN pages' fields: the allowed-VLAN list, then one group per logical port CPU,
// ETH1 to ETH4 (the internal HWTX port is not shown), numbered from 0.

#include "web/parameter_builders.h"
#include "web/parameter_builders_rows.h"

namespace {

constexpr int Shown_Ports = 5;

#define PORT_NAME {ZEM_Parameter_Ethernet_Port_Index, Field_Kind::State_STR, "Name", "Name", Field_Source::Port_Name, 0, 5, 20}

constexpr Field_Row_t Config_Rows[] = {
	{ZEM_Parameter_Ethernet_VLAN_Allowed, Field_Kind::STR, "Allowed Access VLANs", "Ethernet_VLAN_Allowed",
	 Field_Source::VLAN_Allowed_Text, 0, ZEM_Web_Text_Size, 100},
};

constexpr Field_Row_t Config_Port_Rows[] = {
	PORT_NAME,
	{ZEM_Parameter_Ethernet_Port_Type, Field_Kind::VLAN_Dot1Q_Mode, "Type", "Type", Field_Source::SW_Config_Port,
	 ZEM_FIELD_MEMBER(SW_Config_Port_Struct_t, Dot1Q_Mode), 15},
	{ZEM_Parameter_Ethernet_Port_VID, Field_Kind::INT, "VID", "VID", Field_Source::SW_Config_Port,
	 ZEM_FIELD_MEMBER(SW_Config_Port_Struct_t, VID), 5},
	{ZEM_Parameter_Ethernet_Port_VLAN_Allowed, Field_Kind::STR, "VLAN_Allowed", "VLAN_Allowed",
	 Field_Source::SW_Config_VLAN_List, 0, SW_VLAN_LIST_SIZE, 100},
};

// The status list shows its whole text; 20 is only the cell's maxlength attribute.
constexpr Field_Row_t Status_Rows[] = {
	{ZEM_Parameter_State_Ethernet_VLAN_Allowed, Field_Kind::State_STR, "Allowed Access VLANs", "VLAN_Allowed",
	 Field_Source::State_VLAN_Allowed_Text, 0, ZEM_Web_Text_Size, 100},
};

constexpr Field_Row_t Status_Port_Rows[] = {
	PORT_NAME,
	{ZEM_Parameter_Ethernet_Port_Type, Field_Kind::State_VLAN_Dot1Q_Mode, "Type", "Type", Field_Source::SW_State_Port,
	 ZEM_FIELD_MEMBER(SW_Port_State_Struct_t, Dot1Q_Mode), 15},
	{ZEM_Parameter_Ethernet_Port_VID, Field_Kind::State_INT, "VID", "VID", Field_Source::SW_State_Port,
	 ZEM_FIELD_MEMBER(SW_Port_State_Struct_t, VID), 5},
	{ZEM_Parameter_Ethernet_Port_VLAN_Allowed, Field_Kind::State_STR, "VLAN_Allowed", "VLAN_Allowed",
	 Field_Source::SW_State_Port_Text, 0, sizeof(SW_State_Struct_t::Port_Text[0]), 20},
};

static_assert(Field_Rows_Cover(Config_Port_Rows, ZEM_Parameter_Ethernet_Port_Parameter_FIRST,
			       ZEM_Parameter_Ethernet_Port_Parameter_LAST));
static_assert(Field_Rows_Cover(Status_Port_Rows, ZEM_Parameter_Ethernet_Port_Parameter_FIRST,
			       ZEM_Parameter_Ethernet_Port_Parameter_LAST));
static_assert(sizeof(ZEM_Parameter_Table_t::Port_Names[0]) == 5);

} // namespace

// A port's title is its name: the prefix and the suffix, like the form field's name.
void Parameters_Switch_L2_Config_Create(ZEM_Parameter_Table_t &table, SW_Config_Struct_t &config)
{
	const Field_Sources_t sources{.Table = table, .SW_Config = &config};
	Field_Rows_Place(Config_Rows, sources, ZEM_Page_CONFIG_SWITCH_L2_COMMON);
	Field_Groups_Append(Config_Port_Rows, sources, ZEM_Page_CONFIG_SWITCH_L2, "Ethernet_Port%d_", Shown_Ports, 0);
}

void Parameters_Switch_L2_Status_Create(ZEM_Parameter_Table_t &table, SW_State_Struct_t &state)
{
	const Field_Sources_t sources{.Table = table, .SW_State = &state};
	Field_Rows_Place(Status_Rows, sources, ZEM_Page_STATUS_SWITCH_L2_COMMON);
	Field_Groups_Append(Status_Port_Rows, sources, ZEM_Page_STATUS_SWITCH_L2, "Port%d_", Shown_Ports, 0);
}

#pragma once
// The ordered apply of a switch configuration record through the driver layer, and the
// derivation of a port's VLAN fields and memberships from its VLAN role.

#include <cstdint>

#include "switch/switch_config.h"

// Compares new with applied region by region and, with apply, programs the regions that
// differ in the fixed order; copies new over applied in every case.
void Switch_Config_Apply(Switch_Control_t &control, SW_Config_Struct_t &new_record,
			 SW_Config_Struct_t &applied, bool print, bool apply);
// Programs every part of the running record; true when every step succeeded.
bool Switch_Config_Apply_All(Switch_Control_t &control, bool print);

bool Switch_Max_Frame_Size_Apply(Switch_Control_t &control, SW_Config_Struct_t &new_record,
				 const SW_Config_Struct_t &old_record, bool print, bool apply);
bool Switch_VTU_Apply(Switch_Control_t &control, const SW_VTU_Entry_t *table, int32_t count);
bool Switch_Port_Apply(Switch_Control_t &control, int logical, const SW_Config_Port_Struct_t &new_port,
		       const SW_Config_Port_Struct_t &old_port, bool print);
bool Switch_COS_User_Prio_Apply(Switch_Control_t &control, const uint8_t *map, int count);
bool Switch_COS_DSCP_Apply(Switch_Control_t &control, const uint8_t *map, int count);

// Rewrites one logical port of the running record from its VLAN role; always true.
bool Switch_VLAN_Port_Update(Switch_Control_t &control, int logical);
bool Switch_VLAN_Ports_Update(Switch_Control_t &control, bool unused = false);

#pragma once
// The switch read back into the control's State record, the status prints from it, the prints
// of the running configuration record, and the link mask.

#include <cstdint>
#include <vector>

#include "switch/switch_config.h"

void Switch_State_Read(Switch_Control_t &control);
void Switch_Status_Short_Print(Switch_Control_t &control);
void Switch_Status_Print(Switch_Control_t &control);

void Switch_Status_Title_Print(Switch_Control_t &control);
void Switch_Max_Frame_Size_Status(Switch_Control_t &control);
void Switch_Ports_Status(Switch_Control_t &control);
void Switch_VLAN_Tab_Status(Switch_Control_t &control);
void Switch_VTU_Tab_Status(Switch_Control_t &control);
void Switch_QOS_Tab_Status(Switch_Control_t &control);
void Switch_COS_Tab_Status(Switch_Control_t &control);
void Switch_VLAN_Status_Summary(Switch_Control_t &control);

void Switch_Config_Title_Print(Switch_Control_t &control);
void Switch_Max_Frame_Size_Config_Print(Switch_Control_t &control);
void Switch_Ports_Config_Print(Switch_Control_t &control);
void Switch_VLAN_Tab_Config_Print(Switch_Control_t &control);
void Switch_VTU_Tab_Config_Print(Switch_Control_t &control);
void Switch_QOS_Tab_Config_Print(Switch_Control_t &control);
void Switch_COS_Tab_Config_Print(Switch_Control_t &control);
void Switch_VLAN_Config_Summary_Print(Switch_Control_t &control);
void Switch_Config_Short_Print(Switch_Control_t &control);
void Switch_Config_Print(Switch_Control_t &control);

// The low-level menu's views: the ports table and the VTU read live from the switch (nothing
// stored), and the VLAN tab rows of the listed logical ports from State.
void Switch_Ports_Live_Print(Switch_Control_t &control);
void Switch_VTU_Live_Print(Switch_Control_t &control);
void Switch_VLAN_Tab_Status_Ports_Print(Switch_Control_t &control, const std::vector<int> &ports);

// Bit i set when logical port i reports its link up.
uint8_t Switch_Link_Mask_Get(Switch_Control_t &control);

#pragma once
// VLAN id lists turned into VTU entries and port memberships of the running record (the
// switch follows at the next apply).

#include "switch/switch_config.h"

// True when the values present are exactly the VLAN ids 1 to 4095; false for an empty list.
bool Switch_VLAN_List_Is_All(const int *list, int count);
// Replaces the running VTU by one member-less entry per listed VID, each VID once, at most 256.
void Switch_VLANs_Set_List(Switch_Control_t &control, const int *list, int count, bool print);
// Makes the logical port a tagged member of exactly the listed VLANs that exist.
void Switch_Port_Allowed_VLANs_Set_List(Switch_Control_t &control, int logical, const int *list,
					int count, bool print);
// Parses a VLAN range text (1 to 4095) and sets the running VTU from it; an empty text empties
// the VTU; a text that does not parse leaves the VTU unchanged and gives false.
bool Switch_VLANs_Set(Switch_Control_t &control, const char *text, bool print);

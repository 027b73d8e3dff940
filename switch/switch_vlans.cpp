/*
 * Turns lists of VLAN ids into the running record's VTU, a table whose index is the VID itself. A
 * range text is parsed into a list that replaces the whole table. Port memberships are then set
 * only in entries marked Valid, so the table has to be filled before the ports.
 */
#include "switch/switch_vlans.h"

#include <bitset>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/range_parse.h"

bool Switch_VLAN_List_Is_All(const int *list, int count)
{
	std::bitset<SW_VTU_SIZE> seen;
	for (int i = 0; i < count; i++) {
		if (list[i] < 1 || list[i] >= SW_VTU_SIZE)
			return false;
		seen.set(static_cast<std::size_t>(list[i]));
	}
	// Bit 0 is never set and a repeated id sets the same bit again, so 4095 set bits mean every id
	// from 1 up.
	return seen.count() == SW_VTU_SIZE - 1;
}

void Switch_VLANs_Set_List(Switch_Control_t &control, const int *list, int count, bool print)
{
	SW_Config_Struct_t &r = *control.Running_Config;
	std::memset(r.VTU, 0, sizeof(r.VTU));
	r.VTU_Count = 0;
	for (int i = 0; i < count; i++) {
		const int vid = list[i];
		// The table was cleared above, so Valid doubles as the seen mark: 10,20,10,20 stores two
		// entries.
		if (vid < 1 || vid >= SW_VTU_SIZE || r.VTU[vid].Valid)
			continue;
		Switch_VTU_Entry_Init(r.VTU[vid], static_cast<uint16_t>(vid));
		r.VTU[vid].Valid = 1;
		if (print) {
			if (r.VTU_Count > 0 && r.VTU_Count % 16 == 0)
				std::printf("\n");
			std::printf(" %4d", vid);
		}
		r.VTU_Count++;
		if (r.VTU_Count >= SW_VLANS_MAX) {
			if (print)
				std::printf("\nWarning: too many VLANs\n");
			return;
		}
	}
	if (print)
		std::printf("\n");
}

void Switch_Port_Allowed_VLANs_Set_List(Switch_Control_t &control, int logical, const int *list,
					int count, bool print)
{
	SW_Config_Struct_t &r = *control.Running_Config;
	const int s = Switch_Port_Number_Get(logical);
	// Entries that are not Valid are reset too, so no old membership survives in them.
	for (SW_VTU_Entry_t &e : r.VTU)
		e.Member_Tag[s] = SW_Member_Tag_NONE;
	int set = 0;
	for (int i = 0; i < count; i++) {
		const int vid = list[i];
		if (vid < 0 || vid >= SW_VTU_SIZE || !r.VTU[vid].Valid)
			continue;
		r.VTU[vid].Member_Tag[s] = SW_Member_Tag_TAGGED;
		if (print)
			std::printf(" %d", vid);
		set++;
	}
	if (print)
		std::printf(set ? "\n" : "none\n");
}

bool Switch_VLANs_Set(Switch_Control_t &control, const char *text, bool print)
{
	std::vector<int> list(SW_VTU_SIZE);
	int count = 0;
	if (!ZEM_Int_Range_To_Int_List2(text, nullptr, 0, false, list.data(), list.size(), &count, 1,
					SW_VTU_SIZE - 1))
		return false;
	Switch_VLANs_Set_List(control, list.data(), count, print);
	return true;
}

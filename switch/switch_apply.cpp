/*
 * Writes a switch configuration record into the chip through the SW_Drv calls and derives a port's
 * VLAN fields from its VLAN role. Switch_Config_Apply compares two records and runs just the steps
 * for regions that differ, while Switch_Config_Apply_All runs every step on the running record.
 * Both hold the driver lock while programming and keep one order: frame size, VTU, VLAN roles,
 * ports, then the two priority maps. A failed step does not stop the later ones; it turns the
 * combined result false.
 */
#include "switch/switch_apply.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/fixed_text.h"
#include "common/range_parse.h"
#include "switch/switch_driver.h"
#include "switch/switch_vlans.h"

namespace {

const char *True_False(int32_t v)
{
	return v ? "True" : "False";
}

const char *Frame_Size_Text(int32_t v)
{
	return v == 0 ? "1522" : v == 1 ? "1632" : "????";
}

// Speed and duplex are two views of one mode number: mode 7 gives "1000" here and "Half" in
// Duplex_Of, while mode 1 fixes only the speed.
const char *Speed_Of(int32_t mode)
{
	switch (mode) {
	case 3: case 10: case 11:
		return "10";
	case 2: case 8: case 9:
		return "100";
	case 1: case 6: case 7:
		return "1000";
	default:
		return "Auto";
	}
}

const char *Duplex_Of(int32_t mode)
{
	switch (mode) {
	case 5: case 7: case 9: case 11:
		return "Half";
	case 4: case 6: case 8: case 10:
		return "Full";
	default:
		return "Auto";
	}
}

const char *Or_Unknown(const char *text)
{
	return text ? text : "UNDEFINED";
}

// Compares raw bytes, padding included, so it suits only plain records whose filler is explicit,
// like the Pad fields; a stray filler byte counts as a change.
template <typename T>
bool Region_Differs(const T &a, const T &b)
{
	return std::memcmp(&a, &b, sizeof(T)) != 0;
}

} // namespace

bool Switch_Max_Frame_Size_Apply(Switch_Control_t &, SW_Config_Struct_t &new_record,
				 const SW_Config_Struct_t &old_record, bool print, bool apply)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	bool ok = true;
	if (apply) {
		// Any value other than 0 or 1 becomes 1 in the caller's own record, so a requested 7 is
		// programmed, printed and later copied as 1.
		if (new_record.Max_Frame_Size != 0 && new_record.Max_Frame_Size != 1)
			new_record.Max_Frame_Size = 1;
		const bool big = new_record.Max_Frame_Size == 1;
		// The 6320 family takes the size port by port, and one refused port does not keep the rest
		// from being tried. Other families take a single call whose flag is inverted: true asks
		// for the smaller size.
		if (dev.Family == SW_DRV_FAMILY_6320) {
			for (int p = 0; p < SW_PORTS; p++) {
				const int32_t s = SW_Drv_Port_Jumbo_Mode_Set(dev, Switch_Port_Number_Get(p), big ? 2 : 0);
				if (s != SW_DRV_OK) {
					ok = false;
					if (print)
						std::printf("Switch: Port %d: Set Max Frame Size: Error:%d\n", p, s);
				}
			}
		} else {
			const int32_t s = SW_Drv_Max_Frame_Size_Set(dev, !big);
			if (s != SW_DRV_OK) {
				if (!print)
					return false;
				ok = false;
				std::printf("Switch: ...Set Max Frame Size! Error:%d\n", s);
			}
		}
	}
	if (print && old_record.Max_Frame_Size != new_record.Max_Frame_Size)
		std::printf("Switch: Max Frame Size: %s->%s\n", Frame_Size_Text(old_record.Max_Frame_Size),
			    Frame_Size_Text(new_record.Max_Frame_Size));
	return ok;
}

bool Switch_VTU_Apply(Switch_Control_t &, const SW_VTU_Entry_t *table, int32_t count)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	bool ok = true;
	// The loop below only adds entries, so without this flush VLANs dropped from the table would
	// stay in the chip. With a count of 0 the flush is the whole job.
	int32_t s = SW_Drv_VTU_Flush(dev);
	if (s != SW_DRV_OK) {
		std::printf("Switch: ...Remove All VTU Entries !Error:%d\n", s);
		ok = false;
	}
	if (count <= 0)
		return ok;
	int32_t handed = 0;
	// The scan stops once count valid entries have been tried, failed loads included: with count 2
	// and valid entries 1 and 100, it ends after 100.
	for (int vid = 0; vid < SW_VTU_SIZE && handed < count; vid++) {
		if (!table[vid].Valid)
			continue;
		handed++;
		s = SW_Drv_VTU_Entry_Load(dev, table[vid]);
		if (s != SW_DRV_OK) {
			std::printf("Switch: ...Add VTU Entry with Vlan ID %d !Error:%d\n", table[vid].VID, s);
			ok = false;
		}
	}
	return ok;
}

bool Switch_Port_Apply(Switch_Control_t &, int n, const SW_Config_Port_Struct_t &nw,
		       const SW_Config_Port_Struct_t &old, bool print)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	const int port = Switch_Port_Number_Get(n);
	const char *name = SW_Port_Names[n];
	bool ok = true;
	auto failed = [&](int32_t s, const char *what) {
		if (s == SW_DRV_OK)
			return false;
		std::printf("Switch: ...Set Port %s %s! Error:%d\n", name, what, s);
		ok = false;
		return true;
	};
	// The driver call is an argument, so it has already run when this body starts; comparing old
	// with new decides only the printing, not the write.
	auto flag_step = [&](int32_t s, const char *what, const char *label, int32_t o, int32_t v) {
		if (!failed(s, what) && print && o != v)
			std::printf("Switch: Port %d %s: %s -> %s\n", n, label, True_False(o), True_False(v));
	};

	// Only copper ports get the speed and duplex mode; for other types Auto_Mode is neither
	// programmed nor reported.
	if (nw.Port_Type == SW_Port_Type_COPPER) {
		const int32_t s = SW_Drv_Port_Auto_Mode_Set(dev, port, nw.Auto_Mode);
		if (!failed(s, "Auto Mode") && print && old.Auto_Mode != nw.Auto_Mode)
			std::printf("Switch: Port %d(%s) Auto Mode: Speed %s Duplex %s -> Speed %s Duplex %s\n", n,
				    name, Speed_Of(old.Auto_Mode), Duplex_Of(old.Auto_Mode), Speed_Of(nw.Auto_Mode),
				    Duplex_Of(nw.Auto_Mode));
	}
	int32_t s = SW_Drv_Port_Default_VID_Set(dev, port, nw.VID);
	if (!failed(s, "VID") && print && old.VID != nw.VID)
		std::printf("Switch: Port %d VID: %d -> %d\n", n, old.VID, nw.VID);
	flag_step(SW_Drv_Port_Force_Default_VID_Set(dev, port, nw.VID_Force_Default), "Force Default VID",
		  "Force Default VID", old.VID_Force_Default, nw.VID_Force_Default);
	s = SW_Drv_Port_Dot1Q_Mode_Set(dev, port, nw.Dot1Q_Mode);
	if (!failed(s, "Vlan Dot1q Mode") && print && old.Dot1Q_Mode != nw.Dot1Q_Mode)
		std::printf("Switch: Port %d VLAN Dot1Q Mode: %s -> %s\n", n,
			    Or_Unknown(SW_Dot1Q_Mode_Display(old.Dot1Q_Mode)),
			    Or_Unknown(SW_Dot1Q_Mode_Display(nw.Dot1Q_Mode)));
	flag_step(SW_Drv_Port_Discard_Tagged_Set(dev, port, nw.Discard_Tagged), "Discard Tagged",
		  "Discard Tagged", old.Discard_Tagged, nw.Discard_Tagged);
	flag_step(SW_Drv_Port_Discard_Untagged_Set(dev, port, nw.Discard_Untagged), "Discard Untagged",
		  "Discard Untagged", old.Discard_Untagged, nw.Discard_Untagged);
	s = SW_Drv_Port_Egress_Mode_Set(dev, port, nw.Egress_Mode);
	if (!failed(s, "Egress Mode") && print && old.Egress_Mode != nw.Egress_Mode)
		std::printf("Switch: Port %d Egress Mode: %d(%s) -> %d(%s)\n", n, old.Egress_Mode,
			    Or_Unknown(SW_Egress_Mode_Display(old.Egress_Mode)), nw.Egress_Mode,
			    Or_Unknown(SW_Egress_Mode_Display(nw.Egress_Mode)));
	flag_step(SW_Drv_Port_Prio_Map_Rule_Set(dev, port, nw.PrioMapRule), "QOS PrioMapRule", "PrioMapRule",
		  old.PrioMapRule, nw.PrioMapRule);
	flag_step(SW_Drv_Port_IP_Prio_Set(dev, port, nw.IP_Prio), "QOS IP prio", "IP prio", old.IP_Prio,
		  nw.IP_Prio);
	flag_step(SW_Drv_Port_User_Prio_Set(dev, port, nw.User_Prio), "QOS User prio", "User prio",
		  old.User_Prio, nw.User_Prio);
	s = SW_Drv_Port_Default_Prio_Set(dev, port, nw.Traff_Class);
	if (!failed(s, "QOS Port prio") && print && old.Traff_Class != nw.Traff_Class)
		std::printf("Switch: Port %d Port prio: %d -> %d\n", n, old.Traff_Class, nw.Traff_Class);
	failed(SW_Drv_Port_VTU_Pri_Override_Set(dev, port, 3), "VTU Pri Override");
	return ok;
}

namespace {

// One map entry per driver call; a failure is printed with the entry and the status.
bool COS_Map_Apply(const uint8_t *map, int count, int32_t (*set)(SW_Drv_Device_t &, int, uint8_t),
		   const char *failure)
{
	bool ok = true;
	for (int i = 0; i < count; i++) {
		const int32_t s = set(Switch_Drv_Device(), i, map[i]);
		if (s != SW_DRV_OK) {
			// The text is itself the printf format, so it must hold exactly two %d: the index,
			// then the status.
			std::printf(failure, i, s);
			ok = false;
		}
	}
	return ok;
}

} // namespace

bool Switch_COS_User_Prio_Apply(Switch_Control_t &, const uint8_t *map, int count)
{
	return COS_Map_Apply(map, count, SW_Drv_COS_User_Prio_Set,
			     "Switch: ...Set User prio %d to traff class! Error:%d\n");
}

bool Switch_COS_DSCP_Apply(Switch_Control_t &, const uint8_t *map, int count)
{
	return COS_Map_Apply(map, count, SW_Drv_COS_DSCP_Set, "Switch: ...Set DSCP %d to traff class! Error:%d\n");
}

bool Switch_VLAN_Port_Update(Switch_Control_t &control, int n)
{
	SW_Config_Struct_t &r = *control.Running_Config;
	SW_Config_Port_Struct_t &port = r.Port[n];
	// Ports and roles are indexed by logical number, but Member_Tag by switch port: with the
	// factory table, logical port 1 is slot 3. Mixing them would change another port's membership.
	const int s = Switch_Port_Number_Get(n);
	// Covers all 4096 entries, valid or not. It has to run before a role sets its own tags, or it
	// would erase them.
	auto no_member_anywhere = [&] {
		for (SW_VTU_Entry_t &e : r.VTU)
			e.Member_Tag[s] = SW_Member_Tag_NONE;
	};
	switch (r.VLAN_Port_Type[n]) {
	case SW_VLAN_Port_Type_DEFAULT:
		no_member_anywhere();
		port.VID = 1;
		port.Dot1Q_Mode = SW_Dot1Q_Mode_DISABLE;
		port.Discard_Tagged = 0;
		port.Egress_Mode = SW_Egress_Mode_UNMODIFY_EGRESS;
		Fixed_Text_Set(r.VLAN_Port_List[n], "");
		break;
	case SW_VLAN_Port_Type_ACCESS: {
		no_member_anywhere();
		port.Dot1Q_Mode = SW_Dot1Q_Mode_SECURE;
		port.Discard_Tagged = 1;
		port.Egress_Mode = SW_Egress_Mode_UNMODIFY_EGRESS;
		// VID is 16 bits wide and can exceed the table, hence the bound. On logical port 3
		// (factory switch port 0), VID 20 makes VTU[20].Member_Tag[0] untagged and the list text
		// "20".
		if (port.VID < SW_VTU_SIZE)
			r.VTU[port.VID].Member_Tag[s] = SW_Member_Tag_UNTAGGED;
		char text[16];
		std::snprintf(text, sizeof(text), "%d", port.VID);
		Fixed_Text_Set(r.VLAN_Port_List[n], text);
		break;
	}
	case SW_VLAN_Port_Type_TRUNK: {
		std::vector<int> list(SW_VTU_SIZE);
		int count = 0;
		char text[SW_VLAN_LIST_SIZE];
		Fixed_Text_Set(text, Fixed_Text_View(r.VLAN_Port_List[n]));
		// Ids may run from 1 to 4095, as entry 0 is unused. Clearing waits for the parse to
		// succeed, so a refused list does not wipe the port's memberships.
		if (ZEM_Int_Range_To_Int_List2(text, nullptr, 0, false, list.data(), list.size(), &count, 1,
					       SW_VTU_SIZE - 1)) {
			no_member_anywhere();
			port.Dot1Q_Mode = SW_Dot1Q_Mode_CHECK;
			for (int i = 0; i < count; i++)
				r.VTU[list[i]].Member_Tag[s] = SW_Member_Tag_TAGGED;
			port.Discard_Tagged = 0;
			// The port's own VLAN is written after the list so that it wins when the list holds it
			// too. With ids 10 and 20, VID 10 and untagged egress, VTU[10] ends untagged and
			// VTU[20] tagged. An egress mode that is neither of the two becomes untagged.
			uint8_t own = SW_Member_Tag_UNTAGGED;
			if (port.Egress_Mode == SW_Egress_Mode_TAGGED_EGRESS)
				own = SW_Member_Tag_TAGGED;
			else if (port.Egress_Mode != SW_Egress_Mode_UNTAGGED_EGRESS)
				port.Egress_Mode = SW_Egress_Mode_UNTAGGED_EGRESS;
			if (port.VID < SW_VTU_SIZE)
				r.VTU[port.VID].Member_Tag[s] = own;
			r.VLAN_Port_Type[n] = SW_VLAN_Port_Type_TRUNK;
		}
		// A list that Switch_VLAN_List_Is_All accepts overrides the modes just set and makes the
		// own VLAN unmodified; the other listed VLANs stay tagged.
		if (Switch_VLAN_List_Is_All(list.data(), count)) {
			port.Dot1Q_Mode = SW_Dot1Q_Mode_FALLBACK;
			port.Egress_Mode = SW_Egress_Mode_UNMODIFY_EGRESS;
			if (port.VID < SW_VTU_SIZE)
				r.VTU[port.VID].Member_Tag[s] = SW_Member_Tag_UNMODIFIED;
		}
		break;
	}
	default:
		break;
	}
	return true;
}

bool Switch_VLAN_Ports_Update(Switch_Control_t &control, bool)
{
	// The call stands left of && here and in the applies below, so an earlier failure cannot
	// short-circuit it away.
	bool ok = true;
	for (int n = 0; n < SW_PORTS; n++)
		ok = Switch_VLAN_Port_Update(control, n) && ok;
	return ok;
}

void Switch_Config_Apply(Switch_Control_t &control, SW_Config_Struct_t &nw, SW_Config_Struct_t &applied,
			 bool print, bool apply)
{
	// All flags are taken before any step runs, since steps can change the records: the frame step
	// normalises nw and the role step rewrites the running record.
	const bool frame_differs = nw.Max_Frame_Size != applied.Max_Frame_Size;
	bool port_differs[SW_PORTS], type_differs[SW_PORTS];
	bool any = frame_differs;
	for (int n = 0; n < SW_PORTS; n++) {
		port_differs[n] = Region_Differs(nw.Port[n], applied.Port[n]);
		type_differs[n] = nw.VLAN_Port_Type[n] != applied.VLAN_Port_Type[n];
		any = any || port_differs[n] || type_differs[n];
	}
	const bool vtu_differs = Region_Differs(nw.VTU, applied.VTU);
	const bool user_differs = Region_Differs(nw.COS_User_Prio, applied.COS_User_Prio);
	const bool dscp_differs = Region_Differs(nw.COS_DSCP, applied.COS_DSCP);
	any = any || vtu_differs || user_differs || dscp_differs;

	if (!any) {
		if (print)
			std::printf("Switch: [no_changes]\n");
	} else {
		bool ok = true;
		if (apply) {
			// The mutex is recursive because the MDIO callbacks take it again on this thread from
			// inside the driver calls.
			const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
			if (frame_differs)
				ok = Switch_Max_Frame_Size_Apply(control, nw, applied, print, true) && ok;
			if (vtu_differs)
				ok = Switch_VTU_Apply(control, nw.VTU, nw.VTU_Count) && ok;
			// Roles come before ports: when nw is the running record, Switch_Port_Apply then reads
			// the VLAN fields just derived.
			for (int n = 0; n < SW_PORTS; n++)
				if (type_differs[n])
					ok = Switch_VLAN_Port_Update(control, n) && ok;
			for (int n = 0; n < SW_PORTS; n++)
				if (port_differs[n])
					ok = Switch_Port_Apply(control, n, nw.Port[n], applied.Port[n], print) && ok;
			if (user_differs)
				ok = Switch_COS_User_Prio_Apply(control, nw.COS_User_Prio, 8) && ok;
			if (dscp_differs)
				ok = Switch_COS_DSCP_Apply(control, nw.COS_DSCP, 64) && ok;
		}
		if (print)
			std::printf("Switch: Apply Changes - %s\n", ok ? "Ok" : "Failed");
	}
	// memcpy must not get the same object as source and target. The copy also follows a failed
	// step, so a repeat call with the same record finds no changes; Switch_Config_Apply_All
	// programs without comparing.
	if (&nw != &applied)
		std::memcpy(&applied, &nw, sizeof(SW_Config_Struct_t));
}

bool Switch_Config_Apply_All(Switch_Control_t &control, bool print)
{
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	SW_Config_Struct_t &r = *control.Running_Config;
	// Supplies only the old values for the change messages; it is not used to skip a step and is
	// not updated here.
	const SW_Config_Struct_t &old = *control.Applied_Config;
	bool ok = Switch_Max_Frame_Size_Apply(control, r, old, print, true);
	ok = Switch_VTU_Apply(control, r.VTU, r.VTU_Count) && ok;
	ok = Switch_VLAN_Ports_Update(control) && ok;
	for (int n = 0; n < SW_PORTS; n++)
		ok = Switch_Port_Apply(control, n, r.Port[n], old.Port[n], print) && ok;
	ok = Switch_COS_User_Prio_Apply(control, r.COS_User_Prio, 8) && ok;
	ok = Switch_COS_DSCP_Apply(control, r.COS_DSCP, 64) && ok;
	return ok;
}

/*
 * Reads the switch's settings into control.State and prints them, next to the same tables for
 * control.Running_Config. Two flags steer the status functions: Read_From_Switch refreshes State
 * through the driver, Print_Output prints what State holds. Switch_State_Read refreshes silently
 * and leaves the flags set for printing, so later status prints show that snapshot without
 * touching the switch. The live prints and the link mask ask the driver directly and leave State
 * alone. Row and summary helpers are shared, so status and configuration come out in the same
 * layout.
 */
#include "switch/switch_status.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/fixed_text.h"
#include "switch/switch_driver.h"

namespace {

// Just 1 counts as true: 0, -1 or 2 print False.
const char *True_False(int32_t v)
{
	return v == 1 ? "True" : "False";
}

// printf with %s and a null pointer is undefined, and the display functions return null for a
// value out of range.
const char *Or_Empty(const char *text)
{
	return text ? text : "";
}

const char *Frame_Size_Text(int32_t v)
{
	return v == 1 ? "1632 Bytes" : "1522 Bytes";
}

// Runs joined by ",", cut at 99 characters.
class Runs_t {
public:
	// Numbers must come in ascending order for runs to form. With 1, 2, 3, 7 the 2 and 3 move Last
	// on; 7 is not 3 + 1, so "1-3" is written out and a run from 7 opens. A repeated number starts
	// a run of its own.
	void Add(int v)
	{
		if (Open && v == Last + 1) {
			Last = v;
			return;
		}
		Close();
		First = Last = v;
		Open = true;
	}
	// Closes the last run first, which would otherwise be lost: after 1, 2, 3, 7 Out holds just
	// "1-3" until here. The cut goes by characters and can fall inside a number.
	std::string Text()
	{
		Close();
		return Out.size() > 99 ? Out.substr(0, 99) : Out;
	}

private:
	// Does nothing with no run open, so the first Add and a second Text() add no stray text. Equal
	// ends give one number, not "7-7".
	void Close()
	{
		if (!Open)
			return;
		if (!Out.empty())
			Out += ",";
		Out += First == Last ? std::to_string(First) : std::to_string(First) + "-" + std::to_string(Last);
		Open = false;
	}
	std::string Out;
	int First = 0, Last = 0;
	bool Open = false;
};

void VTU_Heading()
{
	std::printf("  VID");
	for (const char *name : SW_Port_Names)
		std::printf(" | %-10s", name);
	std::printf(" | VID Prio | VID Prio Override");
	std::printf(" | DBNum");
	std::printf("\n");
}

// Columns follow the logical ports, like the heading, but Member_Tag is indexed by switch port,
// hence the lookup. Serves entries of State and of Running_Config alike.
void VTU_Row(const SW_VTU_Entry_t &e)
{
	std::printf(" %4d", e.VID);
	for (int p = 0; p < SW_PORTS; p++)
		std::printf(" | %-10s", Or_Empty(SW_Member_Tag_Display(e.Member_Tag[Switch_Port_Number_Get(p)])));
	std::printf(" | %-8d", e.VID_Priority);
	std::printf(" | %-17s", True_False(e.VID_Pri_Override));
	std::printf(" | %-5d", e.DBNum);
	std::printf("\n");
}

void VLAN_Tab_Heading()
{
	std::printf("===== VLAN Tab =====\n");
	std::printf("Port|Port|Force   |Vlan Dot1q|Discard|Discard |Egress Mode    |Use Core|Egress Rate  |Limit|Count|Count\n");
	std::printf("    |VID |Def. VID|Mode      |Tagged |Untagged|               |Tag     |             |MGMT |IFG  |Pre\n");
}

// A template because the state and the configuration keep their ports in different structs that
// share these field names. Column widths match VLAN_Tab_Heading, so change both together.
template <typename Port_t>
void VLAN_Tab_Row(int n, const Port_t &p)
{
	std::printf("%-4s|", SW_Port_Names[n]);
	std::printf("%4d|", p.VID);
	std::printf("%-8s|", True_False(p.VID_Force_Default));
	std::printf("%-10s|", Or_Empty(SW_Dot1Q_Mode_Display(p.Dot1Q_Mode)));
	std::printf("%-7s|", True_False(p.Discard_Tagged));
	std::printf("%-8s|", True_False(p.Discard_Untagged));
	std::printf("%-15s|", Or_Empty(SW_Egress_Mode_Display(p.Egress_Mode)));
	std::printf("%-8s|", True_False(p.Use_Core_Tag));
	std::printf("%13s|", Or_Empty(SW_Rate_Display(p.Egress_Rate)));
	std::printf("%-5s|%-5s|%-5s\n", True_False(p.Limit_MGMT), True_False(p.Count_IFG), True_False(p.Count_Pre));
}

// prio comes separately since the field is Port_Prio in the state and Traff_Class in the
// configuration. Pri0Rate is shown as a rate, the other three as flags.
template <typename Port_t>
void QOS_Row(int n, const Port_t &p, int prio)
{
	std::printf("%-4s |", SW_Port_Names[n]);
	std::printf(" %13s |", Or_Empty(SW_Rate_Display(p.Pri0Rate)));
	std::printf(" %-8s |", True_False(p.Pri1Rate));
	std::printf(" %-8s |", True_False(p.Pri2Rate));
	std::printf(" %-8s |", True_False(p.Pri3Rate));
	std::printf(" %-11s |", True_False(p.PrioMapRule));
	std::printf(" %-7s |", True_False(p.IP_Prio));
	std::printf(" %-9s |", True_False(p.User_Prio));
	std::printf("%10d\n", prio);
}

void QOS_Heading()
{
	std::printf("===== QOS Tab =====\n");
	std::printf("Port |      Pri0Rate | Pri1Rate | Pri2Rate | Pri3Rate | PrioMapRule | IP prio | User prio | Port prio\n");
}

void COS_Print(const uint8_t *user, const uint8_t *dscp)
{
	std::printf("===== COS Tab =====\n");
	std::printf("User_priority Traff_class:\n");
	for (int i = 0; i < 8; i++)
		std::printf("%s%2d %2d", i ? " | " : "", i, user[i]);
	std::printf("\nDSCP Traff_class:\n");
	// Eight pairs a line: nothing before entry 0, a line break before 8, 16 and so on up to 56, a
	// bar before the others.
	for (int i = 0; i < 64; i++)
		std::printf("%s%2d %2d", i == 0 ? "" : i % 8 == 0 ? "\n" : " | ", i, dscp[i]);
	std::printf("\n");
}

// One port's line of a VLAN summary; the lookups give the entry of a VID (null when it does not
// exist) and the VIDs the port is a member of.
struct Summary_Port_t {
	// Decides the kind of line together with Mode: 1 is the default VLAN, and a number below 1 or
	// above 4095 is reported as failed.
	int VID;
	int32_t Mode;
	int32_t Discard_Tagged;
	// Borrowed, not copied: the string behind it must outlive the Summary_Line call.
	const char *List;       // configuration only
	int QOS;
	bool Custom;
};

} // namespace

void Switch_Status_Title_Print(Switch_Control_t &control)
{
	if (control.Print_Output)
		std::printf("Marvell Switch Status:\n");
}

void Switch_Config_Title_Print(Switch_Control_t &)
{
	std::printf("Marvell Switch Config:\n");
}

// A failed read keeps the old Max_Frame_Size, which is then still printed after the error. The
// 6320 family is asked port by port, other families once for the switch.
void Switch_Max_Frame_Size_Status(Switch_Control_t &control)
{
	SW_State_Struct_t &state = *control.State;
	if (control.Read_From_Switch) {
		SW_Drv_Device_t &dev = Switch_Drv_Device();
		if (dev.Family == SW_DRV_FAMILY_6320) {
			int32_t failure = 0, mode = 0;
			for (int p = 0; p < SW_PORTS; p++) {
				const int32_t s = SW_Drv_Port_Jumbo_Mode_Get(dev, Switch_Port_Number_Get(p), &mode);
				if (s != SW_DRV_OK) {
					failure = s;
					if (control.Print_Output)
						std::printf("Port %d: Get Max Frame Size: Error:%d\n", p, s);
				}
			}
			if (failure) {
				if (control.Print_Output)
					std::printf("...Get Max Frame Size! Error:%d\n", failure);
			} else {
				// Modes 1 and 2 both count as the large size; 1 in State stands for 1632 bytes.
				state.Max_Frame_Size = (mode == 1 || mode == 2) ? 1 : 0;
			}
		} else {
			int32_t flag = 0;
			const int32_t s = SW_Drv_Max_Frame_Size_Get(dev, &flag);
			if (s != SW_DRV_OK) {
				if (control.Print_Output)
					std::printf("...Get Max Frame Size! Error:%d\n", s);
			} else {
				// The driver's flag runs the other way round: 1 is the small frame, stored as 0.
				state.Max_Frame_Size = flag == 1 ? 0 : 1;
			}
		}
	}
	if (control.Print_Output)
		std::printf("Max Frame Size: %s\n", Frame_Size_Text(state.Max_Frame_Size));
}

void Switch_Max_Frame_Size_Config_Print(Switch_Control_t &control)
{
	std::printf("Max Frame Size: %s\n", Frame_Size_Text(control.Running_Config->Max_Frame_Size));
}

void Switch_Ports_Status(Switch_Control_t &control)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	if (control.Print_Output) {
		std::printf("===== Ports Status =====\n");
		std::printf(" Port | PHY Detect | Speed Mode | Duplex | Link State\n");
	}
	for (int n = 0; n < SW_PORTS; n++) {
		SW_Port_State_Struct_t &p = control.State->Port[n];
		const int port = Switch_Port_Number_Get(n);
		if (control.Read_From_Switch) {
			SW_Drv_Port_PHY_Detect_Get(dev, port, &p.PHY_Detect);
			SW_Drv_Port_Speed_Get(dev, port, &p.Speed);
			SW_Drv_Port_Duplex_Get(dev, port, &p.Duplex);
			SW_Drv_Port_Link_Get(dev, port, &p.Link);
		}
		if (control.Print_Output) {
			std::printf(" %-4s |", SW_Port_Names[n]);
			std::printf(" %-10s |", True_False(p.PHY_Detect));
			std::printf(" %10s |", SW_Port_Speed_Display(static_cast<uint32_t>(p.Speed)));
			std::printf(" %-6s |", True_False(p.Duplex));
			std::printf(" %-10s\n", True_False(p.Link));
		}
	}
}

void Switch_Ports_Config_Print(Switch_Control_t &control)
{
	std::printf("===== Ports Config =====\n");
	std::printf(" Port | Speed Auto Mode\n");
	for (int n = 1; n <= 2; n++) {
		std::printf(" %-4s |", SW_Port_Names[n]);
		std::printf(" %-30s\n", Or_Empty(SW_Auto_Mode_Long_Text(control.Running_Config->Port[n].Auto_Mode)));
	}
}

void Switch_VLAN_Tab_Status(Switch_Control_t &control)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	if (control.Print_Output)
		VLAN_Tab_Heading();
	for (int n = 0; n < SW_PORTS; n++) {
		SW_Port_State_Struct_t &p = control.State->Port[n];
		const int port = Switch_Port_Number_Get(n);
		if (control.Read_From_Switch) {
			SW_Drv_Port_Default_VID_Get(dev, port, &p.VID);
			SW_Drv_Port_Force_Default_VID_Get(dev, port, &p.VID_Force_Default);
			SW_Drv_Port_Dot1Q_Mode_Get(dev, port, &p.Dot1Q_Mode);
			SW_Drv_Port_Discard_Tagged_Get(dev, port, &p.Discard_Tagged);
			SW_Drv_Port_Discard_Untagged_Get(dev, port, &p.Discard_Untagged);
			SW_Drv_Port_Egress_Mode_Get(dev, port, &p.Egress_Mode);
			SW_Drv_Port_Core_Tag_Get(dev, port, &p.Use_Core_Tag);
			SW_Drv_Port_Egress_Rate_Get(dev, port, &p.Egress_Rate);
			SW_Drv_Port_Egress_Rate_Flags_Get(dev, port, &p.Limit_MGMT, &p.Count_IFG, &p.Count_Pre);
		}
		if (control.Print_Output)
			VLAN_Tab_Row(n, p);
	}
}

// Prints from State as last read, in the order given and without a read of its own. Numbers
// outside 0 to SW_PORTS - 1 are skipped without a message.
void Switch_VLAN_Tab_Status_Ports_Print(Switch_Control_t &control, const std::vector<int> &ports)
{
	VLAN_Tab_Heading();
	for (const int n : ports)
		if (n >= 0 && n < SW_PORTS)
			VLAN_Tab_Row(n, control.State->Port[n]);
}

void Switch_Ports_Live_Print(Switch_Control_t &)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	// Held over the whole table, so no other holder of the lock changes the switch between two
	// rows.
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	std::printf(" Port | PHY Detect | Speed Mode | Duplex | Link State\n");
	for (int n = 0; n < SW_PORTS; n++) {
		// Zeroed anew per port, so a value that a getter leaves unset shows as 0 and not as the
		// previous port's.
		SW_Port_State_Struct_t p{};
		const int port = Switch_Port_Number_Get(n);
		SW_Drv_Port_PHY_Detect_Get(dev, port, &p.PHY_Detect);
		SW_Drv_Port_Speed_Get(dev, port, &p.Speed);
		SW_Drv_Port_Duplex_Get(dev, port, &p.Duplex);
		SW_Drv_Port_Link_Get(dev, port, &p.Link);
		std::printf(" %-4s |", SW_Port_Names[n]);
		std::printf(" %-10s |", True_False(p.PHY_Detect));
		std::printf(" %10s |", SW_Port_Speed_Display(static_cast<uint32_t>(p.Speed)));
		std::printf(" %-6s |", True_False(p.Duplex));
		std::printf(" %-10s\n", True_False(p.Link));
	}
}

void Switch_VTU_Live_Print(Switch_Control_t &)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	int32_t count = 0;
	SW_Drv_VTU_Entry_Count(dev, &count);
	if (count < 1) {
		std::printf("No VTU Entries\n");
		return;
	}
	std::printf("  VID");
	for (const char *name : SW_Port_Names)
		std::printf(" | %-10s", name);
	std::printf("\n");
	SW_VTU_Entry_t entry{};
	// The walk ends after as many steps as the table has ids, whatever the switch says.
	int32_t s = SW_Drv_VTU_Entry_First(dev, entry);
	for (int steps = 0; s == SW_DRV_OK && steps < SW_VTU_SIZE; steps++) {
		std::printf(" %4d", entry.VID);
		for (int p = 0; p < SW_PORTS; p++)
			std::printf(" | %-10s", Or_Empty(SW_Member_Tag_Display(entry.Member_Tag[Switch_Port_Number_Get(p)])));
		std::printf("\n");
		s = SW_Drv_VTU_Entry_Next(dev, entry);
	}
}

void Switch_VLAN_Tab_Config_Print(Switch_Control_t &control)
{
	VLAN_Tab_Heading();
	for (int n = 0; n < SW_PORTS; n++)
		VLAN_Tab_Row(n, control.Running_Config->Port[n]);
}

// Packs the switch's entries into State.VTU from index 0 in walk order; unlike in the
// configuration, the index is not the VID, so readers have to look at the entry's VID. VTU_Count
// keeps the number the switch reported, which can be larger than what fits.
void Switch_VTU_Tab_Status(Switch_Control_t &control)
{
	SW_State_Struct_t &state = *control.State;
	if (control.Print_Output)
		std::printf("===== VTU Tab =====\n");
	if (control.Read_From_Switch) {
		SW_Drv_Device_t &dev = Switch_Drv_Device();
		const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
		// Cleared before the count is read, so old entries do not outlast the return on an empty
		// table.
		std::memset(state.VTU, 0, sizeof(state.VTU));
		state.VTU_Count = 0;
		SW_Drv_VTU_Entry_Count(dev, &state.VTU_Count);
		if (state.VTU_Count < 1) {
			if (control.Print_Output)
				std::printf("No VTU Entries\n");
			return;
		}
		SW_VTU_Entry_t entry{};
		int stored = 0;
		// The walk ends after as many steps as the table has ids, whatever the switch says.
		int32_t s = SW_Drv_VTU_Entry_First(dev, entry);
		for (int steps = 0; s == SW_DRV_OK && steps < SW_VTU_SIZE; steps++) {
			// Entries past the end of State.VTU are dropped while the walk runs on.
			if (stored < SW_STATE_VTU_SIZE) {
				state.VTU[stored] = entry;
				// The print loop below and the VLAN summary go by Valid, so it is set here
				// whatever the driver left in it.
				state.VTU[stored].Valid = 1;
				stored++;
			}
			s = SW_Drv_VTU_Entry_Next(dev, entry);
		}
	} else if (state.VTU_Count < 1) {
		if (control.Print_Output)
			std::printf("No VTU Entries\n");
		return;
	}
	if (!control.Print_Output)
		return;
	VTU_Heading();
	for (const SW_VTU_Entry_t &e : state.VTU)
		if (e.Valid)
			VTU_Row(e);
}

void Switch_VTU_Tab_Config_Print(Switch_Control_t &control)
{
	const SW_Config_Struct_t &r = *control.Running_Config;
	std::printf("===== VTU Tab =====\n");
	if (r.VTU_Count < 1) {
		std::printf("No VTU Entries\n");
		return;
	}
	VTU_Heading();
	int rows = 0;
	// The index is the VID here. VTU_Count ends the search early: with 3 entries at 1, 10 and 20
	// it stops after 20 and leaves the higher ids unvisited.
	for (int vid = 0; vid < SW_VTU_SIZE && rows < r.VTU_Count; vid++) {
		if (!r.VTU[vid].Valid)
			continue;
		VTU_Row(r.VTU[vid]);
		rows++;
	}
}

void Switch_QOS_Tab_Status(Switch_Control_t &control)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	if (control.Print_Output)
		QOS_Heading();
	for (int n = 0; n < SW_PORTS; n++) {
		SW_Port_State_Struct_t &p = control.State->Port[n];
		const int port = Switch_Port_Number_Get(n);
		if (control.Read_From_Switch) {
			SW_Drv_Port_Pri0_Rate_Get(dev, port, &p.Pri0Rate);
			SW_Drv_Port_Pri1_Rate_Get(dev, port, &p.Pri1Rate);
			SW_Drv_Port_Pri2_Rate_Get(dev, port, &p.Pri2Rate);
			SW_Drv_Port_Pri3_Rate_Get(dev, port, &p.Pri3Rate);
			SW_Drv_Port_Prio_Map_Rule_Get(dev, port, &p.PrioMapRule);
			SW_Drv_Port_IP_Prio_Get(dev, port, &p.IP_Prio);
			SW_Drv_Port_User_Prio_Get(dev, port, &p.User_Prio);
			SW_Drv_Port_Default_Prio_Get(dev, port, &p.Port_Prio);
		}
		if (control.Print_Output)
			QOS_Row(n, p, p.Port_Prio);
	}
}

void Switch_QOS_Tab_Config_Print(Switch_Control_t &control)
{
	QOS_Heading();
	for (int n = 0; n < SW_PORTS; n++)
		QOS_Row(n, control.Running_Config->Port[n], control.Running_Config->Port[n].Traff_Class);
}

void Switch_COS_Tab_Status(Switch_Control_t &control)
{
	SW_State_Struct_t &state = *control.State;
	if (control.Read_From_Switch) {
		SW_Drv_Device_t &dev = Switch_Drv_Device();
		for (int i = 0; i < 8; i++)
			SW_Drv_COS_User_Prio_Get(dev, i, &state.COS_User_Prio[i]);
		for (int i = 0; i < 64; i++)
			SW_Drv_COS_DSCP_Get(dev, i, &state.COS_DSCP[i]);
	}
	if (control.Print_Output)
		COS_Print(state.COS_User_Prio, state.COS_DSCP);
}

void Switch_COS_Tab_Config_Print(Switch_Control_t &control)
{
	COS_Print(control.Running_Config->COS_User_Prio, control.Running_Config->COS_DSCP);
}

namespace {

// The markers and line of one port, shared by the configuration and the status summaries.
template <typename Find_t, typename Members_t>
void Summary_Line(const char *name, const Summary_Port_t &p, bool status, Find_t find, Members_t members)
{
	std::printf("%-4s:", name);
	// Called before the VID is checked, so find has to cope with numbers outside the table.
	const SW_VTU_Entry_t *entry = find(p.VID);
	// VLAN 1 counts as existing even without an entry; code below then falls back to UNTAGGED and
	// adds no marker.
	const bool exists = p.VID == 1 || entry != nullptr;
	if (p.VID == 1 && p.Mode == SW_Dot1Q_Mode_DISABLE) {
		const char *marker = status ? (p.Discard_Tagged == 1 ? "(discard tagged)" : "")
					    : (p.Discard_Tagged == 1 ? "" : "(untagged)");
		std::printf(" Default (VID:%d%s)", p.VID, marker);
	} else if (p.VID < 1 || p.VID > 4095) {
		// Returns early: QOS and the custom note are left out for an unusable VID.
		std::printf(" Failed  (VID:%d)", p.VID);
		std::printf("\n");
		return;
	} else {
		// Markers stay empty unless they apply, so one format serves the different cases: in the
		// status, VID 10 as a tagged member with no discard gives "VID:10(egress tagged)".
		const char *first = "", *second = "", *third = "";
		if (exists) {
			first = status ? (p.Discard_Tagged ? "(discard tagged)" : "")
				       : (p.Discard_Tagged ? "(tagged)" : "(untagged)");
			const int code = entry ? int(entry->Member_Tag[members.Switch_Port]) : int(SW_Member_Tag_UNTAGGED);
			if (code == SW_Member_Tag_TAGGED)
				second = status ? "(egress tagged)" : "/(tagged)";
			else if (code != SW_Member_Tag_UNTAGGED)
				second = status ? "(egress other)" : "/(other)";
		} else {
			third = "(Warning: not exists)";
		}
		switch (p.Mode) {
		case SW_Dot1Q_Mode_SECURE:
			std::printf(" Access  (VID:%d%s%s%s)", p.VID, first, second, third);
			break;
		case SW_Dot1Q_Mode_CHECK:
			// The configuration shows two lists, the configured one and, after "real:", the VLANs
			// whose entries include the port. The status has just the second.
			if (status)
				std::printf(" Trunk   (VID:%d%s%s%s, Allowed:", p.VID, first, second, third);
			else
				std::printf(" Trunk   (VID:%d%s%s%s, Allowed:%s real:", p.VID, first, second, third,
					    p.List);
			std::printf("%s)", members.Text().c_str());
			break;
		case SW_Dot1Q_Mode_FALLBACK:
			// Membership is not looked up in this mode; the full range is printed as it stands.
			std::printf(" Trunk(Fallback) (VID:%d%s%s%s, Allowed: %d-%d (ALL))", p.VID, first, second,
				    third, 1, 4095);
			break;
		// DISABLE with a VID other than 1 arrives here, as does an unknown mode.
		default:
			std::printf(" Custom  (VID:%d%s)", p.VID, third);
			break;
		}
	}
	if (p.QOS != 0)
		std::printf(" QOS:%d", p.QOS);
	if (p.Custom)
		std::printf(" - Port Custom Settings");
	std::printf("\n");
}

} // namespace

// Works on a table indexed by VID, so the scan yields the ascending numbers that Runs_t needs.
void Switch_VLAN_Config_Summary_Print(Switch_Control_t &control)
{
	const SW_Config_Struct_t &r = *control.Running_Config;
	Runs_t all;
	bool any = false;
	for (int vid = 0; vid < SW_VTU_SIZE; vid++)
		if (r.VTU[vid].Valid) {
			all.Add(vid);
			any = true;
		}
	std::printf("\nExisting VLANs:%s\n", any ? all.Text().c_str() : "none");
	for (int n = 0; n < SW_PORTS; n++) {
		const SW_Config_Port_Struct_t &port = r.Port[n];
		// A copy with a terminator for p.List to point to; it lives until the end of the loop
		// body, past the print.
		const std::string list(Fixed_Text_View(r.VLAN_Port_List[n]));
		const Summary_Port_t p{port.VID,	port.Dot1Q_Mode, port.Discard_Tagged, list.c_str(),
				       port.Traff_Class, r.VLAN_Port_Type[n] == SW_VLAN_Port_Type_CUSTOM &&
							 control.Print_Output};
		// Summary_Line reads Switch_Port for the port's own member code and calls Text() just for
		// the CHECK mode line, so the table is scanned when a list is wanted and not for other
		// modes.
		struct Members_t {
			const SW_Config_Struct_t &R;
			int Switch_Port;
			std::string Text() const
			{
				Runs_t runs;
				for (int vid = 0; vid < SW_VTU_SIZE; vid++)
					if (R.VTU[vid].Valid && R.VTU[vid].Member_Tag[Switch_Port] != SW_Member_Tag_NONE)
						runs.Add(vid);
				return runs.Text();
			}
		} members{r, Switch_Port_Number_Get(n)};
		// VLAN 1 always exists; its member code is read from its entry all the same.
		auto find = [&](int vid) -> const SW_VTU_Entry_t * {
			// The range test comes before the index, since the VID is taken from the configuration
			// as it stands.
			return vid >= 0 && vid < SW_VTU_SIZE && (r.VTU[vid].Valid || vid == 1) ? &r.VTU[vid] : nullptr;
		};
		Summary_Line(SW_Port_Names[n], p, false, find, members);
	}
}

void Switch_VLAN_Status_Summary(Switch_Control_t &control)
{
	if (!control.Print_Output)
		return;
	const SW_State_Struct_t &state = *control.State;
	std::string all;
	for (int i = 0; i < SW_STATE_VTU_SIZE;) {
		if (!state.VTU[i].Valid) {
			i++;
			continue;
		}
		int j = i;
		// Extends j while the next slot is valid and its VID is one higher: VIDs 1, 10, 11, 12
		// give "1", then i = 1 and j = 3 give "10-12". Unlike in Runs_t, nothing cuts this list.
		while (j + 1 < SW_STATE_VTU_SIZE && state.VTU[j + 1].Valid && state.VTU[j + 1].VID == state.VTU[j].VID + 1)
			j++;
		if (!all.empty())
			all += ",";
		all += i == j ? std::to_string(state.VTU[i].VID)
			      : std::to_string(state.VTU[i].VID) + "-" + std::to_string(state.VTU[j].VID);
		i = j + 1;
	}
	std::printf("\nExisting VLANs:%s\n", all.empty() ? "none" : all.c_str());
	for (int n = 0; n < SW_PORTS; n++) {
		const SW_Port_State_Struct_t &port = state.Port[n];
		const Summary_Port_t p{port.VID, port.Dot1Q_Mode, port.Discard_Tagged, "", port.Port_Prio,
				       control.Running_Config->VLAN_Port_Type[n] == SW_VLAN_Port_Type_CUSTOM};
		struct Members_t {
			const SW_State_Struct_t &S;
			int Switch_Port;
			std::string Text() const
			{
				Runs_t runs;
				for (const SW_VTU_Entry_t &e : S.VTU)
					if (e.Valid && e.Member_Tag[Switch_Port] != SW_Member_Tag_NONE)
						runs.Add(e.VID);
				return runs.Text();
			}
		} members{state, Switch_Port_Number_Get(n)};
		// Searches by VID because the slots are packed; an absent VLAN 1 gives null here, which
		// Summary_Line allows.
		auto find = [&](int vid) -> const SW_VTU_Entry_t * {
			for (const SW_VTU_Entry_t &e : state.VTU)
				if (e.Valid && e.VID == vid)
					return &e;
			return nullptr;
		};
		Summary_Line(SW_Port_Names[n], p, true, find, members);
	}
}

void Switch_State_Read(Switch_Control_t &control)
{
	// Recursive, as Switch_VTU_Tab_Status takes the same lock again in this thread; a plain mutex
	// would deadlock.
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	Switch_State_Clear(*control.State);
	// The flags must be set before the calls below. With printing off, the title and summary calls
	// have no effect.
	control.Read_From_Switch = 1;
	control.Print_Output = 0;
	Switch_VLAN_Tab_Status(control);
	Switch_VTU_Tab_Status(control);
	Switch_QOS_Tab_Status(control);
	Switch_COS_Tab_Status(control);
	Switch_Status_Title_Print(control);
	Switch_Max_Frame_Size_Status(control);
	Switch_Ports_Status(control);
	Switch_VLAN_Status_Summary(control);
	control.Read_From_Switch = 0;
	control.Print_Output = 1;
}

// Sets the flags itself and so does not depend on their earlier values; it shows whatever the last
// Switch_State_Read put into State.
void Switch_Status_Short_Print(Switch_Control_t &control)
{
	control.Read_From_Switch = 0;
	control.Print_Output = 1;
	Switch_Status_Title_Print(control);
	Switch_Max_Frame_Size_Status(control);
	Switch_Ports_Status(control);
	Switch_VLAN_Status_Summary(control);
}

void Switch_Status_Print(Switch_Control_t &control)
{
	control.Read_From_Switch = 0;
	control.Print_Output = 1;
	Switch_Status_Title_Print(control);
	Switch_Max_Frame_Size_Status(control);
	Switch_Ports_Status(control);
	Switch_VLAN_Tab_Status(control);
	Switch_VTU_Tab_Status(control);
	Switch_QOS_Tab_Status(control);
	Switch_COS_Tab_Status(control);
	Switch_VLAN_Status_Summary(control);
}

void Switch_Config_Short_Print(Switch_Control_t &control)
{
	Switch_Config_Title_Print(control);
	Switch_Max_Frame_Size_Config_Print(control);
	Switch_Ports_Config_Print(control);
	Switch_VLAN_Config_Summary_Print(control);
}

void Switch_Config_Print(Switch_Control_t &control)
{
	Switch_Config_Title_Print(control);
	Switch_Max_Frame_Size_Config_Print(control);
	Switch_Ports_Config_Print(control);
	Switch_VLAN_Tab_Config_Print(control);
	Switch_VTU_Tab_Config_Print(control);
	Switch_QOS_Tab_Config_Print(control);
	Switch_COS_Tab_Config_Print(control);
	Switch_VLAN_Config_Summary_Print(control);
}

// Bit n belongs to logical port n: links on 0 and 2 give 1 + 4 = 5. Asks the switch now, without
// State; eight ports are the most the result can hold.
uint8_t Switch_Link_Mask_Get(Switch_Control_t &)
{
	SW_Drv_Device_t &dev = Switch_Drv_Device();
	uint8_t mask = 0;
	for (int n = 0; n < SW_PORTS; n++) {
		// Reset per port, so a read that gives no value counts as link down.
		int32_t link = 0;
		SW_Drv_Port_Link_Get(dev, Switch_Port_Number_Get(n), &link);
		if (link == 1)
			mask = static_cast<uint8_t>(mask | (1u << n));
	}
	return mask;
}

// The console's switch commands (VLAN roles, allowed VLANs, QOS, VTU entries, status,
// mirroring) and low-level switch commands (one port field at a time, COS maps, tables). All
// changes go to the session's edit copy, the switch control object's running record.

#include <cstdlib>
#include <cstring>

#include "common/socket_cmd.h"
#include "common/zem_client.h"
#include "console/menus.h"
#include "console/processor_cli.h"
#include "switch/switch_apply.h"
#include "switch/switch_driver.h"
#include "switch/switch_mirroring.h"
#include "switch/switch_status.h"
#include "switch/switch_text.h"

namespace {

// A missing item reads as an empty word, which makes Item_Number return 0 and any comparison with
// a keyword fail.
std::string Item_Word(const Cli_Command_Abstract_t &command, std::size_t index)
{
	return index < command.Items.size() ? command.Items[index]->Value : std::string();
}

// Missing, non-numeric and typed "0" all give 0, so a caller that must tell them apart has to look
// at the item itself.
int Item_Number(const Cli_Command_Abstract_t &command, std::size_t index)
{
	return std::atoi(Item_Word(command, index).c_str());
}

// Nothing is filtered here: each value may be out of range, and callers check it before using it
// as an index.
std::vector<int> Item_Numbers(const Cli_Command_Abstract_t &command, std::size_t index)
{
	std::vector<int> numbers;
	if (index < command.Items.size())
		for (const std::string &value : command.Items[index]->List_Values)
			numbers.push_back(std::atoi(value.c_str()));
	return numbers;
}

// Both ends are included. Used on command IDs, it depends on the enum keeping each group of
// commands together.
bool In_Range(int id, int first, int last)
{
	return id >= first && id <= last;
}

// Logical ports of a list that the records hold.
std::vector<int> Ports_Valid(const std::vector<int> &ports)
{
	// Typed order and repeats are kept. The results index Port, VLAN_Port_List and VLAN_Port_Type
	// directly, so port lists pass through here before any write.
	std::vector<int> valid;
	for (int port : ports)
		if (port >= 0 && port < SW_PORTS)
			valid.push_back(port);
	return valid;
}

void Member_Tag_All_Set(SW_Config_Struct_t &record, int logical, uint8_t tag)
{
	// Two numberings meet here: settings of a port are kept by logical number, member tags by the
	// switch's own port number. A logical port without a valid switch port is skipped.
	const int port = Switch_Port_Number_Get(logical);
	if (port < 0 || port >= SW_SWITCH_PORTS)
		return;
	// Walks the whole table, entries not marked valid included, so no old membership can come back
	// when a VLAN is allowed later.
	for (SW_VTU_Entry_t &entry : record.VTU)
		entry.Member_Tag[port] = tag;
}

// The tag is written whether or not the entry is valid, and Valid is not touched: this alone does
// not allow the VLAN. A VLAN ID or port outside the table changes nothing.
void Member_Tag_Set(SW_Config_Struct_t &record, int logical, int vid, uint8_t tag)
{
	const int port = Switch_Port_Number_Get(logical);
	if (port >= 0 && port < SW_SWITCH_PORTS && vid >= 0 && vid < SW_VTU_SIZE)
		record.VTU[vid].Member_Tag[port] = tag;
}

// The port must already be checked, since it is used as an index as it is. Longer text is cut to
// SW_VLAN_LIST_SIZE - 1 characters, which is why the trunk command tests the length first.
void Port_List_Text_Set(SW_Config_Struct_t &record, int logical, const std::string &text)
{
	std::snprintf(record.VLAN_Port_List[logical], SW_VLAN_LIST_SIZE, "%s", text.c_str());
}

// Entries and count are cleared together, since the limit check in the allowed VLANs command
// relies on the count. Member tags sit in the entries and go with them.
void VTU_Clear(SW_Config_Struct_t &record)
{
	std::memset(record.VTU, 0, sizeof(record.VTU));
	record.VTU_Count = 0;
}

// Word to value tables of the low-level port settings; a word not listed gives 0.
struct Word_Value_t {
	const char *Word;
	int Value;
};
// The order matters beyond this table: Auto_Mode_Value computes with these values.
const Word_Value_t Speed_Words[] = {{"auto", 0}, {"1000", 1}, {"100", 2}, {"10", 3}};
const Word_Value_t Dot1Q_Words[] = {{"disable", 0}, {"fallback", 1}, {"check", 2}, {"secure", 3}};
const Word_Value_t Egress_Words[] = {
	{"unmodify_egress", 0}, {"untagged_egress", 1}, {"tagged_egress", 2}, {"add_tag", 3}};
const Word_Value_t Rate_Words[] = {{"no_limit", 0}, {"128k", 1}, {"256k", 2}, {"512k", 3}, {"1m", 4},
				   {"2m", 5},       {"4m", 6},   {"8m", 7},   {"16m", 8},  {"32m", 9},
				   {"64m", 10},     {"128m", 11}, {"256m", 12}};

// The array is taken by reference so that its length comes from the table itself. An unlisted word
// cannot be told from the first entry, such as "auto" or "no_limit".
template <std::size_t N> int Word_Value(const Word_Value_t (&table)[N], const std::string &word)
{
	for (const Word_Value_t &entry : table)
		if (word == entry.Word)
			return entry.Value;
	return 0;
}

// Without a duplex word the result is the speed's own value, 0 to 3. Full duplex gives the even
// values from 4 and half the odd ones from 5: "100" has index 2, so full gives 4 + 2 * 2 = 8 and
// half gives 9.
int Auto_Mode_Value(const std::string &speed, const std::string &duplex)
{
	const int index = Word_Value(Speed_Words, speed);
	if (duplex == "full")
		return 4 + 2 * index;
	if (duplex == "half")
		return 5 + 2 * index;
	return index;
}

// The port field each low-level set command writes.
using Port_Field_t = int32_t SW_Config_Port_Struct_t::*;
// Pairs a command with a member pointer, so one loop serves all on/off settings. The fields must
// be int32_t members of the port record.
struct Port_Flag_Command_t {
	int ID;
	Port_Field_t Field;
};
// LSwitch_Command_Run searches this table before its switch and returns on a match, so a case
// there for an ID listed here would never run. Only commands that take enable or disable belong
// here.
const Port_Flag_Command_t Port_Flag_Commands[] = {
	{ZEM_Cli_Command_ID_lswitch_config_set_port_force_def_vid, &SW_Config_Port_Struct_t::VID_Force_Default},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_discard_tagged, &SW_Config_Port_Struct_t::Discard_Tagged},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_discard_untagged, &SW_Config_Port_Struct_t::Discard_Untagged},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_use_core_tag, &SW_Config_Port_Struct_t::Use_Core_Tag},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_limit_mgmt, &SW_Config_Port_Struct_t::Limit_MGMT},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_count_ifg, &SW_Config_Port_Struct_t::Count_IFG},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_count_pre, &SW_Config_Port_Struct_t::Count_Pre},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_pri1rate, &SW_Config_Port_Struct_t::Pri1Rate},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_pri2rate, &SW_Config_Port_Struct_t::Pri2Rate},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_pri3rate, &SW_Config_Port_Struct_t::Pri3Rate},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_prio_map_rule, &SW_Config_Port_Struct_t::PrioMapRule},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_ip_prio, &SW_Config_Port_Struct_t::IP_Prio},
	{ZEM_Cli_Command_ID_lswitch_config_set_port_user_prio, &SW_Config_Port_Struct_t::User_Prio},
};

// The tables of a table list, configuration or status, in typed order.
struct Table_Print_t {
	const char *Word;
	void (*Config)(Switch_Control_t &);
	// The two "More" printers are optional: null means that nothing follows the main table.
	void (*Config_More)(Switch_Control_t &);
	void (*Status)(Switch_Control_t &);
	void (*Status_More)(Switch_Control_t &);
};
const Table_Print_t Table_Prints[] = {
	{"ports", Switch_Ports_Config_Print, nullptr, Switch_Ports_Status, nullptr},
	{"vlan", Switch_VLAN_Tab_Config_Print, Switch_VLAN_Config_Summary_Print, Switch_VLAN_Tab_Status,
	 Switch_VLAN_Status_Summary},
	{"vtu", Switch_VTU_Tab_Config_Print, nullptr, Switch_VTU_Tab_Status, nullptr},
	{"qos", Switch_QOS_Tab_Config_Print, nullptr, Switch_QOS_Tab_Status, nullptr},
	{"cos", Switch_COS_Tab_Config_Print, nullptr, Switch_COS_Tab_Status, nullptr},
};

void Tables_Print(Switch_Control_t &control, const Cli_Command_Abstract_t &command, bool status)
{
	// The table words are item 3, so a shorter command has none and prints nothing.
	if (command.Items.size() < 4)
		return;
	// The typed list is the outer loop, so tables print in the order typed and a repeated word
	// prints its table again.
	for (const std::string &word : command.Items[3]->List_Values)
		for (const Table_Print_t &table : Table_Prints)
			if (word == table.Word) {
				(status ? table.Status : table.Config)(control);
				if (auto more = status ? table.Status_More : table.Config_More)
					more(control);
			}
}

// The daemon's switch state into the control object's state block; the block stays as it was
// when the daemon does not answer.
void State_Refresh(Switch_Control_t &control)
{
	ZEM_Client_Switch_State_Get(control.Switch_State_Get());
	std::printf("\n\n");
}

} // namespace

// Joins neighbours that rise by exactly one: 1, 2, 3, 7, 9, 10 becomes "1-3,7,9-10". The list is
// not sorted first, so 3, 2, 1 stays "3,2,1". An empty list gives an empty text.
std::string AT91_IRQ_Test_Processor_Cli_t::VID_List_To_Range_Text(const std::vector<int> &list)
{
	std::string text;
	for (std::size_t i = 0; i < list.size();) {
		std::size_t j = i;
		// Moves j to the last element of the run that starts at i. The size test comes first so
		// that list[j + 1] is never read past the end.
		while (j + 1 < list.size() && list[j + 1] == list[j] + 1)
			j++;
		if (!text.empty())
			text += ",";
		text += std::to_string(list[i]);
		if (j > i)
			text += "-" + std::to_string(list[j]);
		// The next run starts behind this one, so each element is used once.
		i = j + 1;
	}
	return text;
}

bool AT91_IRQ_Test_Processor_Cli_t::Switch_Config_Reload()
{
	// Code 60 between another door's save of the file and its code 58 would undo that change.
	const ZEM_Client_Config_Turn_t turn(ZEM_Client_Setup_Get().Daemon_Path);
	// The file is parsed into the scratch record, so a load that fails halfway leaves the
	// session's edit copy whole.
	SW_Config_Struct_t *scratch = Switch_Control->Switch_Scratch_Config_Get();
	const int32_t code = ZEM_SOCKET_CMD_ENUM_zem_switch_config_get;
	int32_t reply = 0;
	// The reply is only a code; the configuration itself comes through the exchange file.
	const bool answered = ZEM_Client_Request(&reply, sizeof(reply), &code, sizeof(code),
						 ZEM_Client_Setup_Get().Daemon_Path, false);
	// The file is read only after an acknowledge. Otherwise a file left from an earlier request
	// could be taken for the daemon's current configuration.
	const bool loaded = answered && reply == ZEM_SOCKET_CMD_ENUM_zem_ack &&
			    Switch_Config_Text_Load(*Switch_Control, Paths.Switch_Exchange.c_str(), *scratch);
	// Factory defaults in place of the daemon's configuration would reach the switch with the
	// next apply: without the daemon's copy the session keeps its own. A daemon that answers
	// but could not write the exchange file (a full /zem) is not an absent one.
	if (!loaded) {
		if (answered)
			std::printf("<Warning: Switch Config Get - Failed (%s not written)>\n", Paths.Switch_Exchange.c_str());
		else
			std::printf("<Warning: Switch Config Get - Failed (main program is not running?)>\n");
		return false;
	}
	// From here on the session's pending edits are gone, replaced by the daemon's copy.
	std::memcpy(Switch_Edit, scratch, sizeof(SW_Config_Struct_t));
	Switch_Loaded = true;
	return true;
}

int AT91_IRQ_Test_Processor_Cli_t::Execute_Switch(const Cli_Command_Abstract_t &command, bool check)
{
	// Comes before the ID test because the port update below uses the control object on every
	// call, also for commands that belong to another handler.
	if (!Switch_Control)
		Switch_Config_Fetch();
	const int id = command.ID;
	// The switch commands lie in two separate ID ranges, the second one for mirroring.
	const bool own = In_Range(id, ZEM_Cli_Command_ID_switch_config, ZEM_Cli_Command_ID_switch_status_get_max_frame_size) ||
			 In_Range(id, ZEM_Cli_Command_ID_switch_mirroring_set, ZEM_Cli_Command_ID_switch_mirroring_get);
	if (own) {
		Realized = 1;
		if (!check)
			Switch_Command_Run(command);
	}
	// The roles rule the VLAN fields: every call, check mode too, brings the ports in line.
	Switch_VLAN_Ports_Update(*Switch_Control);
	std::fflush(stdout);
	return own ? 1 : 0;
}

// Both the control object and the edit record are used without a null check, so they must be set
// up before the call, as Execute_Switch does with its fetch. The set commands for VLANs, ports and
// VTU entries only change the edit record and send nothing themselves.
void AT91_IRQ_Test_Processor_Cli_t::Switch_Command_Run(const Cli_Command_Abstract_t &command)
{
	Switch_Control_t &control = *Switch_Control;
	SW_Config_Struct_t &edit = *Switch_Edit;
	const int id = command.ID;
	std::vector<int> ports;
	// Only these commands carry a port list in item 4. For others the same item is a frame size or
	// a list of VLAN IDs, so it must not be read as ports.
	if (In_Range(id, ZEM_Cli_Command_ID_switch_config_set_port_access_vlan, ZEM_Cli_Command_ID_switch_config_set_port_qos)) {
		std::vector<std::string> words = command.Items.size() > 4 ? command.Items[4]->List_Values
									   : std::vector<std::string>{};
		// Works on a copy of the typed words, so the command keeps its own list. It has to run
		// before the conversion, which takes every word in the list.
		Switch_Port_List_HWTX_Add(words);
		for (const std::string &word : words)
			ports.push_back(std::atoi(word.c_str()));
		ports = Ports_Valid(ports);
	}
	switch (id) {
	case ZEM_Cli_Command_ID_switch_config:
	case ZEM_Cli_Command_ID_switch_config_get: {
		// Without the daemon's copy the edits stay pending: they were never applied.
		const bool reloaded = Switch_Config_Reload();
		std::printf("\n\n");
		Switch_Config_Short_Print(control);
		if (reloaded) {
			// The update after the command would otherwise leave a difference of its own.
			Switch_VLAN_Ports_Update(control);
			// With both copies equal, what was just read from the daemon does not look like an
			// edit of this session.
			std::memcpy(Switch_Running, Switch_Edit, sizeof(SW_Config_Struct_t));
		}
		break;
	}
	case ZEM_Cli_Command_ID_switch_config_save: {
		const bool saved = ZEM_Client_Switch_Config_Save();
		std::printf("\n\nSwitch Config: Save - %s\n", saved ? "Ok" : "Failed");
		break;
	}
	case ZEM_Cli_Command_ID_switch_config_get_max_frame_size:
		// The result is not needed: after a failed reload its warning stands above the session's
		// own value, which is printed instead.
		Switch_Config_Reload();
		std::printf("\n\n");
		Switch_Max_Frame_Size_Config_Print(control);
		break;
	case ZEM_Cli_Command_ID_switch_config_set_max_frame_size:
		// The field is a choice, not a size: 1522 stores 0 and any other number stores 1.
		edit.Max_Frame_Size = Item_Number(command, 4) == 1522 ? 0 : 1;
		break;
	case ZEM_Cli_Command_ID_switch_config_set_defaults:
		std::printf("\n\nSwitch Config Set To Defaults:");
		Switch_Config_Defaults_Set(edit);
		// Defaults count as a loaded configuration, just as a successful reload does.
		Switch_Loaded = true;
		break;
	case ZEM_Cli_Command_ID_switch_config_set_allowed_vlans: {
		std::printf("\n\nSwitch Config Set Allowed Vlans:\n");
		// The typed list replaces the old one, so the table is emptied before the loop. The member
		// tags of the earlier VLANs are lost with it.
		VTU_Clear(edit);
		int printed = 0;
		for (int vid : Item_Numbers(command, 4)) {
			// The VLAN ID is also the index into the table, so 0 and IDs beyond the table are
			// passed over without a message.
			if (vid < 1 || vid >= SW_VTU_SIZE)
				continue;
			Switch_VTU_Entry_Init(edit.VTU[vid], static_cast<uint16_t>(vid));
			edit.VTU[vid].Valid = 1;
			edit.VTU_Count++;
			// The line is broken before the 17th, 33rd and so on, not after the 16th, so a list of
			// exactly 16 leaves no empty line.
			if (printed > 0 && printed % 16 == 0)
				std::printf("\n");
			std::printf(" %4d", vid);
			printed++;
			// Tested after the entry is stored: the VLAN that reaches the limit is kept and the
			// rest of the list is dropped.
			if (edit.VTU_Count >= SW_VLANS_MAX) {
				std::printf("\nWarning: too many VLANs\n");
				break;
			}
		}
		std::printf("\n");
		break;
	}
	case ZEM_Cli_Command_ID_switch_config_set_allowed_vlans_empty:
		std::printf("\n\nSwitch Config Set Allowed Vlans empty\n");
		VTU_Clear(edit);
		std::printf("\n");
		break;
	case ZEM_Cli_Command_ID_switch_config_set_port_access_vlan: {
		std::printf("\n\nSwitch Config Set Port Access:\n");
		const int vid = Item_Number(command, 7);
		for (int port : ports) {
			// The order matters: the port first leaves every VLAN and then joins the one below.
			// The other way round, the new membership would be wiped.
			Member_Tag_All_Set(edit, port, SW_Member_Tag_NONE);
			SW_Config_Port_Struct_t &p = edit.Port[port];
			p.Discard_Tagged = 1;
			// In the words of the low-level commands, 3 is "secure", and the egress mode 0 below
			// is "unmodify_egress".
			p.Dot1Q_Mode = 3;
			p.VID = static_cast<uint16_t>(vid);
			p.Egress_Mode = 0;
			Member_Tag_Set(edit, port, vid, SW_Member_Tag_UNTAGGED);
			Port_List_Text_Set(edit, port, std::to_string(vid));
			// The port type tells which command last set the port: 1 default, 2 access, 3 trunk, 4
			// custom.
			edit.VLAN_Port_Type[port] = 2;
		}
		std::printf("\n");
		break;
	}
	case ZEM_Cli_Command_ID_switch_config_set_port_trunk_vlan:
	case ZEM_Cli_Command_ID_switch_config_set_port_trunk_vlan_all: {
		const bool all = id == ZEM_Cli_Command_ID_switch_config_set_port_trunk_vlan_all;
		// The list is stored as range text, so typed 10, 11, 12, 20 becomes "10-12,20" and long
		// runs stay short.
		const std::string text = all ? "1-" + std::to_string(SW_VTU_SIZE - 1)
					     : VID_List_To_Range_Text(Item_Numbers(command, 11));
		std::printf("\n\nSwitch Config Set Port Trunk:\n");
		// A text cut to the field would allow other VLANs than the ones typed.
		if (text.size() >= SW_VLAN_LIST_SIZE) {
			std::printf("Allowed VLANs: %zu characters of range text, at most %d - Failed\n", text.size(),
				    SW_VLAN_LIST_SIZE - 1);
			break;
		}
		const int vid = Item_Number(command, 7);
		// Any word other than "tagged" counts as untagged.
		const bool tagged = Item_Word(command, 9) == "tagged";
		for (int port : ports) {
			// With a typed list the port leaves all VLANs first; the "all" form keeps the member
			// tags it has.
			if (!all)
				Member_Tag_All_Set(edit, port, SW_Member_Tag_NONE);
			SW_Config_Port_Struct_t &p = edit.Port[port];
			p.VID = static_cast<uint16_t>(vid);
			// The "all" form uses 1, "fallback", and a typed list uses 2, "check".
			p.Dot1Q_Mode = all ? 1 : 2;
			p.Discard_Tagged = 0;
			// Egress mode and the member tag of the port's own VLAN follow the same word and have
			// to agree: 2 goes with TAGGED, 1 with UNTAGGED.
			p.Egress_Mode = tagged ? 2 : 1;
			Member_Tag_Set(edit, port, vid, tagged ? SW_Member_Tag_TAGGED : SW_Member_Tag_UNTAGGED);
			Port_List_Text_Set(edit, port, text);
			edit.VLAN_Port_Type[port] = 3;
		}
		// Runs before the summary so that the printed table already shows the ports in line with
		// their new roles.
		Switch_VLAN_Ports_Update(control);
		Switch_VLAN_Config_Summary_Print(control);
		std::printf("\n");
		break;
	}
	case ZEM_Cli_Command_ID_switch_config_set_port_custom_vlan:
		std::printf("\n\nSwitch Config Set Port Custom:\n");
		// Only the type changes; the VID, modes, member tags and list text keep the values of the
		// earlier role as a starting point.
		for (int port : ports)
			edit.VLAN_Port_Type[port] = 4;
		Switch_VLAN_Config_Summary_Print(control);
		std::printf("\n");
		break;
	case ZEM_Cli_Command_ID_switch_config_set_port_default:
	case ZEM_Cli_Command_ID_switch_config_set_port_vlan_default:
		std::printf("\n\nSwitch Config Set Port VLAN Defaults:\n");
		for (int port : ports) {
			Member_Tag_All_Set(edit, port, SW_Member_Tag_NONE);
			SW_Config_Port_Struct_t &p = edit.Port[port];
			// The port goes back to VLAN 1 with 802.1Q mode 0, "disable", and an empty list text.
			// Speed, priority and rate fields are not touched.
			p.VID = 1;
			p.Dot1Q_Mode = 0;
			p.Discard_Tagged = 0;
			Port_List_Text_Set(edit, port, "");
			edit.VLAN_Port_Type[port] = 1;
		}
		Switch_VLAN_Ports_Update(control);
		Switch_VLAN_Config_Summary_Print(control);
		std::printf("\n");
		break;
	case ZEM_Cli_Command_ID_switch_config_set_port_qos:
		std::printf("\n\nSwitch Config Set Port QOS:\n");
		for (int port : ports)
			edit.Port[port].Traff_Class = static_cast<uint8_t>(Item_Number(command, 6));
		Switch_VLAN_Ports_Update(control);
		Switch_VLAN_Config_Summary_Print(control);
		std::printf("\n");
		break;
	case ZEM_Cli_Command_ID_switch_config_set_vtu_dbnum:
	case ZEM_Cli_Command_ID_switch_config_set_vtu_prio: {
		const bool dbnum = id == ZEM_Cli_Command_ID_switch_config_set_vtu_dbnum;
		const int value = Item_Number(command, 6);
		std::printf("\n\n");
		for (int vid : Item_Numbers(command, 4)) {
			// The range test stands first because the ID indexes the table. An ID that is not an
			// allowed VLAN is reported as failed and never creates an entry, while the other IDs
			// still go through.
			const bool valid = vid >= 0 && vid < SW_VTU_SIZE && edit.VTU[vid].Valid;
			if (valid) {
				if (dbnum)
					edit.VTU[vid].DBNum = static_cast<uint16_t>(value);
				else
					edit.VTU[vid].VID_Priority = static_cast<uint8_t>(value);
			}
			// Both formats take the same three arguments in the same order; keep it so when
			// changing either one.
			std::printf(dbnum ? "Switch Config Set VTU %d DBNum %d: %s\n" : "Switch Config Set VTU %d Prio %d: %s\n",
				    vid, value, valid ? "Ok" : "Failed");
		}
		break;
	}
	case ZEM_Cli_Command_ID_switch_status:
	case ZEM_Cli_Command_ID_switch_status_get:
		State_Refresh(control);
		Switch_Status_Short_Print(control);
		break;
	case ZEM_Cli_Command_ID_switch_status_get_max_frame_size:
		State_Refresh(control);
		Switch_Max_Frame_Size_Status(control);
		break;
	case ZEM_Cli_Command_ID_switch_mirroring_set:
		// All three mirroring cases call Switch_ReInit before they use the control object. Item 5
		// and item 8 are the two numbers typed.
		Switch_ReInit();
		Switch_Mirroring_Set(control, Item_Number(command, 5), Item_Number(command, 8));
		break;
	case ZEM_Cli_Command_ID_switch_mirroring_disable:
		Switch_ReInit();
		Switch_Mirroring_Disable(control);
		break;
	case ZEM_Cli_Command_ID_switch_mirroring_get:
		Switch_ReInit();
		Switch_Mirroring_Print(control);
		break;
	}
}

// Unlike Execute_Switch, this does not bring the ports in line with their roles afterwards. The
// next Execute_Switch call does, even in check mode, so a low-level VLAN setting also depends on
// the port's type.
int AT91_IRQ_Test_Processor_Cli_t::Execute_LSwitch(const Cli_Command_Abstract_t &command, bool check)
{
	if (!Switch_Control)
		Switch_Config_Fetch();
	if (!In_Range(command.ID, ZEM_Cli_Command_ID_lswitch_config, ZEM_Cli_Command_ID_lswitch_status_get_ports_vlan_etc))
		return 0;
	Realized = 1;
	if (check)
		return 1;
	LSwitch_Command_Run(command);
	std::fflush(stdout);
	return 1;
}

void AT91_IRQ_Test_Processor_Cli_t::LSwitch_Command_Run(const Cli_Command_Abstract_t &command)
{
	Switch_Control_t &control = *Switch_Control;
	SW_Config_Struct_t &edit = *Switch_Edit;
	const int id = command.ID;
	// These items are read for every command, though not each has ports in item 4 or a word in
	// item 6. A missing item gives an empty list or word, and cases with another layout read their
	// own items.
	const std::vector<int> ports = Ports_Valid(Item_Numbers(command, 4));
	const std::string word = Item_Word(command, 6);
	// Every word but "enable" switches the setting off.
	const int enable = word == "enable" ? 1 : 0;
	for (const Port_Flag_Command_t &flag : Port_Flag_Commands)
		if (flag.ID == id) {
			for (int port : ports)
				edit.Port[port].*flag.Field = enable;
			return;
		}
	switch (id) {
	case ZEM_Cli_Command_ID_lswitch_config:
	case ZEM_Cli_Command_ID_lswitch_config_get:
		Switch_Config_Reload();
		std::printf("\n\n");
		Switch_Config_Print(control);
		break;
	case ZEM_Cli_Command_ID_lswitch_config_get_ports_vlan_etc:
		Switch_Config_Reload();
		std::printf("\n\n");
		Switch_Config_Title_Print(control);
		Tables_Print(control, command, false);
		break;
	case ZEM_Cli_Command_ID_lswitch_config_set_port_speed_duplex: {
		// Item 6 is the speed and item 8 the duplex: "1000" with "full" gives 4 + 2 * 1 = 6. If
		// item 8 is missing, the plain speed value 1 is stored.
		const int value = Auto_Mode_Value(word, Item_Word(command, 8));
		for (int port : ports)
			edit.Port[port].Auto_Mode = value;
		break;
	}
	case ZEM_Cli_Command_ID_lswitch_config_set_port_vid: {
		// The item is a list but a port has one VID, so the first counts. An empty list leaves the
		// ports as they are instead of writing 0.
		const std::vector<int> vids = Item_Numbers(command, 6);
		if (!vids.empty())
			for (int port : ports)
				edit.Port[port].VID = static_cast<uint16_t>(vids.front());
		break;
	}
	case ZEM_Cli_Command_ID_lswitch_config_set_port_dot1q:
		for (int port : ports)
			edit.Port[port].Dot1Q_Mode = Word_Value(Dot1Q_Words, word);
		break;
	case ZEM_Cli_Command_ID_lswitch_config_set_port_egress_mode:
		for (int port : ports)
			edit.Port[port].Egress_Mode = Word_Value(Egress_Words, word);
		break;
	case ZEM_Cli_Command_ID_lswitch_config_set_port_egress_rate:
		for (int port : ports)
			edit.Port[port].Egress_Rate = Word_Value(Rate_Words, word);
		break;
	case ZEM_Cli_Command_ID_lswitch_config_set_port_pri0rate:
		// Priority 0 takes a rate word, while the settings for priorities 1 to 3 are on/off flags
		// handled by the table above.
		for (int port : ports)
			edit.Port[port].Pri0Rate = Word_Value(Rate_Words, word);
		break;
	case ZEM_Cli_Command_ID_lswitch_config_set_port_port_prio:
		for (int port : ports)
			edit.Port[port].Traff_Class = static_cast<uint8_t>(std::atoi(word.c_str()));
		break;
	case ZEM_Cli_Command_ID_lswitch_config_vtu_remove_all:
		VTU_Clear(edit);
		break;
	case ZEM_Cli_Command_ID_lswitch_config_vtu_add_replace:
		std::printf("\n\n");
		// Pushes the blank lines out before Line_Mode takes over the terminal.
		std::fflush(stdout);
		Line_Mode([&] { Switch_VTU_Entry_Edit(*this); });
		break;
	case ZEM_Cli_Command_ID_lswitch_config_vtu_remove:
		std::printf("\n\n");
		std::fflush(stdout);
		Line_Mode([&] { Switch_VTU_Range_Remove(*this); });
		break;
	case ZEM_Cli_Command_ID_lswitch_config_cos_set_user_priority:
	case ZEM_Cli_Command_ID_lswitch_config_cos_set_dscp: {
		const bool user = id == ZEM_Cli_Command_ID_lswitch_config_cos_set_user_priority;
		const uint8_t value = static_cast<uint8_t>(Item_Number(command, 6));
		// The typed numbers index the map: 46 with the DSCP command sets COS_DSCP[46], but is
		// skipped by the user priority command, whose map has 8 entries against 64.
		for (int index : Item_Numbers(command, 5)) {
			if (user && index >= 0 && index < 8)
				edit.COS_User_Prio[index] = value;
			else if (!user && index >= 0 && index < 64)
				edit.COS_DSCP[index] = value;
		}
		break;
	}
	case ZEM_Cli_Command_ID_lswitch_status:
	case ZEM_Cli_Command_ID_lswitch_status_get:
		State_Refresh(control);
		Switch_Status_Print(control);
		break;
	case ZEM_Cli_Command_ID_lswitch_status_get_ports_vlan_etc:
		// The refresh comes first because the title and the tables both print from the control
		// object's state block.
		State_Refresh(control);
		Switch_Status_Title_Print(control);
		Tables_Print(control, command, true);
		break;
	}
}

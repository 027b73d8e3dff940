// The console's status views: the whole state, the device line, the channel table, the channel
// outputs, the VLAN table and the SFP pages. Most views refresh the state record from the daemon
// first; the VLAN views show it as the last refresh left it.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/text_checks.h"
#include "common/zem_client.h"
#include "console/channel_table.h"
#include "console/processor_cli.h"
#include "daemon/config_apply.h"
#include "daemon/printouts.h"
#include "daemon/records.h"
#include "hardware/sfp.h"
#include "hardware/sfp_log.h"

namespace {

// An index past the parsed items gives an empty list, so a caller's loop over a missing list item
// runs zero times and needs no check of its own.
const std::vector<std::string> &Item_List(const Cli_Command_Abstract_t &command, std::size_t index)
{
	// Static because a reference is returned: a plain local list would be gone before the caller
	// reads it.
	static const std::vector<std::string> none;
	return index < command.Items.size() ? command.Items[index]->List_Values : none;
}

std::string MAC_Text(const uint8_t *mac)
{
	// Six hex pairs and five colons take 17 characters plus the terminator, so 24 bytes hold the
	// text.
	char text[24];
	std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
		      mac[4], mac[5]);
	return text;
}

// The channels of a list item that lie within the records.
std::vector<int> Channel_Numbers(const Cli_Command_Abstract_t &command, std::size_t index)
{
	std::vector<int> numbers;
	for (const std::string &value : Item_List(command, index)) {
		// Text without a leading number becomes 0 and falls to the lower bound below. What passes
		// keeps its typed order and stays 1-based, so callers subtract 1 before indexing a record.
		const int number = std::atoi(value.c_str());
		if (number >= 1 && number <= ZEM_CHANNELS_MAX)
			numbers.push_back(number);
	}
	return numbers;
}

// One VLAN row's values: the name, then per field the value cell and its "en" mark.
struct VLAN_Field_t {
	const char *Word;
	const char *Header;
	// Must equal the cell width VLAN_Cells uses for the same word (4, 15 or 17), or the headers no
	// longer stand above their values.
	int Width;
};
// The order here is the column order when no fields are typed. A new word also needs a branch in
// VLAN_Cells, whose last branch treats whatever is left as the gateway.
const VLAN_Field_t VLAN_Fields[] = {
	{"vid", "vid:", 4}, {"ip", "ip:", 15}, {"mask", "mask:", 15}, {"gateway", "gateway:", 15}, {"mac", "mac:", 17},
};

struct VLAN_Row_t {
	int32_t ID, IP, Mask, Gateway;
	// Points into the state record instead of copying it, so a row is good only while that record
	// stays in place.
	const uint8_t *MAC;
	bool Mask_Force;
};

std::string VLAN_Cells(const VLAN_Row_t &row, const VLAN_Field_t &field)
{
	char cell[64];
	const std::string word = field.Word;
	// VLAN ID 0 means not in use: ID 100 prints as " 100 en", ID 0 as "   0 dis".
	if (word == "vid") {
		std::snprintf(cell, sizeof(cell), " %4d %-3s", row.ID, row.ID ? "en" : "dis");
	} else if (word == "mac") {
		// One non-zero byte is enough for the address to count as set.
		const bool set = std::any_of(row.MAC, row.MAC + ZEM_MAC_SIZE, [](uint8_t b) { return b != 0; });
		std::snprintf(cell, sizeof(cell), " %-17s %-3s", MAC_Text(row.MAC).c_str(), set ? "en" : "dis");
	} else {
		const int32_t value = word == "ip" ? row.IP : word == "mask" ? row.Mask : row.Gateway;
		const bool set = value != 0 || (word == "mask" && row.Mask_Force);
		std::snprintf(cell, sizeof(cell), " %-15s %-3s", IP_Str_From_Value(value).c_str(), set ? "en" : "dis");
	}
	return cell;
}

std::string VLAN_Header_Cells(const VLAN_Field_t &field)
{
	char cell[64];
	std::snprintf(cell, sizeof(cell), " %-*s %-3s", field.Width, field.Header, "en:");
	return cell;
}

// The result points into the static table, so it can be kept. An unknown word gives null, which
// the caller drops.
const VLAN_Field_t *VLAN_Field_Find(const std::string &word)
{
	for (const VLAN_Field_t &field : VLAN_Fields)
		if (word == field.Word)
			return &field;
	return nullptr;
}

} // namespace

ZEM_State_Record_t &AT91_IRQ_Test_Processor_Cli_t::State_View()
{
	// Refreshes and prints both go through this choice, so a view shows the same record it has
	// just fetched, whether the session has one of its own or uses the shared one.
	return State_Record ? *State_Record : ZEM_State_Current;
}

int AT91_IRQ_Test_Processor_Cli_t::Execute_Status(const Cli_Command_Abstract_t &command, bool check)
{
	const int id = command.ID;
	// The first test relies on the enum order: an ID placed between these two ends is claimed here
	// and needs a case below. The two SFP IDs are tested on their own.
	if (!(id >= ZEM_Cli_Command_ID_status && id <= ZEM_Cli_Command_ID_status_get_vlan_control_tdm_vid_ip_etc) &&
	    id != ZEM_Cli_Command_ID_status_get_sfp && id != ZEM_Cli_Command_ID_status_get_sfp_verbose)
		return 0;
	Realized = 1;
	// Check mode only claims the command: no request goes to the daemon and nothing is printed.
	if (check)
		return 1;
	switch (command.ID) {
	case ZEM_Cli_Command_ID_status:
	case ZEM_Cli_Command_ID_status_get: {
		const bool got = ZEM_Client_Status_Get(&State_View());
		std::fprintf(Out, "\n\n");
		if (got)
			ZEM_State_Print(State_View(), Out, Channels_Count());
		else
			std::fprintf(Out, "Error: can not get Status\n");
		break;
	}
	case ZEM_Cli_Command_ID_status_get_device:
		Status_Device_Print(command, false);
		break;
	case ZEM_Cli_Command_ID_status_get_device_ip_etc:
		Status_Device_Print(command, true);
		break;
	case ZEM_Cli_Command_ID_status_get_channel:
		Status_Channels_Print(command, false);
		break;
	case ZEM_Cli_Command_ID_status_get_channel_local_port_etc:
		Status_Channels_Print(command, true);
		break;
	case ZEM_Cli_Command_ID_status_get_channel_output:
		Status_Outputs_Print(command, true);
		break;
	case ZEM_Cli_Command_ID_status_get_vlan:
		Status_VLAN_Print(command, false, false);
		break;
	case ZEM_Cli_Command_ID_status_get_vlan_control_tdm:
		Status_VLAN_Print(command, true, false);
		break;
	case ZEM_Cli_Command_ID_status_get_vlan_control_tdm_vid_ip_etc:
		Status_VLAN_Print(command, true, true);
		break;
	case ZEM_Cli_Command_ID_status_get_sfp:
		Status_SFP_Print(false);
		break;
	case ZEM_Cli_Command_ID_status_get_sfp_verbose:
		Status_SFP_Print(true);
		break;
	}
	std::fflush(Out);
	return 1;
}

int AT91_IRQ_Test_Processor_Cli_t::Command_Config_Get_Channel_Output(const Cli_Command_Abstract_t &command,
								     bool check)
{
	// There is no ID test here, unlike Execute_Status, so the caller must already have picked this
	// command.
	Realized = 1;
	if (check)
		return 1;
	Status_Outputs_Print(command, false);
	std::fflush(Out);
	return 1;
}

void AT91_IRQ_Test_Processor_Cli_t::Status_Device_Print(const Cli_Command_Abstract_t &command, bool fields)
{
	if (!ZEM_Client_Status_Get(&State_View())) {
		std::fprintf(Out, "\n\n Error: can not get Status\n");
		return;
	}
	const ZEM_State_Common_Struct_t &c = State_View().State.Common;
	std::fprintf(Out, "\n\nDevice:\n");
	// The default set leaves out dscp, which appears only when it is typed as a field.
	const std::vector<std::string> all = {"ip", "mask", "gateway", "mac"};
	for (const std::string &word : fields ? Item_List(command, 3) : all) {
		if (word == "ip")
			std::fprintf(Out, " ip: %s", IP_Str_From_Value(c.Device_IP).c_str());
		else if (word == "mask")
			std::fprintf(Out, " mask: %s", IP_Str_From_Value(c.Device_Mask).c_str());
		else if (word == "gateway")
			std::fprintf(Out, " gateway: %s%s", IP_Str_From_Value(c.Device_Gateway).c_str(),
				     c.Device_Gateway == 0 ? "(dis)" : "");
		else if (word == "mac")
			std::fprintf(Out, " mac: %s", MAC_Text(c.Device_MAC).c_str());
		else if (word == "dscp") {
			// This value does not come from the state record but from a request of its own, made
			// only when the word is listed; 48 is shown if that request fails.
			int32_t dscp = 0;
			if (!ZEM_Client_DSCP_Get(&dscp))
				dscp = 48;
			std::fprintf(Out, " dscp: %d", dscp);
		}
	}
	std::fprintf(Out, "\n");
}

void AT91_IRQ_Test_Processor_Cli_t::Status_Channels_Print(const Cli_Command_Abstract_t &command, bool chosen)
{
	if (!ZEM_Client_Status_Get(&State_View()))
		return;
	std::vector<Channel_Column_t> columns;
	if (chosen) {
		// Columns follow the typed order, and words that name no column are dropped.
		for (const std::string &word : Item_List(command, 4))
			if (const std::optional<Channel_Column_t> column = Channel_Column_From_Word(word))
				columns.push_back(*column);
	} else {
		columns = Channel_Columns_All();
	}
	// Typed channels count from 1 and the state record from 0, so channel 5 is read at index 4.
	std::vector<Channel_Table_Row_t> rows;
	for (int number : Channel_Numbers(command, 3))
		rows.push_back(Channel_Table_Row_From_State(State_View(), number - 1));
	// The status views show the link and never the descriptions.
	const std::string text = "\n" + Channel_Table_Text(rows, columns, 0);
	std::fputs(text.c_str(), Out);
}

void AT91_IRQ_Test_Processor_Cli_t::Status_Outputs_Print(const Cli_Command_Abstract_t &command, bool refresh)
{
	// Without refresh the request is skipped and counts as done, because the outputs then come
	// from the edit configuration.
	const bool got = !refresh || ZEM_Client_Status_Get(&State_View());
	std::fprintf(Out, "\n\n");
	if (!got) {
		std::fprintf(Out, "Error: can not get Status\n");
		return;
	}
	std::string text = "Ch Output:\n";
	for (int number : Channel_Numbers(command, 3)) {
		// The state shows what the daemon reported, the other branch what this session has in its
		// edit record. With no edit record the output value is taken as 0.
		const uint8_t output = refresh ? State_View().State.Channels[number - 1].Output
					       : (Config_Edit ? Config_Edit->Config.Channels[number - 1].Output : 0);
		text += " " + std::to_string(number) + E1_Output_Str(output) + "\n";
	}
	std::fputs(text.c_str(), Out);
}

void AT91_IRQ_Test_Processor_Cli_t::Status_VLAN_Print(const Cli_Command_Abstract_t &command, bool rows,
						       bool fields)
{
	const ZEM_State_Common_Struct_t &c = State_View().State.Common;
	// The force flags are read from the edit configuration, while the addresses come from the
	// state. Without an edit record both flags are off, and a zero mask then shows "dis".
	const bool control_force = Config_Edit && Config_Edit->Config.Common.Control_VLAN_Mask_Force;
	const bool tdm_force = Config_Edit && Config_Edit->Config.Common.TDM_VLAN_Mask_Force;
	const VLAN_Row_t control = {c.Control_VLAN_ID, c.Control_VLAN_IP, c.Control_VLAN_Mask,
				    c.Control_VLAN_Gateway, c.Control_VLAN_MAC, control_force};
	const VLAN_Row_t tdm = {c.TDM_VLAN_ID, c.TDM_VLAN_IP, c.TDM_VLAN_Mask, c.TDM_VLAN_Gateway, c.TDM_VLAN_MAC,
				tdm_force};
	std::vector<const VLAN_Field_t *> chosen;
	if (fields) {
		for (const std::string &word : Item_List(command, 4))
			if (const VLAN_Field_t *field = VLAN_Field_Find(word))
				chosen.push_back(field);
	} else {
		for (const VLAN_Field_t &field : VLAN_Fields)
			chosen.push_back(&field);
	}
	const std::vector<std::string> both = {"control", "tdm"};
	std::string text = std::string("\n\nVLAN: ") + (c.VLAN_Enable ? "enabled" : "disabled") + "\n";
	char cell[32];
	// Seven characters fit "control", the longer row name. Each following cell brings its own
	// leading space.
	std::snprintf(cell, sizeof(cell), "%-7s", "vlan:");
	text += cell;
	for (const VLAN_Field_t *field : chosen)
		text += VLAN_Header_Cells(*field);
	text += "\n";
	// Rows come in typed order, and a name other than the two known ones is skipped before any
	// text is added for it.
	for (const std::string &name : rows ? Item_List(command, 3) : both) {
		if (name != "control" && name != "tdm")
			continue;
		std::snprintf(cell, sizeof(cell), "%-7s", name.c_str());
		text += cell;
		for (const VLAN_Field_t *field : chosen)
			text += VLAN_Cells(name == "control" ? control : tdm, *field);
		text += "\n";
	}
	std::fputs(text.c_str(), Out);
}

void AT91_IRQ_Test_Processor_Cli_t::Status_SFP_Print(bool verbose)
{
	std::fprintf(Out, "\n\nSFP Info:\n\n");
	std::fflush(Out);
	// The daemon owns the modules' lines: a second process driving them would break a read in
	// progress, so the session only formats the pages the daemon read.
	if (!SFP_Monitor)
		SFP_Monitor = SFP_Monitor_Create();
	// The monitor outlives this call, so its log is pointed at the current output each time. A log
	// of another type gives null here and is left alone.
	if (auto *console = dynamic_cast<SFP_Data_Log_Console *>(SFP_Monitor->Log.get()))
		console->Out = Out;
	// Ports count from 1, and the diagnostics of a port follow its own info before the next port
	// starts.
	for (int port = 1; port <= 2; port++) {
		Cli_SFP_Info_Print(*SFP_Monitor, port);
		if (verbose)
			Cli_SFP_Diag_Print(*SFP_Monitor, port);
	}
}

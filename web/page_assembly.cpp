/*
 * Builds the web program's replies in the context's Output, either the expanded template or a
 * table page. An action number maps to a page through Table_Actions; Table_Page_Build then
 * refreshes the copies that page needs and prints tables from them, by a row of Simple_Pages or by
 * a case of its switch. With auto-apply off, table pages leave the configuration and switch copies
 * unread, since saves may wait in them. Web_Page_Table adds its notes after the tables.
 */
#include "web/page_assembly.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/config_note.h"
#include "common/file_read.h"
#include "common/messages_filter.h"
#include "common/zem_client.h"
#include "switch/switch_text.h"
#include "web/form_apply.h"
#include "web/html_escape.h"
#include "web/parameter_builders.h"
#include "web/page_tables.h"
#include "web/template_expand.h"
#include "web/web_socket.h"
#include "web/web_users.h"

namespace {

using Context_t = ZEM_Web_Page_Context_t;

constexpr int Daemon_Switch_Config_Write = 60;

struct Action_Range_t {
	int First;
	int Last;
	Web_Table_Page_t Page;
};

// Both ends of a range belong to it, and no two ranges overlap, so the order of rows does not
// matter: action 50 lies in 39 to 71 and gives STATUS_ERRORS.
constexpr Action_Range_t Table_Actions[] = {
	{4, 5, Web_Table_Page_t::CONFIG_COMMON},
	{13, 14, Web_Table_Page_t::CONFIG_CHANNELS},
	{15, 16, Web_Table_Page_t::CONFIG_VLAN},
	{17, 18, Web_Table_Page_t::CONFIG_SNMP},
	{19, 20, Web_Table_Page_t::CONFIG_EVENTS},
	{21, 22, Web_Table_Page_t::CONFIG_SYSLOG},
	{23, 24, Web_Table_Page_t::CONFIG_NTP},
	{25, 26, Web_Table_Page_t::CONFIG_INTERVALS},
	{27, 28, Web_Table_Page_t::CONFIG_TIME},
	{29, 30, Web_Table_Page_t::CONFIG_SWITCH},
	{31, 31, Web_Table_Page_t::STATUS_COMMON},
	{32, 32, Web_Table_Page_t::STATUS_CHANNELS},
	{33, 33, Web_Table_Page_t::STATUS_ERRORS},
	{39, 71, Web_Table_Page_t::STATUS_ERRORS},
	{34, 34, Web_Table_Page_t::STATUS_PACKET_STATISTICS},
	{72, 104, Web_Table_Page_t::STATUS_PACKET_STATISTICS},
	{35, 35, Web_Table_Page_t::STATUS_VLAN},
	{12, 12, Web_Table_Page_t::SYSLOG},
	{36, 36, Web_Table_Page_t::SYSLOG},
	{37, 37, Web_Table_Page_t::USERS},
	{38, 38, Web_Table_Page_t::STATUS_SWITCH},
	{115, 115, Web_Table_Page_t::VERSION},
};

void Config_Auto(Context_t &c)
{
	// With auto-apply off a fresh read would put the daemon's record over the saves still waiting
	// in the copy.
	if (c.Changes_Apply_Auto)
		Web_Socket_Config_Get(c);
}

// The daemon writes its running switch record to the exchange file on code 60; only a file it
// acknowledged, and only a good one, replaces the running record (never factory defaults, which
// the next save would send back to the daemon).
bool Switch_Exchange_Read(Context_t &c)
{
	// Code 60 between another door's save of the file and its code 58 would undo that change.
	const ZEM_Client_Config_Turn_t turn(c.Paths.Daemon_Socket);
	// The turn lasts until the function returns, so the load below is covered by it as well as the
	// command.
	if (!Web_Socket_Command(c, c.Paths.Daemon_Socket, Daemon_Switch_Config_Write))
		return false;
	return Switch_Config_Exchange_Load(c.Switch, c.Paths.Switch_Text.c_str());
}

void Table_Open(Context_t &c) { c.Output << "<table>\n"; }
void Table_Close(Context_t &c) { c.Output << "</table>\n"; }

void List_Table(Context_t &c, int32_t page)
{
	Table_Open(c);
	HTML_Parameters_List(c.Parameter_Table, page, c.Output);
	Table_Close(c);
}

void Channel_Table(Context_t &c, int32_t page, int columns)
{
	Table_Open(c);
	HTML_Channel_Table(c.Parameter_Table, page, columns, c.Output);
	Table_Close(c);
}

// The communities are secrets: a user's session sees the fields empty.
void SNMP_Table(Context_t &c, std::string_view role)
{
	auto &common = c.Config->Config.Common;
	// These point into the live Config record, not into a copy of it.
	char *const secrets[] = {common.SNMP_Read_Community, common.SNMP_Write_Community, common.SNMP_Trap_Community};
	constexpr std::size_t size = sizeof(common.SNMP_Read_Community);
	static_assert(sizeof(common.SNMP_Write_Community) == size && sizeof(common.SNMP_Trap_Community) == size);
	if (role == "admin") {
		List_Table(c, ZEM_Page_CONFIG_SNMP);
		return;
	}
	// The table's fields are bound to the Config record, so the record itself is blanked while the
	// list is built and then restored. Whole arrays are copied, bytes behind the NUL included. No
	// return may come between the two loops, or the record would keep the blanks.
	char kept[3][size];
	for (int i = 0; i < 3; ++i) {
		std::memcpy(kept[i], secrets[i], size);
		std::memset(secrets[i], 0, size);
	}
	List_Table(c, ZEM_Page_CONFIG_SNMP);
	for (int i = 0; i < 3; ++i)
		std::memcpy(secrets[i], kept[i], size);
}

using Read_t = void (*)(Context_t &);

// These wrappers give the reads the one signature that Read_t needs. They pass no result back, so
// a page is built whatever its reads did. The 64 covers both halves of E1_Channels, which holds 2
// * 32 records.
void State_Read(Context_t &c) { Web_Socket_State_Get(c); }
void E1_Read(Context_t &c) { Web_Socket_E1_Channels_Get(c, 64); }
void Monitor_Read(Context_t &c) { Web_Socket_Monitor_Counts_Get(c, 32); }
void Packet_Read(Context_t &c) { Web_Socket_Packet_Statistics_Get(c, 32); }
void Statistics_Read(Context_t &c) { Web_Socket_Statistics_Get(c); }
void Config_Time(Context_t &c) { Config_Device_Time_Update(c.Parameter_Table); }
void State_Time(Context_t &c) { State_Device_Time_Update(c.Parameter_Table); }

// A page of one table: its reads in order, then a list (no columns) or a channel table.
struct Simple_Page_t {
	Web_Table_Page_t Page;
	// Places a row does not fill are null, and Table_Page_Build skips them.
	Read_t Reads[3];
	int32_t Zem_Page;
	int Columns;
};

// A page without a row here needs its own case in the switch of Table_Page_Build, or it is
// answered with false.
constexpr Simple_Page_t Simple_Pages[] = {
	{Web_Table_Page_t::CONFIG_COMMON, {Config_Auto}, ZEM_Page_CONFIG_COMMON, 0},
	{Web_Table_Page_t::CONFIG_CHANNELS, {Config_Auto}, ZEM_Page_CONFIG_CHANNELS, 11},
	{Web_Table_Page_t::CONFIG_VLAN, {Config_Auto}, ZEM_Page_CONFIG_VLAN, 0},
	{Web_Table_Page_t::CONFIG_SNMP, {Config_Auto}, ZEM_Page_CONFIG_SNMP, 0},
	{Web_Table_Page_t::CONFIG_EVENTS, {Config_Auto}, ZEM_Page_CONFIG_EVENTS, 21},
	{Web_Table_Page_t::CONFIG_SYSLOG, {Config_Auto}, ZEM_Page_CONFIG_SYSLOG, 0},
	{Web_Table_Page_t::CONFIG_NTP, {Config_Auto}, ZEM_Page_CONFIG_NTP, 0},
	{Web_Table_Page_t::CONFIG_INTERVALS, {Config_Auto}, ZEM_Page_CONFIG_INTERVALS, 35},
	{Web_Table_Page_t::CONFIG_TIME, {Config_Time}, ZEM_Page_CONFIG_TIME, 0},
	{Web_Table_Page_t::STATUS_COMMON, {State_Read, E1_Read, State_Time}, ZEM_Page_STATUS_COMMON, 0},
	{Web_Table_Page_t::STATUS_CHANNELS, {State_Read, E1_Read}, ZEM_Page_STATUS_CHANNELS, 17},
	{Web_Table_Page_t::STATUS_ERRORS, {State_Read, E1_Read, Monitor_Read}, ZEM_Page_STATUS_ERRORS, 27},
	{Web_Table_Page_t::STATUS_PACKET_STATISTICS, {Packet_Read, Statistics_Read, Monitor_Read},
	 ZEM_Page_STATUS_PACKET_STATISTICS, 13},
	{Web_Table_Page_t::STATUS_VLAN, {State_Read, E1_Read}, ZEM_Page_STATUS_VLAN, 0},
};

// One message line: the date up to the marker, the text after the first "]:" behind it; a line
// without either shows whole as text.
void Syslog_Row(std::string_view line, std::ostream &out)
{
	constexpr std::string_view marker = "Brisa_ZEM";
	std::string_view date, text = line;
	const std::size_t at = line.find(marker);
	if (at != std::string_view::npos) {
		// The search starts behind the marker, so a "]:" in front of it does not count. With the
		// marker followed by "[12]: up", the text becomes " up", and the date is what stood before
		// the marker.
		const std::size_t colon = line.find("]:", at + marker.size());
		if (colon != std::string_view::npos) {
			date = line.substr(0, at);
			text = line.substr(colon + 2);
		}
	}
	// A message may hold characters that HTML would read as markup, so both parts are escaped.
	out << "<tr><td>[" << HTML_Escape(date) << "]</td><td>" << HTML_Escape(text) << "</td></tr>\n";
}

} // namespace

bool Web_Table_Page_Of_Action(int action, Web_Table_Page_t &page)
{
	// When no range matches, page keeps the value the caller gave it.
	for (const Action_Range_t &range : Table_Actions)
		if (action >= range.First && action <= range.Last) {
			page = range.Page;
			return true;
		}
	return false;
}

void Web_Page_Full(Context_t &c, bool full_refresh)
{
	if (full_refresh) {
		// Both reads are made even if the first fails, and each result is kept, because the
		// waiting saves may be dropped only when both copies are fresh.
		const bool config = Web_Socket_Config_Get(c);
		const bool switch_read = Switch_Exchange_Read(c);
		// After a good read the running record is the daemon's own, so the applied record is made
		// equal to it.
		if (switch_read)
			*c.Switch.Switch_Applied_Config_Get() = *c.Switch.Switch_Running_Config_Get();
		// The copies are the daemon's again: what waited in them is gone.
		if (config && switch_read)
			Changes_Drop(c);
	} else {
		Config_Auto(c);
	}
	Web_Socket_State_Get(c);
	Web_Socket_Switch_State_Get(c);
	Web_Socket_Packet_Statistics_Get(c, 32);
	Web_Socket_E1_Channels_Get(c, 64);
	Web_Socket_Monitor_Counts_Get(c, 32);
	Web_Socket_Statistics_Get(c);
	File_Buffer_t buffer;
	// Length counts one byte beyond the text, so a value below 2 means an empty template.
	if (!File_Read_Whole(c.Paths.Template.c_str(), "rt", buffer) || buffer.Length < 2)
		return;
	// Output is not reset here, unlike for a table page, so anything already in it stays in front.
	c.Output << HTML_Template_Expand(*c.Config, buffer.Data.get(), buffer.Length - 1);
}

namespace {

bool Table_Page_Build(Context_t &c, Web_Table_Page_t page, std::string_view role, std::string_view login)
{
	using P = Web_Table_Page_t;
	// str("") drops the old text but leaves the stream's error flags, which clear() resets; with a
	// flag left set, later writes would print nothing.
	c.Output.str("");
	c.Output.clear();
	for (const Simple_Page_t &simple : Simple_Pages) {
		if (simple.Page != page)
			continue;
		for (Read_t read : simple.Reads)
			if (read)
				read(c);
		// The SNMP row has 0 columns, so it passes the first test and reaches the one that takes
		// the role into account.
		if (simple.Columns)
			Channel_Table(c, simple.Zem_Page, simple.Columns);
		else if (simple.Zem_Page == ZEM_Page_CONFIG_SNMP)
			SNMP_Table(c, role);
		else
			List_Table(c, simple.Zem_Page);
		return true;
	}
	switch (page) {
	case P::CONFIG_SWITCH:
		// The switch record follows the same rule as Config_Auto: it may hold waiting saves when
		// auto-apply is off.
		if (c.Changes_Apply_Auto)
			Switch_Exchange_Read(c);
		// The VLAN texts are made from the switch record, so this comes after the read and before
		// the tables that show them.
		VLAN_Config_Texts_Update(c.Parameter_Table, c.Switch);
		List_Table(c, ZEM_Page_CONFIG_SWITCH_L2_COMMON);
		Channel_Table(c, ZEM_Page_CONFIG_SWITCH_L2, 4);
		Table_Open(c);
		HTML_VTU_Config_Table(*c.Switch.Switch_Running_Config_Get(), c.Output);
		Table_Close(c);
		return true;
	case P::STATUS_SWITCH:
		// The state is read whatever the auto-apply flag, since saves change the configuration and
		// not the state.
		Web_Socket_Switch_State_Get(c);
		VLAN_State_Texts_Update(c.Parameter_Table, c.Switch);
		List_Table(c, ZEM_Page_STATUS_SWITCH_L2_COMMON);
		Channel_Table(c, ZEM_Page_STATUS_SWITCH_L2, 4);
		Table_Open(c);
		HTML_VTU_State_Table(*c.Switch.Switch_State_Get(), c.Output);
		Table_Close(c);
		return true;
	case P::SYSLOG:
		Table_Open(c);
		Web_Syslog_Table(c);
		Table_Close(c);
		return true;
	case P::VERSION: {
		// Zeroed first, so that a read that fills nothing does not leave stray memory to print.
		ZEM_Version_Info_t version{};
		Web_Socket_Version_Info_Get(c, version);
		Table_Open(c);
		HTML_Version_Table(version, c.Output);
		Table_Close(c);
		return true;
	}
	case P::USERS:
		Table_Open(c);
		Web_Users_Table(c.Paths.Users_File, login, role == "admin", c.Output);
		Table_Close(c);
		return true;
	default:
		return false; // the simple pages are all served above
	}
}

} // namespace

bool Web_Page_Table(Context_t &c, Web_Table_Page_t page, std::string_view role, std::string_view login)
{
	// An unknown page returns before the notes are added, but Output has already been emptied.
	if (!Table_Page_Build(c, page, role, login))
		return false;
	if (c.Changes_Not_Applied)
		c.Output << "<p id='" << ZEM_Web_Changes_Not_Applied_Id << "'>Changes saved, not applied</p>\n";
	// The daemon could not read its configuration file: the settings are the factory's.
	const std::string note = ZEM_Config_Note_Read(c.Paths.Config_File);
	if (!note.empty())
		c.Output << "<p id='" << ZEM_Web_Config_Factory_Id << "'>" << HTML_Escape(note) << "</p>\n";
	return true;
}

void Web_Syslog_Table(Context_t &c)
{
	const char *work = c.Paths.Syslog_Work.c_str();
	bool any = false;
	File_Buffer_t buffer;
	// The order matters: the filter writes the work file that the read then opens. No configured
	// file, a failed filter or a failed read all end in the "(no messages)" row.
	if (!c.Message_Files.empty() && Messages_Files_Filter(c.Message_Files[0].c_str(), work, "ZEM_mini") &&
	    File_Read_Whole(work, "rt", buffer)) {
		// The text ends at the first NUL, and the buffer's length bounds the search.
		const std::string_view text(buffer.Data.get(), strnlen(buffer.Data.get(), buffer.Length));
		std::size_t at = 0;
		while (at < text.size()) {
			const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
			// An empty piece gives no row, so CR LF counts as one line end: in "a\r\nb" the pieces
			// are "a", an empty one at index 2, and "b".
			if (end > at) {
				Syslog_Row(text.substr(at, end - at), c.Output);
				any = true;
			}
			at = end + 1;
		}
	}
	// The flag is set by a printed row, so a file of blank lines also gets this row.
	if (!any)
		c.Output << "<tr><td>(no messages)</td></tr>\n";
}

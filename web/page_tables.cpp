/*
 * Turns the fields and switch records of the page context into HTML table rows on a stream, and
 * composes the VLAN list texts that some fields show. Field tables are picked out of one shared
 * Parameter_List by page number, while the VTU and version tables are drawn straight from their
 * records. The two VLAN update functions write into buffers of the table and the switch state, so
 * they run before a page showing those texts is drawn.
 */
#include "web/page_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "switch/switch_enums.h"
#include "web/html_escape.h"

namespace {

constexpr const char *Header_Cell_Open = "<th class='channel_table_header'>";
constexpr const char *Value_Cell_Open = "<td class=\"parameter_value\">";

// First and Last are both included, so 58 to 68 gives 11 titles, one for each field a channel has
// on that page.
struct Channel_Header_t {
	int32_t Page;
	int32_t First;
	int32_t Last;
};

// The column titles of each channel or port page: a range of ZEM_Parameter values.
constexpr Channel_Header_t Channel_Headers[] = {
	{ZEM_Page_CONFIG_CHANNELS, 58, 68},
	{ZEM_Page_CONFIG_INTERVALS, 71, 105},
	{ZEM_Page_CONFIG_EVENTS, 108, 128},
	{ZEM_Page_CONFIG_SWITCH_L2, 177, 180},
	{ZEM_Page_STATUS_SWITCH_L2, 177, 180},
	{ZEM_Page_STATUS_CHANNELS, 190, 206},
	{ZEM_Page_STATUS_PACKET_STATISTICS, 250, 262},
	{ZEM_Page_STATUS_ERRORS, 221, 247},
};

void Header_Row(int32_t first, int32_t last, std::ostream &out)
{
	out << "<tr>\n";
	for (int32_t value = first; value <= last; ++value)
		out << Header_Cell_Open << ZEM_Parameter_Title(value) << "</th>\n";
	out << "</tr>\n";
}

bool VTU_Empty(int32_t count, std::ostream &out)
{
	if (count != 0)
		return false;
	out << "<tr>\n" << Header_Cell_Open << "VTU: Empty</th>\n" << "</tr>\n";
	return true;
}

// A fixed text member up to its NUL or its size.
std::string_view Bounded(const char *text, std::size_t size)
{
	// strnlen keeps the view inside a member that is filled to its last byte and so has no NUL.
	return {text, strnlen(text, size)};
}

// Runs of VIDs ascending by one, "a" or "a-b", joined by ","; at most 99 characters.
class VLAN_List_t {
public:
	// Adding 5, 6, 7 and 9 gives 5-7,9. Only the direct successor extends a run; a repeated or
	// lower VID starts a new one. All Add calls belong before Text.
	void Add(int vid)
	{
		if (Count > 0 && vid == Last + 1) {
			Last = vid;
			return;
		}
		Flush();
		First = Last = vid;
		++Count;
	}
	std::string Text()
	{
		Flush();
		// 99 characters and a NUL exactly fill the 100-byte port text of the switch state.
		if (Out.size() > 99)
			Out.resize(99);
		return Out;
	}
	bool Empty() const { return Count == 0; }

private:
	void Flush()
	{
		// First is -1 while no run is open, so calling Text twice does not write the last run
		// twice.
		if (Count == 0 || First < 0)
			return;
		if (!Out.empty())
			Out += ',';
		Out += std::to_string(First);
		if (Last != First)
			Out += '-' + std::to_string(Last);
		First = -1;
	}

	std::string Out;
	int First = -1;
	int Last = -1;
	int Count = 0;
};

void Text_Set(char (&text)[ZEM_Web_Text_Size], const std::string &value)
{
	const std::size_t n = std::min(value.size(), sizeof(text) - 1);
	std::memcpy(text, value.data(), n);
	text[n] = '\0';
}

void Port_Texts_From_Running(ZEM_Parameter_Table_t &table, const SW_Config_Struct_t &running)
{
	for (int p = 0; p < SW_PORTS; ++p)
		Text_Set(table.Port_VLAN_Text[p], running.VLAN_Port_Type[p] == SW_VLAN_Port_Type_CUSTOM
							  ? "Custom Settings"
							  : "");
}

} // namespace

void HTML_Parameters_List(const ZEM_Parameter_Table_t &table, int32_t page, std::ostream &out)
{
	for (const auto &field : table.Parameter_List)
		if (field && field->Page == page)
			out << field->HTML_Input_Get(1, 1) << "\n";
}

void HTML_Channel_Table(const ZEM_Parameter_Table_t &table, int32_t page, int columns, std::ostream &out)
{
	for (const Channel_Header_t &header : Channel_Headers)
		if (header.Page == page)
			Header_Row(header.First, header.Last, out);
	const auto &list = table.Parameter_List;
	const std::size_t n = list.size();
	// The bound is tested first because i + k may pass the end of the list in the last row. Null
	// slots count as not on the page.
	const auto of_page = [&](std::size_t i) { return i < n && list[i] && list[i]->Page == page; };
	std::size_t i = 0;
	while (i < n) {
		// A column count of zero or less would keep i from advancing, so such a call only walks
		// the list and writes no rows.
		if (!of_page(i) || columns <= 0) {
			++i;
			continue;
		}
		out << "<tr>\n";
		for (int k = 0; k < columns; ++k)
			if (of_page(i + k))
				out << list[i + k]->HTML_Input_Get(0, 0);
		out << "</tr>\n";
		// Steps over the whole group, so columns has to equal the number of fields appended per
		// channel: 21 for the event page, for example.
		i += columns;
	}
}

void HTML_VTU_Config_Table(const SW_Config_Struct_t &config, std::ostream &out)
{
	if (VTU_Empty(config.VTU_Count, out))
		return;
	Header_Row(ZEM_Parameter_VTU_DBNum - 3, ZEM_Parameter_VTU_DBNum, out);
	int m = 0;
	for (int vid = 0; vid < SW_VTU_SIZE; ++vid) {
		// The index is the VID here and also names the inputs, as in VTU10_PRIO. Valid picks the
		// entries; VTU_Count only decides on the empty row.
		const SW_VTU_Entry_t &entry = config.VTU[vid];
		if (!entry.Valid)
			continue;
		out << "<tr>\n"
		    << Value_Cell_Open << ++m << "</td>" << Value_Cell_Open << vid << "</td>"
		    << "<td> <input id=\"VTU" << vid << "_PRIO\" class=\"parameter_input_byte\" name=\"VTU" << vid
		    << "_PRIO\" value=\"" << int(entry.VID_Priority) << "\" maxlength=\"3\"/></td>"
		    << "<td> <input id=\"VTU" << vid << "_DBNum\" class=\"parameter_input_byte\" name=\"VTU" << vid
		    << "_DBNum\" value=\"" << entry.DBNum << "\" maxlength=\"3\"/></td>\n"
		    << "</tr>\n";
	}
}

void HTML_VTU_State_Table(const SW_State_Struct_t &state, std::ostream &out)
{
	if (VTU_Empty(state.VTU_Count, out))
		return;
	Header_Row(ZEM_Parameter_VTU_DBNum - 3, ZEM_Parameter_VTU_DBNum, out);
	// Bounds the record's count before it indexes VTU; a negative one leaves just the header row.
	const int count = std::clamp(state.VTU_Count, 0, SW_STATE_VTU_SIZE);
	for (int i = 0; i < count; ++i) {
		const SW_VTU_Entry_t &entry = state.VTU[i];
		out << "<tr>\n"
		    << Value_Cell_Open << i + 1 << "</td>" << Value_Cell_Open << entry.VID << "</td>"
		    << Value_Cell_Open << int(entry.VID_Priority) << "</td>" << Value_Cell_Open << entry.DBNum
		    << "</td>\n"
		    << "</tr>\n";
	}
}

void HTML_Version_Table(const ZEM_Version_Info_t &version, std::ostream &out)
{
	out << "<tr>\n";
	for (const char *title : {"File", "Version", "CRC32", "Size", "Info"})
		out << Header_Cell_Open << title << "</th>\n";
	out << "</tr>\n";
	const uint32_t count = std::min<uint32_t>(version.Count, ZEM_Version_Info_Items_Max);
	for (uint32_t i = 0; i < count; ++i) {
		const ZEM_Version_Info_Item_t &item = version.Items[i];
		// Eight hex digits and the NUL: 0x1A2B becomes 00001A2B. A CRC of zero is not printed, nor
		// is a size of zero below.
		char crc[9] = "";
		if (item.CRC)
			std::snprintf(crc, sizeof(crc), "%08X", item.CRC);
		out << "<tr>\n"
		    << Value_Cell_Open << HTML_Escape(Bounded(item.Name, sizeof(item.Name))) << "</td>"
		    << Value_Cell_Open << HTML_Escape(Bounded(item.Version, sizeof(item.Version))) << "</td>"
		    << Value_Cell_Open << crc << "</td>" << Value_Cell_Open;
		if (item.Size)
			out << item.Size << " bytes";
		out << "</td>" << Value_Cell_Open << HTML_Escape(Bounded(item.Description, sizeof(item.Description)))
		    << "</td>\n"
		    << "</tr>\n";
	}
}

void VLAN_Config_Texts_Update(ZEM_Parameter_Table_t &table, Switch_Control_t &control)
{
	const SW_Config_Struct_t &running = *control.Switch_Running_Config_Get();
	VLAN_List_t list;
	for (int vid = 0; vid < SW_VTU_SIZE; ++vid)
		if (running.VTU[vid].Valid)
			list.Add(vid);
	Text_Set(table.Ethernet_VLAN_Allowed, list.Empty() ? "none" : list.Text());
	Port_Texts_From_Running(table, running);
}

void VLAN_State_Texts_Update(ZEM_Parameter_Table_t &table, Switch_Control_t &control)
{
	SW_State_Struct_t &state = *control.Switch_State_Get();
	VLAN_List_t all;
	// Scans the whole array by Valid. VIDs merge into a range only if they come up in ascending
	// order here.
	for (const SW_VTU_Entry_t &entry : state.VTU)
		if (entry.Valid)
			all.Add(entry.VID);
	Text_Set(table.State_Ethernet_VLAN_Allowed, all.Empty() ? "none" : all.Text());
	for (int p = 0; p < SW_PORTS; ++p) {
		char(&text)[100] = state.Port_Text[p];
		if (state.Port[p].Dot1Q_Mode == SW_Dot1Q_Mode_FALLBACK) {
			std::snprintf(text, sizeof(text), "1-%d (ALL)", 4095);
			continue;
		}
		// Member_Tag is indexed by the switch's own port number, not by p. A number outside 0 to
		// SW_SWITCH_PORTS - 1 matches no entry, so the port lists no VLANs.
		const int s = control.Switch_Port_Number_Get(p);
		VLAN_List_t members;
		for (const SW_VTU_Entry_t &entry : state.VTU)
			if (entry.Valid && s >= 0 && s < SW_SWITCH_PORTS && entry.Member_Tag[s] != SW_Member_Tag_NONE)
				members.Add(entry.VID);
		const std::string value = members.Text();
		std::snprintf(text, sizeof(text), "%s", value.c_str());
	}
	Port_Texts_From_Running(table, *control.Switch_Running_Config_Get());
}

// Page tables, the template keyword and the VLAN list texts, on small hand-made tables.

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/recording_runner.h"
#include "web/page_tables.h"
#include "web/template_expand.h"

namespace {

// Compares the HTML tables, expanded templates and VLAN texts of the web pages with exact expected
// strings. The table tests put small fields over zeroed buffers into a parameter table, or leave
// it empty, and render into a string stream; the VTU and version tests fill their structs
// directly. The template tests take the host name from a recording runner instead of a real
// command. The VLAN tests change the switch's running config and state, run an update and read the
// texts it leaves behind, so an update has to follow each change.
std::unique_ptr<ZEM_Parameter_STR_t> Field(char (&value)[8], const char *name, int32_t page)
{
	return std::make_unique<ZEM_Parameter_STR_t>(value, std::string(name), std::string(name), page, 7);
}

class Page_Tables : public ::testing::Test {
protected:
	ZEM_Parameter_Table_t Table{2};
	// Zeroed, so a field over an untouched buffer renders an empty value. Eight bytes hold the 7
	// characters that Field allows plus the terminator.
	char Text[16][8] = {};
	std::ostringstream Out;
};

TEST_F(Page_Tables, Parameters_List_Rows_In_List_Order_Of_The_Page_Only)
{
	// The less-than sign has to reach the value attribute as an entity, not raw.
	std::strcpy(Text[0], "a<b");
	Table.Slot_Set(ZEM_Parameter_Device_Description, Field(Text[0], "Device_Description", ZEM_Page_CONFIG_COMMON));
	// Sits on another page and must leave no trace in the output, although its slot is filled.
	Table.Slot_Set(ZEM_Parameter_SNMP_Enable, Field(Text[1], "SNMP_Enable", ZEM_Page_CONFIG_SNMP));
	// Append puts the field behind the fixed slots, so its row follows the one placed with
	// Slot_Set.
	Table.Append(Field(Text[2], "Tail", ZEM_Page_CONFIG_COMMON));
	HTML_Parameters_List(Table, ZEM_Page_CONFIG_COMMON, Out);
	EXPECT_EQ(Out.str(),
		  "<tr><td class='parameter_title'>Device_Description:</td><td><input class='parameter_input' "
		  "id='Device_Description' name='Device_Description' value='a&lt;b' maxlength='7'/></td></tr>\n"
		  "<tr><td class='parameter_title'>Tail:</td><td><input class='parameter_input' id='Tail' "
		  "name='Tail' value='' maxlength='7'/></td></tr>\n");
}

// Four port fields per row: a null slot inside a window leaves that row a cell short, and the
// next row still starts four places later.
TEST_F(Page_Tables, Channel_Table_Window_Rule)
{
	const int32_t page = ZEM_Page_CONFIG_SWITCH_L2;
	Table.Append(Field(Text[0], "A0", page));
	// Pushed straight into the list to get a null at an appended position: the second place of the
	// first window.
	Table.Parameter_List.push_back(nullptr);
	Table.Append(Field(Text[1], "A2", page));
	// The fourth place of the first window belongs to another page. It yields no cell but still
	// uses up its place, so B0 opens the second window.
	Table.Append(Field(Text[2], "Other", ZEM_Page_CONFIG_COMMON));
	for (int i = 0; i < 4; ++i)
		Table.Append(Field(Text[3 + i], ("B" + std::to_string(i)).c_str(), page));
	HTML_Channel_Table(Table, page, 4, Out);
	const std::string text = Out.str();
	const std::string header = "<tr>\n<th class='channel_table_header'>Port</th>\n"
				   "<th class='channel_table_header'>Type</th>\n"
				   "<th class='channel_table_header'>VID</th>\n"
				   "<th class='channel_table_header'>Allowed VLANs</th>\n</tr>\n";
	// An assertion, because the substr below throws if the text is shorter than the header.
	ASSERT_EQ(text.substr(0, header.size()), header);
	const std::string rows = text.substr(header.size());
	// Builds the cell of a field whose buffer is empty. There is no title cell here, since the
	// column header takes its place.
	const auto cell = [](const char *name) {
		return std::string("<td><input class='parameter_input' id='") + name + "' name='" + name +
		       "' value='' maxlength='7'/></td>";
	};
	// The first window is A0, null, A2, Other and gives two cells; the second is B0 to B3 and
	// gives four. No filler cells make up for the gaps.
	EXPECT_EQ(rows, "<tr>\n" + cell("A0") + cell("A2") + "</tr>\n<tr>\n" + cell("B0") + cell("B1") + cell("B2") +
				cell("B3") + "</tr>\n");
}

// The fixture's table holds no fields here, so whatever is printed comes from the page's fixed
// header texts.
TEST_F(Page_Tables, Channel_Table_Headers_Without_Fields)
{
	struct Case_t {
		int32_t Page;
		// Used twice: as the number of fields per row handed to the table and as the number of
		// header cells expected back.
		int Cells;
		// Null marks a page that has no channel table and must print nothing at all. An empty
		// string is different: it stands for a header cell without text.
		const char *First;
		const char *Last;
	};
	for (const Case_t &c : std::vector<Case_t>{{ZEM_Page_CONFIG_CHANNELS, 11, "Ch", "Loopback"},
						   {ZEM_Page_CONFIG_INTERVALS, 35, "Ch", ""},
						   {ZEM_Page_CONFIG_EVENTS, 21, "", ""},
						   {ZEM_Page_STATUS_CHANNELS, 17, "Ch", "R_Loopback"},
						   {ZEM_Page_STATUS_PACKET_STATISTICS, 13, "", ""},
						   {ZEM_Page_STATUS_ERRORS, 27, "Ch", ""},
						   {ZEM_Page_STATUS_SWITCH_L2, 4, "Port", "Allowed VLANs"},
						   {ZEM_Page_CONFIG_COMMON, 0, nullptr, nullptr}}) {
		std::ostringstream out;
		HTML_Channel_Table(Table, c.Page, c.Cells, out);
		const std::string text = out.str();
		if (!c.First) {
			EXPECT_EQ(text, "") << c.Page;
			continue;
		}
		std::size_t cells = 0;
		// Closing tags have a slash after the bracket, so this search counts opening header cells
		// alone.
		for (std::size_t at = text.find("<th"); at != std::string::npos; at = text.find("<th", at + 1))
			++cells;
		EXPECT_EQ(cells, static_cast<std::size_t>(c.Cells)) << c.Page;
		// Position 0 means the output begins with this cell; the next check ties the last title to
		// the end of the row.
		EXPECT_EQ(text.find(std::string("<tr>\n<th class='channel_table_header'>") + c.First + "</th>\n"), 0u);
		EXPECT_NE(text.find(std::string(">") + c.Last + "</th>\n</tr>\n"), std::string::npos);
		// Searching from 1 steps over the row tag at position 0, so any hit would be a second row.
		EXPECT_EQ(text.find("<tr>", 1), std::string::npos) << "header row only";
	}
}

constexpr const char *Empty_VTU = "<tr>\n<th class='channel_table_header'>VTU: Empty</th>\n</tr>\n";
// The first title is blank because that column carries the running row number.
constexpr const char *VTU_Header = "<tr>\n<th class='channel_table_header'></th>\n"
				   "<th class='channel_table_header'>VID</th>\n"
				   "<th class='channel_table_header'>Prio</th>\n"
				   "<th class='channel_table_header'>DBNum</th>\n</tr>\n";

TEST(VTU_Tables, Config_Rows_Numbered_By_Valid_VIDs)
{
	auto config = std::make_unique<SW_Config_Struct_t>();
	// Set while VTU_Count is still 0, to show that the count alone decides on the empty table.
	config->VTU[5].Valid = 1;
	std::ostringstream empty;
	HTML_VTU_Config_Table(*config, empty);
	EXPECT_EQ(empty.str(), Empty_VTU) << "count 0 wins over a valid entry";

	config->VTU_Count = 2;
	// Entry 5 is cleared again so that VIDs 1 and 100 are the valid entries, in line with the
	// count of 2.
	config->VTU[5].Valid = 0;
	// The config's VTU is indexed by VID, so the VID column comes from the position and not from a
	// member.
	for (auto [vid, prio, dbnum] : {std::tuple{1, 3, 2}, std::tuple{100, 7, 0}}) {
		config->VTU[vid].VID_Priority = static_cast<uint8_t>(prio);
		config->VTU[vid].DBNum = static_cast<uint16_t>(dbnum);
		config->VTU[vid].Valid = 1;
	}
	std::ostringstream out;
	HTML_VTU_Config_Table(*config, out);
	// Row number and VID part ways on the second row: it is numbered 2, but its inputs are named
	// VTU100_PRIO and VTU100_DBNum. The names must carry the VID, or a posted value would point at
	// the wrong entry.
	EXPECT_EQ(out.str(),
		  std::string(VTU_Header) +
			  "<tr>\n<td class=\"parameter_value\">1</td><td class=\"parameter_value\">1</td>"
			  "<td> <input id=\"VTU1_PRIO\" class=\"parameter_input_byte\" name=\"VTU1_PRIO\" value=\"3\" maxlength=\"3\"/></td>"
			  "<td> <input id=\"VTU1_DBNum\" class=\"parameter_input_byte\" name=\"VTU1_DBNum\" value=\"2\" maxlength=\"3\"/></td>\n</tr>\n"
			  "<tr>\n<td class=\"parameter_value\">2</td><td class=\"parameter_value\">100</td>"
			  "<td> <input id=\"VTU100_PRIO\" class=\"parameter_input_byte\" name=\"VTU100_PRIO\" value=\"7\" maxlength=\"3\"/></td>"
			  "<td> <input id=\"VTU100_DBNum\" class=\"parameter_input_byte\" name=\"VTU100_DBNum\" value=\"0\" maxlength=\"3\"/></td>\n</tr>\n");
}

TEST(VTU_Tables, State_Rows_In_List_Order_At_Most_256)
{
	auto state = std::make_unique<SW_State_Struct_t>();
	std::ostringstream empty;
	HTML_VTU_State_Table(*state, empty);
	EXPECT_EQ(empty.str(), Empty_VTU);

	state->VTU_Count = 1;
	state->VTU[0].DBNum = 4;
	// Unlike in the config, the VID is stored in the entry: 300 sits at index 0 and shows as row
	// 1. Valid stays unset, so the count decides which rows appear.
	state->VTU[0].VID = 300;
	state->VTU[0].VID_Priority = 1;
	std::ostringstream one;
	HTML_VTU_State_Table(*state, one);
	EXPECT_EQ(one.str(), std::string(VTU_Header) +
				     "<tr>\n<td class=\"parameter_value\">1</td><td class=\"parameter_value\">300</td>"
				     "<td class=\"parameter_value\">1</td><td class=\"parameter_value\">4</td>\n</tr>\n");

	state->VTU_Count = 300; // the switch's count can exceed the list
	std::ostringstream many;
	HTML_VTU_State_Table(*state, many);
	const std::string text = many.str();
	std::size_t rows = 0;
	// Counts the header row too, hence 1 + 256 below.
	for (std::size_t at = text.find("<tr>"); at != std::string::npos; at = text.find("<tr>", at + 1))
		++rows;
	EXPECT_EQ(rows, 1u + 256u);
	// The last row number is 256. No other cell can match by accident, since the entries hold 300,
	// 1, 4 and zeros.
	EXPECT_NE(text.find(">256</td>"), std::string::npos);
	EXPECT_EQ(text.find(">257</td>"), std::string::npos);
}

TEST(Version_Table, Rows_Escaped_Bounded_And_Empty_Cells)
{
	ZEM_Version_Info_t version{};
	version.Count = 9; // at most 7 entries are listed
	// Copies six characters without a terminator; the zeroed struct supplies it.
	std::memcpy(version.Items[0].Name, "zem<1>", 6);
	std::memset(version.Items[0].Version, 'v', 32); // no terminator: read up to its 32 bytes
	std::strcpy(version.Items[0].Description, "a&b");
	// Printed as eight upper-case hex digits, so 0xBEEF becomes 0000BEEF.
	version.Items[0].CRC = 0xBEEF;
	version.Items[0].Size = 1234;
	std::ostringstream out;
	HTML_Version_Table(version, out);
	const std::string text = out.str();
	const std::string header = "<tr>\n<th class='channel_table_header'>File</th>\n"
				   "<th class='channel_table_header'>Version</th>\n"
				   "<th class='channel_table_header'>CRC32</th>\n"
				   "<th class='channel_table_header'>Size</th>\n"
				   "<th class='channel_table_header'>Info</th>\n</tr>\n";
	// An unfilled entry shows five blank cells, with no zero CRC and no size of 0 bytes.
	const std::string empty_row = "<tr>\n<td class=\"parameter_value\"></td><td class=\"parameter_value\"></td>"
				      "<td class=\"parameter_value\"></td><td class=\"parameter_value\"></td>"
				      "<td class=\"parameter_value\"></td>\n</tr>\n";
	std::string expected = header + "<tr>\n<td class=\"parameter_value\">zem&lt;1&gt;</td><td class=\"parameter_value\">" +
			       std::string(32, 'v') +
			       "</td><td class=\"parameter_value\">0000BEEF</td><td class=\"parameter_value\">1234 bytes</td>"
			       "<td class=\"parameter_value\">a&amp;b</td>\n</tr>\n";
	// Entry 0 is filled, entries 1 to 6 are blank: seven rows in spite of the count of 9.
	for (int i = 1; i < 7; ++i)
		expected += empty_row;
	EXPECT_EQ(text, expected);
}

class Template : public ::testing::Test {
protected:
	std::string Expand(const std::string &source)
	{
		return HTML_Template_Expand(Config, source.data(), source.size());
	}
	ZEM_Config_Record_t Config = ZEM_Config_Record_Make(2);
	Recording_Runner_t Runner;
	// Declared after Runner because it refers to it; members are destroyed in reverse order, so
	// the scope ends first.
	Command_Runner_Scope_t Scope{Runner};
};

TEST_F(Template, Only_HOST_TR_Right_After_Tbody_Acts)
{
	std::strcpy(Config.Config.Common.Device_Description, "gw<1>");
	const std::string row = "<td>Hostname:</td><td><strong>gw&lt;1&gt;</strong></td>";
	// Far longer than HOST_TR, to show that an overlong keyword is dropped whole and that a
	// matching beginning is not enough.
	const std::string long_keyword(150, 'K');
	struct Case_t {
		std::string Source;
		std::string Expanded;
	};
	// Text between a matched tbody tag and the next "<" is taken as the keyword and removed; an
	// exact HOST_TR is replaced by the row. A leading newline belongs to the keyword, so that case
	// does not match and vanishes. In the last case the second tag's "<" ends an empty keyword,
	// and the HOST_TR behind it stays as plain text.
	for (const Case_t &c : std::vector<Case_t>{
		     {"<tbody>HOST_TR</tbody>", "<tbody>" + row + "</tbody>"},
		     {"<tbody>FOO<tr>", "<tbody><tr>"},
		     {"<tbody>\nHOST_TR</tbody>", "<tbody></tbody>"},
		     {"<tbody>HOST_TR" + long_keyword + "</tbody>", "<tbody></tbody>"},
		     {"<tbody>" + long_keyword + "<x>", "<tbody><x>"},
		     {"<p>HOST_TR</p>", "<p>HOST_TR</p>"},
		     {"<tbXody>HOST_TR<", "<tbXody>HOST_TR<"},
		     {"<<tbody>HOST_TR<", "<<tbody>HOST_TR<"}, // a broken match starts no new one
		     {"<tbody>HOST_TR", "<tbody>"},             // a keyword the text ends in is dropped
		     // the "<" that ends a keyword starts no new match
		     {"a<tbody>HOST_TR<tbody>HOST_TR</tbody>b", "a<tbody>" + row + "<tbody>HOST_TR</tbody>b"},
		     {"<tbody><tbody>HOST_TR</tbody>", "<tbody><tbody>HOST_TR</tbody>"},
	     }) {
		EXPECT_EQ(Expand(c.Source), c.Expanded) << c.Source;
	}
	EXPECT_TRUE(Runner.Texts().empty()) << "the description names the host";
}

TEST_F(Template, Empty_Description_Takes_The_Host_Name)
{
	Config.Config.Common.Device_Description[0] = '\0';
	// The newline that ends the command's output must not reach the page, and the ampersand must
	// be escaped.
	Runner.Reply_Status("hostname", 0, "board&1\n");
	EXPECT_EQ(Expand("<tbody>HOST_TR</tbody>"),
		  "<tbody><td>Hostname:</td><td><strong>board&amp;1</strong></td></tbody>");
	EXPECT_EQ(Runner.Texts(), std::vector<std::string>{"hostname"});
	// A failed command still yields the row, with an empty name.
	Runner.Reply_Status("hostname", -1, "");
	EXPECT_EQ(Expand("<tbody>HOST_TR</tbody>"), "<tbody><td>Hostname:</td><td><strong></strong></td></tbody>");
}

class VLAN_Texts : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Starts from no valid VLAN, whatever the switch object holds after construction. The
		// sizeof names the member through its type and needs no object.
		std::memset(Switch.Switch_Running_Config_Get()->VTU, 0, sizeof(SW_Config_Struct_t::VTU));
		std::memset(State().VTU, 0, sizeof(State().VTU));
	}
	SW_Config_Struct_t &Running() { return *Switch.Switch_Running_Config_Get(); }
	SW_State_Struct_t &State() { return *Switch.Switch_State_Get(); }
	// Fills one place of the state list with a valid VLAN. A member_port of -1 leaves the VLAN
	// without member ports.
	void State_Entry(int i, uint16_t vid, int member_port = -1)
	{
		State().VTU[i] = {};
		State().VTU[i].VID = vid;
		State().VTU[i].Valid = 1;
		// Non-membership is written explicitly, not left to the zeros of the reset above.
		std::memset(State().VTU[i].Member_Tag, SW_Member_Tag_NONE, sizeof(State().VTU[i].Member_Tag));
		// Tags are indexed by the switch's own port number, so the page's port index is translated
		// first.
		if (member_port >= 0)
			State().VTU[i].Member_Tag[Switch_Port_Number_Get(member_port)] = SW_Member_Tag_TAGGED;
	}
	ZEM_Parameter_Table_t Table{2};
	Switch_Control_t Switch;
};

TEST_F(VLAN_Texts, Config_Runs_None_And_Cut)
{
	VLAN_Config_Texts_Update(Table, Switch);
	EXPECT_STREQ(Table.Ethernet_VLAN_Allowed, "none");
	// Neighbouring VIDs join into a run: 1, 2, 3 become 1-3, while 10 and 4094 stand alone.
	for (int vid : {1, 2, 3, 10, 4094})
		Running().VTU[vid].Valid = 1;
	Running().VLAN_Port_Type[2] = 4; // CUSTOM
	Running().VLAN_Port_Type[3] = 3;
	VLAN_Config_Texts_Update(Table, Switch);
	EXPECT_STREQ(Table.Ethernet_VLAN_Allowed, "1-3,10,4094");
	EXPECT_STREQ(Table.Port_VLAN_Text[2], "Custom Settings");
	EXPECT_STREQ(Table.Port_VLAN_Text[3], "");
	EXPECT_STREQ(Table.Port_VLAN_Text[0], "");

	// Adds 150 VIDs, 100 to 398. At four characters each with the comma, they need about 600.
	for (int vid = 100; vid < 400; vid += 2) // single VIDs: "100,102,..." far past 99 characters
		Running().VTU[vid].Valid = 1;
	VLAN_Config_Texts_Update(Table, Switch);
	const std::string text = Table.Ethernet_VLAN_Allowed;
	EXPECT_EQ(text.size(), 99u);
	// Just the first 16 characters are compared, which is why the expected text stops inside the
	// third number.
	EXPECT_EQ(text.substr(0, 16), "1-3,10,100,102,1");
}

TEST_F(VLAN_Texts, State_List_Port_Members_And_Fallback)
{
	VLAN_State_Texts_Update(Table, Switch);
	EXPECT_STREQ(Table.State_Ethernet_VLAN_Allowed, "none");
	EXPECT_STREQ(State().Port_Text[1], "") << "a port without VLANs: empty, not none";

	State_Entry(0, 5, 1);
	State_Entry(1, 6, 1);
	// VLAN 7 has no member port: it extends the overall list to 5-7, while port 1 stays at 5-6.
	State_Entry(2, 7);
	State_Entry(3, 2, 1); // list order, not VID order
	State_Entry(255, 9, 1); // the last place of the list counts
	State().VTU_Count = 2; // the list is walked whatever the count says
	State().Port[4].Dot1Q_Mode = 1; // Fallback
	// The state update also refreshes the port type text, which comes from the running config.
	Running().VLAN_Port_Type[5] = 4;
	VLAN_State_Texts_Update(Table, Switch);
	// Runs follow list order: 5, 6, 7 join, 2 does not continue them, and 9 comes from the last
	// place.
	EXPECT_STREQ(Table.State_Ethernet_VLAN_Allowed, "5-7,2,9");
	EXPECT_STREQ(State().Port_Text[1], "5-6,2,9");
	EXPECT_STREQ(State().Port_Text[0], "");
	EXPECT_STREQ(State().Port_Text[4], "1-4095 (ALL)");
	EXPECT_STREQ(Table.Port_VLAN_Text[5], "Custom Settings");
	EXPECT_STREQ(Table.Port_VLAN_Text[1], "");
}

} // namespace

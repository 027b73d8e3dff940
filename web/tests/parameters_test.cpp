// The form-field classes: exact cells for bound values, escaping, and the edge cases of the
// selects.

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/config_record.h"
#include "web/html_escape.h"
#include "web/parameters.h"
#include "web/web_enums.h"

namespace {

// The leading space lets this follow directly after an option's value attribute. An expected list
// without it means that no option is preselected.
const std::string Sel = " selected='' defaultselected='true'";

// The options go in exactly as given. An empty string is a real expectation: it is the select
// drawn for a bound value that matches none of the choices, such as loopback 0x31 or Dot1Q 4.
std::string Select_Cell(const std::string &cls, const std::string &name, int max, const std::string &options)
{
	return "<td><select class='" + cls + "' id='" + name + "' name='" + name + "' maxlength='" +
	       std::to_string(max) + "'>" + options + "</select></td>";
}

// The text is not escaped here, so a caller must pass it as it should appear in the page.
std::string Value_Cell(const std::string &name, int max, const std::string &text)
{
	return "<td class='parameter_value' id='" + name + "' name='" + name + "' maxlength='" +
	       std::to_string(max) + "'>" + text + "</td>";
}

// The storage the fields under test point into. It starts zeroed, so a case sets only the members
// it needs, and it must outlive the field made on it.
struct Bound_t {
	ZEM_Config_Channel_Struct_t Channel{};
	uint8_t Dot1Q = 0;
	int32_t Dot1Q_Word = 0;
	uint32_t Word = 0;
	int32_t Flags = 0;
	// Two neighbours, so that a read wider than 16 bits shows: with 4095 and 7, a little-endian
	// 32-bit read of the first would give 462847 (7 * 65536 + 4095).
	uint16_t Ports[2] = {};
};

// One row of the table: Set fills the storage, Make binds a field to that same storage, and What
// names the row when its cell differs.
struct Case_t {
	const char *What;
	std::function<void(Bound_t &)> Set;
	std::function<std::unique_ptr<ZEM_Parameter_Abstract_t>(Bound_t &)> Make;
	std::string Cell; // the editable cell, bare
};

// The callables outlive this function inside the returned rows, so they capture the page and their
// parameters by copy; a reference to a local would dangle.
std::vector<Case_t> Cases()
{
	// A constructor argument that appears in none of the expected cells.
	const int P = ZEM_Page_CONFIG_CHANNELS;
	auto mode = [P](Bound_t &b) {
		return std::make_unique<ZEM_Parameter_E1_Mode_t>(&b.Channel.Mode_E0, &b.Channel.Mode_AMI,
								 &b.Channel.Mode_OMC, "Mode", "M", P, 15);
	};
	// Takes the three flag bytes in the order E0, AMI, OMC. With E0 clear the OMC flag does not
	// count: (0, 0, 1) is still E1 HDB.
	auto e1_mode = [](uint8_t e0, uint8_t ami, uint8_t omc) {
		return [=](Bound_t &b) {
			b.Channel.Mode_E0 = e0;
			b.Channel.Mode_AMI = ami;
			b.Channel.Mode_OMC = omc;
		};
	};
	auto loopback = [P](Bound_t &b) {
		return std::make_unique<ZEM_Parameter_Loopback_t>(&b.Channel.Loopback, "Loopback", "L", P, 12);
	};
	// The bit number counts from 0. The word 0x10001 has bits 0 and 16 set, so bit(16) is drawn
	// checked with value 1 and bit(1) unchecked with value 0.
	auto bit = [P](int n) {
		return [=](Bound_t &b) {
			return std::make_unique<ZEM_Parameter_BOOL_BIT_Checked_t>(&b.Word, n, "TS", "T", P, "on", "off", 1);
		};
	};
	auto dot1q = [P](Bound_t &b) {
		return std::make_unique<ZEM_Parameter_VLAN_Dot1Q_Mode_t>(&b.Dot1Q, "Type", "Q", P, 7);
	};
	// The read-only field is bound to a 32-bit word, the editable one above to a single byte.
	auto dot1q_state = [P](Bound_t &b) {
		return std::make_unique<ZEM_Parameter_State_VLAN_Dot1Q_Mode_t>(&b.Dot1Q_Word, "Type", "Q", P, 7);
	};
	// The argument is the position in the list, not the stored mode: stored 0 selects option 0,
	// stored 1 and 2 both select option 2 (Trunk), and stored 3 selects option 1 (Access).
	auto dot1q_options = [](int selected) {
		const char *texts[] = {"Default", "Access", "Trunk"};
		std::string options;
		for (int i = 0; i < 3; ++i)
			options += "<option value='" + std::to_string(i) + "'" + (i == selected ? Sel : "") + ">" +
				   texts[i] + "</option>";
		return Select_Cell("parameter_input_VLAN_Dot1Q_Mode", "Q", 7, options);
	};
	// The unselected E1 pair that opens each E0 list. An E0 mode adds just its own option after
	// them, selected, and not the other E0 modes.
	const std::string e1_options = "<option value='0'>E1 HDB</option><option value='1'>E1 AMI</option>";
	const std::string lb = "parameter_input_loopback";
	// Some rows pin how much of a value counts. Loopback 0x30 selects option 3, while 0x31 matches
	// no option and leaves the list empty. The flag word 0x100 is nonzero yet shows Disable, so a
	// plain test of the whole word against zero would fail that row.
	return {
		{"bit 16 set", [](Bound_t &b) { b.Word = 0x10001; }, bit(16),
		 "<td><input type='checkbox' class='parameter_input_bool_checked' id='T' name='T' value='1' checked='true'/></td>"},
		{"bit 1 clear", [](Bound_t &b) { b.Word = 0x10001; }, bit(1),
		 "<td><input type='checkbox' class='parameter_input_bool_checked' id='T' name='T' value='0'/></td>"},
		{"loopback 0x30", [](Bound_t &b) { b.Channel.Loopback = 0x30; }, loopback,
		 Select_Cell(lb, "L", 12, "<option value='0'>no</option><option value='1'>local</option>"
					  "<option value='2'>remote</option><option value='3'" + Sel + ">local,remote</option>")},
		{"loopback 0x31", [](Bound_t &b) { b.Channel.Loopback = 0x31; }, loopback, Select_Cell(lb, "L", 12, "")},
		{"E1 HDB", e1_mode(0, 0, 1), mode,
		 Select_Cell("parameter_input_e1_mode", "M", 15,
			     "<option value='0'" + Sel + ">E1 HDB</option><option value='1'>E1 AMI</option>")},
		{"E1 AMI", e1_mode(0, 1, 0), mode,
		 Select_Cell("parameter_input_e1_mode", "M", 15,
			     "<option value='0'>E1 HDB</option><option value='1'" + Sel + ">E1 AMI</option>")},
		{"E0 HDB", e1_mode(1, 0, 0), mode,
		 Select_Cell("parameter_input_e1_mode", "M", 15, e1_options + "<option value='2'" + Sel + ">E0 HDB</option>")},
		{"E0 AMI", e1_mode(1, 1, 0), mode,
		 Select_Cell("parameter_input_e1_mode", "M", 15, e1_options + "<option value='3'" + Sel + ">E0 AMI</option>")},
		{"E0 OMC", e1_mode(1, 0, 1), mode,
		 Select_Cell("parameter_input_e1_mode", "M", 15, e1_options + "<option value='4'" + Sel + ">E0 OMC</option>")},
		{"E0 AMI OMC", e1_mode(1, 1, 1), mode, Select_Cell("parameter_input_e1_mode", "M", 15, "")},
		{"state E0 AMI OMC", e1_mode(1, 1, 1),
		 [P](Bound_t &b) {
			 // The read-only field can name all three flags together, a combination for which the
			 // select has no option.
			 return std::make_unique<ZEM_Parameter_State_E1_Mode_t>(&b.Channel.Mode_E0, &b.Channel.Mode_AMI,
										&b.Channel.Mode_OMC, "Mode", "M", P, 15);
		 },
		 Value_Cell("M", 15, "E0 AMI OMC")},
		{"description escaped", [](Bound_t &b) { std::strcpy(b.Channel.Channel_Description, "a&<>'\"z"); },
		 [P](Bound_t &b) {
			 // The value stands between single quotes, so an unescaped apostrophe would end the
			 // attribute early.
			 return std::make_unique<ZEM_Parameter_STR_t>(b.Channel.Channel_Description, "Description", "D", P, 31);
		 },
		 "<td><input class='parameter_input' id='D' name='D' value='a&amp;&lt;&gt;&#39;&quot;z' maxlength='31'/></td>"},
		{"32-byte text without NUL", [](Bound_t &b) { std::memset(b.Channel.Channel_Description, 'x', 32); },
		 [P](Bound_t &b) {
			 // The cell shows all 32 characters although maxlength says 31; that attribute does
			 // not cut the text.
			 return std::make_unique<ZEM_Parameter_State_STR_t>(b.Channel.Channel_Description, "Description", "D", P, 31);
		 },
		 Value_Cell("D", 31, std::string(32, 'x'))},
		{"VID 4095 beside a neighbour", [](Bound_t &b) { b.Ports[0] = 4095; b.Ports[1] = 7; },
		 [P](Bound_t &b) { return std::make_unique<ZEM_Parameter_INT_t>(&b.Ports[0], "VID", "V", P, 4); },
		 "<td><input class='parameter_input_int' id='V' name='V' value='4095' maxlength='4'/></td>"},
		{"state ushort", [](Bound_t &b) { b.Ports[1] = 65535; },
		 [P](Bound_t &b) { return std::make_unique<ZEM_Parameter_State_USHORT_t>(&b.Ports[1], "VID", "V", P, 5); },
		 Value_Cell("V", 5, "65535")},
		{"BOOL on a 32-bit flag", [](Bound_t &b) { b.Flags = 0x100; },
		 [P](Bound_t &b) { return std::make_unique<ZEM_Parameter_BOOL_t>(&b.Flags, "SNMP", "S", P, "Enable", "Disable", 7); },
		 Select_Cell("parameter_input_bool", "S", 7,
			     "<option value='0'" + Sel + ">Disable</option><option value='1'>Enable</option>")},
		{"BOOL checked", [](Bound_t &b) { b.Channel.Enable = 1; },
		 [P](Bound_t &b) { return std::make_unique<ZEM_Parameter_BOOL_Checked_t>(&b.Channel.Enable, "En", "E", P); },
		 "<td><input type='checkbox' class='parameter_input_bool' id='E' name='E' checked='true'/></td>"},
		{"state bit word", [](Bound_t &b) { b.Word = 2; },
		 [P](Bound_t &b) { return std::make_unique<ZEM_Parameter_State_BOOL_BIT_Checked_t>(&b.Word, "B", "B", P, 1); },
		 "<td><input type='checkbox' class='parameter_value' id='B' name='B' checked='true' disabled='true'/></td>"},
		{"byte", [](Bound_t &b) { b.Channel.OMC_Code_IN = 200; },
		 [P](Bound_t &b) { return std::make_unique<ZEM_Parameter_BYTE_t>(&b.Channel.OMC_Code_IN, "IN", "I", P, 3); },
		 "<td><input class='parameter_input_byte' id='I' name='I' value='200' maxlength='3'/></td>"},
		{"Dot1Q 0", [](Bound_t &b) { b.Dot1Q = 0; }, dot1q, dot1q_options(0)},
		{"Dot1Q 1", [](Bound_t &b) { b.Dot1Q = 1; }, dot1q, dot1q_options(2)},
		{"Dot1Q 2", [](Bound_t &b) { b.Dot1Q = 2; }, dot1q, dot1q_options(2)},
		{"Dot1Q 3", [](Bound_t &b) { b.Dot1Q = 3; }, dot1q, dot1q_options(1)},
		{"Dot1Q 4", [](Bound_t &b) { b.Dot1Q = 4; }, dot1q, Select_Cell("parameter_input_VLAN_Dot1Q_Mode", "Q", 7, "")},
		{"state Dot1Q 1", [](Bound_t &b) { b.Dot1Q_Word = 1; }, dot1q_state, Value_Cell("Q", 7, "Trunk (Fallback)")},
		{"state Dot1Q 2", [](Bound_t &b) { b.Dot1Q_Word = 2; }, dot1q_state, Value_Cell("Q", 7, "Trunk")},
		{"state Dot1Q 3", [](Bound_t &b) { b.Dot1Q_Word = 3; }, dot1q_state, Value_Cell("Q", 7, "Access")},
		{"state Dot1Q 0x100", [](Bound_t &b) { b.Dot1Q_Word = 0x100; }, dot1q_state, Value_Cell("Q", 7, "Default")},
		{"submit", [](Bound_t &) {},
		 [P](Bound_t &) {
			 // The button needs no bound value: its title becomes the value attribute, and the
			 // extra attribute text is put unescaped at the end of the tag.
			 return std::make_unique<ZEM_Parameter_Button_Submit_t>(nullptr, "Clear", "C", P, "onclick='go()'", 5);
		 },
		 "<td><input class='parameter_submit' id='C' name='C' type='submit' value='Clear' maxlength='5' onclick='go()'/></td>"},
	};
}

TEST(Parameters, Editable_Cells)
{
	for (const Case_t &c : Cases()) {
		// Fresh storage for each row, so no value carries over from the one before.
		Bound_t bound;
		c.Set(bound);
		const auto field = c.Make(bound);
		// With both arguments 0 the bare cell comes back; Rows_And_Titles covers the title cell
		// and the row around it.
		EXPECT_EQ(field->HTML_Input_Get(0, 0), c.Cell) << c.What;
	}
}

// Covers the plain texts behind the cells, and fields bound to a null pointer, which read as zero
// instead of failing.
TEST(Parameters, Value_Texts)
{
	Bound_t b;
	// The text is still "local,remote" for 0x31, the value for which the select has no options.
	b.Channel.Loopback = 0x31;
	ZEM_Parameter_Loopback_t loopback(&b.Channel.Loopback, "Loopback", "L", 0, 12);
	EXPECT_EQ(loopback.Value_Str_Get(), "local,remote");
	ZEM_Parameter_Loopback_t none(nullptr, "Loopback", "L", 0, 12);
	EXPECT_EQ(none.Value_Str_Get(), "no");
	// One missing pointer of the three unbinds the others as well. The check on Value_E0 is what
	// proves it, since Mode_E0 is still 0 here and the text would be E1 HDB either way.
	ZEM_Parameter_E1_Mode_t unbound(&b.Channel.Mode_E0, nullptr, &b.Channel.Mode_OMC, "Mode", "M", 0, 15);
	EXPECT_EQ(unbound.Value_E0, nullptr);
	EXPECT_EQ(unbound.Value_Str_Get(), "E1 HDB");
	b.Channel.Mode_E0 = 1;
	b.Channel.Mode_OMC = 1;
	ZEM_Parameter_E1_Mode_t omc(&b.Channel.Mode_E0, &b.Channel.Mode_AMI, &b.Channel.Mode_OMC, "Mode", "M", 0, 15);
	EXPECT_EQ(omc.Value_Str_Get(), "E0 OMC");
	// HDB stays false although AMI is clear, because OMC is set.
	EXPECT_TRUE(omc.E0 && omc.OMC && !omc.HDB && !omc.E1);
	uint8_t dot1q = 1;
	ZEM_Parameter_VLAN_Dot1Q_Mode_t fallback(&dot1q, "Type", "Q", 0, 7);
	EXPECT_EQ(fallback.Value_Str_Get(), "Fallback");
	// The same field object is asked again after the variable changes, so the text must be read
	// through the pointer at each call and not kept from construction.
	dot1q = 3;
	EXPECT_EQ(fallback.Value_Str_Get(), "Secure");
	dot1q = 9;
	EXPECT_EQ(fallback.Value_Str_Get(), "");
	ZEM_Parameter_VLAN_Dot1Q_Mode_t no_mode(static_cast<uint8_t *>(nullptr), "Type", "Q", 0, 7);
	EXPECT_EQ(no_mode.Value_Str_Get(), "Disable");
	ZEM_Parameter_MAC_t mac(nullptr, "MAC", "X", 0, 17);
	EXPECT_EQ(mac.Value_Str_Get(), "00:00:00:00:00:00");
	int32_t ip = ZEM_IPv4_Make(192, 168, 1, 100);
	ZEM_Parameter_IP_t address(&ip, "IP", "A", 0, 15);
	EXPECT_EQ(address.Value_Str_Get(), "192.168.1.100");
	// This class is bound to a uint16_t elsewhere and to an int32_t here, so the cast says which
	// kind of null pointer is meant.
	ZEM_Parameter_INT_t none_int(static_cast<int32_t *>(nullptr), "N", "N", 0, 5);
	EXPECT_EQ(none_int.Value_Str_Get(), "0");
	ZEM_Parameter_BOOL_BIT_Checked_t bit(nullptr, 3, "B", "B", 0, "on", "off", 1);
	EXPECT_EQ(bit.Value_Str_Get(), "off");
	// The checkbox class can also be drawn as a select. The off text comes first with value 0,
	// although the constructor takes the on text first.
	EXPECT_EQ(bit.HTML_Select_Get(0, 0),
		  Select_Cell("parameter_input_bool_checked", "B", 1,
			      "<option value='0'" + Sel + ">off</option><option value='1'>on</option>"));
}

TEST(Parameters, Rows_And_Titles)
{
	char text[32] = "x";
	ZEM_Parameter_State_STR_t state(text, "Host <name>", "H", ZEM_Page_STATUS_COMMON, 31);
	// The first argument adds the table row and the second the title cell, where the title is
	// escaped and gets a colon.
	EXPECT_EQ(state.HTML_Input_Get(1, 1),
		  "<tr><td class='parameter_title'>Host &lt;name&gt;:</td>" + Value_Cell("H", 31, "x") + "</tr>");
	ZEM_Parameter_Button_Submit_t submit(nullptr, "Go", "G", 0, "", 2);
	// Searching backwards from position 0 can match only at the start, so this checks the opening
	// of the cell and leaves the rest open.
	EXPECT_EQ(submit.HTML_Input_Get(0, 1).rfind("<td class='parameter_submit'>Go:</td><td><input", 0), 0u);
	EXPECT_EQ(HTML_Escape("&<>'\"plain"), "&amp;&lt;&gt;&#39;&quot;plain");
}

} // namespace

/*
 * Turns values held elsewhere in memory into HTML table cells, either as form inputs or as
 * read-only text. A field stores a pointer to its value and reads it anew on each call, so a page
 * shows the value of that moment. Value_Str_Get makes the plain text; the HTML methods put that
 * text, or options built from the value, into a cell, and Cells_Wrap adds the title cell and the
 * row tags. A null pointer is allowed and gives a default such as 0, the false text or an empty
 * string.
 */
#include "web/parameters.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/fixed_text.h"
#include "common/text_checks.h"
#include "switch/switch_enums.h"
#include "web/html_escape.h"

namespace {

// The separate declaration carries the printf attribute, which lets the compiler check each call's
// arguments against its format.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char *format, ...)
{
	va_list args, copy;
	va_start(args, format);
	va_copy(copy, args);
	// The first pass only measures the length. It uses up the list it reads, so it works on the
	// copy and leaves args for the second pass.
	const int n = std::vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	std::string text(n > 0 ? n : 0, '\0');
	// The size passed is one more than the text because vsnprintf also writes a terminating zero,
	// which lands on the string's own terminator. A negative n, meaning a format error, leaves the
	// text empty.
	if (n > 0)
		std::vsnprintf(text.data(), text.size() + 1, format, args);
	va_end(args);
	return text;
}

std::string Option(int value, bool selected, const std::string &text)
{
	// Both formats take the same number and text in the same order, so one argument list serves
	// either.
	return Format(selected ? "<option value='%d' selected='' defaultselected='true'>%s</option>"
			       : "<option value='%d'>%s</option>",
		      value, text.c_str());
}

// The false text is option 0 and the true text option 1, and exactly one of them is selected.
std::string Two_Options(bool one, const std::string &text_false, const std::string &text_true)
{
	return Option(0, !one, text_false) + Option(1, one, text_true);
}

} // namespace

ZEM_Parameter_Abstract_t::ZEM_Parameter_Abstract_t(void *value, std::string title, std::string name,
						   int32_t page, int32_t max_length, std::string css_class)
	: Value(value), Title(std::move(title)), Name(std::move(name)), Page(page),
	  Max_Length(max_length), Class(std::move(css_class))
{
}

// With row set the cells make a complete table row. With row at 0 the caller supplies the row tags
// and can put several fields side by side.
std::string ZEM_Parameter_Abstract_t::Cells_Wrap(const std::string &cells, int row, int title) const
{
	std::string text;
	if (row)
		text += "<tr>";
	if (title)
		text += Format("<td class='%s'>%s:</td>", Title_Class(), HTML_Escape(Title).c_str());
	text += cells;
	if (row)
		text += "</tr>";
	return text;
}

std::string ZEM_Parameter_Abstract_t::Text_Input() const
{
	// The value sits inside a quoted attribute, so it is escaped to keep a quote in the text from
	// ending the attribute early. Name serves as both the id and the key under which the form
	// posts the value.
	return Format("<td><input class='%s' id='%s' name='%s' value='%s' maxlength='%d'/></td>",
		      Class.c_str(), Name.c_str(), Name.c_str(), HTML_Escape(Value_Str_Get()).c_str(),
		      Max_Length);
}

std::string ZEM_Parameter_Abstract_t::Select(const std::string &options) const
{
	return Format("<td><select class='%s' id='%s' name='%s' maxlength='%d'>", Class.c_str(),
		      Name.c_str(), Name.c_str(), Max_Length) +
	       options + "</select></td>";
}

std::string ZEM_Parameter_Abstract_t::HTML_Input_Get(int row, int title) const
{
	return Cells_Wrap(Text_Input(), row, title);
}

// This is the read-only form: the text is the cell's content, and maxlength is just an attribute
// that shortens nothing.
std::string ZEM_Parameter_Abstract_t::HTML_Value_Get(int row, int title) const
{
	return Cells_Wrap(Format("<td class='%s' id='%s' name='%s' maxlength='%d'>%s</td>", Class.c_str(),
				 Name.c_str(), Name.c_str(), Max_Length,
				 HTML_Escape(Value_Str_Get()).c_str()),
			  row, title);
}

ZEM_Parameter_STR_t::ZEM_Parameter_STR_t(char *value, std::size_t size, std::string title,
					 std::string name, int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input"),
	  Value_Size(value ? size : 0)
{
}

// Pointer and size change together, because Value_Str_Get uses the size as the extent of the
// buffer; a null pointer forces the size to 0.
void ZEM_Parameter_STR_t::Value_Set(char *value, std::size_t size)
{
	Value = value;
	Value_Size = value ? size : 0;
}

std::string ZEM_Parameter_STR_t::Value_Str_Get() const
{
	if (!Value)
		return {};
	return std::string(Fixed_Text_View(static_cast<const char *>(Value), Value_Size));
}

ZEM_Parameter_IP_t::ZEM_Parameter_IP_t(int32_t *value, std::string title, std::string name,
				       int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_ip")
{
}

std::string ZEM_Parameter_IP_t::Value_Str_Get() const
{
	int32_t address = 0;
	if (Value)
		std::memcpy(&address, Value, sizeof(address));
	return IP_Str_From_Value(address);
}

ZEM_Parameter_MAC_t::ZEM_Parameter_MAC_t(uint8_t *value, std::string title, std::string name,
					 int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_mac")
{
}

std::string ZEM_Parameter_MAC_t::Value_Str_Get() const
{
	static const uint8_t Zero[6] = {};
	// A missing address is shown as six zero bytes, since the formatter is handed a pointer in
	// either case.
	return MAC_Str_From_Bytes(Value ? static_cast<const uint8_t *>(Value) : Zero);
}

ZEM_Parameter_INT_t::ZEM_Parameter_INT_t(int32_t *value, std::string title, std::string name,
					 int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_int")
{
}

ZEM_Parameter_INT_t::ZEM_Parameter_INT_t(uint16_t *value, std::string title, std::string name,
					 int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_int"),
	  Value_Width(2)
{
}

std::string ZEM_Parameter_INT_t::Value_Str_Get() const
{
	if (!Value)
		return "0";
	if (Value_Width == 2) {
		uint16_t value;
		std::memcpy(&value, Value, sizeof(value));
		return Format("%d", value);
	}
	int32_t value;
	std::memcpy(&value, Value, sizeof(value));
	return Format("%d", value);
}

ZEM_Parameter_State_USHORT_t::ZEM_Parameter_State_USHORT_t(uint16_t *value, std::string title,
							   std::string name, int32_t page,
							   int32_t max_length)
	: ZEM_Parameter_State_Of_t<ZEM_Parameter_Abstract_t>(value, std::move(title), std::move(name),
							     page, max_length, "parameter_value")
{
}

std::string ZEM_Parameter_State_USHORT_t::Value_Str_Get() const
{
	uint16_t value = 0;
	if (Value)
		std::memcpy(&value, Value, sizeof(value));
	return Format("%d", value);
}

ZEM_Parameter_BYTE_t::ZEM_Parameter_BYTE_t(uint8_t *value, std::string title, std::string name,
					   int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_byte")
{
}

std::string ZEM_Parameter_BYTE_t::Value_Str_Get() const
{
	return Format("%d", Value ? *static_cast<const uint8_t *>(Value) : 0);
}

ZEM_Parameter_BOOL_t::ZEM_Parameter_BOOL_t(uint8_t *value, std::string title, std::string name,
					   int32_t page, std::string text_true, std::string text_false,
					   int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_bool"),
	  Text_True(std::move(text_true)), Text_False(std::move(text_false))
{
}

ZEM_Parameter_BOOL_t::ZEM_Parameter_BOOL_t(int32_t *value, std::string title, std::string name,
					   int32_t page, std::string text_true, std::string text_false,
					   int32_t max_length)
	: ZEM_Parameter_BOOL_t(reinterpret_cast<uint8_t *>(value), std::move(title), std::move(name),
			       page, std::move(text_true), std::move(text_false), max_length)
{
	// The delegated constructor stores only the address and treats it as a byte flag, so the width
	// is corrected here, after it has run.
	Value_Width = 4;
}

// For a four-byte flag only the low byte counts: 1 is true, but 256 (0x100) is false although the
// word is not zero.
bool ZEM_Parameter_BOOL_t::Flag() const
{
	if (!Value)
		return false;
	if (Value_Width == 4) {
		int32_t word;
		std::memcpy(&word, Value, sizeof(word));
		return (word & 0xFF) != 0; // the low byte, as a byte read of the flag sees it
	}
	return *static_cast<const uint8_t *>(Value) != 0;
}

std::string ZEM_Parameter_BOOL_t::Value_Str_Get() const
{
	return Flag() ? Text_True : Text_False;
}

std::string ZEM_Parameter_BOOL_t::HTML_Input_Get(int row, int title) const
{
	return Cells_Wrap(Select(Two_Options(Flag(), Text_False, Text_True)), row, title);
}

std::string ZEM_Parameter_BOOL_Checked_t::HTML_Input_Get(int row, int title) const
{
	// A browser posts nothing for an unticked box, so the code that reads the form has to take a
	// missing name as false.
	return Cells_Wrap(Format("<td><input type='checkbox' class='%s' id='%s' name='%s'%s/></td>",
				 Class.c_str(), Name.c_str(), Name.c_str(),
				 Flag() ? " checked='true'" : ""),
			  row, title);
}

ZEM_Parameter_BOOL_BIT_Checked_t::ZEM_Parameter_BOOL_BIT_Checked_t(uint32_t *value, int bit,
								   std::string title, std::string name,
								   int32_t page, std::string text_true,
								   std::string text_false,
								   int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_bool_checked"),
	  Bit(bit & 31), Text_True(std::move(text_true)), Text_False(std::move(text_false))
{
}

bool ZEM_Parameter_BOOL_BIT_Checked_t::Bit_Set() const
{
	// With the value 0x28 and bit 3, the shift gives 5, whose lowest bit is 1, so the bit counts
	// as set.
	return Value && ((*static_cast<const uint32_t *>(Value) >> Bit) & 1u);
}

std::string ZEM_Parameter_BOOL_BIT_Checked_t::Value_Str_Get() const
{
	return Bit_Set() ? Text_True : Text_False;
}

std::string ZEM_Parameter_BOOL_BIT_Checked_t::HTML_Input_Get(int row, int title) const
{
	const bool set = Bit_Set();
	return Cells_Wrap(Format("<td><input type='checkbox' class='%s' id='%s' name='%s' value='%s'%s/></td>",
				 Class.c_str(), Name.c_str(), Name.c_str(), set ? "1" : "0",
				 set ? " checked='true'" : ""),
			  row, title);
}

std::string ZEM_Parameter_BOOL_BIT_Checked_t::HTML_Select_Get(int row, int title) const
{
	return Cells_Wrap(Select(Two_Options(Bit_Set(), Text_False, Text_True)), row, title);
}

ZEM_Parameter_State_BOOL_BIT_Checked_t::ZEM_Parameter_State_BOOL_BIT_Checked_t(
	uint32_t *value, std::string title, std::string name, int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_value")
{
}

std::string ZEM_Parameter_State_BOOL_BIT_Checked_t::Value_Str_Get() const
{
	return Value && ((*static_cast<const uint32_t *>(Value) >> Bit) & 1u) ? Text_True : Text_False;
}

std::string ZEM_Parameter_State_BOOL_BIT_Checked_t::HTML_Input_Get(int row, int title) const
{
	const bool on = Value && *static_cast<const uint32_t *>(Value) != 0;
	return Cells_Wrap(Format("<td><input type='checkbox' class='%s' id='%s' name='%s'%s disabled='true'/></td>",
				 Class.c_str(), Name.c_str(), Name.c_str(), on ? " checked='true'" : ""),
			  row, title);
}

std::string ZEM_Parameter_State_BOOL_BIT_Checked_t::HTML_Select_Get(int row, int title) const
{
	// A status value offers nothing to choose, so the select form falls back to the read-only
	// cell.
	return HTML_Value_Get(row, title);
}

ZEM_Parameter_Loopback_t::ZEM_Parameter_Loopback_t(uint8_t *value, std::string title, std::string name,
						   int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_loopback")
{
}

// Only bits 0x10 (local) and 0x20 (remote) matter for the text, so 0x30 gives "local,remote" and
// other bits are ignored.
std::string ZEM_Parameter_Loopback_t::Value_Str_Get() const
{
	const uint8_t mode = Value ? *static_cast<const uint8_t *>(Value) : 0;
	const bool local = mode & 0x10, remote = mode & 0x20;
	if (local && remote)
		return "local,remote";
	if (local)
		return "local";
	return remote ? "remote" : "no";
}

std::string ZEM_Parameter_Loopback_t::HTML_Input_Get(int row, int title) const
{
	static const std::string Texts[] = {"no", "local", "remote", "local,remote"};
	const uint8_t mode = Value ? *static_cast<const uint8_t *>(Value) : 0;
	std::string options;
	// The option number is the mode shifted right by four: 0x20 gives 2, "remote". A mode with
	// bits outside 0x30, such as 0x21, gets a select without options, although its text would
	// still read "remote".
	if ((mode & ~0x30) == 0)
		for (int i = 0; i < 4; ++i)
			options += Option(i, i == mode >> 4, Texts[i]);
	return Cells_Wrap(Select(options), row, title);
}

// The mode is spread over three flags, so the base class gets a null Value and the three pointers
// are kept here instead.
ZEM_Parameter_E1_Mode_t::ZEM_Parameter_E1_Mode_t(uint8_t *mode_e0, uint8_t *mode_ami,
						 uint8_t *mode_omc, std::string title, std::string name,
						 int32_t page, int32_t max_length)
	: ZEM_Parameter_Abstract_t(nullptr, std::move(title), std::move(name), page, max_length,
				   "parameter_input_e1_mode"),
	  Value_E0(mode_e0), Value_AMI(mode_ami), Value_OMC(mode_omc)
{
	// The flags are usable only as a set; if one pointer is missing, all are dropped and the field
	// reads as E1 HDB.
	if (!Value_E0 || !Value_AMI || !Value_OMC)
		Value_E0 = Value_AMI = Value_OMC = nullptr;
	Flags_Evaluate();
}

void ZEM_Parameter_E1_Mode_t::Flags_Evaluate() const
{
	if (!Value_E0 || !Value_AMI || !Value_OMC) {
		E0 = AMI = OMC = false;
		E1 = HDB = true;
		return;
	}
	E0 = *Value_E0 != 0;
	E1 = !E0;
	AMI = *Value_AMI != 0;
	// OMC counts only together with E0. With E0 at 0 and the OMC flag at 1 the result is E1 HDB;
	// with E0 at 1 and AMI at 0 it is E0 OMC.
	OMC = E0 && *Value_OMC != 0;
	HDB = !AMI && !OMC;
}

std::string ZEM_Parameter_E1_Mode_t::Value_Str_Get() const
{
	// The flags are worked out again for each text, so a mode changed since construction is shown
	// correctly.
	Flags_Evaluate();
	std::string text = E0 ? "E0" : "E1";
	if (HDB)
		text += " HDB";
	if (AMI)
		text += " AMI";
	if (OMC)
		text += " OMC";
	return text;
}

std::string ZEM_Parameter_E1_Mode_t::HTML_Input_Get(int row, int title) const
{
	// The option numbers are those the form apply reads: 0 E1 HDB, 1 E1 AMI, 2 E0 HDB,
	// 3 E0 AMI, 4 E0 OMC. An E0 mode shows its own option selected, so that saving the page
	// keeps it instead of posting the first option.
	static const std::string Modes[] = {"E1 HDB", "E1 AMI", "E0 HDB", "E0 AMI", "E0 OMC"};
	// The selection is found by comparing texts, so the strings in Modes must match what
	// Value_Str_Get builds, letter for letter. E0 with both AMI and OMC gives "E0 AMI OMC", which
	// matches none of them and leaves the select empty.
	const std::string mode = Value_Str_Get();
	int selected = -1;
	for (int i = 0; i < 5; ++i)
		if (mode == Modes[i])
			selected = i;
	std::string options;
	if (selected >= 0) {
		options = Option(0, selected == 0, Modes[0]) + Option(1, selected == 1, Modes[1]);
		if (selected >= 2)
			options += Option(selected, true, Modes[selected]);
	}
	return Cells_Wrap(Select(options), row, title);
}

ZEM_Parameter_VLAN_Dot1Q_Mode_t::ZEM_Parameter_VLAN_Dot1Q_Mode_t(uint8_t *value, std::string title,
								 std::string name, int32_t page,
								 int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_input_VLAN_Dot1Q_Mode")
{
}

ZEM_Parameter_VLAN_Dot1Q_Mode_t::ZEM_Parameter_VLAN_Dot1Q_Mode_t(int32_t *value, std::string title,
								 std::string name, int32_t page,
								 int32_t max_length)
	: ZEM_Parameter_VLAN_Dot1Q_Mode_t(reinterpret_cast<uint8_t *>(value), std::move(title),
					  std::move(name), page, max_length)
{
	// As in the BOOL field, the delegated constructor stores just the address, and this width
	// makes Mode read the whole word and keep its low byte.
	Value_Width = 4;
}

uint8_t ZEM_Parameter_VLAN_Dot1Q_Mode_t::Mode() const
{
	if (!Value)
		return 0;
	if (Value_Width == 4) {
		int32_t word;
		std::memcpy(&word, Value, sizeof(word));
		return static_cast<uint8_t>(word & 0xFF);
	}
	return *static_cast<const uint8_t *>(Value);
}

std::string ZEM_Parameter_VLAN_Dot1Q_Mode_t::Value_Str_Get() const
{
	// The buffer starts as an empty string, so the result is still valid text if the helper writes
	// nothing.
	char text[16] = "";
	SW_Dot1Q_Mode_Text(Mode(), text, sizeof(text));
	return text;
}

std::string ZEM_Parameter_VLAN_Dot1Q_Mode_t::HTML_Input_Get(int row, int title) const
{
	// The select's own numbering: 0 Default (mode 0), 1 Access (mode 3), 2 Trunk (modes 1, 2).
	static const std::string Texts[] = {"Default", "Access", "Trunk"};
	// The table is indexed by mode and holds option numbers: mode 3 gives 1, Access, while modes 1
	// and 2 both give 2, Trunk. The check for a mode below 4 keeps the index inside the table;
	// higher modes get no options.
	static constexpr int Option_Of_Mode[] = {0, 2, 2, 1};
	const uint8_t mode = Mode();
	std::string options;
	if (mode < 4)
		for (int i = 0; i < 3; ++i)
			options += Option(i, i == Option_Of_Mode[mode], Texts[i]);
	return Cells_Wrap(Select(options), row, title);
}

// Modes 1 and 2 share one option in the form, but here mode 1 is told apart by adding the switch
// helper's own text in parentheses. An unknown mode gives an empty text.
std::string ZEM_Parameter_State_VLAN_Dot1Q_Mode_t::Value_Str_Get() const
{
	switch (Mode()) {
	case 0: return "Default";
	case 1: {
		char text[16] = "";
		SW_Dot1Q_Mode_Text(1, text, sizeof(text));
		return std::string("Trunk (") + text + ")";
	}
	case 2: return "Trunk";
	case 3: return "Access";
	default: return "";
	}
}

ZEM_Parameter_Button_Submit_t::ZEM_Parameter_Button_Submit_t(uint32_t *value, std::string title,
							     std::string name, int32_t page,
							     std::string attributes, int32_t max_length)
	: ZEM_Parameter_Abstract_t(value, std::move(title), std::move(name), page, max_length,
				   "parameter_submit"),
	  Attributes(std::move(attributes))
{
}

std::string ZEM_Parameter_Button_Submit_t::Value_Str_Get() const
{
	// A button shows its caption, so the text is the title and the value behind the pointer is not
	// read.
	return Title;
}

std::string ZEM_Parameter_Button_Submit_t::HTML_Input_Get(int row, int title) const
{
	// Attributes goes into the tag unescaped because it holds whole attributes, quotes included;
	// escaping it would break them. The title is plain text and is escaped.
	return Cells_Wrap(Format("<td><input class='%s' id='%s' name='%s' type='submit' value='%s' maxlength='%d' %s/></td>",
				 Class.c_str(), Name.c_str(), Name.c_str(), HTML_Escape(Title).c_str(),
				 Max_Length, Attributes.c_str()),
			  row, title);
}

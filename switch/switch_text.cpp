/*
 * Converts the switch configuration record to text of bracketed sections with "name = value"
 * items, and turns such text back into a record. Saving checks the record, writes it to memory and
 * only then replaces the file. Loading zeroes the record, cuts the text into items with a state
 * table, classifies each item's section, name and value as keywords, and stores the value at the
 * matching field. A completeness check shared by both directions then decides whether the result
 * is usable. The comparison functions at the end go through the same writer, so two records count
 * as equal when they would produce the same text.
 */
#include "switch/switch_text.h"

#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/fixed_text.h"
#include "switch/switch_apply.h"

namespace {

// ---- writer ----

const char *Keyword(SW_Config_Keyword k)
{
	return SW_Config_Keyword_Short_Name(k);
}

// Only 1 prints as YES; 0 and other values print as NO, so records that differ only there still
// give the same text.
const char *Flag(int32_t v)
{
	return v == 1 ? "YES" : "NO";
}

// A quote or a line end inside the list would end the quoted value early when the text is read
// back, so such a list is refused. The length bound is the same one Store_Port applies on reading.
bool List_Text_Writable(const char (&list)[SW_VLAN_LIST_SIZE])
{
	const std::string_view text = Fixed_Text_View(list);
	return text.size() < SW_VLAN_LIST_SIZE && text.find_first_of("\"\r\n") == std::string_view::npos;
}

// The range checks matter because these values select keywords in Write_Record. A port that was
// zeroed and then got no PORT_TYPE item fails the type test, which is how a truncated text is
// noticed.
bool Port_Writable(const SW_Config_Port_Struct_t &p)
{
	// The cast turns a negative value into a very large unsigned one, so a single comparison
	// rejects both ends: -1 becomes 4294967295, which is not below count.
	auto in = [](int32_t v, uint32_t count) { return static_cast<uint32_t>(v) < count; };
	return p.Port_Type >= SW_Port_Type_CPU && p.Port_Type <= SW_Port_Type_HWTX &&
	       in(p.Auto_Mode, SW_Auto_Mode_Table::Count) && in(p.Dot1Q_Mode, SW_Dot1Q_Mode_Table::Count) &&
	       in(p.Egress_Mode, SW_Egress_Mode_Table::Count) && in(p.Egress_Rate, SW_Rate_Table::Count) &&
	       in(p.Pri0Rate, SW_Rate_Table::Count);
}

// The section of the record that the writer would refuse (a text cut short leaves its ports
// without a type); empty when the record is writable.
std::string Record_Refused_Section(const SW_Config_Struct_t &r)
{
	if (r.Max_Frame_Size != SW_Max_Frame_Size_1522 && r.Max_Frame_Size != SW_Max_Frame_Size_1632)
		return Keyword(SW_Config_Keyword_SW_COMMON);
	// Ports are tested in index order and the first bad one is returned, for instance as SW_PORT
	// followed by 2 when ports 0 and 1 pass.
	for (int p = 0; p < SW_PORTS; p++) {
		if (!Port_Writable(r.Port[p]) || !List_Text_Writable(r.VLAN_Port_List[p]) ||
		    static_cast<uint32_t>(r.VLAN_Port_Type[p]) > SW_VLAN_Port_Type_CUSTOM)
			return Keyword(SW_Config_Keyword_SW_PORT) + std::to_string(p);
	}
	return {};
}

bool Record_Writable(const SW_Config_Struct_t &r)
{
	return Record_Refused_Section(r).empty();
}

// Three offsets apart in the keyword table: the port type's CPU is keyword 4.
const char *Port_Type_Keyword(int32_t type)
{
	return Keyword(static_cast<SW_Config_Keyword>(SW_Config_Keyword_CPU + type - SW_Port_Type_CPU));
}

// Expects a record that passed Record_Writable when the output is to be saved. The item names
// written here have to agree with the field tables and Classify_Name below, or the text cannot be
// read back. The ok flag is carried through every step, so output stops at the first failed write
// and the caller learns of it.
bool Write_Record(std::FILE *f, const SW_Config_Struct_t &r)
{
	bool ok = std::fprintf(f, "[%s]\n%s = %s\n", Keyword(SW_Config_Keyword_SW_COMMON),
			       Keyword(SW_Config_Keyword_MAX_FRAME_SIZE),
			       r.Max_Frame_Size == SW_Max_Frame_Size_1522 ? "1522" : "1632") > 0;
	for (int n = 0; n < SW_PORTS && ok; n++) {
		const SW_Config_Port_Struct_t &p = r.Port[n];
		// Several items share a line. The blank after each value is needed, because the tokenizer
		// ends an unquoted value at a blank or a line end and then expects the next name.
		ok = std::fprintf(
			     f,
			     "[%s%d]\n%s = %s %s = %s %s = %d %s = %s\n%s = %s %s = %s %s = %s %s = %s\n"
			     "%s = %s %s = %s %s = %s %s = %s\n%s = %s %s = %s %s = %s %s = %s %s = %s\n"
			     "%s = %s %s = %s %s = %s %s = %d\n",
			     Keyword(SW_Config_Keyword_SW_PORT), n, Keyword(SW_Config_Keyword_PORT_TYPE),
			     Port_Type_Keyword(p.Port_Type), Keyword(SW_Config_Keyword_AUTO_MODE),
			     SW_Auto_Mode_Short_Name(p.Auto_Mode), Keyword(SW_Config_Keyword_VID), p.VID,
			     Keyword(SW_Config_Keyword_VID_FORCE_DEFAULT), Flag(p.VID_Force_Default),
			     Keyword(SW_Config_Keyword_DOT1Q_MODE), SW_Dot1Q_Mode_Short_Name(p.Dot1Q_Mode),
			     Keyword(SW_Config_Keyword_DISCARD_TAGGED), Flag(p.Discard_Tagged),
			     Keyword(SW_Config_Keyword_DISCARD_UNTAGGED), Flag(p.Discard_Untagged),
			     Keyword(SW_Config_Keyword_EGRESS_MODE), SW_Egress_Mode_Short_Name(p.Egress_Mode),
			     Keyword(SW_Config_Keyword_USE_CORE_TAG), Flag(p.Use_Core_Tag),
			     Keyword(SW_Config_Keyword_EGRESS_RATE), SW_Rate_Short_Name(p.Egress_Rate),
			     Keyword(SW_Config_Keyword_LIMIT_MGMT), Flag(p.Limit_MGMT),
			     Keyword(SW_Config_Keyword_COUNT_IFG), Flag(p.Count_IFG),
			     Keyword(SW_Config_Keyword_COUNT_PRE), Flag(p.Count_Pre),
			     Keyword(SW_Config_Keyword_PRI0RATE), SW_Rate_Short_Name(p.Pri0Rate),
			     Keyword(SW_Config_Keyword_PRI1RATE), Flag(p.Pri1Rate),
			     Keyword(SW_Config_Keyword_PRI2RATE), Flag(p.Pri2Rate),
			     Keyword(SW_Config_Keyword_PRI3RATE), Flag(p.Pri3Rate),
			     Keyword(SW_Config_Keyword_PRIOMAPRULE), Flag(p.PrioMapRule),
			     Keyword(SW_Config_Keyword_IP_PRIO), Flag(p.IP_Prio),
			     Keyword(SW_Config_Keyword_USER_PRIO), Flag(p.User_Prio),
			     Keyword(SW_Config_Keyword_TRAFF_CLASS), p.Traff_Class) > 0;
		// The list may be empty, which gives a pair of quotes with nothing between them; the
		// reader accepts that as an empty text. The precision in the format limits the print to
		// the length of the view.
		const std::string_view list = Fixed_Text_View(r.VLAN_Port_List[n]);
		ok = ok &&
		     std::fprintf(f, "%s = \"%.*s\"\n", Keyword(SW_Config_Keyword_VLAN_PORT_LIST),
				  static_cast<int>(list.size()), list.data()) > 0 &&
		     std::fprintf(f, "%s = %s\n", Keyword(SW_Config_Keyword_VLAN_PORT_TYPE),
				  SW_VLAN_Port_Type_Short_Name(r.VLAN_Port_Type[n])) > 0;
	}
	// Unused entries are left out, and the reader marks an entry valid only when it stores an item
	// for it. Absence from the text is therefore what carries "not valid" across a save and a
	// load.
	for (int i = 0; i < SW_VTU_SIZE && ok; i++) {
		const SW_VTU_Entry_t &e = r.VTU[i];
		if (!e.Valid)
			continue;
		ok = std::fprintf(f, "[%s%d]\n%s = %d %s = %d %s = %s %s = %d %s = %d %s = %s\n",
				  Keyword(SW_Config_Keyword_SW_VLAN), i, Keyword(SW_Config_Keyword_DBNUM),
				  e.DBNum, Keyword(SW_Config_Keyword_VLAN_VID), e.VID,
				  Keyword(SW_Config_Keyword_VID_PRI_OVERRIDE), Flag(e.VID_Pri_Override),
				  Keyword(SW_Config_Keyword_VID_PRIORITY), e.VID_Priority,
				  Keyword(SW_Config_Keyword_SID), e.SID, Keyword(SW_Config_Keyword_VID_POLICY),
				  Flag(e.VID_Policy)) > 0;
		for (int k = 0; k < SW_SWITCH_PORTS && ok; k++)
			ok = std::fprintf(f, " %s%d = %d", Keyword(SW_Config_Keyword_MEMBER_TAG_P), k,
					  e.Member_Tag[k]) > 0;
		ok = ok && std::fputc('\n', f) != EOF;
		for (int k = 0; k < SW_SWITCH_PORTS && ok; k++)
			ok = std::fprintf(f, " %s%d = %d", Keyword(SW_Config_Keyword_PORT_STATE_P), k,
					  e.Port_State[k]) > 0;
		ok = ok && std::fputc('\n', f) != EOF;
	}
	ok = ok && std::fprintf(f, "[%s]\n", Keyword(SW_Config_Keyword_SW_COS_USER_PRIO)) > 0;
	for (int k = 0; k < 8 && ok; k++)
		ok = std::fprintf(f, " %s%d = %d", Keyword(SW_Config_Keyword_V), k, r.COS_User_Prio[k]) > 0;
	ok = ok && std::fputc('\n', f) != EOF;
	ok = ok && std::fprintf(f, "[%s]\n", Keyword(SW_Config_Keyword_SW_COS_DSCP)) > 0;
	for (int k = 0; k < 64 && ok; k++) {
		// Breaks the 64 values into rows of eight. The newline comes before entries 8, 16 and so
		// on up to 56, and the test for k > 0 avoids an empty row after the section header.
		if (k % 8 == 0 && k > 0)
			ok = std::fputc('\n', f) != EOF;
		ok = ok && std::fprintf(f, " %s%d = %d", Keyword(SW_Config_Keyword_V), k, r.COS_DSCP[k]) > 0;
	}
	return ok && std::fputc('\n', f) != EOF;
}

// ---- tokenizer ----

enum Char_Class { C_Blank, C_Line_End, C_Open, C_Close, C_Equals, C_Quote, C_Letter, C_Digit, C_Other, C_Count };

// The order of these values is the row order of Table, as the order of Char_Class is its column
// order. A new state needs a new row at the same position.
enum State {
	S_Start,
	S_Open,
	S_Section,
	S_Line,
	S_Name,
	S_After_Name,
	S_Equals,
	S_After_Equals,
	S_Value,
	S_Quoted,
	S_Count
};

// What the tokenizer does with the current character before it moves to the cell's next state. The
// Begin actions start a text afresh with that character and note its position; the Append actions
// extend it.
enum Action {
	A_Error,
	A_Stay,
	A_Go,                // change state only
	A_Open_Section,
	A_Begin_Section,
	A_Append_Section,
	A_Begin_Name,
	A_Append_Name,
	A_Begin_Value,
	A_Append_Value,
	A_Emit,
	// The closing quote is kept in the value, unlike the blank or line end that triggers A_Emit.
	// Classify_Value needs both quotes to tell a complete quoted value from one that was cut off.
	A_Close_Quote_Emit,
};

// One table entry: the action for a state and character class, and the state that follows it.
struct Cell_t {
	Action Do;
	State Next;
};

constexpr Cell_t E{A_Error, S_Start};
// The tokenizer skips the state change for A_Stay, so this one cell serves in different rows. If
// Next were applied, a blank in the Line state would lead back to Start, where a letter is an
// error.
constexpr Cell_t St{A_Stay, S_Start}; // Next unused

// Rows: states; columns: blank, line end, "[", "]", "=", quote, letter/_, digit, other.
constexpr Cell_t Table[S_Count][C_Count] = {
	/* Start */ {St, St, {A_Open_Section, S_Open}, E, E, E, E, E, E},
	/* Open */ {E, E, E, E, E, E, {A_Begin_Section, S_Section}, E, E},
	/* Section */
	{E, E, E, {A_Go, S_Line}, E, E, {A_Append_Section, S_Section}, {A_Append_Section, S_Section}, E},
	/* Line */ {St, St, {A_Open_Section, S_Open}, E, E, E, {A_Begin_Name, S_Name}, E, E},
	/* Name */
	{{A_Go, S_After_Name}, E, E, E, {A_Go, S_Equals}, E, {A_Append_Name, S_Name}, {A_Append_Name, S_Name}, E},
	/* After-name */ {St, E, E, E, {A_Go, S_Equals}, E, E, E, E},
	/* Equals */
	{{A_Go, S_After_Equals}, E, E, E, E, {A_Begin_Value, S_Quoted}, {A_Begin_Value, S_Value},
	 {A_Begin_Value, S_Value}, E},
	/* After-equals */
	{St, E, E, E, E, {A_Begin_Value, S_Quoted}, {A_Begin_Value, S_Value}, {A_Begin_Value, S_Value}, E},
	/* Value */
	{{A_Emit, S_Line}, {A_Emit, S_Line}, E, E, E, E, {A_Append_Value, S_Value}, {A_Append_Value, S_Value}, E},
	/* Quoted */
	{{A_Append_Value, S_Quoted}, {A_Emit, S_Line}, {A_Append_Value, S_Quoted}, {A_Append_Value, S_Quoted},
	 {A_Append_Value, S_Quoted}, {A_Close_Quote_Emit, S_Line}, {A_Append_Value, S_Quoted},
	 {A_Append_Value, S_Quoted}, {A_Append_Value, S_Quoted}},
};

// Bytes outside the listed sets, such as '-', '#' or non-ASCII ones, become C_Other, which Table
// accepts only between quotes. Both carriage return and newline count as line ends.
Char_Class Class_Of(unsigned char c)
{
	if (c == ' ' || c == '\t')
		return C_Blank;
	if (c == '\n' || c == '\r')
		return C_Line_End;
	if (c == '[')
		return C_Open;
	if (c == ']')
		return C_Close;
	if (c == '=')
		return C_Equals;
	if (c == '"')
		return C_Quote;
	if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
		return C_Letter;
	if (c >= '0' && c <= '9')
		return C_Digit;
	return C_Other;
}

// ---- checker ----

constexpr uint32_t Value_Cap = 0xFFFFFFFFu;

// The decimal value of an all-digit text; false for an empty text or one beyond 32 bits.
bool Digits_Value(std::string_view text, uint32_t &value)
{
	if (text.empty())
		return false;
	// The 64-bit accumulator cannot overflow: v is at most 4294967295 before each step, and ten
	// times that plus 9 still fits. "4294967296" is refused at its last digit.
	uint64_t v = 0;
	for (char c : text) {
		if (c < '0' || c > '9')
			return false;
		v = v * 10 + static_cast<uint64_t>(c - '0');
		if (v > Value_Cap)
			return false;
	}
	value = static_cast<uint32_t>(v);
	return true;
}

// prefix followed by digits only, whose value lies in [low, high).
bool Indexed(std::string_view text, std::string_view prefix, uint32_t low, uint32_t high, int32_t &index)
{
	// At least one character has to follow the prefix, so "SW_PORT" alone fails here. "SW_PORT3"
	// leaves "3" and gives index 3. On failure index keeps its value, which lets the classifiers
	// try several prefixes in turn.
	if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix)
		return false;
	uint32_t v = 0;
	if (!Digits_Value(text.substr(prefix.size()), v) || v < low || v >= high)
		return false;
	index = static_cast<int32_t>(v);
	return true;
}

// Selects both how Store_Field reads a value and how many bytes it writes. A kind that does not
// match the field's real width would damage its neighbours in the record.
enum Field_Kind {
	K_Flag,        // i32, NO or YES
	K_Number16,    // u16
	K_Number8,     // u8
	K_Auto_Mode,   // i32 keyword range
	K_Dot1Q_Mode,
	K_Egress_Mode,
	K_Rate,
	K_Port_Type,
	K_Frame_Size,
};

// Ties an item name to a place in a structure, so storing needs no code per field. Offset counts
// bytes from the start of the port or VTU entry.
struct Field_t {
	SW_Config_Keyword Name;
	Field_Kind Kind;
	std::size_t Offset;
};

// Builds one row from the keyword suffix and the member name, with the offset taken from the
// structure itself so that it follows changes in layout.
#define PORT_FIELD(kw, kind, field) {SW_Config_Keyword_##kw, kind, offsetof(SW_Config_Port_Struct_t, field)}
// The names Store_Port accepts besides the VLAN list and type, which live outside the port
// structure. PRI0RATE takes a rate keyword while PRI1RATE to PRI3RATE are YES or NO flags,
// matching how Write_Record prints them. A field added here needs a counterpart there.
constexpr Field_t Port_Fields[] = {
	PORT_FIELD(PORT_TYPE, K_Port_Type, Port_Type),
	PORT_FIELD(AUTO_MODE, K_Auto_Mode, Auto_Mode),
	PORT_FIELD(VID, K_Number16, VID),
	PORT_FIELD(VID_FORCE_DEFAULT, K_Flag, VID_Force_Default),
	PORT_FIELD(DOT1Q_MODE, K_Dot1Q_Mode, Dot1Q_Mode),
	PORT_FIELD(DISCARD_TAGGED, K_Flag, Discard_Tagged),
	PORT_FIELD(DISCARD_UNTAGGED, K_Flag, Discard_Untagged),
	PORT_FIELD(EGRESS_MODE, K_Egress_Mode, Egress_Mode),
	PORT_FIELD(USE_CORE_TAG, K_Flag, Use_Core_Tag),
	PORT_FIELD(EGRESS_RATE, K_Rate, Egress_Rate),
	PORT_FIELD(LIMIT_MGMT, K_Flag, Limit_MGMT),
	PORT_FIELD(COUNT_IFG, K_Flag, Count_IFG),
	PORT_FIELD(COUNT_PRE, K_Flag, Count_Pre),
	PORT_FIELD(PRI0RATE, K_Rate, Pri0Rate),
	PORT_FIELD(PRI1RATE, K_Flag, Pri1Rate),
	PORT_FIELD(PRI2RATE, K_Flag, Pri2Rate),
	PORT_FIELD(PRI3RATE, K_Flag, Pri3Rate),
	PORT_FIELD(PRIOMAPRULE, K_Flag, PrioMapRule),
	PORT_FIELD(IP_PRIO, K_Flag, IP_Prio),
	PORT_FIELD(USER_PRIO, K_Flag, User_Prio),
	PORT_FIELD(TRAFF_CLASS, K_Number8, Traff_Class),
};
#undef PORT_FIELD

#define VLAN_FIELD(kw, kind, field) {SW_Config_Keyword_##kw, kind, offsetof(SW_VTU_Entry_t, field)}
// Plain fields of a VTU entry. The per-port member tags and port states are arrays, so Store_VLAN
// handles them by index instead.
constexpr Field_t VLAN_Fields[] = {
	VLAN_FIELD(DBNUM, K_Number16, DBNum),
	VLAN_FIELD(VLAN_VID, K_Number16, VID),
	VLAN_FIELD(VID_PRI_OVERRIDE, K_Flag, VID_Pri_Override),
	VLAN_FIELD(VID_PRIORITY, K_Number8, VID_Priority),
	VLAN_FIELD(SID, K_Number8, SID),
	VLAN_FIELD(VID_POLICY, K_Flag, VID_Policy),
};
#undef VLAN_FIELD

// A keyword value in [first, first + count): its position.
bool Keyword_In(int32_t kw, SW_Config_Keyword first, int32_t count, int32_t &value)
{
	// The result is a distance within the keyword table, so each group must stay contiguous and in
	// the order of the stored values. With first at 4 and count 4, keyword 6 gives 2, and keyword
	// 8 is refused.
	if (kw < first || kw >= first + count)
		return false;
	value = kw - first;
	return true;
}

// Converts the item's value for a field kind and stores it at base + offset.
bool Store_Field(const Config_Text_Line_t &item, Field_Kind kind, uint8_t *at)
{
	int32_t v32 = 0;
	uint32_t number = 0;
	const int32_t kw = item.Value_Keyword;
	bool ok = false;
	// Each keyword group is given by its first keyword and its size. Adding a choice to a group
	// means changing the count here, otherwise the new keyword is refused as a bad value.
	switch (kind) {
	case K_Flag:
		ok = Keyword_In(kw, SW_Config_Keyword_NO, 2, v32);
		break;
	case K_Auto_Mode:
		ok = Keyword_In(kw, SW_Config_Keyword_SPEED_AUTO_DUPLEX_AUTO, 12, v32);
		break;
	case K_Dot1Q_Mode:
		ok = Keyword_In(kw, SW_Config_Keyword_DISABLE, 4, v32);
		break;
	case K_Egress_Mode:
		ok = Keyword_In(kw, SW_Config_Keyword_UNMODIFY_EGRESS, 4, v32);
		break;
	case K_Rate:
		ok = Keyword_In(kw, SW_Config_Keyword_NO_LIMIT, 13, v32);
		break;
	case K_Port_Type:
		ok = Keyword_In(kw, SW_Config_Keyword_CPU, 4, v32);
		// Port types do not start at the position Keyword_In returns, so the base is added;
		// Port_Type_Keyword subtracts it again when writing. On a failed match the sum is
		// discarded by the check after the switch.
		v32 += SW_Port_Type_CPU;
		break;
	case K_Frame_Size:
		ok = Keyword_In(kw, SW_Config_Keyword_1522, 2, v32);
		break;
	case K_Number16:
	case K_Number8:
		ok = !item.Value_Is_Quoted && Digits_Value(item.Value, number);
		break;
	}
	if (!ok)
		return false;
	// The target is a raw byte address, so the wider values are copied with memcpy at exactly the
	// width of the field. Nothing is written to the record unless the conversion succeeded.
	if (kind == K_Number16) {
		const uint16_t v = static_cast<uint16_t>(number);
		std::memcpy(at, &v, sizeof(v));
	} else if (kind == K_Number8) {
		*at = static_cast<uint8_t>(number);
	} else {
		std::memcpy(at, &v32, sizeof(v32));
	}
	return true;
}

const Field_t *Find_Field(const Field_t *begin, const Field_t *end, int32_t name)
{
	for (const Field_t *f = begin; f != end; f++)
		if (f->Name == name)
			return f;
	return nullptr;
}

// Tells Switch_Config_Text_Check which part of the item to blame in its message.
enum Store_Result { Stored, Bad_Section, Bad_Name, Bad_Value };

// Requires a section index that Store_Item has found non-negative; the upper bound comes from
// Classify_Section. The VLAN type and list are handled first because they sit in arrays of their
// own beside Port.
Store_Result Store_Port(SW_Config_Struct_t &r, const Config_Text_Line_t &item)
{
	const int n = item.Section_Index;
	if (item.Name_Keyword == SW_Config_Keyword_VLAN_PORT_TYPE) {
		// NO is the same keyword the flags use and lies apart from the other types, so it is
		// matched by itself. The four remaining types run on from DEFAULT.
		int32_t type = 0;
		if (item.Value_Keyword == SW_Config_Keyword_NO)
			type = SW_VLAN_Port_Type_NO;
		else if (Keyword_In(item.Value_Keyword, SW_Config_Keyword_DEFAULT, 4, type))
			type += SW_VLAN_Port_Type_DEFAULT;
		else
			return Bad_Value;
		r.VLAN_Port_Type[n] = type;
		return Stored;
	}
	if (item.Name_Keyword == SW_Config_Keyword_VLAN_PORT_LIST) {
		// A text of SW_VLAN_LIST_SIZE characters or more is refused rather than shortened, leaving
		// room for a terminator. Unquoted lists are bad values even when they hold just digits.
		if (!item.Value_Is_Quoted || item.Value_Text.size() >= SW_VLAN_LIST_SIZE)
			return Bad_Value;
		Fixed_Text_Set(r.VLAN_Port_List[n], item.Value_Text);
		return Stored;
	}
	const Field_t *f = Find_Field(std::begin(Port_Fields), std::end(Port_Fields), item.Name_Keyword);
	if (!f)
		return Bad_Name;
	return Store_Field(item, f->Kind, reinterpret_cast<uint8_t *>(&r.Port[n]) + f->Offset) ? Stored
												: Bad_Value;
}

Store_Result Store_VLAN(SW_Config_Struct_t &r, const Config_Text_Line_t &item)
{
	SW_VTU_Entry_t &e = r.VTU[item.Section_Index];
	const int32_t name = item.Name_Keyword;
	bool ok;
	if (name == SW_Config_Keyword_MEMBER_TAG_P || name == SW_Config_Keyword_PORT_STATE_P) {
		// A negative index means the name carried no usable port number. It has to be caught
		// before it is added to the array base below.
		if (item.Name_Index < 0)
			return Bad_Name;
		uint8_t *base = name == SW_Config_Keyword_MEMBER_TAG_P ? e.Member_Tag : e.Port_State;
		ok = Store_Field(item, K_Number8, base + item.Name_Index);
	} else {
		const Field_t *f = Find_Field(std::begin(VLAN_Fields), std::end(VLAN_Fields), name);
		if (!f)
			return Bad_Name;
		ok = Store_Field(item, f->Kind, reinterpret_cast<uint8_t *>(&e) + f->Offset);
	}
	if (!ok)
		return Bad_Value;
	// Storing one good item is enough to make the entry valid. A section header with nothing under
	// it produces no item, and so leaves the entry unused.
	e.Valid = 1;
	return Stored;
}

// Routes a classified item to its part of the record. The index checks here are the last ones
// before indices are used to address arrays.
Store_Result Store_Item(SW_Config_Struct_t &r, const Config_Text_Line_t &item)
{
	switch (item.Section_Keyword) {
	case SW_Config_Keyword_SW_COMMON:
		if (item.Name_Keyword != SW_Config_Keyword_MAX_FRAME_SIZE)
			return Bad_Name;
		return Store_Field(item, K_Frame_Size, reinterpret_cast<uint8_t *>(&r.Max_Frame_Size)) ? Stored
												      : Bad_Value;
	case SW_Config_Keyword_SW_PORT:
		return item.Section_Index < 0 ? Bad_Section : Store_Port(r, item);
	case SW_Config_Keyword_SW_VLAN:
		return item.Section_Index < 0 ? Bad_Section : Store_VLAN(r, item);
	case SW_Config_Keyword_SW_COS_USER_PRIO:
	case SW_Config_Keyword_SW_COS_DSCP:
		// The index needs no upper check here because Classify_Name already limited it to 8 or 64
		// according to the section.
		if (item.Name_Keyword != SW_Config_Keyword_V || item.Name_Index < 0)
			return Bad_Name;
		return Store_Field(item, K_Number8,
				   (item.Section_Keyword == SW_Config_Keyword_SW_COS_DSCP ? r.COS_DSCP
											  : r.COS_User_Prio) +
					   item.Name_Index)
			       ? Stored
			       : Bad_Value;
	default:
		return Bad_Section;
	}
}

void Classify_Section(Config_Text_Line_t &item)
{
	// Names that are keywords as they stand are settled first; the numbered ones are tried only
	// when that lookup fails. Ports count from 0, VLAN entries from 1 up to SW_VTU_SIZE - 1.
	item.Section_Keyword = SW_Config_Keyword_From_Name(std::string_view(item.Section));
	if (item.Section_Keyword != SW_Config_Keyword_UNDEFINED)
		return;
	if (Indexed(item.Section, "SW_PORT", 0, SW_PORTS, item.Section_Index))
		item.Section_Keyword = SW_Config_Keyword_SW_PORT;
	else if (Indexed(item.Section, "SW_VLAN", 1, SW_VTU_SIZE, item.Section_Index))
		item.Section_Keyword = SW_Config_Keyword_SW_VLAN;
}

// Has to run after Classify_Section, because the range for V depends on the section: V63 is
// accepted under the DSCP section, while V8 is already too high under the user priority section.
void Classify_Name(Config_Text_Line_t &item)
{
	item.Name_Keyword = SW_Config_Keyword_From_Name(std::string_view(item.Name));
	if (item.Name_Keyword != SW_Config_Keyword_UNDEFINED)
		return;
	if (Indexed(item.Name, "MEMBER_TAG_P", 0, SW_SWITCH_PORTS, item.Name_Index))
		item.Name_Keyword = SW_Config_Keyword_MEMBER_TAG_P;
	else if (Indexed(item.Name, "PORT_STATE_P", 0, SW_SWITCH_PORTS, item.Name_Index))
		item.Name_Keyword = SW_Config_Keyword_PORT_STATE_P;
	else if (item.Section_Keyword == SW_Config_Keyword_SW_COS_USER_PRIO &&
		 Indexed(item.Name, "V", 0, 8, item.Name_Index))
		item.Name_Keyword = SW_Config_Keyword_V;
	else if (item.Section_Keyword == SW_Config_Keyword_SW_COS_DSCP &&
		 Indexed(item.Name, "V", 0, 64, item.Name_Index))
		item.Name_Keyword = SW_Config_Keyword_V;
}

// The three views of a value are independent: 1522 can be a keyword and a number at once. Which
// one counts is decided by the field kind in Store_Field.
void Classify_Value(Config_Text_Line_t &item)
{
	item.Value_Keyword = SW_Config_Keyword_From_Name(std::string_view(item.Value));
	item.Value_Is_Number = item.Value.find_first_not_of("0123456789") == std::string::npos;
	const std::string &v = item.Value;
	// The length test keeps a lone quote from serving as both its own start and end. A value cut
	// off by a line end, such as "1,2 without the second quote, is therefore not treated as
	// quoted.
	item.Value_Is_Quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
	item.Value_Text = item.Value_Is_Quoted ? v.substr(1, v.size() - 2) : std::string();
}

// Only a regular file is read (a directory or a FIFO is a bad file, never a wait or an
// exception); links are followed as the writer follows them.
bool Read_File(const char *path, std::string &text)
{
	std::FILE *in = File_Open_Regular_Stream(path);
	if (!in)
		return false;
	char buffer[4096];
	std::size_t n;
	while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0)
		text.append(buffer, n);
	// The read loop ends the same way at the end of the file and on an error, so the stream is
	// asked which it was, before it is closed. An empty text also counts as a failure.
	const bool ok = !std::ferror(in);
	std::fclose(in);
	// The text ends at its first NUL, as a C string does.
	text.resize(std::strlen(text.c_str()));
	return ok && !text.empty();
}

} // namespace

// Returns 1 on success and 0 on failure. An unwritable record is refused before the file system is
// touched, so the existing file stays as it was.
int Switch_Config_Text_Save(const SW_Config_Struct_t &record, const char *path)
{
	if (!path || !Record_Writable(record))
		return 0;
	// The new text replaces the file the path names (through a link, the link's target);
	// whatever is not a plain file is never replaced.
	std::filesystem::path target = path;
	struct stat st {};
	// lstat looks at the link itself, where stat would follow it. The link is resolved so that the
	// replacement hits its target and the link survives. canonical needs an existing target, so a
	// dangling link ends the save with 0.
	if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
		std::error_code ec;
		target = std::filesystem::canonical(target, ec);
		if (ec)
			return 0;
	}
	// When stat fails because nothing exists at that path yet, the save goes on and creates the
	// file.
	if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
		return 0;
	char *text = nullptr;
	std::size_t size = 0;
	// The whole text is built in memory first, so a failure while writing it cannot leave a
	// half-written configuration on disk.
	std::FILE *f = ::open_memstream(&text, &size);
	if (!f)
		return 0;
	bool ok = Write_Record(f, record);
	// Closing comes first in the expression so that it happens even after a failed write. It also
	// matters for the result: text and size are only settled once the stream is flushed or closed.
	ok = std::fclose(f) == 0 && ok;
	ok = ok && File_Replace(target.string(), std::string_view(text, size));
	// The buffer of a memory stream belongs to the caller, so it is released here on success and
	// on failure alike.
	std::free(text);
	return ok ? 1 : 0;
}

// Appends one item per value and returns false at the first character the table forbids. Items
// found before that point stay in the vector, so a caller must not use them after a failure.
bool Config_Text_Tokenize(const char *text, std::vector<Config_Text_Line_t> &items)
{
	if (!text)
		return false;
	// One working item is carried through the scan and copied out at each value. Names that follow
	// in the same section thus inherit its section text and position without repeating the header.
	Config_Text_Line_t item;
	State state = S_Start;
	int32_t line = 1;
	int32_t column = 1;
	for (const char *p = text; *p; p++) {
		const unsigned char c = static_cast<unsigned char>(*p);
		const Char_Class cls = Class_Of(c);
		const Cell_t cell = Table[state][cls];
		switch (cell.Do) {
		case A_Error:
			return false;
		case A_Stay:
		case A_Go:
			break;
		case A_Open_Section:
			// A new header discards everything of the previous section, including its last name
			// and value.
			item = Config_Text_Line_t();
			break;
		case A_Begin_Section:
			item.Section.assign(1, static_cast<char>(c));
			item.Section_Line = line;
			item.Section_Column = column;
			break;
		case A_Append_Section:
			item.Section.push_back(static_cast<char>(c));
			break;
		case A_Begin_Name:
			item.Name.assign(1, static_cast<char>(c));
			item.Name_Line = line;
			item.Name_Column = column;
			// Only the value is cleared for a new name; the section fields stay, since they still
			// apply.
			item.Value.clear();
			item.Value_Line = item.Value_Column = -1;
			break;
		case A_Append_Name:
			item.Name.push_back(static_cast<char>(c));
			break;
		case A_Begin_Value:
			item.Value.assign(1, static_cast<char>(c));
			item.Value_Line = line;
			item.Value_Column = column;
			break;
		case A_Append_Value:
			item.Value.push_back(static_cast<char>(c));
			break;
		case A_Close_Quote_Emit:
			item.Value.push_back(static_cast<char>(c));
			items.push_back(item);
			break;
		case A_Emit:
			items.push_back(item);
			break;
		}
		if (cell.Do != A_Stay)
			state = cell.Next;
		if (cls == C_Line_End) {
			line++;
			column = 1;
		} else {
			column++;
		}
	}
	// A value on a last line without its line end counts as ended there.
	if (state == S_Value || state == S_Quoted)
		items.push_back(item);
	return true;
}

// Classifies and stores the items in text order, so a repeated name ends with its last good value.
// Errors do not stop the loop: each is printed and the result turns false, which lets one run
// report them together. Fields without an item keep what the caller put in the record, so
// Text_Parse zeroes it beforehand.
bool Switch_Config_Text_Check(SW_Config_Struct_t &record, std::vector<Config_Text_Line_t> &items)
{
	bool result = true;
	for (Config_Text_Line_t &item : items) {
		Classify_Section(item);
		const bool section_known = item.Section_Keyword >= SW_Config_Keyword_SW_COMMON &&
					   item.Section_Keyword <= SW_Config_Keyword_SW_COS_DSCP;
		if (!section_known) {
			std::printf("ERROR: [%d][%d]: Section \"%s\" - \"%s\"\n", item.Section_Line,
				    item.Section_Column, item.Section.c_str(),
				    SW_Config_Keyword_Short_Name(item.Section_Keyword));
			result = false;
		}
		Classify_Name(item);
		if (item.Name_Keyword < SW_Config_Keyword_MAX_FRAME_SIZE ||
		    item.Name_Keyword > SW_Config_Keyword_VLAN_PORT_LIST) {
			std::printf("ERROR: [%d][%d][\"%s\"]: Name \"%s\" - \"%s\"\n", item.Name_Line,
				    item.Name_Column, item.Section.c_str(), item.Name.c_str(),
				    SW_Config_Keyword_Short_Name(item.Name_Keyword));
			result = false;
		}
		Classify_Value(item);
		// A first, coarse test that the value is some known keyword, a number or a quoted text.
		// Whether it suits the particular name is found out by Store_Item, so YES passes here for
		// a VID but is refused there.
		if (item.Value_Keyword > SW_Config_Keyword_CUSTOM && !item.Value_Is_Number &&
		    !item.Value_Is_Quoted) {
			std::printf("ERROR: [%d][%d][\"%s\"][\"%s\"]: Value \"%s\" - \"%s\"\n", item.Value_Line,
				    item.Value_Column, item.Section.c_str(), item.Name.c_str(),
				    item.Value.c_str(), SW_Config_Keyword_Short_Name(item.Value_Keyword));
			result = false;
		}
		// Runs even if a test above has failed, so one bad item can produce two messages.
		switch (Store_Item(record, item)) {
		case Stored:
			break;
		case Bad_Section:
			std::printf("[%d:%d][%s] - bad section name\n", item.Section_Line, item.Section_Column,
				    item.Section.c_str());
			result = false;
			break;
		case Bad_Name:
			std::printf("[%d:%d][%s] %s - bad variable name\n", item.Section_Line,
				    item.Section_Column, item.Section.c_str(), item.Name.c_str());
			result = false;
			break;
		case Bad_Value:
			std::printf("[%d:%d][%s] %s = %s - bad variable value\n", item.Section_Line,
				    item.Section_Column, item.Section.c_str(), item.Name.c_str(),
				    item.Value.c_str());
			result = false;
			break;
		}
	}
	record.VTU_Count = Switch_VTU_Valid_Count(record);
	// Too many VLANs only give a warning and leave the result unchanged. The entries are walked
	// again in index order; the first SW_VLANS_MAX valid ones are kept and later ones lose their
	// Valid mark. With a limit of 3 and entries 1, 2, 5 and 7 in use, entry 7 would go.
	if (record.VTU_Count > SW_VLANS_MAX) {
		std::printf("Warning: too many VLANs\n");
		record.VTU_Count = 0;
		for (SW_VTU_Entry_t &e : record.VTU) {
			if (!e.Valid)
				continue;
			if (record.VTU_Count < SW_VLANS_MAX)
				record.VTU_Count++;
			else
				e.Valid = 0;
		}
	}
	return result;
}

namespace {

// The parse; loud names the first section a short text lacks.
bool Text_Parse(const char *path, SW_Config_Struct_t &record, bool loud)
{
	// Clears the target before the path is even looked at, so the record's old contents are lost
	// on failure too. Callers either restore defaults afterwards or parse into a scratch record.
	std::memset(&record, 0, sizeof(record));
	try {
		std::string text;
		if (!path || !Read_File(path, text))
			return false;
		std::vector<Config_Text_Line_t> items;
		if (!Config_Text_Tokenize(text.c_str(), items) || !Switch_Config_Text_Check(record, items))
			return false;
	} catch (const std::exception &) {
		return false; // out of memory for the text or its items: a bad file
	}
	// A text that parses but stops short would clear the switch: it is a bad file too.
	const std::string refused = Record_Refused_Section(record);
	if (refused.empty())
		return true;
	// The section named is the first one the writer would refuse, which for a text that ends early
	// is usually the first port without a complete section.
	if (loud)
		std::printf("Switch: SW Config \"%s\": [%s] missing or incomplete\n", path, refused.c_str());
	return false;
}

} // namespace

bool Switch_Config_Text_Parse(const char *path, SW_Config_Struct_t &record)
{
	return Text_Parse(path, record, true);
}

// Unlike the parse alone, this leaves a usable record in both cases: defaults are filled in when
// the file is refused, and false tells the caller so.
bool Switch_Config_Text_Load(const char *path, SW_Config_Struct_t &record)
{
	// Clears away what an interrupted File_Replace may have left for this path, before the file is
	// read.
	if (path)
		File_Replace_Leftovers_Remove(path);
	if (Switch_Config_Text_Parse(path, record))
		return true;
	Switch_Config_Defaults_Set(record);
	return false;
}

bool Switch_Config_Text_Load(Switch_Control_t &, const char *path, SW_Config_Struct_t &record)
{
	return Switch_Config_Text_Load(path, record);
}

// Parses into the scratch record because a failed parse wipes its target. The running record is
// overwritten only after the text has proved complete. Nothing is sent to the switch here.
bool Switch_Config_Exchange_Load(Switch_Control_t &control, const char *path)
{
	if (!Switch_Config_Text_Parse(path, *control.Scratch_Config))
		return false;
	std::memcpy(control.Running_Config.get(), control.Scratch_Config.get(), sizeof(SW_Config_Struct_t));
	return true;
}

namespace {

// Uses the same writer as saving, but returns the text instead of storing it. An empty string
// stands for a failure, since a successful write produces at least the section headers.
std::string Record_Text(const SW_Config_Struct_t &record)
{
	char *buffer = nullptr;
	std::size_t size = 0;
	std::FILE *f = ::open_memstream(&buffer, &size);
	if (!f)
		return {};
	const bool ok = Write_Record(f, record);
	std::fclose(f);
	std::string text = ok && buffer ? std::string(buffer, size) : std::string();
	std::free(buffer);
	return text;
}

// Raises the two flags but does not clear them, so the caller sets their starting values. The
// scratch record is overwritten by the parse and holds nothing useful for the caller if the file
// was refused.
void Menu_Check(const SW_Config_Struct_t &running, const SW_Config_Struct_t &applied, const char *path,
		SW_Config_Struct_t &scratch, bool &changed, bool &not_saved, bool unusable_is_unsaved)
{
	if (!Switch_Config_Text_Equal(running, applied))
		changed = true;
	// A check runs at every redisplay: only the loaders say why a text was refused.
	if (!Text_Parse(path, scratch, false)) {
		// The one point where the two public checks differ: whether a missing or refused file
		// means the running configuration still has to be saved.
		if (unusable_is_unsaved)
			not_saved = true;
		return;
	}
	if (!Switch_Config_Text_Equal(scratch, running))
		not_saved = true;
}

} // namespace

bool Switch_Config_Text_Equal(const SW_Config_Struct_t &a, const SW_Config_Struct_t &b)
{
	// Identical bytes settle the question cheaply. Differing bytes may still mean the same
	// configuration, for example a flag of 0 against 2, or old data in an unused VTU entry, so the
	// written texts decide.
	if (std::memcmp(&a, &b, sizeof(a)) == 0)
		return true;
	const std::string text = Record_Text(a);
	// A failed write counts as unequal; otherwise two failures would compare as two equal empty
	// texts.
	return !text.empty() && text == Record_Text(b);
}

// For callers that treat an unusable file as unsaved changes, such as when no configuration has
// been stored yet.
void Switch_Config_Changed_Check(const SW_Config_Struct_t &running, const SW_Config_Struct_t &applied,
				 const char *path, SW_Config_Struct_t &scratch, bool &changed,
				 bool &not_saved)
{
	Menu_Check(running, applied, path, scratch, changed, not_saved, true);
}

// Leaves not_saved as it was when the file cannot be used; only a readable file that differs from
// the running record sets it.
void Switch_Config_Saved_Check(const SW_Config_Struct_t &running, const SW_Config_Struct_t &applied,
			       const char *path, SW_Config_Struct_t &scratch, bool &changed,
			       bool &not_saved)
{
	Menu_Check(running, applied, path, scratch, changed, not_saved, false);
}

// Parses straight into the running record, which is acceptable here because a failure is followed
// at once by the defaults. The switch is configured either way. The result is true only if the
// file loaded and the configuration succeeded, so running on defaults reports false.
bool Switch_Config_Load_And_Configure(Switch_Control_t &control, const char *path)
{
	const bool loaded = Switch_Config_Text_Parse(path, *control.Running_Config);
	std::printf("Switch: Load SW Config from \"%s\" - %s\n", path ? path : "", loaded ? "Ok" : "Failed");
	if (!loaded) {
		std::printf("Switch: Default settings used\n");
		Switch_Config_Defaults_Set(*control.Running_Config);
	}
	const bool configured = Switch_Config_Apply_All(control, control.Print_Output != 0);
	std::printf("Switch: Configure: %s\n", configured ? "Ok" : "Failed");
	return loaded && configured;
}

/*
 * Writes a configuration record as sectioned text and reads such text back. On the way in,
 * Parser_t walks the bytes through a state machine and passes each finished word to
 * ZEM_Config_Value_Set(), which picks the field by section and key and lets Value_t check and
 * store it. A syntax error ends the read, while a refused value leaves its field as it was and the
 * read goes on. ZEM_Config_Load() parses into a scratch record, so the live one changes only after
 * a complete read. The writer and the setters share key order and bit numbers and have to be
 * changed together.
 */
#include "daemon/config_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/fixed_text.h"
#include "common/text_checks.h"

namespace {

// The longest word the parser collects, for names and values alike. The 99th character of a word
// makes the whole read fail.
constexpr std::size_t Word_Max = 98;

ZEM_Config_Common_Struct_t &Common(ZEM_Config_Record_t &r)
{
	return r.Config.Common;
}

const ZEM_Config_Common_Struct_t &Common(const ZEM_Config_Record_t &r)
{
	return r.Config.Common;
}

// ---------------------------------------------------------------- texts

// The text of a field as the file can carry it. Fields normally pass their
// check already; a record that came whole from a client may not, and the
// file must still load, so what cannot be read back is left out.
std::string Quoted_Field(const char (&field)[ZEM_TEXT_SIZE])
{
	std::string out;
	// The last byte is left out of the view because the reader needs it for the terminator.
	for (char c : Fixed_Text_View(field).substr(0, ZEM_TEXT_SIZE - 1))
		if (ZEM_Config_Quoted_Char(c))
			out += c;
	return out;
}

std::string Plain_Field(const char (&field)[ZEM_TEXT_SIZE])
{
	std::string out;
	// While nothing has been kept, a character has to pass the stricter rule for a first one.
	// Leading characters that fail it are dropped until one fits, and the looser rule applies from
	// there.
	for (char c : Fixed_Text_View(field).substr(0, ZEM_TEXT_SIZE - 1))
		if (out.empty() ? ZEM_Config_Plain_First_Char(c) : ZEM_Config_Plain_Char(c))
			out += c;
	return out;
}

// ---------------------------------------------------------------- writer

class Text_Out_t {
public:
	// The numbers in the attribute count the hidden this pointer as argument 1, so the format is 2
	// and its values start at 3. The compiler then checks the calls like printf.
	__attribute__((format(printf, 2, 3))) void Add(const char *format, ...)
	{
		char buffer[256];
		va_list args;
		va_start(args, format);
		const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
		va_end(args);
		// vsnprintf() returns the length the full text would have had. A piece of 300 characters
		// is therefore appended as the 255 that fitted, and a negative result appends nothing. A
		// call should stay below 256 characters.
		if (n > 0)
			Text.append(buffer, static_cast<std::size_t>(n) < sizeof(buffer) ? n : sizeof(buffer) - 1);
	}
	std::string Text;
};

const char *K(ZEM_CONFIG_KEYWORD key)
{
	return ZEM_CONFIG_KEYWORD_Short_Name(key);
}

const char *Yes_No(int32_t flag)
{
	return flag ? "YES" : "NO";
}

std::string Ip(int32_t value)
{
	return IP_Str_From_Value(value);
}

const char *Snmp_Version_Text(int32_t version)
{
	// The texts must match those that Value_t::Snmp_Version() accepts, so that a saved version
	// loads again: 2 is written as 2c.
	switch (version) {
	case 1:
		return "1";
	case 2:
		return "2c";
	case 3:
		return "3";
	default:
		return "";
	}
}

void Line_Flag(Text_Out_t &o, ZEM_CONFIG_KEYWORD key, int32_t flag)
{
	o.Add("%s = %s\n", K(key), Yes_No(flag));
}

void Line_Ip(Text_Out_t &o, ZEM_CONFIG_KEYWORD key, int32_t ip)
{
	o.Add("%s = %s\n", K(key), Ip(ip).c_str());
}

void Line_Int(Text_Out_t &o, ZEM_CONFIG_KEYWORD key, int32_t value)
{
	o.Add("%s = %d\n", K(key), value);
}

void Line_Mac(Text_Out_t &o, ZEM_CONFIG_KEYWORD key, const uint8_t *mac)
{
	o.Add("%s = %02X:%02X:%02X:%02X:%02X:%02X\n", K(key), mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

void Line_Quoted(Text_Out_t &o, ZEM_CONFIG_KEYWORD key, const char (&field)[ZEM_TEXT_SIZE])
{
	o.Add("%s = \"%s\"\n", K(key), Quoted_Field(field).c_str());
}

// ---------------------------------------------------------------- value rules

// The decimal number at the start of a value (0 when there is none), as a
// wide value so that range rules see what was written.
int64_t Decimal_At_Start(const char *v)
{
	// One sign is accepted, then digits up to the first other character: "-12abc" gives -12.
	bool negative = false;
	if (*v == '-' || *v == '+')
		negative = *v++ == '-';
	int64_t n = 0;
	while (*v >= '0' && *v <= '9') {
		// Growth stops once n reaches 2 to the 40th. That rules out overflow on a long run of
		// digits, and the result still lies far outside the 32-bit range, so the range checks
		// refuse it. The remaining digits are just skipped.
		if (n < (int64_t{1} << 40))
			n = n * 10 + (*v - '0');
		++v;
	}
	return negative ? -n : n;
}

bool In_Range(int64_t v, int64_t low, int64_t high)
{
	return v >= low && v <= high;
}

constexpr int64_t Int32_Min = INT32_MIN;
constexpr int64_t Int32_Max = INT32_MAX;

// One value text, prepared for each way of reading it: as text, as keyword and as number. The
// setters return whether the text suited the field, and those written out here store nothing when
// it did not. Text is a borrowed pointer, so the caller's string must outlive the object.
struct Value_t {
	const char *Text;
	ZEM_CONFIG_KEYWORD Word;
	int64_t Number;

	// Null is replaced before the other two members read the text. They are initialised from Text,
	// so Text has to stay declared first.
	explicit Value_t(const char *text)
		: Text(text ? text : ""), Word(ZEM_CONFIG_KEYWORD_From_Text(Text)),
		  Number(Decimal_At_Start(Text))
	{
	}

	template <typename T>
	bool Flag(T &field) const
	{
		// Just the keywords YES and NO count as flags; a number such as 1 is refused and the field
		// keeps its value.
		if (Word != ZEM_CONFIG_KEYWORD_YES && Word != ZEM_CONFIG_KEYWORD_NO)
			return false;
		field = Word == ZEM_CONFIG_KEYWORD_YES ? 1 : 0;
		return true;
	}
	bool Address(int32_t &field) const { return IP_Str_To_Value(Text, field); }
	bool Mac(uint8_t (&field)[ZEM_MAC_SIZE]) const { return MAC_Str_To_Bytes(field, Text); }
	bool Int(int32_t &field, int64_t low = Int32_Min, int64_t high = Int32_Max) const
	{
		// The check is made on the 64-bit number, before the cast could wrap it. With the limits
		// of the buffer size, 1999 is refused and 2000 is stored.
		if (!In_Range(Number, low, high))
			return false;
		field = static_cast<int32_t>(Number);
		return true;
	}
	bool Byte(uint8_t &field, int64_t low, int64_t high) const
	{
		if (!In_Range(Number, low, high))
			return false;
		field = static_cast<uint8_t>(Number);
		return true;
	}
	template <typename T>
	bool Low_Bits(T &field, int64_t mask) const
	{
		// The range check comes first, then the mask cuts the number down without a complaint:
		// with mask 7 a 9 is stored as 1, and with mask 0xFF a 300 is stored as 44.
		if (!In_Range(Number, Int32_Min, Int32_Max))
			return false;
		field = static_cast<T>(Number & mask);
		return true;
	}
	bool Quoted(char (&field)[ZEM_TEXT_SIZE]) const { return ZEM_Config_Quoted_Text_Set(field, Text); }
	bool Plain(char (&field)[ZEM_TEXT_SIZE]) const { return ZEM_Config_Plain_Text_Set(field, Text); }
	bool Snmp_Version(int32_t &field) const
	{
		const std::string_view t(Text);
		if (t == "1")
			field = 1;
		else if (t == "2c")
			field = 2;
		else if (t == "3")
			field = 3;
		else
			return false;
		return true;
	}
	// Up to 8 hexadecimal digits; timeslots 0 and 16 are always carried.
	bool Mask(uint32_t &field) const
	{
		// Each digit shifts the earlier ones up by four bits. "F" gives 0x0000000F and is stored
		// as 0x0001000F, with bits 0 and 16 added below.
		uint32_t v = 0;
		int digits = 0;
		for (const char *p = Text; (*p >= '0' && *p <= '9') || Hex_Letter_Check(*p); ++p, ++digits)
			v = (v << 4) | static_cast<uint32_t>(Hex_Digit_Value(*p));
		// A ninth digit would have pushed the first one out of the 32 bits, so longer texts are
		// refused, as is a text that starts with no hexadecimal digit.
		if (digits == 0 || digits > 8)
			return false;
		field = v | 0x00010001u;
		return true;
	}
};

// Stored files were read by keeping the value's low byte, so such a file keeps its DSCP;
// a byte that is no DSCP leaves the setting as it was, and the log says so.
bool Dscp_Set(uint8_t &field, const Value_t &v)
{
	uint8_t low = 0;
	// The low byte goes into a local first, so a value that fails leaves the field intact and the
	// message can print what was kept.
	if (v.Low_Bits(low, 0xFF) && low <= ZEM_CONFIG_DSCP_MAX) {
		field = low;
		return true;
	}
	std::printf("ZEM Config: DSCP = %s is not 0-%d, kept %d - Failed\n", v.Text, ZEM_CONFIG_DSCP_MAX, field);
	return false;
}

bool Common_Set(ZEM_Config_Record_t &r, ZEM_CONFIG_KEYWORD key, const Value_t &v)
{
	ZEM_Config_Common_Struct_t &c = Common(r);
	// One line for each key of the common section: the Value_t method chosen is the rule for the
	// key. A key added here needs its line in ZEM_Config_File_Text() too, or a saved file will not
	// hold it.
	switch (key) {
	case ZEM_CONFIG_KEYWORD_HOSTNAME: return v.Quoted(c.Device_Description);
	case ZEM_CONFIG_KEYWORD_DEVICE_IP: return v.Address(c.Device_IP);
	case ZEM_CONFIG_KEYWORD_DEVICE_MASK: return v.Address(c.Device_Mask);
	case ZEM_CONFIG_KEYWORD_DEVICE_GATEWAY: return v.Address(c.Device_Gateway);
	case ZEM_CONFIG_KEYWORD_DEVICE_GATEWAY_USE: return v.Flag(c.Device_Gateway_Force);
	case ZEM_CONFIG_KEYWORD_DEVICE_MAC: return v.Mac(c.Device_MAC);
	case ZEM_CONFIG_KEYWORD_DEVICE_MAC_USE: return v.Flag(c.Device_MAC_Force);
	// Written by the writer, so read back like every other flag.
	case ZEM_CONFIG_KEYWORD_DHCP_ENABLE: return v.Flag(c.DHCP_Enable);
	case ZEM_CONFIG_KEYWORD_FTP_SERVER_ENABLE: return v.Flag(c.FTP_Server_Enable);
	case ZEM_CONFIG_KEYWORD_TELNET_SERVER_ENABLE: return v.Flag(c.Telnet_Server_Enable);
	case ZEM_CONFIG_KEYWORD_SSH_ENABLE: return v.Flag(c.SSH_Enable);
	case ZEM_CONFIG_KEYWORD_VLAN_ENABLE: return v.Flag(c.VLAN_Enable);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_ID: return v.Int(c.Control_VLAN_ID);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_IP: return v.Address(c.Control_VLAN_IP);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_IP_USE: return v.Flag(c.Control_VLAN_IP_Force);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MASK: return v.Address(c.Control_VLAN_Mask);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MASK_USE: return v.Flag(c.Control_VLAN_Mask_Force);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_GATEWAY: return v.Address(c.Control_VLAN_Gateway);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_GATEWAY_USE: return v.Flag(c.Control_VLAN_Gateway_Force);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MAC: return v.Mac(c.Control_VLAN_MAC);
	case ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MAC_USE: return v.Flag(c.Control_VLAN_MAC_Force);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_ID: return v.Int(c.TDM_VLAN_ID);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_IP: return v.Address(c.TDM_VLAN_IP);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_IP_USE: return v.Flag(c.TDM_VLAN_IP_Force);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_MASK: return v.Address(c.TDM_VLAN_Mask);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_MASK_USE: return v.Flag(c.TDM_VLAN_Mask_Force);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_GATEWAY: return v.Address(c.TDM_VLAN_Gateway);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_GATEWAY_USE: return v.Flag(c.TDM_VLAN_Gateway_Force);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_MAC: return v.Mac(c.TDM_VLAN_MAC);
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_MAC_USE: return v.Flag(c.TDM_VLAN_MAC_Force);
	// Three bits are kept, so the field holds 0 to 7.
	case ZEM_CONFIG_KEYWORD_TDM_VLAN_QOS: return v.Low_Bits(c.TDM_VLAN_QOS, 7);
	case ZEM_CONFIG_KEYWORD_SNMP_ENABLE: return v.Flag(c.SNMP_Enable);
	case ZEM_CONFIG_KEYWORD_SNMP_VERSION: return v.Snmp_Version(c.SNMP_Version);
	case ZEM_CONFIG_KEYWORD_SNMP_READ_COMMUNITY: return v.Quoted(c.SNMP_Read_Community);
	case ZEM_CONFIG_KEYWORD_SNMP_WRITE_COMMUNITY: return v.Quoted(c.SNMP_Write_Community);
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_ENABLE: return v.Flag(c.SNMP_Trap_Enable);
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_VERSION: return v.Snmp_Version(c.SNMP_Trap_Version);
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_COMMUNITY: return v.Quoted(c.SNMP_Trap_Community);
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_DESTINATION_IP: return v.Address(c.SNMP_Trap_Destination_IP);
	// Both limits are given here; the keys with a lone 0 are bounded below and run up to the
	// 32-bit maximum.
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_DESTINATION_PORT: return v.Int(c.SNMP_Trap_Destination_Port, 0, 65535);
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_INFORM_MODE_ENABLE: return v.Flag(c.SNMP_Trap_Inform_Mode_Enable);
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_INFORM_TIMEOUT: return v.Int(c.SNMP_Trap_Inform_Timeout, 0);
	case ZEM_CONFIG_KEYWORD_SNMP_TRAP_INFORM_RETRY_TIMES: return v.Int(c.SNMP_Trap_Inform_Retry_Times, 0);
	case ZEM_CONFIG_KEYWORD_SYSLOG_ENABLE: return v.Flag(c.SYSLOG_Enable);
	case ZEM_CONFIG_KEYWORD_SYSLOG_LOCAL_PORT: return v.Int(c.SYSLOG_Local_Port);
	case ZEM_CONFIG_KEYWORD_SYSLOG_REMOTE_IP: return v.Address(c.SYSLOG_Remote_IP);
	case ZEM_CONFIG_KEYWORD_SYSLOG_REMOTE_PORT: return v.Int(c.SYSLOG_Remote_Port);
	case ZEM_CONFIG_KEYWORD_NTP_ENABLE: return v.Flag(c.NTP_Enable);
	case ZEM_CONFIG_KEYWORD_NTP_REMOTE_SERVER: return v.Plain(c.NTP_Remote_Server);
	case ZEM_CONFIG_KEYWORD_NTP_TIME_ZONE: return v.Int(c.NTP_Time_Zone, -12, 14);
	case ZEM_CONFIG_KEYWORD_NTP_FORCE_UPDATE_TIME: return v.Int(c.NTP_Force_Update_Time, 0);
	case ZEM_CONFIG_KEYWORD_CODE_ERROR_COUNT_LEVEL: return v.Int(c.Code_Error_Count_Level, 0);
	case ZEM_CONFIG_KEYWORD_SLIP_ERROR_COUNT_LEVEL: return v.Int(c.Slip_Error_Count_Level, 0);
	// Unlike the other keys of this section, this flag is stored in the record's Ex part.
	case ZEM_CONFIG_KEYWORD_WEB_ENABLE: return v.Flag(r.Ex.WEB_Enable);
	case ZEM_CONFIG_KEYWORD_DSCP: return Dscp_Set(c.DSCP, v);
	default: return false;
	}
}

bool Channel_Set(ZEM_Config_Record_t &r, int n, ZEM_CONFIG_KEYWORD key, const Value_t &v)
{
	ZEM_Config_Channel_Struct_t &ch = r.Config.Channels[n];
	// The event keys are handled by position and not by name. The key's distance from
	// EVENT_LINK_UP is the index, so the fourth key sets events[3].
	if (key >= ZEM_CONFIG_KEYWORD_EVENT_LINK_UP && key <= ZEM_CONFIG_KEYWORD_EVENT_SLIP_ERROR_COUNT_LEVEL) {
		// The 18 event switches are one run of bytes in the keys' order.
		uint8_t *events = &ch.Event_Link_UP_Enable;
		// This holds as long as the keywords and the structure's bytes keep the same order. An
		// event inserted in just one of them would shift the ones after it onto the wrong switch.
		return v.Flag(events[key - ZEM_CONFIG_KEYWORD_EVENT_LINK_UP]);
	}
	switch (key) {
	case ZEM_CONFIG_KEYWORD_ENABLE: return v.Flag(ch.Enable);
	case ZEM_CONFIG_KEYWORD_LOCAL_PORT: return v.Int(ch.Local_Port);
	case ZEM_CONFIG_KEYWORD_REMOTE_IP: return v.Address(ch.Remote_IP);
	case ZEM_CONFIG_KEYWORD_REMOTE_PORT: return v.Int(ch.Remote_Port);
	case ZEM_CONFIG_KEYWORD_E0: return v.Flag(ch.Mode_E0);
	case ZEM_CONFIG_KEYWORD_AMI: return v.Flag(ch.Mode_AMI);
	case ZEM_CONFIG_KEYWORD_OMC: return v.Flag(ch.Mode_OMC);
	case ZEM_CONFIG_KEYWORD_OMC_CODE_IN: return v.Low_Bits(ch.OMC_Code_IN, 0xFF);
	case ZEM_CONFIG_KEYWORD_OMC_CODE_OUT: return v.Low_Bits(ch.OMC_Code_OUT, 0xFF);
	// The interval mask also lies in the Ex part, in an array indexed by the same channel number.
	case ZEM_CONFIG_KEYWORD_INTERVALS: return v.Mask(r.Ex.Intervals[n]);
	case ZEM_CONFIG_KEYWORD_MASTER: return v.Flag(ch.Master);
	case ZEM_CONFIG_KEYWORD_RESET_MODE: return v.Int(ch.Reset_Mode);
	case ZEM_CONFIG_KEYWORD_BUF_SIZE: return v.Int(ch.E1_Buf_Size, 2000, 200000);
	case ZEM_CONFIG_KEYWORD_CHANNEL_DESCRIPTION: return v.Quoted(ch.Channel_Description);
	default: return false;
	}
}

bool Eth_Set(ZEM_Config_Record_t &r, int k, ZEM_CONFIG_KEYWORD key, const Value_t &v)
{
	// The Ethernet ports have no structures of their own: one byte holds a given event for the
	// four ports, one bit a port. The key chooses the byte here.
	uint8_t *mask;
	if (key == ZEM_CONFIG_KEYWORD_EVENT_LINK_UP)
		mask = &Common(r).SW_Eth_Event_Link_Up_Enable;
	else if (key == ZEM_CONFIG_KEYWORD_EVENT_LINK_DOWN)
		mask = &Common(r).SW_Eth_Event_Link_Down_Enable;
	else
		return false;
	// The flag is read into a local because Flag() writes a whole field, which would wipe the
	// other ports' bits.
	uint8_t on = 0;
	if (!v.Flag(on))
		return false;
	// k runs from 1 to 4, so ETH1 is 0x02 and ETH4 is 0x10. The writer tests the same bits.
	const uint8_t bit = static_cast<uint8_t>(1u << k);
	*mask = on ? (*mask | bit) : (*mask & ~bit);
	return true;
}

bool Channel_Section(ZEM_CONFIG_KEYWORD k)
{
	// The test and the index taken from it need CH1 to CH32 to be consecutive keywords in rising
	// order.
	return k >= ZEM_CONFIG_KEYWORD_CH1 && k <= ZEM_CONFIG_KEYWORD_CH32;
}

bool Eth_Section(ZEM_CONFIG_KEYWORD k)
{
	return k >= ZEM_CONFIG_KEYWORD_ETH1 && k <= ZEM_CONFIG_KEYWORD_ETH4;
}

// ---------------------------------------------------------------- reader

class Parser_t {
public:
	// The record and the path are kept as references, so both must outlive the parser. The record
	// is written while the text is still being read.
	Parser_t(ZEM_Config_Record_t &record, const std::string &path) : Record(record), Path(path) {}

	bool Run(std::string_view text);
	// Where the text stands: after a failed run, the line of the error.
	int Line_Get() const { return Line; }

private:
	// The setter's answer is dropped on purpose: a value that does not suit its field, or a key
	// its section does not know, must not stop the rest of the file from loading. The word is
	// cleared for the next token.
	void Apply()
	{
		(void)ZEM_Config_Value_Set(Record, Section, Key, Word.c_str());
		Word.clear();
	}
	bool Append(char c)
	{
		// The length is tested before the character is added, so the printed word is the part that
		// still fitted.
		if (Word.size() >= Word_Max) {
			std::printf("[%d][%d] word \"%s\" - too long\n", Line, Column, Word.c_str());
			return false;
		}
		Word += c;
		return true;
	}
	void Syntax_Error(char c, ZEM_Config_Char_Type type)
	{
		std::string shown;
		if (type == ZEM_Config_Char_Type_SPACE)
			shown = "<space>";
		else if (type == ZEM_Config_Char_Type_NEWLINE)
			shown = "<newline>";
		else if (type == ZEM_Config_Char_Type_END)
			shown = "<end>";
		else
			shown = std::string(1, c);
		// Line and Column still name the offending character, because Run() moves them on only
		// after a step has succeeded.
		std::printf("Config File \"%s\": ERROR: [%d][%d] \"%s\" - config parser failed (state:\"%s\")\n",
			    Path.c_str(), Line, Column, shown.c_str(), ZEM_Config_Parser_State_Text::Short_Name(State));
	}
	void Section_End()
	{
		Section = ZEM_CONFIG_KEYWORD_From_Text(Word.c_str());
		// An unknown section is just a warning. Its settings are still parsed, and
		// ZEM_Config_Value_Set() then refuses them one by one.
		if (Section != ZEM_CONFIG_KEYWORD_COMMON && !Channel_Section(Section) && !Eth_Section(Section))
			std::printf("Warning: \"%s\"[%d][%d] Section \"%s\" - \"%s\"\n", Path.c_str(), Line, Column,
				    Word.c_str(), ZEM_CONFIG_KEYWORD_Short_Name(Section));
		Word.clear();
	}
	void Key_End()
	{
		Key = ZEM_CONFIG_KEYWORD_From_Text(Word.c_str());
		// Words that are no setting get a warning and nothing more. The key is stored all the
		// same, the value after it is read as usual, and the setter turns it down.
		if (Key == ZEM_CONFIG_KEYWORD_UNDEFINED || Key == ZEM_CONFIG_KEYWORD_NO ||
		    Key == ZEM_CONFIG_KEYWORD_YES || Key == ZEM_CONFIG_KEYWORD_COMMON || Channel_Section(Key))
			std::printf("Warning: \"%s\"[%d][%d] [%s] Var \"%s\" - \"%s\"\n", Path.c_str(), Line, Column,
				    ZEM_CONFIG_KEYWORD_Short_Name(Section), Word.c_str(),
				    ZEM_CONFIG_KEYWORD_Short_Name(Key));
		Word.clear();
	}
	// One byte; false on an error (already printed).
	bool Step(char c, ZEM_Config_Char_Type t);

	ZEM_Config_Record_t &Record;
	const std::string &Path;
	// Before the first section header, only blanks and line ends are accepted.
	ZEM_Config_Parser_State State = ZEM_Config_Parser_State_NO;
	int Line = 1;
	int Column = 1;
	// Holds until the next header, so the settings that follow belong to it. Key likewise keeps
	// the last name until its value is applied.
	ZEM_CONFIG_KEYWORD Section = ZEM_CONFIG_KEYWORD_UNDEFINED;
	ZEM_CONFIG_KEYWORD Key = ZEM_CONFIG_KEYWORD_UNDEFINED;
	std::string Word;
};

// Each state accepts its own character classes and returns from inside the switch. The comma form
// sets the next state and returns true in one statement. Leaving the switch by break means that
// the character does not fit the state, which ends in the syntax error below.
bool Parser_t::Step(char c, ZEM_Config_Char_Type t)
{
	const bool space = t == ZEM_Config_Char_Type_SPACE;
	const bool newline = t == ZEM_Config_Char_Type_NEWLINE;
	const bool alpha = t == ZEM_Config_Char_Type_ALPHA;
	const bool digit = t == ZEM_Config_Char_Type_DIGIT;
	const bool minus = c == '-';

	switch (State) {
	case ZEM_Config_Parser_State_NO:
		if (space || newline)
			return true;
		if (t == ZEM_Config_Char_Type_QL)
			return State = ZEM_Config_Parser_State_SECTION_BEG, true;
		break;
	case ZEM_Config_Parser_State_SECTION_BEG:
		if (alpha) {
			// assign() starts the word afresh with this character, so nothing left from an earlier
			// token can get in front of it.
			Word.assign(1, c);
			return State = ZEM_Config_Parser_State_SECTION_TEXT, true;
		}
		break;
	case ZEM_Config_Parser_State_SECTION_TEXT:
		if (alpha || digit)
			return Append(c);
		if (t == ZEM_Config_Char_Type_QR) {
			Section_End();
			return State = ZEM_Config_Parser_State_SECTION_END, true;
		}
		break;
	// After a header and after a value the same things may follow, and a line end is not required
	// between them. The writer depends on this: it puts a header and ten settings on one line for
	// each channel.
	case ZEM_Config_Parser_State_SECTION_END:
	case ZEM_Config_Parser_State_VAR_VALUE_END:
		if (space || newline)
			return true;
		if (t == ZEM_Config_Char_Type_QL)
			return State = ZEM_Config_Parser_State_SECTION_BEG, true;
		if (alpha) {
			Word.assign(1, c);
			return State = ZEM_Config_Parser_State_VAR_NAME, true;
		}
		break;
	case ZEM_Config_Parser_State_VAR_NAME:
		if (alpha || digit)
			return Append(c);
		if (space || t == ZEM_Config_Char_Type_EQU) {
			Key_End();
			return State = ZEM_Config_Parser_State_VAR_NAME_END, true;
		}
		// A bracket straight after a name gives the name up and opens a new section; no value is
		// applied for it.
		if (t == ZEM_Config_Char_Type_QL) {
			Word.clear();
			return State = ZEM_Config_Parser_State_SECTION_BEG, true;
		}
		break;
	case ZEM_Config_Parser_State_VAR_NAME_END:
		// Blanks and equal signs are skipped in whatever number, so a blank alone is enough to
		// part a name from its value.
		if (space || t == ZEM_Config_Char_Type_EQU)
			return true;
		// A line that ends before a value still applies its key, with the word emptied first.
		if (newline) {
			Word.clear();
			Apply();
			return State = ZEM_Config_Parser_State_VAR_VALUE_END, true;
		}
		if (alpha || digit || minus) {
			Word.assign(1, c);
			return State = ZEM_Config_Parser_State_VAR_VALUE, true;
		}
		if (t == ZEM_Config_Char_Type_QUOT) {
			Word.clear();
			return State = ZEM_Config_Parser_State_STR_VAR_VALUE, true;
		}
		break;
	case ZEM_Config_Parser_State_VAR_VALUE:
		// Points and colons are allowed in a bare value so that IP and MAC addresses need no
		// quotes. Other punctuation ends in a syntax error.
		if (alpha || digit || minus || t == ZEM_Config_Char_Type_POINT || t == ZEM_Config_Char_Type_COLON)
			return Append(c);
		if (space || newline) {
			Apply();
			return State = ZEM_Config_Parser_State_VAR_VALUE_END, true;
		}
		break;
	case ZEM_Config_Parser_State_STR_VAR_VALUE:
		// A line end closes the text like the second quote does, so a forgotten quote cannot
		// swallow the lines after it.
		if (t == ZEM_Config_Char_Type_QUOT || newline) {
			Apply();
			return State = ZEM_Config_Parser_State_VAR_VALUE_END, true;
		}
		// Inside quotes blanks, brackets and equal signs are plain text; only the length limit
		// applies.
		return Append(c);
	default:
		break;
	}
	Syntax_Error(c, t);
	return false;
}

bool Parser_t::Run(std::string_view text)
{
	for (std::size_t i = 0;; ++i) {
		// Past the last byte a zero is classified in place of a character, so the end is handled
		// by the same test. A zero byte inside the text ends the read there as well.
		const char c = i < text.size() ? text[i] : 0;
		const ZEM_Config_Char_Type t = ZEM_Config_Char_Class(c);
		if (t == ZEM_Config_Char_Type_END) {
			// The end of the text ends the last line too: a value still
			// being collected is applied as a line end would apply it.
			if (State == ZEM_Config_Parser_State_VAR_NAME_END) {
				Word.clear();
				Apply();
			} else if (State == ZEM_Config_Parser_State_VAR_VALUE ||
				   State == ZEM_Config_Parser_State_STR_VAR_VALUE) {
				Apply();
			}
			// An unfinished header or name at the end is dropped without an error, since no value
			// was being collected.
			return true;
		}
		if (!Step(c, t))
			return false;
		// Position moves after the step, and the line end itself still counts to the line it
		// closes.
		if (t == ZEM_Config_Char_Type_NEWLINE) {
			++Line;
			Column = 1;
		} else {
			++Column;
		}
	}
}

struct File_Closer_t {
	void operator()(std::FILE *f) const { std::fclose(f); }
};

bool Read_Whole(const std::string &path, std::string &text)
{
	// A directory or a FIFO in its place is a file that cannot be read, never a wait.
	std::unique_ptr<std::FILE, File_Closer_t> f(File_Open_Regular_Stream(path.c_str()));
	if (!f)
		return false;
	char buffer[4096];
	std::size_t n;
	// fread() returns 0 at the end and on an error alike, so the stream is asked afterwards which
	// it was. The text is appended to, so callers pass an empty string.
	while ((n = std::fread(buffer, 1, sizeof(buffer), f.get())) > 0)
		text.append(buffer, n);
	return !std::ferror(f.get());
}

void Parse_Failed(const std::string &path)
{
	std::printf("Config File \"%s\" parsing: %s\n", path.c_str(), "Failed");
}

} // namespace

bool ZEM_Config_Value_Set(ZEM_Config_Record_t &record, ZEM_CONFIG_KEYWORD section, ZEM_CONFIG_KEYWORD key,
			  const char *value)
{
	const Value_t v(value);
	// The section decides which setter sees the key, so one key can mean different things:
	// EVENT_LINK_UP sets a byte in a channel and a bit for an Ethernet port.
	if (section == ZEM_CONFIG_KEYWORD_COMMON)
		return Common_Set(record, key, v);
	// The channel setter counts from 0, so CH1 is passed as 0 and CH32 as 31. The Ethernet setter
	// below gets 1 to 4, which are its bit numbers.
	if (Channel_Section(section))
		return Channel_Set(record, section - ZEM_CONFIG_KEYWORD_CH1, key, v);
	if (Eth_Section(section))
		return Eth_Set(record, section - ZEM_CONFIG_KEYWORD_ETH1 + 1, key, v);
	return false;
}

std::string ZEM_Config_File_Text(const ZEM_Config_Record_t &r)
{
	const ZEM_Config_Common_Struct_t &c = Common(r);
	Text_Out_t o;
	// The header comes first because the reader files each setting under the last section it has
	// seen.
	o.Add("[COMMON]\n");
	Line_Quoted(o, ZEM_CONFIG_KEYWORD_HOSTNAME, c.Device_Description);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_DEVICE_IP, c.Device_IP);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_DEVICE_MASK, c.Device_Mask);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_DEVICE_GATEWAY, c.Device_Gateway);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_DEVICE_GATEWAY_USE, c.Device_Gateway_Force);
	Line_Mac(o, ZEM_CONFIG_KEYWORD_DEVICE_MAC, c.Device_MAC);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_DEVICE_MAC_USE, c.Device_MAC_Force);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_DHCP_ENABLE, c.DHCP_Enable);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_FTP_SERVER_ENABLE, c.FTP_Server_Enable);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_TELNET_SERVER_ENABLE, c.Telnet_Server_Enable);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_SSH_ENABLE, c.SSH_Enable);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_VLAN_ENABLE, c.VLAN_Enable);
	Line_Int(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_ID, c.Control_VLAN_ID);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_IP, c.Control_VLAN_IP);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_IP_USE, c.Control_VLAN_IP_Force);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MASK, c.Control_VLAN_Mask);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MASK_USE, c.Control_VLAN_Mask_Force);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_GATEWAY, c.Control_VLAN_Gateway);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_GATEWAY_USE, c.Control_VLAN_Gateway_Force);
	Line_Mac(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MAC, c.Control_VLAN_MAC);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_CONTROL_VLAN_MAC_USE, c.Control_VLAN_MAC_Force);
	Line_Int(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_ID, c.TDM_VLAN_ID);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_IP, c.TDM_VLAN_IP);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_IP_USE, c.TDM_VLAN_IP_Force);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_MASK, c.TDM_VLAN_Mask);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_MASK_USE, c.TDM_VLAN_Mask_Force);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_GATEWAY, c.TDM_VLAN_Gateway);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_GATEWAY_USE, c.TDM_VLAN_Gateway_Force);
	Line_Mac(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_MAC, c.TDM_VLAN_MAC);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_MAC_USE, c.TDM_VLAN_MAC_Force);
	Line_Int(o, ZEM_CONFIG_KEYWORD_TDM_VLAN_QOS, c.TDM_VLAN_QOS);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_SNMP_ENABLE, c.SNMP_Enable);
	o.Add("%s = %s\n", K(ZEM_CONFIG_KEYWORD_SNMP_VERSION), Snmp_Version_Text(c.SNMP_Version));
	Line_Quoted(o, ZEM_CONFIG_KEYWORD_SNMP_READ_COMMUNITY, c.SNMP_Read_Community);
	Line_Quoted(o, ZEM_CONFIG_KEYWORD_SNMP_WRITE_COMMUNITY, c.SNMP_Write_Community);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_SNMP_TRAP_ENABLE, c.SNMP_Trap_Enable);
	o.Add("%s = %s\n", K(ZEM_CONFIG_KEYWORD_SNMP_TRAP_VERSION), Snmp_Version_Text(c.SNMP_Trap_Version));
	Line_Quoted(o, ZEM_CONFIG_KEYWORD_SNMP_TRAP_COMMUNITY, c.SNMP_Trap_Community);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_SNMP_TRAP_DESTINATION_IP, c.SNMP_Trap_Destination_IP);
	Line_Int(o, ZEM_CONFIG_KEYWORD_SNMP_TRAP_DESTINATION_PORT, c.SNMP_Trap_Destination_Port);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_SNMP_TRAP_INFORM_MODE_ENABLE, c.SNMP_Trap_Inform_Mode_Enable);
	Line_Int(o, ZEM_CONFIG_KEYWORD_SNMP_TRAP_INFORM_TIMEOUT, c.SNMP_Trap_Inform_Timeout);
	Line_Int(o, ZEM_CONFIG_KEYWORD_SNMP_TRAP_INFORM_RETRY_TIMES, c.SNMP_Trap_Inform_Retry_Times);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_SYSLOG_ENABLE, c.SYSLOG_Enable);
	Line_Int(o, ZEM_CONFIG_KEYWORD_SYSLOG_LOCAL_PORT, c.SYSLOG_Local_Port);
	Line_Ip(o, ZEM_CONFIG_KEYWORD_SYSLOG_REMOTE_IP, c.SYSLOG_Remote_IP);
	Line_Int(o, ZEM_CONFIG_KEYWORD_SYSLOG_REMOTE_PORT, c.SYSLOG_Remote_Port);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_NTP_ENABLE, c.NTP_Enable);
	o.Add("%s = %s\n", K(ZEM_CONFIG_KEYWORD_NTP_REMOTE_SERVER), Plain_Field(c.NTP_Remote_Server).c_str());
	Line_Int(o, ZEM_CONFIG_KEYWORD_NTP_TIME_ZONE, c.NTP_Time_Zone);
	Line_Int(o, ZEM_CONFIG_KEYWORD_NTP_FORCE_UPDATE_TIME, c.NTP_Force_Update_Time);
	Line_Int(o, ZEM_CONFIG_KEYWORD_CODE_ERROR_COUNT_LEVEL, c.Code_Error_Count_Level);
	Line_Int(o, ZEM_CONFIG_KEYWORD_SLIP_ERROR_COUNT_LEVEL, c.Slip_Error_Count_Level);
	Line_Flag(o, ZEM_CONFIG_KEYWORD_WEB_ENABLE, r.Ex.WEB_Enable);
	Line_Int(o, ZEM_CONFIG_KEYWORD_DSCP, c.DSCP);

	// The record's full set of channels is written, whatever number the device uses, so the file's
	// layout does not depend on the device.
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n) {
		const ZEM_Config_Channel_Struct_t &ch = r.Config.Channels[n];
		o.Add("[CH%d]", n + 1);
		o.Add(" %s = %s", K(ZEM_CONFIG_KEYWORD_ENABLE), Yes_No(ch.Enable));
		o.Add(" %s = %d", K(ZEM_CONFIG_KEYWORD_LOCAL_PORT), ch.Local_Port);
		o.Add(" %s = %s", K(ZEM_CONFIG_KEYWORD_REMOTE_IP), Ip(ch.Remote_IP).c_str());
		o.Add(" %s = %d", K(ZEM_CONFIG_KEYWORD_REMOTE_PORT), ch.Remote_Port);
		o.Add(" %s = %s", K(ZEM_CONFIG_KEYWORD_E0), Yes_No(ch.Mode_E0));
		o.Add(" %s = %s", K(ZEM_CONFIG_KEYWORD_AMI), Yes_No(ch.Mode_AMI));
		o.Add(" %s = %s", K(ZEM_CONFIG_KEYWORD_OMC), Yes_No(ch.Mode_OMC));
		o.Add(" %s = %d", K(ZEM_CONFIG_KEYWORD_OMC_CODE_IN), ch.OMC_Code_IN);
		o.Add(" %s = %d", K(ZEM_CONFIG_KEYWORD_OMC_CODE_OUT), ch.OMC_Code_OUT);
		// Eight digits, the most that Value_t::Mask() takes back.
		o.Add(" %s = %08X", K(ZEM_CONFIG_KEYWORD_INTERVALS), static_cast<unsigned>(r.Ex.Intervals[n]));
		o.Add("\n");
	}
	// The channels come round a second time under the same headers. The reader simply returns to
	// the section, so the two blocks of a channel add up.
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n) {
		const ZEM_Config_Channel_Struct_t &ch = r.Config.Channels[n];
		o.Add("[CH%d]", n + 1);
		o.Add(" %s = %s\n", K(ZEM_CONFIG_KEYWORD_MASTER), Yes_No(ch.Master));
		// The same run of bytes and the same order of keys as in Channel_Set(), seen from the
		// writing side.
		const uint8_t *events = &ch.Event_Link_UP_Enable;
		for (int e = 0; e < ZEM_CONFIG_CHANNEL_EVENTS; ++e) {
			// Four switches a line, the last line two.
			const bool line_end = e % 4 == 3 || e == ZEM_CONFIG_CHANNEL_EVENTS - 1;
			o.Add(line_end ? " %s = %s\n" : " %s = %s",
			      K(static_cast<ZEM_CONFIG_KEYWORD>(ZEM_CONFIG_KEYWORD_EVENT_LINK_UP + e)), Yes_No(events[e]));
		}
		o.Add(" %s = %d", K(ZEM_CONFIG_KEYWORD_RESET_MODE), ch.Reset_Mode);
		o.Add(" %s = %d", K(ZEM_CONFIG_KEYWORD_BUF_SIZE), ch.E1_Buf_Size);
		o.Add(" %s = \"%s\"", K(ZEM_CONFIG_KEYWORD_CHANNEL_DESCRIPTION), Quoted_Field(ch.Channel_Description).c_str());
		o.Add("\n");
	}
	for (int k = 1; k <= 4; ++k) {
		o.Add("[ETH%d]", k);
		// The test yields the bit's own value and not 1, for example 4 for ETH2; Yes_No() takes
		// whatever is not zero as YES.
		o.Add(" %s = %s", K(ZEM_CONFIG_KEYWORD_EVENT_LINK_UP), Yes_No(c.SW_Eth_Event_Link_Up_Enable & (1 << k)));
		o.Add(" %s = %s", K(ZEM_CONFIG_KEYWORD_EVENT_LINK_DOWN), Yes_No(c.SW_Eth_Event_Link_Down_Enable & (1 << k)));
		o.Add("\n");
	}
	return o.Text;
}

bool ZEM_Config_File_Write(const ZEM_Config_Record_t &record, const std::string &path)
{
	// The text is complete in memory before the file is touched.
	return File_Replace(path, ZEM_Config_File_Text(record));
}

bool ZEM_Config_Text_Read(ZEM_Config_Record_t &record, std::string_view text, const std::string &path,
			  int *error_line)
{
	// The values go straight into the caller's record. After a failure it holds the settings read
	// before the error, so a caller that must not see half a file passes a scratch record.
	Parser_t parser(record, path);
	if (!parser.Run(text)) {
		if (error_line)
			*error_line = parser.Line_Get();
		Parse_Failed(path);
		return false;
	}
	return true;
}

bool ZEM_Config_File_Read(ZEM_Config_Record_t &record, const std::string &path, int *error_line)
{
	std::string text;
	if (!Read_Whole(path, text) || text.empty()) {
		if (error_line)
			*error_line = 0;
		Parse_Failed(path);
		return false;
	}
	return ZEM_Config_Text_Read(record, text, path, error_line);
}

namespace {

// A file the reader refused: the operator's bytes are kept beside it before anything can write
// over them, and the note says why the factory settings are in force.
void Refused_File_Keep(const std::string &path, int line)
{
	std::string text;
	const std::string kept = ZEM_Config_Kept_Path(path);
	// The copy is written only if the file could be read to its end; otherwise the note says that
	// nothing was kept.
	const bool saved = Read_Whole(path, text) && File_Replace(kept, text);
	const std::string where = line > 0 ? "line " + std::to_string(line) : "no text";
	const std::string note = "Factory settings in force: \"" + path + "\" could not be read (" + where + "), " +
				 (saved ? "kept as \"" + kept + "\"" : "not kept");
	std::printf("ZEM Config: %s\n", note.c_str());
	File_Replace(ZEM_Config_Note_Path(path), note + "\n");
}

} // namespace

bool ZEM_Config_Load(ZEM_Config_Record_t &current, const std::string &path, int channels)
{
	File_Replace_Leftovers_Remove(path);
	auto scratch = std::make_unique<ZEM_Config_Record_t>();
	// The defaults go in first, so a key missing from the file, or one with a refused value, ends
	// up with its factory setting.
	ZEM_Config_Set_Defaults(*scratch, channels);
	int line = 0;
	const bool ok = ZEM_Config_File_Read(*scratch, path, &line);
	// This has to follow the read, because the file carries settings for channels beyond the
	// device's own and could enable them.
	ZEM_Config_Channels_Disable_From(*scratch, channels);
	// The live record is replaced as a whole or not at all; after a failure the caller's settings
	// stay as they were.
	if (ok)
		std::memcpy(&current, scratch.get(), sizeof(current));
	std::printf("ZEM Config Load - %s\n", ok ? "Ok" : "Failed");
	// A missing file is a device never saved: its factory settings need no note.
	struct stat status;
	// A good load and a missing file both remove the note of an earlier refusal, which would no
	// longer be true.
	if (ok || ::stat(path.c_str(), &status) != 0)
		::unlink(ZEM_Config_Note_Path(path).c_str());
	else
		Refused_File_Keep(path, line);
	return ok;
}

bool ZEM_Config_Save(const ZEM_Config_Record_t &current, const std::string &path)
{
	// The note goes only after the write has succeeded. If the write fails, the refused file may
	// still be in place and the note still explains it.
	if (!ZEM_Config_File_Write(current, path))
		return false;
	::unlink(ZEM_Config_Note_Path(path).c_str());
	return true;
}

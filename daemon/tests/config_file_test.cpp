/*
 * Checks the text form of a configuration record in both directions: writing it, parsing it, and
 * setting single values from text. Small helpers build default, zeroed and widely changed records,
 * and whole records are compared byte by byte, so a stray change to another field is noticed as
 * well. Two tables drive the parser and the value rules, giving the expected result, messages and
 * fields for each input. The load tests add the file handling around the parser: the current
 * record is replaced on success alone, and a refused file is kept beside the original with a note
 * until the next save. Console messages are part of what is checked, so they are captured around
 * the calls.
 */
#include "daemon/config_file.h"

#include "common/testing/odd_paths.h"
#include "common/testing/temp_dir.h"
#include "common/testing/writer_leftover.h"
#include "common/text_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The count decides how many channels start enabled; the tests of the loader rely on the full 32.
ZEM_Config_Record_t Defaults(int count = 32)
{
	ZEM_Config_Record_t r;
	ZEM_Config_Set_Defaults(r, count);
	return r;
}

// A starting point that shares little with the factory settings, so a field the reader skips
// cannot pass by already holding its default.
ZEM_Config_Record_t Zeroed()
{
	ZEM_Config_Record_t r;
	std::memset(&r, 0, sizeof(r));
	return r;
}

// Compares all bytes, fields and any padding alike, so both records must have been filled
// completely before they get here.
bool Same(const ZEM_Config_Record_t &a, const ZEM_Config_Record_t &b)
{
	return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A mistyped address would give 0 unnoticed, as the parser's result is not checked.
int32_t A(const char *text)
{
	int32_t v = 0;
	IP_Str_To_Value(text, v);
	return v;
}

// A record with a value off its default in nearly every field, within what
// the file can carry (no Loopback or Output).
ZEM_Config_Record_t Everything_Changed()
{
	// The count of 4 has little effect on the result, as the loop below sets Enable for all
	// channels itself.
	ZEM_Config_Record_t r = Defaults(4);
	auto &c = r.Config.Common;
	std::strcpy(c.Device_Description, "Gateway North-1 #2");
	c.Device_IP = A("10.1.2.3");
	c.Device_Mask = A("255.255.0.0");
	c.Device_Gateway = A("10.1.0.1");
	c.Device_Gateway_Force = 1;
	// Holds a zero byte, letters and 0xFF, so the text form needs leading zeros and both kinds of
	// hex digits.
	const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xFF};
	std::memcpy(c.Device_MAC, mac, 6);
	c.Device_MAC_Force = 1;
	c.DHCP_Enable = 1;
	c.FTP_Server_Enable = 1;
	c.Telnet_Server_Enable = 1;
	c.SSH_Enable = 0;
	c.VLAN_Enable = 1;
	c.Control_VLAN_ID = 4094;
	c.Control_VLAN_Mask = A("255.255.255.128");
	c.Control_VLAN_Mask_Force = 1;
	c.Control_VLAN_MAC[5] = 0x42;
	c.TDM_VLAN_ID = 200;
	c.TDM_VLAN_Gateway = A("192.168.10.1");
	c.TDM_VLAN_MAC[0] = 0x02;
	c.TDM_VLAN_QOS = 3;
	c.SNMP_Enable = 0;
	c.SNMP_Version = 3;
	std::strcpy(c.SNMP_Read_Community, "public community");
	// 31 characters, the longest text that fits a 32-byte field together with its NUL.
	std::strcpy(c.SNMP_Write_Community, "0123456789012345678901234567890");
	c.SNMP_Trap_Enable = 1;
	c.SNMP_Trap_Version = 1;
	c.SNMP_Trap_Destination_IP = A("172.16.1.1");
	c.SNMP_Trap_Destination_Port = 65535;
	c.SNMP_Trap_Inform_Mode_Enable = 1;
	// 0 is the lowest value the reader accepts for this key, and it must not be mistaken for a
	// missing one.
	c.SNMP_Trap_Inform_Timeout = 0;
	c.SNMP_Trap_Inform_Retry_Times = 9;
	c.SYSLOG_Enable = 0;
	// Negative on purpose: the reader puts no range on this kind of port, so the sign has to
	// survive the trip through the file.
	c.SYSLOG_Local_Port = -7;
	c.SYSLOG_Remote_IP = A("1.2.3.4");
	c.SYSLOG_Remote_Port = 5514;
	c.NTP_Enable = 1;
	std::strcpy(c.NTP_Remote_Server, "ntp-1.example.org");
	c.NTP_Time_Zone = -5;
	c.NTP_Force_Update_Time = 0;
	// One bit per Ethernet port, with ETH4 at 0x10. The two masks differ, so mixing up the link-up
	// and link-down keys would show.
	c.SW_Eth_Event_Link_Up_Enable = 0x12;
	c.SW_Eth_Event_Link_Down_Enable = 0x1E;
	c.Code_Error_Count_Level = 100;
	c.Slip_Error_Count_Level = 7;
	c.DSCP = 63;
	r.Ex.WEB_Enable = 0;
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n) {
		auto &ch = r.Config.Channels[n];
		// The patterns below depend on n with different periods, so values that land in the wrong
		// channel or field are likely to be noticed.
		ch.Enable = n % 3 == 0;
		ch.Local_Port = 30000 + n;
		ch.Remote_IP = A("10.9.8.7") + n;
		ch.Remote_Port = 40000 - n;
		ch.Mode_E0 = n % 2;
		ch.Mode_AMI = n % 5 == 0;
		ch.Mode_OMC = 1;
		(&ch.Event_Link_UP_Enable)[n % ZEM_CONFIG_CHANNEL_EVENTS] ^= 1;
		ch.Master = n % 2;
		// The largest value is 31 * 8 = 248, so the cast to a byte loses nothing.
		ch.OMC_Code_IN = static_cast<uint8_t>(n * 8);
		ch.OMC_Code_OUT = 255;
		ch.Reset_Mode = n;
		// Runs from 2000 to 33000, inside the accepted range of 2000 to 200000; a value outside it
		// would be dropped on reading.
		ch.E1_Buf_Size = 2000 + n * 1000;
		std::snprintf(ch.Channel_Description, sizeof(ch.Channel_Description), "line %d to site", n + 1);
		// Bits 0 and 16 are set by hand because the reader adds them to any mask. For n = 0 the
		// pattern 5A5A5A5A lacks both and becomes 5A5B5A5B; without this the record read back
		// would differ from the one written.
		r.Ex.Intervals[n] = 0x00010001u | (0x5A5A5A5Au >> n);
	}
	return r;
}

} // namespace

// Gives each test a directory of its own, so files such as zem.cfg cannot meet between tests.
class Config_File : public testing::Test {
protected:
	Temp_Dir_t Dir;
};

// Pins the exact text of the defaults. A change to a default, a key or the layout has to be made
// in zem_defaults.cfg too, which two other checks in this document also build on.
TEST_F(Config_File, Defaults_Write_The_Golden_Text)
{
	EXPECT_EQ(ZEM_Config_File_Text(Defaults()), Temp_Dir_t::Read(ZEM_TEST_DATA "/zem_defaults.cfg"));
}

// Read into an all-zero record: every field of the result came from the file.
TEST_F(Config_File, Defaults_Read_Back_Equal)
{
	const ZEM_Config_Record_t written = Defaults();
	const std::string path = Dir.Path("zem.cfg");
	ASSERT_TRUE(ZEM_Config_File_Write(written, path));
	ZEM_Config_Record_t read = Zeroed();
	// A clean read prints nothing, so the capture is there to prove the silence.
	CaptureStdout();
	EXPECT_TRUE(ZEM_Config_File_Read(read, path));
	EXPECT_EQ(GetCapturedStdout(), "");
	EXPECT_TRUE(Same(read, written));
}

TEST_F(Config_File, Every_Field_Reads_Back_Equal)
{
	const ZEM_Config_Record_t written = Everything_Changed();
	const std::string path = Dir.Path("zem.cfg");
	ASSERT_TRUE(ZEM_Config_File_Write(written, path));
	ZEM_Config_Record_t read = Zeroed();
	EXPECT_TRUE(ZEM_Config_File_Read(read, path));
	// On failure the file's text is shown, since a byte comparison of two records does not say
	// which field is wrong.
	EXPECT_TRUE(Same(read, written)) << Temp_Dir_t::Read(path);
}

// A record that arrived whole from a client may hold texts the file could not
// carry; the file written from it still loads, without those characters.
TEST_F(Config_File, Unreadable_Texts_From_Outside_Still_Give_A_Loadable_File)
{
	ZEM_Config_Record_t r = Defaults();
	// The quote and the line end would break the quoted form, so the writer leaves them out and
	// "abc" remains.
	std::strcpy(r.Config.Common.Device_Description, "a\"b\nc");
	// The leading dot and the blank go, while the colon stays: "ntpserver:1".
	std::strcpy(r.Config.Common.NTP_Remote_Server, ".ntp server:1");
	// Fills the field to its last byte, without a terminator. The text read back has 31
	// characters, the most that fit with a NUL.
	std::memset(r.Config.Channels[0].Channel_Description, 'x', ZEM_TEXT_SIZE); // no NUL
	const std::string path = Dir.Path("zem.cfg");
	ASSERT_TRUE(ZEM_Config_File_Write(r, path));
	ZEM_Config_Record_t read = Defaults();
	EXPECT_TRUE(ZEM_Config_File_Read(read, path));
	EXPECT_STREQ(read.Config.Common.Device_Description, "abc");
	EXPECT_STREQ(read.Config.Common.NTP_Remote_Server, "ntpserver:1");
	EXPECT_EQ(std::string(read.Config.Channels[0].Channel_Description), std::string(31, 'x'));
}

TEST_F(Config_File, Failed_Write_Leaves_Old_File_And_No_Temporary)
{
	const std::string path = Dir.Write("zem.cfg", "[COMMON]\nDSCP = 9\n");
	// A directory stands where the file should go, so the new file cannot take that name. The
	// second failing write has no parent directory to start in.
	std::filesystem::create_directory(Dir.Path("blocked"));
	EXPECT_FALSE(ZEM_Config_File_Write(Defaults(), Dir.Path("blocked")));
	EXPECT_FALSE(ZEM_Config_File_Write(Defaults(), Dir.Path("missing/zem.cfg")));
	EXPECT_EQ(Temp_Dir_t::Read(path), "[COMMON]\nDSCP = 9\n");
	int entries = 0;
	for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(Dir.Root))
		++entries;
	// A temporary left by either failed write would raise the count to 3.
	EXPECT_EQ(entries, 2); // zem.cfg and blocked/

	// The same call on a usable path replaces the short old text completely.
	EXPECT_TRUE(ZEM_Config_Save(Defaults(), path));
	EXPECT_EQ(Temp_Dir_t::Read(path), Temp_Dir_t::Read(ZEM_TEST_DATA "/zem_defaults.cfg"));
}

TEST_F(Config_File, Missing_Or_Empty_File_Fails_Zero_First_Byte_Succeeds)
{
	ZEM_Config_Record_t r = Defaults();
	CaptureStdout();
	EXPECT_FALSE(ZEM_Config_File_Read(r, Dir.Path("none.cfg")));
	EXPECT_EQ(GetCapturedStdout(), "Config File \"" + Dir.Path("none.cfg") + "\" parsing: Failed\n");
	CaptureStdout();
	// An empty file counts as unreadable, with the same message as a missing one.
	EXPECT_FALSE(ZEM_Config_File_Read(r, Dir.Write("empty.cfg", "")));
	EXPECT_EQ(GetCapturedStdout(), "Config File \"" + Dir.Path("empty.cfg") + "\" parsing: Failed\n");
	// The length is given because the literal would otherwise end at its first byte. A zero byte
	// ends the text, so what follows it is not parsed: the read succeeds and the record stays at
	// the defaults.
	EXPECT_TRUE(ZEM_Config_File_Read(r, Dir.Write("zero.cfg", std::string("\0[x", 3))));
	EXPECT_TRUE(Same(r, Defaults()));
}

// A stored DSCP whose low byte is a DSCP keeps it; one whose low byte is none keeps the
// default, and the log names the value.
TEST_F(Config_File, Stored_Dscp_Keeps_Its_Low_Byte_Or_Says_Why_Not)
{
	ZEM_Config_Record_t r = Defaults();
	// 300 is 256 + 44, and the low byte 44 lies within 0-63.
	EXPECT_TRUE(ZEM_Config_File_Read(r, Dir.Write("low.cfg", "[COMMON]\nDSCP = 300\n")));
	EXPECT_EQ(r.Config.Common.DSCP, 44);

	// Puts back the default of 0, since the read above left 44 in the field.
	r = Defaults();
	CaptureStdout();
	// The low byte of 100 is 100 itself, which is past 63. The value is dropped with a message,
	// yet the read as a whole succeeds.
	EXPECT_TRUE(ZEM_Config_File_Read(r, Dir.Write("high.cfg", "[COMMON]\nDSCP = 100\n")));
	EXPECT_EQ(GetCapturedStdout(), "ZEM Config: DSCP = 100 is not 0-63, kept 0 - Failed\n");
	EXPECT_TRUE(Same(r, Defaults()));
}

// A directory or a FIFO at the file's path is a file that cannot be read: the failure line at
// once (never a wait for a writer of the FIFO), and the load keeps the current record.
TEST_F(Config_File, What_Is_Not_A_Regular_File_Fails_At_Once)
{
	const std::vector<Odd_Path_t> odd = Odd_Paths_Make(Dir, "zem.cfg");
	for (const Odd_Path_t &o : odd) {
		ZEM_Config_Record_t current = Defaults();
		// A value off its default, so a load that fell back to factory settings would differ from
		// the copy taken next.
		current.Config.Common.DSCP = 9;
		const ZEM_Config_Record_t before = current;
		// Both start as true, so a call that never got as far as assigning them fails the checks
		// below.
		bool read = true, loaded = true;
		std::string out;
		EXPECT_TRUE(Odd_Paths_Call(odd[1].Path, [&] {
			CaptureStdout();
			read = ZEM_Config_File_Read(current, o.Path);
			loaded = ZEM_Config_Load(current, o.Path, 32);
			out = GetCapturedStdout();
		})) << o.Kind << ": the reader waited or threw";
		EXPECT_FALSE(read) << o.Kind;
		EXPECT_FALSE(loaded) << o.Kind;
		// rfind with position 0 tests for a prefix: the reader's line must come first, and the
		// loader's output may follow it.
		EXPECT_EQ(out.rfind("Config File \"" + o.Path + "\" parsing: Failed\n", 0), 0u) << o.Kind << ": " << out;
		EXPECT_TRUE(Same(current, before)) << o.Kind;
	}
}

// One text given to the parser, with the expected result, the complete console output and a look
// at the record.
struct Parse_Case {
	const char *Name;
	std::string Text;
	bool Ok;
	std::string Output; // "\x01" stands for the path
	// May be null, in which case the record is not examined.
	std::function<bool(const ZEM_Config_Record_t &)> Check;
};

// Turns the marker byte into the file name the test passes to the parser, so the rows need not
// repeat it.
std::string Expand(const std::string &output)
{
	std::string out;
	for (char c : output)
		out += c == '\x01' ? std::string("zem.cfg") : std::string(1, c);
	return out;
}

class Config_Parse : public testing::TestWithParam<Parse_Case> {};

TEST_P(Config_Parse, Result_Messages_And_Fields)
{
	const Parse_Case &c = GetParam();
	// Starts from the defaults, so Unchanged in a row means that the text had no effect at all.
	ZEM_Config_Record_t r = Defaults();
	CaptureStdout();
	EXPECT_EQ(ZEM_Config_Text_Read(r, c.Text, "zem.cfg"), c.Ok);
	EXPECT_EQ(GetCapturedStdout(), Expand(c.Output));
	if (c.Check) {
		EXPECT_TRUE(c.Check(r));
	}
}

// Ends the output of each refused text, after the line that gives the position and cause.
const std::string Failed = "Config File \"\x01\" parsing: Failed\n";
// Builds the two lines of a syntax error. Line and column count from 1, and state is the parser
// state in which the byte was not allowed: "DSCP" before a section gives 1, 1, "D", "NO".
std::string Syntax(int line, int col, const char *byte, const char *state)
{
	return "Config File \"\x01\": ERROR: [" + std::to_string(line) + "][" + std::to_string(col) + "] \"" +
	       byte + "\" - config parser failed (state:\"" + state + "\")\n" + Failed;
}

// Built once and shared by the rows that check with Unchanged.
const ZEM_Config_Record_t Default_Record = Defaults();
bool Unchanged(const ZEM_Config_Record_t &r)
{
	return Same(r, Default_Record);
}

INSTANTIATE_TEST_SUITE_P(
	Table, Config_Parse,
	testing::Values(
		Parse_Case{"Key_Before_Section", "DSCP = 46\n", false, Syntax(1, 1, "D", "NO"), Unchanged},
		Parse_Case{"Comment_Sign", "# saved\n", false, Syntax(1, 1, "#", "NO"), nullptr},
		Parse_Case{"Blank_After_Bracket", "[ COMMON]\n", false, Syntax(1, 2, "<space>", "SECTION_BEG"), nullptr},
		Parse_Case{"Blank_In_Section_Name", "\n[CH 1]\n", false, Syntax(2, 4, "<space>", "SECTION_TEXT"), nullptr},
		Parse_Case{"No_Blanks_And_No_Line_End", "[CH1]ENABLE=NO", true, "",
			   [](const ZEM_Config_Record_t &r) { return r.Config.Channels[0].Enable == 0; }},
		Parse_Case{"Last_Line_Without_Line_End_Applies", "[COMMON]\nDSCP = 7", true, "",
			   [](const ZEM_Config_Record_t &r) { return r.Config.Common.DSCP == 7; }},
		Parse_Case{"Quoted_Value_With_Blanks", "[COMMON]\nHOSTNAME = \"a b c\"\n", true, "",
			   [](const ZEM_Config_Record_t &r) {
				   return std::string(r.Config.Common.Device_Description) == "a b c";
			   }},
		Parse_Case{"Unquoted_Blank_Splits_Value", "[COMMON]\nHOSTNAME = a b\n", false,
			   Syntax(2, 15, "<newline>", "VAR_NAME"),
			   [](const ZEM_Config_Record_t &r) {
				   // The value before the error is already in the record although the read returns
				   // false: the parser writes as it goes. A caller that must keep its record on
				   // failure has to parse into a copy.
				   return std::string(r.Config.Common.Device_Description) == "a";
			   }},
		Parse_Case{"Quote_Inside_Plain_Value", "[COMMON]\nHOSTNAME = ab\"\n", false,
			   Syntax(2, 14, "\"", "VAR_VALUE"), nullptr},
		Parse_Case{"Text_After_Closing_Quote", "[CH2] CHANNEL_DESCRIPTION = \"x\"y\"\n", false,
			   Syntax(1, 33, "\"", "VAR_NAME"), nullptr},
		Parse_Case{"Section_Beyond_Channels", "[CH33]\nENABLE = NO\n", true,
			   "Warning: \"\x01\"[1][6] Section \"CH33\" - \"UNDEFINED\"\n", Unchanged},
		Parse_Case{"Section_HWTX", "[HWTX] EVENT_LINK_UP = YES\n", true,
			   "Warning: \"\x01\"[1][6] Section \"HWTX\" - \"HWTX\"\n", Unchanged},
		Parse_Case{"Section_In_Lower_Case", "[common]\nDSCP = 1\n", true,
			   "Warning: \"\x01\"[1][8] Section \"common\" - \"UNDEFINED\"\n", Unchanged},
		Parse_Case{"Unknown_Key", "[COMMON]\nFOO = 1\nDSCP=3\n", true,
			   "Warning: \"\x01\"[2][4] [COMMON] Var \"FOO\" - \"UNDEFINED\"\n",
			   [](const ZEM_Config_Record_t &r) { return r.Config.Common.DSCP == 3; }},
		Parse_Case{"Value_Word_As_Key", "[ETH1]YES=NO\n", true,
			   "Warning: \"\x01\"[1][10] [ETH1] Var \"YES\" - \"YES\"\n", Unchanged},
		Parse_Case{"Common_Key_In_Channel", "[CH1] DSCP = 5\n", true, "", Unchanged},
		Parse_Case{"Bad_Address_Dropped", "[COMMON] DEVICE_IP = 1.2.3.256 DEVICE_MASK = 255.255.0\n", true, "",
			   Unchanged},
		Parse_Case{"Bad_MAC_Dropped", "[COMMON] DEVICE_MAC = 00:11:22:33:44:5G\n", true, "", Unchanged},
		Parse_Case{"Out_Of_Range_Dropped", "[CH1] BUF_SIZE = 1999\n[COMMON] NTP_TIME_ZONE = 15\n", true, "",
			   Unchanged},
		Parse_Case{"Negative_Number", "[COMMON] NTP_TIME_ZONE = -12\n", true, "",
			   [](const ZEM_Config_Record_t &r) { return r.Config.Common.NTP_Time_Zone == -12; }},
		Parse_Case{"Word_Of_98_Characters", "[COMMON] HOSTNAME = " + std::string(98, 'h') + "\n", true, "",
			   [](const ZEM_Config_Record_t &r) {
				   // A word of 98 characters passes the parser whole and is then cut to the 31
				   // that the field holds.
				   return std::string(r.Config.Common.Device_Description) == std::string(31, 'h');
			   }},
		Parse_Case{"Word_Of_99_Characters", "[COMMON]\nHOSTNAME = \"" + std::string(99, 'h') + "\"\n", false,
			   "[2][111] word \"" + std::string(98, 'h') + "\" - too long\n" + Failed, Unchanged},
		Parse_Case{"Key_With_Empty_Value_Then_Section", "[COMMON] NTP_REMOTE_SERVER =\n[CH3]", true, "",
			   Unchanged},
		Parse_Case{"Carriage_Returns_Count_As_Lines", "[COMMON]\r\n?", false, Syntax(3, 1, "?", "SECTION_END"),
			   nullptr}),
	[](const testing::TestParamInfo<Parse_Case> &info) { return std::string(info.param.Name); });

// One value set through its section and key, without any file text around it.
struct Value_Case {
	const char *Name;
	ZEM_CONFIG_KEYWORD Section;
	ZEM_CONFIG_KEYWORD Key;
	const char *Value;
	bool Taken;
	// Reads the field under test as int64_t, wide enough for both a negative zone and the unsigned
	// mask 0xFFFFFFFF.
	std::function<int64_t(const ZEM_Config_Record_t &)> Field;
	// For a refused value this is the default, which proves that the refusal left the field alone.
	int64_t Expected; // the field afterwards
};

class Config_Value : public testing::TestWithParam<Value_Case> {};

TEST_P(Config_Value, Edges_Of_Each_Rule)
{
	const Value_Case &c = GetParam();
	ZEM_Config_Record_t r = Defaults();
	EXPECT_EQ(ZEM_Config_Value_Set(r, c.Section, c.Key, c.Value), c.Taken);
	EXPECT_EQ(c.Field(r), c.Expected);
}

// These make a reader for one field, widened to int64_t. The channel index counts from 0 while the
// keywords count from 1, so CH1 goes with CH_FIELD(0, ...) and CH32 with 31.
#define COMMON_FIELD(f) [](const ZEM_Config_Record_t &r) -> int64_t { return r.Config.Common.f; }
#define CH_FIELD(n, f) [](const ZEM_Config_Record_t &r) -> int64_t { return r.Config.Channels[n].f; }
// Shortens the rows by pasting the name onto the keyword prefix.
#define KW(k) ZEM_CONFIG_KEYWORD_##k

// Ranges are tested at the limit and one step past it. Some keys keep low bits instead of
// refusing: QOS 9 becomes 1, OMC code 257 becomes 1 and DSCP 300 becomes 44, while DSCP 320 leaves
// 64 and is refused. Mask 0000FFFE gains bits 0 and 16 and becomes 0001FFFF. A port without digits
// is taken as 0, but one past 32 bits is refused and keeps 20000.
INSTANTIATE_TEST_SUITE_P(
	Table, Config_Value,
	testing::Values(
		Value_Case{"Buf_Below", KW(CH1), KW(BUF_SIZE), "1999", false, CH_FIELD(0, E1_Buf_Size), 4000},
		Value_Case{"Buf_Low", KW(CH1), KW(BUF_SIZE), "2000", true, CH_FIELD(0, E1_Buf_Size), 2000},
		Value_Case{"Buf_High", KW(CH32), KW(BUF_SIZE), "200000", true, CH_FIELD(31, E1_Buf_Size), 200000},
		Value_Case{"Buf_Above", KW(CH1), KW(BUF_SIZE), "200001", false, CH_FIELD(0, E1_Buf_Size), 4000},
		Value_Case{"Zone_Low", KW(COMMON), KW(NTP_TIME_ZONE), "-12", true, COMMON_FIELD(NTP_Time_Zone), -12},
		Value_Case{"Zone_Below", KW(COMMON), KW(NTP_TIME_ZONE), "-13", false, COMMON_FIELD(NTP_Time_Zone), 0},
		Value_Case{"Zone_High", KW(COMMON), KW(NTP_TIME_ZONE), "14", true, COMMON_FIELD(NTP_Time_Zone), 14},
		Value_Case{"Zone_Above", KW(COMMON), KW(NTP_TIME_ZONE), "15", false, COMMON_FIELD(NTP_Time_Zone), 0},
		Value_Case{"Trap_Port_High", KW(COMMON), KW(SNMP_TRAP_DESTINATION_PORT), "65535", true,
			   COMMON_FIELD(SNMP_Trap_Destination_Port), 65535},
		Value_Case{"Trap_Port_Above", KW(COMMON), KW(SNMP_TRAP_DESTINATION_PORT), "65536", false,
			   COMMON_FIELD(SNMP_Trap_Destination_Port), 162},
		Value_Case{"Trap_Port_Negative", KW(COMMON), KW(SNMP_TRAP_DESTINATION_PORT), "-1", false,
			   COMMON_FIELD(SNMP_Trap_Destination_Port), 162},
		Value_Case{"Timeout_Zero", KW(COMMON), KW(SNMP_TRAP_INFORM_TIMEOUT), "0", true,
			   COMMON_FIELD(SNMP_Trap_Inform_Timeout), 0},
		Value_Case{"Timeout_Negative", KW(COMMON), KW(SNMP_TRAP_INFORM_TIMEOUT), "-1", false,
			   COMMON_FIELD(SNMP_Trap_Inform_Timeout), 5},
		Value_Case{"Slip_Negative", KW(COMMON), KW(SLIP_ERROR_COUNT_LEVEL), "-1", false,
			   COMMON_FIELD(Slip_Error_Count_Level), 0},
		Value_Case{"Qos_Low_Bits", KW(COMMON), KW(TDM_VLAN_QOS), "9", true, COMMON_FIELD(TDM_VLAN_QOS), 1},
		// Stored files rely on the value's low byte; a byte past the DS field's six bits is refused.
		Value_Case{"Dscp_High", KW(COMMON), KW(DSCP), "63", true, COMMON_FIELD(DSCP), 63},
		Value_Case{"Dscp_Above", KW(COMMON), KW(DSCP), "64", false, COMMON_FIELD(DSCP), 0},
		Value_Case{"Dscp_Low_Byte_In_Range", KW(COMMON), KW(DSCP), "300", true, COMMON_FIELD(DSCP), 44},
		Value_Case{"Dscp_Low_Byte_Above", KW(COMMON), KW(DSCP), "320", false, COMMON_FIELD(DSCP), 0},
		Value_Case{"Dscp_Negative", KW(COMMON), KW(DSCP), "-1", false, COMMON_FIELD(DSCP), 0},
		Value_Case{"Omc_Low_Bits", KW(CH2), KW(OMC_CODE_IN), "257", true, CH_FIELD(1, OMC_Code_IN), 1},
		Value_Case{"Port_Any_Value", KW(CH1), KW(LOCAL_PORT), "-5", true, CH_FIELD(0, Local_Port), -5},
		Value_Case{"Port_No_Number_Is_0", KW(CH1), KW(LOCAL_PORT), "abc", true, CH_FIELD(0, Local_Port), 0},
		Value_Case{"Port_Past_32_Bits", KW(CH1), KW(LOCAL_PORT), "99999999999", false, CH_FIELD(0, Local_Port),
			   20000},
		Value_Case{"Mask_Gets_Timeslots_0_And_16", KW(CH1), KW(INTERVALS), "0000FFFE", true,
			   [](const ZEM_Config_Record_t &r) -> int64_t { return r.Ex.Intervals[0]; }, 0x0001FFFF},
		Value_Case{"Mask_Without_Digits", KW(CH1), KW(INTERVALS), "xyz", false,
			   [](const ZEM_Config_Record_t &r) -> int64_t { return r.Ex.Intervals[0]; }, 0xFFFFFFFF},
		Value_Case{"Mask_Of_9_Digits", KW(CH1), KW(INTERVALS), "100000000", false,
			   [](const ZEM_Config_Record_t &r) -> int64_t { return r.Ex.Intervals[0]; }, 0xFFFFFFFF},
		Value_Case{"Snmp_3", KW(COMMON), KW(SNMP_VERSION), "3", true, COMMON_FIELD(SNMP_Version), 3},
		Value_Case{"Snmp_Bare_2", KW(COMMON), KW(SNMP_TRAP_VERSION), "2", false, COMMON_FIELD(SNMP_Trap_Version), 2},
		Value_Case{"Snmp_Flag_Is_Int", KW(COMMON), KW(SNMP_ENABLE), "NO", true, COMMON_FIELD(SNMP_Enable), 0},
		Value_Case{"Flag_Lower_Case", KW(COMMON), KW(SSH_ENABLE), "no", false, COMMON_FIELD(SSH_Enable), 1},
		Value_Case{"Dhcp_Flag", KW(COMMON), KW(DHCP_ENABLE), "YES", true, COMMON_FIELD(DHCP_Enable), 1},
		Value_Case{"Event_Flag_Order", KW(CH3), KW(EVENT_SLIP_ERROR_COUNT_LEVEL), "NO", true,
			   CH_FIELD(2, Event_Slip_Error_Count_Level_Enable), 0},
		Value_Case{"Eth_Bit_Set", KW(ETH4), KW(EVENT_LINK_UP), "YES", true,
			   COMMON_FIELD(SW_Eth_Event_Link_Up_Enable), 0x10},
		Value_Case{"Eth_Other_Key", KW(ETH2), KW(ENABLE), "YES", false,
			   COMMON_FIELD(SW_Eth_Event_Link_Down_Enable), 0},
		Value_Case{"Web_Flag", KW(COMMON), KW(WEB_ENABLE), "NO", true,
			   [](const ZEM_Config_Record_t &r) -> int64_t { return r.Ex.WEB_Enable; }, 0},
		Value_Case{"Unknown_Section", KW(HWTX), KW(DSCP), "5", false, COMMON_FIELD(DSCP), 0}),
	[](const testing::TestParamInfo<Value_Case> &info) { return std::string(info.param.Name); });

TEST(Config_Texts, Unreadable_Texts_Are_Refused)
{
	ZEM_Config_Record_t r = Defaults();
	// Refers to r itself, so it shows what each call below has written.
	auto &c = r.Config.Common;
	EXPECT_TRUE(ZEM_Config_Value_Set(r, KW(COMMON), KW(NTP_REMOTE_SERVER), "pool-2.ntp.org"));
	EXPECT_FALSE(ZEM_Config_Value_Set(r, KW(COMMON), KW(NTP_REMOTE_SERVER), "a b"));
	EXPECT_FALSE(ZEM_Config_Value_Set(r, KW(COMMON), KW(NTP_REMOTE_SERVER), ".pool"));
	// The two refused names left the earlier one in place.
	EXPECT_STREQ(c.NTP_Remote_Server, "pool-2.ntp.org");
	// An empty text is accepted and clears the field; this is how a server name is removed.
	EXPECT_TRUE(ZEM_Config_Value_Set(r, KW(COMMON), KW(NTP_REMOTE_SERVER), ""));
	EXPECT_STREQ(c.NTP_Remote_Server, "");

	// Quoted texts refuse the quote and the line end, the characters that would end the value
	// early. Blanks, "#" and commas are fine between quotes.
	EXPECT_FALSE(ZEM_Config_Quoted_Text_Set(c.Device_Description, "say \"hi\""));
	EXPECT_FALSE(ZEM_Config_Quoted_Text_Set(c.Device_Description, "two\nlines"));
	EXPECT_TRUE(ZEM_Config_Quoted_Text_Set(c.Device_Description, "site #4, rack 2"));
	EXPECT_STREQ(c.Device_Description, "site #4, rack 2");
	// Too long a text is cut to 31 characters and still counts as set, unlike one with characters
	// that cannot be stored.
	EXPECT_TRUE(ZEM_Config_Plain_Text_Set(c.NTP_Remote_Server, std::string(40, 'n')));
	EXPECT_EQ(std::string(c.NTP_Remote_Server), std::string(31, 'n'));
}

TEST(Config_Keywords, Names_Both_Ways)
{
	EXPECT_STREQ(ZEM_CONFIG_KEYWORD_Name(ZEM_CONFIG_KEYWORD_TDM_VLAN_QOS), "ZEM_CONFIG_KEYWORD_TDM_VLAN_QOS");
	// Pins the number as well as the name, so inserting a keyword before ETH1 makes this fail.
	EXPECT_STREQ(ZEM_CONFIG_KEYWORD_Short_Name(117), "ETH1");
	// A number past the list and a negative one both give the undefined name rather than an index
	// outside the table.
	EXPECT_STREQ(ZEM_CONFIG_KEYWORD_Short_Name(129), "UNDEFINED");
	EXPECT_STREQ(ZEM_CONFIG_KEYWORD_Name(-1), "ZEM_CONFIG_KEYWORD_UNDEFINED");
	// Each short name must lead back to its own number, so two keywords cannot share a name.
	for (int32_t k = 0; k <= ZEM_CONFIG_KEYWORD_LAST; ++k)
		EXPECT_EQ(ZEM_CONFIG_KEYWORD_From_Text(ZEM_CONFIG_KEYWORD_Short_Name(k)), k);
	// Keywords are matched with their case, which is why "[common]" is an undefined section in the
	// parser table.
	EXPECT_EQ(ZEM_CONFIG_KEYWORD_From_Text("dscp"), ZEM_CONFIG_KEYWORD_UNDEFINED);
	EXPECT_EQ(ZEM_CONFIG_KEYWORD_From_Text(""), ZEM_CONFIG_KEYWORD_UNDEFINED);
	EXPECT_EQ(ZEM_CONFIG_KEYWORD_From_Text(nullptr), ZEM_CONFIG_KEYWORD_UNDEFINED);
	EXPECT_STREQ(ZEM_Config_Parser_State_Text::Short_Name(ZEM_Config_Parser_State_VAR_VALUE_END), "VAR_VALUE_END");
	EXPECT_STREQ(ZEM_Config_Char_Type_Text::Full_Name(ZEM_Config_Char_Type_QUOT), "ZEM_Config_Char_Type_QUOT");
	EXPECT_EQ(ZEM_Config_Char_Class('-'), ZEM_Config_Char_Type_UNDEFINED);
	// Counting the underscore as a letter keeps a key such as DEVICE_IP in one word.
	EXPECT_EQ(ZEM_Config_Char_Class('_'), ZEM_Config_Char_Type_ALPHA);
	EXPECT_EQ(ZEM_Config_Char_Class('\t'), ZEM_Config_Char_Type_SPACE);
	// A carriage return is a line end of its own, hence the two lines for "\r\n" in the parser
	// table.
	EXPECT_EQ(ZEM_Config_Char_Class('\r'), ZEM_Config_Char_Type_NEWLINE);
}

// A separate name for the loader's tests, with the same directory per test.
class Config_Load : public Config_File {};

// A save killed half way left its temporary: the next start's load removes it.
TEST_F(Config_Load, Removes_The_Temporary_Of_A_Killed_Save)
{
	const std::string path = Dir.Path("zem.cfg");
	ASSERT_TRUE(ZEM_Config_Save(Defaults(4), path));
	// Made after the save, so the loader meets a good file and a leftover side by side and has to
	// read the one and remove the other.
	const std::string leftover = Writer_Leftover_Make(path);
	ZEM_Config_Record_t current = Zeroed();
	CaptureStdout();
	EXPECT_TRUE(ZEM_Config_Load(current, path, 4));
	// The text is not needed, but the capture must be ended before another one can start.
	GetCapturedStdout();
	EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(Config_Load, Replaces_Current_Only_On_Success_And_Applies_Channel_Count)
{
	ZEM_Config_Record_t all = Defaults(32);
	const std::string path = Dir.Path("zem.cfg");
	ASSERT_TRUE(ZEM_Config_Save(all, path));

	ZEM_Config_Record_t current = Zeroed();
	CaptureStdout();
	// The file enables all 32 channels; the count given to the loader decides how many remain
	// enabled.
	EXPECT_TRUE(ZEM_Config_Load(current, path, 4));
	EXPECT_EQ(GetCapturedStdout(), "ZEM Config Load - Ok\n");
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n)
		EXPECT_EQ(current.Config.Channels[n].Enable, n < 4 ? 1 : 0) << n;

	// one channel: the file's channels 2..32 are not carried either
	CaptureStdout();
	EXPECT_TRUE(ZEM_Config_Load(current, path, 1));
	GetCapturedStdout();
	for (int n = 0; n < ZEM_CHANNELS_MAX; ++n)
		EXPECT_EQ(current.Config.Channels[n].Enable, n < 1 ? 1 : 0) << n;
	CaptureStdout();
	EXPECT_TRUE(ZEM_Config_Load(current, path, 32));
	GetCapturedStdout();
	// With the full count nothing is switched off, so the file comes back whole even though the
	// record held one channel before.
	EXPECT_TRUE(Same(current, all));

	// A file that breaks off halfway leaves the current record exactly as it was.
	Dir.Write("bad.cfg", "[COMMON]\nDSCP = 9\nHOSTNAME = a b\n");
	// DSCP = 9 stands ahead of the broken line and would be taken by the parser, so an equal
	// record afterwards shows that the loader does not parse straight into the current one.
	const ZEM_Config_Record_t before = current;
	CaptureStdout();
	EXPECT_FALSE(ZEM_Config_Load(current, Dir.Path("bad.cfg"), 32));
	const std::string out = GetCapturedStdout();
	EXPECT_NE(out.find("config parser failed"), std::string::npos);
	EXPECT_NE(out.find("\nZEM Config Load - Failed\n"), std::string::npos) << out;
	EXPECT_TRUE(Same(current, before));
}

// A file the reader refuses (a stray line, a hand edit, a cut write): the factory settings come
// into force, the operator's bytes are kept beside the file and a note names the line; the next
// save writes a whole new file, ends the note and leaves the kept file.
TEST_F(Config_Load, A_Refused_File_Is_Kept_Beside_And_Noted_Until_A_Save)
{
	// Serves both as the base of the damaged texts and as the text expected after the save.
	const std::string saved = ZEM_Config_File_Text(Defaults(32));
	const struct {
		const char *Name;
		std::string Text;
		const char *Where;
	} cases[] = {
		{"stray comment line", saved.substr(0, saved.find("[CH1]")) + "#\n" + saved.substr(saved.find("[CH1]")),
		 "line 57"},
		{"hand edit", std::string(saved).replace(saved.find("DEVICE_IP = 192.168.1.100"), 25, "DEVICE_IP = 10.77.0.1 lab"),
		 "line 3"},
		{"empty", "", "no text"},
	};
	const std::string path = Dir.Path("zem.cfg");
	const std::string kept = path + ".bad";
	// From the second case on, the kept file of the case before is still there, so the load must
	// replace it for the comparison with c.Text to hold.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.Name);
		Dir.Write("zem.cfg", c.Text);
		ZEM_Config_Record_t current = Defaults(32);
		current.Config.Common.DSCP = 1;
		CaptureStdout();
		EXPECT_FALSE(ZEM_Config_Load(current, path, 32));
		const std::string out = GetCapturedStdout();
		const std::string note = "Factory settings in force: \"" + path + "\" could not be read (" + c.Where +
					 "), kept as \"" + kept + "\"";
		// Checks the end alone, because the parser's own messages before it differ from case to
		// case.
		EXPECT_TRUE(out.ends_with("ZEM Config Load - Failed\nZEM Config: " + note + "\n")) << out;
		// The note can be read back later through the configuration path, not just seen once on
		// the console.
		EXPECT_EQ(ZEM_Config_Note_Read(path), note);
		EXPECT_EQ(Temp_Dir_t::Read(kept), c.Text);
		EXPECT_EQ(Temp_Dir_t::Read(path), c.Text) << "the file itself is left to the next save";

		// A successful save is what ends the note; the kept file has to outlive it, so the
		// operator's text can still be looked up.
		ASSERT_TRUE(ZEM_Config_Save(Defaults(32), path));
		EXPECT_EQ(Temp_Dir_t::Read(path), saved);
		EXPECT_EQ(Temp_Dir_t::Read(kept), c.Text);
		EXPECT_EQ(ZEM_Config_Note_Read(path), "");
	}
	// A device never saved has no file: nothing to keep or to note.
	std::filesystem::remove(path);
	// The kept file of the last case must go as well, or the check that none is made would find
	// it.
	std::filesystem::remove(kept);
	ZEM_Config_Record_t current = Defaults(32);
	CaptureStdout();
	EXPECT_FALSE(ZEM_Config_Load(current, path, 32));
	// The exact output, with no third line: a missing file fails the load like a damaged one but
	// produces no note.
	EXPECT_EQ(GetCapturedStdout(), "Config File \"" + path + "\" parsing: Failed\nZEM Config Load - Failed\n");
	EXPECT_FALSE(std::filesystem::exists(kept));
	EXPECT_EQ(ZEM_Config_Note_Read(path), "");
}

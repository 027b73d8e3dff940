/*
 * Checks the text form of the switch record from both sides: a record is saved to a temporary
 * directory and loaded back, and handwritten text is tokenized, checked and stored. Most tests
 * start from the defaults, change a few members and compare whole records byte by byte. The
 * printed messages are part of what is tested, so loads and checks that may print run between the
 * begin and end of a stdout capture. The start-up loader and the exchange loader get the same bad
 * files because they answer differently: the first leaves the defaults in the record, the second
 * keeps the running record.
 */
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <csignal>
#include <iterator>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/testing/odd_paths.h"
#include "common/testing/stdout_capture.h"
#include "common/testing/temp_dir.h"
#include "common/testing/writer_leftover.h"
#include "switch/switch_text.h"
#include "switch/switch_vlans.h"

namespace {

using Record_t = std::unique_ptr<SW_Config_Struct_t>;

// Each call builds a new record owned by the caller, so a test can change one copy and compare it
// with another.
Record_t Defaults()
{
	auto r = std::make_unique<SW_Config_Struct_t>();
	Switch_Config_Defaults_Set(*r);
	return r;
}

// Stricter than Switch_Config_Text_Equal: padding, unused VTU entries and the bytes behind a
// list's end count too. It suits a record that was loaded whole or must not have been touched.
bool Same(const SW_Config_Struct_t &a, const SW_Config_Struct_t &b)
{
	return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(Switch_Config_Text_Save, DefaultsAreTheGoldenTextAndLoadBackByteEqual)
{
	Temp_Dir_t dir;
	const std::string path = dir.Path("sw.cfg");
	ASSERT_EQ(Switch_Config_Text_Save(*Defaults(), path.c_str()), 1);
	// The fixed file catches a format change made to writer and reader together, which a round
	// trip alone would pass.
	EXPECT_EQ(Temp_Dir_t::Read(path), Temp_Dir_t::Read(ZEM_TEST_DATA "/sw_defaults.cfg"));
	auto loaded = std::make_unique<SW_Config_Struct_t>();
	// Loads the golden file and not the one just saved, so the reader is held to the same fixed
	// text as the writer.
	EXPECT_TRUE(Switch_Config_Text_Load(ZEM_TEST_DATA "/sw_defaults.cfg", *loaded));
	EXPECT_TRUE(Same(*loaded, *Defaults()));
}

TEST(Switch_Config_Text_Save, RichRecordRoundTrips)
{
	Switch_Control_t control;
	std::vector<int> vids;
	// 256 VIDs from 4095 down in steps of 7, the last being 4095 - 255 * 7 = 2310. They are
	// scattered and in falling order, so neither an assumed run of neighbours nor an assumed order
	// would pass.
	for (int v = 4095; vids.size() < 256; v -= 7)
		vids.push_back(v);
	Switch_VLANs_Set_List(control, vids.data(), static_cast<int>(vids.size()), false);
	SW_Config_Struct_t &r = *control.Running_Config;
	ASSERT_EQ(r.VTU_Count, 256);
	r.Max_Frame_Size = 0;
	// Neighbouring members get different values on the same port, so two swapped names in the text
	// would show. Port 0, for example, gets Auto_Mode 11, Egress_Rate 12 and Pri0Rate 6.
	for (int p = 0; p < SW_PORTS; p++) {
		SW_Config_Port_Struct_t &port = r.Port[p];
		port.Port_Type = 1 + p % 4;
		port.Auto_Mode = 11 - p;
		port.VID = static_cast<uint16_t>(4095 - p);
		port.Dot1Q_Mode = p % 4;
		port.Egress_Mode = 3 - p % 4;
		port.Egress_Rate = 12 - p;
		port.Pri0Rate = p + 6;
		// These flags are p % 2 and the two on the next line are the opposite, so every port has
		// one group set and the other clear.
		port.VID_Force_Default = port.Discard_Tagged = port.Use_Core_Tag = port.Pri3Rate = p % 2;
		port.Limit_MGMT = port.Discard_Untagged = 1 - p % 2;
		port.Traff_Class = static_cast<uint8_t>(7 - p);
		r.VLAN_Port_Type[p] = p % 5;
		std::snprintf(r.VLAN_Port_List[p], SW_VLAN_LIST_SIZE, "%d-%d,4095", p + 1, p + 100);
	}
	std::memset(r.VLAN_Port_List[5], '9', 99); // the longest text that fits
	// The memset wrote over the terminator of the shorter text from the loop, so a new one has to
	// follow the 99 characters.
	r.VLAN_Port_List[5][99] = 0;
	// vids[3] is 4095 - 3 * 7 = 4074, one of the entries made valid above. Only valid entries are
	// written, so values put into an unused one would be lost in the file.
	SW_VTU_Entry_t &e = r.VTU[vids[3]];
	e.DBNum = 65535;
	e.VID_Priority = 7;
	e.SID = 255;
	e.VID_Policy = e.VID_Pri_Override = 1;
	for (int k = 0; k < SW_SWITCH_PORTS; k++) {
		e.Member_Tag[k] = static_cast<uint8_t>(k % 4);
		e.Port_State[k] = static_cast<uint8_t>(k);
	}
	// Falling values, so that a priority stored under the wrong index does not match by chance.
	for (int k = 0; k < 8; k++)
		r.COS_User_Prio[k] = static_cast<uint8_t>(7 - k);
	for (int k = 0; k < 64; k++)
		r.COS_DSCP[k] = static_cast<uint8_t>(k % 4);

	Temp_Dir_t dir;
	const std::string path = dir.Path("sw.cfg");
	ASSERT_EQ(Switch_Config_Text_Save(r, path.c_str()), 1);
	auto loaded = std::make_unique<SW_Config_Struct_t>();
	Stdout_Capture_Begin();
	EXPECT_TRUE(Switch_Config_Text_Load(path.c_str(), *loaded));
	// Silence matters as much as the result: a value the writer accepts must not draw a message
	// from the reader.
	EXPECT_EQ(Stdout_Capture_End(), "");
	EXPECT_TRUE(Same(*loaded, r));
}

TEST(Switch_Config_Text_Save, RefusesWhatWouldNotLoadAndKeepsTheOldFile)
{
	Temp_Dir_t dir;
	const std::string path = dir.Write("sw.cfg", "old");
	// Every call starts from new defaults and makes one change, so a 0 can only come from that
	// change. All calls aim at the same path, whose old content is checked after them.
	auto bad = [&](auto change) {
		Record_t r = Defaults();
		change(*r);
		return Switch_Config_Text_Save(*r, path.c_str());
	};
	// Written as it is, the quote would end the list and the line break would let the rest pass
	// for a section header.
	EXPECT_EQ(bad([](SW_Config_Struct_t &r) { std::strcpy(r.VLAN_Port_List[2], "1\"\n[SW_X]"); }), 0);
	EXPECT_EQ(bad([](SW_Config_Struct_t &r) { std::strcpy(r.VLAN_Port_List[0], "1\r2"); }), 0);
	// 100 characters fill the list to its last byte and leave no terminator, one more than the
	// longest text that fits.
	EXPECT_EQ(bad([](SW_Config_Struct_t &r) { std::memset(r.VLAN_Port_List[1], '1', 100); }), 0);
	// One past the modes 0 to 3 that the round trip above uses.
	EXPECT_EQ(bad([](SW_Config_Struct_t &r) { r.Port[3].Dot1Q_Mode = 4; }), 0);
	EXPECT_EQ(bad([](SW_Config_Struct_t &r) { r.Max_Frame_Size = 2; }), 0);
	EXPECT_EQ(Temp_Dir_t::Read(path), "old");
	// The parent directory does not exist, so the writer has nowhere to create a file.
	EXPECT_EQ(Switch_Config_Text_Save(*Defaults(), dir.Path("missing/sw.cfg").c_str()), 0);
	// Nothing half-written stays beside the file.
	int entries = 0;
	for (auto &entry : std::filesystem::directory_iterator(dir.Root)) {
		(void)entry;
		entries++;
	}
	// The one entry is the untouched sw.cfg.
	EXPECT_EQ(entries, 1);
}

TEST(Switch_Config_Text_Save, FailedWriteKeepsTheOldFile)
{
	Temp_Dir_t dir;
	// The old content tells a kept file from one that was truncated or replaced.
	const std::string path = dir.Write("sw.cfg", "old");
	// A file size limit makes the writes fail part way, in a child of its own.
	const pid_t child = ::fork();
	ASSERT_GE(child, 0);
	// The limit cannot be raised again without privilege, so it is set in a child and not in the
	// test process. The child reports through its exit status and leaves by _exit, which skips the
	// exit handlers inherited from the parent.
	if (child == 0) {
		// By default this signal kills the process at the limit. Ignored, it lets the write return
		// an error, which is the path under test.
		std::signal(SIGXFSZ, SIG_IGN);
		// Soft and hard limit in bytes. The default text has to be longer than this for the write
		// to fail.
		const struct rlimit limit = {1000, 1000};
		::setrlimit(RLIMIT_FSIZE, &limit);
		::_exit(Switch_Config_Text_Save(*Defaults(), path.c_str()) == 0 ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(::waitpid(child, &status, 0), child);
	// The exit status has a meaning only if the child ended by itself and not by a signal.
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer reported success";
	EXPECT_EQ(Temp_Dir_t::Read(path), "old");
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root), {}), 1);
}

// A writer killed during its save left its temporary: the next start's load removes it.
TEST(Switch_Config_Text_Load, RemovesTheTemporaryOfAKilledSave)
{
	Temp_Dir_t dir;
	const std::string path = dir.Path("sw.cfg");
	// The real file must be good, so that the load below succeeds and the leftover is the only
	// thing out of place.
	ASSERT_EQ(Switch_Config_Text_Save(*Defaults(), path.c_str()), 1);
	const std::string leftover = Writer_Leftover_Make(path);
	auto loaded = std::make_unique<SW_Config_Struct_t>();
	EXPECT_TRUE(Switch_Config_Text_Load(path.c_str(), *loaded));
	EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST(Switch_Config_Text_Save, NeverReplacesWhatIsNotAFile)
{
	Temp_Dir_t dir;
	// A directory stands where the file should go. The save must fail and leave it there.
	std::filesystem::create_directory(dir.Path("sw.cfg"));
	EXPECT_EQ(Switch_Config_Text_Save(*Defaults(), dir.Path("sw.cfg").c_str()), 0);
	EXPECT_TRUE(std::filesystem::is_directory(dir.Path("sw.cfg")));
	// Through a link the file it names is written; the link stays.
	const std::string target = dir.Write("target.cfg", "old");
	// The target holds old text, so the comparison at the end proves that the save reached it
	// through the link.
	std::filesystem::create_symlink(target, dir.Path("link.cfg"));
	EXPECT_EQ(Switch_Config_Text_Save(*Defaults(), dir.Path("link.cfg").c_str()), 1);
	EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.cfg")));
	EXPECT_EQ(Temp_Dir_t::Read(target), Temp_Dir_t::Read(ZEM_TEST_DATA "/sw_defaults.cfg"));
}

// One row of the table below: a text and what the tokenizer and then the check must make of it.
struct Text_Case_t {
	// Becomes part of the test's name, so it must be unique in the table and hold only letters,
	// digits and underscores.
	const char *Name;
	std::string Text;
	// When false, the test ends after the tokenizer, and Checked and Printed are not looked at.
	bool Tokenized;
	bool Checked;
	// The exact output of the check, compared whole. Empty means that nothing may be printed.
	std::string Printed;
};

// GoogleTest finds this overload by the argument's type and prints the short name in its reports
// instead of the raw bytes of the row.
void PrintTo(const Text_Case_t &c, std::ostream *os)
{
	*os << c.Name;
}

// The sections run from the highest VID down to 1. A reader that kept the first 256 it met would
// therefore end with other VLANs than one that keeps the lowest 256.
std::string Vlan_Sections(int count)
{
	std::string text;
	for (int v = count; v >= 1; v--)
		text += "[SW_VLAN" + std::to_string(v) + "]\nVLAN_VID = " + std::to_string(v) + "\n";
	return text;
}

class Switch_Config_Text_Check_Test : public testing::TestWithParam<Text_Case_t> {};

TEST_P(Switch_Config_Text_Check_Test, StoresOrRejectsWithItsLines)
{
	const Text_Case_t &c = GetParam();
	std::vector<Config_Text_Line_t> items;
	// Stops the test on a mismatch, because the items are of no use when the tokenizer disagrees
	// with the row.
	ASSERT_EQ(Config_Text_Tokenize(c.Text.c_str(), items), c.Tokenized);
	if (!c.Tokenized)
		return;
	auto r = std::make_unique<SW_Config_Struct_t>();
	// No defaults lie beneath the text here: the check has to work on a record that holds only
	// zeros.
	std::memset(r.get(), 0, sizeof(*r));
	Stdout_Capture_Begin();
	EXPECT_EQ(Switch_Config_Text_Check(*r, items), c.Checked);
	EXPECT_EQ(Stdout_Capture_End(), c.Printed);
}

INSTANTIATE_TEST_SUITE_P(
	Texts, Switch_Config_Text_Check_Test,
	testing::Values(
		Text_Case_t{"Port6", "[SW_PORT6]\nVID = 3\n", true, false,
			    "ERROR: [1][2]: Section \"SW_PORT6\" - \"UNDEFINED\"\n"
			    "[1:2][SW_PORT6] - bad section name\n"},
		Text_Case_t{"Vlan0", "[SW_VLAN0]\nVLAN_VID = 3\n", true, false,
			    "ERROR: [1][2]: Section \"SW_VLAN0\" - \"UNDEFINED\"\n"
			    "[1:2][SW_VLAN0] - bad section name\n"},
		Text_Case_t{"Vlan4095", "[SW_VLAN4095]\nVLAN_VID = 4095\n", true, true, ""},
		Text_Case_t{"VlanIndexBeyond32Bits", "[SW_VLAN4294967297]\nVLAN_VID = 1\n", true, false,
			    "ERROR: [1][2]: Section \"SW_VLAN4294967297\" - \"UNDEFINED\"\n"
			    "[1:2][SW_VLAN4294967297] - bad section name\n"},
		Text_Case_t{"ListUnquoted", "[SW_PORT1]\nVLAN_PORT_LIST = 1-10\n", false, false, ""},
		Text_Case_t{"ListQuoted", "[SW_PORT1]\nVLAN_PORT_LIST = \"1-10\"\n", true, true, ""},
		Text_Case_t{"ListTooLong", "[SW_PORT1]\nVLAN_PORT_LIST = \"" + std::string(100, '1') + "\"\n",
			    true, false,
			    "[1:2][SW_PORT1] VLAN_PORT_LIST = \"" + std::string(100, '1') +
				    "\" - bad variable value\n"},
		Text_Case_t{"FlagAsOne", "[SW_PORT0]\nIP_PRIO = 1\n", true, false,
			    "[1:2][SW_PORT0] IP_PRIO = 1 - bad variable value\n"},
		Text_Case_t{"V8InUserPrio", "[SW_COS_USER_PRIO]\n V8 = 1\n", true, false,
			    "ERROR: [2][2][\"SW_COS_USER_PRIO\"]: Name \"V8\" - \"UNDEFINED\"\n"
			    "[1:2][SW_COS_USER_PRIO] V8 - bad variable name\n"},
		Text_Case_t{"V63InDscp", "[SW_COS_DSCP]\n V63 = 3\n", true, true, ""},
		Text_Case_t{"TextBeforeHeader", "junk\n[SW_COMMON]\n", false, false, ""},
		Text_Case_t{"BlankLinesBeforeHeader", "\n \n[SW_COMMON]\nMAX_FRAME_SIZE = 1522\n", true, true, ""},
		Text_Case_t{"BlankAfterBracket", "[ SW_COMMON]\n", false, false, ""},
		Text_Case_t{"HeaderAndItemOnOneLine", "[SW_COMMON] MAX_FRAME_SIZE = 1522\n", true, true, ""},
		Text_Case_t{"PortWithoutIndex", "[SW_PORT]\nVID = 3\n", true, false,
			    "[1:2][SW_PORT] - bad section name\n"},
		Text_Case_t{"VlanWithoutIndex", "[SW_VLAN]\nVLAN_VID = 3\n", true, false,
			    "[1:2][SW_VLAN] - bad section name\n"},
		Text_Case_t{"MemberTagWithoutIndex", "[SW_VLAN5]\nMEMBER_TAG_P = 3\n", true, false,
			    "[1:2][SW_VLAN5] MEMBER_TAG_P - bad variable name\n"},
		Text_Case_t{"PortStateWithoutIndex", "[SW_VLAN5]\nPORT_STATE_P = 3\n", true, false,
			    "[1:2][SW_VLAN5] PORT_STATE_P - bad variable name\n"},
		Text_Case_t{"VWithoutIndex", "[SW_COS_DSCP]\nV = 3\n", true, false,
			    "[1:2][SW_COS_DSCP] V - bad variable name\n"},
		Text_Case_t{"UnknownValueWord", "[SW_PORT2]\nDOT1Q_MODE = Secure\n", true, false,
			    "ERROR: [2][14][\"SW_PORT2\"][\"DOT1Q_MODE\"]: Value \"Secure\" - \"UNDEFINED\"\n"
			    "[1:2][SW_PORT2] DOT1Q_MODE = Secure - bad variable value\n"},
		Text_Case_t{"NumberBeyond32Bits", "[SW_PORT2]\nVID = 99999999999\n", true, false,
			    "[1:2][SW_PORT2] VID = 99999999999 - bad variable value\n"},
		Text_Case_t{"NameNotOfTheSection", "[SW_COMMON]\nVID = 3\n", true, false,
			    "[1:2][SW_COMMON] VID - bad variable name\n"},
		Text_Case_t{"ThreeHundredVlans", Vlan_Sections(300), true, true, "Warning: too many VLANs\n"}),
	[](const testing::TestParamInfo<Text_Case_t> &info) { return info.param.Name; });

TEST(Config_Text_Tokenize, PositionsAndTheLastLineWithoutItsEnd)
{
	std::vector<Config_Text_Line_t> items;
	ASSERT_TRUE(Config_Text_Tokenize("[SW_PORT1]\nVID = 7  TRAFF_CLASS=3\nVLAN_PORT_LIST = \"1,5", items));
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(items[0].Section, "SW_PORT1");
	EXPECT_EQ(items[0].Section_Line, 1);
	EXPECT_EQ(items[0].Section_Column, 2);
	EXPECT_EQ(items[1].Name, "TRAFF_CLASS");
	EXPECT_EQ(items[1].Name_Line, 2);
	// Columns count from 1: "VID = 7" takes 1 to 7, two blanks follow, and the name starts at 10.
	// Its 11 letters end at 20, the equals sign is at 21 and the value at 22.
	EXPECT_EQ(items[1].Name_Column, 10);
	EXPECT_EQ(items[1].Value_Column, 22);
	// The tokenizer only splits the text. At this stage no keyword has been assigned to the name.
	EXPECT_EQ(items[1].Name_Keyword, -1);
	EXPECT_EQ(items[2].Value, "\"1,5");

	auto r = Defaults();
	// The result is left open because of the cut list in the same text. What counts is that the
	// numbers before it are stored.
	Switch_Config_Text_Check(*r, items);
	EXPECT_EQ(r->Port[1].VID, 7);
	EXPECT_EQ(r->Port[1].Traff_Class, 3);

	// A value cut by the end of the text is stored, as on a line of its own.
	items.clear();
	ASSERT_TRUE(Config_Text_Tokenize("[SW_COMMON]\nMAX_FRAME_SIZE = 1522", items));
	ASSERT_TRUE(Switch_Config_Text_Check(*r, items));
	// The record holds a code and not the size in bytes: 1522 is stored as 0.
	EXPECT_EQ(r->Max_Frame_Size, 0);
}

TEST(Switch_Config_Text_Check, ThreeHundredVlansKeepThe256Lowest)
{
	std::vector<Config_Text_Line_t> items;
	ASSERT_TRUE(Config_Text_Tokenize(Vlan_Sections(300).c_str(), items));
	auto r = Defaults();
	// The warning about too many VLANs is checked in the table above. Here the capture only keeps
	// it out of the test's output.
	Stdout_Capture_Begin();
	Switch_Config_Text_Check(*r, items);
	Stdout_Capture_End();
	EXPECT_EQ(r->VTU_Count, 256);
	EXPECT_EQ(Switch_VTU_Valid_Count(*r), 256);
	// 256 and 257 are the two sides of the border: of the VLANs 300 to 1, the 44 highest are
	// dropped.
	EXPECT_TRUE(r->VTU[256].Valid);
	EXPECT_FALSE(r->VTU[257].Valid);
}

TEST(Switch_Config_Text_Load, UnusableFilesGiveTheDefaults)
{
	Temp_Dir_t dir;
	// A missing file, an empty one and two that begin with a good section. A good start must not
	// leave its values behind when a later line is refused.
	for (const std::string &path :
	     {dir.Path("missing.cfg"), dir.Write("empty.cfg", ""), dir.Write("bad.cfg", "[SW_COMMON]\nMAX_FRAME_SIZE = 1522\n[SW_PORT0]\nVID = x-1\n"),
	      dir.Write("rejected.cfg", "[SW_COMMON]\nMAX_FRAME_SIZE = 1522\n[SW_PORT0]\nIP_PRIO = 1\n")}) {
		auto r = std::make_unique<SW_Config_Struct_t>();
		// A fill that is not the defaults, so a loader that returned without writing the record
		// would be caught.
		std::memset(r.get(), 0x33, sizeof(*r));
		Stdout_Capture_Begin();
		EXPECT_FALSE(Switch_Config_Text_Load(path.c_str(), *r)) << path;
		Stdout_Capture_End();
		EXPECT_TRUE(Same(*r, *Defaults())) << path;
	}
}

TEST(Switch_Config_Exchange_Load, BadFileKeepsTheRunningRecord)
{
	Temp_Dir_t dir;
	Switch_Control_t control;
	// Marks the running record, so that replacing it with defaults would be noticed.
	control.Running_Config->Port[2].VID = 77;
	auto before = std::make_unique<SW_Config_Struct_t>(*control.Running_Config);
	const std::string bad = dir.Write("bad.cfg", "[SW_PORT0]\nIP_PRIO = 1\n");
	Stdout_Capture_Begin();
	EXPECT_FALSE(Switch_Config_Exchange_Load(control, bad.c_str()));
	EXPECT_FALSE(Switch_Config_Exchange_Load(control, dir.Path("none.cfg").c_str()));
	Stdout_Capture_End();
	EXPECT_TRUE(Same(*control.Running_Config, *before));

	auto good_record = Defaults();
	good_record->Max_Frame_Size = 1;
	const std::string good = dir.Path("good.cfg");
	ASSERT_EQ(Switch_Config_Text_Save(*good_record, good.c_str()), 1);
	EXPECT_TRUE(Switch_Config_Exchange_Load(control, good.c_str()));
	EXPECT_EQ(control.Running_Config->Max_Frame_Size, 1);
	// The 77 set at the start must be gone: nothing of the old record is merged into the new one.
	EXPECT_EQ(control.Running_Config->Port[2].VID, good_record->Port[2].VID) << "a good file replaces the record whole";
}

// A text cut short parses, but its record would leave ports without a type and the VLAN and
// priority tables empty: the writer refuses such a record, and so does every load.
TEST(Switch_Config_Exchange_Load, APartialTextKeepsTheRunningRecordAndSaysWhy)
{
	Temp_Dir_t dir;
	const std::string full = Temp_Dir_t::Read(ZEM_TEST_DATA "/sw_defaults.cfg");
	const std::size_t port3 = full.find("[SW_PORT3]");
	ASSERT_NE(port3, std::string::npos);
	std::string nul_before_port3 = full;
	// Code that treats the file as a C string would stop here and see ports 0 to 2 only.
	nul_before_port3.insert(port3, 1, '\0');
	const struct {
		const char *Name;
		// A std::string keeps its length, so the zero byte and the text behind it reach the file.
		std::string Text;
		// A piece of the message that names the section. The 300-byte cut gives no port number,
		// since where it falls depends on the text.
		const char *Why;
	} cases[] = {
		{"common only", "[SW_COMMON]\nMAX_FRAME_SIZE = 1632\n", "[SW_PORT0]"},
		{"first 300 bytes", full.substr(0, 300), "[SW_PORT"},
		{"NUL before port 3", nul_before_port3, "[SW_PORT3]"},
	};
	for (const auto &c : cases) {
		Switch_Control_t control;
		control.Running_Config->Port[2].VID = 77;
		const auto before = std::make_unique<SW_Config_Struct_t>(*control.Running_Config);
		const std::string path = dir.Write("partial.cfg", c.Text);
		Stdout_Capture_Begin();
		EXPECT_FALSE(Switch_Config_Exchange_Load(control, path.c_str())) << c.Name;
		const std::string printed = Stdout_Capture_End();
		EXPECT_TRUE(Same(*control.Running_Config, *before)) << c.Name;
		EXPECT_NE(printed.find(c.Why), std::string::npos) << c.Name << ": " << printed;
		EXPECT_NE(printed.find("missing or incomplete"), std::string::npos) << c.Name << ": " << printed;

		// The start-up loader has no running record to keep, so for the same file it must fill in
		// the defaults.
		auto loaded = std::make_unique<SW_Config_Struct_t>();
		Stdout_Capture_Begin();
		EXPECT_FALSE(Switch_Config_Text_Load(path.c_str(), *loaded)) << c.Name;
		Stdout_Capture_End();
		EXPECT_TRUE(Same(*loaded, *Defaults())) << c.Name << ": the loader's defaults, not the part";
	}
}

// A directory, a FIFO or a link to one of them is a bad file for every reader of the text:
// no exception, no wait for a writer of the FIFO.
TEST(Switch_Config_Text_Load, WhatIsNotARegularFileIsABadFileAtOnce)
{
	Temp_Dir_t dir;
	const std::vector<Odd_Path_t> odd = Odd_Paths_Make(dir, "sw.cfg");
	// Relies on Odd_Paths_Make returning the FIFO as its second entry.
	const std::string fifo = odd[1].Path;
	for (const Odd_Path_t &o : odd) {
		Switch_Control_t control;
		control.Running_Config->Port[2].VID = 77;
		const auto before = std::make_unique<SW_Config_Struct_t>(*control.Running_Config);
		// Three of these start as the opposite of what is expected, so a call that did not run
		// cannot pass.
		bool loaded = true, exchanged = true, changed = false, not_saved = false;
		auto record = std::make_unique<SW_Config_Struct_t>();
		auto scratch = std::make_unique<SW_Config_Struct_t>();
		EXPECT_TRUE(Odd_Paths_Call(fifo, [&] {
			loaded = Switch_Config_Text_Load(o.Path.c_str(), *record);
			exchanged = Switch_Config_Exchange_Load(control, o.Path.c_str());
			// The same record stands for running and applied, so only the file can raise a flag.
			Switch_Config_Changed_Check(*before, *before, o.Path.c_str(), *scratch, changed, not_saved);
		})) << o.Kind << ": the reader waited or threw";
		EXPECT_FALSE(loaded) << o.Kind;
		EXPECT_TRUE(Same(*record, *Defaults())) << o.Kind;
		EXPECT_FALSE(exchanged) << o.Kind;
		EXPECT_TRUE(Same(*control.Running_Config, *before)) << o.Kind;
		EXPECT_TRUE(not_saved) << o.Kind << ": a start-up file that cannot be used is not saved";
	}
	// A link to a regular file is read through, as the writer writes through it.
	std::filesystem::create_symlink(ZEM_TEST_DATA "/sw_defaults.cfg", dir.Path("link.cfg"));
	auto record = std::make_unique<SW_Config_Struct_t>();
	EXPECT_TRUE(Switch_Config_Text_Load(dir.Path("link.cfg").c_str(), *record));
}

TEST(Switch_Config_Changed_Check, FlagsOnlyEverSet)
{
	Temp_Dir_t dir;
	Switch_Control_t control;
	const std::string path = dir.Path("sw.cfg");
	auto &running = *control.Running_Config;
	auto &applied = *control.Applied_Config;
	auto &scratch = *control.Scratch_Config;

	// The last two flags are the expected not_saved of Switch_Config_Changed_Check and of
	// Switch_Config_Saved_Check. They part when the file is missing: the first check reports it,
	// the second does not.
	struct Case_t {
		bool Saved;       // the file holds the running record
		bool Differ;      // running differs from applied
		bool Changed, Not_Saved_Changed, Not_Saved_Saved;
	};
	for (const Case_t c : {Case_t{true, false, false, false, false}, Case_t{true, true, true, false, false},
			       Case_t{false, false, false, true, false}}) {
		// The file of the previous case would otherwise make an unsaved case look saved.
		std::filesystem::remove(path);
		Switch_Config_Defaults_Set(running);
		Switch_Config_Defaults_Set(applied);
		if (c.Saved) {
			ASSERT_EQ(Switch_Config_Text_Save(running, path.c_str()), 1);
		}
		if (c.Differ) {
			running.Port[1].Traff_Class = 5;
			applied.Port[1].Traff_Class = 0;
		}
		// Traff_Class was changed after the first save, so the file is written again to match the
		// running record.
		if (c.Saved && c.Differ) {
			ASSERT_EQ(Switch_Config_Text_Save(running, path.c_str()), 1);
		}
		bool changed = false, not_saved = false;
		Switch_Config_Changed_Check(running, applied, path.c_str(), scratch, changed, not_saved);
		EXPECT_EQ(changed, c.Changed);
		EXPECT_EQ(not_saved, c.Not_Saved_Changed);
		changed = false, not_saved = false;
		Switch_Config_Saved_Check(running, applied, path.c_str(), scratch, changed, not_saved);
		EXPECT_EQ(not_saved, c.Not_Saved_Saved);
		// Both flags go in set, with nothing different between running and applied, to show that
		// the check leaves them alone.
		changed = true, not_saved = true;
		Switch_Config_Saved_Check(running, running, path.c_str(), scratch, changed, not_saved);
		EXPECT_TRUE(changed && not_saved) << "never cleared";
	}
	// A saved file that differs from the running record.
	ASSERT_EQ(Switch_Config_Text_Save(running, path.c_str()), 1);
	running.Port[4].VID = 9;
	bool changed = false, not_saved = false;
	// Running is passed twice, so changed must stay false while the VID in the file differs.
	Switch_Config_Saved_Check(running, running, path.c_str(), scratch, changed, not_saved);
	EXPECT_FALSE(changed);
	EXPECT_TRUE(not_saved);
}

TEST(Switch_Config_Text_Equal, ComparesWhatTheFileCarries)
{
	SW_Config_Struct_t a, b;
	Switch_Config_Defaults_Set(a);
	Switch_Config_Defaults_Set(b);
	// Unused VTU entries, padding and the bytes behind a list's end are not written.
	b.VTU[7].Member_Tag[3] = 1;
	// The defaults leave entry 7 unused, which is why these differences must not count yet.
	b.VTU[7].VID = 7;
	b.Port[2].Pad_VID[0] = 0x55;
	b.VLAN_Port_List[1][50] = 'x';
	EXPECT_TRUE(Switch_Config_Text_Equal(a, b));
	// The same bytes in a used entry are.
	a.VTU[7].Valid = b.VTU[7].Valid = 1;
	EXPECT_FALSE(Switch_Config_Text_Equal(a, b));
	a.VTU[7] = b.VTU[7];
	EXPECT_TRUE(Switch_Config_Text_Equal(a, b));
	// Index 1 lies inside the list's text, unlike index 50 above, so this change reaches the file.
	b.VLAN_Port_List[1][1] = '0';
	EXPECT_FALSE(Switch_Config_Text_Equal(a, b));
}

} // namespace

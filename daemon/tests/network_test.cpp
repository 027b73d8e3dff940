// eth0 and its VLAN interfaces, the host name, the time zone and the local time, and the
// kernel's view read back: on a model of the interfaces, and for real inside a private
// network namespace.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "common/config_record.h"
#include "common/testing/captured_output.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/text_checks.h"
#include "daemon/network.h"
#include "daemon/testing/private_network.h"
#include "daemon/testing/recording_network.h"

namespace {

using Texts = std::vector<std::string>;

int32_t IP(const char *text)
{
	int32_t value = 0;
	IP_Str_To_Value(text, value);
	return value;
}

class Network_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Done here and not in the member's initialiser, because Log is declared after Net and
		// does not exist yet when Net is built.
		Net.Out = Log.File;
		Recording_Network_t::Interface_t eth0;
		eth0.Address = IP("10.0.0.2");
		eth0.Mask = IP("255.255.255.0");
		const uint8_t mac[6] = {0x02, 0xE0, 0x00, 0x00, 0x00, 0x01};
		std::memcpy(eth0.MAC, mac, 6);
		// The broadcast flag is there as a bystander: a change of the up flag must leave it alone.
		eth0.Flags = IFF_UP | IFF_BROADCAST;
		eth0.Index = 2;
		Net.Interfaces["eth0"] = eth0;
	}

	Temp_Dir_t Dir;
	// The order of these members matters. The model needs the directory, and each scope puts its
	// object in the place of the real system or command runner for as long as the scope lives. In
	// reverse order of destruction a scope ends before the object it points to.
	Recording_Network_t Net{Dir};
	Network_System_Scope_t Net_Scope{Net};
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Runner_Scope{Runner};
	Captured_t Log;
};

// ---------------------------------------------------------------- interface operations

TEST_F(Network_Test, Interface_Operations_Keep_Other_Flags_And_Set_Mask_After_Address)
{
	// The flags are read, one bit is changed and the result is written back. Writing plain zero
	// would also take the interface down but lose the broadcast flag.
	EXPECT_TRUE(Interface_Up_Set("eth0", false));
	EXPECT_EQ(Net.Interfaces["eth0"].Flags, IFF_BROADCAST);
	// Starts at neither 0 nor 1, so the zero found afterwards must have been written by the call.
	uint8_t up = 7;
	EXPECT_TRUE(Interface_Is_Up("eth0", up));
	EXPECT_EQ(up, 0);
	EXPECT_TRUE(Interface_Address_Set("eth0", IP("192.168.5.5"), IP("255.255.0.0")));
	EXPECT_EQ(Net.Requests, (Texts{"SIOCSIFFLAGS eth0 down", "SIOCSIFADDR eth0 192.168.5.5",
				       "SIOCSIFNETMASK eth0 255.255.0.0"}));

	// A failed address still gets its mask; the result says the address failed.
	Net.Requests.clear();
	Net.Failing = {SIOCSIFADDR};
	EXPECT_FALSE(Interface_Address_Set("eth0", IP("192.168.5.6"), IP("255.255.255.0")));
	EXPECT_EQ(Net.Requests, (Texts{"SIOCSIFADDR eth0 192.168.5.6", "SIOCSIFNETMASK eth0 255.255.255.0"}));

	// A read that fails leaves the output alone; a name too long for the request is refused.
	int32_t address = 42;
	EXPECT_FALSE(Interface_Address_Get("eth9", address));
	EXPECT_EQ(address, 42);
	// The name has 18 characters, while an interface request has room for 15 and the closing zero.
	// Cutting it short could address another interface.
	EXPECT_FALSE(Interface_Up_Set("eth0.1234567890123", true));
}

// ---------------------------------------------------------------- VLAN interfaces

struct VLAN_Case_t {
	const char *Name;
	// Old record: VLANs on, control 100, TDM 300, VLAN addresses forced, MACs not.
	void (*Old)(ZEM_Config_Common_Struct_t &);
	// Changes a copy of the old record, so the two records differ only by what the case is about.
	void (*New)(ZEM_Config_Common_Struct_t &);
	// What goes through the command runner is kept apart from the requests made directly to the
	// kernel. The order within each list is checked, the order between the two is not.
	Texts Commands;
	Texts Requests;
};

// GoogleTest finds this by argument type and prints the case's name in place of the bytes of the
// structure.
void PrintTo(const VLAN_Case_t &c, std::ostream *os)
{
	*os << c.Name;
}

void VLANs_On(ZEM_Config_Common_Struct_t &c)
{
	c.VLAN_Enable = 1;
	// The ID becomes part of the interface name: 100 is eth0.100, and the TDM ID 300 is eth0.300.
	c.Control_VLAN_ID = 100;
	c.Control_VLAN_IP = IP("10.1.0.2");
	c.Control_VLAN_IP_Force = 1;
	c.Control_VLAN_Mask = IP("255.255.255.0");
	c.Control_VLAN_Mask_Force = 1;
	c.TDM_VLAN_ID = 300;
	c.TDM_VLAN_IP = IP("10.3.0.2");
	c.TDM_VLAN_IP_Force = 1;
	c.TDM_VLAN_Mask = IP("255.255.0.0");
	c.TDM_VLAN_Mask_Force = 1;
}

class VLAN_Setup_Test : public Network_Test, public ::testing::WithParamInterface<VLAN_Case_t> {
protected:
	void SetUp() override
	{
		Network_Test::SetUp();
		// The interfaces of the old record are in place as it wanted them.
		for (const auto &[name, ip, mask] :
		     {std::tuple{"eth0.100", "10.1.0.2", "255.255.255.0"}, std::tuple{"eth0.300", "10.3.0.2", "255.255.0.0"}}) {
			// A copy of eth0, so the VLAN interface already has eth0's MAC. That is why a case
			// which keeps an ID and forces no MAC expects no hardware address request. Writing to
			// the map directly also leaves the list of requests empty.
			Recording_Network_t::Interface_t i = Net.Interfaces["eth0"];
			i.Address = IP(ip);
			i.Mask = IP(mask);
			Net.Interfaces[name] = i;
		}
	}
};

TEST_P(VLAN_Setup_Test, Commands_Follow_The_Record)
{
	const VLAN_Case_t &c = GetParam();
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	old.Config.Common.Device_IP = IP("10.0.0.2");
	old.Config.Common.Device_Mask = IP("255.255.255.0");
	VLANs_On(old.Config.Common);
	if (c.Old)
		c.Old(old.Config.Common);
	ZEM_Config_Record_t record = old;
	c.New(record.Config.Common);

	// The result is not checked here: the recording runner only notes the vconfig command, so an
	// interface such as eth0.200 does not come into being and the set-up reports it as absent.
	VLAN_Interfaces_Setup(&record, &old, true);
	EXPECT_EQ(Runner.Texts(), c.Commands);
	EXPECT_EQ(Net.Requests, c.Requests);
}

INSTANTIATE_TEST_SUITE_P(
	Network, VLAN_Setup_Test,
	::testing::Values(
		VLAN_Case_t{"Control_ID_Changed",
			    nullptr,
			    [](ZEM_Config_Common_Struct_t &c) { c.Control_VLAN_ID = 200; },
			    {"vconfig rem eth0.100", "vconfig add eth0 200", "ifconfig eth0.200 10.1.0.2 netmask 255.255.255.0",
			     "ifconfig eth0.200 up"},
			    {"SIOCSIFHWADDR eth0.200 02:E0:00:00:00:01"}},
		VLAN_Case_t{"VLANs_Off", nullptr, [](ZEM_Config_Common_Struct_t &c) { c.VLAN_Enable = 0; },
			    {"vconfig rem eth0.100", "vconfig rem eth0.300"}, {}},
		// The addresses follow the IDs: each interface gets the other one's address.
		VLAN_Case_t{"IDs_Swapped", nullptr,
			    [](ZEM_Config_Common_Struct_t &c) { std::swap(c.Control_VLAN_ID, c.TDM_VLAN_ID); },
			    {"ifconfig eth0.300 10.1.0.2 netmask 255.255.255.0",
			     "ifconfig eth0.100 10.3.0.2 netmask 255.255.0.0"},
			    {}},
		VLAN_Case_t{"Same_Settings_Nothing_To_Do", nullptr, [](ZEM_Config_Common_Struct_t &) {}, {}, {}},
		// The ID stays, the address moves: the interface follows the record.
		VLAN_Case_t{"Address_Changed_ID_Kept", nullptr,
			    [](ZEM_Config_Common_Struct_t &c) { c.Control_VLAN_IP = IP("10.1.0.9"); },
			    {"ifconfig eth0.100 10.1.0.9 netmask 255.255.255.0"}, {}},
		VLAN_Case_t{"MAC_Forced_ID_Kept", nullptr,
			    [](ZEM_Config_Common_Struct_t &c) {
				    // Differs from the MAC that eth0.300 took over from eth0, so exactly one
				    // request follows. eth0.100 is not forced and already matches eth0.
				    const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
				    std::memcpy(c.TDM_VLAN_MAC, mac, 6);
				    c.TDM_VLAN_MAC_Force = 1;
			    },
			    {},
			    {"SIOCSIFHWADDR eth0.300 02:00:00:00:01:00"}},
		// Both VLANs on one new ID: one interface, with the control VLAN's settings.
		VLAN_Case_t{"Both_On_One_New_ID",
			    [](ZEM_Config_Common_Struct_t &c) { c.VLAN_Enable = 0; },
			    [](ZEM_Config_Common_Struct_t &c) {
				    // The old record has its VLANs off, so its IDs 100 and 300 count as unused and
				    // no removal is expected, although both are still set in it.
				    c.VLAN_Enable = 1;
				    // The second VLAN finds the ID already handled: one add, one address and one
				    // MAC request, not two.
				    c.Control_VLAN_ID = c.TDM_VLAN_ID = 400;
			    },
			    {"vconfig add eth0 400", "ifconfig eth0.400 10.1.0.2 netmask 255.255.255.0", "ifconfig eth0.400 up"},
			    {"SIOCSIFHWADDR eth0.400 02:E0:00:00:00:01"}}),
	[](const ::testing::TestParamInfo<VLAN_Case_t> &info) { return std::string(info.param.Name); });

// A VLAN in use whose interface is not there after the set-up (vconfig failed) fails it, named;
// one whose interface is there does not.
TEST_F(Network_Test, VLAN_Setup_Fails_When_An_Interface_Was_Not_Made)
{
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	ZEM_Config_Record_t record = old;
	VLANs_On(record.Config.Common);
	// The runner accepts the vconfig commands without creating anything, just as a tool that
	// failed would leave things. Both interfaces are reported, so the first failure does not end
	// the check.
	EXPECT_FALSE(VLAN_Interfaces_Setup(&record, &old, true));
	EXPECT_NE(Log.Text().find("VLAN interface eth0.100 - Failed\r\n"), std::string::npos) << Log.Text();
	EXPECT_NE(Log.Text().find("VLAN interface eth0.300 - Failed\r\n"), std::string::npos) << Log.Text();

	// From here the interfaces are put in by hand, one at a time, to show that each VLAN in use is
	// checked on its own.
	Net.Interfaces["eth0.100"] = Net.Interfaces["eth0"];
	EXPECT_FALSE(VLAN_Interfaces_Setup(&record, &old, false)) << "the TDM VLAN still has none";
	Net.Interfaces["eth0.300"] = Net.Interfaces["eth0"];
	EXPECT_TRUE(VLAN_Interfaces_Setup(&record, &old, false));
	// The records change places: the one with VLANs off is now the wanted one.
	EXPECT_TRUE(VLAN_Interfaces_Setup(&old, &record, false)) << "VLANs off need no interface";
}

TEST_F(Network_Test, VLAN_MAC_Step_Says_What_It_Did)
{
	Recording_Network_t::Interface_t vlan = Net.Interfaces["eth0"];
	// Differs from eth0's MAC in the last byte, so the first call below has something to change.
	const uint8_t other[6] = {0x02, 0, 0, 0, 0, 0x99};
	std::memcpy(vlan.MAC, other, 6);
	Net.Interfaces["eth0.7"] = vlan;

	// Not forced: the VLAN interface takes eth0's MAC.
	const uint8_t none[6] = {};
	Interface_MAC_Change(true, 7, none);
	// Forced and already in place.
	Interface_MAC_Change(true, 7, Net.Interfaces["eth0"].MAC);
	// The first call also changed the model, so the second finds the wanted MAC in place and sends
	// no request. One request and two log lines are the result.
	EXPECT_EQ(Net.Requests, (Texts{"SIOCSIFHWADDR eth0.7 02:E0:00:00:00:01"}));
	EXPECT_EQ(Log.Text(), "eth0.7 mac 02:E0:00:00:00:01 - changed\r\n"
			      "eth0.7 mac 02:E0:00:00:00:01 - not changed\r\n");

	// Address and mask are those the interface already has, so no command runs and the log alone
	// tells of the step.
	VLAN_Interface_Address_Set(true, 7, Net.Interfaces["eth0.7"].Address, Net.Interfaces["eth0.7"].Mask);
	EXPECT_TRUE(Runner.Texts().empty());
	EXPECT_NE(Log.Text().find("ifconfig eth0.7 10.0.0.2 netmask 255.255.255.0 - not changed\r\n"),
		  std::string::npos);
}

// ---------------------------------------------------------------- host name, time zone, time

const std::string Hosts_Text_Of(const std::string &name)
{
	// The exact text of the hosts file for a name, without a newline at the end. The comparison
	// covers every byte, so a change of spacing in the program has to be repeated here.
	return "127.0.0.1       localhost.localdomain           localhost\n\n127.0.0.1 " + name;
}

TEST_F(Network_Test, Hostname_Runs_Without_Shell_And_Rewrites_Only_Changed_Files)
{
	EXPECT_TRUE(Hostname_Set("gw-north.lab_1"));
	ASSERT_EQ(Runner.Requests().size(), 1u);
	// The name is an argument of its own and passes through no shell.
	EXPECT_EQ(Runner.Requests()[0].Argv, (Texts{"hostname", "gw-north.lab_1"}));
	EXPECT_EQ(Temp_Dir_t::Read(Net.Hosts_Path), Hosts_Text_Of("gw-north.lab_1"));
	EXPECT_EQ(Temp_Dir_t::Read(Net.Hostname_Path), "gw-north.lab_1");

	// Same name again: the tool runs, the files are left as they are.
	const utimbuf old_times{1000000000, 1000000000};
	::utime(Net.Hosts_Path.c_str(), &old_times);
	::utime(Net.Hostname_Path.c_str(), &old_times);
	// The files were dated back to 2001 just before. Modification times are compared in whole
	// seconds, so without this a rewrite within the same second would go unnoticed.
	EXPECT_TRUE(Hostname_Set("gw-north.lab_1"));
	EXPECT_EQ(Runner.Requests().size(), 2u);
	struct stat st;
	ASSERT_EQ(::stat(Net.Hosts_Path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mtime, 1000000000);
	ASSERT_EQ(::stat(Net.Hostname_Path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mtime, 1000000000);
}

// The host files are replaced whole, never truncated and rewritten in place: a reader that
// holds the old file (here a second link to it) keeps reading it whole.
TEST_F(Network_Test, Hostname_Files_Are_Replaced_Not_Rewritten_In_Place)
{
	Dir.Write("hosts", Hosts_Text_Of("old"));
	Dir.Write("hostname", "old");
	// A hard link is a second name for the same file. Truncating and writing in place would change
	// the text under both names; renaming a new file over the path leaves the link with the old
	// one.
	ASSERT_EQ(::link(Net.Hosts_Path.c_str(), Dir.Path("hosts.reader").c_str()), 0);
	ASSERT_EQ(::link(Net.Hostname_Path.c_str(), Dir.Path("hostname.reader").c_str()), 0);
	EXPECT_TRUE(Hostname_Set("gw-south"));
	EXPECT_EQ(Temp_Dir_t::Read(Net.Hosts_Path), Hosts_Text_Of("gw-south"));
	EXPECT_EQ(Temp_Dir_t::Read(Net.Hostname_Path), "gw-south");
	// The old text must be complete, not merely present: a reader that opened the file before the
	// change sees no half-written state.
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("hosts.reader")), Hosts_Text_Of("old"));
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("hostname.reader")), "old");
}

TEST_F(Network_Test, Hostname_With_Shell_Or_Line_Characters_Is_Skipped)
{
	Dir.Write("hosts", "kept");
	// Each name breaks a different rule: shell characters, quotes, a newline that would add a line
	// to the hosts file, a space, an empty name, and a leading dash that the tool would take for
	// an option.
	for (const char *name : {"gw;reboot", "gw\"x", "gw'x", "gw\nevil.example 10.0.0.1", "gw x", "$(reboot)", "", "-F/etc/shadow", "-b"}) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(Hostname_Set(name));
	}
	// The check comes before any effect: no tool runs, the hosts file keeps its text, and the
	// hostname file is not even created.
	EXPECT_TRUE(Runner.Texts().empty());
	EXPECT_EQ(Temp_Dir_t::Read(Net.Hosts_Path), "kept");
	EXPECT_FALSE(std::filesystem::exists(Net.Hostname_Path));
	EXPECT_NE(Log.Text().find("Warning: hostname: bad name - skipped\n"), std::string::npos);
}

TEST(Network_Time, Zone_Is_The_Negated_Offset_For_This_Process)
{
	const char *saved = std::getenv("TZ");
	// The text is copied because a later setenv may change or free what getenv pointed to. After
	// that the old pointer serves only to tell whether the variable was set at all.
	const std::string before = saved ? saved : "";
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(32);
	// The sign is turned round because POSIX counts hours west of Greenwich as positive: a zone of
	// 3, east, becomes GMT-3. Zero is written with a plus.
	for (const auto &[zone, text] : {std::pair{3, "GMT-3"}, std::pair{-5, "GMT+5"}, std::pair{0, "GMT+0"}}) {
		record.Config.Common.NTP_Time_Zone = zone;
		EXPECT_TRUE(Time_Zone_Set(record));
		EXPECT_STREQ(std::getenv("TZ"), text);
	}
	// GMT+5 in POSIX terms is five hours west: local time runs behind UTC.
	record.Config.Common.NTP_Time_Zone = -5;
	Time_Zone_Set(record);
	// Noon UTC on the first day of the epoch; five hours behind it is 7 o'clock.
	const time_t t = 12 * 3600;
	tm local{};
	localtime_r(&t, &local);
	// localtime_r is not obliged to look at TZ again, so the hour also depends on the zone having
	// been put into effect for the process, not just on the variable.
	EXPECT_EQ(local.tm_hour, 7);
	// An unset TZ and an empty one mean different things, so a variable that was not there is
	// removed rather than set to an empty text.
	if (saved)
		::setenv("TZ", before.c_str(), 1);
	else
		::unsetenv("TZ");
	::tzset();
}

TEST_F(Network_Test, Local_Time_Runs_Date_With_Argv_Then_Hardware_Clock)
{
	const char *text = "2026-03-04 05:06:07";
	EXPECT_TRUE(Local_Time_Set(text, false));
	ASSERT_EQ(Runner.Requests().size(), 2u);
	// Date and time stay together in one argument despite the space between them.
	EXPECT_EQ(Runner.Requests()[0].Argv, (Texts{"date", "-s", "2026-03-04 05:06:07"}));
	// This command is a line for the shell, which the redirection needs; the caller's text does
	// not appear in it.
	EXPECT_EQ(Runner.Texts()[1], "hwclock -w > /dev/null 2>&1");
	EXPECT_EQ(Net.Sleeps, 1);

	// The date tool refusing gives false; verbose shows its wait status.
	Runner.Clear();
	// A wait status keeps the exit code in its second byte, so 256 is exit code 1. Hence "yes" for
	// WIFEXITED and WEXITSTATUS and "no" for the signal lines.
	Runner.Reply_Status("date -s 2026-03-04 05:06:07", 256);
	EXPECT_FALSE(Local_Time_Set(text, true));
	// The hardware clock command still follows a refused date; only the result tells of the
	// failure. In verbose mode it runs in the background without the redirection.
	EXPECT_EQ(Runner.Texts()[1], "hwclock -w &");
	EXPECT_EQ(Log.Text(), "WEXITSTATUS: yes\nWTERMSIG: no\nWSTOPSIG: no\nWIFEXITED: yes\nWIFSIGNALED: no\n"
			      "WIFSTOPPED: no\nWIFCONTINUED: no\n");
}

TEST_F(Network_Test, Local_Time_Takes_The_Consoles_Forms_As_One_Argument)
{
	// "[YYYY-MM-DD] hh:mm[:ss]"; shell text stays one word the tool refuses
	for (const char *text : {"05:06", "05:06:07", "2026-03-04 05:06", "\"; reboot; \""}) {
		SCOPED_TRACE(text);
		// Clears the list for each text, so that request 0 belongs to the current one.
		Runner.Clear();
		Local_Time_Set(text, false);
		ASSERT_FALSE(Runner.Requests().empty());
		// Only the argument list matters here. The result is not looked at, because whether a form
		// is valid is left to the date tool.
		EXPECT_EQ(Runner.Requests()[0].Argv, (Texts{"date", "-s", text}));
	}
}

TEST_F(Network_Test, Local_Time_Refuses_An_Option)
{
	// A leading dash would make the text an option of the tool even as a separate argument, so it
	// is refused before anything runs. A null pointer is refused in the same way, and the wait is
	// skipped too.
	for (const char *text : {"-f/etc/shadow", "--help", "-"}) {
		SCOPED_TRACE(text);
		EXPECT_FALSE(Local_Time_Set(text, false));
	}
	EXPECT_FALSE(Local_Time_Set(nullptr, false));
	EXPECT_TRUE(Runner.Texts().empty());
	EXPECT_EQ(Net.Sleeps, 0);
}

// ---------------------------------------------------------------- network services

TEST_F(Network_Test, Network_Services_Put_Address_MAC_Services_And_Zone)
{
	ZEM_Config_Record_t record = ZEM_Config_Record_Make(32);
	ZEM_Config_Common_Struct_t &c = record.Config.Common;
	c.Device_IP = IP("10.0.0.9");
	c.Device_Mask = IP("255.255.0.0");
	const uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
	std::memcpy(c.Device_MAC, mac, 6);
	c.Device_MAC_Force = 1;
	// Enabled and disabled services alternate, so both the start and the stop scripts appear in
	// the expected list.
	c.FTP_Server_Enable = 1;
	c.Telnet_Server_Enable = 0;
	c.SSH_Enable = 1;
	c.SNMP_Enable = 0;
	c.SYSLOG_Enable = 1;
	c.NTP_Time_Zone = 2;
	// Applying the record also sets the time zone of this test process, so TZ is saved first and
	// restored at the end.
	const char *saved = std::getenv("TZ");
	const std::string before = saved ? saved : "";

	ZEM_Config_Apply_Network_Services(record);
	// The MAC is changed between down and up because many network drivers refuse a new hardware
	// address on a running interface. The pause is recorded among the requests, which pins its
	// place after the down step. The mask request appears twice in a row, and the comparison
	// expects both.
	EXPECT_EQ(Net.Requests, (Texts{"SIOCSIFADDR eth0 10.0.0.9", "SIOCSIFNETMASK eth0 255.255.0.0",
				       "SIOCSIFNETMASK eth0 255.255.0.0", "SIOCSIFFLAGS eth0 down", "sleep 1",
				       "SIOCSIFHWADDR eth0 02:01:02:03:04:05", "SIOCSIFFLAGS eth0 up"}));
	// Two of the commands end in a newline that belongs to the text, so it has to match as well.
	EXPECT_EQ(Runner.Texts(), (Texts{"/mnt/ftp_start.sh", "/mnt/telnet_stop.sh", "/mnt/ssh_start.sh",
					 "/mnt/snmp_stop.sh\n", "/mnt/syslog_start.sh\n"}));
	EXPECT_STREQ(std::getenv("TZ"), "GMT-2");
	if (saved)
		::setenv("TZ", before.c_str(), 1);
	else
		::unsetenv("TZ");
	::tzset();
}

// ---------------------------------------------------------------- the kernel's view

TEST_F(Network_Test, Route_Table_Takes_Every_Interface_And_Gateways_Of_Up_Routes)
{
	// Interfaces without an IPv4 address come first, as lo and a peer do in practice.
	Recording_Network_t::Interface_t bare;
	// Index 1 comes before eth0 with 2, and index 3 before eth0.100 with 4. A reader that stopped
	// at the first interface without an address would therefore miss one with an address.
	bare.Has_Address = false;
	bare.Index = 1;
	Net.Interfaces["lo"] = bare;
	bare.Index = 3;
	Net.Interfaces["zpeer0"] = bare;
	Recording_Network_t::Interface_t vlan = Net.Interfaces["eth0"];
	vlan.Address = IP("10.1.0.2");
	vlan.Index = 4;
	Net.Interfaces["eth0.100"] = vlan;
	Dir.Write("route",
		  "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
		  "eth0\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
		  "eth0\t0000000A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
		  "eth0.100\t00000000\t0101000A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
		  "eth0.100\t00000000\t0201000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");

	std::vector<Interface_Info_t> table;
	ASSERT_TRUE(Route_Table_Read(table));
	// Interfaces without an address are counted too, and the entries come in the order of their
	// index, not of their names.
	ASSERT_EQ(table.size(), 4u);
	EXPECT_EQ(table[0].Name, "lo");
	// An interface without an IPv4 address is listed with address 0 rather than left out.
	EXPECT_EQ(table[0].Address, 0);
	EXPECT_EQ(table[1].Name, "eth0");
	EXPECT_EQ(table[1].Index, 2);
	// -1 marks an interface that is not a VLAN; for eth0.100 the number after the dot becomes the
	// ID.
	EXPECT_EQ(table[1].VLAN_ID, -1);
	EXPECT_EQ(table[1].Address, IP("10.0.0.2"));
	EXPECT_EQ(table[1].Up, 1);
	EXPECT_EQ(table[1].Gateway, IP("10.0.0.1"));
	EXPECT_EQ(table[3].Name, "eth0.100");
	EXPECT_EQ(table[3].VLAN_ID, 100);
	EXPECT_EQ(table[3].Gateway, IP("10.0.1.2")); // the down route's gateway is not taken

	ZEM_Config_Record_t config = ZEM_Config_Record_Make(32);
	// The ID from the configuration decides which interface supplies the control VLAN's gateway:
	// 100 leads to eth0.100.
	config.Config.Common.Control_VLAN_ID = 100;
	ZEM_State_Common_Struct_t state{};
	ZEM_State_Gateways_Read(state, config.Config.Common);
	EXPECT_EQ(state.Device_Gateway, IP("10.0.0.1"));
	EXPECT_EQ(state.Control_VLAN_Gateway, IP("10.0.1.2"));

	// A malformed or missing route file: false, and the gateways stay as they were.
	Dir.Write("route", "Iface\tDestination\n"
			   "eth0\t00000000\tzz\n");
	// The row ends after three columns and its gateway is not hexadecimal, so the whole read fails
	// instead of giving a partial table.
	EXPECT_FALSE(Route_Table_Read(table));
	// A value that no route here would produce, so finding it again proves that nothing was
	// written.
	state.Device_Gateway = 5;
	ZEM_State_Gateways_Read(state, config.Config.Common);
	EXPECT_EQ(state.Device_Gateway, 5);
	std::filesystem::remove(Net.Route_Path);
	EXPECT_FALSE(Route_Table_Read(table));
}

TEST_F(Network_Test, State_Readers_Take_Addresses_Of_eth0_And_Its_VLANs)
{
	Recording_Network_t::Interface_t bare = Net.Interfaces["eth0"];
	// The interface exists but has no address, which is a different case from an interface that is
	// absent.
	bare.Has_Address = false;
	Net.Interfaces["eth0.100"] = bare;
	Recording_Network_t::Interface_t tdm = Net.Interfaces["eth0"];
	tdm.Address = IP("10.3.0.2");
	tdm.Mask = IP("255.255.0.0");
	Net.Interfaces["eth0.300"] = tdm;

	ZEM_State_Common_Struct_t state{};
	// An old value that has to be cleared: with no address on eth0.100 the ID must become 0, not
	// stay at 55 or take the configured 100.
	state.Control_VLAN_ID = 55;
	ZEM_State_Eth0_Read(state);
	EXPECT_EQ(state.Device_IP, IP("10.0.0.2"));
	EXPECT_EQ(state.Device_Mask, IP("255.255.255.0"));
	EXPECT_EQ(state.Device_MAC[5], 0x01);

	ZEM_Config_Record_t config = ZEM_Config_Record_Make(32);
	config.Config.Common.Control_VLAN_ID = 100; // configured, but its interface has no address
	config.Config.Common.TDM_VLAN_ID = 300;
	ZEM_State_VLAN_Read(state, config.Config.Common);
	EXPECT_EQ(state.Control_VLAN_ID, 0);
	EXPECT_EQ(state.Control_VLAN_IP, 0);
	EXPECT_EQ(state.TDM_VLAN_ID, 300);
	EXPECT_EQ(state.TDM_VLAN_IP, IP("10.3.0.2"));
	EXPECT_EQ(state.TDM_VLAN_Mask, IP("255.255.0.0"));
	// One VLAN with an address is enough for the flag, although the control VLAN has none.
	EXPECT_EQ(state.VLAN_Enable, 1);

	config.Config.Common.TDM_VLAN_ID = 0;
	// The same state object is used again, so the TDM values from the first read must be cleared,
	// and with no VLAN left the flag falls back to 0.
	ZEM_State_VLAN_Read(state, config.Config.Common);
	EXPECT_EQ(state.VLAN_Enable, 0);
	EXPECT_EQ(state.TDM_VLAN_ID, 0);
	EXPECT_EQ(state.TDM_VLAN_IP, 0);
}

// ---------------------------------------------------------------- real interfaces

TEST(Network_Namespace, Interface_Operations_And_Routes_Act_On_A_Real_eth0)
{
	// The body runs inside the private network and reports through the text it returns: empty for
	// success, otherwise what went wrong. That text is checked outside.
	const Private_Network_Result_t r = Private_Network_Run([]() -> std::string {
		if (!Interface_Address_Set("eth0", IP("10.9.9.9"), IP("255.255.255.0")))
			return "address not set";
		int32_t address = 0, mask = 0;
		if (!Interface_Address_Get("eth0", address) || address != IP("10.9.9.9"))
			return "address not read back";
		if (!Interface_Mask_Get("eth0", mask) || mask != IP("255.255.255.0"))
			return "mask not read back";
		std::string shown;
		Command_Exec_Output({"ip", "-o", "-4", "addr", "show", "dev", "eth0"}, shown);
		if (shown.find("10.9.9.9/24") == std::string::npos)
			return "ip does not show the address: " + shown;

		const uint8_t mac[6] = {0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
		uint8_t read[6] = {};
		// Starts at 1, so the 0 expected after the down step has to come from the kernel.
		uint8_t up = 1;
		if (!Interface_Up_Set("eth0", false) || !Interface_Is_Up("eth0", up) || up != 0)
			return "not down";
		// The MAC is set while the interface is down, and only then is it brought up again.
		if (!Interface_MAC_Set("eth0", mac) || !Interface_Up_Set("eth0", true))
			return "MAC not set";
		if (!Interface_MAC_Get("eth0", read) || std::memcmp(read, mac, 6) != 0 || !Interface_Is_Up("eth0", up) ||
		    up != 1)
			return "MAC or up flag not read back";

		if (Command_Exec({"ip", "route", "add", "default", "via", "10.9.9.1", "dev", "eth0"}) != 0)
			return "SKIP: no route added";
		std::vector<Interface_Info_t> table;
		if (!Route_Table_Read(table))
			return "route file not read";
		// lo comes first and has no IPv4 address here; eth0 must still be in the table.
		bool found = false;
		// The entry is looked up by name, because its place in the table depends on the interfaces
		// around it.
		for (const Interface_Info_t &i : table)
			if (i.Name == "eth0")
				found = i.Gateway == IP("10.9.9.1") && i.Address == IP("10.9.9.9") && i.Up == 1;
		if (!found || table.size() != 3)
			return "table without eth0 and its gateway";
		ZEM_State_Common_Struct_t state{};
		// Only eth0's gateway is compared below, so the record needs no VLAN settings.
		ZEM_Config_Record_t config = ZEM_Config_Record_Make(32);
		ZEM_State_Eth0_Read(state);
		ZEM_State_Gateways_Read(state, config.Config.Common);
		if (state.Device_IP != IP("10.9.9.9") || state.Device_Gateway != IP("10.9.9.1") ||
		    std::memcmp(state.Device_MAC, mac, 6) != 0)
			return "state not read";
		return "";
	});
	// A system that does not allow the private network or the route skips the test with the reason
	// given, rather than failing it.
	if (r.Skipped)
		GTEST_SKIP() << r.Message;
	EXPECT_EQ(r.Message, "");
}

} // namespace

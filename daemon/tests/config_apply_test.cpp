// The apply step: for a change between two records, the change log, the driver requests,
// the interface requests and the commands that follow, in order.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/config_record.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/testing/recording_runner.h"
#include "common/testing/temp_dir.h"
#include "common/text_checks.h"
#include "common/zem_client.h"
#include "daemon/config_apply.h"
#include "daemon/network.h"
#include "daemon/processor.h"
#include "daemon/testing/private_network.h"
#include "daemon/testing/recording_network.h"
#include "hardware/testing/fake_kelto_device.h"

namespace {

using Texts = std::vector<std::string>;
using Codes = std::vector<unsigned>;

// Test shorthand: parser's result is not looked at, so a mistyped address would show up as 0. The
// int has the same byte layout that Recording_Network_t copies to and from sin_addr, so it
// compares directly with an interface's Address.
int32_t IP(const char *text)
{
	int32_t value = 0;
	IP_Str_To_Value(text, value);
	return value;
}
// The process's TZ put back after a test that changes it.
class TZ_Keep_t {
public:
	// An unset TZ and an empty one mean different things to the C library, so whether the variable
	// existed is kept apart from its text.
	TZ_Keep_t()
	{
		const char *tz = std::getenv("TZ");
		Had = tz != nullptr;
		// The text is copied because the pointer from getenv may go stale once a test calls setenv
		// on the same variable.
		if (tz)
			Value = tz;
	}
	// Puts back the variable or its absence, then calls tzset, since changing the environment
	// alone does not make the C library reread the zone.
	~TZ_Keep_t()
	{
		if (Had)
			::setenv("TZ", Value.c_str(), 1);
		else
			::unsetenv("TZ");
		::tzset();
	}

private:
	bool Had = false;
	// Has a meaning only while Had is true.
	std::string Value;
};

// The requests that hand the whole record to the driver.
const Codes Hand_Over = {KELTO_IOCTL_ZEM_CONFIG_SET, KELTO_IOCTL_CHANNEL_LOCAL_IP_SET,
			 KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET};

// Gives the expected driver codes of a change that has a request of its own: those come first, the
// three hand-over requests last. With {KELTO_IOCTL_DSCP_SET} the result is four codes, the DSCP
// one in front. The argument is a copy, so Hand_Over itself stays as it is.
Codes With_Hand_Over(Codes codes)
{
	codes.insert(codes.end(), Hand_Over.begin(), Hand_Over.end());
	return codes;
}

// One row of the change table. The members are filled by position, so a new member has to go at
// the end or all rows must be changed with it.
struct Apply_Case_t {
	const char *Name;
	// A plain function pointer is enough because the rows use lambdas without captures.
	void (*Old)(ZEM_Config_Record_t &); // from the defaults; null: the defaults
	// Called without a null check, so a row that changes nothing still passes an empty lambda.
	void (*New)(ZEM_Config_Record_t &); // from the old record
	// Handed to ZEM_Config_Apply in this order. Apply 0 with Log 1 is the console's preview; with
	// Log 0 the change lines stay out; Report 0 drops the "[No Changes]" line, as the third row
	// shows.
	int Apply, Log, Report;
	// The whole captured log, compared exactly, line ends included.
	std::string Lines;
	Codes Requests;
	Texts Commands;
	Texts Interface; // interface requests and sleeps
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes instead of by name.
void PrintTo(const Apply_Case_t &c, std::ostream *os)
{
	*os << c.Name;
}

// The processor without the netpoll change's pauses.
class Unpaused_Processor_t : public AT91_IRQ_Test_Processor_t {
protected:
	// Drops the driver-side pauses alone. The "sleep 1" entries in the expected interface lists
	// come from Recording_Network_t::Sleep, which counts instead of waiting.
	void Driver_Sleep(int) override {}
};

class Apply_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Fake is declared before Processor and is therefore destroyed after it, so this pointer
		// stays valid as long as the processor lives.
		Processor.Device = &Fake;
		Processor.Driver_Path = Dir.Path("kelto");
		Processor.Log_Out = Log.File;
		// The address that an unforced MAC falls back to. The table rows spell it out as
		// 02:FA:C7:00:00:01, so both must change together.
		const uint8_t factory[6] = {0x02, 0xFA, 0xC7, 0x00, 0x00, 0x01};
		std::memcpy(Processor.Eth0_MAC, factory, 6);
		// Same capture as the processor's log, so lines from both sides land in one text in the
		// order they were written.
		Net.Out = Log.File;
		// eth0 must exist in the model, because Interface_Request answers -1 for an unknown name.
		// Its address, mask and MAC start as zeros; a test that needs others sets them.
		Recording_Network_t::Interface_t eth0;
		eth0.Flags = IFF_UP;
		Net.Interfaces["eth0"] = eth0;
		// Both client paths lead into this test's directory, so no message reaches a daemon
		// running on the machine; the NTP test puts its fake agent at "zel". The empty Retry_Wait
		// keeps failed connections from slowing the run.
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Dir.Path("zem");
		setup.Syslog_Path = Dir.Path("zel");
		setup.Retry_Wait = [] {};
		// The client setup is shared by the whole process, so the one it replaces is kept for
		// TearDown.
		Client_Setup_Saved = ZEM_Client_Setup_Set(setup);
	}
	// Without this, later tests in the same process would go on using paths of this test's
	// directory.
	void TearDown() override { ZEM_Client_Setup_Set(Client_Setup_Saved); }

	// Every request the processor sent, the handle's own opening excluded.
	Codes Driver_Codes() const { return Fake.Codes(); }

	// The member order matters. Dir comes first because Net builds its paths from it, and each
	// scope follows the object it installs, so destruction in reverse order ends the scope before
	// its object goes.
	Temp_Dir_t Dir;
	Recording_Network_t Net{Dir};
	Network_System_Scope_t Net_Scope{Net};
	Recording_Runner_t Runner;
	Command_Runner_Scope_t Runner_Scope{Runner};
	Fake_KELTO_Device_t Fake;
	Captured_t Log;
	Unpaused_Processor_t Processor;
	ZEM_Client_Setup_t Client_Setup_Saved;
	// Taken before the test body runs and released after it, which undoes the TZ that an NTP
	// change sets.
	TZ_Keep_t TZ_Keep;
};

// Joins the fixture with the row, so each row gets its own processor, network and directory and
// cannot see the traces of another.
class Apply_Table_Test : public Apply_Test, public ::testing::WithParamInterface<Apply_Case_t> {};

// Driver codes, commands and interface requests are kept in separate lists. A row therefore proves
// the order within each list but not between them.
TEST_P(Apply_Table_Test, Change_Gives_Log_Requests_And_Commands_In_Order)
{
	const Apply_Case_t &c = GetParam();
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	if (c.Old)
		c.Old(old);
	// The new record starts as a copy of the old one, so the difference the apply sees is exactly
	// what the row's New function writes.
	ZEM_Config_Record_t record = old;
	c.New(record);

	// The result is 1 for a change, a preview and no change alike; 0 belongs to a refused apply.
	EXPECT_EQ(ZEM_Config_Apply(Processor, record, old, c.Apply, c.Log, c.Report), 1);
	EXPECT_EQ(Log.Text(), c.Lines);
	EXPECT_EQ(Driver_Codes(), c.Requests);
	EXPECT_EQ(Runner.Texts(), c.Commands);
	EXPECT_EQ(Net.Requests, c.Interface);
}

// The route commands of the default addressing with a new device address, as the route
// rebuild runs them the first time.
const Texts Routes_10_0_0_9 = {"ip route flush all", "route add -net 0.0.0.0/0 dev eth0"};

// Rows with Apply 1 that change a compared field expect the hand-over after their own requests.
// Loopback and line code have a request of their own but no hand-over, and the rows with Apply 0
// expect no request at all. A log line numbers channels from 1, so Channels[1] appears as
// "Channel[2]".
INSTANTIATE_TEST_SUITE_P(
	Apply, Apply_Table_Test,
	::testing::Values(
		Apply_Case_t{"Identical_Console", nullptr, [](ZEM_Config_Record_t &) {}, 0, 1, 1,
			     "Config: [No Changes]\n", {}, {}, {}},
		Apply_Case_t{"Identical_Daemon", nullptr, [](ZEM_Config_Record_t &) {}, 1, 0, 1, "", {}, {}, {}},
		Apply_Case_t{"Identical_Changes_Apply_Command", nullptr, [](ZEM_Config_Record_t &) {}, 0, 1, 0, "", {}, {}, {}},
		// The comparison does not see loopbacks and line codes: their own passes act, no hand-over.
		Apply_Case_t{"Loopback_Only", nullptr,
			     [](ZEM_Config_Record_t &r) { r.Config.Channels[1].Loopback = 0x31; }, 1, 1, 1,
			     "Channel[2] Loopback: disabled->raw,local,remote\n", {KELTO_IOCTL_CHANNEL_LOOPBACK_SET}, {}, {}},
		Apply_Case_t{"AMI_Only", nullptr, [](ZEM_Config_Record_t &r) { r.Config.Channels[2].Mode_AMI = 1; }, 1,
			     1, 1, "Channel[3]: HDB->AMI\n", {KELTO_IOCTL_CHANNEL_MODE_AMI_SET}, {}, {}},
		Apply_Case_t{"E0_Only_Is_No_Change", nullptr, [](ZEM_Config_Record_t &r) { r.Config.Channels[0].Mode_E0 = 1; },
			     1, 1, 1, "Config: [No Changes]\n", {}, {}, {}},
		Apply_Case_t{"Remote_Port_Only", nullptr,
			     [](ZEM_Config_Record_t &r) { r.Config.Channels[0].Remote_Port = 20010; }, 1, 1, 1,
			     "Channel[1]: Remote Port 20000->20010\n", Hand_Over, {}, {}},
		Apply_Case_t{"Device_Address", nullptr,
			     [](ZEM_Config_Record_t &r) {
				     r.Config.Common.Device_IP = IP("10.0.0.9");
				     r.Config.Common.Device_Mask = IP("255.255.255.0");
			     },
			     1, 1, 1, "[Config] Device IP changed\n", Hand_Over, Routes_10_0_0_9,
			     {"SIOCSIFADDR eth0 10.0.0.9", "SIOCSIFNETMASK eth0 255.255.255.0"}},
		Apply_Case_t{"Device_MAC_Back_To_Factory",
			     [](ZEM_Config_Record_t &r) {
				     // The old record forces 02:01:02:03:04:05. The new one clears just the force
				     // flag and leaves these bytes in place, so the MAC sent must come from
				     // Processor.Eth0_MAC. The interface goes down before the change and up after
				     // it.
				     const uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
				     std::memcpy(r.Config.Common.Device_MAC, mac, 6);
				     r.Config.Common.Device_MAC_Force = 1;
			     },
			     [](ZEM_Config_Record_t &r) { r.Config.Common.Device_MAC_Force = 0; }, 1, 1, 1,
			     "[Config] Device MAC changed to factory\n", Hand_Over, {},
			     {"SIOCSIFFLAGS eth0 down", "sleep 1", "SIOCSIFHWADDR eth0 02:FA:C7:00:00:01", "SIOCSIFFLAGS eth0 up"}},
		// DHCP off: the client stops and the static part of the record is applied again.
		Apply_Case_t{"DHCP_Off", [](ZEM_Config_Record_t &r) { r.Config.Common.DHCP_Enable = 1; },
			     [](ZEM_Config_Record_t &r) { r.Config.Common.DHCP_Enable = 0; }, 1, 1, 1,
			     "[Config] DHCP Changed (yes->no)\n", Hand_Over,
			     {"killall udhcpc", "/mnt/ftp_stop.sh", "/mnt/telnet_stop.sh", "/mnt/ssh_start.sh",
			      "/mnt/snmp_start.sh\n", "/mnt/syslog_start.sh\n"},
			     {"SIOCSIFADDR eth0 192.168.1.100", "SIOCSIFNETMASK eth0 255.255.255.0",
			      "SIOCSIFNETMASK eth0 255.255.255.0"}},
		Apply_Case_t{"Servers", nullptr,
			     [](ZEM_Config_Record_t &r) {
				     // FTP is off and SSH on in the defaults, so this row turns one server on and
				     // the other off. The expected commands show that starting FTP runs its stop
				     // script first.
				     r.Config.Common.FTP_Server_Enable = 1;
				     r.Config.Common.SSH_Enable = 0;
			     },
			     1, 1, 1, "FTP Server Start\nSSH Stop\n", Hand_Over,
			     {"/mnt/ftp_stop.sh", "/mnt/ftp_start.sh", "/mnt/ssh_stop.sh"}, {}},
		Apply_Case_t{"Hostname_Emptied",
			     [](ZEM_Config_Record_t &r) { std::strcpy(r.Config.Common.Device_Description, "gw1"); },
			     [](ZEM_Config_Record_t &r) { std::memset(r.Config.Common.Device_Description, 0, 32); }, 1, 1,
			     1, "hostname: gw1 -> \n", Hand_Over, {"hostname Brisa_ZEM"}, {}},
		// A description that would break out of a shell command or the hosts file: logged,
		// never run.
		Apply_Case_t{"Hostname_Injection", nullptr,
			     [](ZEM_Config_Record_t &r) { std::strcpy(r.Config.Common.Device_Description, "x;reboot"); },
			     1, 1, 1, "hostname:  -> x;reboot\nWarning: hostname: bad name - skipped\n", Hand_Over, {}, {}},
		// A description filling its whole field without a terminator is read within the field.
		Apply_Case_t{"Hostname_Unterminated", nullptr,
			     [](ZEM_Config_Record_t &r) {
				     // All 32 bytes are filled, leaving no room for the NUL. Reading on past the
				     // field would add bytes of the next member to the log line and the command.
				     std::memset(r.Config.Common.Device_Description, 'a', 32);
			     },
			     1, 1, 1, "hostname:  -> " + std::string(32, 'a') + "\n", Hand_Over,
			     {"hostname " + std::string(32, 'a')}, {}},
		Apply_Case_t{"SNMP_Off", nullptr, [](ZEM_Config_Record_t &r) { r.Config.Common.SNMP_Enable = 0; }, 1, 1, 1,
			     "[Config] SNMP Settings Changed\nSNMP Agent Stop\n", Hand_Over, {"/mnt/snmp_stop.sh\n"}, {}},
		Apply_Case_t{"SYSLOG_Remote_While_Enabled", nullptr,
			     [](ZEM_Config_Record_t &r) { r.Config.Common.SYSLOG_Remote_IP = IP("10.0.0.50"); }, 1, 1, 1,
			     "[Config] SYSLOG Settings Changed\n", Hand_Over, {}, {}},
		Apply_Case_t{"Web_Off", [](ZEM_Config_Record_t &r) { r.Ex.WEB_Enable = 1; },
			     [](ZEM_Config_Record_t &r) { r.Ex.WEB_Enable = 0; }, 1, 1, 1,
			     "[Config] Web Settings Changed\nWeb Server Stop\n", Hand_Over, {"/mnt/web_server_stop.sh &\n"},
			     {}},
		Apply_Case_t{"DSCP", nullptr, [](ZEM_Config_Record_t &r) { r.Config.Common.DSCP = 46; }, 1, 1, 1,
			     "[Config] DSCP: 0 -> 46\n", With_Hand_Over({KELTO_IOCTL_DSCP_SET}), {}, {}},
		Apply_Case_t{"Channel_Settings",
			     nullptr,
			     [](ZEM_Config_Record_t &r) {
				     // Index 3 is "Channel[4]" in the log. Seven settings change and seven lines
				     // are expected, but just six driver requests precede the hand-over, because
				     // Output has no request of its own here.
				     ZEM_Config_Channel_Struct_t &ch = r.Config.Channels[3];
				     ch.Master = !ch.Master;
				     ch.OMC_Code_IN = 7;
				     ch.OMC_Code_OUT = 9;
				     // 0x1A5 is 421, a value above one byte, so the log line "255->421" would
				     // differ if the mode were cut to its low byte.
				     ch.Reset_Mode = 0x1A5;
				     ch.E1_Buf_Size = 8000;
				     // Bits 0 and 2, which the text function names AIS and 10e3.
				     ch.Output = 0x05;
				     // The masks live in the Ex part of the record but share the channel index.
				     // Bits 0, 16 and 17 are set, and the log prints the mask as eight hex digits.
				     r.Ex.Intervals[3] = 0x00030001;
			     },
			     1, 1, 1,
			     "Channel[4]: Master->Slave\n"
			     "Channel[4]: OMC Code IN 0->7\n"
			     "Channel[4]: OMC Code OUT 0->9\n"
			     "Channel[4]: Reset Mode 255->421\n"
			     "Channel[4]: E1 Buffer Size 4000->8000\n"
			     "Channel[4]: Intervals FFFFFFFF->00030001\n"
			     "Channel[4]: Output default -> AIS 10e3\n",
			     With_Hand_Over({KELTO_IOCTL_E1_MASTER_SET, KELTO_IOCTL_OMC_CODE_IN_SET,
					     KELTO_IOCTL_OMC_CODE_OUT_SET, KELTO_IOCTL_CHANNEL_RESET_MODE_SET,
					     KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET, KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET}),
			     {},
			     {}},
		// The console's preview: the log, no request or command, and no hand-over (the daemon
		// hands the record over once it carried the change out).
		Apply_Case_t{"Console_Channel_Disabled", nullptr,
			     [](ZEM_Config_Record_t &r) {
				     // Two changes on one channel give two log lines in a fixed order, the enable
				     // line before the address line.
				     r.Config.Channels[5].Enable = 0;
				     r.Config.Channels[5].Remote_IP = IP("10.0.0.77");
			     },
			     0, 1, 1,
			     "Channel[6]: enable->disable\nChannel[6]: Remote IP 127.0.0.1->10.0.0.77\n", {}, {}, {}}),
	[](const ::testing::TestParamInfo<Apply_Case_t> &info) { return std::string(info.param.Name); });

// The first driver request carries the channel's new state, ahead of the hand-over. This runs with
// Log 0, so the captured text must stay empty although a setting changed.
TEST_F(Apply_Test, Enabled_Channel_Is_Unmasked_And_Routes_Rebuilt)
{
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	ZEM_Config_Record_t record = old;
	// All 32 channels start enabled, so the flip takes channel 5 from 1 to 0 and the argument pair
	// expected below is 5, 1.
	record.Config.Channels[5].Enable = !old.Config.Channels[5].Enable;
	ZEM_Config_Apply(Processor, record, old, 1, 0, 1);
	EXPECT_EQ(Log.Text(), "");
	EXPECT_EQ(Driver_Codes(), With_Hand_Over({KELTO_IOCTL_E1_MASK_SET}));
	// Stops the test here when nothing was sent, since the next lines read element 0.
	ASSERT_FALSE(Fake.Requests.empty());
	// The argument is two ints, the zero-based channel index and the mask word, which is 0 for an
	// enabled channel and 1 for a disabled one. It is copied out because the fake keeps it as
	// plain bytes.
	int32_t args[2];
	std::memcpy(args, Fake.Requests[0].Argument.data(), sizeof(args));
	EXPECT_EQ(args[0], 5);
	EXPECT_EQ(args[1], record.Config.Channels[5].Enable ? 0 : 1);
	EXPECT_FALSE(Runner.Texts().empty()); // the route rebuild
}

// The control VLAN keeps its ID and gets a new address: its interface follows the record.
TEST_F(Apply_Test, Kept_VLAN_Gets_Its_New_Address)
{
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	// A reference into old, so the settings below must be made before record is copied from it;
	// otherwise they would count as changes.
	ZEM_Config_Common_Struct_t &c = old.Config.Common;
	c.VLAN_Enable = 1;
	c.Control_VLAN_ID = 50;
	// With ID 0 no TDM VLAN takes part, which leaves eth0.50 as the one VLAN interface here.
	c.TDM_VLAN_ID = 0;
	c.Control_VLAN_IP = IP("10.5.0.2");
	c.Control_VLAN_IP_Force = 1;
	// Copied from eth0 so that the MACs agree; a differing MAC would call for interface requests
	// and break the last check.
	Recording_Network_t::Interface_t vlan = Net.Interfaces["eth0"];
	vlan.Address = IP("10.5.0.2");
	vlan.Mask = c.Device_Mask;
	Net.Interfaces["eth0.50"] = vlan;
	ZEM_Config_Record_t record = old;
	record.Config.Common.Control_VLAN_IP = IP("10.5.0.3");

	ZEM_Config_Apply(Processor, record, old, 1, 0, 1);
	const Texts commands = Runner.Texts();
	ASSERT_FALSE(commands.empty());
	// The VLAN's address is set through ifconfig and not by an interface request as for eth0. Just
	// the first command is pinned, so what follows it may change without touching this test.
	EXPECT_EQ(commands[0], "ifconfig eth0.50 10.5.0.3 netmask 255.255.255.0");
	EXPECT_TRUE(Net.Requests.empty()); // the MAC was already eth0's
}

TEST_F(Apply_Test, Channels_Beyond_The_Count_Are_Never_Looked_At)
{
	// The processor keeps a pointer to this local, which is why it is cleared again at the end,
	// before the fixture's processor is destroyed.
	AT91_IRQ_Test_Main_Arg arg;
	arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_channels, 4);
	Processor.Main_Arg = &arg;
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	ZEM_Config_Record_t record = old;
	// Index 4 is the first channel past a count of 4, and index 31 below is the last. Loopback and
	// line code are included because passes of their own handle them, apart from the record
	// comparison.
	record.Config.Channels[4].Loopback = 1;
	record.Config.Channels[4].Mode_AMI = 1;
	record.Config.Channels[4].Master = 1;
	record.Config.Channels[31].Remote_Port = 1;
	ZEM_Config_Apply(Processor, record, old, 1, 1, 1);
	EXPECT_EQ(Log.Text(), "Config: [No Changes]\n");
	EXPECT_TRUE(Driver_Codes().empty());
	Processor.Main_Arg = nullptr;
}

TEST_F(Apply_Test, NTP_Sets_The_Zone_And_Tells_The_Agent)
{
	// Takes the place of the agent at the Syslog_Path that SetUp chose. The script holds a reply
	// for a single exchange.
	Fake_Daemon_t agent(Dir.Path("zel"));
	agent.Script({{.Reply = Fake_Daemon_Int(1)}});
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	ZEM_Config_Record_t record = old;
	record.Config.Common.NTP_Enable = 1;
	record.Config.Common.NTP_Time_Zone = 3;
	ZEM_Config_Apply(Processor, record, old, 1, 1, 1);
	EXPECT_EQ(Log.Text(), "[Config] NTP Settings Changed\nNTP Agent Start\n");
	// POSIX TZ strings count hours west of Greenwich as positive, so the sign is turned: zone 3
	// becomes "GMT-3" and, further down, zone -4 becomes "GMT+4".
	EXPECT_STREQ(std::getenv("TZ"), "GMT-3");
	ASSERT_EQ(agent.Requests().size(), 1u);
	// The expected message is an int followed by the text and its terminator. sizeof(text) counts
	// the NUL, so 12 bytes follow the 4 of the int.
	Fake_Daemon_Bytes_t expected = Fake_Daemon_Int(48);
	const char text[] = " NTP: Start";
	// room first: GCC 12 takes the growing insert for an overrun of the 4 bytes
	expected.reserve(expected.size() + sizeof(text));
	expected.insert(expected.end(), text, text + sizeof(text));
	EXPECT_EQ(agent.Requests()[0][0], expected);

	// From the console: the zone still changes; nothing is sent.
	Log.Text();
	// Built from the record applied above, so the differences are the NTP switch and the zone.
	ZEM_Config_Record_t later = record;
	later.Config.Common.NTP_Enable = 0;
	later.Config.Common.NTP_Time_Zone = -4;
	ZEM_Config_Apply(Processor, later, record, 0, 1, 1);
	EXPECT_STREQ(std::getenv("TZ"), "GMT+4");
	// Still the one message of the first apply, which shows that Apply 0 kept the agent out of it.
	EXPECT_EQ(agent.Requests().size(), 1u);
}

TEST_F(Apply_Test, Driver_That_Cannot_Open_Gets_No_Hand_Over)
{
	Fake.Open_Failures = -1;
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	ZEM_Config_Record_t record = old;
	record.Config.Channels[0].Remote_Port = 1;
	// A driver that cannot be opened is no refusal: the result stays 1 and the change is logged as
	// usual.
	EXPECT_EQ(ZEM_Config_Apply(Processor, record, old, 1, 1, 1), 1);
	EXPECT_TRUE(Driver_Codes().empty());
	EXPECT_EQ(Log.Text(), "Channel[1]: Remote Port 20000->1\n");
}

// A record that changes what lies outside it (VLANs, eth0) together with a channel's ring, a
// loopback and the DSCP: the apply whose outside step fails leaves everything as it ran.
struct Refused_Case_t {
	const char *Name;
	std::vector<int> Made;		     // the VLAN IDs whose interface "vconfig add" makes
	std::vector<unsigned long> Failing; // interface requests that fail
	void (*New)(ZEM_Config_Record_t &);
	// Must match Processor.Apply_Refusal exactly, and is expected again inside the failure line of
	// the log.
	std::string Reason;
	Texts Commands;
	Texts Interface;
};

void PrintTo(const Refused_Case_t &c, std::ostream *os)
{
	*os << c.Name;
}

class Apply_Refused_Test : public Apply_Test, public ::testing::WithParamInterface<Refused_Case_t> {};

// A named function because one row uses it directly and another calls it before adding a MAC
// change.
void VLANs_50_100(ZEM_Config_Record_t &r)
{
	r.Config.Common.VLAN_Enable = 1;
	r.Config.Common.Control_VLAN_ID = 50;
	r.Config.Common.TDM_VLAN_ID = 100;
}

// The network part of the row fails, and the driver part set up below must then leave no trace
// except the hand-over of the old record.
TEST_P(Apply_Refused_Test, Nothing_Changes_And_The_Reason_Is_Kept)
{
	const Refused_Case_t &c = GetParam();
	// The command runner and the interface model know nothing of each other, so this reply links
	// them: a "vconfig add" for a listed ID creates the interface. All commands answer status 0,
	// so a missing VLAN can be noticed from the absent interface but not from the command's
	// status.
	Runner.Reply_With([&](const Command_Request_t &request) {
		for (const int id : c.Made)
			if (Recording_Runner_t::Command_Text(request) == "vconfig add eth0 " + std::to_string(id))
				Net.Interfaces["eth0." + std::to_string(id)] = Net.Interfaces["eth0"];
		return Command_Result_t{.Status = 0, .Output = {}};
	});
	Net.Failing = c.Failing;
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	// Brings the model in line with the record in force, so the last check can tell that eth0
	// still has its old address.
	Net.Interfaces["eth0"].Address = old.Config.Common.Device_IP;
	ZEM_Config_Record_t record = old;
	// These three changes would each cause a driver request in an apply that went through: a ring
	// size, a loopback and a DSCP.
	record.Config.Channels[1].E1_Buf_Size = 12000;
	record.Config.Channels[2].Loopback = 1;
	record.Config.Common.DSCP = 46;
	c.New(record);

	EXPECT_EQ(ZEM_Config_Apply(Processor, record, old, 1, 0, 1), 0);
	EXPECT_EQ(Processor.Apply_Refusal, c.Reason);
	// The failure line is expected although Log is 0, so that switch silences the change lines but
	// not a refusal.
	EXPECT_NE(Log.Text().find("Config Apply - Failed (" + c.Reason + ")\n"), std::string::npos);
	EXPECT_EQ(Driver_Codes(), Hand_Over) << "no ring restarted, no loopback set; the record in force handed over";
	ASSERT_FALSE(Fake.Requests.empty());
	// The first hand-over request carries the record itself. Its bytes must be those of old, not
	// of the record that was refused.
	const std::vector<uint8_t> &given = Fake.Requests[0].Argument;
	// Keeps the memcmp below from reading past the end of old.
	ASSERT_LE(given.size(), sizeof(old));
	EXPECT_EQ(std::memcmp(given.data(), &old, given.size()), 0);
	EXPECT_EQ(Runner.Texts(), c.Commands);
	EXPECT_EQ(Net.Requests, c.Interface);
	EXPECT_EQ(Net.Interfaces["eth0"].Address, old.Config.Common.Device_IP);
}

INSTANTIATE_TEST_SUITE_P(
	Apply, Apply_Refused_Test,
	::testing::Values(
		Refused_Case_t{"VLAN_Without_802_1Q", {}, {}, VLANs_50_100, "VLAN interface eth0.50 could not be made",
			       {"vconfig add eth0 50"}, {}},
		// The control VLAN's interface was made, the TDM VLAN's not: the first goes again.
		Refused_Case_t{"Second_VLAN_Missing", {50}, {}, VLANs_50_100, "VLAN interface eth0.100 could not be made",
			       {"vconfig add eth0 50", "vconfig add eth0 100", "vconfig rem eth0.50"}, {}},
		Refused_Case_t{"Address_eth0_Refuses", {}, {SIOCSIFADDR},
			       [](ZEM_Config_Record_t &r) { r.Config.Common.Device_IP = IP("10.0.0.9"); },
			       "eth0 address 10.0.0.9/255.255.255.0 could not be set", {},
			       {"SIOCSIFADDR eth0 10.0.0.9", "SIOCSIFNETMASK eth0 255.255.255.0", "SIOCSIFADDR eth0 192.168.1.100",
				"SIOCSIFNETMASK eth0 255.255.255.0"}},
		// The VLAN made for the new record goes again when eth0's MAC is refused; eth0 gets its
		// old MAC and comes up again.
		Refused_Case_t{"MAC_eth0_Refuses_After_A_VLAN",
			       {50, 100},
			       {SIOCSIFHWADDR},
			       [](ZEM_Config_Record_t &r) {
				       // Both changes are needed: the VLANs succeed first, so there is something
				       // to take back when the MAC is refused.
				       VLANs_50_100(r);
				       const uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
				       std::memcpy(r.Config.Common.Device_MAC, mac, 6);
				       r.Config.Common.Device_MAC_Force = 1;
			       },
			       "eth0 MAC 02:01:02:03:04:05 could not be set",
			       {"vconfig add eth0 50", "vconfig add eth0 100", "vconfig rem eth0.50", "vconfig rem eth0.100"},
			       {"SIOCSIFFLAGS eth0 down", "sleep 1", "SIOCSIFHWADDR eth0 02:01:02:03:04:05",
				"SIOCSIFHWADDR eth0 02:FA:C7:00:00:01", "SIOCSIFFLAGS eth0 up"}}),
	[](const ::testing::TestParamInfo<Refused_Case_t> &info) { return std::string(info.param.Name); });

// A VLAN whose interface the trial made is set up once, and the apply goes on to the end.
TEST_F(Apply_Test, VLAN_Made_By_The_Trial_Is_Added_Once_And_Applied)
{
	// Makes eth0.100 appear when its add command runs, so the check for the interface succeeds and
	// the apply can continue.
	Runner.Reply_With([&](const Command_Request_t &request) {
		if (Recording_Runner_t::Command_Text(request) == "vconfig add eth0 100")
			Net.Interfaces["eth0.100"] = Net.Interfaces["eth0"];
		return Command_Result_t{.Status = 0, .Output = {}};
	});
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	ZEM_Config_Record_t record = old;
	record.Config.Common.VLAN_Enable = 1;
	record.Config.Common.Control_VLAN_ID = 0;
	record.Config.Common.TDM_VLAN_ID = 100;
	EXPECT_EQ(ZEM_Config_Apply(Processor, record, old, 1, 0, 1), 1);
	EXPECT_EQ(Processor.Apply_Refusal, "");
	// Kept in a local because each call of Texts may return a new vector, and begin and end must
	// come from the same one.
	const Texts commands = Runner.Texts();
	// A second add would mean that the apply itself repeated what the trial had already done.
	EXPECT_EQ(std::count(commands.begin(), commands.end(), "vconfig add eth0 100"), 1);
	EXPECT_EQ(std::count(commands.begin(), commands.end(), "vconfig rem eth0.100"), 0);
	const Codes codes = Driver_Codes();
	// Looks for the three codes as one unbroken run, leaving open which other requests come before
	// or after.
	EXPECT_TRUE(std::search(codes.begin(), codes.end(), Hand_Over.begin(), Hand_Over.end()) != codes.end());
}

// A VLAN of the applied record whose interface is missing (a start without 802.1Q) refuses
// neither its own removal nor an unrelated change.
TEST_F(Apply_Test, Kept_VLAN_Without_Interface_Refuses_No_Other_Change)
{
	// Net has no eth0.100 in this test, though the old record names TDM VLAN 100. A check of all
	// configured VLANs, rather than of the new ones, would refuse both applies below.
	ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
	old.Config.Common.VLAN_Enable = 1;
	old.Config.Common.Control_VLAN_ID = 0;
	old.Config.Common.TDM_VLAN_ID = 100;
	ZEM_Config_Record_t record = old;
	record.Config.Channels[0].Remote_IP = IP("10.0.0.7");
	EXPECT_EQ(ZEM_Config_Apply(Processor, record, old, 1, 0, 1), 1);
	// The second apply starts from the record that the first one put in force, as two changes in a
	// row would.
	ZEM_Config_Record_t off = record;
	off.Config.Common.VLAN_Enable = 0;
	EXPECT_EQ(ZEM_Config_Apply(Processor, off, record, 1, 0, 1), 1);
	const Texts commands = Runner.Texts();
	// Counted over both applies: the unrelated change must not remove the VLAN, and switching
	// VLANs off must do it once.
	EXPECT_EQ(std::count(commands.begin(), commands.end(), "vconfig rem eth0.100"), 1);
}

// The flags are added one after another and stay set, so the line code checks show precedence:
// Mode_E0 wins over Mode_AMI, and Mode_OMC alone leaves the text at "HDB".
TEST(Apply_Texts, Line_Code_Loopback_And_Output)
{
	ZEM_Config_Channel_Struct_t ch{};
	EXPECT_STREQ(Line_Code_Text(ch), "HDB");
	ch.Mode_OMC = 1;
	EXPECT_STREQ(Line_Code_Text(ch), "HDB");
	ch.Mode_AMI = 1;
	EXPECT_STREQ(Line_Code_Text(ch), "AMI");
	ch.Mode_E0 = 1;
	EXPECT_STREQ(Line_Code_Text(ch), "OMC");
	EXPECT_EQ(Loopback_Flags_Str(0), "disabled");
	EXPECT_EQ(Loopback_Flags_Str(0x3F), "raw,isr,ioctl,app,local,remote");
	// 0x0A is bits 1 and 3. The names run from bit 0 upwards, so 0x31 in the table above gives
	// raw, local and remote.
	EXPECT_EQ(Loopback_Flags_Str(0x0A), "isr,app");
	// Bits without a name give an empty text, which differs from "disabled" for no bits at all.
	// The output text below makes the same distinction between 0x10 and 0.
	EXPECT_EQ(Loopback_Flags_Str(0xC0), "");
	EXPECT_EQ(E1_Output_Str(0), " default");
	EXPECT_EQ(E1_Output_Str(0x0F), " AIS LOF 10e3 10e5");
	EXPECT_EQ(E1_Output_Str(0x10), "");
}

// The daemon's apply of a new device address changes a real eth0, in a namespace of its own.
TEST(Apply_Namespace, Changed_Device_Address_Reaches_eth0)
{
	// The body reports through its returned text: empty for success, otherwise what went wrong.
	// The caller turns that text into the test's result.
	const Private_Network_Result_t r = Private_Network_Run([]() -> std::string {
		Temp_Dir_t dir;
		Recording_Runner_t runner; // the route commands are recorded, the interface is real
		Command_Runner_Scope_t scope(runner);
		Fake_KELTO_Device_t fake;
		Captured_t log;
		AT91_IRQ_Test_Processor_t processor;
		processor.Device = &fake;
		processor.Log_Out = log.File;
		ZEM_Config_Record_t old = ZEM_Config_Record_Make(32);
		ZEM_Config_Record_t record = old;
		record.Config.Common.Device_IP = IP("10.44.0.7");
		record.Config.Common.Device_Mask = IP("255.255.0.0");
		ZEM_Config_Apply(processor, record, old, 1, 1, 1);

		// Start at 0, so a read that fails without writing cannot pass for the new address.
		int32_t address = 0, mask = 0;
		Interface_Address_Get("eth0", address);
		Interface_Mask_Get("eth0", mask);
		if (address != IP("10.44.0.7") || mask != IP("255.255.0.0"))
			return "eth0 has not the new address";
		std::string shown;
		// Takes the recording runner out, so that the ip command below is run and not just noted.
		// It gives a second opinion on the address, independent of the functions used above.
		Command_Runner_Install(nullptr);
		Command_Exec_Output({"ip", "-o", "-4", "addr", "show", "dev", "eth0"}, shown);
		// /16 is the prefix form of 255.255.0.0.
		if (shown.find("10.44.0.7/16") == std::string::npos)
			return "ip shows: " + shown;
		// Unlike the table row with the default mask, both values differ from the defaults here,
		// so two lines are expected.
		if (log.Text() != "[Config] Device IP changed\n[Config] Device Mask changed\n")
			return "log: " + log.Text();
		return "";
	});
	if (r.Skipped)
		GTEST_SKIP() << r.Message;
	EXPECT_EQ(r.Message, "");
}

} // namespace

/*
 * Applies the network part of a configuration record to the Linux host and reads the host's
 * current state back. Single interface properties go through ioctl requests on a short-lived
 * socket, while VLAN interfaces are made and removed by vconfig and ifconfig commands. The
 * requests, sleeps, paths, interface name and output stream all come from one installable
 * Network_System_t, so replacing that object redirects them together. VLAN changes are worked out
 * by comparing the old and new records' ids, and a trial step can create the new interfaces
 * beforehand and undo them on failure. When state is read, the VLAN pass must come before the
 * gateway pass, because it zeroes the gateways.
 */
#include "daemon/network.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/command_runner.h"
#include "common/file_replace.h"
#include "common/fixed_text.h"
#include "common/text_checks.h"
#include "daemon/services.h"

// ---------------------------------------------------------------- the system seam

int Network_System_t::Interface_Request(unsigned long request, ifreq &ifr)
{
	const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -2;
	// The two failures stay distinct: -2 means no socket could be opened and nothing was asked of
	// the kernel, -1 means the kernel refused. Interface_Address_Set depends on the difference.
	const int result = ::ioctl(fd, request, &ifr);
	::close(fd);
	return result < 0 ? -1 : 0;
}

std::vector<std::pair<int, std::string>> Network_System_t::Interface_List()
{
	std::vector<std::pair<int, std::string>> list;
	struct if_nameindex *names = ::if_nameindex();
	if (!names)
		return list;
	// The array has no count; it ends with an entry whose index is 0 and name is null. The names
	// belong to the array, so they are copied into the list before it is freed.
	for (const struct if_nameindex *n = names; n->if_index != 0 && n->if_name; n++)
		list.emplace_back(static_cast<int>(n->if_index), n->if_name);
	::if_freenameindex(names);
	return list;
}

void Network_System_t::Sleep(int seconds)
{
	std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

namespace {

Network_System_t &System_Real()
{
	// Built on first use, so code that runs during static initialization can already call it.
	static Network_System_t system;
	return system;
}

// Null means the real system is in use. The pointer is not owned: whoever installs an object keeps
// it alive until another is installed.
std::atomic<Network_System_t *> Installed{nullptr};

std::FILE *Out()
{
	return Network_System_Get().Out;
}

// The request record for a name; false when the name does not fit the 16-byte field.
bool Request_Make(ifreq &ifr, const char *name)
{
	std::memset(&ifr, 0, sizeof(ifr));
	if (!name)
		return false;
	// The 16-byte field must also hold the terminator, so 15 characters is the longest name
	// accepted. A name such as "eth0.100" takes 8. Longer names are refused, not cut, since a cut
	// name could address a different interface.
	const std::size_t length = ::strnlen(name, IFNAMSIZ);
	if (length == 0 || length >= IFNAMSIZ)
		return false;
	// The terminator is not copied; it is there because the whole record was zeroed above.
	std::memcpy(ifr.ifr_name, name, length);
	return true;
}

int Request(unsigned long code, ifreq &ifr)
{
	return Network_System_Get().Interface_Request(code, ifr);
}

// The value is kept in network byte order exactly as it lies in memory, so it is copied without
// swapping. Going through a local sockaddr_in avoids accessing the generic sockaddr through a
// pointer of another type. Inet_Take is the exact inverse.
void Inet_Put(sockaddr &address, int32_t value)
{
	sockaddr_in in{};
	in.sin_family = AF_INET;
	std::memcpy(&in.sin_addr, &value, sizeof(value));
	std::memcpy(&address, &in, sizeof(in));
}

int32_t Inet_Take(const sockaddr &address)
{
	sockaddr_in in;
	std::memcpy(&in, &address, sizeof(in));
	int32_t value;
	std::memcpy(&value, &in.sin_addr, sizeof(value));
	return value;
}

bool MAC_Zero(const uint8_t mac[6])
{
	for (int i = 0; i < 6; i++)
		if (mac[i])
			return false;
	return true;
}

void MAC_Line(const std::string &name, const uint8_t mac[6], const char *what)
{
	std::fprintf(Out(), "%s mac %02X:%02X:%02X:%02X:%02X:%02X - %s\r\n", name.c_str(), mac[0], mac[1],
		     mac[2], mac[3], mac[4], mac[5], what);
}

// A step's command: printed first with verbose, run through the shell, result not looked at.
void Step_Run(bool verbose, const std::string &text)
{
	if (verbose) {
		std::fprintf(Out(), "%s\r\n", text.c_str());
		// Without the flush, the command's own output could appear before the line that announces
		// it.
		std::fflush(Out());
	}
	Command_Shell(text);
}

// The host files are rewritten only when their text differs.
void File_Text_Ensure(const std::string &path, const std::string &text)
{
	// Up to 199 bytes are compared. The host texts made here stay under 140 bytes even with a
	// 63-character name, so they fit.
	char current[200] = {};
	// Stays -1 when the file can't be opened or read, which keeps a missing file apart from an
	// empty one and forces the write.
	ssize_t length = -1;
	const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (in >= 0) {
		length = ::read(in, current, 199);
		::close(in);
	}
	if (length >= 0 && static_cast<std::size_t>(length) == text.size() &&
	    std::memcmp(current, text.data(), text.size()) == 0)
		return;
	// Never truncated in place: a reader (the resolver) sees the old file or the new one.
	File_Replace(path, text);
}

// What one VLAN interface should get. An all-zero MAC means that none was configured.
struct VLAN_Settings_t {
	int32_t Address;
	int32_t Mask;
	uint8_t MAC[6];
};

// Each value falls back on its own: a VLAN with only its address forced takes the forced address
// and the device's mask. The MAC has two fallbacks, first the device's forced MAC, then zeros,
// which Interface_MAC_Change takes as "use eth0's current MAC".
VLAN_Settings_t VLAN_Settings(const ZEM_Config_Common_Struct_t &c, bool control)
{
	VLAN_Settings_t s{};
	const bool ip_force = control ? c.Control_VLAN_IP_Force : c.TDM_VLAN_IP_Force;
	const bool mask_force = control ? c.Control_VLAN_Mask_Force : c.TDM_VLAN_Mask_Force;
	const bool mac_force = control ? c.Control_VLAN_MAC_Force : c.TDM_VLAN_MAC_Force;
	s.Address = ip_force ? (control ? c.Control_VLAN_IP : c.TDM_VLAN_IP) : c.Device_IP;
	s.Mask = mask_force ? (control ? c.Control_VLAN_Mask : c.TDM_VLAN_Mask) : c.Device_Mask;
	if (mac_force)
		std::memcpy(s.MAC, control ? c.Control_VLAN_MAC : c.TDM_VLAN_MAC, 6);
	else if (c.Device_MAC_Force)
		std::memcpy(s.MAC, c.Device_MAC, 6);
	return s;
}

} // namespace

// Looked up on every call, so an installed replacement takes effect at once for all later
// operations.
Network_System_t &Network_System_Get()
{
	Network_System_t *system = Installed.load();
	return system ? *system : System_Real();
}

// Returns the previous pointer so that the caller can put it back; nullptr goes back to the real
// system.
Network_System_t *Network_System_Install(Network_System_t *system)
{
	return Installed.exchange(system);
}

// The reference points into the current system object and stays usable only while that object
// lives and its name is unchanged.
const std::string &Eth0_Name()
{
	return Network_System_Get().Eth0;
}

// With "eth0" and id 100 this gives "eth0.100". Interface_VLAN_ID reads the id back from the same
// form, so the two must change together.
std::string VLAN_Interface_Name(int id)
{
	return Eth0_Name() + "." + std::to_string(id);
}

// ---------------------------------------------------------------- interface operations

bool Interface_Up_Set(const char *name, bool up)
{
	ifreq ifr;
	if (!Request_Make(ifr, name) || Request(SIOCGIFFLAGS, ifr) != 0)
		return false;
	// The flags were read first and only IFF_UP is changed, because the set request replaces the
	// whole flag word and would otherwise clear the others.
	if (up)
		ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
	else
		ifr.ifr_flags = static_cast<short>(ifr.ifr_flags & ~IFF_UP);
	return Request(SIOCSIFFLAGS, ifr) == 0;
}

bool Interface_Is_Up(const char *name, uint8_t &up)
{
	ifreq ifr;
	if (!Request_Make(ifr, name) || Request(SIOCGIFFLAGS, ifr) != 0)
		return false;
	up = (ifr.ifr_flags & IFF_UP) ? 1 : 0;
	return true;
}

// On failure the output is left untouched, as in the other getters here. Callers must preset it if
// they need a known value.
bool Interface_Address_Get(const char *name, int32_t &address)
{
	ifreq ifr;
	if (!Request_Make(ifr, name))
		return false;
	ifr.ifr_addr.sa_family = AF_INET;
	if (Request(SIOCGIFADDR, ifr) != 0)
		return false;
	address = Inet_Take(ifr.ifr_addr);
	return true;
}

bool Interface_Mask_Get(const char *name, int32_t &mask)
{
	ifreq ifr;
	if (!Request_Make(ifr, name))
		return false;
	ifr.ifr_addr.sa_family = AF_INET;
	if (Request(SIOCGIFNETMASK, ifr) != 0)
		return false;
	mask = Inet_Take(ifr.ifr_netmask);
	return true;
}

bool Interface_Address_Set(const char *name, int32_t address, int32_t mask)
{
	ifreq ifr;
	if (!Request_Make(ifr, name))
		return false;
	Inet_Put(ifr.ifr_addr, address);
	// The result of the address request alone decides the return value; a failed mask request is
	// not reported. With -2 no socket was available, so the mask request is not tried.
	const int result = Request(SIOCSIFADDR, ifr);
	// Setting the address resets the mask to the address's class: put ours back.
	if (result != -2)
		Interface_Mask_Set(name, mask);
	return result == 0;
}

bool Interface_Mask_Set(const char *name, int32_t mask)
{
	ifreq ifr;
	if (!Request_Make(ifr, name))
		return false;
	Inet_Put(ifr.ifr_netmask, mask);
	return Request(SIOCSIFNETMASK, ifr) == 0;
}

bool Interface_MAC_Get(const char *name, uint8_t mac[6])
{
	ifreq ifr;
	if (!Request_Make(ifr, name) || Request(SIOCGIFHWADDR, ifr) != 0)
		return false;
	std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
	return true;
}

bool Interface_MAC_Set(const char *name, const uint8_t mac[6])
{
	ifreq ifr;
	if (!Request_Make(ifr, name))
		return false;
	// The kernel checks the hardware address type against the device's, so the family must say
	// Ethernet.
	ifr.ifr_hwaddr.sa_family = ARPHRD_ETHER;
	std::memcpy(ifr.ifr_hwaddr.sa_data, mac, 6);
	return Request(SIOCSIFHWADDR, ifr) == 0;
}

// ---------------------------------------------------------------- records to the system

void ZEM_Config_Apply_Network_Services(const ZEM_Config_Record_t &record)
{
	const ZEM_Config_Common_Struct_t &c = record.Config.Common;
	// The pointer stays usable through the function because Eth0_Name returns a reference to a
	// stored string, not a temporary.
	const char *eth0 = Eth0_Name().c_str();
	Interface_Address_Set(eth0, c.Device_IP, c.Device_Mask);
	Interface_Mask_Set(eth0, c.Device_Mask);
	if (c.Device_MAC_Force) {
		// Many Ethernet drivers refuse a new MAC while the interface is up, so it is taken down,
		// given a second to settle, changed and brought up again. The link is interrupted even
		// when the MAC is already the configured one.
		Interface_Up_Set(eth0, false);
		Network_System_Get().Sleep(1);
		Interface_MAC_Set(eth0, c.Device_MAC);
		Interface_Up_Set(eth0, true);
	}
	// Both states act: a service that is off in the record is stopped, not merely left unstarted.
	c.FTP_Server_Enable ? FTP_Server_Start() : FTP_Server_Stop();
	c.Telnet_Server_Enable ? Telnet_Server_Start() : Telnet_Server_Stop();
	c.SSH_Enable ? SSH_Server_Start() : SSH_Server_Stop();
	c.SNMP_Enable ? SNMP_Agent_Start() : SNMP_Agent_Stop();
	c.SYSLOG_Enable ? SYSLOG_Service_Start() : SYSLOG_Service_Stop();
	Time_Zone_Set(record);
}

bool Hostname_Check(const char *name)
{
	if (!name)
		return false;
	// Looking at 64 bytes is enough to tell a 63-character name, the longest accepted, from one
	// that is too long, without running on through an unterminated text.
	const std::size_t length = ::strnlen(name, 64);
	// a leading '-' would reach the hostname tool as an option
	if (length == 0 || length > 63 || name[0] == '-')
		return false;
	for (std::size_t i = 0; i < length; i++) {
		// isalnum is undefined for negative values, so a char with its high bit set must be made
		// unsigned first.
		const unsigned char c = static_cast<unsigned char>(name[i]);
		if (!std::isalnum(c) && c != '.' && c != '-' && c != '_')
			return false;
	}
	return true;
}

bool Hostname_Set(const char *name)
{
	// The name comes from the configuration: it never reaches a shell, and nothing
	// that could start a new line or a second field reaches the host files.
	if (!Hostname_Check(name)) {
		std::fprintf(Out(), "Warning: hostname: bad name - skipped\n");
		return false;
	}
	// The name is passed as a separate argument with no shell in between. The command's result is
	// not looked at, and the host files are updated either way.
	Command_Exec({"hostname", name});
	const Network_System_t &system = Network_System_Get();
	File_Text_Ensure(system.Hosts_Path,
			 std::string("127.0.0.1       localhost.localdomain           localhost\n\n127.0.0.1 ") + name);
	File_Text_Ensure(system.Hostname_Path, name);
	return true;
}

// Only an empty description gets the default. The text is not checked here; Hostname_Set refuses
// one with characters that don't belong in a host name.
std::string ZEM_Config_Hostname(const ZEM_Config_Record_t &record)
{
	const std::string name = Fixed_Text_String(record.Config.Common.Device_Description);
	return name.empty() ? "Brisa_ZEM" : name;
}

bool Time_Zone_Set(const ZEM_Config_Record_t &record)
{
	// POSIX TZ offsets count west of Greenwich: the configured zone is negated.
	char zone[32];
	// A zone of 3 gives "GMT-3", -5 gives "GMT+5" and 0 gives "GMT+0"; the format always writes
	// the sign. Widening before the negation keeps the most negative int from overflowing.
	std::snprintf(zone, sizeof(zone), "GMT%+lld", -static_cast<long long>(record.Config.Common.NTP_Time_Zone));
	if (::setenv("TZ", zone, 1) != 0)
		return false;
	::tzset();
	return true;
}

bool Local_Time_Set(const char *text, bool verbose)
{
	// The text is one argument of the date tool, which judges its form (the console
	// documents "[YYYY-MM-DD] hh:mm[:ss]") and leaves the clock as it is when it
	// refuses it; only an option must not reach it.
	if (!text || text[0] == '-') {
		std::fprintf(Out(), "Warning: date: bad time text - refused\n");
		return false;
	}
	std::string output;
	// A status of -1 means there is no wait status to decode, which is why each line below tests
	// for it before using the W macros.
	const int status = Command_Exec_Output({"date", "-s", text}, output);
	if (verbose) {
		std::FILE *out = Out();
		auto yes_no = [](bool b) { return b ? "yes" : "no"; };
		// This says whether the exit code was nonzero, not what it was. A plain exit with code 1
		// prints "yes" here and for WIFEXITED, and "no" for the signal and stop lines.
		std::fprintf(out, "WEXITSTATUS: %s\n", yes_no(status != -1 && WEXITSTATUS(status) != 0));
		std::fprintf(out, "WTERMSIG: %s\n", yes_no(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) != 0));
		std::fprintf(out, "WSTOPSIG: %s\n", yes_no(status != -1 && WIFSTOPPED(status) && WSTOPSIG(status) != 0));
		std::fprintf(out, "WIFEXITED: %s\n", yes_no(status != -1 && WIFEXITED(status)));
		std::fprintf(out, "WIFSIGNALED: %s\n", yes_no(status != -1 && WIFSIGNALED(status)));
		std::fprintf(out, "WIFSTOPPED: %s\n", yes_no(status != -1 && WIFSTOPPED(status)));
		std::fprintf(out, "WIFCONTINUED: %s\n", yes_no(status != -1 && WIFCONTINUED(status)));
	}
	Network_System_Get().Sleep(1);
	// The hardware clock is written from the system clock even if date refused the text. In
	// verbose mode the command runs in the background, so its status tells only that the shell
	// launched it; otherwise the shell waits and returns hwclock's own status.
	const int clock = Command_Shell(verbose ? "hwclock -w &" : "hwclock -w > /dev/null 2>&1");
	return status == 0 && clock == 0;
}

// ---------------------------------------------------------------- VLAN interfaces

bool VLAN_Interfaces_Setup(const ZEM_Config_Record_t *config, const ZEM_Config_Record_t *old_config,
			   bool verbose)
{
	// A missing record and one with VLANs switched off both give ids 0 and 0, so the comparisons
	// below treat turning VLANs off like removing both ids.
	auto ids = [](const ZEM_Config_Record_t *r, int &control, int &tdm) {
		control = tdm = 0;
		if (r && r->Config.Common.VLAN_Enable) {
			control = r->Config.Common.Control_VLAN_ID;
			tdm = r->Config.Common.TDM_VLAN_ID;
		}
	};
	int old_control, old_tdm, new_control, new_tdm;
	ids(old_config, old_control, old_tdm);
	ids(config, new_control, new_tdm);
	// Ids are compared as a set, whatever their role. Going from control 10 and TDM 20 to control
	// 20 and TDM 30 removes 10, adds 30 and keeps 20, which then gets the control settings. A
	// plain swap removes and adds nothing.
	auto in = [](int id, int a, int b) { return id == a || id == b; };

	if (old_control && !in(old_control, new_control, new_tdm))
		VLAN_Interface_Add_Remove(verbose, old_control, new_control, 0, 0, nullptr, true, false);
	// When both roles share one id there is a single interface, and the test against old_control
	// keeps it from being removed twice. The TDM steps below guard against new_control for the
	// same reason.
	if (old_tdm && old_tdm != old_control && !in(old_tdm, new_control, new_tdm))
		VLAN_Interface_Add_Remove(verbose, old_tdm, new_tdm, 0, 0, nullptr, true, false);
	// Without a new record the call is a pure teardown and ends after the removals.
	if (!config)
		return true;

	const ZEM_Config_Common_Struct_t &c = config->Config.Common;
	const VLAN_Settings_t control = VLAN_Settings(c, true);
	const VLAN_Settings_t tdm = VLAN_Settings(c, false);
	if (new_control && !in(new_control, old_control, old_tdm))
		VLAN_Interface_Add_Remove(verbose, old_control, new_control, control.Address, control.Mask,
					  control.MAC, false, true);
	if (new_tdm && new_tdm != new_control && !in(new_tdm, old_control, old_tdm))
		VLAN_Interface_Add_Remove(verbose, old_tdm, new_tdm, tdm.Address, tdm.Mask, tdm.MAC, false, true);

	// A VLAN that stays keeps its interface, but its address and MAC follow the record.
	if (new_control && in(new_control, old_control, old_tdm)) {
		Interface_MAC_Change(verbose, new_control, control.MAC);
		VLAN_Interface_Address_Set(verbose, new_control, control.Address, control.Mask);
	}
	if (new_tdm && new_tdm != new_control && in(new_tdm, old_control, old_tdm)) {
		Interface_MAC_Change(verbose, new_tdm, tdm.MAC);
		VLAN_Interface_Address_Set(verbose, new_tdm, tdm.Address, tdm.Mask);
	}

	// Command results were not looked at, so success is judged by the outcome: an interface counts
	// as present when its MAC can be read. Wrong addresses or MACs don't make the result false.
	bool made = true;
	for (const int id : {new_control, new_tdm}) {
		uint8_t mac[6];
		const std::string name = VLAN_Interface_Name(id);
		if (id && !Interface_MAC_Get(name.c_str(), mac)) {
			std::fprintf(Out(), "VLAN interface %s - Failed\r\n", name.c_str());
			made = false;
		}
	}
	return made;
}

namespace {

bool Interface_Exists(const std::string &name)
{
	uint8_t mac[6];
	return Interface_MAC_Get(name.c_str(), mac);
}

} // namespace

// Only creates interfaces; addresses, MACs and bringing them up are left to VLAN_Interfaces_Setup.
// On success, added holds the ids the caller must pass to VLAN_Interfaces_Remove if it gives up
// the new configuration.
bool VLAN_Interfaces_Try(const ZEM_Config_Record_t &config, const ZEM_Config_Record_t &old_config,
			 std::vector<int> &added, std::string &missing)
{
	added.clear();
	missing.clear();
	const ZEM_Config_Common_Struct_t &n = config.Config.Common;
	const ZEM_Config_Common_Struct_t &o = old_config.Config.Common;
	auto in_old = [&](int id) {
		return o.VLAN_Enable && (id == o.Control_VLAN_ID || id == o.TDM_VLAN_ID);
	};
	if (!n.VLAN_Enable)
		return true;
	for (const int id : {static_cast<int>(n.Control_VLAN_ID), static_cast<int>(n.TDM_VLAN_ID)}) {
		const std::string name = VLAN_Interface_Name(id);
		// Interfaces that already exist are not put in added, so a rollback can't remove them.
		// This also covers control and TDM sharing one id: the second round finds the interface
		// just made and skips it.
		if (!id || in_old(id) || Interface_Exists(name))
			continue;
		Step_Run(true, "vconfig add " + Eth0_Name() + " " + std::to_string(id));
		if (Interface_Exists(name)) {
			added.push_back(id);
			continue;
		}
		std::fprintf(Out(), "VLAN interface %s - Failed\r\n", name.c_str());
		missing = name;
		// All or nothing: if the second id fails, the interface made for the first is removed
		// again, and missing names the one that failed.
		VLAN_Interfaces_Remove(added);
		added.clear();
		return false;
	}
	return true;
}

void VLAN_Interfaces_Remove(const std::vector<int> &ids)
{
	for (const int id : ids)
		Step_Run(true, "vconfig rem " + VLAN_Interface_Name(id));
}

void VLAN_Interface_Add_Remove(bool verbose, int old_id, int new_id, int32_t address, int32_t mask,
			       const uint8_t mac[6], bool remove, bool add)
{
	const std::string eth0 = Eth0_Name();
	// Different ids mean a removal, an addition or both, as the flags say. Equal ids skip vconfig
	// and only refresh the settings, provided the id is nonzero and add is set.
	if (old_id != new_id) {
		if (old_id && remove)
			Step_Run(verbose, "vconfig rem " + VLAN_Interface_Name(old_id));
		if (!new_id || !add)
			return;
		// The apply's trial may have made it already.
		if (!Interface_Exists(VLAN_Interface_Name(new_id)))
			Step_Run(verbose, "vconfig add " + eth0 + " " + std::to_string(new_id));
	} else if (!new_id || !add) {
		return;
	}
	// A null MAC becomes zeros, which makes the interface take eth0's MAC.
	const uint8_t zero[6] = {};
	Interface_MAC_Change(verbose, new_id, mac ? mac : zero);
	VLAN_Interface_Address_Set(verbose, new_id, address, mask);
	// Brought up last, after the MAC and address steps, since a MAC change may be refused on a
	// running interface.
	Step_Run(verbose, "ifconfig " + VLAN_Interface_Name(new_id) + " up");
}

void VLAN_Interface_Address_Set(bool verbose, int id, int32_t address, int32_t mask)
{
	const std::string name = VLAN_Interface_Name(id);
	// An unreadable address or mask counts as 0, so a new interface without an address differs
	// from any nonzero setting and gets configured.
	int32_t current_address = 0;
	int32_t current_mask = 0;
	if (!Interface_Address_Get(name.c_str(), current_address))
		current_address = 0;
	if (!Interface_Mask_Get(name.c_str(), current_mask))
		current_mask = 0;
	const std::string text = "ifconfig " + name + " " + IP_Str_From_Value(address) + " netmask " +
				 IP_Str_From_Value(mask);
	// ifconfig runs only on a difference, so applying an unchanged record again doesn't disturb a
	// working interface.
	if (current_address != address || current_mask != mask)
		Step_Run(verbose, text);
	else if (verbose)
		std::fprintf(Out(), "%s - not changed\r\n", text.c_str());
}

void Interface_MAC_Change(bool verbose, int id, const uint8_t mac[6])
{
	const std::string name = VLAN_Interface_Name(id);
	uint8_t current[6] = {};
	if (!Interface_MAC_Get(name.c_str(), current))
		std::memset(current, 0, sizeof(current));

	// A nonzero MAC is wanted as it is. If it is already set, nothing more happens; if setting it
	// fails, control falls through to the eth0 MAC below, as it does for an all-zero one.
	if (!MAC_Zero(mac)) {
		if (std::memcmp(mac, current, 6) == 0) {
			if (verbose)
				MAC_Line(name, current, "not changed");
			return;
		}
		// Printed before the attempt, so a refused MAC is followed by a second line about eth0's.
		if (verbose)
			MAC_Line(name, mac, "changed");
		if (Interface_MAC_Set(name.c_str(), mac))
			return;
	}
	uint8_t eth0_mac[6] = {};
	const bool known = Interface_MAC_Get(Eth0_Name().c_str(), eth0_mac);
	if (!known)
		std::memset(eth0_mac, 0, sizeof(eth0_mac));
	if (std::memcmp(eth0_mac, current, 6) != 0) {
		if (verbose)
			MAC_Line(name, eth0_mac, "changed");
		// If eth0's MAC couldn't be read, the zeros standing in for it are not written to the
		// interface.
		if (known)
			Interface_MAC_Set(name.c_str(), eth0_mac);
	} else if (verbose) {
		MAC_Line(name, current, "not changed");
	}
}

// ---------------------------------------------------------------- the kernel's view

int Interface_VLAN_ID(const std::string &name)
{
	// "eth0.100" gives 100 and "eth0" gives -1. A suffix that doesn't start with a number gives 0,
	// so 0 has to be kept apart from a real id by the callers.
	const std::size_t dot = name.find('.');
	if (dot == std::string::npos)
		return -1;
	return std::atoi(name.c_str() + dot + 1);
}

// The interfaces are listed before the routes are read, so the table is filled even when false is
// returned for a missing or malformed route file. Gateways found before a bad line are kept too.
bool Route_Table_Read(std::vector<Interface_Info_t> &table)
{
	table.clear();
	Network_System_t &system = Network_System_Get();
	// Every interface, also those without an IPv4 address, up to the table's size.
	for (const auto &[index, name] : system.Interface_List()) {
		if (static_cast<int>(table.size()) >= Interface_Table_Max)
			break;
		Interface_Info_t info;
		info.Index = index;
		info.Name = name;
		info.VLAN_ID = Interface_VLAN_ID(name);
		if (!name.empty()) {
			// Results are ignored on purpose of keeping the entry: an interface without an address
			// is still listed, with the field as info was constructed.
			Interface_Address_Get(name.c_str(), info.Address);
			Interface_Mask_Get(name.c_str(), info.Mask);
			Interface_MAC_Get(name.c_str(), info.MAC);
			Interface_Is_Up(name.c_str(), info.Up);
		}
		table.push_back(std::move(info));
	}

	std::FILE *in = std::fopen(system.Route_Path.c_str(), "re");
	if (!in)
		return false;
	char line[256];
	// The first line holds the column headings and is skipped. A file without even that line
	// counts as a failure.
	bool ok = std::fgets(line, sizeof(line), in) != nullptr;
	while (ok && std::fgets(line, sizeof(line), in)) {
		// The interface name ends at the first blank, and the numeric columns are scanned from
		// there. All seven up to the mask must parse, though only flags and gateway are used.
		const std::size_t end = std::strcspn(line, "\t \n");
		const std::string name(line, end);
		unsigned long destination, gateway, mask;
		unsigned int flags;
		int references, use, metric;
		if (std::sscanf(line + end, "%lx%lx%X%d%d%d%lx", &destination, &gateway, &flags, &references, &use,
				&metric, &mask) < 7) {
			ok = false;
			break;
		}
		// Bit 0 marks a route that is up. A zero gateway means a directly connected network, which
		// has no gateway to record.
		if (!(flags & 1) || gateway == 0)
			continue;
		for (Interface_Info_t &info : table)
			if (info.Name == name) {
				// The value is narrowed to its 32 bits and keeps the same in-memory byte order as
				// the ioctl addresses. If an interface has several gateway routes, the last one
				// read wins.
				info.Gateway = static_cast<int32_t>(static_cast<uint32_t>(gateway));
				break;
			}
	}
	std::fclose(in);
	return ok;
}

void ZEM_State_Eth0_Read(ZEM_State_Common_Struct_t &state)
{
	const char *eth0 = Eth0_Name().c_str();
	Interface_Address_Get(eth0, state.Device_IP);
	Interface_Mask_Get(eth0, state.Device_Mask);
	Interface_MAC_Get(eth0, state.Device_MAC);
}

void ZEM_State_VLAN_Read(ZEM_State_Common_Struct_t &state, const ZEM_Config_Common_Struct_t &config)
{
	// Starts at 0 and is set by either VLAN that has an address, so it tells what is running and
	// not what the configuration asks for.
	state.VLAN_Enable = 0;
	auto read = [&state](int id, int32_t &state_id, int32_t &ip, int32_t &mask, int32_t &gateway,
			     uint8_t (&mac)[6]) {
		// The gateway is only cleared here; ZEM_State_Gateways_Read fills it and so has to run
		// afterwards.
		ip = mask = gateway = 0;
		std::memset(mac, 0, sizeof(mac));
		if (id == 0) {
			state_id = 0;
			return;
		}
		const std::string name = VLAN_Interface_Name(id);
		if (!Interface_Address_Get(name.c_str(), ip))
			ip = 0;
		if (!Interface_Mask_Get(name.c_str(), mask))
			mask = 0;
		if (!Interface_MAC_Get(name.c_str(), mac))
			std::memset(mac, 0, sizeof(mac));
		// An interface without an address is reported with id 0, yet its mask and MAC stay as
		// read. With id 100 configured and no address set, the state shows id 0 and VLAN_Enable is
		// not raised by it.
		if (ip) {
			state.VLAN_Enable = 1;
			state_id = id;
		} else {
			state_id = 0;
		}
	};
	read(config.Control_VLAN_ID, state.Control_VLAN_ID, state.Control_VLAN_IP, state.Control_VLAN_Mask,
	     state.Control_VLAN_Gateway, state.Control_VLAN_MAC);
	read(config.TDM_VLAN_ID, state.TDM_VLAN_ID, state.TDM_VLAN_IP, state.TDM_VLAN_Mask, state.TDM_VLAN_Gateway,
	     state.TDM_VLAN_MAC);
}

void ZEM_State_Gateways_Read(ZEM_State_Common_Struct_t &state, const ZEM_Config_Common_Struct_t &config)
{
	std::vector<Interface_Info_t> table;
	// If the route table can't be read in full, the gateways keep their earlier values instead of
	// being partly updated.
	if (!Route_Table_Read(table))
		return;
	for (const Interface_Info_t &info : table) {
		// eth0 is matched by name, the VLANs by id alone. The nonzero tests keep an unconfigured
		// VLAN from matching an interface whose suffix reads as 0. A match without a gateway route
		// also stores its value, which replaces an older gateway.
		if (info.VLAN_ID == -1 && info.Name == Eth0_Name())
			state.Device_Gateway = info.Gateway;
		else if (config.Control_VLAN_ID && config.Control_VLAN_ID == info.VLAN_ID)
			state.Control_VLAN_Gateway = info.Gateway;
		else if (config.TDM_VLAN_ID && config.TDM_VLAN_ID == info.VLAN_ID)
			state.TDM_VLAN_Gateway = info.Gateway;
	}
}

#pragma once
// The device's network interface eth0 and its VLAN interfaces, the host name, the time
// zone and the local time: the configuration's addressing put into the kernel, and the
// kernel's view read back into the state record.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <net/if.h>

#include "common/config_record.h"

// Where and how the network operations act. The program keeps the board's names; tests
// install another interface name, temporary files, or recorded interface requests.
class Network_System_t {
public:
	virtual ~Network_System_t() = default;

	std::string Eth0 = "eth0";
	std::string Hosts_Path = "/etc/hosts";
	std::string Hostname_Path = "/etc/hostname";
	std::string Route_Path = "/proc/net/route";
	// Where the verbose steps print.
	std::FILE *Out = stdout;

	// One interface request on its own AF_INET datagram socket: 0 when it succeeded,
	// -1 when the request failed, -2 when no socket could be opened.
	virtual int Interface_Request(unsigned long request, ifreq &ifr);
	// Every interface of the system: index and name, in index order.
	virtual std::vector<std::pair<int, std::string>> Interface_List();
	virtual void Sleep(int seconds);
};

Network_System_t &Network_System_Get();
// Installs a system for the whole process (nullptr: back to the real one); returns the
// one installed before.
Network_System_t *Network_System_Install(Network_System_t *system);

class Network_System_Scope_t {
public:
	explicit Network_System_Scope_t(Network_System_t &system)
		: Previous(Network_System_Install(&system)) {}
	~Network_System_Scope_t() { Network_System_Install(Previous); }
	Network_System_Scope_t(const Network_System_Scope_t &) = delete;
	Network_System_Scope_t &operator=(const Network_System_Scope_t &) = delete;

private:
	Network_System_t *Previous;
};

// The name of eth0 in use ("eth0" on the board), and of its VLAN interface with an ID.
const std::string &Eth0_Name();
std::string VLAN_Interface_Name(int id);

// --- interface operations: true when the request succeeded ---
bool Interface_Up_Set(const char *name, bool up);
bool Interface_Is_Up(const char *name, uint8_t &up);
bool Interface_Address_Get(const char *name, int32_t &address);
bool Interface_Mask_Get(const char *name, int32_t &mask);
// Sets the address, then the mask whatever the first result; true when the address was set.
bool Interface_Address_Set(const char *name, int32_t address, int32_t mask);
bool Interface_Mask_Set(const char *name, int32_t mask);
bool Interface_MAC_Get(const char *name, uint8_t mac[6]);
bool Interface_MAC_Set(const char *name, const uint8_t mac[6]);

// eth0's address, mask and forced MAC, the services, then the time zone of the record.
void ZEM_Config_Apply_Network_Services(const ZEM_Config_Record_t &record);

// Letters, digits, '.', '-' and '_' (the system's own default name has one), 1 to 63
// characters: what may reach the hostname tool and the host files.
bool Hostname_Check(const char *name);
// Sets the host name with the hostname tool and rewrites the host files when their text
// differs. The name must be terminated; a record's field goes through ZEM_Config_Hostname. A name that fails the check is skipped with a warning; false then.
bool Hostname_Set(const char *name);
// The host name a record asks for: its description, read within its field, or "Brisa_ZEM"
// when that is empty.
std::string ZEM_Config_Hostname(const ZEM_Config_Record_t &record);
// TZ := "GMT%+d" of the negated NTP_Time_Zone, for this process only; true when set.
bool Time_Zone_Set(const ZEM_Config_Record_t &record);
// Sets the clock with the date tool (the text its one argument), then the hardware clock;
// true when both succeeded. A text that starts with '-' is refused (false, nothing run).
bool Local_Time_Set(const char *text, bool verbose);

// --- VLAN interfaces ---
// Removes the VLAN interfaces no longer in use, adds the new ones, and brings the address
// and MAC of every VLAN in use to the record's.
// A VLAN whose ID stays gets the address and MAC steps too: they change nothing that is
// already in place. Without an old record (daemon start) every VLAN in use is added.
// False when a VLAN in use has no interface afterwards (each such one is logged "- Failed"):
// the commands' own status says too little, a VLAN could not be used either way.
bool VLAN_Interfaces_Setup(const ZEM_Config_Record_t *config, const ZEM_Config_Record_t *old_config,
			   bool verbose);
// The apply's trial of the VLANs that config uses and old_config did not: adds their interfaces
// before anything else changes. True when each of them exists then; else the ones it added are
// removed again and missing names the first that could not be made. added: what it added.
bool VLAN_Interfaces_Try(const ZEM_Config_Record_t &config, const ZEM_Config_Record_t &old_config,
			 std::vector<int> &added, std::string &missing);
// Removes the interfaces of these VLAN IDs.
void VLAN_Interfaces_Remove(const std::vector<int> &ids);
void VLAN_Interface_Add_Remove(bool verbose, int old_id, int new_id, int32_t address, int32_t mask,
			       const uint8_t mac[6], bool remove, bool add);
void VLAN_Interface_Address_Set(bool verbose, int id, int32_t address, int32_t mask);
void Interface_MAC_Change(bool verbose, int id, const uint8_t mac[6]);

// --- the kernel's view read back ---
struct Interface_Info_t {
	int VLAN_ID = -1;
	std::string Name;
	int32_t Address = 0;
	int32_t Mask = 0;
	uint8_t MAC[6] = {};
	uint8_t Up = 0;
	int Index = -1;
	int32_t Gateway = 0;
};
constexpr int Interface_Table_Max = 100;

// The VLAN ID of an interface name: the number after its first '.', -1 without one.
int Interface_VLAN_ID(const std::string &name);
// Every interface (at most 100) with its addressing, and the gateways of the up routes.
// False when the route file is missing or malformed.
bool Route_Table_Read(std::vector<Interface_Info_t> &table);

void ZEM_State_Eth0_Read(ZEM_State_Common_Struct_t &state);
void ZEM_State_VLAN_Read(ZEM_State_Common_Struct_t &state, const ZEM_Config_Common_Struct_t &config);
void ZEM_State_Gateways_Read(ZEM_State_Common_Struct_t &state, const ZEM_Config_Common_Struct_t &config);

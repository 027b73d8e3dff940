#pragma once
// The web program's one application object: the request fields, the reply page being built,
// the program's copies of the daemon's records, and the parameter table that binds every form
// field to its place in those copies. About 5 MB of fixed blocks, each allocated once on the
// heap: fields point into them, so they never move and the object cannot be copied or moved.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/web_users_file.h"
#include "drivers/kelto/Drv_Packet_Statistics.h"
#include "drivers/kelto/kelto.h"
#include "switch/switch_config.h"
#include "web/form_parse.h"
#include "web/http_request.h"
#include "web/parameters.h"
#include "web/web_enums.h"
#include "web/web_session.h"

// Where the web program finds the daemon, the agent, its work files and its pages: the
// board's paths unless a test gives others.
struct ZEM_Web_Paths_t {
	std::string Daemon_Socket = "/zem/zem";
	std::string Agent_Socket = "/zem/zel";
	std::string Switch_Text = "/zem/sw.cfg";
	std::string Session_File = "/zem/session.txt";
	std::string Syslog_Work = "/zem/syslog_tmp2";
	std::vector<std::string> Message_Files = {"/zem/zem_messages", "/zem/zem_messages.0"};
	std::string Web_Root = "/mnt/www/pages";
	std::string Template = "/mnt/www/pages/cgi-bin/Templates/index_template.html";
	std::string Users_File = Web_Users_File_Path;
	std::string Switch_Startup = "/mnt/sw.cfg";
	// The daemon's configuration file: the note beside it (common/config_note.h) is shown.
	std::string Config_File = "/mnt/zem.cfg";
};

// The record sizes the daemon's replies and the fields' bindings rely on.
static_assert(sizeof(ZEM_Config_Record_t) == 3156);
static_assert(sizeof(ZEM_State_Record_t) == 2916);
static_assert(sizeof(ZEM_State_Channel_Struct_t) == 84);
static_assert(sizeof(ZEM_Statistic_Struct_t) == 1792);
static_assert(sizeof(Drv_Packet_Statistics_t) == 48);
static_assert(sizeof(KELTO_E1_Channel_t) == 196);
static_assert(sizeof(ZEM_Monitor_Counts_t) == 36);

constexpr int ZEM_Web_Socket_Buffer_Size = 100000;
constexpr int ZEM_Web_Request_Buffer_Size = 1000000;
constexpr int ZEM_Web_Text_Size = 100;

class ZEM_Parameter_Table_t {
public:
	explicit ZEM_Parameter_Table_t(int channels);
	ZEM_Parameter_Table_t(const ZEM_Parameter_Table_t &) = delete;
	ZEM_Parameter_Table_t &operator=(const ZEM_Parameter_Table_t &) = delete;

	// A field of the device in its own slot (its ZEM_Parameter value); one per channel, port
	// or VTU entry appended after the slots, in the builders' order.
	void Slot_Set(ZEM_Parameter id, std::unique_ptr<ZEM_Parameter_Abstract_t> field);
	void Append(std::unique_ptr<ZEM_Parameter_Abstract_t> field);

	int Channels;
	int Time_Zone = 0;
	// ZEM_Parameter_LAST + 1 slots, then the repeated fields; empty slots stay empty.
	std::vector<std::unique_ptr<ZEM_Parameter_Abstract_t>> Parameter_List;
	std::array<uint8_t, ZEM_CHANNELS_MAX> Channel_Numbers{};
	char Port_Names[5][5] = {"CPU", "Eth1", "Eth2", "Eth3", "Eth4"};
	char Ethernet_VLAN_Allowed[ZEM_Web_Text_Size] = "n/a";
	char State_Ethernet_VLAN_Allowed[ZEM_Web_Text_Size] = "n/a";
	char Port_VLAN_Text[6][ZEM_Web_Text_Size] = {"n/a", "n/a", "n/a", "n/a", "n/a", ""};
	// The texts of the time fields, refreshed before the time pages.
	char Config_Time_Text[ZEM_Web_Text_Size] = "";
	char State_Time_Text[ZEM_Web_Text_Size] = "";
	char State_Uptime_Text[ZEM_Web_Text_Size] = "";
};

constexpr int ZEM_Parameter_Slots = ZEM_Parameter_LAST + 1;
static_assert(ZEM_Parameter_Slots == 270);

// How long a read waits for the daemon (a command waits the client's own limit), and how long
// any exchange waits for a daemon whose last exchange timed out.
constexpr int ZEM_Web_Read_Wait_Ms = 5000;
constexpr int ZEM_Web_Busy_Probe_Ms = 500;

// A configuration form saved and not applied yet; Events_All also turns every event of channel 1 on.
struct ZEM_Web_Config_Edit_t {
	ZEM_Form_t Form;
	bool Events_All = false;
};

class ZEM_Web_Page_Context_t {
public:
	// The channel count is taken when it lies in 1 to 32; otherwise 32.
	explicit ZEM_Web_Page_Context_t(int channels, ZEM_Web_Paths_t paths = {});
	ZEM_Web_Page_Context_t(const ZEM_Web_Page_Context_t &) = delete;
	ZEM_Web_Page_Context_t &operator=(const ZEM_Web_Page_Context_t &) = delete;

	const ZEM_Web_Paths_t Paths;
	int Channels = ZEM_CHANNELS_MAX;
	std::unique_ptr<char[]> Socket_Buffer;
	std::unique_ptr<char[]> Request_Body;
	int Request_Body_Length = 0;
	std::unique_ptr<char[]> Content_Length;
	std::unique_ptr<char[]> Cookie;
	std::unique_ptr<char[]> Client_Address;
	const std::unique_ptr<ZEM_Config_Record_t> Config;
	const std::unique_ptr<ZEM_State_Record_t> State;
	// The running switch record the pages edit, and the switch state read from the daemon
	// (the web program never drives the switch itself).
	Switch_Control_t Switch;
	const std::unique_ptr<Drv_Packet_Statistics_t[]> Packet_Statistics;
	const std::unique_ptr<KELTO_E1_Channel_t[]> E1_Channels;
	const std::unique_ptr<ZEM_Monitor_Counts_t[]> Monitor_Counts;
	const std::unique_ptr<ZEM_Statistic_Struct_t> Statistics;
	std::vector<std::string> Message_Files;
	ZEM_Parameter_Table_t Parameter_Table;
	int Auto_Reload_Counter_Init_Value = 0;
	bool Changes_Apply_Auto = true;
	// Saves made while auto-apply was off wait, as the forms that made them, until an apply
	// hands them over (or a full refresh drops them): the pages mark them meanwhile. Each save
	// and each apply lays them afresh on the daemon's record read at that moment, so that what
	// another door changed meanwhile stays, and a copy never read is never sent.
	bool Changes_Not_Applied = false;
	std::vector<ZEM_Web_Config_Edit_t> Config_Edits;
	std::vector<ZEM_Form_t> Switch_Edits;
	// Why this request's apply was refused (the daemon's reason after its nack) or its save not kept;
	// empty otherwise.
	std::string Apply_Refusal;
	// A daemon exchange of this request timed out: the rest fail at once, the reply says so.
	bool Daemon_Busy = false;
	// The last daemon exchange timed out: the next ones are given ZEM_Web_Busy_Probe_Ms.
	bool Daemon_Unanswered = false;
	std::ostringstream Output;
	// Login challenges and the sessions of the session file.
	ZEM_Web_Sessions_t Sessions{Paths.Session_File};
	// The hosts a page of the device itself comes from (tests name their own).
	std::function<std::vector<std::string>()> Own_Hosts = Web_Own_Hosts;
};

// The context on the heap, where the web program keeps it (never on the server thread's stack).
std::unique_ptr<ZEM_Web_Page_Context_t> ZEM_Web_Page_Context_Make(int channels, ZEM_Web_Paths_t paths = {});

// The builders of the parameter table, run by the constructor in this order.
void Parameters_Config_Create(ZEM_Parameter_Table_t &table, ZEM_Config_Record_t &config);
void Parameters_State_Create(ZEM_Parameter_Table_t &table, ZEM_State_Record_t &state,
			     KELTO_E1_Channel_t *e1_channels, int e1_half, int channels);
void Parameters_Packet_Statistics_Create(ZEM_Parameter_Table_t &table,
					 Drv_Packet_Statistics_t *packet_statistics,
					 ZEM_Statistic_Struct_t &statistics,
					 ZEM_Monitor_Counts_t *monitor_counts, int channels);
void Parameters_Errors_Create(ZEM_Parameter_Table_t &table, ZEM_State_Record_t &state,
			      KELTO_E1_Channel_t *e1_channels, ZEM_Monitor_Counts_t *monitor_counts,
			      int e1_half, int channels);
void Parameters_Switch_L2_Config_Create(ZEM_Parameter_Table_t &table, SW_Config_Struct_t &config);
void Parameters_Switch_L2_Status_Create(ZEM_Parameter_Table_t &table, SW_State_Struct_t &state);

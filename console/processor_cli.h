#pragma once
// The device program's object in every mode: the processor object and the device console.
// In control mode (-ctrl) its Run is one console login: the session frame around the console.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <ctime>
#include <vector>

#include "cli/zem_cli.h"
#include "common/config_record.h"
#include "console/monitor/monitor_columns.h"
#include "daemon/processor.h"
#include "daemon/sntp.h"
#include "daemon/users.h"
#include "hardware/test_socket_select.h"
#include "switch/switch_config.h"

// Who runs the console: the login name and the role (1 root, 2 admin, 3 user, 0 unknown).
struct Console_User_t {
	std::string Name;
	int Role = 0;
};
using Console_User_Source_t = std::function<Console_User_t()>;

// Session level of a role: root 0, admin 100, anything else 1000.
int Console_Access_Level(int role);


// The fixed paths of a console session; tests point them at a temporary folder.
struct Console_Paths_t {
	std::string Session_Count = "/zem/i";
	// Where the running sessions are counted (tests: a folder with no process in it).
	std::string Processes = "/proc";
	// The program whose -ctrl processes are sessions, as their exe links show it; empty: this
	// process's own.
	std::string Program;
	std::string Switch_Exchange = "/zem/sw.cfg";
	std::string Switch_Startup = "/mnt/sw.cfg";
	std::string Config_Startup = "/mnt/zem.cfg";
	// The syslog agent's message files (RAM, and flash, which outlives a reboot) and the work
	// file that the message viewer script shows.
	std::string Messages_RAM = "/zem/zem_messages";
	std::string Messages_Flash = "/mnt/zem_messages";
	std::string Syslog_View_Work = "/zem/syslog_tmp";
};

class AT91_IRQ_Test_Processor_Cli_t : public AT91_IRQ_Test_Processor_t, public ZEM_Cli_t {
public:
	explicit AT91_IRQ_Test_Processor_Cli_t(Cli_Terminal_t *terminal = nullptr, std::FILE *out = stdout);
	~AT91_IRQ_Test_Processor_Cli_t() override;

	// One console session; 0 when it was refused, 1 once the user has left it.
	int Run() override;
	// Whether this session may run: the running console sessions, this one included, are at
	// most maximum. The count goes to the file at path; when it cannot, the session says so.
	bool Session_Admit(const std::string &path, int maximum);
	// Builds the session's configuration copies, finds the user and runs the session; after
	// an exit with logout ends the login shell that started the session.
	void Console_Loop(bool report, int option) override;

	// The group handlers: 0 for an identifier of another group.
	int Execute_Syslog(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Users(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Statistics(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Device(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Software(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Menu(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Time(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Route(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Reload(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Changes(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Other(const Cli_Command_Abstract_t &command, bool check) override;

	// The status views, the switch commands and the low-level switch commands.
	int Execute_Status(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_Switch(const Cli_Command_Abstract_t &command, bool check) override;
	int Execute_LSwitch(const Cli_Command_Abstract_t &command, bool check) override;
	// A sorted VID list as range text: "1-3,7,9-10"; empty for an empty list.
	static std::string VID_List_To_Range_Text(const std::vector<int> &list);
	// The daemon's switch configuration into the edit copy (code 60, /zem/sw.cfg). When that
	// fails both switch copies stay as they were and a warning says so; false then.
	bool Switch_Config_Reload();

	// Per-command operations of the menu, time, route, reload and changes groups.
	virtual int Command_Menu_Main(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Basic(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Device(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Channels(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Vlan(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Snmp(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Snmp_Events(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Syslog(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Ntp(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Debug(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Menu_Debug_Hardware(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Time_Get(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Time_Set(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Route_Get(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Route_Fill(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Route_Flush(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Route_Vlan_Load(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Route_Vlan_Unload(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Reload_In(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Reload_Off(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Reload_Get(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Changes_Apply_Auto_Get(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Changes_Apply_Auto_Set(const Cli_Command_Abstract_t &command, bool check);
	virtual int Command_Changes_Apply_Force(const Cli_Command_Abstract_t &command, bool check);

	// The edit/apply model: pending when an edit copy differs from its running copy.
	bool Changes_Pending() override;
	// The change log, the switch configuration through /zem/sw.cfg (codes 61, 58) and the
	// record (codes 15, 8); afterwards nothing is pending, whether the daemon answered or not.
	void Changes_Apply() override;
	void Edit_Begin() override;
	void Edit_End() override;

	// Builds the switch control object when there is none and loads the daemon's switch
	// configuration into it (code 60); true when that load was good.
	bool Switch_Config_Fetch();
	// The start-up files into the edit copies; the switch file's result.
	bool Startup_Config_Load();
	// Saves the configuration (daemon, else the -config file) and the switch configuration.
	void Config_Save();
	// The factory defaults into both edit copies.
	void Default_Config_Load();
	// The daemon's configuration into the session, printed.
	void Config_Refresh_Print();
	// After a menu: the daemon's configuration and the switch configuration the menus applied
	// into the running copies, with the command line's unapplied edits (the switch ones as
	// kept before the menu, when there were any) laid on them in the edit copies.
	void Menu_Return_Refresh(SW_Config_Struct_t *switch_edit = nullptr,
				 const SW_Config_Struct_t *switch_running = nullptr);
	// A VLAN member list with the CPU port (0) gets the FPGA port (5) too.
	static void Switch_Port_List_HWTX_Add(std::vector<std::string> &ports);

	// The edit and running copies, the edit bracket's backups, the state record and the users
	// context. The switch records belong to the switch control object.
	std::unique_ptr<ZEM_Config_Record_t> Config_Edit;
	std::unique_ptr<ZEM_Config_Record_t> Config_Running;
	SW_Config_Struct_t *Switch_Edit = nullptr;
	SW_Config_Struct_t *Switch_Running = nullptr;
	std::unique_ptr<ZEM_Config_Record_t> Config_Backup;
	std::unique_ptr<SW_Config_Struct_t> Switch_Backup;
	// The daemon's record as the outermost settings menu running read or sent it; the menus
	// within it send against it too, so that none takes an outer menu's edit for the daemon's.
	ZEM_Config_Record_t *Menu_Base = nullptr;
	ZEM_State_Record_t *State_Record = nullptr;
	std::unique_ptr<Users_t> Users;
	// The SFP monitor of the SFP status commands is the processor object's SFP_Monitor.

	// The debug test traffic of the hardware debug menu; its thread ends with the object.
	std::unique_ptr<Test_Socket_Select_t> Test_Socket_Select;

	// The user of the session: the users object's current user unless a test gives another.
	Console_User_Source_t Current_User;
	Console_Paths_t Paths;
	// Where the prompts of interactive commands read their answers (line mode).
	std::FILE *In = stdin;
	// Seconds since the system started (sysinfo unless a test replaces it).
	std::function<long()> Uptime_Get;
	// The time the time commands show.
	std::function<time_t()> Clock_Get;
	// The second that the main menu waits under -e before it leaves (tests count it instead).
	std::function<void()> Exit_Wait;
	// How the NTP menu asks its server; tests give a server port of their own and a clock
	// setter, so that no test sets the machine's clock.
	NTP_Query_Setup_t NTP_Query;

	// The display thread's samples went over the line being typed: it is printed again.
	void Console_Output_Printed() override { Line_Redraw(); }
	void Console_Output_Begins() override { Line_Hide(); }

	// The text menus on the session's input and output.
	void Control_Menu_Run(uint8_t *force_exit) override;
	void Console_Main_Menu() override;

	// The monitor commands (ids 205 to 244) on the program's column set and display mode.
	int Execute_Monitor(const Cli_Command_Abstract_t &command, bool check) override;
	// The column set of the switches' channel limit, from the saved choice.
	void Monitor_Columns_Build() override;
	void Monitor_Sample_Print(const ZEM_State_Record_t *state, const Drv_Packet_Statistics_t *driver,
				  const KELTO_E1_Channel_t *e1, int sync_threshold, const ZEM_Monitor_Counts_t *counts,
				  const ZEM_Statistic_Struct_t *statistics, std::FILE *out) override;

	// The monitor's saved choice (tests point it elsewhere).
	std::string Monitor_Config_Path = ZEM_Monitor_Config_Path;
	// The configuration commands (first word config, ids 10 to 130, 285 and 286): one table
	// from identifier to work; the setters change Config_Edit only.
	int Execute_Config(const Cli_Command_Abstract_t &command, bool check) override;
	// The channel outputs of Config_Edit (id 45), printed like the status output view.
	virtual int Command_Config_Get_Channel_Output(const Cli_Command_Abstract_t &command, bool check);

	// The channel count of -channels (32 when not given).
	int Channels_Count() const;

private:
	// Whether the switch edit copy holds a configuration that was read (from the daemon or a
	// file) or set to the defaults: only then does it travel to the daemon or the start-up file.
	bool Switch_Loaded = false;
	// The switch control object that the session built (the daemon start keeps its own).
	std::unique_ptr<Switch_Control_t> Switch_Control_Own;
	void Software_Version_Show(bool descriptions, bool skip_without_crc);
	void Apply_Auto_Print();
	// Runs an interactive operation with the terminal in line mode.
	template <typename F> void Line_Mode(F &&operation)
	{
		Raw_Mode_Off();
		operation();
		Raw_Mode_On();
	}

	pid_t Session_Parent = 0;
	std::unique_ptr<ZEM_Monitor_Columns> Monitor_Columns_Owned;
	// The state record the status views show (the process's current state by default).
	ZEM_State_Record_t &State_View();
	void Status_Device_Print(const Cli_Command_Abstract_t &command, bool fields);
	void Status_Channels_Print(const Cli_Command_Abstract_t &command, bool chosen);
	void Status_Outputs_Print(const Cli_Command_Abstract_t &command, bool refresh);
	void Status_VLAN_Print(const Cli_Command_Abstract_t &command, bool rows, bool fields);
	void Status_SFP_Print(bool verbose);
	void Switch_Command_Run(const Cli_Command_Abstract_t &command);
	void LSwitch_Command_Run(const Cli_Command_Abstract_t &command);
};

// The console menus, message viewers and confirmation prompts that the commands open (built with
// the menus; the menus set force_exit when the user leaves with "00").
void Control_Main_Menu(AT91_IRQ_Test_Processor_Cli_t &program, uint8_t *force_exit);
// The message viewers: true when at least one line was shown.
bool Syslog_Messages_View(AT91_IRQ_Test_Processor_Cli_t &program);
bool Syslog_Messages_View_Channels(AT91_IRQ_Test_Processor_Cli_t &program, const int *channels, int count);
bool Syslog_Messages_View_Eth(AT91_IRQ_Test_Processor_Cli_t &program, const int *ports, int count);
void Start_Prompt(AT91_IRQ_Test_Processor_Cli_t &program);
void Stop_Prompt(AT91_IRQ_Test_Processor_Cli_t &program);
void Reboot_Prompt(AT91_IRQ_Test_Processor_Cli_t &program);
// Code 51 to the agent and code 4 to the daemon without asking; a warning when not acknowledged.
void Reboot_Request(AT91_IRQ_Test_Processor_Cli_t &program);
void Syslog_Clear_Prompt(AT91_IRQ_Test_Processor_Cli_t &program);
// The console debug menu over the command socket and the hardware debug menu.
void Console_Debug_Menu_Open(AT91_IRQ_Test_Processor_Cli_t &program);
void Debug_Hardware_Menu_Open(AT91_IRQ_Test_Processor_Cli_t &program);

// The console's Ctrl+C handler (SIGINT only): asks the session in progress to clear its line.
void Console_SIGINT_Handler(int signal_number);

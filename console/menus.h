#pragma once
// The console text menus and their small dialogues. Each reads its answers from the program's
// input and writes to its output; "00" (or the end of input at a choice) leaves a menu and sets
// the caller's force-exit byte.

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/config_record.h"
#include "console/processor_cli.h"
#include "switch/switch_config.h"

// The program version the main menu shows.
inline constexpr const char *Control_Menu_Version = "4.8b39";

// Sets both flags when the edit record differs from the running copy, the daemon's applied
// record or the start-up file (loopbacks never count); never clears them.
void Config_Changes_Check(const ZEM_Config_Record_t &edit, const ZEM_Config_Record_t &running,
			  ZEM_Config_Record_t &request, const char *path, ZEM_Config_Record_t &file,
			  int channels, bool &not_applied, bool &not_saved);

// Shared pieces of the menus: root or admin; the change notices of the headers; the time zone
// of a record; the daemon's configuration over the edit record (a warning when it does not
// answer), printed; the daemon's state printed; the save through the daemon, else to path; the
// running switch record to the start-up switch file; the start-up configuration path.
bool Menu_Admin(const Console_User_t &user);
void Menu_Notices_Print(std::FILE *out, bool main_na, bool main_ns, bool sw_na, bool sw_ns);
bool Menu_Time_Zone_Set(const ZEM_Config_Record_t &record);
void Menu_Config_Print(std::FILE *out, ZEM_Config_Record_t &edit, ZEM_Config_Record_t &request, int channels);
void Menu_Status_Print(std::FILE *out, ZEM_State_Record_t &state, int channels);
void Menu_Config_Save(std::FILE *out, const ZEM_Config_Record_t &edit, const std::string &path);
bool Menu_Switch_Save(AT91_IRQ_Test_Processor_Cli_t &program);
std::string Menu_Config_Path(const AT91_IRQ_Test_Processor_Cli_t &program);
// The program's clock as the 24-character calendar text (no line end) and its uptime as
// "dd:hh:mm:ss".
std::string Menu_Calendar_Text(const AT91_IRQ_Test_Processor_Cli_t &program);
std::string Menu_Uptime_Text(const AT91_IRQ_Test_Processor_Cli_t &program);
// The software table; the version record is read from the daemon when the program holds no
// valid one. descriptions adds each file's extra text.
void Menu_Software_Print(AT91_IRQ_Test_Processor_Cli_t &program, std::FILE *out, bool descriptions);
// The display key (l, ll, lf ...): off when it names no mode or the mode shown; otherwise the
// channels asked and the mode set last.
void Menu_Log_Key(AT91_IRQ_Test_Processor_Cli_t &program, const std::string &line, int channels);
// The hardware loopback (local or remote) of the listed channels of Console_Range_Channels:
// marked in the edit record and set in the driver by this process.
void Menu_Loopback_HW_Set(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, bool local);
// "Clear Errors?(y/n):", then the channels: codes 40 (stops at the first failure), 34 when
// packets_too, and 56 per channel.
void Menu_Errors_Clear(AT91_IRQ_Test_Processor_Cli_t &program, int channels, bool packets_too);

// The daemon's reboot countdown, asked and set in minutes.
void Auto_Reload_Menu(AT91_IRQ_Test_Processor_Cli_t &program, const Console_User_t &user,
		      uint8_t *force_exit);

// The basic settings of a unit: each edit is sent to the daemon and applied at once.
void Basic_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			 ZEM_Config_Record_t &running, ZEM_Config_Record_t &request, ZEM_Config_Record_t &file,
			 SW_Config_Struct_t &switch_file, const Console_User_t &user, uint8_t *force_exit);

// The settings menus on the edit record (built with the settings menus).
void Device_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			  const Console_User_t &user, uint8_t *force_exit);
void Channel_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			   const Console_User_t &user, uint8_t *force_exit);
void VLAN_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			const Console_User_t &user, uint8_t *force_exit);
void SNMP_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			const Console_User_t &user, uint8_t *force_exit);
void SNMP_Events_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
		      const Console_User_t &user, uint8_t *force_exit);
void SYSLOG_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			  const Console_User_t &user, uint8_t *force_exit);
void NTP_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
		       const Console_User_t &user, uint8_t *force_exit);
// The switch menus on the program's switch control object (built with the switch menus).
void Switch_VLAN_Menu(AT91_IRQ_Test_Processor_Cli_t &program, const char *path, uint8_t *force_exit);
// The VTU actions of the switch menus on the session's switch edit copy, asked line by line.
void Switch_VTU_Entry_Edit(AT91_IRQ_Test_Processor_Cli_t &program);
void Switch_VTU_Range_Remove(AT91_IRQ_Test_Processor_Cli_t &program);
void Switch_Control_Main_Menu(AT91_IRQ_Test_Processor_Cli_t &program, const char *path,
			      uint8_t *force_exit);

// The control debug menu on the given records; the title is the user's name.
void Console_Unix_Socket_Debug_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
				    ZEM_Config_Record_t &running, const char *title, uint8_t *force_exit);

// The hardware debug menu and its submenus: driver requests of this process, its test modes
// and the debug test traffic; "00" in any of them sets force_exit.
void Debug_Hardware_Menu(AT91_IRQ_Test_Processor_Cli_t &program, uint8_t *force_exit);

// The console-mode menu over the program's own records.
void Console_Main_Menu_Run(AT91_IRQ_Test_Processor_Cli_t &program);

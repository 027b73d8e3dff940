/*
 * Ties each board service to a fixed shell command and to the way that command is waited for.
 * Functions that call System_Cmd_Run return its result directly. The DHCP start and the syslog
 * stop hand their text to the process's one service thread and return at once; the web server
 * start uses the same thread but waits up to its limit. As they share one slot, a later command
 * takes it from an earlier one.
 */
#include "daemon/services.h"

#include "common/command_runner.h"
#include "daemon/script_runner.h"

#include <ctime>

namespace {

// The trailing line ends are part of the board's command texts; the shell ignores them.
constexpr const char *DHCP_Start_Text = "udhcpc -i eth0";
constexpr const char *DHCP_Stop_Text = "killall udhcpc";
constexpr const char *FTP_Start_Text = "/mnt/ftp_start.sh";
constexpr const char *FTP_Stop_Text = "/mnt/ftp_stop.sh";
constexpr const char *Telnet_Start_Text = "/mnt/telnet_start.sh";
constexpr const char *Telnet_Stop_Text = "/mnt/telnet_stop.sh";
constexpr const char *SSH_Start_Text = "/mnt/ssh_start.sh";
constexpr const char *SSH_Stop_Text = "/mnt/ssh_stop.sh";
constexpr const char *SNMP_Start_Text = "/mnt/snmp_start.sh\n";
constexpr const char *SNMP_Stop_Text = "/mnt/snmp_stop.sh\n";
constexpr const char *SYSLOG_Start_Text = "/mnt/syslog_start.sh\n";
constexpr const char *SYSLOG_Stop_Text = "/mnt/syslog_stop.sh\n";
// The & lets the shell return once the script is launched, so the result speaks for the launch,
// not for the script.
constexpr const char *Web_Start_Text = "/mnt/web_server_start.sh &\n";
constexpr const char *Web_Stop_Text = "/mnt/web_server_stop.sh &\n";
constexpr const char *SYSLOG_Clear_Text = "/mnt/syslog_clear_messages.sh\n";
constexpr const char *SYSLOG_View_Text = "/mnt/syslog_view_messages.sh\n";

} // namespace

bool DHCP_Client_Start()
{
	// A client still running from an earlier start is stopped first.
	Service_Thread_Slot().Cancel_Unfinished();
	// True means only that the thread was created.
	return Service_Thread_Start(DHCP_Start_Text);
}

bool DHCP_Client_Stop() { return System_Cmd_Run(DHCP_Stop_Text); }
bool FTP_Server_Start() { return System_Cmd_Run(FTP_Start_Text); }
bool FTP_Server_Stop() { return System_Cmd_Run(FTP_Stop_Text); }
bool Telnet_Server_Start() { return System_Cmd_Run(Telnet_Start_Text); }
bool Telnet_Server_Stop() { return System_Cmd_Run(Telnet_Stop_Text); }
bool SSH_Server_Start() { return System_Cmd_Run(SSH_Start_Text); }
bool SSH_Server_Stop() { return System_Cmd_Run(SSH_Stop_Text); }
bool SNMP_Agent_Start() { return System_Cmd_Run(SNMP_Start_Text); }
bool SNMP_Agent_Stop() { return System_Cmd_Run(SNMP_Stop_Text); }

bool SNMP_Agent_Restart(std::chrono::milliseconds pause)
{
	// A failed stop does not prevent the start, so an agent that was not running still comes up.
	const bool stopped = SNMP_Agent_Stop();
	// timespec takes whole seconds and a remainder in nanoseconds: 1500 ms becomes 1 s and
	// 500000000 ns.
	timespec ts{static_cast<time_t>(pause.count() / 1000),
		    static_cast<long>((pause.count() % 1000) * 1000000)};
	nanosleep(&ts, nullptr);
	const bool started = SNMP_Agent_Start();
	return stopped && started;
}

bool SYSLOG_Service_Start() { return System_Cmd_Run(SYSLOG_Start_Text); }
bool SYSLOG_Service_Stop() { return Service_Thread_Start(SYSLOG_Stop_Text); }
bool Web_Server_Start() { return Service_Thread_Start_Wait(Web_Start_Text); }
bool Web_Server_Stop() { return System_Cmd_Run(Web_Stop_Text); }
bool SYSLOG_Messages_Clear() { return System_Cmd_Run(SYSLOG_Clear_Text); }
bool SYSLOG_Messages_View() { return System_Cmd_Run(SYSLOG_View_Text); }

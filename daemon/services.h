#pragma once
// The fixed service commands: the board's start and stop scripts and the
// tools the daemon starts and stops. The command texts are fixed; how each is
// run (waiting, in the service thread, with a time limit) is part of it.

#include <chrono>

bool DHCP_Client_Start();
bool DHCP_Client_Stop();
bool FTP_Server_Start();
bool FTP_Server_Stop();
bool Telnet_Server_Start();
bool Telnet_Server_Stop();
bool SSH_Server_Start();
bool SSH_Server_Stop();
bool SNMP_Agent_Start();
bool SNMP_Agent_Stop();
// Stop, pause, start; true when both commands succeeded.
bool SNMP_Agent_Restart(std::chrono::milliseconds pause = std::chrono::seconds(1));
bool SYSLOG_Service_Start();
bool SYSLOG_Service_Stop();
bool Web_Server_Start();
bool Web_Server_Stop();
bool SYSLOG_Messages_Clear();
bool SYSLOG_Messages_View();

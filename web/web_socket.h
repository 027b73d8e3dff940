#pragma once
// The web program's requests to the daemon ("/zem/zem") and the syslog agent ("/zem/zel"):
// thin forms of the one client in common/, filling the blocks of the page context in place.
// Record reads take a record only when it arrived whole; a failed read leaves the block as it
// was. Every exchange gives up after the client's receive time-out; after one that timed out on
// the daemon, the context's Daemon_Busy is set and further daemon exchanges fail at once.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/version_record.h"

class ZEM_Web_Page_Context_t;

// One exchange (see ZEM_Client_Request): exact, true only for a reply of expected bytes;
// otherwise true for any reply, of which at most expected bytes are copied.
bool Web_Socket_Request(ZEM_Web_Page_Context_t &context, void *destination, std::size_t expected,
			const void *request, std::size_t request_length, const std::string &path,
			bool exact);

// Code 5 into Config; on success Time_Zone of the parameter table follows it.
bool Web_Socket_Config_Get(ZEM_Web_Page_Context_t &context);
// Code 6 into State; then, whatever the result, the state of every channel from Channels on and
// of every channel whose configuration is disabled is zeroed.
bool Web_Socket_State_Get(ZEM_Web_Page_Context_t &context);
bool Web_Socket_Statistics_Get(ZEM_Web_Page_Context_t &context);
bool Web_Socket_E1_Channels_Get(ZEM_Web_Page_Context_t &context, int count = 64);
bool Web_Socket_Packet_Statistics_Get(ZEM_Web_Page_Context_t &context, int count = 32);
bool Web_Socket_Monitor_Counts_Get(ZEM_Web_Page_Context_t &context, int count = 32);
// Code 62 into the switch state record of Switch.
bool Web_Socket_Switch_State_Get(ZEM_Web_Page_Context_t &context);
bool Web_Socket_Reload_Time_Get(ZEM_Web_Page_Context_t &context, int32_t &value);
bool Web_Socket_Version_Info_Get(ZEM_Web_Page_Context_t &context, ZEM_Version_Info_t &record);

// A command (code, or code and one int) to the path; true on the ack (reply int 1).
bool Web_Socket_Command(ZEM_Web_Page_Context_t &context, const std::string &path, int32_t code);
// Code 8: true when acked; a refusal leaves the daemon's reason in the context's Apply_Refusal.
bool Web_Socket_Apply(ZEM_Web_Page_Context_t &context);
bool Web_Socket_Command_Int(ZEM_Web_Page_Context_t &context, const std::string &path, int32_t code,
			    int32_t value);

// Two-phase sends: code 15 with the whole Config, code 67 with the time text.
bool Web_Socket_Config_Send(ZEM_Web_Page_Context_t &context);
bool Web_Socket_Time_Send(ZEM_Web_Page_Context_t &context, const void *data, std::size_t length);

// Code 52 to the agent; when it does not acknowledge, to the daemon.
bool Web_Socket_Syslog_Clear(ZEM_Web_Page_Context_t &context);

#pragma once
// The pages the request handler answers with: the full page (the template with every block
// fresh) and the table pages (one or three tables), each built into the context's Output after
// the reads its blocks need.

#include <string_view>

#include "web/page_context.h"

enum class Web_Table_Page_t {
	CONFIG_COMMON,
	CONFIG_CHANNELS,
	CONFIG_VLAN,
	CONFIG_SNMP,
	CONFIG_EVENTS,
	CONFIG_SYSLOG,
	CONFIG_NTP,
	CONFIG_INTERVALS,
	CONFIG_TIME,
	CONFIG_SWITCH,
	STATUS_COMMON,
	STATUS_CHANNELS,
	STATUS_ERRORS,
	STATUS_PACKET_STATISTICS,
	STATUS_VLAN,
	SYSLOG,
	USERS,
	STATUS_SWITCH,
	VERSION,
};

// The table page an action answers with; false for an action that answers otherwise.
bool Web_Table_Page_Of_Action(int action, Web_Table_Page_t &page);

// The full page: with full_refresh (actions 0 and 1) the configuration and the switch record
// are read again whatever the auto-apply flag; then the status blocks; then the expanded
// template is appended to Output (nothing when the template is unreadable or empty).
void Web_Page_Full(ZEM_Web_Page_Context_t &context, bool full_refresh);

// Ends every table page while saves wait for an apply (auto-apply off); the page script shows
// it beside the apply button.
constexpr std::string_view ZEM_Web_Changes_Not_Applied_Id = "Changes_Not_Applied";
constexpr std::string_view ZEM_Web_Config_Factory_Id = "Config_Factory";

// Output reset, the page's reads, then its tables, then the mark of changes not applied. role is the session's ("admin" or "user"):
// the SNMP communities show only to admin, and the users table lists every user to admin but
// only the session's own login to a user.
bool Web_Page_Table(ZEM_Web_Page_Context_t &context, Web_Table_Page_t page, std::string_view role,
		    std::string_view login = {});

// The syslog rows from the agent's message files, newest file first.
void Web_Syslog_Table(ZEM_Web_Page_Context_t &context);

/*
 * Turns the body of a browser request into an action and writes the reply, a page, table or short
 * message, into the context's Output. Web_Request_Serve checks the origin, stores the request in
 * the context and calls Web_Request_Process, which resets the per-request state. A posted Submit_
 * field then names the action, a login or the cookie's token yields the session, and the role is
 * checked before the action runs. For a configuration table, a save comes first, then the table,
 * then the report of refused fields. Web_Request_Quick can answer a login challenge or a foreign
 * origin without touching Output.
 */
#include "web/request_handler.h"

#include <array>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/socket_cmd.h"
#include "common/version_record.h"
#include "switch/switch_text.h"
#include "web/form_apply.h"
#include "web/html_escape.h"
#include "web/page_assembly.h"
#include "web/page_context.h"
#include "web/web_enums.h"
#include "web/web_session.h"
#include "web/web_socket.h"
#include "web/web_server.h"
#include "web/web_users.h"

namespace {

using Context_t = ZEM_Web_Page_Context_t;


constexpr int Submit_Count = ZEM_Submit_UNDEFINED + 1;
// Also the length of the two runs of per-channel actions in the enum, Channel1 to Channel32.
constexpr int All_Channels = 32;

// The short names, by value; the channel actions are filled in by number.
const std::array<std::string, Submit_Count> &Submit_Names()
{
	// Built on the first call and then kept, so that the pointers ZEM_Submit_Short_Name hands out
	// stay good.
	static const std::array<std::string, Submit_Count> names = [] {
		std::array<std::string, Submit_Count> n;
		// The position in this list is the action's number, so the order has to match the enum:
		// Reboot is 9, Events_All_Enable 10, Config_Channels_Get 13. From there to
		// Config_Table_Switch_L2_Save a Get has an odd number and its Save the next even one,
		// which Needs_Admin and Action_Run rely on.
		const char *fixed[] = {
			"NO", "Login", "Logout", "Save", "Save_Device", "Update_Device", "Save_To_Flash",
			"Load_From_Flash", "Set_To_Defaults", "Reboot", "Events_All_Enable", "Events_All_Disable",
			"Syslog_Clear", "Config_Channels_Get", "Config_Channels_Save", "Config_VLAN_Get",
			"Config_VLAN_Save", "Config_SNMP_Get", "Config_SNMP_Save", "Config_Table_Events_Get",
			"Config_Table_Events_Save", "Config_Syslog_Get", "Config_Syslog_Save", "Config_NTP_Get",
			"Config_NTP_Save", "Config_Table_Intervals_Get", "Config_Table_Intervals_Save",
			"Config_Table_Time_Get", "Config_Table_Time_Save", "Config_Table_Switch_L2_Get",
			"Config_Table_Switch_L2_Save", "Get_Table_Device", "Get_Table_Channels", "Get_Table_Errors",
			"Get_Table_Packet_Statistics", "Get_Table_VLAN", "Get_Table_Syslog", "Get_Table_Users",
			"Get_Table_Switch_L2"};
		for (int i = 0; i < static_cast<int>(std::size(fixed)); i++)
			n[i] = fixed[i];
		for (int channel = 1; channel <= All_Channels; channel++) {
			// Names count channels from 1, slots from 0: channel 5 lands 4 slots after
			// ZEM_Submit_Channel1_Errors_Clear.
			n[ZEM_Submit_Channel1_Errors_Clear + channel - 1] =
				"Channel" + std::to_string(channel) + "_Errors_Clear";
			n[ZEM_Submit_Channel1_Statistics_Clear + channel - 1] =
				"Channel" + std::to_string(channel) + "_Statistics_Clear";
		}
		// These follow one another in the enum from ZEM_Submit_Channel_Statistics_Clear_All on,
		// and UNDEFINED has to land in the last slot of the array. An entry added here without its
		// enum value would be written past the end.
		const char *tail[] = {"Channel_Statistics_Clear_All", "Admin_Add", "User_Add",
				      "User_Change_Password", "User_Delete", "Auto_Reload_Counter_Set",
				      "Auto_Reload_Counter_Get", "Changes_Apply_Auto_Set", "Changes_Apply_Auto_Get",
				      "Changes_Apply_Force", "Set_To_Defaults_With_Users", "Get_Table_Version", "LAST",
				      "UNDEFINED"};
		n[ZEM_Submit_Channel_Errors_Clear_All] = "Channel_Errors_Clear_All";
		for (int i = 0; i < static_cast<int>(std::size(tail)); i++)
			n[ZEM_Submit_Channel_Statistics_Clear_All + i] = tail[i];
		return n;
	}();
	return names;
}

// Submit_Action_Find ends a posted name at the first character refused here, so the name it hands
// on for a page holds no HTML markup.
bool Name_Char(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A decimal number in 64 bits, so that a bound on it holds where long is 32 bits; 0 for no digits.
long long Decimal(const std::string &text)
{
	// Stops at the first character that is no digit, so "12abc" gives 12. A number too large for
	// 64 bits gives the largest one, which a range check still catches.
	return std::strtoll(text.c_str(), nullptr, 10);
}

// The daemon's reason for a refused apply, as the pages say it after "- Failed".
std::string Refusal_Said(const Context_t &c)
{
	return c.Apply_Refusal.empty() ? std::string() : " (" + c.Apply_Refusal + ")";
}

void Access_Denied(Context_t &c)
{
	Web_Page_Go_Index(c.Output, "Access Denied");
}

void Ok_Or_Failed(Context_t &c, const std::string &what, bool ok)
{
	// The text in what goes out unescaped, so it has to be fixed text. The refusal is escaped, and
	// is empty unless Apply_Refusal was set after Web_Request_Process cleared it.
	Web_Page_Message(c.Output, what + (ok ? " - Ok" : " - Failed") + HTML_Escape(Refusal_Said(c)));
}

bool Command(Context_t &c, int32_t code)
{
	return Web_Socket_Command(c, c.Paths.Daemon_Socket, code);
}

bool Command_Int(Context_t &c, int32_t code, int32_t value)
{
	return Web_Socket_Command_Int(c, c.Paths.Daemon_Socket, code, value);
}

// One request's values.
struct Request_t {
	int Action = ZEM_Submit_NO;
	std::string Name;
	ZEM_Form_t Form;
	// The save functions send nothing while this is false.
	bool Form_Parsed = false;
	// From the cookie, or after a login the challenge that the login has just spent.
	std::string Token;
	ZEM_Web_Session_t Session;
	// The user an account action is about, from the posted User_Name; the one logged in is
	// Session.Login.
	std::string User_Name;
};

// The save of a configuration form; action 10 also turns on the events of channel 1. False
// when the daemon did not take the record.
bool Form_Save(Context_t &c, Request_t &r)
{
	// A step runs only if the one before it succeeded, so a form that does not parse or decode
	// never reaches the save.
	return r.Form_Parsed && Form_Names_Decode(r.Form) &&
	       Config_Edit_Save(c, {r.Form, r.Action == ZEM_Submit_Events_All_Enable});
}

bool Switch_Save(Context_t &c, Request_t &r)
{
	return r.Form_Parsed && Form_Names_Decode(r.Form) && Switch_Edit_Save(c, r.Form);
}

bool Time_Save(Context_t &c, Request_t &r)
{
	// Zeroed because the whole buffer is sent: bytes that Form_Time_Get does not write go out as
	// zeros.
	char text[ZEM_Form_Time_Size] = {};
	return r.Form_Parsed && Form_Names_Decode(r.Form) && Form_Time_Get(c, r.Form, text) &&
	       Web_Socket_Time_Send(c, text, sizeof(text));
}

// A posted field as the page shows it: the title of its row, or of its column and the channel.
std::string Field_Shown(const Context_t &c, const ZEM_Form_Item_t &item)
{
	const auto &fields = c.Parameter_Table.Parameter_List;
	std::string title;
	// Channel counts from 0 and is negative for a field of no channel, so Channel 4 reads "of
	// channel 5". A parameter outside the table, an empty slot or an empty title falls back on the
	// posted name.
	if (item.Channel >= 0)
		title = ZEM_Parameter_Title(item.Parameter);
	else if (item.Parameter >= 0 && item.Parameter < ZEM_Parameter_Slots && fields[item.Parameter])
		title = fields[item.Parameter]->Title;
	if (title.empty())
		return item.Name;
	return item.Channel >= 0 ? title + " of channel " + std::to_string(item.Channel + 1) : title;
}

// Follows a save's table: the operator is told when the save did not take whole, and which
// posted fields the record (read back after the save) does not hold, by their titles on the
// page with the reason for a value refused (the page script marks them by the names in
// data-fields); or, with auto-apply off, that the save waits for Apply Changes. The page
// script reads it by its id.
void Save_Report(Context_t &c, const Request_t &r, bool saved)
{
	std::string names, shown_names;
	for (const ZEM_Form_Item_t &item : r.Form) {
		// After a time save, the time field counts as refused if the save failed, and the other
		// posted fields do not. After a switch save every field counts as taken, so a failure
		// there is told without a list. For the other saves the field is compared with c.Config.
		const bool taken = r.Action == ZEM_Submit_Config_Table_Time_Save
					   ? saved || item.Parameter != ZEM_Parameter_Config_Device_Time
					   : r.Action == ZEM_Submit_Config_Table_Switch_L2_Save ||
						     Form_Config_Item_Taken(c, item, *c.Config);
		if (taken)
			continue;
		names += (names.empty() ? "" : " ") + item.Name;
		const std::string refusal = Form_Config_Item_Refusal(c, item);
		shown_names += (shown_names.empty() ? "" : "; ") + Field_Shown(c, item) + (refusal.empty() ? "" : ": " + refusal);
	}
	// Both conditions are needed: with saved true and one field not taken, names is not empty and
	// the code goes on to the failure text below. With nothing refused the page gets at most the
	// note, and a time save gets none, whatever Changes_Apply_Auto says.
	if (saved && names.empty()) {
		if (!c.Changes_Apply_Auto && r.Action != ZEM_Submit_Config_Table_Time_Save)
			c.Output << "<p id='" << ZEM_Web_Save_Not_Applied_Id << "'>Saved, not applied</p>\n";
		return;
	}
	c.Output << "<p id='" << ZEM_Web_Save_Failed_Id << "' data-fields='" << HTML_Escape(names) << "'>Save - Failed"
		 << HTML_Escape(Refusal_Said(c));
	if (!names.empty())
		c.Output << " (not taken: " << HTML_Escape(shown_names) << ")";
	c.Output << "</p>\n";
}

// A password change keeps the user's role; a user changes only his own.
void Password_Change(Context_t &c, Request_t &r)
{
	const std::string &file = c.Paths.Users_File;
	if (!r.Session.Admin && r.User_Name != r.Session.Login) {
		Web_Page_Message(c.Output, "Change Password - Failed");
		return;
	}
	std::vector<Web_User_t> users;
	Web_Users_Read(file, users);
	// Points into users, which therefore has to stay unchanged until the role is read below.
	const Web_User_t *user = nullptr;
	for (const Web_User_t &entry : users)
		if (!r.User_Name.empty() && entry.Login == r.User_Name) {
			user = &entry;
			break;
		}
	if (!user) {
		// An admin is told the reason; a plain user gets the same words as for the refusal above.
		Web_Page_Message(c.Output, r.Session.Admin ? "Change Password - Failed (User is not found)"
							   : "Change Password - Failed");
		return;
	}
	// The role passed is the one in the file. A fixed one, as Admin_Add and User_Add pass, could
	// promote or demote the user here.
	Ok_Or_Failed(c, "Change Password", Web_User_Add(file, r.Form, user->Role));
}

// A changed or removed user's open sessions end with the change.
bool Users_Change(Context_t &c, const Request_t &r, bool changed)
{
	// The users file is already changed here, since the call that changes it is the caller's
	// argument. The operator's own sessions are kept, or an admin who renews his own entry would
	// be logged out by it.
	if (changed && r.User_Name != r.Session.Login)
		c.Sessions.Sessions_End(r.User_Name);
	return changed;
}

void Counter_Set(Context_t &c, Request_t &r)
{
	const ZEM_Form_Item_t *item = Form_Item_Find(r.Form, "Submit_Auto_Reload_Counter_Set");
	long long value = item ? Decimal(item->Value) : 0;
	// A missing field, no digits, 0 and a number that does not fit 32 bits end as -1: "5000000000"
	// is above INT32_MAX and becomes -1, while "30" stays 30. The casts below rely on this range.
	if (value == 0 || value < INT32_MIN || value > INT32_MAX)
		value = -1;
	c.Auto_Reload_Counter_Init_Value = static_cast<int>(value);
	Ok_Or_Failed(c, "Auto Reload Counter Set",
		     Command_Int(c, ZEM_SOCKET_CMD_ENUM_zem_reload_time_set, static_cast<int32_t>(value)));
}

void Counter_Get(Context_t &c)
{
	int32_t value = -1;
	const bool ok = Web_Socket_Reload_Time_Get(c, value);
	// This comes before the check of ok, so a failed read that leaves value at -1 resets the start
	// value too.
	if (value == -1)
		c.Auto_Reload_Counter_Init_Value = 0;
	if (!ok) {
		Web_Page_Message(c.Output, "Auto Reload Counter Get - Failed");
		return;
	}
	c.Output << "{" << " \"Submit_Auto_Reload_Counter_Get\": \"" << value << "\","
		 << " \"Auto_Reload_Counter_Init_Value\": \"" << c.Auto_Reload_Counter_Init_Value << "\""
		 << "}";
}

void Apply_Auto_Set(Context_t &c, Request_t &r)
{
	const ZEM_Form_Item_t *item = Form_Item_Find(r.Form, "Submit_Changes_Apply_Auto_Set");
	// A missing field turns auto-apply on. A posted value turns it off when it reads as 0, which
	// text without digits does too.
	c.Changes_Apply_Auto = !item || Decimal(item->Value) != 0;
	Web_Page_Message(c.Output, "Changes Apply Auto Set - Ok");
}

void Apply_Auto_Get(Context_t &c)
{
	char flag[4];
	std::snprintf(flag, sizeof(flag), "%d", c.Changes_Apply_Auto ? 1 : 0);
	c.Output << "{ \"Submit_Changes_Apply_Auto_Get\": \"" << flag << "\"}";
}

void Table_Page(Context_t &c, Request_t &r)
{
	Web_Table_Page_t page;
	// An action that has no table page writes nothing here.
	if (Web_Table_Page_Of_Action(r.Action, page))
		Web_Page_Table(c, page, r.Session.Admin ? "admin" : "user", r.Session.Login);
}

bool Needs_Admin(int action)
{
	// An action that is neither listed here nor in the ranges below is for admins, so a new one
	// starts out closed. Set_To_Defaults_With_Users, LAST and UNDEFINED can be open because
	// Action_Run has no case for them and answers Not Supported.
	switch (action) {
	case ZEM_Submit_NO:
	case ZEM_Submit_Login:
	case ZEM_Submit_Update_Device:
	case ZEM_Submit_Config_Table_Time_Get:
	case ZEM_Submit_Config_Table_Switch_L2_Get:
	case ZEM_Submit_User_Change_Password:
	case ZEM_Submit_Auto_Reload_Counter_Get:
	case ZEM_Submit_Changes_Apply_Auto_Get:
	case ZEM_Submit_Set_To_Defaults_With_Users:
	case ZEM_Submit_Get_Table_Version:
	case ZEM_Submit_LAST:
	case ZEM_Submit_UNDEFINED:
		return false;
	default:
		// By the numbers, Config_VLAN_Get is 15 and open, Config_VLAN_Save is 16 and for admins.
		// The time and switch pairs lie above this range: their Gets are listed above and their
		// Saves reach the last return.
		if (action >= ZEM_Submit_Config_Channels_Get && action < ZEM_Submit_Config_Table_Time_Get)
			return action % 2 == 0; // the ..._Save of each pair
		if (action >= ZEM_Submit_Get_Table_Device && action <= ZEM_Submit_Get_Table_Switch_L2)
			return false;
		return true;
	}
}

// The action of a request that has its session.
void Action_Run(Context_t &c, Request_t &r)
{
	const int a = r.Action;
	if (Needs_Admin(a) && !r.Session.Admin) {
		Access_Denied(c);
		return;
	}
	const std::string &users = c.Paths.Users_File;
	if (a >= ZEM_Submit_Channel1_Errors_Clear && a <= ZEM_Submit_Channel32_Errors_Clear) {
		// The commands carry the channel counted from 0, so Channel5_Errors_Clear sends 4.
		const int channel = a - ZEM_Submit_Channel1_Errors_Clear;
		Command_Int(c, ZEM_SOCKET_CMD_ENUM_zem_errors_clear_channel, channel);
		Command_Int(c, ZEM_SOCKET_CMD_ENUM_zem_packets_statistic_clear_channel, channel);
		Table_Page(c, r);
		return;
	}
	if (a >= ZEM_Submit_Channel1_Statistics_Clear && a <= ZEM_Submit_Channel32_Statistics_Clear) {
		Command_Int(c, ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics_clear_channel, a - ZEM_Submit_Channel1_Statistics_Clear);
		Table_Page(c, r);
		return;
	}
	if (a >= ZEM_Submit_Config_Channels_Get && a <= ZEM_Submit_Get_Table_Switch_L2) {
		// The parity test holds only below the time pair: Get_Table_Channels is 32, also even, and
		// without the bound it would be handled as a form save.
		const bool save = a == ZEM_Submit_Config_Table_Time_Save || a == ZEM_Submit_Config_Table_Switch_L2_Save ||
				  (a < ZEM_Submit_Config_Table_Time_Get && a % 2 == 0);
		bool saved = false;
		if (a == ZEM_Submit_Config_Table_Time_Save)
			saved = Time_Save(c, r);
		else if (a == ZEM_Submit_Config_Table_Switch_L2_Save)
			saved = Switch_Save(c, r);
		else if (save)
			saved = Form_Save(c, r);
		// Drawn after the save and before the report, which compares the posted fields with
		// c.Config as it stands by then.
		Table_Page(c, r);
		if (save)
			Save_Report(c, r, saved);
		return;
	}
	switch (a) {
	case ZEM_Submit_NO:
	case ZEM_Submit_Login:
		Web_Page_Full(c, true);
		return;
	case ZEM_Submit_Save:
	case ZEM_Submit_Events_All_Enable:
	case ZEM_Submit_Events_All_Disable:
		Form_Save(c, r);
		Web_Page_Full(c, false);
		return;
	case ZEM_Submit_Save_Device: {
		const bool saved = Form_Save(c, r);
		Table_Page(c, r);
		Save_Report(c, r, saved);
		return;
	}
	case ZEM_Submit_Update_Device:
	// The log was already cleared in Request_Run; what is left is to show the table.
	case ZEM_Submit_Syslog_Clear:
	case ZEM_Submit_Get_Table_Version:
		Table_Page(c, r);
		return;
	case ZEM_Submit_Save_To_Flash:
		Ok_Or_Failed(c, "Save To Flash", Command(c, ZEM_SOCKET_CMD_ENUM_zem_settings_apply_and_save));
		return;
	case ZEM_Submit_Load_From_Flash:
		// The apply is sent only if the reload succeeded, so a failed reload applies nothing.
		Ok_Or_Failed(c, "Load From Flash",
			     Command(c, ZEM_SOCKET_CMD_ENUM_zem_settings_reload) &&
				     Command(c, ZEM_SOCKET_CMD_ENUM_zem_settings_apply));
		return;
	case ZEM_Submit_Set_To_Defaults:
		Ok_Or_Failed(c, "Default",
			     Command(c, ZEM_SOCKET_CMD_ENUM_zem_settings_default) &&
				     Command(c, ZEM_SOCKET_CMD_ENUM_zem_settings_apply));
		return;
	case ZEM_Submit_Reboot:
		Ok_Or_Failed(c, "Reboot", Command(c, ZEM_SOCKET_CMD_ENUM_zem_reboot));
		return;
	case ZEM_Submit_Channel_Errors_Clear_All:
		Command(c, ZEM_SOCKET_CMD_ENUM_zem_errors_clear_all);
		for (int channel = 0; channel < All_Channels; channel++)
			Command_Int(c, ZEM_SOCKET_CMD_ENUM_zem_packets_statistic_clear_channel, channel);
		Table_Page(c, r);
		return;
	case ZEM_Submit_Channel_Statistics_Clear_All:
		for (int channel = 0; channel < All_Channels; channel++)
			Command_Int(c, ZEM_SOCKET_CMD_ENUM_zem_drv_packet_statistics_clear_channel, channel);
		Table_Page(c, r);
		return;
	case ZEM_Submit_Admin_Add:
		// The operator's own name is allowed here, as an admin who adds himself stays an admin.
		// User_Add and User_Delete test for it before they touch the file, or he could demote or
		// remove himself.
		Ok_Or_Failed(c, "Admin Add", Users_Change(c, r, Web_User_Add(users, r.Form, "admin")));
		return;
	case ZEM_Submit_User_Add:
		Ok_Or_Failed(c, "User Add",
			     r.User_Name != r.Session.Login && Users_Change(c, r, Web_User_Add(users, r.Form, "user")));
		return;
	case ZEM_Submit_User_Change_Password:
		Password_Change(c, r);
		return;
	case ZEM_Submit_User_Delete:
		Ok_Or_Failed(c, "User Delete",
			     r.User_Name != r.Session.Login && Users_Change(c, r, Web_User_Delete(users, r.User_Name)));
		return;
	case ZEM_Submit_Auto_Reload_Counter_Set:
		Counter_Set(c, r);
		return;
	case ZEM_Submit_Auto_Reload_Counter_Get:
		Counter_Get(c);
		return;
	case ZEM_Submit_Changes_Apply_Auto_Set:
		Apply_Auto_Set(c, r);
		return;
	case ZEM_Submit_Changes_Apply_Auto_Get:
		Apply_Auto_Get(c);
		return;
	case ZEM_Submit_Changes_Apply_Force:
		Ok_Or_Failed(c, "Changes Apply Force", Changes_Apply(c));
		return;
	default:
		// Reached by numbers without a case, such as Set_To_Defaults_With_Users, and by an unknown
		// name, which arrives as UNDEFINED with the posted name in r.Name.
		Web_Page_Not_Supported(c.Output, r.Name, a);
		return;
	}
}

} // namespace

int ZEM_Submit_From_Name(std::string_view name)
{
	// An empty name, as "Submit_=" leaves it, must not match a slot that was given no name.
	if (name.empty())
		return ZEM_Submit_UNDEFINED;
	const auto &names = Submit_Names();
	for (int value = 0; value < ZEM_Submit_UNDEFINED; value++)
		if (names[value] == name)
			return value;
	return ZEM_Submit_UNDEFINED;
}

const char *ZEM_Submit_Short_Name(int action)
{
	if (action < 0 || action >= Submit_Count)
		return "UNDEFINED";
	return Submit_Names()[action].c_str();
}

int Submit_Action_Find(std::string_view body, std::string &name)
{
	constexpr std::string_view Prefix = "Submit_";
	// Without a NUL, find gives npos and substr keeps the whole body.
	body = body.substr(0, body.find('\0'));
	std::size_t at = 0;
	while ((at = body.find(Prefix, at)) != body.npos) {
		std::size_t end = at;
		while (end < body.size() && Name_Char(body[end]))
			end++;
		// A name counts only with '=' right behind it. In "a=Submit_Save&Submit_Reboot=1" the
		// first hit ends at '&' and is passed over, and the second gives Reboot, 9.
		if (end < body.size() && body[end] == '=') {
			const std::string_view found = body.substr(at + Prefix.size(), end - at - Prefix.size());
			const int action = ZEM_Submit_From_Name(found);
			name = found;
			// An unknown name ends the search as UNDEFINED with name set, which is how callers
			// recognise the login challenge. NO lets the search go on, so
			// "Submit_NO=1&Submit_Save=1" gives Save.
			if (action != ZEM_Submit_NO)
				return action;
		}
		at += Prefix.size();
	}
	return ZEM_Submit_NO;
}

std::string Form_Value_Get(const ZEM_Form_t &form, std::string_view name)
{
	const ZEM_Form_Item_t *item = Form_Item_Find(form, name);
	// A missing field and an empty one look the same to the caller.
	return item ? item->Value : std::string();
}

void Web_Page_Go_Index(std::ostream &out, std::string_view text)
{
	// The text is written as it is, in the title and in the body, so callers must pass text that
	// needs no escaping.
	out << "<html>\n" << "<head>\n" << "<title>Brisa ZEM - " << text << "</title>\n" << "</head>\n"
	    << "<script>\n" << "function goIndex() {\n"
	    << " setTimeout(\"location.href='../index.html'\", 2000);\n" << "}\n" << "</script>\n"
	    << "<body onload='goIndex();'>\n" << "<p>" << text << "...</p>\n" << "</body>\n" << "</html>\n";
}

void Web_Page_Message(std::ostream &out, std::string_view text)
{
	out << "<html>\n" << "<body>\n" << "<p>" << text << "</p>\n" << "</body>\n" << "</html>\n";
}

void Web_Page_Error(std::ostream &out)
{
	Web_Page_Go_Index(out, "Error");
}

std::string Web_Page_Error_Text()
{
	std::ostringstream out;
	Web_Page_Error(out);
	return out.str();
}

void Web_Page_Not_Supported(std::ostream &out, std::string_view posted_name, int action)
{
	out << "<html>\n" << "<body>\n" << "<p>" << posted_name << " - Not Supported (\""
	    << ZEM_Submit_Short_Name(action) << "\")\n" << "</body>\n" << "</html>\n";
}

namespace {

// A login challenge asks nothing of the daemon: the server answers it on its own thread.
void Login_Challenge(ZEM_Web_Sessions_t &sessions, std::string_view address, std::string_view cookie,
		     std::ostream &out)
{
	const std::string nonce = sessions.Nonce_Issue(address, Web_Cookie_Token(cookie, ZEM_Web_Device_Cookie));
	if (nonce.empty())
		Web_Page_Message(out, "Login Challenge - Failed");
	else
		out << "{ \"Submit_Login_Challenge\": \"" << nonce << "\"}";
}

// The login of the request; false when its reply is written. On success the request's token
// is the new session's, and the device token for the browser is in device.
bool Login(ZEM_Web_Page_Context_t &c, Request_t &r, const std::string &address, std::string &device)
{
	// The order matters: the challenge is taken first, then the delay is checked, then the
	// password, and only a right password adds a session. A failure at one step writes its own
	// reply and skips the rest.
	const Web_Login_Fields_t login = Web_Login_Fields(r.Form);
	// The challenge is spent by any try, right or wrong. One that is gone (too old, or pushed
	// out by a flood of others) checks no password: the page is told to ask for a new one.
	if (!c.Sessions.Nonce_Take(address, login.Challenge)) {
		Web_Page_Go_Index(c.Output, "Login - Failed (the login page expired; try again)");
		return false;
	}
	const std::string shown = Web_Cookie_Token(c.Cookie.get(), ZEM_Web_Device_Cookie);
	// While a user's failures wait out their delay, no password is checked: a guess then tells
	// nothing. The wait is said, so that a user who typed right knows when to try again.
	if (const int64_t wait = c.Sessions.Login_Wait(address, login.Login, shown); wait > 0) {
		c.Sessions.Login_Held(address);
		Web_Page_Go_Index(c.Output, "Access Denied (try again in " + std::to_string(wait) + " s)");
		return false;
	}
	bool admin = false;
	if (!Web_Login_Check(c.Paths.Users_File, login, admin)) {
		c.Sessions.Login_Failed(address, login.Login, shown);
		Access_Denied(c);
		return false;
	}
	c.Sessions.Login_Succeeded(address, login.Login);
	// A right password whose session cannot be kept is no wrong one.
	if (!c.Sessions.Session_Add(login.Login, address, admin, login.Challenge)) {
		Web_Page_Go_Index(c.Output, "Login - Failed (the session could not be stored)");
		return false;
	}
	// Replaces the token from the cookie, so that Session_Find in Request_Run looks up the session
	// just added and not an older one.
	r.Token = login.Challenge;
	device = c.Sessions.Device_Issue(login.Login, shown);
	return true;
}

// The request in the context's fields, answered into Output.
void Request_Run(ZEM_Web_Page_Context_t &c)
{
	Request_t r;
	const std::string_view body(c.Request_Body.get(), c.Request_Body_Length > 0 ? c.Request_Body_Length : 0);
	// An empty body leaves the action at NO, which with a valid session gives the full page.
	if (!body.empty())
		r.Action = Submit_Action_Find(body, r.Name);
	r.Form_Parsed = Form_Parse(c.Request_Body.get(), c.Request_Body_Length, r.Form);
	const std::string address(c.Client_Address.get());
	r.Token = Web_Cookie_Session_Token(c.Cookie.get());

	// Answered before a session is looked up, as a browser about to log in has none. The
	// challenge's name has to stay out of Submit_Names: a name found there would not come back as
	// UNDEFINED.
	if (r.Action == ZEM_Submit_UNDEFINED && r.Name == ZEM_Submit_Login_Challenge_Name) {
		Login_Challenge(c.Sessions, address, c.Cookie.get(), c.Output);
		return;
	}
	std::string device;
	if (r.Action == ZEM_Submit_Login && !Login(c, r, address, device))
		return;
	// Handled ahead of the session check, so a browser whose session is already gone still gets
	// the logout page.
	if (r.Action == ZEM_Submit_Logout) {
		c.Sessions.Session_Remove(address, r.Token);
		Web_Page_Go_Index(c.Output, "Logout");
		return;
	}
	if (!c.Sessions.Session_Find(address, r.Token, r.Session)) {
		Access_Denied(c);
		return;
	}
	// The log is cleared below, before Action_Run asks Needs_Admin, so the role has to be checked
	// here first.
	if ((r.Action == ZEM_Submit_Events_All_Enable || r.Action == ZEM_Submit_Events_All_Disable ||
	     r.Action == ZEM_Submit_Syslog_Clear) &&
	    !r.Session.Admin) {
		Access_Denied(c);
		return;
	}
	if (r.Action == ZEM_Submit_Syslog_Clear)
		Web_Socket_Syslog_Clear(c);
	// Set before the action runs, as the account actions compare it with Session.Login.
	r.User_Name = Form_Value_Get(r.Form, "User_Name");
	Action_Run(c, r);
	// The login page keeps it as the cookie that lets this browser past others' failures.
	if (!device.empty())
		c.Output << "<!-- " << ZEM_Web_Device_Cookie << "=" << device << " -->\n";
}

} // namespace

void Web_Page_Daemon_Busy(std::ostream &out)
{
	out << "<p id='" << ZEM_Web_Daemon_Busy_Id << "'>Device Busy - Failed (the daemon did not answer in time;"
	    << " values shown may be old)</p>\n";
}

int Web_Request_Process(ZEM_Web_Page_Context_t &c)
{
	// Both are reset before the run: a value left from an earlier request would put a busy notice
	// or a refusal on this reply.
	c.Daemon_Busy = false;
	c.Apply_Refusal.clear();
	Request_Run(c);
	if (c.Daemon_Busy)
		Web_Page_Daemon_Busy(c.Output);
	return 0;
}

bool Web_Request_Quick(ZEM_Web_Page_Context_t &context, const ZEM_Web_Request_t &request,
		       std::string_view client_address, std::string &reply)
{
	// The reply is built in a stream of its own, so a page in context.Output is not disturbed.
	// False means nothing was answered and the request still needs Web_Request_Serve.
	std::ostringstream out;
	std::string name;
	const std::string_view body = request.Body.substr(0, ZEM_Web_Request_Buffer_Size - 1);
	if (!Web_Request_Same_Origin(request, context.Own_Hosts()))
		Web_Page_Go_Index(out, "Access Denied");
	else if (Submit_Action_Find(body, name) == ZEM_Submit_UNDEFINED && name == ZEM_Submit_Login_Challenge_Name)
		Login_Challenge(context.Sessions, client_address, request.Cookie, out);
	else
		return false;
	reply = out.str();
	return true;
}

std::string Web_Request_Serve(ZEM_Web_Page_Context_t &context, const ZEM_Web_Request_t &request,
			      std::string_view client_address)
{
	context.Output.str("");
	// Emptying the text does not reset the stream's error state; without this, an earlier failed
	// write would keep the new reply from being written.
	context.Output.clear();
	if (!Web_Request_Same_Origin(request, context.Own_Hosts())) {
		// Refused before it is stored, so none of its fields reach the context.
		Access_Denied(context);
	} else {
		Web_Server_Request_Store(context, request, client_address);
		Web_Request_Process(context);
	}
	std::string reply = context.Output.str();
	context.Output.str("");
	context.Output.clear();
	return reply;
}

#pragma once
// The web program's request handler: one POST form in, one reply text out. The pressed button
// is the field "Submit_" + the action's short name; changes need the administrator right.

#include <ostream>
#include <string>
#include <string_view>

#include "web/form_parse.h"
#include "web/http_request.h"

class ZEM_Web_Page_Context_t;

// The form actions, 0 to 117; the channel actions run N = 1..32 from their first value.
enum ZEM_Submit_ : int {
	ZEM_Submit_NO = 0,
	ZEM_Submit_Login = 1,
	ZEM_Submit_Logout = 2,
	ZEM_Submit_Save = 3,
	ZEM_Submit_Save_Device = 4,
	ZEM_Submit_Update_Device = 5,
	ZEM_Submit_Save_To_Flash = 6,
	ZEM_Submit_Load_From_Flash = 7,
	ZEM_Submit_Set_To_Defaults = 8,
	ZEM_Submit_Reboot = 9,
	ZEM_Submit_Events_All_Enable = 10,
	ZEM_Submit_Events_All_Disable = 11,
	ZEM_Submit_Syslog_Clear = 12,
	ZEM_Submit_Config_Channels_Get = 13,
	ZEM_Submit_Config_Table_Time_Get = 27,
	ZEM_Submit_Config_Table_Time_Save = 28,
	ZEM_Submit_Config_Table_Switch_L2_Get = 29,
	ZEM_Submit_Config_Table_Switch_L2_Save = 30,
	ZEM_Submit_Get_Table_Device = 31,
	ZEM_Submit_Get_Table_Users = 37,
	ZEM_Submit_Get_Table_Switch_L2 = 38,
	ZEM_Submit_Channel1_Errors_Clear = 39,
	ZEM_Submit_Channel32_Errors_Clear = 70,
	ZEM_Submit_Channel_Errors_Clear_All = 71,
	ZEM_Submit_Channel1_Statistics_Clear = 72,
	ZEM_Submit_Channel32_Statistics_Clear = 103,
	ZEM_Submit_Channel_Statistics_Clear_All = 104,
	ZEM_Submit_Admin_Add = 105,
	ZEM_Submit_User_Add = 106,
	ZEM_Submit_User_Change_Password = 107,
	ZEM_Submit_User_Delete = 108,
	ZEM_Submit_Auto_Reload_Counter_Set = 109,
	ZEM_Submit_Auto_Reload_Counter_Get = 110,
	ZEM_Submit_Changes_Apply_Auto_Set = 111,
	ZEM_Submit_Changes_Apply_Auto_Get = 112,
	ZEM_Submit_Changes_Apply_Force = 113,
	ZEM_Submit_Set_To_Defaults_With_Users = 114,
	ZEM_Submit_Get_Table_Version = 115,
	ZEM_Submit_LAST = 116,
	ZEM_Submit_UNDEFINED = 117,
};

// Empty, absent or unknown names give ZEM_Submit_UNDEFINED; "LAST" gives ZEM_Submit_LAST.
int ZEM_Submit_From_Name(std::string_view name);
// The short name; "UNDEFINED" for values outside 0..117.
const char *ZEM_Submit_Short_Name(int action);

// The login challenge's action, outside the table: asked before there is a session.
constexpr std::string_view ZEM_Submit_Login_Challenge_Name = "Login_Challenge";

// The first "Submit_<name>=" of the body whose name is not NO, and that name; ZEM_Submit_NO
// when there is none.
int Submit_Action_Find(std::string_view body, std::string &name);

// The value of the first item with exactly this name; empty when there is none.
std::string Form_Value_Get(const ZEM_Form_t &form, std::string_view name);

// The id of the paragraph that follows a save's table when the save did not take whole; its
// data-fields attribute names the posted fields that did not take, blank-separated.
constexpr std::string_view ZEM_Web_Save_Failed_Id = "Save_Failed";
// The report of a save that went into the working copies only (auto-apply off).
constexpr std::string_view ZEM_Web_Save_Not_Applied_Id = "Save_Not_Applied";

// Result pages, appended to out.
void Web_Page_Go_Index(std::ostream &out, std::string_view text);
void Web_Page_Message(std::ostream &out, std::string_view text);
void Web_Page_Error(std::ostream &out);
void Web_Page_Not_Supported(std::ostream &out, std::string_view posted_name, int action);
// The error page as a text, for the server's refusals.
std::string Web_Page_Error_Text();

// The id of the paragraph that ends a reply when the daemon did not answer in time.
constexpr std::string_view ZEM_Web_Daemon_Busy_Id = "Daemon_Busy";
void Web_Page_Daemon_Busy(std::ostream &out);

// Turns the request in the context's request fields (body, its length, Cookie, client address)
// into the reply in its Output. Returns 0.
int Web_Request_Process(ZEM_Web_Page_Context_t &context);

// The server's POST handler: a POST from a page of another origin gets "Access Denied";
// otherwise the request goes into the context's request fields and through
// Web_Request_Process. The reply text; Output is left empty.
std::string Web_Request_Serve(ZEM_Web_Page_Context_t &context, const ZEM_Web_Request_t &request,
			      std::string_view client_address);

// What the server answers on its own thread, beside a request that waits for the daemon: a POST
// of another origin ("Access Denied") and the login challenge. False for anything else. Uses no
// field of the context but its sessions and its own hosts.
bool Web_Request_Quick(ZEM_Web_Page_Context_t &context, const ZEM_Web_Request_t &request,
		       std::string_view client_address, std::string &reply);

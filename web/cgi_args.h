// The command line of the web program zem.cgi.

#pragma once

#include <string>

constexpr char ZEM_CGI_Version[] = "4.8b39";
constexpr int ZEM_CGI_Channels_Min = 1, ZEM_CGI_Channels_Max = 32, ZEM_CGI_Channels_Default = 32;
constexpr int ZEM_CGI_Port_Min = 1, ZEM_CGI_Port_Max = 65535, ZEM_CGI_Port_Default = 80;

struct ZEM_CGI_Options_t {
	int Channels = ZEM_CGI_Channels_Default;
	int Port = ZEM_CGI_Port_Default;
};

// Parses every word after the program name. Returns -1 when the program is to serve with
// the options, else the status to end with; what is to be printed goes to `text`.
int ZEM_CGI_Args_Parse(int argc, const char *const argv[], ZEM_CGI_Options_t &options, std::string &text);

// The command line of the web program zem.cgi.

#include "web/cgi_args.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Words are compared whole and with their case, so "-H" or "--version" ends up as an undefined
// switch.
constexpr std::string_view Help_Switches[] = {"--help", "-help", "/help", "--h", "-h",
					      "/h",     "--?",   "-?",    "/?"};
constexpr std::string_view Version_Switches[] = {"-version", "-v"};

// Describes a switch that takes a number. The member pointer says where the number goes, so a new
// switch needs only a row in the table.
struct Number_Switch_t {
	std::string_view Spelling;
	int ZEM_CGI_Options_t::*Field;
	int Min, Max;
};

constexpr Number_Switch_t Number_Switches[] = {
	{"-channels", &ZEM_CGI_Options_t::Channels, ZEM_CGI_Channels_Min, ZEM_CGI_Channels_Max},
	{"-port", &ZEM_CGI_Options_t::Port, ZEM_CGI_Port_Min, ZEM_CGI_Port_Max},
};

// Formats one piece into a fixed buffer; what goes beyond 511 characters is cut before it is
// appended.
template <typename... Args> void Append(std::string &text, const char *format, Args... args)
{
	char line[512];
	std::snprintf(line, sizeof(line), format, args...);
	text += line;
}

bool Among(std::string_view word, const auto &list)
{
	return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// Decimal; no number reads as 0, and a number past the int range as the range's end.
int Number_Read(const char *text)
{
	// Reading stops at the first character that is no digit, so "80x" gives 80.
	long long n = std::strtoll(text, nullptr, 10);
	return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

} // namespace

// Goes through all words before deciding, so every bad switch is reported in one run. Errors win
// over help, and help wins over version.
int ZEM_CGI_Args_Parse(int argc, const char *const argv[], ZEM_CGI_Options_t &options, std::string &text)
{
	bool error = false, help = false, version = false;
	for (int i = 1; i < argc; ++i) {
		std::string_view word = argv[i];
		if (Among(word, Help_Switches)) {
			help = true;
			continue;
		}
		if (Among(word, Version_Switches)) {
			version = true;
			continue;
		}
		const Number_Switch_t *sw = std::find_if(std::begin(Number_Switches), std::end(Number_Switches),
							 [&](const Number_Switch_t &s) { return s.Spelling == word; });
		if (sw == std::end(Number_Switches)) {
			Append(text, "ERROR: undefined switch \"%s\"\n", argv[i]);
			error = true;
			continue;
		}
		// The next word is taken as the number even when it is refused.
		const char *value = i + 1 < argc ? argv[++i] : nullptr;
		// A word with a leading minus counts as a missing argument, so "-port -5" is reported that
		// way and not as a bad value.
		if (value == nullptr || value[0] == '-') {
			Append(text, "ERROR: switch \"%s\" without argument\n", sw->Spelling.data());
			error = true;
			continue;
		}
		int n = Number_Read(value);
		// Both minimums are 1, so a word without digits reads as 0 and is refused here.
		if (n < sw->Min || n > sw->Max) {
			Append(text, "ERROR: switch \"%s\" bad value (%d, range: %d...%d)\n", sw->Spelling.data(), n,
			       sw->Min, sw->Max);
			error = true;
			continue;
		}
		// A switch given twice keeps its last good value.
		options.*(sw->Field) = n;
	}
	// Options read before the error stay changed, but the status tells the caller to end.
	if (error)
		return 1;
	if (help) {
		Append(text,
		       "Program zem.cgi V%s\nUse: zem.cgi [switches]\n switches:\n -help - show this help;\n"
		       " -version - show version;\n -channels <channels_num> - set number of channels (%d...%d, "
		       "default: %d);\n",
		       ZEM_CGI_Version, ZEM_CGI_Channels_Min, ZEM_CGI_Channels_Max, ZEM_CGI_Channels_Default);
		Append(text, " -port <port_num> - set web server port(%d...%d, default: %d);\n", ZEM_CGI_Port_Min,
		       ZEM_CGI_Port_Max, ZEM_CGI_Port_Default);
		return 0;
	}
	if (version) {
		Append(text, "V%s\n", ZEM_CGI_Version);
		return 0;
	}
	return -1;
}

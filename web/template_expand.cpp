/*
 * Copies a page template in one pass while a state counter matches "<tbody>". Text directly behind
 * the tag is held back until the next "<", when settle writes the host row for HOST_TR and nothing
 * for other text.
 */
#include "web/template_expand.h"

#include <cstring>
#include <string_view>

#include "common/host_name.h"
#include "web/html_escape.h"

namespace {

constexpr std::string_view Tbody = "<tbody>";
constexpr std::size_t Keyword_Max = 99;

std::string Host_Name(const ZEM_Config_Record_t &config)
{
	const char *description = config.Config.Common.Device_Description;
	const std::size_t n = strnlen(description, sizeof(config.Config.Common.Device_Description));
	if (n > 0)
		return std::string(description, n);
	char buffer[100] = {};
	Hostname_Read(buffer, sizeof(buffer));
	return buffer;
}

} // namespace

std::string HTML_Template_Expand(const ZEM_Config_Record_t &config, const char *source, std::size_t length)
{
	std::string out;
	out.reserve(length + 200);
	std::string keyword;
	// 0 to 6 count the matched characters of "<tbody>", 7 means the tag is complete, and 8 means
	// text behind it is being held.
	int state = 0;
	const auto settle = [&] {
		if (keyword.empty())
			return;
		if (keyword == "HOST_TR") {
			out += "<td>Hostname:</td><td><strong>";
			HTML_Escape_Append(out, Host_Name(config));
			out += "</strong></td>";
		}
		keyword.clear();
	};
	for (std::size_t i = 0; i < length; ++i) {
		const char c = source[i];
		if (state < 7 && c == Tbody[state]) {
			++state;
		} else if (state >= 7 && c != '<') {
			if (keyword.size() < Keyword_Max)
				keyword += c;
			state = 8;
			continue;
		} else {
			state = 0;
		}
		settle();
		out += c;
	}
	return out;
}

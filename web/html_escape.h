#pragma once
// Text that comes from a record, a file or the daemon goes into a page only through this:
// &, <, >, ' and " become character references.

#include <string>
#include <string_view>

std::string HTML_Escape(std::string_view text);
// Appends the escaped text to out.
void HTML_Escape_Append(std::string &out, std::string_view text);

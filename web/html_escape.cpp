/*
 * Escapes text for HTML in one pass over its bytes; the returning form wraps the appending one.
 * Text escaped twice shows its references literally.
 */
#include "web/html_escape.h"

void HTML_Escape_Append(std::string &out, std::string_view text)
{
	for (char c : text) {
		switch (c) {
		case '&': out += "&amp;"; break;
		case '<': out += "&lt;"; break;
		case '>': out += "&gt;"; break;
		case '\'': out += "&#39;"; break;
		case '"': out += "&quot;"; break;
		default: out += c; break;
		}
	}
}

std::string HTML_Escape(std::string_view text)
{
	std::string out;
	out.reserve(text.size());
	HTML_Escape_Append(out, text);
	return out;
}

// The POST form of a web request: its name/value pairs and what each name sets.

#include "web/form_parse.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/text_checks.h"

namespace {

// The two characters after "%" are its digits even past the value's "&" (the next pair is
// still parsed); past the body they count as 0 and are never read.
std::string Value_Decode(std::string_view body, size_t begin, size_t end)
{
	std::string value;
	value.reserve(end - begin);
	for (size_t i = begin; i < end; ++i) {
		char c = body[i];
		if (c == '+') {
			value += ' ';
		} else if (c == '%') {
			int high = i + 1 < body.size() ? Hex_Digit_Value(body[i + 1]) : 0;
			int low = i + 2 < body.size() ? Hex_Digit_Value(body[i + 2]) : 0;
			value += static_cast<char>(high << 4 | low);
			// The loop's own ++i steps over the third character. i may land past `end`, as with
			// "%4" right before "&", which only ends the loop: Form_Parse goes on from its own
			// value_end.
			i += 2;
		} else {
			value += c;
		}
	}
	return value;
}

// strtol's reading of the number at `text`; false when it does not fit an int.
bool Number_Read(const char *text, long long &n)
{
	// strtol sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
	// number. Text without digits reads as 0 and counts as fitting.
	errno = 0;
	long v = std::strtol(text, nullptr, 10);
	if (errno == ERANGE || v > INT_MAX || v < INT_MIN)
		return false;
	n = v;
	return true;
}

std::string Base_Name(const std::string &name, const char *prefix, size_t from)
{
	// substr throws when its start lies past the end, hence the clamp: a name that stops early
	// gives the bare prefix.
	return prefix + name.substr(std::min(from, name.size()));
}

int Lookup(const std::string &base)
{
	return ZEM_Parameter_From_Name(base.c_str());
}

void Name_Decode(ZEM_Form_Item_t &item)
{
	const std::string &name = item.Name;
	if (name.size() > 7 && name.starts_with("Channel")) {
		long long n = 0;
		bool fits = Number_Read(name.c_str() + 7, n);
		item.Channel = fits && n > INT_MIN ? static_cast<int>(n - 1) : -1;
		// The number is cut out so that channels share one parameter name: "Channel3_X" is cut at
		// 8 and "Channel12_X" at 9, and both look up "Channel_X".
		item.Parameter = Lookup(Base_Name(name, "Channel", fits && n < 10 ? 8 : 9));
	} else if (name.size() >= 14 && name.starts_with("Ethernet_Port")) {
		// The port is the single character after the 13 of "Ethernet_Port"; the length test above
		// makes sure it is there.
		item.Port = name[13] - '0';
		item.Parameter = Lookup(Base_Name(name, "Ethernet_Port", 14));
	} else if (name.size() >= 4 && name.starts_with("VTU")) {
		long long n = 0;
		bool fits = Number_Read(name.c_str() + 3, n);
		item.VID = fits ? static_cast<int>(n) : -1;
		// The cut is the 3 letters of "VTU" plus the digit count: VID 100 gives 6, so "VTU100_X"
		// looks up "VTU_X".
		size_t from = !fits ? 7 : n < 10 ? 4 : n < 100 ? 5 : n < 1000 ? 6 : 7;
		item.Parameter = Lookup(Base_Name(name, "VTU", from));
	} else {
		item.Parameter = Lookup(name);
	}
}

} // namespace

bool Form_Parse(const char *body, int length, ZEM_Form_t &items)
{
	if (body == nullptr || length <= 0 || body[0] == '\0')
		return false;
	std::string_view text(body, strnlen(body, static_cast<size_t>(length)));
	size_t p = 0;
	while (p < text.size()) {
		// With no "=" left, the rest of the body becomes a name with an empty value and the loop
		// ends.
		size_t name_end = text.find('=', p);
		if (name_end == std::string_view::npos)
			name_end = text.size();
		ZEM_Form_Item_t item;
		item.Name.assign(text.substr(p, name_end - p));
		p = name_end;
		if (p < text.size()) {
			size_t value_end = text.find('&', p + 1);
			if (value_end == std::string_view::npos)
				value_end = text.size();
			item.Value = Value_Decode(text, p + 1, value_end);
			p = value_end;
		}
		items.push_back(std::move(item));
		if (p < text.size() && text[p] == '&')
			++p;
	}
	return true;
}

bool Form_Names_Decode(ZEM_Form_t &items)
{
	for (ZEM_Form_Item_t &item : items)
		Name_Decode(item);
	return true;
}

const ZEM_Form_Item_t *Form_Item_Find(const ZEM_Form_t &items, std::string_view name)
{
	for (const ZEM_Form_Item_t &item : items)
		if (item.Name == name)
			return &item;
	return nullptr;
}

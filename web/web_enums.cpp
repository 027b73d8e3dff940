/*
 * Expands the parameter list once more, for its titles in value order: Titles[58] is "Ch", the
 * title of Channel_Index.
 */
#include "web/web_enums.h"

namespace {

constexpr const char *Titles[] = {
#define X(name, title) title,
	ZEM_PARAMETER_LIST(X)
#undef X
};
static_assert(std::size(Titles) == ZEM_Parameter_Text::Count);

} // namespace

const char *ZEM_Parameter_Short_Name(int32_t value)
{
	// The cast turns -1 into 4294967295, so negative values join those of 271 and above.
	return ZEM_Parameter_Text::Short_Name(static_cast<uint32_t>(value));
}

ZEM_Parameter ZEM_Parameter_From_Name(const char *text)
{
	return static_cast<ZEM_Parameter>(ZEM_Parameter_Text::From_Text(text));
}

const char *ZEM_Parameter_Title(int32_t value)
{
	return value >= 0 && value < static_cast<int32_t>(std::size(Titles)) ? Titles[value] : "";
}

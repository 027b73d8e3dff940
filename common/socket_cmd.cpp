/*
 * Looks up codes and names in the table generated from the command list.
 */
#include "common/socket_cmd.h"

const char *ZEM_SOCKET_CMD_ENUM_Name(int32_t code)
{
	// The cast turns -1 into 4294967295, far past the 78 names.
	return ZEM_SOCKET_CMD_ENUM_Text::Full_Name(static_cast<uint32_t>(code));
}

const char *ZEM_SOCKET_CMD_ENUM_Short_Name(int32_t code)
{
	return ZEM_SOCKET_CMD_ENUM_Text::Short_Name(static_cast<uint32_t>(code));
}

uint32_t ZEM_SOCKET_CMD_ENUM_From_Text(const char *text)
{
	return ZEM_SOCKET_CMD_ENUM_Text::From_Text(text);
}

#include "daemon/config_keywords.h"

const char *ZEM_CONFIG_KEYWORD_Name(int32_t value)
{
	return ZEM_CONFIG_KEYWORD_Text::Full_Name(static_cast<uint32_t>(value));
}

const char *ZEM_CONFIG_KEYWORD_Short_Name(int32_t value)
{
	return ZEM_CONFIG_KEYWORD_Text::Short_Name(static_cast<uint32_t>(value));
}

ZEM_CONFIG_KEYWORD ZEM_CONFIG_KEYWORD_From_Text(const char *text)
{
	return static_cast<ZEM_CONFIG_KEYWORD>(ZEM_CONFIG_KEYWORD_Text::From_Text(text));
}

ZEM_Config_Char_Type ZEM_Config_Char_Class(char c)
{
	if (c == 0)
		return ZEM_Config_Char_Type_END;
	if (c == ' ' || c == '\t')
		return ZEM_Config_Char_Type_SPACE;
	if (c == '\n' || c == '\r')
		return ZEM_Config_Char_Type_NEWLINE;
	if (c == '[')
		return ZEM_Config_Char_Type_QL;
	if (c == ']')
		return ZEM_Config_Char_Type_QR;
	if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
		return ZEM_Config_Char_Type_ALPHA;
	if (c >= '0' && c <= '9')
		return ZEM_Config_Char_Type_DIGIT;
	if (c == '.')
		return ZEM_Config_Char_Type_POINT;
	if (c == '=')
		return ZEM_Config_Char_Type_EQU;
	if (c == ':')
		return ZEM_Config_Char_Type_COLON;
	if (c == '"')
		return ZEM_Config_Char_Type_QUOT;
	return ZEM_Config_Char_Type_UNDEFINED;
}

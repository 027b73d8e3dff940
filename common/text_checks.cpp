/*
 * Checks and converts short address and configuration texts, with no state kept between calls.
 * Both IPv4 text functions go through one parser, so the check and the conversion accept exactly
 * the same texts. The MAC conversion runs its check first and can then read fixed positions. The
 * two configuration setters also check the whole text before they touch the destination, so a
 * refused text changes nothing.
 */
#include "common/text_checks.h"

#include <cstdio>
#include <cstring>

#include "common/fixed_text.h"

namespace {
bool Digit(char c)
{
	return c >= '0' && c <= '9';
}
bool Hex_Digit(char c)
{
	return Digit(c) || Hex_Letter_Check(c);
}
} // namespace

bool Hex_Letter_Check(char c)
{
	return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int Hex_Digit_Value(char c)
{
	if (Digit(c))
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return 0;
}

namespace {
// Parses the four groups; false on any deviation from the dotted-quad form.
bool IP_Parse(const char *text, uint8_t octets[4])
{
	if (!text)
		return false;
	const std::size_t len = std::strlen(text);
	if (len < 7 || len > 15 || !Digit(text[0]) || !Digit(text[len - 1]))
		return false;
	int group = 0;
	int digits = 0;
	unsigned value = 0;
	// Runs up to and including i == len, because the terminating zero closes the last group just
	// as a point closes the others.
	for (std::size_t i = 0; i <= len; ++i) {
		const char c = text[i];
		if (Digit(c)) {
			value = value * 10 + static_cast<unsigned>(c - '0');
			// Tested after each digit, so a long run of digits stops early and value cannot
			// overflow: "256" fails at its 6.
			if (value > 255)
				return false;
			++digits;
		} else if (c == '.' || c == 0) {
			// No digits means two points in a row, as in "1..2.3"; the group test keeps a fifth
			// group from being written past octets[3].
			if (digits == 0 || group > 3)
				return false;
			octets[group++] = static_cast<uint8_t>(value);
			value = 0;
			digits = 0;
		} else {
			return false;
		}
	}
	return group == 4;
}
} // namespace

bool IP_Str_Check(const char *text)
{
	uint8_t octets[4];
	return IP_Parse(text, octets);
}

bool IP_Str_To_Value(const char *text, int32_t &value)
{
	uint8_t octets[4];
	if (!IP_Parse(text, octets))
		return false;
	std::memcpy(&value, octets, 4);
	return true;
}

std::string IP_Str_From_Value(int32_t value)
{
	uint8_t o[4];
	std::memcpy(o, &value, 4);
	char text[16];
	std::snprintf(text, sizeof(text), "%u.%u.%u.%u", o[0], o[1], o[2], o[3]);
	return text;
}

bool MAC_Str_Check(const char *text)
{
	if (!text || std::strlen(text) != 17)
		return false;
	for (int i = 0; i < 17; ++i) {
		const char c = text[i];
		if (i % 3 == 2) {
			if (c != ':' && c != '-' && c != '.')
				return false;
		} else if (!Hex_Digit(c)) {
			return false;
		}
	}
	return true;
}

bool MAC_Str_To_Bytes(uint8_t bytes[6], const char *text)
{
	if (!MAC_Str_Check(text))
		return false;
	// The pair of byte i starts at 3 * i: "3F" at positions 3 and 4 gives bytes[1] = 16 * 3 + 15 =
	// 63.
	for (int i = 0; i < 6; ++i)
		bytes[i] = static_cast<uint8_t>(16 * Hex_Digit_Value(text[3 * i]) +
						Hex_Digit_Value(text[3 * i + 1]));
	return true;
}

std::string MAC_Str_From_Bytes(const uint8_t bytes[6])
{
	char text[18];
	std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1],
		      bytes[2], bytes[3], bytes[4], bytes[5]);
	return text;
}

bool ZEM_Config_Quoted_Char(char c)
{
	return c != '"' && c != '\n' && c != '\r' && c != 0;
}

bool ZEM_Config_Quoted_Text_Check(std::string_view text)
{
	for (char c : text)
		if (!ZEM_Config_Quoted_Char(c))
			return false;
	return true;
}

bool ZEM_Config_Plain_First_Char(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || Digit(c) || c == '-';
}

bool ZEM_Config_Plain_Char(char c)
{
	return ZEM_Config_Plain_First_Char(c) || c == '.' || c == ':';
}

bool ZEM_Config_Plain_Text_Check(std::string_view text)
{
	for (std::size_t i = 0; i < text.size(); ++i)
		if (!(i == 0 ? ZEM_Config_Plain_First_Char(text[i]) : ZEM_Config_Plain_Char(text[i])))
			return false;
	return true;
}

bool ZEM_Config_Quoted_Text_Set(char (&field)[32], std::string_view text)
{
	if (!ZEM_Config_Quoted_Text_Check(text))
		return false;
	Fixed_Text_Set(field, text);
	return true;
}

bool ZEM_Config_Plain_Text_Set(char (&field)[32], std::string_view text)
{
	if (!ZEM_Config_Plain_Text_Check(text))
		return false;
	Fixed_Text_Set(field, text);
	return true;
}

#pragma once
// Checks and conversions of the address texts that the configuration file,
// the console and the web pages take in. Addresses are 32-bit values in
// network byte order, as the records hold them.

#include <cstdint>
#include <string>
#include <string_view>

// a-f, A-F.
bool Hex_Letter_Check(char c);
// 0-9 give 0..9, a-f and A-F 10..15, anything else 0.
int Hex_Digit_Value(char c);

// Four groups of decimal digits joined by single points, each at most 255,
// 7 to 15 characters, starting and ending with a digit (leading zeros allowed).
bool IP_Str_Check(const char *text);
// The address of a text that passes IP_Str_Check; groups are decimal (a
// leading zero does not make a group octal). False, value untouched, otherwise.
bool IP_Str_To_Value(const char *text, int32_t &value);
// Dotted quad of an address.
std::string IP_Str_From_Value(int32_t value);

// 17 characters: six pairs of hexadecimal digits, each pair but the last
// followed by ":", "-" or ".".
bool MAC_Str_Check(const char *text);
bool MAC_Str_To_Bytes(uint8_t bytes[6], const char *text);
// "%02X:%02X:%02X:%02X:%02X:%02X".
std::string MAC_Str_From_Bytes(const uint8_t bytes[6]);

// Texts of the configuration record must survive the configuration file.
// Texts carried in double quotes (host name, communities, channel
// descriptions) may hold neither a double quote nor a line end.
bool ZEM_Config_Quoted_Char(char c);
bool ZEM_Config_Quoted_Text_Check(std::string_view text);
// The NTP server is carried without quotes: letters, digits, "_", ".", ":"
// and "-", not starting with "." or ":"; empty is allowed.
bool ZEM_Config_Plain_First_Char(char c);
bool ZEM_Config_Plain_Char(char c);
bool ZEM_Config_Plain_Text_Check(std::string_view text);
// Setters for those fields (32 bytes): at most 31 characters are kept, the
// rest of the field zeroed; a text that fails its check is refused and the
// field keeps its value.
bool ZEM_Config_Quoted_Text_Set(char (&field)[32], std::string_view text);
bool ZEM_Config_Plain_Text_Set(char (&field)[32], std::string_view text);

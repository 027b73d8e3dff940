#pragma once
// Text fields of the records are fixed arrays that arrive from files, sockets
// and the driver: they are not always NUL-terminated, so nothing here ever
// reads or writes past the array.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// The text held in a field: up to the first NUL, or the whole field.
inline std::string_view Fixed_Text_View(const char *field, std::size_t size)
{
	const void *nul = std::memchr(field, 0, size);
	return {field, nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : size};
}

template <std::size_t N>
inline std::string_view Fixed_Text_View(const char (&field)[N])
{
	return Fixed_Text_View(field, N);
}

// Stores text cut to size - 1 bytes, NUL-terminated, the rest of the field
// zeroed; false when the text had to be cut.
inline bool Fixed_Text_Set(char *field, std::size_t size, std::string_view text)
{
	if (size == 0)
		return text.empty();
	const std::size_t n = text.size() < size ? text.size() : size - 1;
	std::memcpy(field, text.data(), n);
	std::memset(field + n, 0, size - n);
	return n == text.size();
}

template <std::size_t N>
inline bool Fixed_Text_Set(char (&field)[N], std::string_view text)
{
	return Fixed_Text_Set(field, N, text);
}

// Forces the last byte to NUL: for records received from outside.
template <std::size_t N>
inline void Fixed_Text_Terminate(char (&field)[N])
{
	field[N - 1] = 0;
}

template <std::size_t N>
inline std::string Fixed_Text_String(const char (&field)[N])
{
	return std::string(Fixed_Text_View(field));
}

// printf("%s") of a field that may lack its NUL.
template <std::size_t N>
inline int Fixed_Text_Print(std::FILE *out, const char (&field)[N])
{
	const std::string_view v = Fixed_Text_View(field);
	return std::fprintf(out, "%.*s", static_cast<int>(v.size()), v.data());
}

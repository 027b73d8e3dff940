#pragma once
// Range texts: decimal numbers and from-to pairs joined by "-", items joined by ",". Three
// grammars with their own messages, each used by its own callers: the general parser (sorted,
// without duplicates), the VLAN list parser (values in the order written) and the one-digit
// port range parser. Every number is bounded while its digits accumulate, and no parser writes
// past the caller's array or text buffer.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Splits into numbers, "-" and ","; blanks and tabs separate and are dropped.
bool Range_Str_To_Lexems(std::string_view text, std::vector<std::string> &lexems, bool print);
bool Range_Lexems_To_Vector(const std::vector<std::string> &lexems, std::vector<int> &values,
			    int min, int max, bool print);
// On success the values sorted ascending without duplicates (values cleared first).
bool Range_Str_To_Vector(std::string_view text, std::vector<int> &values, int min, int max,
			 bool print);

// Values in the order written, duplicates kept, at most capacity of them. With copy set and a
// buffer given, the text is copied into it on success; a text that does not fit the buffer
// (copy_size bytes, NUL included) fails.
bool ZEM_Int_Range_To_Int_List2(const char *text, char *copy_buffer, std::size_t copy_size,
				bool copy, int *list, std::size_t capacity, int *count, int min,
				int max);

// One-digit items. On success with a buffer given, the text is copied into it; a text that
// does not fit the buffer (copy_size bytes, NUL included) fails.
bool Int_Range_To_Int_List(const char *text, char *copy_buffer, std::size_t copy_size, int *list,
			   std::size_t capacity, int *count, int min, int max);

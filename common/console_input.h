#pragma once
// Line prompts of the console menus: a label with the current value, one line
// read from the input; Enter keeps the value.

#include <cstdint>
#include <cstdio>
#include <string>

// Reads one line of at most limit characters (the line end not counted); the
// rest of a longer line is read and dropped, so it never answers the next
// prompt. False at the end of input with nothing read. cut is set when the
// line was longer than the limit.
bool Console_Line_Read(std::FILE *in, std::size_t limit, std::string &line, bool *cut = nullptr);

// "%s(y/n)(%s):" with the label and yes or no; an answer starting with y or Y
// sets the flag to 1, any other answer to 0; Enter and the end of input keep it.
bool Console_Input_Yes_No(const char *label, uint8_t &flag, std::FILE *in = stdin,
			  std::FILE *out = stdout);

#include "common/console_input.h"

bool Console_Line_Read(std::FILE *in, std::size_t limit, std::string &line, bool *cut)
{
	line.clear();
	if (cut)
		*cut = false;
	int c = std::fgetc(in);
	if (c == EOF)
		return false;
	for (; c != EOF && c != '\n'; c = std::fgetc(in)) {
		if (line.size() < limit)
			line.push_back(static_cast<char>(c));
		else if (cut)
			*cut = true;
	}
	while (!line.empty() && line.back() == '\r')
		line.pop_back();
	return true;
}

bool Console_Input_Yes_No(const char *label, uint8_t &flag, std::FILE *in, std::FILE *out)
{
	std::fprintf(out, "%s(y/n)(%s):", label, flag ? "yes" : "no");
	std::fflush(out);
	std::string line;
	if (!Console_Line_Read(in, 18, line))
		return false;
	if (!line.empty())
		flag = (line[0] == 'y' || line[0] == 'Y') ? 1 : 0;
	return true;
}

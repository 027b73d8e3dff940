#pragma once
// Text written to a FILE*, read back whole: for code that prints its log lines.

#include <cstdio>
#include <cstdlib>
#include <string>

class Captured_t {
public:
	Captured_t() { File = open_memstream(&Buffer, &Size); }
	~Captured_t()
	{
		std::fclose(File);
		std::free(Buffer);
	}
	Captured_t(const Captured_t &) = delete;
	Captured_t &operator=(const Captured_t &) = delete;
	std::string Text()
	{
		std::fflush(File);
		return std::string(Buffer, Size);
	}
	std::FILE *File;

private:
	char *Buffer = nullptr;
	size_t Size = 0;
};

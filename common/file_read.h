#pragma once
// Whole-file reads for the console views, the users reader and the web program.

#include <cstddef>
#include <cstdio>
#include <memory>

// A whole file as a zero-terminated buffer; Length counts the terminator.
struct File_Buffer_t {
	std::unique_ptr<char[]> Data;
	std::size_t Length = 0;
};

// The rest of an open stream from its start: false for no stream, an empty
// stream or a short read.
bool File_Read_Whole_Stream(std::FILE *stream, File_Buffer_t &buffer);
// Opens path with mode and reads it whole; false when it cannot be opened,
// is empty or cannot be read in full.
bool File_Read_Whole(const char *path, const char *mode, File_Buffer_t &buffer);
// The same under the users reader's name.
inline bool File_Read_All(const char *path, const char *mode, File_Buffer_t &buffer)
{
	return File_Read_Whole(path, mode, buffer);
}

// True and the value when the file holds one decimal int.
bool File_Int_Read(const char *path, int &value);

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

// Opens path for reading only when it names a regular file: a directory, a FIFO or a device
// is refused at once (a FIFO without a writer never holds the caller), and with follow_links
// false so is a symbolic link. -1 with errno set when refused or not opened.
int File_Open_Regular(const char *path, bool follow_links = true);
// The same as a stream ("rb"); nullptr when refused.
std::FILE *File_Open_Regular_Stream(const char *path, bool follow_links = true);

// The rest of an open stream from its start: false for no stream, an empty
// stream or a short read.
bool File_Read_Whole_Stream(std::FILE *stream, File_Buffer_t &buffer);
// Opens path (a regular file only) and reads it whole; false when it cannot be opened,
// is not a regular file, is empty or cannot be read in full. The mode is that of a text
// or binary read, which on this system are the same.
bool File_Read_Whole(const char *path, const char *mode, File_Buffer_t &buffer);
// The same under the users reader's name.
inline bool File_Read_All(const char *path, const char *mode, File_Buffer_t &buffer)
{
	return File_Read_Whole(path, mode, buffer);
}

// True and the value when the file (a regular file only) holds one decimal int.
bool File_Int_Read(const char *path, int &value);

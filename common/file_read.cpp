/*
 * Opens files by path only when they are regular, and reads them whole or as a single integer. The
 * readers that take a path go through File_Open_Regular_Stream, which wraps the descriptor checked
 * by File_Open_Regular, and close the stream themselves. File_Read_Whole_Stream leaves its
 * caller's stream open. A File_Buffer_t is emptied before the read, while the int of File_Int_Read
 * is written only on success.
 */
#include "common/file_read.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int File_Open_Regular(const char *path, bool follow_links)
{
	if (!path) {
		errno = EINVAL;
		return -1;
	}
	const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
	const int fd = ::open(path, flags);
	if (fd < 0)
		return -1;
	// The type is taken from the open descriptor, not from the path, so the file checked is the
	// file read even if the path is renamed meanwhile.
	struct stat info {};
	if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		::close(fd);
		// Set after the close, which may itself change errno; a failed fstat is reported as EINVAL
		// too.
		errno = EINVAL;
		return -1;
	}
	// Reads of a regular file never wait; the flag only kept the open from waiting.
	::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	return fd;
}

std::FILE *File_Open_Regular_Stream(const char *path, bool follow_links)
{
	const int fd = File_Open_Regular(path, follow_links);
	if (fd < 0)
		return nullptr;
	std::FILE *stream = ::fdopen(fd, "rb");
	// fdopen takes over the descriptor only when it succeeds.
	if (!stream)
		::close(fd);
	return stream;
}

bool File_Read_Whole_Stream(std::FILE *stream, File_Buffer_t &buffer)
{
	buffer = {};
	if (!stream || std::fseek(stream, 0, SEEK_END) != 0)
		return false;
	const long size = std::ftell(stream);
	// Also refuses files that report size 0 although they have content, as many under /proc do.
	if (size <= 0 || std::fseek(stream, 0, SEEK_SET) != 0)
		return false;
	const std::size_t length = static_cast<std::size_t>(size);
	// One byte more for the terminator: a file of 10 bytes gives a Length of 11.
	std::unique_ptr<char[]> data(new (std::nothrow) char[length + 1]);
	if (!data || std::fread(data.get(), 1, length, stream) != length)
		return false;
	data[length] = 0;
	buffer.Data = std::move(data);
	buffer.Length = length + 1;
	return true;
}

bool File_Read_Whole(const char *path, const char *, File_Buffer_t &buffer)
{
	buffer = {};
	std::FILE *stream = File_Open_Regular_Stream(path);
	if (!stream)
		return false;
	const bool ok = File_Read_Whole_Stream(stream, buffer);
	std::fclose(stream);
	return ok;
}

bool File_Int_Read(const char *path, int &value)
{
	std::FILE *stream = File_Open_Regular_Stream(path);
	if (!stream)
		return false;
	int read = 0;
	// Leading white space is skipped and text behind the number is ignored: "12abc" gives 12.
	const bool ok = std::fscanf(stream, "%d", &read) == 1;
	std::fclose(stream);
	if (ok)
		value = read;
	return ok;
}

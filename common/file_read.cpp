#include "common/file_read.h"

#include <sys/stat.h>

#include <new>

bool File_Read_Whole_Stream(std::FILE *stream, File_Buffer_t &buffer)
{
	buffer = {};
	if (!stream || std::fseek(stream, 0, SEEK_END) != 0)
		return false;
	const long size = std::ftell(stream);
	if (size <= 0 || std::fseek(stream, 0, SEEK_SET) != 0)
		return false;
	const std::size_t length = static_cast<std::size_t>(size);
	std::unique_ptr<char[]> data(new (std::nothrow) char[length + 1]);
	if (!data || std::fread(data.get(), 1, length, stream) != length)
		return false;
	data[length] = 0;
	buffer.Data = std::move(data);
	buffer.Length = length + 1;
	return true;
}

bool File_Read_Whole(const char *path, const char *mode, File_Buffer_t &buffer)
{
	buffer = {};
	std::FILE *stream = path ? std::fopen(path, mode) : nullptr;
	if (!stream)
		return false;
	const bool ok = File_Read_Whole_Stream(stream, buffer);
	std::fclose(stream);
	return ok;
}

bool File_Int_Read(const char *path, int &value)
{
	std::FILE *stream = std::fopen(path, "r");
	if (!stream)
		return false;
	int read = 0;
	const bool ok = std::fscanf(stream, "%d", &read) == 1;
	std::fclose(stream);
	if (ok)
		value = read;
	return ok;
}

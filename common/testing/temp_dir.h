/*
 * The constructor makes the directory and keeps its path in Root, from which Path, Write and the
 * destructor then work.
 */
#pragma once
// A fresh directory for one test, removed with everything in it afterwards:
// tests never write the board's fixed paths.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class Temp_Dir_t {
public:
	Temp_Dir_t()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "zem-test-XXXXXX").string();
		// mkdtemp fills in the X's in place, hence the mutable string; on failure Root stays empty
		// and the destructor removes nothing.
		if (char *made = ::mkdtemp(pattern.data()))
			Root = made;
	}
	~Temp_Dir_t()
	{
		// With an error code a failed removal does not throw out of the destructor.
		std::error_code ec;
		if (!Root.empty())
			std::filesystem::remove_all(Root, ec);
	}
	Temp_Dir_t(const Temp_Dir_t &) = delete;
	Temp_Dir_t &operator=(const Temp_Dir_t &) = delete;

	std::string Path(const std::string &name) const { return (Root / name).string(); }

	std::string Write(const std::string &name, const std::string &text) const
	{
		const std::string path = Path(name);
		// The temporary stream closes at the end of this statement, before the path is returned.
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}

	static std::string Read(const std::string &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	std::filesystem::path Root;
};

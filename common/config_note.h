#pragma once
// Beside the configuration file: the operator's file, kept when the reader refused it and the
// factory settings came into force in its place, and a note that says so. The daemon writes
// both at such a load and removes the note at the next load or save that succeeds (the kept
// file stays); the console and the web program show the note while it is there.

#include <string>

#include "common/file_read.h"

inline std::string ZEM_Config_Kept_Path(const std::string &config)
{
	return config + ".bad";
}

inline std::string ZEM_Config_Note_Path(const std::string &config)
{
	return config + ".bad.txt";
}

// The note's first line, "" when there is none.
inline std::string ZEM_Config_Note_Read(const std::string &config)
{
	File_Buffer_t buffer;
	if (!File_Read_Whole(ZEM_Config_Note_Path(config).c_str(), "r", buffer))
		return {};
	const std::string text(buffer.Data.get());
	return text.substr(0, text.find('\n'));
}

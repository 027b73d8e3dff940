#pragma once
// Searches of the syslog agent's message files: the matching lines of a file
// and of its ".0" predecessor, newest first, into an output file.

#include <cstddef>
#include <cstdio>
#include <string_view>

// Writes each line of the buffer (length counts its terminator) that holds
// text, from the last line to the first, with a line end; true when any.
bool Messages_Filter_Text(std::FILE *stream, const char *buffer, std::size_t length,
			  std::string_view text);

// The same for lines that also name one of the channels: the key, blanks,
// then a whole decimal number in the list.
bool Messages_Filter_Channels(std::FILE *stream, const char *buffer, std::size_t length,
			      std::string_view text, std::string_view key, const int *list,
			      int count);

// The file's and then the ".0" file's matching lines into output ("wt",
// created also when neither file exists); true when any line was written.
bool Messages_Files_Filter(const char *file, const char *output, const char *text);
// The channel-filtered twin.
bool Syslog_Messages_Filter(const char *file, const char *output, const char *text,
			    const char *key, const int *list, int count);

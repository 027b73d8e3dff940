#pragma once
// The web program's small text files (users, sessions) are rewritten, never edited in place:
// the new text goes to a file beside the old one, which is then renamed over it, so a failure
// at any point leaves the old file whole.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text: a line ends at CR or LF, a run of them is one line end, and a last line
// without a line end is a line all the same. Blank lines are not listed.
std::vector<std::string_view> Text_Lines(std::string_view text);

// The comma-separated fields of one line.
std::vector<std::string_view> Line_Fields(std::string_view line);

// A whole file as text; false when it cannot be read (a missing or empty file reads as empty
// and true when missing_ok).
bool File_Text_Read(const std::string &path, std::string &text, bool missing_ok);

// Writes the lines of the file that keep() keeps, each with one line feed, then append, to
// a temporary of this writer's own with mode 0600 and renames that over the file. The number of lines dropped, or
// -1 on failure (the file is then as it was). A missing file counts as empty; with nothing
// dropped and nothing to append the file is left alone.
int File_Lines_Rewrite(const std::string &path, const std::function<bool(std::string_view line)> &keep,
		       std::string_view append = {});

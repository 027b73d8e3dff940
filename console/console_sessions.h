#pragma once
// The running console sessions of the device program, counted from the process table itself:
// what a process-list tool prints depends on the tool, this does not.

#include <string>

// Processes whose command line starts with the program (a first word whose last part is
// "kelto_test") and carries the control switch -ctrl, leaving out processes that have ended
// (zombie or dead). The calling process counts once whatever its command line says, so the
// result is the number of sessions including the caller's. proc: the process folder.
int Console_Sessions_Count(const std::string &proc = "/proc");

// Writes the count as "%d\n" to the count file; false when it cannot (the file belongs to
// another user, or its place holds a link, a directory or a FIFO).
bool Console_Sessions_Count_Write(const std::string &path, int count);

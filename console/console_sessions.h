#pragma once
// The running console sessions of the device program, counted from the process table itself:
// what a process-list tool prints depends on the tool, this does not.

#include <string>

// Processes that run the program (their exe link under proc resolves to program, by default
// to the calling process's own, proc's self/exe) with the control switch -ctrl among their arguments, leaving
// out processes that have ended (zombie or dead). What a process calls itself does not count,
// except where an exe link cannot be read (another user's process and the caller is not root,
// or a process folder that gives no links; the caller's own unread makes every one so): there
// the process counts when the kernel's name for it and its first word are the program's.
// The calling process counts once whatever its command line says, so the result is the number
// of sessions including the caller's. proc: the process folder.
int Console_Sessions_Count(const std::string &proc = "/proc", const std::string &program = "");

// Writes the count as "%d\n" to the count file; false when it cannot (the file belongs to
// another user, or its place holds a link, a directory or a FIFO).
bool Console_Sessions_Count_Write(const std::string &path, int count);

#pragma once
// The start of a background program (the device daemon, the syslog agent).

#include <sys/types.h>

// Forks: the parent ends with status 0; the child gets the file mode mask 022 (what it writes is
// readable by all and changed by it only) and a session of its own, and gets the session id.
// A failure prints "<name>: can't fork: parpip=%d - Failed" or "... sid=%d - Failed" and ends
// the process with status 1. Buffered output is flushed first, so that none is printed twice.
pid_t Process_Detach(const char *name);

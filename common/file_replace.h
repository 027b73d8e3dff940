#pragma once
// Whole and durable replacement of a file: the new content goes to a temporary file beside it,
// is synced, renamed over the old one and the folder synced, so that a power cut or a kill
// leaves either the old file or the new one, never a mix. The temporary's name carries the
// writer's pid ("<name>.tmp.<pid>.XXXXXX"): two writers never share one, and the leftovers of
// a killed writer are known as such.

#include <sys/types.h>

#include <string>
#include <string_view>

// True when the new content is in place; on failure the old file is as it was and no
// temporary is left. Leftovers of killed writers of the same file go first. A new file gets the mode (never more than it, whatever the umask).
bool File_Replace(const std::string &path, std::string_view content, mode_t mode = 0644);

// Removes the temporaries of path whose writer no longer runs; a writer's load calls it at
// start, so that kills during saves leave nothing behind for good.
void File_Replace_Leftovers_Remove(const std::string &path);

/*
 * Saves content by writing a sibling temporary and renaming it, and clears the temporaries of dead
 * processes. File_Replace cleans up first, then runs a chain in which the rename happens only if
 * the steps before it succeeded. The name it builds and the pattern parsed by
 * File_Replace_Leftovers_Remove must stay in step, or leftovers are no longer recognised.
 */
#include "common/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string Folder_Of(const std::string &path)
{
	const std::size_t slash = path.rfind('/');
	// "file" gives ".", "/file" gives "/" and "/etc/file" gives "/etc".
	return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name_Of(const std::string &path)
{
	const std::size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Write_All(int fd, std::string_view content)
{
	// write may take fewer bytes than offered, so the part taken is dropped and the rest offered
	// again. A result of 0 counts as failure, which keeps the loop from spinning.
	while (!content.empty()) {
		const ssize_t n = ::write(fd, content.data(), content.size());
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		content.remove_prefix(static_cast<std::size_t>(n));
	}
	return true;
}

} // namespace

bool File_Replace(const std::string &path, std::string_view content, mode_t mode)
{
	File_Replace_Leftovers_Remove(path);
	// The same folder means the same file system, which rename needs to swap the files in one
	// step.
	std::string temporary = path + ".tmp." + std::to_string(::getpid()) + ".XXXXXX";
	const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0)
		return false;
	// mkostemp creates the file with mode 0600; fchmod sets the wanted mode and is not subject to
	// the umask.
	bool ok = ::fchmod(fd, mode) == 0;
	ok = ok && Write_All(fd, content);
	ok = ok && ::fsync(fd) == 0;
	// close stands left of && so that the descriptor is released after a failed step too.
	ok = ::close(fd) == 0 && ok;
	ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
	if (!ok) {
		::unlink(temporary.c_str());
		return false;
	}
	// The rename reaches the flash only with its folder.
	const int folder = ::open(Folder_Of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return false;
	// A file system that cannot sync a folder (EINVAL) has nothing more to give.
	ok = ::fsync(folder) == 0 || errno == EINVAL;
	::close(folder);
	return ok;
}

void File_Replace_Leftovers_Remove(const std::string &path)
{
	const std::string folder = Folder_Of(path);
	const std::string prefix = Name_Of(path) + ".tmp.";
	DIR *dir = ::opendir(folder.c_str());
	if (!dir)
		return;
	while (const dirent *entry = ::readdir(dir)) {
		const std::string_view name = entry->d_name;
		if (name.substr(0, prefix.size()) != prefix)
			continue;
		// "<pid>.XXXXXX" behind the prefix; a running writer's temporary is its own business.
		const std::string rest(name.substr(prefix.size()));
		char *end = nullptr;
		const long pid = std::strtol(rest.c_str(), &end, 10);
		// strtol stops at the dot, and 7 is that dot plus six characters: "123.abcdef" leaves
		// ".abcdef".
		if (pid <= 0 || *end != '.' || std::strlen(end) != 7)
			continue;
		// Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
		// it gone; EPERM, for example, means it runs under another user.
		if (pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH))
			continue;
		::unlinkat(::dirfd(dir), entry->d_name, 0);
	}
	::closedir(dir);
}

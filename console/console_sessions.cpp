#include "console/console_sessions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small file of /proc whole (they report no size); empty when it cannot be read.
std::string Proc_File_Read(const std::string &path)
{
	std::string text;
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return text;
	char buffer[4096];
	for (;;) {
		const ssize_t n = ::read(fd, buffer, sizeof(buffer));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		text.append(buffer, static_cast<std::size_t>(n));
	}
	::close(fd);
	return text;
}

constexpr std::string_view Program_Name = "kelto_test";

// Where a link of /proc points; a program replaced on disk since it started shows as the path
// with " (deleted)" after it, and is still that program. Empty, with errno set, when it cannot
// be read (the process has ended, or belongs to another user and this one may not look).
std::string Link_Read(const std::string &path)
{
	std::string target(256, '\0');
	for (;;) {
		const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
		if (n < 0)
			return {};
		if (static_cast<std::size_t>(n) < target.size()) {
			target.resize(static_cast<std::size_t>(n));
			break;
		}
		target.resize(target.size() * 2);
	}
	constexpr std::string_view deleted = " (deleted)";
	if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
		target.resize(target.size() - deleted.size());
	return target;
}

// The control switch among the arguments; the first word, the program as it was started, is
// not one of them.
bool Has_Control_Switch(const std::string &cmdline)
{
	std::string_view rest = cmdline;
	const std::size_t first_end = rest.find('\0');
	if (first_end == std::string_view::npos)
		return false;
	rest.remove_prefix(first_end + 1);
	while (!rest.empty()) {
		const std::size_t end = rest.find('\0');
		if (rest.substr(0, end) == "-ctrl")
			return true;
		if (end == std::string_view::npos)
			break;
		rest.remove_prefix(end + 1);
	}
	return false;
}

// For a process whose program only root may see: the kernel's name for it (from the file it
// started, though the process may change it) and its first word both name the program.
bool Is_Named_Program(const std::string &stat, const std::string &cmdline)
{
	const std::size_t open = stat.find('(');
	const std::size_t close = stat.rfind(')');
	if (open == std::string::npos || close == std::string::npos || close < open ||
	    std::string_view(stat).substr(open + 1, close - open - 1) != Program_Name)
		return false;
	std::string_view program(cmdline.data(), std::min(cmdline.find('\0'), cmdline.size()));
	const std::size_t slash = program.rfind('/');
	if (slash != std::string_view::npos)
		program.remove_prefix(slash + 1);
	return program == Program_Name;
}

bool Has_Ended(const std::string &stat)
{
	// The state follows the name in brackets, which may itself hold a ')'.
	const std::size_t close = stat.rfind(')');
	if (close == std::string::npos || close + 2 >= stat.size())
		return true;
	const char state = stat[close + 2];
	return state == 'Z' || state == 'X' || state == 'x';
}

} // namespace

int Console_Sessions_Count(const std::string &proc, const std::string &program)
{
	int count = 1; // the caller
	// A process names itself whatever it likes; what it runs, only the kernel says. Where the
	// kernel does not say (the caller's own link, or another's, cannot be read), the names
	// decide: a count that cannot read a process never admits more sessions.
	const std::string own = program.empty() ? Link_Read(proc + "/self/exe") : program;
	DIR *folder = ::opendir(proc.c_str());
	if (!folder)
		return count;
	const pid_t self = ::getpid();
	while (const dirent *entry = ::readdir(folder)) {
		char *end = nullptr;
		const long pid = std::strtol(entry->d_name, &end, 10);
		if (pid <= 0 || *end != '\0' || pid == self)
			continue;
		const std::string base = proc + "/" + entry->d_name;
		const std::string exe = own.empty() ? std::string() : Link_Read(base + "/exe");
		const bool hidden = exe.empty();
		if (!hidden && exe != own)
			continue;
		const std::string cmdline = Proc_File_Read(base + "/cmdline");
		const std::string stat = Proc_File_Read(base + "/stat");
		if ((!hidden || Is_Named_Program(stat, cmdline)) && Has_Control_Switch(cmdline) && !Has_Ended(stat))
			count++;
	}
	::closedir(folder);
	return count;
}

bool Console_Sessions_Count_Write(const std::string &path, int count)
{
	// Every session writes the file: through a link planted in its place it would write
	// someone else's file, and a FIFO there would hold the login.
	const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
	if (fd < 0)
		return false;
	struct stat info {};
	bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0;
	if (ok) {
		char text[16];
		const int length = std::snprintf(text, sizeof(text), "%d\n", count);
		ok = ::write(fd, text, static_cast<std::size_t>(length)) == length;
	}
	ok = ::close(fd) == 0 && ok;
	return ok;
}

#pragma once
// Runs a test body in a child process with a folder of its own: a tmpfs of a few pages,
// mounted in a private mount namespace, so that a full or read-only folder is real to the
// code under test and never touches the machine's. Needs root; where the namespace or the
// mount cannot be had the result says to skip.
//
//   const Small_Folder_Result_t r = Small_Folder_Run(16384, [](const std::string &folder) {
//           ...; return std::string(); });
//   if (r.Skipped) GTEST_SKIP() << r.Message;
//   EXPECT_EQ(r.Message, "");          // the body's complaint, empty when all held

#include <cstdlib>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

struct Small_Folder_Result_t {
	bool Skipped = false;
	std::string Message;
};

// Makes the folder read-only, as a flash mounted read-only after an error.
inline bool Small_Folder_Read_Only(const std::string &folder)
{
	return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

inline Small_Folder_Result_t Small_Folder_Run(std::size_t bytes,
					      const std::function<std::string(const std::string &folder)> &body)
{
	if (::geteuid() != 0)
		return {true, "needs root for a private mount namespace"};
	int fds[2];
	if (::pipe(fds) != 0)
		return {true, "no pipe"};
	const pid_t pid = ::fork();
	if (pid < 0) {
		::close(fds[0]);
		::close(fds[1]);
		return {true, "no fork"};
	}
	if (pid == 0) {
		::close(fds[0]);
		std::string message;
		char folder[] = "/tmp/zem-small-XXXXXX";
		const std::string size = "size=" + std::to_string(bytes);
		if (::unshare(CLONE_NEWNS) != 0 ||
		    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
			message = "SKIP: no mount namespace here";
		else if (!::mkdtemp(folder))
			message = "SKIP: no folder for the mount";
		else if (::mount("zem-small", folder, "tmpfs", 0, size.c_str()) != 0)
			message = "SKIP: no tmpfs here";
		else {
			message = body(folder);
			::umount2(folder, MNT_DETACH);
		}
		if (folder[sizeof(folder) - 2] != 'X')
			::rmdir(folder);
		(void)!::write(fds[1], message.data(), message.size());
		::_exit(0);
	}
	::close(fds[1]);
	std::string message;
	char buffer[512];
	ssize_t n;
	while ((n = ::read(fds[0], buffer, sizeof(buffer))) > 0)
		message.append(buffer, static_cast<std::size_t>(n));
	::close(fds[0]);
	int status = 0;
	::waitpid(pid, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return {false, "the child ended abnormally: " + message};
	if (message.rfind("SKIP: ", 0) == 0)
		return {true, message.substr(6)};
	return {false, message};
}

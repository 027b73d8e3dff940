#pragma once
// Runs a test body in a child process with a folder of its own: a tmpfs of a few pages,
// mounted in a private mount namespace, so that a full or read-only folder is real to the
// code under test and never touches the machine's. Needs root; where the namespace or the
// mount cannot be had the result says to skip.
//
//   const Child_Run_Result_t r = Small_Folder_Run(16384, [](const std::string &folder) {
//           ...; return std::string(); });
//   if (r.Skipped) GTEST_SKIP() << r.Message;
//   EXPECT_EQ(r.Message, "");          // the body's complaint, empty when all held

#include <cstdlib>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "common/testing/child_run.h"

// Makes the folder read-only, as a flash mounted read-only after an error.
inline bool Small_Folder_Read_Only(const std::string &folder)
{
	return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

inline Child_Run_Result_t Small_Folder_Run(std::size_t bytes,
					   const std::function<std::string(const std::string &folder)> &body)
{
	if (::geteuid() != 0)
		return {true, "needs root for a private mount namespace"};
	return Child_Run([&] {
		char folder[] = "/tmp/zem-small-XXXXXX";
		const std::string size = "size=" + std::to_string(bytes);
		if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
			return std::string("SKIP: no mount namespace here");
		if (!::mkdtemp(folder))
			return std::string("SKIP: no folder for the mount");
		std::string message;
		if (::mount("zem-small", folder, "tmpfs", 0, size.c_str()) != 0) {
			message = "SKIP: no tmpfs here";
		} else {
			message = body(folder);
			::umount2(folder, MNT_DETACH);
		}
		::rmdir(folder);
		return message;
	});
}

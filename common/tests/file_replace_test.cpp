/*
 * Checks that File_Replace gives a file its new content as a whole or leaves the old one, and that
 * File_Replace_Leftovers_Remove clears what dead writers left. The tests compare the folder's
 * listing as well as the file's content, because temporaries lie beside the file they are to
 * replace. Failures come from a missing folder, from a small folder that is full or read-only, and
 * from writers killed during their saves.
 */
#include "common/file_replace.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/small_folder.h"
#include "common/testing/temp_dir.h"
#include "common/testing/writer_leftover.h"

namespace {

std::vector<std::string> Names(const std::filesystem::path &folder)
{
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	// A directory iterator gives its entries in no fixed order. The lists expected below must
	// therefore be in byte order: a pid's digits sort before "other".
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

TEST(File_Replace, NewContentInPlaceWithItsModeAndNothingBeside)
{
	Temp_Dir_t dir;
	const std::string path = dir.Write("access.txt", "old\n");
	::chmod(path.c_str(), 0666);
	// The mode was 0666 before, so 0600 can only come from this call. The length of 8 counts the
	// NUL; content taken as a C string would end after "new".
	ASSERT_TRUE(File_Replace(path, std::string_view("new\0text", 8), 0600));
	EXPECT_EQ(Temp_Dir_t::Read(path), std::string("new\0text", 8));
	struct stat st {};
	ASSERT_EQ(::stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u);
	EXPECT_EQ(Names(dir.Root), std::vector<std::string>{"access.txt"});
	EXPECT_FALSE(File_Replace(dir.Path("missing/access.txt"), "x"));
}

// A full or read-only folder: the old file stays whole and no temporary is left.
TEST(File_Replace, AFolderThatTakesNothingKeepsTheOldFile)
{
	for (const bool read_only : {false, true}) {
		SCOPED_TRACE(read_only ? "read-only" : "full");
		// The folder holds 8192 bytes and the filler alone takes 4096, so the 8192 new bytes
		// cannot fit. The lambda reports through its returned text, which is checked outside as
		// r.Message.
		const Child_Run_Result_t r = Small_Folder_Run(2 * 4096, [&](const std::string &folder) {
			const std::string path = folder + "/zem.cfg";
			std::ofstream(path) << "old";
			std::ofstream(folder + "/filler") << std::string(4096, 'f');
			if (read_only && !Small_Folder_Read_Only(folder))
				return std::string("SKIP: no read-only remount");
			std::string complaint;
			if (File_Replace(path, std::string(8192, 'n')))
				complaint += "reported as saved; ";
			if (Temp_Dir_t::Read(path) != "old")
				complaint += "old file changed; ";
			if (Names(folder) != std::vector<std::string>{"filler", "zem.cfg"})
				complaint += "left beside it: " + std::to_string(Names(folder).size());
			return complaint;
		});
		if (r.Skipped)
			GTEST_SKIP() << r.Message;
		EXPECT_EQ(r.Message, "");
	}
}

// Writers killed at any point of their save: the file is one whole version, and the next
// start removes every temporary of a writer that is gone (the kills' and a planted one),
// but none of a running one.
TEST(File_Replace, KillsDuringSavesLeaveNothingAfterTheNextStart)
{
	Temp_Dir_t dir;
	const std::string path = dir.Path("monitor.cfg");
	// Different letters and lengths: a cut file or a mixture of two saves equals neither string.
	const std::string a(20000, 'a'), b(30000, 'b');
	ASSERT_TRUE(File_Replace(path, a));
	ASSERT_TRUE(Writer_Kill_Rounds(8, [&](int round) { File_Replace(path, round % 2 ? a : b); }));
	// The parent process lives on while the test runs, so a temporary with its pid in the name
	// counts as that of a running writer.
	const std::string running = "monitor.cfg.tmp." + std::to_string(::getppid()) + ".AbCdEf";
	dir.Write(running, "a running writer's");
	Writer_Leftover_Make(path);
	dir.Write("monitor.cfg.tmp.other", "not a temporary of ours");

	File_Replace_Leftovers_Remove(path);
	EXPECT_EQ(Names(dir.Root), (std::vector<std::string>{"monitor.cfg", running, "monitor.cfg.tmp.other"}));
	const std::string content = Temp_Dir_t::Read(path);
	EXPECT_TRUE(content == a || content == b) << content.size();
}

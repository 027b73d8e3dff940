// The reader and the rewrite of the web program's users and session files when their path names
// something other than a regular file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/odd_paths.h"
#include "common/testing/temp_dir.h"
#include "web/lines_file.h"

namespace {

// A directory, a FIFO or a link is a file that cannot be read: at once, never a wait that would
// hold the server, and the rewrite leaves it as it is. A missing file still reads as empty.
TEST(Lines_File, Only_The_Regular_File_Itself_Is_Read)
{
	Temp_Dir_t dir;
	std::vector<Odd_Path_t> odd = Odd_Paths_Make(dir, "access.txt");
	const std::string target = dir.Write("target.txt", "admin,x,admin\n");
	std::filesystem::create_symlink(target, dir.Path("link.txt"));
	odd.push_back({"link to a regular file", dir.Path("link.txt")});
	for (const Odd_Path_t &o : odd) {
		std::string text = "stale";
		bool read = true;
		int rewritten = 0;
		EXPECT_TRUE(Odd_Paths_Call(odd[1].Path, [&] {
			read = File_Text_Read(o.Path, text, true);
			rewritten = File_Lines_Rewrite(o.Path, [](std::string_view) { return true; }, "u,d,user\n");
		})) << o.Kind << ": the reader waited or threw";
		EXPECT_FALSE(read) << o.Kind;
		EXPECT_EQ(rewritten, -1) << o.Kind;
	}
	EXPECT_EQ(Temp_Dir_t::Read(target), "admin,x,admin\n");
	EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.txt")));

	std::string text = "stale";
	EXPECT_TRUE(File_Text_Read(dir.Path("missing.txt"), text, true));
	EXPECT_EQ(text, "");
}

} // namespace

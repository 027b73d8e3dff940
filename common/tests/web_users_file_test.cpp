// The web users file's line form, its reading back, and its defaults.

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/md5.h"
#include "common/testing/temp_dir.h"
#include "common/web_users_file.h"

namespace {

std::string Joined(const Web_Users_Fields_t &f)
{
	return f.First + "|" + f.Second + "|" + f.Third;
}

TEST(Web_Users_File, Lines_Read_Back_Field_By_Field)
{
	const auto lines = Web_Users_Fields_Read("admin,aaa,admin\r\n\r\nnocomma\nx,y\nu,d,user,extra\nlast,d,user");
	ASSERT_EQ(lines.size(), 5u);
	EXPECT_EQ(Joined(lines[0]), "admin|aaa|admin");
	EXPECT_EQ(Joined(lines[1]), "||");
	EXPECT_EQ(Joined(lines[2]), "x||");
	EXPECT_EQ(Joined(lines[3]), "u|d|user");
	EXPECT_EQ(Joined(lines[4]), "last|d|"); // no line end: the third field does not count
	EXPECT_TRUE(lines[0].Entry());
	EXPECT_FALSE(lines[4].Entry());
}

TEST(Web_Users_File, Find_Matches_The_Whole_Login)
{
	const std::string text = Web_Users_Line("administrator", MD5_Hex("x"), "user") +
				 Web_Users_Line("admin", MD5_Hex("secret"), "admin");
	const auto lines = Web_Users_Fields_Read(text);
	const Web_Users_Fields_t *admin = Web_Users_Find(lines, "admin");
	ASSERT_NE(admin, nullptr);
	EXPECT_EQ(admin->Second, MD5_Hex("secret"));
	EXPECT_EQ(admin->Third, "admin");
	EXPECT_EQ(Web_Users_Find(lines, "adm"), nullptr);
	EXPECT_EQ(Web_Users_Find(lines, ""), nullptr);
}

TEST(Web_Users_File, Defaults_Replace_The_File)
{
	Temp_Dir_t dir;
	const std::string path = dir.Write("access.txt", "someone,1,user\n");
	EXPECT_TRUE(Web_Users_Set_Defaults(path));
	EXPECT_EQ(Temp_Dir_t::Read(path), Web_Users_Default_Text());
	const auto lines = Web_Users_Fields_Read(Web_Users_Default_Text());
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(lines[0].First, "admin");
	EXPECT_EQ(lines[1].First, "user");
	EXPECT_EQ(lines[0].Second.size(), 32u);
	EXPECT_FALSE(Web_Users_Set_Defaults(dir.Path("missing/access.txt")));
}

// The users file holds the password digests: a reset keeps it private whatever the process's
// file mode mask, and a link planted at the temporary name is never written through.
TEST(Web_Users_File, Defaults_Are_Private_And_Follow_No_Link)
{
	Temp_Dir_t dir;
	const std::string path = dir.Write("access.txt", "someone,1,user\n");
	::chmod(path.c_str(), 0600);
	const mode_t mask = ::umask(022);
	EXPECT_TRUE(Web_Users_Set_Defaults(path));
	::umask(mask);
	struct stat info {};
	ASSERT_EQ(::stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);

	// A link where a fixed temporary name would be neither is followed nor stops the save:
	// each writer's temporary is its own.
	const std::string other = dir.Write("other.txt", "untouched\n");
	std::filesystem::create_symlink(other, path + ".new");
	dir.Write("access.txt", "someone,1,user\n");
	EXPECT_TRUE(Web_Users_Set_Defaults(path));
	EXPECT_EQ(Temp_Dir_t::Read(other), "untouched\n");
	EXPECT_EQ(Temp_Dir_t::Read(path), Web_Users_Default_Text());
}

} // namespace

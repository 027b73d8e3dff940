// Whole-file reads and the message-file searches of the console and the web program.

#include <cstdio>
#include <filesystem>
#include <vector>

#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include "common/console_input.h"
#include "common/file_read.h"
#include "common/messages_filter.h"
#include "common/testing/captured_output.h"
#include "common/testing/odd_paths.h"
#include "common/testing/temp_dir.h"

namespace {

TEST(File_Read, Whole_File_With_Terminator)
{
	Temp_Dir_t dir;
	File_Buffer_t buffer;
	ASSERT_TRUE(File_Read_Whole(dir.Write("a", "ab\ncd").c_str(), "rt", buffer));
	EXPECT_EQ(buffer.Length, 6u);
	EXPECT_STREQ(buffer.Data.get(), "ab\ncd");
	EXPECT_FALSE(File_Read_Whole(dir.Write("empty", "").c_str(), "rt", buffer));
	EXPECT_FALSE(File_Read_Whole(dir.Path("missing").c_str(), "rt", buffer));
	EXPECT_FALSE(File_Read_Whole_Stream(nullptr, buffer));
}

TEST(File_Read, Int_File)
{
	Temp_Dir_t dir;
	int value = 7;
	EXPECT_TRUE(File_Int_Read(dir.Write("df", " -12\n").c_str(), value));
	EXPECT_EQ(value, -12);
	EXPECT_FALSE(File_Int_Read(dir.Write("bad", "x1\n").c_str(), value));
	EXPECT_FALSE(File_Int_Read(dir.Path("missing").c_str(), value));
	EXPECT_EQ(value, -12);
}

// The users files, the message files and the DF file are read through these: a directory or a
// FIFO (or a link to one) in a file's place is a file that cannot be read, at once.
TEST(File_Read, What_Is_Not_A_Regular_File_Cannot_Be_Read)
{
	Temp_Dir_t dir;
	const std::vector<Odd_Path_t> odd = Odd_Paths_Make(dir, "file");
	for (const Odd_Path_t &o : odd) {
		File_Buffer_t buffer;
		int value = 7;
		bool whole = true, number = true, filtered = true;
		const std::string output = dir.Write("out", "stale\n");
		EXPECT_TRUE(Odd_Paths_Call(odd[1].Path, [&] {
			whole = File_Read_Whole(o.Path.c_str(), "rt", buffer);
			number = File_Int_Read(o.Path.c_str(), value);
			filtered = Messages_Files_Filter(o.Path.c_str(), output.c_str(), "x");
		})) << o.Kind << ": a reader waited or threw";
		EXPECT_FALSE(whole) << o.Kind;
		EXPECT_FALSE(number) << o.Kind;
		EXPECT_EQ(value, 7) << o.Kind;
		EXPECT_FALSE(filtered) << o.Kind;
		EXPECT_EQ(Temp_Dir_t::Read(output), "") << o.Kind;
	}
	// A link to a regular file is read through.
	std::filesystem::create_symlink(dir.Write("a", "12"), dir.Path("link"));
	File_Buffer_t buffer;
	EXPECT_TRUE(File_Read_Whole(dir.Path("link").c_str(), "rt", buffer));
	// Without following links, the link itself is refused.
	const int fd = File_Open_Regular(dir.Path("link").c_str(), false);
	EXPECT_LT(fd, 0);
	if (fd >= 0)
		::close(fd);
}

std::string Text_Filter(const std::string &buffer, const std::string &text)
{
	Captured_t out;
	const bool any = Messages_Filter_Text(out.File, buffer.c_str(), buffer.size() + 1, text);
	return (any ? "1:" : "0:") + out.Text();
}

TEST(Messages_Filter, Lines_Newest_First)
{
	EXPECT_EQ(Text_Filter("a x\r\n\r\nb\nc x", "x"), "1:c x\na x\n"); // last line without end
	EXPECT_EQ(Text_Filter("x first\ny\n", "x"), "1:x first\n");       // at line start
	EXPECT_EQ(Text_Filter("y\n", "x"), "0:");
	EXPECT_EQ(Text_Filter("", "x"), "0:");
}

std::string Channel_Filter(const std::string &buffer, std::vector<int> list)
{
	Captured_t out;
	Messages_Filter_Channels(out.File, buffer.c_str(), buffer.size() + 1, "LOS", "Channel",
				 list.data(), static_cast<int>(list.size()));
	return out.Text();
}

TEST(Messages_Filter, Channel_Number_Whole_After_Blanks)
{
	const std::string messages = "Channel 13: LOS UP\n"
				     "Channel 3: LOS UP\n"
				     "Channel3: LOS DOWN\n"
				     "Channel x Channel 3 LOS\n"
				     "Channel 3: AIS UP\n"
				     "LOS Channel\nChannel 3 is next\n";
	EXPECT_EQ(Channel_Filter(messages, {3}),
		  "Channel x Channel 3 LOS\nChannel3: LOS DOWN\nChannel 3: LOS UP\n");
	EXPECT_EQ(Channel_Filter(messages, {1, 13}), "Channel 13: LOS UP\n");
	// A number past int names no channel, whatever it wraps to in 32 or 64 bits.
	EXPECT_EQ(Channel_Filter("Channel 4294967297: LOS UP\nChannel 18446744073709551617: AIS\n", {1}), "");
	// The key at a line's end never takes its number from the next line.
	EXPECT_EQ(Channel_Filter("LOS Channel\n3\n", {3}), "");
}

TEST(Messages_Filter, Current_File_Then_Predecessor)
{
	Temp_Dir_t dir;
	const std::string file = dir.Write("zem_messages", "new1 x\nother\nnew2 x\n");
	dir.Write("zem_messages.0", "old1 x\nold2 x");
	const std::string output = dir.Path("out");
	EXPECT_TRUE(Messages_Files_Filter(file.c_str(), output.c_str(), "x"));
	EXPECT_EQ(Temp_Dir_t::Read(output), "new2 x\nnew1 x\nold2 x\nold1 x\n");
	const int list[] = {2};
	dir.Write("zem_messages", "Channel 2: LOS\nChannel 12: LOS\n");
	dir.Write("zem_messages.0", "Channel  2: LOS old\n");
	EXPECT_TRUE(Syslog_Messages_Filter(file.c_str(), output.c_str(), "LOS", "Channel", list, 1));
	EXPECT_EQ(Temp_Dir_t::Read(output), "Channel 2: LOS\nChannel  2: LOS old\n");
}

TEST(Messages_Filter, Missing_Files_Still_Truncate_Output)
{
	Temp_Dir_t dir;
	const std::string output = dir.Write("out", "stale\n");
	EXPECT_FALSE(Messages_Files_Filter(dir.Path("none").c_str(), output.c_str(), "x"));
	EXPECT_EQ(Temp_Dir_t::Read(output), "");
	EXPECT_FALSE(Messages_Files_Filter(dir.Path("none").c_str(), dir.Path("no/out").c_str(), "x"));
}

TEST(Console_Input, Yes_No_Answers)
{
	struct Case_t {
		const char *Input;
		uint8_t Before, After;
		bool Result;
	} cases[] = {
		{"Yes\n", 0, 1, true}, {"y\n", 0, 1, true}, {"no\n", 1, 0, true},
		{"x\n", 1, 0, true},   {"\n", 1, 1, true},  {"\r\n", 0, 0, true},
		{"", 1, 1, false},
	};
	for (const Case_t &c : cases) {
		std::string input = c.Input;
		std::FILE *in = fmemopen(input.data(), input.size() + 1, "r");
		if (input.empty())
			std::fgetc(in); // leave only the end of input
		Captured_t out;
		uint8_t flag = c.Before;
		EXPECT_EQ(Console_Input_Yes_No("Save", flag, in, out.File), c.Result) << c.Input;
		EXPECT_EQ(flag, c.After) << c.Input;
		EXPECT_EQ(out.Text(), std::string("Save(y/n)(") + (c.Before ? "yes" : "no") + "):");
		std::fclose(in);
	}
}

} // namespace

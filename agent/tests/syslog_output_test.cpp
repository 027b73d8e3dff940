#include "agent/syslog_output.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "agent/tests/agent_testing.h"
#include "common/testing/odd_paths.h"
#include "common/testing/small_folder.h"
#include "common/testing/temp_dir.h"
#include "common/testing/writer_leftover.h"

namespace {

class Syslog_Output : public testing::Test {
protected:
	Syslog_Output_Setup_t Output_Setup()
	{
		Syslog_Output_Setup_t setup;
		setup.Files[0] = Dir.Path("zem_messages");
		setup.Files[1] = Dir.Path("mnt_messages");
		setup.Now = [] { return Test_Time; };
		setup.Hostname = [] { return std::string("gw-a"); };
		setup.Clear_Wait = [this] {
			if (On_Clear_Wait)
				On_Clear_Wait();
		};
		return setup;
	}
	std::string File(int n) { return Temp_Dir_t::Read(Dir.Path(n ? "mnt_messages" : "zem_messages")); }

	Temp_Dir_t Dir;
	std::function<void()> On_Clear_Wait;
};

TEST_F(Syslog_Output, BothFilesGetTheLineInLocalTimeAndTheServerTheRfc5424Line)
{
	Udp_Receiver_t server;
	Syslog_Output_t output(Output_Setup());
	const int local_port = Free_Udp_Port();
	output.Syslog_Addr_Set(Test_Config(4, server.Port, local_port));
	output.Time_Zone_Set(0);
	ASSERT_TRUE(output.init_UDP());

	output.Syslog_Event_Send(Syslog_Severity_Alert, "Channel %d: LOS", 4 + 1);
	const std::string pid = std::to_string(::getpid());
	int source_port = 0;
	EXPECT_EQ(server.Next(2000, &source_port),
		  "<25>1 2024-12-13T08:05:09+00:00 gw-a ZEM_mini " + pid + " - - Channel 5: LOS");
	EXPECT_EQ(source_port, local_port);
	EXPECT_EQ(File(0), "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: Channel 5: LOS\n");
	EXPECT_EQ(File(1), File(0));

	// Zone 3: local time is UTC + 3 h, and the offset says so.
	output.Time_Zone_Set(3);
	output.Syslog_Event_Send(Syslog_Severity_Info, "SysLog Started");
	EXPECT_EQ(server.Next(), "<30>1 2024-12-13T11:05:09+03:00 gw-a ZEM_mini " + pid + " - - SysLog Started");
	EXPECT_EQ(Lines_Of(File(0)).back(), "Dec 13 11:05:09 Brisa_ZEM ZEM_mini[24]: SysLog Started");
	output.Time_Zone_Set(0);

	// Closed: only the files.
	EXPECT_TRUE(output.Syslog_UDP_Close());
	EXPECT_FALSE(output.Syslog_UDP_Close());
	output.Syslog_Event_Send(Syslog_Severity_Info, "files only");
	EXPECT_EQ(server.Next(100), "");
	EXPECT_EQ(Texts_Of(File(1)).back(), "files only");
}

// The board's 32-bit processor: the clock past 2038 is written as it is, not as 1901.
TEST_F(Syslog_Output, TimesPast2038AreWrittenAsTheyAre)
{
	Syslog_Output_Setup_t setup = Output_Setup();
	setup.Now = [] { return static_cast<std::time_t>(2224756800LL); }; // 2040-07-01 12:00:00 UTC
	Syslog_Output_t output(setup);
	output.Time_Zone_Set(3);
	EXPECT_EQ(Syslog_Timestamp_Make(static_cast<std::time_t>(2224756800LL)), "2040-07-01T15:00:00+03:00");
	output.Syslog_Event_Send(Syslog_Severity_Info, "SysLog Started");
	output.Time_Zone_Set(0);
	EXPECT_EQ(File(0), "Jul 01 15:00:00 Brisa_ZEM ZEM_mini[24]: SysLog Started\n");
}

TEST_F(Syslog_Output, TextsAreCutTo254CharactersAndControlCharactersBecomeBlanks)
{
	Syslog_Output_t output(Output_Setup());
	output.Syslog_Event_Send(Syslog_Severity_Info, "%s", std::string(300, 'x').c_str());
	output.Syslog_Event_Send(Syslog_Severity_Info, "%s", "a\nDec 13 00:00:00 forged]: b\r\x1b\x7f" "c");
	const std::vector<std::string> texts = Texts_Of(File(0));
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0], std::string(254, 'x'));
	EXPECT_EQ(texts[1], "a Dec 13 00:00:00 forged]: b   c");
}

TEST_F(Syslog_Output, NewFilesAreReadableByAllAndWritableByTheAgentOnly)
{
	const mode_t previous = ::umask(0);
	{
		Syslog_Output_t output(Output_Setup());
		output.Syslog_Event_Send(Syslog_Severity_Info, "mode");
	}
	::umask(previous);
	struct stat st{};
	ASSERT_EQ(::stat(Dir.Path("zem_messages").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A directory or a FIFO (or a link to one) in a message file's place takes no line and never
// holds the agent; the other file still gets the line.
TEST_F(Syslog_Output, WhatIsNotARegularFileTakesNoLineAndHoldsNothing)
{
	for (const Odd_Path_t &o : Odd_Paths_Make(Dir, "odd")) {
		Syslog_Output_Setup_t setup = Output_Setup();
		setup.Files[0] = o.Path;
		std::filesystem::remove(Dir.Path("mnt_messages"));
		EXPECT_TRUE(Odd_Paths_Call(Dir.Path("odd.fifo"), [&] {
			Syslog_Output_t output(setup);
			output.Syslog_Event_Send(Syslog_Severity_Info, "odd");
		})) << o.Kind << ": the agent waited";
		EXPECT_EQ(Texts_Of(File(1)), std::vector<std::string>{"odd"}) << o.Kind;
	}
}

TEST_F(Syslog_Output, AFileThatGrowsPast200000BytesMovesToItsPredecessor)
{
	Syslog_Output_t output(Output_Setup());
	const std::string line = "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: next\n";
	// Up to exactly 200000 the file stays.
	const std::string fill(200000 - line.size(), 'o');
	Dir.Write("zem_messages", fill);
	output.Syslog_Event_Send(Syslog_Severity_Info, "next");
	EXPECT_EQ(File(0).size(), 200000u);
	EXPECT_FALSE(std::filesystem::exists(Dir.Path("zem_messages.0")));

	// One byte more: 200001 bytes, and the content with a NUL behind it goes to ".0".
	Dir.Write("zem_messages", fill + "o");
	output.Syslog_Event_Send(Syslog_Severity_Info, "next");
	EXPECT_EQ(Temp_Dir_t::Read(Dir.Path("zem_messages.0")), fill + "o" + line + std::string(1, '\0'));
	EXPECT_EQ(File(0), "");
	output.Syslog_Event_Send(Syslog_Severity_Info, "first of the new file");
	EXPECT_EQ(Texts_Of(File(0)), std::vector<std::string>{"first of the new file"});
	// The other file was small all along.
	EXPECT_EQ(Texts_Of(File(1)), (std::vector<std::string>{"next", "next", "first of the new file"}));
}

TEST_F(Syslog_Output, ARotationThatCannotWriteThePredecessorKeepsTheFile)
{
	Syslog_Output_t output(Output_Setup());
	const std::string fill(200001, 'o');
	Dir.Write("zem_messages", fill);
	// A directory with something in it cannot be replaced by the predecessor file.
	std::filesystem::create_directories(Dir.Path("zem_messages.0/in"));
	output.Syslog_Event_Send(Syslog_Severity_Info, "kept");
	EXPECT_EQ(File(0).size(), fill.size() + std::string("Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: kept\n").size());
	EXPECT_EQ(Texts_Of(File(0)).back(), "kept");
	for (const auto &entry : std::filesystem::directory_iterator(Dir.Root))
		EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << "temporary left";
}

// A file past 2 GiB (sparse here) takes the line and no failure is said. On the board, whose
// long is 32 bits, its size once wrapped to a negative one and the written line was said failed.
TEST_F(Syslog_Output, AFilePast2GiBTakesTheLineWithoutAFailureSaid)
{
	if (sizeof(long) > 4)
		GTEST_SKIP() << "a 64-bit long never wrapped the size; and a 64-bit build's rotation reads "
				"a file past 2 GiB whole into memory";
	const off_t big = (off_t{1} << 31) + 100;
	const std::string path = Dir.Path("zem_messages");
	Dir.Write("zem_messages", "");
	ASSERT_EQ(::truncate(path.c_str(), big), 0) << std::strerror(errno);
	Syslog_Output_Setup_t setup = Output_Setup();
	setup.Files[1] = "";
	testing::internal::CaptureStdout();
	{
		Syslog_Output_t output(setup);
		output.Syslog_Event_Send(Syslog_Severity_Info, "past 2 GiB");
	}
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	const std::string line = "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: past 2 GiB\n";
	struct stat info {};
	ASSERT_EQ(::stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_size, big + static_cast<off_t>(line.size()));
	std::ifstream in(path, std::ios::binary);
	in.seekg(big);
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), line);
}

// A full or read-only folder: lines go in whole or not at all, the failure is said once, and
// once there is room again the lines go on after the last whole one.
TEST_F(Syslog_Output, AFolderThatTakesNoLineGetsNoTornLineAndIsSaidOnce)
{
	for (const bool read_only : {false, true}) {
		SCOPED_TRACE(read_only ? "read-only" : "full");
		const Child_Run_Result_t r = Small_Folder_Run(4 * 4096, [&](const std::string &folder) {
			Syslog_Output_Setup_t setup = Output_Setup();
			setup.Files[0] = folder + "/zem_messages";
			setup.Files[1] = "";
			// One page of whole lines that leaves 20 bytes of it free, three pages of
			// filler: the next line fits only in part.
			const std::string before = std::string(4095 - 20, 'o') + "\n";
			std::ofstream(setup.Files[0]) << before;
			std::ofstream(folder + "/filler") << std::string(3 * 4096, 'f');
			if (read_only && !Small_Folder_Read_Only(folder))
				return std::string("SKIP: no read-only remount");
			testing::internal::CaptureStdout();
			{
				Syslog_Output_t output(setup);
				for (int n = 0; n < 5; n++)
					output.Syslog_Event_Send(Syslog_Severity_Info, "message %d", n);
			}
			const std::string log = testing::internal::GetCapturedStdout();
			std::string complaint;
			if (Temp_Dir_t::Read(setup.Files[0]) != before)
				complaint += "torn: [" + Temp_Dir_t::Read(setup.Files[0]).substr(before.size()) + "] ";
			const std::string said = "SYSLOG Agent: write " + setup.Files[0] + " - Failed (";
			if (log.find(said) != 0 || log.find(said, 1) != std::string::npos)
				complaint += "not said once: [" + log + "] ";
			if (read_only)
				return complaint;
			std::filesystem::remove(folder + "/filler");
			Syslog_Output_t output(setup);
			output.Syslog_Event_Send(Syslog_Severity_Info, "room again");
			if (Temp_Dir_t::Read(setup.Files[0]) != before + "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: room again\n")
				complaint += "after: [" + Temp_Dir_t::Read(setup.Files[0]).substr(before.size()) + "]";
			return complaint;
		});
		if (r.Skipped)
			GTEST_SKIP() << r.Message;
		EXPECT_EQ(r.Message, "");
	}
}

// A rotation killed half way left its temporary predecessor: the agent's next start removes it.
TEST_F(Syslog_Output, StartRemovesTheTemporaryOfAKilledRotation)
{
	const std::string leftover = Writer_Leftover_Make(Dir.Path("mnt_messages.0"));
	Syslog_Output_t output(Output_Setup());
	EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(Syslog_Output, RecordsSentWhileClearingReachOnlyTheServer)
{
	Udp_Receiver_t server;
	Syslog_Output_t output(Output_Setup());
	output.Syslog_Addr_Set(Test_Config(4, server.Port));
	ASSERT_TRUE(output.init_UDP());
	output.Syslog_Event_Send(Syslog_Severity_Info, "before");
	Dir.Write("zem_messages.0", "older");
	EXPECT_NE(server.Next(), "");

	int waits = 0;
	// The clear holds no lock while it waits: another sender goes on meanwhile.
	On_Clear_Wait = [&] {
		if (waits++ == 0)
			output.Syslog_Event_Send(Syslog_Severity_Info, "during");
	};
	output.Syslog_Files_Clear();
	EXPECT_EQ(waits, 2);
	for (const char *name : {"zem_messages", "zem_messages.0", "mnt_messages", "mnt_messages.0"})
		EXPECT_FALSE(std::filesystem::exists(Dir.Path(name))) << name;
	EXPECT_NE(server.Next().find(" - - during"), std::string::npos);

	output.Syslog_Event_Send(Syslog_Severity_Info, "after");
	EXPECT_EQ(Texts_Of(File(0)), std::vector<std::string>{"after"});
	EXPECT_EQ(Texts_Of(File(1)), std::vector<std::string>{"after"});
}

TEST_F(Syslog_Output, ABusyLocalPortLosesOnlyTheRemoteLine)
{
	Udp_Receiver_t server;
	Udp_Receiver_t taken; // holds the port on loopback; any address clashes with it
	Syslog_Output_t output(Output_Setup());
	output.Syslog_Addr_Set(Test_Config(4, server.Port, taken.Port));
	testing::internal::CaptureStdout();
	EXPECT_FALSE(output.init_UDP());
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error bind:Address already in use\n");
	output.Syslog_Event_Send(Syslog_Severity_Info, "still written");
	EXPECT_EQ(server.Next(100), "");
	EXPECT_EQ(Texts_Of(File(0)), std::vector<std::string>{"still written"});
}

TEST(Syslog_Line, HostNamesArePrintableWithoutBlanksAndNeverEmpty)
{
	struct Case {
		std::string In, Out;
	};
	const Case cases[] = {
		{"gw-a", "gw-a"},
		{"", "-"},
		{"two words", "two_words"},
		{"tab\there\x7f", "tab_here_"},
		{std::string(300, 'h'), std::string(255, 'h')},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Syslog_Hostname_Clean(c.In), c.Out) << c.In;
}

TEST(Syslog_Line, TheLimitsCutOnlyWholeFieldsAndTheMessage)
{
	Syslog_Record_t record{};
	std::snprintf(record.Name, sizeof(record.Name), "ZEM_mini");
	record.Facility = 24;
	record.Severity = 6;
	std::memset(record.Text, 'm', sizeof(record.Text) - 1);
	setenv("TZ", "GMT+0", 1);
	tzset();
	const std::string host(255, 'h');
	const std::string line = Syslog_Line_Make(record, Test_Time, host, 4242);
	EXPECT_EQ(line.size(), 1023u);
	const std::size_t sd = line.find(" 4242 - - m");
	ASSERT_NE(sd, std::string::npos);
	EXPECT_LE(sd + std::string(" 4242 -").size(), 299u);
	EXPECT_EQ(line.rfind("<30>1 2024-12-13T08:05:09+00:00 hhh", 0), 0u);
	EXPECT_EQ(line.substr(sd + 11).find_first_not_of('m'), std::string::npos);
}

} // namespace

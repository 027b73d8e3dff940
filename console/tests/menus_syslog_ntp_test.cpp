// The message viewers on the test's own message files, and the NTP and SYSLOG settings menus
// as transcripts.

#include "console/tests/console_fixture.h"

#include "common/console_input.h"
#include "console/menus.h"

namespace {

class Message_Viewers : public Console_Session_Test {
protected:
	std::string Shown() const { return Temp_Dir_t::Read(Dir.Path("syslog_tmp")); }
	bool Script_Ran() const
	{
		for (const std::string &text : Runner.Texts())
			if (text == "/mnt/syslog_view_messages.sh\n")
				return true;
		return false;
	}
	void SetUp() override
	{
		Console_Session_Test::SetUp();
		Program->Paths.Messages_RAM = Dir.Path("zem_messages");
		Program->Paths.Messages_Flash = Dir.Path("mnt_zem_messages");
		Program->Paths.Syslog_View_Work = Dir.Path("syslog_tmp");
	}
};

constexpr const char *Line_Ch3 = "Dec 13 08:05:09 Brisa_ZEM ZEM_mini[24]: Channel 3: Link Up";
constexpr const char *Line_Ch13 = "Dec 13 08:05:10 Brisa_ZEM ZEM_mini[24]: Channel 13: LOS";
constexpr const char *Line_Eth2 = "Dec 13 08:05:11 Brisa_ZEM ZEM_mini[24]: ETH2: Link Down";
constexpr const char *Line_Foreign = "Dec 13 08:05:12 Brisa_ZEM other[24]: Channel 3: Link Down";
constexpr const char *Line_Old = "Dec 12 23:59:59 Brisa_ZEM ZEM_mini[24]: Channel 3: AIS";

TEST_F(Message_Viewers, Show_Newest_First_The_Current_File_First_And_Only_Tagged_Lines)
{
	Dir.Write("zem_messages", std::string(Line_Ch3) + "\n" + Line_Foreign + "\n" + Line_Eth2 + "\n");
	// A predecessor ends in the NUL that rotation writes.
	Dir.Write("zem_messages.0", std::string(Line_Old) + "\n" + std::string(1, '\0'));
	EXPECT_TRUE(Syslog_Messages_View(*Program));
	EXPECT_EQ(Shown(), std::string(Line_Eth2) + "\n" + Line_Ch3 + "\n" + Line_Old + "\n");
	EXPECT_TRUE(Script_Ran());
	EXPECT_EQ(Out.Text().find("No SYSLOG Messages found"), std::string::npos);
}

TEST_F(Message_Viewers, Channel_And_Port_Views_Take_Whole_Numbers_From_The_List)
{
	Dir.Write("zem_messages", std::string(Line_Ch3) + "\n" + Line_Ch13 + "\n" + Line_Eth2 + "\n" + Line_Foreign + "\n");
	Dir.Write("zem_messages.0", std::string(Line_Old) + "\n");
	struct Case {
		bool eth;
		std::vector<int> list;
		std::string shown;
	} cases[] = {
		{false, {3}, std::string(Line_Ch3) + "\n" + Line_Old + "\n"},
		{false, {13, 7}, std::string(Line_Ch13) + "\n"},
		{false, {1}, ""},
		{true, {2}, std::string(Line_Eth2) + "\n"},
		{true, {3}, ""},
	};
	for (const Case &c : cases) {
		Runner.Clear();
		const std::size_t before = Out.Text().size();
		const bool shown = c.eth ? Syslog_Messages_View_Eth(*Program, c.list.data(), int(c.list.size()))
					 : Syslog_Messages_View_Channels(*Program, c.list.data(), int(c.list.size()));
		EXPECT_EQ(shown, !c.shown.empty()) << c.list[0];
		EXPECT_EQ(Shown(), c.shown) << c.list[0];
		EXPECT_EQ(Script_Ran(), !c.shown.empty()) << c.list[0];
		EXPECT_EQ(Out.Text().substr(before), c.shown.empty() ? "\nNo SYSLOG Messages found\n" : "") << c.list[0];
	}
}

TEST_F(Message_Viewers, Without_The_RAM_File_The_Flash_File_Is_Shown)
{
	Dir.Write("mnt_zem_messages", std::string(Line_Ch3) + "\n");
	EXPECT_TRUE(Syslog_Messages_View(*Program));
	EXPECT_EQ(Shown(), std::string(Line_Ch3) + "\n");

	// The RAM file wins while it exists, even without a tagged line.
	Dir.Write("zem_messages", std::string(Line_Foreign) + "\n");
	Runner.Clear();
	EXPECT_FALSE(Syslog_Messages_View(*Program));
	EXPECT_FALSE(Script_Ran());
	EXPECT_NE(Out.Text().find("\nNo SYSLOG Messages found\n"), std::string::npos);
}

TEST_F(Message_Viewers, No_File_At_All_Runs_No_Script)
{
	EXPECT_FALSE(Syslog_Messages_View(*Program));
	EXPECT_EQ(Out.Text(), "\nNo SYSLOG Messages found\n");
	EXPECT_TRUE(Runner.Texts().empty());
}

} // namespace

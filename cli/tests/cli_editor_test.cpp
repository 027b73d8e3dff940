// The line editor on a scripted terminal: what each key does to the line and the exact bytes it
// prints, the history, the session loop's start and end, and the Ctrl+C request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/testing/script_terminal.h"
#include "common/testing/captured_output.h"

namespace {

// The left arrow key as a terminal sends it, held as a std::string so that cases can join it to
// literals with +, which two plain literals do not allow.
const std::string Left = "\x1b[D";

// One row of the key table. Output is every byte printed since the editor was built, echo
// included, and Cursor counts from 0 up to the line's length.
struct Key_Case_t {
	const char *Name;
	std::string Keys;
	std::string Line;
	int Cursor;
	std::string Output;
};

// Out and Terminal are declared before Cli because Cli takes pointers to them when it is built,
// and members are destroyed in reverse order. Tree stays empty, so no line matches a command and
// completion finds no candidates.
class Cli_Editor : public ::testing::Test {
protected:
	Captured_t Out;
	Script_Terminal_t Terminal;
	Cli_t Cli{&Terminal, Out.File};
	Cli_Command_Tree_t Tree;

	// Hands bytes straight to the key decoder, without the session loop or the terminal's
	// Byte_Read. The unsigned type matters for bytes above 127: 0xf7 has to arrive as 247 and not
	// as a negative number.
	void Keys(const std::string &keys)
	{
		for (unsigned char c : keys)
			Cli.Key_Handle(c, Tree, true);
	}
	std::string Line() const { return std::string(Cli.Line, static_cast<std::size_t>(Cli.Line_Length)); }
};

TEST_F(Cli_Editor, Keys_Edit_The_Line_With_Exact_Output)
{
	// The cursor is moved by printing again from the line's start: in "abc" with Left and
	// backspace, the three old characters are blanked, "ac" is printed, then "\r>a" leaves the
	// cursor at 1. Blanks cover the old length, so a shortened line leaves no character behind.
	// The literal "aB\x01" "c" is split because \x01c would be read as one hex escape.
	const std::vector<Key_Case_t> cases = {
		{"typing echoes", "ab", "ab", 2, "ab"},
		{"upper case and controls dropped", "aB\x01" "c", "ac", 2, "ac"},
		{"backspace on an empty line", "\x7f", "", 0, "\r>\r>"},
		{"backspace at the end", "ab\x7f", "a", 1, "ab\r>  \r>a"},
		{"byte 8 and 247 are backspace too", "abc\b\xf7", "a", 1, "abc\r>   \r>ab\r>  \r>a"},
		{"backspace at position 0", "ab" + Left + Left + "\x7f", "ab", 0, "ab\r>a\r>"},
		{"backspace in the middle", "abc" + Left + "\x7f", "ac", 1, "abc\r>ab\r>   \r>ac\r>a"},
		{"insert in the middle", "ac" + Left + "b", "abc", 2, "ac\r>a\r>abc\r>ab"},
		{"delete at the end does nothing", "ab\x1b[3~", "ab", 2, "ab"},
		{"delete under the cursor", "abc" + Left + Left + "\x1b[3~", "ac", 1, "abc\r>ab\r>a\r>   \r>ac\r>a"},
		{"home", "ab\x1b[1~", "ab", 0, "ab\r>  \r>ab\r>"},
		{"home at 0 does nothing", "ab\x1b[1~\x1b[1~\x1bOH", "ab", 0, "ab\r>  \r>ab\r>"},
		{"SS3 home", "ab\x1bOH", "ab", 0, "ab\r>  \r>ab\r>"},
		{"end", "ab" + Left + "\x1b[4~", "ab", 2, "ab\r>a\r>  \r>ab"},
		{"end at the end does nothing", "ab\x1b[4~\x1bOF", "ab", 2, "ab"},
		{"SS3 end", "ab" + Left + "\x1bOF", "ab", 2, "ab\r>a\r>  \r>ab"},
		{"right at the end does nothing", "a\x1b[C", "a", 1, "a"},
		{"left then right", "ab" + Left + "\x1b[C", "ab", 2, "ab\r>a\r>ab"},
		{"insert key leaves its ~ dropped", "a\x1b[2~b", "ab", 2, "ab"},
		{"page keys swallowed", "a\x1b[5~\x1b[6~b", "ab", 2, "ab"},
		{"modified arrow swallowed", "a\x1b[1;5Cb", "ab", 2, "ab"},
		{"modified delete swallowed", "a\x1b[3;5~b", "ab", 2, "ab"},
		{"ESC [ H is not home", "a\x1b[Hb", "ab", 2, "ab"},
		{"? asks for completion", "a?", "a", 1, "a<Error>\n>a"},
	};
	for (const Key_Case_t &c : cases) {
		SCOPED_TRACE(c.Name);
		Captured_t out;
		// A new editor per row starts with an empty line and a decoder at rest, so no row depends
		// on the one before it.
		Cli_t cli(&Terminal, out.File);
		for (unsigned char key : c.Keys)
			cli.Key_Handle(key, Tree, true);
		EXPECT_EQ(std::string(cli.Line, static_cast<std::size_t>(cli.Line_Length)), c.Line);
		EXPECT_EQ(cli.Line[cli.Line_Length], 0);
		EXPECT_EQ(cli.Cursor, c.Cursor);
		// Swallowed sequences must also bring the decoder back to ground, or the next typed
		// character would be taken as part of the sequence.
		EXPECT_EQ(cli.Escape_State, Cli_Escape_Ground);
		EXPECT_EQ(out.Text(), c.Output);
	}
}

TEST_F(Cli_Editor, Line_Holds_At_Most_999_Characters)
{
	Keys(std::string(1005, 'x'));
	EXPECT_EQ(Cli.Line_Length, Cli_Line_Max);
	EXPECT_EQ(Cli.Cursor, Cli_Line_Max);
	// The terminator of a full line sits at index Cli_Line_Max, so the buffer needs one byte more
	// than the line may hold.
	EXPECT_EQ(Cli.Line[Cli_Line_Max], 0);
	// After Left the cursor stands inside a full line, so this takes the insertion path, which
	// must refuse the key just as typing at the end does.
	Keys(Left + "y");
	EXPECT_EQ(Cli.Line_Length, Cli_Line_Max);
	EXPECT_EQ(Cli.Line[Cli_Line_Max - 2], 'x');
}

TEST_F(Cli_Editor, History_Stores_Entered_Lines_And_Arrows_Walk_It)
{
	// The second "b" repeats the entry before it and is not stored, while the later "a" is, since
	// only the newest entry counts as a repeat. A line of blanks and commas is not stored either.
	// That leaves three entries and the index at 3, one past the newest.
	Keys("a\nb\nb\na\n  ,, \n");
	EXPECT_EQ(Cli.History, (std::vector<std::string>{"a", "b", "a"}));
	EXPECT_EQ(Cli.History_Index, 3u);

	const std::string up = "\x1b[A", down = "\x1b[B";
	Keys(up);
	EXPECT_EQ(Line(), "a");
	// The first Up went from 3 to 2; these three go to 1, then 0, and the last one has nowhere to
	// go.
	Keys(up + up + up);
	EXPECT_EQ(Line(), "a"); // the oldest, held
	EXPECT_EQ(Cli.History_Index, 0u);
	Keys(down);
	EXPECT_EQ(Line(), "b");
	// From index 1 the first Down shows the newest entry and the second steps past it to an empty
	// line.
	Keys(down + down);
	EXPECT_EQ(Line(), "");
	Keys(down);
	EXPECT_EQ(Line(), "");
	EXPECT_EQ(Cli.Cursor, 0);
}

TEST_F(Cli_Editor, Recalled_Shorter_Entry_Shows_Only_Its_Own_Characters)
{
	// "wxyz" is longer than the recalled "ab", so its tail could still lie in the buffer. The
	// insertion in the middle would bring such leftovers to light.
	Keys("ab\nwxyz");
	Captured_t out;
	// Output is switched to a new capture so that only the recall and the edit are compared, not
	// the typing before them.
	Cli.Out = out.File;
	Keys("\x1b[A" + Left + "c");
	EXPECT_EQ(Line(), "acb");
	EXPECT_EQ(out.Text(), "\r>    \r>ab\r>a\r>acb\r>ac");
}

TEST_F(Cli_Editor, Raw_Mode_Clears_Only_Canonical_And_Echo_And_A_Second_Call_Keeps_The_Saved_Settings)
{
	Terminal.Has_Terminal = true;
	// ISIG has to survive raw mode for Ctrl+C to raise its signal, and ICRNL for Enter to arrive
	// as "\n".
	Terminal.Current.c_lflag = ICANON | ECHO | ISIG;
	Terminal.Current.c_iflag = ICRNL;
	Terminal.Current.c_cc[VMIN] = 1;
	Cli.Raw_Mode_On();
	EXPECT_EQ(Terminal.Current.c_lflag, static_cast<tcflag_t>(ISIG));
	EXPECT_EQ(Terminal.Current.c_iflag, static_cast<tcflag_t>(ICRNL));
	// If this second call saved the settings again, it would save the raw ones, and Raw_Mode_Off
	// would leave the terminal without echo.
	Cli.Raw_Mode_On();
	Cli.Raw_Mode_Off();
	EXPECT_EQ(Terminal.Current.c_lflag, static_cast<tcflag_t>(ICANON | ECHO | ISIG));
}

struct Session_Case_t {
	const char *Name;
	std::string Keys;
	uint8_t Logout;
	std::string Output;
};

TEST(Cli_Session, Loop_Ends_On_Exit_Quit_And_End_Of_Input)
{
	const std::string welcome = "\n<<Test Cli: Console: Tab to Help>>\n\n>";
	const std::string bye = "\n\n<<Test Cli: Console: Exit>>\n\n";
	// Only a small y confirms. Y and the end of input both count as no: the prompt is printed
	// again and the session runs on until the keys are used up. Confirming exit sets Logout,
	// confirming quit does not.
	const std::vector<Session_Case_t> cases = {
		{"end of input", "ab", 0, welcome + "ab" + bye},
		{"exit y logs out", "exit\ny", 1, welcome + "exit\nExit(with Logout)?(y/n):" + bye},
		{"exit Y keeps the session", "exit\nY", 0, welcome + "exit\nExit(with Logout)?(y/n):\n>\n>" + bye},
		{"exit at end of input is no", "exit\n", 0, welcome + "exit\nExit(with Logout)?(y/n):\n>\n>" + bye},
		{"quit y", "quit\ny", 0, welcome + "quit\nQuit?(y/n):" + bye},
		{"empty enter", "\n", 0, welcome + "\n>" + bye},
		{"exit now is not valid", "exit now\n", 0,
		 welcome + "exit now\n\n\"exit now\" - Not Valid (Failed)\n\n>" + bye},
	};
	for (const Session_Case_t &c : cases) {
		SCOPED_TRACE(c.Name);
		Captured_t out;
		Script_Terminal_t terminal(c.Keys);
		terminal.Has_Terminal = true;
		terminal.Current.c_lflag = ICANON | ECHO;
		Cli_t cli(&terminal, out.File);
		cli.Console_Loop(true, 0);
		EXPECT_EQ(cli.Logout, c.Logout);
		// Quit is set however the loop ended, at the end of input too.
		EXPECT_EQ(cli.Quit, 1);
		EXPECT_EQ(out.Text(), c.Output);
		EXPECT_EQ(terminal.Current.c_lflag, static_cast<tcflag_t>(ICANON | ECHO));
	}
}

TEST(Cli_Session, Piped_Help_Then_End_Of_Input_Lists_The_Builtins)
{
	Captured_t out;
	// Has_Terminal stays false here, so reading the settings fails as it does on a pipe, and the
	// session must run all the same. The trailing blanks do not hinder the match but are kept in
	// the history.
	Script_Terminal_t terminal("help   \n");
	Cli_t cli(&terminal, out.File);
	cli.Console_Loop(true, 0);
	EXPECT_EQ(out.Text(), "\n<<Test Cli: Console: Tab to Help>>\n\n>help   \n"
			      "help  - show this help, \"help full\" - show all available commands\n"
			      "menu\n"
			      "exit  - exit from configuration program\n"
			      "quit  - exit from configuration program\n"
			      "debug - debug cli\n"
			      "\n>\n\n<<Test Cli: Console: Exit>>\n\n");
	EXPECT_EQ(cli.History, std::vector<std::string>{"help   "});
}

TEST(Cli_Session, Ctrl_C_Clears_The_Line_At_The_Next_Step_And_Never_Ends_The_Session)
{
	Captured_t out;
	Script_Terminal_t terminal("abc");
	Cli_t cli(&terminal, out.File);
	// The callback runs inside Byte_Read, just before the interrupted key is returned, as a signal
	// handler would while a key is awaited. The second interrupt meets a line already cleared.
	terminal.On_Interrupt = [&] { cli.Line_Clear_Request(); };
	terminal.Interrupt_Add();
	terminal.Interrupt_Add();
	terminal.Keys_Add("d\n");
	cli.Console_Loop(false, 0);
	EXPECT_EQ(cli.History, std::vector<std::string>{"d"});
	EXPECT_EQ(cli.Logout, 0);
}

// The handler's "\n>" belongs to the command line: while a dialog runs in line mode, the dialog
// prints its own prompt again.
TEST(Cli_Session, Ctrl_C_Handler_Writes_Only_While_The_Command_Line_Waits)
{
	// The handler writes to the descriptor: a file that has one.
	std::FILE *out = std::tmpfile();
	ASSERT_NE(out, nullptr);
	// Reads the whole file back: the position after the flush gives its size, and the final seek
	// returns to the end so that later output is added after the old.
	auto written = [out] {
		std::fflush(out);
		std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
		std::rewind(out);
		text.resize(std::fread(text.data(), 1, text.size(), out));
		std::fseek(out, 0, SEEK_END);
		return text;
	};
	Script_Terminal_t terminal;
	{
		// The inner block ends the editor's life before the file it prints to is closed.
		Cli_t cli(&terminal, out);
		cli.Raw_Mode_On();
		cli.Line_Clear_Request();
		EXPECT_EQ(written(), "\n>");
		cli.Raw_Mode_Off();
		cli.Line_Clear_Request();
		EXPECT_EQ(written(), "\n>");
	}
	std::fclose(out);
}

// Ctrl-C at the exit or quit question is its answer "no": the prompt comes again (and not the
// handler's bare "\n>"), and the next key is typed into the line instead of answering.
TEST(Cli_Session, Ctrl_C_At_The_Exit_And_Quit_Questions_Answers_No)
{
	for (const std::string question : {"exit", "quit"}) {
		SCOPED_TRACE(question);
		Captured_t out;
		Script_Terminal_t terminal(question + "\n");
		Cli_t cli(&terminal, out.File);
		terminal.On_Interrupt = [&] { cli.Line_Clear_Request(); };
		// The interrupt arrives while the question waits. Were it not taken as the answer, the "y"
		// that follows would confirm and end the session.
		terminal.Interrupt_Add();
		terminal.Keys_Add("y");
		cli.Console_Loop(false, 0);
		EXPECT_EQ(cli.Logout, 0);
		EXPECT_EQ(std::string(cli.Line), "y");
		const std::string asked = question == "exit" ? "Exit(with Logout)?(y/n):" : "Quit?(y/n):";
		EXPECT_EQ(out.Text(), "\n<<Test Cli: Console: Tab to Help>>\n\n>" + question + "\n" + asked + "\n>\n>y" +
					      "\n\n<<Test Cli: Console: Exit>>\n\n");
	}
}

} // namespace

namespace {

// Output of another thread (a monitor sample) went over the line: the redraw puts the prompt
// and the typed line back, the cursor where it was; outside raw mode nothing is printed.
TEST_F(Cli_Editor, Redraw_After_Output_Puts_Back_The_Typed_Line)
{
	Keys("abc" + Left);
	std::size_t before = Out.Text().size();
	Cli.Line_Redraw();
	EXPECT_EQ(Out.Text().substr(before), "");
	// The scripted terminal has no settings to give, yet raw mode still counts as on and the
	// redraw prints.
	Cli.Raw_Mode_On();
	before = Out.Text().size();
	Cli.Line_Redraw();
	// The whole line is printed first, then the prompt and "ab" again, which leaves the cursor at
	// 2.
	EXPECT_EQ(Out.Text().substr(before), "\r>abc\r>ab");
	// Before the next output the prompt and the line are blanked, so that it starts at the
	// line's start and not after the prompt.
	before = Out.Text().size();
	Cli.Line_Hide();
	EXPECT_EQ(Out.Text().substr(before), "\r\033[K");
	Cli.Raw_Mode_Off();
	before = Out.Text().size();
	Cli.Line_Hide();
	EXPECT_EQ(Out.Text().substr(before), "");
}

} // namespace

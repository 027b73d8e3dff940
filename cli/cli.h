#pragma once
// The console command line: a raw terminal, a key decoder, one edit line behind a prompt, a
// history, and the command framework that matches, completes and runs lines on a command tree.
// The editor moves the cursor only by returning to the start of the row and reprinting.

#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <termios.h>

#include "cli/cli_command_tree.h"
#include "cli/cli_terminal.h"

constexpr int Cli_Line_Size = 1000;          // the edit line: 999 characters and a zero byte
constexpr int Cli_Line_Max = Cli_Line_Size - 1;

// States of the key decoder.
enum Cli_Escape_State : int {
	Cli_Escape_Ground = 0,
	Cli_Escape_Escape = 1,
	Cli_Escape_CSI = 2,
	Cli_Escape_CSI_3 = 3,
	Cli_Escape_CSI_Parameter = 4,
	Cli_Escape_CSI_Final = 5,
	Cli_Escape_SS3 = 22,
	Cli_Escape_CSI_1 = 31,
	Cli_Escape_CSI_4 = 32,
	Cli_Escape_CSI_5_6 = 33,
};

class Cli_t {
public:
	// Keys from terminal (descriptor 0 when none is given), output to out.
	explicit Cli_t(Cli_Terminal_t *terminal = nullptr, std::FILE *out = stdout);
	virtual ~Cli_t();
	Cli_t(const Cli_t &) = delete;
	Cli_t &operator=(const Cli_t &) = delete;

	virtual void Edit_Begin() {}
	virtual void Edit_End() {}
	// Adds the built-in commands; the option is not used.
	virtual void Tree_Build(Cli_Command_Tree_t &tree, int option);
	// Runs one line of the given length.
	virtual void Execute(const char *line, int length, Cli_Command_Tree_t &tree, bool report, bool check);
	virtual void Welcome_Print();
	virtual void Exit_Print();
	// "%s>" with lead 0, else "%c%s>".
	virtual void Prompt_Print(char lead);
	// One session on the built-in tree until Quit.
	virtual void Console_Loop(bool report, int option);

	// Raw mode: ICANON and ECHO off, everything else (ISIG, ICRNL, VMIN ...) as found. A second
	// call without Raw_Mode_Off keeps the settings the first one found.
	void Raw_Mode_On();
	void Raw_Mode_Off();
	// Prints the prompt and the line being typed again, the cursor where it was, after another
	// thread printed over them; nothing while a key or a command is being handled (the key loop
	// holds the editor then), outside raw mode or while a question waits for its key.
	void Line_Redraw();
	// Erases the prompt and the line being typed, the cursor at the line's start, so that
	// another thread's output does not follow the prompt; Line_Redraw puts them back. Same
	// conditions as Line_Redraw.
	void Line_Hide();
	void Line_Clear();
	// Async-signal-safe: asks the key loop to clear the line at its next step and, while the
	// command line waits for a key, writes "\n>". A menu or a question that reads the answer
	// prints its own prompt again instead. For the console's Ctrl+C handler, which must not
	// touch the line or stdio itself.
	void Line_Clear_Request();
	// The next key (0 to 255) or -1 at the end of input; a read broken by a signal is retried.
	int Key_Read();
	static bool Char_Allowed(int c);
	void Char_Insert(char c);
	void Char_Backspace();
	void Char_Delete();
	void Cursor_Left();
	void Cursor_Right();
	void Cursor_Home();
	void Cursor_End();
	void History_Back();
	void History_Forward();
	void Line_Erase();
	void Command_Exit(bool check);
	void Command_Quit(bool check);
	// One key through the decoder (Enter runs the line on the tree).
	void Key_Handle(int key, Cli_Command_Tree_t &tree, bool report);

	// Framework on trees.
	static void Words_Split(const char *line, int length, std::vector<std::string> &words);
	// The first command whose items accept the words one by one (each item keeps its word);
	// null when none.
	static Cli_Command_Abstract_t *Command_Find(Cli_Command_Tree_t &tree, const std::vector<std::string> &words);
	void Help_Print(Cli_Command_Tree_t &tree, bool check);
	void Help_Full_Print(Cli_Command_Tree_t &tree, bool check);
	void Self_Check(Cli_Command_Tree_t &tree, bool check, bool verbose);
	void Line_Complete(char *line, int *length, Cli_Command_Tree_t &tree);
	void Candidates_Collect(Cli_Command_Abstract_t &command, const std::vector<std::string> &words,
				std::vector<std::string> &candidates, bool &complete, bool &in_list, bool &list_done);

	std::string Prompt;
	uint8_t Quit = 0;
	uint8_t Logout = 0;
	termios Terminal_Saved{};
	termios Terminal_Raw{};
	char Line[Cli_Line_Size] = {};
	int Line_Length = 0;
	int Cursor = 0;
	int Escape_State = Cli_Escape_Ground;
	std::vector<std::string> History;
	unsigned History_Index = 0;
	uint8_t Realized = 0;

	std::FILE *Out;

protected:
	// The key loop of a session: keys until Quit; the end of input ends it like quit.
	void Key_Loop(Cli_Command_Tree_t &tree, bool report);
	// The steps of a session after raw mode is on: the tree built, the banners, keys until
	// Quit, then raw mode off.
	void Session_Run(Cli_Command_Tree_t &tree, bool report, int option);
	// The start of executing a line: the history (unless check), History_Index, the words and the
	// command they name (null for none); false when the line has no words.
	bool Line_Prepare(const char *line, int length, Cli_Command_Tree_t &tree, bool check,
			  std::vector<std::string> &words, Cli_Command_Abstract_t *&command);
	void Line_Clear_Pending();
	void Print(const char *text, int length);
	void Redraw_Up_To(int n);
	void Line_Replace(const std::string &text);

private:
	Cli_Terminal_t Own_Terminal{0};
	Cli_Terminal_t *Terminal;
	int Out_Fd;
	// Read by the Ctrl+C handler too.
	volatile sig_atomic_t Raw_On = 0;
	volatile sig_atomic_t Answer_Pending = 0;
	bool Saved_Valid = false;
	volatile sig_atomic_t Clear_Requested = 0;
	// Held by the key loop while it handles a key, and so while the command of a line runs.
	std::mutex Edit_Mutex;
	// The one key that answers the exit or quit question; a Ctrl+C there counts as no.
	int Answer_Key_Read();
	// SIGQUIT and SIGTERM while raw: the saved settings back, then the signal's own end.
	static void Signal_Leave(int signal_number);
};

// Candidate lists of completion: false for an empty text or one already listed; otherwise
// appends it when add is set and gives true.
bool Candidate_Add(std::vector<std::string> &candidates, const std::string &text, bool add);

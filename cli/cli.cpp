/*
 * Turns key bytes into edits of one line, and finished lines into commands run on a tree.
 * Session_Run builds the tree and starts Key_Loop, which waits for a key without a lock and passes
 * it to Key_Handle under Edit_Mutex. Key_Handle decodes escape sequences, edits Line, Line_Length
 * and Cursor, or calls Line_Complete and Execute. Other threads reach the line through Line_Hide
 * and Line_Redraw, signal handlers through a few flags. Raw_Mode_On has to come before
 * Session_Run, which ends by leaving raw mode.
 */
#include "cli/cli.h"

#include <cstring>
#include <unistd.h>

namespace {

// ISIG stays on in raw mode, so Ctrl+Z still raises SIGTSTP; a handler that does nothing keeps it
// from stopping the program.
void Signal_Ignore(int) {}

// The session whose terminal is raw, for the handler of the signals that end the program.
Cli_t *volatile Raw_Session = nullptr;

} // namespace

void Cli_t::Signal_Leave(int signal_number)
{
	// Ctrl+\ (or a kill) ends the program: the terminal must not stay raw behind it. The
	// handler is reset, so the signal raised again takes its usual course.
	Cli_t *session = Raw_Session;
	// Raw_On alone is not enough: Raw_Mode_On sets it even when Attr_Get failed, and
	// Terminal_Saved then holds nothing to put back.
	if (session && session->Raw_On && session->Saved_Valid)
		tcsetattr(session->Terminal->Fd, TCSANOW, &session->Terminal_Saved);
	std::raise(signal_number);
}

// Terminal may point to a member of this same object, one reason why a session cannot be copied.
// An Out_Fd of -1 makes Line_Clear_Request skip its write.
Cli_t::Cli_t(Cli_Terminal_t *terminal, std::FILE *out)
	: Out(out), Terminal(terminal ? terminal : &Own_Terminal), Out_Fd(out ? fileno(out) : -1)
{
}

Cli_t::~Cli_t()
{
	// Only this session's own entry is removed, since another session may have gone raw later.
	// Without this Signal_Leave would read a destroyed object.
	if (Raw_Session == this)
		Raw_Session = nullptr;
}

void Cli_t::Raw_Mode_On()
{
	// No SA_RESTART among the flags: a blocked read comes back interrupted instead of resuming
	// unseen.
	struct sigaction action = {};
	action.sa_handler = Signal_Ignore;
	sigemptyset(&action.sa_mask);
	sigaction(SIGTSTP, &action, nullptr);
	sigaction(SIGCONT, &action, nullptr);
	struct sigaction leave = {};
	leave.sa_handler = Signal_Leave;
	leave.sa_flags = SA_RESETHAND;
	sigemptyset(&leave.sa_mask);
	// Signal_Leave counts as free to replace, because an earlier call may have installed it.
	for (const int signal_number : {SIGQUIT, SIGTERM}) {
		struct sigaction found = {};
		// A disposition someone chose (ignored, or a handler) stays theirs.
		if (sigaction(signal_number, nullptr, &found) == 0 &&
		    (found.sa_handler == SIG_DFL || found.sa_handler == Signal_Leave))
			sigaction(signal_number, &leave, nullptr);
	}
	Raw_Session = this;
	// Saving again while raw would save the raw settings, and leaving would keep the echo off.
	if (!Raw_On) {
		Saved_Valid = Terminal->Attr_Get(Terminal_Saved);
		Terminal_Raw = Terminal_Saved;
		// Without ICANON bytes arrive before Enter is pressed; without ECHO the editor alone
		// decides what appears.
		Terminal_Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
	}
	// Set before the terminal changes, so a signal between the two steps still finds the saved
	// settings to restore.
	Raw_On = 1;
	Terminal->Attr_Set(Terminal_Raw);
}

void Cli_t::Raw_Mode_Off()
{
	Raw_On = 0;
	if (Saved_Valid)
		Terminal->Attr_Set(Terminal_Saved);
}

void Cli_t::Line_Clear()
{
	// The whole buffer is zeroed, and a half-read escape sequence is dropped along with the text.
	std::memset(Line, 0, sizeof(Line));
	Line_Length = 0;
	Cursor = 0;
	Escape_State = Cli_Escape_Ground;
}

void Cli_t::Line_Clear_Request()
{
	Clear_Requested = 1;
	if (Out_Fd >= 0 && Raw_On && !Answer_Pending) {
		const ssize_t written = ::write(Out_Fd, "\n>", 2);
		(void)written;
	}
}

void Cli_t::Line_Clear_Pending()
{
	// The flag goes down before the clearing, so a request that arrives during it is kept for the
	// next step.
	if (Clear_Requested) {
		Clear_Requested = 0;
		Line_Clear();
	}
}

int Cli_t::Key_Read()
{
	// Prompt and echo must be on the screen before the read blocks.
	std::fflush(Out);
	for (;;) {
		const int key = Terminal->Byte_Read();
		if (key != Cli_Key_Interrupted)
			return key;
		Line_Clear_Pending();
	}
}

// Reads once, without the retry of Key_Read, so an interrupted read goes straight back to the
// question. Answer_Pending meanwhile keeps Line_Redraw, Line_Hide and Line_Clear_Request from
// writing over it.
int Cli_t::Answer_Key_Read()
{
	std::fflush(Out);
	Answer_Pending = 1;
	const int key = Terminal->Byte_Read();
	Answer_Pending = 0;
	return key;
}

bool Cli_t::Char_Allowed(int c)
{
	// Other characters, capitals among them, are dropped by Key_Handle without a sign.
	return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ' || c == ',' || c == '.' ||
	       c == ':' || c == '-';
}

void Cli_t::Print(const char *text, int length)
{
	if (length > 0)
		std::fwrite(text, 1, static_cast<std::size_t>(length), Out);
}

void Cli_t::Prompt_Print(char lead)
{
	if (lead)
		std::fprintf(Out, "%c%s>", lead, Prompt.c_str());
	else
		std::fprintf(Out, "%s>", Prompt.c_str());
}

// Reprinting n characters is also how the cursor moves: with "abc" and n = 1 it ends up on the b.
void Cli_t::Redraw_Up_To(int n)
{
	Prompt_Print('\r');
	Print(Line, n);
}

// Blanks as many columns as Line_Length says, so it has to run before the line gets shorter. The
// cursor is left at the end, and the caller redraws.
void Cli_t::Line_Erase()
{
	Prompt_Print('\r');
	for (int i = 0; i < Line_Length; i++)
		std::fputc(' ', Out);
}

void Cli_t::Char_Insert(char c)
{
	// A full line ignores the key; the last byte is kept for the zero.
	if (Line_Length >= Cli_Line_Max)
		return;
	if (Cursor == Line_Length) {
		Line[Line_Length++] = c;
		Line[Line_Length] = 0;
		Cursor = Line_Length;
		std::fputc(c, Out);
		return;
	}
	// With "abd", Cursor 2 and 'c', the d moves to index 3 and the line becomes "abcd". It is
	// printed whole, then up to 3 characters, which puts the cursor behind the c.
	std::memmove(Line + Cursor + 1, Line + Cursor, static_cast<std::size_t>(Line_Length - Cursor));
	Line[Cursor] = c;
	Line_Length++;
	Line[Line_Length] = 0;
	Redraw_Up_To(Line_Length);
	Redraw_Up_To(Cursor + 1);
	Cursor++;
}

void Cli_t::Char_Backspace()
{
	// Nothing stands before the cursor here. An empty line passes on and only has its prompt
	// redrawn.
	if (Cursor == 0 && Line_Length > 0)
		return;
	Line_Erase();
	if (Cursor == Line_Length) {
		if (Line_Length > 0)
			Line[--Line_Length] = 0;
		Cursor = Line_Length;
		Redraw_Up_To(Line_Length);
		return;
	}
	// With "abcd" and Cursor 2, "cd" moves to index 1, giving "acd" and Cursor 1.
	std::memmove(Line + Cursor - 1, Line + Cursor, static_cast<std::size_t>(Line_Length - Cursor));
	Line[--Line_Length] = 0;
	Cursor--;
	Redraw_Up_To(Line_Length);
	Redraw_Up_To(Cursor);
}

void Cli_t::Char_Delete()
{
	if (Cursor >= Line_Length)
		return;
	Line_Erase();
	// With "abcd" and Cursor 1, the two characters behind the b move down, giving "acd"; Cursor
	// stays.
	std::memmove(Line + Cursor, Line + Cursor + 1, static_cast<std::size_t>(Line_Length - Cursor - 1));
	Line[--Line_Length] = 0;
	Redraw_Up_To(Line_Length);
	Redraw_Up_To(Cursor);
}

void Cli_t::Cursor_Left()
{
	if (Cursor <= 0)
		return;
	Cursor--;
	Redraw_Up_To(Cursor);
}

void Cli_t::Cursor_Right()
{
	if (Cursor >= Line_Length)
		return;
	Cursor++;
	Redraw_Up_To(Cursor);
}

void Cli_t::Cursor_Home()
{
	if (Cursor <= 0)
		return;
	Cursor = 0;
	Line_Erase();
	Redraw_Up_To(Line_Length);
	Prompt_Print('\r');
}

void Cli_t::Cursor_End()
{
	if (Cursor == Line_Length)
		return;
	Cursor = Line_Length;
	Line_Erase();
	Redraw_Up_To(Line_Length);
}

void Cli_t::Line_Replace(const std::string &text)
{
	Line_Erase();
	std::memset(Line, 0, sizeof(Line));
	// A longer text is cut to 999 characters.
	const std::size_t n = std::min<std::size_t>(text.size(), Cli_Line_Max);
	std::memcpy(Line, text.data(), n);
	Line_Length = Cursor = static_cast<int>(n);
	Redraw_Up_To(Line_Length);
	std::fflush(Out);
}

void Cli_t::History_Back()
{
	// An index equal to the history's size means the empty line after the newest entry. With 3
	// entries and index 3, the first step shows entry 2; at 0 the oldest stays.
	if (History_Index > 0)
		History_Index--;
	Line_Replace(History_Index < History.size() ? History[History_Index] : std::string());
}

void Cli_t::History_Forward()
{
	if (History_Index < History.size())
		History_Index++;
	Line_Replace(History_Index < History.size() ? History[History_Index] : std::string());
}

void Cli_t::Welcome_Print()
{
	std::fprintf(Out, "\n<<Test Cli: Console: Tab to Help>>\n");
	Prompt_Print('\n');
}

void Cli_t::Exit_Print()
{
	std::fprintf(Out, "\n\n<<Test Cli: Console: Exit>>\n\n");
}

void Cli_t::Command_Exit(bool check)
{
	// Set for a check too, which ends before the question is asked.
	Realized = 1;
	if (check)
		return;
	std::fprintf(Out, "\nExit(with Logout)?(y/n):");
	// Everything but 'y' means no, the end of input included.
	if (Answer_Key_Read() == 'y') {
		Quit = 1;
		Logout = 1;
		return;
	}
	Prompt_Print('\n');
	std::fflush(Out);
}

// Works like Command_Exit but leaves Logout as it is.
void Cli_t::Command_Quit(bool check)
{
	Realized = 1;
	if (check)
		return;
	std::fprintf(Out, "\nQuit?(y/n):");
	if (Answer_Key_Read() == 'y') {
		Quit = 1;
		return;
	}
	Prompt_Print('\n');
	std::fflush(Out);
}

void Cli_t::Key_Handle(int key, Cli_Command_Tree_t &tree, bool report)
{
	// The state falls back to ground unless a branch names the next one, so an unknown byte ends
	// its sequence and is swallowed. Up arrives as 27, '[', 'A': ground, escape, CSI, then
	// History_Back.
	const int state = Escape_State;
	Escape_State = Cli_Escape_Ground;
	switch (state) {
	case Cli_Escape_Ground:
		if (key == 27) {
			Escape_State = Cli_Escape_Escape;
		} else if (key == 8 || key == 127 || key == 247) {
			Char_Backspace();
		} else if (key == '\t' || key == '?') {
			Line_Complete(Line, &Line_Length, tree);
			// Completion may have changed the length, and a cursor left behind would no longer fit
			// the line.
			Cursor = Line_Length;
		} else if (key == '\n') {
			if (Line_Length > 0) {
				Execute(Line, Line_Length, tree, report, false);
				Line_Clear();
				// No new prompt once the session is ending.
				if (Quit)
					break;
			}
			Prompt_Print('\n');
			std::fflush(Out);
		} else if (Char_Allowed(key)) {
			Char_Insert(static_cast<char>(key));
		}
		break;
	case Cli_Escape_Escape:
		if (key == '[')
			Escape_State = Cli_Escape_CSI;
		else if (key == 'O')
			Escape_State = Cli_Escape_SS3;
		break;
	case Cli_Escape_CSI:
		switch (key) {
		case '1': Escape_State = Cli_Escape_CSI_1; break;
		case '3': Escape_State = Cli_Escape_CSI_3; break;
		case '4': Escape_State = Cli_Escape_CSI_4; break;
		case '5':
		case '6': Escape_State = Cli_Escape_CSI_5_6; break;
		case 'A': History_Back(); break;
		case 'B': History_Forward(); break;
		case 'C': Cursor_Right(); break;
		case 'D': Cursor_Left(); break;
		default: break;
		}
		break;
	case Cli_Escape_CSI_1:
		if (key == '~')
			Cursor_Home();
		else if (key == ';')
			Escape_State = Cli_Escape_CSI_Parameter;
		break;
	case Cli_Escape_CSI_3:
		if (key == '~')
			Char_Delete();
		else if (key == ';')
			Escape_State = Cli_Escape_CSI_Parameter;
		break;
	case Cli_Escape_CSI_4:
		if (key == '~')
			Cursor_End();
		break;
	// Page Up and Page Down end in '~', which matches nothing here and has no effect.
	case Cli_Escape_CSI_5_6:
		if (key == ';')
			Escape_State = Cli_Escape_CSI_Parameter;
		break;
	// Takes in arrows with a modifier: Ctrl+Right is 27 and "[1;5C", where '5' leads to the final
	// state and that swallows the C.
	case Cli_Escape_CSI_Parameter:
		if (key == '3' || key == '5' || (key >= 'A' && key <= 'D'))
			Escape_State = Cli_Escape_CSI_Final;
		break;
	case Cli_Escape_CSI_Final:
		break;
	case Cli_Escape_SS3:
		if (key == 'H')
			Cursor_Home();
		else if (key == 'F')
			Cursor_End();
		break;
	default:
		break;
	}
}

void Cli_t::Line_Redraw()
{
	// Tries the lock instead of waiting, so a printing thread is not held up by a long command.
	std::unique_lock lock(Edit_Mutex, std::try_to_lock);
	if (!lock.owns_lock() || !Raw_On || Answer_Pending)
		return;
	Redraw_Up_To(Line_Length);
	if (Cursor < Line_Length)
		Redraw_Up_To(Cursor);
	std::fflush(Out);
}

void Cli_t::Line_Hide()
{
	std::unique_lock lock(Edit_Mutex, std::try_to_lock);
	if (!lock.owns_lock() || !Raw_On || Answer_Pending)
		return;
	// Erased to the line's end rather than overwritten with spaces, which would stay behind
	// a shorter output line.
	std::fputs("\r\033[K", Out);
	std::fflush(Out);
}

void Cli_t::Key_Loop(Cli_Command_Tree_t &tree, bool report)
{
	while (!Quit) {
		// Read before taking the lock; otherwise other threads could not redraw while the loop
		// waits.
		const int key = Key_Read();
		const std::lock_guard lock(Edit_Mutex);
		// Catches a request made after the read returned, so this key already goes into an empty
		// line.
		Line_Clear_Pending();
		if (key < 0) {
			// A dropped login or a closed pipe: leave as quit does, without a logout.
			Quit = 1;
			Logout = 0;
			break;
		}
		Key_Handle(key, tree, report);
	}
}

void Cli_t::Session_Run(Cli_Command_Tree_t &tree, bool report, int option)
{
	Tree_Build(tree, option);
	Welcome_Print();
	// Reset here so that the same object can run another session.
	Quit = 0;
	Line_Clear();
	Key_Loop(tree, report);
	Exit_Print();
	std::fflush(Out);
	Raw_Mode_Off();
}

void Cli_t::Console_Loop(bool report, int option)
{
	Raw_Mode_On();
	Cli_Command_Tree_t tree;
	Session_Run(tree, report, option);
}

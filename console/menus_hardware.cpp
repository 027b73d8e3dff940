// The hardware debug menu of the console program and of "menu debug hardware": driver requests
// made directly by this process, the test modes of the processor object, the E1 and E1 V02 test
// menus and the debug test traffic. The memory blocks of the older AT91 boards are not mapped on
// this board: their items print only their failure lines.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/console_input.h"
#include "common/enum_families.h"
#include "console/menus.h"
#include "daemon/e1_views.h"
#include "hardware/test_socket_select.h"

namespace {

// One menu line: the key (0 for Enter), its text and what it does.
struct Item_t {
	// Compared with the typed character after it is put in lower case, so a letter must be lower
	// case here or the item can't be reached.
	char Key;
	std::string Text;
	std::function<void()> Action;
};

const char *Ok_Failed(bool ok)
{
	return ok ? "Ok" : "Failed";
}

// A whole base-10 number (blanks and a line end around it allowed).
bool Number_Parse(const std::string &text, long &value)
{
	const char *begin = text.c_str();
	char *end = nullptr;
	// strtol sets errno on failure but does not clear it on success, so an old ERANGE would
	// otherwise make a good number look bad.
	errno = 0;
	value = std::strtol(begin, &end, 10);
	// end == begin means no digits were found. The int limits matter where long is wider, because
	// callers cast the result to int. The value may already be written when false is returned, so
	// it counts only after true.
	if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
		return false;
	// Blanks are skipped, and then the text must be at its end: "12 " passes and "12x" does not.
	while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
		end++;
	return *end == '\0';
}

// Each menu method builds its list of items and hands it to Run; a submenu is simply an item whose
// action calls another menu method, so the loops nest on the stack. They share Line, the streams
// and Force_Exit, and the test modes and settings are kept in the program object, where they
// outlast the menu.
class Hardware_Menu_t {
public:
	// force_exit is borrowed: it must not be null, must outlive the menu and must be 0 at the
	// start, or the first Run returns without showing anything.
	Hardware_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program, uint8_t *force_exit)
		: P(program), In(program.In), Out(program.Out), Force_Exit(force_exit)
	{
	}
	void Main();

private:
	AT91_IRQ_Test_Processor_Cli_t &P;
	std::FILE *In;
	std::FILE *Out;
	uint8_t *Force_Exit;
	// Shared by the nested Run loops, so a submenu overwrites it. Run takes its key from it before
	// calling an action and does not read it again afterwards.
	std::string Line;

	void Flush()
	{
		std::fflush(Out);
		std::fflush(P.Log_Out);
	}
	// The menu loop shared by every menu here: the mode line, the title and the items, then
	// one choice by its first character; "0" leaves, "00" (or the end of input) leaves all.
	void Run(const std::function<std::string()> &title, const std::vector<Item_t> &items,
		 const std::function<void()> &other, bool mode_line = true);
	// Reads one answer line; false at the end of input and on Ctrl-C, which sends and changes
	// nothing.
	bool Answer(std::string &line)
	{
		// Prompts here may end without a newline, so they are flushed to appear before the wait
		// for input.
		Flush();
		return Console_Answer_Read(In, 999, line);
	}
	int Channels() const
	{
		// A count outside 1 to ZEM_CHANNELS_MAX is replaced by the maximum.
		const int count = P.Channels_Count();
		return count < 1 || count > ZEM_CHANNELS_MAX ? ZEM_CHANNELS_MAX : count;
	}

	// --- items shared by several menus ---
	void RD_Counts() { Kelto_Test(KELTO_IOCTL_RD_COUNT, "Test_KELTO_ISR_RD_Counts"); }
	void Kelto_Test(int code, const char *name)
	{
		const bool ok = P.Test_KELTO(code, true);
		std::fprintf(Out, "%s: - %s\n", name, Ok_Failed(ok));
	}
	void SMC_Failed(const char *name) { std::fprintf(Out, "%s: AT91_SMC_Mem=0x%08X - Failed\n", name, 0u); }
	void PIN_Failed() { std::fprintf(Out, "%s: mem==NULL - Failed\n", "Test_PIN_Read"); }
	void Altera_Reset()
	{
		// The reset line is an AT91 pin: nothing to pulse on this board.
		std::fprintf(Out, "%s: - Begin\n Reset: 0->1->0\n", "Test_Altera_Reset");
	}
	void TX_By_Time_Ask(bool enter_clears);
	// Records the mode in the program object; no driver request is made here.
	void Run_Mode_Set(int mode) { P.Run_Mode = mode; }
	// "<label>: %d\n", then a new value checked by valid and stored; a bad one is named. True
	// when a value stands (stored, or kept by Enter).
	bool Value_Ask(const char *label, int current, const std::function<bool(long)> &valid,
		       const std::function<void(int)> &store);

	// --- the menus ---
	void MMAP_Menu();
	void TX_RX_Menu();
	void KELTO_Menu();
	void Tests_Menu();
	void SMC_Menu();
	void E1_Menu();
	void E1_State_Print();
	void E1_V02_Menu();
	void Socket_Menu();
	void Altera_RW_Menu();
	void Flash_Menu();
	void PMC_Menu();
	void WatchDog_Menu();
	void F_Regulator_Ask();

	// --- the E1 V02 tests ---
	bool V02_Registers(uint16_t (&words)[512]);
	void V02_Registers_Print(int times);
	void V02_Timed(const char *name, bool read, bool write, bool staffing);
	void V02_RD_1();
	void V02_Test_PC8();
	void V02_By_Driver(const char *name, bool read, bool staffing);
	void V02_Number_Ask(const char *label, int &value);
};

void Hardware_Menu_t::Run(const std::function<std::string()> &title, const std::vector<Item_t> &items,
			  const std::function<void()> &other, bool mode_line)
{
	// Tested again after each action: when a submenu sets the flag, its own loop ends, the action
	// returns and this loop ends too, and so on up to the main menu.
	while (!*Force_Exit) {
		if (mode_line)
			Processor_Mode_Print(P, Out);
		// The title is a function so that it can be rebuilt each round; the E1 V02 menu uses this
		// to show its current time and N.
		std::fputs(title().c_str(), Out);
		for (const Item_t &item : items) {
			if (item.Key)
				std::fprintf(Out, "%c. %s\n", item.Key, item.Text.c_str());
			else
				std::fprintf(Out, "<Enter>. %s\n", item.Text.c_str());
		}
		std::fputs("0. Exit\n00. Force Exit\n", Out);
		Flush();
		// Forgets a Ctrl-C from before the prompt, so the check after the read concerns this
		// choice alone.
		Console_Input_Interrupted_Take();
		if (!Console_Line_Read(In, 999, Line))
			Line = "00";
		// Ctrl-C at the choice is no choice, not the Enter item.
		if (Console_Input_Interrupted_Take())
			continue;
		if (Line == "00") {
			*Force_Exit = 1;
			break;
		}
		if (Line == "0")
			break;
		// Enter gives '\0', which is also the key of an item listed as <Enter>, so the search
		// below needs no special case for it.
		const char key = Line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(Line[0])));
		bool found = false;
		for (const Item_t &item : items)
			if (item.Key == key) {
				item.Action();
				found = true;
				break;
			}
		// Runs for a key no item has, and for Enter where the menu lists no Enter item. Menus that
		// pass nullptr give an empty function, and the choice then just shows the menu again.
		if (!found && other)
			other();
		Flush();
	}
}

// The lambda keeps the pointer and not the text, so it must be given something that outlives the
// menu; the callers pass string literals.
std::function<std::string()> Title(const char *text)
{
	return [text] { return std::string(text); };
}

bool Hardware_Menu_t::Value_Ask(const char *label, int current, const std::function<bool(long)> &valid,
				const std::function<void(int)> &store)
{
	std::fprintf(Out, "%s: %d\n", label, current);
	std::string answer;
	if (!Answer(answer))
		return false;
	// Enter returns true without calling store. The staff list item depends on this: Enter there
	// fetches the list with the frame count already set.
	if (answer.empty())
		return true;
	long value = 0;
	// Number_Parse goes first, so valid sees a real number that fits an int and the cast to int
	// loses nothing.
	if (Number_Parse(answer, value) && valid(value)) {
		store(static_cast<int>(value));
		return true;
	}
	std::fprintf(Out, "%s: '%s' - bad value\n", label, answer.c_str());
	return false;
}

// Asks until it gets a number of 0 or more: "-5" is named as bad and asked again. Enter ends the
// loop too, storing 0 when enter_clears is true (main menu) and keeping the old limit when it is
// false (TX/RX menu).
void Hardware_Menu_t::TX_By_Time_Ask(bool enter_clears)
{
	static constexpr const char *prompt = "TX_BY_TIME Time Max:";
	while (true) {
		std::fputs(prompt, Out);
		std::string answer;
		// End of input and Ctrl-C must leave the loop here; otherwise an input that has ended
		// would be asked without end.
		if (!Answer(answer))
			return;
		if (answer.empty()) {
			if (enter_clears)
				P.TX_By_Time_Max = 0;
			else
				std::fprintf(Out, "%s\n", prompt);
			return;
		}
		long value = 0;
		if (Number_Parse(answer, value) && value >= 0) {
			P.TX_By_Time_Max = static_cast<int>(value);
			return;
		}
		std::fprintf(Out, "%s '%s' - bad value\n", prompt, answer.c_str());
	}
}

void Hardware_Menu_t::F_Regulator_Ask()
{
	int value = 0;
	P.E1_F_Regulator_Parameter_Get(value);
	std::fprintf(Out, "F-Regulator Parameter(%d):", value);
	std::string answer;
	if (!Answer(answer))
		return;
	P.E1_F_Regulator_Parameter_Set(static_cast<int>(std::strtol(answer.c_str(), nullptr, 10)));
}

// ---------------------------------------------------------------- submenus

void Hardware_Menu_t::MMAP_Menu()
{
	// The position gives the key: entry 0 is '1' and entry 6 is '7'. A new mode also needs the
	// loop bound below raised, and the scheme ends at nine entries, since '1' + 9 is no longer a
	// digit.
	static constexpr int modes[] = {IRQ_Test_Mode_NO,
					IRQ_Test_Mode_DATA_MMAP_GET,
					IRQ_Test_Mode_DATA_MMAP_PUT,
					IRQ_Test_Mode_DATA_MMAP_BOTH,
					IRQ_Test_Mode_DATA_MMAP_GET_BY_CHAR,
					IRQ_Test_Mode_DATA_MMAP_PUT_BY_CHAR,
					IRQ_Test_Mode_DATA_MMAP_BOTH_BY_CHAR};
	std::vector<Item_t> items;
	// Each action copies its mode, because the loop variable is gone by the time Run calls it.
	for (int i = 0; i < 7; i++)
		items.push_back({static_cast<char>('1' + i), IRQ_Test_Mode_Text::Full_Name(modes[i]),
				 [this, mode = modes[i]] { P.MMAP_Mode = mode; }});
	Run(Title("\nBrisa ZEM: Debug: Mode MMAP Menu:\n"), items, [this] { RD_Counts(); });
}

void Hardware_Menu_t::TX_RX_Menu()
{
	static constexpr struct {
		char Key;
		int Mode;
	} modes[] = {{'1', IRQ_Test_Mode_TX_RX_NO},
		     {'2', IRQ_Test_Mode_TX_RX},
		     {'3', IRQ_Test_Mode_TX},
		     {'4', IRQ_Test_Mode_RX},
		     {'5', IRQ_Test_Mode_TX_BY_TIME},
		     {'6', IRQ_Test_Mode_TX_RX_BY_TIME},
		     {'7', IRQ_Test_Mode_TX_BY_PC15},
		     {'8', IRQ_Test_Mode_TX_RX_BY_PC15},
		     {'a', IRQ_Test_Mode_TX_BY_WAIT_INT},
		     {'s', IRQ_Test_Mode_TX_RX_BY_WAIT_INT},
		     {'d', IRQ_Test_Mode_TX_BY_WAIT_INT_DATA},
		     {'f', IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA},
		     {'g', IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA_LOOPBACK}};
	std::vector<Item_t> items;
	for (const auto &m : modes)
		items.push_back({m.Key, IRQ_Test_Mode_Text::Full_Name(m.Mode), [this, mode = m.Mode] { Run_Mode_Set(mode); }});
	// The one item here that does not choose a mode: it sets the limit in TX_By_Time_Max.
	items.push_back({'t', "TX_BY_TIME Time Max", [this] { TX_By_Time_Ask(false); }});
	Run(Title("\nBrisa ZEM: Debug: Mode TX/RX Menu:\n"), items, [this] { RD_Counts(); });
}

void Hardware_Menu_t::KELTO_Menu()
{
	static constexpr struct {
		char Key;
		int Code;
		const char *Name;
		const char *Text;
	} tests[] = {{'2', KELTO_IOCTL_ISR_SET, "Test_KELTO_ISR_Set_PC15", "KELTO: ISR Set PC15"},
		     {'3', KELTO_IOCTL_ISR_SET_PC13, "Test_KELTO_ISR_Set_PC13", "KELTO: ISR Set PC13"},
		     {'4', KELTO_IOCTL_ISR_SET_FIQ, "Test_KELTO_ISR_Set_FIQ", "KELTO: ISR Set FIQ"},
		     {'5', KELTO_IOCTL_ISR_SET_IRQ1, "Test_KELTO_ISR_Set_IRQ1", "KELTO: ISR Set IRQ1"},
		     {'6', KELTO_IOCTL_ISR_SET_TC0, "Test_KELTO_ISR_Set_TC0", "KELTO: ISR Set TC0"},
		     {'7', KELTO_IOCTL_ISR_SET_TC1, "Test_KELTO_ISR_Set_TC1", "KELTO: ISR Set TC1"},
		     {'8', KELTO_IOCTL_ISR_SET_TC2, "Test_KELTO_ISR_Set_TC2", "KELTO: ISR Set TC2"}};
	// Unset has a call of its own, so it is listed apart; the others differ just by request code
	// and names and come from the table.
	std::vector<Item_t> items{{'1', "KELTO: ISR Unset", [this] { P.Test_KELTO_ISR_Unset(); }}};
	for (const auto &t : tests)
		items.push_back({t.Key, t.Text, [this, t] { Kelto_Test(t.Code, t.Name); }});
	Run(Title("\nBrisa ZEM: Debug: KELTO Menu:\n"), items, [this] { RD_Counts(); });
}

void Hardware_Menu_t::Tests_Menu()
{
	const std::vector<Item_t> items{
		{'1', "KELTO: PC15/PC13 Read",
		 [this] {
			 Kelto_Test(KELTO_IOCTL_TEST_PC15, "Test_KELTO_PC15_Read");
			 Kelto_Test(KELTO_IOCTL_TEST_PC13, "Test_KELTO_PC13_Read");
		 }},
		{'3', "PIN Read", [this] { PIN_Failed(); }},
		{'4', "PIOC Read Registers", [this] { PIN_Failed(); }},
		{'5', "PA23 Set 0", [this] { PIN_Failed(); }},
		{'6', "PA23 Set 1", [this] { PIN_Failed(); }},
		{'7', "Test_Wait_For_Interrupt",
		 [this] {
			 // The handle is opened before the loop because the requests below go through it.
			 P.KELTO_Handle_Open();
			 for (int i = 0; i < 10; i++) {
				 uint8_t buffer[64] = {};
				 std::fprintf(Out, "res_ioclt=%d\n",
					      P.Internal_ioctl(KELTO_IOCTL_WAIT_FOR_INTERRUPT, buffer, sizeof(buffer)));
				 // Flushed every time, so that each result is visible before the next request,
				 // which may wait.
				 Flush();
			 }
		 }},
		{'8', "PA23 Test", [this] { PIN_Failed(); }},
	};
	Run(Title("\nBrisa ZEM: Debug: Tests Menu:\n"), items, nullptr);
}

void Hardware_Menu_t::SMC_Menu()
{
	const std::vector<Item_t> items{
		{'1', "SMC: Read Registers", [this] { SMC_Failed("SMC_Registers_Read"); }},
		{'2', "SMC: NCS0 Set", [this] { SMC_Failed("SMC_NCS0_Set"); }},
		{'3', "SMC: NCS2 Set", [this] { SMC_Failed("SMC_NCS2_Set"); }},
		{'4', "E1: SMC Set", [this] { SMC_Failed("E1_SMC_Set"); }},
		{'r', "Altera Reset", [this] { Altera_Reset(); }},
	};
	Run(Title("\nBrisa ZEM: Debug: SMC Menu:\n"), items, nullptr);
}

void Hardware_Menu_t::Altera_RW_Menu()
{
	const std::vector<Item_t> items{
		{'1', "Application Read Registers (NCS2)",
		 [this] { std::fprintf(Out, "%s: ERROR: AT91_NCS2_Mem=NULL\n", "Test_Application_Read_Registers"); }},
		{'2', "Application Read Data 1024 (NCS0)",
		 [this] { std::fprintf(Out, "%s: ERROR: AT91_NCS0_Mem=NULL\n", "Test_Application_Read_Data_NCS0"); }},
	};
	Run(Title("\nBrisa ZEM: Debug: E1 Altera Read/Write Menu:\n"), items, nullptr);
}

void Hardware_Menu_t::Flash_Menu()
{
	const std::vector<Item_t> items{
		{'1', "Application: Read Data 1024 (NCS3)",
		 [this] { std::fprintf(Out, "%s: ERROR: AT91_NCS3_Mem=NULL\n", "Test_Application_Read_Data_NCS3"); }},
	};
	Run(Title("\nBrisa ZEM: Debug: Flash Menu:\n"), items, nullptr);
}

void Hardware_Menu_t::PMC_Menu()
{
	// The first item has an empty action: the key is accepted, nothing is printed for it and the
	// menu comes round again.
	const std::vector<Item_t> items{
		{'1', "PMC: Read Registers", [] {}},
		{'r', "Altera Reset", [this] { Altera_Reset(); }},
	};
	Run(Title("\nBrisa ZEM: Debug: PMC Menu:\n"), items, nullptr);
}

void Hardware_Menu_t::WatchDog_Menu()
{
	// The AT91 watchdog block: not mapped here, so its items do nothing.
	const std::vector<Item_t> items{
		{'1', "WatchDog: Read Registers", [] {}},
		{'2', "WatchDog: Write TimeOut", [] {}},
		{'3', "WatchDog: Write Enable", [] {}},
	};
	// The last argument leaves out the mode line, which the other menus here print.
	Run(Title("\nBrisa ZEM: Debug: WatchDog Menu:\n"), items, nullptr, false);
}

void Hardware_Menu_t::Socket_Menu()
{
	// Created on the first visit and kept in the program object, so what Init opened in one visit
	// can still be tested or closed in the next.
	if (!P.Test_Socket_Select)
		P.Test_Socket_Select = std::make_unique<Test_Socket_Select_t>(P.Out);
	// Taken after the creation above, when the pointer is sure to be set; the item actions hold
	// this reference.
	Test_Socket_Select_t &select = *P.Test_Socket_Select;
	const std::vector<Item_t> items{
		{'1', "Test_Socket_Select_Init", [&select] { select.Init(); }},
		{'2', "Test_Socket_Select_Close", [&select] { select.Close(); }},
		{'3', "Test_Socket_Select_Test", [&select] { select.Test(); }},
	};
	Run(Title("\nBrisa ZEM: Debug: Test Socket Select Menu:\n"), items, nullptr);
}

// ---------------------------------------------------------------- E1 menu

void Hardware_Menu_t::E1_State_Print()
{
	ZEM_State_Record_t state{};
	P.ZEM_State_Get(state);
	// Allocated once and kept. The element count must match the size given to the request below,
	// as the driver is told it may fill the whole array.
	if (!P.E1_Channels)
		P.E1_Channels = std::make_unique<KELTO_E1_Channel_t[]>(2 * ZEM_CHANNELS_MAX);
	// The && stops before the request if the handle didn't open. The result is stored as well as
	// used, and the table is printed either way, with this flag telling whether the channel data
	// counts.
	P.E1_Channels_Valid = P.KELTO_Handle_Open() &&
			      P.Internal_ioctl(KELTO_IOCTL_E1_CHANNELS_COPY, P.E1_Channels.get(),
					       2 * ZEM_CHANNELS_MAX * sizeof(KELTO_E1_Channel_t)) == 0;
	E1_State_Table_Print(P, &state, P.E1_Channels_Valid, P.E1_Channels.get(), true, Out);
}

void Hardware_Menu_t::E1_Menu()
{
	P.KELTO_Handle_Open();
	// The loopback values have gaps, so each key is paired with its value here: '7' sets 4 and '8'
	// sets 6. Value 0 is on key '6' in the list below, and 'v' takes other values typed in.
	static constexpr struct {
		char Key;
		int Value;
	} loopbacks[] = {{'7', 4}, {'8', 6}, {'9', 7}, {'-', 8}, {'=', 9}, {'\\', 50}};
	static constexpr struct {
		char Key;
		int Mode;
	} modes[] = {{'d', IRQ_Test_Mode_TX_BY_WAIT_INT_DATA},
		     {'f', IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA},
		     {'g', IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA_LOOPBACK},
		     {'h', IRQ_Test_Mode_TX_RX_NO},
		     {'k', IRQ_Test_Mode_TX_RX_CHANNEL0_IOCTL_LOOPBACK}};
	std::vector<Item_t> items{
		{'1', "E1 State", [this] { E1_State_Print(); }},
		{'2', "E1 Errors Clear", [this] { P.E1_Errors_Clear_ALL(true); }},
		{'3', "E1 Channel Max",
		 [this] {
			 // Accepts 0 to 32.
			 Value_Ask("E1 Channel Max", E1_Channel_Max_Get(P), [](long v) { return v >= 0 && v < 33; },
				   [this](int v) { P.E1_Channel_Max_Set(v, true); });
		 }},
		{'4', "E1 RAW Loopback Set", [this] { P.E1_RAW_Loopback_Set(true); }},
		{'5', "E1 RAW Loopback UnSet", [this] { P.E1_RAW_Loopback_UnSet(true); }},
		{'6', "E1 E1 Loopback Set 0", [this] { P.E1_E1_Loopback_Set(0, true); }},
	};
	for (const auto &l : loopbacks)
		items.push_back({l.Key, "E1 E1 Loopback Set " + std::to_string(l.Value),
				 [this, value = l.Value] { P.E1_E1_Loopback_Set(value, true); }});
	// Items are printed in the order they stand in the vector, so the list is built in pieces to
	// put the generated rows between the fixed ones.
	items.insert(items.end(), {
		{'v', "E1 Loopback Value",
		 [this] {
			 Value_Ask("E1 Loopback Value", P.E1_E1_Loopback_Get(), [](long v) { return v >= 0; },
				   [this](int v) { P.E1_E1_Loopback_Set(v, true); });
		 }},
		{'n', "E1 N_Max Value",
		 [this] {
			 Value_Ask("E1 N_Max Value", P.E1_E1_N_Max_Get(), [](long) { return true; },
				   [this](int v) { P.E1_E1_N_Max_Set(v); });
		 }},
		{'a', "E1 RAW Buffer From Altera Read", [this] { P.E1_RAW_Buf_From_Altera_Read(32); }},
		{'s', "E1 SMC Set", [this] { SMC_Failed("E1_SMC_Set"); }},
	});
	for (const auto &m : modes)
		items.push_back({m.Key, IRQ_Test_Mode_Text::Full_Name(m.Mode), [this, mode = m.Mode] { Run_Mode_Set(mode); }});
	items.insert(items.end(), {
		{'j', "E1 Buffer To Half", [this] { P.E1_Buf_To_Half(); }},
		{'l', "Log On/Off",
		 [this] {
			 // A switch between two states: any nonzero setting becomes 0, and 0 becomes 1.
			 P.Log_Enable = P.Log_Enable ? 0 : 1;
			 std::fprintf(Out, "Log %s\n", P.Log_Enable ? "On" : "Off");
		 }},
		{'c', "E1 Init Clear", [this] { P.E1_Init_Clear(true); }},
		{'r', "Altera Reset", [this] { Altera_Reset(); }},
		{'z', "E1 Staff List Get",
		 [this] {
			 // A bad number or Ctrl-C gives false and no list is fetched; a new number is stored
			 // first and then used for the fetch.
			 if (Value_Ask("E1 Staff Get Frames", P.E1_Staff_Get_Frames, [](long v) { return v >= 0; },
				       [this](int v) { P.E1_Staff_Get_Frames = v; }))
				 P.E1_Staff_List_Get(P.E1_Staff_Get_Frames);
		 }},
		{'x', "E1 Staff List Read", [this] { P.E1_Staff_List_Read(P.E1_Staff_Get_Frames); }},
	});
	// Enter has no item here, so it lands in the fallback and prints the state table: pressing it
	// repeatedly refreshes the view.
	Run(Title("\nBrisa ZEM: Debug: E1 Menu:\n"), items, [this] { E1_State_Print(); });
}

// ---------------------------------------------------------------- E1 V02 menu

bool Hardware_Menu_t::V02_Registers(uint16_t (&words)[512])
{
	// words is a reference to the array, so sizeof is the full 1024 bytes and not the size of a
	// pointer. Clearing it first means that, if the handle does not open, the caller sees zeros
	// and no old values.
	std::memset(words, 0, sizeof(words));
	return P.KELTO_Handle_Open() && P.Internal_ioctl(KELTO_IOCTL_RG_DATA_GET, words, sizeof(words)) == 0;
}

void Hardware_Menu_t::V02_Registers_Print(int times)
{
	// The first failed read ends the series, and a count of 0 prints nothing.
	for (int i = 0; i < times; i++) {
		uint16_t words[512];
		if (!V02_Registers(words)) {
			std::fprintf(Out, "%s: - Failed\n", "E1_V02_Read_Registers_By_Driver");
			return;
		}
		Registers_Table_Print(Out, words);
	}
}

// The fields of a fill-level register word: E bit 13 and N bits 8 to 12, E bit 5 and N bits 0 to 4.
struct V02_Levels_t {
	// For example, 0x2A25 splits into E_High 1, N_High 10, E_Low 1 and N_Low 5. Both N fields are
	// five bits wide, so they run from 0 to 31.
	explicit V02_Levels_t(uint16_t word)
		: E_High((word >> 13) & 1), N_High((word >> 8) & 0x1F), E_Low((word >> 5) & 1), N_Low(word & 0x1F)
	{
	}
	int E_High, N_High, E_Low, N_Low;
};

// Moves 8192-byte blocks for the given seconds as the fill levels allow: a block is read (139)
// while register word 1 shows blocks to read, and written (140) while word 2 shows room. Per
// second: EO counts the E flags seen, EU the rounds with nothing to move, ED failed transfers
// (read, write). A failed request ends the test.
void Hardware_Menu_t::V02_Timed(const char *name, bool read, bool write, bool staffing)
{
	std::fprintf(Out, "%s: Time=%d staffing=%d\n", name, P.E1_V02_Test_Time, staffing ? 1 : 0);
	std::vector<uint8_t> block(8192, 0);
	long long read_total = 0, write_total = 0;
	bool failed = false;
	for (int second = 0; second < P.E1_V02_Test_Time && !failed; second++) {
		// The minimums start at 31, the largest value of a five-bit level, and the maximums at 0,
		// so the first sample replaces them.
		int rd = 0, wr = 0, register_reads = 0, data_reads = 0, nrd_min = 31, nrd_max = 0, nwr_min = 31,
		    nwr_max = 0, eo[2] = {}, eu[2] = {}, ed[2] = {};
		// Declared outside the inner loop because the line printed after each second shows the
		// last register values read in it.
		uint16_t words[512] = {};
		// The steady clock is used so that setting the system time during a test can't stretch or
		// cut a second.
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
		while (!failed && std::chrono::steady_clock::now() < end) {
			if (!V02_Registers(words)) {
				failed = true;
				break;
			}
			register_reads++;
			const V02_Levels_t r1(words[1]), r2(words[2]);
			nrd_min = std::min(nrd_min, r1.N_Low), nrd_max = std::max(nrd_max, r1.N_Low);
			nwr_min = std::min(nwr_min, r2.N_High), nwr_max = std::max(nwr_max, r2.N_High);
			eo[0] += r1.E_Low, eo[1] += r2.E_High;
			bool moved = false;
			// Level 0 in word 1 means nothing to read, so the round counts in EU and no request is
			// made. With any other level a full 8192-byte block is requested.
			if (read && r1.N_Low == 0) {
				eu[0]++;
			} else if (read) {
				if (P.Internal_ioctl(KELTO_IOCTL_RAW_DATA_GET, block.data(), static_cast<int>(block.size())) != 0)
					ed[0]++, failed = true;
				else
					rd += static_cast<int>(block.size()), data_reads++, moved = true;
			}
			// 0x1F, or 31, is the top of the five-bit level and means no room, so the write is
			// held back and counted.
			if (write && r2.N_High == 0x1F) {
				eu[1]++;
			} else if (write && !failed) {
				// Not reached after a failed read in the same round, since that failure already
				// ends the test.
				if (P.Internal_ioctl(KELTO_IOCTL_RAW_DATA_PUT, block.data(), static_cast<int>(block.size())) != 0)
					ed[1]++, failed = true;
				else
					wr += static_cast<int>(block.size()), moved = true;
			}
			// Nothing to move: give the FPGA time to fill or drain.
			if (!moved)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		const V02_Levels_t r1(words[1]), r2(words[2]);
		if (read && write)
			std::fprintf(Out,
				     " [%2d] RG1:0x%04X(Ewr:%d Nwr:%d Erd:%d Nrd:%d) Len:%d EO: %d %d EU: %d %d ED: %d %d RD: %d "
				     "WR: %d Nrd:%d:%d Nwr:%d:%d\n",
				     second, words[1], r1.E_High, r1.N_High, r1.E_Low, r1.N_Low, rd - wr, eo[0], eo[1], eu[0],
				     eu[1], ed[0], ed[1], rd, wr, nrd_min, nrd_max, nwr_min, nwr_max);
		else if (read)
			std::fprintf(Out,
				     " [%2d] RG1:0x%04X(Ewr:%d Nwr:%d Erd:%d Nrd:%d) RD: %d RG_RD: %d RD_Data: %d (nrd:%d:%d)\n",
				     second, words[1], r1.E_High, r1.N_High, r1.E_Low, r1.N_Low, rd, register_reads, data_reads,
				     nrd_min, nrd_max);
		else
			std::fprintf(Out, " [%2d] RG2:0x%04X(Erd:%d Nrd:%d Ewr:%d Nwr:%d) WR: %d\n", second, words[2],
				     r2.E_Low, r2.N_Low, r2.E_High, r2.N_High, wr);
		Flush();
		// The totals are long long, as many seconds of transfers could pass the range of int.
		read_total += rd, write_total += wr;
	}
	if (failed)
		std::fprintf(Out, "%s: - Failed\n", name);
	// Keeps the divisor at 1 or more when the test time is 0. The rate is in bits per second:
	// 819200 bytes over 10 seconds gives 819200 * 8 / 10 = 655360.
	const int seconds = P.E1_V02_Test_Time > 0 ? P.E1_V02_Test_Time : 1;
	const std::string rd_rate = Bit_Rate_To_Str(static_cast<int>(read_total * 8 / seconds));
	const std::string wr_rate = Bit_Rate_To_Str(static_cast<int>(write_total * 8 / seconds));
	if (read && write)
		std::fprintf(Out, "Total: RD: %s WR: %s\n\n", rd_rate.c_str(), wr_rate.c_str());
	else if (read)
		std::fprintf(Out, "Total: RD: %s\n\n", rd_rate.c_str());
	else
		std::fprintf(Out, "Total: WR: %s\n\n", wr_rate.c_str());
}

void Hardware_Menu_t::V02_RD_1()
{
	std::fprintf(Out, "%s:\n", "E1_V02_Application_RAW_RD_1");
	uint16_t words[512];
	if (!V02_Registers(words)) {
		std::fprintf(Out, "%s: - Failed\n", "E1_V02_Read_Registers_By_Driver");
		return;
	}
	Registers_Table_Print(Out, words);
	// The level counts units of 256 bytes, so at least 4 is needed to go on: 3 gives 768 and
	// returns, 4 gives 1024.
	const int available = (words[1] & 0x1F) * 256;
	if (available < 1024)
		return;
	std::vector<uint8_t> block(8192, 0);
	const bool ok = P.Internal_ioctl(KELTO_IOCTL_RAW_DATA_GET, block.data(), static_cast<int>(block.size())) == 0;
	// The registers are read again before the transfer's result is looked at, so the state after
	// the attempt is printed even when it failed.
	if (V02_Registers(words))
		Registers_Table_Print(Out, words);
	if (!ok)
		return;
	std::fprintf(Out, " RD: Nrd=0x%02X len=%d bytes (read:1024)\n", words[1] & 0x1F, available);
	// Prints the first 1024 bytes of the block, 64 to a row, which makes 16 rows.
	for (int i = 0; i < 1024; i++)
		std::fprintf(Out, " %02X%s", block[i], (i + 1) % 64 == 0 ? "\n" : "");
}

void Hardware_Menu_t::V02_Test_PC8()
{
	std::fprintf(Out, "%s:\n", "E1_V02_Application_Test_PC8");
	uint16_t words[512];
	int reads = 0;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(P.E1_V02_Test_Time);
	// The time is tested first, then a register read is made and counted. A failed read ends the
	// loop early, and the count so far is still printed.
	while (std::chrono::steady_clock::now() < end && V02_Registers(words))
		reads++;
	std::fprintf(Out, "%s: reads=%d\n", "E1_V02_Application_Test_PC8", reads);
}

void Hardware_Menu_t::V02_By_Driver(const char *name, bool read, bool staffing)
{
	std::fprintf(Out, "%s: N=%d staffing=%d\n", name, P.E1_V02_Test_Repeat, staffing ? 1 : 0);
	std::vector<uint8_t> block(8192, 0);
	for (int n = 0; n < P.E1_V02_Test_Repeat; n++) {
		uint16_t words[512];
		// Read before the transfer, so the register values on each printed line are those the
		// transfer started from.
		if (!V02_Registers(words)) {
			std::fprintf(Out, "%s: - Failed\n", "E1_V02_Read_Registers_By_Driver");
			return;
		}
		const int request = read ? KELTO_IOCTL_RAW_DATA_GET : KELTO_IOCTL_RAW_DATA_PUT;
		if (P.Internal_ioctl(request, block.data(), static_cast<int>(block.size())) != 0) {
			std::fprintf(Out, "%s: - Failed\n", name);
			return;
		}
		if (read)
			std::fprintf(Out, " RG0:%04X RG1:%04X RG2:%04X RG3:%04X n:%d", words[0], words[1], words[2],
				     words[3], n);
		else
			std::fprintf(Out, " RG0:%04X RG1:%04X RG2:%04X RG3:%04X len:%04X(bytes)", words[0], words[1],
				     words[2], words[3], static_cast<unsigned>(block.size()));
		// A preview of the first 32 bytes of the block. The bytes are unsigned, as isprint
		// requires, and those that can't be printed, zero among them, show as dots.
		for (int i = 0; i < 32; i++)
			std::fprintf(Out, " %c", std::isprint(block[i]) ? block[i] : '.');
		std::fputc('\n', Out);
	}
}

// value refers straight to a setting in the program object, so an accepted number takes effect at
// once. Enter, Ctrl-C and a refused answer leave it as it was.
void Hardware_Menu_t::V02_Number_Ask(const char *label, int &value)
{
	std::fprintf(Out, "%s (%d):", label, value);
	std::string answer;
	if (!Answer(answer) || answer.empty())
		return;
	long number = 0;
	// Zero is refused as well as negative numbers, so a time or repeat count entered here makes
	// the tests run at least one round.
	if (Number_Parse(answer, number) && number > 0)
		value = static_cast<int>(number);
	else
		std::fprintf(Out, "%s: '%s' - bad value\n", label, answer.c_str());
}

void Hardware_Menu_t::E1_V02_Menu()
{
	const std::vector<Item_t> items{
		{'t', "Time", [this] { V02_Number_Ask("Time", P.E1_V02_Test_Time); }},
		{'n', "N", [this] { V02_Number_Ask("N", P.E1_V02_Test_Repeat); }},
		{'1', "Init SMC",
		 [this] {
			 // These two lines report the memory blocks as unavailable; the version is set all the
			 // same.
			 SMC_Failed("SMC_NCS0_Set");
			 SMC_Failed("SMC_NCS2_Set");
			 P.Altera_Version_Set(2, true);
		 }},
		{'2', "Read Registers", [this] { V02_Registers_Print(P.E1_V02_Test_Repeat); }},
		{'3', "RAW Loopback", [this] { V02_Timed("E1_V02_Application_RAW_Loopback", true, true, false); }},
		{'4', "RAW RD", [this] { V02_Timed("E1_V02_Application_RAW_RD", true, false, false); }},
		{'5', "RAW RD 1", [this] { V02_RD_1(); }},
		{'6', "RAW WR (staffing 0)", [this] { V02_Timed("E1_V02_Application_RAW_WR", false, true, false); }},
		{'7', "RAW WR (staffing 1)", [this] { V02_Timed("E1_V02_Application_RAW_WR", false, true, true); }},
		{'s', "Test PC8", [this] { V02_Test_PC8(); }},
		{'d', "RAW RD By Driver", [this] { V02_By_Driver("E1_V02_Application_RAW_RD_By_Driver", true, false); }},
		{'f', "RAW WR By Driver (staffing 0)",
		 [this] { V02_By_Driver("E1_V02_Application_RAW_WR_By_Driver", false, false); }},
		{'g', "RAW WR By Driver (staffing 1)",
		 [this] { V02_By_Driver("E1_V02_Application_RAW_WR_By_Driver", false, true); }},
		{'\0', "Read Registers", [this] { V02_Registers_Print(1); }},
	};
	// Built anew each round from the current settings, so a time or N just entered shows in the
	// next title.
	Run([this] {
		return "\nBrisa ZEM: Debug: E1 V02 Menu (Time=" + std::to_string(P.E1_V02_Test_Time) +
		       " N=" + std::to_string(P.E1_V02_Test_Repeat) + "):\n";
	}, items, nullptr);
}

// ---------------------------------------------------------------- main menu

void Hardware_Menu_t::Main()
{
	const std::vector<Item_t> items{
		{'1', "Mode MMAP Menu", [this] { MMAP_Menu(); }},
		{'2', "Mode TX/RX Menu", [this] { TX_RX_Menu(); }},
		{'3', "KELTO Menu", [this] { KELTO_Menu(); }},
		{'4', "Tests Menu", [this] { Tests_Menu(); }},
		{'5', "SMC Menu", [this] { SMC_Menu(); }},
		{'6', "E1 Menu", [this] { E1_Menu(); }},
		{'7', "Altera Version Get", [this] { std::fprintf(Out, "Altera Version = %d\n", P.Altera_Version_Get()); }},
		{'8', "Altera V01 (Int,1024)", [this] { P.Altera_Version_Set(1, true); }},
		{'9', "Altera V02 (FIFO,8192)",
		 [this] {
			 P.Altera_Version_Set(2, true);
			 P.Test_KELTO_ISR_Set_IRQ1(true);
			 P.E1_E1_Loopback_Set(0, true);
			 P.E1_RAW_Loopback_Set(true);
		 }},
		{'\\', "Altera V03 (FIFO,16384)",
		 [this] {
			 // Compared with the V02 item above, this one leaves the RAW loopback alone, limits E1
			 // to the board's channel count, selects the interrupt-driven TX/RX data mode and
			 // finishes with the init clear.
			 P.Altera_Version_Set(3, true);
			 P.Test_KELTO_ISR_Set_IRQ1(true);
			 P.E1_E1_Loopback_Set(0, true);
			 P.E1_Channel_Max_Set(Channels(), true);
			 P.Run_Mode = IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA;
			 P.E1_Init_Clear(true);
		 }},
		{'a', "E1 V02 Menu", [this] { E1_V02_Menu(); }},
		{'s', "Test Socket Select Menu", [this] { Socket_Menu(); }},
		{'t', "TX_BY_TIME TIME Max", [this] { TX_By_Time_Ask(true); }},
		{'y', "TX Wait = Yes", [this] { P.TX_Wait_Mode = IRQ_Test_Mode_TX_WAIT; }},
		{'u', "TX Wait = No", [this] { P.TX_Wait_Mode = IRQ_Test_Mode_TX_WAIT_NO; }},
		{'z', "E1 Altera Read/Write Menu", [this] { Altera_RW_Menu(); }},
		{'x', "Flash Menu", [this] { Flash_Menu(); }},
		{'p', "PMC Menu", [this] { PMC_Menu(); }},
		{'w', "WatchDog Menu", [this] { WatchDog_Menu(); }},
		{'r', "Set F_Regulator Parameter", [this] { F_Regulator_Ask(); }},
		{'\0', "KELTO: RD Counts", [this] { RD_Counts(); }},
	};
	// The fallback does the same as the Enter item, so an unknown key also asks for the RD counts.
	Run(Title("\nBrisa ZEM: Debug Hardware Menu:\n"), items, [this] { RD_Counts(); });
}

} // namespace

void Debug_Hardware_Menu(AT91_IRQ_Test_Processor_Cli_t &program, uint8_t *force_exit)
{
	Hardware_Menu_t menu(program, force_exit);
	menu.Main();
	std::fflush(program.Out);
	// One end of input leaves the menus, not the session.
	std::clearerr(program.In);
}

void Debug_Hardware_Menu_Open(AT91_IRQ_Test_Processor_Cli_t &program)
{
	// Must be 0, as the menu loop runs only while the flag is clear. Being local, it confines "00"
	// to these menus.
	uint8_t force_exit = 0;
	Debug_Hardware_Menu(program, &force_exit);
}

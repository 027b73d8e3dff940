// The switch menus of the console and their prompts. Every edit changes the running switch
// record only; apply and save run here, in the console process, on its own switch binding.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/console_input.h"
#include "common/fixed_text.h"
#include "common/range_parse.h"
#include "switch/switch_enums.h"
#include "console/menus.h"
#include "switch/switch_apply.h"
#include "switch/switch_driver.h"
#include "switch/switch_status.h"
#include "switch/switch_text.h"
#include "switch/switch_vlans.h"

namespace {

// Counts the terminating zero, so a remembered range has at most 99 characters. The prompts take
// the buffer by reference to an array of this size, and one of another size does not compile.
constexpr int Range_Text_Size = 100;
// The choices run from 0 to 12, and the callers pass 12 as the highest answer. A new rate needs
// both changed.
constexpr const char *Rate_Choices =
	"0(Not limited)/1(128K)/2(256K)/3(512K)/4(1M)/5(2M)/6(4M)/7(8M)/8(16M)/9(32M)/10(64M)/11(128M)/12(256M)";

// The menus' remembered range texts, kept between calls.
char Switch_Ports_Range_Text[Range_Text_Size] = "0";
// Shared by the setting and removing of VLANs and by the removal of VTU entries, so a range typed
// in one is offered by the next. VLANs_Remove first puts it back to "1".
char Switch_VLAN_Range_Text[Range_Text_Size] = "1";

// The answer, or false at the end of input and on Ctrl-C (the value kept, the item abandoned).
bool Prompt_Line(std::FILE *in, std::size_t limit, std::string &line, bool *cut = nullptr)
{
	return Console_Answer_Read(in, limit, line, cut);
}

} // namespace

// Enter keeps the value and still returns true, so false means the item was abandoned. No range is
// checked here; the callers do that. Text without a leading number becomes 0 through atoi.
bool Switch_Prompt_Number(std::FILE *in, std::FILE *out, const char *label, int &value)
{
	std::fprintf(out, "%s(%d):", label, value);
	// The prompt does not end in a newline, so without the flush it could stay in the stream's
	// buffer while the program waits for the answer.
	std::fflush(out);
	std::string line;
	if (!Prompt_Line(in, 18, line))
		return false;
	if (!line.empty())
		value = std::atoi(line.c_str());
	return true;
}

// Unlike Switch_Prompt_Number this returns false on Enter too, so a caller that acts on true does
// nothing then. Callers that must tell Enter from Ctrl-C ask Console_Input_Interrupted afterwards.
bool Switch_Prompt_Yes_No(std::FILE *in, std::FILE *out, const char *label, int &value)
{
	std::fprintf(out, "%s(y/n)(%s):", label, value ? "yes" : "no");
	std::fflush(out);
	std::string line;
	if (!Prompt_Line(in, 18, line) || line.empty())
		return false;
	// The first character decides: "yes" and "Y" give 1, and any other text, "1" included, gives
	// 0.
	value = (line[0] == 'y' || line[0] == 'Y') ? 1 : 0;
	return true;
}

// Enter takes the remembered text as the answer. The text and ports change together, and only when
// the range was accepted. An accepted range may still be empty, so callers that need a first port
// have to check.
bool Switch_Prompt_Port_Range(std::FILE *in, std::FILE *out, const char *label, char (&text)[Range_Text_Size],
			      std::vector<int> &ports, int min, int max)
{
	std::fprintf(out, "%s(%s):", label, text);
	std::fflush(out);
	std::string line;
	// The prompt's field holds 18 characters; the rest of a longer line is dropped.
	if (!Prompt_Line(in, 18, line))
		return false;
	const std::string answer = line.empty() ? std::string(text) : line;
	int list[SW_PORTS * 4];
	int count = 0;
	char copy[Range_Text_Size];
	if (!Int_Range_To_Int_List(answer.c_str(), copy, sizeof(copy), list, std::size(list), &count, min, max)) {
		std::fprintf(out, "Range: %s - bad value\n", answer.c_str());
		return false;
	}
	// Stores the parser's copy rather than the typed answer, and does so after the parse, so that
	// a bad range is not offered again at the next prompt.
	Fixed_Text_Set(text, copy);
	ports.assign(list, list + count);
	return true;
}

// When typed is given it receives the answer even if the range is then refused, so the caller can
// quote it in its message. It stays untouched when the input was abandoned.
bool Switch_Prompt_VLAN_Range(std::FILE *in, std::FILE *out, const char *label, char (&text)[Range_Text_Size],
			      std::vector<int> &vids, std::string *typed = nullptr)
{
	std::fprintf(out, "%s(%s):", label, text);
	std::fflush(out);
	std::string line;
	bool cut = false;
	// The line limit is far above the size of the remembered text, so an overlong list is read as
	// a whole and refused, with none of it left over for the next prompt.
	if (!Prompt_Line(in, 998, line, &cut))
		return false;
	const std::string answer = line.empty() ? std::string(text) : line;
	if (typed)
		*typed = answer;
	// VIDs run from 1 to SW_VTU_SIZE - 1, so a list of this size has room for the full range named
	// once.
	std::vector<int> list(SW_VTU_SIZE);
	int count = 0;
	char copy[Range_Text_Size];
	// An answer longer than the remembered text is refused rather than cut.
	if (cut || !ZEM_Int_Range_To_Int_List2(answer.c_str(), copy, sizeof(copy), true, list.data(), list.size(), &count,
					      1, SW_VTU_SIZE - 1)) {
		std::fprintf(out, "Range: %s - bad value\n", answer.c_str());
		return false;
	}
	Fixed_Text_Set(text, copy);
	// The list was made at full size for the parser; its first count numbers are the result.
	vids.assign(list.begin(), list.begin() + count);
	return true;
}

// An enumeration prompt: the answer must lie in 0 to max ("Value out of range!" otherwise).
bool Switch_Prompt_Choice(std::FILE *in, std::FILE *out, const char *label, const char *choices, const char *current,
			  int max, int32_t &value)
{
	// The text lookup can give null for a stored value it does not know, and null must not reach
	// %s.
	std::fprintf(out, "%s(%s)(%s):", label, choices, current ? current : "");
	std::fflush(out);
	std::string line;
	if (!Prompt_Line(in, 18, line))
		return false;
	// Enter counts as an answer with the value unchanged. A caller editing several ports will
	// therefore write the first port's value to all of them.
	if (line.empty())
		return true;
	const int answer = std::atoi(line.c_str());
	if (answer < 0 || answer > max) {
		std::fprintf(out, "Value out of range!\n");
		return false;
	}
	value = answer;
	return true;
}

// Follows the same rules as Switch_Prompt_Choice, but lists the modes on lines of their own
// because their texts are too long for one prompt.
bool Switch_Prompt_Auto_Mode(std::FILE *in, std::FILE *out, const char *label, int32_t &value)
{
	std::fprintf(out, "Autonegotiation mode:\n");
	for (int i = 0; i <= 11; i++)
		std::fprintf(out, i < 10 ? "%d  - %s\n" : "%d - %s\n", i, SW_Auto_Mode_Long_Text(i));
	std::fprintf(out, "%s(%s):", label, SW_Auto_Mode_Long_Text(value) ? SW_Auto_Mode_Long_Text(value) : "");
	std::fflush(out);
	std::string line;
	if (!Prompt_Line(in, 18, line))
		return false;
	if (line.empty())
		return true;
	const int answer = std::atoi(line.c_str());
	// The bound 11 is the last mode printed by the loop above; both must change together.
	if (answer < 0 || answer > 11) {
		std::fprintf(out, "Value out of range!\n");
		return false;
	}
	value = answer;
	return true;
}

// "Port VID" checked whole against 1 to 4095 before the 16-bit store.
bool Switch_Prompt_VID(std::FILE *in, std::FILE *out, const char *label, uint16_t &vid)
{
	// Held as an int until checked: 65537 stored in 16 bits would turn into 1 and pass. The check
	// also applies after Enter, so a current VID of 0 is refused until a valid one is typed.
	int value = vid;
	if (!Switch_Prompt_Number(in, out, label, value))
		return false;
	if (value < 1 || value > SW_VTU_SIZE - 1) {
		std::fprintf(out, "VID %d out of range\n", value);
		return false;
	}
	vid = static_cast<uint16_t>(value);
	return true;
}

namespace {

// The keys are matched by the switch in VLAN_Menu, except a, s, l, d and r, which Common_Item
// handles. The text holds no current values, so it needs no formatting.
constexpr const char *VLAN_Menu_Text =
	"1. VTU Entries Config Print *CFG*\n3. Remove all VTU entries *CFG*\np. VTU Entries Status Print =dev=\n"
	"z. Set existing VLANs range *CFG*\nx. Remove existing VLANs range *CFG*\nc. Set Access Mode to Port range *GFG*\n"
	"v. Set Trunk Mode to Port range *GFG*\nb. Set Default Mode to Port range *GFG*\nn. Set TDM QOS Mode *GFG*\n"
	"m. Set Default TDM QOS Mode *GFG*\ng. Get VLANs Properties *CFG*\na. Switch: Apply Changes\n"
	"s. Switch: Save Running Config To Startup Config\nl. Switch: Load Startup Config To Running Config\n"
	"d. Switch: Reset Running Config To Factory Settings\nr. Switch: ReInit\n0. Back\n";

// The yes/no port fields of the two tabs, by menu key.
struct Port_Flag_Key_t {
	// Compared with the key after it was made lower case, so letters in these tables must be lower
	// case.
	char Key;
	const char *Label;
	// A pointer to member lets one edit routine serve all the flags in both tables.
	int32_t SW_Config_Port_Struct_t::*Field;
};

// The tab's other keys need different prompts and are handled in its switch. This table is
// searched first, so a key listed here would hide a case with the same key.
const Port_Flag_Key_t VLAN_Tab_Flags[] = {
	{'3', "Force Default VID", &SW_Config_Port_Struct_t::VID_Force_Default},
	{'5', "Discard Tagged", &SW_Config_Port_Struct_t::Discard_Tagged},
	{'6', "Discard Untagged", &SW_Config_Port_Struct_t::Discard_Untagged},
	{'8', "Use Core Tag", &SW_Config_Port_Struct_t::Use_Core_Tag},
};

// The rates of priorities 1 to 3 are yes/no fields, while Pri0Rate takes a value from Rate_Choices
// and is therefore not in this table.
const Port_Flag_Key_t QOS_Tab_Flags[] = {
	{'4', "Pri1Rate", &SW_Config_Port_Struct_t::Pri1Rate},
	{'5', "Pri2Rate", &SW_Config_Port_Struct_t::Pri2Rate},
	{'6', "Pri3Rate", &SW_Config_Port_Struct_t::Pri3Rate},
	{'7', "PrioMapRule", &SW_Config_Port_Struct_t::PrioMapRule},
	{'8', "IP prio", &SW_Config_Port_Struct_t::IP_Prio},
	{'9', "User prio", &SW_Config_Port_Struct_t::User_Prio},
};

// One object serves one visit to a menu. Its references point into the program's switch control,
// so an edit takes effect in the running record at once and outlives the object; nothing has to be
// copied back.
class Switch_Menu_t {
public:
	// Switch_Control and its Running_Config are dereferenced here, so they must exist before
	// construction; the entry functions at the end of the file see to that. The path is kept as a
	// pointer and must outlive the object.
	Switch_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program, const char *path)
		: P(program), C(*program.Switch_Control), R(*program.Switch_Control->Running_Config), In(program.In),
		  Out(program.Out), Path(path)
	{
	}
	void VLAN_Menu(uint8_t *force_exit);
	void Control_Menu(uint8_t *force_exit);
	// Adds or replaces one VID's entry from the answers; removes the entries of a VID range.
	void VTU_Entry_Edit();
	void VTU_Range_Remove();

private:
	AT91_IRQ_Test_Processor_Cli_t &P;
	Switch_Control_t &C;
	SW_Config_Struct_t &R;
	std::FILE *In;
	std::FILE *Out;
	// Where item s saves. Loading and the saved check use C.Startup_File instead.
	const char *Path;

	void Header_Print(const char *text);
	bool Confirmed(const char *label)
	{
		// Starts as no, so Enter, Ctrl-C and the end of input all count as a refusal.
		int yes = 0;
		return Switch_Prompt_Yes_No(In, Out, label, yes) && yes;
	}
	bool Ports_Ask(std::vector<int> &ports)
	{
		return Switch_Prompt_Port_Range(In, Out, "Ports Range", Switch_Ports_Range_Text, ports, 0, SW_PORTS - 1);
	}
	// Ports_Ask that also refuses an empty range, saying so.
	bool Ports_Ask_Some(std::vector<int> &ports)
	{
		if (!Ports_Ask(ports))
			return false;
		if (ports.empty()) {
			std::fprintf(Out, "Range is empty\n");
			return false;
		}
		return true;
	}
	// The port ranges of the sub-menus, through the general range parser: a text that does not
	// parse prints "ERROR: <parser>(\"<text>\") - Failed" (parser "Range" in the ports menu,
	// "Range_Str_To_Vector" in the others); an empty range "Range is empty". The answer
	// becomes the remembered text.
	bool Sub_Ports_Ask(std::vector<int> &ports, int min, int max, const char *parser)
	{
		return Sub_Range_Ask("Ports Range", Switch_Ports_Range_Text, ports, min, max, parser);
	}
	bool Sub_Range_Ask(const char *label, char (&text)[Range_Text_Size], std::vector<int> &list, int min, int max,
			   const char *parser);
	// The common items of both top menus; false when the key is not one of them.
	bool Common_Item(char key);
	void VLANs_Set();
	void VLANs_Remove();
	// Returns true when the menu text must be shown again.
	bool Access_Mode();
	bool Trunk_Mode();
	void Default_Mode();
	bool TDM_Priority();
	// The low-level sub-menus; each returns with force_exit set on "00".
	void Ports_Menu(uint8_t *force_exit);
	void VLAN_Tab_Menu(uint8_t *force_exit);
	void QOS_Tab_Menu(uint8_t *force_exit);
	void VTU_Tab_Menu(uint8_t *force_exit);
	// One answer line of a menu: false at "0"; "00" and the end of input also set force_exit.
	bool Menu_Line(std::string &line, uint8_t *force_exit);
	// Asks the ports and runs edit on each; "Range is empty" when none.
	template <typename F> void Ports_Edit(F &&edit);
	void Port_Texts(const char *(*text)(uint32_t), int32_t SW_Config_Port_Struct_t::*field);
	void Port_Flags(int32_t SW_Config_Port_Struct_t::*field);
	// A yes/no or enumeration field asked for a range of ports, the first port's value shown.
	void Port_Flag_Edit(const char *label, int32_t SW_Config_Port_Struct_t::*field)
	{
		// Yes/no prompts return false on Enter, so Enter leaves the ports as they are even where
		// their values differ. Port_Choice_Edit behaves differently.
		Ports_Edit([&](const std::vector<int> &ports) {
			int value = R.Port[ports.front()].*field;
			if (Switch_Prompt_Yes_No(In, Out, label, value))
				for (const int n : ports)
					R.Port[n].*field = value;
		});
	}
	// Edits the flag of key from the tab's table; false when key names none.
	template <std::size_t N> bool Port_Flag_Key(char key, const Port_Flag_Key_t (&flags)[N])
	{
		// Returns true for a key of the table even when the question was then abandoned, so the
		// caller does not go on to look for the key elsewhere.
		for (const Port_Flag_Key_t &flag : flags)
			if (flag.Key == key) {
				Port_Flag_Edit(flag.Label, flag.Field);
				return true;
			}
		return false;
	}
	void Port_Choice_Edit(const char *label, const char *choices, const char *(*text)(uint32_t), int max,
			      int32_t SW_Config_Port_Struct_t::*field)
	{
		// Enter is accepted here with the first port's value: if ports 1 and 2 hold 1 and 3, both
		// hold 1 afterwards. A refused answer changes neither, since the value is a local copy
		// until then.
		Ports_Edit([&](const std::vector<int> &ports) {
			int32_t value = R.Port[ports.front()].*field;
			if (Switch_Prompt_Choice(In, Out, label, choices, text(static_cast<uint32_t>(value)), max, value))
				for (const int n : ports)
					R.Port[n].*field = value;
		});
	}
};

bool Switch_Menu_t::Menu_Line(std::string &line, uint8_t *force_exit)
{
	std::fflush(Out);
	// Drops a mark left from before this line, so that later checks tell of answers given after
	// it.
	Console_Input_Interrupted_Take();
	// The end of input becomes "00", which unwinds the nested menus; a plain retry would fail
	// again without end.
	if (!Console_Line_Read(In, 998, line))
		line = "00";
	if (line == "00")
		*force_exit = 1;
	// The whole line is compared: "0" leaves one level and "00" all of them, while "05" is handed
	// back as an ordinary line. The flag is set here but never cleared.
	return line != "0" && line != "00";
}

// The callback is called once with the whole list, so it can ask one question and store the answer
// in all ports. It is not called for a refused or empty range, so front() is defined inside it.
template <typename F> void Switch_Menu_t::Ports_Edit(F &&edit)
{
	std::vector<int> ports;
	if (!Sub_Ports_Ask(ports, 0, SW_PORTS - 1, "Range_Str_To_Vector"))
		return;
	edit(ports);
}

// Remembers the answer as typed, once it has parsed and before the test for emptiness; a text that
// yields no numbers is therefore offered again at the next prompt.
bool Switch_Menu_t::Sub_Range_Ask(const char *label, char (&text)[Range_Text_Size], std::vector<int> &list, int min,
				  int max, const char *parser)
{
	std::fprintf(Out, "%s(%s):", label, text);
	std::fflush(Out);
	std::string answer;
	if (!Prompt_Line(In, Range_Text_Size - 2, answer))
		return false;
	// The remembered text is parsed again with this caller's limits. A "0" stored by a menu that
	// allows port 0 lies outside the 1 to 2 of the ports menu.
	if (answer.empty())
		answer = text;
	if (answer.size() >= Range_Text_Size || !Range_Str_To_Vector(answer, list, min, max, false)) {
		std::fprintf(Out, "ERROR: %s(\"%s\") - Failed\n", parser, answer.c_str());
		return false;
	}
	Fixed_Text_Set(text, answer);
	if (list.empty()) {
		std::fprintf(Out, "Range is empty\n");
		return false;
	}
	return true;
}

// Completes a menu line: the caller has printed the opening bracket, and this adds the ports in
// index order and closes it. A value without a text is shown as empty.
void Switch_Menu_t::Port_Texts(const char *(*text)(uint32_t), int32_t SW_Config_Port_Struct_t::*field)
{
	for (int n = 0; n < SW_PORTS; n++) {
		const char *shown = text(static_cast<uint32_t>(R.Port[n].*field));
		std::fprintf(Out, " %s:%s", SW_Port_Names[n], shown ? shown : "");
	}
	std::fprintf(Out, " )\n");
}

void Switch_Menu_t::Port_Flags(int32_t SW_Config_Port_Struct_t::*field)
{
	for (int n = 0; n < SW_PORTS; n++)
		std::fprintf(Out, " %s:%s", SW_Port_Names[n], R.Port[n].*field ? "True" : "False");
	std::fprintf(Out, " )\n");
}

// The text is shown on entry, after Ctrl-C and after an unknown key or an empty line. After a
// known item it is not repeated, so the item's output stays in view.
void Switch_Menu_t::Ports_Menu(uint8_t *force_exit)
{
	bool show = true;
	std::string line;
	while (true) {
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			show = true;
		if (show) {
			std::fprintf(Out, "\nPorts Setting Menu:\n (Ports range: %s)\n1. Get port Auto Mode *CFG*\n2. Set port Auto Mode *CFG* (",
				     Switch_Ports_Range_Text);
			std::vector<int> ports(64);
			int count = 0;
			// Only the ports of the remembered range are listed with their modes. No copy of the
			// text is wanted, hence the null buffer, and a text that does not parse simply leaves
			// the list out.
			if (Int_Range_To_Int_List(Switch_Ports_Range_Text, nullptr, 0, ports.data(), ports.size(), &count, 0,
						  SW_PORTS - 1))
				for (int i = 0; i < count; i++)
					std::fprintf(Out, " %s:%s", SW_Port_Names[ports[i]],
						     SW_Auto_Mode_Long_Text(R.Port[ports[i]].Auto_Mode));
			std::fprintf(Out, " )\na. Switch: Apply Changes\np. Ports Status Print =dev=\n0. Back\n");
		}
		show = false;
		if (!Menu_Line(line, force_exit))
			return;
		// The cast is needed because tolower is undefined for negative char values. An empty line
		// gives '\0', which matches no item.
		const char key = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
		if (key == '1') {
			std::fprintf(Out, " Port | Speed Auto Mode\n");
			for (int n = 1; n <= 2; n++)
				std::fprintf(Out, " %-4s | %s\n", SW_Port_Names[n], SW_Auto_Mode_Long_Text(R.Port[n].Auto_Mode));
		} else if (key == '2') {
			std::vector<int> ports;
			// Modes are set for ports 1 and 2 only, the same two that item 1 prints.
			if (!Sub_Ports_Ask(ports, 1, 2, "Range"))
				continue;
			// The first port's mode is the preset, and Enter accepts it for both ports when both
			// are listed.
			int32_t mode = R.Port[ports.front()].Auto_Mode;
			if (Switch_Prompt_Auto_Mode(In, Out, "Port Auto Mode", mode))
				for (const int n : ports)
					R.Port[n].Auto_Mode = mode;
		} else if (key == 'a') {
			// Until this item the edits exist in the running record alone; here it is passed on
			// together with the last applied one.
			Switch_Config_Apply(C, R, *C.Applied_Config, true, true);
		} else if (key == 'p') {
			Switch_Ports_Live_Print(C);
		} else {
			show = true;
		}
	}
}

void Switch_Menu_t::VLAN_Tab_Menu(uint8_t *force_exit)
{
	bool show = true;
	std::string line;
	while (true) {
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			show = true;
		if (show) {
			std::fprintf(Out, "\nVLAN Tab Setting Menu:\n (Ports range: %s)\n1. VLAN Tab Config Print *CFG*\n2. Port VID (",
				     Switch_Ports_Range_Text);
			for (int n = 0; n < SW_PORTS; n++)
				std::fprintf(Out, " %s:%d", SW_Port_Names[n], R.Port[n].VID);
			std::fprintf(Out, " ) *CFG*\n3. Force Default VID (");
			Port_Flags(&SW_Config_Port_Struct_t::VID_Force_Default);
			std::fprintf(Out, "4. Vlan Dot1q Mode (");
			Port_Texts(SW_Dot1Q_Mode_Display, &SW_Config_Port_Struct_t::Dot1Q_Mode);
			std::fprintf(Out, "5. Discard Tagged (");
			Port_Flags(&SW_Config_Port_Struct_t::Discard_Tagged);
			std::fprintf(Out, "6. Discard Untagged (");
			Port_Flags(&SW_Config_Port_Struct_t::Discard_Untagged);
			std::fprintf(Out, "7. Egress Mode (");
			Port_Texts(SW_Egress_Mode_Display, &SW_Config_Port_Struct_t::Egress_Mode);
			std::fprintf(Out, "8. Use Core Tag (");
			Port_Flags(&SW_Config_Port_Struct_t::Use_Core_Tag);
			std::fprintf(Out, "9. Egress Rate (");
			Port_Texts(SW_Rate_Display, &SW_Config_Port_Struct_t::Egress_Rate);
			std::fprintf(Out, "b. Bytes Count (");
			for (int n = 0; n < SW_PORTS; n++)
				std::fprintf(Out, " %s:Limit MGMT(%s),Count IFG(%s),Count Pre(%s)", SW_Port_Names[n],
					     R.Port[n].Limit_MGMT ? "True" : "False", R.Port[n].Count_IFG ? "True" : "False",
					     R.Port[n].Count_Pre ? "True" : "False");
			std::fprintf(Out, " )\na. Switch: Apply Changes\np. VLAN Tab Status Print =dev=\n0. Back\n");
		}
		if (!Menu_Line(line, force_exit))
			return;
		const char key = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
		// The text contains the current values, so it is shown again after an item and an edit can
		// be seen at once. Applying and an empty line leave the screen as it is.
		show = key != 'a' && !line.empty();
		if (Port_Flag_Key(key, VLAN_Tab_Flags))
			continue;
		switch (key) {
		case '1':
			Switch_VLAN_Tab_Config_Print(C);
			break;
		case '2':
			// The VID is asked into a local copy, so a refused number leaves the listed ports
			// unchanged.
			Ports_Edit([&](const std::vector<int> &ports) {
				uint16_t vid = R.Port[ports.front()].VID;
				if (Switch_Prompt_VID(In, Out, "Port VID", vid))
					for (const int n : ports)
						R.Port[n].VID = vid;
			});
			break;
		case '4':
			Port_Choice_Edit("Vlan Dot1q Mode", "0(Disable)/1(Fallback)/2(Check)/3(Secure)", SW_Dot1Q_Mode_Display, 3,
				 &SW_Config_Port_Struct_t::Dot1Q_Mode);
			break;
		case '7':
			Port_Choice_Edit("Egress Mode", "0(Unmodify egress)/1(Untagged egress)/2(Tagged egress)/3(Add tag)",
			       SW_Egress_Mode_Display, 3, &SW_Config_Port_Struct_t::Egress_Mode);
			break;
		case '9':
			Port_Choice_Edit("Egress Rate",
			       Rate_Choices, SW_Rate_Display, 12, &SW_Config_Port_Struct_t::Egress_Rate);
			break;
		case 'b':
			Ports_Edit([&](const std::vector<int> &ports) {
				// The three answers are gathered in local variables and stored after the last
				// question, so Ctrl-C at any of them leaves the ports as they were.
				SW_Config_Port_Struct_t &first = R.Port[ports.front()];
				int limit = first.Limit_MGMT, ifg = first.Count_IFG, pre = first.Count_Pre;
				// The value members are references to limit, ifg and pre, so the loop writes its
				// answers into those variables.
				const struct {
					const char *label;
					int &value;
				} questions[] = {{"BytesCount. Limit MGMT", limit}, {"BytesCount. Count IFG", ifg},
						 {"BytesCount. Count Pre", pre}};
				for (const auto &question : questions) {
					Switch_Prompt_Yes_No(In, Out, question.label, question.value);
					// The prompt's false also covers Enter, so Ctrl-C is asked for separately. The
					// mark is tested without being taken, which lets the menu loop find it and
					// show the menu again.
					if (Console_Input_Interrupted())
						return;
				}
				for (const int n : ports) {
					R.Port[n].Limit_MGMT = limit;
					R.Port[n].Count_IFG = ifg;
					R.Port[n].Count_Pre = pre;
				}
			});
			break;
		case 'a':
			Switch_Config_Apply(C, R, *C.Applied_Config, true, true);
			break;
		case 'p':
			// The status print works from the state of the last read, so the read has to come
			// first.
			Switch_State_Read(C);
			Switch_VLAN_Tab_Status(C);
			break;
		default:
			break;
		}
	}
}

void Switch_Menu_t::QOS_Tab_Menu(uint8_t *force_exit)
{
	// Static, so both ranges survive leaving the menu. They are kept apart from the port range
	// because they hold priorities and DSCP values.
	static char user_prio_text[Range_Text_Size] = "0";
	static char dscp_text[Range_Text_Size] = "0";
	bool show = true;
	std::string line;
	while (true) {
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			show = true;
		if (show)
			std::fprintf(Out, "\nQOS Tab Setting Menu:\n1. QOS Tab Config Print *CFG*\n2. COS Tab Config Print *CFG*\n"
					  "3. Set QOS Pri0Rate *CFG*\n4. Set QOS Pri1Rate *CFG*\n5. Set QOS Pri2Rate *CFG*\n"
					  "6. Set QOS Pri3Rate *CFG*\n7. Set QOS PrioMapRule *CFG*\n8. Set QOS IP prio *CFG*\n"
					  "9. Set QOS User prio *CFG*\nb. Set QOS Port prio *CFG*\nc. Set COS User priority Traff class *CFG*\n"
					  "d. Set COS DCSP Traff class *CFG*\na. Switch: Apply Changes\np. QOS/COS Tab Status Print =dev=\n0. Back\n");
		if (!Menu_Line(line, force_exit))
			return;
		const char key = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
		show = key != 'a' && !line.empty();
		// Serves both class tables. Here max is the last valid index of entries, since the listed
		// numbers are used as indexes directly. The first listed entry supplies the preset, and
		// Enter writes its class to the others.
		auto map = [&](const char *label, char (&text)[Range_Text_Size], uint8_t *entries, int max) {
			std::vector<int> list;
			if (!Sub_Range_Ask(label, text, list, 0, max, "Range_Str_To_Vector"))
				return;
			int value = entries[list.front()];
			if (!Switch_Prompt_Number(In, Out, "Traff_class", value))
				return;
			// Checked as an int before it is narrowed: 256 stored in 8 bits would become class 0.
			if (value < 0 || value > 3) {
				std::fprintf(Out, "Value out of range!\n");
				return;
			}
			for (const int i : list)
				entries[i] = static_cast<uint8_t>(value);
		};
		if (Port_Flag_Key(key, QOS_Tab_Flags))
			continue;
		switch (key) {
		case '1':
			Switch_QOS_Tab_Config_Print(C);
			break;
		case '2':
			Switch_COS_Tab_Config_Print(C);
			break;
		case '3':
			Port_Choice_Edit("Pri0Rate", Rate_Choices, SW_Rate_Display, 12, &SW_Config_Port_Struct_t::Pri0Rate);
			break;
		case 'b':
			Ports_Edit([&](const std::vector<int> &ports) {
				// Enter keeps this preset and still counts as an answer, so the first port's
				// priority goes to all listed ports.
				int value = R.Port[ports.front()].Traff_Class;
				if (!Switch_Prompt_Number(In, Out, "Port prio", value))
					return;
				// Checked whole before the 8-bit store.
				if (value < 0 || value > 7) {
					std::fprintf(Out, "Value out of range!\n");
					return;
				}
				for (const int n : ports)
					R.Port[n].Traff_Class = static_cast<uint8_t>(value);
			});
			break;
		case 'c':
			// A user priority has 3 bits and a DSCP value 6, which gives the last indexes 7 here
			// and 63 in the next item.
			map("User priority Range", user_prio_text, R.COS_User_Prio, 7);
			break;
		case 'd':
			map("DCSP Range", dscp_text, R.COS_DSCP, 63);
			break;
		case 'a':
			Switch_Config_Apply(C, R, *C.Applied_Config, true, true);
			break;
		case 'p':
			Switch_State_Read(C);
			Switch_QOS_Tab_Status(C);
			Switch_COS_Tab_Status(C);
			break;
		default:
			break;
		}
	}
}

// All answers go into a local copy that is written to the table at the very end, so leaving early
// at any question changes neither the entry nor the count.
void Switch_Menu_t::VTU_Entry_Edit()
{
	uint16_t vid = 1;
	if (!Switch_Prompt_VID(In, Out, "Port VID", vid))
		return;
	// The VID is the index into the table; the prompt above has limited it to the table's range.
	SW_VTU_Entry_t entry = R.VTU[vid];
	const bool existed = entry.Valid != 0;
	// A slot that is not valid can still hold old data, because removing all entries clears only
	// the Valid marks. It is wiped here so that old member tags do not appear as presets.
	if (!existed) {
		std::memset(&entry, 0, sizeof(entry));
		entry.VID = vid;
	}
	// These fields restart from zero even for an existing entry. Its member tags are kept and
	// serve as presets for the questions below.
	entry.DBNum = 0;
	std::memset(entry.Port_State, 0, sizeof(entry.Port_State));
	entry.SID = 0;
	entry.VID_Policy = 0;
	entry.VID_Pri_Override = 0;
	entry.VID_Priority = 0;
	for (int n = 0; n < SW_PORTS; n++) {
		// The names and questions go by menu port, but the tags are stored by the switch's own
		// port number, so n must not be used as the index here.
		const int s = Switch_Port_Number_Get(n);
		int32_t tag = entry.Member_Tag[s];
		const std::string label = std::string("Tagging of Port ") + SW_Port_Names[n];
		// The result is not used: after an answer out of range the port keeps its tag and the
		// questions go on with the next port.
		Switch_Prompt_Choice(In, Out, label.c_str(), "0(Unmodified)/1(None)/2(Untagged)/3(Tagged)",
				     SW_Member_Tag_Display(static_cast<uint32_t>(tag)), 3, tag);
		// Ctrl-C at any question leaves the entry as it was.
		if (Console_Input_Interrupted())
			return;
		entry.Member_Tag[s] = static_cast<uint8_t>(tag);
	}
	// The preset is 0 even for an existing entry, so its earlier priority has to be typed again to
	// be kept.
	int priority = 0;
	if (Switch_Prompt_Number(In, Out, "VID Priority", priority)) {
		if (priority < 0 || priority > 7) {
			std::fprintf(Out, "Value out of range!\n");
			return;
		}
		entry.VID_Priority = static_cast<uint8_t>(priority);
	}
	if (Console_Input_Interrupted())
		return;
	int override_priority = 0;
	Switch_Prompt_Yes_No(In, Out, "VID Priority Override?", override_priority);
	if (Console_Input_Interrupted())
		return;
	entry.VID_Pri_Override = override_priority;
	entry.Valid = 1;
	R.VTU[vid] = entry;
	// The count grows for a new entry only. With 5 valid entries, replacing one leaves 5 and
	// adding one gives 6.
	if (!existed)
		R.VTU_Count++;
}

// The entries are zeroed in full, so nothing of them is left as a preset when a VID is added
// again. A refused range returns before any change.
void Switch_Menu_t::VTU_Range_Remove()
{
	std::vector<int> vids;
	if (!Switch_Prompt_VLAN_Range(In, Out, "VLAN IDs Range", Switch_VLAN_Range_Text, vids))
		return;
	for (const int vid : vids)
		std::memset(&R.VTU[vid], 0, sizeof(SW_VTU_Entry_t));
	std::fprintf(Out, "Removed %d VTU Table entries\n", static_cast<int>(vids.size()));
	// Counted afresh from the table, since the range may include VIDs that had no valid entry and
	// subtracting its length would then be wrong.
	R.VTU_Count = Switch_VTU_Valid_Count(R);
}

void Switch_Menu_t::VTU_Tab_Menu(uint8_t *force_exit)
{
	bool show = true;
	std::string line;
	while (true) {
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			show = true;
		if (show)
			std::fprintf(Out, "\nVTU Tab Setting Menu:\n1. VTU Entries Config Print *CFG*\n2. Add/Replace VTU Entry *CFG*\n"
					  "3. Remove all VTU entries *CFG*\n4. Remove VTU entries range *CFG*\n"
					  "a. Switch: Apply Changes\np. VTU Entries Status Print =dev=\n0. Back\n");
		if (!Menu_Line(line, force_exit))
			return;
		const char key = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
		show = key != 'a' && !line.empty();
		switch (key) {
		case '1':
			Switch_VTU_Tab_Config_Print(C);
			break;
		case '2':
			VTU_Entry_Edit();
			break;
		case '3':
			// Clears the marks and leaves the other data in place; the Valid mark alone decides
			// whether an entry counts.
			for (auto &entry : R.VTU)
				entry.Valid = 0;
			R.VTU_Count = 0;
			break;
		case '4':
			VTU_Range_Remove();
			break;
		case 'a':
			Switch_Config_Apply(C, R, *C.Applied_Config, true, true);
			break;
		case 'p': {
			// Both flags are forced on for this one read and print and then put back, so that
			// later reads follow the settings they had before.
			const uint8_t read = C.Read_From_Switch, print = C.Print_Output;
			C.Read_From_Switch = 1;
			C.Print_Output = 1;
			Switch_State_Read(C);
			Switch_VTU_Tab_Status(C);
			C.Read_From_Switch = read;
			C.Print_Output = print;
			break;
		}
		default:
			break;
		}
	}
}

void Switch_Menu_t::Control_Menu(uint8_t *force_exit)
{
	// With false this entry only loads the driver; item r passes true for a full restart.
	Switch_Driver_Init(false);
	bool show = true;
	std::string line;
	while (true) {
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			show = true;
		if (show) {
			char text[1200];
			// Formatted here in advance because Header_Print prints its text as it stands. A
			// longer text would be cut at the buffer's size, so the buffer must grow with the
			// menu.
			std::snprintf(text, sizeof(text),
				      "1. Set Max Frame Size (%s) *CFG*\n2. Get Ports Status =dev=\n3. Set Ports\n4. Get VLAN Tab =dev=\n"
				      "5. Set VLAN Tab\n6. Get VTU Entries =dev=\n7. Set VTU Entries\n8. Get/Set QOS Tab\n"
				      "a. Switch: Apply Changes\nc. Switch: Print Running Config\np. Switch: Print Status\n"
				      "s. Switch: Save Running Config To Startup Config\nl. Switch: Load Startup Config To Running Config\n"
				      "d. Switch: Reset Running Config To Factory Settings\nr. Switch: ReInit\n<Enter>. -\n0. Exit\n"
				      "00. Force Exit\n\n",
				      R.Max_Frame_Size ? "1632 Bytes" : "1522 Bytes");
			Header_Print(text);
		}
		show = false;
		if (!Menu_Line(line, force_exit))
			break;
		const char key = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
		switch (key) {
		case '1': {
			int32_t size = R.Max_Frame_Size;
			std::fprintf(Out, "Max Frame Size(0(1522 Bytes)/1(1632 Bytes))(%s):", size ? "1632 Bytes" : "1522 Bytes");
			std::fflush(Out);
			std::string answer;
			if (Prompt_Line(In, 18, answer) && !answer.empty()) {
				// The answer is the number of the choice and not a size: 1 selects 1632 bytes,
				// while typing 1632 is out of range.
				const int value = std::atoi(answer.c_str());
				if (value == 0 || value == 1)
					R.Max_Frame_Size = value;
				else
					std::fprintf(Out, "Value out of range!\n");
			}
			break;
		}
		case '2':
			Switch_Ports_Live_Print(C);
			break;
		case '3':
			// A "00" typed inside sets the shared flag, and the test at the end of this loop then
			// leaves this menu as well. After a plain "0" the main text is shown again.
			Ports_Menu(force_exit);
			show = true;
			break;
		case '4': {
			// The state as the last read (p, or a tab's p) left it: the menu's entry only loads
			// the driver, and this item reads nothing, so a fresh session shows zeros here.
			std::vector<int> ports;
			if (Ports_Ask_Some(ports))
				Switch_VLAN_Tab_Status_Ports_Print(C, ports);
			break;
		}
		case '5':
			VLAN_Tab_Menu(force_exit);
			show = true;
			break;
		case '6':
			Switch_VTU_Live_Print(C);
			break;
		case '7':
			VTU_Tab_Menu(force_exit);
			show = true;
			break;
		case '8':
			QOS_Tab_Menu(force_exit);
			show = true;
			break;
		case 'c':
			Switch_Config_Short_Print(C);
			break;
		case 'p':
			Switch_State_Read(C);
			Switch_Status_Short_Print(C);
			break;
		default:
			// The shared items are tried last, so a case above would take precedence over one with
			// the same key. An unknown key or Enter shows the menu.
			if (!Common_Item(key))
				show = true;
			break;
		}
		// Menu_Line flushes Out, which need not be the same stream as stdout.
		std::fflush(stdout);
		if (*force_exit)
			break;
	}
	std::fflush(Out);
	// Clears the end-of-file and error marks, so that the next reader of this stream is not turned
	// away at once.
	std::clearerr(In);
}

// The state is checked at each display, so the notes follow the latest edit. They are independent:
// a changed record that is neither applied nor saved shows both.
void Switch_Menu_t::Header_Print(const char *text)
{
	std::fprintf(Out, "\nMarvell Switch Control Main Menu:");
	bool changed = false, not_saved = false;
	Switch_Config_Saved_Check(R, *C.Applied_Config, C.Startup_File.c_str(), *C.Scratch_Config, changed, not_saved);
	if (changed)
		std::fprintf(Out, "(*!!! ZEM Switch Config: Changed, Not Applied)");
	if (not_saved)
		std::fprintf(Out, "(*!!! ZEM Switch Config: Changed, Not Saved)");
	// The text is passed as an argument and not as the format, so a percent sign in it is printed
	// as it is.
	std::fprintf(Out, "\n%s", text);
}

bool Switch_Menu_t::Common_Item(char key)
{
	// The actions capture this object by reference and are run before the function returns. Keys
	// are lower case, so callers convert first.
	const struct {
		char Key;
		std::function<void()> Action;
	} items[] = {
		{'a', [&] { Switch_Config_Apply(C, R, *C.Applied_Config, true, true); }},
		{'s',
		 [&] {
			 std::fprintf(Out, "Save to \"%s\" - %s\n", Path,
				      Switch_Config_Text_Save(R, Path) == 1 ? "Ok" : "Failed");
		 }},
		{'l',
		 [&] {
			 // Loading replaces the running record, and edits not yet saved would be lost; hence
			 // the question. The file is C.Startup_File, which is separate from the path used for
			 // saving.
			 if (Confirmed("Load Startup Config To Running Config?"))
				 std::fprintf(Out, "Switch: Load Startup Config To Running Config - %s\n",
					      Switch_Config_Text_Load(C, C.Startup_File.c_str(), R) ? "Ok" : "Failed");
		 }},
		{'d',
		 [&] {
			 if (Confirmed("Set Factory Settings?")) {
				 // Resets the running record only; the switch follows when the changes are
				 // applied.
				 Switch_Config_Defaults_Set(R);
				 std::fprintf(Out, "Switch: Factory Settings\n");
			 }
		 }},
		{'r',
		 [&] {
			 if (Confirmed("Switch ReInit?"))
				 Switch_Driver_Init(true);
		 }},
	};
	for (const auto &item : items)
		if (item.Key == key) {
			// Returns true even when the user declines the question, since the key itself was
			// known.
			item.Action();
			return true;
		}
	return false;
}

void Switch_Menu_t::VLANs_Set()
{
	std::vector<int> vids;
	std::string typed;
	const bool good = Switch_Prompt_VLAN_Range(In, Out, "VLAN Range", Switch_VLAN_Range_Text, vids, &typed);
	// Ctrl-C leaves before the message and before any port is updated. A bad range goes on: it is
	// reported, no VLAN is set, and the ports are still updated below.
	if (Console_Input_Interrupted())
		return;
	std::fprintf(Out, "VLANs: \"%s\" - %s\n", typed.c_str(), good ? "Ok" : "Failed");
	if (good)
		Switch_VLANs_Set_List(C, vids.data(), static_cast<int>(vids.size()), true);
	for (int n = 0; n < SW_PORTS; n++)
		Switch_VLAN_Port_Update(C, n);
}

void Switch_Menu_t::VLANs_Remove()
{
	// Puts the preset back to "1", so that Enter does not remove a range that was typed earlier to
	// set VLANs.
	Fixed_Text_Set(Switch_VLAN_Range_Text, "1");
	std::vector<int> vids;
	std::string typed;
	const bool good = Switch_Prompt_VLAN_Range(In, Out, "VLAN Range", Switch_VLAN_Range_Text, vids, &typed);
	if (Console_Input_Interrupted())
		return;
	std::fprintf(Out, "VLANs: \"%s\" - %s\n", typed.c_str(), good ? "Ok" : "Failed");
	if (!good)
		return;
	int printed = 0;
	for (const int vid : vids) {
		SW_VTU_Entry_t &entry = R.VTU[vid];
		// Noted before Switch_VTU_Entry_Init is given the entry, because both the count and the
		// printed list depend on the state it had before.
		const bool was_valid = entry.Valid != 0;
		Switch_VTU_Entry_Init(entry, static_cast<uint16_t>(vid));
		if (was_valid) {
			entry.Valid = 0;
			// Lowered for entries that were valid, so VIDs in the range without an entry do not
			// disturb the count.
			R.VTU_Count--;
			std::fprintf(Out, " %4d", vid);
			// Starts a new line after 16 numbers: 20 removed VLANs print as 16 and 4.
			if (++printed % 16 == 0)
				std::fprintf(Out, "\n");
		}
	}
	std::fprintf(Out, "\n");
}

// A refused VID returns true and brings the menu text back. No port has been changed at that
// point.
bool Switch_Menu_t::Access_Mode()
{
	std::vector<int> ports;
	if (!Ports_Ask_Some(ports))
		return false;
	uint16_t vid = R.Port[ports.front()].VID;
	if (!Switch_Prompt_VID(In, Out, "Port VID", vid))
		return true;
	for (const int n : ports) {
		R.Port[n].VID = vid;
		R.VLAN_Port_Type[n] = SW_VLAN_Port_Type_ACCESS;
		// Must follow the two assignments, because the call gets just the port number and has to
		// find the new VID and type in the configuration.
		Switch_VLAN_Port_Update(C, n);
	}
	Switch_VLAN_Config_Summary_Print(C);
	return false;
}

// All questions are asked before the first port is changed, so Ctrl-C at any of them leaves the
// ports as they were.
bool Switch_Menu_t::Trunk_Mode()
{
	std::vector<int> ports;
	if (!Ports_Ask_Some(ports))
		return false;
	const int first = ports.front();
	uint16_t vid = R.Port[first].VID;
	if (!Switch_Prompt_VID(In, Out, "Port VID", vid))
		return true;
	int tag_all = R.Port[first].Discard_Tagged;
	Switch_Prompt_Yes_No(In, Out, "Tag All", tag_all);
	if (Console_Input_Interrupted())
		return true;
	// The range is edited in a copy of the first port's list. A bad answer therefore leaves the
	// stored list intact, and the remembered range of the other VLAN items is not touched.
	char text[Range_Text_Size];
	Fixed_Text_Set(text, Fixed_Text_View(R.VLAN_Port_List[first]));
	std::vector<int> vids;
	const bool good = Switch_Prompt_VLAN_Range(In, Out, "VLAN Range", text, vids);
	if (Console_Input_Interrupted())
		return true;
	std::fprintf(Out, "Allowed VLANs: \"%s\" - %s\n", text, good ? "Ok" : "Failed");
	// After a bad range no port is changed, not even its VID, although the summary is still
	// printed.
	if (good) {
		for (const int n : ports) {
			R.Port[n].VID = vid;
			R.Port[n].Egress_Mode = tag_all ? SW_Egress_Mode_TAGGED_EGRESS : SW_Egress_Mode_UNTAGGED_EGRESS;
			R.VLAN_Port_Type[n] = SW_VLAN_Port_Type_TRUNK;
			Fixed_Text_Set(R.VLAN_Port_List[n], text);
			Switch_VLAN_Port_Update(C, n);
		}
	}
	Switch_VLAN_Config_Summary_Print(C);
	return false;
}

// Sets the type alone and leaves the port's VID as it is; the update call then works from the new
// type.
void Switch_Menu_t::Default_Mode()
{
	std::vector<int> ports;
	if (!Ports_Ask_Some(ports))
		return;
	for (const int n : ports) {
		R.VLAN_Port_Type[n] = SW_VLAN_Port_Type_DEFAULT;
		Switch_VLAN_Port_Update(C, n);
	}
	Switch_VLAN_Config_Summary_Print(C);
}

bool Switch_Menu_t::TDM_Priority()
{
	int priority = R.Port[0].Traff_Class;
	// Enter keeps the shown priority but still goes on, so it also resets the priority fields of
	// all ports below.
	if (!Switch_Prompt_Number(In, Out, "TDM prio(0-7)", priority))
		return false;
	// Checked whole before the 8-bit store.
	if (priority < 0 || priority > 7) {
		std::fprintf(Out, "TDM prio %d out of range\n", priority);
		return true;
	}
	for (auto &port : R.Port) {
		port.Traff_Class = 0;
		port.PrioMapRule = 0;
		port.IP_Prio = 0;
		port.User_Prio = 1;
	}
	// Has to come after the loop, which sets the class of all ports to 0, port 0 included. With
	// priority 6, port 0 ends with 6 and the rest with 0.
	R.Port[0].Traff_Class = static_cast<uint8_t>(priority);
	Switch_VLAN_Config_Summary_Print(C);
	return false;
}

// Reads its lines itself rather than through Menu_Line, and it treats upper case differently from
// the other menus. After most items the text is not repeated; some actions ask for it through
// their return value.
void Switch_Menu_t::VLAN_Menu(uint8_t *force_exit)
{
	Switch_Driver_Init(false);
	bool show = true;
	std::string line;
	while (true) {
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			show = true;
		if (show)
			Header_Print(VLAN_Menu_Text);
		std::fflush(Out);
		show = false;
		Console_Input_Interrupted_Take();
		// The end of input leaves as "00" does.
		if (!Console_Line_Read(In, 998, line))
			line = "00";
		if (line == "00") {
			*force_exit = 1;
			break;
		}
		if (line == "0")
			break;
		// For example, P becomes p, while Z stays as it is, matches no case and just shows the
		// menu again.
		char key = line.empty() ? '\0' : line[0];
		// Item letters other than b, c, g, m, n, v, x and z are taken in either case.
		if (key >= 'A' && key <= 'Z' && std::strchr("BCGMNVXZ", key) == nullptr)
			key = static_cast<char>(key - 'A' + 'a');
		switch (key) {
		case '1':
			Switch_VTU_Tab_Config_Print(C);
			Switch_VLAN_Tab_Config_Print(C);
			break;
		case '3':
			for (auto &entry : R.VTU)
				entry.Valid = 0;
			R.VTU_Count = 0;
			show = true;
			break;
		case 'p':
			// One read supplies the state for the three prints that follow.
			Switch_State_Read(C);
			Switch_VTU_Tab_Status(C);
			Switch_VLAN_Tab_Status(C);
			Switch_VLAN_Status_Summary(C);
			break;
		case 'z':
			VLANs_Set();
			break;
		case 'x':
			VLANs_Remove();
			break;
		case 'c':
			show = Access_Mode();
			break;
		case 'v':
			show = Trunk_Mode();
			break;
		case 'b':
			Default_Mode();
			break;
		case 'n':
			show = TDM_Priority();
			break;
		case 'm':
			if (Confirmed("Set Default TDM QOS Mode?")) {
				// The counterpart of TDM_Priority: all ports get the same values, and port 0 loses
				// its special class.
				for (auto &port : R.Port) {
					port.PrioMapRule = 1;
					port.IP_Prio = 1;
					port.User_Prio = 1;
					port.Traff_Class = 0;
				}
				Switch_VLAN_Config_Summary_Print(C);
			}
			break;
		case 'g':
			Switch_VLAN_Config_Summary_Print(C);
			break;
		default:
			if (!Common_Item(key))
				show = true;
			break;
		}
		std::fflush(stdout);
	}
	std::fflush(Out);
	std::clearerr(In);
}

} // namespace

// The control record is fetched on first use and kept by the program, so a later visit finds the
// running record with its earlier edits. The fetch must come before the menu object, which
// dereferences the record.
void Switch_VLAN_Menu(AT91_IRQ_Test_Processor_Cli_t &program, const char *path, uint8_t *force_exit)
{
	if (!program.Switch_Control)
		program.Switch_Config_Fetch();
	Switch_Menu_t menu(program, path);
	menu.VLAN_Menu(force_exit);
}

void Switch_Control_Main_Menu(AT91_IRQ_Test_Processor_Cli_t &program, const char *path, uint8_t *force_exit)
{
	if (!program.Switch_Control)
		program.Switch_Config_Fetch();
	Switch_Menu_t menu(program, path);
	menu.Control_Menu(force_exit);
}

// Runs the single dialogue outside any menu. The path is empty because this dialogue does not
// save.
void Switch_VTU_Entry_Edit(AT91_IRQ_Test_Processor_Cli_t &program)
{
	if (!program.Switch_Control)
		program.Switch_Config_Fetch();
	Switch_Menu_t menu(program, "");
	menu.VTU_Entry_Edit();
}

// Shares the remembered VLAN range with the menus, so Enter here accepts the range last typed
// there.
void Switch_VTU_Range_Remove(AT91_IRQ_Test_Processor_Cli_t &program)
{
	if (!program.Switch_Control)
		program.Switch_Config_Fetch();
	Switch_Menu_t menu(program, "");
	menu.VTU_Range_Remove();
}

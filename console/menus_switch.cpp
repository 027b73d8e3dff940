// The switch menus of the console and their prompts. Every edit changes the running switch
// record only; apply and save run here, in the console process, on its own switch binding.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/console_input.h"
#include "common/fixed_text.h"
#include "common/range_parse.h"
#include "console/menus.h"
#include "switch/switch_apply.h"
#include "switch/switch_driver.h"
#include "switch/switch_status.h"
#include "switch/switch_text.h"
#include "switch/switch_vlans.h"

namespace {

constexpr int Range_Text_Size = 100;

// The menus' remembered range texts, kept between calls.
char Switch_Ports_Range_Text[Range_Text_Size] = "0";
char Switch_VLAN_Range_Text[Range_Text_Size] = "1";

// The answer, or false at the end of input (the value kept).
bool Prompt_Line(std::FILE *in, std::size_t limit, std::string &line)
{
	return Console_Line_Read(in, limit, line);
}

} // namespace

bool Switch_Prompt_Number(std::FILE *in, std::FILE *out, const char *label, int &value)
{
	std::fprintf(out, "%s(%d):", label, value);
	std::fflush(out);
	std::string line;
	if (!Prompt_Line(in, 18, line))
		return false;
	if (!line.empty())
		value = std::atoi(line.c_str());
	return true;
}

bool Switch_Prompt_Yes_No(std::FILE *in, std::FILE *out, const char *label, int &value)
{
	std::fprintf(out, "%s(y/n)(%s):", label, value ? "yes" : "no");
	std::fflush(out);
	std::string line;
	if (!Prompt_Line(in, 18, line) || line.empty())
		return false;
	value = (line[0] == 'y' || line[0] == 'Y') ? 1 : 0;
	return true;
}

bool Switch_Prompt_Port_Range(std::FILE *in, std::FILE *out, const char *label, char (&text)[Range_Text_Size],
			      std::vector<int> &ports, int min, int max)
{
	std::fprintf(out, "%s(%s):", label, text);
	std::fflush(out);
	std::string line;
	bool cut = false;
	if (!Console_Line_Read(in, 998, line, &cut))
		return false;
	const std::string answer = line.empty() ? std::string(text) : line;
	int list[SW_PORTS * 4];
	int count = 0;
	char copy[Range_Text_Size];
	if (cut || !Int_Range_To_Int_List(answer.c_str(), copy, sizeof(copy), list, std::size(list), &count, min, max)) {
		std::fprintf(out, "Range: %s - bad value\n", answer.c_str());
		return false;
	}
	Fixed_Text_Set(text, copy);
	ports.assign(list, list + count);
	return true;
}

bool Switch_Prompt_VLAN_Range(std::FILE *in, std::FILE *out, const char *label, char (&text)[Range_Text_Size],
			      std::vector<int> &vids)
{
	std::fprintf(out, "%s(%s):", label, text);
	std::fflush(out);
	std::string line;
	bool cut = false;
	if (!Console_Line_Read(in, 998, line, &cut))
		return false;
	const std::string answer = line.empty() ? std::string(text) : line;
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
	vids.assign(list.begin(), list.begin() + count);
	return true;
}

// "Port VID" checked whole against 1 to 4095 before the 16-bit store.
bool Switch_Prompt_VID(std::FILE *in, std::FILE *out, const char *label, uint16_t &vid)
{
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

constexpr const char *VLAN_Menu_Text =
	"1. VTU Entries Config Print *CFG*\n3. Remove all VTU entries *CFG*\np. VTU Entries Status Print =dev=\n"
	"z. Set existing VLANs range *CFG*\nx. Remove existing VLANs range *CFG*\nc. Set Access Mode to Port range *GFG*\n"
	"v. Set Trunk Mode to Port range *GFG*\nb. Set Default Mode to Port range *GFG*\nn. Set TDM QOS Mode *GFG*\n"
	"m. Set Default TDM QOS Mode *GFG*\ng. Get VLANs Properties *CFG*\na. Switch: Apply Changes\n"
	"s. Switch: Save Running Config To Startup Config\nl. Switch: Load Startup Config To Running Config\n"
	"d. Switch: Reset Running Config To Factory Settings\nr. Switch: ReInit\n0. Back\n";

class Switch_Menu_t {
public:
	Switch_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program, const char *path)
		: P(program), C(*program.Switch_Control), R(*program.Switch_Control->Running_Config), In(program.In),
		  Out(program.Out), Path(path)
	{
	}
	void VLAN_Menu(uint8_t *force_exit);

private:
	AT91_IRQ_Test_Processor_Cli_t &P;
	Switch_Control_t &C;
	SW_Config_Struct_t &R;
	std::FILE *In;
	std::FILE *Out;
	const char *Path;

	void Header_Print(const char *text);
	bool Confirmed(const char *label)
	{
		int yes = 0;
		return Switch_Prompt_Yes_No(In, Out, label, yes) && yes;
	}
	bool Ports_Ask(std::vector<int> &ports)
	{
		return Switch_Prompt_Port_Range(In, Out, "Ports Range", Switch_Ports_Range_Text, ports, 0, SW_PORTS - 1);
	}
	// The common items of both top menus; false when the key is not one of them.
	bool Common_Item(char key);
	void VLANs_Set();
	void VLANs_Remove();
	// Returns true when the menu text must be shown again.
	bool Access_Mode();
	bool Trunk_Mode();
	void Default_Mode();
	bool TDM_Priority();
};

void Switch_Menu_t::Header_Print(const char *text)
{
	std::fprintf(Out, "\nMarvell Switch Control Main Menu:");
	bool changed = false, not_saved = false;
	Switch_Config_Saved_Check(R, *C.Applied_Config, C.Startup_File.c_str(), *C.Scratch_Config, changed, not_saved);
	if (changed)
		std::fprintf(Out, "(*!!! ZEM Switch Config: Changed, Not Applied)");
	if (not_saved)
		std::fprintf(Out, "(*!!! ZEM Switch Config: Changed, Not Saved)");
	std::fprintf(Out, "\n%s", text);
}

bool Switch_Menu_t::Common_Item(char key)
{
	switch (key) {
	case 'a':
		Switch_Config_Apply(C, R, *C.Applied_Config, true, true);
		return true;
	case 's':
		std::fprintf(Out, "Save to \"%s\" - %s\n", Path, Switch_Config_Text_Save(R, Path) == 1 ? "Ok" : "Failed");
		return true;
	case 'l':
		if (Confirmed("Load Startup Config To Running Config?"))
			std::fprintf(Out, "Switch: Load Startup Config To Running Config - %s\n",
				     Switch_Config_Text_Load(C, C.Startup_File.c_str(), R) ? "Ok" : "Failed");
		return true;
	case 'd':
		if (Confirmed("Set Factory Settings?")) {
			Switch_Config_Defaults_Set(R);
			std::fprintf(Out, "Switch: Factory Settings\n");
		}
		return true;
	case 'r':
		if (Confirmed("Switch ReInit?"))
			Switch_Driver_Init(true);
		return true;
	default:
		return false;
	}
}

void Switch_Menu_t::VLANs_Set()
{
	std::vector<int> vids;
	const bool good = Switch_Prompt_VLAN_Range(In, Out, "VLAN Range", Switch_VLAN_Range_Text, vids);
	std::fprintf(Out, "VLANs: \"%s\" - %s\n", Switch_VLAN_Range_Text, good ? "Ok" : "Failed");
	if (good)
		Switch_VLANs_Set_List(C, vids.data(), static_cast<int>(vids.size()), true);
	for (int n = 0; n < SW_PORTS; n++)
		Switch_VLAN_Port_Update(C, n);
}

void Switch_Menu_t::VLANs_Remove()
{
	Fixed_Text_Set(Switch_VLAN_Range_Text, "1");
	std::vector<int> vids;
	const bool good = Switch_Prompt_VLAN_Range(In, Out, "VLAN Range", Switch_VLAN_Range_Text, vids);
	std::fprintf(Out, "VLANs: \"%s\" - %s\n", Switch_VLAN_Range_Text, good ? "Ok" : "Failed");
	if (!good)
		return;
	int printed = 0;
	for (const int vid : vids) {
		SW_VTU_Entry_t &entry = R.VTU[vid];
		const bool was_valid = entry.Valid != 0;
		Switch_VTU_Entry_Init(entry, static_cast<uint16_t>(vid));
		if (was_valid) {
			entry.Valid = 0;
			R.VTU_Count--;
			std::fprintf(Out, " %4d", vid);
			if (++printed % 16 == 0)
				std::fprintf(Out, "\n");
		}
	}
	std::fprintf(Out, "\n");
}

bool Switch_Menu_t::Access_Mode()
{
	std::vector<int> ports;
	if (!Ports_Ask(ports))
		return false;
	if (ports.empty()) {
		std::fprintf(Out, "Range is empty\n");
		return false;
	}
	uint16_t vid = R.Port[ports.front()].VID;
	if (!Switch_Prompt_VID(In, Out, "Port VID", vid))
		return true;
	for (const int n : ports) {
		R.Port[n].VID = vid;
		R.VLAN_Port_Type[n] = SW_VLAN_Port_Type_ACCESS;
		Switch_VLAN_Port_Update(C, n);
	}
	Switch_VLAN_Config_Summary_Print(C);
	return false;
}

bool Switch_Menu_t::Trunk_Mode()
{
	std::vector<int> ports;
	if (!Ports_Ask(ports))
		return false;
	if (ports.empty()) {
		std::fprintf(Out, "Range is empty\n");
		return false;
	}
	const int first = ports.front();
	uint16_t vid = R.Port[first].VID;
	if (!Switch_Prompt_VID(In, Out, "Port VID", vid))
		return true;
	int tag_all = R.Port[first].Discard_Tagged;
	Switch_Prompt_Yes_No(In, Out, "Tag All", tag_all);
	char text[Range_Text_Size];
	Fixed_Text_Set(text, Fixed_Text_View(R.VLAN_Port_List[first]));
	std::vector<int> vids;
	const bool good = Switch_Prompt_VLAN_Range(In, Out, "VLAN Range", text, vids);
	std::fprintf(Out, "Allowed VLANs: \"%s\" - %s\n", text, good ? "Ok" : "Failed");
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

void Switch_Menu_t::Default_Mode()
{
	std::vector<int> ports;
	if (!Ports_Ask(ports))
		return;
	if (ports.empty()) {
		std::fprintf(Out, "Range is empty\n");
		return;
	}
	for (const int n : ports) {
		R.VLAN_Port_Type[n] = SW_VLAN_Port_Type_DEFAULT;
		Switch_VLAN_Port_Update(C, n);
	}
	Switch_VLAN_Config_Summary_Print(C);
}

bool Switch_Menu_t::TDM_Priority()
{
	int priority = R.Port[0].Traff_Class;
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
	R.Port[0].Traff_Class = static_cast<uint8_t>(priority);
	Switch_VLAN_Config_Summary_Print(C);
	return false;
}

void Switch_Menu_t::VLAN_Menu(uint8_t *force_exit)
{
	Switch_Driver_Init(false);
	bool show = true;
	std::string line;
	while (true) {
		if (show)
			Header_Print(VLAN_Menu_Text);
		std::fflush(Out);
		show = false;
		// The end of input leaves as "00" does.
		if (!Console_Line_Read(In, 998, line))
			line = "00";
		if (line == "00") {
			*force_exit = 1;
			break;
		}
		if (line == "0")
			break;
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

void Switch_VLAN_Menu(AT91_IRQ_Test_Processor_Cli_t &program, const char *path, uint8_t *force_exit)
{
	if (!program.Switch_Control)
		program.Switch_Config_Fetch();
	Switch_Menu_t menu(program, path);
	menu.VLAN_Menu(force_exit);
}

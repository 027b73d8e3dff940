// The control debug menu: loopbacks, TDM events, packet tests, error clearing and the syslog
// test, through the daemon's command socket and this process's driver requests.

#include <cctype>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "common/command_runner.h"
#include "common/console_input.h"
#include "common/text_checks.h"
#include "common/socket_cmd.h"
#include "common/zem_client.h"
#include "console/edit_rebase.h"
#include "console/menus.h"
#include "daemon/config_apply.h"
#include "daemon/e1_views.h"

namespace {

// The keys in this text are repeated in the table inside Item, and nothing ties the two together,
// so a new item needs both. "pp", "0" and "00" have no rows there: the 'p' row tells "pp" apart,
// and Run takes the two exits before Item is called.
constexpr const char *Debug_Menu_Items =
	"1. Loopback N1 (RAW)\n2. Loopback N2 (ISR)\n3. Loopback N3 (IOCTL)\n4. Loopback N4 (APP)\n"
	"q. Loopback N5 (HW: Local)\nw. Loopback N6 (HW: Remote)\n5. Read Registers\n"
	"6. Read RAW Buffer (6[<tx|rx><ch>])\n7. Set Staffing Auto\n8. Set Staffing (Manual)\n9. Loopbacks Off\n"
	"a. ARP Send\n"
	"p. Packet Skip/Double/ReArrange/ReTransmit(p|pd|pr|pt[1..9])\n"
	"pp. Packet Skip Repeated: pp<num> <repeat time> (pp - stop)\nl. Log On/Off\nx. Set TDM Event\n"
	"c. Clear TDM Event\ne. Reset E1 Statistics Errors\nz. Test SYSLOG Messages\n0. Exit\n00. Force Exit\n";

// One object serves one visit to the menu. The loopback items change Edit and then call Apply; the
// packet, staffing, register and event items make their requests directly and leave Edit alone.
class Debug_Menu_t {
public:
	Debug_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit, ZEM_Config_Record_t &running)
		: P(program), In(program.In), Out(program.Out), Edit(edit), Running(running), Sent(edit),
		  Channels(program.Channels_Count())
	{
		// A count below 1 or above ZEM_CHANNELS_MAX becomes ZEM_CHANNELS_MAX, so loops that index
		// per-channel arrays up to this count stay in range.
		if (Channels < 1 || Channels > ZEM_CHANNELS_MAX)
			Channels = ZEM_CHANNELS_MAX;
	}
	void Run(const char *title, uint8_t *force_exit);

private:
	AT91_IRQ_Test_Processor_Cli_t &P;
	std::FILE *In;
	std::FILE *Out;
	ZEM_Config_Record_t &Edit;
	ZEM_Config_Record_t &Running;
	// The daemon's record as this menu last read or sent it: what the menu's edits are against.
	ZEM_Config_Record_t Sent;
	int Channels;

	// The daemon comes first and this process second. When the send returns false, neither local
	// apply step runs and the change stays in Edit.
	void Apply()
	{
		// Another door's change made since the last send stays; nothing goes when no record came.
		if (!Config_Edits_Send(P, Edit, Sent, Channels, &Running))
			return;
		std::fflush(Out);
		ZEM_Config_Apply(P, Edit, Running, 0, 1, 1);
		std::fflush(Out);
		ZEM_Client_Settings_Apply(Edit, Running, Channels, Menu_Time_Zone_Set);
	}
	// The driver request is made at once, then the same mode is stored in each channel of Edit and
	// sent, so the configuration agrees with the driver. Items 1 to 4 pass the values 1, 2, 4 and
	// 8.
	void Loopback_All(bool (*request)(), uint8_t value)
	{
		request();
		for (auto &channel : Edit.Config.Channels)
			channel.Loopback = value;
		Apply();
	}
	// The answer lands in Console_Range_Channels, outside this class, and callers read it back
	// with List() after a true result. Channels are numbered from 1 there, hence the c - 1 in the
	// calls that follow.
	bool Channels_Ask() { return Console_Range_Channels.Input("Channels Range", 1, Channels, In, Out); }
	void Packet_Test(const std::string &line);
	void Syslog_Test();
	void Skip_Repeated(const std::string &line);
	void ARP_Send();
	void Loopback_HW(bool local);
	void Loopbacks_Off();
	void Raw_Buffer_Read(const std::string &line);
	void Staffing(bool automatic);
	// Runs the item; false when the line selects none.
	bool Item(const std::string &line);
};

// The letter after 'p' picks the kind and one digit gives the count. "pr3" means ReArrange with n
// = 3: the driver gets 6 and the printed line says x 3. "p4" is Skip with 4, and a bare "p" is
// Skip with 1.
void Debug_Menu_t::Packet_Test(const std::string &line)
{
	struct Kind {
		int32_t code;
		const char *text;
	} kind{ZEM_SOCKET_CMD_ENUM_zem_packet_skip_set, "Skip"};
	std::size_t at = 1;
	// The cast to unsigned char is needed because tolower is undefined for negative char values,
	// which a typed non-ASCII byte can give.
	const char second = line.size() > 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(line[1]))) : '\0';
	if (second == 'd')
		kind = {ZEM_SOCKET_CMD_ENUM_zem_packet_double_set, "Double"};
	else if (second == 'r')
		kind = {ZEM_SOCKET_CMD_ENUM_zem_packet_rearrange_set, "ReArrange"};
	else if (second == 't')
		kind = {ZEM_SOCKET_CMD_ENUM_zem_packet_retransmit_set, "ReTransmit"};
	// Skip has no kind letter, so its digit stands at index 1; the other kinds have theirs at
	// index 2.
	if (kind.code != ZEM_SOCKET_CMD_ENUM_zem_packet_skip_set)
		at = 2;
	// A missing digit or a 0 leaves the count at 1. One digit is read, so "p12" also means 1.
	int n = 1;
	if (line.size() > at && line[at] >= '1' && line[at] <= '9')
		n = line[at] - '0';
	if (!Channels_Ask())
		return;
	// A rearrangement moves packets in pairs.
	const int sent = kind.code == ZEM_SOCKET_CMD_ENUM_zem_packet_rearrange_set ? 2 * n : n;
	for (const int c : Console_Range_Channels.List()) {
		ZEM_Client_Packet_Test_Set(kind.code, c - 1, sent);
		std::fprintf(Out, "[%d] Test: Packet %s x %d\n", c, kind.text, n);
	}
}

// The display thread takes the test's settings whole, under their lock.
void Debug_Menu_t::Skip_Repeated(const std::string &line)
{
	auto &view = Console_View_Settings;
	// Item calls this for lines of two characters or more, which keeps substr(2) within the
	// string; a shorter line would make it throw.
	std::string rest = line.substr(2);
	while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
		rest.pop_back();
	// Nothing after "pp" is the stop command. The current settings are copied and written back
	// with Enable cleared, so the channel flags survive and name the channels in the lines below.
	if (rest.find_first_not_of(" \t") == std::string::npos) {
		Console_View_Settings_t::Skip_Test_t test = view.Skip_Test_Get();
		test.Enable = false;
		view.Skip_Test_Set(test);
		std::fprintf(Out, "Test Stop:\n");
		for (int c = 0; c < Channels; c++)
			if (test.Channels[c])
				std::fprintf(Out, "[%d] Test Stopped\n", c + 1);
		return;
	}
	int count = -1, interval = 0;
	char extra = 0;
	// The trailing %c catches leftovers, so exactly two conversions are wanted: "5 100" gives 2
	// and passes, "5 100 x" gives 3 and "5" gives 1, both refused. A count of 0 is allowed, an
	// interval of 0 is not.
	if (std::sscanf(rest.c_str(), "%d %d %c", &count, &interval, &extra) != 2 || count < 0 || interval <= 0) {
		std::fprintf(Out, "ERROR: \"%s\" - Failed\nUse: pp <num>=0> <repeat_time>0> - start\n or: pp - stop\n",
			     line.c_str());
		return;
	}
	if (!Channels_Ask())
		return;
	// Built as a new value, not from Skip_Test_Get, so channels chosen for an earlier test are not
	// carried over.
	Console_View_Settings_t::Skip_Test_t test;
	test.Enable = true;
	test.Count = count;
	test.Interval = interval;
	for (const int c : Console_Range_Channels.List()) {
		test.Channels[c - 1] = 1;
		std::fprintf(Out, "[%d] Test Started\n", c);
	}
	view.Skip_Test_Set(test);
}

void Debug_Menu_t::ARP_Send()
{
	if (!Channels_Ask())
		return;
	// A failed status read gives a warning and no more: the loop goes on with what this record
	// holds, which starts as zeros, that is, no link.
	ZEM_State_Record_t state{};
	if (!ZEM_Client_Status_Get(&state))
		std::fprintf(Out, "<Warning: State Get - Failed (main program is not running?)>\n");
	for (const int c : Console_Range_Channels.List()) {
		if (state.State.Channels[c - 1].Link_Status) {
			std::fprintf(Out, "[%d] Link=\"yes\"\n", c);
			continue;
		}
		// The address is printed by this program, never typed text.
		const std::string command = "arping -q -f -c 1 -I eth0 " +
					    IP_Str_From_Value(Edit.Config.Channels[c - 1].Remote_IP) + " > /dev/null 2>&1";
		System_Cmd_Run(command);
		// The command's own output is discarded, so this line reports the command that was run and
		// not whether a reply came.
		std::fprintf(Out, "[%d] Link=\"no\" \"%s\"\n", c, command.c_str());
		std::fflush(Out);
		// One pause follows each command, so four channels without link take at least four
		// seconds.
		std::this_thread::sleep_for(std::chrono::seconds(1));
	}
}

void Debug_Menu_t::Syslog_Test()
{
	int count = 10;
	Console_Input_Int("SYSLOG Test: Message Count", count, In, Out);
	if (Console_Input_Interrupted())
		return;
	// Starts at no: unless the answer sets it, nothing is sent.
	uint8_t start = 0;
	Console_Input_Yes_No("SYSLOG Test: Start?", start, In, Out);
	if (!start || Console_Input_Interrupted())
		return;
	// Messages are numbered from 0, about ten a second: a count of 3 sends N0, N1 and N2. A count
	// of zero or less sends none.
	for (int i = 0; i < count; i++) {
		std::fprintf(Out, "Console_Unix_Socket_Debug_Menu\n");
		std::fflush(Out);
		const std::string text = "SYSLOG Test: Message N" + std::to_string(i);
		Syslog_Message_Send(text.c_str());
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
}

void Debug_Menu_t::Loopback_HW(bool local)
{
	if (!Channels_Ask())
		return;
	Menu_Loopback_HW_Set(P, Edit, local);
	Apply();
}

void Debug_Menu_t::Loopbacks_Off()
{
	// The driver's answer is kept for the last line, because the configuration is cleared and sent
	// whether or not the request succeeded.
	const bool unset = ZEM_Client_Loopback_Unset();
	for (auto &channel : Edit.Config.Channels)
		channel.Loopback = 0;
	Apply();
	std::fprintf(Out, "Loopback Unset - %s\n", unset ? "Ok" : "Failed");
}

// "6tx<n>" and "6rx<n>": channel n's capture; "6" alone: the whole raw buffer.
void Debug_Menu_t::Raw_Buffer_Read(const std::string &line)
{
	// The prefixes are matched in lower case and need something after them: "6tx3" reads channel
	// 3, while "6tx" and "6TX3" fall through to the whole buffer.
	const std::string rest = line.substr(1);
	const bool tx = rest.rfind("tx", 0) == 0, rx = rest.rfind("rx", 0) == 0;
	if ((tx || rx) && rest.size() > 2) {
		const int channel = std::atoi(rest.c_str() + 2);
		// the capture reads take the channel as typed (from 1)
		if (tx)
			P.Unix_Socket_Client_TX_RAW_Buffer_Read(channel);
		else
			P.Unix_Socket_Client_RX_RAW_Buffer_Read(channel);
	} else {
		P.Unix_Socket_Client_RAW_Buffer_Read(32);
	}
}

// The first listed channel's staffing (automatic flag or manual value) is the current answer;
// the answer goes to every listed channel.
void Debug_Menu_t::Staffing(bool automatic)
{
	if (!Channels_Ask())
		return;
	// front() below needs at least one entry, so this relies on Channels_Ask leaving a filled list
	// when it returns true.
	const auto list = Console_Range_Channels.List();
	int value = 0;
	if (!(automatic ? P.Unix_Socket_Client_Staffing_Auto_Get(list.front() - 1, value)
			: P.Unix_Socket_Client_Staffing_Value_Get(list.front() - 1, value)))
		return;
	uint8_t flag = value != 0;
	// A refused or interrupted answer ends here, before the first set call, so no channel is
	// changed.
	if (!(automatic ? Console_Input_Yes_No("Staffing Auto", flag, In, Out)
			: Console_Input_Int("Staffing", value, In, Out)) ||
	    Console_Input_Interrupted())
		return;
	for (const int c : list)
		if (automatic)
			P.Unix_Socket_Client_Staffing_Auto_Set(c - 1, flag);
		else
			P.Unix_Socket_Client_Staffing_Value_Set(c - 1, value);
}

bool Debug_Menu_t::Item(const std::string &line)
{
	using Action_t = std::function<void()>;
	// The actions capture line and this by reference, which holds because the chosen one runs
	// before Item returns.
	const struct {
		char Key;
		Action_t Action;
	} items[] = {
		{'1', [&] { Loopback_All(ZEM_Client_Loopback_ISR_Raw, 1); }},
		{'2', [&] { Loopback_All(ZEM_Client_Loopback_ISR_E1, 2); }},
		{'3', [&] { Loopback_All(ZEM_Client_Loopback_IOCTL_E1, 4); }},
		{'4', [&] { Loopback_All(ZEM_Client_Loopback_Application_E1, 8); }},
		{'q', [&] { Loopback_HW(true); }},
		{'w', [&] { Loopback_HW(false); }},
		{'9', [&] { Loopbacks_Off(); }},
		{'a', [&] { ARP_Send(); }},
		{'5', [&] { P.Unix_Socket_Client_Registers_Read(); }},
		{'6', [&] { Raw_Buffer_Read(line); }},
		{'7', [&] { Staffing(true); }},
		{'8', [&] { Staffing(false); }},
		{'p',
		 [&] {
			 if (line.size() >= 2 && (line[1] == 'p' || line[1] == 'P'))
				 Skip_Repeated(line);
			 else
				 Packet_Test(line);
		 }},
		{'l', [&] { Menu_Log_Key(P, line, Channels); }},
		{'x', [&] { std::fprintf(Out, "Set TDM Event - %s\n", ZEM_Client_Event_Set_Debug() ? "Ok" : "Failed"); }},
		{'c', [&] { std::fprintf(Out, "Clear TDM Event - %s\n", ZEM_Client_Event_Clear_Debug() ? "Ok" : "Failed"); }},
		{'e', [&] { Menu_Errors_Clear(P, Channels, true); }},
		{'z', [&] { Syslog_Test(); }},
	};
	// The first character decides, in either case, and the rest of the line is left to the action.
	// An empty line becomes '\0', which matches no row, so Item returns false and Run prints the
	// menu again.
	const char key = line.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
	for (const auto &item : items)
		if (item.Key == key) {
			item.Action();
			return true;
		}
	return false;
}

void Debug_Menu_t::Run(const char *title, uint8_t *force_exit)
{
	// show is true at the start, after an unknown choice and after Ctrl-C; a recognised item
	// leaves it false, so its output is not pushed away by the menu text.
	bool show = true, after_registers = false;
	std::string line;
	while (true) {
		if (show)
			std::fprintf(Out, "\n[%s] Brisa ZEM Control: Debug Menu:\n%s", title, Debug_Menu_Items);
		std::fflush(Out);
		// Drops a Ctrl-C left from before, so the check after the read sees only one that arrived
		// during it.
		Console_Input_Interrupted_Take();
		// The end of input leaves as "00" does.
		if (!Console_Line_Read(In, 999, line))
			line = "00";
		// Ctrl-C at the choice is no choice; one that abandoned an answer shows the menu again.
		if (Console_Input_Interrupted_Take()) {
			show = true;
			continue;
		}
		if (line == "00") {
			*force_exit = 1;
			break;
		}
		if (line == "0")
			break;
		// Enter right after a register read reads them again.
		const bool again = line.empty() && after_registers;
		// Lets Enter repeat the register read for as long as it is pressed: "5", Enter, Enter
		// reads three times. Another choice ends the run.
		after_registers = again || (!line.empty() && line[0] == '5');
		show = !Item(again ? "5" : line);
		if (Console_Input_Interrupted_Take())
			show = true;
		std::fflush(Out);
		if (*force_exit)
			break;
	}
	std::fflush(Out);
	// Clears the end-of-file mark so that a later reader of the same stream can try again.
	std::clearerr(In);
}

} // namespace

// *force_exit is written only when the menu ends by "00" or the end of input, so the caller must
// set it to 0 first.
void Console_Unix_Socket_Debug_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
				    ZEM_Config_Record_t &running, const char *title, uint8_t *force_exit)
{
	Debug_Menu_t menu(program, edit, running);
	menu.Run(title, force_exit);
}

void Console_Debug_Menu_Open(AT91_IRQ_Test_Processor_Cli_t &program)
{
	const int channels = program.Channels_Count();
	if (!program.Config_Edit)
		program.Config_Edit = std::make_unique<ZEM_Config_Record_t>(ZEM_Config_Record_Make(channels));
	// Must follow the creation of Config_Edit, since the running record starts as a copy of it.
	// Records that already exist are kept.
	if (!program.Config_Running)
		program.Config_Running = std::make_unique<ZEM_Config_Record_t>(*program.Config_Edit);
	const Console_User_t user = program.Current_User ? program.Current_User() : Console_User_t{};
	// The flag is local, so "00" here ends this menu and goes no further up.
	uint8_t force_exit = 0;
	Console_Unix_Socket_Debug_Menu(program, *program.Config_Edit, *program.Config_Running, user.Name.c_str(),
				       &force_exit);
}

// The console-mode main menu: the program runs the data path itself and the menu edits,
// applies, saves and reloads its own records.

#include <cstring>
#include <functional>
#include <string>

#include "common/console_input.h"
#include "console/menus.h"
#include "daemon/config_apply.h"
#include "daemon/config_file.h"
#include "daemon/daemon_runtime.h"
#include "daemon/printouts.h"
#include "daemon/records.h"

namespace {

// Printed on entry and again after an empty line. The letters offered here have to match the keys
// of the table in Console_Main_Menu_Run; "00" has no entry there because the input loop tests for
// it first.
constexpr const char *Console_Menu_Text =
	"\nBrisa ZEM: Main Menu:\n1. Config Print\n2. Status Print\n3. Device Settings\n4. Channels Settings\n"
	"5. Apply Changes\n6. Config Save To File\n7. Config Reload From File\n8. Config Set To Default\n"
	"s. Start\nt. Stop\nl. Log On/Off\nd. Debug Menu\nu. Unix Socket Menu\nr. Reboot\n<Enter>. -\n0. Exit\n"
	"00. Force Exit\n";

int Channel_Count(const AT91_IRQ_Test_Processor_Cli_t &program)
{
	return program.Channels_Count();
}

void Device_Settings(AT91_IRQ_Test_Processor_Cli_t &program)
{
	std::FILE *in = program.In, *out = program.Out;
	// The prompts work directly on the current record, so Config Print and Config Save see a new
	// answer at once, while ZEM_Config_Applied keeps the old values until Apply succeeds.
	auto &common = ZEM_Config_Current.Config.Common;
	Console_Input_IP("Device IP", common.Device_IP, in, out);
	Console_Input_IP("Device Mask", common.Device_Mask, in, out);
	Console_Input_IP("Device Gateway", common.Device_Gateway, in, out);
	Console_Input_Yes_No("Device Gateway Set", common.Device_Gateway_Force, in, out);
	Console_Input_MAC("Device MAC", common.Device_MAC, in, out);
	Console_Input_Yes_No("Device MAC Set", common.Device_MAC_Force, in, out);
	Console_Input_Yes_No("FTP Server Enable", common.FTP_Server_Enable, in, out);
}

void Channel_Settings(AT91_IRQ_Test_Processor_Cli_t &program)
{
	std::FILE *in = program.In, *out = program.Out;
	const int count = Channel_Count(program);
	const std::string label = "Channel Number(1..." + std::to_string(count) + ")";
	int number = program.Channel_Number;
	const bool answered = Console_Input_Int(label.c_str(), number, in, out);
	// The number becomes an array index below, so both limits are checked first. With 8 channels,
	// 0 and 9 are refused and 8 selects index 7; the ZEM_CHANNELS_MAX test holds even if the count
	// is larger.
	if (!answered || number <= 0 || number > count || number > ZEM_CHANNELS_MAX) {
		std::fprintf(out, "Channel Number=%d - bad value\n", number);
		return;
	}
	// Stored only after the check, so a refused number never becomes the starting value of the
	// next prompt.
	program.Channel_Number = number;
	auto &channel = ZEM_Config_Current.Config.Channels[number - 1];
	Console_Input_Yes_No("Channel Enable", channel.Enable, in, out);
	Console_Input_Int("Local Port", channel.Local_Port, in, out);
	Console_Input_IP("Remote IP", channel.Remote_IP, in, out);
	Console_Input_Int("Remote Port", channel.Remote_Port, in, out);
}

void Apply(AT91_IRQ_Test_Processor_Cli_t &program)
{
	const int count = Channel_Count(program);
	ZEM_Config_Channels_Disable_From(ZEM_Config_Current, count);
	ZEM_Config_Channels_Disable_From(ZEM_Config_Applied, count);
	std::fflush(program.Out);
	// The applied record follows the current one only on success. After a failure it still holds
	// the old values, so a repeated Apply starts from the same pair of records.
	if (ZEM_Config_Apply(program, ZEM_Config_Current, ZEM_Config_Applied, 1, 1, 1))
		ZEM_Config_Applied = ZEM_Config_Current;
}

// One menu key and what it does.
struct Key_Action_t {
	char Key;
	std::function<void()> Action;
};

// True when the answer to the question begins with y.
bool Asked_Yes(AT91_IRQ_Test_Processor_Cli_t &program, const char *question)
{
	std::fprintf(program.Out, "%s", question);
	// The question has no newline, so it must be flushed to be visible before the read blocks.
	std::fflush(program.Out);
	std::string answer;
	// Only a lower-case y as the first character agrees; an empty answer, "Y" or the end of input
	// counts as no.
	return Console_Line_Read(program.In, 999, answer) && !answer.empty() && answer[0] == 'y';
}

} // namespace

void Console_Main_Menu_Run(AT91_IRQ_Test_Processor_Cli_t &program)
{
	std::FILE *in = program.In, *out = program.Out;
	// Shared by the exit question and the two submenus that get its address. Any action that makes
	// it nonzero ends the loop below once that action returns.
	uint8_t force_exit = 0;
	const int count = Channel_Count(program);
	// The actions capture locals of this call by reference, so the table must not outlive it.
	const Key_Action_t items[] = {
		{'1', [&] { ZEM_Config_Print(ZEM_Config_Current, out, count); }},
		{'2', [&] { ZEM_State_Print(ZEM_State_Current, out, count); }},
		{'3', [&] { Device_Settings(program); }},
		{'4', [&] { Channel_Settings(program); }},
		{'5', [&] { Apply(program); }},
		{'6', [&] { ZEM_Config_Save(ZEM_Config_Current, Menu_Config_Path(program)); }},
		{'7',
		 [&] {
			 std::fflush(out);
			 ZEM_Config_Load(ZEM_Config_Current, Menu_Config_Path(program), count);
		 }},
		{'8',
		 [&] {
			 std::fflush(out);
			 ZEM_Config_Load_Defaults(count);
		 }},
		{'s',
		 [&] {
			 std::fflush(out);
			 program.ZEM_Start();
		 }},
		{'t',
		 [&] {
			 // Stopping only switches the run mode; the menu itself keeps running.
			 program.Run_Mode = IRQ_Test_Mode_TX_RX_NO;
			 std::fprintf(out, "Stopped\n");
		 }},
		{'l',
		 [&] {
			 program.Log_Enable = program.Log_Enable ? 0 : 1;
			 std::fprintf(out, "Log %s\n", program.Log_Enable ? "On" : "Off");
		 }},
		{'d', [&] { Debug_Hardware_Menu(program, &force_exit); }},
		{'u', [&] { Control_Main_Menu(program, &force_exit); }},
		{'r',
		 [&] {
			 if (Asked_Yes(program, "Reboot Device?(y/n):"))
				 Console_Reboot();
		 }},
		{'0',
		 [&] {
			 if (Asked_Yes(program, "Exit from program?(y/n):"))
				 force_exit = 1;
		 }},
	};
	std::fprintf(out, "%s", Console_Menu_Text);
	std::string line;
	while (true) {
		std::fflush(out);
		// The end of input leaves as "00" does.
		if (!Console_Line_Read(in, 999, line) || line == "00")
			break;
		if (line.empty()) {
			std::fprintf(out, "%s", Console_Menu_Text);
			continue;
		}
		// Only the first character selects, so "5x" runs the same action as "5", and "0x" asks the
		// exit question because only an exact "00" was taken above.
		char key = line[0];
		if (key >= 'A' && key <= 'Z')
			key = static_cast<char>(key - 'A' + 'a');
		// A key without an entry runs nothing and prints nothing; the loop just waits for the next
		// line.
		for (const Key_Action_t &item : items)
			if (item.Key == key) {
				item.Action();
				break;
			}
		if (force_exit)
			break;
	}
	std::fflush(out);
	// Clears the end-of-file mark that Ctrl-D leaves on the stream, so that whoever reads it next
	// can still get input.
	std::clearerr(in);
}

void AT91_IRQ_Test_Processor_Cli_t::Control_Menu_Run(uint8_t *force_exit)
{
	::Control_Main_Menu(*this, force_exit);
}

void AT91_IRQ_Test_Processor_Cli_t::Console_Main_Menu()
{
	Console_Main_Menu_Run(*this);
}

// The channel settings menu: each choice asks a range of channels and writes one value to
// every listed channel of the edit record.

#include <functional>
#include <string>
#include <vector>

#include "common/console_input.h"
#include "common/zem_client.h"
#include "console/menus.h"
#include "console/settings_menu.h"
#include "daemon/printouts.h"

namespace {

using Channel = ZEM_Config_Channel_Struct_t;

// The driver's E1 channel block, read when the menu opens: the preset of the master flag.
class Channel_Menu_t : public Settings_Menu_t {
public:
	using Settings_Menu_t::Settings_Menu_t;

	void Open()
	{
		E1.assign(E1_Entries, KELTO_E1_Channel_t{});
		E1_Read = ZEM_Client_E1_Channels_Get(E1.data(), E1_Entries);
		if (!E1_Read)
			E1.assign(E1_Entries, KELTO_E1_Channel_t{});
	}
	// Entry 32 + k holds the settings of channel index k.
	uint8_t &Master(int channel) { return E1[ZEM_CHANNELS_MAX + channel].Service_Data.Master; }

	static constexpr int E1_Entries = 2 * ZEM_CHANNELS_MAX;
	std::vector<KELTO_E1_Channel_t> E1;
	bool E1_Read = false;
};

Channel_Menu_t &Of(Settings_Menu_t &menu)
{
	return static_cast<Channel_Menu_t &>(menu);
}

Channel &Channel_At(Settings_Menu_t &menu, int number)
{
	return menu.Edit.Config.Channels[number - 1];
}

// The channel range, then the number asked with the preset; false when the range did not
// parse or the input ended.
bool Range_And_Int(Settings_Menu_t &menu, const char *label, std::vector<int> &list, int &value,
		   const std::function<int(const Channel &)> &preset)
{
	list = menu.Channels_Ask();
	if (list.empty())
		return false;
	value = preset(Channel_At(menu, list.front()));
	return Console_Input_Int(label, value, menu.In, menu.Out);
}

bool Config_Print_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	ZEM_Config_Print(menu.Edit, menu.Out, menu.Channels);
	return false;
}

// The i-th listed channel gets base + 2i. The driver keeps ports in 16 bits: a port beyond
// them would name another one, so that channel keeps its port.
bool Ports_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &)
{
	const auto member = std::get<int32_t Channel::*>(row.Field);
	std::vector<int> list;
	int base = 0;
	if (!Range_And_Int(menu, row.Label, list, base, [member](const Channel &c) { return static_cast<int>(c.*member); }))
		return list.empty();
	for (std::size_t i = 0; i < list.size(); i++) {
		const long long port = static_cast<long long>(base) + 2 * static_cast<long long>(i);
		if (port >= 0 && port <= 65535)
			Channel_At(menu, list[i]).*member = static_cast<int32_t>(port);
	}
	return false;
}

bool Line_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &)
{
	std::vector<int> list;
	int e1 = 0;
	if (!Range_And_Int(menu, row.Label, list, e1, [](const Channel &c) { return c.Mode_E0 ? 0 : 1; }))
		return list.empty();
	for (const int number : list) {
		Channel &c = Channel_At(menu, number);
		if (e1) {
			c.Mode_E0 = 0;
			c.Mode_OMC = 0;
		} else {
			c.Mode_E0 = 1;
		}
	}
	return false;
}

// OMC exists on E0 lines only; E1 channels of the range keep their code.
bool Code_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &)
{
	std::vector<int> list;
	int code = 0;
	const auto preset = [](const Channel &c) { return c.Mode_E0 && c.Mode_OMC ? 2 : c.Mode_AMI ? 1 : 0; };
	if (!Range_And_Int(menu, row.Label, list, code, preset))
		return list.empty();
	for (const int number : list) {
		Channel &c = Channel_At(menu, number);
		if (code == 0 || code == 1) {
			c.Mode_AMI = static_cast<uint8_t>(code);
			c.Mode_OMC = 0;
		} else if (code == 2 && c.Mode_E0) {
			c.Mode_OMC = 1;
		}
	}
	return false;
}

bool Master_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &)
{
	Channel_Menu_t &m = Of(menu);
	const std::vector<int> list = menu.Channels_Ask();
	if (list.empty())
		return true;
	int master = m.Master(list.front() - 1);
	if (!Console_Input_Int(row.Label, master, menu.In, menu.Out) || (master != 0 && master != 1))
		return false;
	for (const int number : list) {
		Channel_At(menu, number).Master = static_cast<uint8_t>(master);
		m.Master(number - 1) = static_cast<uint8_t>(master);
	}
	return false;
}

bool Reset_Mode_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &row, const std::string &)
{
	std::fputs("Channel Reset Mode Values:\n0 - No Reset;\n1 - Reset On NoLink Event Only;\n"
		   "255 - Reset On All Events;\n",
		   menu.Out);
	std::vector<int> list;
	int mode = 0;
	if (!Range_And_Int(menu, row.Label, list, mode, [](const Channel &c) { return static_cast<int>(c.Reset_Mode); }))
		return list.empty();
	for (const int number : list)
		Channel_At(menu, number).Reset_Mode = mode;
	return false;
}

// Timeslots 0 and 16 carry framing and signalling: they stay on whatever is asked.
bool Intervals_Action(Settings_Menu_t &menu, const Settings_Menu_Row_t &, const std::string &)
{
	const std::vector<int> list = menu.Channels_Ask();
	if (list.empty() || !Console_Range_Intervals.Input("Channels Intervals", 0, 32, menu.In, menu.Out))
		return true;
	uint32_t bits = 0;
	for (const int interval : Console_Range_Intervals.List())
		if (interval >= 0 && interval < 32)
			bits |= 1u << interval;
	uint8_t enable = 1;
	if (!Console_Input_Yes_No("Intervals Enable", enable, menu.In, menu.Out))
		return false;
	for (const int number : list) {
		uint32_t &mask = menu.Edit.Ex.Intervals[number - 1];
		mask = (enable ? (mask | bits) : (mask & ~bits)) | 0x10001u;
	}
	return false;
}

bool One_If_Set(int &value)
{
	value = value != 0 ? 1 : 0;
	return true;
}

std::string Master_Line_Text(const Settings_Menu_t &menu, const Settings_Menu_Row_t &)
{
	return static_cast<const Channel_Menu_t &>(menu).E1_Read ? "" : " (not available; driver is not running?)";
}

// The E1 buffer is sized in bytes between 2000 and 200000.
constexpr Settings_Menu_Row_t Channel_Rows[] = {
	{.Key = '1', .Roles = Settings_Roles_All, .Line = "1. Config Print\n", .Action = Config_Print_Action},
	{.Key = '2', .Roles = Settings_Roles_All, .Line = "2. Channel Enable\n", .Prompt = Settings_Prompt_t::Yes_No,
	 .Label = "Channel Enable", .Field = &Channel::Enable},
	{.Key = '3', .Roles = Settings_Roles_All, .Line = "3. Channel Local Port\n", .Label = "Channel Local Port (Base)",
	 .Field = &Channel::Local_Port, .Action = Ports_Action},
	{.Key = '4', .Roles = Settings_Roles_All, .Line = "4. Channel Remote IP\n", .Prompt = Settings_Prompt_t::IP,
	 .Label = "Channel Remote IP", .Field = &Channel::Remote_IP},
	{.Key = '5', .Roles = Settings_Roles_All, .Line = "5. Channel Remote Port\n", .Label = "Channel Remote Port (Base)",
	 .Field = &Channel::Remote_Port, .Action = Ports_Action},
	{.Key = '6', .Roles = Settings_Roles_All, .Line = "6. Channel E0/E1\n", .Label = "Channel E0/E1 (0 - E0, 1 - E1)",
	 .Action = Line_Action},
	{.Key = '7', .Roles = Settings_Roles_All, .Line = "7. Channel HDB/AMI/OMC\n",
	 .Label = "Channel E0/E1 (0 - HDB, 1 - AMI, 2 - OMC)", .Action = Code_Action},
	{.Key = '8', .Roles = Settings_Roles_All, .Line = "8. Channel E1 Master/Slave%s\n",
	 .Label = "Channel E1 Master/Slave (0 - Slave, 1 - Master)", .Action = Master_Action, .Show = Master_Line_Text},
	{.Key = 'q', .Roles = Settings_Roles_All, .Line = "q. Channel OMC Code IN\n", .Prompt = Settings_Prompt_t::Int,
	 .Label = "Channel OMC Code IN (0/1)", .Field = &Channel::OMC_Code_IN, .Check = One_If_Set},
	{.Key = 'w', .Roles = Settings_Roles_All, .Line = "w. Channel OMC Code OUT\n", .Prompt = Settings_Prompt_t::Int,
	 .Label = "Channel OMC Code OUT (0/1)", .Field = &Channel::OMC_Code_OUT, .Check = One_If_Set},
	{.Key = 'r', .Roles = Settings_Roles_All, .Line = "r. Channel Reset Mode\n", .Label = "Channel Reset Mode",
	 .Action = Reset_Mode_Action},
	{.Key = 'b', .Roles = Settings_Roles_All, .Line = "b. Channel E1 Buffer Size\n", .Prompt = Settings_Prompt_t::Int,
	 .Label = "Channel E1 Buffer Size", .Field = &Channel::E1_Buf_Size, .Check = Settings_Check_Range<2000, 200000>},
	{.Key = 'i', .Roles = Settings_Roles_All, .Line = "i. Channel Intervals\n", .Action = Intervals_Action},
	{.Key = 's', .Line = "s. Channel Description\n", .Prompt = Settings_Prompt_t::Quoted_Text,
	 .Label = "Channel Description", .Field = &Channel::Channel_Description},
};

} // namespace

void Channel_Settings_Menu(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
			   const Console_User_t &user, uint8_t *force_exit)
{
	Channel_Menu_t menu(program, edit, user, {.Title = "Channel Settings Menu", .Rows = Channel_Rows, .Footer = ""});
	menu.Open();
	menu.Run(force_exit);
}

// The settings menus' common engine: the title block, the choices and the prompts from one
// table per menu, and the record handed to the daemon on leaving.

#include "console/settings_menu.h"

#include <cstring>
#include <type_traits>

#include "common/console_input.h"
#include "common/fixed_text.h"
#include "common/text_checks.h"
#include "common/zem_client.h"
#include "console/edit_rebase.h"
#include "console/menus.h"

namespace {

constexpr std::size_t Choice_Limit = 999;

template <typename T> struct Member_Of;
template <typename C, typename V> struct Member_Of<V C::*> {
	using Class = C;
	using Value = V;
};

// The part of the record a member belongs to: the common part, or channel index channel.
template <typename M> auto &Member(ZEM_Config_Record_t &record, M member, int channel)
{
	if constexpr (std::is_same_v<typename Member_Of<M>::Class, Settings_Common_t>)
		return record.Config.Common.*member;
	else
		return record.Config.Channels[channel].*member;
}

template <typename M> const auto &Member(const ZEM_Config_Record_t &record, M member, int channel)
{
	return Member(const_cast<ZEM_Config_Record_t &>(record), member, channel);
}

char Lower(char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Is_Channel_Field(const Settings_Field_t &field)
{
	return std::visit(
		[](auto member) {
			if constexpr (std::is_same_v<decltype(member), std::monostate>)
				return false;
			else
				return std::is_same_v<typename Member_Of<decltype(member)>::Class, Settings_Channel_t>;
		},
		field);
}

// A report format with the value text (and, for channel fields, the range text first).
void Report_Print(std::FILE *out, const char *format, const std::string &first, const std::string *second = nullptr)
{
	if (!format)
		return;
	if (second)
		std::fprintf(out, format, first.c_str(), second->c_str());
	else
		std::fprintf(out, format, first.c_str());
}

} // namespace

Settings_Menu_t::Settings_Menu_t(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &edit,
				 const Console_User_t &user, Settings_Menu_Table_t table)
	: Program(program), Edit(edit), User(user), In(program.In), Out(program.Out),
	  Channels(program.Channels_Count()), Table(table)
{
}

bool Settings_Menu_t::Allowed(const Settings_Menu_Row_t &row) const
{
	return User.Role >= 0 && User.Role < 32 && (row.Roles & Settings_Role_Bit(User.Role)) != 0;
}

int Settings_Menu_t::Value_Int(const Settings_Menu_Row_t &row, int channel) const
{
	return std::visit(
		[&](auto member) -> int {
			using M = decltype(member);
			if constexpr (std::is_same_v<M, std::monostate>)
				return 0;
			else if constexpr (std::is_integral_v<typename Member_Of<M>::Value>)
				return Member(Edit, member, channel);
			else
				return 0;
		},
		row.Field);
}

std::string Settings_Menu_t::Value_Text(const Settings_Menu_Row_t &row, int channel) const
{
	if (row.Show)
		return row.Show(*this, row);
	return std::visit(
		[&](auto member) -> std::string {
			using M = decltype(member);
			if constexpr (std::is_same_v<M, std::monostate>) {
				return "";
			} else {
				const auto &value = Member(Edit, member, channel);
				using V = typename Member_Of<M>::Value;
				if constexpr (std::is_same_v<V, char[ZEM_TEXT_SIZE]>)
					return Fixed_Text_String(value);
				else if constexpr (std::is_same_v<V, uint8_t[ZEM_MAC_SIZE]>)
					return MAC_Str_From_Bytes(value);
				else if (row.Prompt == Settings_Prompt_t::Yes_No)
					return value ? "yes" : "no";
				else if (row.Prompt == Settings_Prompt_t::IP)
					return IP_Str_From_Value(static_cast<int32_t>(value));
				else
					return std::to_string(static_cast<int>(value));
			}
		},
		row.Field);
}

void Settings_Menu_t::Title_Print()
{
	if (Table.Title_Prefix)
		Table.Title_Prefix(*this);
	std::fprintf(Out, "\n[%s] Brisa ZEM Control: %s:\n", User.Name.c_str(), Table.Title);
	for (const Settings_Menu_Row_t &row : Table.Rows)
		if (row.Line && Allowed(row))
			std::fprintf(Out, row.Line, Value_Text(row).c_str());
	std::fputs(Table.Footer, Out);
}

const Settings_Menu_Row_t *Settings_Menu_t::Row_Find(char key) const
{
	for (const Settings_Menu_Row_t &row : Table.Rows)
		if (row.Key && row.Key == key)
			return &row;
	return nullptr;
}

std::vector<int> Settings_Menu_t::Channels_Ask()
{
	if (!Console_Range_Channels.Input("Channels Range", 1, Channels, In, Out))
		return {};
	return Console_Range_Channels.List();
}

namespace {

// The prompt of a row on one field; the value stays when the prompt or the check refuses it.
struct Field_Prompt_t {
	const Settings_Menu_Row_t &Row;
	std::FILE *In;
	std::FILE *Out;

	template <typename V> bool Integral(V &field)
	{
		int value = static_cast<int>(field);
		if (Row.Prompt == Settings_Prompt_t::Yes_No) {
			uint8_t flag = value ? 1 : 0;
			const uint8_t before = flag;
			Console_Input_Yes_No(Row.Label, flag, In, Out);
			if (flag == before)
				return true;
			value = flag;
		} else if (Row.Prompt == Settings_Prompt_t::IP) {
			int32_t address = static_cast<int32_t>(field);
			const bool good = Console_Input_IP(Row.Label, address, In, Out);
			field = static_cast<V>(address);
			return good;
		} else {
			Console_Input_Int(Row.Label, value, In, Out);
		}
		if (Row.Check && !Row.Check(value))
			return false;
		field = static_cast<V>(value);
		return true;
	}
	bool Mac(uint8_t (&field)[ZEM_MAC_SIZE]) { return Console_Input_MAC(Row.Label, field, In, Out); }
	bool Text(char (&field)[ZEM_TEXT_SIZE])
	{
		char answer[ZEM_TEXT_SIZE];
		std::memcpy(answer, field, sizeof(answer));
		answer[ZEM_TEXT_SIZE - 1] = 0;
		Console_Input_String(Row.Label, answer, sizeof(answer), true, In, Out);
		const std::string text = Fixed_Text_String(answer);
		const bool stored = Row.Prompt == Settings_Prompt_t::Plain_Text ? ZEM_Config_Plain_Text_Set(field, text)
										  : ZEM_Config_Quoted_Text_Set(field, text);
		if (!stored)
			std::fprintf(Out, "%s: \"%s\" - bad value\n", Row.Label, text.c_str());
		return stored;
	}

	// The field of one channel index (or the common part); false when the answer was refused
	// (the field kept its value).
	bool On(ZEM_Config_Record_t &record, int channel)
	{
		return std::visit(
			[&](auto member) {
				using M = decltype(member);
				if constexpr (std::is_same_v<M, std::monostate>) {
					return false;
				} else {
					auto &field = Member(record, member, channel);
					using V = typename Member_Of<M>::Value;
					if constexpr (std::is_same_v<V, char[ZEM_TEXT_SIZE]>)
						return Text(field);
					else if constexpr (std::is_same_v<V, uint8_t[ZEM_MAC_SIZE]>)
						return Mac(field);
					else
						return Integral(field);
				}
			},
			Row.Field);
	}
};

} // namespace

void Settings_Menu_t::Field_Edit(const Settings_Menu_Row_t &row)
{
	Field_Prompt_t{row, In, Out}.On(Edit, 0);
	// An answer abandoned with Ctrl-C reports nothing: the title block follows.
	if (Console_Input_Interrupted())
		return;
	const std::string value = Value_Text(row);
	Report_Print(Out, row.Report, value);
}

bool Settings_Menu_t::Channel_Field_Edit(const Settings_Menu_Row_t &row)
{
	const std::vector<int> list = Channels_Ask();
	if (list.empty())
		return false;
	// The prompt works on the first listed channel; the answer goes to every listed one. A
	// refused answer leaves every channel as it was.
	const int first = list.front() - 1;
	const bool accepted = Field_Prompt_t{row, In, Out}.On(Edit, first);
	const ZEM_Config_Channel_Struct_t &source = Edit.Config.Channels[first];
	if (accepted)
		std::visit(
			[&](auto member) {
				using M = decltype(member);
				if constexpr (!std::is_same_v<M, std::monostate>) {
					if constexpr (std::is_same_v<typename Member_Of<M>::Class, Settings_Channel_t>) {
						for (const int c : list) {
							auto &field = Edit.Config.Channels[c - 1].*member;
							std::memcpy(&field, &(source.*member), sizeof(field));
						}
					}
				}
			},
			row.Field);
	if (Console_Input_Interrupted())
		return true;
	const std::string range = Console_Range_Channels.Text(), value = Value_Text(row, first);
	Report_Print(Out, row.Report, range, &value);
	return true;
}

bool Settings_Menu_t::Choice(const std::string &line)
{
	if (line.empty())
		return true;
	const Settings_Menu_Row_t *row = Row_Find(Lower(line[0]));
	if (!row || !Allowed(*row))
		return true;
	if (row->Action)
		return row->Action(*this, *row, line);
	if (row->Prompt == Settings_Prompt_t::None)
		return true;
	// A channel range that does not parse changes nothing and shows the menu again.
	if (Is_Channel_Field(row->Field))
		return !Channel_Field_Edit(*row);
	Field_Edit(*row);
	return false;
}

bool Settings_Menu_Choice_Read(std::FILE *in, std::string &line, uint8_t *force_exit)
{
	// The end of input leaves as "00" does.
	if (!Console_Line_Read(in, Choice_Limit, line))
		line = "00";
	if (line.empty() || line[0] != '0')
		return true;
	if (line == "00")
		*force_exit = 1;
	return false;
}

void Settings_Menu_Leave(AT91_IRQ_Test_Processor_Cli_t &program, ZEM_Config_Record_t &base, ZEM_Config_Record_t &edit,
			 const Console_User_t &user)
{
	// Only the fields changed here go, onto the daemon's record as it is now: another door's
	// change made while the menu ran stays.
	if (Menu_Admin(user) && std::memcmp(&base, &edit, sizeof(edit)) != 0)
		Config_Edits_Send(program, edit, base, program.Channels_Count());
	std::fflush(program.Out);
	std::clearerr(program.In);
}

void Settings_Menu_t::Run(uint8_t *force_exit)
{
	Force_Exit = force_exit;
	ZEM_Config_Record_t entered = Edit;
	ZEM_Config_Record_t *const outer = Program.Menu_Base;
	if (!outer)
		Program.Menu_Base = &entered;
	bool title = true;
	std::string line;
	while (true) {
		if (title)
			Title_Print();
		std::fflush(Out);
		Console_Input_Interrupted_Take();
		if (!Settings_Menu_Choice_Read(In, line, force_exit))
			break;
		title = Choice(line);
		// Ctrl-C abandoned an answer: the menu shows itself again.
		if (Console_Input_Interrupted_Take())
			title = true;
		std::fflush(Out);
		if (*force_exit)
			break;
	}
	Settings_Menu_Leave(Program, *Program.Menu_Base, Edit, User);
	if (!outer)
		Program.Menu_Base = nullptr;
}

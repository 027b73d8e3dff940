/*
 * Turns a matched monitor command into a change of the column set, of the display mode or of the
 * daemon's error counters. The command line part accepts ids 205 to 244, gathers the command's
 * words and a context of pointers into the program, and picks the action from a table indexed by
 * id. Starting and stopping only store a mode; the samples are printed through a separate call
 * that takes the records. The column set must be attached at start, because until then the
 * commands that need it are accepted but do nothing.
 */
#include "console/monitor_commands.h"

#include <cstdlib>

#include "common/enum_families.h"
#include "common/zem_client.h"
#include "console/processor_cli.h"
#include "daemon/records.h"

namespace {

using Context = Monitor_Command_Context_t &;
using Values = const Monitor_Command_Values_t &;
using Action_t = void (*)(Context, Values);

// "monitor": one sample when idle; while a display mode runs, the titles again.
bool Monitor_Once(Context x)
{
	// The false result also keeps "start" from switching the display on when there is no state to
	// show.
	if (!x.State_Record) {
		std::fprintf(x.Out, "\n\nERROR: ZEM State:<n/a>\n");
		return false;
	}
	if (x.Log_Mode->load() != Log_Mode_NO) {
		x.Columns->Titles_Request(true);
	} else {
		// The count is reset before the mode is stored: a display thread that sees the new mode
		// then begins at sample 1, which brings the titles. The other way round, it could print
		// with the old number first.
		x.Columns->Sample_Count_Set(0);
		x.Log_Mode->store(Log_Mode_MONITOR_ONCE);
	}
	return true;
}

// Words other than start and stop change nothing.
void Start_Stop(Context x, Values v)
{
	if (v.Word2 == "start") {
		// When idle, this stores the one-sample mode, which the lines below replace by the
		// continuous one.
		if (!Monitor_Once(x))
			return;
		// Needed for a display that is already running, where the call above asks only for titles
		// and leaves the count alone; with the reset the numbering starts again at 1 in both
		// cases.
		x.Columns->Sample_Count_Set(0);
		x.Log_Mode->store(Log_Mode_MONITOR);
	} else if (v.Word2 == "stop") {
		x.Log_Mode->store(Log_Mode_NO);
	}
}

// An unknown word leaves the column list as it was.
void Preset(Context x, Values v)
{
	if (v.Word3 == "default")
		x.Columns->Items_Default();
	else if (v.Word3 == "min")
		x.Columns->Items_Min();
	else if (v.Word3 == "max")
		x.Columns->Items_Max();
}

// An unknown name turns into 73 (UNDEFINED), which Item_Add ignores, so one misspelt name does not
// stop the others from being added. The groups share this action because the name alone decides
// the column.
void Names_Add(Context x, Values v)
{
	for (const std::string &name : v.Names)
		x.Columns->Item_Add(ZEM_Monitor_Item_From_Short_Name(name.c_str()));
}

void Names_Remove(Context x, Values v)
{
	for (const std::string &name : v.Names)
		x.Columns->Item_Remove(ZEM_Monitor_Item_From_Short_Name(name.c_str()));
}

void File_Result(Context x, const char *what, bool ok)
{
	std::fprintf(x.Out, "\n\nmonitor config %s - %s\n", what, ok ? "Ok" : "Failed");
}

// Makes a plain function with the signature of Action_t out of a member function without
// arguments. The member is a template argument, not a stored value, so the table can stay a
// constant array of simple function pointers.
template <void (ZEM_Monitor_Columns::*Operation)()>
void Columns_Do(Context x, Values)
{
	(x.Columns->*Operation)();
}

// One action per id, from 205 on, in id order.
constexpr Action_t Actions[] = {
	/* 205 monitor */ [](Context x, Values) { Monitor_Once(x); },
	/* 206 monitor_start_stop */ Start_Stop,
	/* 207 monitor_info_default_min_max */ Preset,
	/* 208 monitor_info_add_channel_all */ Columns_Do<&ZEM_Monitor_Columns::Channels_All>,
	/* 209 monitor_info_add_channel */
	[](Context x, Values v) {
		// The numbers stay 1-based here; Channel_Add does the conversion and ignores those outside
		// the limit.
		for (int n : v.Numbers)
			x.Columns->Channel_Add(n);
	},
	/* 210 monitor_info_add_local_parameter_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Add_Local_Parameter>,
	/* 211 monitor_info_add_local_parameter */ Names_Add,
	/* 212 monitor_info_add_local_count_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Add_Local_Count>,
	/* 213 monitor_info_add_local_count */ Names_Add,
	/* 214 monitor_info_add_local_debug_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Add_Local_Debug>,
	/* 215 monitor_info_add_local_debug */ Names_Add,
	/* 216 monitor_info_add_local_packet_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Add_Local_Packet>,
	/* 217 monitor_info_add_local_packet */ Names_Add,
	/* 218 monitor_info_add_remote_parameter_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Add_Remote_Parameter>,
	/* 219 monitor_info_add_remote_parameter */ Names_Add,
	/* 220 monitor_info_add_remote_debug_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Add_Remote_Debug>,
	/* 221 monitor_info_add_remote_debug */ Names_Add,
	/* 222 monitor_info_remove_channel_all */ Columns_Do<&ZEM_Monitor_Columns::Channels_Clear>,
	/* 223 monitor_info_remove_channel */
	[](Context x, Values v) {
		for (int n : v.Numbers)
			x.Columns->Channel_Remove(n);
	},
	/* 224 monitor_info_remove_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Reset>,
	/* 225 monitor_info_remove_local_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Local>,
	/* 226 monitor_info_remove_local_parameter_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Local_Parameter>,
	/* 227 monitor_info_remove_local_parameter */ Names_Remove,
	/* 228 monitor_info_remove_local_count_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Local_Count>,
	/* 229 monitor_info_remove_local_count */ Names_Remove,
	/* 230 monitor_info_remove_local_debug_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Local_Debug>,
	/* 231 monitor_info_remove_local_debug */ Names_Remove,
	/* 232 monitor_info_remove_local_packet_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Local_Packet>,
	/* 233 monitor_info_remove_local_packet */ Names_Remove,
	/* 234 monitor_info_remove_remote_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Remote>,
	/* 235 monitor_info_remove_remote_parameter_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Remote_Parameter>,
	/* 236 monitor_info_remove_remote_parameter */ Names_Remove,
	/* 237 monitor_info_remove_remote_debug_all */ Columns_Do<&ZEM_Monitor_Columns::Items_Remove_Remote_Debug>,
	/* 238 monitor_info_remove_remote_debug */ Names_Remove,
	/* 239 monitor_errors_clear */ [](Context x, Values) { Monitor_Errors_Clear_All(x.Channel_Count); },
	/* 240 monitor_errors_clear_all */ [](Context x, Values) { Monitor_Errors_Clear_All(x.Channel_Count); },
	/* 241 monitor_errors_clear_channel */ [](Context, Values v) { Monitor_Errors_Clear_Channels(v.Numbers); },
	/* 242 monitor_config_save */
	[](Context x, Values) { File_Result(x, "save", x.Columns->Save(x.Config_Path)); },
	/* 243 monitor_config_reload */
	[](Context x, Values) { File_Result(x, "reload", x.Columns->Load(x.Config_Path)); },
	/* 244 monitor_titles */ [](Context x, Values) { x.Columns->Titles_Request(true); },
};
// Catches a missing or surplus row, but not two rows in the wrong order: the ids in the row
// comments are not compiled, so a new command needs its row at the place of its id.
static_assert(std::size(Actions) == Monitor_Command_ID_Last - Monitor_Command_ID_First + 1);

} // namespace

bool Monitor_Command_Is(int id) { return id >= Monitor_Command_ID_First && id <= Monitor_Command_ID_Last; }

// Returns 1 when the id belongs to the monitor, even if the action was skipped or failed, and 0
// when it does not. The result therefore says nothing about success; a failed save, for example,
// is reported only in the printed text.
int Monitor_Command_Execute(Monitor_Command_Context_t &context, int id, const Monitor_Command_Values_t &values)
{
	if (!Monitor_Command_Is(id))
		return 0;
	// The errors commands reach only the daemon; the others need the program's set and mode.
	const bool errors = id >= 239 && id <= 241;
	// The index is the distance from the first id: 242, the save, takes row 37.
	if (errors || (context.Columns && context.Log_Mode))
		Actions[id - Monitor_Command_ID_First](context, values);
	return 1;
}

// The errors are cleared with one call, the two packet statistics channel by channel with indexes
// from 0. With a channel count of 0 only the first call is made.
void Monitor_Errors_Clear_All(int channel_count)
{
	ZEM_Client_Errors_Clear_All();
	for (int i = 0; i < channel_count; i++) {
		ZEM_Client_Packets_Statistic_Clear_Channel(i);
		ZEM_Client_Drv_Packet_Statistics_Clear_Channel(i);
	}
}

void Monitor_Errors_Clear_Channels(std::span<const int> numbers)
{
	// Users count channels from 1 and the client calls from 0, so channel 3 is cleared as index 2.
	for (int n : numbers) {
		ZEM_Client_Errors_Clear_Channel(n - 1);
		ZEM_Client_Packets_Statistic_Clear_Channel(n - 1);
		ZEM_Client_Drv_Packet_Statistics_Clear_Channel(n - 1);
	}
}

// The context only points into the program and must not outlive it. Out and the configuration path
// are not filled in here; the caller sets them before it runs a command.
Monitor_Command_Context_t Monitor_Command_Context_Of(AT91_IRQ_Test_Processor_t &program,
						     const ZEM_State_Record_t *state_record)
{
	Monitor_Command_Context_t context;
	context.Columns = program.Monitor_Columns;
	context.Log_Mode = &program.Console_Log_Mode;
	context.State_Record = state_record;
	context.Channel_Count = program.Main_Arg ? program.Main_Arg->Channels_Get() : 0;
	return context;
}

void Monitor_Columns_Attach(AT91_IRQ_Test_Processor_t &program, std::unique_ptr<ZEM_Monitor_Columns> &owner,
			    const std::string &path)
{
	// Without the program arguments there is no channel limit to build from, so the set stays as
	// it was.
	if (!program.Main_Arg)
		return;
	// Assigning to the owner destroys an earlier set, and the program's plain pointer is renewed
	// only on the next line. Nothing may print or run a command in between, and the owner has to
	// live as long as the pointer is used.
	owner = ZEM_Monitor_Columns_Build(Monitor_Channel_Limit(*program.Main_Arg), path);
	program.Monitor_Columns = owner.get();
}

namespace {

// Word k (1-based) of the matched command and its list values; empty past the end.
const Cli_Command_Item_Abstract_t *Word(const Cli_Command_Abstract_t &command, std::size_t k)
{
	return k >= 1 && k <= command.Items.size() ? command.Items[k - 1] : nullptr;
}

// Collects the values by their fixed position in the command. In "monitor info add channel" the
// list follows as word 5; in "monitor info add local parameter" it follows one place later, as
// word 6. Shorter commands leave the remaining values empty.
Monitor_Command_Values_t Monitor_Command_Values_Of(const Cli_Command_Abstract_t &command)
{
	Monitor_Command_Values_t values;
	if (const auto *w = Word(command, 2))
		values.Word2 = w->Value;
	if (const auto *w = Word(command, 3))
		values.Word3 = w->Value;
	// Text that does not begin with a number becomes 0 through atoi, and the column set ignores 0
	// as a channel number.
	if (const auto *w = Word(command, 5))
		for (const std::string &n : w->List_Values)
			values.Numbers.push_back(std::atoi(n.c_str()));
	if (const auto *w = Word(command, 6))
		values.Names = w->List_Values;
	return values;
}

} // namespace

int AT91_IRQ_Test_Processor_Cli_t::Execute_Monitor(const Cli_Command_Abstract_t &command, bool check)
{
	if (!Monitor_Command_Is(command.ID))
		return 0;
	// Set before the check returns, so a command that is only being checked also counts as
	// recognised, yet changes nothing.
	Realized = 1;
	if (check)
		return 1;
	Monitor_Command_Context_t context = Monitor_Command_Context_Of(*this, &ZEM_State_Current);
	context.Out = Out;
	context.Config_Path = Monitor_Config_Path;
	return Monitor_Command_Execute(context, command.ID, Monitor_Command_Values_Of(command));
}

void AT91_IRQ_Test_Processor_Cli_t::Monitor_Columns_Build()
{
	Monitor_Columns_Attach(*this, Monitor_Columns_Owned, Monitor_Config_Path);
}

void AT91_IRQ_Test_Processor_Cli_t::Monitor_Sample_Print(const ZEM_State_Record_t *state,
							 const Drv_Packet_Statistics_t *driver,
							 const KELTO_E1_Channel_t *e1, int sync_threshold,
							 const ZEM_Monitor_Counts_t *counts,
							 const ZEM_Statistic_Struct_t *statistics, std::FILE *out)
{
	// The pointer is filled when the set is attached; a sample that arrives without a set is
	// dropped.
	if (Monitor_Columns)
		Monitor_Columns->Print(state, driver, e1, sync_threshold, counts, statistics, out);
}

/*
 * Draws the E1 channel tables of the console from a block of driver channel records, a state
 * record and packet and byte statistics. A display thread repeats one pass after another: it reads
 * the current log mode, fetches fresh records through the client calls, prints the table of that
 * mode and then pauses for the display period. The view settings are shared with whoever changes
 * them, so the list, the text and the skip test are copied out under a mutex. Starting and
 * stopping go through one pair of functions that own the thread handle, and the stop wakes a
 * pausing thread before joining it. Each table function can also be called alone with records the
 * caller supplies.
 */
#include "daemon/e1_views.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "common/enum_families.h"
#include "common/packet_statistics.h"
#include "common/socket_cmd.h"
#include "common/zem_client.h"
#include "daemon/daemon_runtime.h"
#include "daemon/processor.h"
#include "hardware/df_monitor.h"

Console_View_Settings_t Console_View_Settings;

// Replaces the channel list and, when text is given, the text that goes with it. A count outside
// the array is clamped, so a negative count gives an empty list. A null text keeps the former one,
// and the strnlen bound means an unterminated or overlong text is cut at Channels_Text_Size - 1
// characters. Channel numbers are stored unchecked; View_Channels drops the unusable ones when a
// table is drawn.
void Console_View_Settings_t::Channels_Set(const int *list, int count, const char *text)
{
	std::lock_guard lock(Mutex);
	Count = std::clamp(count, 0, ZEM_CHANNELS_MAX);
	for (int i = 0; i < Count; ++i)
		List[i] = list[i];
	if (text)
		Text.assign(text, strnlen(text, Channels_Text_Size - 1));
}

// Returns a copy made under the lock, so a table can walk its list while another thread sets a new
// one.
std::vector<int> Console_View_Settings_t::Channels_Get() const
{
	std::lock_guard lock(Mutex);
	return std::vector<int>(List.begin(), List.begin() + Count);
}

std::string Console_View_Settings_t::Channels_Text() const
{
	std::lock_guard lock(Mutex);
	return Text;
}

// Returns to a list showing channel 1 alone: entries 1 to 8 are filled in, but Count of 1 hides
// the other seven.
void Console_View_Settings_t::Reset()
{
	{
		// The inner scope gives the mutex back before Skip_Test_Set, which locks the same one;
		// holding it until the end would lock it twice in one thread.
		std::lock_guard lock(Mutex);
		Count = 1;
		List.fill(0);
		for (int i = 0; i < 8; ++i)
			List[i] = i + 1;
		Text.clear();
	}
	Period_Seconds = 3;
	Packets_View = false;
	Packets_Full = false;
	Skip_Test_Set({});
}

void Console_View_Settings_t::Skip_Test_Set(const Skip_Test_t &test)
{
	std::lock_guard lock(Mutex);
	Skip = test;
}

Console_View_Settings_t::Skip_Test_t Console_View_Settings_t::Skip_Test_Get() const
{
	std::lock_guard lock(Mutex);
	return Skip;
}

namespace {

// The block holds two records per channel: the "From" records come first, and the "To" record of
// channel n is at ZEM_CHANNELS_MAX + n - 1.
constexpr int E1_Block_Entries = 2 * ZEM_CHANNELS_MAX;
constexpr int No_Information_Number = 13553;
// The monitor's sync column: " Sync " below this difference of the staffing intervals.
constexpr int Monitor_Sync_Threshold = 500;

// A configured count of 0 or less becomes 1, so callers can use the result as a loop bound and
// vector size unchecked. Without Main_Arg every channel of the block counts.
int Channel_Count(const AT91_IRQ_Test_Processor_t &program)
{
	return program.Main_Arg ? std::clamp(program.Main_Arg->Channels_Get(), 1, ZEM_CHANNELS_MAX)
				: ZEM_CHANNELS_MAX;
}

const char *Master(const E1_Service_Data_t &data)
{
	return data.Master ? " M" : " S";
}

const char *Sync(const E1_Service_Data_t &data)
{
	// Widening to 64 bits before subtracting keeps the difference from overflowing. With SI 800, a
	// SI_Summ of 1200 differs by 400 and reads as sync, while 1300 differs by 500 and does not.
	const int64_t difference = static_cast<int64_t>(data.SI_Summ) - data.SI;
	return difference >= -499 && difference <= 499 ? "  Sync " : " NoSync";
}

// The field is chosen by a pointer to member, so one function serves all alarm flags. A missing
// state record gives an empty text, the same as a clear flag.
const char *Text_If(const ZEM_State_Channel_Struct_t *state, uint8_t ZEM_State_Channel_Struct_t::*field,
		    const char *text)
{
	return state && state->*field ? text : "";
}

const char *Link(const ZEM_State_Channel_Struct_t *state)
{
	if (!state)
		return "";
	return state->Link_Status ? "  Link " : " NoLink";
}

// Names the set bits from bit 0 up, each with its own leading space: mode 5 (bits 0 and 2) gives "
// RAW IOCTL". Bits 6 and 7 have no name and add nothing.
std::string Loopback_Bits(uint8_t mode)
{
	static constexpr const char *Names[] = {" RAW", " ISR", " IOCTL", " APP", " HW_LOCAL", " HW_REMOTE"};
	std::string text;
	for (int bit = 0; bit < 6; ++bit)
		if (mode & (1u << bit))
			text += Names[bit];
	return text;
}

// The alarm texts of the state, in the tables' common order.
struct Alarms_t {
	// The pointers refer to string literals, so nothing has to be freed and they stay valid after
	// the state record changes.
	const char *AIS, *LOS, *LOF, *LOMF, *RAI, *MRAI, *Bin10e3, *Link;
	// The last initialiser needs ::Link, because inside the struct the plain name means the member
	// and not the function.
	explicit Alarms_t(const ZEM_State_Channel_Struct_t *s)
		: AIS(Text_If(s, &ZEM_State_Channel_Struct_t::Error_AIS, " AIS")),
		  LOS(Text_If(s, &ZEM_State_Channel_Struct_t::Error_LOS, " LOS")),
		  LOF(Text_If(s, &ZEM_State_Channel_Struct_t::Error_LOF, " LOF")),
		  LOMF(Text_If(s, &ZEM_State_Channel_Struct_t::Error_LOMF, " LOMF")),
		  RAI(Text_If(s, &ZEM_State_Channel_Struct_t::Error_RAI, " RAI")),
		  MRAI(Text_If(s, &ZEM_State_Channel_Struct_t::Error_MRAI, " MRAI")),
		  Bin10e3(Text_If(s, &ZEM_State_Channel_Struct_t::Error_10E3, " Bin10e-3")),
		  Link(::Link(s))
	{
	}
};

// -1 tells a missing state record apart from a count of zero; Slip does the same.
int Code(const ZEM_State_Channel_Struct_t *s)
{
	return s ? s->Code_Error_Count : -1;
}

int Slip(const ZEM_State_Channel_Struct_t *s)
{
	return s ? s->Slip_Error_Count : -1;
}

// " Remote:" with the far end's master, sync, AIS and LOS when the link is up, else " Remote: n/a".
void Remote_Print(std::FILE *out, const ZEM_State_Channel_Struct_t *s, const E1_Service_Data_t &remote,
		  bool loopback)
{
	if (!s || !s->Link_Status) {
		std::fputs(" Remote: n/a", out);
		return;
	}
	std::fprintf(out, " Remote:%s%s%s%s", Master(remote), Sync(remote), remote.AIS ? " AIS" : "",
		     remote.LOS ? " LOS" : "");
	// The loopback text is asked for by the short table alone; the other tables pass false.
	if (loopback && remote.Loopback_Mode)
		std::fprintf(out, " LB:%s", Loopback_Bits(remote.Loopback_Mode).c_str());
}

// The channels of the view list that name a channel of the block (1 to 32).
std::vector<int> View_Channels()
{
	std::vector<int> list = Console_View_Settings.Channels_Get();
	// Tables index the block with n - 1, so 0 or a number past the maximum would reach outside the
	// channel's half. Order and duplicates of the list are kept, so a channel named twice is drawn
	// twice.
	std::erase_if(list, [](int n) { return n < 1 || n > ZEM_CHANNELS_MAX; });
	return list;
}

std::vector<int> All_Channels(int count)
{
	std::vector<int> list(count);
	for (int i = 0; i < count; ++i)
		list[i] = i + 1;
	return list;
}

// n counts from 1 and is not checked here; it must come from View_Channels or All_Channels.
const ZEM_State_Channel_Struct_t *State_Of(const ZEM_State_Record_t *state, int n)
{
	return state ? &state->State.Channels[n - 1] : nullptr;
}

// The common frame of the tables: nothing without a valid block; the header; the channel count
// handed to the driver methods; whether a channel is disabled.
bool Table_Begin(AT91_IRQ_Test_Processor_t &program, bool valid, const KELTO_E1_Channel_t *block,
		 bool header, std::FILE *out)
{
	if (!valid || !block)
		return false;
	if (header)
		std::fputs("E1 State:\n", out);
	program.E1_Channel_Max = Channel_Count(program);
	return true;
}

// Each drawn table hands its block to the DF monitor (the -df_ switches choose the receiver).
void Table_End(const AT91_IRQ_Test_Processor_t &program, const KELTO_E1_Channel_t *block)
{
	if (!program.Main_Arg)
		return;
	const AT91_IRQ_Test_Main_Arg &arg = *program.Main_Arg;
	DF_Monitor_Settings_t settings;
	settings.Remote_IP = arg.DF_Remote_IP_Get();
	settings.Local_Port = arg.DF_Local_Port_Get();
	settings.Remote_Port = arg.DF_Remote_Port_Get();
	settings.Channel = arg.DF_Channel_Get();
	DF_Monitor_Channel_Send(settings, block);
}

// A missing state record counts as enabled, so the row still appears, with empty alarms and counts
// of -1.
bool Disabled(const ZEM_State_Channel_Struct_t *s)
{
	return s && !s->Enable;
}

void Local_Print(std::FILE *out, int n, const KELTO_E1_Channel_t &to, const ZEM_State_Channel_Struct_t *s)
{
	const Alarms_t a(s);
	std::fprintf(out, "[%d] Local:%s%s%s%s%s%s%s%s%s%s Err:%s%s", n, Master(to.Service_Data),
		     Sync(to.Service_Data), a.AIS, a.LOS, a.LOF, a.LOMF, a.RAI, a.MRAI, a.Bin10e3, a.Link,
		     to.Error_Overrun ? " EO" : "", to.Error_Underrun ? " EU" : "");
}

void Counts_Print(std::FILE *out, const KELTO_E1_Channel_t &to, const ZEM_State_Channel_Struct_t *s)
{
	// "Buf" is the sum of both buffer faults: 3 overruns and 2 underruns print as 5.
	std::fprintf(out, " Buf:%d LOS:%d AIS:%d Code:%d Slip:%d NoLink:%d",
		     to.Error_Overrun_Count + to.Error_Underrun_Count, to.Error_LOS_Count,
		     to.Error_AIS_Count, Code(s), Slip(s), to.Error_NoLink_Count);
}

void Local_Loopback_Print(std::FILE *out, const KELTO_E1_Channel_t &to)
{
	if (to.Service_Data.Loopback_Mode)
		std::fprintf(out, " LB:%s", Loopback_Bits(to.Service_Data.Loopback_Mode).c_str());
}

// The display thread's pause ends early when the thread is asked to stop, so that a session's
// end does not wait out the display period.
std::mutex View_Wake_Mutex;
std::condition_variable View_Wake;
bool View_Wake_Stop = false;

// Zero or less returns at once, which Run relies on when the period is 1 and its second pause is
// 0. The predicate is tested before waiting, so a stop set just before the call is not slept
// through, and a spurious wake-up does not shorten the pause.
void Sleep_Seconds(int seconds)
{
	if (seconds <= 0)
		return;
	std::unique_lock lock(View_Wake_Mutex);
	View_Wake.wait_for(lock, std::chrono::seconds(seconds), [] { return View_Wake_Stop; });
}

} // namespace

void E1_State_Table_Short_Print(AT91_IRQ_Test_Processor_t &program, const ZEM_State_Record_t *state,
				bool valid, const KELTO_E1_Channel_t *block,
				const ZEM_Packets_Statistic_Struct_t &packets, bool header, std::FILE *out)
{
	if (!Table_Begin(program, valid, block, header, out))
		return;
	// The count comes with the record, so it is clamped before it limits an index. A channel
	// beyond it prints "Pkt:-1" instead of a stale or foreign entry.
	const int packet_entries = std::clamp(packets.Count, 0, ZEM_PACKETS_STATISTIC_CHANNELS);
	for (int n : View_Channels()) {
		const ZEM_State_Channel_Struct_t *s = State_Of(state, n);
		if (Disabled(s)) {
			std::fprintf(out, "[%d] Disabled\n", n);
			continue;
		}
		const KELTO_E1_Channel_t &to = block[ZEM_CHANNELS_MAX + n - 1];
		const Alarms_t a(s);
		std::fprintf(out, "[%d] Local:%s%s%s%s%s%s%s%s%s%s Err:%s%s Pkt:%d", n,
			     Master(to.Service_Data), Sync(to.Service_Data), a.AIS, a.LOS, a.LOF, a.LOMF,
			     a.RAI, a.MRAI, a.Bin10e3, a.Link, to.Error_Overrun ? " EO" : "",
			     to.Error_Underrun ? " EU" : "",
			     n - 1 < packet_entries ? packets.Channels[n - 1].Packets : -1);
		Counts_Print(out, to, s);
		Local_Loopback_Print(out, to);
		Remote_Print(out, s, to.Remote_Service_Data, true);
		std::fputc('\n', out);
	}
	Table_End(program, block);
}

void E1_State_Table_Full_Print(AT91_IRQ_Test_Processor_t &program, const ZEM_State_Record_t *state,
			       bool valid, const KELTO_E1_Channel_t *block,
			       const ZEM_Statistic_Struct_t &statistic, bool header, std::FILE *out)
{
	if (!Table_Begin(program, valid, block, header, out))
		return;
	// Goes through all configured channels, not the view list, and leaves disabled ones out
	// without a line; the debug short table does the same.
	for (int n : All_Channels(Channel_Count(program))) {
		const ZEM_State_Channel_Struct_t *s = State_Of(state, n);
		if (Disabled(s))
			continue;
		const KELTO_E1_Channel_t &to = block[ZEM_CHANNELS_MAX + n - 1];
		Local_Print(out, n, to, s);
		Counts_Print(out, to, s);
		Local_Loopback_Print(out, to);
		Remote_Print(out, s, to.Remote_Service_Data, false);
		const ZEM_Statistic_Channel_Struct_t st = Statistic_Channel_Bytes_Fill(statistic.Channels[n - 1]);
		// The rates are kept in bits per second and divided by 8 for the "Bps" columns: 2048000
		// prints as 256000. The casts match the arguments to %lld whatever the width of the
		// fields.
		std::fprintf(out, " Stat: TX: Bps:%lld Pps:%lld B:%lld RX: Bps:%lld Pps:%lld B:%lld\n",
			     static_cast<long long>(st.send_bps / 8), static_cast<long long>(st.send_pps),
			     static_cast<long long>(st.send_bytes_total),
			     static_cast<long long>(st.recv_bps / 8), static_cast<long long>(st.recv_pps),
			     static_cast<long long>(st.recv_bytes_total));
	}
	Table_End(program, block);
}

void E1_State_Table_Debug_Short_Print(AT91_IRQ_Test_Processor_t &program,
				      const ZEM_State_Record_t *state, bool valid,
				      const KELTO_E1_Channel_t *block, bool header, std::FILE *out)
{
	if (!Table_Begin(program, valid, block, header, out))
		return;
	for (int n : All_Channels(Channel_Count(program))) {
		const ZEM_State_Channel_Struct_t *s = State_Of(state, n);
		if (Disabled(s))
			continue;
		const KELTO_E1_Channel_t &to = block[ZEM_CHANNELS_MAX + n - 1];
		const E1_Service_Data_t &sd = to.Service_Data;
		// These fill the "C:" column as a-b=difference, with the sum first in the brackets: 260
		// and 4 print as "C:260-4=256(264:".
		const int a = to.Buf_Data_Len_Avg_Previous, b = to.Buf_Data_Len_Correction_Multiplier;
		const Alarms_t al(s);
		std::fprintf(out,
			     "[%d] To: ST: %d Len: %d EO: %d EU: %d Max: %d Min: %d SI: %d C:%d-%d=%d(%d:%d:%d)"
			     "%s%s%s%s%s%s%s%s%s%s Err: Code:%d Slip:%d",
			     n, to.Init, to.Buf_Data_Len, to.Error_Overrun_Count, to.Error_Underrun_Count,
			     to.Service_Data_Buf_Data_Len_Max, to.Service_Data_Buf_Data_Len_Min,
			     static_cast<int>(sd.SI_Summ), a, b, a - b, a + b, to.Service_Data_SI_Diff,
			     sd.SI_Corr, Master(sd), Sync(sd), al.AIS, al.LOS, al.LOF, al.LOMF, al.RAI,
			     al.MRAI, al.Bin10e3, al.Link, Code(s), Slip(s));
		Remote_Print(out, s, to.Remote_Service_Data, false);
		std::fputc('\n', out);
	}
	Table_End(program, block);
}

void E1_State_Table_Print(AT91_IRQ_Test_Processor_t &program, const ZEM_State_Record_t *state,
			  bool valid, const KELTO_E1_Channel_t *block, bool header, std::FILE *out)
{
	if (!Table_Begin(program, valid, block, header, out))
		return;
	for (int n : View_Channels()) {
		const ZEM_State_Channel_Struct_t *s = State_Of(state, n);
		if (Disabled(s)) {
			std::fprintf(out, "[%d] Disabled\n", n);
			continue;
		}
		const KELTO_E1_Channel_t &from = block[n - 1];
		const KELTO_E1_Channel_t &to = block[ZEM_CHANNELS_MAX + n - 1];
		const E1_Service_Data_t &sd = to.Service_Data;
		const Alarms_t al(s);
		// The arguments mix both directions: "dL" is a count of the To record, "EWR" of the From
		// record. Unlike in the other tables, the sync text follows the alarms, so keep the
		// argument order when adding a column.
		std::fprintf(out,
			     "[%d] From: ST: %d L: %d EO: %d %d EU: %d %d To: ST: %d Len: %d EO: %d %d EU: %d %d"
			     " dL: %d EWR: %d P: %d Max: %d Min: %d SI: %d(%d:%d:%d:%d)%s%s%s%s%s%s%s%s%s%s"
			     " Err: Code:%d Slip:%d",
			     n, from.Init, from.Buf_Data_Len, from.Error_Overrun, from.Error_Overrun_Count,
			     from.Error_Underrun, from.Error_Underrun_Count, to.Init, to.Buf_Data_Len,
			     to.Error_Overrun, to.Error_Overrun_Count, to.Error_Underrun,
			     to.Error_Underrun_Count, to.Error_Altera_RD_Count, from.Error_Altera_WR_Count,
			     to.e1_regulator, to.Service_Data_Buf_Data_Len_Max,
			     to.Service_Data_Buf_Data_Len_Min, static_cast<int>(sd.SI_Summ), sd.SI,
			     to.Service_Data_SI_Diff, sd.SI_Shift, sd.SI_Corr, Master(sd), al.AIS, al.LOS,
			     al.LOF, al.LOMF, al.RAI, al.MRAI, al.Bin10e3, Sync(sd), al.Link, Code(s), Slip(s));
		Remote_Print(out, s, to.Remote_Service_Data, false);
		std::fputc('\n', out);
	}
	Table_End(program, block);
}

// The pause and the time source are members that can be replaced, which lets Run be driven without
// real waiting. The buffers are sized once for the maximum channel count, so later changes of the
// configured count need no reallocation.
E1_State_View_t::E1_State_View_t(AT91_IRQ_Test_Processor_t &program, std::FILE *out)
	: Sleep(Sleep_Seconds), Now([] { return std::time(nullptr); }), Program(program), Out(out),
	  Block(E1_Block_Entries), Monitor_Counts(ZEM_CHANNELS_MAX), Drv_Packets(ZEM_CHANNELS_MAX)
{
	ZEM_State_Init(State);
	ZEM_Statistic_Init(Statistic);
	ZEM_Packets_Statistic_Init(Packets);
}

// A one-shot mode ends after its pass, unless the session chose another mode meanwhile.
void E1_State_View_t::One_Shot_End(int mode)
{
	Program.Console_Log_Mode.compare_exchange_strong(mode, Log_Mode_NO);
}

// One display pass. The mode is loaded once, so a change by the session during the pass takes
// effect in the next one and cannot mix two tables.
void E1_State_View_t::Cycle()
{
	const int mode = Program.Console_Log_Mode.load();
	// Kept in a variable so that Console_Output_Begins and Console_Output_Printed are called as a
	// pair even if the settings change in between.
	const bool prints = mode != Log_Mode_NO || Console_View_Settings.Packets_View;
	if (prints)
		Program.Console_Output_Begins();
	if (mode != Log_Mode_NO) {
		Program.KELTO_Handle_Open();
		const bool valid = ZEM_Client_E1_Channels_Get(Block.data(), E1_Block_Entries);
		// Cleared before each fetch, so values of the last pass do not linger in the record.
		ZEM_State_Init(State);
		if (!ZEM_Client_Status_Get(&State)) {
			ZEM_Client_Packets_Statistic_Get(&Packets);
			// The mode is left alone here, so a one-shot mode stays set and tries again in the
			// next pass.
			std::fprintf(Out, "%d:E1 State: <no information> (main program is not running)\n",
				     No_Information_Number);
		} else {
			ZEM_Client_Packets_Statistic_Get(&Packets);
			switch (mode) {
			case Log_Mode_STATISTICS:
				E1_State_Table_Short_Print(Program, &State, valid, Block.data(), Packets, false, Out);
				One_Shot_End(mode);
				break;
			case Log_Mode_SHORT:
				E1_State_Table_Short_Print(Program, &State, valid, Block.data(), Packets, true, Out);
				break;
			case Log_Mode_FULL:
				ZEM_Statistic_Init(Statistic);
				ZEM_Client_Statistic_Get(&Statistic);
				E1_State_Table_Full_Print(Program, &State, valid, Block.data(), Statistic, true, Out);
				break;
			case Log_Mode_DEBUG_SHORT:
				E1_State_Table_Debug_Short_Print(Program, &State, valid, Block.data(), true, Out);
				break;
			case Log_Mode_DEBUG_FULL:
				E1_State_Table_Print(Program, &State, valid, Block.data(), true, Out);
				break;
			case Log_Mode_MONITOR_ONCE:
				// Ends the one-shot before the sample, and also when Monitor_Columns is unset and
				// nothing is printed; the switch goes on with the local copy of the mode.
				One_Shot_End(mode);
				[[fallthrough]];
			case Log_Mode_MONITOR:
				if (Program.Monitor_Columns) {
					ZEM_Client_Drv_Packet_Statistics_Get(Drv_Packets.data(), ZEM_CHANNELS_MAX);
					ZEM_Client_Drv_Monitor_Counts_Get(Monitor_Counts.data(), ZEM_CHANNELS_MAX);
					ZEM_Client_Statistic_Get(&Statistic);
					Program.Monitor_Sample_Print(&State, Drv_Packets.data(), Block.data(),
								     Monitor_Sync_Threshold, Monitor_Counts.data(),
								     &Statistic, Out);
				}
				break;
			default:
				break;
			}
		}
	}
	if (Console_View_Settings.Packets_View) {
		// Counts consecutive passes with the packet view on, including those whose fetch fails;
		// switching the view off starts the count again from 0.
		++Packet_Cycles;
		if (Program.ZEM_Drv_Packet_Statistics_Get(Drv_Packets.data())) {
			Packet_Statistics_Print(Drv_Packets.data(), Channel_Count(Program), Packet_Cycles, Out);
			// The mode is read again, so a one-shot table that ended earlier in this pass also
			// gets the separating empty line.
			if (Program.Console_Log_Mode.load() == Log_Mode_NO)
				std::fputc('\n', Out);
		} else {
			std::fputs(" Packets: <no information> (main program is not running)\n", Out);
		}
	} else {
		Packet_Cycles = 0;
	}
	// Flushed before the console is told that the output is printed, so the text is out by then.
	std::fflush(Out);
	if (prints)
		Program.Console_Output_Printed();
}

// Repeats Cycle until stop is set. The flag is tested at the top of the loop, so a stop during a
// pause lets the current round finish, with its remaining pauses cut short by the wake flag.
void E1_State_View_t::Run(const std::atomic<bool> &stop)
{
	while (!stop) {
		Cycle();
		const int period = Console_View_Settings.Period_Seconds;
		if (!Console_View_Settings.Skip_Test_Get().Enable) {
			Sleep(period);
			continue;
		}
		// With the skip test on, the period is split so that the test is looked at after one
		// second: a period of 3 becomes 1 + 2.
		Sleep(1);
		const time_t now = Now();
		// Fetched again after the pause, as the test may have been changed or switched off
		// meanwhile.
		const Console_View_Settings_t::Skip_Test_t test = Console_View_Settings.Skip_Test_Get();
		// The comparison is strict on whole seconds: with an Interval of 5, commands go out once 6
		// seconds have been counted since the last time.
		if (test.Enable && now - Skip_Last > test.Interval) {
			const int count = Channel_Count(Program);
			for (int i = 0; i < count; ++i) {
				if (!test.Channels[i])
					continue;
				std::fprintf(Out, "[%d] Packet Skip: x%d\n", i + 1, test.Count);
				// The command takes the channel index from 0, while the printed line shows it from
				// 1.
				ZEM_Client_Packet_Test_Set(ZEM_SOCKET_CMD_ENUM_zem_packet_skip_set, i, test.Count);
			}
			Skip_Last = now;
		}
		Sleep(period - 1);
	}
}

namespace {

// View_Mutex guards the thread handle and View_Running; View_Stop is atomic because the display
// thread reads it without that mutex.
std::atomic<bool> View_Stop{false};
std::mutex View_Mutex;
pthread_t View_Thread;
bool View_Running = false;

} // namespace

void *E1_State_View_Thread_Func(void *program)
{
	E1_State_View_t view(*static_cast<AT91_IRQ_Test_Processor_t *>(program));
	view.Run(View_Stop);
	return nullptr;
}

// Starting a running view is a success and changes nothing. The program object is handed to the
// thread by address and must stay alive until E1_State_View_Stop returns. A failed start leaves
// View_Running false, so it can be tried again.
bool E1_State_View_Start(AT91_IRQ_Test_Processor_t &program)
{
	std::lock_guard lock(View_Mutex);
	if (View_Running)
		return true;
	// Both stop flags are cleared before the thread exists; a flag left from the last stop would
	// end the new thread at once or cancel its pauses.
	View_Stop = false;
	{
		std::lock_guard wake(View_Wake_Mutex);
		View_Wake_Stop = false;
	}
	View_Running = Thread_Start(View_Thread, E1_State_View_Thread_Func, &program);
	return View_Running;
}

// Holds View_Mutex through the join, so a start from another thread waits until the old display
// thread is gone. The display thread itself must not call this, as it would wait for its own end.
void E1_State_View_Stop()
{
	std::lock_guard lock(View_Mutex);
	if (!View_Running)
		return;
	// Set before the wake-up, so the woken loop finds the stop at its next test and does not begin
	// another pass.
	View_Stop = true;
	{
		// Changing the flag under the mutex of the wait closes the gap between the sleeper's test
		// and its wait, where a notification would be lost.
		std::lock_guard wake(View_Wake_Mutex);
		View_Wake_Stop = true;
	}
	View_Wake.notify_all();
	::pthread_join(View_Thread, nullptr);
	View_Running = false;
}

// Asks the driver for its channel maximum and remembers it in the program. On failure it returns
// -1 and the remembered value stays as it was.
int E1_Channel_Max_Get(AT91_IRQ_Test_Processor_t &program)
{
	if (!program.KELTO_Handle_Open())
		return -1;
	int32_t value = -1;
	if (program.Internal_ioctl(KELTO_IOCTL_E1_CHANNEL_MAX_GET, &value, sizeof(value)) != 0)
		return -1;
	program.E1_Channel_Max = value;
	return value;
}

// Units step by 1024, not 1000: 64000 gives "62.500 kbit/s" and 2048000 gives "1.953 Mbit/s". Zero
// has no unit, and a negative rate falls into the plain bit/s case.
std::string Bit_Rate_To_Str(int rate)
{
	char text[64];
	if (rate == 0)
		return "0";
	if (rate < 1024)
		std::snprintf(text, sizeof(text), "%d bit/s", rate);
	else if (rate < 1048576)
		std::snprintf(text, sizeof(text), "%.3f kbit/s", rate / 1024.0);
	else
		std::snprintf(text, sizeof(text), "%.3f Mbit/s", rate / 1048576.0);
	return text;
}

void Processor_Mode_Print(const AT91_IRQ_Test_Processor_t &program, std::FILE *stream)
{
	std::fprintf(stream, "Altera: %d Mode: %s TX/RX Mode: %s (%d) TX Wait Mode: %s\n",
		     program.Altera_Version, IRQ_Test_Mode_Text::Full_Name(program.MMAP_Mode),
		     IRQ_Test_Mode_Text::Full_Name(program.Run_Mode), program.Run_Mode,
		     IRQ_Test_Mode_Text::Full_Name(program.TX_Wait_Mode));
}

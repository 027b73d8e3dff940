/*
 * Prints periodic samples of channel state as a text table, one row per chosen channel and one
 * column per chosen item, and keeps that choice in a small binary file. A constant table ties each
 * item value to its formats and a getter, and a compile-time index finds the entry by value. The
 * object holds the channel list, the item list, the sample count and the title request, and reads
 * or changes them under one mutex. Print copies them out under the lock, then formats without it.
 * Load replaces both lists together or leaves them alone, and the builder falls back to a preset
 * when it fails.
 */
#include "console/monitor/monitor_columns.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/text_checks.h"

namespace {

using Item = ZEM_Monitor_Item;

// What one row of a sample reads: channel c of each record.
struct Sample_Row_t {
	// Zero-based, like the stored channel list; the channel column adds 1 for display, so index 0
	// shows as 1.
	int Channel;
	int Sync_Threshold;
	// This and the members below refer straight into the arrays given to Print, so a row must not
	// outlive that call.
	const ZEM_State_Channel_Struct_t &State;
	const Drv_Packet_Statistics_t &Driver;
	const ZEM_Monitor_Counts_t &Counts;
	const ZEM_Statistic_Channel_Struct_t &Statistics;
	const KELTO_E1_Channel_t &To;   // transmit half: its service data is the local side
	const KELTO_E1_Channel_t &From; // receive half
};

// A field's value: a number, or a text when the column shows one.
struct Field_t {
	// Picks the format that Print uses: Number_Format when false, Text_Format when true. A getter
	// must return only kinds for which its column has a format, because the other one is nullptr
	// and would go to fprintf.
	bool Is_Text = false;
	int Number = 0;
	std::string Text;
};

Field_t Number(int value) { return {false, value, {}}; }
Field_t Text(std::string value) { return {true, 0, std::move(value)}; }
// Flag columns show a dash for zero, so a set flag stands out in a row of dashes.
Field_t Mark(int value, const char *text) { return Text(value ? text : "-"); }
Field_t Address(int32_t value) { return Text(value ? IP_Str_From_Value(value) : "-"); }

// The sum is widened before the subtraction, so a sum below SI gives a negative difference and not
// a huge unsigned one. The comparison is strict: with a threshold of 5 a difference of 4 or -4 is
// in sync and 5 is not, and a threshold of 0 never reports sync. Both texts are six characters,
// the width of the two sync columns.
Field_t Sync(const E1_Service_Data_t &sd, int threshold)
{
	const long long diff = static_cast<long long>(sd.SI_Summ) - sd.SI;
	return Text(std::llabs(diff) < threshold ? " Sync " : "NoSync");
}

// Lists the names of the set bits, lowest first, with commas between. Mode 5 is bits 0 and 2 and
// gives "raw,ioctl"; mode 0 gives a dash. The order of Names must follow the bit numbers.
Field_t Loopback(uint8_t mode)
{
	static constexpr const char *Names[] = {"raw", "isr", "ioctl", "app", "local", "remote"};
	if (!mode)
		return Text("-");
	std::string text;
	for (int bit = 0; bit < 6; bit++) {
		if (!(mode & (1u << bit)))
			continue;
		if (!text.empty())
			text += ",";
		text += Names[bit];
	}
	return Text(text);
}

// The output clock's offset from nominal, from the staffing interval in use.
Field_t Fout(uint32_t si_summ)
{
	// The parameter is unsigned, so the long long constant keeps the difference signed when the
	// sum is above 57600.
	if (si_summ == 0)
		return Text("-");
	const long long d = 57600LL - si_summ;
	return Number(static_cast<int>(d > 0 ? d / 71 : d / 152));
}

// One column: its title (nullptr: the short name in " %12s"), the formats of its title and of
// its field (a number or a text), and its value. The formats are literal, so that a changed
// blank shows here.
struct Column_t {
	// The key under which Column_Index files the entry.
	Item Value;
	const char *Title;
	const char *Title_Format;
	const char *Number_Format;
	const char *Text_Format;
	// A plain function pointer, which the table's lambdas can convert to because they capture
	// nothing. It reads just the row it is given.
	Field_t (*Get)(const Sample_Row_t &);
};

using R = const Sample_Row_t &;

// The order here has no effect on the output, since columns are printed in the order of the item
// list. The title and field formats of an entry must give equal widths, or the rows drift away
// from their titles: for "m/s" the title format " %4s" and the field format " %3s " both take five
// characters. Widths are minimums, so a longer value pushes the rest of its row to the right. A
// new column needs an entry here and, to be switched on as part of a set, a place in a group or
// preset below.
constexpr Column_t Columns[] = {
	{ZEM_Monitor_Item_channel, "ch", " %2s", " %2d", nullptr, [](R r) { return Number(r.Channel + 1); }},
	{ZEM_Monitor_Item_enable, "en", " %3s", nullptr, " %3s", [](R r) { return Text(r.State.Enable ? "yes" : "no"); }},
	{ZEM_Monitor_Item_master_slave, "m/s", " %4s", nullptr, " %3s ", [](R r) { return Text(r.State.Master ? "M" : "S"); }},
	{ZEM_Monitor_Item_l_port, "l_port", " %6s", " %6d", nullptr, [](R r) { return Number(r.State.Local_Port); }},
	{ZEM_Monitor_Item_nolink, "link", " %6s", nullptr, " %6s", [](R r) { return Mark(r.State.Link_Status, "Link"); }},
	{ZEM_Monitor_Item_r_ip, "remote_ip", " %15s", nullptr, " %15s", [](R r) { return Address(r.State.Remote_IP); }},
	{ZEM_Monitor_Item_r_port, "r_port", " %6s", " %6d", " %6s",
	 [](R r) { return r.State.Remote_Port ? Number(r.State.Remote_Port) : Text("-"); }},
	{ZEM_Monitor_Item_sync, " sync ", " %6s", nullptr, " %6s", [](R r) { return Sync(r.To.Service_Data, r.Sync_Threshold); }},
	{ZEM_Monitor_Item_bufsize, "bufsize", " %7s", " %7d", nullptr, [](R r) { return Number(r.State.E1_Buf_Size); }},
	{ZEM_Monitor_Item_rm, "rm", " %3s", " %3d", nullptr, [](R r) { return Number(r.State.Reset_Mode); }},
	{ZEM_Monitor_Item_in, "in", " %2s", " %2d", nullptr, [](R r) { return Number(r.State.OMC_Code_IN); }},
	{ZEM_Monitor_Item_out, "out", " %3s", " %3d", nullptr, [](R r) { return Number(r.State.OMC_Code_OUT); }},
	{ZEM_Monitor_Item_los, "los", " %4s", nullptr, " %4s", [](R r) { return Mark(r.State.Error_LOS, "LOS"); }},
	{ZEM_Monitor_Item_ais, "ais", " %4s", nullptr, " %4s", [](R r) { return Mark(r.State.Error_AIS, "AIS"); }},
	{ZEM_Monitor_Item_lof, "lof", " %4s", nullptr, " %4s", [](R r) { return Mark(r.State.Error_LOF, "LOF"); }},
	{ZEM_Monitor_Item_lomf, "lomf", " %4s", nullptr, " %4s", [](R r) { return Mark(r.State.Error_LOMF, "LOMF"); }},
	{ZEM_Monitor_Item_rai, "rai", " %4s", nullptr, " %4s", [](R r) { return Mark(r.State.Error_RAI, "RAI"); }},
	{ZEM_Monitor_Item_mrai, "mrai", " %4s", nullptr, " %4s", [](R r) { return Mark(r.State.Error_MRAI, "MRAI"); }},
	{ZEM_Monitor_Item_10e3, "10e3", " %4s", nullptr, " %4s", [](R r) { return Mark(r.State.Error_10E3, "10e3"); }},
	{ZEM_Monitor_Item_loopback, nullptr, nullptr, nullptr, " %12s", [](R r) { return Loopback(r.State.Loopback); }},
	{ZEM_Monitor_Item_pkt_cnt, "pktcnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.Driver.OutOfSeq_Count); }},
	{ZEM_Monitor_Item_buf_cnt, "bufcnt", " %8s", " %8d", nullptr,
	 [](R r) { return Number(r.To.Error_Overrun_Count + r.To.Error_Underrun_Count); }},
	{ZEM_Monitor_Item_los_cnt, "loscnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.To.Error_LOS_Count); }},
	{ZEM_Monitor_Item_ais_cnt, "aiscnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.To.Error_AIS_Count); }},
	{ZEM_Monitor_Item_lof_cnt, "lofcnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.Counts.LOF_Count); }},
	{ZEM_Monitor_Item_lomf_cnt, "lomfcnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.Counts.LOMF_Count); }},
	{ZEM_Monitor_Item_rai_cnt, "raicnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.Counts.RAI_Count); }},
	{ZEM_Monitor_Item_mrai_cnt, "mraicnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.Counts.MRAI_Count); }},
	{ZEM_Monitor_Item_10e3_cnt, "10e3cnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.Counts.E_10E3_Count); }},
	{ZEM_Monitor_Item_code_cnt, "codecnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.State.Code_Error_Count); }},
	{ZEM_Monitor_Item_slip_cnt, "slipcnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.State.Slip_Error_Count); }},
	{ZEM_Monitor_Item_nolink_cnt, "nolinkcnt", " %9s", " %9d", nullptr, [](R r) { return Number(r.To.Error_NoLink_Count); }},
	{ZEM_Monitor_Item_send_pps, "send_pps", " %8s", " %8d", nullptr, [](R r) { return Number(r.Statistics.send_pps); }},
	{ZEM_Monitor_Item_recv_pps, "recv_pps", " %8s", " %8d", nullptr, [](R r) { return Number(r.Statistics.recv_pps); }},
	{ZEM_Monitor_Item_seq_cnt, "seq_cnt", " %7s", " %7d", nullptr, [](R r) { return Number(r.Driver.OutOfSeq_Count); }},
	{ZEM_Monitor_Item_dbl_cnt, "dbl_cnt", " %7s", " %7d", nullptr, [](R r) { return Number(r.Driver.Double_Count); }},
	{ZEM_Monitor_Item_reqin_cnt, "reqin_cnt", " %9s", " %9d", nullptr,
	 [](R r) { return Number(r.Driver.Retransmit_Request_In_Count); }},
	{ZEM_Monitor_Item_reqout_cnt, "reqout_cnt", " %10s", " %10d", nullptr,
	 [](R r) { return Number(r.Driver.Retransmit_Request_Out_Count); }},
	{ZEM_Monitor_Item_respin_cnt, "respin_cnt", " %10s", " %10d", nullptr,
	 [](R r) { return Number(r.Driver.Retransmit_Response_In_Count); }},
	{ZEM_Monitor_Item_respout_cnt, "respout_cnt", " %11s", " %11d", nullptr,
	 [](R r) { return Number(r.Driver.Retransmit_Response_Out_Count); }},
	{ZEM_Monitor_Item_err_cnt, "err_cnt", " %7s", " %7d", nullptr, [](R r) { return Number(r.Driver.Retransmit_Err_Count); }},
	{ZEM_Monitor_Item_bad_ip, "bad_ip", " %6s", nullptr, " %6s", [](R r) { return Mark(r.Counts.Bad_IP, "yes"); }},
	{ZEM_Monitor_Item_bad_ip_cnt, "bad_ip_cnt", " %10s", " %10d", nullptr, [](R r) { return Number(r.Counts.Bad_IP_Count); }},
	{ZEM_Monitor_Item_bad_ip_addr, "bad_ip_addr", " %15s", nullptr, " %15s", [](R r) { return Address(r.Counts.Bad_IP_Addr); }},
	{ZEM_Monitor_Item_si, "si", " %5s", " %5d", nullptr, [](R r) { return Number(r.To.Service_Data.SI); }},
	{ZEM_Monitor_Item_si_shift, "si_shift", " %8s", " %8d", nullptr, [](R r) { return Number(r.To.Service_Data.SI_Shift); }},
	{ZEM_Monitor_Item_si_corr, "si_corr", " %7s", " %7d", nullptr, [](R r) { return Number(r.To.Service_Data.SI_Corr); }},
	{ZEM_Monitor_Item_si_summ, "si_summ", " %7s", " %7d", nullptr,
	 [](R r) { return Number(static_cast<int>(r.To.Service_Data.SI_Summ)); }},
	{ZEM_Monitor_Item_fout, "fout", " %4s", " %+4d", " %4s", [](R r) { return Fout(r.To.Service_Data.SI_Summ); }},
	{ZEM_Monitor_Item_st, "st", " %3s", " %3d", nullptr, [](R r) { return Number(r.To.Init); }},
	{ZEM_Monitor_Item_buf_len, "buf_len", " %7s", " %7d", nullptr, [](R r) { return Number(r.To.Buf_Data_Len); }},
	{ZEM_Monitor_Item_buf_max, "buf_max", " %7s", " %7d", nullptr,
	 [](R r) { return Number(r.To.Service_Data_Buf_Data_Len_Max); }},
	{ZEM_Monitor_Item_buf_min, "buf_min", " %7s", " %7d", nullptr,
	 [](R r) { return Number(r.To.Service_Data_Buf_Data_Len_Min); }},
	{ZEM_Monitor_Item_eo, "eo", " %2s", " %2d", nullptr, [](R r) { return Number(r.To.Error_Overrun); }},
	{ZEM_Monitor_Item_eo_cnt, "eo_cnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.To.Error_Overrun_Count); }},
	{ZEM_Monitor_Item_eu, "eu", " %2s", " %2d", nullptr, [](R r) { return Number(r.To.Error_Underrun); }},
	{ZEM_Monitor_Item_eu_cnt, "eu_cnt", " %8s", " %8d", nullptr, [](R r) { return Number(r.To.Error_Underrun_Count); }},
	{ZEM_Monitor_Item_erd_cnt, "erd_cnt", " %7s", " %7d", nullptr, [](R r) { return Number(r.From.Error_Altera_RD_Count); }},
	{ZEM_Monitor_Item_ewr_cnt, "ewr_cnt", " %7s", " %7d", nullptr, [](R r) { return Number(r.From.Error_Altera_WR_Count); }},
	{ZEM_Monitor_Item_r_master_slave, "r_m/s", " %5s", nullptr, " %5s",
	 [](R r) { return Text(r.To.Remote_Service_Data.Master ? " M " : " S "); }},
	{ZEM_Monitor_Item_r_sync, "r_sync", " %6s", nullptr, " %6s",
	 [](R r) { return Sync(r.To.Remote_Service_Data, r.Sync_Threshold); }},
	{ZEM_Monitor_Item_r_los, "r_los", " %5s", nullptr, " %5s", [](R r) { return Mark(r.To.Remote_Service_Data.LOS, "LOS"); }},
	{ZEM_Monitor_Item_r_ais, "r_ais", " %5s", nullptr, " %5s", [](R r) { return Mark(r.To.Remote_Service_Data.AIS, "AIS"); }},
	{ZEM_Monitor_Item_r_loopback, "r_loopback", " %12s", nullptr, " %12s",
	 [](R r) { return Loopback(r.To.Remote_Service_Data.Loopback_Mode); }},
	{ZEM_Monitor_Item_r_si, "r_si", " %5s", " %5d", nullptr, [](R r) { return Number(r.To.Remote_Service_Data.SI); }},
	{ZEM_Monitor_Item_r_si_shift, "r_si_shift", " %10s", " %10d", nullptr,
	 [](R r) { return Number(r.To.Remote_Service_Data.SI_Shift); }},
	{ZEM_Monitor_Item_r_si_corr, "r_si_corr", " %9s", " %9d", nullptr,
	 [](R r) { return Number(r.To.Remote_Service_Data.SI_Corr); }},
	{ZEM_Monitor_Item_r_si_summ, "r_si_summ", " %9s", " %9d", nullptr,
	 [](R r) { return Number(static_cast<int>(r.To.Remote_Service_Data.SI_Summ)); }},
};

// Columns without data of their own (port, port_link, port_link_cnt).
constexpr Column_t No_Data_Column = {ZEM_Monitor_Item_NO, nullptr, nullptr, nullptr, " %12s",
				     [](R) { return Text("<no data>"); }};

// The column of each value, indexed by value.
constexpr std::array<const Column_t *, ZEM_Monitor_Item_LAST> Column_Index = [] {
	// The braces set every slot to nullptr, which is how Column_Of recognizes a value without a
	// column.
	std::array<const Column_t *, ZEM_Monitor_Item_LAST> index{};
	// This runs at compile time, so a column value beyond the array stops the build. If two
	// entries had the same value, the later one would win.
	for (const Column_t &column : Columns)
		index[column.Value] = &column;
	return index;
}();

// Gives a usable column for every int, so callers need no check of their own. The bounds are
// tested before the lookup because a list set through Items_Set may hold anything.
const Column_t &Column_Of(int item)
{
	if (item >= 0 && item < ZEM_Monitor_Item_LAST && Column_Index[item])
		return *Column_Index[item];
	return No_Data_Column;
}

// The groups below are added to and removed from the item list as a whole, and an add appends in
// the order written here. This one includes the channel number, so removing the local parameters
// also takes away the column that identifies a row.
constexpr int Local_Parameter[] = {
	ZEM_Monitor_Item_channel, ZEM_Monitor_Item_enable, ZEM_Monitor_Item_master_slave,
	ZEM_Monitor_Item_l_port, ZEM_Monitor_Item_nolink, ZEM_Monitor_Item_r_ip, ZEM_Monitor_Item_r_port,
	ZEM_Monitor_Item_sync, ZEM_Monitor_Item_bufsize, ZEM_Monitor_Item_rm, ZEM_Monitor_Item_in,
	ZEM_Monitor_Item_out, ZEM_Monitor_Item_los, ZEM_Monitor_Item_ais, ZEM_Monitor_Item_lof,
	ZEM_Monitor_Item_lomf, ZEM_Monitor_Item_rai, ZEM_Monitor_Item_mrai, ZEM_Monitor_Item_10e3,
	ZEM_Monitor_Item_loopback};
constexpr int Local_Count[] = {
	ZEM_Monitor_Item_pkt_cnt, ZEM_Monitor_Item_buf_cnt, ZEM_Monitor_Item_los_cnt,
	ZEM_Monitor_Item_ais_cnt, ZEM_Monitor_Item_lof_cnt, ZEM_Monitor_Item_lomf_cnt,
	ZEM_Monitor_Item_rai_cnt, ZEM_Monitor_Item_mrai_cnt, ZEM_Monitor_Item_10e3_cnt,
	ZEM_Monitor_Item_code_cnt, ZEM_Monitor_Item_slip_cnt, ZEM_Monitor_Item_nolink_cnt};
constexpr int Local_Packet[] = {
	ZEM_Monitor_Item_send_pps, ZEM_Monitor_Item_recv_pps, ZEM_Monitor_Item_seq_cnt,
	ZEM_Monitor_Item_dbl_cnt, ZEM_Monitor_Item_reqin_cnt, ZEM_Monitor_Item_reqout_cnt,
	ZEM_Monitor_Item_respin_cnt, ZEM_Monitor_Item_respout_cnt, ZEM_Monitor_Item_err_cnt,
	ZEM_Monitor_Item_bad_ip, ZEM_Monitor_Item_bad_ip_cnt, ZEM_Monitor_Item_bad_ip_addr};
constexpr int Local_Debug[] = {
	ZEM_Monitor_Item_si, ZEM_Monitor_Item_si_shift, ZEM_Monitor_Item_si_corr, ZEM_Monitor_Item_si_summ,
	ZEM_Monitor_Item_st, ZEM_Monitor_Item_buf_len, ZEM_Monitor_Item_buf_max, ZEM_Monitor_Item_buf_min,
	ZEM_Monitor_Item_eo, ZEM_Monitor_Item_eo_cnt, ZEM_Monitor_Item_eu, ZEM_Monitor_Item_eu_cnt,
	ZEM_Monitor_Item_erd_cnt, ZEM_Monitor_Item_ewr_cnt, ZEM_Monitor_Item_fout};
// The remote groups read the far side's service data, as held in the transmit half of the local
// channel.
constexpr int Remote_Parameter[] = {
	ZEM_Monitor_Item_r_master_slave, ZEM_Monitor_Item_r_sync, ZEM_Monitor_Item_r_los,
	ZEM_Monitor_Item_r_ais, ZEM_Monitor_Item_r_loopback};
constexpr int Remote_Debug[] = {
	ZEM_Monitor_Item_r_si, ZEM_Monitor_Item_r_si_shift, ZEM_Monitor_Item_r_si_corr,
	ZEM_Monitor_Item_r_si_summ};

// Presets replace the whole item list and pass no duplicate check on the way, so each must name an
// item once. Their order is the column order on screen.
constexpr int Preset_Default[] = {
	ZEM_Monitor_Item_channel, ZEM_Monitor_Item_enable, ZEM_Monitor_Item_master_slave,
	ZEM_Monitor_Item_l_port, ZEM_Monitor_Item_nolink, ZEM_Monitor_Item_r_ip, ZEM_Monitor_Item_r_port,
	ZEM_Monitor_Item_send_pps, ZEM_Monitor_Item_recv_pps, ZEM_Monitor_Item_sync,
	ZEM_Monitor_Item_seq_cnt, ZEM_Monitor_Item_los, ZEM_Monitor_Item_los_cnt, ZEM_Monitor_Item_ais,
	ZEM_Monitor_Item_ais_cnt, ZEM_Monitor_Item_code_cnt, ZEM_Monitor_Item_slip_cnt,
	ZEM_Monitor_Item_lof, ZEM_Monitor_Item_lomf, ZEM_Monitor_Item_rai, ZEM_Monitor_Item_mrai,
	ZEM_Monitor_Item_10e3, ZEM_Monitor_Item_ewr_cnt, ZEM_Monitor_Item_buf_max, ZEM_Monitor_Item_buf_min};
constexpr int Preset_Min[] = {
	ZEM_Monitor_Item_channel, ZEM_Monitor_Item_enable, ZEM_Monitor_Item_master_slave,
	ZEM_Monitor_Item_l_port, ZEM_Monitor_Item_nolink, ZEM_Monitor_Item_r_ip, ZEM_Monitor_Item_r_port,
	ZEM_Monitor_Item_send_pps, ZEM_Monitor_Item_recv_pps, ZEM_Monitor_Item_seq_cnt,
	ZEM_Monitor_Item_los_cnt, ZEM_Monitor_Item_ais_cnt, ZEM_Monitor_Item_ewr_cnt};
// Not a superset of the default preset: buf_max and buf_min are in that one and not here.
constexpr int Preset_Max[] = {
	ZEM_Monitor_Item_channel, ZEM_Monitor_Item_enable, ZEM_Monitor_Item_master_slave,
	ZEM_Monitor_Item_l_port, ZEM_Monitor_Item_nolink, ZEM_Monitor_Item_nolink_cnt,
	ZEM_Monitor_Item_r_ip, ZEM_Monitor_Item_r_port, ZEM_Monitor_Item_send_pps,
	ZEM_Monitor_Item_recv_pps, ZEM_Monitor_Item_sync, ZEM_Monitor_Item_seq_cnt, ZEM_Monitor_Item_los,
	ZEM_Monitor_Item_los_cnt, ZEM_Monitor_Item_ais, ZEM_Monitor_Item_ais_cnt, ZEM_Monitor_Item_code_cnt,
	ZEM_Monitor_Item_slip_cnt, ZEM_Monitor_Item_lof, ZEM_Monitor_Item_lomf, ZEM_Monitor_Item_rai,
	ZEM_Monitor_Item_mrai, ZEM_Monitor_Item_10e3, ZEM_Monitor_Item_eo_cnt, ZEM_Monitor_Item_eu_cnt,
	ZEM_Monitor_Item_ewr_cnt, ZEM_Monitor_Item_err_cnt, ZEM_Monitor_Item_bad_ip_cnt,
	ZEM_Monitor_Item_bad_ip, ZEM_Monitor_Item_r_master_slave, ZEM_Monitor_Item_r_sync,
	ZEM_Monitor_Item_r_los, ZEM_Monitor_Item_r_loopback};

// Guards against an item dropped or added by accident while editing; a deliberate change to a
// preset must change its count here too. A swapped item is not noticed.
static_assert(std::size(Preset_Default) == 25 && std::size(Preset_Min) == 13 && std::size(Preset_Max) == 33);

// Both ends are inclusive. An item inside the range need not have a column: it is accepted and
// printed as "<no data>".
bool Item_In_Range(int item) { return item >= ZEM_Monitor_Item_First && item <= ZEM_Monitor_Item_Last; }

// Erases one occurrence and keeps the order of the rest; a missing value changes nothing. One is
// enough for lists built by the add methods, which refuse duplicates.
void Remove_First(std::vector<int> &list, int value)
{
	const auto at = std::find(list.begin(), list.end(), value);
	if (at != list.end())
		list.erase(at);
}

// One 32-bit little-endian number of the file; -1 when none can be read, so that it fails
// every check.
int32_t Number_Read(std::FILE *file)
{
	uint8_t b[4];
	// A number cut off by the end of the file counts as missing, just like one that is absent.
	if (std::fread(b, 1, 4, file) != 4)
		return -1;
	// Each byte is widened to unsigned before its shift, because a byte of 128 or more shifted by
	// 24 would not fit a signed int. The bytes 25, 0, 0, 0 give 25.
	return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// The counterpart of Number_Read: lowest byte first whatever the host's byte order, so 258 is
// stored as 2, 1, 0, 0.
void Number_Put(std::vector<uint8_t> &bytes, int32_t value)
{
	const uint32_t v = static_cast<uint32_t>(value);
	for (int shift = 0; shift < 32; shift += 8)
		bytes.push_back(static_cast<uint8_t>(v >> shift));
}

// Counts the characters of the printed number, minus sign included: 0 gives 1, 120 gives 3 and -15
// gives 3. Testing both signs avoids negating the value, which would overflow for the smallest
// int.
int Digits(int value)
{
	int digits = 1;
	for (; value >= 10 || value <= -10; value /= 10)
		digits++;
	return digits + (value < 0);
}

} // namespace

const char *ZEM_Monitor_Item_Short_Name(int item)
{
	return ZEM_Monitor_Item_Text::Short_Name(static_cast<uint32_t>(item));
}

int ZEM_Monitor_Item_From_Short_Name(const char *text)
{
	// A null text is answered here and never reaches the lookup.
	return text ? static_cast<int>(ZEM_Monitor_Item_Text::From_Text(text)) : ZEM_Monitor_Item_UNDEFINED;
}

// A limit outside the range becomes the maximum and is not moved to the nearest bound, so 0 means
// all ZEM_CHANNELS_MAX channels.
ZEM_Monitor_Columns::ZEM_Monitor_Columns(int channel_limit)
	: Channel_Limit(channel_limit >= 1 && channel_limit <= ZEM_CHANNELS_MAX ? channel_limit : ZEM_CHANNELS_MAX)
{
}

// The list holds zero-based indexes: a limit of 4 gives 0, 1, 2, 3.
void ZEM_Monitor_Columns::Channels_All()
{
	std::lock_guard lock(Mutex);
	Channels.clear();
	for (int c = 0; c < Channel_Limit; c++)
		Channels.push_back(c);
}

void ZEM_Monitor_Columns::Channels_Clear()
{
	std::lock_guard lock(Mutex);
	Channels.clear();
}

// Takes the number as the user sees it, counted from 1, and stores it less 1. A number outside 1
// to the limit is ignored silently. New channels go to the end, so rows appear in the order of
// adding and not sorted.
void ZEM_Monitor_Columns::Channel_Add(int number)
{
	std::lock_guard lock(Mutex);
	if (number < 1 || number > Channel_Limit)
		return;
	if (std::find(Channels.begin(), Channels.end(), number - 1) == Channels.end())
		Channels.push_back(number - 1);
}

void ZEM_Monitor_Columns::Channel_Remove(int number)
{
	std::lock_guard lock(Mutex);
	// No range check is needed: number 0 looks for -1, which the add methods never store, and so
	// removes nothing.
	Remove_First(Channels, number - 1);
}

// The _Locked methods take no lock, so the caller must hold Mutex. They exist so that a group can
// be handled under a single lock. An item already present keeps its place.
void ZEM_Monitor_Columns::Item_Add_Locked(int item)
{
	if (Item_In_Range(item) && std::find(Items.begin(), Items.end(), item) == Items.end())
		Items.push_back(item);
}

void ZEM_Monitor_Columns::Item_Remove_Locked(int item) { Remove_First(Items, item); }

void ZEM_Monitor_Columns::Item_Add(int item)
{
	std::lock_guard lock(Mutex);
	Item_Add_Locked(item);
}

void ZEM_Monitor_Columns::Item_Remove(int item)
{
	std::lock_guard lock(Mutex);
	Item_Remove_Locked(item);
}

// The lock spans the whole group, so a Print running at the same time sees all of these items or
// none of them.
void ZEM_Monitor_Columns::Items_Add(std::span<const int> items)
{
	std::lock_guard lock(Mutex);
	for (int item : items)
		Item_Add_Locked(item);
}

void ZEM_Monitor_Columns::Items_Remove(std::span<const int> items)
{
	std::lock_guard lock(Mutex);
	for (int item : items)
		Item_Remove_Locked(item);
}

// Stores the list as given, with no check of range or duplicates. Print copes with unknown values,
// but Load refuses a file that holds an item out of range.
void ZEM_Monitor_Columns::Items_Set(std::span<const int> items)
{
	std::lock_guard lock(Mutex);
	Items.assign(items.begin(), items.end());
}

// Leaves the channel number as the single column, a starting point for adding groups.
void ZEM_Monitor_Columns::Items_Reset()
{
	static constexpr int Channel_Only[] = {ZEM_Monitor_Item_channel};
	Items_Set(Channel_Only);
}

void ZEM_Monitor_Columns::Items_Default() { Items_Set(Preset_Default); }
void ZEM_Monitor_Columns::Items_Min() { Items_Set(Preset_Min); }
void ZEM_Monitor_Columns::Items_Max() { Items_Set(Preset_Max); }

// Adding a group skips the items already shown, and removing one takes its items away even if a
// preset brought them in.
void ZEM_Monitor_Columns::Items_Add_Local_Parameter() { Items_Add(Local_Parameter); }
void ZEM_Monitor_Columns::Items_Add_Local_Count() { Items_Add(Local_Count); }
void ZEM_Monitor_Columns::Items_Add_Local_Packet() { Items_Add(Local_Packet); }
void ZEM_Monitor_Columns::Items_Add_Local_Debug() { Items_Add(Local_Debug); }
void ZEM_Monitor_Columns::Items_Add_Remote_Parameter() { Items_Add(Remote_Parameter); }
void ZEM_Monitor_Columns::Items_Add_Remote_Debug() { Items_Add(Remote_Debug); }
void ZEM_Monitor_Columns::Items_Remove_Local_Parameter() { Items_Remove(Local_Parameter); }
void ZEM_Monitor_Columns::Items_Remove_Local_Count() { Items_Remove(Local_Count); }
void ZEM_Monitor_Columns::Items_Remove_Local_Packet() { Items_Remove(Local_Packet); }
void ZEM_Monitor_Columns::Items_Remove_Local_Debug() { Items_Remove(Local_Debug); }
void ZEM_Monitor_Columns::Items_Remove_Remote_Parameter() { Items_Remove(Remote_Parameter); }
void ZEM_Monitor_Columns::Items_Remove_Remote_Debug() { Items_Remove(Remote_Debug); }

// Each call locks for itself, so a Print in between may still show some of the local groups.
// Holding Mutex across them here would lock it twice.
void ZEM_Monitor_Columns::Items_Remove_Local()
{
	Items_Remove_Local_Parameter();
	Items_Remove_Local_Count();
	Items_Remove_Local_Packet();
	Items_Remove_Local_Debug();
}

void ZEM_Monitor_Columns::Items_Remove_Remote()
{
	Items_Remove_Remote_Parameter();
	Items_Remove_Remote_Debug();
}

// The request lasts until the next Print that gets past its null checks, which clears it. Passing
// false withdraws a request not yet served.
void ZEM_Monitor_Columns::Titles_Request(bool flag)
{
	std::lock_guard lock(Mutex);
	Titles_Requested = flag;
}

// The layout is the channel count, the zero-based channels, the item count and the items, each as
// four bytes. Two channels and one item make five numbers, or 20 bytes. Load depends on this
// order.
bool ZEM_Monitor_Columns::Save(const std::string &path) const
{
	std::vector<uint8_t> bytes;
	{
		// The lock covers just the copying into bytes; the file is written after it is released,
		// so a slow disk does not hold up Print.
		std::lock_guard lock(Mutex);
		Number_Put(bytes, static_cast<int32_t>(Channels.size()));
		for (int c : Channels)
			Number_Put(bytes, c);
		Number_Put(bytes, static_cast<int32_t>(Items.size()));
		for (int item : Items)
			Number_Put(bytes, item);
	}
	return File_Replace(path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

// Parses into local lists and touches the object only after the whole file has passed. On any
// failure it returns false and the current choice stays as it was.
bool ZEM_Monitor_Columns::Load(const std::string &path)
{
	File_Replace_Leftovers_Remove(path);
	// A directory or a FIFO in the file's place is a bad file, never a wait.
	std::FILE *file = File_Open_Regular_Stream(path.c_str());
	if (!file)
		return false;
	const int limit = Channel_Limit;
	std::vector<int> channels;
	std::vector<int> items;
	bool ok = false;
	// A block that runs once: break serves as the jump to the common fclose, so no failure path
	// leaves the file open.
	do {
		const int32_t n = Number_Read(file);
		// The sign test also catches an unreadable count. A count of 0 is valid and gives an empty
		// channel list.
		if (n < 0 || n > limit)
			break;
		int32_t i = 0;
		for (; i < n; i++) {
			const int32_t c = Number_Read(file);
			// Indexes must lie below this object's own limit, so a file saved with a higher limit
			// can be refused here.
			if (c < 0 || c >= limit)
				break;
			channels.push_back(c);
		}
		// The break above leaves just the inner loop; a short count here carries the failure on to
		// the outer block.
		if (i < n)
			break;
		// m is not trusted for a size: the values are taken one at a time, so that a huge m
		// in a short file fails at the first missing number.
		const int32_t m = Number_Read(file);
		if (m < 0)
			break;
		for (i = 0; i < m; i++) {
			const int32_t item = Number_Read(file);
			if (!Item_In_Range(item))
				break;
			items.push_back(item);
		}
		// The index reaches m only if every item was read and accepted, and an m of 0 passes at
		// once. Bytes after the last item are not looked at.
		ok = i == m;
	} while (false);
	std::fclose(file);
	if (!ok)
		return false;
	// Both lists change under one lock, so Print cannot pair new channels with old items.
	std::lock_guard lock(Mutex);
	Channels = std::move(channels);
	Items = std::move(items);
	return true;
}

// Works on the list it is given and not on the member, so Print can pass its own copy and the
// titles match the fields below them even if the items change meanwhile.
void ZEM_Monitor_Columns::Titles_Print(std::FILE *out, const std::vector<int> &items)
{
	for (int item : items) {
		const Column_t &column = Column_Of(item);
		// Without a title the short name is used, 12 wide like the field formats of the columns
		// that have none.
		if (column.Title)
			std::fprintf(out, column.Title_Format, column.Title);
		else
			std::fprintf(out, " %12s", ZEM_Monitor_Item_Short_Name(item));
	}
	// An empty list prints nothing at all, not even a line end.
	if (!items.empty())
		std::fputc('\n', out);
}

// Prints at the left edge, whereas Print first indents the titles by the width of the sample
// label.
void ZEM_Monitor_Columns::Titles_Print(std::FILE *out) const
{
	Titles_Print(out, Items_Get());
}

// The driver, counts and e1 arrays are indexed by channel, so they must reach at least the highest
// channel in the list, and e1 must also cover the transmit index.
void ZEM_Monitor_Columns::Print(const ZEM_State_Record_t *state, const Drv_Packet_Statistics_t *driver,
				const KELTO_E1_Channel_t *e1, int sync_threshold,
				const ZEM_Monitor_Counts_t *counts, const ZEM_Statistic_Struct_t *statistics,
				std::FILE *out)
{
	// Comes before the count is raised, so an incomplete call uses up neither a sample number nor
	// a title request.
	if (!state || !driver || !e1 || !counts || !statistics)
		return;
	int sample;
	bool titles;
	std::vector<int> channels;
	std::vector<int> items;
	{
		// Everything this sample needs is taken in one locked step; the output that follows may be
		// slow and runs without the lock.
		std::lock_guard lock(Mutex);
		sample = ++Sample_Count;
		// The first sample has titles without a request. The request is cleared either way, so one
		// made before sample 1 does not repeat them on sample 2.
		titles = sample == 1 || Titles_Requested;
		Titles_Requested = 0;
		channels = Channels;
		items = Items;
	}
	// The digits plus two brackets: sample 7 prints "[7]" and needs 3, sample 12 needs 4. The
	// titles and later rows are indented by the same width, which keeps the columns aligned as the
	// number grows.
	const int label_width = Digits(sample) + 2;
	if (titles) {
		std::fprintf(out, "\n\n%*s", label_width, "");
		Titles_Print(out, items);
	}
	// Marks the first row actually printed, so a skipped channel does not swallow the sample
	// number.
	bool first = true;
	for (int c : channels) {
		// Checked against the size of the channel arrays, not against Channel_Limit, since the
		// index is used on them directly below.
		if (c < 0 || c >= ZEM_CHANNELS_MAX)
			continue;
		if (first)
			std::fprintf(out, "[%d]", sample);
		else
			std::fprintf(out, "%*s", label_width, "");
		first = false;
		// The initializers must follow the member order of Sample_Row_t. The last two have the
		// same type, so swapping the transmit and receive halves would still compile.
		const Sample_Row_t row{c,
				       sync_threshold,
				       state->State.Channels[c],
				       driver[c],
				       counts[c],
				       statistics->Channels[c],
				       e1[KELTO_E1_CHANNEL_TX(c)],
				       e1[c]};
		for (int item : items) {
			const Column_t &column = Column_Of(item);
			const Field_t field = column.Get(row);
			// The getter's answer decides, not the column: r_port gives a number for a set port
			// and a dash for port 0.
			if (field.Is_Text)
				std::fprintf(out, column.Text_Format, field.Text.c_str());
			else
				std::fprintf(out, column.Number_Format, field.Number);
		}
		if (!items.empty())
			std::fputc('\n', out);
	}
}

int ZEM_Monitor_Columns::Sample_Count_Get() const
{
	std::lock_guard lock(Mutex);
	return Sample_Count;
}

// The next Print uses count + 1, so setting 0 restarts at sample 1 and brings the titles back.
void ZEM_Monitor_Columns::Sample_Count_Set(int count)
{
	std::lock_guard lock(Mutex);
	Sample_Count = count;
}

bool ZEM_Monitor_Columns::Titles_Requested_Get() const
{
	std::lock_guard lock(Mutex);
	return Titles_Requested != 0;
}

// Returns a copy, which the caller can walk without the lock; later changes do not show in it.
std::vector<int> ZEM_Monitor_Columns::Channels_Get() const
{
	std::lock_guard lock(Mutex);
	return Channels;
}

std::vector<int> ZEM_Monitor_Columns::Items_Get() const
{
	std::lock_guard lock(Mutex);
	return Items;
}

// The channels are filled in before Load because a failed Load leaves them alone: a missing or bad
// file thus gives all channels with the default items. A good file replaces both lists, even with
// empty ones. The caller owns the result.
std::unique_ptr<ZEM_Monitor_Columns> ZEM_Monitor_Columns_Build(int channel_limit, const std::string &path)
{
	auto columns = std::make_unique<ZEM_Monitor_Columns>(channel_limit);
	columns->Channels_All();
	columns->Items_Default();
	columns->Items_Reset();
	if (!columns->Load(path))
		columns->Items_Default();
	return columns;
}

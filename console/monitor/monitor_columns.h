#pragma once
// The console monitor's column set: the chosen channels and columns of the live channel
// table, its printer and its file "/mnt/monitor.cfg". The web program is built with it too, so
// it knows nothing of the command line or of the daemon beyond the records.
//
// The session thread changes the set while the display thread prints it: every operation
// takes the set's lock, and a sample prints from a copy of the lists taken at its start.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/enum_text.h"
#include "drivers/kelto/kelto.h"

// One line per value, in value order: the list is the only place that pairs a value with its
// short name (the keyword of the monitor commands).
#define ZEM_MONITOR_ITEM_LIST(X)                                                                  \
	X(NO) X(channel) X(enable) X(master_slave) X(l_port) X(nolink) X(r_ip) X(r_port) X(sync)  \
	X(bufsize) X(rm) X(in) X(out) X(los) X(ais) X(lof) X(lomf) X(rai) X(mrai) X(10e3)         \
	X(loopback) X(pkt_cnt) X(buf_cnt) X(los_cnt) X(ais_cnt) X(lof_cnt) X(lomf_cnt)            \
	X(rai_cnt) X(mrai_cnt) X(10e3_cnt) X(code_cnt) X(slip_cnt) X(nolink_cnt) X(send_pps)      \
	X(recv_pps) X(seq_cnt) X(dbl_cnt) X(reqin_cnt) X(reqout_cnt) X(respin_cnt)                \
	X(respout_cnt) X(err_cnt) X(bad_ip) X(bad_ip_cnt) X(bad_ip_addr) X(si) X(si_shift)        \
	X(si_corr) X(si_summ) X(fout) X(st) X(buf_len) X(buf_max) X(buf_min) X(eo) X(eo_cnt)      \
	X(eu) X(eu_cnt) X(erd_cnt) X(ewr_cnt) X(r_master_slave) X(r_sync) X(r_los) X(r_ais)       \
	X(r_loopback) X(r_si) X(r_si_shift) X(r_si_corr) X(r_si_summ) X(port) X(port_link)        \
	X(port_link_cnt) X(LAST) X(UNDEFINED)

enum ZEM_Monitor_Item : int {
#define ZEM_MONITOR_ITEM_VALUE(name) ZEM_Monitor_Item_##name,
	ZEM_MONITOR_ITEM_LIST(ZEM_MONITOR_ITEM_VALUE)
#undef ZEM_MONITOR_ITEM_VALUE
};

struct ZEM_Monitor_Item_Texts {
	static constexpr std::string_view Type = "ZEM_Monitor_Item";
	static constexpr std::string_view Names[] = {
#define ZEM_MONITOR_ITEM_NAME(name) #name,
		ZEM_MONITOR_ITEM_LIST(ZEM_MONITOR_ITEM_NAME)
#undef ZEM_MONITOR_ITEM_NAME
	};
};
using ZEM_Monitor_Item_Text = Enum_Text_t<ZEM_Monitor_Item_Texts>;

static_assert(ZEM_Monitor_Item_port_link_cnt == 71);
static_assert(ZEM_Monitor_Item_UNDEFINED == 73);

// The first and last value that is a column.
constexpr int ZEM_Monitor_Item_First = ZEM_Monitor_Item_channel;
constexpr int ZEM_Monitor_Item_Last = ZEM_Monitor_Item_port_link_cnt;

// "UNDEFINED" for values outside 0 to 73.
const char *ZEM_Monitor_Item_Short_Name(int item);
// Exact, case-sensitive; a null, empty or unknown text gives 73 (UNDEFINED).
int ZEM_Monitor_Item_From_Short_Name(const char *text);

// The file of the saved choice.
constexpr const char *ZEM_Monitor_Config_Path = "/mnt/monitor.cfg";

// The sync threshold that the console display thread passes to Print.
constexpr int ZEM_Monitor_Sync_Threshold = 500;

class ZEM_Monitor_Columns {
public:
	// Channel indexes run from 0 to limit - 1; a limit outside 1 to 32 is taken as 32, the
	// channels that the records hold. The lists start empty, titles requested.
	explicit ZEM_Monitor_Columns(int channel_limit);

	ZEM_Monitor_Columns(const ZEM_Monitor_Columns &) = delete;
	ZEM_Monitor_Columns &operator=(const ZEM_Monitor_Columns &) = delete;

	void Channels_All();
	void Channels_Clear();
	// 1-based channel numbers; out of range or already chosen: nothing.
	void Channel_Add(int number);
	void Channel_Remove(int number);

	// ZEM_Monitor_Item values; outside 1 to 71 or already chosen: nothing.
	void Item_Add(int item);
	void Item_Remove(int item);

	// Only the channel column.
	void Items_Reset();
	// The presets replace the whole column list.
	void Items_Default();
	void Items_Min();
	void Items_Max();

	void Items_Add_Local_Parameter();
	void Items_Add_Local_Count();
	void Items_Add_Local_Packet();
	void Items_Add_Local_Debug();
	void Items_Add_Remote_Parameter();
	void Items_Add_Remote_Debug();
	void Items_Remove_Local_Parameter();
	void Items_Remove_Local_Count();
	void Items_Remove_Local_Packet();
	void Items_Remove_Local_Debug();
	void Items_Remove_Remote_Parameter();
	void Items_Remove_Remote_Debug();
	// The four local groups, the channel column included.
	void Items_Remove_Local();
	void Items_Remove_Remote();

	void Titles_Request(bool flag);

	// Writes a temporary file beside the path and renames it over the path: a failed save
	// leaves the earlier file whole. False when any step failed.
	bool Save(const std::string &path) const;
	// All or nothing: a missing, short or out-of-range file changes neither list.
	bool Load(const std::string &path);

	// The title line of the chosen columns.
	void Titles_Print(std::FILE *out = stdout) const;
	// One sample. The records are the whole blocks as the daemon sends them: 32 driver packet
	// statistics, 64 E1 channel records (32 receive, then 32 transmit), 32 monitor counts.
	// A missing record prints nothing and counts nothing.
	void Print(const ZEM_State_Record_t *state, const Drv_Packet_Statistics_t *driver,
		   const KELTO_E1_Channel_t *e1, int sync_threshold, const ZEM_Monitor_Counts_t *counts,
		   const ZEM_Statistic_Struct_t *statistics, std::FILE *out = stdout);

	int Channel_Limit_Get() const { return Channel_Limit; }
	int Sample_Count_Get() const;
	void Sample_Count_Set(int count);
	bool Titles_Requested_Get() const;
	std::vector<int> Channels_Get() const;
	std::vector<int> Items_Get() const;

private:
	void Item_Add_Locked(int item);
	void Item_Remove_Locked(int item);
	void Items_Add(std::span<const int> items);
	void Items_Remove(std::span<const int> items);
	void Items_Set(std::span<const int> items);
	static void Titles_Print(std::FILE *out, const std::vector<int> &items);

	mutable std::mutex Mutex;
	int Channel_Limit;
	int Sample_Count = 0;
	uint8_t Titles_Requested = 1;
	std::vector<int> Channels;
	std::vector<int> Items;
};

// The program's set at start: all channels of the limit and the default columns, then the
// saved choice of the file when it loads; the default columns again when it does not.
std::unique_ptr<ZEM_Monitor_Columns> ZEM_Monitor_Columns_Build(int channel_limit, const std::string &path);

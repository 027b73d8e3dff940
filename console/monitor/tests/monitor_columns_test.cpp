// The monitor column set: its lists, presets and groups, its file and its printer.

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/testing/captured_output.h"
#include "common/testing/odd_paths.h"
#include "common/testing/temp_dir.h"
#include "common/testing/writer_leftover.h"
#include "console/monitor/monitor_columns.h"

namespace {

// Joins the short names with single blanks in list order, so that one string comparison checks
// both the choice and its order; an empty list gives an empty text.
std::string Names(const std::vector<int> &items)
{
	std::string text;
	for (int item : items)
		text += (text.empty() ? "" : " ") + std::string(ZEM_Monitor_Item_Short_Name(item));
	return text;
}

// Builds file contents by shifting, low byte first, so the result does not depend on the byte
// order of the machine that runs the test: 71 gives 47 00 00 00 in hex.
std::string Bytes_Of(std::initializer_list<int32_t> values)
{
	std::string bytes;
	for (int32_t v : values) {
		// The unsigned copy makes the shifts plain for negative values too: -2 becomes 0xFFFFFFFE
		// and is written as FE FF FF FF.
		const uint32_t u = static_cast<uint32_t>(v);
		for (int shift = 0; shift < 32; shift += 8)
			bytes += static_cast<char>(u >> shift);
	}
	return bytes;
}

// The records of one sample, as the daemon sends them.
struct Records_t {
	std::unique_ptr<ZEM_State_Record_t> State = std::make_unique<ZEM_State_Record_t>();
	// The trailing parentheses zero the array; without them plain fields would start with whatever
	// the memory held, and cases that set a single field would not be repeatable.
	std::unique_ptr<Drv_Packet_Statistics_t[]> Driver{new Drv_Packet_Statistics_t[ZEM_CHANNELS_MAX]()};
	std::unique_ptr<KELTO_E1_Channel_t[]> E1{new KELTO_E1_Channel_t[KELTO_E1_CHANNELS]()};
	std::unique_ptr<ZEM_Monitor_Counts_t[]> Counts{new ZEM_Monitor_Counts_t[ZEM_CHANNELS_MAX]()};
	std::unique_ptr<ZEM_Statistic_Struct_t> Statistics = std::make_unique<ZEM_Statistic_Struct_t>();

	Records_t()
	{
		// Clears every byte whatever initial values the types give their members, so that a case
		// that sets nothing prints from zeros.
		std::memset(State.get(), 0, sizeof(*State));
		std::memset(Statistics.get(), 0, sizeof(*Statistics));
	}

	ZEM_State_Channel_Struct_t &S(int c) { return State->State.Channels[c]; }
	// The transmit record of channel c, in the second half of the array. The tests set the local
	// and remote service data here, while E1[c] is the receive record of the same channel.
	KELTO_E1_Channel_t &To(int c) { return E1[KELTO_E1_CHANNEL_TX(c)]; }

	// Prints one sample into a captured stream. The set advances as in the program: each call
	// raises its sample count and uses up a pending title request, so two calls in a row give
	// different texts.
	std::string Print(ZEM_Monitor_Columns &cols, int threshold = ZEM_Monitor_Sync_Threshold)
	{
		Captured_t out;
		cols.Print(State.get(), Driver.get(), E1.get(), threshold, Counts.get(), Statistics.get(), out.File);
		return out.Text();
	}
};

// Every field of channel c gets a value of its own, so that a column reading the wrong field
// or the wrong channel shows in the golden sample.
void Fixture_Fill(Records_t &r, int c)
{
	// The hundreds tell the channel and the rest tells the field: channels 0, 1 and 2 start from
	// 100, 200 and 300, so a cell of 252 can only be the LOS count of channel 1 (200 + 52).
	const int k = 100 * (c + 1);
	ZEM_State_Channel_Struct_t &s = r.S(c);
	// Flags cannot hold a distinct number, so they differ by channel instead: only channel 1 is
	// disabled, only channel 0 is master and only channel 2 has no link.
	s.Enable = c != 1;
	s.Master = c == 0;
	s.Local_Port = 20000 + 2 * c;
	s.Link_Status = c != 2;
	// Channel 2 gets neither a remote address nor a remote port, which brings the dash form of
	// both columns into the sample beside two real addresses.
	s.Remote_IP = c == 2 ? 0 : ZEM_IPv4_Make(192, 168, 1, static_cast<uint8_t>(10 + c));
	s.Remote_Port = c == 2 ? 0 : 20100 + 2 * c;
	s.E1_Buf_Size = 1024 + c;
	s.Reset_Mode = 3 + c;
	s.OMC_Code_IN = static_cast<uint8_t>(5 + c);
	s.OMC_Code_OUT = static_cast<uint8_t>(7 + c);
	s.Error_LOS = c == 1;
	s.Error_AIS = c == 1;
	s.Error_LOF = c == 2;
	s.Error_LOMF = c == 2;
	s.Error_RAI = c == 0;
	s.Error_MRAI = c == 0;
	s.Error_10E3 = c == 2;
	s.Code_Error_Count = static_cast<uint16_t>(k + 10);
	s.Slip_Error_Count = static_cast<uint16_t>(k + 11);
	// Covers no bit, one bit and two bits: channel 0 prints a dash, channel 1 has local alone, and
	// 0x09 on channel 2 is 0x01 plus 0x08, a list of two names.
	s.Loopback = c == 0 ? 0 : c == 1 ? 0x10 : 0x09;

	Drv_Packet_Statistics_t &d = r.Driver[c];
	d.OutOfSeq_Count = k + 20;
	d.Double_Count = k + 21;
	d.Retransmit_Request_In_Count = k + 22;
	d.Retransmit_Request_Out_Count = k + 23;
	d.Retransmit_Response_In_Count = k + 24;
	d.Retransmit_Response_Out_Count = k + 25;
	d.Retransmit_Err_Count = k + 26;

	ZEM_Monitor_Counts_t &m = r.Counts[c];
	m.LOF_Count = k + 30;
	m.LOMF_Count = k + 31;
	m.RAI_Count = k + 32;
	m.MRAI_Count = k + 33;
	m.E_10E3_Count = k + 34;
	// Only channel 1 has the mark and an address with it, while the count below is set on each
	// channel, so mark, count and address can be told apart.
	m.Bad_IP = c == 1;
	m.Bad_IP_Count = k + 35;
	m.Bad_IP_Addr = c == 1 ? ZEM_IPv4_Make(10, 0, 0, 99) : 0;

	r.Statistics->Channels[c].send_pps = k + 40;
	r.Statistics->Channels[c].recv_pps = k + 41;

	KELTO_E1_Channel_t &t = r.To(c);
	// Overrun and underrun are opposites on each channel (0, 1, 0 against 1, 0, 1), so a swap of
	// the two columns changes the output.
	t.Error_Overrun = c & 1;
	t.Error_Overrun_Count = k + 50;
	t.Error_Underrun = (c + 1) & 1;
	t.Error_Underrun_Count = k + 51;
	t.Error_LOS_Count = k + 52;
	t.Error_AIS_Count = k + 53;
	t.Error_NoLink_Count = k + 54;
	t.Init = 2 + c;
	t.Buf_Data_Len = k + 55;
	t.Service_Data_Buf_Data_Len_Max = k + 56;
	t.Service_Data_Buf_Data_Len_Min = k + 57;
	// The fifth value lies 0, 499 and 600 below the last one on channels 0, 1 and 2, which falls
	// on both sides of the threshold of 500. The two values between them have opposite signs, so
	// signed printing is covered as well.
	t.Service_Data = {0, 0, 0, 0, 57600 - 499 * (c & 1) - 600 * (c >> 1), -3 - c, 4 + c, 57600};
	// Here the fifth and the last value are equal on each channel, unlike the local ones of
	// channels 1 and 2. A remote column that read the local data, or the other way round, would
	// therefore show different cells.
	t.Remote_Service_Data = {static_cast<uint8_t>(c != 0), static_cast<uint8_t>(c == 2),
				 static_cast<uint8_t>(c == 0), static_cast<uint8_t>(c == 2 ? 0x20 : 0),
				 57000 + c, 5 + c, -6 - c, static_cast<uint32_t>(57000 + c)};
	r.E1[c].Error_Altera_RD_Count = k + 60;
	r.E1[c].Error_Altera_WR_Count = k + 61;
	// The transmit half's own counters must not show where the receive half's belong.
	t.Error_Altera_RD_Count = -1;
	t.Error_Altera_WR_Count = -1;
}

TEST(Monitor_Item, Short_Names_And_Back)
{
	// The values stand as plain numbers because the saved file holds them as numbers: a name
	// inserted in the middle of the list would shift those after it, change the meaning of
	// existing files and fail here.
	struct Case {
		int Value;
		const char *Name;
	} cases[] = {{0, "NO"},       {1, "channel"},        {19, "10e3"},         {29, "10e3_cnt"},
		     {49, "fout"},    {60, "r_master_slave"}, {71, "port_link_cnt"}, {72, "LAST"},
		     {73, "UNDEFINED"}};
	for (const Case &c : cases) {
		EXPECT_STREQ(ZEM_Monitor_Item_Short_Name(c.Value), c.Name);
		EXPECT_EQ(ZEM_Monitor_Item_From_Short_Name(c.Name), c.Value) << c.Name;
	}
	// The first value past each end of the name table; both must give the fallback text and not
	// read outside the table.
	EXPECT_STREQ(ZEM_Monitor_Item_Short_Name(74), "UNDEFINED");
	EXPECT_STREQ(ZEM_Monitor_Item_Short_Name(-1), "UNDEFINED");
	// Near misses: another case, a trailing blank, nothing at all, and "lo", which is only the
	// beginning of "los" and "lof".
	for (const char *text : {"Channel", "los ", "", "lo"})
		EXPECT_EQ(ZEM_Monitor_Item_From_Short_Name(text), ZEM_Monitor_Item_UNDEFINED) << text;
	EXPECT_EQ(ZEM_Monitor_Item_From_Short_Name(nullptr), ZEM_Monitor_Item_UNDEFINED);
}

TEST(Monitor_Columns, Channels_Add_Once_Within_The_Limit)
{
	ZEM_Monitor_Columns cols(8);
	// With a limit of 8, the second 3 is a duplicate and 0, 9 and -1 are out of range. What stays
	// is 3, 8 and 1, kept as indexes 2, 7 and 0 in the order of adding, not sorted.
	for (int n : {3, 3, 0, 9, -1, 8, 1})
		cols.Channel_Add(n);
	EXPECT_EQ(cols.Channels_Get(), (std::vector<int>{2, 7, 0}));
	cols.Channel_Remove(8);
	cols.Channel_Remove(5); // not chosen
	EXPECT_EQ(cols.Channels_Get(), (std::vector<int>{2, 0}));
	// The list is {2, 0} at this point, so the rising order expected below shows that the chosen
	// channels do not keep their earlier places.
	cols.Channels_All();
	EXPECT_EQ(cols.Channels_Get(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
	cols.Channels_Clear();
	EXPECT_TRUE(cols.Channels_Get().empty());

	// The records hold 32 channels: no limit lets an index past them in.
	ZEM_Monitor_Columns wide(1000);
	EXPECT_EQ(wide.Channel_Limit_Get(), 32);
}

TEST(Monitor_Columns, Items_Add_Only_Columns_Once)
{
	ZEM_Monitor_Columns cols(8);
	cols.Items_Reset();
	// "LAST" is 72, "NO" is 0 and "nonsense" becomes 73, all outside the columns 1 to 71. The
	// second "los" is a duplicate, and "port_link_cnt" is 71, the highest value accepted.
	for (const char *name : {"los", "los", "LAST", "NO", "nonsense", "port_link_cnt"})
		cols.Item_Add(ZEM_Monitor_Item_From_Short_Name(name));
	cols.Item_Add(72);
	cols.Item_Add(0);
	EXPECT_EQ(Names(cols.Items_Get()), "channel los port_link_cnt");
	cols.Item_Remove(ZEM_Monitor_Item_los);
	// This column was not chosen; removing it must leave the rest of the list as it is.
	cols.Item_Remove(ZEM_Monitor_Item_ais);
	EXPECT_EQ(Names(cols.Items_Get()), "channel port_link_cnt");
}

TEST(Monitor_Columns, Presets_Replace_The_List_In_Their_Order)
{
	ZEM_Monitor_Columns cols(8);
	// A column from before the preset, to prove that a preset replaces the list and does not
	// append to it.
	cols.Item_Add(ZEM_Monitor_Item_si);
	cols.Items_Default();
	EXPECT_EQ(Names(cols.Items_Get()),
		  "channel enable master_slave l_port nolink r_ip r_port send_pps recv_pps sync seq_cnt los "
		  "los_cnt ais ais_cnt code_cnt slip_cnt lof lomf rai mrai 10e3 ewr_cnt buf_max buf_min");
	cols.Items_Min();
	EXPECT_EQ(Names(cols.Items_Get()), "channel enable master_slave l_port nolink r_ip r_port send_pps "
					   "recv_pps seq_cnt los_cnt ais_cnt ewr_cnt");
	// The largest preset has 33 columns, far from all 71, and does not contain the whole default
	// preset: buf_max and buf_min are in the default list but not in this one.
	cols.Items_Max();
	EXPECT_EQ(Names(cols.Items_Get()),
		  "channel enable master_slave l_port nolink nolink_cnt r_ip r_port send_pps recv_pps sync "
		  "seq_cnt los los_cnt ais ais_cnt code_cnt slip_cnt lof lomf rai mrai 10e3 eo_cnt eu_cnt "
		  "ewr_cnt err_cnt bad_ip_cnt bad_ip r_master_slave r_sync r_los r_loopback");
}

TEST(Monitor_Columns, Groups_Add_In_Group_Order_And_Remove)
{
	ZEM_Monitor_Columns cols(8);
	cols.Items_Reset();
	// The groups are added in an order unlike that of the item values, remote debug first. Each
	// group lands at the end of the list in its own fixed order, so the list records the order of
	// the calls.
	cols.Items_Add_Remote_Debug();
	cols.Items_Add_Local_Debug();
	cols.Items_Add_Remote_Parameter();
	EXPECT_EQ(Names(cols.Items_Get()),
		  "channel r_si r_si_shift r_si_corr r_si_summ si si_shift si_corr si_summ st buf_len buf_max "
		  "buf_min eo eo_cnt eu eu_cnt erd_cnt ewr_cnt fout r_master_slave r_sync r_los r_ais r_loopback");
	cols.Items_Remove_Remote();
	EXPECT_EQ(Names(cols.Items_Get()), "channel si si_shift si_corr si_summ st buf_len buf_max buf_min "
					   "eo eo_cnt eu eu_cnt erd_cnt ewr_cnt fout");

	cols.Items_Reset();
	cols.Items_Add_Local_Count();
	cols.Items_Add_Local_Packet();
	cols.Items_Add_Local_Parameter(); // channel is already there: it keeps its place
	EXPECT_EQ(Names(cols.Items_Get()),
		  "channel pkt_cnt buf_cnt los_cnt ais_cnt lof_cnt lomf_cnt rai_cnt mrai_cnt 10e3_cnt code_cnt "
		  "slip_cnt nolink_cnt send_pps recv_pps seq_cnt dbl_cnt reqin_cnt reqout_cnt respin_cnt "
		  "respout_cnt err_cnt bad_ip bad_ip_cnt bad_ip_addr enable master_slave l_port nolink r_ip "
		  "r_port sync bufsize rm in out los ais lof lomf rai mrai 10e3 loopback");
	cols.Items_Remove_Local_Count();
	cols.Items_Remove_Local_Packet();
	EXPECT_EQ(Names(cols.Items_Get()), "channel enable master_slave l_port nolink r_ip r_port sync bufsize "
					   "rm in out los ais lof lomf rai mrai 10e3 loopback");
	// The channel column belongs to the local parameter group, so removing that group takes it
	// away too and the list ends up empty.
	cols.Items_Remove_Local_Parameter();
	EXPECT_TRUE(cols.Items_Get().empty());

	cols.Items_Max();
	// No group contains this column, so it shows that the group removals take out their own
	// members only and do not simply clear the list.
	cols.Item_Add(ZEM_Monitor_Item_port);
	cols.Items_Remove_Local(); // the channel column goes too; port is in no group
	EXPECT_EQ(Names(cols.Items_Get()), "r_master_slave r_sync r_los r_loopback port");
	// Reset brings the channel column back even after a removal took it out.
	cols.Items_Reset();
	EXPECT_EQ(Names(cols.Items_Get()), "channel");
}

// ---- the file ----

class Monitor_File : public ::testing::Test {
protected:
	// Must stay ahead of Path: members are built in the order of declaration, and the initializer
	// of Path already calls Dir.
	Temp_Dir_t Dir;
	std::string Path = Dir.Path("monitor.cfg");
};

TEST_F(Monitor_File, Save_Writes_Little_Endian_Lists_And_Load_Takes_Them_Back)
{
	ZEM_Monitor_Columns cols(8);
	for (int n : {5, 1, 8})
		cols.Channel_Add(n);
	cols.Items_Reset();
	cols.Item_Add(ZEM_Monitor_Item_los);
	cols.Item_Add(ZEM_Monitor_Item_port_link_cnt);
	ASSERT_TRUE(cols.Save(Path));
	// The layout is a channel count, the channel indexes, a column count and the column values,
	// each of four bytes. Channels 5, 1 and 8 are stored as 4, 0 and 7, in the order chosen.
	EXPECT_EQ(Temp_Dir_t::Read(Path), Bytes_Of({3, 4, 0, 7, 3, 1, 13, 71}));
	// The same beginning once more as literal bytes, so that a mistake in Bytes_Of could not hide
	// a wrong byte order. The length of 8 is needed because the text contains zero bytes.
	EXPECT_EQ(Temp_Dir_t::Read(Path).substr(0, 8), std::string("\x03\0\0\0\x04\0\0\0", 8));

	ZEM_Monitor_Columns back(8);
	ASSERT_TRUE(back.Load(Path));
	EXPECT_EQ(back.Channels_Get(), (std::vector<int>{4, 0, 7}));
	EXPECT_EQ(back.Items_Get(), (std::vector<int>{1, 13, 71}));
	// No temporary file is left beside it.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Root), {}), 1);
}

TEST_F(Monitor_File, Load_Takes_Empty_Lists_Duplicates_And_Ignores_A_Tail)
{
	ZEM_Monitor_Columns cols(8);
	// No channels, then two columns, 5 and 5. The two 99s lie past the counted entries; read as
	// columns they would be out of range and make the load fail.
	Dir.Write("monitor.cfg", Bytes_Of({0, 2, 5, 5, 99, 99}));
	ASSERT_TRUE(cols.Load(Path));
	EXPECT_TRUE(cols.Channels_Get().empty());
	EXPECT_EQ(cols.Items_Get(), (std::vector<int>{5, 5}));

	// Two channels, both index 1, and no columns. Load keeps a duplicate as the file has it,
	// whereas Channel_Add and Item_Add drop one.
	Dir.Write("monitor.cfg", Bytes_Of({2, 1, 1, 0}));
	ASSERT_TRUE(cols.Load(Path));
	EXPECT_EQ(cols.Channels_Get(), (std::vector<int>{1, 1}));
	EXPECT_TRUE(cols.Items_Get().empty());
}

TEST_F(Monitor_File, Bad_Files_Leave_Both_Lists_Unchanged)
{
	// The limit is 8, so indexes 0 to 7 and columns 1 to 71 are accepted. The cases cut the file
	// or spoil a value at successive points of the layout; the last one announces 2147483647
	// columns and brings two, and must fail like other short files.
	struct Case {
		const char *What;
		std::string Bytes;
	} cases[] = {
		{"empty", ""},
		{"short n", std::string("\x01\0", 2)},
		{"channels missing", Bytes_Of({2, 1})},
		{"n above the limit", Bytes_Of({9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 1})},
		{"n negative", Bytes_Of({-1, 1, 1})},
		{"index at the limit", Bytes_Of({1, 8, 1, 1})},
		{"index negative", Bytes_Of({1, -2, 1, 1})},
		{"m missing", Bytes_Of({1, 0})},
		{"m negative", Bytes_Of({1, 0, -1})},
		{"item 72", Bytes_Of({1, 0, 2, 1, 72})},
		{"item 0", Bytes_Of({1, 0, 1, 0})},
		{"items short", Bytes_Of({1, 0, 3, 1, 2})},
		{"huge m", Bytes_Of({1, 0, 0x7FFFFFFF, 1, 2})},
	};
	for (const Case &c : cases) {
		// A new set for each case, with one channel and 13 columns that differ from what the bad
		// files carry. In "item 72" the channel part is valid, so a load that stored the channels
		// before checking the columns would leave index 0 instead of 2.
		ZEM_Monitor_Columns cols(8);
		cols.Channel_Add(3);
		cols.Items_Min();
		Dir.Write("monitor.cfg", c.Bytes);
		EXPECT_FALSE(cols.Load(Path)) << c.What;
		EXPECT_EQ(cols.Channels_Get(), std::vector<int>{2}) << c.What;
		EXPECT_EQ(cols.Items_Get().size(), 13u) << c.What;
	}
	ZEM_Monitor_Columns cols(8);
	EXPECT_FALSE(cols.Load(Dir.Path("missing.cfg")));
}

TEST_F(Monitor_File, What_Is_Not_A_Regular_File_Is_Bad_At_Once)
{
	const std::vector<Odd_Path_t> odd = Odd_Paths_Make(Dir, "odd.cfg");
	for (const Odd_Path_t &o : odd) {
		ZEM_Monitor_Columns cols(8);
		cols.Channel_Add(3);
		// Starts as true so that the check below also fails when Load did not run to its end.
		bool loaded = true;
		// On POSIX systems a plain open of a named pipe for reading waits for a writer, which
		// would hang the start of the program; hence the load runs under a helper that reports
		// whether it came back by itself.
		EXPECT_TRUE(Odd_Paths_Call(odd[1].Path, [&] { loaded = cols.Load(o.Path); }))
			<< o.Kind << ": the reader waited";
		EXPECT_FALSE(loaded) << o.Kind;
		EXPECT_EQ(cols.Channels_Get(), std::vector<int>{2}) << o.Kind;
	}
}

TEST_F(Monitor_File, A_Failed_Save_Says_So_And_Keeps_The_Old_File)
{
	ZEM_Monitor_Columns cols(8);
	cols.Channel_Add(1);
	cols.Items_Reset();
	ASSERT_TRUE(cols.Save(Path));
	const std::string before = Temp_Dir_t::Read(Path);

	// The temporary file is made beside the target, so a missing folder stops the save at its
	// first step.
	EXPECT_FALSE(cols.Save(Dir.Path("no/such/folder/monitor.cfg")));
	// A path that is a folder cannot be replaced by the file.
	std::filesystem::create_directory(Dir.Path("folder"));
	// Here the temporary file can be written and the failure comes only at the rename. The count
	// of folder entries at the end shows whether it was removed again.
	EXPECT_FALSE(cols.Save(Dir.Path("folder")));
	// A full disk (a file size limit, in a child): every write must be looked at, the flush
	// and close included, and the old file stays.
	cols.Items_Max();
	// Runs in the child of EXPECT_EXIT, so neither the limit nor the signal setting reaches the
	// other tests. The larger column list matters: one channel and one column take 16 bytes and
	// would just fit, while one channel and 33 columns take 144.
	const auto save_on_a_full_disk = [&] {
		// By default this signal ends the process when the limit is passed; ignored, the write
		// returns an error that Save can report.
		std::signal(SIGXFSZ, SIG_IGN);
		const rlimit limit{16, 16};
		::setrlimit(RLIMIT_FSIZE, &limit);
		// The exit code is turned round: 0 means that Save returned false, as expected.
		std::exit(cols.Save(Path) ? 1 : 0);
	};
	EXPECT_EXIT(save_on_a_full_disk(), ::testing::ExitedWithCode(0), "");
	EXPECT_EQ(Temp_Dir_t::Read(Path), before);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Root), {}), 2); // file, folder
}

// "monitor config save" killed again and again: the next start of the monitor (its load)
// finds one whole file and leaves no temporary of the killed writers.
TEST_F(Monitor_File, Kills_During_Saves_Leave_No_Temporary_After_The_Next_Start)
{
	ZEM_Monitor_Columns cols(8);
	cols.Channel_Add(3);
	cols.Items_Max();
	// A whole file exists before the first kill, so the later load has something valid to find
	// wherever the kills fall.
	ASSERT_TRUE(cols.Save(Path));
	ASSERT_TRUE(Writer_Kill_Rounds(8, [&](int) { cols.Save(Path); }));
	Writer_Leftover_Make(Path); // at least one, wherever the kills landed
	ZEM_Monitor_Columns loaded(8);
	EXPECT_TRUE(loaded.Load(Path));
	// Each writer saved the same choice, so whichever save was the last to finish, the lists must
	// equal those of cols.
	EXPECT_EQ(loaded.Channels_Get(), cols.Channels_Get());
	// Counted after the load, because it is the load that clears away what killed writers left.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Root), {}), 1);
}

// ---- the printer ----

TEST(Monitor_Print, Golden_Sample_Of_Every_Local_And_Remote_Column)
{
	Records_t r;
	for (int c = 0; c < 3; c++)
		Fixture_Fill(r, c);
	ZEM_Monitor_Columns cols(8);
	for (int n : {1, 2, 3})
		cols.Channel_Add(n);
	// The order of these calls fixes the order of the columns in the golden file: the preset lays
	// down the first 33, and each group then appends only those not yet in the list. Moving a call
	// means a new golden file.
	cols.Items_Max();
	cols.Items_Add_Local_Debug();
	cols.Items_Add_Remote_Debug();
	cols.Items_Add_Local_Parameter();
	cols.Items_Add_Local_Count();
	cols.Items_Add_Local_Packet();
	cols.Items_Add_Remote_Parameter();
	// This column is in no preset and no group, so it has to be added by itself.
	cols.Item_Add(ZEM_Monitor_Item_port);
	EXPECT_EQ(r.Print(cols), Temp_Dir_t::Read(ZEM_TEST_DATA "/monitor_sample.txt"));
}

TEST(Monitor_Print, Value_Rules)
{
	// Each case changes the zeroed records as little as it can and expects the exact cell, leading
	// blanks included, which pins the width too. Sync compares the distance of SI_Summ and SI in
	// both directions: 499 is still in sync, 500 is not. The fout cases pin the rounding: 71 below
	// 57600 gives +1, but 71 above gives +0.
	struct Case {
		const char *What;
		int Item;
		std::function<void(Records_t &)> Set;
		const char *Field;
	} cases[] = {
		{"mark clear", ZEM_Monitor_Item_los, [](Records_t &) {}, "    -"},
		{"mark set", ZEM_Monitor_Item_los, [](Records_t &r) { r.S(0).Error_LOS = 7; }, "  LOS"},
		{"r_ip 0", ZEM_Monitor_Item_r_ip, [](Records_t &) {}, "               -"},
		{"r_ip", ZEM_Monitor_Item_r_ip, [](Records_t &r) { r.S(0).Remote_IP = ZEM_IPv4_Make(10, 1, 2, 3); },
		 "        10.1.2.3"},
		{"r_port 0", ZEM_Monitor_Item_r_port, [](Records_t &) {}, "      -"},
		{"r_port", ZEM_Monitor_Item_r_port, [](Records_t &r) { r.S(0).Remote_Port = 20002; }, "  20002"},
		{"sync 499", ZEM_Monitor_Item_sync, [](Records_t &r) { r.To(0).Service_Data.SI_Summ = 499; }, "  Sync "},
		{"sync -499", ZEM_Monitor_Item_sync, [](Records_t &r) { r.To(0).Service_Data.SI = 499; }, "  Sync "},
		{"sync 500", ZEM_Monitor_Item_sync, [](Records_t &r) { r.To(0).Service_Data.SI_Summ = 500; }, " NoSync"},
		{"sync -500", ZEM_Monitor_Item_sync, [](Records_t &r) { r.To(0).Service_Data.SI = 500; }, " NoSync"},
		{"r_sync 500", ZEM_Monitor_Item_r_sync,
		 [](Records_t &r) { r.To(0).Remote_Service_Data.SI_Summ = 57600, r.To(0).Remote_Service_Data.SI = 57100; },
		 " NoSync"},
		{"fout 57600", ZEM_Monitor_Item_fout, [](Records_t &r) { r.To(0).Service_Data.SI_Summ = 57600; }, "   +0"},
		{"fout 57529", ZEM_Monitor_Item_fout, [](Records_t &r) { r.To(0).Service_Data.SI_Summ = 57529; }, "   +1"},
		{"fout 57752", ZEM_Monitor_Item_fout, [](Records_t &r) { r.To(0).Service_Data.SI_Summ = 57752; }, "   -1"},
		{"fout 57671", ZEM_Monitor_Item_fout, [](Records_t &r) { r.To(0).Service_Data.SI_Summ = 57671; }, "   +0"},
		{"fout 0", ZEM_Monitor_Item_fout, [](Records_t &) {}, "    -"},
		{"loopback 0", ZEM_Monitor_Item_loopback, [](Records_t &) {}, "            -"},
		{"loopback all", ZEM_Monitor_Item_loopback, [](Records_t &r) { r.S(0).Loopback = 0x3F; },
		 " raw,isr,ioctl,app,local,remote"},
		{"loopback local", ZEM_Monitor_Item_loopback, [](Records_t &r) { r.S(0).Loopback = 0x10; }, "        local"},
		{"r_loopback", ZEM_Monitor_Item_r_loopback,
		 [](Records_t &r) { r.To(0).Remote_Service_Data.Loopback_Mode = 0x22; }, "   isr,remote"},
		{"master", ZEM_Monitor_Item_master_slave, [](Records_t &r) { r.S(0).Master = 1; }, "   M "},
		{"slave", ZEM_Monitor_Item_master_slave, [](Records_t &) {}, "   S "},
		{"r slave", ZEM_Monitor_Item_r_master_slave, [](Records_t &) {}, "    S "},
		{"disabled", ZEM_Monitor_Item_enable, [](Records_t &) {}, "  no"},
		{"bad_ip_addr", ZEM_Monitor_Item_bad_ip_addr,
		 [](Records_t &r) { r.Counts[0].Bad_IP_Addr = ZEM_IPv4_Make(172, 16, 0, 1); }, "      172.16.0.1"},
		{"port_link", ZEM_Monitor_Item_port_link, [](Records_t &) {}, "    <no data>"},
	};
	for (const Case &c : cases) {
		// New records and a new set for each case, so no value or column carries over; the set
		// starts with empty lists, which makes the tested column the only one in the row.
		Records_t r;
		c.Set(r);
		ZEM_Monitor_Columns cols(8);
		cols.Channel_Add(1);
		cols.Item_Add(c.Item);
		// Two things bring titles: a pending request, which a new set has, and sample number 1.
		// Both must be out of the way, so the request is dropped and the count set to 1, which
		// makes this sample number 2.
		cols.Titles_Request(false);
		cols.Sample_Count_Set(1); // no titles: the row alone
		EXPECT_EQ(r.Print(cols), std::string("[2]") + c.Field + "\n") << c.What;
	}
}

TEST(Monitor_Print, Titles_Come_First_And_On_Request_Only)
{
	Records_t r;
	ZEM_Monitor_Columns cols(8);
	// Channel 2 is chosen before channel 1, so the rows show that printing follows the order of
	// choice.
	cols.Channel_Add(2);
	cols.Channel_Add(1);
	cols.Items_Reset();
	cols.Item_Add(ZEM_Monitor_Item_loopback);
	// Only the first row carries the sample label; the title line and the later rows have blanks
	// of the same width in its place.
	EXPECT_EQ(r.Print(cols), "\n\n    ch     loopback\n[1]  2            -\n     1            -\n");
	EXPECT_EQ(r.Print(cols), "[2]  2            -\n     1            -\n");
	cols.Titles_Request(true);
	EXPECT_EQ(r.Print(cols), "\n\n    ch     loopback\n[3]  2            -\n     1            -\n");
	// Printing the titles uses up the request, otherwise they would come back with every sample.
	EXPECT_FALSE(cols.Titles_Requested_Get());

	// The label grows with the sample count, the blanks of the titles and rows with it.
	cols.Sample_Count_Set(9);
	cols.Titles_Request(true);
	EXPECT_EQ(r.Print(cols), "\n\n     ch     loopback\n[10]  2            -\n      1            -\n");
	EXPECT_EQ(cols.Sample_Count_Get(), 10);

	// After a restart at 0 the next sample is 1 and brings the titles back.
	cols.Sample_Count_Set(0);
	// Without channels there is no row to carry the label, so the titles are all that is printed.
	cols.Channels_Clear();
	EXPECT_EQ(r.Print(cols), "\n\n    ch     loopback\n");
}

TEST(Monitor_Print, Without_Columns_No_Line_Ends_And_Without_State_Nothing)
{
	Records_t r;
	ZEM_Monitor_Columns cols(8);
	cols.Channel_Add(1);
	cols.Channel_Add(2);
	// The line end belongs to the columns, so without one everything runs together: two line ends
	// and three blanks from the title line, "[1]" from the first row and three blanks from the
	// second.
	EXPECT_EQ(r.Print(cols), "\n\n   [1]   ");

	Captured_t out;
	// Only the state is missing here. The count checked below stays at 1, so a skipped sample
	// leaves no gap in the numbering.
	cols.Print(nullptr, r.Driver.get(), r.E1.get(), 500, r.Counts.get(), r.Statistics.get(), out.File);
	EXPECT_EQ(out.Text(), "");
	EXPECT_EQ(cols.Sample_Count_Get(), 1);
}

TEST(Monitor_Print, Titles_Of_Columns_Without_A_Title_Are_Their_Names)
{
	ZEM_Monitor_Columns cols(8);
	for (int item : {ZEM_Monitor_Item_sync, ZEM_Monitor_Item_loopback, ZEM_Monitor_Item_port,
			 ZEM_Monitor_Item_port_link_cnt, ZEM_Monitor_Item_nolink_cnt})
		cols.Item_Add(item);
	Captured_t out;
	// Called directly, this prints the title line alone, without the two line ends and the label
	// blanks that a sample puts before it. The last column shows a title that differs from its
	// short name.
	cols.Titles_Print(out.File);
	EXPECT_EQ(out.Text(), "  sync      loopback         port port_link_cnt nolinkcnt\n");
}

} // namespace

namespace {

TEST_F(Monitor_File, The_Programs_Set_Starts_From_The_Saved_Choice_Or_The_Defaults)
{
	// The file does not exist yet, so this start falls back to the channels of the limit and the
	// 25 default columns.
	auto fresh = ZEM_Monitor_Columns_Build(4, Path);
	EXPECT_EQ(fresh->Channels_Get(), (std::vector<int>{0, 1, 2, 3}));
	EXPECT_EQ(fresh->Items_Get().size(), 25u);
	EXPECT_TRUE(fresh->Titles_Requested_Get());
	EXPECT_EQ(fresh->Sample_Count_Get(), 0);

	// One channel, index 3, and one column, 13. The saved lists replace the defaults entirely, so
	// even the channel column is gone.
	Dir.Write("monitor.cfg", Bytes_Of({1, 3, 1, 13}));
	auto saved = ZEM_Monitor_Columns_Build(4, Path);
	EXPECT_EQ(saved->Channels_Get(), std::vector<int>{3});
	EXPECT_EQ(Names(saved->Items_Get()), "los");

	// Saved with more channels than this start allows: refused whole.
	auto narrower = ZEM_Monitor_Columns_Build(3, Path);
	EXPECT_EQ(narrower->Channels_Get(), (std::vector<int>{0, 1, 2}));
	EXPECT_EQ(narrower->Items_Get().size(), 25u);
}

} // namespace

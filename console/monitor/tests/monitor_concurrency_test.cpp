// The session thread changes the column set while the display thread prints it. Built also
// with the thread sanitizer (zem_monitor_tsan_tests), which fails on any unguarded access.

#include <atomic>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/testing/captured_output.h"
#include "common/testing/temp_dir.h"
#include "console/monitor/monitor_columns.h"

namespace {

TEST(Monitor_Concurrency, Commands_While_The_Display_Prints)
{
	auto state = std::make_unique<ZEM_State_Record_t>();
	auto driver = std::make_unique<Drv_Packet_Statistics_t[]>(ZEM_CHANNELS_MAX);
	auto e1 = std::make_unique<KELTO_E1_Channel_t[]>(KELTO_E1_CHANNELS);
	auto counts = std::make_unique<ZEM_Monitor_Counts_t[]>(ZEM_CHANNELS_MAX);
	auto statistics = std::make_unique<ZEM_Statistic_Struct_t>();
	Temp_Dir_t dir;
	const std::string path = dir.Path("monitor.cfg");

	ZEM_Monitor_Columns cols(32);
	cols.Channels_All();
	cols.Items_Default();
	constexpr int Samples = 300;
	std::atomic<bool> printing{true};
	Captured_t out;
	std::thread display([&] {
		for (int i = 0; i < Samples; i++)
			cols.Print(state.get(), driver.get(), e1.get(), ZEM_Monitor_Sync_Threshold, counts.get(),
				   statistics.get(), out.File);
		printing = false;
	});
	// The channel list never gets empty, so that every sample prints its label.
	for (int round = 0; printing; round++) {
		cols.Items_Max();
		cols.Items_Add_Local_Debug();
		cols.Channel_Remove(1 + round % 32);
		cols.Channels_All();
		cols.Items_Remove_Local();
		cols.Items_Reset();
		cols.Item_Add(1 + round % 71);
		cols.Titles_Request(round % 3 == 0);
		if (round % 16 == 0) {
			cols.Save(path);
			cols.Load(path);
		}
	}
	display.join();

	EXPECT_EQ(cols.Sample_Count_Get(), Samples);
	const std::string text = out.Text();
	const std::regex label(R"((^|\n)\[(\d+)\])");
	int expected = 1;
	for (auto it = std::sregex_iterator(text.begin(), text.end(), label); it != std::sregex_iterator(); ++it)
		EXPECT_EQ(std::stoi((*it)[2]), expected++);
	EXPECT_EQ(expected, Samples + 1);
}

} // namespace

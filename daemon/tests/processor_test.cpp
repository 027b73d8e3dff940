// The program object and the mode dispatch of kelto_test.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/enum_families.h"
#include "common/testing/captured_output.h"
#include "daemon/processor.h"
#include "daemon/records.h"
#include "hardware/testing/fake_kelto_device.h"

namespace {

// The program object with the mode bodies recorded instead of run.
class Mode_Recorder_t : public AT91_IRQ_Test_Processor_t {
public:
	// Each body appends its name, so comparing the whole list shows both which body ran and that
	// no second one followed it.
	std::vector<std::string> Ran;
	// What Run hands back; for "-ctrl" the dispatch returns it as its own result.
	int Run_Result = 1;
	// Shared by the three bodies below Run. It selects "Ok" or "Failed" in the exit line; the
	// dispatch returns 0 even when it is true.
	bool Body_Result = true;

	int Run() override
	{
		Ran.push_back("ctrl");
		return Run_Result;
	}
	bool Daemon_Mode_Run() override
	{
		Ran.push_back("daemon");
		return Body_Result;
	}
	bool SPI_Daemon_Mode_Run() override
	{
		Ran.push_back("spi");
		return Body_Result;
	}
	bool Console_Mode_Run() override
	{
		Ran.push_back("console");
		return Body_Result;
	}
};

// Parse takes an argument vector in the shape main gets, so the program name is put in front and
// counted. The list is taken by value, which leaves the caller's words as they were.
bool Parse_Words(AT91_IRQ_Test_Main_Arg &arg, std::vector<const char *> words)
{
	words.insert(words.begin(), "kelto_test");
	return arg.Parse(static_cast<int>(words.size()), words.data(), stderr);
}

// Printed before every mode except the control session, which prints just the first line. The
// structure sizes are part of the text, so a change of layout in one of these records fails the
// dispatch cases. "Used:32" holds when no "-channels" is given.
const char *Start_Lines = "Compiled for Altera CYCLONE_V\n"
			  "CPU_Detect: CycloneV\n"
			  "Channels Max: App:32 Mon:32 Drv:32 Used:32\n"
			  "App: sizeof(struct LOG_Data_t)=19808\n"
			  "App: sizeof(struct ZEM_Config_Struct_t)=3024\n"
			  "App: sizeof(struct ZEM_State_Struct_t)=2784\n";

struct Dispatch_Case {
	const char *Name;
	std::vector<const char *> Words;
	const char *Mode; // the body that ran, "" for none
	// The value of Program_Mode_Run, not the exit status: Main_Entry turns 1 into status 0, and 0
	// into status 1.
	int Result;
	// The complete log text, compared for equality, so an extra line fails the case too.
	std::string Printed;
};

class Mode_Dispatch_Test : public ::testing::TestWithParam<Dispatch_Case> {};

// Each case checks the result, the body that ran and the whole log, and also that the dispatch has
// filled in the platform and pointed Main_Arg at the caller's own argument object instead of a
// copy.
TEST_P(Mode_Dispatch_Test, RunsTheFirstModeInDispatchOrder)
{
	const Dispatch_Case &c = GetParam();
	Captured_t out;
	Mode_Recorder_t program;
	program.Log_Out = out.File;
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(Parse_Words(arg, c.Words));
	EXPECT_EQ(Program_Mode_Run(program, arg), c.Result);
	EXPECT_EQ(program.Ran, std::string(c.Mode).empty() ? std::vector<std::string>{}
							    : std::vector<std::string>{c.Mode});
	EXPECT_EQ(out.Text(), c.Printed);
	EXPECT_EQ(program.Platform, CPU_ID_CycloneV);
	EXPECT_EQ(program.Main_Arg, &arg);
}

// Taken together the pairs fix the order as ctrl, spi, stop, daemon, then console when none of
// these is given. The place on the command line does not count: "-daemon -spi" runs spi although
// "-daemon" comes first. The last argument names each test after its case, so the names have to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
	Modes, Mode_Dispatch_Test,
	::testing::Values(
		Dispatch_Case{"CtrlBeforeDaemon", {"-ctrl", "-daemon"}, "ctrl", 1, "Compiled for Altera CYCLONE_V\n"},
		Dispatch_Case{"CtrlBeforeSpi", {"-spi", "-ctrl"}, "ctrl", 1, "Compiled for Altera CYCLONE_V\n"},
		Dispatch_Case{"SpiBeforeDaemon",
			      {"-daemon", "-spi"},
			      "spi",
			      0,
			      std::string(Start_Lines) +
				      "Brisa ZEM: try run as spi daemon...\nBrisa ZEM: spi daemon exit - Ok\n"},
		Dispatch_Case{"SpiBeforeStop",
			      {"-stop", "-spi"},
			      "spi",
			      0,
			      std::string(Start_Lines) +
				      "Brisa ZEM: try run as spi daemon...\nBrisa ZEM: spi daemon exit - Ok\n"},
		// The stop reaches no daemon: a result of 0 makes the exit status 1.
		Dispatch_Case{"StopBeforeDaemon",
			      {"-daemon", "-stop"},
			      "",
			      0,
			      std::string(Start_Lines) + "Brisa ZEM: program is not running: stop - Failed\n"},
		Dispatch_Case{"Daemon",
			      {"-daemon", "-nospi"},
			      "daemon",
			      0,
			      std::string(Start_Lines) + "Brisa ZEM: try run as daemon...\nBrisa ZEM: daemon exit - Ok\n"},
		Dispatch_Case{"ConsoleWithoutAModeSwitch",
			      {},
			      "console",
			      0,
			      std::string(Start_Lines) +
				      "Brisa ZEM: try run as console program...\nBrisa ZEM: console exit - Ok\n"},
		Dispatch_Case{"ConsoleSwitchChangesNothing",
			      {"-console"},
			      "console",
			      0,
			      std::string(Start_Lines) +
				      "Brisa ZEM: try run as console program...\nBrisa ZEM: console exit - Ok\n"}),
	[](const ::testing::TestParamInfo<Dispatch_Case> &info) { return std::string(info.param.Name); });

TEST(Mode_Dispatch, FillsTheDefaultsAndReportsTheChannelsInUse)
{
	Captured_t out;
	Mode_Recorder_t program;
	program.Log_Out = out.File;
	// Makes the daemon body report failure, which the exit line has to show as "Failed".
	program.Body_Result = false;
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(Parse_Words(arg, {"-daemon", "-channels", "4"}));
	Program_Mode_Run(program, arg);
	// No configuration path was on the command line, so this one was filled in during the dispatch
	// or the parse before it.
	EXPECT_STREQ(arg.Config_Get(), "/mnt/zem.cfg");
	const std::string text = out.Text();
	EXPECT_NE(text.find("Channels Max: App:32 Mon:32 Drv:32 Used:4\n"), std::string::npos);
	EXPECT_NE(text.find("Brisa ZEM: daemon exit - Failed\n"), std::string::npos);
}

// Without the console class the control menu only says so; the session's base form still
// returns 1 after it, as after any menu.
TEST(Mode_Dispatch, ModesNotInThisBuildSayIt)
{
	Captured_t out;
	// The plain program object, not the recorder, so that its own control menu runs and prints the
	// message.
	AT91_IRQ_Test_Processor_t program;
	program.Log_Out = out.File;
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(Parse_Words(arg, {"-ctrl"}));
	EXPECT_EQ(Program_Mode_Run(program, arg), 1);
	EXPECT_EQ(out.Text(), "Compiled for Altera CYCLONE_V\n"
			      "Brisa ZEM: the console control session is not available in this build\n");
}

// Goes through the three ways out: help ends with status 0, a parse error with 1, and a mode that
// returned 0 with 1. In the help and error runs no mode is started, even though "-daemon" is among
// the words.
TEST(Main_Entry, ExitStatusFollowsTheParseAndTheMode)
{
	const char *help[] = {"kelto_test", "-help", "-daemon"};
	testing::internal::CaptureStdout();
	EXPECT_EQ(Main_Entry(3, help), 0);
	const std::string usage = testing::internal::GetCapturedStdout();
	// Searching backwards from position 0 can match only at the very start, so this tests for a
	// prefix.
	EXPECT_EQ(usage.rfind("Program Kelto Test\n", 0), 0u);
	EXPECT_EQ(usage.find("Compiled"), std::string::npos);

	// A word that is itself a switch is not taken as the value of "-channels", so the count is
	// missing here. The message goes to standard output.
	const char *bad[] = {"kelto_test", "-channels", "-daemon"};
	testing::internal::CaptureStdout();
	EXPECT_EQ(Main_Entry(3, bad), 1);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: switch \"-channels\" without argument\n");

	const char *stop[] = {"kelto_test", "-stop"};
	testing::internal::CaptureStdout();
	EXPECT_EQ(Main_Entry(2, stop), 1);
	const std::string stopped = testing::internal::GetCapturedStdout();
	EXPECT_NE(stopped.find("Brisa ZEM: program is not running: stop - Failed\n"), std::string::npos);
}

TEST(Main_Entry, BuildsTheProgramObjectItIsGivenAndExitsByItsMode)
{
	int built = 0;
	// The caller of make owns the object and destroys it before the test can look at it, so the
	// count of objects built is kept outside, in a variable of the test.
	auto make = [&]() -> std::unique_ptr<AT91_IRQ_Test_Processor_t> {
		auto p = std::make_unique<Mode_Recorder_t>();
		p->Log_Out = stderr;
		built++;
		return p;
	};
	const char *ctrl[] = {"kelto_test", "-ctrl"};
	testing::internal::CaptureStdout();
	EXPECT_EQ(Main_Entry(2, ctrl, make), 0); // a session that ran: status 0
	// The text is not needed, but the capture has to be ended: GoogleTest allows one capture of
	// standard output at a time.
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(built, 1);
	const char *daemon[] = {"kelto_test", "-daemon"};
	// The recorded body returns true, yet the status is 1, because the dispatch returns 0 for the
	// daemon mode whatever the exit line says.
	EXPECT_EQ(Main_Entry(2, daemon, make), 1); // the daemon process ends with 1
	EXPECT_EQ(built, 2);
}

TEST(Main_Entry, LetsTheProgramObjectBuildItsMonitorColumnsBeforeTheModeRuns)
{
	// The program object ends with Main_Run: it records into the test's list.
	struct Recorder_t : AT91_IRQ_Test_Processor_t {
		// Has to be set by the factory before the object is handed over, since both overrides
		// write through it.
		std::vector<std::string> *Ran = nullptr;
		void Monitor_Columns_Build() override
		{
			// Reads the channel limit through Main_Arg, so the argument object must already be
			// attached when this is called. With "-channels 4" the entry becomes "monitor columns
			// of 4".
			Ran->push_back("monitor columns of " + std::to_string(Monitor_Channel_Limit(*Main_Arg)));
		}
		int Run() override
		{
			Ran->push_back("ctrl");
			return 1;
		}
	};
	std::vector<std::string> ran;
	auto make = [&]() -> std::unique_ptr<AT91_IRQ_Test_Processor_t> {
		auto p = std::make_unique<Recorder_t>();
		p->Log_Out = stderr;
		p->Ran = &ran;
		return p;
	};
	const char *ctrl[] = {"kelto_test", "-ctrl", "-channels", "4"};
	testing::internal::CaptureStdout();
	EXPECT_EQ(Main_Entry(4, ctrl, make), 0);
	testing::internal::GetCapturedStdout();
	// The order in the list is the point: the columns come first, then the mode body.
	EXPECT_EQ(ran, (std::vector<std::string>{"monitor columns of 4", "ctrl"}));
}

// The control session's base form runs the menu and returns 1 whatever the menu did, so that
// "-ctrl" counts a session that ran as one that ended well.
TEST(Processor, BaseRunReturnsOneAfterTheControlMenu)
{
	struct Menu_Recorder_t : AT91_IRQ_Test_Processor_t {
		int Menus = 0;
		// Writes through the pointer, so Run has to pass a real flag, and it still returns 1 when
		// the menu has set that flag.
		void Control_Menu_Run(uint8_t *force_exit) override
		{
			Menus++;
			*force_exit = 1;
		}
	};
	Menu_Recorder_t program;
	EXPECT_EQ(program.Run(), 1);
	EXPECT_EQ(program.Menus, 1);
}

// A count that was never given yields 8, while a given count outside 1 to 32 yields 32. So 0, -1
// and 40 all become 32, and 1, 16 and 32 come back as they are. The limit must be asked before a
// default is stored for the switch, or the two situations could not be told apart.
TEST(Monitor_Channel_Limit, TakesTheCountAsTypedBeforeTheDefaults)
{
	AT91_IRQ_Test_Main_Arg arg;
	EXPECT_EQ(Monitor_Channel_Limit(arg), 8);
	const std::pair<int32_t, int> cases[] = {{1, 1}, {16, 16}, {32, 32}, {0, 32}, {40, 32}, {-1, 32}};
	for (const auto &[value, expected] : cases) {
		arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_channels, value);
		EXPECT_EQ(Monitor_Channel_Limit(arg), expected) << value;
	}
}

TEST(Processor, StartsWithTheValuesOfAStoppedProgram)
{
	AT91_IRQ_Test_Processor_t p;
	EXPECT_EQ(p.Platform, 0);
	EXPECT_EQ(p.Main_Arg, nullptr);
	EXPECT_EQ(p.Run_Mode, IRQ_Test_Mode_TX_RX_NO);
	EXPECT_EQ(p.TX_Wait_Mode, IRQ_Test_Mode_TX_WAIT_NO);
	EXPECT_EQ(p.MMAP_Mode, 0);
	EXPECT_EQ(p.Log_Enable, 0);
	// -1 stands for no open handle, because 0 is a valid descriptor.
	EXPECT_EQ(p.MMAP_Handle, -1);
	EXPECT_EQ(p.WDT0_Mem, nullptr);
	EXPECT_EQ(p.WDT1_Mem, nullptr);
	EXPECT_EQ(p.TX_By_Time_Max, 100000);
	EXPECT_EQ(p.Driver_Handle, -1);
	EXPECT_EQ(p.Altera_Version, 1);
	EXPECT_EQ(p.E1_V02_Test_Time, 10);
	EXPECT_EQ(p.E1_V02_Test_Repeat, 10);
	EXPECT_EQ(p.E1_Channel_Max, 1);
	EXPECT_EQ(p.E1_Staff_Get_Frames, 128);
	EXPECT_EQ(p.Channel_Number, 1);
	EXPECT_EQ(p.Console_Log_Mode, Log_Mode_NO);
	EXPECT_EQ(p.Switch_Control, nullptr);
	EXPECT_EQ(p.Reload_Time, -1);
	EXPECT_EQ(p.Test_HWTX, 0);
	EXPECT_TRUE(p.Routes_Applied.empty());
	EXPECT_EQ(p.E1_Channels_Valid, 0);
	// ASSERT, because the loop below reads through this pointer.
	ASSERT_NE(p.E1_Channels, nullptr);
	ASSERT_NE(p.Monitor_Counts, nullptr);
	const uint8_t *block = reinterpret_cast<const uint8_t *>(p.E1_Channels.get());
	// Goes over the raw bytes of all KELTO_E1_CHANNELS entries, so padding has to be zero as well.
	// ASSERT stops at the first wrong byte instead of reporting every one.
	for (size_t i = 0; i < sizeof(KELTO_E1_Channel_t) * KELTO_E1_CHANNELS; i++)
		ASSERT_EQ(block[i], 0) << i;
	for (uint8_t b : p.CRC32_Table)
		ASSERT_EQ(b, 0);
	const uint8_t *drv_state = reinterpret_cast<const uint8_t *>(&p.Drv_State);
	for (size_t i = 0; i < sizeof(p.Drv_State); i++)
		ASSERT_EQ(drv_state[i], 0) << i;
}

TEST(Processor, StartClearsTheStateAndStatisticsAndTellsTheDriver)
{
	// Declared before p and therefore destroyed after it, so the Device pointer stays valid for
	// the whole life of p.
	Fake_KELTO_Device_t fake;
	Captured_t out;
	AT91_IRQ_Test_Processor_t p;
	p.Device = &fake;
	p.Log_Out = out.File;
	// These are globals that other tests touch too. Filling them with non-zero bytes makes sure
	// that the zeros found later come from ZEM_Start.
	std::memset(&ZEM_State_Current, 0x33, sizeof(ZEM_State_Current));
	std::memset(&ZEM_Statistic_Work, 0x44, sizeof(ZEM_Statistic_Work));
	EXPECT_EQ(p.ZEM_Start(), 1);
	EXPECT_EQ(p.Run_Mode, IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA);
	EXPECT_EQ(fake.Codes(), std::vector<unsigned>{KELTO_IOCTL_E1_INIT_CLEAR});
	// Offset 2915 lies beyond the 2784 bytes that Start_Lines gives for ZEM_State_Struct_t, so
	// clearing only that many bytes would leave 0x33 here.
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&ZEM_State_Current)[2915], 0);
	EXPECT_EQ(reinterpret_cast<uint8_t *>(&ZEM_Statistic_Work)[1791], 0);
	EXPECT_EQ(out.Text(), "Started...\n");
}

TEST(Processor, DriverSequencesUseTheProgramsChannelCountAndConfiguration)
{
	Fake_KELTO_Device_t fake;
	Captured_t out;
	AT91_IRQ_Test_Processor_t p;
	p.Device = &fake;
	p.Log_Out = out.File;
	AT91_IRQ_Test_Main_Arg arg;
	arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_channels, 3);
	p.Main_Arg = &arg;
	ZEM_Config_Set_Defaults(ZEM_Config_Current, 32);
	// Gives every channel its own value: 0x00010001 for the first, 0x00010003 for the second, up
	// to 0x0001003F for the last.
	for (int c = 0; c < 32; c++)
		ZEM_Config_Current.Ex.Intervals[c] = 0x00010001u + static_cast<uint32_t>(c << 1);
	EXPECT_TRUE(p.Channel_Intervals_Enable_Set_All(ZEM_Config_Current));
	// The configuration covers 32 channels, but "channels" is 3, so exactly three requests go to
	// the driver.
	EXPECT_EQ(fake.Codes(), std::vector<unsigned>(3, KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET));

	// The monitor counts of channels switched off in the current configuration read as zero.
	ZEM_Config_Current.Config.Channels[1].Enable = 0;
	ZEM_Config_Current.Config.Channels[0].Enable = 1;
	// Plays the driver's answer by filling the counts with 0x01 bytes, which a 32-bit counter
	// reads as 0x01010101. The second channel still has to read 0, so the driver's figures are not
	// passed through for a disabled channel.
	fake.Serve = [](unsigned code, void *argument, size_t size) {
		if (code == KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_GET)
			std::memset(argument, 0x01, size);
	};
	ZEM_Monitor_Counts_t counts[32];
	EXPECT_TRUE(p.ZEM_Drv_Monitor_Counts_Get(counts));
	EXPECT_EQ(counts[0].LOF_Count, 0x01010101);
	EXPECT_EQ(counts[1].LOF_Count, 0);
	// Puts the global configuration back to defaults, so the disabled channel and the intervals do
	// not carry over into other tests.
	ZEM_Config_Set_Defaults(ZEM_Config_Current, 32);
}

} // namespace

// --- the SFP lines go with the program object ---

#include "common/socket_cmd.h"
#include "daemon/socket_server_processor.h"
#include "hardware/sfp.h"

namespace {

// The I/O page as plain memory: every line reads low, so both cages seem to hold a module
// that acknowledges everything and sends zeros.
class Memory_Page_t final : public Register_Mem_t {
public:
	// Keeps the pointer without owning it; the page has to outlive every block opened from it.
	explicit Memory_Page_t(uint32_t *page) : Page(page) {}
	// The mask keeps the offset within a 4096-byte page, so 0xFFFFF800 lands at byte 0x800. The
	// cast to bytes comes before the addition, otherwise the offset would count 32-bit words.
	std::shared_ptr<Register_Block_t> Block_Open(uint64_t address) override
	{
		return Register_Block_Memory(reinterpret_cast<volatile uint8_t *>(Page) + (address & 0xFFF));
	}
	int Descriptor() const override { return 9; }

private:
	uint32_t *Page;
};

TEST(Processor, TheFirstSFPRequestOpensTheLinesAndTheObjectReleasesThem)
{
	// Static, so it starts as zeros and the lambda below can use it without a capture. 1024 words
	// make up the 4096 bytes that the address mask can reach.
	static uint32_t page[1024];
	SFP_Hardware_Setup_t setup;
	setup.Mem_Open = [] { return std::make_unique<Memory_Page_t>(page); };
	// No real hardware has to settle, so the waits are skipped.
	setup.Wait = [] {};
	// Must be in place before the first SFP request, which is what opens the lines.
	SFP_Hardware_Setup_Set(setup);
	{
		AT91_IRQ_Test_Processor_t p;
		EXPECT_EQ(p.SFP_Monitor, nullptr);
		ZEM_Socket_Processor_Program_t view(p);
		// Index 256 is one past 256 data bytes and holds 1 after the successful read below.
		uint8_t data[257];
		ASSERT_TRUE(view.SFP_Data_Get(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, 1, data));
		EXPECT_EQ(data[256], 1);
		ASSERT_NE(p.SFP_Monitor, nullptr);
		EXPECT_TRUE(SFP_PIO_Is_Open());
		// There are two cages, so number 3 is refused even with the lines open.
		EXPECT_FALSE(view.SFP_Data_Get(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, 3, data));
	}
	// The inner block has ended and p is destroyed, which is what closes the lines. The page is
	// plain memory, so the last value written to each register can still be read from it.
	EXPECT_FALSE(SFP_PIO_Is_Open());
	// the last line let go: SFP2's data line, by output disable of PIOD (0xFFFFF800)
	EXPECT_EQ(page[(0x800 + 0x14) / 4], 1u << 26);
	// Replaces the test's hooks with an empty setup, so that later tests do not open this page.
	SFP_Hardware_Setup_Set({});
}

} // namespace

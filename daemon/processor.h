#pragma once
// The device program's one program object: the driver handle and its request
// methods, the register mappings, the run mode and the state shared by the
// program's threads; and the program entry that builds it and runs one mode.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>

#include "daemon/program_args.h"
#include "daemon/routes.h"
#include "hardware/kelto_driver.h"
#include "hardware/register_map.h"
#include "kelto.h"

class Switch_Control_t;
class ZEM_Monitor_Columns;
struct ZEM_Version_Info_t;
struct SFP_Monitor_t;

// Sizes the program reports at start.
constexpr int LOG_Data_Size = 19808;
constexpr int ZEM_CRC32_Table_Size = 560;

class AT91_IRQ_Test_Processor_t : public KELTO_Driver_t, public Register_Map_t {
public:
	AT91_IRQ_Test_Processor_t();
	~AT91_IRQ_Test_Processor_t() override;

	// The console control session; the console CLI class replaces it. This form runs the
	// control menu and returns 1 after it.
	virtual int Run();

	// The mode bodies that the dispatch runs after its own lines; true when the mode ended well.
	virtual bool Daemon_Mode_Run();
	virtual bool SPI_Daemon_Mode_Run();
	virtual bool Console_Mode_Run();
	// Called by Main_Run once Main_Arg is set, before the mode runs: the console class builds
	// its monitor column set here (the daemon library has none).
	virtual void Monitor_Columns_Build() {}
	// Called by the console display thread after it printed: the console puts the line being
	// typed back below the output.
	virtual void Console_Output_Printed() {}
	// Called by it before it prints: the console takes the line being typed off the screen, so
	// that the output starts at the line's start rather than after the prompt.
	virtual void Console_Output_Begins() {}
	// The console's text menus (the console class has them; without it they are not
	// available): the control main menu, which sets force_exit on a forced leave, and the
	// console-mode main menu over the program's own records.
	virtual void Control_Menu_Run(uint8_t *force_exit);
	virtual void Console_Main_Menu();
	// One monitor sample of the column set, for the console display thread: the records as the
	// daemon sends them (32 driver packet statistics, 64 E1 channel records, 32 monitor counts).
	// The console class prints it; without a column set nothing is printed.
	virtual void Monitor_Sample_Print(const ZEM_State_Record_t *, const Drv_Packet_Statistics_t *,
					  const KELTO_E1_Channel_t *, int, const ZEM_Monitor_Counts_t *,
					  const ZEM_Statistic_Struct_t *, std::FILE *)
	{
	}

	// Running again: the driver's E1 start, state and statistics cleared; 1.
	int ZEM_Start();

	AT91_IRQ_Test_Main_Arg *Main_Arg = nullptr;
	pthread_t Statistics_Thread = 0;
	pthread_t ARP_Thread = 0;
	int MMAP_Mode = IRQ_Test_Mode_NO;
	int TX_Wait_Mode = IRQ_Test_Mode_TX_WAIT_NO;
	uint8_t Log_Enable = 0;
	int TX_By_Time_Max = 100000;
	int E1_V02_Test_Time = 10;
	int E1_V02_Test_Repeat = 10;
	int E1_Staff_Get_Frames = 128;
	int Channel_Number = 1;
	// Set by the console menus, read by the display thread.
	std::atomic<int> Console_Log_Mode{Log_Mode_NO};
	Switch_Control_t *Switch_Control = nullptr;
	std::unique_ptr<ZEM_Monitor_Counts_t[]> Monitor_Counts;
	std::array<uint8_t, ZEM_CRC32_Table_Size> CRC32_Table{};
	// Reboot countdown in seconds; 0 and below: off. Written and counted by different threads.
	std::atomic<int> Reload_Time{-1};
	// Created on the first SFP request; released with the object.
	std::unique_ptr<SFP_Monitor_t> SFP_Monitor;
	uint8_t Eth0_MAC[6] = {};
	Route_List_t Routes_Applied;
	int Test_HWTX = 0;
	ZEM_Monitor_Columns *Monitor_Columns = nullptr;
	// The E1 channel block of the console displays: 32 receive, then 32 transmit records.
	std::unique_ptr<KELTO_E1_Channel_t[]> E1_Channels;
	uint8_t E1_Channels_Valid = 0;
	ZEM_Version_Info_t *Version_Info = nullptr;
	// Whether the last network set-up made every VLAN interface in use.
	bool VLANs_Made = true;
	// Why the last apply was refused; empty after one that was carried out.
	std::string Apply_Refusal;

protected:
	int Driver_Channels_Get() const override;
	const ZEM_Config_Record_t *Driver_Config_Get() const override;
	bool Driver_Eth0_MAC_Get(uint8_t mac[6]) override;
	void Driver_Network_Setup(const ZEM_Config_Record_t *config, const ZEM_Config_Record_t *old_config,
				  const uint32_t *peers, int peer_count, int force) override;
};

// The channel limit of the console's monitor column set: the -channels value as typed
// (8 when not given), 32 when outside 1 to 32.
int Monitor_Channel_Limit(const AT91_IRQ_Test_Main_Arg &arg);

// Fills the defaults of the switches not given and runs the one mode: -ctrl, -spi, -stop,
// -daemon, else the console program. The mode's result (see Main_Entry).
int Program_Mode_Run(AT91_IRQ_Test_Processor_t &program, AT91_IRQ_Test_Main_Arg &arg);

// Builds the one program object. The program's entry gives the console CLI class, which
// derives from the processor object and lives above this folder; without one the
// processor object itself is built.
using Program_Factory_t = std::function<std::unique_ptr<AT91_IRQ_Test_Processor_t>()>;

// -help prints the usage; otherwise builds the program object and runs its mode.
int Main_Run(AT91_IRQ_Test_Main_Arg &arg, const Program_Factory_t &make = nullptr);

// The program: parses the switches and runs; the exit status (1 on a parse error, else
// 1 minus the mode's result).
int Main_Entry(int argc, const char *const argv[], const Program_Factory_t &make = nullptr);

#pragma once
// The user side of the driver: the one descriptor of /dev/kelto in the process,
// the guarded request wrapper every request goes through, and one method per
// driver request with the composite sequences built on them. The program's
// processor object derives from this class; what the composite sequences need
// of the rest of the program (channel count, current configuration, eth0 MAC,
// interface and route set-up, sleeping) they ask through the virtual hooks at
// the end, which the processor object provides.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <shared_mutex>
#include <string>

#include "hardware/kelto_device.h"
#include "Drv_Config.h"
#include "Drv_Packet_Statistics.h"
#include "ZEM_Statistic_Struct.h"
#include "kelto.h"
#include "kelto_ioctl.h"

struct ZEM_Config_Record_t;
struct ZEM_State_Record_t;

// The request's name for logs; "<<undefined code>>" for a code without one.
const char *KELTO_IOCTL_Name(int code);

// The 512 words of a register block: "RG:" and eight " %2d:%04X" a line.
void Registers_Table_Print(std::FILE *out, const uint16_t words[512]);

// Prints the counters of a kelto_data_t the driver returned.
void KELTO_Data_Print(std::FILE *out, const kelto_data_t &data);

// The TDM VLAN that Netpoll_Sockets_VLAN_Change last gave the driver (process-wide).
extern std::atomic<int> Netpoll_TDM_VLAN_ID;

// Values of the per-channel loopback mode (requests 179/180) and of the
// configuration's Loopback byte.
enum : int {
	Channel_Loopback_None = 0,
	Channel_Loopback_RAW = 1,
	Channel_Loopback_ISR = 2,
	Channel_Loopback_IOCTL = 4,
	Channel_Loopback_APP = 8,
	Channel_Loopback_HW_Local = 0x10,
	Channel_Loopback_HW_Remote = 0x20,
};

constexpr int Registers_Image_Size = 2048;

class KELTO_Driver_t {
public:
	KELTO_Driver_t();
	KELTO_Driver_t(const KELTO_Driver_t &) = delete;
	KELTO_Driver_t &operator=(const KELTO_Driver_t &) = delete;
	virtual ~KELTO_Driver_t();

	// --- handle and wrapper ---
	// Opens the device when the handle is closed (no registration); true when open.
	bool KELTO_Handle_Open();
	// One guarded request: on failure it logs by name, closes, reopens and repeats once.
	// 0 on success, else the failing result.
	int Internal_ioctl(int request, void *buffer, int length);
	int Internal_ioctl_No_Arg(int request);
	// (Re)opens the device and registers the process with the driver.
	bool KELTO_Open();
	// Removes the interrupt hook and closes the device; always 1.
	int KELTO_Close();
	bool Test_KELTO(int code, bool print);
	bool Test_KELTO_ISR_Unset();
	bool Test_KELTO_ISR_Set_IRQ1(bool print);

	// --- requests of normal operation ---
	bool ZEM_DF_Set(int value);
	bool ZEM_DF_Get(int &value);
	bool DSCP_Set(int value);
	bool DSCP_Get(int &value);
	bool Channel_Intervals_Enable_Set_All(const ZEM_Config_Record_t &config);
	bool Channel_Intervals_Enable_Set(int channel, uint32_t mask);
	bool Channel_Intervals_Enable_Get_All(uint32_t masks[32]);
	bool Packet_Short_Set(int value);
	void E1_Link_Set(int channel, int value);
	bool ZEM_Statistics_Get(ZEM_Statistic_Struct_t &statistics);
	void Drv_State_Get();
	bool ZEM_State_Get(ZEM_State_Record_t &state);
	bool ZEM_Drv_Packet_Statistics_Get(Drv_Packet_Statistics_t statistics[32]);
	bool ZEM_Drv_Packet_Statistics_Channel_Clear(int channel);
	bool ZEM_Drv_Monitor_Counts_Get(ZEM_Monitor_Counts_t counts[32]);
	void Packet_Test_Set(int request, int channel, int value);
	bool E1_Master_Set(int channel, int value);
	bool OMC_Code_IN_Set(int channel, int value);
	bool OMC_Code_OUT_Set(int channel, int value);
	bool E1_Mask_Set(int channel, int value);
	bool Channel_Reset_Mode_Set(int channel, int value);
	bool Channel_E1_Buf_Size_Set(int channel, int value);
	bool Channel_Loopback_Mode_Set(int channel, int value);
	bool Channel_Loopback_Mode_Get(int channel, int &value);
	bool Driver_Version_Get(void *buffer, int length);
	bool E1_Channel_Max_Set(int count, bool print);
	bool E1_E1_Loopback_Set(int value, bool print);
	bool E1_RAW_Loopback_Set(bool print);
	bool E1_RAW_Loopback_UnSet(bool print);
	bool E1_Init_Clear(bool print);
	bool E1_Errors_Clear_ALL(bool print);
	bool E1_Errors_Clear_Channel(int channel, bool print);
	bool E1_Statistics_Errors_Clear(int mask);
	bool Altera_Version_Set(int value, bool print);
	int Altera_Version_Get();
	bool Registers_Write(const ZEM_Config_Record_t &config);
	bool Registers_Write_Image(void *image, int length);
	bool Registers_Read(void *buffer, int length);
	bool Registers_Read_Test();
	bool RAW_Buffer_Read_Print();
	bool Internal_ioctl_Pair(int request, int channel, int value);
	bool Internal_ioctl_MAC(int request, int channel, const uint8_t mac[6]);
	bool Internal_ioctl_Int(int request, int value);
	bool Netpoll_Sockets_Request(int request);

	// --- composite operations ---
	// The configuration record, then channel 0's local IP and MAC; the result of the first.
	bool ZEM_Config_To_Driver(const ZEM_Config_Record_t &config);
	// Moves the driver's netpoll sockets to the record's TDM VLAN when it changed, around
	// the interface and route set-up.
	void Netpoll_Sockets_VLAN_Change(const ZEM_Config_Record_t *config,
					 const ZEM_Config_Record_t *old_config, int force);
	bool Loopback_Unset(int flags, bool print);
	bool Loopback_RAW_Set();
	bool Loopback_ISR_Set();
	bool Loopback_IOCTL_Set();
	bool Loopback_APP_Set();
	bool Loopback_HW_Local_Set(uint32_t mask);
	bool Loopback_HW_Remote_Set(uint32_t mask);
	bool Loopback_HW_Clear();
	// The test modes of the driver, the daemon's loopback state and each channel's hardware
	// loopbacks, as one printout.
	void Loopback_State_Print();

	// --- requests of the console debug menus ---
	bool E1_RAW_Buf_From_Altera_Read(int bytes_per_line, const char *name = "E1_RAW_Buf_From_Altera_Read");
	bool Unix_Socket_Client_RAW_Buffer_Read(int bytes_per_line);
	bool Unix_Socket_Client_TX_RAW_Buffer_Read(int channel);
	bool Unix_Socket_Client_RX_RAW_Buffer_Read(int channel);
	bool Unix_Socket_Client_Staffing_Auto_Get(int channel);
	// The same request, telling a failed read (false) from the channel's value.
	bool Unix_Socket_Client_Staffing_Auto_Get(int channel, int &value);
	// The register block (141) into a zeroed 1024-byte buffer, printed as the "RG:" table;
	// the failure lines carry name.
	bool Unix_Socket_Client_Registers_Read(const char *name = "Unix_Socket_Client_Registers_Read");
	bool Unix_Socket_Client_Staffing_Auto_Set(int channel, int value);
	bool Unix_Socket_Client_Staffing_Value_Get(int channel, int &value);
	bool Unix_Socket_Client_Staffing_Value_Set(int channel, int value);
	int E1_E1_Loopback_Get();
	int E1_E1_N_Max_Get();
	bool E1_E1_N_Max_Set(int value);
	bool E1_Staff_List_Get(int frames);
	bool E1_Staff_List_Read(int count);
	bool E1_Buf_To_Half();
	bool E1_F_Regulator_Parameter_Get(int &value);
	bool E1_F_Regulator_Parameter_Set(int value);

	// --- members ---
	std::atomic<int> Driver_Handle{-1};
	int Run_Mode;             // IRQ_Test_Mode
	int E1_Channel_Max = 1;
	int Altera_Version = 1;
	Drv_State_Struct_t Drv_State{}; // the driver state last read

	// Where the device is; the sandbox and tests give another path or device.
	std::string Driver_Path = "/dev/kelto";
	KELTO_Device_t *Device;
	// Where the driver methods print.
	std::FILE *Log_Out = stdout;

protected:
	// What the composite sequences need of the program.
	virtual int Driver_Channels_Get() const { return 32; }
	virtual const ZEM_Config_Record_t *Driver_Config_Get() const { return nullptr; }
	virtual bool Driver_Eth0_MAC_Get(uint8_t mac[6]);
	// VLAN_Interfaces_Setup and Route_Table_Apply of the new addressing.
	virtual void Driver_Network_Setup(const ZEM_Config_Record_t *config,
					  const ZEM_Config_Record_t *old_config,
					  const uint32_t *peers, int peer_count, int force);
	virtual void Driver_Sleep(int seconds);

private:
	bool Device_Open_Locked();
	bool Handle_Ready();
	bool Pair_Request(int request, int channel, int value);
	bool Loopback_Test_Set(int run_mode, int mode, int e1_loopback, const char *name);
	bool Loopback_HW_Set(uint32_t mask, int bit, int request, const char *name);
	bool Staffing_Request(const char *name, int request, int channel, int &value, bool set);
	bool Raw_Capture_Read(int channel, int request, const char *name, const char *label);

	// Requests share the descriptor; a failed one closes and replaces it only under
	// the exclusive lock, so no request goes out on a descriptor being swapped.
	std::shared_mutex Handle_Lock;
};

#pragma once
// This system's own switch driver layer: the operations the switch control calls, each a short
// sequence of MII register accesses through the two callbacks the binding supplies (register
// map in switch/sw_drv_regs.h). Every operation checks its arguments, returns 0 for success or
// a nonzero status, starts every output at 0, and runs under the process's switch lock.

#include <cstdint>
#include <mutex>

#include "switch/switch_config.h"

enum SW_Drv_Status : int32_t {
	SW_DRV_OK = 0,
	SW_DRV_FAIL = 1,        // an MII access failed
	SW_DRV_BAD_PARAM = 4,   // port, VID, member code or value out of range
	SW_DRV_NO_SUCH = 0x10,  // no (further) VTU entry
	SW_DRV_NOT_READY = 0x12 // the driver is not loaded
};

struct SW_Drv_Device_t;
using SW_MII_Read_t = bool (*)(SW_Drv_Device_t *dev, int phy, int reg, uint16_t *value);
using SW_MII_Write_t = bool (*)(SW_Drv_Device_t *dev, int phy, int reg, uint16_t value);

// The configuration handed to the load.
struct SW_Drv_Sys_Config_t {
	uint8_t CPU_Port;        // 5
	uint32_t Mode;           // 1
	SW_MII_Read_t Read;
	SW_MII_Write_t Write;
	uint32_t Base_Addr;      // 0x10
};

// Filled by the load.
struct SW_Drv_Device_t {
	uint32_t Device_ID;
	uint32_t CPU_Port;
	uint8_t Base_Reg_Addr;
	uint8_t Num_Ports;
	uint32_t Family;         // 1024 (88E6320), 2048 (88E6321), else other
	bool Loaded;
	SW_MII_Read_t Read;
	SW_MII_Write_t Write;
};

constexpr uint32_t SW_DRV_FAMILY_6320 = 1024;
constexpr uint32_t SW_DRV_FAMILY_6321 = 2048;

// The process's one lock around every driver operation and MII access (recursive: mirroring
// holds it across its read-modify-write).
std::recursive_mutex &Switch_Driver_Lock();

int32_t SW_Drv_Load(const SW_Drv_Sys_Config_t &config, SW_Drv_Device_t &dev);
int32_t sysConfig(SW_Drv_Device_t &dev);
int32_t SW_Drv_Port_Locked_Set(SW_Drv_Device_t &dev, int port, bool locked);

int32_t SW_Drv_Max_Frame_Size_Set(SW_Drv_Device_t &dev, bool max_1522);
int32_t SW_Drv_Max_Frame_Size_Get(SW_Drv_Device_t &dev, int32_t *max_1522);
int32_t SW_Drv_Port_Jumbo_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode);
int32_t SW_Drv_Port_Jumbo_Mode_Get(SW_Drv_Device_t &dev, int port, int32_t *mode);

int32_t SW_Drv_VTU_Flush(SW_Drv_Device_t &dev);
int32_t SW_Drv_VTU_Entry_Load(SW_Drv_Device_t &dev, const SW_VTU_Entry_t &entry);
int32_t SW_Drv_VTU_Entry_Count(SW_Drv_Device_t &dev, int32_t *count);
int32_t SW_Drv_VTU_Entry_First(SW_Drv_Device_t &dev, SW_VTU_Entry_t &entry);
int32_t SW_Drv_VTU_Entry_Next(SW_Drv_Device_t &dev, SW_VTU_Entry_t &entry);

int32_t SW_Drv_Port_Auto_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode);
int32_t SW_Drv_Port_Default_VID_Set(SW_Drv_Device_t &dev, int port, uint16_t vid);
int32_t SW_Drv_Port_Default_VID_Get(SW_Drv_Device_t &dev, int port, uint16_t *vid);
int32_t SW_Drv_Port_Force_Default_VID_Set(SW_Drv_Device_t &dev, int port, int32_t flag);
int32_t SW_Drv_Port_Force_Default_VID_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Dot1Q_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode);
int32_t SW_Drv_Port_Dot1Q_Mode_Get(SW_Drv_Device_t &dev, int port, int32_t *mode);
int32_t SW_Drv_Port_Discard_Tagged_Set(SW_Drv_Device_t &dev, int port, int32_t flag);
int32_t SW_Drv_Port_Discard_Tagged_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Discard_Untagged_Set(SW_Drv_Device_t &dev, int port, int32_t flag);
int32_t SW_Drv_Port_Discard_Untagged_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Egress_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode);
int32_t SW_Drv_Port_Egress_Mode_Get(SW_Drv_Device_t &dev, int port, int32_t *mode);
int32_t SW_Drv_Port_Prio_Map_Rule_Set(SW_Drv_Device_t &dev, int port, int32_t flag);
int32_t SW_Drv_Port_Prio_Map_Rule_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_IP_Prio_Set(SW_Drv_Device_t &dev, int port, int32_t flag);
int32_t SW_Drv_Port_IP_Prio_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_User_Prio_Set(SW_Drv_Device_t &dev, int port, int32_t flag);
int32_t SW_Drv_Port_User_Prio_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Default_Prio_Set(SW_Drv_Device_t &dev, int port, uint8_t prio);
int32_t SW_Drv_Port_Default_Prio_Get(SW_Drv_Device_t &dev, int port, uint8_t *prio);
int32_t SW_Drv_Port_VTU_Pri_Override_Set(SW_Drv_Device_t &dev, int port, int32_t mode);
int32_t SW_Drv_Port_Core_Tag_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Egress_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *rate);
int32_t SW_Drv_Port_Egress_Rate_Flags_Get(SW_Drv_Device_t &dev, int port, int32_t *limit_mgmt,
					  int32_t *count_ifg, int32_t *count_pre);
int32_t SW_Drv_Port_Pri0_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *rate);
int32_t SW_Drv_Port_Pri1_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Pri2_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Pri3_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_PHY_Detect_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Link_Get(SW_Drv_Device_t &dev, int port, int32_t *state);
int32_t SW_Drv_Port_Duplex_Get(SW_Drv_Device_t &dev, int port, int32_t *flag);
int32_t SW_Drv_Port_Speed_Get(SW_Drv_Device_t &dev, int port, int32_t *speed);

int32_t SW_Drv_COS_User_Prio_Set(SW_Drv_Device_t &dev, int prio, uint8_t traffic_class);
int32_t SW_Drv_COS_User_Prio_Get(SW_Drv_Device_t &dev, int prio, uint8_t *traffic_class);
int32_t SW_Drv_COS_DSCP_Set(SW_Drv_Device_t &dev, int dscp, uint8_t traffic_class);
int32_t SW_Drv_COS_DSCP_Get(SW_Drv_Device_t &dev, int dscp, uint8_t *traffic_class);

#pragma once
// The process's binding to the switch driver layer: the MII callbacks over requests 30003 and
// 30004 of /dev/kelto on a handle of their own, and the driver's load.

#include <cstdint>

#include "switch/sw_drv.h"

class KELTO_Device_t;

// Where the MDIO handle opens (the system device and "/dev/kelto" unless a test says
// otherwise); closes a handle already open.
void Switch_MDIO_Device_Set(KELTO_Device_t &device, const char *path);
// Pauses of the quiet load (100 ms each on the board).
void Switch_Driver_Sleep_Set(void (*sleep_ms)(int ms));

bool Switch_MDIO_Open();
bool Switch_MDIO_Read(int phy, int reg, uint16_t *value);
bool Switch_MDIO_Read_Callback(SW_Drv_Device_t *dev, int phy, int reg, uint16_t *value);
bool Switch_MDIO_Write(SW_Drv_Device_t *dev, int phy, int reg, uint16_t value);

// The process's device record.
SW_Drv_Device_t &Switch_Drv_Device();

// 0 on success, else the driver's nonzero status.
int32_t Switch_Driver_Init(bool verbose);
// Verbose load: 0 or -1.
int Switch_Init();
// Quiet load: the driver's status.
int32_t Switch_ReInit();

/*
 * Connects the switch driver to the MDIO bus and loads it. Switch_Driver_Init passes the read and
 * write callbacks to SW_Drv_Load, and these open the device handle on first use and turn each
 * register access into one ioctl. The handle and the device record are shared by the whole
 * process; handle access and loading run under the recursive driver lock, which lets the callbacks
 * nest inside a load.
 */
#include "switch/switch_driver.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "hardware/kelto_device.h"
#include "kelto.h"
#include "kelto_ioctl.h"

namespace {

KELTO_Device_t *Device = nullptr;
std::string Device_Path = "/dev/kelto";
int MDIO_Handle = -1;
SW_Drv_Device_t Drv_Device{};

void Sleep_Real(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void (*Sleep_Ms)(int) = Sleep_Real;

// Falls back to the system device until Switch_MDIO_Device_Set has named another.
KELTO_Device_t &Device_Get()
{
	return Device ? *Device : KELTO_Device_System();
}

} // namespace

void Switch_MDIO_Device_Set(KELTO_Device_t &device, const char *path)
{
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	// The old handle must be closed through the device that opened it, so this comes before Device
	// is replaced. The next access then opens the new path.
	if (MDIO_Handle >= 0)
		Device_Get().Close(MDIO_Handle);
	MDIO_Handle = -1;
	Device = &device;
	Device_Path = path;
}

void Switch_Driver_Sleep_Set(void (*sleep_ms)(int ms))
{
	Sleep_Ms = sleep_ms ? sleep_ms : Sleep_Real;
}

SW_Drv_Device_t &Switch_Drv_Device()
{
	return Drv_Device;
}

bool Switch_MDIO_Open()
{
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	// An open handle is reused; after a failed open it stays negative, so the next call tries
	// again.
	if (MDIO_Handle < 0)
		MDIO_Handle = Device_Get().Open(Device_Path.c_str());
	return MDIO_Handle >= 0;
}

// Uses the handle as it stands and does not open it; Switch_MDIO_Read_Callback opens it first.
bool Switch_MDIO_Read(int phy, int reg, uint16_t *value)
{
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	KELTO_MDIO_Arg_t arg{phy, reg, 0};
	const bool ok = Device_Get().Ioctl(MDIO_Handle, KELTO_IOCTL_MDIO_READ, &arg) == 0;
	// A failed read hands back 0, never what the request left behind.
	*value = ok ? static_cast<uint16_t>(arg.value) : 0;
	return ok;
}

bool Switch_MDIO_Read_Callback(SW_Drv_Device_t *, int phy, int reg, uint16_t *value)
{
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	*value = 0;
	return Switch_MDIO_Open() && Switch_MDIO_Read(phy, reg, value);
}

bool Switch_MDIO_Write(SW_Drv_Device_t *, int phy, int reg, uint16_t value)
{
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	if (!Switch_MDIO_Open())
		return false;
	KELTO_MDIO_Arg_t arg{phy, reg, value};
	return Device_Get().Ioctl(MDIO_Handle, KELTO_IOCTL_MDIO_WRITE, &arg) == 0;
}

int32_t Switch_Driver_Init(bool verbose)
{
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	SW_Drv_Sys_Config_t config{};
	config.CPU_Port = 5;
	config.Mode = 1;
	config.Read = Switch_MDIO_Read_Callback;
	config.Write = Switch_MDIO_Write;
	config.Base_Addr = 0x10;
	// Cleared in place, so references from Switch_Drv_Device keep pointing at the live record and
	// a reload starts without values from the previous one.
	std::memset(&Drv_Device, 0, sizeof(Drv_Device));

	int32_t status;
	if (verbose) {
		std::printf("Try load marvell switch driver GPIO...");
		status = SW_Drv_Load(config, Drv_Device);
		if (status != SW_DRV_OK) {
			std::printf("...load driver failed! Error:%d\n", status);
			return status;
		}
		std::printf("...done.\nMarvell switch init success!\n");
		std::printf("Device ID     : 0x%x\n", Drv_Device.Device_ID);
		std::printf("Base Reg Addr : 0x%x\n", Drv_Device.Base_Reg_Addr);
		std::printf("No of Ports   : %d\n", Drv_Device.Num_Ports);
		std::printf("CPU Port      : %d\n", Drv_Device.CPU_Port);
	} else {
		Sleep_Ms(100);
		status = SW_Drv_Load(config, Drv_Device);
		if (status != SW_DRV_OK) {
			std::printf("...load driver failed! Error:%d\n", status);
			return status;
		}
		Sleep_Ms(100);
	}
	status = sysConfig(Drv_Device);
	if (status != SW_DRV_OK) {
		std::printf("sysConfig return Failed\n");
		return status;
	}
	// Other families end here with success: port 6 is not locked and the port table keeps its
	// current mapping.
	if (Drv_Device.Family != SW_DRV_FAMILY_6320 && Drv_Device.Family != SW_DRV_FAMILY_6321)
		return 0;
	SW_Drv_Port_Locked_Set(Drv_Device, 6, true);
	if (verbose) {
		std::printf("Device Name   : %s\n",
			    Drv_Device.Family == SW_DRV_FAMILY_6320 ? "DEV_88E6320" : "DEV_88E6321");
		std::printf("EthGen Port   : %d -> LockedPort = GT_TRUE\n", 6);
	}
	Switch_Port_Table_Reset();
	return 0;
}

int Switch_Init()
{
	return Switch_Driver_Init(true) == 0 ? 0 : -1;
}

int32_t Switch_ReInit()
{
	return Switch_Driver_Init(false);
}

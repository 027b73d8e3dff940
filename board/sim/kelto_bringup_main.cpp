// kelto_bringup: the start-up requests that the device daemon sends to the driver,
// through the programs' own driver class, so that a simulated gateway carries E1
// before the daemon runs: register image, interrupt start, channel count,
// per-channel settings, the configuration record (which brings the netpoll
// sockets up), in the daemon's order.
//
//   kelto_bringup --ip A.B.C.D --peer A.B.C.D [--channels N] [--device PATH]
//                 [--dscp N] [--vlan ID] [--buf-size BYTES]
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/config_record.h"
#include "hardware/kelto_driver.h"

namespace {

class Bringup_Driver_t : public KELTO_Driver_t {
public:
	int Channels = 4;
	const ZEM_Config_Record_t *Config = nullptr;

protected:
	int Driver_Channels_Get() const override { return Channels; }
	const ZEM_Config_Record_t *Driver_Config_Get() const override { return Config; }
	bool Driver_Eth0_MAC_Get(uint8_t mac[6]) override
	{
		const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		ifreq ifr{};
		std::strncpy(ifr.ifr_name, "eth0", IFNAMSIZ - 1);
		const bool ok = s >= 0 && ioctl(s, SIOCGIFHWADDR, &ifr) == 0;
		if (ok)
			std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
		if (s >= 0)
			close(s);
		return ok;
	}
	void Driver_Sleep(int) override {}
};

bool Address(const char *text, int32_t &out)
{
	in_addr a{};
	if (inet_pton(AF_INET, text, &a) != 1)
		return false;
	std::memcpy(&out, &a, 4); // first octet at the lowest address, as the records keep it
	return true;
}

int Fail(const char *what)
{
	std::fprintf(stderr, "kelto_bringup: %s - Failed\n", what);
	return 1;
}

} // namespace

int main(int argc, char **argv)
{
	Bringup_Driver_t driver;
	int32_t ip = 0, peer = 0;
	int dscp = 46, vlan = 0, buf_size = 0;
	for (int i = 1; i + 1 < argc; i += 2) {
		const std::string a = argv[i];
		const char *v = argv[i + 1];
		if (a == "--device")
			driver.Driver_Path = v;
		else if (a == "--channels")
			driver.Channels = std::atoi(v);
		else if (a == "--ip" && Address(v, ip))
			continue;
		else if (a == "--peer" && Address(v, peer))
			continue;
		else if (a == "--dscp")
			dscp = std::atoi(v);
		else if (a == "--vlan")
			vlan = std::atoi(v);
		else if (a == "--buf-size")
			buf_size = std::atoi(v);
		else
			return Fail("arguments");
	}
	if (argc % 2 == 0 || !ip || !peer || driver.Channels < 1 || driver.Channels > 32)
		return Fail("arguments (--ip and --peer are needed, 1 to 32 channels)");

	ZEM_Config_Record_t config = ZEM_Config_Record_Make(driver.Channels);
	config.Config.Common.Device_IP = ip;
	config.Config.Common.DSCP = static_cast<uint8_t>(dscp);
	driver.Config = &config;
	for (int ch = 0; ch < driver.Channels; ch++) {
		config.Config.Channels[ch].Remote_IP = peer;
		if (buf_size)
			config.Config.Channels[ch].E1_Buf_Size = buf_size;
	}
	if (vlan) {
		config.Config.Common.VLAN_Enable = 1;
		config.Config.Common.TDM_VLAN_ID = vlan;
	}

	// The daemon's start order.
	if (!driver.KELTO_Open())
		return Fail("open");
	if (!driver.Registers_Write(config))
		return Fail("register image");
	if (!driver.Altera_Version_Set(3, false))
		return Fail("FPGA version");
	if (!driver.DSCP_Set(dscp) || !driver.Channel_Intervals_Enable_Set_All(config))
		return Fail("DSCP and intervals");
	if (!driver.Test_KELTO_ISR_Set_IRQ1(false))
		return Fail("interrupt start");
	if (!driver.E1_E1_Loopback_Set(0, false) || !driver.E1_Channel_Max_Set(driver.Channels, false))
		return Fail("channel count");
	for (int ch = 0; ch < driver.Channels; ch++) {
		const ZEM_Config_Channel_Struct_t &c = config.Config.Channels[ch];
		if (!driver.E1_Master_Set(ch, c.Master ? 1 : 0) || !driver.OMC_Code_IN_Set(ch, c.OMC_Code_IN) ||
		    !driver.OMC_Code_OUT_Set(ch, c.OMC_Code_OUT) || !driver.E1_Mask_Set(ch, c.Enable ? 0 : 1) ||
		    !driver.Channel_Reset_Mode_Set(ch, c.Reset_Mode & 0xFF) ||
		    !driver.Channel_E1_Buf_Size_Set(ch, c.E1_Buf_Size))
			return Fail("channel settings");
	}
	if (!driver.E1_Init_Clear(false))
		return Fail("init clear");
	// The record brings the channels' sockets and netpoll instances up.
	if (!driver.ZEM_Config_To_Driver(config))
		return Fail("configuration record");
	if (vlan)
		driver.Netpoll_Sockets_VLAN_Change(&config, nullptr, 1);
	std::printf("kelto_bringup: %d channels to the peer - Ok\n", driver.Channels);
	return 0;
}

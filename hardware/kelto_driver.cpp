/*
 * Drives the device through ioctl requests on one shared descriptor, which is opened on demand and
 * replaced after a failed request. Small methods check the handle, build an int, a channel and
 * value pair or a larger record, and pass it to Internal_ioctl, which holds the handle lock shared
 * for the first try and exclusively for close, reopen and retry. On these rest the composite
 * operations: sending the configuration and the register image, moving the netpoll sockets to
 * another VLAN, and setting, clearing and printing loopbacks. A result of 0 is success; other
 * values start the recovery.
 */
#include "hardware/kelto_driver.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "common/config_record.h"
#include "common/enum_families.h"
#include "common/zem_client.h"

// The VLAN id last applied by Netpoll_Sockets_VLAN_Change, 0 when VLANs are off. It is compared
// there with the new id, so a call that keeps the id leaves the sockets alone. Being global, it is
// shared by all driver objects of the process.
std::atomic<int> Netpoll_TDM_VLAN_ID{0};

namespace {

const char *Ok_Failed(bool ok)
{
	return ok ? "Ok" : "Failed";
}

const ZEM_Config_Common_Struct_t &Common_Of(const ZEM_Config_Record_t &config)
{
	return config.Config.Common;
}

// The index is used unchecked, so callers bound their loops by Channels_All or, in
// Registers_Write, by 8.
const ZEM_Config_Channel_Struct_t &Channel_Of(const ZEM_Config_Record_t &config, int channel)
{
	return config.Config.Channels[channel];
}

// Upper bound of the channel loops. Loops that run to Driver_Channels_Get test this bound too, so
// a larger count cannot run past the configuration arrays.
constexpr int Channels_All = ZEM_CHANNELS_MAX;

} // namespace

const char *KELTO_IOCTL_Name(int code)
{
	// The user side names the interrupt, E1, switch and netpoll requests; the
	// network, driver-record and mode requests go unnamed in its logs.
	const bool named = (code >= 101 && code <= 201) || (code >= 30001 && code <= 30007) ||
			   (code >= 400001 && code <= 400005);
	// A code outside the ranges is not even looked up: 250 gives the undefined text whether or not
	// the table has it, while 150 gives the table's name if there is one.
	const kelto_ioctl_request *entry =
		named ? kelto_ioctl_request_find(static_cast<unsigned int>(code)) : nullptr;
	return entry ? entry->name : "<<undefined code>>";
}

void KELTO_Data_Print(std::FILE *out, const kelto_data_t &d)
{
	std::fprintf(out, "kelto_data: PC=0x%08X 0:%d 1:%d IRQ: %d %d res=%d id=%d pid=%d signal=%d\r\n",
		     static_cast<unsigned>(d.PortC_Data), d.PortC_0_Count, d.PortC_1_Count, d.irq_count,
		     d.irq_count_total, d.irq_set_res, d.irq_id, d.pid, d.signal);
}

// Opens nothing; the device is opened by KELTO_Open or by the first request that needs it.
KELTO_Driver_t::KELTO_Driver_t() : Run_Mode(IRQ_Test_Mode_TX_RX_NO), Device(&KELTO_Device_System())
{
}

KELTO_Driver_t::~KELTO_Driver_t()
{
	// Takes the descriptor and marks it closed in one step. A negative value means there is
	// nothing to close. Unlike KELTO_Close, this sends no request to unset the interrupt.
	const int fd = Driver_Handle.exchange(-1);
	if (fd >= 0)
		Device->Close(fd);
}

// ---------------------------------------------------------------- handle and wrapper

bool KELTO_Driver_t::Device_Open_Locked()
{
	// The caller holds Handle_Lock exclusively. Testing again under the lock means that two
	// threads which both saw a closed handle open the device once. After a failed open the handle
	// stays negative, so the next request tries again.
	if (Driver_Handle < 0)
		Driver_Handle = Device->Open(Driver_Path.c_str());
	return Driver_Handle >= 0;
}

bool KELTO_Driver_t::KELTO_Handle_Open()
{
	// The atomic alone answers for an open handle; only a closed one costs the exclusive lock. The
	// answer can be outdated by the time of the request, which Internal_ioctl copes with by its
	// own retry.
	if (Driver_Handle >= 0)
		return true;
	std::unique_lock<std::shared_mutex> lock(Handle_Lock);
	return Device_Open_Locked();
}

bool KELTO_Driver_t::Handle_Ready()
{
	return KELTO_Handle_Open();
}

// Sends one request and, if it fails, replaces the descriptor and sends it once more. Say fd 5
// returns -1: 5 is closed, the path is opened again as 7, and the caller gets the result of the
// second try, good or bad. The retry passes the same buffer with whatever the first try left in
// it. length appears only in the log lines. Handle_Lock must not be held by the caller, since it
// is taken here.
int KELTO_Driver_t::Internal_ioctl(int request, void *buffer, int length)
{
	int fd;
	int r;
	{
		// Shared, so requests of several threads run side by side, yet the descriptor cannot be
		// closed under a running request, because closing needs the lock exclusively.
		std::shared_lock<std::shared_mutex> lock(Handle_Lock);
		fd = Driver_Handle;
		r = Device->Ioctl(fd, static_cast<unsigned long>(request), buffer);
	}
	if (r == 0)
		return 0;

	// A shared lock cannot be raised to an exclusive one, so it was released first. In that gap
	// another thread may have gone through the same recovery, which is why fd was remembered.
	std::unique_lock<std::shared_mutex> lock(Handle_Lock);
	const char *name = KELTO_IOCTL_Name(request);
	std::fprintf(Log_Out, "ERROR: ioctl(fd=%d,req=%d(%s),buflen=%d)=%d\r\n", fd, request, name, length, r);
	// Another thread may have replaced the descriptor already: then only retry.
	if (Driver_Handle == fd) {
		const int c = Device->Close(fd);
		std::fprintf(Log_Out, "Warning: close(fd=%d)=%d\r\n", fd, c);
		Driver_Handle = -1;
	}
	// With no new descriptor the first result stands; errno may by then belong to the close or the
	// open.
	if (!Device_Open_Locked())
		return r;
	const int r2 = Device->Ioctl(Driver_Handle, static_cast<unsigned long>(request), buffer);
	std::fprintf(Log_Out, "Info: ioctl(fd=%d,req=%d(%s),buflen=%d)=%d\r\n", Driver_Handle.load(), request,
		     name, length, r2);
	return r2;
}

// The same recovery as in Internal_ioctl, for requests that pass a null argument. Over a simulator
// socket such a request is marked by a flag and has no payload.
int KELTO_Driver_t::Internal_ioctl_No_Arg(int request)
{
	int fd;
	int r;
	{
		std::shared_lock<std::shared_mutex> lock(Handle_Lock);
		fd = Driver_Handle;
		r = Device->Ioctl(fd, static_cast<unsigned long>(request), nullptr);
	}
	if (r == 0)
		return 0;

	std::unique_lock<std::shared_mutex> lock(Handle_Lock);
	const char *name = KELTO_IOCTL_Name(request);
	std::fprintf(Log_Out, "ERROR: ioctl(fd=%d,req=%d(%s))=%d\n", fd, request, name, r);
	if (Driver_Handle == fd) {
		const int c = Device->Close(fd);
		std::fprintf(Log_Out, "Warning: close(fd=%d)=%d\n", fd, c);
		Driver_Handle = -1;
	}
	if (!Device_Open_Locked())
		return r;
	const int r2 = Device->Ioctl(Driver_Handle, static_cast<unsigned long>(request), nullptr);
	std::fprintf(Log_Out, "ERROR: ioctl(fd=%d,req=%d(%s))=%d\n", Driver_Handle.load(), request, name, r2);
	return r2;
}

bool KELTO_Driver_t::KELTO_Open()
{
	// An open handle is closed first, so a repeated call ends with a fresh descriptor and the
	// process id registered on it.
	if (Driver_Handle >= 0)
		KELTO_Close();
	std::fflush(stdout);
	std::fflush(stderr);
	std::fputc('\n', stderr);
	{
		// The lock must end with this block: Internal_ioctl takes Handle_Lock itself, and holding
		// it across that call would deadlock.
		std::unique_lock<std::shared_mutex> lock(Handle_Lock);
		if (!Device_Open_Locked())
			return false;
	}
	kelto_data_t data;
	std::memset(&data, 0, sizeof(data));
	data.pid = static_cast<int32_t>(getpid());
	data.signal = 10; // SIGUSR1
	// The outcome is not looked at: the open counts as done once there is a descriptor.
	Internal_ioctl(KELTO_IOCTL_SET_PID, &data, sizeof(data));
	return true;
}

int KELTO_Driver_t::KELTO_Close()
{
	// Comes first, while there is still a descriptor to carry the request, and outside the lock,
	// which the request takes itself. If the handle is closed, the device is opened just for this.
	Test_KELTO_ISR_Unset();
	int c;
	{
		std::unique_lock<std::shared_mutex> lock(Handle_Lock);
		c = Device->Close(Driver_Handle);
		Driver_Handle = -1;
	}
	std::fprintf(Log_Out, "%s: close(...) - %s\r\n", "KELTO_Close", Ok_Failed(c == 0));
	// The return value is 1 whatever the close gave; only the log line tells the difference.
	return 1;
}

// Sends a zeroed kelto_data_t with the given code, so it fits only requests that take this record.
// What the driver wrote back is printed or dropped, and a failed request prints no record.
bool KELTO_Driver_t::Test_KELTO(int code, bool print)
{
	if (!Handle_Ready())
		return false;
	kelto_data_t data;
	std::memset(&data, 0, sizeof(data));
	if (Internal_ioctl(code, &data, sizeof(data)) != 0)
		return false;
	if (print) {
		std::fprintf(Log_Out, "%s: cmd=%d ", "Test_KELTO", code);
		KELTO_Data_Print(Log_Out, data);
	}
	return true;
}

bool KELTO_Driver_t::Test_KELTO_ISR_Unset()
{
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: - Failed (KELTO_Handle=%d)\r\n", "Test_KELTO_ISR_Unset",
			     Driver_Handle.load());
		return false;
	}
	const bool ok = Test_KELTO(KELTO_IOCTL_ISR_UNSET, true);
	std::fprintf(Log_Out, "%s: - %s\r\n", "Test_KELTO_ISR_Unset", Ok_Failed(ok));
	return ok;
}

bool KELTO_Driver_t::Test_KELTO_ISR_Set_IRQ1(bool print)
{
	// A missing device is logged even when print is false; print governs only the record and the
	// outcome line below.
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", "Test_KELTO_ISR_Set_IRQ1",
			     Driver_Handle.load());
		return false;
	}
	const bool ok = Test_KELTO(KELTO_IOCTL_ISR_SET_IRQ1, print);
	if (print)
		std::fprintf(Log_Out, "%s: - %s\n", "Test_KELTO_ISR_Set_IRQ1", Ok_Failed(ok));
	return ok;
}

// ---------------------------------------------------------------- plain requests

bool KELTO_Driver_t::Internal_ioctl_Int(int request, int value)
{
	if (!Handle_Ready())
		return false;
	// The driver gets a pointer, so the value needs a 32-bit variable of its own that lives
	// through the call and a possible retry.
	int32_t argument = value;
	return Internal_ioctl(request, &argument, sizeof(argument)) == 0;
}

bool KELTO_Driver_t::Internal_ioctl_Pair(int request, int channel, int value)
{
	if (!Handle_Ready())
		return false;
	KELTO_Channel_Value_t pair{channel, value};
	return Internal_ioctl(request, &pair, sizeof(pair)) == 0;
}

bool KELTO_Driver_t::Internal_ioctl_MAC(int request, int channel, const uint8_t mac[6])
{
	if (!Handle_Ready())
		return false;
	KELTO_Local_MAC_Arg_t argument;
	// Clearing the whole record keeps leftover stack bytes in unused fields or padding from
	// reaching the driver.
	std::memset(&argument, 0, sizeof(argument));
	argument.channel = static_cast<uint8_t>(channel);
	std::memcpy(argument.mac, mac, sizeof(argument.mac));
	return Internal_ioctl(request, &argument, sizeof(argument)) == 0;
}

bool KELTO_Driver_t::Netpoll_Sockets_Request(int request)
{
	if (!Handle_Ready())
		return false;
	return Internal_ioctl_No_Arg(request) == 0;
}

bool KELTO_Driver_t::Pair_Request(int request, int channel, int value)
{
	return Internal_ioctl_Pair(request, channel, value);
}

bool KELTO_Driver_t::ZEM_DF_Set(int value)
{
	return Internal_ioctl_Int(KELTO_IOCTL_DF_SET, value);
}

bool KELTO_Driver_t::ZEM_DF_Get(int &value)
{
	if (!Handle_Ready())
		return false;
	// The answer goes to a local first, so value is unchanged when the request fails. DSCP_Get
	// works the same way.
	int32_t argument = 0;
	if (Internal_ioctl(KELTO_IOCTL_DF_GET, &argument, sizeof(argument)) != 0)
		return false;
	value = argument;
	return true;
}

bool KELTO_Driver_t::DSCP_Set(int value)
{
	return Internal_ioctl_Int(KELTO_IOCTL_DSCP_SET, value);
}

bool KELTO_Driver_t::DSCP_Get(int &value)
{
	if (!Handle_Ready())
		return false;
	int32_t argument = 0;
	if (Internal_ioctl(KELTO_IOCTL_DSCP_GET, &argument, sizeof(argument)) != 0)
		return false;
	value = argument;
	return true;
}

bool KELTO_Driver_t::Channel_Intervals_Enable_Set_All(const ZEM_Config_Record_t &config)
{
	// True when at least one channel took its mask, so a true result does not show that all did.
	// The |= has no short cut: later channels are still tried after a success. With a channel
	// count of 0 the result is false.
	bool any = false;
	const int channels = Driver_Channels_Get();
	for (int c = 0; c < channels && c < Channels_All; c++)
		any |= Channel_Intervals_Enable_Set(c, config.Ex.Intervals[c]);
	return any;
}

bool KELTO_Driver_t::Channel_Intervals_Enable_Set(int channel, uint32_t mask)
{
	// The mask travels in the signed value of the pair with its bits unchanged: 0xFFFFFFFF goes as
	// -1.
	return Pair_Request(KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET, channel, static_cast<int32_t>(mask));
}

bool KELTO_Driver_t::Channel_Intervals_Enable_Get_All(uint32_t masks[32])
{
	if (!Handle_Ready())
		return false;
	return Internal_ioctl(KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET_ALL, masks, 4) == 0;
}

bool KELTO_Driver_t::Packet_Short_Set(int value)
{
	return Internal_ioctl_Int(KELTO_IOCTL_PACKET_SHORT_SET, value);
}

void KELTO_Driver_t::E1_Link_Set(int channel, int value)
{
	Pair_Request(KELTO_IOCTL_E1_LINK_SET, channel, value);
}

bool KELTO_Driver_t::ZEM_Statistics_Get(ZEM_Statistic_Struct_t &statistics)
{
	if (!Handle_Ready())
		return false;
	return Internal_ioctl(KELTO_IOCTL_ZEM_STATISTICS_GET, &statistics, sizeof(statistics)) == 0;
}

void KELTO_Driver_t::Drv_State_Get()
{
	// The driver fills the member Drv_State in place; without a device it keeps its earlier
	// contents, and the caller gets no sign of that.
	if (!Handle_Ready())
		return;
	Internal_ioctl(KELTO_IOCTL_DRV_STATE_GET, &Drv_State, sizeof(Drv_State));
}

bool KELTO_Driver_t::ZEM_State_Get(ZEM_State_Record_t &state)
{
	// Without the device the state stays as it is and counts as read.
	if (!KELTO_Handle_Open())
		return true;
	return Internal_ioctl(KELTO_IOCTL_ZEM_STATE_GET, &state, sizeof(state)) == 0;
}

bool KELTO_Driver_t::ZEM_Drv_Packet_Statistics_Get(Drv_Packet_Statistics_t statistics[32])
{
	if (!Handle_Ready())
		return false;
	return Internal_ioctl(KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_GET, statistics,
			      DRV_PACKET_STATISTICS_BLOCK_SIZE) == 0;
}

bool KELTO_Driver_t::ZEM_Drv_Packet_Statistics_Channel_Clear(int channel)
{
	return Internal_ioctl_Int(KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_CHANNEL_CLEAR, channel);
}

bool KELTO_Driver_t::ZEM_Drv_Monitor_Counts_Get(ZEM_Monitor_Counts_t counts[32])
{
	if (!Handle_Ready())
		return false;
	const bool ok =
		Internal_ioctl(KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_GET, counts, ZEM_MONITOR_COUNTS_BLOCK_SIZE) == 0;
	// Disabled channels show no counts, whatever the driver said.
	if (const ZEM_Config_Record_t *config = Driver_Config_Get()) {
		// Runs after a failed request too, so disabled channels read zero in either case, while
		// enabled ones keep what the buffer holds. Without a configuration nothing is cleared.
		const int channels = Driver_Channels_Get();
		for (int c = 0; c < channels && c < Channels_All; c++)
			if (!Channel_Of(*config, c).Enable)
				std::memset(&counts[c], 0, sizeof(counts[c]));
	}
	return ok;
}

void KELTO_Driver_t::Packet_Test_Set(int request, int channel, int value)
{
	Pair_Request(request, channel, value);
}

bool KELTO_Driver_t::E1_Master_Set(int channel, int value)
{
	// Reduces the value to 0 or 1: a value of 5 is sent as 1.
	return Pair_Request(KELTO_IOCTL_E1_MASTER_SET, channel, value != 0);
}

bool KELTO_Driver_t::OMC_Code_IN_Set(int channel, int value)
{
	return Pair_Request(KELTO_IOCTL_OMC_CODE_IN_SET, channel, value);
}

bool KELTO_Driver_t::OMC_Code_OUT_Set(int channel, int value)
{
	return Pair_Request(KELTO_IOCTL_OMC_CODE_OUT_SET, channel, value);
}

bool KELTO_Driver_t::E1_Mask_Set(int channel, int value)
{
	return Pair_Request(KELTO_IOCTL_E1_MASK_SET, channel, value);
}

bool KELTO_Driver_t::Channel_Reset_Mode_Set(int channel, int value)
{
	return Pair_Request(KELTO_IOCTL_CHANNEL_RESET_MODE_SET, channel, value);
}

bool KELTO_Driver_t::Channel_E1_Buf_Size_Set(int channel, int value)
{
	return Pair_Request(KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET, channel, value);
}

bool KELTO_Driver_t::Channel_Loopback_Mode_Set(int channel, int value)
{
	return Pair_Request(KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_SET, channel, value);
}

bool KELTO_Driver_t::Channel_Loopback_Mode_Get(int channel, int &value)
{
	if (!Handle_Ready())
		return false;
	// The caller's value is sent along and replaced only on success. Callers in this class
	// therefore start from 0, so that a failed read counts as mode 0.
	KELTO_Channel_Value_t pair{channel, value};
	if (Internal_ioctl(KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET, &pair, sizeof(pair)) != 0)
		return false;
	value = pair.value;
	return true;
}

bool KELTO_Driver_t::Driver_Version_Get(void *buffer, int length)
{
	if (!Handle_Ready())
		return false;
	// The driver writes its 8 version bytes whatever the length says.
	if (length < KELTO_DRIVER_VERSION_SIZE)
		return false;
	return Internal_ioctl(KELTO_IOCTL_DRIVER_VERSION_GET, buffer, length) == 0;
}

bool KELTO_Driver_t::E1_Channel_Max_Set(int count, bool print)
{
	if (!Internal_ioctl_Int(KELTO_IOCTL_E1_CHANNEL_MAX_SET, count))
		return false;
	// Stored only after the driver accepted the count, so a refused value leaves the member as it
	// was.
	E1_Channel_Max = count;
	if (print)
		std::fprintf(Log_Out, "Channels=%d\n", count);
	return true;
}

bool KELTO_Driver_t::E1_E1_Loopback_Set(int value, bool print)
{
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", "E1_E1_Loopback_Set", Driver_Handle.load());
		return false;
	}
	int32_t argument = value;
	const bool ok = Internal_ioctl(KELTO_IOCTL_MODE_E1_LOOPBACK_SET, &argument, sizeof(argument)) == 0;
	if (print)
		std::fprintf(Log_Out, "%s: - Internal_ioctl(...,KELTO_IOCTL_MODE_E1_LOOPBACK_SET,%d) - %s\n",
			     "E1_E1_Loopback_Set", value, Ok_Failed(ok));
	return ok;
}

namespace {
// The kelto_data_t requests that print "<method>: - Ok|Failed" when asked.
struct Data_Request_t {
	int Code;
	const char *Name;
};
} // namespace

// Shared body of the requests that use kelto_data_t only as a formal argument. It opens the handle
// itself, so that the log can tell a missing device, shown with its handle value, from a request
// the driver refused.
static bool Data_Request(KELTO_Driver_t &driver, const Data_Request_t &request, bool print)
{
	if (!driver.KELTO_Handle_Open()) {
		if (print)
			std::fprintf(driver.Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", request.Name,
				     driver.Driver_Handle.load());
		return false;
	}
	// Called with print off, since the record is of no interest here; the line below reports under
	// the method's own name instead.
	const bool ok = driver.Test_KELTO(request.Code, false);
	if (print)
		std::fprintf(driver.Log_Out, "%s: - %s\n", request.Name, Ok_Failed(ok));
	return ok;
}

bool KELTO_Driver_t::E1_RAW_Loopback_Set(bool print)
{
	return Data_Request(*this, {KELTO_IOCTL_MODE_RAW_LOOPBACK_SET, "E1_RAW_Loopback_Set"}, print);
}

bool KELTO_Driver_t::E1_RAW_Loopback_UnSet(bool print)
{
	return Data_Request(*this, {KELTO_IOCTL_MODE_RAW_LOOPBACK_UNSET, "E1_RAW_Loopback_UnSet"}, print);
}

bool KELTO_Driver_t::E1_Init_Clear(bool print)
{
	return Data_Request(*this, {KELTO_IOCTL_E1_INIT_CLEAR, "E1_Init_Clear"}, print);
}

bool KELTO_Driver_t::E1_Buf_To_Half()
{
	return Data_Request(*this, {KELTO_IOCTL_E1_BUF_TO_HALF, "E1_Buf_To_Half"}, true);
}

bool KELTO_Driver_t::E1_Errors_Clear_ALL(bool print)
{
	const bool ok = Data_Request(*this, {KELTO_IOCTL_E1_ERRORS_CLEAR, "E1_Errors_Clear_ALL"}, print);
	// The channels are then cleared one by one with a single-bit mask, 1u << c, which is 4 for
	// channel 2. Their results do not enter the return value, which speaks for the first request
	// alone.
	for (int c = 0; c < Channels_All; c++)
		E1_Statistics_Errors_Clear(static_cast<int>(1u << c));
	return ok;
}

bool KELTO_Driver_t::E1_Errors_Clear_Channel(int channel, bool print)
{
	if (!Handle_Ready()) {
		if (print)
			std::fprintf(Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", "E1_Errors_Clear_Channel",
				     Driver_Handle.load());
		return false;
	}
	const bool ok = Internal_ioctl_Int(KELTO_IOCTL_E1_ERRORS_CLEAR_CHANNEL, channel);
	// The range check guards the shift, which is undefined for a negative count or one beyond the
	// width of the type. The statistics are cleared even when the request before it failed.
	if (channel >= 0 && channel < Channels_All)
		E1_Statistics_Errors_Clear(static_cast<int>(1u << channel));
	if (print)
		std::fprintf(Log_Out, "%s: - %s\n", "E1_Errors_Clear_Channel", Ok_Failed(ok));
	return ok;
}

bool KELTO_Driver_t::E1_Statistics_Errors_Clear(int mask)
{
	return Internal_ioctl_Int(KELTO_IOCTL_E1_STATISTICS_ERRORS_CLEAR, mask);
}

bool KELTO_Driver_t::Altera_Version_Set(int value, bool print)
{
	if (!Handle_Ready())
		return false;
	const bool ok = Internal_ioctl_Int(KELTO_IOCTL_ALTERA_VERSION_SET, value);
	if (print)
		std::fprintf(Log_Out, "%s: - Internal_ioctl(...,KELTO_IOCTL_ALTERA_VERSION_SET,%d) - %s\n",
			     "Altera_Version_Set", value, Ok_Failed(ok));
	// Read back rather than copied from value, so the member shows what the driver reports. If it
	// cannot be read, the member becomes -1, even after a successful set.
	Altera_Version = Altera_Version_Get();
	return ok;
}

// Returns -1 both without a device and after a failed request. In these cases this method leaves
// the member Altera_Version alone; Altera_Version_Set is the one that stores the -1.
int KELTO_Driver_t::Altera_Version_Get()
{
	if (!Handle_Ready())
		return -1;
	int32_t argument = -1;
	if (Internal_ioctl(KELTO_IOCTL_ALTERA_VERSION_GET, &argument, sizeof(argument)) != 0)
		return -1;
	Altera_Version = argument;
	return argument;
}

// ---------------------------------------------------------------- register image

bool KELTO_Driver_t::Registers_Write(const ZEM_Config_Record_t &config)
{
	// The image is built from zero and written as a whole, without reading the registers first.
	// Words that get no bits below are therefore written as 0, and a setting that is off in the
	// configuration is switched off.
	uint16_t image[Registers_Image_Size / 2] = {};
	// The FPGA has register bits for the first eight channels only.
	for (int c = 0; c < 8; c++) {
		const ZEM_Config_Channel_Struct_t &ch = Channel_Of(config, c);
		// Words 3 to 5 hold two settings each, one bit per channel: the low byte for one and the
		// high byte for the other. Channel 2 has low 0x0004 and high 0x0400, so with both hardware
		// loopbacks on it adds 0x0404 to image[3].
		const uint16_t low = static_cast<uint16_t>(1u << c);
		const uint16_t high = static_cast<uint16_t>(1u << (c + 8));
		if (ch.Loopback & Channel_Loopback_HW_Local)
			image[3] |= low;
		if (ch.Loopback & Channel_Loopback_HW_Remote)
			image[3] |= high;
		if (ch.Mode_E0)
			image[4] |= low;
		if (ch.OMC_Code_OUT)
			image[4] |= high;
		if (ch.Mode_AMI)
			image[5] |= low;
		if (ch.OMC_Code_IN)
			image[5] |= high;
		if (ch.Mode_OMC)
			image[6] |= low;
		// This bit works the other way round: it is set for a disabled channel. With only channels
		// 0 and 1 enabled, image[10] becomes 0xFC00.
		if (!ch.Enable)
			image[10] |= high;
	}
	image[11] = 1;
	const bool ok = Registers_Write_Image(image, sizeof(image));
	if (!ok)
		std::fprintf(Log_Out, "Registers Write - %s\n", "Failed");
	return ok;
}

bool KELTO_Driver_t::Registers_Write_Image(void *image, int length)
{
	// The result can be ignored: a request on a closed handle fails, and Internal_ioctl then tries
	// to open the device once more before giving up. Registers_Read relies on the same.
	KELTO_Handle_Open();
	return Internal_ioctl(KELTO_IOCTL_RG_DATA_PUT, image, length) == 0;
}

bool KELTO_Driver_t::Registers_Read(void *buffer, int length)
{
	KELTO_Handle_Open();
	return Internal_ioctl(KELTO_IOCTL_RG_DATA_GET, buffer, length) == 0;
}

bool KELTO_Driver_t::Registers_Read_Test()
{
	// The bytes are dropped, as only the success of the read counts. The size matches the 512
	// words that Unix_Socket_Client_Registers_Read fetches with the same request.
	uint8_t scratch[1024];
	const bool ok = Registers_Read(scratch, sizeof(scratch));
	if (!ok)
		std::fprintf(Log_Out, "Registers Read - %s\n", "Failed");
	return ok;
}

bool KELTO_Driver_t::RAW_Buffer_Read_Print()
{
	const bool ok = E1_RAW_Buf_From_Altera_Read(32);
	Driver_Sleep(1);
	if (!ok)
		std::fprintf(Log_Out, "RAW Buffer Read - %s\n", "Failed");
	return ok;
}

// ---------------------------------------------------------------- composite operations

bool KELTO_Driver_t::ZEM_Config_To_Driver(const ZEM_Config_Record_t &config)
{
	const ZEM_Config_Common_Struct_t &common = Common_Of(config);
	uint8_t eth0_mac[6];
	// Without eth0's address the configured device MAC is the best guess of it.
	if (!Driver_Eth0_MAC_Get(eth0_mac))
		std::memcpy(eth0_mac, common.Device_MAC, sizeof(eth0_mac));

	if (!Handle_Ready())
		return false;
	ZEM_Config_Record_t copy = config; // the driver's argument is not const
	// This request alone decides the result. The local IP and MAC below are sent even when it
	// failed, and their own outcomes are not returned.
	const bool ok = Internal_ioctl(KELTO_IOCTL_ZEM_CONFIG_SET, &copy, sizeof(copy)) == 0;

	// The separate TDM addresses need VLANs switched on and a nonzero TDM VLAN id. Each also needs
	// its Force flag and a nonzero address. With VLAN on, id 100 and the force flag set but an
	// address of 0, Device_IP is sent.
	const bool tdm_vlan = common.VLAN_Enable && common.TDM_VLAN_ID;
	const int32_t ip = tdm_vlan && common.TDM_VLAN_IP_Force && common.TDM_VLAN_IP ? common.TDM_VLAN_IP
										   : common.Device_IP;
	Internal_ioctl_Pair(KELTO_IOCTL_CHANNEL_LOCAL_IP_SET, 0, ip);

	// Six zero bytes mean that no MAC was configured; a single nonzero byte is enough to count as
	// set.
	bool mac_set = false;
	for (uint8_t b : common.TDM_VLAN_MAC)
		mac_set |= b != 0;
	const uint8_t *mac = tdm_vlan && common.TDM_VLAN_MAC_Force && mac_set ? common.TDM_VLAN_MAC : eth0_mac;
	Internal_ioctl_MAC(KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET, 0, mac);
	return ok;
}

void KELTO_Driver_t::Netpoll_Sockets_VLAN_Change(const ZEM_Config_Record_t *config,
						 const ZEM_Config_Record_t *old_config, int force)
{
	// Each channel adds at most one address and the loop ends at Channels_All, so the array cannot
	// overflow.
	uint32_t peers[Channels_All];
	int peer_count = 0;
	if (config) {
		const int channels = Driver_Channels_Get();
		for (int c = 0; c < channels && c < Channels_All; c++) {
			const ZEM_Config_Channel_Struct_t &ch = Channel_Of(*config, c);
			// Only enabled channels with both a remote address and a port have a peer. The list
			// holds each address once: three such channels with the addresses A, B, A give two
			// peers, in channel order.
			if (!ch.Enable || !ch.Remote_IP || !ch.Remote_Port)
				continue;
			const uint32_t ip = static_cast<uint32_t>(ch.Remote_IP);
			bool known = false;
			for (int i = 0; i < peer_count; i++)
				known |= peers[i] == ip;
			if (!known)
				peers[peer_count++] = ip;
		}
	}
	// No configuration, or one with VLANs disabled, counts as id 0. Going from no VLAN to id 100
	// is thus a change, and so is the way back.
	const int vlan = config && Common_Of(*config).VLAN_Enable ? Common_Of(*config).TDM_VLAN_ID : 0;
	const bool changed = vlan != Netpoll_TDM_VLAN_ID;

	// The order matters: the sockets are blocked, then closed, and only then is the new id set, so
	// that no socket opened for the old VLAN is in use while the network is rebuilt. Results are
	// not checked, so after a failed step the sequence still runs on to the unblock. The five
	// waits hold up the caller for about five seconds.
	if (changed) {
		Netpoll_TDM_VLAN_ID = vlan;
		std::fprintf(Log_Out, "Netpoll Sockets Block\r\n");
		Netpoll_Sockets_Request(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_BLOCK);
		std::fprintf(Log_Out, "Wait...\r\n");
		Driver_Sleep(1);
		std::fprintf(Log_Out, "Netpoll Sockets Close\r\n");
		Netpoll_Sockets_Request(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_CLOSE_ALL);
		std::fprintf(Log_Out, "Wait...\r\n");
		Driver_Sleep(1);
		Internal_ioctl_Int(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_VLAN_SET, vlan);
	}

	// Called whether or not the id changed; after a change it falls between closing the sockets
	// and setting them up again. The peer list lives on this stack frame and is gone after the
	// return, so it must be copied if needed longer.
	Driver_Network_Setup(config, old_config, peers, peer_count, force);

	// The flag from above has to be used here. Netpoll_TDM_VLAN_ID already holds the new id, so a
	// second comparison would find no change and leave the sockets closed and blocked.
	if (changed) {
		std::fprintf(Log_Out, "Wait...\r\n");
		Driver_Sleep(1);
		std::fprintf(Log_Out, "Netpoll Sockets Init\r\n");
		Netpoll_Sockets_Request(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_INIT_ALL);
		std::fprintf(Log_Out, "Wait...\r\n");
		Driver_Sleep(1);
		std::fprintf(Log_Out, "Netpoll Sockets Unblock\r\n");
		Netpoll_Sockets_Request(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_UNBLOCK);
		std::fprintf(Log_Out, "Wait...\r\n");
		Driver_Sleep(1);
	}
}

bool KELTO_Driver_t::Loopback_Unset(int flags, bool print)
{
	// Each step is tried even if an earlier one failed; ok only collects the outcomes. Bit 1 of
	// flags selects the raw loopback and bit 2 the E1 one, so the 255 from Loopback_Test_Set asks
	// for both.
	bool ok = true;
	if (flags & 1)
		ok &= E1_RAW_Loopback_UnSet(false);
	if (flags & 2)
		ok &= E1_E1_Loopback_Set(0, false);
	// Set whatever the flags say, so a caller that wants another run mode must assign it after
	// this method.
	Run_Mode = IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA;
	if (flags & (Channel_Loopback_HW_Local | Channel_Loopback_HW_Remote))
		ok &= Loopback_HW_Clear();
	// Also independent of flags: the mode of every channel is reset, including channels above the
	// configured count.
	for (int c = 0; c < Channels_All; c++)
		ok &= Channel_Loopback_Mode_Set(c, Channel_Loopback_None);
	// Brings back the configured reset modes, which the loopback tests set to 0. Only the low byte
	// is sent: 0x0103 goes as 3. Without a configuration the modes stay as they are.
	if (const ZEM_Config_Record_t *config = Driver_Config_Get()) {
		const int channels = Driver_Channels_Get();
		for (int c = 0; c < channels && c < Channels_All; c++)
			ok &= Channel_Reset_Mode_Set(c, Channel_Of(*config, c).Reset_Mode & 0xFF);
	}
	if (print)
		std::fprintf(Log_Out, "Loopback Unset - %s\n", Ok_Failed(ok));
	return ok;
}

bool KELTO_Driver_t::Loopback_Test_Set(int run_mode, int mode, int e1_loopback, const char *name)
{
	// Everything is cleared first, so that a new test does not run on top of an earlier one.
	// Failures here make the final report Failed but do not stop the setup.
	bool ok = Loopback_Unset(255, false);
	// Only the raw and ISR tests need a driver-wide switch. The IOCTL and APP tests are set by
	// Run_Mode and the channel modes alone.
	if (mode == Channel_Loopback_RAW)
		ok &= E1_RAW_Loopback_Set(false);
	else if (mode == Channel_Loopback_ISR)
		ok &= E1_E1_Loopback_Set(e1_loopback, false);
	// Must come after Loopback_Unset, which assigns Run_Mode itself and would overwrite the test's
	// value.
	Run_Mode = run_mode;
	for (int c = 0; c < Channels_All; c++)
		ok &= Channel_Loopback_Mode_Set(c, mode);
	// The test modes run without ring restarts; their results do not count.
	for (int c = 0; c < Channels_All; c++)
		Channel_Reset_Mode_Set(c, 0);
	std::fprintf(Log_Out, "%s - %s\n", name, Ok_Failed(ok));
	return ok;
}

bool KELTO_Driver_t::Loopback_RAW_Set()
{
	return Loopback_Test_Set(IRQ_Test_Mode_TX_RX_NO, Channel_Loopback_RAW, 0, "Loopback RAW");
}

bool KELTO_Driver_t::Loopback_ISR_Set()
{
	return Loopback_Test_Set(IRQ_Test_Mode_TX_RX_NO, Channel_Loopback_ISR, 50, "Loopback ISR");
}

bool KELTO_Driver_t::Loopback_IOCTL_Set()
{
	return Loopback_Test_Set(IRQ_Test_Mode_TX_RX_CHANNEL0_IOCTL_LOOPBACK, Channel_Loopback_IOCTL, 0,
				 "Loopback IOCTL");
}

bool KELTO_Driver_t::Loopback_APP_Set()
{
	return Loopback_Test_Set(IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA_LOOPBACK, Channel_Loopback_APP, 0,
				 "Loopback APP");
}

bool KELTO_Driver_t::Loopback_HW_Set(uint32_t mask, int bit, int request, const char *name)
{
	// Stays false without a device, and the report at the end then says Failed.
	bool ok = false;
	if (Handle_Ready()) {
		for (int c = 0; c < Channels_All; c++) {
			// Bit c of the mask selects channel c counted from 0: a mask of 0x5 changes channels 0
			// and 2 and leaves the modes of the others.
			if (!(mask & (1u << c)))
				continue;
			int mode = 0;
			// The mode is read, extended by the one bit and written back, so local and remote
			// loopback can be on together. If the read fails, mode is still 0 and only the new bit
			// is written.
			Channel_Loopback_Mode_Get(c, mode);
			Channel_Loopback_Mode_Set(c, (mode | bit) & 0xFF);
		}
		// The per-channel modes were the record of the setting; this one request passes the whole
		// mask, and it alone decides ok.
		ok = Internal_ioctl_Int(request, static_cast<int>(mask));
	}
	// Applies to all channels, not just those in the mask, and also when the request failed.
	// Loopback_Unset puts the configured values back.
	for (int c = 0; c < Channels_All; c++)
		Channel_Reset_Mode_Set(c, 0);
	std::fprintf(Log_Out, "%s - %s\n", name, Ok_Failed(ok));
	return ok;
}

bool KELTO_Driver_t::Loopback_HW_Local_Set(uint32_t mask)
{
	return Loopback_HW_Set(mask, Channel_Loopback_HW_Local, KELTO_IOCTL_LOOPBACK_HW_LOCAL_SET,
			       "Loopback HW Local");
}

bool KELTO_Driver_t::Loopback_HW_Remote_Set(uint32_t mask)
{
	return Loopback_HW_Set(mask, Channel_Loopback_HW_Remote, KELTO_IOCTL_LOOPBACK_HW_REMOTE_SET,
			       "Loopback HW Remote");
}

bool KELTO_Driver_t::Loopback_HW_Clear()
{
	bool ok = false;
	if (Handle_Ready()) {
		for (int c = 0; c < Channels_All; c++) {
			int mode = 0;
			Channel_Loopback_Mode_Get(c, mode);
			// Takes out the two hardware bits and keeps the rest, so a channel that also has
			// another loopback mode does not lose it here. When Loopback_Unset is the caller, it
			// sets the whole mode to none right afterwards.
			Channel_Loopback_Mode_Set(c, mode & ~(Channel_Loopback_HW_Local | Channel_Loopback_HW_Remote));
		}
		// The request takes no data; passing null with length 0 does the same as
		// Internal_ioctl_No_Arg apart from the wording of the log.
		ok = Internal_ioctl(KELTO_IOCTL_LOOPBACK_HW_CLEAR, nullptr, 0) == 0;
	}
	std::fprintf(Log_Out, "Loopback HW Clear - %s\n", Ok_Failed(ok));
	return ok;
}

void KELTO_Driver_t::Loopback_State_Print()
{
	// A failed read wins over the value, so a loopback whose state is unknown is not shown as Off.
	auto state = [](bool ok, bool on) { return !ok ? " Failed" : on ? " On" : " Off"; };
	int32_t raw = 0;
	int32_t isr = 0;
	const bool raw_ok = Handle_Ready() && Internal_ioctl(KELTO_IOCTL_MODE_RAW_LOOPBACK_GET, &raw, sizeof(raw)) == 0;
	const bool isr_ok = Handle_Ready() && Internal_ioctl(KELTO_IOCTL_MODE_E1_LOOPBACK_GET, &isr, sizeof(isr)) == 0;
	// The request and application loopbacks run in the daemon (bits 2 and 3).
	int32_t daemon_mode = 0;
	const bool daemon_ok = ZEM_Client_Loopback_Mode_Get(&daemon_mode);
	// The daemon's answer is one number with a bit for each loopback: 4 shows IOCTL as On, 8 shows
	// APP, and 12 shows both.
	std::fprintf(Log_Out, "Loopback:\n RAW:%s ISR:%s IOCTL:%s APP:%s\n", state(raw_ok, raw != 0),
		     state(isr_ok, isr != 0), state(daemon_ok, daemon_mode & 4), state(daemon_ok, daemon_mode & 8));

	const int channels = Driver_Channels_Get();
	int modes[Channels_All] = {};
	// One unreadable channel turns both lines below into Failed, since a list with a gap would
	// look like a complete one.
	bool read_ok = true;
	for (int c = 0; c < channels && c < Channels_All; c++)
		read_ok &= Channel_Loopback_Mode_Get(c, modes[c]);
	// The modes were read once above; each pass picks out one bit, so both lines describe the same
	// reading. A channel with both bits appears in both.
	for (const auto &[label, bit] : {std::pair<const char *, int>{" HW Local:", Channel_Loopback_HW_Local},
					 std::pair<const char *, int>{" HW Remote:", Channel_Loopback_HW_Remote}}) {
		std::fprintf(Log_Out, "%s", label);
		bool any = false;
		for (int c = 0; read_ok && c < channels && c < Channels_All; c++)
			if (modes[c] & bit) {
				// Printed counting from 1, while the driver and the arrays count from 0.
				std::fprintf(Log_Out, " %d", c + 1);
				any = true;
			}
		if (!read_ok)
			std::fprintf(Log_Out, " Failed");
		else if (!any)
			std::fprintf(Log_Out, " Off");
		std::fprintf(Log_Out, "\n");
	}
}

// ---------------------------------------------------------------- console debug requests

bool KELTO_Driver_t::E1_RAW_Buf_From_Altera_Read(int bytes_per_line, const char *name)
{
	std::fprintf(Log_Out, "%s:\n", name);
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", name, Driver_Handle.load());
		return false;
	}
	std::vector<uint8_t> buffer(KELTO_E1_RAW_BUF_SIZE);
	if (Internal_ioctl(KELTO_IOCTL_E1_RAW_BUF_READ, buffer.data(), KELTO_E1_RAW_BUF_SIZE) != 0) {
		std::fprintf(Log_Out, "ERROR: Internal_ioctl(...,KELTO_IOCTL_E1_RAW_BUF_READ) - Failed\n");
		return false;
	}
	// Zero would divide by zero in the row test below, so a width that is not positive becomes the
	// usual 32.
	if (bytes_per_line <= 0)
		bytes_per_line = 32;
	for (int i = 0; i < KELTO_E1_RAW_BUF_SIZE; i++) {
		// The label is the number of the row, not a byte offset: at 32 bytes a line, byte 64
		// starts row [02]. The line break comes before each row but the first, so the last one is
		// ended after the loop.
		if (i % bytes_per_line == 0)
			std::fprintf(Log_Out, "%s[%02d]", i ? "\n" : "", i / bytes_per_line);
		std::fprintf(Log_Out, " %02X", buffer[i]);
	}
	std::fprintf(Log_Out, "\n");
	return true;
}

bool KELTO_Driver_t::Unix_Socket_Client_RAW_Buffer_Read(int bytes_per_line)
{
	return E1_RAW_Buf_From_Altera_Read(bytes_per_line, "Unix_Socket_Client_RAW_Buffer_Read");
}

bool KELTO_Driver_t::Raw_Capture_Read(int channel, int request, const char *name, const char *label)
{
	std::fprintf(Log_Out, "%s:\n", name);
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", name, Driver_Handle.load());
		return false;
	}
	RAW_Data_Buf_Struct_t record;
	std::memset(&record, 0, sizeof(record));
	// The caller counts channels from 1, the driver from 0.
	record.Channel = channel - 1;
	// If the driver leaves this field alone, it stays negative and the print loop below runs zero
	// times.
	record.Frames = -1;
	if (Internal_ioctl(request, &record, sizeof(record)) != 0) {
		std::fprintf(Log_Out, "ERROR: Internal_ioctl(...,%s) - Failed\n", KELTO_IOCTL_Name(request));
		return false;
	}
	constexpr int frame_bytes = 32;
	constexpr int frames_max = KELTO_RAW_DATA_BUF_SIZE / frame_bytes;
	// The cast to unsigned turns channel 0 into a very large number, so one comparison covers both
	// ends of the range. The frame count comes from the driver and is checked before it is used to
	// index Buf. A record refused here prints Failed, yet the method returns true, because the
	// request itself went through.
	if (static_cast<unsigned>(channel - 1) >= Channels_All || record.Frames >= frames_max) {
		std::fprintf(Log_Out, "[%d] %s(Frames=%d) - Failed\n", channel, label, record.Frames);
		return true;
	}
	std::fprintf(Log_Out, "[%d] %s(Frames=%d):\n", channel, label, record.Frames);
	for (int f = 0; f < record.Frames; f++) {
		for (int i = 0; i < frame_bytes; i++)
			std::fprintf(Log_Out, " %02X", record.Buf[f * frame_bytes + i]);
		std::fprintf(Log_Out, "\n");
	}
	return true;
}

bool KELTO_Driver_t::Unix_Socket_Client_TX_RAW_Buffer_Read(int channel)
{
	return Raw_Capture_Read(channel, KELTO_IOCTL_E1_TX_RAW_BUF_READ, "Unix_Socket_Client_TX_RAW_Buffer_Read",
				"TX RAW Buffer");
}

bool KELTO_Driver_t::Unix_Socket_Client_RX_RAW_Buffer_Read(int channel)
{
	return Raw_Capture_Read(channel, KELTO_IOCTL_E1_RX_RAW_BUF_READ, "Unix_Socket_Client_RX_RAW_Buffer_Read",
				"RX RAW Buffer");
}

// Serves both directions of the staffing requests. With set true, the value is logged and sent,
// and the reference is left alone. With set false, it is replaced by the driver's answer, but only
// after success.
bool KELTO_Driver_t::Staffing_Request(const char *name, int request, int channel, int &value, bool set)
{
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: ERROR: open(%s,...) - Failed\n", name, Driver_Path.c_str());
		return false;
	}
	if (set)
		std::fprintf(Log_Out, "%s: channel=%d value=%d\n", name, channel, value);
	KELTO_Channel_Value_t pair{channel, value};
	if (Internal_ioctl(request, &pair, sizeof(pair)) != 0) {
		std::fprintf(Log_Out, "%s: ERROR: Internal_ioctl(...,%s,...) - Failed\n", name,
			     KELTO_IOCTL_Name(request));
		return false;
	}
	if (!set)
		value = pair.value;
	return true;
}

// False means either that the driver reported 0 or that the request failed. The overload with a
// value parameter keeps the two apart.
bool KELTO_Driver_t::Unix_Socket_Client_Staffing_Auto_Get(int channel)
{
	int value = 0;
	return Staffing_Request("Unix_Socket_Client_Staffing_Auto_Get", KELTO_IOCTL_E1_STAFFING_AUTO_GET, channel,
				value, false) &&
	       value != 0;
}

bool KELTO_Driver_t::Unix_Socket_Client_Staffing_Auto_Get(int channel, int &value)
{
	return Staffing_Request("Unix_Socket_Client_Staffing_Auto_Get", KELTO_IOCTL_E1_STAFFING_AUTO_GET, channel,
				value, false);
}

void Registers_Table_Print(std::FILE *out, const uint16_t words[512])
{
	for (int i = 0; i < 512; i++) {
		// Eight words to a row. The first row begins with the RG: label and later ones with three
		// spaces in its place, so the columns line up.
		if (i % 8 == 0)
			std::fprintf(out, "%s%3s", i ? "\n" : "", i ? "" : "RG:");
		std::fprintf(out, " %2d:%04X", i, words[i]);
	}
	std::fprintf(out, "\n");
}

bool KELTO_Driver_t::Unix_Socket_Client_Registers_Read(const char *name)
{
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: ERROR: open(%s,...) - Failed\n", name, Driver_Path.c_str());
		return false;
	}
	uint16_t words[512] = {};
	if (Internal_ioctl(KELTO_IOCTL_RG_DATA_GET, words, sizeof(words)) != 0) {
		std::fprintf(Log_Out, "%s: ERROR: Internal_ioctl(...,KELTO_IOCTL_RG_DATA_GET,...) - Failed\n", name);
		return false;
	}
	Registers_Table_Print(Log_Out, words);
	return true;
}

bool KELTO_Driver_t::Unix_Socket_Client_Staffing_Auto_Set(int channel, int value)
{
	return Staffing_Request("Unix_Socket_Client_Staffing_Auto_Set", KELTO_IOCTL_E1_STAFFING_AUTO_SET, channel,
				value, true);
}

bool KELTO_Driver_t::Unix_Socket_Client_Staffing_Value_Get(int channel, int &value)
{
	static constexpr const char *name = "Unix_Socket_Client_Staffing_Value_Get";
	if (!Staffing_Request(name, KELTO_IOCTL_E1_STAFFING_VALUE_GET, channel, value, false))
		return false;
	std::fprintf(Log_Out, "%s: channel=%d value=%d\n", name, channel, value);
	return true;
}

bool KELTO_Driver_t::Unix_Socket_Client_Staffing_Value_Set(int channel, int value)
{
	return Staffing_Request("Unix_Socket_Client_Staffing_Value_Set", KELTO_IOCTL_E1_STAFFING_VALUE_SET, channel,
				value, true);
}

// Returns -1 without a device and after a failed request, so a driver value of -1 cannot be told
// from a failure. The log helps: a failed open and a failed ioctl leave different lines.
static int Int_Get_Request(KELTO_Driver_t &driver, int request, const char *name)
{
	if (!driver.KELTO_Handle_Open()) {
		std::fprintf(driver.Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", name, driver.Driver_Handle.load());
		return -1;
	}
	int32_t value = -1;
	if (driver.Internal_ioctl(request, &value, sizeof(value)) != 0)
		return -1;
	return value;
}

int KELTO_Driver_t::E1_E1_Loopback_Get()
{
	return Int_Get_Request(*this, KELTO_IOCTL_MODE_E1_LOOPBACK_GET, "E1_E1_Loopback_Get");
}

int KELTO_Driver_t::E1_E1_N_Max_Get()
{
	return Int_Get_Request(*this, KELTO_IOCTL_E1_NMAX_GET, "E1_E1_N_Max_Get");
}

static bool Int_Set_Request(KELTO_Driver_t &driver, int request, int value, const char *name)
{
	if (!driver.KELTO_Handle_Open()) {
		std::fprintf(driver.Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", name, driver.Driver_Handle.load());
		return false;
	}
	int32_t argument = value;
	const bool ok = driver.Internal_ioctl(request, &argument, sizeof(argument)) == 0;
	// Logged after success as well as failure. The request's name comes from KELTO_IOCTL_Name, so
	// a code outside its ranges appears as undefined.
	std::fprintf(driver.Log_Out, "%s: - Internal_ioctl(...,%s,%d) - %s\n", name, KELTO_IOCTL_Name(request), value,
		     Ok_Failed(ok));
	return ok;
}

bool KELTO_Driver_t::E1_E1_N_Max_Set(int value)
{
	return Int_Set_Request(*this, KELTO_IOCTL_E1_NMAX_SET, value, "E1_E1_N_Max_Set");
}

bool KELTO_Driver_t::E1_Staff_List_Get(int frames)
{
	// Despite its name, this sends frames to the driver and brings no list back;
	// E1_Staff_List_Read is what fetches and prints one.
	return Int_Set_Request(*this, KELTO_IOCTL_STAFF_LIST_GET, frames, "E1_Staff_List_Get");
}

bool KELTO_Driver_t::E1_Staff_List_Read(int count)
{
	static constexpr const char *name = "E1_Staff_List_Read";
	if (!Handle_Ready()) {
		std::fprintf(Log_Out, "%s: - Failed (KELTO_Handle=%d)\n", name, Driver_Handle.load());
		return false;
	}
	// A negative count is treated as 0, which still leaves room for the 12 header bytes and prints
	// an empty list.
	if (count < 0)
		count = 0;
	// int count, two counters, then the list bytes.
	std::vector<uint8_t> buffer(static_cast<size_t>(count) + 12, 0);
	const bool ok = Internal_ioctl(KELTO_IOCTL_STAFF_LIST_READ, buffer.data(), static_cast<int>(buffer.size())) == 0;
	std::fprintf(Log_Out, "%s: - Internal_ioctl(...,KELTO_IOCTL_STAFF_LIST_READ,%d) - %s\n", name, count,
		     Ok_Failed(ok));
	if (!ok)
		return false;
	int32_t header[3];
	// Copied out because a byte buffer should not be read through an int pointer.
	std::memcpy(header, buffer.data(), sizeof(header));
	// The driver's count is limited to the room that was asked for: 100 listed with a count of 64
	// prints 64 entries, and a negative number prints none. The log line below still shows the
	// number as the driver gave it.
	const int listed = header[0] < 0 ? 0 : header[0] > count ? count : header[0];
	std::fprintf(Log_Out, "%s: Staff List[%d]:\n", name, header[0]);
	std::fprintf(Log_Out, "%s: n0=%d n1=%d\n", name, header[1], header[2]);
	for (int i = 0; i < listed; i++) {
		// The list follows the three header ints, so entry 0 is byte 12.
		std::fprintf(Log_Out, " %d,", buffer[12 + i]);
		if ((i + 1) % 64 == 0)
			std::fprintf(Log_Out, "\n");
	}
	std::fprintf(Log_Out, "\n");
	return true;
}

bool KELTO_Driver_t::E1_F_Regulator_Parameter_Get(int &value)
{
	// As in Registers_Write_Image, a failed open is left for Internal_ioctl to deal with. On
	// failure value is not changed.
	KELTO_Handle_Open();
	int32_t argument = -1;
	if (Internal_ioctl(KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_GET, &argument, sizeof(argument)) != 0)
		return false;
	value = argument;
	return true;
}

bool KELTO_Driver_t::E1_F_Regulator_Parameter_Set(int value)
{
	KELTO_Handle_Open();
	int32_t argument = value;
	return Internal_ioctl(KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_SET, &argument, sizeof(argument)) == 0;
}

// ---------------------------------------------------------------- hooks

bool KELTO_Driver_t::Driver_Eth0_MAC_Get(uint8_t mac[6])
{
	// This default knows no address, and returning false makes ZEM_Config_To_Driver use
	// Device_MAC. A version that returns true has to fill all six bytes, as they are then sent to
	// the driver.
	std::memset(mac, 0, 6);
	return false;
}

// Does nothing by default, so a VLAN change then consists of the socket requests alone.
void KELTO_Driver_t::Driver_Network_Setup(const ZEM_Config_Record_t *, const ZEM_Config_Record_t *,
					  const uint32_t *, int, int)
{
}

// The waits of the netpoll sequence and of RAW_Buffer_Read_Print go through here and block the
// calling thread.
void KELTO_Driver_t::Driver_Sleep(int seconds)
{
	std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

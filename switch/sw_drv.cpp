/*
 * Turns switch operations into reads and writes of 16-bit registers, made through the two
 * callbacks that SW_Drv_Load stores in the device. Load has to come first: until it succeeds the
 * callbacks are null and register access ends in SW_DRV_NOT_READY. Per-port operations go through
 * shared field and flag helpers, which check the port, find its register device and change only
 * their own bits. VLAN table operations instead stage an entry in the global device's registers
 * and then write an operation code. Both kinds span several accesses to shared registers, so they
 * run under one process-wide recursive lock.
 */
#include "switch/sw_drv.h"

#include <cstring>

#include "switch/sw_drv_regs.h"

// The function-local static is built on first use, in a thread-safe way, so callers in other files
// don't depend on static initialisation order.
std::recursive_mutex &Switch_Driver_Lock()
{
	static std::recursive_mutex lock;
	return lock;
}

namespace {

using Guard_t = std::lock_guard<std::recursive_mutex>;

constexpr int Ports = SW_REG_PORT_DEVS; // switch ports 0 to 6 carry registers

bool Port_Ok(int port)
{
	return port >= 0 && port < Ports;
}

// Port registers move with the loaded base: with base 0x10, port 3 is device 0x13. The global
// device does not move and is addressed by its constant.
int Port_Dev(const SW_Drv_Device_t &dev, int port)
{
	return dev.Base_Reg_Addr + port;
}

// Separates a driver without callbacks (NOT_READY) from an access that the callback reports as
// failed (FAIL). The value is cleared first, so it is defined even when no read takes place.
int32_t Read(SW_Drv_Device_t &dev, int phy, int reg, uint16_t &value)
{
	value = 0;
	if (!dev.Read)
		return SW_DRV_NOT_READY;
	return dev.Read(&dev, phy, reg, &value) ? SW_DRV_OK : SW_DRV_FAIL;
}

int32_t Write(SW_Drv_Device_t &dev, int phy, int reg, uint16_t value)
{
	if (!dev.Write)
		return SW_DRV_NOT_READY;
	return dev.Write(&dev, phy, reg, value) ? SW_DRV_OK : SW_DRV_FAIL;
}

// Replaces the bits of mask (value given in place) in a register.
int32_t Modify(SW_Drv_Device_t &dev, int phy, int reg, uint16_t mask, uint16_t bits)
{
	// Callers hold the switch lock, since another writer between the read and the write would have
	// its change overwritten. A failed read returns before the write, so the neighbouring bits are
	// not replaced with zeros.
	uint16_t v = 0;
	if (int32_t s = Read(dev, phy, reg, v))
		return s;
	return Write(dev, phy, reg, static_cast<uint16_t>((v & ~mask) | (bits & mask)));
}

// The mask is given unshifted and the value is checked against limit before any access. Signed
// modes arrive cast to unsigned, so a negative one becomes huge and is refused. For example, Dot1Q
// mode 2 with shift 10 gives mask 0x0C00 and bits 0x0800.
int32_t Port_Field_Set(SW_Drv_Device_t &dev, int port, int reg, uint16_t mask, unsigned shift,
		       uint32_t value, uint32_t limit)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (!Port_Ok(port) || value > limit)
		return SW_DRV_BAD_PARAM;
	return Modify(dev, Port_Dev(dev, port), reg, static_cast<uint16_t>(mask << shift),
		      static_cast<uint16_t>(value << shift));
}

// The output is zeroed before the checks, so a bad port or failed read leaves 0 there rather than
// an old value. Example: status 0x0E00 with shift 8 and mask 3 yields speed code 2.
template <typename T>
int32_t Port_Field_Get(SW_Drv_Device_t &dev, int port, int reg, uint16_t mask, unsigned shift, T *out)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (out)
		*out = 0;
	if (!Port_Ok(port) || !out)
		return SW_DRV_BAD_PARAM;
	uint16_t v = 0;
	if (int32_t s = Read(dev, Port_Dev(dev, port), reg, v))
		return s;
	*out = static_cast<T>((v >> shift) & mask);
	return SW_DRV_OK;
}

// Any nonzero flag sets the whole bit. The other bits of the register are written back as read,
// which matters because several settings share one register.
int32_t Flag_Set(SW_Drv_Device_t &dev, int port, int reg, uint16_t bit, int32_t flag)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (!Port_Ok(port))
		return SW_DRV_BAD_PARAM;
	return Modify(dev, Port_Dev(dev, port), reg, bit, flag ? bit : 0);
}

// Reduces the bit to exactly 0 or 1, whatever its position in the register.
int32_t Flag_Get(SW_Drv_Device_t &dev, int port, int reg, uint16_t bit, int32_t *flag)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (flag)
		*flag = 0;
	if (!Port_Ok(port) || !flag)
		return SW_DRV_BAD_PARAM;
	uint16_t v = 0;
	if (int32_t s = Read(dev, Port_Dev(dev, port), reg, v))
		return s;
	*flag = (v & bit) ? 1 : 0;
	return SW_DRV_OK;
}

int32_t G1_Write(SW_Drv_Device_t &dev, int reg, uint16_t v)
{
	return Write(dev, SW_REG_GLOBAL1_DEV, reg, v);
}

int32_t G1_Read(SW_Drv_Device_t &dev, int reg, uint16_t &v)
{
	return Read(dev, SW_REG_GLOBAL1_DEV, reg, v);
}

// Reads the entry the VTU registers hold after a get-next; NO_SUCH when it is not valid.
int32_t VTU_Entry_Read(SW_Drv_Device_t &dev, SW_VTU_Entry_t &entry)
{
	uint16_t vid = 0, data[3] = {}, dbnum = 0, flags = 0;
	int32_t s = G1_Read(dev, SW_G1_VTU_VID, vid);
	if (s)
		return s;
	// Checked before the other reads: without the valid bit the table walk has ended. The entry is
	// untouched on this path and on read errors, so a caller keeps its place in the walk.
	if (!(vid & SW_G1_VTU_VID_VALID))
		return SW_DRV_NO_SUCH;
	for (int i = 0; i < 3 && !s; i++)
		s = G1_Read(dev, SW_G1_VTU_DATA0 + i, data[i]);
	if (!s)
		s = G1_Read(dev, SW_G1_VTU_DBNUM, dbnum);
	if (!s)
		s = G1_Read(dev, SW_G1_VTU_FLAGS, flags);
	if (s)
		return s;
	// Clears only the first SW_VTU_DRIVER_BYTES bytes; anything in the entry past them keeps its
	// content.
	std::memset(&entry, 0, SW_VTU_DRIVER_BYTES);
	entry.VID = vid & SW_G1_VTU_VID_MASK;
	entry.DBNum = dbnum;
	for (int p = 0; p < SW_SWITCH_PORTS; p++) {
		// Each data register holds four ports of 4 bits. Port 5 is in data[1], bits 4 to 7; a
		// nibble of 0xD there means member code 1 and port state 3.
		const unsigned nibble = (data[p / 4] >> ((p % 4) * 4)) & 0xF;
		entry.Member_Tag[p] = nibble & 3;
		entry.Port_State[p] = static_cast<uint8_t>(nibble >> 2);
	}
	entry.SID = flags & SW_G1_VTU_FLAGS_SID_MASK;
	entry.VID_Priority = (flags >> SW_G1_VTU_FLAGS_PRIO_SHIFT) & 7;
	entry.VID_Pri_Override = (flags & SW_G1_VTU_FLAGS_PRI_OVERRIDE) ? 1 : 0;
	entry.VID_Policy = (flags & SW_G1_VTU_FLAGS_POLICY) ? 1 : 0;
	return SW_DRV_OK;
}

// The VID written here is where the search starts, and the result comes back through the same
// registers. The lock must cover all steps, because a load or another search in between would
// replace the staged values.
int32_t VTU_Get_Next(SW_Drv_Device_t &dev, uint16_t after, SW_VTU_Entry_t &entry)
{
	const Guard_t guard(Switch_Driver_Lock());
	int32_t s = G1_Write(dev, SW_G1_VTU_VID, after & SW_G1_VTU_VID_MASK);
	if (!s)
		s = G1_Write(dev, SW_G1_VTU_OP, SW_G1_VTU_OP_GET_NEXT);
	return s ? s : VTU_Entry_Read(dev, entry);
}

// Packs eight 2-bit classes into one register. Slot 5 with class 2 uses shift 10, so mask 0x0C00
// and bits 0x0800. Takes no lock itself; the callers hold it and have checked the slot.
int32_t Map_Set(SW_Drv_Device_t &dev, int reg, int slot, uint8_t traffic_class)
{
	if (traffic_class > 3)
		return SW_DRV_BAD_PARAM;
	const unsigned shift = static_cast<unsigned>(slot) * 2;
	return Modify(dev, SW_REG_GLOBAL1_DEV, reg, static_cast<uint16_t>(3u << shift),
		      static_cast<uint16_t>(traffic_class << shift));
}

// Writes through the pointer unchecked, so callers must reject null first.
int32_t Map_Get(SW_Drv_Device_t &dev, int reg, int slot, uint8_t *traffic_class)
{
	uint16_t v = 0;
	if (int32_t s = G1_Read(dev, reg, v))
		return s;
	*traffic_class = static_cast<uint8_t>((v >> (slot * 2)) & 3);
	return SW_DRV_OK;
}

} // namespace

int32_t SW_Drv_Load(const SW_Drv_Sys_Config_t &config, SW_Drv_Device_t &dev)
{
	const Guard_t guard(Switch_Driver_Lock());
	// Clearing first means a rejected configuration leaves a device with null callbacks and Loaded
	// false, even if it was loaded before.
	std::memset(&dev, 0, sizeof(dev));
	// The highest base accepted is 0x1F - 7 = 0x18, which puts port 6 at device 0x1E, still within
	// the 5-bit MII address range.
	if (!config.Read || !config.Write || config.Base_Addr > 0x1F - SW_REG_PORT_DEVS)
		return SW_DRV_BAD_PARAM;
	// The callbacks must be in place before the ID read, which goes through them.
	dev.Read = config.Read;
	dev.Write = config.Write;
	dev.Base_Reg_Addr = static_cast<uint8_t>(config.Base_Addr);
	uint16_t id = 0;
	if (int32_t s = G1_Read(dev, SW_G1_ID, id)) {
		// Taking the callbacks out again makes later operations report NOT_READY instead of using
		// a device that did not answer.
		dev.Read = nullptr;
		dev.Write = nullptr;
		return s;
	}
	dev.Device_ID = id;
	dev.CPU_Port = config.CPU_Port;
	dev.Num_Ports = SW_REG_PORT_DEVS;
	// The low four bits are the revision and are dropped. An ID of 0x0012 is family code 1,
	// revision 2, and gives family 1024. An unknown code is kept as it is and does not fail the
	// load.
	switch (id >> 4) {
	case SW_G1_ID_FAMILY_6320:
		dev.Family = SW_DRV_FAMILY_6320;
		break;
	case SW_G1_ID_FAMILY_6321:
		dev.Family = SW_DRV_FAMILY_6321;
		break;
	default:
		dev.Family = id >> 4;
		break;
	}
	dev.Loaded = true;
	return SW_DRV_OK;
}

// Sets only the ready bit, so the frame size bit in the same register survives. This is the one
// operation that tests Loaded; the others rely on the null callbacks.
int32_t sysConfig(SW_Drv_Device_t &dev)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (!dev.Loaded)
		return SW_DRV_NOT_READY;
	return Modify(dev, SW_REG_GLOBAL1_DEV, SW_G1_CONTROL, SW_G1_CONTROL_READY, SW_G1_CONTROL_READY);
}

int32_t SW_Drv_Port_Locked_Set(SW_Drv_Device_t &dev, int port, bool locked)
{
	return Flag_Set(dev, port, SW_PORT_CONTROL, SW_PORT_CONTROL_LOCKED, locked);
}

// A chip-wide setting without a port, so it works on the global control register directly. The
// ready bit set by sysConfig lives there too and is preserved.
int32_t SW_Drv_Max_Frame_Size_Set(SW_Drv_Device_t &dev, bool max_1522)
{
	const Guard_t guard(Switch_Driver_Lock());
	return Modify(dev, SW_REG_GLOBAL1_DEV, SW_G1_CONTROL, SW_G1_CONTROL_MAX_1522,
		      max_1522 ? SW_G1_CONTROL_MAX_1522 : 0);
}

int32_t SW_Drv_Max_Frame_Size_Get(SW_Drv_Device_t &dev, int32_t *max_1522)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (!max_1522)
		return SW_DRV_BAD_PARAM;
	*max_1522 = 0;
	uint16_t v = 0;
	if (int32_t s = G1_Read(dev, SW_G1_CONTROL, v))
		return s;
	*max_1522 = (v & SW_G1_CONTROL_MAX_1522) ? 1 : 0;
	return SW_DRV_OK;
}

// The limit is 2 although the field could hold 3, because only codes 0 to 2 have a frame size.
int32_t SW_Drv_Port_Jumbo_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode)
{
	return Port_Field_Set(dev, port, SW_PORT_CONTROL1, SW_PORT_CONTROL1_JUMBO_MASK, 0,
			      static_cast<uint32_t>(mode), 2);
}

int32_t SW_Drv_Port_Jumbo_Mode_Get(SW_Drv_Device_t &dev, int port, int32_t *mode)
{
	return Port_Field_Get(dev, port, SW_PORT_CONTROL1, SW_PORT_CONTROL1_JUMBO_MASK, 0, mode);
}

// Writing the operation code starts the flush; nothing is polled afterwards.
int32_t SW_Drv_VTU_Flush(SW_Drv_Device_t &dev)
{
	const Guard_t guard(Switch_Driver_Lock());
	return G1_Write(dev, SW_G1_VTU_OP, SW_G1_VTU_OP_FLUSH);
}

// All fields are checked and packed before the first write, so a rejected entry leaves the
// registers alone. If a write fails midway, the remaining ones are skipped and the load operation
// is not started.
int32_t SW_Drv_VTU_Entry_Load(SW_Drv_Device_t &dev, const SW_VTU_Entry_t &entry)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (entry.VID < 1 || entry.VID > 4095 || entry.VID_Priority > 7)
		return SW_DRV_BAD_PARAM;
	uint16_t data[3] = {};
	for (int p = 0; p < SW_SWITCH_PORTS; p++) {
		if (entry.Member_Tag[p] > 3)
			return SW_DRV_BAD_PARAM;
		// The two fields are treated differently: a member code above 3 is refused, while the port
		// state is cut to its low two bits. For port 6, code 2 and state 3 make nibble 0xE, stored
		// as 0x0E00 in data[1].
		const unsigned nibble = entry.Member_Tag[p] | ((entry.Port_State[p] & 3u) << 2);
		data[p / 4] = static_cast<uint16_t>(data[p / 4] | (nibble << ((p % 4) * 4)));
	}
	// Example: SID 5, priority 3 and the override flag give 0x0005 | 0x0300 | 0x0800 = 0x0B05.
	const uint16_t flags = static_cast<uint16_t>(
		entry.SID | (entry.VID_Priority << SW_G1_VTU_FLAGS_PRIO_SHIFT) |
		(entry.VID_Pri_Override ? SW_G1_VTU_FLAGS_PRI_OVERRIDE : 0) |
		(entry.VID_Policy ? SW_G1_VTU_FLAGS_POLICY : 0));
	int32_t s = G1_Write(dev, SW_G1_VTU_VID, static_cast<uint16_t>(entry.VID | SW_G1_VTU_VID_VALID));
	for (int i = 0; i < 3 && !s; i++)
		s = G1_Write(dev, SW_G1_VTU_DATA0 + i, data[i]);
	if (!s)
		s = G1_Write(dev, SW_G1_VTU_DBNUM, entry.DBNum);
	if (!s)
		s = G1_Write(dev, SW_G1_VTU_FLAGS, flags);
	// The operation goes last, because it acts on whatever the registers hold at that moment.
	if (!s)
		s = G1_Write(dev, SW_G1_VTU_OP, SW_G1_VTU_OP_LOAD);
	return s;
}

// The count is read from its own result register after the operation is written. On failure the
// output stays 0, so callers need the status to tell an error from an empty table.
int32_t SW_Drv_VTU_Entry_Count(SW_Drv_Device_t &dev, int32_t *count)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (!count)
		return SW_DRV_BAD_PARAM;
	*count = 0;
	int32_t s = G1_Write(dev, SW_G1_VTU_OP, SW_G1_VTU_OP_COUNT);
	uint16_t v = 0;
	if (!s)
		s = G1_Read(dev, SW_G1_VTU_COUNT, v);
	if (!s)
		*count = v;
	return s;
}

// Starting from 0 skips no loaded entry, because SW_Drv_VTU_Entry_Load refuses VID 0.
int32_t SW_Drv_VTU_Entry_First(SW_Drv_Device_t &dev, SW_VTU_Entry_t &entry)
{
	return VTU_Get_Next(dev, 0, entry);
}

// The entry is both cursor and result: its VID says where to go on, and success overwrites it.
// Walk the table with First, then Next on the same entry until NO_SUCH. VID 4095 is the last
// possible one, so the walk ends there without touching the registers.
int32_t SW_Drv_VTU_Entry_Next(SW_Drv_Device_t &dev, SW_VTU_Entry_t &entry)
{
	if (entry.VID >= 4095)
		return SW_DRV_NO_SUCH;
	return VTU_Get_Next(dev, entry.VID, entry);
}

int32_t SW_Drv_Port_Auto_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode)
{
	return Port_Field_Set(dev, port, SW_PORT_PHY_CONTROL, SW_PORT_PHY_AUTO_MASK, 0,
			      static_cast<uint32_t>(mode), SW_Auto_Mode_SPEED_10_DUPLEX_HALF);
}

// VID 0 is refused here because the shared helper only checks the upper limit. The force bit and
// the default priority sit above the 12-bit VID in the same register and are kept.
int32_t SW_Drv_Port_Default_VID_Set(SW_Drv_Device_t &dev, int port, uint16_t vid)
{
	if (vid < 1)
		return SW_DRV_BAD_PARAM;
	return Port_Field_Set(dev, port, SW_PORT_DEFAULT_VID, SW_PORT_DEFAULT_VID_MASK, 0, vid, 4095);
}

int32_t SW_Drv_Port_Default_VID_Get(SW_Drv_Device_t &dev, int port, uint16_t *vid)
{
	return Port_Field_Get(dev, port, SW_PORT_DEFAULT_VID, SW_PORT_DEFAULT_VID_MASK, 0, vid);
}

int32_t SW_Drv_Port_Force_Default_VID_Set(SW_Drv_Device_t &dev, int port, int32_t flag)
{
	return Flag_Set(dev, port, SW_PORT_DEFAULT_VID, SW_PORT_DEFAULT_VID_FORCE, flag);
}

int32_t SW_Drv_Port_Force_Default_VID_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_DEFAULT_VID, SW_PORT_DEFAULT_VID_FORCE, flag);
}

int32_t SW_Drv_Port_Dot1Q_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode)
{
	return Port_Field_Set(dev, port, SW_PORT_CONTROL2, 3, SW_PORT_CONTROL2_DOT1Q_SHIFT,
			      static_cast<uint32_t>(mode), 3);
}

int32_t SW_Drv_Port_Dot1Q_Mode_Get(SW_Drv_Device_t &dev, int port, int32_t *mode)
{
	return Port_Field_Get(dev, port, SW_PORT_CONTROL2, 3, SW_PORT_CONTROL2_DOT1Q_SHIFT, mode);
}

// The discard flags, egress mode and locked bit share the port control register, so each setter
// depends on the masked update to leave the others standing.
int32_t SW_Drv_Port_Discard_Tagged_Set(SW_Drv_Device_t &dev, int port, int32_t flag)
{
	return Flag_Set(dev, port, SW_PORT_CONTROL, SW_PORT_CONTROL_DISCARD_TAGGED, flag);
}

int32_t SW_Drv_Port_Discard_Tagged_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_CONTROL, SW_PORT_CONTROL_DISCARD_TAGGED, flag);
}

int32_t SW_Drv_Port_Discard_Untagged_Set(SW_Drv_Device_t &dev, int port, int32_t flag)
{
	return Flag_Set(dev, port, SW_PORT_CONTROL, SW_PORT_CONTROL_DISCARD_UNTAGGED, flag);
}

int32_t SW_Drv_Port_Discard_Untagged_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_CONTROL, SW_PORT_CONTROL_DISCARD_UNTAGGED, flag);
}

int32_t SW_Drv_Port_Egress_Mode_Set(SW_Drv_Device_t &dev, int port, int32_t mode)
{
	return Port_Field_Set(dev, port, SW_PORT_CONTROL, 3, SW_PORT_CONTROL_EGRESS_SHIFT,
			      static_cast<uint32_t>(mode), 3);
}

int32_t SW_Drv_Port_Egress_Mode_Get(SW_Drv_Device_t &dev, int port, int32_t *mode)
{
	return Port_Field_Get(dev, port, SW_PORT_CONTROL, 3, SW_PORT_CONTROL_EGRESS_SHIFT, mode);
}

int32_t SW_Drv_Port_Prio_Map_Rule_Set(SW_Drv_Device_t &dev, int port, int32_t flag)
{
	return Flag_Set(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_PRIO_MAP_RULE, flag);
}

int32_t SW_Drv_Port_Prio_Map_Rule_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_PRIO_MAP_RULE, flag);
}

int32_t SW_Drv_Port_IP_Prio_Set(SW_Drv_Device_t &dev, int port, int32_t flag)
{
	return Flag_Set(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_IP_PRIO, flag);
}

int32_t SW_Drv_Port_IP_Prio_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_IP_PRIO, flag);
}

int32_t SW_Drv_Port_User_Prio_Set(SW_Drv_Device_t &dev, int port, int32_t flag)
{
	return Flag_Set(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_USER_PRIO, flag);
}

int32_t SW_Drv_Port_User_Prio_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_USER_PRIO, flag);
}

// The priority takes the top three bits of the default VID register: priority 5 is stored as
// 0xA000.
int32_t SW_Drv_Port_Default_Prio_Set(SW_Drv_Device_t &dev, int port, uint8_t prio)
{
	return Port_Field_Set(dev, port, SW_PORT_DEFAULT_VID, 7, SW_PORT_DEFAULT_PRIO_SHIFT, prio, 7);
}

int32_t SW_Drv_Port_Default_Prio_Get(SW_Drv_Device_t &dev, int port, uint8_t *prio)
{
	return Port_Field_Get(dev, port, SW_PORT_DEFAULT_VID, 7, SW_PORT_DEFAULT_PRIO_SHIFT, prio);
}

int32_t SW_Drv_Port_VTU_Pri_Override_Set(SW_Drv_Device_t &dev, int port, int32_t mode)
{
	return Port_Field_Set(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_VTU_PRI_MASK, 0,
			      static_cast<uint32_t>(mode), 3);
}

int32_t SW_Drv_Port_Core_Tag_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_CONTROL2, SW_PORT_CONTROL2_CORE_TAG, flag);
}

// Gives the raw 4-bit rate code, not a rate in bits per second.
int32_t SW_Drv_Port_Egress_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *rate)
{
	return Port_Field_Get(dev, port, SW_PORT_EGRESS_RATE, SW_PORT_EGRESS_RATE_MASK, 0, rate);
}

// One read supplies all three flags, so they belong to the same register state. If one pointer is
// null the call fails, but the outputs that were given are still zeroed.
int32_t SW_Drv_Port_Egress_Rate_Flags_Get(SW_Drv_Device_t &dev, int port, int32_t *limit_mgmt,
					  int32_t *count_ifg, int32_t *count_pre)
{
	const Guard_t guard(Switch_Driver_Lock());
	for (int32_t *out : {limit_mgmt, count_ifg, count_pre})
		if (out)
			*out = 0;
	if (!Port_Ok(port) || !limit_mgmt || !count_ifg || !count_pre)
		return SW_DRV_BAD_PARAM;
	uint16_t v = 0;
	if (int32_t s = Read(dev, Port_Dev(dev, port), SW_PORT_EGRESS_RATE, v))
		return s;
	*limit_mgmt = (v & SW_PORT_EGRESS_LIMIT_MGMT) ? 1 : 0;
	*count_ifg = (v & SW_PORT_EGRESS_COUNT_IFG) ? 1 : 0;
	*count_pre = (v & SW_PORT_EGRESS_COUNT_PRE) ? 1 : 0;
	return SW_DRV_OK;
}

int32_t SW_Drv_Port_Pri0_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *rate)
{
	return Port_Field_Get(dev, port, SW_PORT_PRI_RATE, SW_PORT_PRI0_RATE_MASK, 0, rate);
}

// Unlike priority 0, which has a 4-bit rate code, priorities 1 to 3 have a single bit each in this
// register, so these getters return 0 or 1.
int32_t SW_Drv_Port_Pri1_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_PRI_RATE, SW_PORT_PRI1_RATE, flag);
}

int32_t SW_Drv_Port_Pri2_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_PRI_RATE, SW_PORT_PRI2_RATE, flag);
}

int32_t SW_Drv_Port_Pri3_Rate_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_PRI_RATE, SW_PORT_PRI3_RATE, flag);
}

int32_t SW_Drv_Port_PHY_Detect_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_STATUS, SW_PORT_STATUS_PHY, flag);
}

int32_t SW_Drv_Port_Link_Get(SW_Drv_Device_t &dev, int port, int32_t *state)
{
	return Flag_Get(dev, port, SW_PORT_STATUS, SW_PORT_STATUS_LINK, state);
}

int32_t SW_Drv_Port_Duplex_Get(SW_Drv_Device_t &dev, int port, int32_t *flag)
{
	return Flag_Get(dev, port, SW_PORT_STATUS, SW_PORT_STATUS_FULL, flag);
}

// Returns the 2-bit speed code, not Mbit/s: code 2 stands for 1000.
int32_t SW_Drv_Port_Speed_Get(SW_Drv_Device_t &dev, int port, int32_t *speed)
{
	return Port_Field_Get(dev, port, SW_PORT_STATUS, 3, SW_PORT_STATUS_SPEED_SHIFT, speed);
}

// The priority is the slot in the single map register, so priority 6 uses bits 12 and 13. The
// class is range-checked in Map_Set.
int32_t SW_Drv_COS_User_Prio_Set(SW_Drv_Device_t &dev, int prio, uint8_t traffic_class)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (prio < 0 || prio > 7)
		return SW_DRV_BAD_PARAM;
	return Map_Set(dev, SW_G1_USER_PRIO_MAP, prio, traffic_class);
}

int32_t SW_Drv_COS_User_Prio_Get(SW_Drv_Device_t &dev, int prio, uint8_t *traffic_class)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (traffic_class)
		*traffic_class = 0;
	if (prio < 0 || prio > 7 || !traffic_class)
		return SW_DRV_BAD_PARAM;
	return Map_Get(dev, SW_G1_USER_PRIO_MAP, prio, traffic_class);
}

// The 64 code points spread over eight registers. DSCP 46 goes to register 0x10 + 5 = 0x15, slot
// 6, which is bits 12 and 13.
int32_t SW_Drv_COS_DSCP_Set(SW_Drv_Device_t &dev, int dscp, uint8_t traffic_class)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (dscp < 0 || dscp > 63)
		return SW_DRV_BAD_PARAM;
	return Map_Set(dev, SW_G1_DSCP_MAP + dscp / 8, dscp % 8, traffic_class);
}

int32_t SW_Drv_COS_DSCP_Get(SW_Drv_Device_t &dev, int dscp, uint8_t *traffic_class)
{
	const Guard_t guard(Switch_Driver_Lock());
	if (traffic_class)
		*traffic_class = 0;
	if (dscp < 0 || dscp > 63 || !traffic_class)
		return SW_DRV_BAD_PARAM;
	return Map_Get(dev, SW_G1_DSCP_MAP + dscp / 8, dscp % 8, traffic_class);
}

/*
 * Sets, clears and shows port mirroring by reading and writing switch registers, with no copy kept
 * in memory. One global register holds the two destination ports; a source is marked by two bits
 * in its own port control register. Callers use logical port numbers, which are translated to
 * switch ports before a register is addressed and back again for printing. Register access runs
 * under the driver lock.
 */
#include "switch/switch_mirroring.h"

#include <cstdio>

#include "switch/sw_drv_regs.h"
#include "switch/switch_driver.h"

namespace {

constexpr uint16_t Mirror_Bits = SW_PORT_CONTROL2_MIRROR_IN | SW_PORT_CONTROL2_MIRROR_OUT;

int Port_Control_Dev(int switch_port)
{
	return SW_REG_PORT_DEV_BASE + switch_port;
}

// The logical port of a switch port; -1 when none has it.
int Logical_Of(int switch_port)
{
	for (int n = 0; n < SW_PORTS; n++)
		if (Switch_Port_Number_Get(n) == switch_port)
			return n;
	return -1;
}

} // namespace

void Switch_Mirroring_Set(Switch_Control_t &, int d, int s)
{
	SW_Drv_Device_t *dev = &Switch_Drv_Device();
	// d and s are used as indexes into SW_Port_Names right away, so both must be 0 to SW_PORTS -
	// 1.
	std::printf("\n\nMirroring: port %d(%s) -> port %d(%s)\n", s, SW_Port_Names[s], d, SW_Port_Names[d]);
	const unsigned D = static_cast<unsigned>(Switch_Port_Number_Get(d));
	const int S = Switch_Port_Number_Get(s);
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	// Bits 15-12 name the ingress destination and bits 11-8 the egress one, as
	// Switch_Mirroring_Print decodes them; switch port 5 gives 0x55FF.
	Switch_MDIO_Write(dev, SW_REG_GLOBAL1_DEV, SW_G1_MONITOR, static_cast<uint16_t>((D << 12) | (D << 8) | 0xFF));
	uint16_t v = 0;
	// The register's other bits must survive, so without a good read nothing is written back.
	if (Switch_MDIO_Read_Callback(dev, Port_Control_Dev(S), SW_PORT_CONTROL2, &v))
		Switch_MDIO_Write(dev, Port_Control_Dev(S), SW_PORT_CONTROL2, static_cast<uint16_t>(v | Mirror_Bits));
}

void Switch_Mirroring_Disable(Switch_Control_t &)
{
	SW_Drv_Device_t *dev = &Switch_Drv_Device();
	std::printf("\n\nMirroring: Disabled\n");
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	Switch_MDIO_Write(dev, SW_REG_GLOBAL1_DEV, SW_G1_MONITOR, SW_G1_MONITOR_OFF);
	// Counts switch port numbers, not logical ports, so no translation is needed here.
	for (int p = 0; p <= 5; p++) {
		uint16_t v = 0;
		if (!Switch_MDIO_Read_Callback(dev, Port_Control_Dev(p), SW_PORT_CONTROL2, &v))
			continue;
		if (v & Mirror_Bits)
			Switch_MDIO_Write(dev, Port_Control_Dev(p), SW_PORT_CONTROL2,
					  static_cast<uint16_t>(v & ~Mirror_Bits));
	}
}

void Switch_Mirroring_Print(Switch_Control_t &)
{
	SW_Drv_Device_t *dev = &Switch_Drv_Device();
	const std::lock_guard<std::recursive_mutex> guard(Switch_Driver_Lock());
	uint16_t monitor = SW_G1_MONITOR_OFF;
	if (!Switch_MDIO_Read_Callback(dev, SW_REG_GLOBAL1_DEV, SW_G1_MONITOR, &monitor))
		monitor = SW_G1_MONITOR_OFF;
	// A nibble that no logical port maps to becomes -1 and prints as off.
	const int ingress = Logical_Of((monitor >> 12) & 0xF);
	const int egress = Logical_Of((monitor >> 8) & 0xF);
	std::printf("\n\nMirroring: ");
	bool source = false;
	for (int i = 0; i < SW_PORTS; i++) {
		uint16_t v = 0;
		Switch_MDIO_Read_Callback(dev, Port_Control_Dev(Switch_Port_Number_Get(i)), SW_PORT_CONTROL2, &v);
		const bool in = v & SW_PORT_CONTROL2_MIRROR_IN, out = v & SW_PORT_CONTROL2_MIRROR_OUT;
		if (in && out)
			std::printf("port %d(%s) ", i, SW_Port_Names[i]);
		else if (in)
			std::printf("port %d(%s) Ingress ", i, SW_Port_Names[i]);
		else if (out)
			std::printf("port %d(%s) Egress ", i, SW_Port_Names[i]);
		source = source || in || out;
	}
	if (!source && ingress < 0 && egress < 0) {
		std::printf("Disabled\n");
		return;
	}
	if (!source)
		std::printf("no port ");
	std::printf("->");
	// Equal covers two cases: one port for both directions, or -1 for both.
	if (ingress == egress) {
		if (ingress >= 0)
			std::printf(" port %d(%s)", ingress, SW_Port_Names[ingress]);
		else
			std::printf(" off");
	} else {
		if (ingress >= 0)
			std::printf(" Ingress: port %d(%s)", ingress, SW_Port_Names[ingress]);
		else
			std::printf(" Ingress: off");
		if (egress >= 0)
			std::printf(" Egress: port %d(%s)", egress, SW_Port_Names[egress]);
		else
			std::printf(" Egress: off");
	}
	std::printf("\n");
}

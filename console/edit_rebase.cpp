#include "console/edit_rebase.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "common/zem_client.h"
#include "daemon/config_apply.h"
#include "daemon/processor.h"

namespace {

struct Unit_t {
	std::size_t Offset;
	std::size_t Size;
	// The size of each field in a run of equal ones; 0 when the unit is one field.
	std::size_t Step = 0;
};

// Every member of a part in layout order; the sums below prove that none is missing.
#define ZEM_UNIT(type, member) Unit_t{offsetof(type, member), sizeof(type::member)}
#define ZEM_COMMON(member) ZEM_UNIT(ZEM_Config_Common_Struct_t, member)
#define ZEM_CHANNEL(member) ZEM_UNIT(ZEM_Config_Channel_Struct_t, member)

constexpr Unit_t Common_Units[] = {
	ZEM_COMMON(Device_IP), ZEM_COMMON(Device_Mask), ZEM_COMMON(Device_Gateway),
	ZEM_COMMON(Device_Gateway_Force), ZEM_COMMON(Device_MAC), ZEM_COMMON(Device_MAC_Force),
	ZEM_COMMON(Device_Description), ZEM_COMMON(DHCP_Enable), ZEM_COMMON(FTP_Server_Enable),
	ZEM_COMMON(Telnet_Server_Enable), ZEM_COMMON(VLAN_Enable), ZEM_COMMON(SSH_Enable),
	ZEM_COMMON(Padding_57), ZEM_COMMON(Control_VLAN_ID), ZEM_COMMON(Control_VLAN_IP),
	ZEM_COMMON(Control_VLAN_IP_Force), ZEM_COMMON(Padding_69), ZEM_COMMON(Control_VLAN_Mask),
	ZEM_COMMON(Control_VLAN_Mask_Force), ZEM_COMMON(Padding_77), ZEM_COMMON(Control_VLAN_Gateway),
	ZEM_COMMON(Control_VLAN_Gateway_Force), ZEM_COMMON(Control_VLAN_MAC), ZEM_COMMON(Control_VLAN_MAC_Force),
	ZEM_COMMON(TDM_VLAN_ID), ZEM_COMMON(TDM_VLAN_IP), ZEM_COMMON(TDM_VLAN_IP_Force), ZEM_COMMON(Padding_101),
	ZEM_COMMON(TDM_VLAN_Mask), ZEM_COMMON(TDM_VLAN_Mask_Force), ZEM_COMMON(Padding_109),
	ZEM_COMMON(TDM_VLAN_Gateway), ZEM_COMMON(TDM_VLAN_Gateway_Force), ZEM_COMMON(TDM_VLAN_MAC),
	ZEM_COMMON(TDM_VLAN_MAC_Force), ZEM_COMMON(SNMP_Enable), ZEM_COMMON(SNMP_Version),
	ZEM_COMMON(SNMP_Read_Community), ZEM_COMMON(SNMP_Write_Community), ZEM_COMMON(SNMP_Trap_Enable),
	ZEM_COMMON(SNMP_Trap_Version), ZEM_COMMON(SNMP_Trap_Community), ZEM_COMMON(SNMP_Trap_Destination_IP),
	ZEM_COMMON(SNMP_Trap_Destination_Port), ZEM_COMMON(SNMP_Trap_Inform_Mode_Enable),
	ZEM_COMMON(SNMP_Trap_Inform_Timeout), ZEM_COMMON(SNMP_Trap_Inform_Retry_Times), ZEM_COMMON(SYSLOG_Enable),
	ZEM_COMMON(Padding_257), ZEM_COMMON(SYSLOG_Local_Port), ZEM_COMMON(SYSLOG_Remote_IP),
	ZEM_COMMON(SYSLOG_Remote_Port), ZEM_COMMON(NTP_Enable), ZEM_COMMON(NTP_Remote_Server),
	ZEM_COMMON(Padding_305), ZEM_COMMON(NTP_Time_Zone), ZEM_COMMON(NTP_Force_Update_Time),
	ZEM_COMMON(SW_Eth_Event_Link_Up_Enable), ZEM_COMMON(SW_Eth_Event_Link_Down_Enable),
	ZEM_COMMON(Padding_318), ZEM_COMMON(Code_Error_Count_Level), ZEM_COMMON(Slip_Error_Count_Level),
	ZEM_COMMON(TDM_VLAN_QOS), ZEM_COMMON(DSCP), ZEM_COMMON(Padding_333),
};

constexpr Unit_t Channel_Units[] = {
	ZEM_CHANNEL(Enable), ZEM_CHANNEL(Padding_1), ZEM_CHANNEL(Local_Port), ZEM_CHANNEL(Remote_IP),
	ZEM_CHANNEL(Remote_Port), ZEM_CHANNEL(Mode_E0), ZEM_CHANNEL(Mode_AMI), ZEM_CHANNEL(Mode_OMC),
	// The 18 event switches are bytes each.
	Unit_t{offsetof(ZEM_Config_Channel_Struct_t, Event_Link_UP_Enable), ZEM_CONFIG_CHANNEL_EVENTS, 1},
	ZEM_CHANNEL(Master), ZEM_CHANNEL(OMC_Code_IN), ZEM_CHANNEL(OMC_Code_OUT), ZEM_CHANNEL(Reset_Mode),
	ZEM_CHANNEL(E1_Buf_Size), ZEM_CHANNEL(Loopback), ZEM_CHANNEL(Output), ZEM_CHANNEL(Channel_Description),
	ZEM_CHANNEL(Padding_82),
};

#undef ZEM_CHANNEL
#undef ZEM_COMMON
#undef ZEM_UNIT

template <std::size_t N>
constexpr std::size_t Units_Size(const Unit_t (&units)[N])
{
	std::size_t size = 0;
	for (const Unit_t &unit : units)
		size += unit.Size;
	return size;
}
static_assert(Units_Size(Common_Units) == sizeof(ZEM_Config_Common_Struct_t));
static_assert(Units_Size(Channel_Units) == sizeof(ZEM_Config_Channel_Struct_t));
static_assert(sizeof(SW_Config_Port_Struct_t) % 4 == 0 && offsetof(SW_Config_Struct_t, Port) % 4 == 0);

// Takes one unit from edit into out when edit differs there from running; true when taken.
bool Unit_Take(uint8_t *out, const uint8_t *edit, const uint8_t *running, std::size_t offset, std::size_t size)
{
	if (std::memcmp(edit + offset, running + offset, size) == 0)
		return false;
	std::memcpy(out + offset, edit + offset, size);
	return true;
}

// Units of one size over a run of the record; true when any was taken.
bool Run_Take(uint8_t *out, const uint8_t *edit, const uint8_t *running, std::size_t offset, std::size_t size,
	      std::size_t unit)
{
	bool taken = false;
	for (std::size_t at = offset; at < offset + size; at += unit)
		taken = Unit_Take(out, edit, running, at, unit) || taken;
	return taken;
}

template <typename Record_t, typename Take_t>
void Rebase(Record_t &edit, const Record_t &running, const Record_t &base, Take_t take)
{
	auto out = std::make_unique<Record_t>(base);
	take(reinterpret_cast<uint8_t *>(out.get()), reinterpret_cast<const uint8_t *>(&edit),
	     reinterpret_cast<const uint8_t *>(&running), *out);
	edit = *out;
}

} // namespace

void Config_Edits_Rebase(ZEM_Config_Record_t &edit, const ZEM_Config_Record_t &running,
			 const ZEM_Config_Record_t &base)
{
	Rebase(edit, running, base, [](uint8_t *out, const uint8_t *e, const uint8_t *r, ZEM_Config_Record_t &) {
		const std::size_t common = offsetof(ZEM_Config_Record_t, Config.Common);
		for (const Unit_t &unit : Common_Units)
			Unit_Take(out, e, r, common + unit.Offset, unit.Size);
		for (std::size_t c = 0; c < ZEM_CHANNELS_MAX; c++) {
			const std::size_t channel =
				offsetof(ZEM_Config_Record_t, Config.Channels) + c * sizeof(ZEM_Config_Channel_Struct_t);
			for (const Unit_t &unit : Channel_Units)
				Run_Take(out, e, r, channel + unit.Offset, unit.Size, unit.Step ? unit.Step : unit.Size);
		}
		Run_Take(out, e, r, offsetof(ZEM_Config_Record_t, Ex.WEB_Enable), 4, 1);
		Run_Take(out, e, r, offsetof(ZEM_Config_Record_t, Ex.Intervals), sizeof(ZEM_Config_Ex_Struct_t::Intervals),
			 sizeof(uint32_t));
	});
}

void Switch_Edits_Rebase(SW_Config_Struct_t &edit, const SW_Config_Struct_t &running,
			 const SW_Config_Struct_t &base)
{
	// Every member of a port is a 32-bit word (a VID with its pad, a class with its pad); a
	// VLAN table entry goes whole, and the count follows the entries.
	Rebase(edit, running, base, [](uint8_t *out, const uint8_t *e, const uint8_t *r, SW_Config_Struct_t &record) {
		Run_Take(out, e, r, offsetof(SW_Config_Struct_t, Max_Frame_Size), 4, 4);
		Run_Take(out, e, r, offsetof(SW_Config_Struct_t, Port), sizeof(SW_Config_Struct_t::Port), 4);
		if (Run_Take(out, e, r, offsetof(SW_Config_Struct_t, VTU), sizeof(SW_Config_Struct_t::VTU),
			     sizeof(SW_VTU_Entry_t)))
			record.VTU_Count = Switch_VTU_Valid_Count(record);
		Run_Take(out, e, r, offsetof(SW_Config_Struct_t, COS_User_Prio), sizeof(SW_Config_Struct_t::COS_User_Prio), 1);
		Run_Take(out, e, r, offsetof(SW_Config_Struct_t, COS_DSCP), sizeof(SW_Config_Struct_t::COS_DSCP), 1);
		Run_Take(out, e, r, offsetof(SW_Config_Struct_t, VLAN_Port_Type), sizeof(SW_Config_Struct_t::VLAN_Port_Type),
			 sizeof(int32_t));
		Run_Take(out, e, r, offsetof(SW_Config_Struct_t, VLAN_Port_List), sizeof(SW_Config_Struct_t::VLAN_Port_List),
			 SW_VLAN_LIST_SIZE);
	});
}

bool Config_Edits_Onto_Daemon(AT91_IRQ_Test_Processor_t &processor, ZEM_Config_Record_t &edit,
			      ZEM_Config_Record_t &running, int channels)
{
	auto daemon = std::make_unique<ZEM_Config_Record_t>();
	if (!ZEM_Client_Settings_Get(daemon.get()))
		return false;
	ZEM_Config_Channels_Disable_From(*daemon, channels);
	Config_Edits_Rebase(edit, running, *daemon);
	if (std::memcmp(daemon.get(), &running, sizeof(running)) != 0) {
		std::fprintf(processor.Log_Out, "Config: changed elsewhere since read (kept):\n");
		ZEM_Config_Apply(processor, *daemon, running, 0, 1, 0);
	}
	running = *daemon;
	return true;
}

bool Config_Edits_Send(AT91_IRQ_Test_Processor_t &processor, ZEM_Config_Record_t &edit, ZEM_Config_Record_t &base,
		       int channels, ZEM_Config_Record_t *applied)
{
	const ZEM_Client_Config_Turn_t turn(ZEM_Client_Setup_Get().Daemon_Path);
	auto read_against = std::make_unique<ZEM_Config_Record_t>(base);
	if (!Config_Edits_Onto_Daemon(processor, edit, base, channels)) {
		std::fprintf(processor.Log_Out, "<Warning: Settings Apply - Failed (main program is not running?)>\n");
		std::fflush(processor.Log_Out);
		return false;
	}
	if (applied) {
		// base is the daemon's record now.
		auto elsewhere = std::make_unique<ZEM_Config_Record_t>(base);
		Config_Edits_Rebase(*elsewhere, *read_against, *applied);
		*applied = *elsewhere;
	}
	ZEM_Client_Settings_From_Socket(edit);
	base = edit;
	return true;
}

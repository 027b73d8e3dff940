/*
 * Polls the daemon and turns differences between two polls into syslog events. Each pass of the
 * thread loop reads the configuration first, since it decides whether the remote output is
 * reopened and whether state is read at all. State_Rules and Remote_Rules then compare fresh
 * records with the State_Previous and E1_Previous baselines, which live as long as the monitor,
 * and move a baseline as soon as its change is handled. Flags go through rule tables, so a further
 * alarm is a table entry, while Ethernet links and error counters have their own code.
 */
#include "agent/tavik_monitor.h"

#include <cstring>

#include "common/socket_cmd.h"
#include "common/zem_client.h"

namespace {

using Channel_Config = ZEM_Config_Channel_Struct_t;
using Channel_State = ZEM_State_Channel_Struct_t;

// A flag of a record whose changes become events, with its two enables and texts.
template <typename Record>
struct Flag_Rule_t {
	// Pointers to members let one entry serve all channels: the same flag is read from the new
	// record and written in the previous one, and the enables come from that channel's
	// configuration.
	uint8_t Record::*Flag;
	uint8_t Channel_Config::*Set_Enable;
	uint8_t Channel_Config::*Clear_Enable;
	// Both texts are printf formats and need exactly one %d, which gets the channel number counted
	// from 1.
	const char *Set_Text;
	const char *Clear_Text;
};

// The alarm and link flags of a channel, in the order their events go out.
constexpr Flag_Rule_t<Channel_State> Flag_Rules[] = {
	{&Channel_State::Link_Status, &Channel_Config::Event_Link_UP_Enable,
	 &Channel_Config::Event_Link_DOWN_Enable, "Channel %d: Link Up", "Channel %d: Link Down"},
	{&Channel_State::Error_LOS, &Channel_Config::Event_LOS_UP_Enable,
	 &Channel_Config::Event_LOS_DOWN_Enable, "Channel %d: LOS", "Channel %d: LOS unset"},
	{&Channel_State::Error_AIS, &Channel_Config::Event_AIS_UP_Enable,
	 &Channel_Config::Event_AIS_DOWN_Enable, "Channel %d: AIS", "Channel %d: AIS unset"},
	{&Channel_State::Error_LOF, &Channel_Config::Event_LOF_UP_Enable,
	 &Channel_Config::Event_LOF_DOWN_Enable, "Channel %d: LOF", "Channel %d: LOF unset"},
	{&Channel_State::Error_LOMF, &Channel_Config::Event_LOMF_UP_Enable,
	 &Channel_Config::Event_LOMF_DOWN_Enable, "Channel %d: LOMF", "Channel %d: LOMF unset"},
	{&Channel_State::Error_RAI, &Channel_Config::Event_RAI_UP_Enable,
	 &Channel_Config::Event_RAI_DOWN_Enable, "Channel %d: RAI", "Channel %d: RAI unset"},
	{&Channel_State::Error_MRAI, &Channel_Config::Event_MRAI_UP_Enable,
	 &Channel_Config::Event_MRAI_DOWN_Enable, "Channel %d: MRAI", "Channel %d: MRAI unset"},
	{&Channel_State::Error_10E3, &Channel_Config::Event_10E3_UP_Enable,
	 &Channel_Config::Event_10E3_DOWN_Enable, "Channel %d: 10E3", "Channel %d: 10E3 unset"},
};

// The far end's alarms, as its service data reports them.
constexpr Flag_Rule_t<E1_Service_Data_t> Remote_Alarm_Table[] = {
	{&E1_Service_Data_t::LOS, &Channel_Config::Event_LOS_UP_Enable,
	 &Channel_Config::Event_LOS_DOWN_Enable, "Channel %d: R_LOS", "Channel %d: R_LOS unset"},
	{&E1_Service_Data_t::AIS, &Channel_Config::Event_AIS_UP_Enable,
	 &Channel_Config::Event_AIS_DOWN_Enable, "Channel %d: R_AIS", "Channel %d: R_AIS unset"},
};

// The event of a flag that changed to on, as its enables allow.
template <typename Record>
void Flag_Report(Syslog_Output_t &out, const Flag_Rule_t<Record> &rule, const Channel_Config &config,
		 bool on, int number)
{
	if (!on && config.*rule.Clear_Enable)
		out.Syslog_Event_Send(Syslog_Severity_Alert, rule.Clear_Text, number);
	if (on && config.*rule.Set_Enable)
		out.Syslog_Event_Send(Syslog_Severity_Alert, rule.Set_Text, number);
}

// The command code alone is the request, and the reply goes straight into the caller's buffer.
// Callers act on the buffer only after true.
bool Daemon_Read(int32_t code, void *destination, std::size_t size)
{
	return ZEM_Client_Request(destination, size, &code, sizeof(code),
				  ZEM_Client_Setup_Get().Daemon_Path, true);
}

} // namespace

Tavik_Monitor_t::Tavik_Monitor_t(Tavik_Context_t &context)
	: Context(context), E1(Tavik_E1_Entries), E1_Previous(Tavik_E1_Entries)
{
	// Both records start from the same defaults, so the first comparison in Pass tells whether the
	// daemon's configuration differs from them.
	ZEM_Config_Set_Defaults(Config, context.Channels);
	ZEM_Config_Set_Defaults(Config_Previous, context.Channels);
	ZEM_State_Init(State);
	ZEM_State_Init(State_Previous);
}

void Tavik_Monitor_t::Output_Setup()
{
	// The address must be set before init_UDP, which opens the output with it. The result of
	// init_UDP is not needed here: if it fails, the event below still goes to the message files.
	Context.Output.Syslog_Addr_Set(Config);
	Context.Output.init_UDP();
	// First is never set again, so switching the output off and on later is told as "Config
	// Changed".
	if (First) {
		Context.Output.Syslog_Event_Send(Syslog_Severity_Info, "SysLog Started");
		First = false;
	} else {
		Context.Output.Syslog_Event_Send(Syslog_Severity_Info, "Config Changed");
	}
}

bool Tavik_Monitor_t::Pass()
{
	if (!Daemon_Read(ZEM_SOCKET_CMD_ENUM_zem_settings, &Config, sizeof(Config)))
		return false;
	Context.Pause();
	const bool enabled = Config.Config.Common.SYSLOG_Enable != 0;
	// The whole record is compared, so a change of any field, even one unrelated to syslog, closes
	// and reopens the output.
	if (std::memcmp(&Config, &Config_Previous, sizeof(Config)) != 0) {
		Context.Output.Time_Zone_Set(Config.Config.Common.NTP_Time_Zone);
		Config_Previous = Config;
		// Closing comes before the enable test, so a configuration that turns the output off
		// leaves it closed, and one that keeps it on gets it opened with the new address.
		Context.Output.Syslog_UDP_Close();
		if (!enabled)
			Settings_Done = false;
		else
			Output_Setup();
	} else if (enabled && !Settings_Done) {
		// Reached when the first configuration read equals the defaults: nothing changed, yet the
		// output has not been opened.
		Output_Setup();
	}
	// The start-up messages reach the files once the daemon answered, with or without the
	// remote output.
	Tavik_Startup_Queue_Replay(Context);
	// With the remote output off no state is polled, so no alarm events arise, not even for the
	// message files.
	if (!enabled)
		return true;
	// While no event is wanted the baselines stand still. Once one is enabled, the next pass
	// compares with the old baseline and reports what differs since then.
	if (Events_Wanted()) {
		if (Daemon_Read(ZEM_SOCKET_CMD_ENUM_zem_status, &State, sizeof(State)))
			State_Rules();
		if (Daemon_Read(ZEM_SOCKET_CMD_ENUM_zem_e1_channels_get, E1.data(),
				E1.size() * sizeof(KELTO_E1_Channel_t)))
			Remote_Rules();
	}
	Settings_Done = true;
	return true;
}

bool Tavik_Monitor_t::Events_Wanted() const
{
	const ZEM_Config_Common_Struct_t &c = Config.Config.Common;
	if (c.SW_Eth_Event_Link_Up_Enable || c.SW_Eth_Event_Link_Down_Enable)
		return true;
	for (const Channel_Config &ch : Config.Config.Channels) {
		if (!ch.Enable)
			continue;
		// The channel's event enables are walked as an array of bytes, so
		// ZEM_CONFIG_CHANNEL_EVENTS of them must lie together in the record, with
		// Event_Link_UP_Enable first.
		const uint8_t *events = &ch.Event_Link_UP_Enable;
		for (int e = 0; e < ZEM_CONFIG_CHANNEL_EVENTS; e++)
			if (events[e])
				return true;
	}
	return false;
}

void Tavik_Monitor_t::State_Rules()
{
	Syslog_Output_t &out = Context.Output;
	const ZEM_Config_Common_Struct_t &c = Config.Config.Common;
	uint8_t &eth_previous = State_Previous.State.Common.SW_Eth_Link;
	const uint8_t eth = State.State.Common.SW_Eth_Link;
	if (eth != eth_previous) {
		for (int i = 1; i <= 4; i++) {
			// Ports 1 to 4 use bits 1 to 4, in the link byte and in both enable masks. From 0x02
			// to 0x06 the XOR is 0x04, so only i = 2 passes and "ETH2: Link Up" goes out if bit 2
			// of the up mask is set.
			const uint8_t bit = static_cast<uint8_t>(1u << i);
			if (!((eth ^ eth_previous) & bit))
				continue;
			if ((eth & bit) && (c.SW_Eth_Event_Link_Up_Enable & bit))
				out.Syslog_Event_Send(Syslog_Severity_Alert, "ETH%d: Link Up", i);
			if (!(eth & bit) && (c.SW_Eth_Event_Link_Down_Enable & bit))
				out.Syslog_Event_Send(Syslog_Severity_Alert, "ETH%d: Link Down", i);
		}
		// Stored only after the loop, because each port is compared with the old byte.
		eth_previous = eth;
	}

	for (int ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		const Channel_Config &config = Config.Config.Channels[ch];
		// A disabled channel keeps its baseline, so what changed meanwhile is reported on the
		// first pass after it is enabled.
		if (!config.Enable)
			continue;
		const Channel_State &now = State.State.Channels[ch];
		Channel_State &previous = State_Previous.State.Channels[ch];
		const int number = ch + 1;
		for (const auto &rule : Flag_Rules) {
			// Both sides are reduced to zero or not zero, so a flag going from 1 to 2 is no
			// change.
			const bool on = now.*rule.Flag != 0;
			if (on == (previous.*rule.Flag != 0))
				continue;
			// The baseline moves even if the enables suppress the event; enabling it later does
			// not bring the old change back.
			previous.*rule.Flag = on ? 1 : 0;
			Flag_Report(out, rule, config, on, number);
		}

		const int code = now.Code_Error_Count, slip = now.Slip_Error_Count;
		// The rise is measured from the last value taken over, not from the last poll, so slow
		// growth adds up. With level 10 and base 100, a count of 110 is silent; 111 is told and
		// becomes the new base.
		if (code - previous.Code_Error_Count > c.Code_Error_Count_Level) {
			previous.Code_Error_Count = now.Code_Error_Count;
			if (config.Event_Code_Error_Count_Level_Enable)
				out.Syslog_Event_Send(Syslog_Severity_Alert,
						      "Channel %d: Code Error Count = %d", number, code);
		}
		if (slip - previous.Slip_Error_Count > c.Slip_Error_Count_Level) {
			previous.Slip_Error_Count = now.Slip_Error_Count;
			if (config.Event_Slip_Error_Count_Level_Enable)
				out.Syslog_Event_Send(Syslog_Severity_Alert,
						      "Channel %d: Slip Error Count = %d", number, slip);
		}
		// A cleared counter is always told.
		if (code < previous.Code_Error_Count) {
			// The lower value is the base for the next rise: after a drop to 3 with level 10, the
			// next event comes at 14. This test cannot fire together with the rise above, which
			// has already made the base equal to the count.
			previous.Code_Error_Count = now.Code_Error_Count;
			out.Syslog_Event_Send(Syslog_Severity_Alert, "Channel %d: Code Error Count = %d",
					      number, code);
		}
		if (slip < previous.Slip_Error_Count) {
			previous.Slip_Error_Count = now.Slip_Error_Count;
			out.Syslog_Event_Send(Syslog_Severity_Alert, "Channel %d: Slip Error Count = %d",
					      number, slip);
		}
	}
}

void Tavik_Monitor_t::Remote_Rules()
{
	for (int ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		const Channel_Config &config = Config.Config.Channels[ch];
		if (!config.Enable)
			continue;
		// Remote data is taken from the upper half of the 64 entries: with ZEM_CHANNELS_MAX at 32,
		// channel 5 (ch 4) reads entry 36 and the last channel entry 63.
		const E1_Service_Data_t &now = E1[ZEM_CHANNELS_MAX + ch].Remote_Service_Data;
		E1_Service_Data_t &previous = E1_Previous[ZEM_CHANNELS_MAX + ch].Remote_Service_Data;
		for (const auto &rule : Remote_Alarm_Table) {
			if (now.*rule.Flag == previous.*rule.Flag)
				continue;
			previous.*rule.Flag = now.*rule.Flag;
			Flag_Report(Context.Output, rule, config, now.*rule.Flag != 0, ch + 1);
		}
	}
}

void Tavik_Monitor_Thread(Tavik_Context_t &context)
{
	Tavik_Monitor_t monitor(context);
	// A false result means the agent is stopping, so the thread ends without a single pass.
	if (!context.Pause(context.Setup.Startup_Seconds))
		return;
	Tavik_Startup_End(context);
	// The result of Pass is ignored on purpose of the loop: a failed configuration read is simply
	// tried again after the next pause.
	do
		monitor.Pass();
	while (context.Pause());
}

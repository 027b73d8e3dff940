/*
 * Turns the difference between two configuration records into log lines and actions on the running
 * device. ZEM_Config_Apply() first runs the eth0 and VLAN steps that can fail, and stops there
 * with the old state restored if one does. It then compares loopbacks and line codes itself, asks
 * ZEM_Config_Compare() for the remaining differences, and walks through services, agents and
 * channels in a fixed order. The whole record goes to the driver last. The apply and log arguments
 * are independent, so the same path serves a preview that only prints and an apply that stays
 * silent.
 */
#include "daemon/config_apply.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/config_compare.h"
#include "common/fixed_text.h"
#include "common/text_checks.h"
#include "common/zem_client.h"
#include "daemon/network.h"
#include "daemon/processor.h"
#include "daemon/services.h"

namespace {

const char *Yes_No(bool b)
{
	return b ? "yes" : "no";
}

const char *Master_Slave(bool b)
{
	return b ? "Master" : "Slave";
}

const char *Enable_Disable(bool b)
{
	return b ? "enable" : "disable";
}

const char *E0_E1(bool b)
{
	return b ? "e0" : "e1";
}

// Services with one enable byte: stop, then start when enabled.
void Service_Restart(std::FILE *out, bool log, bool apply, const char *format, bool enable, bool (*stop)(),
		     bool (*start)())
{
	// The format must hold exactly one %s, filled with Start or Stop: an enabled FTP server logs
	// "FTP Server Start".
	if (log)
		std::fprintf(out, format, enable ? "Start" : "Stop");
	if (apply) {
		// The stop runs even when the service is to be enabled, so that a copy already running is
		// replaced and not doubled. The results of both calls are not looked at.
		stop();
		if (enable)
			start();
	}
}

bool MAC_Differs(const uint8_t a[6], const uint8_t b[6])
{
	return std::memcmp(a, b, 6) != 0;
}

// What eth0's MAC is under a record.
const uint8_t *Eth0_MAC_Of(const AT91_IRQ_Test_Processor_t &processor, const ZEM_Config_Common_Struct_t &c)
{
	return c.Device_MAC_Force ? c.Device_MAC : processor.Eth0_MAC;
}

// The steps that can fail for reasons outside the record (a kernel without 802.1Q, an address
// eth0 does not take) run before anything else changes; a failed one is undone with those
// before it and nothing else runs, so that a refused apply leaves the device as it ran. The
// reason is left in the processor for the one who asked.
bool Fallible_Steps_Run(AT91_IRQ_Test_Processor_t &processor, const ZEM_Config_Record_t &record,
			const ZEM_Config_Record_t &old)
{
	const ZEM_Config_Common_Struct_t &n = record.Config.Common;
	const ZEM_Config_Common_Struct_t &o = old.Config.Common;
	const char *eth0 = Eth0_Name().c_str();
	// vlans collects what the trial made, so that a later failure can take those interfaces away
	// again; missing names the one that could not be made.
	std::vector<int> vlans;
	std::string missing;
	// The VLAN trial goes first because eth0 is still untouched: a failure here has no address or
	// MAC to put back.
	if (!VLAN_Interfaces_Try(record, old, vlans, missing)) {
		processor.Apply_Refusal = "VLAN interface " + missing + " could not be made";
		return false;
	}
	// Setting the address sets the mask with it.
	const bool address = n.Device_IP != o.Device_IP || n.Device_Mask != o.Device_Mask;
	// A changed address takes the mask along in one call, a changed mask alone goes by
	// Interface_Mask_Set(), and with neither changed eth0 is left alone and the step counts as
	// done. Going from a 24-bit to a 16-bit mask on the same address is the second case.
	const bool address_set = n.Device_IP != o.Device_IP ? Interface_Address_Set(eth0, n.Device_IP, n.Device_Mask)
				 : address                  ? Interface_Mask_Set(eth0, n.Device_Mask)
							    : true;
	if (!address_set) {
		// The old address and mask are written back together, whichever of the two calls failed,
		// since the failed call may have left eth0 half changed.
		Interface_Address_Set(eth0, o.Device_IP, o.Device_Mask);
		VLAN_Interfaces_Remove(vlans);
		processor.Apply_Refusal = "eth0 address " + IP_Str_From_Value(n.Device_IP) + "/" +
					  IP_Str_From_Value(n.Device_Mask) + " could not be set";
		return false;
	}
	const uint8_t *mac = Eth0_MAC_Of(processor, n);
	// The MACs in effect are compared, not the fields. If Device_MAC changes while
	// Device_MAC_Force is off in both records, both sides are the processor's Eth0_MAC and the
	// interface is not taken down for nothing.
	if (MAC_Differs(mac, Eth0_MAC_Of(processor, o))) {
		// Down, a pause, the MAC, up.
		Interface_Up_Set(eth0, false);
		Network_System_Get().Sleep(1);
		// The result is kept and not acted on at once: the old MAC has to go back while the
		// interface is still down, and the interface has to come up again whether or not the new
		// MAC was taken.
		const bool set = Interface_MAC_Set(eth0, mac);
		if (!set)
			Interface_MAC_Set(eth0, Eth0_MAC_Of(processor, o));
		Interface_Up_Set(eth0, true);
		if (!set) {
			// The undo runs backwards through the earlier steps. The address is rewritten only if
			// this apply had changed it, then the new VLAN interfaces go.
			if (address)
				Interface_Address_Set(eth0, o.Device_IP, o.Device_Mask);
			VLAN_Interfaces_Remove(vlans);
			processor.Apply_Refusal = "eth0 MAC " + MAC_Str_From_Bytes(mac) + " could not be set";
			return false;
		}
	}
	return true;
}

} // namespace

const char *Line_Code_Text(const ZEM_Config_Channel_Struct_t &channel)
{
	// OMC hides the AMI flag: with Mode_E0, Mode_OMC and Mode_AMI all set the text is OMC.
	// Mode_OMC without Mode_E0 has no effect on it.
	if (channel.Mode_E0 && channel.Mode_OMC)
		return "OMC";
	return channel.Mode_AMI ? "AMI" : "HDB";
}

std::string Loopback_Flags_Str(uint8_t loopback)
{
	if (loopback == 0)
		return "disabled";
	static const char *const names[] = {"raw", "isr", "ioctl", "app", "local", "remote"};
	std::string text;
	// Bits 6 and 7 have no name and are passed over. For example 0x05 has bits 0 and 2 set and
	// gives "raw,ioctl".
	for (int bit = 0; bit < 6; bit++) {
		if (!(loopback & (1u << bit)))
			continue;
		if (!text.empty())
			text += ',';
		text += names[bit];
	}
	return text;
}

std::string E1_Output_Str(uint8_t output)
{
	// Each name brings its own leading space, so the caller prints it straight after a word: 0x05
	// gives " AIS 10e3". The default text appears for 0 alone.
	std::string text = output == 0 ? " default" : "";
	static const char *const names[] = {" AIS", " LOF", " 10e3", " 10e5"};
	for (int bit = 0; bit < 4; bit++)
		if (output & (1u << bit))
			text += names[bit];
	return text;
}

int ZEM_Config_Apply(AT91_IRQ_Test_Processor_t &processor, const ZEM_Config_Record_t &record,
		     const ZEM_Config_Record_t &old, int apply, int log, int report_no_changes)
{
	std::FILE *out = processor.Log_Out;
	// Without a Main_Arg the limit constant stands in for the channel count.
	const int count = processor.Main_Arg ? processor.Main_Arg->Channels_Get() : Main_Arg_Channels_Limit;
	// A count outside 1 to ZEM_CHANNELS_MAX becomes the maximum, which keeps the loops below
	// inside the records' channel arrays.
	const int channels = count >= 1 && count <= ZEM_CHANNELS_MAX ? count : ZEM_CHANNELS_MAX;
	const ZEM_Config_Common_Struct_t &n = record.Config.Common;
	const ZEM_Config_Common_Struct_t &o = old.Config.Common;
	// The return type is spelled out so that a reference comes back; a plain lambda would copy the
	// channel structure at each use.
	auto ch_new = [&](int i) -> const ZEM_Config_Channel_Struct_t & { return record.Config.Channels[i]; };
	auto ch_old = [&](int i) -> const ZEM_Config_Channel_Struct_t & { return old.Config.Channels[i]; };
	// Cleared on entry, so that the reason of an earlier refusal is not taken for this call's.
	processor.Apply_Refusal.clear();
	if (apply && !Fallible_Steps_Run(processor, record, old)) {
		// Printed whatever log says, because a refused apply has to be visible.
		std::fprintf(out, "Config Apply - Failed (%s)\n", processor.Apply_Refusal.c_str());
		// A console hands its edit to the driver before it asks for the apply: the driver is
		// given back the record in force (channel 1's source address among it).
		if (processor.KELTO_Handle_Open())
			processor.ZEM_Config_To_Driver(old);
		// Returning here keeps the promise of a refusal: no loopback, service or channel step has
		// run yet.
		return 0;
	}

	// 1. Loopbacks and 2. line codes: the comparison does not cover them.
	bool loopback_changed = false;
	for (int i = 0; i < channels; i++) {
		// Loopback bytes are compared whole, and a request goes out just for the channels that
		// differ. The flag set below keeps the "No Changes" line from being printed after such a
		// change.
		if (ch_old(i).Loopback == ch_new(i).Loopback)
			continue;
		if (apply)
			processor.Internal_ioctl_Pair(KELTO_IOCTL_CHANNEL_LOOPBACK_SET, i, ch_new(i).Loopback);
		if (log)
			std::fprintf(out, "Channel[%d] Loopback: %s->%s\n", i + 1,
				     Loopback_Flags_Str(ch_old(i).Loopback).c_str(),
				     Loopback_Flags_Str(ch_new(i).Loopback).c_str());
		loopback_changed = true;
	}
	bool line_code_changed = false;
	for (int i = 0; i < channels; i++) {
		const char *before = Line_Code_Text(ch_old(i));
		const char *after = Line_Code_Text(ch_new(i));
		// The shown texts are compared, not the separate flags, while the request carries
		// Mode_AMI. Going from AMI to HDB therefore sends 0, and the way back sends 1.
		if (std::strcmp(before, after) == 0)
			continue;
		if (apply)
			processor.Internal_ioctl_Pair(KELTO_IOCTL_CHANNEL_MODE_AMI_SET, i, ch_new(i).Mode_AMI ? 1 : 0);
		if (log)
			std::fprintf(out, "Channel[%d]: %s->%s\n", i + 1, before, after);
		line_code_changed = true;
	}
	// The description reaches only the state record's views: a line in the log, nothing to set.
	for (int i = 0; log && i < channels; i++) {
		const std::string before = Fixed_Text_String(ch_old(i).Channel_Description);
		const std::string after = Fixed_Text_String(ch_new(i).Channel_Description);
		if (before != after)
			std::fprintf(out, "Channel[%d]: Description \"%s\"->\"%s\"\n", i + 1, before.c_str(), after.c_str());
	}

	// 3. The comparison.
	ZEM_Config_Changes_t changes{};
	// When the comparison finds nothing, the call ends here with 1. The steps below do not run
	// then, the hand-over of the whole record in step 21 included.
	if (!ZEM_Config_Compare(&changes, &record, &old, channels)) {
		if (log && report_no_changes && !loopback_changed && !line_code_changed)
			std::fprintf(out, "Config: [No Changes]\n");
		return 1;
	}

	// 4.-7. eth0: carried out with the steps that can fail, first.
	if (changes.Device_IP && log)
		std::fprintf(out, "[Config] Device IP changed\n");
	if (changes.Device_Mask && log)
		std::fprintf(out, "[Config] Device Mask changed\n");
	if ((changes.Device_Gateway || changes.Device_Gateway_Force) && log)
		std::fprintf(out, "[Config] Device Gateway changed\n");
	if ((changes.Device_MAC || changes.Device_MAC_Force) && log)
		std::fprintf(out, n.Device_MAC_Force ? "[Config] Device MAC changed\n"
						     : "[Config] Device MAC changed to factory\n");

	// 8.-11. DHCP and the servers.
	if (changes.DHCP_Enable) {
		if (log)
			std::fprintf(out, "[Config] DHCP Changed (%s->%s)\n", Yes_No(o.DHCP_Enable), Yes_No(n.DHCP_Enable));
		if (apply) {
			// The client is stopped in both directions, so switching DHCP on starts from a clean
			// state. When DHCP goes off, the network services named in the record are applied in
			// its place.
			DHCP_Client_Stop();
			if (n.DHCP_Enable)
				DHCP_Client_Start();
			else
				ZEM_Config_Apply_Network_Services(record);
		}
	}
	if (changes.FTP_Server_Enable)
		Service_Restart(out, log, apply, "FTP Server %s\n", n.FTP_Server_Enable, FTP_Server_Stop,
				FTP_Server_Start);
	if (changes.Telnet_Server_Enable)
		Service_Restart(out, log, apply, "Telnet Server %s\n", n.Telnet_Server_Enable, Telnet_Server_Stop,
				Telnet_Server_Start);
	if (changes.SSH_Enable)
		Service_Restart(out, log, apply, "SSH %s\n", n.SSH_Enable, SSH_Server_Stop, SSH_Server_Start);

	// 12. Host name: the description field need not hold its terminator.
	if (changes.Device_Description) {
		const std::string before = Fixed_Text_String(o.Device_Description);
		const std::string after = Fixed_Text_String(n.Device_Description);
		if (log)
			std::fprintf(out, "hostname: %s -> %s\n", before.c_str(), after.c_str());
		// The name that is set comes from ZEM_Config_Hostname(), which works from the record; the
		// log line above shows the description as stored.
		if (apply)
			Hostname_Set(ZEM_Config_Hostname(record).c_str());
	}

	// 13. VLANs, netpoll sockets and routes. A VLAN new to the record has its interface from the
	// trial; one kept without its interface was so before and fails nothing here.
	if (changes.Network && apply) {
		// VLANs_Made is read after this call, as its outcome. A failure is printed even with log
		// off, but it does not turn the result into 0.
		processor.Netpoll_Sockets_VLAN_Change(&record, &old, 0);
		if (!processor.VLANs_Made)
			std::fprintf(out, "VLAN Setup - Failed\n");
	}

	// 14.-18. Agents.
	if (changes.SNMP) {
		if (log)
			std::fprintf(out, "[Config] SNMP Settings Changed\n");
		// The new flag decides between running and stopped, and the old one between restart and
		// start. An agent that stays enabled is restarted so that it takes up the changed
		// settings.
		if (n.SNMP_Enable) {
			if (log)
				std::fprintf(out, "SNMP Agent %s\n", o.SNMP_Enable ? "Restart" : "Start");
			if (apply)
				o.SNMP_Enable ? SNMP_Agent_Restart() : SNMP_Agent_Start();
		} else {
			if (log)
				std::fprintf(out, "SNMP Agent Stop\n");
			if (apply)
				SNMP_Agent_Stop();
		}
	}
	if (changes.SNMP_Events && log)
		std::fprintf(out, "[Config] SNMP Events Settings Changed\n");
	if (changes.SYSLOG) {
		if (log)
			std::fprintf(out, "[Config] SYSLOG Settings Changed\n");
		// Only a change of the enable flag stops or starts the service. With it on in both
		// records, the settings line is logged and the service is left running.
		if (!n.SYSLOG_Enable) {
			if (log)
				std::fprintf(out, "SYSLOG Agent Stop\n");
			if (apply)
				SYSLOG_Service_Stop();
		} else if (!o.SYSLOG_Enable) {
			if (log)
				std::fprintf(out, "SYSLOG Agent Start\n");
			if (apply)
				SYSLOG_Service_Start();
		}
	}
	if (changes.NTP) {
		if (log)
			std::fprintf(out, "[Config] NTP Settings Changed\n");
		Time_Zone_Set(record);
		const char *line = nullptr;
		const char *message = nullptr;
		if (o.NTP_Enable && n.NTP_Enable) {
			line = "NTP Agent Restart";
			message = "NTP: Restart";
		} else if (n.NTP_Enable) {
			line = "NTP Agent Start";
			message = " NTP: Start";
		} else {
			// This branch takes each case where NTP is off in the new record, so a changed NTP
			// setting on a device with NTP off also reads as a stop.
			line = "NTP Agent Stop";
			message = "NTP: Stop";
		}
		if (log)
			std::fprintf(out, "%s\n", line);
		// Besides the time zone, the syslog message is what this step carries out.
		if (apply)
			Syslog_Message_Send(message);
	}
	if (changes.WEB_Enable) {
		if (log)
			std::fprintf(out, "[Config] Web Settings Changed\n");
		// As with syslog, the server is touched only when the flag goes between zero and non-zero.
		if (!record.Ex.WEB_Enable) {
			if (log)
				std::fprintf(out, "Web Server Stop\n");
			if (apply)
				Web_Server_Stop();
		} else if (!old.Ex.WEB_Enable) {
			if (log)
				std::fprintf(out, "Web Server Start\n");
			if (apply)
				Web_Server_Start();
		}
	}
	if (changes.DSCP) {
		if (log)
			std::fprintf(out, "[Config] DSCP: %d -> %d\n", o.DSCP, n.DSCP);
		if (apply)
			processor.DSCP_Set(n.DSCP);
	}

	// 20. Channels.
	if (changes.Channels) {
		for (int i = 0; i < channels; i++) {
			const ZEM_Config_Channel_Struct_t &a = ch_old(i);
			const ZEM_Config_Channel_Struct_t &b = ch_new(i);
			const int number = i + 1;
			// The per-channel change marks come from the comparison in step 3; the fields are
			// looked at again only to choose the lines to print.
			if (ZEM_Config_Changes_Channel_Get(&changes, i, channels)) {
				// The negations compare truth values: 1 and 2 both mean set, so going from one to
				// the other is no change of mode.
				if (!a.Mode_E0 != !b.Mode_E0 && log)
					std::fprintf(out, "Channel[%d]: %s->%s\n", number, E0_E1(a.Mode_E0), E0_E1(b.Mode_E0));
				// Line code and loopback are only logged here; their driver requests belong to
				// steps 1 and 2.
				if (std::strcmp(Line_Code_Text(a), Line_Code_Text(b)) != 0 && log)
					std::fprintf(out, "Channel[%d]: %s->%s\n", number, Line_Code_Text(a),
						     Line_Code_Text(b));
				if (a.Loopback != b.Loopback && log)
					std::fprintf(out, "Channel[%d] Loopback: %s->%s\n", number,
						     Loopback_Flags_Str(a.Loopback).c_str(),
						     Loopback_Flags_Str(b.Loopback).c_str());
				if (!a.Enable != !b.Enable) {
					// The mask is the inverse of the flag: an enabled channel gets mask 0, a
					// disabled one gets 1.
					if (apply)
						processor.E1_Mask_Set(i, b.Enable ? 0 : 1);
					if (log)
						std::fprintf(out, "Channel[%d]: %s->%s\n", number, Enable_Disable(a.Enable),
							     Enable_Disable(b.Enable));
				}
				// Ports and the remote address have no request of their own. Their new values
				// reach the driver with the whole record in step 21.
				if (a.Local_Port != b.Local_Port && log)
					std::fprintf(out, "Channel[%d]: Local Port %d->%d\n", number, a.Local_Port,
						     b.Local_Port);
				if (a.Remote_IP != b.Remote_IP && log)
					std::fprintf(out, "Channel[%d]: Remote IP %s->%s\n", number,
						     IP_Str_From_Value(a.Remote_IP).c_str(),
						     IP_Str_From_Value(b.Remote_IP).c_str());
				if (a.Remote_Port != b.Remote_Port && log)
					std::fprintf(out, "Channel[%d]: Remote Port %d->%d\n", number, a.Remote_Port,
						     b.Remote_Port);
			}
			// The settings from here on have change marks of their own, so they are tested outside
			// the block above.
			if (ZEM_Config_Changes_Master_Get(&changes, i, channels)) {
				if (log)
					std::fprintf(out, "Channel[%d]: %s->%s\n", number, Master_Slave(a.Master),
						     Master_Slave(b.Master));
				if (apply)
					processor.E1_Master_Set(i, b.Master != 0);
			}
			if (ZEM_Config_Changes_OMC_Code_IN_Get(&changes, i, channels)) {
				if (log)
					std::fprintf(out, "Channel[%d]: OMC Code IN %d->%d\n", number, a.OMC_Code_IN,
						     b.OMC_Code_IN);
				if (apply)
					processor.OMC_Code_IN_Set(i, b.OMC_Code_IN);
			}
			if (ZEM_Config_Changes_OMC_Code_OUT_Get(&changes, i, channels)) {
				if (log)
					std::fprintf(out, "Channel[%d]: OMC Code OUT %d->%d\n", number, a.OMC_Code_OUT,
						     b.OMC_Code_OUT);
				if (apply)
					processor.OMC_Code_OUT_Set(i, b.OMC_Code_OUT);
			}
			if (ZEM_Config_Changes_Reset_Mode_Get(&changes, i, channels)) {
				if (log)
					std::fprintf(out, "Channel[%d]: Reset Mode %d->%d\n", number, a.Reset_Mode,
						     b.Reset_Mode);
				// The driver call gets the low byte, while the log shows the full numbers: a
				// stored 257 is logged as 257 and set as 1.
				if (apply)
					processor.Channel_Reset_Mode_Set(i, b.Reset_Mode & 0xFF);
			}
			if (ZEM_Config_Changes_E1_Buf_Size_Get(&changes, i, channels)) {
				if (log)
					std::fprintf(out, "Channel[%d]: E1 Buffer Size %d->%d\n", number, a.E1_Buf_Size,
						     b.E1_Buf_Size);
				if (apply)
					processor.Channel_E1_Buf_Size_Set(i, b.E1_Buf_Size);
			}
			if (ZEM_Config_Changes_Intervals_Get(&changes, i, channels)) {
				if (log)
					std::fprintf(out, "Channel[%d]: Intervals %08X->%08X\n", number, old.Ex.Intervals[i],
						     record.Ex.Intervals[i]);
				if (apply)
					processor.Channel_Intervals_Enable_Set(i, record.Ex.Intervals[i]);
			}
			if (ZEM_Config_Changes_Output_Get(&changes, i, channels) && log)
				std::fprintf(out, "Channel[%d]: Output%s ->%s\n", number, E1_Output_Str(a.Output).c_str(),
					     E1_Output_Str(b.Output).c_str());
		}
	}

	// 21. The whole record to the driver. Not from a console's preview (Apply off): the daemon
	// hands it over once it has carried the change out, and a change it refuses must not
	// reach the data path first.
	if (apply && processor.KELTO_Handle_Open())
		processor.ZEM_Config_To_Driver(record);
	// 1 means that the steps in Fallible_Steps_Run() passed. Results of the service and agent
	// calls are not collected, so it does not vouch for those.
	return 1;
}

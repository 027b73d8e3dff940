/*
 * Turns a configuration or state record into fixed-width text on a stream the caller supplies.
 * Each public printer first bounds the channel count, then writes the common settings line by
 * line, then one entry per channel. The two channel tables share a column helper that measures the
 * descriptions first, so that the head and the rows line up. The records are only read. Text
 * fields pass through a view and a terminated copy before they reach a %s, and addresses go
 * through a temporary string.
 */
#include "daemon/printouts.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/fixed_text.h"
#include "common/text_checks.h"
#include "daemon/config_apply.h"

namespace {

const char *Yes_No(int flag)
{
	return flag ? "yes" : "no";
}

// The result is a temporary string. Calling c_str() on it inside an fprintf argument works because
// the temporary lives until the whole call has finished; the pointer must not be kept beyond that
// statement.
std::string IP(int32_t value)
{
	return IP_Str_From_Value(value);
}

// The result is used as the loop limit over the channel arrays, so every printer must apply it
// before its first loop. A negative count becomes 0 and prints a table head without rows; a count
// above ZEM_CHANNELS_MAX becomes ZEM_CHANNELS_MAX.
int Count_Bound(int count)
{
	return std::clamp(count, 0, ZEM_CHANNELS_MAX);
}

const char *Framing(uint8_t e0)
{
	return e0 ? "E0" : "E1";
}

// OMC counts only in E0 mode and wins over AMI there: e0=1, ami=1, omc=1 gives "OMC", while e0=0,
// ami=0, omc=1 gives "HDB".
const char *Line_Code(uint8_t e0, uint8_t ami, uint8_t omc)
{
	if (e0 && omc)
		return "OMC";
	return ami ? "AMI" : "HDB";
}

// A string view carries no terminator, which %s needs, hence the copy. The format must contain
// exactly one %s conversion and nothing else that takes an argument.
void Text_Print(std::FILE *stream, const char *format, std::string_view text)
{
	const std::string copy(text);
	std::fprintf(stream, format, copy.c_str());
}

// The description column of a table and its head; width 0 when no printed channel has one.
class Description_Column_t {
public:
	// Measures the first count channels, so count must already be bounded. One non-empty
	// description is enough to open the column, at least 12 wide so that the 11 letters of
	// "Description" fit. With a longest text of 5 characters the format becomes " %-12s", with 20
	// it becomes " %-20s".
	template <typename Channel>
	Description_Column_t(const Channel *channels, int count)
	{
		for (int i = 0; i < count; ++i) {
			const std::size_t n = Fixed_Text_View(channels[i].Channel_Description).size();
			if (n > 0)
				Width = std::max(std::max(Width, 12), static_cast<int>(n));
		}
		// The buffer holds any int: three characters before the number, at most 11 for the number,
		// the "s" and the terminator make 16. With Width 0 the format is still built, but Head and
		// Row_Start both test Width before using it.
		std::snprintf(Format, sizeof(Format), " %%-%ds", Width);
	}

	// The head of the number column is as wide as the row's: "Ch " matches "[1]", and " Ch "
	// matches "[01]" once count exceeds 9. Head and Row_Start must therefore get the same count
	// the column was built with.
	void Head(std::FILE *stream, int count, const char *header) const
	{
		std::fputs(count <= 9 ? "Ch " : " Ch ", stream);
		if (Width)
			std::fprintf(stream, Format, "Description");
		std::fputs(header, stream);
	}

	// The index is zero-based and the printed number starts at 1. Leaves the line open, and the
	// caller adds the remaining columns and the newline.
	template <typename Channel>
	void Row_Start(std::FILE *stream, int count, int index, const Channel &channel) const
	{
		std::fprintf(stream, count <= 9 ? "[%1d]" : "[%02d]", index + 1);
		if (Width)
			Text_Print(stream, Format, Fixed_Text_View(channel.Channel_Description));
	}

private:
	int Width = 0;
	char Format[17] = "";
};

// Reads six bytes from mac, so the format must have exactly six integer conversions. It is a
// parameter because the config and state lines differ in punctuation and in whether the line ends
// there.
void MAC_Print(std::FILE *stream, const char *format, const uint8_t *mac)
{
	std::fprintf(stream, format, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// An unknown version gives an empty text, so the line still prints with nothing after "Version=".
const char *SNMP_Version_Text(int32_t version)
{
	switch (version) {
	case 1: return "1";
	case 2: return "2c";
	case 3: return "3";
	default: return "";
	}
}

// The suffix follows the number directly, so 0 prints as "0(off)", 1 as "1 hour" and 24 as "24
// hours".
const char *Hours_Suffix(int32_t hours)
{
	if (hours == 0)
		return "(off)";
	return hours == 1 ? " hour" : " hours";
}

} // namespace

void ZEM_Config_Print(const ZEM_Config_Record_t &record, std::FILE *stream, int count)
{
	const ZEM_Config_Common_Struct_t &c = record.Config.Common;
	count = Count_Bound(count);
	std::fputs("Brisa ZEM Config:\n", stream);
	if (!Fixed_Text_View(c.Device_Description).empty())
		Text_Print(stream, "[%s] ", Fixed_Text_View(c.Device_Description));
	std::fprintf(stream, "Device: IP=\"%s\"", IP(c.Device_IP).c_str());
	std::fprintf(stream, " Mask=\"%s\"", IP(c.Device_Mask).c_str());
	std::fprintf(stream, " Gateway: \"%s\" Set=\"%s\"", IP(c.Device_Gateway).c_str(),
		     Yes_No(c.Device_Gateway_Force));
	MAC_Print(stream, " MAC: %02X:%02X:%02X:%02X:%02X:%02X", c.Device_MAC);
	std::fprintf(stream, " Set=\"%s\"\n", Yes_No(c.Device_MAC_Force));
	std::fprintf(stream, "FTP Server: Enable=\"%s\"\n", Yes_No(c.FTP_Server_Enable));
	std::fprintf(stream, "Telnet Server: Enable=\"%s\"\n", Yes_No(c.Telnet_Server_Enable));
	std::fprintf(stream, "SSH: Enable=\"%s\"\n", Yes_No(c.SSH_Enable));
	// The web flag is kept in the record's Ex part, unlike the other service flags, which come
	// from Common.
	std::fprintf(stream, "Web: Enable=\"%s\"\n", Yes_No(record.Ex.WEB_Enable));
	std::fprintf(stream, "DSCP: %d\n", c.DSCP);
	std::fprintf(stream, "VLAN: Enable=\"%s\"\n", Yes_No(c.VLAN_Enable));
	// With VLANs off, both VLAN lines are left out even when the record still holds IDs and
	// addresses for them.
	if (c.VLAN_Enable) {
		std::fprintf(stream, "Control VLAN: ID=%d IP: \"%s\" Set=\"%s\"", c.Control_VLAN_ID,
			     IP(c.Control_VLAN_IP).c_str(), Yes_No(c.Control_VLAN_IP_Force));
		std::fprintf(stream, " Mask: \"%s\" Set=\"%s\"", IP(c.Control_VLAN_Mask).c_str(),
			     Yes_No(c.Control_VLAN_Mask_Force));
		std::fprintf(stream, " Gateway=\"%s\" Set=\"%s\"", IP(c.Control_VLAN_Gateway).c_str(),
			     Yes_No(c.Control_VLAN_Gateway_Force));
		MAC_Print(stream, " MAC: %02X:%02X:%02X:%02X:%02X:%02X", c.Control_VLAN_MAC);
		std::fprintf(stream, " Set=\"%s\"\n", Yes_No(c.Control_VLAN_MAC_Force));
		std::fprintf(stream, "TDM VLAN: ID=%d IP: \"%s\" Set=\"%s\"", c.TDM_VLAN_ID,
			     IP(c.TDM_VLAN_IP).c_str(), Yes_No(c.TDM_VLAN_IP_Force));
		std::fprintf(stream, " Mask: \"%s\" Set=\"%s\"", IP(c.TDM_VLAN_Mask).c_str(),
			     Yes_No(c.TDM_VLAN_Mask_Force));
		std::fprintf(stream, " Gateway=\"%s\" Set=\"%s\"", IP(c.TDM_VLAN_Gateway).c_str(),
			     Yes_No(c.TDM_VLAN_Gateway_Force));
		MAC_Print(stream, " MAC: %02X:%02X:%02X:%02X:%02X:%02X", c.TDM_VLAN_MAC);
		std::fprintf(stream, " Set=\"%s\" QOS=%d\n", Yes_No(c.TDM_VLAN_MAC_Force), c.TDM_VLAN_QOS);
	}
	std::fprintf(stream, "SNMP: Enable=\"%s\"\n", Yes_No(c.SNMP_Enable));
	std::fprintf(stream, "SYSLOG: Enable=\"%s\" Local: Port=%d Remote: IP=\"%s\" Port=%d\n",
		     Yes_No(c.SYSLOG_Enable), c.SYSLOG_Local_Port, IP(c.SYSLOG_Remote_IP).c_str(),
		     c.SYSLOG_Remote_Port);
	// The named copy supplies the terminator and must outlive the fprintf below. The %+d there
	// keeps the sign of the time zone, so 3 prints as "+3" and 0 as "+0".
	const std::string server(Fixed_Text_View(c.NTP_Remote_Server));
	std::fprintf(stream,
		     "NTP: Enable=\"%s\" Remote Server: \"%s\" Time Zone: %+d Force Update Time: %d%s\n",
		     Yes_No(c.NTP_Enable), server.c_str(), c.NTP_Time_Zone, c.NTP_Force_Update_Time,
		     Hours_Suffix(c.NTP_Force_Update_Time));

	// Built from the same bounded count as the loop below, so no printed description is wider than
	// its column.
	const Description_Column_t column(record.Config.Channels, count);
	column.Head(stream, count,
		    "M/S En LocPort: RemoteIP:    RemPort: Mode: IN: OUT: RM: BUF: Intervals: Loopback:\n");
	for (int i = 0; i < count; ++i) {
		const ZEM_Config_Channel_Struct_t &ch = record.Config.Channels[i];
		column.Row_Start(stream, count, i, ch);
		// The widths here are matched by hand to the head text above; a change to one needs the
		// same change in the other. Intervals come from the Ex part under the same channel index,
		// as eight hex digits: 255 prints as 000000FF.
		std::fprintf(stream, " %1s %3s  %5d   %-15s %5d %2s %3s  %1d  %1d   %3d %5d %08X ",
			     ch.Master ? "M" : "S", Yes_No(ch.Enable), ch.Local_Port,
			     IP(ch.Remote_IP).c_str(), ch.Remote_Port, Framing(ch.Mode_E0),
			     Line_Code(ch.Mode_E0, ch.Mode_AMI, ch.Mode_OMC), ch.OMC_Code_IN,
			     ch.OMC_Code_OUT, ch.Reset_Mode, ch.E1_Buf_Size, record.Ex.Intervals[i]);
		if (ch.Loopback == 0)
			std::fputs(" no", stream);
		else
			std::fprintf(stream, " %s", Loopback_Flags_Str(ch.Loopback).c_str());
		std::fputc('\n', stream);
	}
}

void ZEM_SNMP_Config_Print(const ZEM_Config_Record_t &record, std::FILE *stream, int count)
{
	const ZEM_Config_Common_Struct_t &c = record.Config.Common;
	count = Count_Bound(count);
	// The communities are copied to named strings because a single fprintf below uses two of them
	// as terminated text.
	const std::string read(Fixed_Text_View(c.SNMP_Read_Community));
	const std::string write(Fixed_Text_View(c.SNMP_Write_Community));
	const std::string trap(Fixed_Text_View(c.SNMP_Trap_Community));
	std::fputs("Brisa ZEM SNMP Config:\n", stream);
	std::fprintf(stream, "SNMP: Enable=\"%s\" Version=%s Read Community=\"%s\" Write Community=\"%s\"\n",
		     Yes_No(c.SNMP_Enable), SNMP_Version_Text(c.SNMP_Version), read.c_str(), write.c_str());
	std::fprintf(stream, "SNMP Trap: Enable=\"%s\" Version=%s Read Community=\"%s\"\n",
		     Yes_No(c.SNMP_Trap_Enable), SNMP_Version_Text(c.SNMP_Trap_Version), trap.c_str());
	std::fprintf(stream, "Destination: IP=\"%s\" Port=%d\n", IP(c.SNMP_Trap_Destination_IP).c_str(),
		     c.SNMP_Trap_Destination_Port);
	std::fprintf(stream, "Inform Mode: Enable=\"%s\" Timeout=%d Retry Times=%d\n",
		     Yes_No(c.SNMP_Trap_Inform_Mode_Enable), c.SNMP_Trap_Inform_Timeout,
		     c.SNMP_Trap_Inform_Retry_Times);
	std::fprintf(stream, "Code Error Count Level=%d Slip Error Count Level=%d\n",
		     c.Code_Error_Count_Level, c.Slip_Error_Count_Level);
	std::fputs("Event Settings:\n", stream);
	for (int i = 0; i < count; ++i) {
		const ZEM_Config_Channel_Struct_t &ch = record.Config.Channels[i];
		// Labels and arguments pair up by position only, so a new event needs its label and its
		// argument at the same place in both lists.
		std::fprintf(stream,
			     "[%d] Link_UP=\"%s\" Link_DOWN=\"%s\" LOS_UP=\"%s\" LOS_DOWN=\"%s\"  AIS_UP=\"%s\"  "
			     "AIS_DOWN=\"%s\"  LOF_UP=\"%s\"  LOF_DOWN=\"%s\"\n    LOMF_UP=\"%s\" LOMF_DOWN=\"%s\" "
			     "RAI_UP=\"%s\" RAI_DOWN=\"%s\" MRAI_UP=\"%s\" MRAI_DOWN=\"%s\" 10E3_UP=\"%s\" "
			     "10E3_DOWN=\"%s\"\n    Code Error=\"%s\" Slip Error=\"%s\"\n",
			     i + 1, Yes_No(ch.Event_Link_UP_Enable), Yes_No(ch.Event_Link_DOWN_Enable),
			     Yes_No(ch.Event_LOS_UP_Enable), Yes_No(ch.Event_LOS_DOWN_Enable),
			     Yes_No(ch.Event_AIS_UP_Enable), Yes_No(ch.Event_AIS_DOWN_Enable),
			     Yes_No(ch.Event_LOF_UP_Enable), Yes_No(ch.Event_LOF_DOWN_Enable),
			     Yes_No(ch.Event_LOMF_UP_Enable), Yes_No(ch.Event_LOMF_DOWN_Enable),
			     Yes_No(ch.Event_RAI_UP_Enable), Yes_No(ch.Event_RAI_DOWN_Enable),
			     Yes_No(ch.Event_MRAI_UP_Enable), Yes_No(ch.Event_MRAI_DOWN_Enable),
			     Yes_No(ch.Event_10E3_UP_Enable), Yes_No(ch.Event_10E3_DOWN_Enable),
			     Yes_No(ch.Event_Code_Error_Count_Level_Enable),
			     Yes_No(ch.Event_Slip_Error_Count_Level_Enable));
	}
	// Port k uses bit k of both masks and bit 0 is not shown: ETH1 tests value 2 and ETH4 value
	// 16. All four ports share one line, closed after the loop.
	for (int k = 1; k <= 4; ++k)
		std::fprintf(stream, "ETH%d: Link_UP=\"%s\" Link_DOWN=\"%s\" ", k,
			     Yes_No(c.SW_Eth_Event_Link_Up_Enable & (1u << k)),
			     Yes_No(c.SW_Eth_Event_Link_Down_Enable & (1u << k)));
	std::fputc('\n', stream);
}

// Takes the clock and the uptime, then hands over to the overload below, which reads neither
// itself. If sysinfo fails the uptime is shown as zero and the rest still prints.
void ZEM_State_Print(const ZEM_State_Record_t &record, std::FILE *stream, int count)
{
	struct sysinfo info {};
	const long uptime = ::sysinfo(&info) == 0 ? info.uptime : 0;
	ZEM_State_Print(record, stream, count, std::time(nullptr), uptime);
}

void ZEM_State_Print(const ZEM_State_Record_t &record, std::FILE *stream, int count, time_t now,
		     long uptime_seconds)
{
	const ZEM_State_Common_Struct_t &c = record.State.Common;
	count = Count_Bound(count);
	char when[32] = "";
	// ctime_r requires room for at least 26 bytes. Should it fail, when stays empty and the line
	// starts with "[]".
	char text[26];
	if (::ctime_r(&now, text)) {
		std::snprintf(when, sizeof(when), "%s", text);
		// ctime_r ends its text with a newline, which would break the bracketed header; trailing
		// line ends are cut off here.
		for (std::size_t n = std::strlen(when); n > 0 && (when[n - 1] == '\n' || when[n - 1] == '\r'); --n)
			when[n - 1] = 0;
	}
	// Splits into days, hours, minutes and seconds, with a negative uptime shown as zero. For
	// example, 93784 seconds gives 1 day, 26 % 24 = 2 hours, 1563 % 60 = 3 minutes and 4 seconds,
	// printed as [01:02:03:04].
	const long up = uptime_seconds < 0 ? 0 : uptime_seconds;
	std::fprintf(stream, "[%s][%02d:%02d:%02d:%02d]\n", when, static_cast<int>(up / 86400),
		     static_cast<int>(up / 3600 % 24), static_cast<int>(up / 60 % 60),
		     static_cast<int>(up % 60));
	std::fputs("Brisa ZEM State:\n", stream);
	std::fprintf(stream, "Device: IP=\"%s\"", IP(c.Device_IP).c_str());
	std::fprintf(stream, " Mask=\"%s\"", IP(c.Device_Mask).c_str());
	std::fprintf(stream, " Gateway=\"%s\"", IP(c.Device_Gateway).c_str());
	MAC_Print(stream, " MAC=%02X:%02X:%02X:%02X:%02X:%02X\n", c.Device_MAC);
	std::fprintf(stream, "DSCP: %d\n", c.DSCP);
	std::fputs("Link: ", stream);
	static constexpr const char *Ports[] = {"ETH1:", "ETH2:", "ETH3:", "ETH4:", "HWTX:"};
	// Bit k belongs to name k - 1, so bit 0 is skipped: a link value of 0x22 has bits 1 and 5 set
	// and shows ETH1 and HWTX as UP, the others as DOWN.
	for (int k = 1; k <= 5; ++k)
		std::fprintf(stream, "%s%s ", Ports[k - 1], (c.SW_Eth_Link & (1u << k)) ? "UP" : "DOWN");
	std::fputc('\n', stream);
	std::fprintf(stream, "VLAN: Enable=\"%s\"\n", Yes_No(c.VLAN_Enable));
	if (c.VLAN_Enable) {
		// An ID of 0 is marked, giving "ID=0(disabled)"; the addressing that follows is printed
		// either way.
		std::fprintf(stream, "Control VLAN: ID=%d%s IP=\"%s\"", c.Control_VLAN_ID,
			     c.Control_VLAN_ID == 0 ? "(disabled)" : "", IP(c.Control_VLAN_IP).c_str());
		std::fprintf(stream, " Mask=\"%s\"", IP(c.Control_VLAN_Mask).c_str());
		std::fprintf(stream, " Gateway=\"%s\"", IP(c.Control_VLAN_Gateway).c_str());
		MAC_Print(stream, " MAC=%02X:%02X:%02X:%02X:%02X:%02X", c.Control_VLAN_MAC);
		std::fprintf(stream, " QOS=%d\n", c.TDM_VLAN_QOS);
		std::fprintf(stream, "TDM VLAN: ID=%d%s IP=\"%s\"", c.TDM_VLAN_ID,
			     c.TDM_VLAN_ID == 0 ? "(disabled)" : "", IP(c.TDM_VLAN_IP).c_str());
		std::fprintf(stream, " Mask=\"%s\"", IP(c.TDM_VLAN_Mask).c_str());
		std::fprintf(stream, " Gateway=\"%s\"", IP(c.TDM_VLAN_Gateway).c_str());
		MAC_Print(stream, " MAC=%02X:%02X:%02X:%02X:%02X:%02X\n", c.TDM_VLAN_MAC);
	}
	const Description_Column_t column(record.State.Channels, count);
	column.Head(stream, count,
		    "M/S En LocPort: Link: RemoteIP:    RemPort: Mode: IN: OUT: RM:  BUF: Intervals: Code: "
		    "Slip: Flags:\n");
	for (int i = 0; i < count; ++i) {
		const ZEM_State_Channel_Struct_t &ch = record.State.Channels[i];
		column.Row_Start(stream, count, i, ch);
		// The seven trailing %s take the error flags. Each one set adds its word with a leading
		// space and each clear one adds nothing, so LOS and RAI together end the row with " LOS
		// RAI".
		std::fprintf(stream,
			     " %1s %3s  %5d    %3s  %-15s %5d %2s %3s  %1d  %1d   %3d %5d  %08X %5d %5d%s%s%s%s%s%s%s",
			     ch.Master ? "M" : "S", Yes_No(ch.Enable), ch.Local_Port, Yes_No(ch.Link_Status),
			     IP(ch.Remote_IP).c_str(), ch.Remote_Port, Framing(ch.Mode_E0),
			     Line_Code(ch.Mode_E0, ch.Mode_AMI, ch.Mode_OMC), ch.OMC_Code_IN,
			     ch.OMC_Code_OUT, ch.Reset_Mode, ch.E1_Buf_Size, record.Ex.Intervals[i],
			     ch.Code_Error_Count, ch.Slip_Error_Count, ch.Error_LOS ? " LOS" : "",
			     ch.Error_AIS ? " AIS" : "", ch.Error_LOF ? " LOF" : "",
			     ch.Error_LOMF ? " LOMF" : "", ch.Error_RAI ? " RAI" : "",
			     ch.Error_MRAI ? " MRAI" : "", ch.Error_10E3 ? " 10E3" : "");
		// Unlike the configuration table, which prints " no", a row without loopback gets nothing
		// here.
		if (ch.Loopback)
			std::fprintf(stream, " LB:%s", Loopback_Flags_Str(ch.Loopback).c_str());
		std::fputc('\n', stream);
	}
}

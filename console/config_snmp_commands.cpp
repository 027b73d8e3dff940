// The SNMP commands of the configuration group: agent and trap settings, the choice of the
// reported events per E1 channel and per Ethernet front port, and their views.

#include "console/config_commands.h"

#include "common/fixed_text.h"
#include "common/text_checks.h"

namespace {

// Event words in the order of the channel's enable bytes: the up switch of event k is byte
// 2k, the down switch 2k + 1; then the code and slip level switches.
constexpr const char *Event_Words[] = {"link", "los", "ais", "lof", "lomf", "rai", "mrai", "10e3"};
// Each header is five characters wide, like the text from Event_Pair, so columns line up. The
// order must match Event_Words, because Get_Channel_Events indexes both by the same number.
constexpr const char *Event_Headers[] = {" Link", "  LOS", "  AIS", "  LOF", " LOMF", "  RAI", " MRAI", " 10e3"};
// Must equal the length of both word arrays. It also fixes where the two level switches begin:
// eight pairs take bytes 0 to 15, so these are bytes 16 and 17.
constexpr int Event_Count = 8;
// Front ports 1 to 4 as bits of the Ethernet event masks.
constexpr uint8_t Ethernet_All_Ports = 30;
// Upper limit for typed port numbers; Ethernet_All_Ports and All_Ports have to agree with it.
constexpr int Ethernet_Ports = 4;

ZEM_Config_Common_Struct_t &Common(Config_Command_Context_t &c)
{
	return c.Edit.Config.Common;
}

// Treats the channel's event switches as one byte array that starts at the link up switch. This
// depends on the record layout: the switches must stay adjacent single bytes in the order of
// Event_Words, up before down. Moving or inserting a member there would shift the meaning of every
// index used below.
uint8_t *Events(ZEM_Config_Channel_Struct_t &channel)
{
	return &channel.Event_Link_UP_Enable;
}

// Gives the event's pair number, such as 3 for lof, or -1 for an unknown word. Callers must test
// the sign before using it as an index.
int Event_Index(const std::string &word)
{
	for (int k = 0; k < Event_Count; k++)
		if (word == Event_Words[k])
			return k;
	return -1;
}

// The stored number 2 is shown as 2c, while 1 and 3 are shown as they are.
const char *Version_Text(int version)
{
	return version == 1 ? "1" : version == 2 ? "2c" : version == 3 ? "3" : "";
}

void Set_SNMP(Config_Command_Context_t &c)
{
	Common(c).SNMP_Enable = Config_Enable_Word(c.Last());
}

void Set_Version(Config_Command_Context_t &c)
{
	const int version = Config_Decimal(c.Last());
	// A word without digits reads as 0 and is refused by the lower limit. A refused version keeps
	// the old one without a message.
	if (version >= 1 && version <= 3)
		Common(c).SNMP_Version = version;
}

void Set_Read_Community(Config_Command_Context_t &c)
{
	Config_Quoted_Text_Store(c, Common(c).SNMP_Read_Community, "SNMP Read Community", c.Word(5));
}

void Set_Write_Community(Config_Command_Context_t &c)
{
	Config_Quoted_Text_Store(c, Common(c).SNMP_Write_Community, "SNMP Write Community", c.Word(5));
}

void Set_Trap(Config_Command_Context_t &c)
{
	Common(c).SNMP_Trap_Enable = Config_Enable_Word(c.Last());
}

void Set_Trap_Version(Config_Command_Context_t &c)
{
	// Kept apart from the agent's version, with the same limits, so traps may use another version
	// than the agent.
	const int version = Config_Decimal(c.Last());
	if (version >= 1 && version <= 3)
		Common(c).SNMP_Trap_Version = version;
}

void Set_Trap_Community(Config_Command_Context_t &c)
{
	Config_Quoted_Text_Store(c, Common(c).SNMP_Trap_Community, "SNMP Trap Community", c.Word(5));
}

void Set_Trap_Destination_IP(Config_Command_Context_t &c)
{
	Config_Address_Set(Common(c).SNMP_Trap_Destination_IP, c.Last());
}

void Set_Trap_Destination_Port(Config_Command_Context_t &c)
{
	const int port = Config_Decimal(c.Last());
	// Refuses anything that does not fit a 16-bit port number: 70000 leaves the old port in place.
	if (port >= 0 && port <= 65535)
		Common(c).SNMP_Trap_Destination_Port = port;
}

void Set_Trap_Inform_Mode(Config_Command_Context_t &c)
{
	Common(c).SNMP_Trap_Inform_Mode_Enable = Config_Enable_Word(c.Last());
}

void Set_Trap_Inform_Timeout(Config_Command_Context_t &c)
{
	const int value = Config_Decimal(c.Last());
	// Only negative values are refused; 0 is stored.
	if (value >= 0)
		Common(c).SNMP_Trap_Inform_Timeout = value;
}

void Set_Trap_Inform_Retry_Times(Config_Command_Context_t &c)
{
	const int value = Config_Decimal(c.Last());
	if (value >= 0)
		Common(c).SNMP_Trap_Inform_Retry_Times = value;
}

// Writes the whole run of switch bytes, as far as ZEM_CONFIG_CHANNEL_EVENTS reaches, without
// regard to direction. The index must already be a valid record index.
void E1_Events_All_Set(Config_Command_Context_t &c, int index, uint8_t on)
{
	uint8_t *events = Events(c.Edit.Config.Channels[index]);
	for (int e = 0; e < ZEM_CONFIG_CHANNEL_EVENTS; e++)
		events[e] = on;
}

// Covers the channels in use, not the whole array. The second limit keeps the index inside the
// range that Channel_Indexes also enforces.
void E1_Events_In_Use_Set(Config_Command_Context_t &c, uint8_t on)
{
	for (int index = 0; index < c.Channels_Used && index < ZEM_CHANNELS_MAX; index++)
		E1_Events_All_Set(c, index, on);
}

// Sets both directions for all four ports. Bit number equals port number and bit 0 is unused, so
// the full mask is 2 + 4 + 8 + 16 = 30.
void Ethernet_Events_Set(Config_Command_Context_t &c, uint8_t on)
{
	Common(c).SW_Eth_Event_Link_Up_Enable = on ? Ethernet_All_Ports : 0;
	Common(c).SW_Eth_Event_Link_Down_Enable = on ? Ethernet_All_Ports : 0;
}

// Switches E1 and Ethernet events together with one value. Channels beyond the count in use keep
// their settings.
void Set_All_Events(Config_Command_Context_t &c)
{
	const uint8_t on = Config_Enable_Word(c.Last());
	E1_Events_In_Use_Set(c, on);
	Ethernet_Events_Set(c, on);
}

// Same work as Set_All_Events, but only for the kinds listed at word 4. A kind that is not listed
// keeps its switches, and other words are ignored.
void Set_All_Kind_Events(Config_Command_Context_t &c)
{
	const uint8_t on = Config_Enable_Word(c.Last());
	for (const std::string &word : c.List(4)) {
		if (word == "e1")
			E1_Events_In_Use_Set(c, on);
		else if (word == "ethernet")
			Ethernet_Events_Set(c, on);
	}
}

// config set snmp channel <list> event e1 ...: the channel list is word 4.
void Set_Channel_All_Events(Config_Command_Context_t &c)
{
	const uint8_t on = Config_Enable_Word(c.Last());
	for (int index : c.Channel_Indexes(4))
		E1_Events_All_Set(c, index, on);
}

// Shared by the two directed setters. The channels are word 4 and the directions word 8, and each
// combination of channel, event and direction gets the value of the last word. Event lof is number
// 3, so up writes byte 6 and down byte 7. The kinds must lie from 0 to 7.
void Directed_Events_Set(Config_Command_Context_t &c, const std::vector<int> &kinds)
{
	const uint8_t on = Config_Enable_Word(c.Last());
	for (int index : c.Channel_Indexes(4)) {
		uint8_t *events = Events(c.Edit.Config.Channels[index]);
		for (int kind : kinds)
			for (const std::string &direction : c.List(8)) {
				// A direction that is not listed leaves its byte alone, so up and down can be
				// switched separately.
				if (direction == "up")
					events[2 * kind] = on;
				else if (direction == "down")
					events[2 * kind + 1] = on;
			}
	}
}

void Set_Channel_All_Directed_Events(Config_Command_Context_t &c)
{
	// Names the eight events that have an up and a down switch. The two level switches after them
	// have no direction and stay as they are, which is the difference from Set_Channel_All_Events.
	Directed_Events_Set(c, {0, 1, 2, 3, 4, 5, 6, 7});
}

void Set_Channel_Events(Config_Command_Context_t &c)
{
	// Words that Event_Index does not know are left out here, so no negative number reaches the
	// byte arithmetic in Directed_Events_Set.
	std::vector<int> kinds;
	for (const std::string &word : c.List(7))
		if (const int kind = Event_Index(word); kind >= 0)
			kinds.push_back(kind);
	Directed_Events_Set(c, kinds);
}

// One level for all channels: the channel list is not used.
void Set_Code_Level(Config_Command_Context_t &c)
{
	const int level = Config_Decimal(c.Last());
	if (level >= 0)
		Common(c).Code_Error_Count_Level = level;
}

void Set_Slip_Level(Config_Command_Context_t &c)
{
	const int level = Config_Decimal(c.Last());
	if (level >= 0)
		Common(c).Slip_Error_Count_Level = level;
}

// Ports come from word 5 and directions from word 8. A port outside 1 to 4 is skipped and the rest
// of the list is still carried out.
void Set_Ethernet_Port_Events(Config_Command_Context_t &c)
{
	const bool on = Config_Enable_Word(c.Last());
	for (const std::string &value : c.List(5)) {
		const int port = Config_Decimal(value);
		if (port < 1 || port > Ethernet_Ports)
			continue;
		// The port number is the bit number: port 3 gives 0x08. Disabling up for port 3 on a full
		// mask of 30 leaves 22.
		const uint8_t bit = static_cast<uint8_t>(1u << port);
		for (const std::string &direction : c.List(8)) {
			// Picks the mask that belongs to the direction, or null for another word, which the
			// test below then skips.
			uint8_t *mask = direction == "up"     ? &Common(c).SW_Eth_Event_Link_Up_Enable
					: direction == "down" ? &Common(c).SW_Eth_Event_Link_Down_Enable
							      : nullptr;
			if (mask)
				*mask = on ? (*mask | bit) : (*mask & ~bit);
		}
	}
}

// ---------------------------------------------------------------- views

void Get_SNMP(Config_Command_Context_t &c)
{
	const auto &m = Common(c);
	// Versions are printed as stored numbers here, so 2 appears as 2, whereas Get_Version writes
	// 2c.
	std::fprintf(c.Out,
		     "\n\nSNMP: %s Version: %d\n Trap: %s Version: %d Destination: IP: %s Port: %d\n Inform Mode: %s "
		     "Timeout: %d Retry Times: %d\n",
		     Config_Enabled_Text(m.SNMP_Enable), m.SNMP_Version, Config_Enabled_Text(m.SNMP_Trap_Enable),
		     m.SNMP_Trap_Version, IP_Str_From_Value(m.SNMP_Trap_Destination_IP).c_str(),
		     m.SNMP_Trap_Destination_Port, Config_Enabled_Text(m.SNMP_Trap_Inform_Mode_Enable),
		     m.SNMP_Trap_Inform_Timeout, m.SNMP_Trap_Inform_Retry_Times);
}

void Get_Version(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Version: %s\n", Version_Text(Common(c).SNMP_Version));
}

// The community views print from Fixed_Text_String, which yields a string that can be handed on as
// a zero-terminated text for the %s format.
void Get_Read_Community(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Read Community: \"%s\"\n", Fixed_Text_String(Common(c).SNMP_Read_Community).c_str());
}

void Get_Write_Community(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Write Community: \"%s\"\n",
		     Fixed_Text_String(Common(c).SNMP_Write_Community).c_str());
}

void Get_Trap(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap: %s\n", Config_Enabled_Text(Common(c).SNMP_Trap_Enable));
}

void Get_Trap_Version(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap Version: %s\n", Version_Text(Common(c).SNMP_Trap_Version));
}

void Get_Trap_Community(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap Community: \"%s\"\n", Fixed_Text_String(Common(c).SNMP_Trap_Community).c_str());
}

void Get_Trap_Destination_IP(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap Destination IP: \"%s\"\n",
		     IP_Str_From_Value(Common(c).SNMP_Trap_Destination_IP).c_str());
}

void Get_Trap_Destination_Port(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap Destination Port: %d\n", Common(c).SNMP_Trap_Destination_Port);
}

void Get_Trap_Inform_Mode(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap Inform Mode: %s\n", Config_Enabled_Text(Common(c).SNMP_Trap_Inform_Mode_Enable));
}

void Get_Trap_Inform_Timeout(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap Inform Mode Timeout: %d\n", Common(c).SNMP_Trap_Inform_Timeout);
}

void Get_Trap_Inform_Retry_Times(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Trap Inform Mode Retry Times: %d\n", Common(c).SNMP_Trap_Inform_Retry_Times);
}

// The level lies in the common part of the record, so the answer is the same for all channels and
// the command's channel list is not read. Get_Slip_Level works the same way.
void Get_Code_Level(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Event E1 Code Error Level: %d\n", Common(c).Code_Error_Count_Level);
}

void Get_Slip_Level(Config_Command_Context_t &c)
{
	std::fprintf(c.Out, "\n\nSNMP Event E1 Slip Error Level: %d\n", Common(c).Slip_Error_Count_Level);
}

// Builds five characters: two blanks, the up mark, a slash and the down mark. With only up enabled
// the text is U/- after the blanks. The closing 0 ends the array as a C string, which the
// conversion to std::string needs.
std::string Event_Pair(const uint8_t *events, int kind)
{
	const char pair[] = {' ', ' ', events[2 * kind] ? 'U' : '-', '/', events[2 * kind + 1] ? 'D' : '-', 0};
	return pair;
}

// One line per channel in use, numbered from 1. The title comes from the caller because the views
// need different leading line breaks. The heading is a fixed text, so its column order and widths
// must follow Event_Words and Event_Pair.
std::string E1_Event_Table(Config_Command_Context_t &c, const char *title)
{
	std::string text = std::string(title) + "Ch Link  LOS  AIS  LOF LOMF  RAI MRAI 10e3 Code Slip\n";
	for (int index = 0; index < c.Channels_Used && index < ZEM_CHANNELS_MAX; index++) {
		const uint8_t *events = Events(c.Edit.Config.Channels[index]);
		char number[16];
		std::snprintf(number, sizeof number, "%2d", index + 1);
		text += number;
		for (int kind = 0; kind < Event_Count; kind++)
			text += Event_Pair(events, kind);
		// Code and slip have one switch each instead of a pair, shown as plus or minus. Three
		// blanks before and one after keep them five characters wide like the other columns.
		text += std::string("   ") + (events[16] ? '+' : '-') + " ";
		text += std::string("   ") + (events[17] ? '+' : '-') + " \n";
	}
	return text;
}

// Prints the ports in the order given, reading each port's bit from the two masks. An up mask of 8
// and a down mask of 0 show port 3 as U/-. The ports are used as shift counts unchecked, so
// callers pass only 1 to 4.
std::string Ethernet_Event_Table(Config_Command_Context_t &c, const std::vector<int> &ports)
{
	const auto &m = Common(c);
	std::string text = "\nSNMP Ethernet Events:\nPort Link\n";
	for (int port : ports) {
		char line[32];
		std::snprintf(line, sizeof line, "%4d  %c/%c\n", port, (m.SW_Eth_Event_Link_Up_Enable >> port) & 1 ? 'U' : '-',
			      (m.SW_Eth_Event_Link_Down_Enable >> port) & 1 ? 'D' : '-');
		text += line;
	}
	return text;
}

// The fixed port list for the views that take no port numbers; it has to match Ethernet_Ports.
const std::vector<int> All_Ports = {1, 2, 3, 4};

void Get_All_Events(Config_Command_Context_t &c)
{
	const std::string text = E1_Event_Table(c, "\n\nSNMP E1 Events:\n") + Ethernet_Event_Table(c, All_Ports);
	std::fputs(text.c_str(), c.Out);
}

// Joins the tables in the order the kinds were typed, so ethernet,e1 shows the ports first. A kind
// listed twice is shown twice.
void Get_All_Kind_Events(Config_Command_Context_t &c)
{
	std::string text;
	for (const std::string &word : c.List(4)) {
		if (word == "e1")
			text += E1_Event_Table(c, "\nSNMP E1 Events:\n");
		else if (word == "ethernet")
			text += Ethernet_Event_Table(c, All_Ports);
	}
	std::fputs(text.c_str(), c.Out);
}

// Shows chosen events for chosen channels. The same list of kinds drives the heading and the rows,
// so they stay aligned. For los,lof and channel 1 with only los up enabled, the row has U/- under
// LOS and -/- under LOF.
void Get_Channel_Events(Config_Command_Context_t &c)
{
	std::vector<int> kinds;
	for (const std::string &word : c.List(7))
		if (const int kind = Event_Index(word); kind >= 0)
			kinds.push_back(kind);
	std::string text = "\nSNMP E1 Events:\nCh";
	for (int kind : kinds)
		text += Event_Headers[kind];
	text += "\n";
	// Follows the typed channel list and not the count in use, so a channel beyond that count can
	// be shown as well.
	for (int index : c.Channel_Indexes(4)) {
		const uint8_t *events = Events(c.Edit.Config.Channels[index]);
		char number[16];
		std::snprintf(number, sizeof number, "%2d", index + 1);
		text += number;
		for (int kind : kinds)
			text += Event_Pair(events, kind);
		text += "\n";
	}
	std::fputs(text.c_str(), c.Out);
}

void Get_Ethernet_Port_Events(Config_Command_Context_t &c)
{
	std::vector<int> ports;
	// Filters the ports before the table is built, because Ethernet_Event_Table shifts by them
	// without a check of its own.
	for (const std::string &value : c.List(5))
		if (const int port = Config_Decimal(value); port >= 1 && port <= Ethernet_Ports)
			ports.push_back(port);
	std::fputs(Ethernet_Event_Table(c, ports).c_str(), c.Out);
}

// An event setter and its view must agree on the byte and bit layout described above. A new
// command needs a row here to be reached, since the dispatcher knows only the identifiers listed
// in the tables.
const Config_Command_Entry_t SNMP_Table[] = {
	{ZEM_Cli_Command_ID_config_set_snmp_enable_disable, Set_SNMP},
	{ZEM_Cli_Command_ID_config_set_snmp_version, Set_Version},
	{ZEM_Cli_Command_ID_config_set_snmp_read_community, Set_Read_Community},
	{ZEM_Cli_Command_ID_config_set_snmp_write_community, Set_Write_Community},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_enable_disable, Set_Trap},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_version, Set_Trap_Version},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_community, Set_Trap_Community},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_destination_ip, Set_Trap_Destination_IP},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_destination_port, Set_Trap_Destination_Port},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_inform_mode_enable_disable, Set_Trap_Inform_Mode},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_inform_timeout, Set_Trap_Inform_Timeout},
	{ZEM_Cli_Command_ID_config_set_snmp_trap_inform_retry_times, Set_Trap_Inform_Retry_Times},
	{ZEM_Cli_Command_ID_config_set_snmp_all_events_enable_disable, Set_All_Events},
	{ZEM_Cli_Command_ID_config_set_snmp_all_e1_ethernet_events_enable_disable, Set_All_Kind_Events},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_all_enable_disable, Set_Channel_All_Events},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_all_up_down_enable_disable, Set_Channel_All_Directed_Events},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_link_to_slip_up_down_enable_disable, Set_Channel_Events},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_code_level, Set_Code_Level},
	{ZEM_Cli_Command_ID_config_set_snmp_channel_event_e1_slip_level, Set_Slip_Level},
	{ZEM_Cli_Command_ID_config_set_snmp_ethernet_port_event_link_up_down_enable_disable, Set_Ethernet_Port_Events},
	{ZEM_Cli_Command_ID_config_get_snmp, Get_SNMP},
	{ZEM_Cli_Command_ID_config_get_snmp_version, Get_Version},
	{ZEM_Cli_Command_ID_config_get_snmp_read_community, Get_Read_Community},
	{ZEM_Cli_Command_ID_config_get_snmp_write_community, Get_Write_Community},
	{ZEM_Cli_Command_ID_config_get_snmp_trap, Get_Trap},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_version, Get_Trap_Version},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_community, Get_Trap_Community},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_destination_ip, Get_Trap_Destination_IP},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_destination_port, Get_Trap_Destination_Port},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_inform_mode, Get_Trap_Inform_Mode},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_inform_timeout, Get_Trap_Inform_Timeout},
	{ZEM_Cli_Command_ID_config_get_snmp_trap_inform_retry_times, Get_Trap_Inform_Retry_Times},
	{ZEM_Cli_Command_ID_config_get_snmp_all_events, Get_All_Events},
	{ZEM_Cli_Command_ID_config_get_snmp_all_e1_ethernet_events, Get_All_Kind_Events},
	{ZEM_Cli_Command_ID_config_get_snmp_channel_event_e1_link_to_slip, Get_Channel_Events},
	{ZEM_Cli_Command_ID_config_get_snmp_channel_event_e1_code_level, Get_Code_Level},
	{ZEM_Cli_Command_ID_config_get_snmp_channel_event_e1_slip_level, Get_Slip_Level},
	{ZEM_Cli_Command_ID_config_get_snmp_ethernet_port_event_link, Get_Ethernet_Port_Events},
};

} // namespace

// Hands the table to the dispatcher, which copies its function pointers into the lookup array when
// that array is first built.
std::span<const Config_Command_Entry_t> Config_SNMP_Commands()
{
	return SNMP_Table;
}

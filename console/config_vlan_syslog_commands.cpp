// The VLAN and syslog commands of the configuration group: setters of the control and TDM
// interfaces and of the remote syslog, and their tables and views.

#include "console/channel_table.h"
#include "console/config_commands.h"

#include "common/text_checks.h"

namespace {

// The handlers here serve VLAN and syslog commands by reading words from the command context and
// changing or printing the common section of its edit record. The table at the end pairs command
// identifiers with handlers, and the one public function hands that table out. Both VLAN
// interfaces share one set of setters, which reach the right fields through a bundle of references
// chosen by a command word. The getters print from the same edit record, so they show values set
// earlier even before those are applied.
ZEM_Config_Common_Struct_t &Common(Config_Command_Context_t &c)
{
	return c.Edit.Config.Common;
}

// The members of one VLAN interface.
struct VLAN_Fields_t {
	// The members are references, so an assignment through this struct lands in the configuration
	// record itself, and the struct must not outlive that record.
	int32_t &ID;
	int32_t &IP;
	uint8_t &IP_Force;
	int32_t &Mask;
	uint8_t &Mask_Force;
	int32_t &Gateway;
	uint8_t &Gateway_Force;
	// A reference to the whole array keeps its length of 6, which std::begin, std::end and the
	// range loop in Row depend on.
	uint8_t (&MAC)[6];
	uint8_t &MAC_Force;
};

VLAN_Fields_t Control(ZEM_Config_Common_Struct_t &m)
{
	// The initialisers bind by position. Neighbours such as the address and mask share a type, so
	// a swapped pair would still compile and write the wrong field.
	return {m.Control_VLAN_ID,	m.Control_VLAN_IP,	m.Control_VLAN_IP_Force,
		m.Control_VLAN_Mask,	m.Control_VLAN_Mask_Force, m.Control_VLAN_Gateway,
		m.Control_VLAN_Gateway_Force, m.Control_VLAN_MAC, m.Control_VLAN_MAC_Force};
}

VLAN_Fields_t TDM(ZEM_Config_Common_Struct_t &m)
{
	return {m.TDM_VLAN_ID,	   m.TDM_VLAN_IP,	m.TDM_VLAN_IP_Force,
		m.TDM_VLAN_Mask,	   m.TDM_VLAN_Mask_Force, m.TDM_VLAN_Gateway,
		m.TDM_VLAN_Gateway_Force, m.TDM_VLAN_MAC,	m.TDM_VLAN_MAC_Force};
}

// config set vlan <control|tdm> <field> <value>: the interface is word 3.
VLAN_Fields_t Interface(Config_Command_Context_t &c)
{
	// Any word other than "tdm" selects the control interface, so this relies on the command
	// having been matched beforehand.
	return c.Word(3) == "tdm" ? TDM(Common(c)) : Control(Common(c));
}

void Set_VLAN(Config_Command_Context_t &c)
{
	// This one switch covers both interfaces, so word 3 is not consulted.
	Common(c).VLAN_Enable = Config_Enable_Word(c.Last());
}

void Set_VID(Config_Command_Context_t &c)
{
	Interface(c).ID = Config_Decimal(c.Last());
}

void Set_IP(Config_Command_Context_t &c)
{
	Config_Address_Set(Interface(c).IP, c.Last());
}

void Set_IP_Force(Config_Command_Context_t &c)
{
	// The flag is stored apart from the address: turning it off keeps the address, and setting an
	// address leaves the flag as it was.
	Interface(c).IP_Force = Config_Enable_Word(c.Last());
}

void Set_Mask(Config_Command_Context_t &c)
{
	Config_Address_Set(Interface(c).Mask, c.Last());
}

void Set_Mask_Force(Config_Command_Context_t &c)
{
	Interface(c).Mask_Force = Config_Enable_Word(c.Last());
}

void Set_Gateway(Config_Command_Context_t &c)
{
	Config_Address_Set(Interface(c).Gateway, c.Last());
}

void Set_Gateway_Force(Config_Command_Context_t &c)
{
	Interface(c).Gateway_Force = Config_Enable_Word(c.Last());
}

void Set_MAC(Config_Command_Context_t &c)
{
	MAC_Str_To_Bytes(Interface(c).MAC, c.Last().c_str());
}

void Set_MAC_Force(Config_Command_Context_t &c)
{
	Interface(c).MAC_Force = Config_Enable_Word(c.Last());
}

// Copies the values out of the record and works out which of them count as on. A value that is off
// is still carried in the row.
VLAN_Table_Row_t Row(const char *name, const VLAN_Fields_t &f)
{
	VLAN_Table_Row_t row;
	row.Name = name;
	row.VID = f.ID;
	row.IP = f.IP;
	row.Mask = f.Mask;
	row.Gateway = f.Gateway;
	std::copy(std::begin(f.MAC), std::end(f.MAC), row.MAC);
	// The VLAN ID has no flag of its own, so 0 means off.
	row.VID_On = f.ID != 0;
	// The address needs both a value and its flag: a non-zero IP with IP_Force 0 gives IP_On
	// false.
	row.IP_On = f.IP != 0 && f.IP_Force;
	// The mask goes by its flag alone, so a zero mask with the flag set is on.
	row.Mask_On = f.Mask_Force != 0;
	row.Gateway_On = f.Gateway != 0 && f.Gateway_Force;
	// One non-zero byte is enough for a MAC to count as set: 00:00:00:00:00:01 does, all zeros
	// does not.
	bool mac = false;
	for (uint8_t byte : f.MAC)
		mac = mac || byte;
	row.MAC_On = mac && f.MAC_Force;
	return row;
}

VLAN_Table_Row_t Row_Of_Word(Config_Command_Context_t &c, const std::string &word)
{
	return word == "tdm" ? Row("tdm", TDM(Common(c))) : Row("control", Control(Common(c)));
}

void Get_VLAN(Config_Command_Context_t &c)
{
	const auto &columns = VLAN_Columns_All();
	std::string text = std::string("\n\nVLAN: ") + Config_Enabled_Text(Common(c).VLAN_Enable) + "\n";
	// The header and both rows take the same column list, which keeps them matched.
	text += VLAN_Table_Header(columns);
	text += VLAN_Table_Line(Row_Of_Word(c, "control"), columns);
	text += VLAN_Table_Line(Row_Of_Word(c, "tdm"), columns);
	std::fputs(text.c_str(), c.Out);
}

void Get_VLAN_Rows(Config_Command_Context_t &c)
{
	const auto &columns = VLAN_Columns_All();
	std::string text = "\n\n" + VLAN_Table_Header(columns);
	for (const std::string &word : c.List(3))
		text += VLAN_Table_Line(Row_Of_Word(c, word), columns);
	std::fputs(text.c_str(), c.Out);
}

void Get_VLAN_Rows_Columns(Config_Command_Context_t &c)
{
	std::vector<VLAN_Column_t> columns;
	// Columns follow the order of the words, and a word that names no column is skipped.
	for (const std::string &word : c.List(4))
		if (const auto column = VLAN_Column_From_Word(word))
			columns.push_back(*column);
	std::string text = "\n\n" + VLAN_Table_Header(columns);
	for (const std::string &word : c.List(3))
		text += VLAN_Table_Line(Row_Of_Word(c, word), columns);
	std::fputs(text.c_str(), c.Out);
}

void Set_Syslog(Config_Command_Context_t &c)
{
	Common(c).SYSLOG_Enable = Config_Enable_Word(c.Last());
}

void Set_Syslog_Local_Port(Config_Command_Context_t &c)
{
	Common(c).SYSLOG_Local_Port = Config_Decimal(c.Last());
}

void Set_Syslog_Remote_IP(Config_Command_Context_t &c)
{
	Config_Address_Set(Common(c).SYSLOG_Remote_IP, c.Last());
}

void Set_Syslog_Remote_Port(Config_Command_Context_t &c)
{
	Common(c).SYSLOG_Remote_Port = Config_Decimal(c.Last());
}

// Fields come out in the order of the words, and an unknown word adds nothing. With local port
// 5000 and remote port 514, the words remote_port, local_port print "SYSLOG: remote_port: 514
// local_port: 5000".
void Syslog_Print(Config_Command_Context_t &c, const std::vector<std::string> &words)
{
	const auto &common = Common(c);
	std::string text = "\n\nSYSLOG:";
	for (const std::string &word : words) {
		if (word == "local_port")
			text += " local_port: " + std::to_string(common.SYSLOG_Local_Port);
		else if (word == "remote_ip")
			text += " remote_ip: " + IP_Str_From_Value(common.SYSLOG_Remote_IP);
		else if (word == "remote_port")
			text += " remote_port: " + std::to_string(common.SYSLOG_Remote_Port);
	}
	std::fprintf(c.Out, "%s\n", text.c_str());
}

void Get_Syslog(Config_Command_Context_t &c)
{
	Syslog_Print(c, {"local_port", "remote_ip", "remote_port"});
}

void Get_Syslog_Fields(Config_Command_Context_t &c)
{
	Syslog_Print(c, c.List(3));
}

// The control and tdm identifiers share handlers, which tell the interfaces apart by word 3 and
// not by the identifier.
const Config_Command_Entry_t VLAN_Syslog_Table[] = {
	{ZEM_Cli_Command_ID_config_set_vlan_enable_disable, Set_VLAN},
	{ZEM_Cli_Command_ID_config_set_vlan_control_vid, Set_VID},
	{ZEM_Cli_Command_ID_config_set_vlan_control_ip, Set_IP},
	{ZEM_Cli_Command_ID_config_set_vlan_control_ip_enable_disable, Set_IP_Force},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mask, Set_Mask},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mask_enable_disable, Set_Mask_Force},
	{ZEM_Cli_Command_ID_config_set_vlan_control_gateway, Set_Gateway},
	{ZEM_Cli_Command_ID_config_set_vlan_control_gateway_enable_disable, Set_Gateway_Force},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mac, Set_MAC},
	{ZEM_Cli_Command_ID_config_set_vlan_control_mac_enable_disable, Set_MAC_Force},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_vid, Set_VID},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_ip, Set_IP},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_ip_enable_disable, Set_IP_Force},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mask, Set_Mask},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mask_enable_disable, Set_Mask_Force},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_gateway, Set_Gateway},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_gateway_enable_disable, Set_Gateway_Force},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mac, Set_MAC},
	{ZEM_Cli_Command_ID_config_set_vlan_tdm_mac_enable_disable, Set_MAC_Force},
	{ZEM_Cli_Command_ID_config_get_vlan, Get_VLAN},
	{ZEM_Cli_Command_ID_config_get_vlan_control_tdm, Get_VLAN_Rows},
	{ZEM_Cli_Command_ID_config_get_vlan_control_tdm_vid_ip_etc, Get_VLAN_Rows_Columns},
	{ZEM_Cli_Command_ID_config_set_syslog_enable_disable, Set_Syslog},
	{ZEM_Cli_Command_ID_config_set_syslog_local_port, Set_Syslog_Local_Port},
	{ZEM_Cli_Command_ID_config_set_syslog_remote_ip, Set_Syslog_Remote_IP},
	{ZEM_Cli_Command_ID_config_set_syslog_remote_port, Set_Syslog_Remote_Port},
	{ZEM_Cli_Command_ID_config_get_syslog, Get_Syslog},
	{ZEM_Cli_Command_ID_config_get_syslog_local_port_remote_ip_remote_port, Get_Syslog_Fields},
};

} // namespace

// The span views a static array, so it stays valid for the whole run and takes its length from the
// table.
std::span<const Config_Command_Entry_t> Config_VLAN_Syslog_Commands()
{
	return VLAN_Syslog_Table;
}

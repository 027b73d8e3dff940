#pragma once
// The console's channel and VLAN tables: the cells, their widths and the "en"/"dis" marks laid
// out once for the configuration views and the status views. Each view fills rows from its own
// record and decides its own columns and marks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"

// Columns after the channel group, in the order of the full tables.
enum class Channel_Column_t {
	Local_Port,
	Link,
	Remote_IP,
	Remote_Port,
	Mode,
	OMC_Code_IN,
	OMC_Code_OUT,
	Reset_Mode,
	Buffer_Size,
	Intervals,
	Loopback,
};

// The column of a word of the column lists ("local_port" ... "loopback").
std::optional<Channel_Column_t> Channel_Column_From_Word(std::string_view word);

// One channel as the tables show it.
struct Channel_Table_Row_t {
	int Number = 0;	// as typed, 1-based
	std::string Description;
	uint8_t Master = 0;
	uint8_t Enable = 0;
	int32_t Local_Port = 0;
	uint8_t Link = 0;
	int32_t Remote_IP = 0;
	int32_t Remote_Port = 0;
	uint8_t Mode_E0 = 0;
	uint8_t Mode_AMI = 0;
	uint8_t Mode_OMC = 0;
	int OMC_Code_IN = 0;
	int OMC_Code_OUT = 0;
	int32_t Reset_Mode = 0;
	int32_t E1_Buf_Size = 0;
	uint32_t Intervals = 0;
	uint8_t Loopback = 0;
};

// Channel index (0-based) of the edit configuration or of the state record; the number shown
// is index + 1.
Channel_Table_Row_t Channel_Table_Row_From_Config(const ZEM_Config_Record_t &record, int index);
Channel_Table_Row_t Channel_Table_Row_From_State(const ZEM_State_Record_t &record, int index);

// "E0"/"E1" and "OMC"/"AMI"/"HDB" (OMC only with E0).
const char *Channel_Framing_Text(uint8_t mode_e0);
const char *Channel_Line_Code_Text(uint8_t mode_e0, uint8_t mode_ami, uint8_t mode_omc);
// "local,remote", "local", "remote" or "disabled" from the 0x10 and 0x20 bits.
const char *Channel_Loopback_Text(uint8_t loopback);

// Width of the description column: 10, or the longest description of the rows; 0 when no row
// has one (the table then has no description column).
std::size_t Channel_Description_Width(const std::vector<Channel_Table_Row_t> &rows);

// Header line and row lines, each ending in a line feed. description_width 0: no description
// column.
std::string Channel_Table_Header(const std::vector<Channel_Column_t> &columns, std::size_t description_width);
std::string Channel_Table_Line(const Channel_Table_Row_t &row, const std::vector<Channel_Column_t> &columns,
			       std::size_t description_width);
// Header and every row.
std::string Channel_Table_Text(const std::vector<Channel_Table_Row_t> &rows,
			       const std::vector<Channel_Column_t> &columns, std::size_t description_width);

// Every column in table order.
const std::vector<Channel_Column_t> &Channel_Columns_All();

// VLAN tables: a name column and per field a value cell and its mark.
enum class VLAN_Column_t { VID, IP, Mask, Gateway, MAC };

std::optional<VLAN_Column_t> VLAN_Column_From_Word(std::string_view word);
const std::vector<VLAN_Column_t> &VLAN_Columns_All();

struct VLAN_Table_Row_t {
	std::string Name;	// "control" or "tdm"
	int32_t VID = 0;
	int32_t IP = 0;
	int32_t Mask = 0;
	int32_t Gateway = 0;
	uint8_t MAC[6] = {};
	// The "en" marks, each decided by the view.
	bool VID_On = false;
	bool IP_On = false;
	bool Mask_On = false;
	bool Gateway_On = false;
	bool MAC_On = false;
};

std::string VLAN_Table_Header(const std::vector<VLAN_Column_t> &columns);
std::string VLAN_Table_Line(const VLAN_Table_Row_t &row, const std::vector<VLAN_Column_t> &columns);

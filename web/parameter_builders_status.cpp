// The status pages' read-only fields: the device and VLAN values in their own slots, one group
// per channel for the channel table, and the packet statistics and E1 error tables with their
// "Clear" buttons.

#include <algorithm>

#include "web/parameter_builders.h"
#include "web/parameter_builders_rows.h"

namespace {

// Each of these macros expands to a source and the member's place in that source's struct. The
// struct type must be the one the source stands for, because the row itself carries only an offset
// and a size.
#define SC(member) Field_Source::State_Common, ZEM_FIELD_MEMBER(ZEM_State_Common_Struct_t, member)
#define SH(member) Field_Source::State_Channel, ZEM_FIELD_MEMBER(ZEM_State_Channel_Struct_t, member)
#define E1(member) Field_Source::E1_Remote_Half, ZEM_FIELD_MEMBER(KELTO_E1_Channel_t, member)
#define PS(member) Field_Source::Packet_Statistics, ZEM_FIELD_MEMBER(Drv_Packet_Statistics_t, member)
#define ST(member) Field_Source::Statistics, ZEM_FIELD_MEMBER(ZEM_Statistic_Channel_Struct_t, member)
#define MC(member) Field_Source::Monitor_Counts, ZEM_FIELD_MEMBER(ZEM_Monitor_Counts_t, member)
// A status value named like the configuration field it reports.
#define VALUE(id, kind, title, member, max) \
	{ZEM_Parameter_State_##id, Field_Kind::kind, title, #member, SC(member), max}

constexpr Field_Row_t Device_Rows[] = {
	VALUE(Device_IP, State_IP, "Device IP", Device_IP, 15),
	VALUE(Device_Mask, State_IP, "Device Mask", Device_Mask, 15),
	VALUE(Device_Gateway, State_IP, "Device Gateway", Device_Gateway, 15),
	VALUE(Device_MAC, State_MAC, "Device MAC", Device_MAC, 17),
	VALUE(DSCP, State_BYTE, "DSCP", DSCP, 3),
};

// The first row is written out because VALUE has no place for the two texts that a State_BOOL
// field shows.
constexpr Field_Row_t VLAN_Rows[] = {
	{ZEM_Parameter_State_VLAN_Enable, Field_Kind::State_BOOL, "VLAN", "VLAN_Enable", SC(VLAN_Enable), 3, "yes", "no"},
	VALUE(Control_VLAN_ID, State_INT, "Control VLAN ID", Control_VLAN_ID, 5),
	VALUE(Control_VLAN_IP, State_IP, "Control VLAN IP", Control_VLAN_IP, 15),
	VALUE(Control_VLAN_Mask, State_IP, "Control VLAN Mask", Control_VLAN_Mask, 15),
	VALUE(Control_VLAN_Gateway, State_IP, "Control VLAN Gateway", Control_VLAN_Gateway, 15),
	VALUE(Control_VLAN_MAC, State_MAC, "Control VLAN MAC", Control_VLAN_MAC, 17),
	VALUE(TDM_VLAN_ID, State_INT, "TDM VLAN ID", TDM_VLAN_ID, 5),
	VALUE(TDM_VLAN_IP, State_IP, "TDM VLAN IP", TDM_VLAN_IP, 15),
	VALUE(TDM_VLAN_Mask, State_IP, "TDM VLAN Mask", TDM_VLAN_Mask, 15),
	VALUE(TDM_VLAN_Gateway, State_IP, "TDM VLAN Gateway", TDM_VLAN_Gateway, 15),
	VALUE(TDM_VLAN_MAC, State_MAC, "TDM VLAN MAC", TDM_VLAN_MAC, 17),
	VALUE(TDM_VLAN_QOS, State_INT, "TDM VLAN QOS", TDM_VLAN_QOS, 5),
};

// The source comes last: it is a list of three (block, offset, size).
#define FLAG(id, title, name, ...) \
	{ZEM_Parameter_##id, Field_Kind::State_BOOL, title, name, __VA_ARGS__, 3, "yes", "no"}
// The source has to be the variadic part: COUNT passes it on already expanded, so it reaches CELL
// as three arguments instead of one.
#define CELL(id, kind, title, name, max, ...) {ZEM_Parameter_##id, Field_Kind::kind, title, name, __VA_ARGS__, max}

// The names are suffixes that follow the group's prefix, so Link of the first channel becomes
// Channel1_Link. The local LOS, AIS and Loopback come from the state record, while their R_
// counterparts come from the far-end E1 entry.
constexpr Field_Row_t Channel_Rows[] = {
	CELL(State_Channel_Index, State_BYTE, "Index", "Index", 3, ZEM_FIELD_NUMBER),
	CELL(State_Channel_Description, State_STR, "Description", "Description", 20, SH(Channel_Description)),
	{ZEM_Parameter_State_Channel_Master, Field_Kind::State_BOOL, "Master", "Master", SH(Master), 3, "M", "S"},
	FLAG(State_Channel_Enabled, "Enabled", "Enabled", SH(Enable)),
	CELL(State_Channel_Local_Port, State_INT, "Local Port", "Local_Port", 5, SH(Local_Port)),
	FLAG(State_Channel_Link, "Link", "Link", SH(Link_Status)),
	CELL(State_Channel_Remote_IP, State_IP, "Remote IP", "Remote_IP", 15, SH(Remote_IP)),
	CELL(State_Channel_Remote_Port, State_INT, "Remote Port", "Remote_Port", 5, SH(Remote_Port)),
	CELL(State_Channel_Mode, State_E1_Mode, "Mode", "Mode", 15, SH(Mode_E0)),
	CELL(State_Channel_Reset_Mode, State_BYTE, "Reset Mode", "Reset_Mode", 3, SH(Reset_Mode)),
	CELL(State_Channel_Buffer_Size, State_INT, "Buffer Size", "Buffer_Size", 5, SH(E1_Buf_Size)),
	FLAG(State_Channel_LOS, "LOS", "LOS", SH(Error_LOS)),
	FLAG(State_Channel_AIS, "AIS", "AIS", SH(Error_AIS)),
	CELL(State_Channel_Loopback, State_Loopback, "Loopback", "Loopback", 15, SH(Loopback)),
	FLAG(State_Channel_R_LOS, "R_LOS", "R_LOS", E1(Remote_Service_Data.LOS)),
	FLAG(State_Channel_R_AIS, "R_AIS", "R_AIS", E1(Remote_Service_Data.AIS)),
	CELL(State_Channel_R_Loopback, State_Loopback, "R_Loopback", "R_Loopback", 15, E1(Remote_Service_Data.Loopback_Mode)),
};
// An id added between FIRST and LAST needs its row in the same change, or the build stops here.
static_assert(Field_Rows_Cover(Channel_Rows, ZEM_Parameter_State_Channel_Parameter_FIRST,
			       ZEM_Parameter_State_Channel_Parameter_LAST));
// The mode row gives only the place of Mode_E0, but the mode text depends on three flags, so the
// other two must follow it directly. With Mode_E0 at offset 40, Mode_AMI has to be at 41 and
// Mode_OMC at 42; reordering the struct fails the build instead of showing a wrong mode.
static_assert(offsetof(ZEM_State_Channel_Struct_t, Mode_OMC) == offsetof(ZEM_State_Channel_Struct_t, Mode_E0) + 2 &&
	      offsetof(ZEM_State_Channel_Struct_t, Mode_AMI) == offsetof(ZEM_State_Channel_Struct_t, Mode_E0) + 1);

// The 5 ends up as the maxlength attribute and does not cut the number, so a larger count keeps
// all its digits.
#define COUNT(id, title, name, ...) CELL(id, State_INT, title, name, 5, __VA_ARGS__)
// The handler text ends with an open parenthesis: it is only the start of a call, and its argument
// and closing part have to be added when the button is built. The empty texts and the 0 only fill
// the positions before the last two values.
#define CLEAR(id, action, handler) \
	{ZEM_Parameter_##id, Field_Kind::Button_Submit, "Clear", action, ZEM_FIELD_NUMBER, 8, "", "", 0, "Submit_", handler}

// One group draws on three records: the rates from Statistics, the sequence and retransmission
// counters from Packet_Statistics, and the Bad_IP values from Monitor_Counts.
constexpr Field_Row_t Packet_Rows[] = {
	CELL(State_Packet_Statistics_Channel_Index, State_BYTE, "Index", "Index", 3, ZEM_FIELD_NUMBER),
	COUNT(State_Packet_Statistics_Send_Pps, "Send_Pps", "Send_Pps", ST(send_pps)),
	COUNT(State_Packet_Statistics_Recv_Pps, "Recv_Pps", "Recv_Pps", ST(recv_pps)),
	COUNT(State_Packet_Statistics_OutOfSeq_Count, "OutOfSeq", "OutOfSeq_Count", PS(OutOfSeq_Count)),
	COUNT(State_Packet_Statistics_Request_In_Count, "ReqIn", "Request_In_Count", PS(Retransmit_Request_In_Count)),
	COUNT(State_Packet_Statistics_Request_Out_Count, "ReqOut", "Request_Out_Count", PS(Retransmit_Request_Out_Count)),
	COUNT(State_Packet_Statistics_Response_In_Count, "RespIn", "Response_In_Count", PS(Retransmit_Response_In_Count)),
	COUNT(State_Packet_Statistics_Response_Out_Count, "RespOut", "Response_Out_Count",
	      PS(Retransmit_Response_Out_Count)),
	COUNT(State_Packet_Statistics_Err_Count, "Err", "Err_Count", PS(Retransmit_Err_Count)),
	COUNT(State_Packet_Statistics_Bad_IP_Count, "Bad_IP_Count", "Bad_IP_Count", MC(Bad_IP_Count)),
	FLAG(State_Packet_Statistics_Bad_IP, "Bad_IP", "Bad_IP", MC(Bad_IP)),
	CELL(State_Packet_Statistics_Bad_IP_Addr, State_IP, "Bad_IP_Addr", "Bad_IP_Addr", 15, MC(Bad_IP_Addr)),
	CLEAR(State_Packet_Statistics_Clear, "Statistics_Clear", "Table_Packet_Statistics_Clear("),
};
static_assert(Field_Rows_Cover(Packet_Rows, ZEM_Parameter_State_Packet_Statistics_FIRST,
			       ZEM_Parameter_State_Packet_Statistics_LAST));

// A flag and its count may live in different records: the LOF flag is in the channel state, its
// count in the monitor counts. Link, LOS and AIS are read from the E1 entry here but from the
// channel state in Channel_Rows, so the two pages can differ at a given moment.
constexpr Field_Row_t Error_Rows[] = {
	CELL(State_Error_Channel_Index, State_BYTE, "Index", "Index", 3, ZEM_FIELD_NUMBER),
	FLAG(State_Error_Link, "Link", "Link", E1(Link)),
	COUNT(State_Error_NoLink_Count, "NoLink Cnt", "NoLink_Count", E1(Error_NoLink_Count)),
	FLAG(State_Error_LOS, "LOS", "LOS", E1(Service_Data.LOS)),
	COUNT(State_Error_LOS_Count, "LOS Cnt", "LOS_Count", E1(Error_LOS_Count)),
	FLAG(State_Error_AIS, "AIS", "AIS", E1(Service_Data.AIS)),
	COUNT(State_Error_AIS_Count, "AIS Cnt", "AIS_Count", E1(Error_AIS_Count)),
	FLAG(State_Error_LOF, "LOF", "LOF", SH(Error_LOF)),
	COUNT(State_Error_LOF_Count, "LOF Cnt", "LOF_Count", MC(LOF_Count)),
	FLAG(State_Error_LOMF, "LOMF", "LOMF", SH(Error_LOMF)),
	COUNT(State_Error_LOMF_Count, "LOMF Cnt", "LOMF_Count", MC(LOMF_Count)),
	FLAG(State_Error_RAI, "RAI", "RAI", SH(Error_RAI)),
	COUNT(State_Error_RAI_Count, "RAI Cnt", "RAI_Count", MC(RAI_Count)),
	FLAG(State_Error_MRAI, "MRAI", "MRAI", SH(Error_MRAI)),
	COUNT(State_Error_MRAI_Count, "MRAI Cnt", "MRAI_Count", MC(MRAI_Count)),
	FLAG(State_Error_10E3, "10E3", "10E3", SH(Error_10E3)),
	COUNT(State_Error_10E3_Count, "10E3 Cnt", "10E3_Count", MC(E_10E3_Count)),
	FLAG(State_Error_EO, "EO", "EO", E1(Error_Overrun)),
	COUNT(State_Error_EO_Count, "EO Cnt", "EO_Count", E1(Error_Overrun_Count)),
	FLAG(State_Error_EU, "EU", "EU", E1(Error_Underrun)),
	COUNT(State_Error_EU_Count, "EU Cnt", "EU_Count", E1(Error_Underrun_Count)),
	// The FPGA write errors are counted on the channel's own entry, not its far-end one.
	COUNT(State_Error_EWR_Count, "EWR Cnt", "EWR_Count",
	      Field_Source::E1_Own, ZEM_FIELD_MEMBER(KELTO_E1_Channel_t, Error_Altera_WR_Count)),
	COUNT(State_Error_Buf_Max, "Buf Max", "Buf_Max", E1(Service_Data_Buf_Data_Len_Max)),
	COUNT(State_Error_Buf_Min, "Buf Min", "Buf_Min", E1(Service_Data_Buf_Data_Len_Min)),
	CELL(State_Error_Code_Count, State_USHORT, "Code_Count", "Code_Error_Count", 5, SH(Code_Error_Count)),
	CELL(State_Error_Slip_Count, State_USHORT, "Slip_Count", "Slip_Error_Count", 5, SH(Slip_Error_Count)),
	CLEAR(State_Error_Clear, "Errors_Clear", "Table_Errors_Clear("),
};
static_assert(Field_Rows_Cover(Error_Rows, ZEM_Parameter_State_Error_FIRST, ZEM_Parameter_State_Error_LAST));

} // namespace

// The field classes keep the addresses they are given, not copies of the values, so the state
// record and the E1 entries must outlive the table's fields.
void Parameters_State_Create(ZEM_Parameter_Table_t &table, ZEM_State_Record_t &state,
			     KELTO_E1_Channel_t *e1_channels, int e1_half, int channels)
{
	// The time and uptime have no rows in Device_Rows; this call is what puts their fields into
	// the table.
	State_Device_Time_Update(table);
	const Field_Sources_t sources{.Table = table, .State = &state, .E1_Channels = e1_channels, .E1_Half = e1_half};
	Field_Rows_Place(Device_Rows, sources, ZEM_Page_STATUS_COMMON);
	Field_Rows_Place(VLAN_Rows, sources, ZEM_Page_STATUS_VLAN);
	// The smaller count wins, so the groups never outnumber the table's channels: 16 channels with
	// a table for 8 give 8 groups. The final 1 makes the numbering start at Channel1_.
	Field_Groups_Append(Channel_Rows, sources, ZEM_Page_STATUS_CHANNELS, "Channel%d_",
			    std::min(channels, Parameter_Table_Channels(table)), 1);
}

void Parameters_Packet_Statistics_Create(ZEM_Parameter_Table_t &table, Drv_Packet_Statistics_t *packet_statistics,
					 ZEM_Statistic_Struct_t &statistics, ZEM_Monitor_Counts_t *monitor_counts,
					 int channels)
{
	// Only the records that Packet_Rows names are filled in. A row added there with a state or E1
	// source would also need that source set here.
	const Field_Sources_t sources{.Table = table,
				      .Packet_Statistics = packet_statistics,
				      .Statistics = &statistics,
				      .Monitor_Counts = monitor_counts};
	Field_Groups_Append(Packet_Rows, sources, ZEM_Page_STATUS_PACKET_STATISTICS, "Channel%d_",
			    std::min(channels, Parameter_Table_Channels(table)), 1);
}

void Parameters_Errors_Create(ZEM_Parameter_Table_t &table, ZEM_State_Record_t &state,
			      KELTO_E1_Channel_t *e1_channels, ZEM_Monitor_Counts_t *monitor_counts, int e1_half,
			      int channels)
{
	// Error_Rows reads both a channel's own E1 entry and its far-end one, so e1_half has to come
	// along with the E1 array.
	const Field_Sources_t sources{.Table = table,
				      .State = &state,
				      .E1_Channels = e1_channels,
				      .E1_Half = e1_half,
				      .Monitor_Counts = monitor_counts};
	Field_Groups_Append(Error_Rows, sources, ZEM_Page_STATUS_ERRORS, "Channel%d_",
			    std::min(channels, Parameter_Table_Channels(table)), 1);
}

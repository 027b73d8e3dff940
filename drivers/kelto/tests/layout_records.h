/*
 * The expected layout of every record that crosses /dev/kelto, written once and
 * expanded by a C and a C++ translation unit, so that both compilers are held
 * to the same figures on the build host and on the board.
 */
#ifndef LAYOUT_RECORDS_H
#define LAYOUT_RECORDS_H

#include <stddef.h>

#include "kelto.h"

/* One row of the layout table. The including compiler fills in actual through sizeof or offsetof,
   while expected is the literal from the list, so a mismatch points at that compiler's layout. The
   name labels failures and is also compared between the C and C++ tables to prove that equal
   indexes mean equal fields. Rows built in C are read from C++ through a plain pointer, so this
   struct has to stay valid and identical in both languages. */
struct layout_entry {
	const char *name;
	size_t actual;
	size_t expected;
};

/* The trailing comma belongs to the macro because LAYOUT_RECORDS puts no separator between its
   entries; an initializer list accepts the one left after the last row. For example, the pair
   KELTO_Channel_Value_t and 8 expands to a row named "sizeof KELTO_Channel_Value_t" with its
   sizeof and 8. The size row catches what offsets alone would miss: a field appended at the end,
   or a change in tail padding. */
#define LAYOUT_SIZE_ENTRY(type, size) { "sizeof " #type, sizeof(type), size },
/* The adjacent string literals join into one name, such as "ZEM_Config_Struct_t.Channels[31]". The
   field is handed to offsetof unchanged, so array elements and nested members work: Channels[31]
   is expected at 336 + 31 * 84 = 2940, and Service_Data.SI_Summ in KELTO_E1_Channel_t at 144 + 16
   = 160. Such rows pin the element stride and the inner record's place as well as the start of the
   field. */
#define LAYOUT_OFFSET_ENTRY(type, field, offset) { #type "." #field, offsetof(type, field), offset },

/* S and O are the names of the macros that receive size and offset entries, so each user decides
   what a row becomes. Both tables expand this one list and therefore have the same rows in the
   same order, which the row-by-row comparison needs. Container sizes follow from their parts and
   must be changed together: 336 + 32 * 84 = 3024, 96 + 32 * 84 = 2784, 32 * 56 = 1792, 72 + 32 *
   32 = 1096, 72 + 32 * 48 = 1608. Every line but the last ends in a backslash, so a line comment
   inside would swallow the remaining entries. */
#define LAYOUT_RECORDS(S, O) \
	S(ZEM_Config_Common_Struct_t, 336) \
	O(ZEM_Config_Common_Struct_t, Device_IP, 0) \
	O(ZEM_Config_Common_Struct_t, Device_Gateway_Force, 12) \
	O(ZEM_Config_Common_Struct_t, Device_MAC, 13) \
	O(ZEM_Config_Common_Struct_t, Device_MAC_Force, 19) \
	O(ZEM_Config_Common_Struct_t, Device_Description, 20) \
	O(ZEM_Config_Common_Struct_t, SSH_Enable, 56) \
	O(ZEM_Config_Common_Struct_t, Control_VLAN_ID, 60) \
	O(ZEM_Config_Common_Struct_t, Control_VLAN_IP_Force, 68) \
	O(ZEM_Config_Common_Struct_t, Control_VLAN_Mask, 72) \
	O(ZEM_Config_Common_Struct_t, Control_VLAN_Gateway_Force, 84) \
	O(ZEM_Config_Common_Struct_t, Control_VLAN_MAC, 85) \
	O(ZEM_Config_Common_Struct_t, Control_VLAN_MAC_Force, 91) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_ID, 92) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_IP, 96) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_IP_Force, 100) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_Mask, 104) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_Gateway, 112) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_Gateway_Force, 116) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_MAC, 117) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_MAC_Force, 123) \
	O(ZEM_Config_Common_Struct_t, SNMP_Enable, 124) \
	O(ZEM_Config_Common_Struct_t, SNMP_Read_Community, 132) \
	O(ZEM_Config_Common_Struct_t, SNMP_Write_Community, 164) \
	O(ZEM_Config_Common_Struct_t, SNMP_Trap_Enable, 196) \
	O(ZEM_Config_Common_Struct_t, SNMP_Trap_Community, 204) \
	O(ZEM_Config_Common_Struct_t, SNMP_Trap_Destination_IP, 236) \
	O(ZEM_Config_Common_Struct_t, SNMP_Trap_Inform_Retry_Times, 252) \
	O(ZEM_Config_Common_Struct_t, SYSLOG_Enable, 256) \
	O(ZEM_Config_Common_Struct_t, SYSLOG_Local_Port, 260) \
	O(ZEM_Config_Common_Struct_t, SYSLOG_Remote_Port, 268) \
	O(ZEM_Config_Common_Struct_t, NTP_Enable, 272) \
	O(ZEM_Config_Common_Struct_t, NTP_Remote_Server, 273) \
	O(ZEM_Config_Common_Struct_t, NTP_Time_Zone, 308) \
	O(ZEM_Config_Common_Struct_t, NTP_Force_Update_Time, 312) \
	O(ZEM_Config_Common_Struct_t, SW_Eth_Event_Link_Up_Enable, 316) \
	O(ZEM_Config_Common_Struct_t, SW_Eth_Event_Link_Down_Enable, 317) \
	O(ZEM_Config_Common_Struct_t, Code_Error_Count_Level, 320) \
	O(ZEM_Config_Common_Struct_t, Slip_Error_Count_Level, 324) \
	O(ZEM_Config_Common_Struct_t, TDM_VLAN_QOS, 328) \
	O(ZEM_Config_Common_Struct_t, DSCP, 332) \
	S(ZEM_Config_Channel_Struct_t, 84) \
	O(ZEM_Config_Channel_Struct_t, Local_Port, 4) \
	O(ZEM_Config_Channel_Struct_t, Remote_IP, 8) \
	O(ZEM_Config_Channel_Struct_t, Remote_Port, 12) \
	O(ZEM_Config_Channel_Struct_t, Mode_E0, 16) \
	O(ZEM_Config_Channel_Struct_t, Mode_AMI, 17) \
	O(ZEM_Config_Channel_Struct_t, Event_Link_UP_Enable, 19) \
	O(ZEM_Config_Channel_Struct_t, Event_Slip_Error_Count_Level_Enable, 36) \
	O(ZEM_Config_Channel_Struct_t, Master, 37) \
	O(ZEM_Config_Channel_Struct_t, OMC_Code_OUT, 39) \
	O(ZEM_Config_Channel_Struct_t, Reset_Mode, 40) \
	O(ZEM_Config_Channel_Struct_t, E1_Buf_Size, 44) \
	O(ZEM_Config_Channel_Struct_t, Loopback, 48) \
	O(ZEM_Config_Channel_Struct_t, Output, 49) \
	O(ZEM_Config_Channel_Struct_t, Channel_Description, 50) \
	S(ZEM_Config_Struct_t, 3024) \
	O(ZEM_Config_Struct_t, Channels, 336) \
	O(ZEM_Config_Struct_t, Channels[1], 420) \
	O(ZEM_Config_Struct_t, Channels[31], 2940) \
	S(ZEM_State_Common_Struct_t, 96) \
	O(ZEM_State_Common_Struct_t, Device_MAC, 12) \
	O(ZEM_State_Common_Struct_t, VLAN_Enable, 18) \
	O(ZEM_State_Common_Struct_t, Control_VLAN_ID, 20) \
	O(ZEM_State_Common_Struct_t, Control_VLAN_MAC, 36) \
	O(ZEM_State_Common_Struct_t, TDM_VLAN_ID, 44) \
	O(ZEM_State_Common_Struct_t, TDM_VLAN_MAC, 60) \
	O(ZEM_State_Common_Struct_t, Event_Link_DOWN, 66) \
	O(ZEM_State_Common_Struct_t, Event_10E3_UP, 81) \
	O(ZEM_State_Common_Struct_t, Event_Slip_Error_Count_Level, 83) \
	O(ZEM_State_Common_Struct_t, SW_Eth_Link, 84) \
	O(ZEM_State_Common_Struct_t, TDM_VLAN_QOS, 88) \
	O(ZEM_State_Common_Struct_t, DSCP, 92) \
	S(ZEM_State_Channel_Struct_t, 84) \
	O(ZEM_State_Channel_Struct_t, Remote_IP, 8) \
	O(ZEM_State_Channel_Struct_t, Error_LOS, 19) \
	O(ZEM_State_Channel_Struct_t, Link_Status, 21) \
	O(ZEM_State_Channel_Struct_t, OMC_Code_OUT, 24) \
	O(ZEM_State_Channel_Struct_t, Reset_Mode, 28) \
	O(ZEM_State_Channel_Struct_t, E1_Buf_Size, 32) \
	O(ZEM_State_Channel_Struct_t, Error_LOF, 36) \
	O(ZEM_State_Channel_Struct_t, Error_10E3, 40) \
	O(ZEM_State_Channel_Struct_t, Code_Error_Count, 42) \
	O(ZEM_State_Channel_Struct_t, Slip_Error_Count, 44) \
	O(ZEM_State_Channel_Struct_t, Code_Error_Count_Prev, 46) \
	O(ZEM_State_Channel_Struct_t, Slip_Error_Count_Prev, 48) \
	O(ZEM_State_Channel_Struct_t, Loopback, 50) \
	O(ZEM_State_Channel_Struct_t, Output, 51) \
	O(ZEM_State_Channel_Struct_t, Channel_Description, 52) \
	S(ZEM_State_Struct_t, 2784) \
	O(ZEM_State_Struct_t, Channels, 96) \
	O(ZEM_State_Struct_t, Channels[31], 2700) \
	S(ZEM_Statistic_Channel_Struct_t, 56) \
	O(ZEM_Statistic_Channel_Struct_t, send_bps, 8) \
	O(ZEM_Statistic_Channel_Struct_t, recv_pps, 16) \
	O(ZEM_Statistic_Channel_Struct_t, send_pps, 20) \
	O(ZEM_Statistic_Channel_Struct_t, recv_bytes_total, 24) \
	O(ZEM_Statistic_Channel_Struct_t, send_bytes_total, 32) \
	O(ZEM_Statistic_Channel_Struct_t, recv_packets_total, 40) \
	O(ZEM_Statistic_Channel_Struct_t, send_packets_total, 48) \
	S(ZEM_Statistic_Struct_t, 1792) \
	O(ZEM_Statistic_Struct_t, Channels[31], 1736) \
	S(Drv_Config_Common_Struct_t, 72) \
	O(Drv_Config_Common_Struct_t, VLAN_Enable, 18) \
	O(Drv_Config_Common_Struct_t, Control_VLAN_ID, 20) \
	O(Drv_Config_Common_Struct_t, Control_VLAN_MAC, 36) \
	O(Drv_Config_Common_Struct_t, TDM_VLAN_ID, 44) \
	O(Drv_Config_Common_Struct_t, TDM_VLAN_MAC, 60) \
	O(Drv_Config_Common_Struct_t, TDM_VLAN_QOS, 68) \
	S(Drv_Config_Channel_Struct_t, 32) \
	O(Drv_Config_Channel_Struct_t, Local_Port, 4) \
	O(Drv_Config_Channel_Struct_t, Master, 19) \
	O(Drv_Config_Channel_Struct_t, Reset_Mode, 20) \
	O(Drv_Config_Channel_Struct_t, E1_Buf_Size, 24) \
	O(Drv_Config_Channel_Struct_t, Loopback, 28) \
	S(Drv_Config_Struct_t, 1096) \
	O(Drv_Config_Struct_t, Channels, 72) \
	S(Drv_State_Common_Struct_t, 72) \
	S(Drv_State_Channel_Struct_t, 48) \
	O(Drv_State_Channel_Struct_t, OMC_Code_OUT, 24) \
	O(Drv_State_Channel_Struct_t, Reset_Mode, 28) \
	O(Drv_State_Channel_Struct_t, E1_Buf_Size, 32) \
	O(Drv_State_Channel_Struct_t, Error_10E3, 40) \
	O(Drv_State_Channel_Struct_t, Code_Error_Count, 42) \
	O(Drv_State_Channel_Struct_t, Slip_Error_Count, 44) \
	O(Drv_State_Channel_Struct_t, Loopback, 46) \
	S(Drv_State_Struct_t, 1608) \
	O(Drv_State_Struct_t, Channels, 72) \
	S(Drv_Packet_Statistics_t, 48) \
	O(Drv_Packet_Statistics_t, Debug_Count, 28) \
	O(Drv_Packet_Statistics_t, Debug_Seq1, 32) \
	O(Drv_Packet_Statistics_t, Debug_Seq3, 36) \
	O(Drv_Packet_Statistics_t, Seq_Prev, 38) \
	O(Drv_Packet_Statistics_t, Cmd_Clear, 40) \
	O(Drv_Packet_Statistics_t, Valid, 41) \
	O(Drv_Packet_Statistics_t, Seq_Retransmit, 42) \
	O(Drv_Packet_Statistics_t, Seq_Retransmit_Pos, 44) \
	O(Drv_Packet_Statistics_t, Seq_Retransmit_Wait, 45) \
	S(ZEM_Monitor_Counts_t, 36) \
	O(ZEM_Monitor_Counts_t, E_10E3_Count, 16) \
	O(ZEM_Monitor_Counts_t, Bad_IP, 20) \
	O(ZEM_Monitor_Counts_t, Bad_IP_Addr, 28) \
	O(ZEM_Monitor_Counts_t, Good_IP_Count, 32) \
	S(E1_Service_Data_t, 20) \
	O(E1_Service_Data_t, Loopback_Mode, 3) \
	O(E1_Service_Data_t, SI, 4) \
	O(E1_Service_Data_t, SI_Summ, 16) \
	S(KELTO_E1_Channel_t, 196) \
	O(KELTO_E1_Channel_t, Buf_Size, 4) \
	O(KELTO_E1_Channel_t, Error_NoLink_Count, 60) \
	O(KELTO_E1_Channel_t, Init, 64) \
	O(KELTO_E1_Channel_t, n_a_count, 88) \
	O(KELTO_E1_Channel_t, Buf_Data_Len_History, 92) \
	O(KELTO_E1_Channel_t, Buf_Data_Len_Avg, 96) \
	O(KELTO_E1_Channel_t, e1_staffing_value, 120) \
	O(KELTO_E1_Channel_t, Service_Data_Init, 140) \
	O(KELTO_E1_Channel_t, Service_Data, 144) \
	O(KELTO_E1_Channel_t, Service_Data.SI_Summ, 160) \
	O(KELTO_E1_Channel_t, Remote_Service_Data, 164) \
	O(KELTO_E1_Channel_t, Remote_Service_Data.Loopback_Mode, 167) \
	O(KELTO_E1_Channel_t, Link, 184) \
	O(KELTO_E1_Channel_t, Reset_Mode, 188) \
	O(KELTO_E1_Channel_t, Shift_Min_Abs, 192) \
	S(kelto_data_t, 64) \
	O(kelto_data_t, irq_set_res, 24) \
	O(kelto_data_t, pid, 48) \
	O(kelto_data_t, signal, 52) \
	O(kelto_data_t, E1_Init, 56) \
	O(kelto_data_t, E1_Init_Res, 60) \
	S(Timer_Data_t, 16) \
	O(Timer_Data_t, ISR_ID, 12) \
	S(RAW_Data_Buf_Struct_t, 3216) \
	O(RAW_Data_Buf_Struct_t, Phys_Addr, 12) \
	O(RAW_Data_Buf_Struct_t, Buf, 16) \
	S(KELTO_Channel_Value_t, 8) \
	O(KELTO_Channel_Value_t, value, 4) \
	S(KELTO_MDIO_Arg_t, 12) \
	O(KELTO_MDIO_Arg_t, reg_addr, 4) \
	O(KELTO_MDIO_Arg_t, value, 8) \
	S(KELTO_Local_MAC_Arg_t, 10) \
	O(KELTO_Local_MAC_Arg_t, mac, 4) \
	S(KELTO_Local_IP_Arg_t, 8) \
	O(KELTO_Local_IP_Arg_t, ip, 4)

#ifdef __cplusplus
extern "C" {
#endif

/* The table as the C compiler lays the records out. */
const struct layout_entry *layout_records_c(size_t *count);

#ifdef __cplusplus
}
#endif

#endif /* LAYOUT_RECORDS_H */

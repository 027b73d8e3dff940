// PENDING (parameter table builders issue): the fields of the configuration, state, packet
// statistics, error and switch port VLAN pages. Until then the table holds only its empty slots.

#include "web/page_context.h"

void Parameters_Config_Create(ZEM_Parameter_Table_t &, ZEM_Config_Record_t &) {}

void Parameters_State_Create(ZEM_Parameter_Table_t &, ZEM_State_Record_t &, KELTO_E1_Channel_t *, int, int) {}

void Parameters_Packet_Statistics_Create(ZEM_Parameter_Table_t &, Drv_Packet_Statistics_t *,
					 ZEM_Statistic_Struct_t &, ZEM_Monitor_Counts_t *, int)
{
}

void Parameters_Errors_Create(ZEM_Parameter_Table_t &, ZEM_State_Record_t &, KELTO_E1_Channel_t *,
			      ZEM_Monitor_Counts_t *, int, int)
{
}

void Parameters_Switch_L2_Config_Create(ZEM_Parameter_Table_t &, SW_Config_Struct_t &) {}

void Parameters_Switch_L2_Status_Create(ZEM_Parameter_Table_t &, SW_State_Struct_t &) {}

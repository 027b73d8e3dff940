#pragma once
// The page bodies built from the page context: parameter lists, channel tables, the VTU and
// version tables, and the VLAN list texts that some switch fields show. The builders only
// append rows to the output; the caller has refreshed the records before.

#include <ostream>

#include "common/version_record.h"
#include "switch/switch_config.h"
#include "web/page_context.h"

// One row per field of the page, in list order: title cell and value cell.
void HTML_Parameters_List(const ZEM_Parameter_Table_t &table, int32_t page, std::ostream &out);
// The page's header row, then a row per channel or port: a row starts at the first field of
// the page and takes the next columns positions of the list, whatever they hold.
void HTML_Channel_Table(const ZEM_Parameter_Table_t &table, int32_t page, int columns, std::ostream &out);
// The editable VTU table of the running switch configuration.
void HTML_VTU_Config_Table(const SW_Config_Struct_t &config, std::ostream &out);
// The read-only VTU table of the switch state (at most its 256 places, whatever the count says).
void HTML_VTU_State_Table(const SW_State_Struct_t &state, std::ostream &out);
// The software version table (at most 7 entries).
void HTML_Version_Table(const ZEM_Version_Info_t &version, std::ostream &out);

// Ethernet_VLAN_Allowed and the port texts from the running configuration.
void VLAN_Config_Texts_Update(ZEM_Parameter_Table_t &table, Switch_Control_t &control);
// State_Ethernet_VLAN_Allowed and the state's port texts from the switch state; the port texts
// of the table from the running configuration.
void VLAN_State_Texts_Update(ZEM_Parameter_Table_t &table, Switch_Control_t &control);

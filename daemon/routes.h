#pragma once
// The device's IPv4 routes follow from the configuration alone: the device
// address, the control and TDM VLANs and the E1 channels' peers. The wanted
// set of route commands is rebuilt and run only when it changed.

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/kelto/ZEM_Config_Common_Struct.h"

using Route_List_t = std::vector<std::string>;

// Position of the last set bit of a mask in network order, counted from 1 at
// the first bit of the first octet; 0 for 0.0.0.0.
int Netmask_Prefix_Length(int32_t mask);

// The route commands, in order, each once. peers: the distinct nonzero remote
// addresses of the enabled channels with a remote port, in channel order.
Route_List_t Route_Table_Build(const ZEM_Config_Common_Struct_t &settings,
			       const std::vector<int32_t> &peers);

// Unless forced, runs nothing when the wanted commands are those applied last
// (in any order); otherwise flushes the routes, runs every wanted command and
// remembers them in applied. True when the commands were run.
bool Route_Table_Apply(const ZEM_Config_Common_Struct_t &settings,
		       const std::vector<int32_t> &peers, Route_List_t &applied, bool force);

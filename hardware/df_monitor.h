#pragma once
// The DF monitor sender: the driver's E1 channel record of one chosen channel, copied to a
// remote UDP receiver each time the console E1 tables are drawn.

#include <cstdint>

#include "kelto.h"

// The -df_remote_ip, -df_local_port, -df_remote_port and -df_channel switches.
struct DF_Monitor_Settings_t {
	const char *Remote_IP = nullptr; // dotted quad; none: nothing is sent
	int32_t Local_Port = 30000;
	int32_t Remote_Port = 30000;
	int32_t Channel = 0;
};

// Sends the record of the chosen channel from the second half of the 64-entry block, when the
// address is a dotted quad, both ports are nonzero and the channel lies in 0 to 31.
void DF_Monitor_Channel_Send(const DF_Monitor_Settings_t &settings, const KELTO_E1_Channel_t *block);

// Sends count records in one datagram from the process's DF socket, created and bound to the
// local port on first use; true when the socket exists.
bool DF_Monitor_UDP_Send(int32_t local_port, uint32_t remote_ip, int32_t remote_port,
			 const KELTO_E1_Channel_t *records, int count);

/*
 * Passes an SFP page read on with the processor's monitor object.
 */
#include "daemon/socket_server_processor.h"

#include "hardware/sfp.h"

bool ZEM_Socket_Processor_Program_t::SFP_Data_Get(int32_t code, int32_t port, uint8_t (&data)[257])
{
	return ::SFP_Data_Get(Processor.SFP_Monitor, code, port, data);
}

// PENDING: work of other parts of the daemon that the command server already dispatches to.
// Each body here is a placeholder that does nothing on the system and says so; the part named
// beside it replaces it (and removes it from this file).

#include <cstdio>
#include <cstring>

#include "daemon/socket_server_processor.h"

namespace {

void Pending(const char *what)
{
	std::printf("%s - Failed (not available yet)\n", what);
}

} // namespace

// PENDING (SFP modules: SFP_Data_Get of the asked page): codes 73 and 74. Until then the page
// is zeros and its valid byte 0.
bool ZEM_Socket_Processor_Program_t::SFP_Data_Get(int32_t, int32_t, uint8_t (&data)[257])
{
	std::memset(data, 0, sizeof(data));
	Pending("SFP_Data_Get");
	return false;
}

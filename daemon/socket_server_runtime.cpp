// The command server's requests that the daemon runtime answers: the reboot (code 4) and the
// version table (code 72).

#include "daemon/daemon_runtime.h"
#include "daemon/socket_server_processor.h"
#include "daemon/version_info.h"

void ZEM_Socket_Processor_Program_t::System_Reboot()
{
	::System_Reboot();
}

std::span<const uint8_t> ZEM_Socket_Processor_Program_t::Version_Info()
{
	static const ZEM_Version_Info_t empty{};
	const ZEM_Version_Info_t *info = Processor.Version_Info ? Processor.Version_Info : &empty;
	return {reinterpret_cast<const uint8_t *>(info), sizeof(*info)};
}

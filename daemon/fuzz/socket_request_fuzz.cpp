// The command server's requests (any local client of "/zem/zem", the SPI master through it).
#include "daemon/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	static Fuzz_Socket_Server_t server;
	server.Request(data, size);
	return 0;
}

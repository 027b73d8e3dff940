// libFuzzer harness: any bytes sent on one connection to the web server, served by its own
// connection path over a socket pair with a temporary web root (scripts/fuzz builds and runs it).
#include "web/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Fuzz_Web_Server_t *server = new Fuzz_Web_Server_t;
	server->Request(data, size);
	return 0;
}

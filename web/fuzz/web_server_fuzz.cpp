// libFuzzer harness: any bytes sent on one connection to the web server, served by its own
// connection path over a socket pair with a temporary web root and POSTs answered by the
// request handler (scripts/fuzz builds and runs it).
#include "web/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	Fuzz_Temp_In_Memory();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Its folder goes at exit.
	static Fuzz_Web_Server_t server;
	server.Request(data, size);
	return 0;
}

// libFuzzer harness: any bytes as a Cookie header, its session token taken and looked up in a
// session file on a temporary path (scripts/fuzz builds and runs it).
#include "web/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Its folder goes at exit.
	static Fuzz_Session_Cookie_t sessions;
	sessions.Cookie(data, size);
	return 0;
}

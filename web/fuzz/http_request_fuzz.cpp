// libFuzzer harness: any bytes as one HTTP request of the web program, read into method,
// path, headers and body, with the same-origin check (scripts/fuzz builds and runs it).
#include "web/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	Fuzz_HTTP_Request(data, size);
	return 0;
}

// libFuzzer harness: any bytes as the URL-encoded body of a POST, parsed into form items and
// their names decoded into parameter, channel, port and VID (scripts/fuzz builds and runs it).
#include "web/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	Fuzz_Form_Body(data, size);
	return 0;
}

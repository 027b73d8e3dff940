// The SNTP client's reply check (a datagram from the network).
#include "daemon/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	Fuzz_NTP_Reply(data, size);
	return 0;
}

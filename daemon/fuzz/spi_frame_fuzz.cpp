// The SPI control channel's frames (written by the master board).
#include "daemon/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	static Fuzz_SPI_Control_t spi;
	spi.Read(data, size);
	return 0;
}

// The configuration file's reader (/mnt/zem.cfg is a file a person edits).
#include "daemon/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	Fuzz_Config_Text(data, size);
	return 0;
}

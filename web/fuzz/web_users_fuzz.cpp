// libFuzzer harness: any bytes as the POST form of a login or a user change, against a users
// file on a temporary path (scripts/fuzz builds and runs it).
#include <cstdlib>

#include "web/testing/fuzz_targets.h"

// The users file is rewritten and synced twice per input: on a memory file system when there
// is one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	if (std::filesystem::is_directory("/dev/shm"))
		::setenv("TMPDIR", "/dev/shm", 0);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static Fuzz_Web_Users_t *users = new Fuzz_Web_Users_t;
	users->Form(data, size);
	return 0;
}

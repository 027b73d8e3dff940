// libFuzzer harness: any bytes as the POST form of a login or a user change, against a users
// file on a temporary path (scripts/fuzz builds and runs it).
#include "web/testing/fuzz_targets.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	Fuzz_Temp_In_Memory();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Its folder goes at exit.
	static Fuzz_Web_Users_t users;
	users.Form(data, size);
	return 0;
}

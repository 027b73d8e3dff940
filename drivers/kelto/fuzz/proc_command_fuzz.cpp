// The command lines written to the /proc/kelto entries.
#include "fuzz_boards.h"

namespace {
rx_test::Fuzz_Board *Board;
}

// The module is loaded before the fuzzer counts the coverage of the loaded objects.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	Board = new rx_test::Fuzz_Board;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	Board->Proc_Command(data, size);
	return 0;
}

// The module's harnesses, one per parser of outside input; KELTO_FUZZ_INPUT names the board's
// method that takes an input:
//   rx_frame_fuzz      Frames: any Ethernet frames on eth0 (ARP, IPv4, UDP, RTP,
//                      retransmission requests), through the receive hook
//   proc_command_fuzz  Proc_Command: the command lines written to the /proc/kelto entries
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
	Board->KELTO_FUZZ_INPUT(data, size);
	return 0;
}

// kelto_test: the daemon, the SPI daemon, the stop request, the console CLI session
// and the console program, chosen by the switches.

#include "console/processor_cli.h"
#include "daemon/processor.h"

int main(int argc, char *argv[])
{
	return Main_Entry(argc, argv, [] { return std::make_unique<AT91_IRQ_Test_Processor_Cli_t>(); });
}

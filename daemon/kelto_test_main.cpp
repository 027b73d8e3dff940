// kelto_test: the daemon, the SPI daemon, the stop request, the console CLI session
// and the console program, chosen by the switches.

#include "daemon/processor.h"

int main(int argc, char *argv[])
{
	return Main_Entry(argc, argv);
}

/*
 * Reads key bytes and passes terminal settings through, reporting a wait broken by a signal apart
 * from the end of input.
 */
#include "cli/cli_terminal.h"

#include <cerrno>
#include <unistd.h>

bool Cli_Terminal_t::Attr_Get(termios &settings)
{
	return tcgetattr(Fd, &settings) == 0;
}

bool Cli_Terminal_t::Attr_Set(const termios &settings)
{
	return tcsetattr(Fd, TCSANOW, &settings) == 0;
}

int Cli_Terminal_t::Byte_Read()
{
	if (Stream) {
		// Reset so that an EINTR left by an earlier call is not taken for this read's.
		errno = 0;
		const int c = std::getc(Stream);
		if (c != EOF)
			return c;
		if (std::ferror(Stream) && errno == EINTR) {
			std::clearerr(Stream);
			return Cli_Key_Interrupted;
		}
		return -1;
	}
	unsigned char c;
	const ssize_t n = ::read(Fd, &c, 1);
	if (n == 1)
		return c;
	if (n < 0 && errno == EINTR)
		return Cli_Key_Interrupted;
	return -1;
}

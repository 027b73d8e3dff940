#pragma once
// The console's terminal: the settings, the key bytes and nothing else. The program uses
// descriptor 0; tests hand in a pipe, a pty or a scripted subclass.

#include <termios.h>

// Byte_Read's answer when a signal broke the wait: no key, and not the end of input.
constexpr int Cli_Key_Interrupted = -2;

class Cli_Terminal_t {
public:
	explicit Cli_Terminal_t(int fd = 0) : Fd(fd) {}
	virtual ~Cli_Terminal_t() = default;

	virtual bool Attr_Get(termios &settings);
	// Applied at once (TCSANOW).
	virtual bool Attr_Set(const termios &settings);
	// The next byte (0 to 255), -1 at the end of input or on an error, Cli_Key_Interrupted
	// when a signal arrived while waiting. Reads one byte at a time, so that a dialog that
	// reads the descriptor itself finds the rest.
	virtual int Byte_Read();

	int Fd;
};

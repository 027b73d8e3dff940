#pragma once
// The console's terminal: the settings, the key bytes and nothing else. The program uses
// descriptor 0; tests hand in a pipe, a pty or a scripted subclass.

#include <cstdio>

#include <termios.h>

// Byte_Read's answer when a signal broke the wait: no key, and not the end of input.
constexpr int Cli_Key_Interrupted = -2;

class Cli_Terminal_t {
public:
	// Descriptor 0 is read through stdin: the dialogs of the commands read that stream, and a
	// second reader of the descriptor would lose whatever the stream's buffer took from a pipe.
	explicit Cli_Terminal_t(int fd = 0) : Fd(fd), Stream(fd == 0 ? stdin : nullptr) {}
	// Keys from a stream (the settings from its descriptor); the dialogs must read the same one.
	explicit Cli_Terminal_t(std::FILE *stream) : Fd(stream ? fileno(stream) : -1), Stream(stream) {}
	virtual ~Cli_Terminal_t() = default;

	virtual bool Attr_Get(termios &settings);
	// Applied at once (TCSANOW).
	virtual bool Attr_Set(const termios &settings);
	// The next byte (0 to 255), -1 at the end of input or on an error, Cli_Key_Interrupted
	// when a signal arrived while waiting.
	virtual int Byte_Read();

	int Fd;
	// Read in place of Fd when set.
	std::FILE *Stream;
};

#pragma once
// The file operations of the driver device /dev/kelto. The system one opens the
// real device, or, when the path is a Unix socket, connects to the board
// simulator and carries each operation as a frame (hardware/driver_wire.h);
// nothing above this class knows which. Tests give a fake of their own.

#include <cstddef>
#include <sys/types.h>

class KELTO_Device_t {
public:
	virtual ~KELTO_Device_t() = default;
	// The calls behave as open(2), ioctl(2), read(2) and close(2) on the device:
	// -1 with errno on failure.
	virtual int Open(const char *path) = 0;
	virtual int Ioctl(int fd, unsigned long request, void *argument) = 0;
	virtual ssize_t Read(int fd, void *buffer, size_t count) = 0;
	virtual int Close(int fd) = 0;
};

// The device of the process: the real one or the simulator's socket, chosen at each open.
KELTO_Device_t &KELTO_Device_System();

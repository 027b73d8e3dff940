#pragma once
// /dev/kelto for the switch tests: requests 30003 and 30004 go straight to a switch-chip model
// in this process; chosen requests fail; the device can be missing.

#include <cerrno>
#include <functional>
#include <mutex>

extern "C" {
#include "board/models/switch_chip.h"
}
#include "hardware/kelto_device.h"
#include "kelto.h"
#include "kelto_ioctl.h"

class Model_Device_t : public KELTO_Device_t {
public:
	explicit Model_Device_t(struct switch_chip &chip) : Chip(chip) {}

	bool Missing = false;
	// Fails the request when it returns true (write: a 30004, else a 30003).
	std::function<bool(bool write, int dev, int reg)> Fail;

	int Open(const char *) override
	{
		if (Missing) {
			errno = ENOENT;
			return -1;
		}
		return 7;
	}
	int Ioctl(int fd, unsigned long request, void *argument) override
	{
		if (fd != 7 || !argument) {
			errno = EBADF;
			return -1;
		}
		auto *a = static_cast<KELTO_MDIO_Arg_t *>(argument);
		const bool write = request == KELTO_IOCTL_MDIO_WRITE;
		if (Fail && Fail(write, a->phy_addr, a->reg_addr)) {
			errno = EIO;
			return -1;
		}
		if (write)
			return switch_chip_write(&Chip, a->phy_addr, a->reg_addr, static_cast<uint16_t>(a->value)) ? -1 : 0;
		if (request != KELTO_IOCTL_MDIO_READ)
			return -1;
		const int v = switch_chip_read(&Chip, a->phy_addr, a->reg_addr);
		if (v < 0)
			return -1;
		a->value = v;
		return 0;
	}
	ssize_t Read(int, void *, size_t) override { return -1; }
	int Close(int) override { return 0; }

private:
	struct switch_chip &Chip;
};

/* Shadow of <linux/phy.h>: only the MDIO bus operations. */
#ifndef _HK_LINUX_PHY_H
#define _HK_LINUX_PHY_H

#include <linux/types.h>

#define PHY_MAX_ADDR 32

struct mii_bus {
	const char *name;
	char id[61];
	void *priv;
	int (*read)(struct mii_bus *bus, int phy_id, int regnum);
	int (*write)(struct mii_bus *bus, int phy_id, int regnum, u16 val);
};

/* The kernel serialises these on the bus's lock; the board loop runs one at a time. */
static inline int mdiobus_read(struct mii_bus *bus, int addr, u32 regnum)
{
	return bus->read(bus, addr, (int)regnum);
}

static inline int mdiobus_write(struct mii_bus *bus, int addr, u32 regnum, u16 val)
{
	return bus->write(bus, addr, (int)regnum, val);
}

#endif

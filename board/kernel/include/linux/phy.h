/* Shadow of <linux/phy.h>: only the MDIO bus operations. */
#ifndef _HK_LINUX_PHY_H
#define _HK_LINUX_PHY_H

#include <linux/types.h>

struct mii_bus {
	const char *name;
	char id[61];
	void *priv;
	int (*read)(struct mii_bus *bus, int phy_id, int regnum);
	int (*write)(struct mii_bus *bus, int phy_id, int regnum, u16 val);
};

#endif

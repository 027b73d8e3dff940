/* The Ethernet switch chip behind the module's MDIO bus, with the register map of the system's
 * switch driver layer (switch/sw_drv_regs.h): port registers, the global registers, a VLAN
 * table (add or replace by VID, flush, count, walk in VID order, up to 4095 entries), the
 * chip's identity with a settable family, and link, PHY, speed and duplex per port.
 *
 * For tests it counts every MII access, logs the writes and VLAN-table operations, and raises
 * `broken` when a VLAN-table sequence (VID and data registers, then the operation) is
 * interleaved with an access to another register. Safe to call from several threads. */
#ifndef BOARD_MODELS_SWITCH_CHIP_H
#define BOARD_MODELS_SWITCH_CHIP_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include "switch/sw_drv_regs.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SWITCH_CHIP_VIDS 4096
#define SWITCH_CHIP_LOG 8192

enum switch_chip_op_kind {
	SWITCH_CHIP_OP_WRITE,	/* dev, reg, value */
	SWITCH_CHIP_OP_FLUSH,
	SWITCH_CHIP_OP_LOAD,	/* value = VID */
};

struct switch_chip_op {
	uint8_t kind;
	uint8_t dev;
	uint8_t reg;
	uint16_t value;
};

struct switch_chip_vtu {
	uint8_t valid;
	uint16_t dbnum;
	uint16_t data[3];
	uint16_t flags;
};

struct switch_chip {
	pthread_mutex_t lock;
	uint16_t port[SW_REG_PORT_DEVS][32];
	uint16_t g1[32];
	struct switch_chip_vtu vtu[SWITCH_CHIP_VIDS];
	uint64_t accesses;		/* MII reads and writes */
	int broken;			/* a VLAN-table sequence was interleaved */
	int in_sequence;
	struct switch_chip_op log[SWITCH_CHIP_LOG];
	size_t log_count;		/* total; the log keeps the first SWITCH_CHIP_LOG */
};

/* Family code: 1 the 88E6320 (family 1024), 2 the 88E6321 (family 2048), other values an
 * unknown chip. Port ETH1 (switch port 3) starts with its link up, 1000 Mbit/s full duplex. */
void switch_chip_init(struct switch_chip *chip, int family_code);
void switch_chip_family_set(struct switch_chip *chip, int family_code);

/* MII access: the value (0 to 0xFFFF) or -5 (-EIO) for a device the chip does not have. */
int switch_chip_read(struct switch_chip *chip, int dev, int reg);
int switch_chip_write(struct switch_chip *chip, int dev, int reg, uint16_t value);

/* Port status of switch port p (0 to 6): link, PHY detected, speed 0 to 3, full duplex. */
void switch_chip_link_set(struct switch_chip *chip, int port, int link, int phy, int speed, int full);

int switch_chip_vtu_count(struct switch_chip *chip);
/* Adds or replaces one VLAN-table entry directly (for fixtures). */
void switch_chip_vtu_put(struct switch_chip *chip, int vid, uint16_t dbnum, const uint16_t data[3],
			 uint16_t flags);
void switch_chip_log_clear(struct switch_chip *chip);

/* Text dump of ports, global registers and VLAN table; returns the length it needed. */
size_t switch_chip_dump(struct switch_chip *chip, char *buffer, size_t size);

/* The chip as an MDIO bus for the host kernel layer (struct mii_bus of <linux/phy.h>). */
struct switch_chip_bus {
	const char *name;
	char id[61];
	void *priv;
	int (*read)(struct switch_chip_bus *bus, int phy_id, int regnum);
	int (*write)(struct switch_chip_bus *bus, int phy_id, int regnum, uint16_t val);
};
void switch_chip_bus_init(struct switch_chip_bus *bus, struct switch_chip *chip);

#ifdef __cplusplus
}
#endif

#endif

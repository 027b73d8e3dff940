/*
 * Models a switch chip as register arrays plus a VLAN table, all guarded by one mutex. Public
 * calls take the lock and the static helpers expect it held, except during init. A driver reaches
 * the chip through the bus callbacks, which forward to the register read and write. VLAN entries
 * pass through the global registers: VID and data are written first, then a write to the operation
 * register moves them to or from the table. Along the way accesses are counted, operations logged
 * and interrupted sequences flagged.
 */
#include "switch_chip.h"

#include <stdio.h>
#include <string.h>

#define EIO_ERROR (-5)

static void log_op(struct switch_chip *chip, uint8_t kind, int dev, int reg, uint16_t value)
{
	/* A full log drops the new entry but still counts it, so readers must limit their index to
	   SWITCH_CHIP_LOG. */
	if (chip->log_count < SWITCH_CHIP_LOG) {
		struct switch_chip_op *op = &chip->log[chip->log_count];

		op->kind = kind;
		op->dev = (uint8_t)dev;
		op->reg = (uint8_t)reg;
		op->value = value;
	}
	chip->log_count++;
}

static void id_set(struct switch_chip *chip, int family_code)
{
	/* The family sits above the low four bits: code 1 gives 0x0011, code 2 gives 0x0021. */
	chip->g1[SW_G1_ID] = (uint16_t)(((family_code & 0xFFF) << 4) | 0x1);
}

void switch_chip_init(struct switch_chip *chip, int family_code)
{
	memset(chip, 0, sizeof(*chip));
	/* This has to follow the memset, which would wipe an initialised mutex. For the same reason
	   init must not run on a chip that other threads use. */
	pthread_mutex_init(&chip->lock, NULL);
	id_set(chip, family_code);
	chip->g1[SW_G1_MONITOR] = SW_G1_MONITOR_OFF;
	/* Our own bits in the mirroring register, so that a careless write shows. */
	for (int p = 0; p < SW_REG_PORT_DEVS; p++) {
		chip->port[p][SW_PORT_CONTROL2] = SW_PORT_CONTROL2_PRIO_MAP_RULE | SW_PORT_CONTROL2_USER_PRIO;
		chip->port[p][SW_PORT_DEFAULT_VID] = 1;
	}
	chip->port[3][SW_PORT_STATUS] = SW_PORT_STATUS_PHY | SW_PORT_STATUS_LINK | SW_PORT_STATUS_FULL |
					(2u << SW_PORT_STATUS_SPEED_SHIFT);
	chip->port[4][SW_PORT_STATUS] = SW_PORT_STATUS_PHY;
}

void switch_chip_family_set(struct switch_chip *chip, int family_code)
{
	pthread_mutex_lock(&chip->lock);
	id_set(chip, family_code);
	pthread_mutex_unlock(&chip->lock);
}

static int is_vtu_register(int reg)
{
	/* Relies on the VID, data and flags registers having consecutive numbers. */
	return reg >= SW_G1_VTU_VID && reg <= SW_G1_VTU_FLAGS;
}

/* Any access but to the VLAN-table registers while a sequence is open breaks it. */
static void sequence_check(struct switch_chip *chip, int dev, int reg)
{
	/* The flag stays up until the log is cleared. Reads count as well as writes, and so do
	   accesses to devices the chip does not have. */
	if (chip->in_sequence && !(dev == SW_REG_GLOBAL1_DEV && (is_vtu_register(reg) || reg == SW_G1_VTU_OP)))
		chip->broken = 1;
}

static int vtu_count(struct switch_chip *chip)
{
	int n = 0;

	for (int v = 1; v < SWITCH_CHIP_VIDS; v++)
		n += chip->vtu[v].valid;
	return n;
}

static void vtu_operation(struct switch_chip *chip, uint16_t op)
{
	/* Operations finish within the register write that starts them. */
	uint16_t *g = chip->g1;
	int vid = g[SW_G1_VTU_VID] & SW_G1_VTU_VID_MASK;

	switch (op & 0x7) {
	case SW_G1_VTU_OP_FLUSH:
		memset(chip->vtu, 0, sizeof(chip->vtu));
		log_op(chip, SWITCH_CHIP_OP_FLUSH, SW_REG_GLOBAL1_DEV, SW_G1_VTU_OP, 0);
		break;
	case SW_G1_VTU_OP_LOAD:
		/* A load without the valid bit, or with VID 0, stores nothing but is still logged. */
		if (vid >= 1 && vid < SWITCH_CHIP_VIDS && (g[SW_G1_VTU_VID] & SW_G1_VTU_VID_VALID)) {
			struct switch_chip_vtu *e = &chip->vtu[vid];

			e->valid = 1;
			e->dbnum = g[SW_G1_VTU_DBNUM];
			memcpy(e->data, &g[SW_G1_VTU_DATA0], sizeof(e->data));
			e->flags = g[SW_G1_VTU_FLAGS];
		}
		log_op(chip, SWITCH_CHIP_OP_LOAD, SW_REG_GLOBAL1_DEV, SW_G1_VTU_OP, (uint16_t)vid);
		break;
	case SW_G1_VTU_OP_GET_NEXT:
		/* Clearing the VID first makes 0 without the valid bit the end mark. With entries 5 and 9,
		   a walk from 0 yields 5, then 9, then 0; each result serves as the next starting point
		   because the mask strips its valid bit. */
		g[SW_G1_VTU_VID] = 0;
		for (int v = vid + 1; v < SWITCH_CHIP_VIDS; v++) {
			struct switch_chip_vtu *e = &chip->vtu[v];

			if (!e->valid)
				continue;
			g[SW_G1_VTU_VID] = (uint16_t)(v | SW_G1_VTU_VID_VALID);
			g[SW_G1_VTU_DBNUM] = e->dbnum;
			memcpy(&g[SW_G1_VTU_DATA0], e->data, sizeof(e->data));
			g[SW_G1_VTU_FLAGS] = e->flags;
			break;
		}
		break;
	case SW_G1_VTU_OP_COUNT:
		g[SW_G1_VTU_COUNT] = (uint16_t)vtu_count(chip);
		break;
	}
}

int switch_chip_read(struct switch_chip *chip, int dev, int reg)
{
	int value = EIO_ERROR;

	/* A bad register number is turned away before the lock, so it is neither counted nor able to
	   break a sequence. */
	if (reg < 0 || reg > 31)
		return EIO_ERROR;
	pthread_mutex_lock(&chip->lock);
	chip->accesses++;
	sequence_check(chip, dev, reg);
	if (dev >= SW_REG_PORT_DEV_BASE && dev < SW_REG_PORT_DEV_BASE + SW_REG_PORT_DEVS)
		value = chip->port[dev - SW_REG_PORT_DEV_BASE][reg];
	else if (dev == SW_REG_GLOBAL1_DEV)
		value = chip->g1[reg];
	pthread_mutex_unlock(&chip->lock);
	return value;
}

int switch_chip_write(struct switch_chip *chip, int dev, int reg, uint16_t value)
{
	int rc = 0;

	if (reg < 0 || reg > 31)
		return EIO_ERROR;
	pthread_mutex_lock(&chip->lock);
	chip->accesses++;
	sequence_check(chip, dev, reg);
	if (dev >= SW_REG_PORT_DEV_BASE && dev < SW_REG_PORT_DEV_BASE + SW_REG_PORT_DEVS) {
		log_op(chip, SWITCH_CHIP_OP_WRITE, dev, reg, value);
		/* Port status is read-only on the bus: the write is logged and reported as successful, but
		   only switch_chip_link_set changes the value. */
		if (reg != SW_PORT_STATUS)
			chip->port[dev - SW_REG_PORT_DEV_BASE][reg] = value;
	} else if (dev == SW_REG_GLOBAL1_DEV) {
		log_op(chip, SWITCH_CHIP_OP_WRITE, dev, reg, value);
		/* The operation value itself is not stored, so reading this register back gives 0 and a
		   caller polling it never sees a pending operation. */
		if (reg == SW_G1_VTU_OP) {
			chip->in_sequence = 0;
			vtu_operation(chip, value);
		} else {
			if (is_vtu_register(reg))
				chip->in_sequence = 1;
			/* Identity and entry count belong to the chip; writes to them are logged and dropped. */
			if (reg != SW_G1_ID && reg != SW_G1_VTU_COUNT)
				chip->g1[reg] = value;
		}
	} else {
		rc = EIO_ERROR;
	}
	pthread_mutex_unlock(&chip->lock);
	return rc;
}

void switch_chip_link_set(struct switch_chip *chip, int port, int link, int phy, int speed, int full)
{
	if (port < 0 || port >= SW_REG_PORT_DEVS)
		return;
	pthread_mutex_lock(&chip->lock);
	/* Replaces the whole status word and keeps just the low two bits of speed. It bypasses the
	   access count and the log. */
	chip->port[port][SW_PORT_STATUS] =
		(uint16_t)((phy ? SW_PORT_STATUS_PHY : 0) | (link ? SW_PORT_STATUS_LINK : 0) |
			   (full ? SW_PORT_STATUS_FULL : 0) | ((unsigned)(speed & 3) << SW_PORT_STATUS_SPEED_SHIFT));
	pthread_mutex_unlock(&chip->lock);
}

int switch_chip_vtu_count(struct switch_chip *chip)
{
	int n;

	/* Code that already holds the lock must use vtu_count instead, as the mutex would be locked
	   twice here. */
	pthread_mutex_lock(&chip->lock);
	n = vtu_count(chip);
	pthread_mutex_unlock(&chip->lock);
	return n;
}

void switch_chip_vtu_put(struct switch_chip *chip, int vid, uint16_t dbnum, const uint16_t data[3],
			 uint16_t flags)
{
	if (vid < 1 || vid >= SWITCH_CHIP_VIDS)
		return;
	pthread_mutex_lock(&chip->lock);
	/* Goes straight to the table: no log entry, no access count, and the VLAN registers keep their
	   contents. */
	chip->vtu[vid].valid = 1;
	chip->vtu[vid].dbnum = dbnum;
	memcpy(chip->vtu[vid].data, data, sizeof(chip->vtu[vid].data));
	chip->vtu[vid].flags = flags;
	pthread_mutex_unlock(&chip->lock);
}

void switch_chip_log_clear(struct switch_chip *chip)
{
	pthread_mutex_lock(&chip->lock);
	/* Registers, table and an open sequence are left as they are. */
	chip->log_count = 0;
	chip->accesses = 0;
	chip->broken = 0;
	pthread_mutex_unlock(&chip->lock);
}

/* Needs buffer, size and used in scope. Once the text outgrows the buffer, used keeps growing
   while snprintf gets a size of 0: with size 10 and used 14 it writes nothing and only reports the
   length. */
#define DUMP(...)                                                                         \
	do {                                                                              \
		int n_ = snprintf(buffer + (used < size ? used : size),                   \
				  used < size ? size - used : 0, __VA_ARGS__);            \
		if (n_ > 0)                                                               \
			used += (size_t)n_;                                               \
	} while (0)

size_t switch_chip_dump(struct switch_chip *chip, char *buffer, size_t size)
{
	size_t used = 0;

	pthread_mutex_lock(&chip->lock);
	DUMP("id 0x%04x control 0x%04x monitor 0x%04x user_prio 0x%04x\n", chip->g1[SW_G1_ID],
	     chip->g1[SW_G1_CONTROL], chip->g1[SW_G1_MONITOR], chip->g1[SW_G1_USER_PRIO_MAP]);
	DUMP("dscp");
	for (int r = 0; r < 8; r++)
		DUMP(" 0x%04x", chip->g1[SW_G1_DSCP_MAP + r]);
	DUMP("\n");
	for (int p = 0; p < SW_REG_PORT_DEVS; p++) {
		const uint16_t *r = chip->port[p];

		DUMP("port %d status 0x%04x phy 0x%04x control 0x%04x control1 0x%04x vid 0x%04x control2 0x%04x "
		     "egress 0x%04x pri 0x%04x\n",
		     p, r[SW_PORT_STATUS], r[SW_PORT_PHY_CONTROL], r[SW_PORT_CONTROL], r[SW_PORT_CONTROL1],
		     r[SW_PORT_DEFAULT_VID], r[SW_PORT_CONTROL2], r[SW_PORT_EGRESS_RATE], r[SW_PORT_PRI_RATE]);
	}
	DUMP("vtu %d\n", vtu_count(chip));
	for (int v = 1; v < SWITCH_CHIP_VIDS; v++) {
		const struct switch_chip_vtu *e = &chip->vtu[v];

		if (e->valid)
			DUMP("vid %d dbnum %u data 0x%04x 0x%04x 0x%04x flags 0x%04x\n", v, e->dbnum, e->data[0],
			     e->data[1], e->data[2], e->flags);
	}
	pthread_mutex_unlock(&chip->lock);
	/* A size of 0 leaves the buffer untouched. A result equal to or above size means the text was
	   cut. */
	if (size)
		buffer[used < size ? used : size - 1] = 0;
	return used;
}

static int bus_read(struct switch_chip_bus *bus, int phy_id, int regnum)
{
	return switch_chip_read(bus->priv, phy_id, regnum);
}

static int bus_write(struct switch_chip_bus *bus, int phy_id, int regnum, uint16_t val)
{
	return switch_chip_write(bus->priv, phy_id, regnum, val);
}

void switch_chip_bus_init(struct switch_chip_bus *bus, struct switch_chip *chip)
{
	memset(bus, 0, sizeof(*bus));
	bus->name = "stmmac-0";
	/* The bus only borrows the chip, which must outlive it; both callbacks cast this pointer back. */
	bus->priv = chip;
	bus->read = bus_read;
	bus->write = bus_write;
}

/*
 * Serves register accesses by offering them to the hooks in turn and falling back to the rg array
 * when none takes them. Bus accesses of other widths are first turned into 16-bit ones, so hooks
 * see whole registers only. Hooks are added after fpga_regs_init, which clears the list.
 */
#include "fpga_regs.h"

#include <string.h>

void fpga_regs_init(struct fpga_regs *m)
{
	memset(m, 0, sizeof(*m));
}

int fpga_regs_hook_add(struct fpga_regs *m, const struct fpga_regs_hook *hook)
{
	if (m->hook_count == FPGA_REGS_HOOKS)
		return 0;
	/* The hook is copied, but its ctx must stay valid as long as the register file is used. */
	m->hooks[m->hook_count++] = *hook;
	return 1;
}

uint16_t fpga_regs_read(struct fpga_regs *m, unsigned reg)
{
	uint16_t val;
	int i;

	reg %= FPGA_REGS_COUNT;
	m->reads++;
	for (i = 0; i < m->hook_count; i++)
		if (m->hooks[i].read && m->hooks[i].read(m->hooks[i].ctx, reg, &val))
			return val;
	return m->rg[reg];
}

void fpga_regs_write(struct fpga_regs *m, unsigned reg, uint16_t val)
{
	int i;

	reg %= FPGA_REGS_COUNT;
	m->writes++;
	for (i = 0; i < m->hook_count; i++)
		if (m->hooks[i].write && m->hooks[i].write(m->hooks[i].ctx, reg, val))
			return;
	m->rg[reg] = val;
}

/* The module reads and writes the file in 16-bit words; wider or narrower accesses are
 * split or merged the way the bus would. */
static uint32_t fpga_regs_bus_read(void *ctx, uint32_t offset, unsigned width)
{
	struct fpga_regs *m = ctx;
	uint32_t v = fpga_regs_read(m, offset / 2);

	if (width == 4)
		v |= (uint32_t)fpga_regs_read(m, offset / 2 + 1) << 16;
	else if (width == 1)
		v = (v >> (8 * (offset & 1))) & 0xFF;
	return v;
}

static void fpga_regs_bus_write(void *ctx, uint32_t offset, uint32_t value, unsigned width)
{
	struct fpga_regs *m = ctx;

	if (width == 1) {
		/* The other byte comes from plain storage, so no read hook runs. Writing 0xAB at offset 5
		   while rg[2] is 0x1234 writes 0xAB34. */
		uint16_t old = m->rg[(offset / 2) % FPGA_REGS_COUNT];
		unsigned shift = 8 * (offset & 1);

		value = (old & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
	}
	/* The low half goes first, to the lower register. */
	fpga_regs_write(m, offset / 2, (uint16_t)value);
	if (width == 4)
		fpga_regs_write(m, offset / 2 + 1, (uint16_t)(value >> 16));
}

void fpga_regs_attach(struct fpga_regs *m, struct hk_board *b)
{
	static const struct hk_mmio_ops ops = { fpga_regs_bus_read, fpga_regs_bus_write };

	hk_mmio_attach(b, FPGA_REGS_PHYS, FPGA_REGS_SIZE, &ops, m);
}

/* Symbols that only the board's kernel exports: its Ethernet driver's flags, the DMA
 * interrupt switch, and the MDIO bus lookup. Each board keeps its own values. */
#include <string.h>
#include <linux/kernel.h>
#include <linux/phy.h>
#include "hk_internal.h"

struct stmmac_priv;

struct stmmac_priv *zem_priv;
int zem_priv_used;

__attribute__((constructor)) static void hk_symbols_register(void)
{
	hk_board_global(&zem_priv, sizeof(zem_priv));
	hk_board_global(&zem_priv_used, sizeof(zem_priv_used));
}

void stmmac_enable_dma_irq(struct stmmac_priv *priv)
{
	struct hk_board *b = hk_cur();

	if (priv && (void *)priv == b->stmmac_priv)
		b->stmmac_enables++;
}

struct mii_bus *mdiobus_find_by_name(const char *name)
{
	struct hk_board *b = hk_cur();
	int i;

	for (i = 0; i < HK_MAX_BUSES; i++)
		if (b->buses[i].bus && !strcmp(b->buses[i].name, name))
			return b->buses[i].bus;
	return NULL;
}

int hk_stmmac_dma_irq_enables(const struct hk_board *b)
{
	return b->stmmac_enables;
}

void hk_stmmac_set_priv(struct hk_board *b, void *priv)
{
	struct hk_board *prev = hk_board_enter(b);

	b->stmmac_priv = priv;
	zem_priv = priv;
	hk_board_enter(prev);
}

void hk_mdio_bus_add(struct hk_board *b, const char *name, void *mii_bus)
{
	int i;

	for (i = 0; i < HK_MAX_BUSES; i++) {
		if (!b->buses[i].bus) {
			strncpy(b->buses[i].name, name, sizeof(b->buses[i].name) - 1);
			b->buses[i].bus = mii_bus;
			return;
		}
	}
	hk_bug(__FILE__, __LINE__, "too many MDIO buses");
}

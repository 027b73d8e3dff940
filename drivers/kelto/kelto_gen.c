// SPDX-License-Identifier: GPL-2.0
/*
 * kelto: the FPGA's Ethernet generator and its Triple-Speed Ethernet MAC.
 *
 * The generator sends the channels' TDM packets by itself; the module only
 * tells it, through one 128-byte register block per channel, how to address
 * and mark them and when to send. Block 0 also carries the settings that all
 * channels share. While "eth_gen_mem" is not mapped the blocks are a copy in
 * memory, so that every writer keeps working.
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/io.h>
#include <linux/ioport.h>

#include "kelto_internal.h"

SFP_ETH_GEN_HDR_t SFP_ETH_GEN_Channels_Static[ZEM_CHANNELS_MAX];
/* While unmapped it names the static copy, which is only ever reached as such. */
SFP_ETH_GEN_HDR_t __iomem *SFP_ETH_GEN_Channels =
	(SFP_ETH_GEN_HDR_t __force __iomem *)SFP_ETH_GEN_Channels_Static;
struct ethgen_channel Ethgen_Channels[ZEM_CHANNELS_MAX];
int ethgen_channels_max = ZEM_CHANNELS_MAX;

/* Written in this order at load and by "tse_set"; 0x40 twice, first 0 then 0xFFFF. */
const struct tse_rg tse_rg_write[ETH_TSE_RG_COUNT] = {
	{ 0x00, 0x1201 }, { 0x04, 0xABCD0123 }, { 0x08, 0x2B }, { 0x0C, 0x22334450 },
	{ 0x10, 0xEE11 }, { 0x14, 0x5EE }, { 0x18, 0x2000 }, { 0x1C, 0x7EC },
	{ 0x20, 0x10 }, { 0x24, 0x7EC }, { 0x28, 0x10 }, { 0x2C, 0x8 },
	{ 0x30, 0x8 }, { 0x34, 0x8 }, { 0x38, 0x3 }, { 0x3C, 0x0 },
	{ 0x40, 0x0 }, { 0x40, 0xFFFF }, { 0x5C, 0x0 }, { 0xE8, 0x0 },
	{ 0xEC, 0x0 },
};

const u32 tse_rg_read[ETH_TSE_RG_COUNT] = {
	0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28,
	0x2C, 0x30, 0x34, 0x38, 0x3C, 0x40, 0x40, 0x5C, 0xE8, 0xEC,
};

u32 Eth_Gen_IP_Word(u32 ip)
{
	const u8 *b = (const u8 *)&ip;

	return (u32)b[0] << 24 | (u32)b[1] << 16 | (u32)b[2] << 8 | b[3];
}

static void eth_gen_mac_write(int ch, int source, const u8 *mac)
{
	u32 lo = mac[0] | mac[1] << 8 | mac[2] << 16 | (u32)mac[3] << 24;
	u32 hi = mac[4] | mac[5] << 8;

	if (source) {
		ETH_GEN_WR(ch, source_addr0, lo);
		ETH_GEN_WR(ch, source_addr1, hi);
	} else {
		ETH_GEN_WR(ch, destination_addr0, lo);
		ETH_GEN_WR(ch, destination_addr1, hi);
	}
}

void Eth_Gen_Channel_Set(int channel, u32 local_ip, int local_port, u32 remote_ip,
			 int remote_port, const u8 *remote_mac, int vlan_id, int dscp, int qos)
{
	u32 vlan, ds, port;

	if (channel < 0 || channel >= ZEM_CHANNELS_MAX)
		return;

	ETH_GEN_WR(channel, source_udp_port, (u32)local_port);
	ETH_GEN_WR(channel, destination_ip_addr, Eth_Gen_IP_Word(remote_ip));
	port = ETH_GEN_RD(channel, destination_udp_port);
	ETH_GEN_WR(channel, destination_udp_port, (port & ~0xFFFFu) | (remote_port & 0xFFFF));
	eth_gen_mac_write(channel, 0, remote_mac);

	ETH_GEN_WR(0, source_ip_addr, Eth_Gen_IP_Word(local_ip));
	eth_gen_mac_write(0, 1, Channel_Local_MAC[0]);
	ETH_GEN_WR(0, config_setting, ETH_GEN_FRAMES_LOAD);

	vlan = ETH_GEN_RD(0, vlan_header) & ~(0xFFFu | 0x7u << 13);
	if (vlan_id)
		vlan |= (vlan_id & 0xFFF) | (qos & 7) << 13;
	ETH_GEN_WR(0, vlan_header, vlan);

	ds = ETH_GEN_RD(0, ds_field) & ~(0x3Fu << 2);
	ETH_GEN_WR(0, ds_field, ds | (dscp & 0x3F) << 2);
}

void Eth_Gen_Channel_Enable(int channel)
{
	if (channel < 0 || channel >= ZEM_CHANNELS_MAX)
		return;
	Ethgen_Channels[channel].enable = 1;
	ETH_GEN_WR(channel, operation, ETH_GEN_OP_TX_ON);
}

void Eth_Gen_Channel_Disable(int channel)
{
	if (channel < 0 || channel >= ZEM_CHANNELS_MAX)
		return;
	Ethgen_Channels[channel].enable = 0;
	ETH_GEN_WR(channel, operation, ETH_GEN_OP_TX_OFF);
}

static void eth_gen_block_zero(int channel)
{
	u32 __iomem *w = (u32 __iomem *)&SFP_ETH_GEN_Channels[channel];
	int i;

	if (!ETH_GEN_Mem) {
		memset(&SFP_ETH_GEN_Channels_Static[channel], 0, sizeof(SFP_ETH_GEN_HDR_t));
		return;
	}
	for (i = 0; i < sizeof(SFP_ETH_GEN_HDR_t) / sizeof(u32); i++)
		writel(0, w + i);
}

void Eth_Gen_Channel_Clear(int channel)
{
	if (channel < 0 || channel >= ZEM_CHANNELS_MAX)
		return;
	/*
	 * A zero switch word stops nothing: the FPGA would go on sending, and
	 * storing its frames in the generator buffer after the unload freed it.
	 */
	Eth_Gen_Channel_Disable(channel);
	Ethgen_Channels[channel].channel = 0;
	eth_gen_block_zero(channel);
}

void Eth_Gen_Channels_Preset(void)
{
	int ch;

	for (ch = 0; ch < ethgen_channels_max && ch < ZEM_CHANNELS_MAX; ch++) {
		Ethgen_Channels[ch].channel = ch;
		ETH_GEN_WR(ch, e1_mode, ETH_GEN_E1_MODE_LOAD);
		ETH_GEN_WR(ch, e1_si, ETH_GEN_E1_SI_LOAD);
		ETH_GEN_WR(ch, e1_si_sum, ETH_GEN_E1_SI_LOAD);
	}
}

/*
 * Every channel, not only the ones the ethgen table shows: a channel left
 * on would go on storing its frames in the generator buffer after the
 * unload freed it.
 */
void Eth_Gen_Channels_Reset(void)
{
	int ch;

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		Eth_Gen_Channel_Clear(ch);
}

int Eth_Gen_Mem_Init(void)
{
	void __iomem *mem;

	if (ETH_GEN_Mem)
		return 0;
	if (!request_mem_region(ETH_GEN_MEM_BASE, ETH_GEN_MEM_SIZE, "eth_gen_mem"))
		goto fail;
	mem = ioremap(ETH_GEN_MEM_BASE, ETH_GEN_MEM_SIZE);
	if (!mem) {
		release_mem_region(ETH_GEN_MEM_BASE, ETH_GEN_MEM_SIZE);
		goto fail;
	}
	ETH_GEN_Mem = mem;
	SFP_ETH_GEN_Channels = mem;
	return 0;
fail:
	printk(KERN_ALERT "mem_init: Unable to request virtual kernel address:0x%08X size:0x%08X name:%s\n",
	       ETH_GEN_MEM_BASE, ETH_GEN_MEM_SIZE, "eth_gen_mem");
	return -EBUSY;
}

void Eth_Gen_Mem_Close(void)
{
	if (!ETH_GEN_Mem)
		return;
	SFP_ETH_GEN_Channels = (SFP_ETH_GEN_HDR_t __force __iomem *)SFP_ETH_GEN_Channels_Static;
	iounmap(ETH_GEN_Mem);
	ETH_GEN_Mem = NULL;
	release_mem_region(ETH_GEN_MEM_BASE, ETH_GEN_MEM_SIZE);
}

int Eth_Tse_Mem_Init(void)
{
	void __iomem *mem;

	if (ETH_TSE_Mem)
		return 0;
	if (!request_mem_region(ETH_TSE_MEM_BASE, ETH_TSE_MEM_SIZE, "eth_tse_mem"))
		goto fail;
	mem = ioremap(ETH_TSE_MEM_BASE, ETH_TSE_MEM_SIZE);
	if (!mem) {
		release_mem_region(ETH_TSE_MEM_BASE, ETH_TSE_MEM_SIZE);
		goto fail;
	}
	ETH_TSE_Mem = mem;
	return 0;
fail:
	printk(KERN_ALERT "tse_init: Unable to request virtual kernel address:0x%08X size:0x%08X name:%s\n",
	       ETH_TSE_MEM_BASE, ETH_TSE_MEM_SIZE, "eth_tse_mem");
	return -EBUSY;
}

void Eth_Tse_Mem_Close(void)
{
	if (!ETH_TSE_Mem)
		return;
	iounmap(ETH_TSE_Mem);
	ETH_TSE_Mem = NULL;
	release_mem_region(ETH_TSE_MEM_BASE, ETH_TSE_MEM_SIZE);
}

void Eth_Tse_Set(void)
{
	int i;

	if (!ETH_TSE_Mem)
		return;
	for (i = 0; i < ETH_TSE_RG_COUNT; i++)
		writel(tse_rg_write[i].value, (u8 __iomem *)ETH_TSE_Mem + (tse_rg_write[i].offset & ~3u));
}

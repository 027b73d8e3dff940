// SPDX-License-Identifier: GPL-2.0
/*
 * kelto: the E1 framer poller.
 *
 * Four framer chips of eight channels hang on SPI master 1; the FPGA shows
 * the other alarms, the slip counters and the loopbacks in its register file
 * and drives the front LEDs. The poller does one small step per data-tasklet
 * pass, so that no pass waits on the SPI bus: a cycle is 500 passes, the SPI
 * part of it the first 46. Nothing here checks the SPI transfer: an empty
 * receive FIFO leaves the tables as they were.
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/io.h>
#include <linux/spinlock.h>

#include "kelto_internal.h"

typedef enum spi_state {
	ST_BEGIN,
	ST_SPI_DISABLE,
	ST_CTRLR0_F,
	ST_BAUD_MAX,
	ST_SPI_ENABLE,
	ST_CS0, ST_CS0_GET_LOS, ST_CS0_GET_AIS, ST_CS0_RD,
	ST_CS1, ST_CS1_GET_LOS, ST_CS1_GET_AIS, ST_CS1_RD,
	ST_CS2, ST_CS2_GET_LOS, ST_CS2_GET_AIS, ST_CS2_RD,
	ST_CS3, ST_CS3_GET_LOS, ST_CS3_GET_AIS, ST_CS3_RD,
	ST_CS0_AMI, ST_CS0_AMI_RPSR_SET_55, ST_CS0_AMI_SET, ST_CS0_AMI_GET,
	ST_CS0_AMI_RD, ST_CS0_AMI_RPSR_SET_00,
	ST_CS1_AMI, ST_CS1_AMI_RPSR_SET_55, ST_CS1_AMI_SET, ST_CS1_AMI_GET,
	ST_CS1_AMI_RD, ST_CS1_AMI_RPSR_SET_00,
	ST_CS2_AMI, ST_CS2_AMI_RPSR_SET_55, ST_CS2_AMI_SET, ST_CS2_AMI_GET,
	ST_CS2_AMI_RD, ST_CS2_AMI_RPSR_SET_00,
	ST_CS3_AMI, ST_CS3_AMI_RPSR_SET_55, ST_CS3_AMI_SET, ST_CS3_AMI_GET,
	ST_CS3_AMI_RD, ST_CS3_AMI_RPSR_SET_00,
	ST_SPI_END,
	ST_GET_LB_0_7, ST_GET_LB_8_15, ST_GET_LB_16_23, ST_GET_LB_24_31,
	ST_GET_LED_RED_1_16, ST_GET_LED_GREEN_1_16,
	ST_GET_LED_RED_17_32, ST_GET_LED_GREEN_17_32,
	ST_GET_LOF_LOMF_1_8, ST_LOF_INC_1_8, ST_LOMF_INC_1_8,
	ST_GET_LOF_LOMF_9_16, ST_LOF_INC_9_16, ST_LOMF_INC_9_16,
	ST_GET_LOF_LOMF_17_24, ST_LOF_INC_17_24, ST_LOMF_INC_17_24,
	ST_GET_LOF_LOMF_25_32, ST_LOF_INC_25_32, ST_LOMF_INC_25_32,
	ST_GET_RAI_MRAI_1_8, ST_RAI_INC_1_8, ST_MRAI_INC_1_8,
	ST_GET_RAI_MRAI_9_16, ST_RAI_INC_9_16, ST_MRAI_INC_9_16,
	ST_GET_RAI_MRAI_17_24, ST_RAI_INC_17_24, ST_MRAI_INC_17_24,
	ST_GET_RAI_MRAI_25_32, ST_RAI_INC_25_32, ST_MRAI_INC_25_32,
	ST_GET_10E3_1_8, ST_10E3_INC_1_8,
	ST_GET_10E3_9_16, ST_10E3_INC_9_16,
	ST_GET_10E3_17_24, ST_10E3_INC_17_24,
	ST_GET_10E3_25_32, ST_10E3_INC_25_32,
	ST_SLIP_0,
	ST_SLIP_31 = ST_SLIP_0 + ZEM_CHANNELS_MAX - 1,
	ST_LAST = SPI_POLLER_CYCLE
} spi_state_t;

_Static_assert(ST_SPI_END == 45, "SPI part of the cycle");
_Static_assert(ST_GET_10E3_1_8 == 78, "alarm steps");
_Static_assert(ST_SLIP_31 == 117, "slip steps");

#define SPI_WORD_GET_LOS	0x9000
#define SPI_WORD_GET_AIS	0xE400
#define SPI_WORD_RPSR_55	0x7CAA
#define SPI_WORD_AMI_SET	0x4000
#define SPI_WORD_AMI_GET	0xC000
#define SPI_WORD_RPSR_00	0x7C00
#define SPI_CTRLR0_16BIT	15
#define SPI_BAUD_DIV		64
#define GPIO2_CS_BITS		0x0C	/* lines 2 and 3: chips 2 and 3, low selects */

int spi_state;			/* the step of the cycle, a spi_state_t */
u8 Framer_LOS_AIS[KELTO_LOS_AIS_SET_SIZE];
u8 Framer_AMI[KELTO_LOS_AIS_SET_SIZE];

/* Per group of 8 channels: loopbacks, LOF/LOMF, RAI/MRAI, BER 10e-3. */
static const unsigned int rg_loopback[4] = { 3, 32, 33, 34 };
static const unsigned int rg_lof_lomf[4] = { 8, 38, 39, 40 };
static const unsigned int rg_rai_mrai[4] = { 9, 41, 42, 43 };
static const unsigned int rg_10e3[4] = { 10, 44, 45, 46 };
#define RG_LED_RED_1_16		64
#define RG_LED_RED_17_32	65
#define RG_LED_GREEN_1_16	66
#define RG_LED_GREEN_17_32	67
#define RG_SLIP_0		128

static int framer_bit(const u8 *table, int byte, int ch)
{
	return (table[byte] & KELTO_LOS_AIS_BIT(ch)) != 0;
}

int Framer_LOS_Get(int ch)
{
	return framer_bit(Framer_LOS_AIS, KELTO_LOS_AIS_BYTE(ch), ch);
}

int Framer_AIS_Get(int ch)
{
	return framer_bit(Framer_LOS_AIS, 4 + KELTO_LOS_AIS_BYTE(ch), ch);
}

int Framer_AMI_Get(int ch)
{
	return framer_bit(Framer_AMI, KELTO_LOS_AIS_BYTE(ch), ch);
}

/* Request 30007: the override holds until the poller next reads each chip. */
void Framer_LOS_AIS_Set(const u8 *los_ais)
{
	unsigned long flags;

	spin_lock_irqsave(&kelto_lock, flags);
	memcpy(Framer_LOS_AIS, los_ais, sizeof(Framer_LOS_AIS));
	spin_unlock_irqrestore(&kelto_lock, flags);
}

static u32 spi_read(unsigned int reg)
{
	return readl((u8 __iomem *)SPI1_Mem + reg);
}

static void spi_write(unsigned int reg, u32 value)
{
	writel(value, (u8 __iomem *)SPI1_Mem + reg);
}

static void gpio2_cs_set(u32 low)
{
	u32 v = readl((u8 __iomem *)GPIO2_Mem + GPIO2_DATA);

	v |= GPIO2_CS_BITS;
	writel(v, (u8 __iomem *)GPIO2_Mem + GPIO2_DATA);
	if (low)
		writel(v & ~low, (u8 __iomem *)GPIO2_Mem + GPIO2_DATA);
}

/* Chips 0 and 1 need only their slave-select bit; 2 and 3 also their GPIO2 line low. */
static void spi_chip_select(int chip)
{
	spi_write(SPI1_SER, 1u << chip);
	if (chip >= 2)
		gpio2_cs_set(1u << chip);
}

/* The chip's AMI byte: channel k of the chip at bit 7 - k. */
static u16 spi_ami_byte(int chip)
{
	u16 b = 0;
	int k;

	for (k = 0; k < 8; k++)
		if (ZEM_Config.Channels[8 * chip + k].Mode_AMI)
			b |= KELTO_LOS_AIS_BIT(k);
	return b;
}

static void spi_los_ais_step(int chip, int sub)
{
	u32 n, i, w;

	switch (sub) {
	case 0:
		spi_chip_select(chip);
		break;
	case 1:
		spi_write(SPI1_DR, SPI_WORD_GET_LOS);
		break;
	case 2:
		spi_write(SPI1_DR, SPI_WORD_GET_AIS);
		break;
	default:
		n = spi_read(SPI1_RXFLR);
		for (i = 0; i < n; i++) {
			w = spi_read(SPI1_DR);
			if (i == 0)
				Framer_LOS_AIS[chip] = (u8)w;
			else if (i == 1)
				Framer_LOS_AIS[4 + chip] = (u8)w;
		}
		break;
	}
}

static void spi_ami_step(int chip, int sub)
{
	/* chip 0 finds its get's answer third; the others behind the previous close */
	u32 answer = chip == 0 ? 2 : 3;
	u32 n, i, w;

	switch (sub) {
	case 0:
		spi_chip_select(chip);
		break;
	case 1:
		spi_write(SPI1_DR, SPI_WORD_RPSR_55);
		break;
	case 2:
		spi_write(SPI1_DR, SPI_WORD_AMI_SET + spi_ami_byte(chip));
		break;
	case 3:
		spi_write(SPI1_DR, SPI_WORD_AMI_GET);
		break;
	case 4:
		n = spi_read(SPI1_RXFLR);
		for (i = 0; i < n; i++) {
			w = spi_read(SPI1_DR);
			if (i == answer)
				Framer_AMI[chip] = (u8)w;
		}
		break;
	default:
		spi_write(SPI1_DR, SPI_WORD_RPSR_00);
		break;
	}
}

static int is_localhost(s32 ip)
{
	const u8 *b = (const u8 *)&ip;

	return b[0] == 127 && b[1] == 0 && b[2] == 0 && b[3] == 1;
}

static void spi_loopback_get(int group)
{
	u16 rg = RG_Read(rg_loopback[group]);
	int k;

	for (k = 0; k < 8; k++) {
		int ch = 8 * group + k;
		const ZEM_Config_Channel_Struct_t *cfg = &ZEM_Config.Channels[ch];
		u8 lb = 0;

		if (rg & (1u << (8 + k)))
			lb |= 0x20;
		/* a channel looped to 127.0.0.1 has its local bit forced on: not a test loop */
		if ((rg & (1u << k)) && (!is_localhost(cfg->Remote_IP) || (cfg->Loopback & 0x10)))
			lb |= 0x10;
		ZEM_State.Channels[ch].Loopback = lb;
	}
}

static void spi_led_set(int half, int red)
{
	u16 v = 0;
	int k;

	for (k = 0; k < 16; k++) {
		const ZEM_State_Channel_Struct_t *st = &ZEM_State.Channels[16 * half + k];

		if (red ? (st->Enable && st->Error_LOS) : !st->Enable)
			v |= 1u << k;
	}
	if (red && LED_RED_OFF)
		v = 0;
	RG_Write(red ? RG_LED_RED_1_16 + half : RG_LED_GREEN_1_16 + half, v);
}

/* Where an alarm lands: the state flag and the monitor count, as offsets. */
struct spi_alarm {
	size_t flag;	/* in ZEM_State_Channel_Struct_t */
	size_t count;	/* in ZEM_Monitor_Counts_t */
};

static const struct spi_alarm alarm_lof = {
	offsetof(ZEM_State_Channel_Struct_t, Error_LOF), offsetof(ZEM_Monitor_Counts_t, LOF_Count) };
static const struct spi_alarm alarm_lomf = {
	offsetof(ZEM_State_Channel_Struct_t, Error_LOMF), offsetof(ZEM_Monitor_Counts_t, LOMF_Count) };
static const struct spi_alarm alarm_rai = {
	offsetof(ZEM_State_Channel_Struct_t, Error_RAI), offsetof(ZEM_Monitor_Counts_t, RAI_Count) };
static const struct spi_alarm alarm_mrai = {
	offsetof(ZEM_State_Channel_Struct_t, Error_MRAI), offsetof(ZEM_Monitor_Counts_t, MRAI_Count) };
static const struct spi_alarm alarm_10e3 = {
	offsetof(ZEM_State_Channel_Struct_t, Error_10E3), offsetof(ZEM_Monitor_Counts_t, E_10E3_Count) };

static u8 *alarm_flag(const struct spi_alarm *a, int ch)
{
	return (u8 *)&ZEM_State.Channels[ch] + a->flag;
}

/* Flags of a group: channel k from bit shift + k of the register. */
static void spi_alarm_get(int group, unsigned int reg, const struct spi_alarm *a, int shift)
{
	u16 rg = RG_Read(reg);
	int k;

	for (k = 0; k < 8; k++)
		*alarm_flag(a, 8 * group + k) = (rg >> (shift + k)) & 1;
}

static void spi_alarm_get2(int group, unsigned int reg, const struct spi_alarm *lo,
			   const struct spi_alarm *hi)
{
	spi_alarm_get(group, reg, lo, 0);
	spi_alarm_get(group, reg, hi, 8);
}

static void spi_alarm_inc(int group, const struct spi_alarm *a)
{
	int k;

	if (!Monitor_Counts)
		return;
	for (k = 0; k < 8; k++) {
		int ch = 8 * group + k;
		s32 *count = (s32 *)((u8 *)&Monitor_Counts[ch] + a->count);

		*count += *alarm_flag(a, ch);
	}
}

/* Two alarms sharing a register: read both, then count each in its own step. */
static void spi_alarm_pair_step(int step, const unsigned int *regs,
				const struct spi_alarm *lo, const struct spi_alarm *hi)
{
	int group = step / 3;

	switch (step % 3) {
	case 0:
		spi_alarm_get2(group, regs[group], lo, hi);
		break;
	case 1:
		spi_alarm_inc(group, lo);
		break;
	default:
		spi_alarm_inc(group, hi);
		break;
	}
}

static void spi_step(spi_state_t st)
{
	int group;

	switch (st) {
	case ST_BEGIN:
		gpio2_cs_set(0);
		return;
	case ST_SPI_DISABLE:
		spi_write(SPI1_SSIENR, 0);
		return;
	case ST_CTRLR0_F:
		spi_write(SPI1_CTRLR0, SPI_CTRLR0_16BIT);
		return;
	case ST_BAUD_MAX:
		spi_write(SPI1_BAUDR, SPI_BAUD_DIV);
		return;
	case ST_SPI_ENABLE:
		spi_write(SPI1_SSIENR, 1);
		return;
	case ST_SPI_END:
		spi_write(SPI1_SER, 0);
		gpio2_cs_set(0);
		return;
	case ST_GET_LED_RED_1_16:
		spi_led_set(0, 1);
		return;
	case ST_GET_LED_GREEN_1_16:
		spi_led_set(0, 0);
		return;
	case ST_GET_LED_RED_17_32:
		spi_led_set(1, 1);
		return;
	case ST_GET_LED_GREEN_17_32:
		spi_led_set(1, 0);
		return;
	default:
		break;
	}

	if (st >= ST_CS0 && st <= ST_CS3_RD) {
		spi_los_ais_step((st - ST_CS0) / 4, (st - ST_CS0) % 4);
	} else if (st >= ST_CS0_AMI && st <= ST_CS3_AMI_RPSR_SET_00) {
		spi_ami_step((st - ST_CS0_AMI) / 6, (st - ST_CS0_AMI) % 6);
	} else if (st >= ST_GET_LB_0_7 && st <= ST_GET_LB_24_31) {
		spi_loopback_get(st - ST_GET_LB_0_7);
	} else if (st >= ST_GET_LOF_LOMF_1_8 && st <= ST_LOMF_INC_25_32) {
		spi_alarm_pair_step(st - ST_GET_LOF_LOMF_1_8, rg_lof_lomf, &alarm_lof, &alarm_lomf);
	} else if (st >= ST_GET_RAI_MRAI_1_8 && st <= ST_MRAI_INC_25_32) {
		spi_alarm_pair_step(st - ST_GET_RAI_MRAI_1_8, rg_rai_mrai, &alarm_rai, &alarm_mrai);
	} else if (st >= ST_GET_10E3_1_8 && st <= ST_10E3_INC_25_32) {
		group = (st - ST_GET_10E3_1_8) / 2;
		if ((st - ST_GET_10E3_1_8) % 2 == 0)
			spi_alarm_get(group, rg_10e3[group], &alarm_10e3, 0);
		else
			spi_alarm_inc(group, &alarm_10e3);
	} else if (st >= ST_SLIP_0 && st <= ST_SLIP_31) {
		ZEM_State.Channels[st - ST_SLIP_0].Slip_Error_Count = RG_Read(RG_SLIP_0 + st - ST_SLIP_0);
	}
	/* ST_SLIP_31 + 1 .. ST_LAST - 1: idle */
}

/* One step per data-tasklet pass. */
void spi_poller_step(void)
{
	spi_step(spi_state);
	spi_state = spi_state + 1 >= ST_LAST ? ST_BEGIN : spi_state + 1;
}

// SPDX-License-Identifier: GPL-2.0
/*
 * kelto: carries E1 channels between the FPGA and the network.
 *
 * Module core: what exists while the module is loaded and nothing runs yet.
 * The I/O memory it maps, the coherent DMA buffers, the channel rings and
 * tables with their load values, the platform driver and device "kelto", the
 * character device /dev/kelto (major 32), the interrupt and tasklet objects,
 * and the orderly unload. Traffic is started by requests.
 */
#include <linux/module.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/slab.h>
#include <linux/mm.h>
#include <linux/io.h>
#include <linux/ioport.h>
#include <linux/dma-mapping.h>
#include <linux/platform_device.h>
#include <linux/fs.h>
#include <linux/uaccess.h>
#include <linux/interrupt.h>
#include <linux/proc_fs.h>
#include <linux/phy.h>

#include "kelto_internal.h"

// Loading runs in stages: I/O regions are mapped, tables and rings are filled, then the platform
// device is registered, whose probe supplies the DMA buffers and the character device. The /proc
// entries and the log record come after that, so they exist only on a load that succeeded. State
// is shared through globals, and kelto_lock guards the counters and the writes that load and
// remove make to registers 24 and 25. Unloading goes the other way: entry points and interrupts go
// first, then tasklets, and the memory they may use last. Many allocation failures are only
// reported, so a pointer can stay NULL on a loaded module, and the free routines allow for it.
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("E1 over packet transport");

// NULL while unmapped. The five from FPGA_RST_Mem down are set and cleared through the mem
// pointers of kelto_regions.
void __iomem *ETH_GEN_Mem;
void __iomem *ETH_TSE_Mem;
void __iomem *FPGA_RST_Mem;
void __iomem *RG_Altera_Mem;
void __iomem *Altera_Mem;
void __iomem *GPIO2_Mem;
void __iomem *SPI1_Mem;

// Memory image of the FPGA registers. Load and remove change words 24 and 25 here together with
// the registers, so a later RG_Buf_Write_All does not bring back an old address.
u16 RG_Buf[RG_COUNT];

DMA_Addr_t dma_addr_rd[KELTO_DMA_RD_BUFS];
DMA_Addr_t dma_addr_wr;
dma_addr_t dma_addr_eth_gen;
u8 *dma_buf_addr_eth_gen;

KELTO_E1_Channel_t E1_Channels[KELTO_E1_CHANNELS];
// Full kernel pointers of the rings, receive side first, then transmit. The channel records keep
// just 32 bits of each address, so freeing has to go through this array.
u8 *E1_Ring_Buf[KELTO_E1_CHANNELS];
s32 *E1_Buf_Data_Len_History[ZEM_CHANNELS_MAX];
u8 *E1_Staffing_Saved[ZEM_CHANNELS_MAX];
int E1_Staffing_Saved_WR_Pos[ZEM_CHANNELS_MAX];
int E1_Staffing_Saved_RD_Pos[ZEM_CHANNELS_MAX];
// Page addresses as __get_free_pages returns them, hence integers; 0 means that the allocation
// failed.
unsigned long E1_Staffing_List[ZEM_CHANNELS_MAX];
u8 *Buf_0xFF;
u8 *Buf_Dummy;
ZEM_Monitor_Counts_t *Monitor_Counts;
u8 E1_Buf[ZEM_CHANNELS_MAX][E1_BUF_41_SIZE];

int E1_Channel_Max;
int DF;
int DSCP;
int n_max;
int Altera_Version;
int Staff_List_Frames;
int E1_Channel_Buf_Size[ZEM_CHANNELS_MAX];
int E1_Channel_Buf_Half[ZEM_CHANNELS_MAX];
u32 E1_Channel_Intervals[ZEM_CHANNELS_MAX];
int SI_Corr_Max[ZEM_CHANNELS_MAX];
int SI_Corr_Saved[ZEM_CHANNELS_MAX];
int E1_Restart_From_NoLink[ZEM_CHANNELS_MAX];
int hwresp_mode[ZEM_CHANNELS_MAX];
u32 Channel_Local_IP[ZEM_CHANNELS_MAX];
u8 Channel_Local_MAC[ZEM_CHANNELS_MAX][6];
u8 Channel_Remote_MAC[ZEM_CHANNELS_MAX][6];
int reset_count[32];

ZEM_Config_Struct_t ZEM_Config;
ZEM_Config_Struct_t ZEM_Config_Prev;
int ZEM_Config_Valid;
Drv_Config_Struct_t Drv_Config;
Drv_Config_Struct_t Drv_Config_Prev;
int Drv_Config_Modified;
ZEM_State_Struct_t ZEM_State;
ZEM_Statistic_Struct_t ZEM_Statistic;
ZEM_Statistic_Struct_t ZEM_Statistic_Last;
Drv_Packet_Statistics_t Drv_Packet_Statistics[ZEM_CHANNELS_MAX];
Drv_State_Struct_t Drv_State;

kelto_data_t kelto_data;
Timer_Data_t Timer_Data;
// Nonzero while the timer interrupt is held; kelto_remove reads and clears it under kelto_lock to
// decide whether free_irq is due.
int Timer_Active;
wait_queue_head_t *kelto_queue;

struct tasklet_struct ISR_Tasklet;
struct tasklet_struct Retr_TX_Tasklet;
struct tasklet_struct Config_Update_Tasklet;

DEFINE_SPINLOCK(kelto_lock);
struct mii_bus *kelto_mii_bus;
struct LOG_Data_t LOG_Data;

static struct proc_dir_entry *kelto_proc_dir;
// The device holds only a pointer to its streaming DMA mask, so the mask needs storage that lives
// as long as the device.
static u64 kelto_dmamask = 0xFFFFFFFF;
/* A probe that fails leaves the device registered yet unbound: the load must see it. */
static int kelto_probe_res;

/* The five regions that the load needs; the generator's two live in kelto_gen.c. */
struct kelto_region {
	const char *name;
	u32 base;
	u32 size;
	// Where the mapped address goes: one of the global pointers above, which the unmap sets back
	// to NULL.
	void __iomem **mem;
	// Set once the region is both requested and mapped, so a release after a partial load touches
	// just what was obtained.
	int held;
};

// The order in which kelto_init maps the regions; kelto_regions_release walks it backwards.
enum { REGION_FPGA_RST, REGION_RG_ALTERA, REGION_ALTERA, REGION_GPIO2, REGION_SPI1, REGIONS };

static struct kelto_region kelto_regions[REGIONS] = {
	[REGION_FPGA_RST] = { "fpga_rst", FPGA_RST_BASE, FPGA_RST_SIZE, &FPGA_RST_Mem },
	[REGION_RG_ALTERA] = { "rg_altera", RG_ALTERA_BASE, RG_ALTERA_SIZE, &RG_Altera_Mem },
	[REGION_ALTERA] = { "altera", ALTERA_BASE, ALTERA_SIZE, &Altera_Mem },
	[REGION_GPIO2] = { "rg_gpio2", RG_GPIO2_BASE, RG_GPIO2_SIZE, &GPIO2_Mem },
	[REGION_SPI1] = { "rg_SPI1", RG_SPI1_BASE, RG_SPI1_SIZE, &SPI1_Mem },
};

/* 0, -EBUSY when the region is taken, -ENOMEM when it cannot be mapped. */
static int kelto_region_map(struct kelto_region *r)
{
	// The claim comes before the mapping, so a range that another driver owns is never mapped
	// here.
	if (!request_mem_region(r->base, r->size, r->name))
		return -EBUSY;
	*r->mem = ioremap(r->base, r->size);
	if (!*r->mem) {
		// The claim is given back at once: held is still 0, so the unmap routine would skip this
		// region.
		release_mem_region(r->base, r->size);
		return -ENOMEM;
	}
	r->held = 1;
	return 0;
}

static void kelto_region_unmap(struct kelto_region *r)
{
	if (!r->held)
		return;
	iounmap(*r->mem);
	*r->mem = NULL;
	release_mem_region(r->base, r->size);
	r->held = 0;
}

// Works after any number of successful mappings, since regions not held are skipped. The generator
// and TSE regions, mapped first in kelto_init, are closed last.
static void kelto_regions_release(void)
{
	int i;

	for (i = REGIONS - 1; i >= 0; i--)
		kelto_region_unmap(&kelto_regions[i]);
	Eth_Tse_Mem_Close();
	Eth_Gen_Mem_Close();
}

/* An IPv4 address as the configuration holds it: first octet at the lowest address. */
static u32 kelto_ip(u8 a, u8 b, u8 c, u8 d)
{
	u8 bytes[4] = { a, b, c, d };
	u32 ip;

	memcpy(&ip, bytes, sizeof(ip));
	return ip;
}

void RG_Buf_Read_All(void)
{
	int n;

	for (n = 0; n < RG_COUNT; n++)
		RG_Buf[n] = RG_Read(n);
}

void RG_Buf_Write_All(void)
{
	int n;

	// The generator's buffer address is put into the image before the loop, so whatever the image
	// held in words 24 and 25 cannot send the FPGA elsewhere. Address 0x1F2A4000 gives 0x4000 in
	// word 24 and 0x1F2A in word 25.
	RG_Buf[24] = dma_addr_eth_gen & 0xFFFF;
	RG_Buf[25] = dma_addr_eth_gen >> 16;
	for (n = 0; n < RG_COUNT; n++)
		RG_Write(n, RG_Buf[n]);
}

void kelto_queue_init(void)
{
	printk(KERN_DEBUG "DEBUG static void kelto_queue_init()\n");
	// A repeated call keeps the existing queue, which may already have sleepers on it.
	if (kelto_queue)
		return;
	kelto_queue = kmalloc(sizeof(*kelto_queue), GFP_KERNEL);
	if (!kelto_queue) {
		// The failure is only reported, so kelto_queue stays NULL and callers must be ready for
		// that.
		KELTO_ALLOC_ERROR();
		return;
	}
	init_waitqueue_head(kelto_queue);
}

// Registered with &Timer_Data as its cookie, the same pointer kelto_remove passes to free_irq.
irqreturn_t Timer_ISR(int irq, void *dev_id)
{
	Timer_Data.ISR_Count++;
	return IRQ_HANDLED;
}

void Config_Update_Tasklet_Func(unsigned long data)
{
	Drv_Config_Modified = 0;
}

/* Character device /dev/kelto. */

static int kelto_open(struct inode *inode, struct file *file)
{
	unsigned long flags;

	spin_lock_irqsave(&kelto_lock, flags);
	kelto_data.open_count++;
	// Each open restarts this count for all users of the device; irq_count_total is left alone.
	kelto_data.irq_count = 0;
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

static int kelto_release(struct inode *inode, struct file *file)
{
	unsigned long flags;

	spin_lock_irqsave(&kelto_lock, flags);
	kelto_data.release_count++;
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

/* The counter record, cut to the caller's length; the offset plays no part. */
static ssize_t kelto_read(struct file *file, char __user *buf, size_t len, loff_t *off)
{
	kelto_data_t data;
	unsigned long flags;
	// At most 64 bytes, the size of the record; a shorter request gets its first bytes.
	size_t n = min(len, sizeof(data));

	spin_lock_irqsave(&kelto_lock, flags);
	// Counted before the snapshot, so the caller sees its own read included.
	kelto_data.read_count++;
	// The snapshot is taken under the lock and copied out after it, because copy_to_user may fault
	// and sleep, which is forbidden under a spinlock. Every read starts again at the first
	// counter, so there is no end of file.
	data = kelto_data;
	spin_unlock_irqrestore(&kelto_lock, flags);
	if (copy_to_user(buf, &data, n))
		return 0;
	return n;
}

// The owner field keeps the module from being unloaded while a file is open.
static const struct file_operations kelto_fops = {
	.owner = THIS_MODULE,
	.read = kelto_read,
	.unlocked_ioctl = kelto_unlocked_ioctl,
	.open = kelto_open,
	.release = kelto_release,
};

/* Platform driver. */

static void kelto_tasklets_kill(void)
{
	// tasklet_kill waits for a scheduled or running tasklet, so it may sleep and must be called
	// without kelto_lock. Whatever schedules the tasklets has to be stopped beforehand. Killing an
	// idle tasklet again does nothing, which matters because unload comes here twice.
	tasklet_kill(&ISR_Tasklet);
	tasklet_kill(&Retr_TX_Tasklet);
	tasklet_kill(&Config_Update_Tasklet);
}

// Used both by a failing probe and by remove. Missing buffers are skipped and each record is
// cleared, so a second call frees nothing twice.
static void kelto_dma_free(struct platform_device *pdev)
{
	int i;

	for (i = 0; i < KELTO_DMA_RD_BUFS; i++) {
		if (dma_addr_rd[i].buf)
			dma_free_coherent(&pdev->dev, KELTO_DMA_BUF_SIZE, dma_addr_rd[i].buf,
					  dma_addr_rd[i].dma_addr);
		memset(&dma_addr_rd[i], 0, sizeof(dma_addr_rd[i]));
	}
	if (dma_addr_wr.buf)
		dma_free_coherent(&pdev->dev, KELTO_DMA_BUF_SIZE, dma_addr_wr.buf, dma_addr_wr.dma_addr);
	memset(&dma_addr_wr, 0, sizeof(dma_addr_wr));
	if (dma_buf_addr_eth_gen)
		dma_free_coherent(&pdev->dev, KELTO_ETH_GEN_BUF_SIZE, dma_buf_addr_eth_gen,
				  dma_addr_eth_gen);
	dma_buf_addr_eth_gen = NULL;
	dma_addr_eth_gen = 0;
}

static int kelto_probe(struct platform_device *pdev)
{
	int i, ret;

	// Bus addresses must fit in 32 bits, since the generator's is handed to the FPGA as two 16-bit
	// registers.
	dma_set_mask(&pdev->dev, DMA_BIT_MASK(32));
	dma_set_coherent_mask(&pdev->dev, DMA_BIT_MASK(32));
	for (i = 0; i < KELTO_DMA_RD_BUFS; i++) {
		dma_addr_rd[i].buf = dma_alloc_coherent(&pdev->dev, KELTO_DMA_BUF_SIZE,
							&dma_addr_rd[i].dma_addr, GFP_KERNEL);
		// A missing read or write buffer is reported and the probe goes on; only the generator
		// buffer below is indispensable. Users of these buffers must therefore check buf.
		if (!dma_addr_rd[i].buf)
			KELTO_ALLOC_ERROR();
	}
	dma_addr_wr.buf = dma_alloc_coherent(&pdev->dev, KELTO_DMA_BUF_SIZE,
					     &dma_addr_wr.dma_addr, GFP_KERNEL);
	if (!dma_addr_wr.buf)
		KELTO_ALLOC_ERROR();
	dma_buf_addr_eth_gen = dma_alloc_coherent(&pdev->dev, KELTO_ETH_GEN_BUF_SIZE,
						  &dma_addr_eth_gen, GFP_KERNEL);
	if (!dma_buf_addr_eth_gen) {
		KELTO_ALLOC_ERROR();
		dma_addr_eth_gen = 0;
		/* RG[24]/RG[25] would send the FPGA generator to bus address 0 */
		kelto_dma_free(pdev);
		// platform_device_register does not return a probe's error, so the result is also left
		// where kelto_init looks for it.
		kelto_probe_res = -ENOMEM;
		return -ENOMEM;
	}
	printk(KERN_INFO "Kelto: Eth_Gen: dma_buf_addr_eth_gen=0x%08X dma_addr_eth_gen=0x%08X\n",
	       (u32)(uintptr_t)dma_buf_addr_eth_gen, (u32)dma_addr_eth_gen);

	// With a fixed major number, success is 0 and not a number to be kept. It comes after the
	// buffers, so nobody can open the device before they exist.
	ret = register_chrdev(KELTO_MAJOR, KELTO_NAME, &kelto_fops);
	if (ret < 0) {
		printk(KERN_WARNING "kelto: unable to register char device (rc=%d)\n", ret);
		/* an unbound device gets no remove: give the buffers back here */
		kelto_dma_free(pdev);
		kelto_probe_res = ret;
		return ret;
	}
	kelto_probe_res = 0;
	return 0;
}

static int kelto_remove(struct platform_device *pdev)
{
	unsigned long flags;
	int timer;

	// The flag is taken and cleared under the lock, but free_irq runs outside it because it waits
	// for running handlers and may sleep.
	spin_lock_irqsave(&kelto_lock, flags);
	timer = Timer_Active;
	Timer_Active = 0;
	spin_unlock_irqrestore(&kelto_lock, flags);
	/* the line may be shared: disabling it would silence the other users */
	if (timer)
		free_irq(KELTO_TIMER_IRQ, &Timer_Data);
	kelto_isr_unset();
	// kfree accepts NULL, so a queue that was never allocated is no special case. Clearing the
	// pointer matters: kelto_release_tables_and_regions frees it again on the same unload.
	kfree(kelto_queue);
	kelto_queue = NULL;
	unregister_chrdev(KELTO_MAJOR, KELTO_NAME);

	/* Nobody may reach the DMA buffers once they are freed: not the FPGA
	 * generator, which stores every frame it sends, nor a tasklet. */
	spin_lock_irqsave(&kelto_lock, flags);
	// The generator is reset before its address registers are zeroed, and both happen before the
	// buffer is freed. The image words are zeroed as well, to keep image and registers equal.
	Eth_Gen_Channels_Reset();
	RG_Buf[24] = 0;
	RG_Buf[25] = 0;
	RG_Write(24, 0);
	RG_Write(25, 0);
	spin_unlock_irqrestore(&kelto_lock, flags);
	// Outside the lock, since killing a tasklet can sleep, and before the buffers that a tasklet
	// might still use go away.
	kelto_tasklets_kill();
	kelto_dma_free(pdev);
	return 0;
}

// The device is a static object, so there is no memory to give back; the driver core warns about a
// device that has no release function.
static void kelto_device_release(struct device *dev)
{
}

static struct platform_driver kelto_driver = {
	.probe = kelto_probe,
	.remove = kelto_remove,
	.driver = {
		.name = KELTO_NAME,
		.owner = THIS_MODULE,
	},
};

// An id of -1 names the device plainly, without a number after it; the driver is matched by that
// name.
static struct platform_device kelto_device = {
	.name = KELTO_NAME,
	.id = -1,
	.dev = {
		.dma_mask = &kelto_dmamask,
		.coherent_dma_mask = 0xFFFFFFFF,
		.release = kelto_device_release,
	},
};

/* Rings and tables. */

static void kelto_tables_init(void)
{
	u32 localhost = kelto_ip(127, 0, 0, 1);
	int all_rings = 1;
	int ch, i;

	E1_Channel_Max = 1;
	// Used further down: the initial staffing value is DF + 59600 = 58000, and SI_Corr_Saved
	// starts at DF itself.
	DF = -1600;
	DSCP = 48;
	n_max = 2;
	Altera_Version = 3;
	Staff_List_Frames = 8192;
	ethgen_channels_max = ZEM_CHANNELS_MAX;

	memset(E1_Channels, 0, sizeof(E1_Channels));
	memset(&ZEM_State, 0, sizeof(ZEM_State));
	memset(&ZEM_Statistic, 0, sizeof(ZEM_Statistic));
	memset(&ZEM_Statistic_Last, 0, sizeof(ZEM_Statistic_Last));
	memset(Drv_Packet_Statistics, 0, sizeof(Drv_Packet_Statistics));
	memset(&Drv_State, 0, sizeof(Drv_State));
	memset(reset_count, 0, sizeof(reset_count));
	KELTO_RESET_EVENT(0, 6);	/* the load is the channels' first link reset */

	Monitor_Counts = kzalloc(ZEM_MONITOR_COUNTS_BLOCK_SIZE, GFP_KERNEL);
	if (!Monitor_Counts)
		KELTO_ALLOC_ERROR();

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		E1_Staffing_Saved[ch] = kzalloc(E1_STAFFING_SAVED_SIZE, GFP_KERNEL);
		if (!E1_Staffing_Saved[ch])
			KELTO_ALLOC_ERROR();
		E1_Staffing_Saved_WR_Pos[ch] = 0;
		E1_Staffing_Saved_RD_Pos[ch] = 0;
		E1_Staffing_List[ch] = __get_free_pages(GFP_KERNEL, E1_STAFFING_LIST_ORDER);
		if (!E1_Staffing_List[ch])
			KELTO_ALLOC_ERROR();
	}

	// Indexes 0 to 31 are the receive rings and 32 to 63 the transmit rings, all of one size.
	for (i = 0; i < KELTO_E1_CHANNELS; i++) {
		E1_Ring_Buf[i] = (u8 *)__get_free_pages(GFP_KERNEL, E1_RING_ORDER);
		if (!E1_Ring_Buf[i]) {
			KELTO_ALLOC_ERROR();
			all_rings = 0;
		}
		// Cut to 32 bits, which loses nothing on the 32-bit board; a failed allocation is seen in
		// the record as 0.
		E1_Channels[i].Buf = (u32)(uintptr_t)E1_Ring_Buf[i];
	}
	/* fresh pages hold what the kernel left: a ring plays all ones where no packet wrote */
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		E1_Ring_Idle_Len[ch] = 0;
		E1_Ring_Idle(ch, E1_BUF_SIZE_MAX);
	}

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		E1_Channel_Buf_Size[ch] = E1_BUF_SIZE_DEFAULT;
		// Half of the room between the smallest and the default ring size. The fill history starts
		// at this value throughout, so its average begins there and not at zero.
		E1_Channel_Buf_Half[ch] = (E1_BUF_SIZE_DEFAULT - E1_BUF_SIZE_MIN) / 2;
		E1_Buf_Data_Len_History[ch] = kmalloc(E1_HISTORY_LEN * sizeof(s32), GFP_KERNEL);
		if (!E1_Buf_Data_Len_History[ch]) {
			KELTO_ALLOC_ERROR();
		} else {
			for (i = 0; i < E1_HISTORY_LEN; i++)
				E1_Buf_Data_Len_History[ch][i] = E1_Channel_Buf_Half[ch];
		}
		E1_To_Altera[ch].Buf_Data_Len_History = (u32)(uintptr_t)E1_Buf_Data_Len_History[ch];
	}

	/* The ring-size operation restarts the transmit record; the load values below
	 * are what the channel holds afterwards. */
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		E1_Channel_Buf_Size_Set(ch, E1_BUF_SIZE_DEFAULT);

	memset(&ZEM_Config, 0, sizeof(ZEM_Config));
	memset(&Drv_Config, 0, sizeof(Drv_Config));
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		KELTO_E1_Channel_t *rx = &E1_From_Altera[ch];
		KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];
		ZEM_Config_Channel_Struct_t *cfg = &ZEM_Config.Channels[ch];
		Drv_Config_Channel_Struct_t *drv = &Drv_Config.Channels[ch];

		E1_Channel_Buf_Size[ch] = E1_BUF_SIZE_DEFAULT;
		E1_Channel_Buf_Half[ch] = (E1_BUF_SIZE_DEFAULT - E1_BUF_SIZE_MIN) / 2;
		E1_Channel_Intervals[ch] = KELTO_INTERVALS_FULL;
		SI_Corr_Max[ch] = 400;
		SI_Corr_Saved[ch] = DF;
		E1_Restart_From_NoLink[ch] = 1;
		hwresp_mode[ch] = 3;
		Channel_Local_IP[ch] = 0;
		memset(Channel_Local_MAC[ch], 0xFF, 6);
		memset(Channel_Remote_MAC[ch], 0xFF, 6);

		tx->e1_staffing_auto = 1;
		tx->e1_staffing_value = DF + 59600;
		tx->Correction_Active = 0;
		// Sets each of the low eight reset mode bits, so a channel starts with these resets
		// marked.
		tx->Reset_Mode = 0xFF;
		tx->Service_Data.Master = 1;
		rx->Service_Data.Master = 1;

		cfg->Enable = 1;
		// Each channel gets an even port of its own: 20000 for channel 0, 20002 for channel 1, up
		// to 20062 for channel 31. Together with the loopback address this keeps an unconfigured
		// channel inside the board.
		cfg->Local_Port = 20000 + 2 * ch;
		cfg->Remote_Port = 20000 + 2 * ch;
		cfg->Remote_IP = (int32_t)localhost;
		cfg->E1_Buf_Size = E1_BUF_SIZE_DEFAULT;

		drv->Enable = 1;
		drv->Local_Port = 20000 + 2 * ch;
		drv->Remote_Port = 20000 + 2 * ch;
		drv->Remote_IP = (int32_t)localhost;
		drv->E1_Buf_Size = E1_BUF_SIZE_DEFAULT;
	}
	// Current and previous settings start out equal, so a comparison finds no change before the
	// first real configuration. Both copies must come after the loop that fills in the defaults.
	ZEM_Config_Prev = ZEM_Config;
	ZEM_Config_Valid = 0;
	Drv_Config_Prev = Drv_Config;
	Drv_Config_Modified = 0;

	kelto_data.E1_Init = 1;
	// 1 only if all 64 rings were allocated; one missing ring makes it 0 although the load goes
	// on.
	kelto_data.E1_Init_Res = all_rings;

	Packet_Queues_Init();
}

// Mirrors the allocations of kelto_tables_init, including the ones that failed: those are reported
// by name and skipped. Page blocks must be freed with the order they were allocated with.
// Interrupts and tasklets must have been stopped, since nothing here takes the lock.
static void kelto_tables_free(void)
{
	int ch;

	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		if (E1_Ring_Buf[ch])
			free_pages((unsigned long)E1_Ring_Buf[ch], E1_RING_ORDER);
		else
			KELTO_DEBUG_MISSING("E1_From_Altera[i].Buf");
		E1_Ring_Buf[ch] = NULL;
		E1_From_Altera[ch].Buf = 0;

		// The transmit ring of the same channel: for channel 3 this is entry 35.
		if (E1_Ring_Buf[ZEM_CHANNELS_MAX + ch])
			free_pages((unsigned long)E1_Ring_Buf[ZEM_CHANNELS_MAX + ch], E1_RING_ORDER);
		else
			KELTO_DEBUG_MISSING("E1_To_Altera[i].Buf");
		E1_Ring_Buf[ZEM_CHANNELS_MAX + ch] = NULL;
		E1_To_Altera[ch].Buf = 0;

		if (E1_Buf_Data_Len_History[ch])
			kfree(E1_Buf_Data_Len_History[ch]);
		else
			KELTO_DEBUG_MISSING("E1_To_Altera[i].Buf_Data_Len_History");
		E1_Buf_Data_Len_History[ch] = NULL;
		E1_To_Altera[ch].Buf_Data_Len_History = 0;

		if (E1_Staffing_List[ch])
			free_pages(E1_Staffing_List[ch], E1_STAFFING_LIST_ORDER);
		else
			KELTO_DEBUG_MISSING("E1_Staffing_List[i]");
		E1_Staffing_List[ch] = 0;

		if (E1_Staffing_Saved[ch])
			kfree(E1_Staffing_Saved[ch]);
		else
			KELTO_DEBUG_MISSING("E1_Staffing_Saved[i]");
		E1_Staffing_Saved[ch] = NULL;
	}
	kelto_data.E1_Init = 0;

	if (Monitor_Counts)
		kfree(Monitor_Counts);
	else
		KELTO_DEBUG_MISSING("Monitor_Counts");
	Monitor_Counts = NULL;
}

// Called after the device is registered, with the same loopback address and ports that
// kelto_tables_init gives the channels.
static void kelto_log_init(void)
{
	u32 localhost = kelto_ip(127, 0, 0, 1);
	int ch;

	memset(&LOG_Data, 0, sizeof(LOG_Data));
	// The record carries the sizes of its own parts, as this build laid them out.
	LOG_Data.Size_LOG_Data = sizeof(struct LOG_Data_t);
	LOG_Data.Size_Device = sizeof(Device_t);
	LOG_Data.Size_Channel = sizeof(Channel_t);
	LOG_Data.Size_Eth_Gen = sizeof(SFP_ETH_GEN_HDR_t);
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		Channel_t *log = &LOG_Data.Channel[ch];

		log->local_ip = localhost;
		log->remote_ip = localhost;
		log->local_port = 20000 + 2 * ch;
		log->remote_port = 20000 + 2 * ch;
		memset(log->remote_mac, 0xFF, sizeof(log->remote_mac));
		log->e1_buf_size = E1_BUF_SIZE_DEFAULT;
		log->e1_buf_size_half = (E1_BUF_SIZE_DEFAULT - 2048) / 2;
		// E1_Buf is a static array, so this address stays valid as long as the module is loaded.
		log->e1_buf_41 = (u32)(uintptr_t)E1_Buf[ch];
		log->e1_buf_41_step = 508160;
		log->e1_buf_41_step_max = 1000000;
	}
}

// The index into this table is also the index into kelto_proc_made, so names and created entries
// stay paired.
static const struct {
	const char *name;
	const struct proc_ops *ops;
} kelto_proc_entries[] = {
	{ "ethgen", &kelto_proc_ethgen_ops },
	{ "tse", &kelto_proc_tse_ops },
	{ "dma", &kelto_proc_dma_ops },
	{ "log", &kelto_proc_log_ops },
	{ "bits", &kelto_proc_bits_ops },
	{ "f", &kelto_proc_f_ops },
	{ "dbl", &kelto_proc_dbl_ops },
	{ "hwresp", &kelto_proc_hwresp_ops },
	{ "rst_cnt", &kelto_proc_rst_cnt_ops },
};

/* The entries that were created: only those are removed again. */
static struct proc_dir_entry *kelto_proc_made[ARRAY_SIZE(kelto_proc_entries)];

static void kelto_proc_init(void)
{
	int i;

	kelto_proc_dir = proc_mkdir(KELTO_NAME, NULL);
	// Without the directory the module runs on with no entries; kelto_proc_exit checks the same
	// pointer.
	if (!kelto_proc_dir)
		return;
	// An entry that could not be created leaves NULL in its slot and does not stop the others.
	for (i = 0; i < ARRAY_SIZE(kelto_proc_entries); i++)
		kelto_proc_made[i] = proc_create(kelto_proc_entries[i].name, 0644, kelto_proc_dir,
						 kelto_proc_entries[i].ops);
}

// Entries go before their directory. remove_proc_entry waits for callers still inside an entry, so
// afterwards no command can arrive that way, and only then are the generator channels reset.
static void kelto_proc_exit(void)
{
	int i;

	if (!kelto_proc_dir)
		return;
	for (i = 0; i < ARRAY_SIZE(kelto_proc_entries); i++) {
		if (kelto_proc_made[i])
			remove_proc_entry(kelto_proc_entries[i].name, kelto_proc_dir);
		kelto_proc_made[i] = NULL;
	}
	Eth_Gen_Channels_Reset();
	remove_proc_entry(KELTO_NAME, NULL);
	kelto_proc_dir = NULL;
}

/* What every load that got past its regions holds, in the order of the unload. */
static void kelto_release_tables_and_regions(void)
{
	// The tasklets must be finished before the queue, packet queues, tables and mappings
	// disappear. The regions are released after the tables.
	kelto_tasklets_kill();
	kfree(kelto_queue);
	kelto_queue = NULL;
	zem_sockets_close();
	Packet_Queues_Free();
	kelto_tables_free();
	kelto_regions_release();
	zem_priv_used = 0;
	// If a network driver's private data is held, its DMA interrupt is enabled on the way out.
	if (zem_priv)
		stmmac_enable_dma_irq(zem_priv);
}

// Kept apart from the tables because these two buffers are allocated before any region is mapped,
// so they are also owned on the fail_regions path.
static void kelto_bufs_free(void)
{
	if (Buf_0xFF)
		free_pages((unsigned long)Buf_0xFF, BUF_0XFF_ORDER);
	Buf_0xFF = NULL;
	if (Buf_Dummy)
		free_pages((unsigned long)Buf_Dummy, BUF_0XFF_ORDER);
	Buf_Dummy = NULL;
}

static int __init kelto_init(void)
{
	unsigned long flags;
	int ret;

	printk(KERN_INFO "Kelto: **************************\n");
	printk(KERN_INFO "Kelto: Version %s\n", KELTO_DRIVER_VERSION);
	printk(KERN_INFO "Kelto: kelto_init() (Driver Init)\n");

	Buf_0xFF = (u8 *)__get_free_pages(GFP_KERNEL, BUF_0XFF_ORDER);
	if (Buf_0xFF)
		memset(Buf_0xFF, 0xFF, BUF_0XFF_FILL);
	else
		KELTO_ALLOC_ERROR();
	Buf_Dummy = (u8 *)__get_free_pages(GFP_KERNEL, BUF_0XFF_ORDER);
	if (!Buf_Dummy)
		KELTO_ALLOC_ERROR();

	/* The generator and the TSE MAC may be held by another driver: the load goes on. */
	Eth_Gen_Mem_Init();
	// A result of 0 means the TSE registers are mapped; Eth_Tse_Set runs only then.
	if (!Eth_Tse_Mem_Init())
		Eth_Tse_Set();

	// Must come before kelto_tables_init, which stores E1_Init and E1_Init_Res in this record.
	memset(&kelto_data, 0, sizeof(kelto_data));
	kelto_data.irq_set_res = -1;

	ret = kelto_region_map(&kelto_regions[REGION_FPGA_RST]);
	// The cause only selects the message; fail_regions returns -EBUSY either way.
	if (ret) {
		if (ret == -EBUSY)
			printk(KERN_ERR "fpga_rst: Failed to request mem region for FPGA2SDRAM reset registers\n");
		else
			printk(KERN_ERR "Failed to map PORTRSTN address space \n");
		goto fail_regions;
	}
	printk(KERN_INFO "Kelto: PORTRSTN=0x%08X - %s\n", (u32)(uintptr_t)FPGA_RST_Mem, "Ok");
	// Earlier memory writes are completed before the register write that follows.
	wmb();
	writel(0x3FFF, FPGA_RST_Mem);

	if (kelto_region_map(&kelto_regions[REGION_RG_ALTERA])) {
		printk(KERN_ERR "rg_altera: Unable to request virtual kernel address\n");
		goto fail_regions;
	}
	if (kelto_region_map(&kelto_regions[REGION_ALTERA])) {
		printk(KERN_ERR "altera: Unable to request virtual kernel address\n");
		goto fail_regions;
	}

	ret = kelto_region_map(&kelto_regions[REGION_GPIO2]);
	if (ret == -EBUSY) {
		printk(KERN_ERR "rg_gpio2: Unable to request virtual kernel address\n");
		goto fail_regions;
	}
	printk(KERN_INFO "Kelto: GPIO2_Mem=%p - %s\n", GPIO2_Mem, ret ? "Failed" : "Ok");
	if (ret)
		goto fail_regions;
	/* both extra chip selects inactive, and driven */
	writel(readl((u8 __iomem *)GPIO2_Mem + GPIO2_DATA) | 0x0C, (u8 __iomem *)GPIO2_Mem + GPIO2_DATA);
	// The levels were set first, so the pins take them as soon as they are driven. 0x0E covers
	// bits 1 to 3, while 0x0C above raised bits 2 and 3; the other bits are written back as read.
	writel(readl((u8 __iomem *)GPIO2_Mem + GPIO2_DIR) | 0x0E, (u8 __iomem *)GPIO2_Mem + GPIO2_DIR);

	if (kelto_region_map(&kelto_regions[REGION_SPI1])) {
		printk(KERN_ERR "rg_SPI1: Unable to request virtual kernel address\n");
		goto fail_regions;
	}
	printk(KERN_INFO "Kelto: SPI1_Mem=%p - %s\n", SPI1_Mem, "Ok");

	kelto_queue_init();

	// Set up before the device is registered, because the removal path and the failure path below
	// both kill them.
	tasklet_init(&ISR_Tasklet, ISR_Scheduled, 0);
	tasklet_init(&Retr_TX_Tasklet, ISR_Retr_TX, 0);
	tasklet_init(&Config_Update_Tasklet, Config_Update_Tasklet_Func, 0);

	kelto_tables_init();

	// Preset to an error so that a probe that never ran also counts as a failed load. The driver
	// is registered first, so that registering the device calls kelto_probe straight away.
	kelto_probe_res = -ENODEV;
	ret = platform_driver_register(&kelto_driver);
	if (!ret) {
		ret = platform_device_register(&kelto_device);
		if (ret) {
			/* a device that failed to register is given back by a put, which frees its name */
			platform_device_put(&kelto_device);
			platform_driver_unregister(&kelto_driver);
		} else if (kelto_probe_res) {
			/* registered, yet without its buffers and /dev/kelto: no load */
			ret = kelto_probe_res;
			platform_device_unregister(&kelto_device);
			platform_driver_unregister(&kelto_driver);
		}
	}
	if (ret) {
		/* a module whose init fails gets no exit: give everything back here */
		kelto_release_tables_and_regions();
		kelto_bufs_free();
		return ret;
	}

	kelto_proc_init();
	Eth_Gen_Channels_Preset();
	kelto_log_init();

	kelto_mii_bus = mdiobus_find_by_name("stmmac-0");

	// The image and the two registers change together under the lock. They can be written only
	// now, after the probe has allocated the buffer.
	spin_lock_irqsave(&kelto_lock, flags);
	RG_Buf[24] = dma_addr_eth_gen & 0xFFFF;
	RG_Buf[25] = dma_addr_eth_gen >> 16;
	RG_Write(24, RG_Buf[24]);
	RG_Write(25, RG_Buf[25]);
	spin_unlock_irqrestore(&kelto_lock, flags);
	printk(KERN_INFO "Kelto: RG_Altera_Mem[24]=%04X RG_Altera_Mem[25]=%04X\n", RG_Read(24), RG_Read(25));
	printk(KERN_INFO "Kelto: sizeof(struct LOG_Data_t)=%d\n", (int)sizeof(struct LOG_Data_t));
	printk(KERN_INFO "Kelto: sizeof(struct ZEM_Config_Struct_t)=%d\n", (int)sizeof(ZEM_Config_Struct_t));
	printk(KERN_INFO "Kelto: sizeof(struct ZEM_State_Struct_t)=%d\n", (int)sizeof(ZEM_State_Struct_t));
	return ret;

// Reached only while mapping regions, before the queue, tasklets or tables exist, so just mappings
// and the two fill buffers are returned.
fail_regions:
	kelto_regions_release();
	kelto_bufs_free();
	return -EBUSY;
}

static void __exit kelto_exit(void)
{
	// The /proc entries go first so that no command meets a half-removed module. Unregistering the
	// device then runs kelto_remove, which needs the register mapping, so the regions are released
	// only afterwards.
	kelto_proc_exit();
	platform_device_unregister(&kelto_device);
	platform_driver_unregister(&kelto_driver);
	kelto_mdio_bus_put(kelto_mii_bus);
	kelto_mii_bus = NULL;
	kelto_release_tables_and_regions();
	kelto_bufs_free();
	printk(KERN_INFO "Kelto: kelto_exit() (Driver Exit)\n");
}

module_init(kelto_init);
module_exit(kelto_exit);

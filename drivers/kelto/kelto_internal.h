/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What the module's files share. One section per file; a file adds its own
 * section and leaves the others alone.
 *
 * Kernel addresses held in the records (KELTO_E1_Channel_t.Buf and
 * .Buf_Data_Len_History, the log record's ring address) are 32-bit copies for
 * user space to look at: code uses the pointer tables below, never those words.
 *
 * Locking: the receive hook, the tasklets, the interrupt handlers and the
 * request handler may run on both cores. Every multi-field update of shared
 * data (ring positions, the register image, tasklet scheduling, the counter
 * record) is made under kelto_lock with spin_lock_irqsave().
 */
#ifndef KELTO_INTERNAL_H
#define KELTO_INTERNAL_H

#include <linux/types.h>
#include <linux/kernel.h>
#include <linux/interrupt.h>
#include <linux/spinlock.h>
#include <linux/wait.h>
#include <linux/fs.h>
#include <linux/io.h>
#include <linux/mm.h>
#include <linux/netpoll.h>

#include "kelto_compat.h"
#include "kelto.h"

/* ------------------------------------------------------------------------
 * Module core: load, hardware map, DMA buffers, character device (kelto.c)
 * ------------------------------------------------------------------------ */

#define KELTO_NAME		"kelto"
#define KELTO_MAJOR		32
#define KELTO_SRC		"drivers/kelto/kelto"

/* An allocation that failed: "ERROR: <source>:<function>:<line>: kmalloc = 0!!!" */
#define KELTO_ALLOC_ERROR() \
	printk(KERN_ERR "ERROR: %s:%s:%d: kmalloc = 0!!!\n", KELTO_SRC, __func__, __LINE__)
#define KELTO_DEBUG_MISSING(what) \
	printk(KERN_DEBUG "DEBUG: %s:%s:%d: " what "=0\n", KELTO_SRC, __func__, __LINE__)

/* I/O regions: physical base and size. */
#define ETH_GEN_MEM_BASE	0xC0030000u
#define ETH_GEN_MEM_SIZE	0x2000u
#define ETH_TSE_MEM_BASE	0xC0020000u
#define ETH_TSE_MEM_SIZE	0x400u
#define FPGA_RST_BASE		0xFFC25080u
#define FPGA_RST_SIZE		4u
#define RG_ALTERA_BASE		0xC0010000u
#define RG_ALTERA_SIZE		0x400u
#define ALTERA_BASE		0xC0000000u
#define ALTERA_SIZE		0x10000u
#define RG_GPIO2_BASE		0xFF70A000u
#define RG_GPIO2_SIZE		0x100u
#define RG_SPI1_BASE		0xFFF01000u
#define RG_SPI1_SIZE		0x100u

#define GPIO2_DATA		0x00
#define GPIO2_DIR		0x04
#define SPI1_CTRLR0		0x00
#define SPI1_SSIENR		0x08
#define SPI1_SER		0x10
#define SPI1_BAUDR		0x14
#define SPI1_RXFLR		0x24
#define SPI1_DR			0x60

extern void __iomem *ETH_GEN_Mem;	/* NULL while the generator blocks are the static copy */
extern void __iomem *ETH_TSE_Mem;
extern void __iomem *FPGA_RST_Mem;
extern void __iomem *RG_Altera_Mem;
extern void __iomem *Altera_Mem;
extern void __iomem *GPIO2_Mem;
extern void __iomem *SPI1_Mem;

/* FPGA register file: RG[n] at byte offset 2n, and the module's image of it. */
#define RG_COUNT		KELTO_REGS_WORDS
extern u16 RG_Buf[RG_COUNT];

static inline u16 RG_Read(unsigned int n)
{
	return readw((u8 __iomem *)RG_Altera_Mem + 2 * n);
}

static inline void RG_Write(unsigned int n, u16 value)
{
	writew(value, (u8 __iomem *)RG_Altera_Mem + 2 * n);
}

/* Copy the whole register file into the image; write the whole image back, with the
 * generator DMA base address put into RG[24]/RG[25] first. Call under kelto_lock. */
void RG_Buf_Read_All(void);
void RG_Buf_Write_All(void);

/* Coherent DMA buffers, allocated at probe. A buffer whose allocation failed has
 * buf NULL and must not be used. */
#define KELTO_DMA_RD_BUFS	10
#define KELTO_DMA_BUF_SIZE	0x10000u
#define KELTO_ETH_GEN_SLOT_SIZE	1024u
#define KELTO_ETH_GEN_SLOTS	64
#define KELTO_ETH_GEN_BUF_SIZE	(ZEM_CHANNELS_MAX * KELTO_ETH_GEN_SLOTS * KELTO_ETH_GEN_SLOT_SIZE)

typedef struct DMA_Addr {
	dma_addr_t dma_addr;	/* bus address */
	u8 *buf;		/* CPU address */
	int frames;
	int done;
} DMA_Addr_t;

extern DMA_Addr_t dma_addr_rd[KELTO_DMA_RD_BUFS];
extern DMA_Addr_t dma_addr_wr;
extern dma_addr_t dma_addr_eth_gen;
extern u8 *dma_buf_addr_eth_gen;

/* E1 channel records: 0..31 receive side, 32..63 transmit side. */
extern KELTO_E1_Channel_t E1_Channels[KELTO_E1_CHANNELS];
#define E1_From_Altera		(E1_Channels)
#define E1_To_Altera		(E1_Channels + ZEM_CHANNELS_MAX)

#define E1_RING_ORDER		6	/* 256 KiB page block per record */
#define E1_RING_BYTES		(PAGE_SIZE << E1_RING_ORDER)
#define E1_BUF_SIZE_MIN		2000
#define E1_BUF_SIZE_MAX		200000
#define E1_BUF_SIZE_DEFAULT	4000
/*
 * The fill a ring plays from counts as one of this size at least: the half
 * fill of a smaller one, down to none at 2000, ran dry between packets.
 */
#define E1_BUF_SIZE_HELD_MIN	3000

static inline int E1_Buf_Size_Held(int size)
{
	return size < E1_BUF_SIZE_HELD_MIN ? E1_BUF_SIZE_HELD_MIN : size;
}
#define E1_HISTORY_LEN		1000	/* fill history entries (i32) */
#define E1_STAFFING_SAVED_SIZE	70
#define E1_STAFFING_LIST_ORDER	5	/* 128 KiB per channel, not used by the data path */
#define E1_BUF_41_SIZE		100000	/* payload-41 ring per channel */
#define BUF_0XFF_ORDER		6
#define BUF_0XFF_FILL		200000

/* Pointers behind the records' 32-bit address words; NULL when not allocated. */
extern u8 *E1_Ring_Buf[KELTO_E1_CHANNELS];			/* Buf of record i */
extern s32 *E1_Buf_Data_Len_History[ZEM_CHANNELS_MAX];		/* transmit side */
extern u8 *E1_Staffing_Saved[ZEM_CHANNELS_MAX];
extern int E1_Staffing_Saved_WR_Pos[ZEM_CHANNELS_MAX];
extern int E1_Staffing_Saved_RD_Pos[ZEM_CHANNELS_MAX];
extern unsigned long E1_Staffing_List[ZEM_CHANNELS_MAX];
extern u8 *Buf_0xFF;		/* idle E1 filler: first 200000 bytes 0xFF */
extern u8 *Buf_Dummy;		/* discard area */
extern ZEM_Monitor_Counts_t *Monitor_Counts;	/* 32 entries */
extern u8 E1_Buf[ZEM_CHANNELS_MAX][E1_BUF_41_SIZE];

/* Module tables and their load values. */
extern int E1_Channel_Max;				/* 1 */
extern int DF;						/* -1600 */
extern int DSCP;					/* 48 */
extern int n_max;					/* 2 */
extern int Altera_Version;				/* 3 */
extern int Staff_List_Frames;				/* 8192 */
extern int E1_Channel_Buf_Size[ZEM_CHANNELS_MAX];	/* 4000 */
extern int E1_Channel_Buf_Half[ZEM_CHANNELS_MAX];	/* (size - 2000) / 2, 500 at least */
extern u32 E1_Channel_Intervals[ZEM_CHANNELS_MAX];	/* timeslot masks, all ones */
extern int SI_Corr_Max[ZEM_CHANNELS_MAX];		/* 400 */
extern int SI_Corr_Saved[ZEM_CHANNELS_MAX];		/* DF: the channel's restart value */
extern int E1_Restart_From_NoLink[ZEM_CHANNELS_MAX];	/* 1 */
extern int hwresp_mode[ZEM_CHANNELS_MAX];		/* 3 */
extern u32 Channel_Local_IP[ZEM_CHANNELS_MAX];		/* configuration byte order */
extern u8 Channel_Local_MAC[ZEM_CHANNELS_MAX][6];	/* all 0xFF = unknown */
extern u8 Channel_Remote_MAC[ZEM_CHANNELS_MAX][6];	/* all 0xFF = not learned */
extern int reset_count[32];				/* event counters of channel 0 */
/* rst_cnt shows entry n from reset_count[n - 1] */
#define KELTO_RESET_EVENT(ch, entry) \
	do { if ((ch) == 0) reset_count[(entry) - 1]++; } while (0)

extern ZEM_Config_Struct_t ZEM_Config;
extern ZEM_Config_Struct_t ZEM_Config_Prev;
extern int ZEM_Config_Valid;
extern Drv_Config_Struct_t Drv_Config;
extern Drv_Config_Struct_t Drv_Config_Prev;
extern int Drv_Config_Modified;
extern ZEM_State_Struct_t ZEM_State;
extern ZEM_Statistic_Struct_t ZEM_Statistic;		/* current period */
extern ZEM_Statistic_Struct_t ZEM_Statistic_Last;	/* last period */
extern Drv_Packet_Statistics_t Drv_Packet_Statistics[ZEM_CHANNELS_MAX];
extern Drv_State_Struct_t Drv_State;

extern kelto_data_t kelto_data;
extern Timer_Data_t Timer_Data;
extern int Timer_Active;
#define KELTO_TIMER_IRQ		18

extern wait_queue_head_t *kelto_queue;	/* NULL until created */
void kelto_queue_init(void);

extern struct tasklet_struct ISR_Tasklet;		/* ISR_Scheduled, high priority */
extern struct tasklet_struct Retr_TX_Tasklet;		/* ISR_Retr_TX */
extern struct tasklet_struct Config_Update_Tasklet;	/* Config_Update_Tasklet_Func */
void Config_Update_Tasklet_Func(unsigned long data);

extern spinlock_t kelto_lock;

struct mii_bus;
extern struct mii_bus *kelto_mii_bus;	/* "stmmac-0", NULL when absent */

irqreturn_t Timer_ISR(int irq, void *dev_id);

/* The internal log record that the /proc tables show: 19808 bytes. */
typedef struct Device_t {
	s32 log_need_count_log;
	s32 fcorrect_need_count;
	s32 fcorrect_func_count;
	s32 res[17];
} Device_t;

typedef struct Channel_t {
	u32 local_ip;			/* configuration byte order */
	u32 remote_ip;
	s32 local_port;
	s32 remote_port;
	u8 remote_mac[6];
	u8 res_mac[2];
	s32 e1_buf_size;		/* logged ring size */
	s32 e1_buf_size_half;		/* logged half: (size - 2048) / 2 */
	u32 e1_buf_41;			/* payload-41 ring, 32-bit address */
	s32 e1_buf_41_step;		/* payload-41 staffing step ... */
	s32 e1_buf_41_step_max;		/* ... of this many */
	s32 e1_buf_len;
	s32 e1_buf_len_max;
	s32 e1_buf_len_max_max;
	s32 e1_buf_len_max_max_max;
	s32 e1_buf_len_max3_level_down;
	s32 e1_buf_len_max_log;
	s32 e1_buf_len_max_4;
	s32 e1_buf_len_for_corr;
	s32 e1_buf_len_d;
	s32 e1_HZ;
	s32 Packet_Payload;
	s32 RX_SEQ_Prev;
	s32 RX_SEQ_Prev_Valid;
	s32 res[98];
} Channel_t;

/* The generator block, as the FPGA lays it out: 128 bytes, all u32. */
typedef struct SFP_ETH_GEN_HDR {
	u32 number_packet;
	u32 config_setting;
	u32 dma_seq_seq_num;
	u32 rand_seed1;
	u32 source_addr0;
	u32 source_addr1;
	u32 destination_addr0;
	u32 destination_addr1;
	u32 operation;
	u32 sdram_cpu_addr_to_perezapr_reg;
	u32 source_ip_addr;
	u32 destination_ip_addr;
	u32 source_udp_port;
	u32 destination_udp_port;
	u32 vlan_header;
	u32 ds_field;
	u32 rtp_payload_type;
	u32 rtp_timestamp;
	u32 ssrc_id;
	u32 e1_mode;
	u32 e1_si;
	u32 e1_si_shift;
	u32 e1_si_corr;
	u32 e1_si_sum;
	u32 res[8];
} SFP_ETH_GEN_HDR_t;

struct LOG_Data_t {
	s32 Size_LOG_Data;		/* 19808 */
	s32 Size_Device;		/* 80 */
	s32 Size_Channel;		/* 488 */
	s32 Size_Eth_Gen;		/* 128 */
	Device_t Device;
	Channel_t Channel[ZEM_CHANNELS_MAX];
	SFP_ETH_GEN_HDR_t Eth_Gen[ZEM_CHANNELS_MAX];
};

KELTO_RECORD_SIZE(SFP_ETH_GEN_HDR_t, 128);
KELTO_RECORD_OFFSET(SFP_ETH_GEN_HDR_t, e1_mode, 76);
KELTO_RECORD_OFFSET(SFP_ETH_GEN_HDR_t, res, 96);
KELTO_RECORD_SIZE(Device_t, 80);
KELTO_RECORD_SIZE(Channel_t, 488);
KELTO_RECORD_SIZE(struct LOG_Data_t, 19808);

extern struct LOG_Data_t LOG_Data;

/* ------------------------------------------------------------------------
 * Ethernet generator and TSE MAC (kelto_gen.c)
 * ------------------------------------------------------------------------ */

#define ETH_GEN_OP_TX_ON	1
#define ETH_GEN_OP_TX_OFF	2
#define ETH_GEN_OP_TX_EN	0x04	/* shown in the TxEn column */
#define ETH_GEN_OP_RESEND	0x08	/* block 0: start a resend */
#define ETH_GEN_OP_RESEND_BUSY	0x20	/* block 0: resend busy */
#define ETH_GEN_E1_MODE_LOAD	0x1000000u
#define ETH_GEN_E1_SI_LOAD	59600u
#define ETH_GEN_FRAMES_LOAD	24u	/* 12 frames per packet, times 2 */
#define ETH_TSE_RG_COUNT	21

struct ethgen_channel {
	s32 channel;
	s32 enable;
};

/* The blocks in use: the mapped registers, or the static copy while not mapped.
 * Every access goes through readl/writel. */
extern SFP_ETH_GEN_HDR_t __iomem *SFP_ETH_GEN_Channels;
extern SFP_ETH_GEN_HDR_t SFP_ETH_GEN_Channels_Static[ZEM_CHANNELS_MAX];
extern struct ethgen_channel Ethgen_Channels[ZEM_CHANNELS_MAX];
extern int ethgen_channels_max;		/* 32 */

/* The static copy is memory, not I/O: it is reached as memory. */
#define ETH_GEN_RD(ch, field)						\
	(ETH_GEN_Mem ? readl(&SFP_ETH_GEN_Channels[(ch)].field)		\
		     : SFP_ETH_GEN_Channels_Static[(ch)].field)
#define ETH_GEN_WR(ch, field, v)					\
	do {								\
		if (ETH_GEN_Mem)					\
			writel((v), &SFP_ETH_GEN_Channels[(ch)].field);	\
		else							\
			SFP_ETH_GEN_Channels_Static[(ch)].field = (v);	\
	} while (0)

struct tse_rg {
	u32 offset;
	u32 value;
};
extern const struct tse_rg tse_rg_write[ETH_TSE_RG_COUNT];
extern const u32 tse_rg_read[ETH_TSE_RG_COUNT];

/* IPv4 address in configuration byte order -> generator word (first octet in 31..24). */
u32 Eth_Gen_IP_Word(u32 ip);
/* Addressing of a channel (the receive hook's operation); call under kelto_lock. */
void Eth_Gen_Channel_Set(int channel, u32 local_ip, int local_port, u32 remote_ip,
			 int remote_port, const u8 *remote_mac, int vlan_id, int dscp, int qos);
void Eth_Gen_Channel_Enable(int channel);	/* switch 1, operation 1 */
void Eth_Gen_Channel_Disable(int channel);	/* switch 0, operation 2 */
void Eth_Gen_Channel_Clear(int channel);	/* switch and whole block zeroed */
void Eth_Gen_Channels_Preset(void);		/* load values of the first ethgen_channels_max */
void Eth_Gen_Channels_Reset(void);		/* unload: every block and switch zeroed */
/* Request and map "eth_gen_mem" / "eth_tse_mem" when not mapped: 0 or -EBUSY. */
int Eth_Gen_Mem_Init(void);
void Eth_Gen_Mem_Close(void);
int Eth_Tse_Mem_Init(void);
void Eth_Tse_Mem_Close(void);
void Eth_Tse_Set(void);		/* the register table, in order, when mapped */

/* ------------------------------------------------------------------------
 * Functions of the other files that the core calls.
 * ------------------------------------------------------------------------ */

/* Driver request API (kelto_ioctl.c) */
long kelto_unlocked_ioctl(struct file *file, unsigned int cmd, unsigned long arg);
int kelto_isr_unset(void);

/* E1 data path (2.104 file) */
void ISR_Scheduled(unsigned long data);
int E1_Channel_Buf_Size_Set(int channel, int size);

/* Kernel sockets and netpoll */
void zem_sockets_close(void);

/* Receive hook and retransmission */
void Packet_Queues_Init(void);
void Packet_Queues_Free(void);
void ISR_Retr_TX(unsigned long data);

/* /proc/kelto entries */
extern const struct proc_ops kelto_proc_ethgen_ops;
extern const struct proc_ops kelto_proc_tse_ops;
extern const struct proc_ops kelto_proc_dma_ops;
extern const struct proc_ops kelto_proc_log_ops;
extern const struct proc_ops kelto_proc_bits_ops;
extern const struct proc_ops kelto_proc_f_ops;
extern const struct proc_ops kelto_proc_dbl_ops;
extern const struct proc_ops kelto_proc_hwresp_ops;
extern const struct proc_ops kelto_proc_rst_cnt_ops;

/*
 * Symbols that only the board's kernel exports. The three of its Ethernet
 * driver come, on a current kernel, from the patch in board-kernel/; the
 * other three the module builds itself there (kelto_kernel.c).
 */
struct stmmac_priv;
struct sk_buff;
extern struct stmmac_priv *zem_priv;
extern int zem_priv_used;
void stmmac_enable_dma_irq(struct stmmac_priv *priv);
struct mii_bus *mdiobus_find_by_name(const char *name);
/* Called for every received frame; 1 keeps the frame from the network stack. */
extern int (*zem_sttmac_rx)(struct sk_buff *skb);
/* One UDP datagram through the instance, with that IP TOS byte. */
void netpoll_send_udp_DSCP(struct netpoll *np, const char *msg, int len, u8 tos);

/* What a current kernel needs around them; nothing on the board's kernel. */
#ifdef KELTO_BOARD_KERNEL
static inline void kelto_rx_handler_attach(void) {}
static inline void kelto_rx_handler_detach(void) {}
static inline void kelto_rx_handler_vlan(int vlan) {}
static inline void kelto_mdio_bus_put(struct mii_bus *bus) {}
#else
void kelto_rx_handler_attach(void);	/* eth0's frames to zem_sttmac_rx */
void kelto_rx_handler_detach(void);
void kelto_rx_handler_vlan(int vlan);	/* and those of eth0.<vlan>; 0: none */
void kelto_mdio_bus_put(struct mii_bus *bus);	/* the lookup's reference */
#endif


/* ------------------------------------------------------------------------
 * Driver request API (kelto_ioctl.c)
 * ------------------------------------------------------------------------ */

/* Test modes: while either is set the data tasklet writes no frames. */
extern int KELTO_MODE_RAW_LOOPBACK;
extern int KELTO_MODE_E1_LOOPBACK;
extern int kelto_irq_active;		/* the FPGA interrupt is requested */
/* Waits for the FPGA's DMA busy bits are bounded; each one that gave up counts here. */
extern int FPGA_Busy_Timeout_Count;

/* Functions of other files that requests reach. */
irqreturn_t kelto_isr_Fint(int irq, void *dev_id);	/* E1 data path */
void kelto_wake_waiters(void);	/* of the interrupt-wait request */
void zem_loopback_set(void);				/* E1 data path; under kelto_lock */
void zem_netif_rx_hook_set(void);			/* receive hook */
void zem_netif_rx_hook_unset(void);			/* receive hook */
void Framer_LOS_AIS_Set(const u8 *los_ais);		/* framer poller: 8 bytes */

/* ------------------------------------------------------------------------
 * Kernel sockets and netpoll (kelto_net.c)
 * ------------------------------------------------------------------------ */

#include "kelto_packet.h"

typedef struct socket *ksocket_t;

typedef struct zem_netpoll {
	struct netpoll *np;		/* the active instance, NULL when none */
	struct netpoll netpoll;
	char name[16];
} zem_netpoll_t;

extern ksocket_t zem_socket[ZEM_CHANNELS_MAX];		/* NULL when closed */
extern zem_netpoll_t zem_netpoll[ZEM_CHANNELS_MAX];
extern int zem_sockets_valid;		/* any socket was opened */
extern int zem_sockets_blocked;		/* requests 400003/400004 */
extern MYRTP_Descr_t TX_MYRTP_Descr[ZEM_CHANNELS_MAX];

void MYRTP_Init(MYRTP_Descr_t *descr, u8 payload);
int ksetsockopt(ksocket_t sock, int level, int optname, void *optval, unsigned int optlen);
int kclose(ksocket_t sock);
/* Rebuild from the configuration copy, which then becomes the previous copy. */
int zem_sockets_init(void);
void zem_sockets_tos_set(int dscp);
/* 127.0.0.1 in the configuration's byte order. */
int zem_ip_is_local_loop(u32 ip);
/* Device_IP, or TDM_VLAN_IP when the TDM VLAN address applies. */
u32 zem_local_ip(void);
/* One UDP payload to the channel's far end: 1 when sent, 0 when the channel has
 * no instance, its remote MAC is unknown or its far end is 127.0.0.1. */
int zem_netpoll_send(int ch, const void *payload, int len);

/* ------------------------------------------------------------------------
 * E1 data path (kelto_e1.c) and staffing regulator (kelto_regulator.c)
 * ------------------------------------------------------------------------ */

#define E1_STAFFING_RING	E1_STAFFING_SAVED_SIZE
/* The transmit-side ring of a channel. */
#define E1_RING_TX(ch)		(E1_Ring_Buf[ZEM_CHANNELS_MAX + (ch)])
/* Payload type of the last packet accepted on the channel (receive hook). */
#define E1_PACKET_PAYLOAD(ch)	(LOG_Data.Channel[(ch)].Packet_Payload)

/* Pacing of the frame interrupt: each channel's housekeeping once per 1122. */
extern int log_need_count, log_need, log_need_count_log;
extern int fcorrect_need_count, fcorrect_need, fcorrect_need_count_log;
extern int debug_need_count, debug_need;
extern int dma_rd_begin, dma_rd_end;
extern int Altera_RD_Error_Count, Altera_WR_Error_Count;	/* seen by the interrupt */

extern int zem_valid_count[ZEM_CHANNELS_MAX];
extern int Log_Link_Loss_Count[ZEM_CHANNELS_MAX];	/* the log's link losses */
extern u8 E1_Link_Data[ZEM_CHANNELS_MAX];		/* the channel's data came in since the last look */
extern int E1_Staff_Count_41[ZEM_CHANNELS_MAX];		/* payload-41 staffing accumulator */
extern int E1_Buf_Bits_SW_HW[ZEM_CHANNELS_MAX];		/* total fill in bits, ring + FPGA */
extern int E1_Buf_Bits_Max[ZEM_CHANNELS_MAX], E1_Buf_Bits_Min[ZEM_CHANNELS_MAX];
extern int E1_Buf_Bits_Max_Log[ZEM_CHANNELS_MAX], E1_Buf_Bits_Min_Log[ZEM_CHANNELS_MAX];
extern int E1_Buf_Len_Min[ZEM_CHANNELS_MAX], E1_Buf_Len_Min_Log[ZEM_CHANNELS_MAX];
extern u16 E1_Send_Seq_Last[ZEM_CHANNELS_MAX];		/* sent-packet estimate's last read */
/* Octets the line played in place of data still missing behind a gap: as
 * many of the next octets to arrive come too late and are dropped. */
extern int E1_Late_Octets[ZEM_CHANNELS_MAX];
/* 1 while the line may play filler for a far end that sent nothing */
extern int E1_Dry_Filler[ZEM_CHANNELS_MAX];
extern int E1_Late_Played_Count[ZEM_CHANNELS_MAX];	/* frames played so, all told */
/* Octets from the ring's start that still hold the idle fill. */
extern int E1_Ring_Idle_Len[ZEM_CHANNELS_MAX];

/* Call under kelto_lock. */
void kelto_isr_altera3_Fint_WR_Channel_DMA_NONBLOCK(int ch);
int E1_Staffing_Next(int ch);
int E1_Staffing_Replay(int ch, int event);
void E1_Ring_Start(int ch);
void E1_Ring_Idle(int ch, int len);
u8 E1_Idle_Octet(int ch);
void E1_Put(int ch, const u8 *data, int len);
void E1_Put_Partial(int ch, const u8 *block, int len);

#include "kelto_regulator.h"

extern struct E1_Regulator_t E1_Regulator[ZEM_CHANNELS_MAX];
extern int SI_Shift_Saved[ZEM_CHANNELS_MAX];
extern int E1_V47_2_Buf_Data_Len_Max_Prev[ZEM_CHANNELS_MAX];
extern int MIN_Prev[ZEM_CHANNELS_MAX];
extern int E1_Log_Ring_Beg[ZEM_CHANNELS_MAX], E1_Log_Ring_End[ZEM_CHANNELS_MAX];
extern int E1_Log_Ring_Len[ZEM_CHANNELS_MAX];

void E1_Regulator_Run(int ch);
void E1_Regulator_Reset(int ch);
void E1_Fine_Regulation(int ch);
/* Link drop on overflow (Reset_Mode 0x80): keeps SI_Corr as the restart value. */
void E1_Channel_Link_Drop(int ch);
/* The correction the channel held becomes its restart value, for a stream
 * that restarts (a far end back after a quiet). Call under kelto_lock. */
void E1_Corr_Keep(int ch);
/* A ring that ran dry plays again from its half fill, with the correction
 * held. Call under kelto_lock. */
void E1_Dry_Restart(int ch);
/* The newest packet has arrived: the phase hold samples the fill. Call under kelto_lock. */
void E1_Hold_Arrival(int ch);
/* The payload-41 log ring: filler in, octets out; wraps inside E1_Buf. */
void E1_Log_Ring_Fill(int ch, int n);
void E1_Log_Ring_Take(int ch, int n);

/* Framer poller (kelto_spi.c): the alarms it polled and its step per pass. */
int Framer_LOS_Get(int ch);
int Framer_AIS_Get(int ch);
int Framer_AMI_Get(int ch);
void spi_poller_step(void);
/* Double-send and extra-request test features (retransmission file). */
void Test_Sends_Run(void);

/* ------------------------------------------------------------------------
 * Receive hook (kelto_rx.c) and retransmission (kelto_retr.c)
 * ------------------------------------------------------------------------ */

#define PACKET_QUEUE_ITEM_BUF	700	/* UDP payload, RTP header first */
#define PACKET_QUEUE_ITEMS	350
#define PACKET_QUEUE_INDEX	65536	/* one entry per RTP sequence number */
#define RETR_TX_QUEUE_MAX	1000

typedef struct Packet_Queue_Item {
	u8 Buf[PACKET_QUEUE_ITEM_BUF];
	s32 Buf_Len;
	u16 Seq;
} Packet_Queue_Item_t;

typedef struct Packet_Queue {
	Packet_Queue_Item_t *Items[PACKET_QUEUE_ITEMS];
	s32 Pos;			/* next slot to fill */
	Packet_Queue_Item_t **Item_Ptr;	/* by sequence number; NULL: not held */
} Packet_Queue_t;

extern Packet_Queue_t *Rx_Packet_Queue;	/* ZEM_CHANNELS_MAX queues, NULL until created */

/* Requests to send (the number to ask the far end for) and responses to give
 * (the number the far end asked for), shared by all channels. */
struct retr_tx_req_work_queue_item {
	s32 channel;
	Channel_t *log;
	u16 seq;
};

struct retr_tx_resp_work_queue_item {
	s32 channel;
	Channel_t *log;
	u16 seq;
};

extern struct retr_tx_req_work_queue_item retr_tx_req_data[RETR_TX_QUEUE_MAX];
extern struct retr_tx_resp_work_queue_item retr_tx_resp_data[RETR_TX_QUEUE_MAX];
extern int retr_tx_req_data_count;	/* under kelto_lock */
extern int retr_tx_resp_data_count;
extern int ISR_Rert_TX_Inside;

/* Data payloads longer than a queue slot, dropped. */
extern int Rx_Oversize_Count[ZEM_CHANNELS_MAX];
/* "led_red_off": the far-end-LOS clear of the hook is skipped as well. */
extern int LED_RED_OFF;

/* Test switches of /proc/kelto, per channel unless said. */
extern int dbl_drop_all[ZEM_CHANNELS_MAX];		/* drop every packet */
extern int dbl_blockreq_out_on_off_ch[ZEM_CHANNELS_MAX];	/* queue no requests */
extern int dbl_blockresp_out_on_off_ch[ZEM_CHANNELS_MAX];	/* answer no requests */
extern int dbl_blocktx_on_off_ch[ZEM_CHANNELS_MAX];	/* keep the generator off */
extern int dbl_nocopy1[ZEM_CHANNELS_MAX];		/* keep only the RTP header */
extern int dbl_on_off;					/* any channel double-sends */
extern int dbl_on_off_ch[ZEM_CHANNELS_MAX];
extern int dbl_req_out_on_off;				/* any channel sends extra requests */
extern int dbl_req_out_on_off_ch[ZEM_CHANNELS_MAX];

struct sk_buff;
int zem_netif_rx_hook_mini(struct sk_buff *skb);
/* Forgets the packets held for a channel; for every link loss. */
void Packet_Queue_Flush(int ch);
/* What waits behind a gap in octets, the missing packets included, less what
 * the line already played in their place. Call under kelto_lock. */
int Rx_Held_Octets(int ch);
/* Gives up the missing packets whose time the line played; 1 when the packets
 * behind them went to the ring. Call under kelto_lock. */
int Rx_Gap_Give_Up(int ch);
/* Filler octets the line may still play, counted late, while nothing comes.
 * Call under kelto_lock. */
int Rx_Dry_Octets(int ch);
int Rx_Gap_Left(int ch);
/* FPGA resend of the channel's packet seq, when the generator still holds it.
 * Call under kelto_lock with the resend busy bit clear. */
void Retr_FPGA_Resend(int ch, u16 seq);

/* ------------------------------------------------------------------------
 * E1 framer poller (kelto_spi.c) and /proc/kelto entries (kelto_proc.c)
 * ------------------------------------------------------------------------ */

#define SPI_POLLER_CYCLE	500	/* tasklet passes per polling cycle */

extern int spi_state;		/* the framer poller's step in its cycle */

/* LOS bytes 0..3 and AIS bytes 4..7 of chips 0..3 (request 30007 overwrites
 * them between passes through Framer_LOS_AIS_Set), and the AMI read-back in
 * bytes 0..3; channel n at KELTO_LOS_AIS_BIT(n) of byte KELTO_LOS_AIS_BYTE(n).
 * The poller reads LED_RED_OFF, which /proc/kelto/dma sets and clears. */
extern u8 Framer_LOS_AIS[KELTO_LOS_AIS_SET_SIZE];
extern u8 Framer_AMI[KELTO_LOS_AIS_SET_SIZE];

/* Stored and shown by /proc/kelto/dbl only. */
extern int dbl_backtx_on_off_ch[ZEM_CHANNELS_MAX];

#define KELTO_PROC_BUF_SIZE	4096	/* text and command buffers */

#endif /* KELTO_INTERNAL_H */

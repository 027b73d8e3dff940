/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The module's own records that cross /dev/kelto, and every shared record
 * header with them. Fields that hold kernel addresses are 32-bit on purpose:
 * the board is 32-bit, and a 64-bit build host must see the same layout.
 */
#ifndef KELTO_H
#define KELTO_H

#include "kelto_record_types.h"
#include "ZEM_Config_Struct.h"
#include "ZEM_State_Struct.h"
#include "ZEM_Statistic_Struct.h"
#include "Drv_Config.h"
#include "Drv_Packet_Statistics.h"

/* E1 channel records: 0..31 receive side of channels 0..31, 32..63 transmit side. */
#define KELTO_E1_CHANNELS		(2 * ZEM_CHANNELS_MAX)
/* Channel 5 has its receive record at 5 and its transmit record at 37. The argument must be 0 to
   31, since nothing here checks it. */
#define KELTO_E1_CHANNEL_TX(channel)	(ZEM_CHANNELS_MAX + (channel))

/* Loopback_Mode of the service data. */
#define KELTO_LOOPBACK_MODE_NONE	0x00
/* The three modes occupy different bits, so each can be tested with its own mask. */
#define KELTO_LOOPBACK_MODE_RAW		0x01	/* raw loopback test mode */
#define KELTO_LOOPBACK_MODE_LOCAL	0x10	/* local hardware loopback */
#define KELTO_LOOPBACK_MODE_REMOTE	0x20	/* remote hardware loopback */

/* Whole arrays that cross the device besides the records. */
#define KELTO_BUF_SIZES_SIZE		(ZEM_CHANNELS_MAX * 4)	/* ring sizes, i32 each */
/* 32 channels of 4 bytes make 128 bytes, as for the timeslot masks below. */
#define KELTO_INTERVALS_SIZE		(ZEM_CHANNELS_MAX * 4)	/* timeslot masks, u32 each */
/* One bit for each of the 32 timeslots of an E1 frame; kelto_tables_init gives this mask to every
   channel. */
#define KELTO_INTERVALS_FULL		0xFFFFFFFFu		/* every timeslot: full E1 */
/* Four bytes hold one bit for each of the 32 channels, and there are two such groups. */
#define KELTO_LOS_AIS_SET_SIZE		8	/* LOS bytes 0..3, AIS bytes 4..7 */
#define KELTO_REGS_WORDS		512	/* FPGA register image, u16 each */
/* Counted in 16-bit words, so a read returns 24 bytes of the 1024-byte image. */
#define KELTO_REGS_READ_WORDS		12	/* of which a read returns these */
#define KELTO_E1_RAW_BUF_SIZE		4096
#define KELTO_RAW_DATA_BUF_SIZE		3200
#define KELTO_DRIVER_VERSION		"SoC 1.79"
/* Must follow the length of the text above; the check at the end of this header compares the two. */
#define KELTO_DRIVER_VERSION_SIZE	8	/* the text without its NUL */

/* Bit of channel n in the LOS/AIS override: bit 7 - n % 8 of byte n / 8 (+ 4 for AIS). */
#define KELTO_LOS_AIS_BYTE(channel)	((channel) / 8)
/* Channels count from the top bit of each byte. Channel 0 is 0x80 in byte 0; channel 10 is bit 7 -
   2 = 5, or 0x20, in byte 1 for LOS and byte 5 for AIS. */
#define KELTO_LOS_AIS_BIT(channel)	(1u << (7 - (channel) % 8))

/* Embedded twice in each channel record, as Service_Data and Remote_Service_Data, so a change of
   size here moves the fields behind them. */
typedef struct E1_Service_Data {
	/* kelto_tables_init sets this to 1 for both the receive and the transmit side. */
	uint8_t Master;
	uint8_t LOS;
	uint8_t AIS;
	uint8_t Loopback_Mode;		/* KELTO_LOOPBACK_MODE_... */
	int32_t SI;
	int32_t SI_Shift;
	int32_t SI_Corr;
	uint32_t SI_Summ;		/* staffing interval in use */
} E1_Service_Data_t;

/* One layout serves both directions. The load clears all 64 records and then gives the transmit
   ones further start values. Apart from the two service blocks the fields are 4 bytes wide, so no
   padding arises on either a 32-bit or a 64-bit build. */
typedef struct KELTO_E1_Channel {
	/* The low 32 bits of the matching E1_Ring_Buf pointer, or 0 when the ring is missing or
	   already freed. The pages are owned and freed through that array, not through this copy. */
	uint32_t Buf;			/* kernel address of the ring */
	int32_t Buf_Size;
	int32_t Buf_Beg_Pos;
	int32_t Buf_End_Pos;
	int32_t Buf_Data_Len;
	int32_t Buf_Data_Len_Max;
	int32_t Buf_Data_Len_Min;
	int32_t Error_Overrun;
	int32_t Error_Overrun_Count;
	int32_t Error_Underrun;
	int32_t Error_Underrun_Count;
	int32_t Error_Altera_RD_Count;
	int32_t Error_Altera_WR_Count;
	int32_t Error_LOS_Count;
	int32_t Error_AIS_Count;
	int32_t Error_NoLink_Count;
	int32_t Init;
	int32_t n_a_index;
	int32_t n_a_staff_index;
	int32_t n_a_staff_index_fract;
	int32_t e1_regulator;
	int32_t e1_regulator_count;
	int32_t n_a_count;
	/* Filled in for transmit records only. It refers to an array of 32-bit values owned by
	   E1_Buf_Data_Len_History, and it is set to 0 when that array is freed. */
	uint32_t Buf_Data_Len_History;	/* kernel address of the fill history */
	int32_t Buf_Data_Len_Avg;
	int32_t Buf_Data_Len_Avg_Previous;
	int32_t Correction_Active;
	int32_t Buf_Data_Len_Correction_Multiplier;
	int32_t E1_Buf_Data_Len_History_Index;
	/* Set to 1 at load for the transmit side, next to a starting e1_staffing_value of 58000. */
	int32_t e1_staffing_auto;
	int32_t e1_staffing_value;
	int32_t Service_Data_Buf_Data_Len;
	int32_t Service_Data_Buf_Data_Len_Max;
	int32_t Service_Data_Buf_Data_Len_Min;
	int32_t Service_Data_SI_Diff;
	int32_t Service_Data_Init;
	E1_Service_Data_t Service_Data;
	E1_Service_Data_t Remote_Service_Data;
	int32_t Link;
	/* Transmit records start at 0xFF, with each of the low eight bits set; receive records start
	   at 0. */
	int32_t Reset_Mode;		/* ZEM_RESET_MODE_... bits */
	int32_t Shift_Min_Abs;
} KELTO_E1_Channel_t;

/* The block of request 123: all 64 channel records. */
#define KELTO_E1_CHANNELS_BLOCK_SIZE	(KELTO_E1_CHANNELS * 196)

/* One record per channel, kept in a single zeroed block behind Monitor_Counts. That block may be
   missing if its allocation failed. */
typedef struct ZEM_Monitor_Counts {
	int32_t LOF_Count;
	int32_t LOMF_Count;
	int32_t RAI_Count;
	int32_t MRAI_Count;
	int32_t E_10E3_Count;
	int32_t Bad_IP;
	int32_t Bad_IP_Count;
	int32_t Bad_IP_Addr;
	int32_t Good_IP_Count;
} ZEM_Monitor_Counts_t;

/* The literal 36 is the size of the record above, checked further down; 32 channels make 1152
   bytes. */
#define ZEM_MONITOR_COUNTS_BLOCK_SIZE	(ZEM_CHANNELS_MAX * 36)

/* The 64-byte counter record of read() and of several requests. */
typedef struct kelto_data {
	int32_t open_count;
	int32_t release_count;
	int32_t read_count;
	int32_t unlocked_ioctl_count;
	/* Returns to 0 whenever the device is opened, unlike the total that follows. */
	int32_t irq_count;
	int32_t irq_count_total;
	/* Holds -1 from load on, so that it cannot be mistaken for a result of 0. */
	int32_t irq_set_res;
	int32_t irq_id;
	int32_t handler;
	int32_t PortC_Data;
	int32_t PortC_0_Count;
	int32_t PortC_1_Count;
	int32_t pid;
	int32_t signal;
	/* 1 from the moment the tables are filled until they are freed at unload. */
	int32_t E1_Init;
	/* 1 if every ring was allocated, otherwise 0. It is not an error code, and freeing the tables
	   does not reset it. */
	int32_t E1_Init_Res;
} kelto_data_t;

/* The address of the one global instance also identifies the timer's handler when its interrupt is
   freed, so that object must not be replaced while the timer runs. */
typedef struct Timer_Data {
	int32_t IRQ_ID;
	int32_t ISR_Set_Res;
	/* Raised by one in each call of Timer_ISR. */
	int32_t ISR_Count;
	int32_t ISR_ID;
} Timer_Data_t;

/* A 16-byte header followed directly by the data, 3216 bytes in all. That is large for a kernel
   stack, so the record is better placed in allocated memory. */
typedef struct RAW_Data_Buf_Struct {
	int32_t Channel;
	int32_t Frames;
	int32_t WR_Frames;
	int32_t Phys_Addr;
	uint8_t Buf[KELTO_RAW_DATA_BUF_SIZE];
} RAW_Data_Buf_Struct_t;

typedef struct KELTO_Channel_Value {
	int32_t channel;
	int32_t value;
} KELTO_Channel_Value_t;

typedef struct KELTO_MDIO_Arg {
	int32_t phy_addr;
	int32_t reg_addr;
	int32_t value;
} KELTO_MDIO_Arg_t;

/* channel is the low byte of a 32-bit word; only that byte counts. */
typedef struct KELTO_Local_MAC_Arg {
	uint8_t channel;
	/* Keeps the address at offset 4, behind the full 32-bit word of which channel is the first
	   byte on a little-endian processor. */
	uint8_t Padding_1[3];
	uint8_t mac[6];
} KELTO_Local_MAC_Arg_t;

typedef struct KELTO_Local_IP_Arg {
	uint8_t channel;
	/* The compiler would insert these three bytes anyway to align ip; naming them makes the layout
	   visible. */
	uint8_t Padding_1[3];
	int32_t ip;			/* in the configuration's byte order */
} KELTO_Local_IP_Arg_t;

/* From here on each record's size and field offsets are fixed as plain numbers, since programs on
   the other side of the device rely on them. Here four single bytes and four 32-bit words give 4 +
   16 = 20. Whoever adds or moves a field has to change these numbers deliberately. */
KELTO_RECORD_SIZE(E1_Service_Data_t, 20);
KELTO_RECORD_OFFSET(E1_Service_Data_t, Master, 0);
KELTO_RECORD_OFFSET(E1_Service_Data_t, LOS, 1);
KELTO_RECORD_OFFSET(E1_Service_Data_t, AIS, 2);
KELTO_RECORD_OFFSET(E1_Service_Data_t, Loopback_Mode, 3);
KELTO_RECORD_OFFSET(E1_Service_Data_t, SI, 4);
KELTO_RECORD_OFFSET(E1_Service_Data_t, SI_Shift, 8);
KELTO_RECORD_OFFSET(E1_Service_Data_t, SI_Corr, 12);
KELTO_RECORD_OFFSET(E1_Service_Data_t, SI_Summ, 16);

/* 36 words make 144 bytes, the two service blocks add 40, and the last three words 12, which gives
   196. */
KELTO_RECORD_SIZE(KELTO_E1_Channel_t, 196);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf, 0);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Size, 4);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Beg_Pos, 8);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_End_Pos, 12);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Data_Len, 16);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Data_Len_Max, 20);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Data_Len_Min, 24);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_Overrun, 28);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_Overrun_Count, 32);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_Underrun, 36);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_Underrun_Count, 40);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_Altera_RD_Count, 44);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_Altera_WR_Count, 48);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_LOS_Count, 52);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_AIS_Count, 56);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Error_NoLink_Count, 60);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Init, 64);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, n_a_index, 68);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, n_a_staff_index, 72);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, n_a_staff_index_fract, 76);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, e1_regulator, 80);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, e1_regulator_count, 84);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, n_a_count, 88);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Data_Len_History, 92);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Data_Len_Avg, 96);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Data_Len_Avg_Previous, 100);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Correction_Active, 104);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Buf_Data_Len_Correction_Multiplier, 108);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, E1_Buf_Data_Len_History_Index, 112);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, e1_staffing_auto, 116);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, e1_staffing_value, 120);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Service_Data_Buf_Data_Len, 124);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Service_Data_Buf_Data_Len_Max, 128);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Service_Data_Buf_Data_Len_Min, 132);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Service_Data_SI_Diff, 136);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Service_Data_Init, 140);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Service_Data, 144);
/* 144 + 20: the remote block follows the local one without a gap, and Link comes next at 184. */
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Remote_Service_Data, 164);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Link, 184);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Reset_Mode, 188);
KELTO_RECORD_OFFSET(KELTO_E1_Channel_t, Shift_Min_Abs, 192);
/* 64 records of 196 bytes. The block size uses a literal 196, so this check and the record size
   above have to be changed together. */
KELTO_RECORD_ASSERT(KELTO_E1_CHANNELS_BLOCK_SIZE == 12544, "E1 channel block");

KELTO_RECORD_SIZE(ZEM_Monitor_Counts_t, 36);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, LOF_Count, 0);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, LOMF_Count, 4);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, RAI_Count, 8);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, MRAI_Count, 12);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, E_10E3_Count, 16);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, Bad_IP, 20);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, Bad_IP_Count, 24);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, Bad_IP_Addr, 28);
KELTO_RECORD_OFFSET(ZEM_Monitor_Counts_t, Good_IP_Count, 32);
/* 32 records of 36 bytes, the amount that kelto_tables_init allocates. */
KELTO_RECORD_ASSERT(ZEM_MONITOR_COUNTS_BLOCK_SIZE == 1152, "monitor counts block");

/* Sixteen 32-bit counters without gaps. */
KELTO_RECORD_SIZE(kelto_data_t, 64);
KELTO_RECORD_OFFSET(kelto_data_t, open_count, 0);
KELTO_RECORD_OFFSET(kelto_data_t, release_count, 4);
KELTO_RECORD_OFFSET(kelto_data_t, read_count, 8);
KELTO_RECORD_OFFSET(kelto_data_t, unlocked_ioctl_count, 12);
KELTO_RECORD_OFFSET(kelto_data_t, irq_count, 16);
KELTO_RECORD_OFFSET(kelto_data_t, irq_count_total, 20);
KELTO_RECORD_OFFSET(kelto_data_t, irq_set_res, 24);
KELTO_RECORD_OFFSET(kelto_data_t, irq_id, 28);
KELTO_RECORD_OFFSET(kelto_data_t, handler, 32);
KELTO_RECORD_OFFSET(kelto_data_t, PortC_Data, 36);
KELTO_RECORD_OFFSET(kelto_data_t, PortC_0_Count, 40);
KELTO_RECORD_OFFSET(kelto_data_t, PortC_1_Count, 44);
KELTO_RECORD_OFFSET(kelto_data_t, pid, 48);
KELTO_RECORD_OFFSET(kelto_data_t, signal, 52);
KELTO_RECORD_OFFSET(kelto_data_t, E1_Init, 56);
KELTO_RECORD_OFFSET(kelto_data_t, E1_Init_Res, 60);

KELTO_RECORD_SIZE(Timer_Data_t, 16);
KELTO_RECORD_OFFSET(Timer_Data_t, IRQ_ID, 0);
KELTO_RECORD_OFFSET(Timer_Data_t, ISR_Set_Res, 4);
KELTO_RECORD_OFFSET(Timer_Data_t, ISR_Count, 8);
KELTO_RECORD_OFFSET(Timer_Data_t, ISR_ID, 12);

KELTO_RECORD_SIZE(RAW_Data_Buf_Struct_t, 3216);
KELTO_RECORD_OFFSET(RAW_Data_Buf_Struct_t, Channel, 0);
KELTO_RECORD_OFFSET(RAW_Data_Buf_Struct_t, Frames, 4);
KELTO_RECORD_OFFSET(RAW_Data_Buf_Struct_t, WR_Frames, 8);
KELTO_RECORD_OFFSET(RAW_Data_Buf_Struct_t, Phys_Addr, 12);
/* The data begins right behind the four header words, so the size is 16 + 3200. */
KELTO_RECORD_OFFSET(RAW_Data_Buf_Struct_t, Buf, 16);

KELTO_RECORD_SIZE(KELTO_Channel_Value_t, 8);
KELTO_RECORD_OFFSET(KELTO_Channel_Value_t, channel, 0);
KELTO_RECORD_OFFSET(KELTO_Channel_Value_t, value, 4);

KELTO_RECORD_SIZE(KELTO_MDIO_Arg_t, 12);
KELTO_RECORD_OFFSET(KELTO_MDIO_Arg_t, phy_addr, 0);
KELTO_RECORD_OFFSET(KELTO_MDIO_Arg_t, reg_addr, 4);
KELTO_RECORD_OFFSET(KELTO_MDIO_Arg_t, value, 8);

/* The total is 10 and not 12: every member is a single byte or an array of bytes, so the compiler
   adds no padding at the end. An array of these records would therefore have a step of 10 bytes. */
KELTO_RECORD_SIZE(KELTO_Local_MAC_Arg_t, 10);
KELTO_RECORD_OFFSET(KELTO_Local_MAC_Arg_t, channel, 0);
KELTO_RECORD_OFFSET(KELTO_Local_MAC_Arg_t, mac, 4);

KELTO_RECORD_SIZE(KELTO_Local_IP_Arg_t, 8);
KELTO_RECORD_OFFSET(KELTO_Local_IP_Arg_t, channel, 0);
/* The same offset as mac in the previous record, so both arguments start with one 32-bit channel
   word. */
KELTO_RECORD_OFFSET(KELTO_Local_IP_Arg_t, ip, 4);

/* sizeof counts the closing NUL, hence the - 1: "SoC 1.79" has 8 characters. A text such as "SoC
   1.100" would have 9 and fail here until the size constant is raised, which also changes how many
   bytes callers get. */
KELTO_RECORD_ASSERT(sizeof(KELTO_DRIVER_VERSION) - 1 == KELTO_DRIVER_VERSION_SIZE, "version text");

#endif /* KELTO_H */

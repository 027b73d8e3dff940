// SPDX-License-Identifier: GPL-2.0
/*
 * The requests of /dev/kelto: every code, its checks, its effect and its
 * result. Every request returns 0 or -1 (a few stored-only ones 1; the
 * interrupt wait, ended by a signal, the kernel's restart code).
 *
 * Arguments are copied whole: in to a bounce buffer before anything is
 * stored (a failing copy changes nothing), out from a snapshot taken under
 * kelto_lock (user memory is never touched with the lock held).
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <linux/interrupt.h>
#include <linux/wait.h>
#include <linux/mutex.h>
#include <linux/phy.h>

#include "kelto_internal.h"
#include "kelto_ioctl.h"

// Carries out the requests made on the module's device node. The entry point looks the code up in
// a request table, and a switch then reads, stores or snapshots the module's shared state. Two
// locks are layered: a mutex keeps requests apart from each other, and kelto_lock keeps them apart
// from the interrupt handlers and tasklets; the interrupt wait goes without the mutex because it
// sleeps. Register changes go through the RG_Buf image: read all, alter one word, write all.
// Setting the FPGA interrupt also switches the receive hook on, and unsetting it takes both away.
#define KELTO_FPGA_IRQ		104
#define KELTO_TC_IRQ_BASE	17	/* requests 114-116: IRQ 17, 18, 19 */
// IRQF_TIMER includes the no-thread and no-suspend flags, so the handler stays in hard interrupt
// context even where the kernel threads others. IRQF_SHARED is absent: the request is refused when
// another handler already holds the line.
#define KELTO_IRQF_FPGA		(IRQF_TRIGGER_RISING | IRQF_TIMER | IRQF_NOBALANCING)
#define KELTO_DF_LIMIT		7000
#define KELTO_STAFF_LIST_MAX	8191
#define KELTO_DSCP_MAX		63
// A clear zeroes just this many bytes from the start of a record, so the order of its fields
// decides what is reset: moving a field across byte 38 changes the effect.
#define KELTO_PKT_STAT_CLEAR_BYTES	38
#define KELTO_MDIO_REGS		32	/* clause 22 */

int KELTO_MODE_RAW_LOOPBACK;
int KELTO_MODE_E1_LOOPBACK;
int kelto_irq_active;
int FPGA_Busy_Timeout_Count;
// Meaningful only while kelto_irq_active is 1; free_irq() must get the same number that
// request_irq() got.
static unsigned int kelto_irq;
static int kelto_wake_flag;
static DEFINE_MUTEX(kelto_ioctl_mutex);

/* Stored-only values: kept for the requests that set them, used by nothing. */
static u8 E1_Raw_Buf[KELTO_E1_RAW_BUF_SIZE];
static int E1_Buf_To_Half, E1_Init_Clear, E1_Cmd;
static int Staff_List_Cmd, Staff_List_Pos, Staff_List_Count, Staff_List_Count_Wr;
static int ZEM_Skip_Packet[ZEM_CHANNELS_MAX];
static int ZEM_Double_Packet[ZEM_CHANNELS_MAX];
static int ZEM_Rearrange_Packet[ZEM_CHANNELS_MAX];
static int ZEM_Retransmit_Packet[ZEM_CHANNELS_MAX];
static int Packet_Short;
static RAW_Data_Buf_Struct_t RAW_Data_TX[ZEM_CHANNELS_MAX];
static RAW_Data_Buf_Struct_t RAW_Data_RX[ZEM_CHANNELS_MAX];
static int RAW_Data_TX_Used[ZEM_CHANNELS_MAX];
static int RAW_Data_RX_Used[ZEM_CHANNELS_MAX];

static int channel_ok(s32 channel)
{
	// The cast folds both bounds into one compare: -1 becomes 4294967295 and is refused like 32.
	return (u32)channel < ZEM_CHANNELS_MAX;
}

/* Copies: -1 when any byte could not be copied. */
static int arg_in(void *dst, const void __user *src, size_t n)
{
	return copy_from_user(dst, src, n) ? -1 : 0;
}

static int arg_out(void __user *dst, const void *src, size_t n)
{
	return copy_to_user(dst, src, n) ? -1 : 0;
}

static int arg_in_s32(const void __user *src, s32 *v)
{
	return arg_in(v, src, sizeof(*v));
}

static int arg_out_s32(void __user *dst, s32 v)
{
	return arg_out(dst, &v, sizeof(v));
}

/* Copies n bytes of src to the caller as they were at one moment. */
static int arg_out_locked(void __user *dst, const void *src, size_t n)
{
	unsigned long flags;
	// Allocated before the lock is taken, because GFP_KERNEL may sleep; the copy to the caller
	// waits until after the unlock for the same reason, as a page fault there can sleep too.
	void *snap = kmalloc(n, GFP_KERNEL);
	int rc;

	if (!snap)
		return -1;
	spin_lock_irqsave(&kelto_lock, flags);
	memcpy(snap, src, n);
	spin_unlock_irqrestore(&kelto_lock, flags);
	rc = arg_out(dst, snap, n);
	kfree(snap);
	return rc;
}

/* Copies a whole record in and stores it at dst in one step. */
static int arg_in_locked(void *dst, const void __user *src, size_t n)
{
	unsigned long flags;
	void *in = kmalloc(n, GFP_KERNEL);

	if (!in)
		return -1;
	if (arg_in(in, src, n)) {
		kfree(in);
		return -1;
	}
	// Only the memcpy runs under the lock, so code that takes kelto_lock sees either the old
	// record or the new one, never a mix.
	spin_lock_irqsave(&kelto_lock, flags);
	memcpy(dst, in, n);
	spin_unlock_irqrestore(&kelto_lock, flags);
	kfree(in);
	return 0;
}

/* A {channel, value} pair whose channel is 0 to 31. */
static int cv_in(const void __user *arg, KELTO_Channel_Value_t *cv)
{
	if (arg_in(cv, arg, sizeof(*cv)))
		return -1;
	return channel_ok(cv->channel) ? 0 : -1;
}

// The pair goes back to the address it came from: the channel word returns as given and only the
// value is replaced.
static int cv_out(void __user *arg, KELTO_Channel_Value_t *cv, s32 value)
{
	cv->value = value;
	return arg_out(arg, cv, sizeof(*cv));
}

static int counters_out(void __user *arg)
{
	return arg_out_locked(arg, &kelto_data, sizeof(kelto_data));
}

/* FPGA interrupt and the receive hook that goes with it. */

static int kelto_isr_set(unsigned int irq, unsigned long irqflags)
{
	unsigned long flags;
	int rc;

	// One FPGA interrupt at a time, whichever request set it; a second attempt leaves the running
	// one and its counters alone.
	if (kelto_irq_active)
		return -1;
	kelto_queue_init();
	spin_lock_irqsave(&kelto_lock, flags);
	// Zeroing the whole record also wipes the pid and signal stored by KELTO_IOCTL_SET_PID, so
	// that request has to come after this one. The -1 stands until request_irq() has given its
	// result.
	memset(&kelto_data, 0, sizeof(kelto_data));
	kelto_data.irq_set_res = -1;
	spin_unlock_irqrestore(&kelto_lock, flags);

	/*
	 * A fresh handler starts with the line enabled. The line is not
	 * disabled around the request: a refused request would leave it off
	 * for the handler that holds it (the board timer shares IRQ 18).
	 */
	rc = request_irq(irq, kelto_isr_Fint, irqflags, KELTO_NAME, &kelto_data);
	// Stored on failure too: the caller gets a plain -1 from the request, but finds the kernel's
	// error code, such as -EBUSY, in the counter record copied out afterwards.
	kelto_data.irq_set_res = rc;
	kelto_data.irq_id = irq;
	if (rc)
		return -1;
	// Set only after the line was granted, so that kelto_isr_unset() never frees a line this code
	// does not hold.
	kelto_irq_active = 1;
	kelto_irq = irq;
	/* frames go to the data path only while its interrupt runs */
	zem_netif_rx_hook_set();
	return 0;
}

// May be called with no interrupt set; it then only takes the receive hook off. free_irq() can
// sleep, so do not call this under kelto_lock.
int kelto_isr_unset(void)
{
	if (kelto_irq_active) {
		// Cleared before the wake-up further down: a woken waiter tests this flag again, and would
		// go back to sleep if it still read 1.
		kelto_irq_active = 0;
		/* free_irq waits for a running handler; the line stays on for others */
		free_irq(kelto_irq, &kelto_data);
		/* nothing will wake them now */
		if (kelto_queue)
			wake_up_interruptible(kelto_queue);
	}
	zem_netif_rx_hook_unset();
	return 0;
}

static long kelto_timer_init(void)
{
	int rc;

	if (Timer_Active)
		return -1;
	// Cleared before the request, since the handler can run as soon as request_irq() has installed
	// it. The three fields filled in below are written whether or not the line was granted.
	memset(&Timer_Data, 0, sizeof(Timer_Data));
	// A shared line needs a dev_id of its own, here the address of Timer_Data, and is granted only
	// if every other holder asked for sharing as well.
	rc = request_irq(KELTO_TIMER_IRQ, Timer_ISR, IRQF_SHARED, "kelto_Timer", &Timer_Data);
	if (rc == 0)
		Timer_Active = 1;
	Timer_Data.IRQ_ID = KELTO_TIMER_IRQ;
	Timer_Data.ISR_Set_Res = rc;
	// The cast keeps the low 32 bits of the address: a value to look at, not one to turn back into
	// a pointer.
	Timer_Data.ISR_ID = (s32)(uintptr_t)&Timer_Data;
	return rc ? -1 : 0;
}

/* Called by the frame interrupt: ends the interrupt waits. */
void kelto_wake_waiters(void)
{
	// The flag goes up before the wake-up because the waiter tests it again on waking; in the
	// other order it could find 0 and sleep on.
	kelto_wake_flag = 1;
	if (kelto_queue)
		wake_up_interruptible(kelto_queue);
}

/* Waits for the next frame interrupt. A signal ends the wait with the
 * kernel's restart code; an interrupt switched off meanwhile with -1. */
static long kelto_wait_for_interrupt(void)
{
	int rc;

	if (!kelto_irq_active || !kelto_queue)
		return -1;
	// Forgets frames that came before this call, so the wait is for a new one and does not return
	// at once for an old one.
	kelto_wake_flag = 0;
	// The second term lets kelto_isr_unset() end the wait. The last return then tells the causes
	// apart: 0 for a frame, -1 for an interrupt that was switched off.
	rc = wait_event_interruptible(*kelto_queue, kelto_wake_flag || !kelto_irq_active);
	if (rc)
		return rc;
	kelto_wake_flag = 0;
	return kelto_irq_active ? 0 : -1;
}

// Touches the error fields alone; Link, Reset_Mode and the staffing settings in the same record
// stay. Serves receive and transmit records alike.
static void e1_error_counts_clear(KELTO_E1_Channel_t *c)
{
	c->Error_Overrun = 0;
	c->Error_Overrun_Count = 0;
	c->Error_Underrun = 0;
	c->Error_Underrun_Count = 0;
	c->Error_Altera_RD_Count = 0;
	c->Error_Altera_WR_Count = 0;
	c->Error_LOS_Count = 0;
	c->Error_AIS_Count = 0;
	c->Error_NoLink_Count = 0;
}

/* Error counters of one channel; with latch also its FPGA error latch. */
static void e1_errors_clear(int ch, int latch)
{
	// One latch register per eight channels, with the channel's bit in the upper byte. Channel 10
	// gives 10 / 8 = 1, register 35, and 10 % 8 = 2, bit 10, so 0x0400 is written. Both callers
	// hold kelto_lock.
	static const unsigned int latch_reg[4] = { 6, 35, 36, 37 };

	// Goes straight to the register and leaves the RG_Buf image as it was; the word carries this
	// channel's bit alone, so the neighbours' latches are not addressed.
	if (latch)
		RG_Write(latch_reg[ch / 8], 1u << (8 + ch % 8));
	e1_error_counts_clear(&E1_From_Altera[ch]);
	e1_error_counts_clear(&E1_To_Altera[ch]);
	if (Monitor_Counts)
		memset(&Monitor_Counts[ch], 0, sizeof(Monitor_Counts[ch]));
	memset(&Drv_Packet_Statistics[ch], 0, KELTO_PKT_STAT_CLEAR_BYTES);
}

static long e1_errors_clear_all(void)
{
	unsigned long flags;
	int ch;

	spin_lock_irqsave(&kelto_lock, flags);
	// These four writes cover the latches of all 32 channels, which is why the loop below passes
	// latch 0.
	RG_Write(6, 0xFFFF);
	RG_Write(35, 0xFFFF);
	RG_Write(36, 0xFFFF);
	RG_Write(37, 0xFFFF);
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		e1_errors_clear(ch, 0);
	if (Monitor_Counts)
		memset(Monitor_Counts, 0, ZEM_MONITOR_COUNTS_BLOCK_SIZE);
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

/*
 * The register read-modify-write requests: bit 8 + ch of one register, which
 * exists for channels 0 to 7 only.
 */
static long rg_bit_get(void __user *arg, unsigned int reg)
{
	KELTO_Channel_Value_t cv;
	unsigned long flags;
	// The answer for channels 8 to 31, which have no bit: the request succeeds with 0 and does not
	// touch the FPGA.
	s32 value = 0;

	if (cv_in(arg, &cv))
		return -1;
	if (cv.channel < 8) {
		spin_lock_irqsave(&kelto_lock, flags);
		RG_Buf_Read_All();
		// Channel 3 is bit 11: with 0x0800 set in the register the caller gets 1. Although this is
		// a read, the image is written back afterwards, which also puts the generator DMA base
		// address into RG[24]/RG[25] again.
		value = (RG_Buf[reg] >> (8 + cv.channel)) & 1;
		RG_Buf_Write_All();
		spin_unlock_irqrestore(&kelto_lock, flags);
	}
	return cv_out(arg, &cv, value);
}

static long rg_bit_set(void __user *arg, unsigned int reg)
{
	KELTO_Channel_Value_t cv;
	unsigned long flags;
	u16 bit;

	if (cv_in(arg, &cv))
		return -1;
	// Channels 8 to 31 pass the check and are then ignored with a successful result, to match the
	// 0 that rg_bit_get() gives for them.
	if (cv.channel >= 8)
		return 0;
	bit = (u16)(1u << (8 + cv.channel));
	// Held from the read to the write-back. If it were dropped in between, an update made on the
	// other core would be overwritten by the older image.
	spin_lock_irqsave(&kelto_lock, flags);
	RG_Buf_Read_All();
	if (cv.value)
		RG_Buf[reg] |= bit;
	else
		RG_Buf[reg] &= (u16)~bit;
	RG_Buf_Write_All();
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

/* reg := (reg & keep) | or, on the image and the FPGA. */
static long rg_update(void __user *arg, unsigned int reg, int shift, u16 keep, int whole_arg)
{
	// With whole_arg 0 the argument is not read and nothing is ORed in. Keep 0xFFFF therefore only
	// adds bits (the two loopback set requests), and keep 0 with no argument zeroes the register
	// (the clear request); a set request cannot remove a bit.
	unsigned long flags;
	s32 v = 0;
	u16 or = 0;

	if (whole_arg) {
		if (arg_in_s32(arg, &v))
			return -1;
		// Shifted as unsigned, then cut to 16 bits: with shift 8 an argument of 0x05 gives 0x0500,
		// and 0x1FF gives 0xFF00.
		or = (u16)((u32)v << shift);
	}
	spin_lock_irqsave(&kelto_lock, flags);
	RG_Buf_Read_All();
	RG_Buf[reg] = (RG_Buf[reg] & keep) | or;
	RG_Buf_Write_All();
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

static long rg_errors_clear(void __user *arg)
{
	unsigned long flags;
	s32 v;
	u16 low;

	if (arg_in_s32(arg, &v))
		return -1;
	low = (u16)(v & 0xFF);
	spin_lock_irqsave(&kelto_lock, flags);
	RG_Buf_Read_All();
	// The low byte goes into both halves of the register: an argument of 0x05 ORs in 0x0505.
	// Higher bits of the argument were dropped above.
	RG_Buf[6] |= (u16)(low | low << 8);
	RG_Buf_Write_All();
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

static long rg_data_get(void __user *arg)
{
	u16 words[KELTO_REGS_READ_WORDS];
	unsigned long flags;
	int i;

	spin_lock_irqsave(&kelto_lock, flags);
	// Refreshes only the first KELTO_REGS_READ_WORDS words of the image; the rest keep what they
	// held. Nothing is written back to the FPGA, unlike in rg_bit_get().
	for (i = 0; i < KELTO_REGS_READ_WORDS; i++)
		RG_Buf[i] = RG_Read(i);
	memcpy(words, RG_Buf, sizeof(words));
	spin_unlock_irqrestore(&kelto_lock, flags);
	return arg_out(arg, words, sizeof(words));
}

static long rg_data_put(void __user *arg)
{
	unsigned long flags;
	u16 *image = kmalloc(sizeof(RG_Buf), GFP_KERNEL);

	if (!image)
		return -1;
	if (arg_in(image, arg, sizeof(RG_Buf))) {
		kfree(image);
		return -1;
	}
	spin_lock_irqsave(&kelto_lock, flags);
	memcpy(RG_Buf, image, sizeof(RG_Buf));
	// Puts the generator DMA base address into RG[24]/RG[25] first, so the caller's values for
	// those two words do not reach the FPGA.
	RG_Buf_Write_All();
	spin_unlock_irqrestore(&kelto_lock, flags);
	kfree(image);
	return 0;
}

static long raw_data_get(void __user *arg)
{
	unsigned long flags;
	u8 *snap = kmalloc(KELTO_E1_RAW_BUF_SIZE, GFP_KERNEL);
	long rc;
	int i;

	if (!snap)
		return -1;
	spin_lock_irqsave(&kelto_lock, flags);
	// Reads the window as 16-bit words. The size has to stay even, or the last store would run one
	// byte past the snapshot, and within the mapped window. Interrupts are off on this core for
	// the whole loop, so a larger size delays the frame interrupt.
	for (i = 0; i < KELTO_E1_RAW_BUF_SIZE; i += 2)
		*(u16 *)(snap + i) = readw((u8 __iomem *)Altera_Mem + i);
	spin_unlock_irqrestore(&kelto_lock, flags);
	rc = arg_out(arg, snap, KELTO_E1_RAW_BUF_SIZE);
	kfree(snap);
	return rc;
}

/* Per-channel values of the transmit record and the module's tables. */

enum cv_field {
	// Selects the value for cv_get(); the set side selects by request code in cv_set(), so a new
	// per-channel value needs an entry in both.
	CV_STAFFING_AUTO,
	CV_STAFFING_VALUE,
	CV_MASTER,
	CV_RESET_MODE,
	CV_BUF_SIZE,
	CV_LOOPBACK_MODE,
};

// The channel indexes the tables unchecked here; cv_get() has already passed it through cv_in().
// The buffer size comes from the module's table, the other values from the transmit record.
static s32 cv_field_get(int ch, enum cv_field f)
{
	const KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];

	switch (f) {
	case CV_STAFFING_AUTO:
		return tx->e1_staffing_auto;
	case CV_STAFFING_VALUE:
		return tx->e1_staffing_value;
	case CV_MASTER:
		return tx->Service_Data.Master;
	case CV_RESET_MODE:
		return tx->Reset_Mode;
	case CV_BUF_SIZE:
		return E1_Channel_Buf_Size[ch];
	case CV_LOOPBACK_MODE:
		return tx->Service_Data.Loopback_Mode;
	}
	return 0;
}

static long cv_get(void __user *arg, enum cv_field f)
{
	KELTO_Channel_Value_t cv;

	if (cv_in(arg, &cv))
		return -1;
	return cv_out(arg, &cv, cv_field_get(cv.channel, f));
}

static long cv_set(void __user *arg, unsigned int cmd)
{
	KELTO_Channel_Value_t cv;
	KELTO_E1_Channel_t *tx;
	unsigned long flags;

	if (cv_in(arg, &cv))
		return -1;
	tx = &E1_To_Altera[cv.channel];
	switch (cmd) {
	case KELTO_IOCTL_E1_STAFFING_AUTO_SET:
		tx->e1_staffing_auto = cv.value;
		break;
	case KELTO_IOCTL_E1_STAFFING_VALUE_SET:
		tx->e1_staffing_value = cv.value;
		break;
	case KELTO_IOCTL_E1_MASTER_SET:
		tx->Service_Data.Master = (u8)cv.value;
		// With bit 0x08 in Reset_Mode, writing Master clears Init as well, even when the value is
		// unchanged. The order of requests therefore matters: set Reset_Mode first if this effect
		// is wanted.
		if (tx->Reset_Mode & 0x08)
			tx->Init = 0;
		break;
	case KELTO_IOCTL_E1_LINK_SET:
		tx->Link = cv.value;
		break;
	case KELTO_IOCTL_CHANNEL_RESET_MODE_SET:
		tx->Reset_Mode = cv.value;
		break;
	case KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET:
		/* a refused size changes nothing and still succeeds */
		spin_lock_irqsave(&kelto_lock, flags);
		E1_Channel_Buf_Size_Set(cv.channel, cv.value);
		spin_unlock_irqrestore(&kelto_lock, flags);
		break;
	case KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_SET:
		// Cut to one byte: a value of 256 is stored as 0.
		tx->Service_Data.Loopback_Mode = (u8)cv.value;
		break;
	}
	return 0;
}

/* Requests 185-188: a channel above 31 is ignored. */
static long test_switch_set(void __user *arg, int *table)
{
	KELTO_Channel_Value_t cv;

	if (arg_in(&cv, arg, sizeof(cv)))
		return -1;
	// Negative channels are ignored too. The caller still gets 0, where cv_set() would have
	// refused the channel with -1.
	if (channel_ok(cv.channel))
		table[cv.channel] = cv.value;
	return 0;
}

static long intervals_get(void __user *arg)
{
	KELTO_Channel_Value_t cv;

	if (arg_in(&cv, arg, sizeof(cv)))
		return -1;
	// A channel outside 0 to 31 is answered with the value 0 instead of an error. The mask travels
	// in a signed word, so all 32 timeslots on reads as -1.
	return cv_out(arg, &cv, channel_ok(cv.channel) ? (s32)E1_Channel_Intervals[cv.channel] : 0);
}

static long intervals_set(void __user *arg)
{
	KELTO_Channel_Value_t cv;

	if (arg_in(&cv, arg, sizeof(cv)))
		return -1;
	if (channel_ok(cv.channel))
		E1_Channel_Intervals[cv.channel] = (u32)cv.value;
	return 0;
}

static long s32_set_range(void __user *arg, int *dst, s32 lo, s32 hi)
{
	s32 v;

	// Both limits are allowed: for DF 7000 is stored, 7001 refused. The range is tested only after
	// the copy succeeded, and a refusal leaves the old value in place.
	if (arg_in_s32(arg, &v) || v < lo || v > hi)
		return -1;
	*dst = v;
	return 0;
}

static long s32_set(void __user *arg, int *dst)
{
	s32 v;

	if (arg_in_s32(arg, &v))
		return -1;
	*dst = v;
	return 0;
}

static long s32_set_locked(void __user *arg, int *dst)
{
	unsigned long flags;
	s32 v;

	if (arg_in_s32(arg, &v))
		return -1;
	// Keeps the value from changing in the middle of a section that holds kelto_lock; the plain
	// s32_set() gives no such promise.
	spin_lock_irqsave(&kelto_lock, flags);
	*dst = v;
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

static long staff_list_get(void __user *arg)
{
	unsigned long flags;
	s32 v;

	// Accepts 0 to 8191; the cast turns a negative number into a large one that fails the same
	// test. In spite of the name no list is copied out: the request stores the length and resets
	// the position and the counts.
	if (arg_in_s32(arg, &v) || (u32)v > KELTO_STAFF_LIST_MAX)
		return -1;
	spin_lock_irqsave(&kelto_lock, flags);
	Staff_List_Frames = v;
	Staff_List_Cmd = 1;
	Staff_List_Pos = 0;
	Staff_List_Count = 0;
	Staff_List_Count_Wr = 0;
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

/* Requests 30001/30002: a channel number in, the channel's capture out over it. */
static long raw_capture_get(void __user *arg, RAW_Data_Buf_Struct_t *captures, int *used)
{
	s32 ch;
	long rc;

	if (arg_in_s32(arg, &ch) || !channel_ok(ch))
		return -1;
	// Written over the channel number at the same address, so the caller's buffer must have room
	// for a whole capture, not just for the number it passes in.
	rc = arg_out_locked(arg, &captures[ch], sizeof(captures[ch]));
	used[ch] = 1;
	return rc;
}

/* Configuration, state and statistics. */

static long zem_config_set(void __user *arg)
{
	unsigned long flags;
	int ch;

	if (arg_in_locked(&ZEM_Config, arg, sizeof(ZEM_Config)))
		return -1;
	ZEM_Config_Valid = 1;

	spin_lock_irqsave(&kelto_lock, flags);
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		int size = ZEM_Config.Channels[ch].E1_Buf_Size;

		// Only changed sizes are applied, so an unchanged ring is left alone. This comparison has
		// to come before zem_sockets_init(), which makes the new configuration the previous one;
		// after it no difference would be found.
		if (size == ZEM_Config_Prev.Channels[ch].E1_Buf_Size)
			continue;
		if (E1_Channel_Buf_Size_Set(ch, size)) {
			LOG_Data.Channel[ch].e1_buf_size = size;
			// For the log only: a size of 4000 gives (4000 - 2048) / 2 = 976. It is not the half
			// the data path uses, which comes from E1_Channel_Buf_Half. A refused size leaves both
			// log fields as they were.
			LOG_Data.Channel[ch].e1_buf_size_half = (size - 2048) / 2;
		}
	}
	spin_unlock_irqrestore(&kelto_lock, flags);

	// Called with the lock released, because opening and closing sockets can sleep.
	zem_sockets_init();

	spin_lock_irqsave(&kelto_lock, flags);
	zem_loopback_set();
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

static int recv_seen(int ch)
{
	// Looks at two periods, since zem_statistics_get() has just zeroed the current one after each
	// read. If packets were counted and then stop, the next two statistics reads still see them,
	// and the third finds both periods empty and takes the link down.
	return ZEM_Statistic_Last.Channels[ch].recv_pps || ZEM_Statistic.Channels[ch].recv_pps;
}

static long zem_state_get(void __user *arg)
{
	// This request only raises links; of the requests here, zem_statistics_get() is the one that
	// takes a silent channel's Link_Status down.
	unsigned long flags;
	int ch;

	spin_lock_irqsave(&kelto_lock, flags);
	/*
	 * Only the channel's data show its link: its port also takes the far
	 * end's retransmission requests and packets from a wrong source, which
	 * go on while no data arrive and would raise the link that the
	 * housekeeping took down.
	 */
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		if (E1_Link_Data[ch] && recv_seen(ch))
			ZEM_State.Channels[ch].Link_Status = 1;
	spin_unlock_irqrestore(&kelto_lock, flags);
	return arg_out_locked(arg, &ZEM_State, sizeof(ZEM_State));
}

/* A silent channel's remote MAC stays when a linked channel shares its far end. */
static int remote_shared_by_linked(int ch)
{
	s32 ip = ZEM_Config.Channels[ch].Remote_IP;
	int other;

	// Looks only at the channels in use. In the caller's loop lower channels already carry this
	// pass's link state, higher ones still that of an earlier pass. Example: channels 0 and 5
	// share a far end and only 0 is linked, so 5 keeps its MAC.
	for (other = 0; other < E1_Channel_Max && other < ZEM_CHANNELS_MAX; other++)
		if (other != ch && ZEM_Config.Channels[other].Remote_IP == ip &&
		    ZEM_State.Channels[other].Link_Status)
			return 1;
	return 0;
}

static long zem_statistics_get(void __user *arg)
{
	unsigned long flags;
	int ch;

	// Each read closes a statistics period, so the caller's polling interval sets the period's
	// length and two programs polling at once would split it between them.
	spin_lock_irqsave(&kelto_lock, flags);
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		ZEM_State_Channel_Struct_t *st = &ZEM_State.Channels[ch];
		KELTO_E1_Channel_t *tx = &E1_To_Altera[ch];

		if (!recv_seen(ch)) {
			/*
			 * The far end's rate outlives its silence: the line holds
			 * the correction the ring held, and the ring restarts with
			 * it. From DF the far equipment's slip buffer drifted all
			 * through an outage and met the return at its edge.
			 */
			E1_Corr_Keep(ch);
			tx->Link = 0;
			st->Link_Status = 0;
			st->Remote_IP = 0;
			st->Remote_Port = 0;
			// All 0xFF marks the MAC as not learned; until one is learned, zem_netpoll_send()
			// sends nothing for the channel.
			if (!remote_shared_by_linked(ch))
				memset(Channel_Remote_MAC[ch], 0xFF, sizeof(Channel_Remote_MAC[ch]));
		}
		st->Enable = ZEM_Config.Channels[ch].Enable;
		st->Master = tx->Service_Data.Master;
		st->E1_Buf_Size = E1_Channel_Buf_Size[ch];
		st->Reset_Mode = tx->Reset_Mode;
	}
	// Copy and clear happen in the same lock hold, so no packet counted in between is lost. They
	// follow the loop because recv_seen() needs both periods as they were.
	memcpy(&ZEM_Statistic_Last, &ZEM_Statistic, sizeof(ZEM_Statistic_Last));
	memset(&ZEM_Statistic, 0, sizeof(ZEM_Statistic));
	spin_unlock_irqrestore(&kelto_lock, flags);
	// Takes kelto_lock itself, so it must come after the unlock: the lock is not recursive and the
	// core would wait for itself.
	return arg_out_locked(arg, &ZEM_Statistic_Last, sizeof(ZEM_Statistic_Last));
}

static long zem_state_channel_get(void __user *arg)
{
	s32 ch;

	if (arg_in_s32(arg, &ch) || !channel_ok(ch))
		return -1;
	return arg_out_locked(arg, &ZEM_State.Channels[ch], sizeof(ZEM_State.Channels[ch]));
}

static long packet_statistics_clear(void __user *arg)
{
	Drv_Packet_Statistics_t *ps;
	unsigned long flags;
	s32 ch;

	if (arg_in_s32(arg, &ch) || !channel_ok(ch))
		return -1;
	ps = &Drv_Packet_Statistics[ch];
	spin_lock_irqsave(&kelto_lock, flags);
	// A request that finds Cmd_Clear at 0 only sets it; one that finds it set clears the counters.
	// It is set again afterwards in either case, as the clear may have covered it.
	if (ps->Cmd_Clear) {
		memset(ps, 0, KELTO_PKT_STAT_CLEAR_BYTES);
		if (Monitor_Counts) {
			Monitor_Counts[ch].Bad_IP = 0;
			Monitor_Counts[ch].Bad_IP_Count = 0;
			Monitor_Counts[ch].Bad_IP_Addr = 0;
		}
	}
	ps->Cmd_Clear = 1;
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

static long monitor_counts_get(void __user *arg)
{
	// Without the block, which is NULL when it is not allocated, reading fails; the two clear
	// requests succeed, since there is nothing to clear.
	if (!Monitor_Counts)
		return -1;
	return arg_out_locked(arg, Monitor_Counts, ZEM_MONITOR_COUNTS_BLOCK_SIZE);
}

static long monitor_counts_clear(void)
{
	if (Monitor_Counts)
		memset(Monitor_Counts, 0, ZEM_MONITOR_COUNTS_BLOCK_SIZE);
	return 0;
}

static long monitor_counts_channel_clear(void __user *arg)
{
	s32 ch;

	if (arg_in_s32(arg, &ch))
		return -1;
	/* a channel outside 0 to 31 (negative ones too) clears nothing */
	if (channel_ok(ch) && Monitor_Counts)
		memset(&Monitor_Counts[ch], 0, sizeof(Monitor_Counts[ch]));
	return 0;
}

static long dscp_set(void __user *arg)
{
	s32 v;

	if (arg_in_s32(arg, &v))
		return -1;
	// DSCP is a six-bit field. A value outside 0 to 63 changes nothing and still reports success,
	// unlike the range check for DF.
	if ((u32)v > KELTO_DSCP_MAX)
		return 0;
	DSCP = v;
	zem_sockets_tos_set(v);
	return 0;
}

static long drv_config_set(void __user *arg)
{
	if (arg_in_locked(&Drv_Config, arg, sizeof(Drv_Config)))
		return -1;
	// Raised only once the whole record is in place, so whoever sees the flag finds the complete
	// configuration.
	Drv_Config_Modified = 1;
	return 0;
}

static long drv_state_get(void __user *arg)
{
	if (arg_out_locked(arg, &Drv_State, sizeof(Drv_State)))
		return -1;
	// Scheduled after the copy, so whatever the tasklet changes shows at the next read at the
	// earliest. A failed copy schedules nothing, and a tasklet already pending does not run twice.
	tasklet_schedule(&Config_Update_Tasklet);
	return 0;
}

/* Network requests. */

static long local_mac_set(void __user *arg)
{
	KELTO_Local_MAC_Arg_t a;
	unsigned long flags;
	int ch;

	if (arg_in(&a, arg, sizeof(a)) || !channel_ok(a.channel))
		return -1;
	ch = a.channel;
	spin_lock_irqsave(&kelto_lock, flags);
	memcpy(Channel_Local_MAC[ch], a.mac, sizeof(a.mac));
	// The first octet goes into the lowest byte: the octets 1, 2, 3, 4, 5, 6 become 0x04030201
	// here and 0x0605 in the second word.
	ETH_GEN_WR(ch, source_addr0, (u32)a.mac[0] | (u32)a.mac[1] << 8 |
		   (u32)a.mac[2] << 16 | (u32)a.mac[3] << 24);
	ETH_GEN_WR(ch, source_addr1, (u32)a.mac[4] | (u32)a.mac[5] << 8);
	// Image and register are set together, so that a later write of the whole image repeats this
	// value and not an older one.
	RG_Buf[11] = 2;
	RG_Write(11, 2);
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

static long local_ip_set(void __user *arg)
{
	KELTO_Local_IP_Arg_t a;
	unsigned long flags;
	u32 word;
	int ch;

	if (arg_in(&a, arg, sizeof(a)) || !channel_ok(a.channel))
		return -1;
	ch = a.channel;
	word = Eth_Gen_IP_Word((u32)a.ip);
	spin_lock_irqsave(&kelto_lock, flags);
	// The table keeps the configuration byte order; only the generator gets the converted word,
	// with the first octet in bits 31 to 24.
	Channel_Local_IP[ch] = (u32)a.ip;
	ETH_GEN_WR(ch, source_ip_addr, word);
	// Block 0 takes the address whatever the channel, so after requests for several channels it
	// holds the last one set.
	ETH_GEN_WR(0, source_ip_addr, word);
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

/* Requests 200010/200013 name the channel in the low byte of the pair's channel word. */
static long channel_mode_ami_set(void __user *arg)
{
	KELTO_Channel_Value_t cv;
	int ch;

	if (arg_in(&cv, arg, sizeof(cv)))
		return -1;
	// Bits above the low byte are ignored: 0x0105 names channel 5. A channel word of -1 becomes
	// 255 and is refused below.
	ch = cv.channel & 0xFF;
	if (!channel_ok(ch))
		return -1;
	ZEM_Config.Channels[ch].Mode_AMI = (u8)cv.value;
	return 0;
}

static long channel_loopback_set(void __user *arg)
{
	KELTO_Channel_Value_t cv;
	unsigned long flags;
	int ch;

	if (arg_in(&cv, arg, sizeof(cv)))
		return -1;
	ch = cv.channel & 0xFF;
	// Ignored with success here, whereas the AMI request refuses the same channel with -1.
	if (!channel_ok(ch))
		return 0;
	spin_lock_irqsave(&kelto_lock, flags);
	ZEM_Config.Channels[ch].Loopback = (u8)cv.value;
	zem_loopback_set();
	spin_unlock_irqrestore(&kelto_lock, flags);
	return 0;
}

/* The bus keeps one device slot per address: any other address is outside it. */
static int mdio_addr_ok(const KELTO_MDIO_Arg_t *a)
{
	return (u32)a->phy_addr < PHY_MAX_ADDR && (u32)a->reg_addr < KELTO_MDIO_REGS;
}

static long mdio_read(void __user *arg)
{
	KELTO_MDIO_Arg_t a;
	int value;

	if (arg_in(&a, arg, sizeof(a)) || !kelto_mii_bus || !mdio_addr_ok(&a))
		return -1;
	// The bus access takes a mutex and may sleep, so it runs without kelto_lock. The result is
	// either a 16-bit register value or a negative error code.
	value = mdiobus_read(kelto_mii_bus, a.phy_addr, a.reg_addr);
	/* A failed bus read is a failed request, never a register value. */
	if (value < 0)
		return -1;
	a.value = value;
	return arg_out(arg, &a, sizeof(a));
}

static long mdio_write(void __user *arg)
{
	KELTO_MDIO_Arg_t a;

	if (arg_in(&a, arg, sizeof(a)) || !kelto_mii_bus || !mdio_addr_ok(&a))
		return -1;
	if (mdiobus_write(kelto_mii_bus, a.phy_addr, a.reg_addr, (u16)(a.value & 0xFFFF)))
		return -1;
	return 0;
}

static long los_ais_set(void __user *arg)
{
	u8 bytes[KELTO_LOS_AIS_SET_SIZE];

	if (arg_in(bytes, arg, sizeof(bytes)))
		return -1;
	Framer_LOS_AIS_Set(bytes);
	return 0;
}

static long kelto_request(unsigned int cmd, void __user *arg)
{
	// The array has its full fixed size, with zeros behind the text, and is copied out whole; the
	// caller gets the same number of bytes whatever the length of the version text.
	static const char version[KELTO_DRIVER_VERSION_SIZE] = KELTO_DRIVER_VERSION;
	unsigned long flags;
	long rc;

	switch (cmd) {
	/* interrupt, test and counter requests */
	case KELTO_IOCTL_RD_COUNT:
		if (counters_out(arg))
			return -1;
		// Reached only when the copy succeeded: a caller whose buffer could not be written does
		// not lose the count.
		kelto_data.irq_count = 0;
		return 0;
	case KELTO_IOCTL_ISR_SET:
		return -1;
	case KELTO_IOCTL_ISR_UNSET:
		kelto_isr_unset();
		return counters_out(arg);
	case KELTO_IOCTL_RD_PIN:
		return counters_out(arg);
	case KELTO_IOCTL_TEST_PC15:
		printk(KERN_INFO "Kelto: %s: KELTO_IOCTL_TEST_PC15\n", "kelto_unlocked_ioctl");
		return counters_out(arg);
	case KELTO_IOCTL_TEST_PC13:
		printk(KERN_INFO "Kelto: %s: KELTO_IOCTL_TEST_PC13\n", "kelto_unlocked_ioctl");
		return counters_out(arg);
	case KELTO_IOCTL_ISR_SET_PC13:
	case KELTO_IOCTL_ISR_SET_FIQ:
		// The counters are delivered although the request itself always fails, so the result of
		// the copy does not matter.
		counters_out(arg);
		return -1;
	case KELTO_IOCTL_ISR_SET_IRQ1:
		rc = kelto_isr_set(KELTO_FPGA_IRQ, KELTO_IRQF_FPGA | IRQF_IRQPOLL);
		// The counters go out even if the interrupt was refused, as irq_set_res in them holds the
		// reason. If this copy fails the request returns -1, but an interrupt just set stays set.
		return counters_out(arg) ? -1 : rc;
	case KELTO_IOCTL_PA23_SET0:
	case KELTO_IOCTL_PA23_SET1:
		return 0;
	case KELTO_IOCTL_SET_PID: {
		kelto_data_t in;

		if (arg_in(&in, arg, sizeof(in)))
			return -1;
		// Only pid and signal are taken from the caller's record; its counters are ignored, so a
		// stale copy cannot overwrite the live ones.
		spin_lock_irqsave(&kelto_lock, flags);
		kelto_data.pid = in.pid;
		kelto_data.signal = in.signal;
		spin_unlock_irqrestore(&kelto_lock, flags);
		return 0;
	}
	case KELTO_IOCTL_WAIT_FOR_INTERRUPT:
		return kelto_wait_for_interrupt();
	case KELTO_IOCTL_ISR_SET_TC0:
	case KELTO_IOCTL_ISR_SET_TC1:
	case KELTO_IOCTL_ISR_SET_TC2: {
		// Relies on the three request codes being consecutive: the second gives tc 1 and IRQ 18.
		unsigned int tc = cmd - KELTO_IOCTL_ISR_SET_TC0;

		printk(KERN_INFO "Kelto: kelto_isr_set_tc%u()\n", tc);
		rc = kelto_isr_set(KELTO_TC_IRQ_BASE + tc, KELTO_IRQF_FPGA);
		return counters_out(arg) ? -1 : rc;
	}
	case KELTO_IOCTL_TIMER_INIT:
		return kelto_timer_init();
	case KELTO_IOCTL_TIMER_DATA_GET:
		return arg_out_locked(arg, &Timer_Data, sizeof(Timer_Data));
	case KELTO_IOCTL_DRIVER_VERSION_GET:
		return arg_out(arg, version, sizeof(version));

	/* test modes */
	case KELTO_IOCTL_MODE_RAW_LOOPBACK_GET:
		return arg_out_s32(arg, KELTO_MODE_RAW_LOOPBACK);
	case KELTO_IOCTL_MODE_RAW_LOOPBACK_SET:
		KELTO_MODE_RAW_LOOPBACK = 1;
		return 0;
	case KELTO_IOCTL_MODE_RAW_LOOPBACK_UNSET:
		KELTO_MODE_RAW_LOOPBACK = 0;
		return 0;
	case KELTO_IOCTL_MODE_E1_LOOPBACK_GET:
		return arg_out_s32(arg, KELTO_MODE_E1_LOOPBACK);
	case KELTO_IOCTL_MODE_E1_LOOPBACK_SET:
		return s32_set_locked(arg, &KELTO_MODE_E1_LOOPBACK);
	case KELTO_IOCTL_MODE_E1_LOOPBACK_UNSET:
		KELTO_MODE_E1_LOOPBACK = 0;
		return 0;

	/* E1 channels */
	case KELTO_IOCTL_E1_CHANNELS_COPY:
		return arg_out(arg, E1_Channels, KELTO_E1_CHANNELS_BLOCK_SIZE);
	case KELTO_IOCTL_E1_ERRORS_CLEAR:
		return e1_errors_clear_all();
	case KELTO_IOCTL_E1_CHANNEL_MAX_GET:
		return arg_out_s32(arg, E1_Channel_Max);
	case KELTO_IOCTL_E1_CHANNEL_MAX_SET: {
		s32 v;

		// This is a count, not an index, so 32 is allowed; 0 leaves the loops bounded by it with
		// no channel to visit.
		if (arg_in_s32(arg, &v) || (u32)v > ZEM_CHANNELS_MAX)
			return -1;
		E1_Channel_Max = v;
		return 0;
	}
	case KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_GET:
		return arg_out_s32(arg, E1_To_Altera[0].e1_regulator);
	case KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_SET:
		return s32_set(arg, &E1_To_Altera[0].e1_regulator);
	case KELTO_IOCTL_E1_STAFFING_AUTO_GET:
		return cv_get(arg, CV_STAFFING_AUTO);
	case KELTO_IOCTL_E1_STAFFING_VALUE_GET:
		return cv_get(arg, CV_STAFFING_VALUE);
	case KELTO_IOCTL_E1_MASTER_GET:
		return cv_get(arg, CV_MASTER);
	case KELTO_IOCTL_CHANNEL_RESET_MODE_GET:
		return cv_get(arg, CV_RESET_MODE);
	case KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_GET:
		return cv_get(arg, CV_BUF_SIZE);
	case KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET:
		return cv_get(arg, CV_LOOPBACK_MODE);
	case KELTO_IOCTL_E1_STAFFING_AUTO_SET:
	case KELTO_IOCTL_E1_STAFFING_VALUE_SET:
	case KELTO_IOCTL_E1_MASTER_SET:
	case KELTO_IOCTL_E1_LINK_SET:
	case KELTO_IOCTL_CHANNEL_RESET_MODE_SET:
	case KELTO_IOCTL_CHANNEL_E1_BUF_SIZE_SET:
	case KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_SET:
		// The code is passed on because cv_set() switches on it again: a request added to this
		// group without a case there would succeed and store nothing.
		return cv_set(arg, cmd);
	case KELTO_IOCTL_ALL_CHANNELS_E1_BUF_SIZE_GET:
		return arg_out(arg, E1_Channel_Buf_Size, KELTO_BUF_SIZES_SIZE);
	case KELTO_IOCTL_E1_ERRORS_CLEAR_CHANNEL: {
		s32 ch;

		if (arg_in_s32(arg, &ch) || !channel_ok(ch))
			return -1;
		spin_lock_irqsave(&kelto_lock, flags);
		e1_errors_clear(ch, 1);
		spin_unlock_irqrestore(&kelto_lock, flags);
		return 0;
	}
	case KELTO_IOCTL_DF_SET:
		return s32_set_range(arg, &DF, -KELTO_DF_LIMIT, KELTO_DF_LIMIT);
	case KELTO_IOCTL_DF_GET:
		return arg_out_s32(arg, DF);
	case KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET:
		return intervals_get(arg);
	case KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET:
		return intervals_set(arg);
	case KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_GET_ALL:
		return arg_out(arg, E1_Channel_Intervals, KELTO_INTERVALS_SIZE);
	case KELTO_IOCTL_CHANNEL_INTERVALS_ENABLE_SET_ALL:
		return arg_in_locked(E1_Channel_Intervals, arg, KELTO_INTERVALS_SIZE);
	case KELTO_IOCTL_LOS_AIS_SET:
		return los_ais_set(arg);

	/* FPGA registers */
	case KELTO_IOCTL_OMC_CODE_IN_GET:
		return rg_bit_get(arg, 5);
	case KELTO_IOCTL_OMC_CODE_IN_SET:
		return rg_bit_set(arg, 5);
	case KELTO_IOCTL_OMC_CODE_OUT_GET:
		return rg_bit_get(arg, 4);
	case KELTO_IOCTL_OMC_CODE_OUT_SET:
		return rg_bit_set(arg, 4);
	case KELTO_IOCTL_E1_MASK_SET:
		return rg_bit_set(arg, 10);
	case KELTO_IOCTL_E1_STATISTICS_ERRORS_CLEAR:
		return rg_errors_clear(arg);
	case KELTO_IOCTL_LOOPBACK_HW_LOCAL_SET:
		return rg_update(arg, 3, 0, 0xFFFF, 1);
	case KELTO_IOCTL_LOOPBACK_HW_REMOTE_SET:
		return rg_update(arg, 3, 8, 0xFFFF, 1);
	case KELTO_IOCTL_LOOPBACK_HW_CLEAR:
		return rg_update(arg, 3, 0, 0, 0);
	case KELTO_IOCTL_RG_DATA_GET:
		return rg_data_get(arg);
	case KELTO_IOCTL_RG_DATA_PUT:
		return rg_data_put(arg);
	case KELTO_IOCTL_RAW_DATA_GET:
		return raw_data_get(arg);

	/* configuration, state and statistics */
	case KELTO_IOCTL_ZEM_CONFIG_SET:
		return zem_config_set(arg);
	case KELTO_IOCTL_ZEM_CONFIG_GET:
		return arg_out_locked(arg, &ZEM_Config, sizeof(ZEM_Config));
	case KELTO_IOCTL_ZEM_STATE_GET:
		return zem_state_get(arg);
	case KELTO_IOCTL_ZEM_STATISTICS_GET:
		return zem_statistics_get(arg);
	case KELTO_IOCTL_ZEM_STATE_GET_COMMON:
		return arg_out_locked(arg, &ZEM_State.Common, sizeof(ZEM_State.Common));
	case KELTO_IOCTL_ZEM_STATE_GET_CHANNEL:
		return zem_state_channel_get(arg);
	case KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_GET:
		return arg_out_locked(arg, Drv_Packet_Statistics, sizeof(Drv_Packet_Statistics));
	case KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_CHANNEL_CLEAR:
		return packet_statistics_clear(arg);
	case KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_GET:
		return monitor_counts_get(arg);
	case KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_CLEAR:
		return monitor_counts_clear();
	case KELTO_IOCTL_ZEM_DRV_MONITOR_COUNTS_CHANNEL_CLEAR:
		return monitor_counts_channel_clear(arg);
	case KELTO_IOCTL_DSCP_GET:
		return arg_out_s32(arg, DSCP);
	case KELTO_IOCTL_DSCP_SET:
		return dscp_set(arg);
	case KELTO_IOCTL_DRV_CONFIG_SET:
		return drv_config_set(arg);
	case KELTO_IOCTL_DRV_STATE_GET:
		return drv_state_get(arg);

	/* network */
	case KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET:
		return local_mac_set(arg);
	case KELTO_IOCTL_CHANNEL_LOCAL_IP_SET:
		return local_ip_set(arg);
	case KELTO_IOCTL_CHANNEL_MODE_AMI_SET:
		return channel_mode_ami_set(arg);
	case KELTO_IOCTL_CHANNEL_LOOPBACK_SET:
		return channel_loopback_set(arg);
	case SFP_ZEM_IOCTL_NETPOLL_SOCKETS_CLOSE_ALL:
		zem_sockets_close();
		return 0;
	case SFP_ZEM_IOCTL_NETPOLL_SOCKETS_INIT_ALL:
		zem_sockets_init();
		return 0;
	case SFP_ZEM_IOCTL_NETPOLL_SOCKETS_BLOCK:
		zem_sockets_blocked = 1;
		return 0;
	case SFP_ZEM_IOCTL_NETPOLL_SOCKETS_UNBLOCK:
		// Only clears the flag; no socket is opened here. The VLAN request below likewise just
		// changes one field of the configuration copy.
		zem_sockets_blocked = 0;
		return 0;
	case SFP_ZEM_IOCTL_NETPOLL_SOCKETS_VLAN_SET:
		return s32_set(arg, &ZEM_Config.Common.TDM_VLAN_ID);
	case KELTO_IOCTL_MDIO_READ:
		return mdio_read(arg);
	case KELTO_IOCTL_MDIO_WRITE:
		return mdio_write(arg);

	/* stored-only and inactive requests */
	case KELTO_IOCTL_E1_RAW_BUF_READ:
		return arg_out(arg, E1_Raw_Buf, sizeof(E1_Raw_Buf));
	case KELTO_IOCTL_E1_DATA_GET:
	case KELTO_IOCTL_E1_DATA_PUT:
	case KELTO_IOCTL_E1_CHANNEL0_DATA_GET:
	case KELTO_IOCTL_E1_CHANNEL0_DATA_PUT:
	case KELTO_IOCTL_E1_IOCTL_LOOPBACK:
	case KELTO_IOCTL_STAFF_LIST_READ:
	case KELTO_IOCTL_E1_DATA_RAW_TO_E1_GET:
	case KELTO_IOCTL_E1_DATA_E1_TO_RAW_PUT:
	case KELTO_IOCTL_E1_DATA_PUT_AND_GET:
		// Accepted but without effect; the 1 sets them apart from a refused request, which gives
		// -1.
		return 1;
	case KELTO_IOCTL_E1_BUF_TO_HALF:
		E1_Buf_To_Half = 1;
		E1_Cmd = 1;
		return 0;
	case KELTO_IOCTL_E1_INIT_CLEAR:
		E1_Init_Clear = 1;
		E1_Cmd = 1;
		return 0;
	case KELTO_IOCTL_E1_NMAX_GET:
		return arg_out_s32(arg, n_max);
	case KELTO_IOCTL_E1_NMAX_SET:
		return s32_set(arg, &n_max);
	case KELTO_IOCTL_ALTERA_VERSION_GET:
		return arg_out_s32(arg, Altera_Version);
	case KELTO_IOCTL_ALTERA_VERSION_SET:
		return s32_set_locked(arg, &Altera_Version);
	case KELTO_IOCTL_RAW_DATA_PUT:
		return 0;
	case KELTO_IOCTL_STAFF_LIST_GET:
		return staff_list_get(arg);
	case KELTO_IOCTL_ZEM_SKIP_PACKET:
		return test_switch_set(arg, ZEM_Skip_Packet);
	case KELTO_IOCTL_ZEM_DOUBLE_PACKET:
		return test_switch_set(arg, ZEM_Double_Packet);
	case KELTO_IOCTL_ZEM_REARRANGE_PACKET:
		return test_switch_set(arg, ZEM_Rearrange_Packet);
	case KELTO_IOCTL_ZEM_RETRANSMIT_PACKET:
		return test_switch_set(arg, ZEM_Retransmit_Packet);
	case KELTO_IOCTL_PACKET_SHORT_GET:
		return arg_out_s32(arg, Packet_Short);
	case KELTO_IOCTL_PACKET_SHORT_SET:
		return s32_set(arg, &Packet_Short);
	case KELTO_IOCTL_E1_TX_RAW_BUF_READ:
		return raw_capture_get(arg, RAW_Data_TX, RAW_Data_TX_Used);
	case KELTO_IOCTL_E1_RX_RAW_BUF_READ:
		return raw_capture_get(arg, RAW_Data_RX, RAW_Data_RX_Used);
	}
	return -1;
}

long kelto_unlocked_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	const struct kelto_ioctl_request *req;
	void __user *uarg = (void __user *)arg;
	long rc;

	(void)file;
	// Counted before any check, so unknown and refused codes are included.
	kelto_data.unlocked_ioctl_count++;
	req = kelto_ioctl_request_find(cmd);
	if (!req)
		return -1;
	/* the argument's size is the request's, as the table gives it */
	if (req->size && !access_ok(uarg, req->size))
		return -1;
	/* the wait sleeps until a frame interrupt or a signal: it must hold nobody up */
	if (cmd == KELTO_IOCTL_WAIT_FOR_INTERRUPT)
		return kelto_request(cmd, uarg);
	/* the device program calls from several threads: one request at a time */
	mutex_lock(&kelto_ioctl_mutex);
	// The switch returns from many places; holding the mutex around this single call releases it
	// on every one of them.
	rc = kelto_request(cmd, uarg);
	mutex_unlock(&kelto_ioctl_mutex);
	return rc;
}

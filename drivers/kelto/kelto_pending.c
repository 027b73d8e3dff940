// SPDX-License-Identifier: GPL-2.0
/*
 * PENDING: placeholders for functions that the core calls and that other
 * files of the module provide. Each is __weak, so the real definition wins as
 * soon as its file is part of the build; the owner then deletes the entry
 * here. None of these is the function's behaviour.
 */
#include <linux/kernel.h>
#include <linux/fs.h>

#include "kelto_internal.h"

/* PENDING (E1 data path): the data tasklet does nothing. */
void __weak ISR_Scheduled(unsigned long data)
{
}

/* PENDING (E1 data path): the ring-size operation. */
int __weak E1_Channel_Buf_Size_Set(int channel, int size)
{
	return 0;
}

/* PENDING (receive hook): no packet queues. */
void __weak Packet_Queues_Init(void)
{
}

/* PENDING (receive hook). */
void __weak Packet_Queues_Free(void)
{
}

/* PENDING (retransmission): the retransmission tasklet does nothing. */
void __weak ISR_Retr_TX(unsigned long data)
{
}

/* PENDING (receive hook, for the driver request API): no hook is installed. */
void __weak zem_netif_rx_hook_set(void)
{
}

/* PENDING (receive hook, for the driver request API). */
void __weak zem_netif_rx_hook_unset(void)
{
}

/* PENDING (retransmission, for the data path): no test sends. */
void __weak Test_Sends_Run(void)
{
}

/* PENDING (framer poller): no chip reports LOS, AIS or AMI yet. */
int __weak Framer_LOS_Get(int ch)
{
	return 0;
}

int __weak Framer_AIS_Get(int ch)
{
	return 0;
}

int __weak Framer_AMI_Get(int ch)
{
	return 0;
}

/* PENDING (framer poller): the data tasklet's poller step does nothing. */
void __weak spi_poller_step(void)
{
}

/* PENDING (framer poller, for the driver request API): the LOS/AIS table is not kept. */
void __weak Framer_LOS_AIS_Set(const u8 *los_ais)
{
}

/* PENDING (E1 data path, for the driver request API): the frame interrupt does nothing. */
irqreturn_t __weak kelto_isr_Fint(int irq, void *dev_id)
{
	return IRQ_HANDLED;
}

/* PENDING (E1 data path, for the driver request API): the loopback registers stay. */
void __weak zem_loopback_set(void)
{
}

/* PENDING (driver request API, kelto_ioctl.c): every request fails. */
long __weak kelto_unlocked_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	return -1;
}

/* PENDING (driver request API, kelto_ioctl.c): no interrupt or hook is ever started. */
int __weak kelto_isr_unset(void)
{
	return 0;
}

/* PENDING (kernel sockets and netpoll): nothing is open. */
void __weak zem_sockets_close(void)
{
}

/* PENDING (/proc/kelto entries): entries without operations. */
const struct file_operations __weak kelto_proc_ethgen_fops;
const struct file_operations __weak kelto_proc_tse_fops;
const struct file_operations __weak kelto_proc_dma_fops;
const struct file_operations __weak kelto_proc_log_fops;
const struct file_operations __weak kelto_proc_bits_fops;
const struct file_operations __weak kelto_proc_f_fops;
const struct file_operations __weak kelto_proc_dbl_fops;
const struct file_operations __weak kelto_proc_hwresp_fops;
const struct file_operations __weak kelto_proc_rst_cnt_fops;

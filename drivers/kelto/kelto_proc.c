// SPDX-License-Identifier: GPL-2.0
/*
 * kelto: the /proc/kelto text interface.
 *
 * A read at the start of an entry delivers its text, the following read
 * returns 0 and re-arms the entry; the dma dump and the ethgen table come in
 * several parts, one per read. A reader with a small buffer gets each part in
 * pieces: nothing is ever copied past the length it asked for. The "shown"
 * counter of an entry is the number of parts delivered in the current pass.
 *
 * A write is one command line: the first word is the command, channels count
 * from 1 to 32 and n-m is an inclusive range cut at 32. A line longer than the
 * command buffer is cut to its first 4095 bytes; channels outside 1 to 32 are
 * refused with a message; anything else that matches no command changes
 * nothing.
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/io.h>
#include <linux/fs.h>
#include <linux/proc_fs.h>
#include <linux/uaccess.h>
#include <linux/spinlock.h>
#include <linux/mutex.h>

#include "kelto_internal.h"

int dbl_backtx_on_off_ch[ZEM_CHANNELS_MAX];

/* ------------------------------------------------------------------------
 * Text buffers
 * ------------------------------------------------------------------------ */

struct proc_text {
	char *buf;
	int len;
};

#define DMA_DUMP_TEXT_MAX	3840	/* the dump stops its bytes here */
#define DMA_DUMP_PARTS		16
#define DMA_DUMP_BYTES		512
#define DMA_AREA_SIZE		(KELTO_ETH_GEN_SLOTS * KELTO_ETH_GEN_SLOT_SIZE)
#define DMA_SEQ_SLOTS		8

/* Text that would pass the end of the buffer is cut there: len stays below the
 * buffer's size, so room for the terminating NUL is always left. */
static void pt_added(struct proc_text *t, int n)
{
	int room = KELTO_PROC_BUF_SIZE - t->len;

	if (n > 0)
		t->len += n < room ? n : room - 1;
}

#define pt_add(t, ...) \
	pt_added((t), snprintf((t)->buf + (t)->len, KELTO_PROC_BUF_SIZE - (t)->len, __VA_ARGS__))

static char proc_buf[KELTO_PROC_BUF_SIZE];	/* dma, log, bits, f, dbl, hwresp, rst_cnt */
static char proc_buf_ethgen[KELTO_PROC_BUF_SIZE];
static char proc_buf_tse[KELTO_PROC_BUF_SIZE];
static char proc_cmd[KELTO_PROC_BUF_SIZE];

/* ------------------------------------------------------------------------
 * Entries: what a pass shows is chosen at its first part
 * ------------------------------------------------------------------------ */

enum proc_kind { KIND_TABLE, KIND_HELP, KIND_MEM, KIND_PRINT, KIND_SEQ, KIND_EMPTY };

struct kelto_proc_entry {
	const char *name;
	char *buf;
	/* Chooses what this pass shows (and clears a pending help). */
	enum proc_kind (*begin)(struct kelto_proc_entry *e);
	/* Builds part n of the pass into t; nothing built ends the file. */
	void (*build)(struct kelto_proc_entry *e, int part, struct proc_text *t);
	/* Runs a command line; NULL: writes are accepted and ignored. */
	void (*command)(struct kelto_proc_entry *e, int argc, char **argv);
	int shown;		/* parts delivered in this pass */
	int len, off;		/* the part being delivered */
	enum proc_kind kind;
	int help;		/* help pending */
};

static struct kelto_proc_entry *proc_buf_owner;

static void proc_part_build(struct kelto_proc_entry *e)
{
	struct proc_text t = { e->buf, 0 };

	e->build(e, e->shown, &t);
	e->buf[t.len] = 0;
	e->len = t.len;
	if (e->buf == proc_buf)
		proc_buf_owner = e;
}

static ssize_t proc_entry_read(struct kelto_proc_entry *e, char __user *ubuf, size_t count,
			       loff_t *ppos)
{
	size_t n;

	if (!count)
		return 0;
	if (!e->len) {
		if (!e->shown)
			e->kind = e->begin ? e->begin(e) : KIND_TABLE;
		e->off = 0;
		proc_part_build(e);
		if (!e->len) {
			e->shown = 0;
			return 0;
		}
	} else if (e->buf == proc_buf && proc_buf_owner != e) {
		/* another entry used the shared buffer between two pieces of this part */
		proc_part_build(e);
		if (e->off > e->len)
			e->off = e->len;
	}
	n = min_t(size_t, count, (size_t)(e->len - e->off));
	if (copy_to_user(ubuf, e->buf + e->off, n))
		return -EFAULT;
	e->off += n;
	*ppos += n;
	if (e->off >= e->len) {
		e->len = 0;
		e->off = 0;
		e->shown++;
	}
	return n;
}

#define PROC_MAX_WORDS	4

/* Splits the line into words; more than max words gives max + 1. */
static int proc_words(char *line, char **argv, int max)
{
	int argc = 0;
	char *p = line;

	for (;;) {
		while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
			p++;
		if (!*p)
			return argc;
		if (argc == max)
			return max + 1;
		argv[argc++] = p;
		while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
			p++;
		if (*p)
			*p++ = 0;
	}
}

static ssize_t proc_entry_write(struct kelto_proc_entry *e, const char __user *ubuf, size_t count,
				loff_t *ppos)
{
	size_t n = min_t(size_t, count, KELTO_PROC_BUF_SIZE - 1);
	char *argv[PROC_MAX_WORDS];
	int argc;

	if (!e->command)
		return count;
	/* a longer line is cut, yet the write reports all of it taken */
	if (copy_from_user(proc_cmd, ubuf, n))
		return -EFAULT;
	proc_cmd[n] = 0;
	argc = proc_words(proc_cmd, argv, PROC_MAX_WORDS);
	if (argc >= 1 && argc <= PROC_MAX_WORDS)
		e->command(e, argc, argv);
	return count;
}

/* ------------------------------------------------------------------------
 * Arguments
 * ------------------------------------------------------------------------ */

/* Decimal digits only; 1 when the whole text is a number within 0..max. */
static int proc_unsigned(const char *s, unsigned long long max, unsigned long long *v)
{
	unsigned long long n = 0;
	int digits = 0;

	for (; *s >= '0' && *s <= '9'; s++) {
		if (++digits > 10)
			return 0;
		n = n * 10 + (*s - '0');
	}
	if (!digits || *s || n > max)
		return 0;
	*v = n;
	return 1;
}

static int proc_u32(const char *s, u32 *v)
{
	unsigned long long n;

	if (!proc_unsigned(s, 0xFFFFFFFFull, &n))
		return 0;
	*v = (u32)n;
	return 1;
}

/* A signed 32-bit value. */
static int proc_int(const char *s, int *v)
{
	unsigned long long n;
	int neg = *s == '-';

	if (!proc_unsigned(s + neg, neg ? 0x80000000ull : 0x7FFFFFFFull, &n))
		return 0;
	*v = neg ? (int)(-(long long)n) : (int)n;
	return 1;
}

/*
 * "n" or "n-m": channels first..last (1-based). 1 on success; 0 when the text is
 * no range (no match); -1 when it names channels outside 1 to 32, which is refused
 * with a message. The end of a range is cut at 32.
 */
static int proc_range(const struct kelto_proc_entry *e, const char *s, int *first, int *last)
{
	const char *dash = strchr(s, '-');
	unsigned long long n, m;
	const char *p;
	char head[12];

	for (p = s; *p; p++)
		if ((*p < '0' || *p > '9') && *p != '-')
			return 0;
	if (dash && (dash - s >= (int)sizeof(head) || strchr(dash + 1, '-')))
		goto refuse;
	if (!dash && strlen(s) >= sizeof(head))
		goto refuse;
	snprintf(head, sizeof(head), "%.*s", dash ? (int)(dash - s) : (int)strlen(s), s);
	if (!proc_unsigned(head, ~0ull, &n))
		return 0;
	m = n;
	if (dash && !proc_unsigned(dash + 1, ~0ull, &m))
		goto refuse;
	if (n < 1 || n > ZEM_CHANNELS_MAX || m < n)
		goto refuse;
	*first = (int)n;
	*last = m > ZEM_CHANNELS_MAX ? ZEM_CHANNELS_MAX : (int)m;
	return 1;
refuse:
	printk(KERN_WARNING "Kelto: /proc/kelto/%s: channels %.24s outside 1...%d - refused\n",
	       e->name, s, ZEM_CHANNELS_MAX);
	return -1;
}

static int proc_ip(const char *s, u32 *word)
{
	unsigned int part[4], i = 0, digits = 0, v = 0;

	for (;; s++) {
		if (*s >= '0' && *s <= '9') {
			v = v * 10 + (*s - '0');
			if (++digits > 3 || v > 255)
				return 0;
			continue;
		}
		if (!digits || (*s != '.' && *s) || (*s == '.' && i == 3) || (!*s && i != 3))
			return 0;
		part[i++] = v;
		if (!*s)
			break;
		v = 0;
		digits = 0;
	}
	*word = part[0] << 24 | part[1] << 16 | part[2] << 8 | part[3];
	return 1;
}

static int hex_digit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

/* Six two-digit hex bytes separated by colons. */
static int proc_mac(const char *s, u8 *mac)
{
	int i, hi, lo;

	if (strlen(s) != 17)
		return 0;
	for (i = 0; i < 6; i++) {
		hi = hex_digit(s[3 * i]);
		lo = hex_digit(s[3 * i + 1]);
		if (hi < 0 || lo < 0 || (i < 5 && s[3 * i + 2] != ':'))
			return 0;
		mac[i] = (u8)(hi << 4 | lo);
	}
	return 1;
}

/* ------------------------------------------------------------------------
 * Per-channel switches: rst_cnt, hwresp, dbl
 * ------------------------------------------------------------------------ */

struct proc_switch {
	const char *command;
	int *values;		/* 32 entries, row n shows entry n - 1 */
	int *any;		/* set to 1 while any entry is nonzero, or NULL */
};

static const struct proc_switch rst_cnt_switches[] = {
	{ "set", reset_count, NULL },
};

static const struct proc_switch hwresp_switches[] = {
	{ "hwresp", hwresp_mode, NULL },
};

static const struct proc_switch dbl_switches[] = {
	{ "dbl", dbl_on_off_ch, &dbl_on_off },
	{ "req", dbl_req_out_on_off_ch, &dbl_req_out_on_off },
	{ "blockreq", dbl_blockreq_out_on_off_ch, NULL },
	{ "blockresp", dbl_blockresp_out_on_off_ch, NULL },
	{ "blocktx", dbl_blocktx_on_off_ch, NULL },
	{ "backtx", dbl_backtx_on_off_ch, NULL },
	{ "nocopy1", dbl_nocopy1, NULL },
	{ "drop_all", dbl_drop_all, NULL },
};

static void proc_switch_command(struct kelto_proc_entry *e, const struct proc_switch *sw, int n,
				int argc, char **argv)
{
	int i, ch, first, last, v;

	if (!strcmp(argv[0], "help") && argc == 1) {
		e->help = 1;
		return;
	}
	if (!strcmp(argv[0], "get") && argc == 1) {
		e->help = 0;
		return;
	}
	for (i = 0; i < n; i++) {
		if (strcmp(argv[0], sw[i].command))
			continue;
		if (argc != 3 || proc_range(e, argv[1], &first, &last) != 1 || !proc_int(argv[2], &v))
			return;
		for (ch = first; ch <= last; ch++)
			sw[i].values[ch - 1] = v;
		if (sw[i].any) {
			*sw[i].any = 0;
			for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
				if (sw[i].values[ch])
					*sw[i].any = 1;
		}
		return;
	}
}

static enum proc_kind proc_help_begin(struct kelto_proc_entry *e)
{
	if (!e->help)
		return KIND_TABLE;
	e->help = 0;
	return KIND_HELP;
}

static void proc_lines(struct proc_text *t, const char *const *lines, int n)
{
	int i;

	for (i = 0; i < n; i++)
		pt_add(t, "%s\n", lines[i]);
}

static const char *const rst_cnt_help[] = {
	"rst_cnt Help:",
	"help                    - show this help (once);",
	"get                     - print counts;",
	"set <n>|<n-n>           - set counts;",
};

static const char *const hwresp_help[] = {
	"hwresp Help:",
	"help                    - show this help (once);",
	"get                     - print settings;",
	"hwresp <n>|<n-n> v      - set mode: 0 - resp off, 1 - swresp, 2 - in task, 3 - in nethook;",
};

static const char *const dbl_help[] = {
	"dbl Help:",
	"help                    - show this help (once);",
	"get                     - print settings;",
	"dbl <n>|<n-n> v         - set mode: double packet factor;",
	"req <n>|<n-n> v         - set mode: request extra packet;",
	"blockreq <n>|<n-n> v    - set mode: block request output packets;",
	"blockresp <n>|<n-n> v   - set mode: block response output packets;",
	"blocktx <n>|<n-n> v     - set mode: block hw_tx;",
	"backtx <n>|<n-n> v      - set mode: loopback: packet rx -> tx back;",
	"nocopy1 <n>|<n-n> v     - set mode: no copy e1 data from packet to queue;",
	"drop_all <n>|<n-n> v    - set mode: drop all packets;",
};

static void proc_counts_table(struct proc_text *t, const char *title, const int *values)
{
	int ch;

	pt_add(t, "%4s %11s\n", " Ch ", title);
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		pt_add(t, "[%02d] %11d\n", ch + 1, values[ch]);
	pt_add(t, "len=%d\n", t->len);
}

static void rst_cnt_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	if (part)
		return;
	if (e->kind == KIND_HELP)
		proc_lines(t, rst_cnt_help, ARRAY_SIZE(rst_cnt_help));
	else
		proc_counts_table(t, "RstCnt", reset_count);
}

static void rst_cnt_command(struct kelto_proc_entry *e, int argc, char **argv)
{
	proc_switch_command(e, rst_cnt_switches, ARRAY_SIZE(rst_cnt_switches), argc, argv);
}

static void hwresp_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	if (part)
		return;
	if (e->kind == KIND_HELP)
		proc_lines(t, hwresp_help, ARRAY_SIZE(hwresp_help));
	else
		proc_counts_table(t, "HWResp Mode", hwresp_mode);
}

static void hwresp_command(struct kelto_proc_entry *e, int argc, char **argv)
{
	proc_switch_command(e, hwresp_switches, ARRAY_SIZE(hwresp_switches), argc, argv);
}

static void dbl_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	int ch;

	if (part)
		return;
	if (e->kind == KIND_HELP) {
		proc_lines(t, dbl_help, ARRAY_SIZE(dbl_help));
		return;
	}
	pt_add(t, "dbl:%s req:%s\n", dbl_on_off ? "on" : "off", dbl_req_out_on_off ? "on" : "off");
	pt_add(t, "%4s %3s %3s %8s %9s %7s %6s %7s %7s\n", " Ch ", "Dbl", "Req", "BlockReq",
	       "BlockResp", "BlockTX", "BackTX", "NoCopy1", "DropAll");
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		pt_add(t, "[%02d] %3d %3d %8d %9d %7d %6d %7d %7d\n", ch + 1, dbl_on_off_ch[ch],
		       dbl_req_out_on_off_ch[ch], dbl_blockreq_out_on_off_ch[ch],
		       dbl_blockresp_out_on_off_ch[ch], dbl_blocktx_on_off_ch[ch],
		       dbl_backtx_on_off_ch[ch], dbl_nocopy1[ch], dbl_drop_all[ch]);
	pt_add(t, "len=%d\n", t->len);
}

static void dbl_command(struct kelto_proc_entry *e, int argc, char **argv)
{
	proc_switch_command(e, dbl_switches, ARRAY_SIZE(dbl_switches), argc, argv);
}

/* ------------------------------------------------------------------------
 * log, bits, f: tables only
 * ------------------------------------------------------------------------ */

static void log_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	int ch;

	if (part)
		return;
	pt_add(t, "Log:\n");
	pt_add(t, "log_need_count=%d\n", log_need_count_log);
	pt_add(t, "fcorrect_need_count=%d\n", fcorrect_need_count_log);
	pt_add(t, "fcorrect_func_count=%d\n", LOG_Data.Device.fcorrect_func_count);
	pt_add(t, "%4s %10s %7s %7s %12s %7s %6s %6s %16s %8s %4s %2s %9s %7s\n", " Ch ",
	       "HW_max_log", "max_log", "buf_len", "len_for_corr", "len_max", "max^2", "max^3",
	       "max^3_level_down", "d", "fout", "Hz", "rxPayload", "RTP Seq");
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		const Channel_t *c = &LOG_Data.Channel[ch];
		int d = c->e1_buf_len_max_max_max - 2 * c->e1_buf_size_half;

		pt_add(t, "[%02d] %10d %7d %7d %12d %7d %6d %6d %16d %8d %+4d %2s %9d %7d\n", ch,
		       E1_Buf_Bits_Max_Log[ch], c->e1_buf_len_max_log, c->e1_buf_len,
		       c->e1_buf_len_for_corr, c->e1_buf_len_max, c->e1_buf_len_max_max,
		       c->e1_buf_len_max_max_max, c->e1_buf_len_max3_level_down, d, d / 13, "Hz",
		       c->Packet_Payload, E1_Send_Seq_Last[ch]);
	}
}

static void bits_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	int ch;

	if (part)
		return;
	pt_add(t, "HW Bits:\n");
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		pt_add(t, "[%02d] %d\n", ch, E1_Buf_Bits_SW_HW[ch]);
}

static void f_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	int ch;

	if (part)
		return;
	pt_add(t, "F:\n");
	pt_add(t, "%4s %7s %6s %7s\n", " Ch ", "SI_Summ", "max4", "payload");
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++) {
		if (!E1_To_Altera[ch].Link)
			continue;
		pt_add(t, "[%02d] %7d %6d %7d\n", ch, (int)E1_To_Altera[ch].Service_Data.SI_Summ,
		       LOG_Data.Channel[ch].e1_buf_len_max_4, LOG_Data.Channel[ch].Packet_Payload);
	}
}

/* ------------------------------------------------------------------------
 * dma: the generator's packet store, and the red LED switch
 * ------------------------------------------------------------------------ */

static int dma_print = 1, dma_seq;

static const char *const dma_help[] = {
	"DMA Help:",
	"help                    - show this help (once);",
	"print                   - print dma buffer;",
	"led_red_on              - normal E1 operation;",
	"led_red_off             - test: E1 HW TX x 32 channels;",
};

static enum proc_kind dma_begin(struct kelto_proc_entry *e)
{
	if (e->help) {
		e->help = 0;
		return KIND_HELP;
	}
	if (dma_print)
		return KIND_PRINT;
	if (dma_seq)
		return KIND_SEQ;
	return KIND_EMPTY;
}

static void dma_print_build(int part, struct proc_text *t)
{
	int area = part / 4, in_area = KELTO_ETH_GEN_SLOT_SIZE * (part % 4);
	int pos = area * DMA_AREA_SIZE + in_area;
	int i;

	if (part == 0) {
		pt_add(t, "DMA Addr: 0x%08X Buf: 0x%08X", (u32)dma_addr_eth_gen,
		       (u32)(unsigned long)dma_buf_addr_eth_gen);
		pt_add(t, " RG[16]: %04X RG[17]: %04X", RG_Read(16), RG_Read(17));
		pt_add(t, " RG[18]: %04X RG[19]: %04X", RG_Read(18), RG_Read(19));
		pt_add(t, " RG[24]: %04X RG[25]: %04X\n", RG_Read(24), RG_Read(25));
	}
	pt_add(t, "pos: %7d %02d:%d\n", pos, area, in_area);
	RG_Write(24, (u16)dma_addr_eth_gen);
	RG_Write(25, (u16)(dma_addr_eth_gen >> 16));
	if (!dma_buf_addr_eth_gen)
		return;
	for (i = 0; i < DMA_DUMP_BYTES && t->len < DMA_DUMP_TEXT_MAX; i++) {
		pt_add(t, " %02X", dma_buf_addr_eth_gen[pos + i]);
		if ((i + 1) % 64 == 0)
			pt_add(t, "\n");
	}
	pt_add(t, "\n");
}

static void dma_seq_build(struct proc_text *t)
{
	int layout = 0x0800;
	int s, i;

	if (!dma_buf_addr_eth_gen)
		return;
	for (s = 0; s < DMA_SEQ_SLOTS; s++) {
		const u8 *p = dma_buf_addr_eth_gen + s * KELTO_ETH_GEN_SLOT_SIZE;
		int type = p[12] << 8 | p[13];
		int at;

		/* a slot of another type is read with the previous slot's layout */
		if (type == 0x0800 || type == 0x8100)
			layout = type;
		at = layout == 0x8100 ? 48 : 44;
		pt_add(t, "[%02d] %5d packet_type=0x%04X  ", s, p[at] << 8 | p[at + 1], type);
		for (i = 0; i < 64; i++)
			pt_add(t, " %02X", p[i]);
		pt_add(t, "\n");
	}
}

static void dma_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	switch (e->kind) {
	case KIND_HELP:
		if (!part)
			proc_lines(t, dma_help, ARRAY_SIZE(dma_help));
		break;
	case KIND_PRINT:
		if (part < DMA_DUMP_PARTS)
			dma_print_build(part, t);
		break;
	case KIND_SEQ:
		if (!part)
			dma_seq_build(t);
		break;
	default:
		break;
	}
}

static void dma_command(struct kelto_proc_entry *e, int argc, char **argv)
{
	if (argc != 1)
		return;
	if (!strcmp(argv[0], "help")) {
		e->help = 1;
		dma_print = 0;
		dma_seq = 0;
	} else if (!strcmp(argv[0], "print")) {
		e->help = 0;
		dma_print = 1;
		dma_seq = 0;
	} else if (!strcmp(argv[0], "seq")) {
		e->help = 0;
		dma_print = 0;
		dma_seq = 1;
	} else if (!strcmp(argv[0], "led_red_off")) {
		LED_RED_OFF = 1;
	} else if (!strcmp(argv[0], "led_red_on")) {
		LED_RED_OFF = 0;
	}
}

/* ------------------------------------------------------------------------
 * ethgen: the generator blocks
 * ------------------------------------------------------------------------ */

/* One help request for ethgen and tse: whichever entry is read next shows it. */
static int ethgen_tse_help;
static int ethgen_mem_get, tse_mem_get;

static const char *const ethgen_help[] = {
	"EthGen Help:",
	"help                  - show this help (once);",
	"channels    <n>       - set channels used (1...32);",
	"mem_init              - eth_gen mem init;",
	"mem_close             - eth_gen mem close;",
	"mem_get               - eth_gen mem get;",
	"enable      <n>|<n-n> - enable channel or channels (+hw_tx);",
	"disable     <n>|<n-n> - disable channel or channels (+hw_tx);",
	"clear       <n>|<n-n> - clear channel or channels;",
	"local_ip    <n>|<n-n> <ip-address> - set local ip for channel or channels;",
	"local_port  <n>|<n-n> <udp-port>   - set local port for channel or channels;",
	"local_mac   <n>|<n-n> <mac-adress> - set local mac for channel or channels;",
	"remote_ip   <n>|<n-n> <ip-address> - set remote ip for channel or channels;",
	"remote_port <n>|<n-n> <udp-port>   - set remote port for channel or channels;",
	"remote_mac  <n>|<n-n> <mac-adress> - set remote mac for channel or channels;",
	"frames      <n>|<n-n> <frames>     - set frames for channel or channels;",
	"vlan        <n>|<n-n> <vlan_id>    - set vlan id for channel or channels;",
	"qos         <n>|<n-n> <vlan_qos>   - set vlan qos for channel or channels;",
	"dscp        <n>|<n-n> <dscp>       - set dscp for channel or channels;",
	"rtp_type    <n>|<n-n> <rtp_type>   - set rtp payload type for channel or channels;",
	"e1_mode     <n>|<n-n> <e1_mode>    - set e1_mode for channel or channels;",
};

static enum proc_kind ethgen_begin(struct kelto_proc_entry *e)
{
	if (ethgen_tse_help) {
		ethgen_tse_help = 0;
		return KIND_HELP;
	}
	if (ethgen_mem_get) {
		ethgen_mem_get = 0;
		return KIND_MEM;
	}
	return KIND_TABLE;
}

static void ethgen_ip(struct proc_text *t, u32 w)
{
	char ip[16];

	snprintf(ip, sizeof(ip), "%u.%u.%u.%u", w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF,
		 w & 0xFF);
	pt_add(t, " %15s", ip);
}

static void ethgen_mac(struct proc_text *t, u32 lo, u32 hi)
{
	pt_add(t, " %02X:%02X:%02X:%02X:%02X:%02X", lo & 0xFF, (lo >> 8) & 0xFF, (lo >> 16) & 0xFF,
	       lo >> 24, hi & 0xFF, (hi >> 8) & 0xFF);
}

static void ethgen_row(struct proc_text *t, int ch)
{
	u32 op = ETH_GEN_RD(ch, operation);
	u32 vlan = ETH_GEN_RD(ch, vlan_header);
	u32 mode = ETH_GEN_RD(ch, e1_mode);

	pt_add(t, "%02d %3s %6d", ch + 1, Ethgen_Channels[ch].enable ? "en" : "dis",
	       (ETH_GEN_RD(ch, config_setting) >> 1) & 0xFF);
	ethgen_ip(t, ETH_GEN_RD(ch, source_ip_addr));
	pt_add(t, " %5d", (int)ETH_GEN_RD(ch, source_udp_port));
	ethgen_mac(t, ETH_GEN_RD(ch, source_addr0), ETH_GEN_RD(ch, source_addr1));
	ethgen_ip(t, ETH_GEN_RD(ch, destination_ip_addr));
	pt_add(t, " %5d", (int)ETH_GEN_RD(ch, destination_udp_port));
	ethgen_mac(t, ETH_GEN_RD(ch, destination_addr0), ETH_GEN_RD(ch, destination_addr1));
	pt_add(t, " %4s %4d %3d %4d %8d", op & ETH_GEN_OP_TX_EN ? "en" : "dis", vlan & 0xFFF,
	       (vlan >> 13) & 7, (ETH_GEN_RD(ch, ds_field) >> 2) & 0x3F,
	       ETH_GEN_RD(ch, rtp_payload_type) & 0xFF);
	pt_add(t, " %08X %08X %02X %s%s%s%s%s\n", ETH_GEN_RD(ch, dma_seq_seq_num),
	       ETH_GEN_RD(ch, sdram_cpu_addr_to_perezapr_reg), op,
	       mode & (1u << 24) ? "M" : "S", mode & (1u << 16) ? " LOS" : "",
	       mode & (1u << 8) ? " AIS" : "", mode & (1u << 4) ? " lb_local" : "",
	       mode & (1u << 5) ? " lb_remote" : "");
}

static void ethgen_table(struct proc_text *t, int part)
{
	int max = min_t(int, ethgen_channels_max, ZEM_CHANNELS_MAX);
	int per = max / 2;
	int first = part * per, ch;

	if (part && (!per || first >= max))
		return;
	if (!part) {
		pt_add(t, "EthGen(%d):\n", ethgen_channels_max);
		pt_add(t, "%-2s %-3s %-6s %-15s %-5s %-17s %-15s %-5s %-17s %-4s %-4s %-3s %-4s %-8s",
		       "Ch", "En", "Frames", "Local IP", "LPort", "Local MAC", "Remote IP", "RPort",
		       "Remote MAC", "TxEn", "VLAN", "QOS", "DSCP", "RTP Type");
		pt_add(t, " %-8s %-8s %-2s %s\n", "RTP Seq", "RetrAddr", "Op", "e1_mode");
	}
	for (ch = first; ch < first + per && ch < max; ch++)
		ethgen_row(t, ch);
}

static void ethgen_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	switch (e->kind) {
	case KIND_HELP:
		if (!part)
			proc_lines(t, ethgen_help, ARRAY_SIZE(ethgen_help));
		break;
	case KIND_MEM:
		if (part)
			break;
		pt_add(t, "EthGen Mem:\n");
		pt_add(t, "SFP_ETH_GEN_Channels_Static: 0x%08X\n",
		       (u32)(unsigned long)SFP_ETH_GEN_Channels_Static);
		pt_add(t, "                eth_gen_mem: 0x%08X\n", (u32)(unsigned long)ETH_GEN_Mem);
		pt_add(t, "       SFP_ETH_GEN_Channels: 0x%08X\n",
		       (u32)(unsigned long)SFP_ETH_GEN_Channels);
		break;
	default:
		ethgen_table(t, part);
		break;
	}
}

struct ethgen_args {
	u32 value;
	u8 mac[6];
};

static void eg_enable(int ch, int i, const struct ethgen_args *a)
{
	Eth_Gen_Channel_Enable(ch);
}

static void eg_disable(int ch, int i, const struct ethgen_args *a)
{
	Eth_Gen_Channel_Disable(ch);
}

static void eg_clear(int ch, int i, const struct ethgen_args *a)
{
	Eth_Gen_Channel_Clear(ch);
}

static void eg_local_ip(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, source_ip_addr, a->value);
}

static void eg_remote_ip(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, destination_ip_addr, a->value);
}

/* Over a range the ports go p, p + 2, ...: each channel has its RTP/RTCP pair. */
static void eg_local_port(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, source_udp_port, a->value + 2u * i);
}

static void eg_remote_port(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, destination_udp_port, a->value + 2u * i);
}

static u32 mac_lo(const u8 *m)
{
	return m[0] | m[1] << 8 | m[2] << 16 | (u32)m[3] << 24;
}

static u32 mac_hi(const u8 *m)
{
	return m[4] | m[5] << 8;
}

static void eg_local_mac(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, source_addr0, mac_lo(a->mac));
	ETH_GEN_WR(ch, source_addr1, mac_hi(a->mac));
}

static void eg_remote_mac(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, destination_addr0, mac_lo(a->mac));
	ETH_GEN_WR(ch, destination_addr1, mac_hi(a->mac));
}

static void eg_frames(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, config_setting, a->value << 1);
}

static void eg_vlan(int ch, int i, const struct ethgen_args *a)
{
	u32 v = ETH_GEN_RD(ch, vlan_header) & ~0xFFFu;

	ETH_GEN_WR(ch, vlan_header, v | (a->value & 0xFFF));
}

static void eg_qos(int ch, int i, const struct ethgen_args *a)
{
	u32 v = ETH_GEN_RD(ch, vlan_header) & ~(7u << 13);

	ETH_GEN_WR(ch, vlan_header, v | (a->value & 7) << 13);
}

static void eg_dscp(int ch, int i, const struct ethgen_args *a)
{
	u32 v = ETH_GEN_RD(ch, ds_field) & ~(0x3Fu << 2);

	ETH_GEN_WR(ch, ds_field, v | (a->value & 0x3F) << 2);
}

static void eg_rtp_type(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, rtp_payload_type, (a->value & 0xFF) | 0x8000);
}

static void eg_e1_mode(int ch, int i, const struct ethgen_args *a)
{
	ETH_GEN_WR(ch, e1_mode, a->value);
}

enum ethgen_form { EG_RANGE, EG_RANGE_NUMBER, EG_RANGE_IP, EG_RANGE_MAC };

static const struct ethgen_cmd {
	const char *name;
	enum ethgen_form form;
	void (*apply)(int ch, int i, const struct ethgen_args *a);
} ethgen_cmds[] = {
	{ "enable", EG_RANGE, eg_enable },
	{ "disable", EG_RANGE, eg_disable },
	{ "clear", EG_RANGE, eg_clear },
	{ "local_ip", EG_RANGE_IP, eg_local_ip },
	{ "local_port", EG_RANGE_NUMBER, eg_local_port },
	{ "local_mac", EG_RANGE_MAC, eg_local_mac },
	{ "remote_ip", EG_RANGE_IP, eg_remote_ip },
	{ "remote_port", EG_RANGE_NUMBER, eg_remote_port },
	{ "remote_mac", EG_RANGE_MAC, eg_remote_mac },
	{ "frames", EG_RANGE_NUMBER, eg_frames },
	{ "vlan", EG_RANGE_NUMBER, eg_vlan },
	{ "qos", EG_RANGE_NUMBER, eg_qos },
	{ "dscp", EG_RANGE_NUMBER, eg_dscp },
	{ "rtp_type", EG_RANGE_NUMBER, eg_rtp_type },
	{ "e1_mode", EG_RANGE_NUMBER, eg_e1_mode },
};

static int ethgen_args_parse(enum ethgen_form form, int argc, char **argv, struct ethgen_args *a)
{
	if (argc != (form == EG_RANGE ? 2 : 3))
		return 0;
	switch (form) {
	case EG_RANGE_NUMBER:
		return proc_u32(argv[2], &a->value);
	case EG_RANGE_IP:
		return proc_ip(argv[2], &a->value);
	case EG_RANGE_MAC:
		return proc_mac(argv[2], a->mac);
	default:
		return 1;
	}
}

static void ethgen_command(struct kelto_proc_entry *e, int argc, char **argv)
{
	struct ethgen_args a = { 0 };
	unsigned long flags;
	unsigned long long n;
	int i, ch, first, last;

	if (argc == 1) {
		if (!strcmp(argv[0], "help"))
			ethgen_tse_help = 1;
		else if (!strcmp(argv[0], "mem_init"))
			Eth_Gen_Mem_Init();
		else if (!strcmp(argv[0], "mem_close"))
			Eth_Gen_Mem_Close();
		else if (!strcmp(argv[0], "mem_get"))
			ethgen_mem_get = 1;
		return;
	}
	if (!strcmp(argv[0], "channels")) {
		if (argc == 2 && proc_unsigned(argv[1], ZEM_CHANNELS_MAX, &n) && n >= 1)
			ethgen_channels_max = (int)n;
		return;
	}
	for (i = 0; i < ARRAY_SIZE(ethgen_cmds); i++) {
		const struct ethgen_cmd *c = &ethgen_cmds[i];

		if (strcmp(argv[0], c->name))
			continue;
		if (!ethgen_args_parse(c->form, argc, argv, &a) ||
		    proc_range(e, argv[1], &first, &last) != 1)
			return;
		spin_lock_irqsave(&kelto_lock, flags);
		for (ch = first; ch <= last; ch++)
			c->apply(ch - 1, ch - first, &a);
		spin_unlock_irqrestore(&kelto_lock, flags);
		return;
	}
}

/* ------------------------------------------------------------------------
 * tse: the Triple-Speed Ethernet MAC
 * ------------------------------------------------------------------------ */

static const char *const tse_help[] = {
	"Tse Help:",
	"help                  - show this help (once);",
	"tse_init              - tse mem init;",
	"tse_close             - tse mem close;",
	"tse_get               - tse mem get;",
	"tse_set               - set tse registers;",
};

static enum proc_kind tse_begin(struct kelto_proc_entry *e)
{
	if (ethgen_tse_help) {
		ethgen_tse_help = 0;
		return KIND_HELP;
	}
	if (tse_mem_get) {
		tse_mem_get = 0;
		return KIND_MEM;
	}
	return KIND_TABLE;
}

static void tse_build(struct kelto_proc_entry *e, int part, struct proc_text *t)
{
	int i;

	if (part)
		return;
	switch (e->kind) {
	case KIND_HELP:
		proc_lines(t, tse_help, ARRAY_SIZE(tse_help));
		break;
	case KIND_MEM:
		pt_add(t, "EthTse Mem:\n");
		pt_add(t, "                eth_tse_mem: 0x%08X\n", (u32)(unsigned long)ETH_TSE_Mem);
		break;
	default:
		pt_add(t, "Tse:\n");
		pt_add(t, "%-10s %-10s\n", "Rg", "Value");
		if (!ETH_TSE_Mem) {
			pt_add(t, "eth_tse_mem = null\n");
			break;
		}
		for (i = 0; i < ETH_TSE_RG_COUNT; i++)
			pt_add(t, "0x%08X 0x%08X\n", tse_rg_read[i],
			       readl((u8 __iomem *)ETH_TSE_Mem + tse_rg_read[i]));
		break;
	}
}

static void tse_command(struct kelto_proc_entry *e, int argc, char **argv)
{
	if (argc != 1)
		return;
	if (!strcmp(argv[0], "help"))
		ethgen_tse_help = 1;
	else if (!strcmp(argv[0], "tse_init"))
		Eth_Tse_Mem_Init();
	else if (!strcmp(argv[0], "tse_close"))
		Eth_Tse_Mem_Close();
	else if (!strcmp(argv[0], "tse_get"))
		tse_mem_get = 1;
	else if (!strcmp(argv[0], "tse_set"))
		Eth_Tse_Set();
}

/* ------------------------------------------------------------------------
 * File operations
 * ------------------------------------------------------------------------ */

static struct kelto_proc_entry proc_ethgen = {
	"ethgen", proc_buf_ethgen, ethgen_begin, ethgen_build, ethgen_command,
};
static struct kelto_proc_entry proc_tse = {
	"tse", proc_buf_tse, tse_begin, tse_build, tse_command,
};
static struct kelto_proc_entry proc_dma = { "dma", proc_buf, dma_begin, dma_build, dma_command };
static struct kelto_proc_entry proc_log = { "log", proc_buf, NULL, log_build, NULL };
static struct kelto_proc_entry proc_bits = { "bits", proc_buf, NULL, bits_build, NULL };
static struct kelto_proc_entry proc_f = { "f", proc_buf, NULL, f_build, NULL };
static struct kelto_proc_entry proc_dbl = {
	"dbl", proc_buf, proc_help_begin, dbl_build, dbl_command,
};
static struct kelto_proc_entry proc_hwresp = {
	"hwresp", proc_buf, proc_help_begin, hwresp_build, hwresp_command,
};
static struct kelto_proc_entry proc_rst_cnt = {
	"rst_cnt", proc_buf, proc_help_begin, rst_cnt_build, rst_cnt_command,
};

/*
 * The entries share proc_buf and proc_cmd, and each keeps its place in a
 * pass between two reads: one reader or writer at a time.
 */
static DEFINE_MUTEX(kelto_proc_mutex);

static ssize_t proc_entry_locked_read(struct kelto_proc_entry *e, char __user *ubuf, size_t count,
				      loff_t *ppos)
{
	ssize_t n;

	mutex_lock(&kelto_proc_mutex);
	n = proc_entry_read(e, ubuf, count, ppos);
	mutex_unlock(&kelto_proc_mutex);
	return n;
}

static ssize_t proc_entry_locked_write(struct kelto_proc_entry *e, const char __user *ubuf,
				       size_t count, loff_t *ppos)
{
	ssize_t n;

	mutex_lock(&kelto_proc_mutex);
	n = proc_entry_write(e, ubuf, count, ppos);
	mutex_unlock(&kelto_proc_mutex);
	return n;
}

#define KELTO_PROC_FOPS(entry)							\
static ssize_t kelto_proc_##entry##_read(struct file *file, char __user *buf,	\
					 size_t count, loff_t *ppos)		\
{										\
	return proc_entry_locked_read(&proc_##entry, buf, count, ppos);	\
}										\
static ssize_t kelto_proc_##entry##_write(struct file *file,			\
					  const char __user *buf,		\
					  size_t count, loff_t *ppos)		\
{										\
	return proc_entry_locked_write(&proc_##entry, buf, count, ppos);	\
}										\
const struct proc_ops kelto_proc_##entry##_ops =				\
	KELTO_PROC_OPS(kelto_proc_##entry##_read, kelto_proc_##entry##_write)

KELTO_PROC_FOPS(ethgen);
KELTO_PROC_FOPS(tse);
KELTO_PROC_FOPS(dma);
KELTO_PROC_FOPS(log);
KELTO_PROC_FOPS(bits);
KELTO_PROC_FOPS(f);
KELTO_PROC_FOPS(dbl);
KELTO_PROC_FOPS(hwresp);
KELTO_PROC_FOPS(rst_cnt);

/*
 * The checks that run inside the test kernel (static, started by the
 * initramfs' init): they drive the module as its programs do and say what
 * they saw; the kernel's own checkers judge the rest.
 *
 *   kelto_uml_check load FAIL_NTH MODULE.ko
 *       loads the module with the FAIL_NTH-th fault-injected call of this
 *       task failing (0: none); prints "loaded" or "refused ERRNO", and
 *       "injected" when the fault was used; a loaded module must serve
 *       /dev/kelto and have given the FPGA its generator buffer
 *   kelto_uml_check requests
 *       the frame interrupt and the timer on, then every request of the table
 *       on /dev/kelto with an all-zero and with an all-ones argument (the
 *       interrupt wait must end by a frame interrupt within a bounded number
 *       of them); the MDIO bus within its addresses only; a refused interrupt
 *       request on the timer's line leaves the timer running; /proc/kelto
 *       read and written
 *   kelto_uml_check e1 SECONDS LOCAL_IP NEIGHBOUR_IP
 *       the frame interrupt on, channel 0 addressed to this kernel itself on
 *       the board's looped eth0: the E1 goes through the module's data path,
 *       its receive hook and netpoll, and the wire's losses come back by
 *       retransmission; the pattern checkers of the E1 lines after SECONDS:
 *       zero errors, losses and slips, no DMA refused; prints the frame
 *       interrupts' count, rate and latency (due time to handler)
 *   kelto_uml_check pair SECONDS LOCAL_IP REMOTE_IP
 *       channel 0 to the kernel at REMOTE_IP over eth0, the others off;
 *       once both kernels are configured, the pattern checkers after
 *       SECONDS as for e1, and frames on the wire; the request that ends
 *       the channel only once the peer has read its checkers too
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "drivers/kelto/kelto.h"
#include "drivers/kelto/kelto_ioctl.h"

#define DEVICE "/dev/kelto"
#define BOARD_E1 "/sys/kernel/debug/kelto_board/e1"
#define BOARD_WIRE "/sys/kernel/debug/kelto_board/wire"
#define MEET_PORT 7045		/* the pair's own UDP port, none of the channels' */
#define MEET_TRIES 600		/* of 100 ms on the kernel's clock */

static int failed;

#define CHECK(cond, ...)                                      \
	do {                                                  \
		if (!(cond)) {                                \
			printf("check failed: " __VA_ARGS__); \
			printf("\n");                         \
			failed = 1;                           \
		}                                             \
	} while (0)

struct request {
	const char *name;
	unsigned long code;
	unsigned size;
};

#define REQUEST_ROW(name, code, size, dir) { #name, code, size },
static const struct request requests[] = { KELTO_IOCTL_REQUESTS(REQUEST_ROW) };

/* The board's figure NAME (a hexadecimal or decimal number); -1 when absent. */
static long long board_figure(const char *name)
{
	FILE *f = fopen(BOARD_E1, "r");
	char text[512], *at;
	long long v = -1;

	if (!f)
		return -1;
	while (v < 0 && fgets(text, sizeof(text), f)) {
		at = strstr(text, name);
		if (at && at[strlen(name)] == ' ')
			v = strtoll(at + strlen(name) + 1, NULL, 0);
	}
	fclose(f);
	return v;
}

/* A module that loaded has its device and gave the FPGA a generator buffer. */
static void loaded_check(void)
{
	unsigned char counters[64];
	int fd = open(DEVICE, O_RDWR);

	CHECK(fd >= 0 && read(fd, counters, sizeof(counters)) == (ssize_t)sizeof(counters),
	      "loaded without " DEVICE ": %s", strerror(errno));
	if (fd >= 0)
		close(fd);
	CHECK(board_figure("gen_base") > 0, "loaded with the generator at bus address 0");
}

static int load(int fail_nth, const char *path)
{
	char text[32];
	int fd = open(path, O_RDONLY | O_CLOEXEC), nth = -1, rc, err;

	if (fd < 0) {
		perror(path);
		return 1;
	}
	if (fail_nth > 0) {
		nth = open("/proc/thread-self/fail-nth", O_RDWR);
		if (nth < 0) {
			perror("fail-nth");
			return 1;
		}
		snprintf(text, sizeof(text), "%d", fail_nth);
		if (write(nth, text, strlen(text)) < 0) {
			perror("fail-nth");
			return 1;
		}
	}
	rc = (int)syscall(SYS_finit_module, fd, "", 0);
	err = errno;
	if (nth >= 0) {
		ssize_t n = pread(nth, text, sizeof(text) - 1, 0);

		text[n > 0 ? n : 0] = 0;
		/* 0: the fault was injected; what is left is cleared */
		if (atoi(text) == 0)
			printf("injected\n");
		else if (write(nth, "0", 1) < 0)
			perror("fail-nth");
		close(nth);
	}
	if (rc == 0) {
		printf("loaded\n");
		loaded_check();
	} else {
		printf("refused %d\n", err);
	}
	close(fd);
	return 0;
}

static long request(int fd, unsigned long code, void *arg)
{
	return ioctl(fd, code, arg);
}

/* The interrupts the module has taken since the interrupt was set. */
static long long irq_count(int fd)
{
	unsigned char counters[64];
	int total;

	if (read(fd, counters, sizeof(counters)) != (ssize_t)sizeof(counters))
		return -1;
	memcpy(&total, counters + 20, sizeof(total));	/* irq_count_total */
	return total;
}

/* Request 113 returns 0 at the next frame interrupt: a few of them at most. */
static void wait_for_interrupt(int fd)
{
	long long before = irq_count(fd), after;
	long rc = request(fd, KELTO_IOCTL_WAIT_FOR_INTERRUPT, NULL);

	after = irq_count(fd);
	CHECK(rc == 0, "WAIT_FOR_INTERRUPT: %ld (%s)", rc, strerror(errno));
	CHECK(before >= 0 && after > before && after - before <= 4,
	      "WAIT_FOR_INTERRUPT: interrupts %lld to %lld", before, after);
}

static void proc_entries(void)
{
	static const char *const names[] = { "ethgen", "tse", "dma", "log", "bits", "f", "dbl",
					     "hwresp", "rst_cnt" };
	static const char *const commands[] = { "help\n", "get\n", "print\n", "channels\n",
						"set 0\n", "enable 0\n", "led_red_on\n",
						"led_red_off\n", "clear 0-31\n", "\n" };
	static char buf[65536];
	char path[64];
	size_t i, k;

	for (i = 0; i < sizeof(names) / sizeof(names[0]); i++) {
		int fd;
		ssize_t n;

		snprintf(path, sizeof(path), "/proc/kelto/%s", names[i]);
		fd = open(path, O_RDONLY);
		CHECK(fd >= 0, "open %s", path);
		if (fd < 0)
			continue;
		while ((n = read(fd, buf, sizeof(buf))) > 0)
			;
		CHECK(n == 0, "read %s", path);
		close(fd);
		for (k = 0; k < sizeof(commands) / sizeof(commands[0]); k++) {
			fd = open(path, O_WRONLY);
			if (fd < 0)
				continue;
			if (write(fd, commands[k], strlen(commands[k])) < 0) {
				/* a refused command is an answer too */
			}
			close(fd);
		}
		/* a line longer than the module's command buffer */
		memset(buf, 'x', 8192);
		fd = open(path, O_WRONLY);
		if (fd >= 0) {
			if (write(fd, buf, 8192) < 0) {
				/* refused */
			}
			close(fd);
		}
	}
}

/* The board's bus: addresses 0-31 of 32 registers; nothing else reaches it. */
static void mdio_check(int fd)
{
	static const int outside[][2] = { { -1, 0 }, { 32, 0 }, { INT_MIN, 0 }, { 0, -1 }, { 0, 32 } };
	KELTO_MDIO_Arg_t a = { 31, 31, 0x1BEEF };
	size_t i;

	CHECK(request(fd, KELTO_IOCTL_MDIO_WRITE, &a) == 0, "MDIO_WRITE 31/31");
	a.value = 0;
	CHECK(request(fd, KELTO_IOCTL_MDIO_READ, &a) == 0 && a.value == 0xBEEF,
	      "MDIO_READ 31/31: %d", a.value);
	for (i = 0; i < sizeof(outside) / sizeof(outside[0]); i++) {
		a.phy_addr = outside[i][0];
		a.reg_addr = outside[i][1];
		a.value = 7;
		CHECK(request(fd, KELTO_IOCTL_MDIO_READ, &a) == -1 && a.value == 7,
		      "MDIO_READ %d/%d not refused", a.phy_addr, a.reg_addr);
		CHECK(request(fd, KELTO_IOCTL_MDIO_WRITE, &a) == -1, "MDIO_WRITE %d/%d not refused",
		      a.phy_addr, a.reg_addr);
	}
}

static int timer_isr_count(int fd)
{
	Timer_Data_t t = { 0 };

	CHECK(request(fd, KELTO_IOCTL_TIMER_DATA_GET, &t) == 0, "TIMER_DATA_GET");
	return t.ISR_Count;
}

/*
 * The timer holds IRQ 18 shared; the FPGA interrupt on that line (request
 * 115) is refused. The timer's 100 Hz must go on, and the receive hook that
 * belongs to the FPGA interrupt stays off.
 */
static void refused_request_check(int fd)
{
	unsigned char counters[64];
	int before, after;

	printf("kelto-uml: expected: genirq: Flags mismatch irq 18\n");
	CHECK(request(fd, KELTO_IOCTL_ISR_SET_TC1, counters) == -1, "ISR_SET_TC1 on the timer's line");
	before = timer_isr_count(fd);
	sleep(1);
	after = timer_isr_count(fd);
	CHECK(after - before >= 90, "timer interrupts after a refused request: %d in 1 s", after - before);
}

static void on_alarm(int sig)
{
	(void)sig;
}

/* On a line that never fires, the wait ends by a signal, as EINTR. */
static void wait_for_signal(int fd)
{
	struct sigaction sa = { .sa_handler = on_alarm };	/* no SA_RESTART */
	unsigned char counters[64];
	long rc;

	CHECK(request(fd, KELTO_IOCTL_ISR_SET_TC0, counters) == 0, "ISR_SET_TC0");
	sigaction(SIGALRM, &sa, NULL);
	alarm(1);
	rc = request(fd, KELTO_IOCTL_WAIT_FOR_INTERRUPT, NULL);
	CHECK(rc == -1 && errno == EINTR, "WAIT_FOR_INTERRUPT ended by a signal: %ld (%s)", rc,
	      strerror(errno));
	alarm(0);
	CHECK(request(fd, KELTO_IOCTL_ISR_UNSET, counters) == 0, "ISR_UNSET");
}

static int requests_all(void)
{
	static unsigned char arg[16384];
	unsigned char counters[64];
	size_t i;
	int fill, fd = open(DEVICE, O_RDWR);
	ssize_t n;

	CHECK(fd >= 0, "open " DEVICE ": %s", strerror(errno));
	if (fd < 0)
		return 1;
	CHECK(request(fd, KELTO_IOCTL_ISR_SET_IRQ1, counters) == 0, "ISR_SET_IRQ1");
	CHECK(request(fd, KELTO_IOCTL_TIMER_INIT, NULL) == 0, "TIMER_INIT");
	for (i = 0; i < 10; i++)
		wait_for_interrupt(fd);

	for (fill = 0; fill <= 0xFF; fill += 0xFF) {
		for (i = 0; i < sizeof(requests) / sizeof(requests[0]); i++) {
			const struct request *r = &requests[i];

			memset(arg, fill, sizeof(arg));
			if (r->code == KELTO_IOCTL_WAIT_FOR_INTERRUPT)
				wait_for_interrupt(fd);	/* set again by ISR_SET_IRQ1 */
			else
				request(fd, r->code, arg);
		}
		printf("requests with 0x%02x done\n", fill);
	}
	CHECK(request(fd, KELTO_IOCTL_ISR_UNSET, counters) == 0, "ISR_UNSET");
	CHECK(request(fd, KELTO_IOCTL_WAIT_FOR_INTERRUPT, NULL) == -1, "WAIT_FOR_INTERRUPT, no interrupt");
	refused_request_check(fd);
	wait_for_signal(fd);
	mdio_check(fd);
	/* unknown codes and a bad address */
	request(fd, 99, arg);
	request(fd, 123456789, arg);
	request(fd, KELTO_IOCTL_ZEM_CONFIG_GET, (void *)16);
	request(fd, KELTO_IOCTL_ZEM_CONFIG_SET, (void *)16);

	n = read(fd, counters, sizeof(counters));
	CHECK(n == (ssize_t)sizeof(counters), "read " DEVICE ": %zd", n);
	proc_entries();
	close(fd);
	printf("requests %zu\n", sizeof(requests) / sizeof(requests[0]));
	return failed;
}

struct line {
	int ch, sync;
	unsigned long long syncs, losses, bits, errors, slips, received;
};

static int board_lines(struct line *lines, int max, char *head, size_t head_len)
{
	FILE *f = fopen(BOARD_E1, "r");
	char text[512];
	int n = 0;

	if (!f)
		return -1;
	head[0] = 0;
	while (fgets(text, sizeof(text), f)) {
		struct line *l = &lines[n];

		if (n < max && sscanf(text, "ch %d sync %d syncs %llu losses %llu bits %llu errors %llu slips %llu received %llu",
				      &l->ch, &l->sync, &l->syncs, &l->losses, &l->bits, &l->errors,
				      &l->slips, &l->received) == 8)
			n++;
		else
			strncat(head, text, head_len - strlen(head) - 1);
	}
	fclose(f);
	return n;
}

/* The pattern checkers of the board's E1 lines after a run of SECONDS; the
 * board's head line goes to head. */
static void lines_check(int seconds, char *head, size_t head_len)
{
	struct line lines[32];
	int n, i;

	n = board_lines(lines, 32, head, head_len);
	CHECK(n > 0, "no E1 line on the board");
	printf("%s", head);
	/* a transfer the board refused is E1 that never reached the line or the module */
	CHECK(board_figure("dma_refused") == 0, "DMA refused: %lld", board_figure("dma_refused"));
	for (i = 0; i < n; i++) {
		const struct line *l = &lines[i];

		printf("ch %d sync %d syncs %llu losses %llu bits %llu errors %llu slips %llu\n", l->ch,
		       l->sync, l->syncs, l->losses, l->bits, l->errors, l->slips);
		CHECK(l->sync == 1 && l->syncs == 1, "ch %d pattern lock", l->ch);
		CHECK(l->losses == 0 && l->errors == 0, "ch %d pattern errors", l->ch);
		CHECK(l->slips == 0, "ch %d slips", l->ch);
		/* 2048 kbit/s for nearly the whole run */
		CHECK(l->bits >= 2048000ull * (unsigned long long)(seconds - 1), "ch %d bits %llu", l->ch,
		      l->bits);
	}
}

/*
 * As the programs configure the module: channel 0 alone, from LOCAL to
 * REMOTE, in the record, then the generator's source address and MAC.
 */
static void channel0_set(int fd, in_addr_t local, in_addr_t remote, const unsigned char mac[6])
{
	static ZEM_Config_Struct_t config;
	KELTO_Local_MAC_Arg_t m = { .channel = 0 };
	KELTO_Local_IP_Arg_t ip = { .channel = 0 };
	int ch;

	CHECK(request(fd, KELTO_IOCTL_ZEM_CONFIG_GET, &config) == 0, "ZEM_CONFIG_GET");
	config.Common.Device_IP = (int32_t)local;
	config.Common.Device_Mask = (int32_t)htonl(0xFFFFFF00u);
	for (ch = 0; ch < ZEM_CHANNELS_MAX; ch++)
		config.Channels[ch].Enable = ch == 0;
	config.Channels[0].Remote_IP = (int32_t)remote;
	CHECK(request(fd, KELTO_IOCTL_ZEM_CONFIG_SET, &config) == 0, "ZEM_CONFIG_SET");
	ip.ip = config.Common.Device_IP;
	CHECK(request(fd, KELTO_IOCTL_CHANNEL_LOCAL_IP_SET, &ip) == 0, "CHANNEL_LOCAL_IP_SET");
	memcpy(m.mac, mac, sizeof(m.mac));
	CHECK(request(fd, KELTO_IOCTL_CHANNEL_LOCAL_MAC_SET, &m) == 0, "CHANNEL_LOCAL_MAC_SET");
}

static int eth0_mac(unsigned char mac[6]);

static int e1_run(int seconds, const char *local, const char *neighbour)
{
	static Drv_Packet_Statistics_t ps[ZEM_CHANNELS_MAX];
	struct sockaddr_in me = { .sin_family = AF_INET }, near = { .sin_family = AF_INET, .sin_port = htons(9) };
	unsigned char counters[64], mac[6];
	char head[1024], wire[256] = "";
	struct timespec t0, t1;
	unsigned long long lat_max = 0, lat_avg = 0;
	long long irqs0, irqs1, lost = -1;
	const char *lat;
	double took;
	FILE *f;
	int fd, sock;

	if (!inet_aton(local, &me.sin_addr) || !inet_aton(neighbour, &near.sin_addr)) {
		printf("check failed: addresses %s %s\n", local, neighbour);
		return 1;
	}
	CHECK(eth0_mac(mac) == 0, "eth0 address");
	fd = open(DEVICE, O_RDWR);
	CHECK(fd >= 0, "open " DEVICE ": %s", strerror(errno));
	if (failed)
		return 1;
	CHECK(request(fd, KELTO_IOCTL_ISR_SET_IRQ1, counters) == 0, "ISR_SET_IRQ1");
	/*
	 * Channel 0's far end is this kernel itself, on the looped wire: what
	 * the FPGA sends comes back to the receive hook, and the E1 reaches the
	 * line only through the module's rings and DMA (a local address would
	 * have the FPGA loop it inside).
	 */
	channel0_set(fd, me.sin_addr.s_addr, me.sin_addr.s_addr, mac);
	/* a word to a neighbour: the kernel's ARP request for it, sent from the
	 * channel's remote address, teaches the module the far end's MAC */
	sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	CHECK(sock >= 0 && sendto(sock, "who", 3, 0, (struct sockaddr *)&near, sizeof(near)) == 3,
	      "a word to %s: %s", neighbour, strerror(errno));
	if (sock >= 0)
		close(sock);

	clock_gettime(CLOCK_MONOTONIC, &t0);
	irqs0 = irq_count(fd);
	sleep((unsigned)seconds);
	irqs1 = irq_count(fd);
	clock_gettime(CLOCK_MONOTONIC, &t1);
	took = (double)(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
	lines_check(seconds, head, sizeof(head));
	printf("e1 %d s (%.1f s on the clock)\n", seconds, took);
	/* the board's figures: from each frame interrupt's due time to its handler */
	lat = strstr(head, "irq_latency_max_ns ");
	CHECK(lat && sscanf(lat, "irq_latency_max_ns %llu irq_latency_avg_ns %llu", &lat_max,
			    &lat_avg) == 2, "no interrupt latency on the board");
	printf("e1 interrupts %lld in %.1f s: %.1f/s, latency max %.3f us, mean %.3f us\n",
	       irqs1 - irqs0, took, took > 0 ? (double)(irqs1 - irqs0) / took : 0.0,
	       (double)lat_max / 1e3, (double)lat_avg / 1e3);

	/* the wire lost some of the FPGA's packets; retransmission brought each back */
	f = fopen(BOARD_WIRE, "r");
	if (f) {
		if (!fgets(wire, sizeof(wire), f))
			wire[0] = 0;
		fclose(f);
	}
	if (strstr(wire, "lost "))
		lost = atoll(strstr(wire, "lost ") + 5);
	CHECK(request(fd, KELTO_IOCTL_ZEM_DRV_PACKET_STATISTICS_GET, ps) == 0,
	      "ZEM_DRV_PACKET_STATISTICS_GET");
	printf("e1 wire %s", wire);
	printf("e1 retransmission: requests out %d in %d, responses in %d, out of sequence %d\n",
	       ps[0].Retransmit_Request_Out_Count, ps[0].Retransmit_Request_In_Count,
	       ps[0].Retransmit_Response_In_Count, ps[0].OutOfSeq_Count);
	CHECK(lost > 0, "no loss on the wire: %s", wire);
	CHECK(ps[0].Retransmit_Request_Out_Count > 0 && ps[0].Retransmit_Request_In_Count > 0 &&
	      ps[0].Retransmit_Response_In_Count > 0, "no retransmission on channel 0");
	CHECK(request(fd, KELTO_IOCTL_ISR_UNSET, counters) == 0, "ISR_UNSET");
	close(fd);
	return failed;
}

/*
 * Both kernels of a pair at the same step: WORD goes to the peer every
 * 100 ms until the peer's WORD came, and once more after it, for a peer
 * that started listening late. The socket is bound before the first meeting,
 * so a peer's word waits there. 0 when they met.
 */
static int meet(int sock, const struct sockaddr_in *peer, const char *word)
{
	char got[16];
	int i;

	for (i = 0; i < MEET_TRIES; i++) {
		struct pollfd p = { .fd = sock, .events = POLLIN };

		sendto(sock, word, strlen(word), 0, (const struct sockaddr *)peer, sizeof(*peer));
		while (poll(&p, 1, 100) == 1) {
			ssize_t n = recv(sock, got, sizeof(got) - 1, 0);

			if (n < 0)
				break;
			got[n] = 0;
			if (!strcmp(got, word)) {
				sendto(sock, word, strlen(word), 0, (const struct sockaddr *)peer,
				       sizeof(*peer));
				return 0;
			}
		}
	}
	return -1;
}

static int eth0_mac(unsigned char mac[6])
{
	FILE *f = fopen("/sys/class/net/eth0/address", "r");
	int n;

	if (!f)
		return -1;
	n = fscanf(f, "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &mac[0], &mac[1], &mac[2], &mac[3], &mac[4],
		   &mac[5]);
	fclose(f);
	return n == 6 ? 0 : -1;
}

static int pair_run(int seconds, const char *local, const char *remote)
{
	struct sockaddr_in me = { .sin_family = AF_INET, .sin_port = htons(MEET_PORT) };
	struct sockaddr_in peer = me;
	unsigned char counters[64], mac[6];
	char wire[256] = "", head[1024];
	FILE *f;
	int fd, sock;

	if (!inet_aton(local, &me.sin_addr) || !inet_aton(remote, &peer.sin_addr)) {
		printf("check failed: addresses %s %s\n", local, remote);
		return 1;
	}
	sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	CHECK(sock >= 0 && bind(sock, (struct sockaddr *)&me, sizeof(me)) == 0, "bind %s: %s", local,
	      strerror(errno));
	CHECK(eth0_mac(mac) == 0, "eth0 address");
	fd = open(DEVICE, O_RDWR);
	CHECK(fd >= 0, "open " DEVICE ": %s", strerror(errno));
	if (failed)
		return 1;

	CHECK(request(fd, KELTO_IOCTL_ISR_SET_IRQ1, counters) == 0, "ISR_SET_IRQ1");
	CHECK(request(fd, KELTO_IOCTL_TIMER_INIT, NULL) == 0, "TIMER_INIT");
	channel0_set(fd, me.sin_addr.s_addr, peer.sin_addr.s_addr, mac);
	/*
	 * The first words to the peer ask for its address: its ARP reply
	 * teaches the module the far end's MAC and starts the generator, as
	 * any traffic to the peer does on the board.
	 */
	CHECK(meet(sock, &peer, "ready") == 0, "the peer never got ready");
	sleep((unsigned)seconds);

	lines_check(seconds, head, sizeof(head));
	f = fopen(BOARD_WIRE, "r");
	if (f) {
		if (!fgets(wire, sizeof(wire), f))
			wire[0] = 0;
		fclose(f);
	}
	printf("wire %s", wire);
	{
		long long queued = 0, sent = 0, dropped = -1;

		sscanf(wire, "queued %lld sent %lld dropped %lld", &queued, &sent, &dropped);
		/* 666.67 packets a second of channel 0 */
		CHECK(sent >= 666ll * (seconds - 1) && dropped == 0, "frames on the wire: %s", wire);
	}
	CHECK(meet(sock, &peer, "done") == 0, "the peer never finished");
	CHECK(request(fd, KELTO_IOCTL_ISR_UNSET, counters) == 0, "ISR_UNSET");
	close(fd);
	close(sock);
	printf("pair %d s with %s\n", seconds, remote);
	return failed;
}

int main(int argc, char **argv)
{
	setvbuf(stdout, NULL, _IONBF, 0);
	if (argc == 4 && !strcmp(argv[1], "load"))
		return load(atoi(argv[2]), argv[3]);
	if (argc == 2 && !strcmp(argv[1], "requests"))
		return requests_all();
	if (argc == 5 && !strcmp(argv[1], "e1"))
		return e1_run(atoi(argv[2]), argv[3], argv[4]);
	if (argc == 5 && !strcmp(argv[1], "pair"))
		return pair_run(atoi(argv[2]), argv[3], argv[4]);
	fprintf(stderr, "usage: %s load N MODULE | requests | e1 SECONDS LOCAL NEIGHBOUR | pair SECONDS LOCAL REMOTE\n",
		argv[0]);
	return 2;
}

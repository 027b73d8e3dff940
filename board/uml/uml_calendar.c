/*
 * One virtual clock for several test kernels: the calendar of User-Mode
 * Linux's external time-travel mode (time-travel=ext:ID:SOCKET). Each
 * kernel asks the calendar for the time of its next event and waits; when
 * every kernel waits, the calendar runs the one with the earliest event at
 * that time. So the kernels share one time that no host load stretches, and
 * the calendar is their wire too: a frame one of them sends reaches the
 * others at the same virtual time, and a kernel that waits for a later
 * event runs at once to take it in. On a host wire the sender could wait,
 * and the calendar run another kernel, before the frame (or the receiver's
 * interrupt) arrived; here it is in the calendar's hands before the
 * sender's wait.
 *
 *   uml_calendar SOCKET KERNELS [WIRE]
 *       listens on the Unix socket SOCKET, runs no kernel before KERNELS
 *       have connected, ends when the last one has gone; prints how far the
 *       clock went, how many runs it granted, the frames it carried and the
 *       runs it granted early for them (to a kernel that waited for later).
 *       With WIRE, kernel N's network device connects to the sequenced-packet
 *       socket WIREN (vector transport bess); each frame goes to every
 *       other kernel's.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <linux/um_timetravel.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#define KERNELS_MAX 8
#define NONE UINT64_MAX
#define FRAME_MAX 65536
#define QUEUE_MAX 1024		/* frames held for a device whose socket is full */

struct kernel {
	int fd;
	int waiting;		/* sent WAIT, no RUN since */
	uint64_t request;	/* time of its next event, NONE for none */
	uint64_t id;
};

/* the wire end of kernel number id (1-based), and what waits to go to it */
struct port {
	int listener, fd;
	unsigned head, len;
	struct frame {
		size_t len;
		unsigned char *data;
	} queue[QUEUE_MAX];
};

static struct kernel kernels[KERNELS_MAX];
static struct port ports[KERNELS_MAX + 1];
static int count, connected, nports;
static uint64_t now, runs, tod_start, carried, dropped, wakes;

static int read_full(int fd, void *buf, size_t len)
{
	char *p = buf;

	while (len) {
		ssize_t n = read(fd, p, len);

		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return -1;
		p += n;
		len -= (size_t)n;
	}
	return 0;
}

static void send_msg(struct kernel *k, uint32_t op, uint32_t seq, uint64_t time)
{
	struct um_timetravel_msg m = { .op = op, .seq = seq, .time = time };

	if (write(k->fd, &m, sizeof(m)) != (ssize_t)sizeof(m)) {
		perror("uml_calendar: write");
		exit(1);
	}
}

static void drop(int i)
{
	close(kernels[i].fd);
	kernels[i] = kernels[--count];
}

/* One message of kernel i; 0 when the kernel has gone. */
static int serve(int i)
{
	struct kernel *k = &kernels[i];
	struct um_timetravel_msg m;
	uint64_t answer = 0;

	if (read_full(k->fd, &m, sizeof(m)))
		return 0;
	switch (m.op) {
	case UM_TIMETRAVEL_ACK:		/* of a RUN */
		return 1;
	case UM_TIMETRAVEL_START:
		k->id = m.time;
		break;
	case UM_TIMETRAVEL_REQUEST:
		k->request = m.time;
		break;
	case UM_TIMETRAVEL_WAIT:
		k->waiting = 1;
		break;
	case UM_TIMETRAVEL_GET:
		answer = now;
		break;
	case UM_TIMETRAVEL_UPDATE:
		if (m.time > now)
			now = m.time;
		break;
	case UM_TIMETRAVEL_GET_TOD:
		answer = tod_start + now;
		break;
	default:
		fprintf(stderr, "uml_calendar: kernel %llu: message %u\n", (unsigned long long)k->id,
			m.op);
		return 0;
	}
	send_msg(k, UM_TIMETRAVEL_ACK, m.seq, answer);
	return 1;
}

static struct kernel *kernel_of(int id)
{
	int i;

	for (i = 0; i < count; i++)
		if (kernels[i].id == (uint64_t)id)
			return &kernels[i];
	return NULL;
}

/* Hands port p what waits for it; a waiting kernel that got a frame runs now. */
static void flush(int p)
{
	struct port *o = &ports[p];
	struct kernel *k;
	int sent = 0;

	while (o->len && o->fd >= 0) {
		struct frame *f = &o->queue[o->head];
		ssize_t n = send(o->fd, f->data, f->len, MSG_DONTWAIT | MSG_NOSIGNAL);

		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			break;
		if (n >= 0) {
			sent++;
			carried++;
		} else {
			dropped++;
		}
		free(f->data);
		o->head = (o->head + 1) % QUEUE_MAX;
		o->len--;
	}
	k = kernel_of(p);
	if (sent && k && k->waiting && k->request > now) {
		k->request = now;
		wakes++;
	}
}

/* Every frame port p sent, to each other port. */
static void relay(int p)
{
	static unsigned char buf[FRAME_MAX];
	ssize_t n;
	int q;

	while ((n = recv(ports[p].fd, buf, sizeof(buf), MSG_DONTWAIT)) != 0) {
		if (n < 0) {
			if (errno == EINTR)
				continue;
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return;
			break;
		}
		for (q = 1; q <= nports; q++) {
			struct port *o = &ports[q];
			struct frame *f;

			if (q == p || o->fd < 0)
				continue;
			f = &o->queue[(o->head + o->len) % QUEUE_MAX];
			if (o->len == QUEUE_MAX || !(f->data = malloc((size_t)n))) {
				dropped++;
				continue;
			}
			memcpy(f->data, buf, (size_t)n);
			f->len = (size_t)n;
			o->len++;
		}
	}
	/* the device went away, and what waited for it with it */
	close(ports[p].fd);
	ports[p].fd = -1;
	for (; ports[p].len; ports[p].len--) {
		free(ports[p].queue[ports[p].head].data);
		ports[p].head = (ports[p].head + 1) % QUEUE_MAX;
		dropped++;
	}
}

static void wire_open(const char *prefix, int kernels_expected)
{
	int p;

	nports = kernels_expected;
	for (p = 1; p <= nports; p++) {
		struct sockaddr_un addr = { .sun_family = AF_UNIX };
		struct port *o = &ports[p];

		if (snprintf(addr.sun_path, sizeof(addr.sun_path), "%s%d", prefix, p) >=
		    (int)sizeof(addr.sun_path)) {
			fprintf(stderr, "uml_calendar: wire path too long\n");
			exit(2);
		}
		o->fd = -1;
		o->listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
		if (o->listener < 0 || bind(o->listener, (struct sockaddr *)&addr, sizeof(addr)) ||
		    listen(o->listener, 1)) {
			perror(addr.sun_path);
			exit(1);
		}
	}
}

/* When every kernel waits, the earliest event runs. */
static void schedule(void)
{
	struct kernel *next = NULL;
	static uint32_t seq;
	int i;

	if (connected >= 0 || !count)
		return;
	for (i = 0; i < count; i++) {
		if (!kernels[i].waiting)
			return;
		if (!next || kernels[i].request < next->request)
			next = &kernels[i];
	}
	if (next->request == NONE) {
		fprintf(stderr, "uml_calendar: every kernel waits for nothing\n");
		exit(1);
	}
	if (next->request > now)
		now = next->request;
	next->waiting = 0;
	next->request = NONE;
	runs++;
	send_msg(next, UM_TIMETRAVEL_RUN, ++seq, now);
}

int main(int argc, char **argv)
{
	struct sockaddr_un addr = { .sun_family = AF_UNIX };
	struct pollfd fds[3 * KERNELS_MAX + 1];
	struct timespec tod;
	int listener, expected, i, p;

	if ((argc != 3 && argc != 4) || (expected = atoi(argv[2])) < 1 || expected > KERNELS_MAX ||
	    strlen(argv[1]) >= sizeof(addr.sun_path)) {
		fprintf(stderr, "usage: %s SOCKET KERNELS (1-%d) [WIRE]\n", argv[0], KERNELS_MAX);
		return 2;
	}
	clock_gettime(CLOCK_REALTIME, &tod);
	tod_start = (uint64_t)tod.tv_sec * 1000000000ull + (uint64_t)tod.tv_nsec;
	/* the wire is there before any kernel can find the calendar */
	if (argc == 4)
		wire_open(argv[3], expected);
	strcpy(addr.sun_path, argv[1]);
	listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (listener < 0 || bind(listener, (struct sockaddr *)&addr, sizeof(addr)) ||
	    listen(listener, KERNELS_MAX)) {
		perror(argv[1]);
		return 1;
	}
	/* connected counts up to the expected kernels, then -1: none joins later */
	while (connected >= 0 || count) {
		int n = 0, base, wire;

		if (connected >= 0)
			fds[n++] = (struct pollfd){ .fd = listener, .events = POLLIN };
		base = n;
		for (i = 0; i < count; i++)
			fds[n++] = (struct pollfd){ .fd = kernels[i].fd, .events = POLLIN };
		wire = n;
		for (p = 1; p <= nports; p++) {
			struct port *o = &ports[p];

			fds[n++] = o->fd < 0 ? (struct pollfd){ .fd = o->listener, .events = POLLIN } :
				(struct pollfd){ .fd = o->fd,
						 .events = (short)(POLLIN | (o->len ? POLLOUT : 0)) };
		}
		if (poll(fds, (nfds_t)n, -1) < 0) {
			if (errno == EINTR)
				continue;
			perror("uml_calendar: poll");
			return 1;
		}
		/* every message that is there first: a kernel may request while it waits */
		for (i = count - 1; i >= 0; i--) {
			if (!fds[base + i].revents)
				continue;
			if (!serve(i))
				drop(i);
		}
		if (connected >= 0 && fds[0].revents) {
			int fd = accept(listener, NULL, NULL);

			if (fd >= 0) {
				kernels[count++] = (struct kernel){ .fd = fd, .request = NONE };
				if (++connected == expected)
					connected = -1;
			}
		}
		/*
		 * the frames a kernel sent before its WAIT are in its socket by
		 * now: they reach the others before anyone runs
		 */
		for (p = 1; p <= nports; p++) {
			struct port *o = &ports[p];

			if (o->fd < 0 && fds[wire + p - 1].revents) {
				o->fd = accept4(o->listener, NULL, NULL, SOCK_CLOEXEC);
				continue;
			}
			if (o->fd >= 0)
				relay(p);
		}
		for (p = 1; p <= nports; p++)
			flush(p);
		schedule();
	}
	printf("uml_calendar: %.3f s of virtual time, %llu runs", now / 1e9, (unsigned long long)runs);
	if (nports)
		printf(", %llu frames carried, %llu early runs for them, %llu dropped",
		       (unsigned long long)carried, (unsigned long long)wakes,
		       (unsigned long long)dropped);
	printf("\n");
	return 0;
}

/*
 * One virtual clock for several test kernels: the calendar of User-Mode
 * Linux's external time-travel mode (time-travel=ext:ID:SOCKET). Each
 * kernel asks the calendar for the time of its next event and waits; when
 * every kernel waits, the calendar runs the one with the earliest event at
 * that time. So the kernels share one time that no host load stretches, and
 * a frame one of them sends reaches the other at the same virtual time, at
 * its next event.
 *
 *   uml_calendar SOCKET KERNELS
 *       listens on the Unix socket SOCKET, runs no kernel before KERNELS
 *       have connected, ends when the last one has gone; prints how far the
 *       clock went and how many runs it granted
 */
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

struct kernel {
	int fd;
	int waiting;		/* sent WAIT, no RUN since */
	uint64_t request;	/* time of its next event, NONE for none */
	uint64_t id;
};

static struct kernel kernels[KERNELS_MAX];
static int count, connected;
static uint64_t now, runs, tod_start;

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
	struct pollfd fds[KERNELS_MAX + 1];
	struct timespec tod;
	int listener, expected, i;

	if (argc != 3 || (expected = atoi(argv[2])) < 1 || expected > KERNELS_MAX ||
	    strlen(argv[1]) >= sizeof(addr.sun_path)) {
		fprintf(stderr, "usage: %s SOCKET KERNELS (1-%d)\n", argv[0], KERNELS_MAX);
		return 2;
	}
	clock_gettime(CLOCK_REALTIME, &tod);
	tod_start = (uint64_t)tod.tv_sec * 1000000000ull + (uint64_t)tod.tv_nsec;
	strcpy(addr.sun_path, argv[1]);
	listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (listener < 0 || bind(listener, (struct sockaddr *)&addr, sizeof(addr)) ||
	    listen(listener, KERNELS_MAX)) {
		perror(argv[1]);
		return 1;
	}
	/* connected counts up to the expected kernels, then -1: none joins later */
	while (connected >= 0 || count) {
		int n = 0, base;

		if (connected >= 0)
			fds[n++] = (struct pollfd){ .fd = listener, .events = POLLIN };
		base = n;
		for (i = 0; i < count; i++)
			fds[n++] = (struct pollfd){ .fd = kernels[i].fd, .events = POLLIN };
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
		schedule();
	}
	printf("uml_calendar: %.3f s of virtual time, %llu runs\n", now / 1e9,
	       (unsigned long long)runs);
	return 0;
}

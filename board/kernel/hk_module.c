/* Loading the module: every load starts from the module's initial globals, as insmod
 * does, and two boards in one process each have their own module. The shared object
 * itself serves while no other board holds it and unloading really drops it; otherwise
 * a private copy of the file is loaded. */
#include <dlfcn.h>
#include <pthread.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/stat.h>
#include <linux/kernel.h>
#include "hk_internal.h"

struct hk_module {
	void *dl;
	char path[4096];	/* the object asked for */
	int own;		/* loaded from that path itself, not from a copy */
	int (*init)(void);
	void (*exit)(void);
};

/* Paths loaded directly by some board, and paths whose object stays after unloading. */
static char hk_direct[16][4096];
static char hk_sticky[16][4096];
static pthread_mutex_t hk_module_lock = PTHREAD_MUTEX_INITIALIZER;

static int hk_path_in(char (*set)[4096], const char *path)
{
	int i;

	for (i = 0; i < 16; i++)
		if (!strcmp(set[i], path))
			return 1;
	return 0;
}

static void hk_path_set(char (*set)[4096], const char *path, int on)
{
	int i;

	for (i = 0; i < 16; i++) {
		if (on && !set[i][0]) {
			snprintf(set[i], sizeof(set[i]), "%s", path);
			return;
		}
		if (!on && !strcmp(set[i], path)) {
			set[i][0] = 0;
			return;
		}
	}
}

static int hk_copy_file(const char *from, char *to, size_t to_size)
{
	const char *dir = getenv("TMPDIR");
	char buf[65536];
	int in, out;
	ssize_t n;

	snprintf(to, to_size, "%s/hk_module_XXXXXX", dir && *dir ? dir : "/tmp");
	out = mkstemp(to);
	if (out < 0)
		return -1;
	in = open(from, O_RDONLY);
	if (in < 0) {
		close(out);
		unlink(to);
		return -1;
	}
	while ((n = read(in, buf, sizeof(buf))) > 0) {
		if (write(out, buf, (size_t)n) != n) {
			n = -1;
			break;
		}
	}
	close(in);
	close(out);
	if (n < 0) {
		unlink(to);
		return -1;
	}
	return 0;
}

/* Unloads and frees m. An object that stays resident after its last close would give
 * the next load stale globals: that path is loaded from copies from then on. */
static void hk_module_drop(struct hk_module *m)
{
	void *still;

	pthread_mutex_lock(&hk_module_lock);
	dlclose(m->dl);
	if (m->own) {
		hk_path_set(hk_direct, m->path, 0);
		still = dlopen(m->path, RTLD_NOW | RTLD_NOLOAD);
		if (still) {
			dlclose(still);
			hk_path_set(hk_sticky, m->path, 1);
		}
	}
	pthread_mutex_unlock(&hk_module_lock);
	free(m);
}

int hk_module_load(struct hk_board *b, const char *so_path)
{
	struct hk_module *m;
	struct hk_board *prev;
	char path[4096];
	int rc;

	if (b->module)
		return -EEXIST;
	m = calloc(1, sizeof(*m));
	if (!m)
		abort();
	snprintf(m->path, sizeof(m->path), "%s", so_path);
	pthread_mutex_lock(&hk_module_lock);
	if (!hk_path_in(hk_direct, so_path) && !hk_path_in(hk_sticky, so_path)) {
		m->dl = dlopen(so_path, RTLD_NOW | RTLD_LOCAL);
		if (m->dl) {
			m->own = 1;
			hk_path_set(hk_direct, so_path, 1);
		}
	} else if (!hk_copy_file(so_path, path, sizeof(path))) {
		m->dl = dlopen(path, RTLD_NOW | RTLD_LOCAL);
		unlink(path);
	}
	pthread_mutex_unlock(&hk_module_lock);
	if (!m->dl) {
		fprintf(stderr, "hk: cannot load %s: %s\n", so_path, dlerror());
		free(m);
		return -ENOEXEC;
	}
	m->init = (int (*)(void))dlsym(m->dl, "init_module");
	m->exit = (void (*)(void))dlsym(m->dl, "cleanup_module");
	if (!m->init || !m->exit) {
		fprintf(stderr, "hk: module has no init_module/cleanup_module\n");
		hk_module_drop(m);
		return -ENOEXEC;
	}
	prev = hk_board_enter(b);
	rc = m->init();
	hk_board_enter(prev);
	if (rc) {
		/* a module whose init failed is dropped without its exit */
		hk_module_drop(m);
		return rc;
	}
	b->module = m;
	return 0;
}

void hk_module_unload(struct hk_board *b)
{
	struct hk_module *m = b->module;
	struct hk_board *prev;

	if (!m)
		return;
	prev = hk_board_enter(b);
	m->exit();
	hk_board_enter(prev);
	hk_module_drop(m);
	b->module = NULL;
}

int hk_module_loaded(const struct hk_board *b)
{
	return b->module != NULL;
}

void *hk_module_sym(const struct hk_board *b, const char *name)
{
	const struct hk_module *m = b->module;

	return m ? dlsym(m->dl, name) : NULL;
}

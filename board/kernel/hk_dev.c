/* Platform bus, character devices, proc entries, user copies, and the files through
 * which tests and the simulator call a driver's file operations. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/proc_fs.h>
#include <linux/platform_device.h>
#include <linux/uaccess.h>
#include "hk_internal.h"

/* Platform bus. */

static int hk_dev_index(struct hk_board *b, struct platform_device *pdev)
{
	/* Also finds a free slot: empty ones hold NULL, so a NULL pdev gives the first of them. */
	int i;

	for (i = 0; i < HK_MAX_PLATFORM; i++)
		if (b->devices[i] == pdev)
			return i;
	return -1;
}

/* The first driver with the device's name decides the outcome, even if its probe fails. A device
   already bound is left alone, so platform_driver_register can offer each device again without a
   second probe. */
static void hk_platform_try_bind(struct hk_board *b, int d)
{
	int i;

	if (b->bound_to[d])
		return;
	for (i = 0; i < HK_MAX_PLATFORM; i++) {
		struct platform_driver *drv = b->drivers[i];

		if (drv && !strcmp(drv->driver.name, b->devices[d]->name)) {
			/* As on the board, a failing probe leaves the device unbound but
			 * registered; registration itself still succeeds. */
			if (!drv->probe || drv->probe(b->devices[d]) == 0) {
				b->bound_to[d] = drv;
				b->devices[d]->dev.driver = &drv->driver;
			}
			return;
		}
	}
}

static void hk_platform_unbind(struct hk_board *b, int d)
{
	struct platform_driver *drv = b->bound_to[d];

	if (!drv)
		return;
	/* remove runs while the device still counts as bound, so it can reach its driver through
	   dev.driver. */
	if (drv->remove)
		drv->remove(b->devices[d]);
	b->bound_to[d] = NULL;
	b->devices[d]->dev.driver = NULL;
}

/* Driver names are unique on a board. Either side may come first: a new driver is offered the
   devices already present here, and platform_device_register offers a new device to the drivers
   already present. */
int platform_driver_register(struct platform_driver *drv)
{
	struct hk_board *b = hk_cur();
	int i, d;

	/* Set by hk_fail_platform_driver and returned as given; it stays in force until set back to 0. */
	if (b->fail_driver)
		return b->fail_driver;
	for (i = 0; i < HK_MAX_PLATFORM; i++)
		if (b->drivers[i] && !strcmp(b->drivers[i]->driver.name, drv->driver.name))
			return -EBUSY;
	for (i = 0; i < HK_MAX_PLATFORM && b->drivers[i]; i++)
		;
	if (i == HK_MAX_PLATFORM)
		return -ENOMEM;
	b->drivers[i] = drv;
	for (d = 0; d < HK_MAX_PLATFORM; d++)
		if (b->devices[d])
			hk_platform_try_bind(b, d);
	return 0;
}

void platform_driver_unregister(struct platform_driver *drv)
{
	struct hk_board *b = hk_cur();
	int i, d;

	for (d = 0; d < HK_MAX_PLATFORM; d++)
		if (b->devices[d] && b->bound_to[d] == drv)
			hk_platform_unbind(b, d);
	for (i = 0; i < HK_MAX_PLATFORM; i++)
		if (b->drivers[i] == drv)
			b->drivers[i] = NULL;
}

int platform_device_register(struct platform_device *pdev)
{
	struct hk_board *b = hk_cur();
	int d;

	if (b->fail_device)
		return b->fail_device;
	/* Compares pointers, not names: two devices may share a name and bind to the same driver. */
	if (hk_dev_index(b, pdev) >= 0)
		return -EBUSY;
	d = hk_dev_index(b, NULL);
	if (d < 0)
		return -ENOMEM;
	b->devices[d] = pdev;
	b->bound_to[d] = NULL;
	hk_platform_try_bind(b, d);
	return 0;
}

/* The reference of a device that failed to register: its release runs. */
void platform_device_put(struct platform_device *pdev)
{
	if (pdev && pdev->dev.release)
		pdev->dev.release(&pdev->dev);
}

void platform_device_unregister(struct platform_device *pdev)
{
	struct hk_board *b = hk_cur();
	int d = hk_dev_index(b, pdev);

	if (d < 0)
		return;
	/* Unbinding comes before release, because release may free the device that the driver's remove
	   still needs. */
	hk_platform_unbind(b, d);
	b->devices[d] = NULL;
	/* The last reference goes: the device core calls release. */
	if (pdev->dev.release)
		pdev->dev.release(&pdev->dev);
	else
		printk(KERN_ERR "Device '%s' does not have a release() function, it is broken and must be fixed.\n",
		       pdev->name);
}

int hk_platform_bound(const struct hk_board *b, const char *name)
{
	int d;

	for (d = 0; d < HK_MAX_PLATFORM; d++)
		if (b->devices[d] && b->bound_to[d] && !strcmp(b->devices[d]->name, name))
			return 1;
	return 0;
}

void hk_fail_platform_device(struct hk_board *b, int err)
{
	b->fail_device = err;
}

void hk_fail_platform_driver(struct hk_board *b, int err)
{
	b->fail_driver = err;
}

/* Character devices. */

static struct hk_chrdev *hk_chrdev_find(const struct hk_board *b, unsigned major)
{
	int i;

	for (i = 0; i < b->chrdev_count; i++)
		if (b->chrdevs[i].major == major)
			return (struct hk_chrdev *)&b->chrdevs[i];
	return NULL;
}

/* The name is copied but fops is kept as a pointer, so the driver's table must outlive the
   registration. A major marked by hk_chrdev_take also counts as in use. */
int register_chrdev(unsigned int major, const char *name, const struct file_operations *fops)
{
	struct hk_board *b = hk_cur();
	struct hk_chrdev *c = hk_chrdev_find(b, major);

	if (major == 0)
		return -EINVAL; /* dynamic majors are not needed on the board */
	if (c)
		return -EBUSY;
	if (b->chrdev_count == HK_MAX_CHRDEVS)
		return -ENOMEM;
	c = &b->chrdevs[b->chrdev_count++];
	memset(c, 0, sizeof(*c));
	c->major = major;
	snprintf(c->name, sizeof(c->name), "%s", name);
	c->fops = fops;
	return 0;
}

void unregister_chrdev(unsigned int major, const char *name)
{
	struct hk_board *b = hk_cur();
	struct hk_chrdev *c = hk_chrdev_find(b, major);

	/* Major and name must both match a registration made by register_chrdev; anything else is
	   counted in alloc_errors and changes nothing. */
	if (!c || c->taken || strcmp(c->name, name)) {
		b->alloc_errors++;
		return;
	}
	*c = b->chrdevs[--b->chrdev_count];
}

/* The entry has no fops and is marked taken, so register_chrdev returns -EBUSY for the major,
   while hk_chrdev_registered and hk_chrdev_open treat it as absent. */
void hk_chrdev_take(struct hk_board *b, unsigned major)
{
	struct hk_chrdev *c;

	if (b->chrdev_count == HK_MAX_CHRDEVS)
		hk_bug(__FILE__, __LINE__, "too many character devices");
	c = &b->chrdevs[b->chrdev_count++];
	memset(c, 0, sizeof(*c));
	c->major = major;
	c->taken = 1;
	snprintf(c->name, sizeof(c->name), "%s", "other");
}

int hk_chrdev_registered(const struct hk_board *b, unsigned major)
{
	const struct hk_chrdev *c = hk_chrdev_find(b, major);

	return c && !c->taken;
}

loff_t no_llseek(struct file *file, loff_t offset, int whence)
{
	(void)file;
	(void)offset;
	(void)whence;
	return -ESPIPE;
}

/* Files. */

struct hk_file {
	/* The file calls below enter this board around the driver's operation and then go back to the
	   caller's board. */
	struct hk_board *board;
	const struct file_operations *fops;
	struct file file;
	struct inode inode;
};

/* Plays the kernel's part in an open: builds the inode and file, then calls the driver's open on
   board b. Without an open operation it succeeds. When open returns nonzero, f is freed with no
   release call, so the driver must have undone its own work; rc gets the code and the result is
   NULL. On success the caller ends the file with hk_file_release. */
static struct hk_file *hk_file_open(struct hk_board *b, const struct file_operations *fops,
				    dev_t rdev, void *priv, int *rc)
{
	struct hk_file *f = calloc(1, sizeof(*f));
	struct hk_board *prev;
	int r = 0;

	if (!f)
		abort();
	f->board = b;
	f->fops = fops;
	f->inode.i_rdev = rdev;
	f->inode.i_private = priv;
	f->file.f_inode = &f->inode;
	if (fops->open) {
		prev = hk_board_enter(b);
		r = fops->open(&f->inode, &f->file);
		hk_board_enter(prev);
	}
	if (rc)
		*rc = r;
	if (r) {
		free(f);
		return NULL;
	}
	return f;
}

struct hk_file *hk_chrdev_open(struct hk_board *b, unsigned major, unsigned minor, int *rc)
{
	struct hk_chrdev *c = hk_chrdev_find(b, major);

	if (!c || c->taken || !c->fops) {
		if (rc)
			*rc = -ENODEV;
		return NULL;
	}
	return hk_file_open(b, c->fops, MKDEV(major, minor), NULL, rc);
}

long hk_file_read(struct hk_file *f, void *buf, size_t len)
{
	struct hk_board *prev;
	long r;

	if (!f->fops->read)
		return -EINVAL;
	prev = hk_board_enter(f->board);
	/* f_pos belongs to this file and is shared with hk_file_write, so each call goes on from where
	   the driver left it. */
	r = f->fops->read(&f->file, buf, len, &f->file.f_pos);
	hk_board_enter(prev);
	return r;
}

long hk_file_write(struct hk_file *f, const void *buf, size_t len)
{
	struct hk_board *prev;
	long r;

	if (!f->fops->write)
		return -EINVAL;
	prev = hk_board_enter(f->board);
	r = f->fops->write(&f->file, buf, len, &f->file.f_pos);
	hk_board_enter(prev);
	return r;
}

long hk_file_ioctl(struct hk_file *f, unsigned cmd, unsigned long arg)
{
	struct hk_board *prev;
	long r;

	if (!f->fops->unlocked_ioctl)
		return -ENOTTY;
	prev = hk_board_enter(f->board);
	r = f->fops->unlocked_ioctl(&f->file, cmd, arg);
	hk_board_enter(prev);
	return r;
}

/* f is freed whatever the driver's release returns, and must not be used again. NULL is accepted
   and gives 0. */
int hk_file_release(struct hk_file *f)
{
	struct hk_board *prev;
	int r = 0;

	if (!f)
		return 0;
	if (f->fops->release) {
		prev = hk_board_enter(f->board);
		r = f->fops->release(&f->inode, &f->file);
		hk_board_enter(prev);
	}
	free(f);
	return r;
}

/* User copies. */

static int hk_copy_fails(void)
{
	struct hk_board *b = hk_cur();

	b->copy_count++;
	if (b->copy_fail_at && b->copy_count == b->copy_fail_at) {
		/* Off again after one failure, so the copies that follow succeed. */
		b->copy_fail_at = 0;
		return 1;
	}
	return 0;
}

int hk_access_ok(const void __user *addr, unsigned long size)
{
	return addr != NULL || size == 0;
}

unsigned long copy_to_user(void __user *to, const void *from, unsigned long n)
{
	/* A NULL pointer fails before hk_copy_fails is reached, so it does not use up a count. The
	   result is the number of bytes not copied, here n or 0 and never a part. */
	if (!to || hk_copy_fails())
		return n;
	memcpy(to, from, n);
	return 0;
}

unsigned long copy_from_user(void *to, const void __user *from, unsigned long n)
{
	if (!from || hk_copy_fails()) {
		memset(to, 0, n); /* as the kernel zeroes what it could not copy */
		return n;
	}
	memcpy(to, from, n);
	return 0;
}

void hk_fail_copy_user_after(struct hk_board *b, long n)
{
	/* Turned into an absolute count: with copy_count at 5 and n = 2 it becomes 7, so the next copy
	   raises the count to 6 and passes, and the one after reaches 7 and fails. */
	b->copy_fail_at = n > 0 ? b->copy_count + n : 0;
}

/* Proc entries: the directory tree is kept as paths. */

static struct hk_proc *hk_proc_find(const struct hk_board *b, const char *path)
{
	int i;

	for (i = 0; i < HK_MAX_PROC; i++)
		if (b->procs[i].used && !strcmp(b->procs[i].path, path))
			return (struct hk_proc *)&b->procs[i];
	return NULL;
}

static const char *hk_proc_path(struct proc_dir_entry *parent)
{
	return parent ? ((const struct hk_proc *)(void *)parent)->path : NULL;
}

/* Joins the parent's path and name: "kelto" and "ethgen" give "kelto/ethgen", while a NULL parent
   gives the bare name. The result is NULL when the path needs more than 95 characters, exists
   already or finds the table full. */
static struct hk_proc *hk_proc_add(struct hk_board *b, const char *name,
				   struct proc_dir_entry *parent)
{
	const char *base = hk_proc_path(parent);
	char path[96];
	int i;

	if (snprintf(path, sizeof(path), "%s%s%s", base ? base : "", base ? "/" : "", name) >=
	    (int)sizeof(path))
		return NULL;
	if (hk_proc_find(b, path))
		return NULL;
	for (i = 0; i < HK_MAX_PROC; i++) {
		if (!b->procs[i].used) {
			struct hk_proc *p = &b->procs[i];

			memset(p, 0, sizeof(*p));
			p->used = 1;
			snprintf(p->path, sizeof(p->path), "%s", path);
			return p;
		}
	}
	return NULL;
}

/* A proc_dir_entry handle is the registry slot itself; callers only pass it back. */
struct proc_dir_entry *proc_mkdir(const char *name, struct proc_dir_entry *parent)
{
	struct hk_proc *p = hk_proc_add(hk_cur(), name, parent);

	if (!p)
		return NULL;
	p->is_dir = 1;
	p->mode = 0555;
	return (struct proc_dir_entry *)(void *)p;
}

struct proc_dir_entry *proc_create_data(const char *name, umode_t mode,
					struct proc_dir_entry *parent,
					const struct proc_ops *proc_ops, void *data)
{
	struct hk_proc *p = hk_proc_add(hk_cur(), name, parent);

	if (!p)
		return NULL;
	p->mode = mode;
	/* Noted apart because fops is a copy inside the slot and cannot be NULL itself; hk_proc_open
	   refuses an entry without ops. */
	p->has_ops = proc_ops != NULL;
	if (proc_ops) {
		/* Translated to file_operations, so that hk_file_open serves proc entries and character
		   devices alike. unlocked_ioctl stays NULL, so hk_file_ioctl gives -ENOTTY here. */
		p->fops.open = proc_ops->proc_open;
		p->fops.read = proc_ops->proc_read;
		p->fops.write = proc_ops->proc_write;
		p->fops.llseek = proc_ops->proc_lseek;
		p->fops.release = proc_ops->proc_release;
	}
	p->data = data;
	p->inode.i_private = data;
	return (struct proc_dir_entry *)(void *)p;
}

void remove_proc_entry(const char *name, struct proc_dir_entry *parent)
{
	struct hk_board *b = hk_cur();
	const char *base = hk_proc_path(parent);
	char path[96];
	struct hk_proc *p;
	size_t len;
	int i;

	/* hk_proc_add refuses a path this long, so there is no such entry to remove, and a cut path
	   could match some other one. */
	if (snprintf(path, sizeof(path), "%s%s%s", base ? base : "", base ? "/" : "", name) >=
	    (int)sizeof(path))
		path[0] = 0;
	p = hk_proc_find(b, path);
	if (!p) {
		printk(KERN_WARNING "name '%s'\n", name);
		b->alloc_errors++;
		return;
	}
	len = strlen(path);
	/* With path "kelto" len is 5: "kelto/ethgen" has its '/' at index 5 and goes too, while
	   "kelto2" stays. Entries at any depth below are dropped, each with a warning. */
	for (i = 0; i < HK_MAX_PROC; i++)
		if (b->procs[i].used && !strncmp(b->procs[i].path, path, len) &&
		    b->procs[i].path[len] == '/') {
			/* the kernel warns about a directory removed with entries left */
			printk(KERN_WARNING "remove_proc_entry: removing non-empty directory '%s', leaking at least '%s'\n",
			       path, b->procs[i].path + len + 1);
			b->procs[i].used = 0;
		}
	p->used = 0;
}

void *PDE_DATA(const struct inode *inode)
{
	/* hk_file_open puts the entry's data here, so a proc open handler gets back what was given to
	   proc_create_data. */
	return inode->i_private;
}

int hk_proc_exists(const struct hk_board *b, const char *path)
{
	return hk_proc_find(b, path) != NULL;
}

int hk_proc_count(const struct hk_board *b)
{
	int i, n = 0;

	/* used is 0 or 1, so the sum is the number of entries, directories included. */
	for (i = 0; i < HK_MAX_PROC; i++)
		n += b->procs[i].used;
	return n;
}

unsigned hk_proc_mode(const struct hk_board *b, const char *path)
{
	const struct hk_proc *p = hk_proc_find(b, path);

	/* A missing entry also gives 0; hk_proc_exists tells the two apart. */
	return p ? p->mode : 0;
}

struct hk_file *hk_proc_open(struct hk_board *b, const char *path, int *rc)
{
	struct hk_proc *p = hk_proc_find(b, path);

	if (!p || p->is_dir || !p->has_ops) {
		if (rc)
			*rc = -ENOENT;
		return NULL;
	}
	/* The file points at the fops inside the slot, so the entry has to stay in place until
	   hk_file_release. */
	return hk_file_open(b, &p->fops, 0, p->data, rc);
}

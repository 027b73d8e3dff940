/* Shadow of <linux/fs.h>: character devices and the file operations that the host
 * layer calls for tests and the board simulator. */
#ifndef _HK_LINUX_FS_H
#define _HK_LINUX_FS_H

#include <linux/types.h>

struct module;
struct poll_table_struct;

/* A device number holds the minor in its low 20 bits and the major above them: MKDEV(10, 3) is 10
   << 20 | 3 = 10485763, from which MAJOR gives 10 and MINOR gives 3. MKDEV does not mask, so a
   minor of 1 << 20 or more would change the major. */
#define MINORBITS 20
#define MINORMASK ((1U << MINORBITS) - 1)
#define MAJOR(dev) ((unsigned int)((dev) >> MINORBITS))
#define MINOR(dev) ((unsigned int)((dev) & MINORMASK))
#define MKDEV(ma, mi) (((ma) << MINORBITS) | (mi))

struct inode {
	dev_t i_rdev;
	void *i_private;
};

/* One of these stands for one open file; private_data is where a driver's open can leave state for
   its later read, write and release calls. */
struct file {
	loff_t f_pos;
	unsigned int f_flags;
	unsigned int f_mode;
	void *private_data;
	struct inode *f_inode;
};

struct file_operations {
	struct module *owner;
	loff_t (*llseek)(struct file *, loff_t, int);
	ssize_t (*read)(struct file *, char *, size_t, loff_t *);
	ssize_t (*write)(struct file *, const char *, size_t, loff_t *);
	unsigned int (*poll)(struct file *, struct poll_table_struct *);
	long (*unlocked_ioctl)(struct file *, unsigned int, unsigned long);
	long (*compat_ioctl)(struct file *, unsigned int, unsigned long);
	int (*open)(struct inode *, struct file *);
	int (*release)(struct inode *, struct file *);
};

static inline unsigned int iminor(const struct inode *inode) { return MINOR(inode->i_rdev); }
static inline unsigned int imajor(const struct inode *inode) { return MAJOR(inode->i_rdev); }

int register_chrdev(unsigned int major, const char *name, const struct file_operations *fops);
void unregister_chrdev(unsigned int major, const char *name);

loff_t no_llseek(struct file *file, loff_t offset, int whence);

#endif

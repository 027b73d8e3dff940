/* Shadow of <linux/proc_fs.h>: entries kept in the board's registry, where tests and
 * the simulator read and write them. */
#ifndef _HK_LINUX_PROC_FS_H
#define _HK_LINUX_PROC_FS_H

#include <linux/types.h>
#include <linux/fs.h>

struct proc_dir_entry;

/* A table separate from file_operations, though its handlers take the same inode, file, buffer and
   offset arguments, so one function can serve in both. */
struct proc_ops {
	unsigned int proc_flags;
	int (*proc_open)(struct inode *, struct file *);
	ssize_t (*proc_read)(struct file *, char __user *, size_t, loff_t *);
	ssize_t (*proc_write)(struct file *, const char __user *, size_t, loff_t *);
	loff_t (*proc_lseek)(struct file *, loff_t, int);
	int (*proc_release)(struct inode *, struct file *);
};

struct proc_dir_entry *proc_mkdir(const char *name, struct proc_dir_entry *parent);
struct proc_dir_entry *proc_create_data(const char *name, umode_t mode,
					struct proc_dir_entry *parent,
					const struct proc_ops *proc_ops, void *data);
static inline struct proc_dir_entry *proc_create(const char *name, umode_t mode,
						 struct proc_dir_entry *parent,
						 const struct proc_ops *proc_ops)
{
	/* The entry is created with null data. A handler that expects to find its own object through
	   the entry needs proc_create_data with that pointer instead. */
	return proc_create_data(name, mode, parent, proc_ops, 0);
}
void remove_proc_entry(const char *name, struct proc_dir_entry *parent);
void *PDE_DATA(const struct inode *inode);

#endif

/* Shadow of <linux/proc_fs.h> (3.12 interface): entries kept in the board's registry,
 * where tests and the simulator read and write them. */
#ifndef _HK_LINUX_PROC_FS_H
#define _HK_LINUX_PROC_FS_H

#include <linux/types.h>
#include <linux/fs.h>

struct proc_dir_entry;

struct proc_dir_entry *proc_mkdir(const char *name, struct proc_dir_entry *parent);
struct proc_dir_entry *proc_create_data(const char *name, umode_t mode,
					struct proc_dir_entry *parent,
					const struct file_operations *fops, void *data);
static inline struct proc_dir_entry *proc_create(const char *name, umode_t mode,
						 struct proc_dir_entry *parent,
						 const struct file_operations *fops)
{
	return proc_create_data(name, mode, parent, fops, 0);
}
void remove_proc_entry(const char *name, struct proc_dir_entry *parent);
void *PDE_DATA(const struct inode *inode);

#endif

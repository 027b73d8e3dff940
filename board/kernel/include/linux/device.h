/* Shadow of <linux/device.h>. */
#ifndef _HK_LINUX_DEVICE_H
#define _HK_LINUX_DEVICE_H

#include <linux/types.h>

struct module;

struct device_driver {
	const char *name;
	struct module *owner;
};

struct device {
	u64 *dma_mask;
	u64 coherent_dma_mask;
	void (*release)(struct device *dev);
	/* dev_set_drvdata stores this bare pointer and dev_get_drvdata hands the same one back;
	   nothing is copied or counted, so the pointed-to data must outlive its use. */
	void *driver_data;
	struct device_driver *driver;
};

static inline void *dev_get_drvdata(const struct device *dev) { return dev->driver_data; }
static inline void dev_set_drvdata(struct device *dev, void *data) { dev->driver_data = data; }

#endif

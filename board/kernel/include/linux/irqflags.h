/* Shadow of <linux/irqflags.h>: the board loop delivers interrupts only between its
 * steps, so turning them off on the host only has to nest correctly. */
#ifndef _HK_LINUX_IRQFLAGS_H
#define _HK_LINUX_IRQFLAGS_H

unsigned long hk_local_irq_save(void);
void hk_local_irq_restore(unsigned long flags);

#define local_irq_save(flags) do { (flags) = hk_local_irq_save(); } while (0)
#define local_irq_restore(flags) hk_local_irq_restore(flags)
#define local_irq_disable() ((void)hk_local_irq_save())
#define local_irq_enable() hk_local_irq_restore(0)

#endif

/* The board models' C library types, from the kernel's own. */
#ifndef BOARD_UML_SHIM_STDINT_H
#define BOARD_UML_SHIM_STDINT_H
#include <linux/types.h>
#endif

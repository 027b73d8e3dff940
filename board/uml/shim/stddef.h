#ifndef BOARD_UML_SHIM_STDDEF_H
#define BOARD_UML_SHIM_STDDEF_H
#include <linux/stddef.h>
#include <linux/types.h>
#endif

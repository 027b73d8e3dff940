#ifndef BOARD_UML_SHIM_STRING_H
#define BOARD_UML_SHIM_STRING_H
#include <linux/string.h>
#endif

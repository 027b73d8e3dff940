#pragma once
// Port mirroring, written straight to the switch registers through the MII callbacks.

#include "switch/switch_config.h"

void Switch_Mirroring_Set(Switch_Control_t &control, int destination, int source);
void Switch_Mirroring_Disable(Switch_Control_t &control);
void Switch_Mirroring_Print(Switch_Control_t &control);

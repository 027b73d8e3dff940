// SPDX-License-Identifier: GPL-2.0
/*
 * PENDING: placeholders for functions that the core calls and that other
 * files of the module provide. Each is __weak, so the real definition wins as
 * soon as its file is part of the build; the owner then deletes the entry
 * here. None of these is the function's behaviour.
 */
#include <linux/kernel.h>
#include <linux/fs.h>

#include "kelto_internal.h"

/* PENDING (retransmission, kelto_retr.c): no double sends or extra requests
 * from the data tasklet. */
void __weak Test_Sends_Run(void)
{
}

#ifndef HK_NET_BACKEND_H
#define HK_NET_BACKEND_H

#include "board/kernel/hk.h"

/* A frame the board puts on its wire. */
void hk_net_send(struct hk_board *b, const uint8_t *frame, size_t len);

#endif

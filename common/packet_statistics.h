#pragma once
// The per-channel packet statistics of the driver (sequence faults, duplicates, retransmissions)
// as the console display shows them.

#include <cstdio>

#include "drivers/kelto/Drv_Packet_Statistics.h"
#include "drivers/kelto/ZEM_Statistic_Channel_Struct.h"

// Zeroes count records whole; nothing for a count of 0 or less.
void Packet_Statistics_Clear(Drv_Packet_Statistics_t *records, int count);

// Prints one line per channel (1-based, records in order, count of them) that counted anything,
// led by "[line] Packets:" before the first of them; "[line] Packets:<ok> " without a line end
// when no channel counted anything.
void Packet_Statistics_Print(const Drv_Packet_Statistics_t *records, int count, int line,
			     std::FILE *out = stdout);

// A channel's statistics with the bit rates and byte totals that the record leaves 0 filled in
// from its packet counts: the driver counts packets only, each carrying the same E1 octets.
ZEM_Statistic_Channel_Struct_t Statistic_Channel_Bytes_Fill(const ZEM_Statistic_Channel_Struct_t &counts);

/*
 * Clears and prints arrays of per-channel packet counters, and derives byte and bit figures from
 * packet counts. The functions share no state and work only on the records handed to them.
 * Clearing and printing accept a null array; the derivation returns a changed copy and leaves its
 * input alone.
 */
#include "common/packet_statistics.h"

#include <cstring>

#include "drivers/kelto/kelto_packet.h"

void Packet_Statistics_Clear(Drv_Packet_Statistics_t *records, int count)
{
	if (!records || count <= 0)
		return;
	std::memset(records, 0, sizeof(Drv_Packet_Statistics_t) * static_cast<std::size_t>(count));
}

void Packet_Statistics_Print(const Drv_Packet_Statistics_t *records, int count, int line,
			     std::FILE *out)
{
	bool printed = false;
	// Null records or a count of 0 end the loop before its first pass, which leads to the "<ok>"
	// output.
	for (int ch = 0; records && ch < count; ch++) {
		const Drv_Packet_Statistics_t &s = records[ch];
		// The three Debug_Seq values are not tested: a channel where only they are set is skipped.
		if (s.OutOfSeq_Count == 0 && s.Double_Count == 0 && s.Retransmit_Request_In_Count == 0 &&
		    s.Retransmit_Request_Out_Count == 0 && s.Retransmit_Response_In_Count == 0 &&
		    s.Retransmit_Response_Out_Count == 0 && s.Retransmit_Err_Count == 0 &&
		    s.Debug_Count == 0)
			continue;
		if (!printed)
			std::fprintf(out, "[%d] Packets:\n", line);
		printed = true;
		std::fprintf(out,
			     "[%d] OutOfSeq:%d Double:%d Retry: Req: In:%d Out:%d Resp: In:%d Out:%d "
			     "Err:%d Debug:%d %d:%d:%d\n",
			     ch + 1, s.OutOfSeq_Count, s.Double_Count, s.Retransmit_Request_In_Count,
			     s.Retransmit_Request_Out_Count, s.Retransmit_Response_In_Count,
			     s.Retransmit_Response_Out_Count, s.Retransmit_Err_Count, s.Debug_Count,
			     s.Debug_Seq1, s.Debug_Seq2, s.Debug_Seq3);
	}
	if (!printed)
		std::fprintf(out, "[%d] Packets:<ok> ", line);
}

ZEM_Statistic_Channel_Struct_t Statistic_Channel_Bytes_Fill(const ZEM_Statistic_Channel_Struct_t &counts)
{
	ZEM_Statistic_Channel_Struct_t filled = counts;
	// A value the record does carry stands.
	const auto fill = [](int64_t &field, int64_t value) {
		// Only a zero is replaced, so filling an already filled record changes nothing.
		if (field == 0)
			field = value;
	};
	// The multiplication is done in 64 bits, and the 8 turns octets into bits: 100 packets a
	// second give 100 * KELTO_SI_OCTETS * 8. The totals below are bytes and lack that factor.
	fill(filled.send_bps, int64_t{counts.send_pps} * KELTO_SI_OCTETS * 8);
	fill(filled.recv_bps, int64_t{counts.recv_pps} * KELTO_SI_OCTETS * 8);
	fill(filled.send_bytes_total, counts.send_packets_total * KELTO_SI_OCTETS);
	fill(filled.recv_bytes_total, counts.recv_packets_total * KELTO_SI_OCTETS);
	return filled;
}

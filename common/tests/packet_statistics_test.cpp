/*
 * Checks how the packet counters of a set of channels are printed and cleared. The printer has two
 * forms: a short ok text when the counters are all zero, or a header and then a line for each
 * channel with a nonzero counter. Printed collects that output in memory, so the tests compare it
 * exactly, line ends included.
 */
#include "common/packet_statistics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Printed(const Drv_Packet_Statistics_t *records, int count, int line)
{
	char *text = nullptr;
	std::size_t size = 0;
	// The stream sets text and size reliably only on a flush or close, so the fclose must precede
	// the copy into result. The buffer belongs to the caller and is freed after that copy.
	std::FILE *out = open_memstream(&text, &size);
	Packet_Statistics_Print(records, count, line, out);
	std::fclose(out);
	std::string result(text, size);
	std::free(text);
	return result;
}

TEST(Packet_Statistics_Print, Quiet_Channels_Print_Ok_Without_Line_End)
{
	Drv_Packet_Statistics_t records[32] = {};
	// Only the eight counters decide; sequence numbers and flags alone do not.
	records[4].Debug_Seq1 = 7;
	records[4].Seq_Prev = 9;
	records[4].Valid = 1;
	EXPECT_EQ(Printed(records, 32, 12), "[12] Packets:<ok> ");
	EXPECT_EQ(Printed(records, 0, 3), "[3] Packets:<ok> ");
}

TEST(Packet_Statistics_Print, Busy_Channels_Print_One_Line_Each_After_One_Header)
{
	Drv_Packet_Statistics_t records[32] = {};
	records[1].OutOfSeq_Count = 1;
	records[1].Double_Count = 2;
	records[1].Retransmit_Request_In_Count = 3;
	records[1].Retransmit_Request_Out_Count = 4;
	records[1].Retransmit_Response_In_Count = 5;
	records[1].Retransmit_Response_Out_Count = 6;
	records[1].Retransmit_Err_Count = 7;
	records[1].Debug_Count = 8;
	records[1].Debug_Seq1 = 65535;
	records[1].Debug_Seq2 = 10;
	records[1].Debug_Seq3 = 11;
	// A negative counter counts as busy too: the check is for nonzero, not for positive. Index 7
	// is the last of the 8 records given and prints as [8].
	records[7].Debug_Count = -1;
	records[31].Retransmit_Err_Count = 1; // beyond the count given: not printed

	EXPECT_EQ(Printed(records, 8, 5),
		  "[5] Packets:\n"
		  "[2] OutOfSeq:1 Double:2 Retry: Req: In:3 Out:4 Resp: In:5 Out:6 Err:7 Debug:8 65535:10:11\n"
		  "[8] OutOfSeq:0 Double:0 Retry: Req: In:0 Out:0 Resp: In:0 Out:0 Err:0 Debug:-1 0:0:0\n");
}

TEST(Packet_Statistics_Print, Each_Counter_Alone_Makes_A_Channel_Print)
{
	for (int field = 0; field < 8; field++) {
		SCOPED_TRACE(field);
		Drv_Packet_Statistics_t record = {};
		int32_t counters[8] = {};
		counters[field] = 1;
		// Relies on the eight int32_t counters being the first fields of the record, without gaps:
		// field 3 lands at byte 12. A new field before or among them breaks this test.
		std::memcpy(&record, counters, sizeof counters);
		EXPECT_NE(Printed(&record, 1, 1).find("[1] OutOfSeq:"), std::string::npos);
	}
}

TEST(Packet_Statistics_Clear, Zeroes_Exactly_Count_Records)
{
	Drv_Packet_Statistics_t records[4];
	// A nonzero fill shows any byte that the clearing misses. Record 3 lies just past the count
	// and has to keep the fill.
	std::memset(records, 0xA5, sizeof records);
	Packet_Statistics_Clear(records, 3);
	const Drv_Packet_Statistics_t zero = {};
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(std::memcmp(&records[i], &zero, sizeof zero), 0) << i;
	EXPECT_EQ(records[3].OutOfSeq_Count, static_cast<int32_t>(0xA5A5A5A5));
	EXPECT_EQ(records[3].Seq_Retransmit_Wait, 0xA5);

	Packet_Statistics_Clear(records + 3, 0);
	// A negative count must clear nothing; converted to an unsigned size it would run far past the
	// array.
	Packet_Statistics_Clear(records + 3, -1);
	EXPECT_EQ(records[3].OutOfSeq_Count, static_cast<int32_t>(0xA5A5A5A5));
}

} // namespace

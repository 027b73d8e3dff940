// Fractional E1: a block carries only the channel's timeslots; the ring gets
// whole frames with 0x55 in the timeslots that are not carried.
#include "e1_fixture.h"

#include <algorithm>
#include <vector>

namespace e1_test {
namespace {

std::vector<uint8_t> Block(uint32_t mask, uint8_t first, uint8_t end, const std::vector<uint8_t> &octets)
{
	// Sized first: GCC 12 at -O2 for ARM takes an insert behind a six-octet list for an overflow.
	std::vector<uint8_t> b(6 + octets.size());
	b[0] = static_cast<uint8_t>(mask);
	b[1] = static_cast<uint8_t>(mask >> 8);
	b[2] = static_cast<uint8_t>(mask >> 16);
	b[3] = static_cast<uint8_t>(mask >> 24);
	b[4] = first;
	b[5] = end;
	std::copy(octets.begin(), octets.end(), b.begin() + 6);
	return b;
}

// What the ring must hold: frames of 32 timeslots, the carried ones in order.
std::vector<uint8_t> Expand(uint32_t mask, int frames, const std::vector<uint8_t> &octets)
{
	std::vector<uint8_t> out;
	size_t i = 0;
	for (int f = 0; f < frames; f++)
		for (int t = 0; t < 32; t++)
			out.push_back(mask & (1u << t) ? octets.at(i++) : 0x55);
	return out;
}

class E1_Partial_Test : public E1_Test {
protected:
	void SetUp() override
	{
		E1_Test::SetUp();
		ASSERT_EQ(board->buf_size_set(1, 2000), 1);
	}
	std::vector<uint8_t> Ring()
	{
		KELTO_E1_Channel_t &tx = board->tx(1);
		return std::vector<uint8_t>(board->ring(1), board->ring(1) + tx.Buf_Data_Len);
	}
};

TEST_F(E1_Partial_Test, MasksCarryExactlyTheirTimeslotsInOrder)
{
	struct Case {
		const char *name;
		uint32_t mask;
		int frames;
	} cases[] = {
		{ "one timeslot", 1u << 5, 3 },
		{ "all", 0xFFFFFFFFu, 2 },
		{ "gap pattern", 0x00010001u, 1 },
		{ "gaps", 0xF0F0000Fu, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(board->buf_size_set(1, 2000), 1);
		int per_frame = __builtin_popcount(c.mask);
		std::vector<uint8_t> octets(per_frame * c.frames);
		for (size_t i = 0; i < octets.size(); i++)
			octets[i] = static_cast<uint8_t>(0x80 + i);
		auto block = Block(c.mask, 0, 0, octets);
		board->put_partial(1, block.data(), static_cast<int>(block.size()));
		EXPECT_EQ(Ring(), Expand(c.mask, c.frames, octets));
		EXPECT_EQ(board->tx(1).Error_Overrun_Count, 0);
	}
}

TEST_F(E1_Partial_Test, BlockStartingMidFrameFillsUpToItsEndTimeslot)
{
	// timeslots 30, 31, 0, 1 carried, block from 30 to 4: 30 31 0 1 then 2 and 3 filled
	auto block = Block(0xC0000003u, 30, 4, { 1, 2, 3, 4 });
	board->put_partial(1, block.data(), static_cast<int>(block.size()));
	EXPECT_EQ(Ring(), (std::vector<uint8_t>{ 1, 2, 3, 4, 0x55, 0x55 }));
}

TEST_F(E1_Partial_Test, MaskZeroOrShortBlockIsDropped)
{
	auto zero = Block(0, 0, 0, { 1, 2, 3 });
	board->put_partial(1, zero.data(), static_cast<int>(zero.size()));
	auto shorter = Block(0xFFFFFFFFu, 0, 0, {});
	board->put_partial(1, shorter.data(), 5);
	EXPECT_EQ(board->tx(1).Buf_Data_Len, 0);
	EXPECT_EQ(board->tx(1).Buf_End_Pos, 0);
}

TEST_F(E1_Partial_Test, BlockThatDoesNotFitCountsAnOverrunAndOverwritesNothing)
{
	KELTO_E1_Channel_t &tx = board->tx(1);
	std::vector<uint8_t> full(1990, 0x11);
	board->put(1, full.data(), static_cast<int>(full.size()));
	tx.Buf_Beg_Pos = 0;
	auto block = Block(0x00010001u, 0, 0, { 0xA1, 0xA2 });	// expands to 32 octets
	board->put_partial(1, block.data(), static_cast<int>(block.size()));
	EXPECT_EQ(tx.Buf_Data_Len, 1990);
	EXPECT_EQ(tx.Error_Overrun, 1);
	EXPECT_EQ(tx.Error_Overrun_Count, 1);
	EXPECT_EQ(std::vector<uint8_t>(board->ring(1), board->ring(1) + 1990), full);
}

}  // namespace
}  // namespace e1_test

// A far end's stream through the ring to the local equipment, in virtual time.
#include "e1_fixture.h"

namespace e1_test {
namespace {

class E1_Recovery_Test : public E1_Test {
protected:
	void Start(int ch, int64_t ppb, int size)
	{
		ASSERT_EQ(board->buf_size_set(ch, size), 1);
		board->var("E1_Channel_Max") = ch + 1;
		fpga_e1_line_attach(&board->e1, ch, 0, E1_SOURCE_FIXED, ppb, 1);
		board->far_end_attach(ch, ppb);
	}
};

TEST_F(E1_Recovery_Test, FarEndAtTheNominalRateReachesTheSinkWithoutErrorsOrSlips)
{
	Start(0, 0, 16000);
	board->run(20000000000ull);
	const fpga_e1_channel &c = board->e1.ch[0];
	EXPECT_EQ(c.sink.checker.syncs, 1u);
	EXPECT_EQ(c.sink.checker.losses, 0u);
	EXPECT_EQ(c.sink.checker.errors, 0u);
	EXPECT_GT(c.sink.checker.bits, 30000000u);
	EXPECT_EQ(e1_sink_slips(&c.sink), 0u);
	EXPECT_EQ(c.tx_idle, 0u);
	EXPECT_EQ(board->tx(0).Init, 1);
	EXPECT_EQ(board->tx(0).Error_Overrun_Count, 0);
}

TEST_F(E1_Recovery_Test, FasterFarEndFillsTheRingAndTheMasterSpeedsTheLineUp)
{
	// the FPGA's queue first takes 63 frames out of the ring, which the
	// regulator answers by slowing down; after four minutes it is well on
	// its way up
	Start(1, 50000, 16000);
	board->run(240000000000ull);
	KELTO_E1_Channel_t &tx = board->tx(1);
	EXPECT_EQ(tx.Init, 1);
	EXPECT_GT(tx.Buf_Data_Len, board->var("E1_Channel_Buf_Half", 1));
	// a shorter interval puts more octets into each frame
	EXPECT_LT(tx.Service_Data.SI_Corr, -1600);
	EXPECT_LT(tx.Service_Data.SI_Summ, 56400u);
	EXPECT_EQ(tx.Error_Overrun_Count, 0);
}

}  // namespace
}  // namespace e1_test

// The frame interrupt, the data tasklet and the per-channel housekeeping.
#include "e1_fixture.h"

namespace e1_test {
namespace {

class E1_Tasklet_Test : public E1_Test {
protected:
	void SetUp() override
	{
		E1_Test::SetUp();
		// the test drives the frame clock and the interrupt itself
		board->e1.irq_fn = nullptr;
		board->e1.board = nullptr;
	}
	void Frames(int n)
	{
		for (int i = 0; i < n; i++)
			fpga_e1_tick(&board->e1);
	}
	void Interrupt() { board->fn<int(int, void *)>("kelto_isr_Fint")(FPGA_E1_IRQ, nullptr); }
	void Pass() { board->fn<void(unsigned long)>("ISR_Scheduled")(0); }
	ZEM_Monitor_Counts_t &Monitor(int ch) { return (*board->sym<ZEM_Monitor_Counts_t *>("Monitor_Counts"))[ch]; }
	ZEM_Statistic_Channel_Struct_t &Statistic(int ch)
	{
		return board->sym<ZEM_Statistic_Struct_t>("ZEM_Statistic")->Channels[ch];
	}
	// One pass in which channel ch does its housekeeping.
	void Housekeeping(int ch)
	{
		board->var("log_need_count") = 4 * ch;
		Pass();
	}
	void Generator_Seq(int ch, uint16_t seq, bool vlan)
	{
		uint8_t *slot = board->sym<uint8_t *>("dma_buf_addr_eth_gen")[0] + ch * 64 * 1024;
		slot[12] = vlan ? 0x81 : 0x08;
		slot[13] = 0x00;
		int off = vlan ? 48 : 44;
		slot[off] = static_cast<uint8_t>(seq >> 8);
		slot[off + 1] = static_cast<uint8_t>(seq);
	}
};

TEST_F(E1_Tasklet_Test, InterruptReadsAllButFiveFramesAndTheTaskletCapturesChannelZeroOnly)
{
	E1_Board &bd = *board;
	ASSERT_EQ(bd.var("E1_Channel_Max"), 1);
	fpga_e1_line_attach(&bd.e1, 0, 0, E1_SOURCE_FIXED, 0, 0);
	fpga_e1_line_attach(&bd.e1, 1, 0, E1_SOURCE_FIXED, 0, 0);
	Frames(16);
	Interrupt();
	EXPECT_EQ(bd.e1.rx_len, 5u);
	EXPECT_EQ(bd.var("dma_rd_end"), 1);
	EXPECT_EQ(bd.sym<kelto_data_t>("kelto_data")->irq_count_total, 1);

	hk_board_run(bd.b);	// the scheduled tasklet
	EXPECT_EQ(bd.var("dma_rd_begin"), 1);
	EXPECT_EQ(bd.var("E1_Staffing_Saved_WR_Pos", 0), 11);
	EXPECT_EQ(bd.var("E1_Staffing_Saved_WR_Pos", 1), 0);
	// the captured flags are those the receiver framed with
	uint8_t *saved = bd.sym<uint8_t *>("E1_Staffing_Saved")[0];
	int staffed = 0;
	for (int i = 0; i < 11; i++)
		staffed += saved[i];
	EXPECT_GT(staffed, 0);
	EXPECT_LT(staffed, 11);

	// ten frames or fewer waiting: no transfer
	Frames(5);
	Interrupt();
	EXPECT_EQ(bd.e1.rx_len, 10u);
	EXPECT_EQ(bd.var("dma_rd_end"), 1);
}

TEST_F(E1_Tasklet_Test, EachChannelKeepsHouseOncePer1122Interrupts)
{
	E1_Board &bd = *board;
	for (int i = 0; i < 1121; i++)
		Interrupt();
	EXPECT_EQ(bd.var("log_need_count"), 1121);
	EXPECT_EQ(bd.var("log_need"), 0);
	Interrupt();
	EXPECT_EQ(bd.var("log_need_count"), 0);
	EXPECT_EQ(bd.var("log_need"), 1);
	EXPECT_EQ(bd.var("log_need_count_log"), 1);
}

TEST_F(E1_Tasklet_Test, ReplayCatchingUpWithTheCaptureStepsBack35)
{
	E1_Board &bd = *board;
	auto replay = bd.fn<int(int, int)>("E1_Staffing_Replay");
	bd.var("reset_count", 16) = 0;
	bd.var("E1_Staffing_Saved_WR_Pos", 0) = 40;
	bd.var("E1_Staffing_Saved_RD_Pos", 0) = 39;
	replay(0, 17);
	EXPECT_EQ(bd.var("E1_Staffing_Saved_RD_Pos", 0), 5);
	EXPECT_EQ(bd.var("reset_count", 16), 1) << "rst_cnt row 17 counts the catch-up";
	bd.var("E1_Staffing_Saved_WR_Pos", 0) = 10;
	bd.var("E1_Staffing_Saved_RD_Pos", 0) = 9;
	replay(0, 17);
	EXPECT_EQ(bd.var("E1_Staffing_Saved_RD_Pos", 0), 45);
	// the wrap after position 69
	bd.var("E1_Staffing_Saved_WR_Pos", 0) = 30;
	bd.var("E1_Staffing_Saved_RD_Pos", 0) = 69;
	replay(0, 17);
	EXPECT_EQ(bd.var("E1_Staffing_Saved_RD_Pos", 0), 0);
}

TEST_F(E1_Tasklet_Test, LinkIsLostAtTheSecondHousekeepingWithoutTheChannelsData)
{
	E1_Board &bd = *board;
	bd.var("E1_Channel_Max") = 4;
	constexpr int ch = 3;
	ZEM_State_Channel_Struct_t &st = bd.state().Channels[ch];
	st.Link_Status = 1;
	st.Remote_IP = Ip_Bytes(10, 0, 0, 2);
	uint8_t *mac = bd.sym<uint8_t>("Channel_Remote_MAC") + 6 * ch;
	std::memset(mac, 0x22, 6);

	bd.sym<uint8_t>("E1_Link_Data")[ch] = 1;	// the channel's data came in
	Housekeeping(ch);
	// what passes the address check without data (the far end's requests) keeps nothing up
	Monitor(ch).Good_IP_Count = 5;
	Housekeeping(ch);	// silence begins
	EXPECT_EQ(Monitor(ch).Good_IP_Count, 0);
	EXPECT_EQ(st.Link_Status, 1);
	Monitor(ch).Good_IP_Count = 5;
	Drv_Packet_Statistics_t &ps = bd.sym<Drv_Packet_Statistics_t>("Drv_Packet_Statistics")[ch];
	ps.Valid = 1;
	Housekeeping(ch);	// still silent: lost
	EXPECT_EQ(st.Link_Status, 0);
	EXPECT_EQ(ps.Valid, 0) << "the stream's next packet must be a first one";
	EXPECT_EQ(st.Remote_IP, 0);
	EXPECT_EQ(bd.tx(ch).Error_NoLink_Count, 1);
	// the far end may still hear us: its address stays for our stream
	EXPECT_EQ(mac[0], 0x22);
	EXPECT_EQ(mac[5], 0x22);
	Housekeeping(ch);	// and again at every pass while it lasts
	EXPECT_EQ(bd.tx(ch).Error_NoLink_Count, 2);
}

TEST_F(E1_Tasklet_Test, SentPacketEstimateFollowsTheGeneratorSequence)
{
	struct Step {
		uint16_t seq;
		bool vlan;
		int added;
	} steps[] = {
		{ 50, false, 0 },	// 50 since 0: at most 99 adds nothing
		{ 350, false, 666 },	// 300
		{ 1350, true, 667 },	// 1000, read behind the VLAN tag
		{ 2016, false, 666 },	// exactly 666
		{ 2683, false, 667 },	// exactly 667
		{ 3000, false, 666 },	// 317
		{ 30, false, 667 },	// wraps: 62566
	};
	int total = 0;
	for (const Step &s : steps) {
		SCOPED_TRACE(s.seq);
		Generator_Seq(0, s.seq, s.vlan);
		Housekeeping(0);
		total += s.added;
		EXPECT_EQ(Statistic(0).send_pps, total);
	}
}

TEST_F(E1_Tasklet_Test, PendingClearEmptiesTheCountersButKeepsTheSequence)
{
	E1_Board &bd = *board;
	Drv_Packet_Statistics_t &ps = bd.sym<Drv_Packet_Statistics_t>("Drv_Packet_Statistics")[0];
	ps.OutOfSeq_Count = 7;
	ps.Debug_Seq3 = 9;
	ps.Seq_Prev = 1234;
	ps.Valid = 1;
	ps.Cmd_Clear = 1;
	Monitor(0).Bad_IP = 1;
	Monitor(0).Bad_IP_Count = 4;
	Housekeeping(0);
	EXPECT_EQ(ps.OutOfSeq_Count, 0);
	EXPECT_EQ(ps.Debug_Seq3, 0);
	EXPECT_EQ(ps.Seq_Prev, 1234);
	EXPECT_EQ(ps.Valid, 1);
	EXPECT_EQ(ps.Cmd_Clear, 0);
	EXPECT_EQ(Monitor(0).Bad_IP_Count, 0);
}

TEST_F(E1_Tasklet_Test, GeneratorWordCarriesLoopbackAlarmsAndMaster)
{
	E1_Board &bd = *board;
	bd.state().Channels[0].Loopback = 0x20;
	bd.tx(0).Service_Data.Master = 1;
	Pass();
	// e1_mode of generator block 0, on the bus
	EXPECT_EQ(hk_phys_read(bd.b, 0xC0030000u + 76, 4), 0x01000020u);
}

}  // namespace
}  // namespace e1_test

// The SFP master against the board's pin-level model of the two cages, in-process: the
// model sits behind the register blocks and the bus waits are skipped.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "common/socket_cmd.h"
#include "hardware/sfp.h"
#include "hardware/testing/sfp_pages.h"

extern "C" {
#include "board/models/sfp_pio.h"
}

namespace {

constexpr int32_t Info = ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get;
constexpr int32_t Diag = ZEM_SOCKET_CMD_ENUM_zem_sfp_data_diag_get;

class Model_Block_t final : public Register_Block_t {
public:
	Model_Block_t(sfp_pio *pio, uint64_t address) : Pio(pio), Address(address) {}
	uint32_t Read(uint32_t offset) override { return sfp_pio_read(Pio, Address + offset); }
	void Write(uint32_t offset, uint32_t value) override { sfp_pio_write(Pio, Address + offset, value); }

private:
	sfp_pio *Pio;
	uint64_t Address;
};

// The memory device with the model's page; refuse_all: no page can be mapped.
class Model_Mem_t final : public Register_Mem_t {
public:
	Model_Mem_t(sfp_pio *pio, bool refuse_all) : Pio(pio), Refuse(refuse_all) {}
	std::shared_ptr<Register_Block_t> Block_Open(uint64_t address) override
	{
		if (Refuse || !sfp_pio_serves(address))
			return nullptr;
		return std::make_shared<Model_Block_t>(Pio, address);
	}
	int Descriptor() const override { return 3; }

private:
	sfp_pio *Pio;
	bool Refuse;
};

std::vector<uint8_t> Reversed(std::vector<uint8_t> page)
{
	std::reverse(page.begin(), page.end());
	return page;
}

class SFP_Board_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		sfp_pio_init(&Pio);
		A0 = SFP_Page_File("sfp_a0.bin");
		A2 = SFP_Page_File("sfp_a2.bin");
		Use_Model(false);
	}
	void TearDown() override
	{
		if (Monitor)
			SFP_Release(*Monitor);
		SFP_Hardware_Setup_Set({});
	}
	void Use_Model(bool refuse_all, bool no_device = false)
	{
		SFP_Hardware_Setup_t setup;
		setup.Mem_Open = [this, refuse_all, no_device]() -> std::unique_ptr<Register_Mem_t> {
			if (no_device)
				return nullptr;
			return std::make_unique<Model_Mem_t>(&Pio, refuse_all);
		};
		setup.Wait = [this] { Waits++; };
		SFP_Hardware_Setup_Set(setup);
	}
	// The 257-byte reply; nullopt-like: Replied false when no reply is due.
	std::vector<uint8_t> Get(int32_t code, int32_t port)
	{
		uint8_t data[257];
		std::memset(data, 0xEE, sizeof(data));
		Replied = SFP_Data_Get(Monitor, code, port, data);
		return {data, data + 257};
	}
	static std::vector<uint8_t> Record(const std::vector<uint8_t> &page, uint8_t valid)
	{
		std::vector<uint8_t> r(page);
		r.push_back(valid);
		return r;
	}

	sfp_pio Pio;
	std::vector<uint8_t> A0, A2;
	std::unique_ptr<SFP_Monitor_t> Monitor;
	long Waits = 0;
	bool Replied = false;
};

TEST_F(SFP_Board_Test, BothPagesOfBothCagesAreReadByteExact)
{
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	const std::vector<uint8_t> b0 = Reversed(A0), b2 = Reversed(A2);
	sfp_cage_set(&Pio, 1, SFP_CAGE_PRESENT, b0.data(), b2.data());

	EXPECT_EQ(Get(Info, 1), Record(A0, 1));
	EXPECT_TRUE(Replied);
	EXPECT_EQ(Get(Diag, 1), Record(A2, 1));
	EXPECT_EQ(Get(Info, 2), Record(b0, 1));
	EXPECT_EQ(Get(Diag, 2), Record(b2, 1));
	// a start and a stop per byte, per page for the word address, and the bus reset's
	EXPECT_EQ(Pio.cages[0].starts, 2u * 257u + 1u);
	EXPECT_EQ(Pio.cages[0].stops, Pio.cages[0].starts);
}

TEST_F(SFP_Board_Test, EachByteCostsFiftyThreeWaits)
{
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	Get(Info, 1); // creates the monitor: bus reset of both modules first
	Waits = 0;
	Get(Info, 1);
	EXPECT_EQ(Waits, 256 * 53 + 64);
}

TEST_F(SFP_Board_Test, EmptyOrSilentCagesGiveAnInvalidRecordOfZeros)
{
	sfp_cage_set(&Pio, 1, SFP_CAGE_SILENT, A0.data(), A2.data());
	const std::vector<uint8_t> zeros(256, 0);
	for (int32_t code : {Info, Diag}) {
		EXPECT_EQ(Get(code, 1), Record(zeros, 0)) << "empty cage 1";
		EXPECT_EQ(Get(code, 2), Record(zeros, 0)) << "silent module in cage 2";
	}
	EXPECT_EQ(Pio.cages[1].bytes_read, 0u);

	// A module put in later is found; taken out again, its old page is not served.
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	EXPECT_EQ(Get(Info, 1), Record(A0, 1));
	sfp_cage_set(&Pio, 0, SFP_CAGE_EMPTY, nullptr, nullptr);
	EXPECT_EQ(Get(Info, 1), Record(zeros, 0));
}

TEST_F(SFP_Board_Test, PortTwoReadsBothPagesAndMarksOnlyTheAskedOne)
{
	sfp_cage_set(&Pio, 1, SFP_CAGE_PRESENT, A0.data(), A2.data());
	EXPECT_EQ(Get(Diag, 2), Record(A2, 1));
	EXPECT_EQ(Pio.cages[1].bytes_read, 512u);
	EXPECT_EQ(Monitor->Module_2->Valid[SFP2_Info_Valid], 0);
	EXPECT_EQ(Monitor->Module_2->Valid[SFP2_Diag_Valid], 1);
	EXPECT_EQ(std::vector<uint8_t>(Monitor->Pages[SFP2_A0].begin(), Monitor->Pages[SFP2_A0].end()), A0);

	EXPECT_EQ(Get(Info, 2), Record(A0, 1));
	EXPECT_EQ(Pio.cages[1].bytes_read, 1024u);
	// port 1 reads its asked page only
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	Get(Diag, 1);
	EXPECT_EQ(Pio.cages[0].bytes_read, 256u);
	EXPECT_EQ(Monitor->Module_1->Valid[SFP1_Info_Valid], 0);
}

TEST_F(SFP_Board_Test, OtherPortsReadNothingAndAreNotAnswered)
{
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	const std::vector<uint8_t> untouched = Get(Info, 3);
	EXPECT_FALSE(Replied);
	EXPECT_EQ(untouched, std::vector<uint8_t>(257, 0xEE));
	EXPECT_EQ(Pio.cages[0].bytes_read, 0u);
}

TEST_F(SFP_Board_Test, WithoutTheLinesMappedTheHardwareIsAbsent)
{
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	const std::vector<uint8_t> zeros(256, 0);
	for (bool no_device : {false, true}) {
		Monitor.reset();
		Use_Model(true, no_device);
		EXPECT_EQ(Get(Info, 1), Record(zeros, 0)) << no_device;
		EXPECT_TRUE(Replied);
		EXPECT_FALSE(SFP_PIO_Is_Open());
		EXPECT_EQ(Pio.cages[0].bytes_read, 0u);
		EXPECT_EQ(Pio.output_enable[2] | Pio.output_enable[3], 0u) << "no line driven";
	}
}

TEST_F(SFP_Board_Test, ReleaseStopsTheBusAndLetsTheLinesGo)
{
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	Get(Info, 1);
	const uint64_t stops = Pio.cages[0].stops;
	SFP_Release(*Monitor);
	EXPECT_FALSE(SFP_PIO_Is_Open());
	EXPECT_EQ(Pio.cages[0].stops, stops + 1);
	EXPECT_EQ(Pio.output_enable[2] & (1u << 27), 0u); // clock SFP1
	EXPECT_EQ(Pio.output_enable[3] & ((1u << 21) | (1u << 25) | (1u << 26)), 0u);
	// the descriptor is closed: a later request reads nothing and keeps the last page
	EXPECT_EQ(Get(Info, 1), Record(A0, 1));
	EXPECT_EQ(Pio.cages[0].bytes_read, 256u);
	Monitor.reset();
}

TEST_F(SFP_Board_Test, ReadsGoOnFromThePointerAndWrapAt256)
{
	sfp_cage_set(&Pio, 0, SFP_CAGE_PRESENT, A0.data(), A2.data());
	Monitor = SFP_Monitor_Create();
	SFP_I2C_Bus_Init(*Monitor);
	std::vector<uint8_t> got(300);
	ASSERT_TRUE(SFP_I2C_Read(*Monitor->Module_1, SFP_Info_Address, got.data(), 300));
	for (int i = 0; i < 300; i++)
		ASSERT_EQ(got[i], A0[i % 256]) << i;
	// the other device keeps its own pointer
	ASSERT_TRUE(SFP_I2C_Read(*Monitor->Module_1, SFP_Diag_Address, got.data(), 2));
	EXPECT_EQ(got[1], A2[1]);
	EXPECT_EQ(Pio.cages[0].pointer[0], 300 % 256);
	// an address nobody answers is not acknowledged
	EXPECT_FALSE(SFP_I2C_Read(*Monitor->Module_1, 0x50, got.data(), 1));
}

} // namespace

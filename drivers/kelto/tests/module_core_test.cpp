// The module's load and unload on the host kernel layer: regions, buffers, log lines,
// load values, failure paths, and the character device's open, read and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fnmatch.h>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include "board/kernel/hk.h"
#include "board/models/fpga_regs.h"
}
#include "drivers/kelto/kelto.h"

namespace {

// Physical bases and lengths as the module requests them; a test that takes a region in advance or
// reads a register uses the same figures.
constexpr uint32_t kEthGenBase = 0xC0030000, kEthGenSize = 0x2000;
constexpr uint32_t kTseBase = 0xC0020000, kTseSize = 0x400;
constexpr uint32_t kFpgaRst = 0xFFC25080;
constexpr uint32_t kGpio2 = 0xFF70A000;
constexpr unsigned kMajor = 32;
// Kernel calls return errors negated, so the tests compare with -kEBUSY.
constexpr int kEBUSY = 16;

// Offsets inside the module's internal records that the tests look at.
constexpr size_t kGenBlock = 128;
// Byte offsets within one channel's block. A register's address is kEthGenBase + ch * 128 +
// offset, so the source port of channel 5 lies at 5 * 128 + 48 = 688 from the base.
constexpr size_t kGenSourceUdpPort = 48, kGenDestIp = 44, kGenDestPort = 52, kGenDestMac0 = 24,
		 kGenDestMac1 = 28, kGenSourceIp = 40, kGenSourceMac0 = 16, kGenSourceMac1 = 20,
		 kGenConfig = 4, kGenVlan = 56, kGenDs = 60, kGenOperation = 32, kGenE1Mode = 76,
		 kGenE1Si = 80, kGenE1SiSum = 92;
// The channel records start after a 16-byte header and an 80-byte common part. With 32 records of
// 488 bytes and 32 * 128 bytes behind them, the total is 96 + 15616 + 4096 = 19808, the size that
// the header reports.
constexpr size_t kLogChannels = 16 + 80, kLogChannelSize = 488;

// A board whose module is not loaded yet. Tests first set up faults, taken regions or register
// models, then call Load, look at module variables through Sym and at hardware through
// hk_phys_read or regs, and after Unload ask Expect_Nothing_Held for leftovers. Symbols can be
// looked up only by name and type, so each use must repeat the module's own declaration.
class Kelto_Board {
public:
	explicit Kelto_Board(const char *name = "kelto")
	{
		b = hk_board_create(name);
		fpga_regs_init(&regs);
		fpga_regs_attach(&regs, b);
	}
	~Kelto_Board()
	{
		// A refused load and an explicit Unload both leave nothing to unload here.
		if (hk_module_loaded(b))
			hk_module_unload(b);
		hk_board_destroy(b);
	}
	Kelto_Board(const Kelto_Board &) = delete;
	Kelto_Board &operator=(const Kelto_Board &) = delete;

	int Load() { return hk_module_load(b, KELTO_MODULE_PATH); }
	void Unload() { hk_module_unload(b); }

	// The reference is to the symbol itself. For an array T is the element type and the caller
	// takes the address; for a pointer variable T is the pointer type, as in Gen_Blocks.
	template <typename T> T &Sym(const char *name)
	{
		void *p = hk_module_sym(b, name);
		if (!p)
			throw std::runtime_error(std::string("no symbol ") + name);
		return *static_cast<T *>(p);
	}
	uint8_t *Bytes(const char *name) { return &Sym<uint8_t>(name); }
	// A module function, called with this board current.
	template <typename F, typename... A> auto Call(const char *name, A... args)
	{
		void *p = hk_module_sym(b, name);
		if (!p)
			throw std::runtime_error(std::string("no symbol ") + name);
		// The guard makes this board current and puts the previous one back when the call returns
		// or throws, so calls on two boards can be nested.
		struct Enter {
			explicit Enter(hk_board *b) : prev(hk_board_enter(b)) {}
			~Enter() { hk_board_enter(prev); }
			hk_board *prev;
		} enter(b);
		// Nothing checks F against the module's function; a wrong signature would pass the
		// arguments wrongly.
		return reinterpret_cast<F *>(p)(args...);
	}
	// The generator blocks in use, as the module points at them.
	uint8_t *Gen_Blocks() { return Sym<uint8_t *>("SFP_ETH_GEN_Channels"); }

	// The lines are copied, so the result stays usable after the log is cleared or the module
	// unloaded.
	std::vector<std::string> Log() const
	{
		std::vector<std::string> lines;
		for (size_t i = 0; i < hk_log_count(b); i++)
			lines.emplace_back(hk_log_line(b, i));
		return lines;
	}

	// This covers each kind of resource that a load takes. It is also used while a test occupies a
	// region through hk_region_take, and such a region is not expected to count as held.
	void Expect_Nothing_Held() const
	{
		// The -1 asks for live blocks of every kind.
		EXPECT_EQ(hk_alloc_live(b, -1), 0) << "blocks still allocated";
		EXPECT_EQ(hk_alloc_errors(b), 0) << "blocks freed by the wrong operation";
		EXPECT_EQ(hk_regions_held(b), 0);
		EXPECT_EQ(hk_mappings_live(b), 0);
		EXPECT_FALSE(hk_chrdev_registered(b, kMajor));
		EXPECT_EQ(hk_proc_count(b), 0);
		EXPECT_FALSE(hk_platform_bound(b, "kelto"));
	}

	hk_board *b;
	// The board is attached to the address of this member, so it must outlive b; the destructor
	// destroys the board in its body, before members go.
	fpga_regs regs;
};

// Copying avoids an unaligned access; the word is read in host byte order.
uint32_t U32(const uint8_t *p, size_t off)
{
	uint32_t v;
	std::memcpy(&v, p + off, 4);
	return v;
}

uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
	const uint8_t o[4] = {a, b, c, d};
	uint32_t v;
	std::memcpy(&v, o, 4);
	return v;
}

// Shell patterns: a log line that carries an address is matched by its form.
bool Matches(const std::string &line, const std::string &pattern)
{
	// The pattern has to cover the whole line, and literal stars and brackets in it need a
	// backslash.
	return fnmatch(pattern.c_str(), line.c_str(), 0) == 0;
}

// Shell patterns have no repeat count, so the digit class is written eight times; lower-case
// digits do not match.
const std::string kHex8 = "[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]";
const std::string kAllocError = "ERROR: drivers/kelto/kelto:[A-Za-z_]*:[0-9]*: kmalloc = 0!!!";

TEST(Module_Load, Loads_And_Unloads_Repeatedly_Leaving_Nothing_Held)
{
	Kelto_Board k;
	int priv;
	hk_stmmac_set_priv(k.b, &priv);
	// Repeating the load on one board reveals state left by the previous cycle, such as a region
	// still requested or an entry still registered.
	for (int cycle = 1; cycle <= 3; cycle++) {
		ASSERT_EQ(k.Load(), 0);
		EXPECT_TRUE(hk_chrdev_registered(k.b, kMajor));
		EXPECT_TRUE(hk_platform_bound(k.b, "kelto"));
		// Seven regions are the full set, named with their owners in the next test.
		EXPECT_EQ(hk_regions_held(k.b), 7);
		for (const char *entry : {"kelto/ethgen", "kelto/tse", "kelto/dma", "kelto/log", "kelto/bits",
					  "kelto/f", "kelto/dbl", "kelto/hwresp", "kelto/rst_cnt"})
			EXPECT_EQ(hk_proc_mode(k.b, entry), 0644u) << entry;
		k.Unload();
		k.Expect_Nothing_Held();
		// The Ethernet driver gets its DMA interrupt back at every unload.
		EXPECT_EQ(hk_stmmac_dma_irq_enables(k.b), cycle);
		EXPECT_EQ(k.Log().back(), "Kelto: kelto_exit() (Driver Exit)");
		EXPECT_EQ(hk_log_find(k.b, "DEBUG: ", 0), -1) << "nothing was missing at unload";
		// Clearing limits the search and the last-line check of the next cycle to its own lines.
		hk_log_clear(k.b);
	}
}

TEST(Module_Load, Logs_Its_Lines_In_Order_And_Sets_The_Hardware)
{
	Kelto_Board k;
	ASSERT_EQ(k.Load(), 0);
	// The bus address is known only after the load, so the expected register line is built from
	// the module's variable.
	const uint32_t gen_bus = k.Sym<uint32_t>("dma_addr_eth_gen");
	char rg[64];
	// Unescaped, [24] would be a class that matches a single 2 or 4.
	std::snprintf(rg, sizeof(rg), "Kelto: RG_Altera_Mem\\[24\\]=%04X RG_Altera_Mem\\[25\\]=%04X",
		      gen_bus & 0xFFFF, gen_bus >> 16);
	const std::vector<std::string> expected = {
		"Kelto: " + std::string(26, '*').replace(0, 26, "\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*\\*"),
		"Kelto: Version SoC 1.79",
		"Kelto: kelto_init() (Driver Init)",
		"Kelto: PORTRSTN=0x" + kHex8 + " - Ok",
		"Kelto: GPIO2_Mem=* - Ok",
		"Kelto: SPI1_Mem=* - Ok",
		"DEBUG static void kelto_queue_init()",
		"DEBUG void Packet_Queue_Init()",
		"Kelto: Eth_Gen: dma_buf_addr_eth_gen=0x" + kHex8 + " dma_addr_eth_gen=0x" + kHex8,
		rg,
		"Kelto: sizeof(struct LOG_Data_t)=19808",
		"Kelto: sizeof(struct ZEM_Config_Struct_t)=3024",
		"Kelto: sizeof(struct ZEM_State_Struct_t)=2784",
	};
	// Other parts of the load add their own lines; these come in this order.
	const auto log = k.Log();
	size_t next = 0;
	// Each log line can satisfy at most one pattern, and the search moves on only after a match.
	// Foreign lines are skipped, while next stops at the first pattern that is missing or out of
	// order, which the failure message then names.
	for (const auto &line : log)
		if (next < expected.size() && Matches(line, expected[next]))
			next++;
	EXPECT_EQ(next, expected.size()) << "missing or out of order: " << expected[std::min(next, expected.size() - 1)];
	EXPECT_EQ(log[0], "Kelto: " + std::string(26, '*'));
	EXPECT_EQ(hk_log_find(k.b, "ERROR", 0), -1);

	EXPECT_NE(gen_bus, 0u);
	// The 32-bit bus address is split over two 16-bit registers, low half first: 0x12345678 would
	// give 0x5678 and 0x1234.
	EXPECT_EQ(k.regs.rg[24], gen_bus & 0xFFFF);
	EXPECT_EQ(k.regs.rg[25], gen_bus >> 16);
	EXPECT_EQ(hk_phys_read(k.b, kFpgaRst, 4), 0x3FFFu);
	// The masks look only at the bits the load must have set, so the other pins may have any
	// state.
	EXPECT_EQ(hk_phys_read(k.b, kGpio2, 4) & 0x0C, 0x0Cu);
	EXPECT_EQ(hk_phys_read(k.b, kGpio2 + 4, 4) & 0x0E, 0x0Eu);
	for (auto [base, owner] : std::vector<std::pair<uint32_t, const char *>>{
		     {kEthGenBase, "eth_gen_mem"}, {kTseBase, "eth_tse_mem"}, {kFpgaRst, "fpga_rst"},
		     {0xC0010000, "rg_altera"}, {0xC0000000, "altera"}, {kGpio2, "rg_gpio2"},
		     {0xFFF01000, "rg_SPI1"}})
		EXPECT_STREQ(hk_region_owner(k.b, base), owner);
}

// Records every TSE register write in order.
struct Tse_Recorder {
	std::vector<std::pair<uint32_t, uint32_t>> writes;
	// Reads give 0 and are not recorded, so the list holds writes alone.
	static uint32_t Read(void *, uint32_t, unsigned) { return 0; }
	static void Write(void *ctx, uint32_t off, uint32_t v, unsigned)
	{
		// The callbacks are static because the ops table takes plain functions; the recorder
		// itself arrives as the context pointer.
		static_cast<Tse_Recorder *>(ctx)->writes.emplace_back(off, v);
	}
};

TEST(Module_Load, Writes_The_Tse_Table_In_Order_When_Mapped)
{
	Kelto_Board k;
	Tse_Recorder tse;
	const hk_mmio_ops ops = {Tse_Recorder::Read, Tse_Recorder::Write};
	// The model has to be in place before the load, during which the writes happen.
	hk_mmio_attach(k.b, kTseBase, kTseSize, &ops, &tse);
	ASSERT_EQ(k.Load(), 0);
	// Register 0x40 is written twice, first 0 and then 0xFFFF. Comparing the ordered list of
	// writes keeps both, where a comparison of final register contents would see only the second.
	const std::vector<std::pair<uint32_t, uint32_t>> table = {
		{0x00, 0x1201}, {0x04, 0xABCD0123}, {0x08, 0x2B}, {0x0C, 0x22334450}, {0x10, 0xEE11},
		{0x14, 0x5EE}, {0x18, 0x2000}, {0x1C, 0x7EC}, {0x20, 0x10}, {0x24, 0x7EC},
		{0x28, 0x10}, {0x2C, 0x8}, {0x30, 0x8}, {0x34, 0x8}, {0x38, 0x3},
		{0x3C, 0x0}, {0x40, 0x0}, {0x40, 0xFFFF}, {0x5C, 0x0}, {0xE8, 0x0}, {0xEC, 0x0}};
	EXPECT_EQ(tse.writes, table);
}

TEST(Module_Load, Taken_Tse_Window_Is_Reported_And_The_Load_Goes_On)
{
	Kelto_Board k;
	hk_region_take(k.b, kTseBase, kTseSize, "other");
	ASSERT_EQ(k.Load(), 0);
	const long at = hk_log_find(k.b, "tse_init: Unable to request virtual kernel address:0xC0020000 size:0x00000400 name:eth_tse_mem", 0);
	ASSERT_GE(at, 0);
	EXPECT_EQ(hk_log_level(k.b, at), 1); // alert
	// One fewer than the usual seven: the window that another owner holds is not counted.
	EXPECT_EQ(hk_regions_held(k.b), 6);
	k.Unload();
	k.Expect_Nothing_Held();
}

TEST(Module_Load, Taken_Generator_Region_Puts_The_Blocks_In_The_Static_Copy)
{
	Kelto_Board k;
	hk_region_take(k.b, kEthGenBase, kEthGenSize, "other");
	ASSERT_EQ(k.Load(), 0);
	const long at = hk_log_find(k.b, "mem_init: Unable to request virtual kernel address:0xC0030000 size:0x00002000 name:eth_gen_mem", 0);
	ASSERT_GE(at, 0);
	EXPECT_EQ(hk_log_level(k.b, at), 1);

	uint8_t *blocks = k.Gen_Blocks();
	// With the region taken, the module's block pointer must lead to its own array, so all later
	// generator writes land in memory.
	EXPECT_EQ(blocks, k.Bytes("SFP_ETH_GEN_Channels_Static"));
	for (int ch = 0; ch < 32; ch++) {
		EXPECT_EQ(U32(blocks, ch * kGenBlock + kGenE1Mode), 0x1000000u);
		EXPECT_EQ(U32(blocks, ch * kGenBlock + kGenE1Si), 59600u);
		// nothing reached the generator's registers
		EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + ch * kGenBlock + kGenE1Mode, 4), 0u);
	}

	using Set_Fn = void(int, uint32_t, int, uint32_t, int, const uint8_t *, int, int, int);
	const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
	// The arguments are the channel, local address and port, remote address and port, remote MAC,
	// VLAN number, DSCP and VLAN priority; the checks below follow each of them into the blocks.
	k.Call<Set_Fn>("Eth_Gen_Channel_Set", 5, Ip(10, 0, 0, 1), 20010, Ip(10, 0, 0, 2), 30010, mac, 100, 46, 5);
	EXPECT_EQ(U32(blocks, 5 * kGenBlock + kGenSourceUdpPort), 20010u);
	EXPECT_EQ(U32(blocks, 5 * kGenBlock + kGenDestIp), 0x0A000002u);
	EXPECT_EQ(U32(blocks, 5 * kGenBlock + kGenDestPort), 30010u);
	// The MAC is packed with its first byte lowest: 02 11 22 33 becomes 0x33221102, and 44 55
	// becomes 0x5544.
	EXPECT_EQ(U32(blocks, 5 * kGenBlock + kGenDestMac0), 0x33221102u);
	EXPECT_EQ(U32(blocks, 5 * kGenBlock + kGenDestMac1), 0x5544u);
	// Source address, configuration, VLAN and DS are read without the channel offset: they go to
	// block 0 although channel 5 was set.
	EXPECT_EQ(U32(blocks, kGenSourceIp), 0x0A000001u);
	EXPECT_EQ(U32(blocks, kGenConfig), 24u);
	// The priority sits above the VLAN number: 5 << 13 is 40960, plus 100 makes 41060.
	EXPECT_EQ(U32(blocks, kGenVlan), 100u | 5u << 13);
	// The DSCP occupies the upper six bits of the byte, so 46 becomes 184.
	EXPECT_EQ(U32(blocks, kGenDs), 46u << 2);
	EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + 5 * kGenBlock + kGenSourceUdpPort, 4), 0u);

	k.Unload();
	k.Expect_Nothing_Held();
}

TEST(Module_Load, Mapped_Generator_Gets_Its_Load_Values_And_Is_Cleared_At_Unload)
{
	Kelto_Board k;
	ASSERT_EQ(k.Load(), 0);
	for (int ch = 0; ch < 32; ch++) {
		EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + ch * kGenBlock + kGenE1Mode, 4), 0x1000000u);
		EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + ch * kGenBlock + kGenE1SiSum, 4), 59600u);
	}
	k.Unload();
	// The registers are read by physical address because the module's mapping is gone after the
	// unload.
	for (int ch = 0; ch < 32; ch++)
		EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + ch * kGenBlock + kGenE1Mode, 4), 0u);
}

TEST(Module_Load, Generator_Addressing_Keeps_Other_Bits_And_Drops_Priority_Without_Vlan)
{
	Kelto_Board k;
	ASSERT_EQ(k.Load(), 0);
	// The preset is 0xFFFFEABC: upper half set, priority 7, number 0xABC. With VLAN number 0 the
	// call must clear the low 16 bits, ignoring the priority 6 it is given, and leave the upper
	// half alone.
	hk_phys_write(k.b, kEthGenBase + kGenVlan, 0xFFFF0000u | 7u << 13 | 0xABC, 4);
	hk_phys_write(k.b, kEthGenBase + kGenDs, 0x3, 4);
	using Set_Fn = void(int, uint32_t, int, uint32_t, int, const uint8_t *, int, int, int);
	const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
	k.Call<Set_Fn>("Eth_Gen_Channel_Set", 0, Ip(192, 168, 1, 10), 20000, Ip(192, 168, 1, 20), 20000, mac, 0, 63, 6);
	EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + kGenVlan, 4), 0xFFFF0000u);
	// The two low bits set beforehand survive beside the DSCP: 0x3 | 63 << 2 is 0xFF.
	EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + kGenDs, 4), 0x3u | 63u << 2);
	EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + kGenSourceIp, 4), 0xC0A8010Au);
	// block 0 carries the local MAC of channel 0, unknown (all 0xFF) after load
	EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + kGenSourceMac0, 4), 0xFFFFFFFFu);
	EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + kGenSourceMac1, 4), 0xFFFFu);
	EXPECT_EQ(hk_phys_read(k.b, kEthGenBase + kGenOperation, 4), 0u) << "addressing switches nothing";
}

struct Region_Case {
	uint32_t base, size;
	const char *message;
};

// Each instance occupies one region that the load cannot do without.
class Module_Load_Region_Taken : public testing::TestWithParam<Region_Case> {};

TEST_P(Module_Load_Region_Taken, Fails_Busy_With_Its_Message_And_Holds_Nothing)
{
	const Region_Case &c = GetParam();
	Kelto_Board k;
	hk_region_take(k.b, c.base, c.size, "other");
	// The load must give back whatever it had obtained before the step that failed.
	EXPECT_EQ(k.Load(), -kEBUSY);
	EXPECT_GE(hk_log_find(k.b, c.message, 0), 0) << c.message;
	EXPECT_FALSE(hk_module_loaded(k.b));
	k.Expect_Nothing_Held();
}

// The generator and TSE regions are absent because the load goes on without them, as the tests
// above show.
INSTANTIATE_TEST_SUITE_P(
	Steps, Module_Load_Region_Taken,
	testing::Values(
		Region_Case{kFpgaRst, 4, "fpga_rst: Failed to request mem region for FPGA2SDRAM reset registers"},
		Region_Case{0xC0010000, 0x400, "rg_altera: Unable to request virtual kernel address"},
		Region_Case{0xC0000000, 0x10000, "altera: Unable to request virtual kernel address"},
		Region_Case{kGpio2, 0x100, "rg_gpio2: Unable to request virtual kernel address"},
		Region_Case{0xFFF01000, 0x100, "rg_SPI1: Unable to request virtual kernel address"}));

TEST(Module_Load, Unmappable_Regions_Fail_Busy_With_Their_Messages)
{
	for (auto [base, message] : std::vector<std::pair<uint32_t, const char *>>{
		     {kFpgaRst, "Failed to map PORTRSTN address space "},
		     {kGpio2, "Kelto: GPIO2_Mem="}}) {
		Kelto_Board k;
		hk_fail_ioremap(k.b, base);
		EXPECT_EQ(k.Load(), -kEBUSY);
		const long at = hk_log_find(k.b, message, 0);
		ASSERT_GE(at, 0) << message;
		// The GPIO2 line starts the same way on success, where it ends in " - Ok", so only the
		// ending proves the failure.
		if (base == kGpio2) {
			EXPECT_TRUE(std::string(hk_log_line(k.b, at)).ends_with(" - Failed"));
		}
		k.Expect_Nothing_Held();
	}
}

TEST(Module_Load, Failing_Platform_Registration_Is_The_Result_And_Nothing_Is_Held)
{
	// The driver and the device are registered separately, so each is made to fail on a board of
	// its own.
	for (bool driver : {true, false}) {
		Kelto_Board k;
		if (driver)
			hk_fail_platform_driver(k.b, -12);
		else
			hk_fail_platform_device(k.b, -12);
		EXPECT_EQ(k.Load(), -12);
		k.Expect_Nothing_Held();
	}
}

// A failed probe leaves the device registered but unbound: without /dev/kelto and its
// DMA buffers the module has nothing to offer, so the load is refused with the probe's error.
TEST(Module_Load, Taken_Major_Refuses_The_Load_And_Nothing_Is_Held)
{
	Kelto_Board k;
	hk_chrdev_take(k.b, kMajor);
	EXPECT_EQ(k.Load(), -16);
	const long at = hk_log_find(k.b, "kelto: unable to register char device (rc=-16)", 0);
	ASSERT_GE(at, 0);
	EXPECT_EQ(hk_log_level(k.b, at), 4); // warning
	// Holdings are checked one by one here; Expect_Nothing_Held would also ask about the major,
	// which this test has occupied.
	EXPECT_EQ(hk_alloc_live(k.b, -1), 0);
	EXPECT_EQ(hk_alloc_errors(k.b), 0);
	EXPECT_EQ(hk_regions_held(k.b), 0);
	EXPECT_EQ(hk_proc_count(k.b), 0);
}

// Allocations of the load fail in turn, at every call site (its first and its last
// allocation): the load goes on, names the site with the source path, function and line,
// leaves the buffer missing, and the unload frees the rest. Only the generator's buffer
// refuses the load: without it RG[24]/RG[25] would send the FPGA to bus address 0.
TEST(Module_Load, Each_Failing_Allocation_Is_Reported_And_Its_Buffer_Left_Unused)
{
	// Numbers of the allocations to fail, collected from one undisturbed load. They carry over to
	// the later boards only as long as every load allocates in the same order.
	std::vector<long> failing;
	{
		Kelto_Board k;
		ASSERT_EQ(k.Load(), 0);
		const long count = hk_alloc_count(k.b);
		ASSERT_GT(count, 64 + 64);
		std::map<uintptr_t, std::pair<long, long>> sites; // first and last allocation
		for (long n = 1; n <= count; n++) {
			// try_emplace stores (n, n) at a site's first allocation and changes nothing later,
			// while the next line moves the end forward. A site hit by allocations 3, 4 and 5 ends
			// as (3, 5), so 3 and 5 are failed; a site hit once is failed once.
			auto [it, fresh] = sites.try_emplace(hk_alloc_site(k.b, n), n, n);
			it->second.second = n;
		}
		for (const auto &[site, range] : sites) {
			failing.push_back(range.first);
			if (range.second != range.first)
				failing.push_back(range.second);
		}
	}
	int refused = 0;
	for (long n : failing) {
		SCOPED_TRACE("allocation " + std::to_string(n));
		Kelto_Board k;
		hk_fail_alloc_after(k.b, n);
		const int load_rc = k.Load();
		// A refusal is accepted only when the generator's buffer line is absent from the log, and
		// then the load must have cleaned up by itself.
		if (load_rc != 0) {
			EXPECT_EQ(load_rc, -12);
			EXPECT_LT(hk_log_find(k.b, "Kelto: Eth_Gen: dma_buf_addr_eth_gen=", 0), 0)
				<< "refused although the generator's buffer was there";
			EXPECT_GE(hk_log_find(k.b, "kmalloc = 0!!!", 0), 0);
			k.Expect_Nothing_Held();
			refused++;
			continue;
		}
		int errors = 0;
		for (const auto &line : k.Log())
			errors += Matches(line, kAllocError);
		// One injected failure must give exactly one report, so it may not cause further
		// allocation errors.
		EXPECT_EQ(errors, 1);

		const auto &data = k.Sym<kelto_data_t>("kelto_data");
		const auto *channels = &k.Sym<KELTO_E1_Channel_t>("E1_Channels");
		int rings_missing = 0;
		// The 64 entries are 32 receive and 32 transmit channels; a missing ring is one whose Buf
		// is 0.
		for (int i = 0; i < 64; i++)
			rings_missing += channels[i].Buf == 0;
		EXPECT_LE(rings_missing, 1);
		EXPECT_EQ(data.E1_Init, 1);
		// Initialisation is marked as done either way; only its result tells whether every ring
		// exists.
		EXPECT_EQ(data.E1_Init_Res, rings_missing ? 0 : 1);

		// the device still serves its counters
		int rc = 0;
		hk_file *f = hk_chrdev_open(k.b, kMajor, 0, &rc);
		if (f) {
			kelto_data_t out{};
			EXPECT_EQ(hk_file_read(f, &out, sizeof(out)), 64);
			hk_file_release(f);
		}
		// Clearing makes the search for the missing ring below see the unload's lines only.
		hk_log_clear(k.b);
		k.Unload();
		EXPECT_EQ(hk_alloc_live(k.b, -1), 0);
		EXPECT_EQ(hk_alloc_errors(k.b), 0);
		EXPECT_EQ(hk_regions_held(k.b), 0);
		if (rings_missing) {
			EXPECT_GE(hk_log_find(k.b, "].Buf=0", 0), 0) << "unload names the missing ring";
		}
	}
	// Counting over the whole loop proves that one failing allocation, and no other, refuses the
	// load.
	EXPECT_EQ(refused, 1) << "the generator buffer's allocation refuses the load";
}

TEST(Module_Load, Load_Values)
{
	Kelto_Board k;
	ASSERT_EQ(k.Load(), 0);
	const std::vector<std::pair<const char *, int>> scalars = {
		{"E1_Channel_Max", 1}, {"DF", -1600}, {"DSCP", 48}, {"n_max", 2}, {"Altera_Version", 3},
		{"Staff_List_Frames", 8192}, {"ethgen_channels_max", 32}, {"ZEM_Config_Valid", 0},
		{"Drv_Config_Modified", 0}};
	for (auto [name, value] : scalars)
		EXPECT_EQ(k.Sym<int>(name), value) << name;

	const auto *buf_size = &k.Sym<int>("E1_Channel_Buf_Size");
	const auto *buf_half = &k.Sym<int>("E1_Channel_Buf_Half");
	const auto *intervals = &k.Sym<uint32_t>("E1_Channel_Intervals");
	const auto *corr_max = &k.Sym<int>("SI_Corr_Max");
	const auto *corr_saved = &k.Sym<int>("SI_Corr_Saved");
	const auto *restart = &k.Sym<int>("E1_Restart_From_NoLink");
	const auto *hwresp = &k.Sym<int>("hwresp_mode");
	const auto *local_ip = &k.Sym<uint32_t>("Channel_Local_IP");
	const uint8_t *local_mac = k.Bytes("Channel_Local_MAC");
	const uint8_t *remote_mac = k.Bytes("Channel_Remote_MAC");
	const auto *channels = &k.Sym<KELTO_E1_Channel_t>("E1_Channels");
	const auto &config = k.Sym<ZEM_Config_Struct_t>("ZEM_Config");
	const auto &config_prev = k.Sym<ZEM_Config_Struct_t>("ZEM_Config_Prev");
	const auto &drv = k.Sym<Drv_Config_Struct_t>("Drv_Config");
	const auto &drv_prev = k.Sym<Drv_Config_Struct_t>("Drv_Config_Prev");
	// The symbol is an array with one pointer to a history buffer for each channel, so the entries
	// are followed, not read in place.
	const auto **history = &k.Sym<const int32_t *>("E1_Buf_Data_Len_History");
	const uint8_t *log = k.Bytes("LOG_Data");
	const uint8_t *e1_buf = k.Bytes("E1_Buf");
	const std::array<uint8_t, 6> ff = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

	for (int ch = 0; ch < 32; ch++) {
		SCOPED_TRACE("channel " + std::to_string(ch));
		EXPECT_EQ(buf_size[ch], 4000);
		EXPECT_EQ(buf_half[ch], 1000);
		EXPECT_EQ(intervals[ch], 0xFFFFFFFFu);
		EXPECT_EQ(corr_max[ch], 400);
		EXPECT_EQ(corr_saved[ch], -1600);
		EXPECT_EQ(restart[ch], 1);
		EXPECT_EQ(hwresp[ch], 3);
		EXPECT_EQ(local_ip[ch], 0u);
		EXPECT_EQ(std::memcmp(local_mac + 6 * ch, ff.data(), 6), 0);
		EXPECT_EQ(std::memcmp(remote_mac + 6 * ch, ff.data(), 6), 0);

		// Receive entries come first and transmit entries start at index 32.
		const KELTO_E1_Channel_t &rx = channels[ch], &tx = channels[32 + ch];
		EXPECT_NE(rx.Buf, 0u);
		EXPECT_NE(tx.Buf, 0u);
		EXPECT_EQ(tx.e1_staffing_auto, 1);
		// The offset DF is added to the base figure that the generator also receives: -1600 +
		// 59600 = 58000.
		EXPECT_EQ(tx.e1_staffing_value, -1600 + 59600);
		EXPECT_EQ(tx.Correction_Active, 0);
		EXPECT_EQ(tx.Reset_Mode, 0xFF);
		EXPECT_EQ(tx.Service_Data.Master, 1);
		EXPECT_EQ(rx.Service_Data.Master, 1);
		// The steps of 333 sample entries 0, 333, 666 and 999, so both ends of the 1000 are
		// included.
		for (int i = 0; i < 1000; i += 333)
			EXPECT_EQ(history[ch][i], 1000);

		const auto &c = config.Channels[ch];
		EXPECT_EQ(c.Enable, 1);
		EXPECT_EQ(c.Local_Port, 20000 + 2 * ch);
		EXPECT_EQ(c.Remote_Port, 20000 + 2 * ch);
		EXPECT_EQ(static_cast<uint32_t>(c.Remote_IP), Ip(127, 0, 0, 1));
		EXPECT_EQ(c.E1_Buf_Size, 4000);
		EXPECT_EQ(c.Loopback, 0);
		const auto &d = drv.Channels[ch];
		EXPECT_EQ(d.Enable, 1);
		EXPECT_EQ(d.Local_Port, 20000 + 2 * ch);
		EXPECT_EQ(d.Remote_Port, 20000 + 2 * ch);
		EXPECT_EQ(static_cast<uint32_t>(d.Remote_IP), Ip(127, 0, 0, 1));
		EXPECT_EQ(d.E1_Buf_Size, 4000);

		const uint8_t *l = log + kLogChannels + kLogChannelSize * ch;
		EXPECT_EQ(U32(l, 0), Ip(127, 0, 0, 1));
		EXPECT_EQ(U32(l, 4), Ip(127, 0, 0, 1));
		EXPECT_EQ(U32(l, 8), 20000u + 2 * ch);
		EXPECT_EQ(U32(l, 12), 20000u + 2 * ch);
		EXPECT_EQ(std::memcmp(l + 16, ff.data(), 6), 0);
		EXPECT_EQ(U32(l, 24), 4000u);
		EXPECT_EQ(U32(l, 28), 976u);
		// The record has only 32 bits for the buffer's address, so on a 64-bit host the expected
		// pointer is cut to its low half. Buffers are 100000 bytes apart.
		EXPECT_EQ(U32(l, 32), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e1_buf + 100000 * ch)));
		EXPECT_EQ(U32(l, 36), 508160u);
		EXPECT_EQ(U32(l, 40), 1000000u);
	}
	EXPECT_EQ(std::memcmp(&config.Common, std::vector<uint8_t>(sizeof(config.Common)).data(), sizeof(config.Common)), 0);
	EXPECT_EQ(std::memcmp(&config, &config_prev, sizeof(config)), 0);
	EXPECT_EQ(std::memcmp(&drv, &drv_prev, sizeof(drv)), 0);
	EXPECT_EQ(U32(log, 0), 19808u);
	EXPECT_EQ(U32(log, 4), 80u);
	EXPECT_EQ(U32(log, 8), 488u);
	EXPECT_EQ(U32(log, 12), 128u);

	const uint8_t *ff_buf = k.Sym<uint8_t *>("Buf_0xFF");
	ASSERT_NE(ff_buf, nullptr);
	EXPECT_EQ(ff_buf[0], 0xFF);
	EXPECT_EQ(ff_buf[199999], 0xFF);

	const auto &data = k.Sym<kelto_data_t>("kelto_data");
	// The compare covers all 64 bytes, so every counter not set here must be zero after a load.
	kelto_data_t expected{};
	expected.irq_set_res = -1;
	expected.E1_Init = 1;
	expected.E1_Init_Res = 1;
	EXPECT_EQ(std::memcmp(&data, &expected, sizeof(data)), 0);
	for (const char *zero : {"ZEM_State", "ZEM_Statistic", "Drv_Packet_Statistics", "Drv_State"}) {
		// A symbol carries no size, so the length to compare is chosen by name; the last branch is
		// 32 * 48 = 1536 bytes.
		const size_t size = std::string(zero) == "ZEM_State" ? sizeof(ZEM_State_Struct_t)
				  : std::string(zero) == "ZEM_Statistic" ? sizeof(ZEM_Statistic_Struct_t)
				  : std::string(zero) == "Drv_State" ? sizeof(Drv_State_Struct_t)
								  : 32 * sizeof(Drv_Packet_Statistics_t);
		EXPECT_EQ(std::memcmp(k.Bytes(zero), std::vector<uint8_t>(size).data(), size), 0) << zero;
	}
}

// The fixture loads the module but leaves opening to the test, so a test can fill the counters
// before the open changes them.
class Device : public testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(k.Load(), 0); }
	kelto_data_t &Data() { return k.Sym<kelto_data_t>("kelto_data"); }
	hk_file *Open()
	{
		int rc = -1;
		hk_file *f = hk_chrdev_open(k.b, kMajor, 0, &rc);
		EXPECT_EQ(rc, 0);
		return f;
	}
	Kelto_Board k;
};

TEST_F(Device, Open_Clears_The_Interrupt_Count_Only)
{
	kelto_data_t &d = Data();
	int32_t *words = reinterpret_cast<int32_t *>(&d);
	// The record is 16 words of four bytes. Giving each a distinct non-zero value, 100 to 115,
	// makes any unintended clearing or increment visible.
	for (int i = 0; i < 16; i++)
		words[i] = 100 + i;
	kelto_data_t before = d;
	hk_file *f = Open();
	ASSERT_NE(f, nullptr);
	// The copy taken before the open gets the two permitted changes, and the whole record must
	// then equal it.
	before.open_count += 1;
	before.irq_count = 0;
	EXPECT_EQ(std::memcmp(&d, &before, sizeof(d)), 0);
	hk_file_release(f);
	EXPECT_EQ(d.release_count, before.release_count + 1);
}

TEST_F(Device, Read_Returns_The_Counter_Record_Cut_To_The_Callers_Length)
{
	hk_file *f = Open();
	ASSERT_NE(f, nullptr);
	Data().irq_count_total = 0x11223344;

	std::array<uint8_t, 100> buf;
	// The filler shows where the driver stopped writing.
	buf.fill(0xEE);
	ASSERT_EQ(hk_file_read(f, buf.data(), buf.size()), 64);
	// The record is compared after the read, so the copy handed out must already include this read
	// in read_count.
	EXPECT_EQ(std::memcmp(buf.data(), &Data(), 64), 0);
	EXPECT_EQ(Data().read_count, 1);
	EXPECT_EQ(buf[64], 0xEE);

	buf.fill(0xEE);
	ASSERT_EQ(hk_file_read(f, buf.data(), 10), 10);
	EXPECT_EQ(std::memcmp(buf.data(), &Data(), 10), 0);
	EXPECT_EQ(buf[10], 0xEE) << "nothing past the caller's length";
	EXPECT_EQ(hk_file_read(f, buf.data(), 0), 0);

	// A failing copy to the caller yields 0 bytes, not an error code.
	hk_fail_copy_user_after(k.b, 1);
	EXPECT_EQ(hk_file_read(f, buf.data(), 64), 0);
	// The four are the full, the shortened, the zero-length and the failed read; each one counts.
	EXPECT_EQ(Data().read_count, 4);
	hk_file_release(f);
}

TEST(Module_Boards, Two_Boards_Each_Have_Their_Own_Module)
{
	Kelto_Board a("a"), b("b");
	ASSERT_EQ(a.Load(), 0);
	ASSERT_EQ(b.Load(), 0);
	// Different addresses show that the second load got its own copy of the module's variables.
	EXPECT_NE(&a.Sym<kelto_data_t>("kelto_data"), &b.Sym<kelto_data_t>("kelto_data"));
	hk_file *f = hk_chrdev_open(a.b, kMajor, 0, nullptr);
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(a.Sym<kelto_data_t>("kelto_data").open_count, 1);
	EXPECT_EQ(b.Sym<kelto_data_t>("kelto_data").open_count, 0);
	hk_file_release(f);
	EXPECT_NE(a.Sym<uint32_t>("dma_addr_eth_gen"), 0u);
	EXPECT_EQ(a.regs.rg[24], a.Sym<uint32_t>("dma_addr_eth_gen") & 0xFFFF);
	EXPECT_EQ(b.regs.rg[24], b.Sym<uint32_t>("dma_addr_eth_gen") & 0xFFFF);
	a.Unload();
	// Unloading one board must leave the other's device registered, although both use the same
	// major.
	EXPECT_TRUE(hk_chrdev_registered(b.b, kMajor));
	b.Unload();
	a.Expect_Nothing_Held();
	b.Expect_Nothing_Held();
}

} // namespace

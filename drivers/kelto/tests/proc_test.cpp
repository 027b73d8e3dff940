// The /proc/kelto entries: tables of a fresh module against golden texts, every write
// command and its effect, malformed and refused command lines, and readers that take
// the text in small pieces.
#include "framer_board.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace framer_test {
namespace {

// Physical base of the generator's registers. Channel blocks of 128 bytes follow it, counted from
// 0, while the command lines count channels from 1.
constexpr uint32_t kEthGenPhys = 0xC0030000u;

// Each line is its prefix followed by "0x" and eight upper-case hex digits.
bool Address_Lines(const std::string &text, const std::vector<std::string> &prefixes)
{
	std::istringstream in(text);
	std::string line;
	size_t i = 0;
	for (; std::getline(in, line); i++) {
		if (i >= prefixes.size())
			return false;
		const std::string &p = prefixes[i];
		if (line.rfind(p, 0) != 0)
			return false;
		// A title's prefix ends in a colon, so whatever follows it on the line is not looked at.
		// An address prefix must therefore end in something else, such as the space after its
		// colon.
		if (p.back() == ':')
			continue; // a title line
		// Exact length: with a 29-character prefix the line must have 39 characters, so a seventh
		// or ninth digit fails as well as a missing "0x".
		if (line.size() != p.size() + 2 + 8 || line.compare(p.size(), 2, "0x"))
			return false;
		for (size_t k = p.size() + 2; k < line.size(); k++)
			if (!std::isxdigit(static_cast<unsigned char>(line[k])) ||
			    std::islower(static_cast<unsigned char>(line[k])))
				return false;
	}
	// The count catches missing lines at the end, which the loop can't see. The newline is tested
	// apart because getline accepts a last line without one.
	return i == prefixes.size() && !text.empty() && text.back() == '\n';
}

// Binary mode keeps the comparison exact to the byte. A file that can't be opened gives an empty
// string, so a missing golden text shows up as a mismatch.
std::string Golden(const std::string &name)
{
	std::ifstream in(std::string(ZEM_TEST_DATA) + "/proc_" + name + ".txt", std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

class Proc_Test : public Framer_Test {
protected:
	// Owns one open handle and releases it at the end of the scope. Don't copy it: both copies
	// would release the same handle.
	struct File {
		hk_file *f = nullptr;
		~File() { hk_file_release(f); }
	};

	hk_file *open(const std::string &entry)
	{
		int rc = 0;
		hk_file *f = hk_proc_open(board->b, ("kelto/" + entry).c_str(), &rc);
		// EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
		// The failure is recorded and the caller gets the null handle.
		EXPECT_NE(f, nullptr) << entry << " rc " << rc;
		return f;
	}

	// One read() call of at most len bytes; "" at end of file.
	std::string read_once(const std::string &entry, size_t len = 65536)
	{
		File file{ open(entry) };
		std::string buf(len, '\0');
		long r = hk_file_read(file.f, buf.data(), len);
		EXPECT_GE(r, 0);
		EXPECT_LE(r, static_cast<long>(len));
		buf.resize(r > 0 ? r : 0);
		return buf;
	}

	// Reads of chunk bytes until a read returns 0; every read's text, in order.
	std::vector<std::string> read_all(const std::string &entry, size_t chunk = 65536)
	{
		// One handle for the whole pass, as the read position has to carry over from one read to
		// the next.
		File file{ open(entry) };
		std::vector<std::string> reads;
		std::string buf(chunk, '\0');
		// Bounds an entry that never reports its end. In one-byte pieces a text of N bytes takes N
		// + 1 reads, so the limit also caps such texts at 99999 bytes.
		for (int guard = 0; guard < 100000; guard++) {
			long r = hk_file_read(file.f, buf.data(), chunk);
			EXPECT_GE(r, 0);
			EXPECT_LE(r, static_cast<long>(chunk));
			if (r <= 0)
				return reads;
			// Each read stays a separate element, so a test can check how the driver splits a
			// table as well as what it says.
			reads.emplace_back(buf.data(), r);
		}
		ADD_FAILURE() << entry << " never ends";
		return reads;
	}

	std::string read_text(const std::string &entry, size_t chunk = 65536)
	{
		std::string text;
		for (auto &r : read_all(entry, chunk))
			text += r;
		return text;
	}

	// The text goes down with its length and no terminating zero counted. The result is the number
	// of bytes the entry says it took, which callers compare with the line's full length.
	long write(const std::string &entry, const std::string &text)
	{
		File file{ open(entry) };
		return hk_file_write(file.f, text.data(), text.size());
	}

	// Looks up a module array by its symbol name. Elements count from 0, so channel 6 of a command
	// line is element 5.
	int *array(const char *name) { return board->sym<int>(name); }

	uint32_t gen(int ch, unsigned offset)
	{
		// For example gen(2, 56) reads 0xC0030000 + 256 + 56 = 0xC0030138, a register of the
		// channel that commands call 3.
		return hk_phys_read(board->b, kEthGenPhys + 128u * ch + offset, 4);
	}
};

// ---------------------------------------------------------------- fresh tables

class Proc_Golden : public Proc_Test, public ::testing::WithParamInterface<const char *> {};

TEST_P(Proc_Golden, FreshModuleReadsTheGoldenTableThenEnds)
{
	const std::string entry = GetParam();
	EXPECT_EQ(read_text(entry), Golden(entry));
	// the text comes again on the next pass
	EXPECT_EQ(read_text(entry), Golden(entry));
}

// rst_cnt can't join this list, because loading the module already leaves a 1 in its row 6. Its
// golden text is compared after the counters are set to 0.
INSTANTIATE_TEST_SUITE_P(Entries, Proc_Golden,
			 ::testing::Values("ethgen", "tse", "hwresp", "dbl", "bits", "f", "log"));

TEST_F(Proc_Test, CountersTableShowsEntryNAsRowN)
{
	EXPECT_NE(read_text("rst_cnt").find("[06]           1\n"), std::string::npos)
		<< "the load is counted as entry 6";
	// Ten characters and the newline make 11. The next command has no newline and must work just
	// the same.
	EXPECT_EQ(write("rst_cnt", "set 1-32 0\n"), 11);
	EXPECT_EQ(read_text("rst_cnt"), Golden("rst_cnt"));
	EXPECT_EQ(write("rst_cnt", "set 6 7"), 7);
	EXPECT_EQ(array("reset_count")[5], 7);
	EXPECT_NE(read_text("rst_cnt").find("[06]           7\n"), std::string::npos);
	write("rst_cnt", "set 6 0");
	EXPECT_EQ(array("reset_count")[5], 0);
}

TEST_F(Proc_Test, FAndLogShowALinkedChannel)
{
	// the log record: 16 bytes of sizes, the 80-byte device part, 488 bytes per channel
	uint8_t *log = board->sym<uint8_t>("LOG_Data");
	// Returns a reference, so the test can plant values straight in the record. Field 68 of
	// channel 5 lies at 96 + 488 * 5 + 68 = 2604.
	auto field = [&](int ch, size_t off) -> int32_t & {
		return *reinterpret_cast<int32_t *>(log + 96 + 488 * ch + off);
	};
	// The array holds two blocks of kChannels entries, and the second block is used here. Index 5
	// appears as [05] in both tables, so their rows count from 0, unlike those of dbl or hwresp.
	KELTO_E1_Channel_t &tx = board->sym<KELTO_E1_Channel_t>("E1_Channels")[kChannels + 5];

	tx.Link = 1;
	tx.Service_Data.SI_Summ = 59600;
	field(5, 68) = 12;  // e1_buf_len_max_4
	field(5, 84) = 36;  // Packet_Payload
	field(5, 56) = 2000; // e1_buf_len_max_max_max, against the logged half of 976
	EXPECT_EQ(read_text("f"), "F:\n Ch  SI_Summ   max4 payload\n[05]   59600     12      36\n");
	// The 48 in this row is 2000 - 2 * 976, the peak less twice the half fill.
	EXPECT_NE(read_text("log").find("\n[05]          0       0       0            0       0      0   2000"
					"                0       48   +3 Hz        36       0\n"),
		  std::string::npos);
}

// ---------------------------------------------------------------- reading

TEST_F(Proc_Test, SingleTextEntryGivesItsTextThenEndOfFileThenTheTextAgain)
{
	File file{ open("hwresp") };
	std::string buf(65536, '\0');
	long first = hk_file_read(file.f, buf.data(), buf.size());
	ASSERT_GT(first, 0);
	// The read that returns 0 also rewinds the entry, which is why a third read on the same handle
	// starts over.
	EXPECT_EQ(hk_file_read(file.f, buf.data(), buf.size()), 0);
	EXPECT_EQ(hk_file_read(file.f, buf.data(), buf.size()), first);
}

TEST_F(Proc_Test, SmallPieceReaderGetsEveryTableWholeAndThenTheEnd)
{
	// ethgen and dma hand out their text in several parts even to a large reader, so small pieces
	// must also cross the joints between parts without loss or repetition.
	for (const char *entry : { "ethgen", "tse", "dbl", "hwresp", "rst_cnt", "log", "bits", "dma" }) {
		const std::string whole = read_text(entry);
		ASSERT_FALSE(whole.empty()) << entry;
		for (size_t chunk : { 1u, 7u, 64u }) {
			auto reads = read_all(entry, chunk);
			std::string text;
			for (auto &r : reads) {
				EXPECT_LE(r.size(), chunk) << entry;
				text += r;
			}
			EXPECT_EQ(text, whole) << entry << " in pieces of " << chunk;
		}
	}
}

TEST_F(Proc_Test, PiecesSurviveAnotherEntryUsingTheSharedBuffer)
{
	const std::string whole = read_text("dbl");
	File file{ open("dbl") };
	std::string text, buf(100, '\0');
	// At most 1000 reads of 100 bytes. If the end has not come by then, the text differs from the
	// whole and the comparison after the loop fails.
	for (int guard = 0; guard < 1000; guard++) {
		long r = hk_file_read(file.f, buf.data(), buf.size());
		ASSERT_GE(r, 0);
		if (!r)
			break;
		text.append(buf.data(), r);
		// Had the open dbl handle kept its place in the shared buffer alone, its next piece would
		// now carry hwresp text.
		read_text("hwresp"); // rebuilds the shared buffer in between
	}
	EXPECT_EQ(text, whole);
}

TEST_F(Proc_Test, EthgenTableComesHalfTheChannelsPerRead)
{
	auto reads = read_all("ethgen");
	// 32 channels at 16 per read.
	ASSERT_EQ(reads.size(), 2u);
	EXPECT_EQ(reads[0].rfind("EthGen(32):\n", 0), 0u);

	// Half of 5 is rounded down to 2 rows per read, giving parts of 2, 2 and 1. With a single
	// channel the half would be 0, yet one row must still come out.
	ASSERT_EQ(write("ethgen", "channels 5"), 10);
	reads = read_all("ethgen");
	ASSERT_EQ(reads.size(), 3u);
	// Picks out table rows by their start, two digits and a space, which passes over the title and
	// the column heads.
	auto first_rows = [](const std::string &part) {
		std::vector<std::string> chs;
		std::istringstream in(part);
		for (std::string line; std::getline(in, line);)
			if (line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
			    std::isdigit(static_cast<unsigned char>(line[1])) && line[2] == ' ')
				chs.push_back(line.substr(0, 2));
		return chs;
	};
	EXPECT_EQ(first_rows(reads[0]), (std::vector<std::string>{ "01", "02" }));
	EXPECT_EQ(first_rows(reads[1]), (std::vector<std::string>{ "03", "04" }));
	EXPECT_EQ(first_rows(reads[2]), (std::vector<std::string>{ "05" }));

	write("ethgen", "channels 1");
	reads = read_all("ethgen");
	ASSERT_EQ(reads.size(), 1u);
	EXPECT_EQ(std::count(reads[0].begin(), reads[0].end(), '\n'), 2);

	// 33 and 0 lie just outside 1...32. Both are dropped and the limit keeps its last good value.
	write("ethgen", "channels 33");
	EXPECT_EQ(board->var("ethgen_channels_max"), 1);
	write("ethgen", "channels 0");
	EXPECT_EQ(board->var("ethgen_channels_max"), 1);
}

// ---------------------------------------------------------------- help texts

struct Help_Case {
	const char *entry;
	const char *first_line;
	// Newlines in the whole help text, title included. A command added to a help text needs this
	// count raised.
	int lines;
};

// The test framework prints parameters through this operator, so failures name the entry instead
// of dumping raw bytes.
std::ostream &operator<<(std::ostream &os, const Help_Case &c) { return os << c.entry; }

class Proc_Help : public Proc_Test, public ::testing::WithParamInterface<Help_Case> {};

TEST_P(Proc_Help, HelpIsShownOnceThenTheTableAgain)
{
	const Help_Case &c = GetParam();
	const std::string table = read_text(c.entry);

	EXPECT_EQ(write(c.entry, "help\n"), 5);
	auto reads = read_all(c.entry);
	// Help comes in one part even for ethgen, whose table takes two, so the split by channels must
	// not apply to it.
	ASSERT_EQ(reads.size(), 1u);
	EXPECT_EQ(reads[0].rfind(std::string(c.first_line) + "\n", 0), 0u);
	EXPECT_EQ(std::count(reads[0].begin(), reads[0].end(), '\n'), c.lines);
	EXPECT_EQ(read_text(c.entry), table);
}

INSTANTIATE_TEST_SUITE_P(Entries, Proc_Help,
			 ::testing::Values(Help_Case{ "dbl", "dbl Help:", 11 },
					   Help_Case{ "hwresp", "hwresp Help:", 4 },
					   Help_Case{ "rst_cnt", "rst_cnt Help:", 4 },
					   Help_Case{ "ethgen", "EthGen Help:", 21 },
					   Help_Case{ "tse", "Tse Help:", 6 }));

TEST_F(Proc_Test, GetCancelsAPendingHelp)
{
	const std::string table = read_text("dbl");
	write("dbl", "help");
	write("dbl", "get");
	EXPECT_EQ(read_text("dbl"), table);
}

// The request is shared but the text belongs to the entry being read: tse shows its own help and
// uses the request up, leaving ethgen with its table.
TEST_F(Proc_Test, EthgenAndTseShareOneHelpRequest)
{
	const std::string table = read_text("ethgen");
	write("ethgen", "help");
	EXPECT_EQ(read_text("tse").rfind("Tse Help:\n", 0), 0u);
	EXPECT_EQ(read_text("ethgen"), table);
}

// ---------------------------------------------------------------- switches

struct Switch_Case {
	const char *command;
	const char *array;
	const char *any; // flag that follows the array, or nullptr
	// Both ends are inclusive. Channels outside them must still hold 0, so the command's value
	// should differ from 0 for the test to prove a change.
	int first, last; // 1-based channels that change
	int value;
	// Counted from 0. The row label takes cell 0 of the printed row, so column 7 is cell 8.
	int column; // of the eight switch columns
};

std::ostream &operator<<(std::ostream &os, const Switch_Case &c) { return os << '"' << c.command << '"'; }

class Proc_Dbl : public Proc_Test, public ::testing::WithParamInterface<Switch_Case> {};

TEST_P(Proc_Dbl, CommandSetsTheChannelsSwitchAndTheTableShowsIt)
{
	const Switch_Case &c = GetParam();
	int *values = array(c.array);
	const std::string line = std::string(c.command) + "\n";

	ASSERT_EQ(write("dbl", line), static_cast<long>(line.size()));
	for (int ch = 1; ch <= kChannels; ch++)
		EXPECT_EQ(values[ch - 1], ch >= c.first && ch <= c.last ? c.value : 0) << "channel " << ch;
	if (c.any) {
		EXPECT_EQ(board->var(c.any), 1);
	}
	// the table's row of the first channel shows the value in the switch's column
	const std::string text = read_text("dbl");
	char label[8];
	// The leading newline ties the match to the start of a row. Channel 3 gives "[03] " and the
	// rows count from 1.
	std::snprintf(label, sizeof(label), "\n[%02d] ", c.first);
	const size_t at = text.find(label);
	ASSERT_NE(at, std::string::npos);
	std::istringstream row(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
	std::vector<std::string> cells;
	for (std::string cell; row >> cell;)
		cells.push_back(cell);
	// The label and eight switches. ASSERT stops here on a short row, before the index below could
	// run past the end.
	ASSERT_EQ(cells.size(), 9u);
	EXPECT_EQ(cells[1 + c.column], std::to_string(c.value));
}

// A range that starts on a valid channel and ends too high is cut: 30-99 sets channels 30, 31 and
// 32.
INSTANTIATE_TEST_SUITE_P(
	Commands, Proc_Dbl,
	::testing::Values(Switch_Case{ "dbl 3 1", "dbl_on_off_ch", "dbl_on_off", 3, 3, 1, 0 },
			  Switch_Case{ "req 2-4 5", "dbl_req_out_on_off_ch", "dbl_req_out_on_off", 2, 4, 5, 1 },
			  Switch_Case{ "blockreq 1-32 1", "dbl_blockreq_out_on_off_ch", nullptr, 1, 32, 1, 2 },
			  Switch_Case{ "blockresp 32 1", "dbl_blockresp_out_on_off_ch", nullptr, 32, 32, 1, 3 },
			  Switch_Case{ "blocktx 7 1", "dbl_blocktx_on_off_ch", nullptr, 7, 7, 1, 4 },
			  Switch_Case{ "backtx 8-9 2", "dbl_backtx_on_off_ch", nullptr, 8, 9, 2, 5 },
			  Switch_Case{ "nocopy1 10 1", "dbl_nocopy1", nullptr, 10, 10, 1, 6 },
			  Switch_Case{ "drop_all 30-99 1", "dbl_drop_all", nullptr, 30, 32, 1, 7 }));

TEST_F(Proc_Test, DoubleSendFlagFollowsTheChannelsAndTheTableHeader)
{
	write("dbl", "dbl 3 1");
	write("dbl", "dbl 5 1");
	EXPECT_EQ(read_text("dbl").rfind("dbl:on req:off\n", 0), 0u);
	// Channel 5 is still on, so the common flag must stay 1. It falls when the last channel goes
	// off, not at the first "off" command.
	write("dbl", "dbl 3 0");
	EXPECT_EQ(board->var("dbl_on_off"), 1);
	write("dbl", "dbl 5 0");
	EXPECT_EQ(board->var("dbl_on_off"), 0);
	EXPECT_EQ(read_text("dbl").rfind("dbl:off req:off\n", 0), 0u);
}

TEST_F(Proc_Test, HwrespSetsTheResponseModeOfChannels)
{
	int *mode = array("hwresp_mode");

	write("hwresp", "hwresp 1-32 1");
	for (int ch = 0; ch < kChannels; ch++)
		EXPECT_EQ(mode[ch], 1);
	write("hwresp", "hwresp 2 0");
	EXPECT_EQ(mode[1], 0);
	// Matching two rows at once shows that clearing channel 2 left its neighbour at 1.
	EXPECT_NE(read_text("hwresp").find("[02]           0\n[03]           1\n"), std::string::npos);
}

// ---------------------------------------------------------------- malformed and refused lines

struct Bad_Line {
	const char *line;
	const char *message; // kernel log text, or nullptr when silently ignored
};

std::ostream &operator<<(std::ostream &os, const Bad_Line &c)
{
	os << '"';
	for (const char *p = c.line; *p; p++)
		os << (*p == '\n' ? "\\n" : std::string(1, *p));
	return os << '"';
}

class Proc_Bad_Line : public Proc_Test, public ::testing::WithParamInterface<Bad_Line> {};

TEST_P(Proc_Bad_Line, ChangesNothing)
{
	const Bad_Line &c = GetParam();
	int *mode = array("hwresp_mode");
	std::vector<int> before(mode, mode + kChannels);
	// Taken before the write, so that the search below starts at new messages and can't match an
	// earlier one.
	const long log_before = static_cast<long>(hk_log_count(board->b));

	// Even a refused line counts as fully taken. A short count would make an ordinary writer send
	// the rest as another command.
	EXPECT_EQ(write("hwresp", c.line), static_cast<long>(std::strlen(c.line)));
	EXPECT_EQ(std::vector<int>(mode, mode + kChannels), before);
	if (c.message) {
		EXPECT_GE(hk_log_find(board->b, c.message, log_before), 0) << c.line;
	} else {
		EXPECT_EQ(static_cast<long>(hk_log_count(board->b)), log_before) << c.line;
	}
}

// A channel number too big for 64 bits is refused as out of range and must not wrap into a valid
// one. An oversized value, by contrast, makes the line malformed and is dropped without a message.
INSTANTIATE_TEST_SUITE_P(
	Lines, Proc_Bad_Line,
	::testing::Values(Bad_Line{ "hwresp 0 1", "Kelto: /proc/kelto/hwresp: channels 0 outside 1...32 - refused" },
			  Bad_Line{ "hwresp 33 1", "Kelto: /proc/kelto/hwresp: channels 33 outside 1...32 - refused" },
			  Bad_Line{ "hwresp 0-4 1", "channels 0-4 outside" },
			  Bad_Line{ "hwresp 5-3 1", "channels 5-3 outside" },
			  Bad_Line{ "hwresp 99999999999999999999 1", "outside 1...32 - refused" },
			  Bad_Line{ "hwresp x 1", nullptr }, Bad_Line{ "hwresp 1", nullptr },
			  Bad_Line{ "hwresp 1 x", nullptr }, Bad_Line{ "hwresp 1 2 3", nullptr },
			  Bad_Line{ "hwresp 1 99999999999", nullptr }, Bad_Line{ "", nullptr },
			  Bad_Line{ "\n", nullptr }, Bad_Line{ "hwresp1 1", nullptr },
			  Bad_Line{ "HWRESP 1 1", nullptr }));

// A line of 4096 bytes or more: its first 4095 are the command, and the write
// reports every byte taken.
TEST_F(Proc_Test, LineLongerThanTheCommandBufferIsCutAndTakenWhole)
{
	int *mode = array("hwresp_mode");
	// whole, the line would carry a third argument and change nothing
	std::string line = "hwresp 1 2";
	// Padding to 4095 puts the "9" at byte 4096, the first one cut off. What is left is a valid
	// command with trailing spaces.
	line.resize(4095, ' ');
	line += "9";

	EXPECT_EQ(write("hwresp", line), 4096);
	EXPECT_EQ(mode[0], 2);

	line = "hwresp 1 1";
	line.resize(4095, ' ');
	// Exactly 4095 bytes still fit, so here nothing is cut.
	EXPECT_EQ(write("hwresp", line), 4095);
	EXPECT_EQ(mode[0], 1);

	// The first 4095 bytes hold an endless range end and never reach the value, so the line is
	// malformed, while the count returned still covers the full megabyte.
	std::string huge(1 << 20, '7');
	const std::string dbl = "dbl 1-" + huge + " 1";
	EXPECT_EQ(write("dbl", dbl), static_cast<long>(dbl.size()));
	EXPECT_EQ(board->var("dbl_on_off"), 0);
}

TEST_F(Proc_Test, WritesToTheTablesOnlyEntriesAreTakenAndIgnored)
{
	for (const char *entry : { "log", "bits", "f" }) {
		const std::string before = read_text(entry);
		EXPECT_EQ(write(entry, "anything 1-3 4\n"), 15);
		EXPECT_EQ(read_text(entry), before);
	}
}

// ---------------------------------------------------------------- dma

TEST_F(Proc_Test, DmaPrintDumpsTheGeneratorStoreIn16Reads)
{
	const uint32_t bus = *board->sym<uint32_t>("dma_addr_eth_gen");
	uint8_t *store = *board->sym<uint8_t *>("dma_buf_addr_eth_gen");
	ASSERT_NE(store, nullptr);
	// Reads step through four channel areas of 65536 bytes, showing the first 512 bytes of each of
	// four kilobytes. Area 1, kilobyte 1 is therefore read 1 * 4 + 1 = 5.
	store[65536 + 1024] = 0xAB; // channel area 1, second kilobyte: read 5
	store[65536 + 1024 + 511] = 0xCD;

	auto reads = read_all("dma");
	ASSERT_EQ(reads.size(), 16u);
	EXPECT_EQ(reads[0].rfind("DMA Addr: 0x", 0), 0u);
	// The first newline and the start of the position line coincide, so nothing stands between the
	// address line and the first position.
	EXPECT_EQ(reads[0].find("\npos:       0 00:0\n"), reads[0].find('\n'));
	EXPECT_EQ(reads[5].rfind("pos:   66560 01:1024\n AB 00", 0), 0u);
	EXPECT_NE(reads[5].find(" 00 CD\n\n"), std::string::npos);
	EXPECT_EQ(reads[15].rfind("pos:  199680 03:3072\n", 0), 0u);
	// Three characters per byte dumped. The position line has 21 characters, or 18 where the
	// offset in the area is a lone 0, at each fourth read. Read 0 is left out because it also
	// carries the address line.
	for (size_t k = 1; k < reads.size(); k++)
		EXPECT_EQ(reads[k].size(), (k % 4 ? 21u : 18u) + 512u * 3 + 8 + 1) << "read " << k;
	// the dump puts the generator buffer's address into RG[24]/RG[25]
	EXPECT_EQ(board->regs.rg[24], bus & 0xFFFF);
	// The 32-bit bus address is split over two 16-bit registers, low half first: 0x12345678 would
	// give 0x5678 and 0x1234.
	EXPECT_EQ(board->regs.rg[25], bus >> 16);
}

TEST_F(Proc_Test, DmaModesHelpSequenceAndNone)
{
	uint8_t *store = *board->sym<uint8_t *>("dma_buf_addr_eth_gen");
	ASSERT_NE(store, nullptr);
	const uint8_t ip_slot[] = { 0x08, 0x00 };
	const uint8_t vlan_slot[] = { 0x81, 0x00 };
	std::memcpy(store + 12, ip_slot, 2);
	// The sequence number is big-endian, so 0x12 0x34 reads as 4660. It sits at 44 in an untagged
	// frame and at 48 behind a VLAN tag, which adds four bytes.
	store[44] = 0x12, store[45] = 0x34;
	std::memcpy(store + 1024 + 12, vlan_slot, 2);
	store[1024 + 48] = 0x00, store[1024 + 49] = 0x07;
	store[2048 + 12] = 0x88; // another type: read like the slot before it
	store[2048 + 48] = 0x00, store[2048 + 49] = 0x09;

	write("dma", "help");
	auto reads = read_all("dma");
	ASSERT_EQ(reads.size(), 1u);
	EXPECT_EQ(reads[0].rfind("DMA Help:\nhelp                    - show this help (once);\n", 0), 0u);
	EXPECT_TRUE(read_all("dma").empty()); // print mode went off with help

	write("dma", "seq");
	reads = read_all("dma");
	ASSERT_EQ(reads.size(), 1u);
	std::istringstream lines(reads[0]);
	std::vector<std::string> l;
	for (std::string s; std::getline(lines, s);)
		l.push_back(s);
	ASSERT_EQ(l.size(), 8u);
	EXPECT_EQ(l[0].rfind("[00]  4660 packet_type=0x0800   00 00", 0), 0u);
	EXPECT_EQ(l[1].rfind("[01]     7 packet_type=0x8100  ", 0), 0u);
	EXPECT_EQ(l[2].rfind("[02]     9 packet_type=0x8800  ", 0), 0u);
	// Each line ends with 64 bytes of the slot at three characters apiece.
	EXPECT_EQ(l[0].size(), std::string("[00]  4660 packet_type=0x0800  ").size() + 64 * 3);

	write("dma", "print");
	EXPECT_EQ(read_all("dma").size(), 16u);
}

TEST_F(Proc_Test, DmaSwitchesTheRedLeds)
{
	write("dma", "led_red_off\n");
	// The flag has the inverse sense: 1 means the LEDs are off.
	EXPECT_EQ(board->var("LED_RED_OFF"), 1);
	write("dma", "led_red_on\n");
	EXPECT_EQ(board->var("LED_RED_OFF"), 0);
}

// ---------------------------------------------------------------- ethgen and tse

TEST_F(Proc_Test, EthgenCommandsWriteTheBlockAndTheTableShowsIt)
{
	for (const char *line : { "local_ip 1 10.1.2.3", "local_port 1 5000", "local_mac 1 00:11:22:AA:bb:CC",
				  "remote_ip 1 192.168.0.200", "remote_port 1 6000",
				  "remote_mac 1 FF:EE:DD:CC:BB:AA", "frames 1 12", "vlan 1 100", "qos 1 5",
				  "dscp 1 46", "rtp_type 1 41", "e1_mode 1 16843056", "enable 1" })
		EXPECT_EQ(write("ethgen", line), static_cast<long>(std::strlen(line))) << line;

	EXPECT_EQ(gen(0, 40), 0x0A010203u);
	EXPECT_EQ(gen(0, 16), 0xAA221100u);
	EXPECT_EQ(gen(0, 20), 0xCCBBu);
	// The frame count is stored doubled: 12 becomes 24, though the table shows 12 again.
	EXPECT_EQ(gen(0, 4), 24u);
	// Type 41 is 0x29, written together with bit 15.
	EXPECT_EQ(gen(0, 64), 0x8029u);
	EXPECT_EQ(gen(0, 32), 1u);
	EXPECT_EQ(board->sym<int>("Ethgen_Channels")[1], 1); // channel 0's switch
	const std::string row = "01  en     12        10.1.2.3  5000 00:11:22:AA:BB:CC   192.168.0.200  6000 "
				"FF:EE:DD:CC:BB:AA  dis  100   5   46       41 00000000 00000000 01 M LOS AIS "
				"lb_local lb_remote\n";
	EXPECT_NE(read_text("ethgen").find("\n" + row), std::string::npos);

	write("ethgen", "disable 1");
	// Disabling writes 2 to the register that took 1 for enabling, while the software switch goes
	// back to 0.
	EXPECT_EQ(gen(0, 32), 2u);
	EXPECT_EQ(board->sym<int>("Ethgen_Channels")[1], 0);
	write("ethgen", "clear 1");
	for (unsigned off = 0; off < 128; off += 4)
		EXPECT_EQ(gen(0, off), 0u) << off;
}

TEST_F(Proc_Test, EthgenRangesPortsVlanAndRtpType)
{
	write("ethgen", "local_port 1-4 20000");
	// Ports over a range go up by two per channel: 20000, 20002, 20004, 20006.
	for (int ch = 0; ch < 4; ch++)
		EXPECT_EQ(gen(ch, 48), 20000u + 2 * ch);
	EXPECT_EQ(gen(4, 48), 0u);

	// The priority is set first so that the VLAN write has to preserve it. Both share one
	// register: 2000 in the low bits and 5 from bit 13 up.
	write("ethgen", "qos 3 5");
	write("ethgen", "vlan 3 2000");
	EXPECT_EQ(gen(2, 56), 2000u | 5u << 13);
	write("ethgen", "rtp_type 2 41");
	EXPECT_EQ(gen(1, 64), 0x8029u);
	write("ethgen", "dscp 2 255");
	// The value is cut to six bits, 255 becoming 63, and then stored two bits up as 0xFC.
	EXPECT_EQ(gen(1, 60), 0x3Fu << 2);

	// The range is cut at channel 32, which gets 7002.
	write("ethgen", "remote_port 31-40 7000");
	EXPECT_EQ(gen(30, 52), 7000u);
	EXPECT_EQ(gen(31, 52), 7002u);

	for (const char *bad : { "local_ip 1 1.2.3", "local_ip 1 1.2.3.256", "local_mac 1 00:11:22:33:44",
				 "local_mac 1 00-11-22-33-44-55", "local_port 0 5", "local_port 33 5",
				 "frames 1", "enable", "vlan 1 x" })
		write("ethgen", bad);
	// Channel 1 must look as if none of the bad lines had come: its address, MAC and frame
	// registers are still 0, and its port is the one from the first write.
	EXPECT_EQ(gen(0, 40), 0u);
	EXPECT_EQ(gen(0, 16), 0u);
	EXPECT_EQ(gen(0, 4), 0u);
	EXPECT_EQ(gen(0, 48), 20000u);
}

TEST_F(Proc_Test, EthgenMemoryCanBeReleasedAndTakenAgain)
{
	write("ethgen", "mem_get");
	const std::string text = read_text("ethgen");
	EXPECT_TRUE(Address_Lines(text, { "EthGen Mem:", "SFP_ETH_GEN_Channels_Static: ",
					  "                eth_gen_mem: ", "       SFP_ETH_GEN_Channels: " }))
		<< text;

	// Closing gives the physical region back, so it has no owner and commands now land in the
	// static copy. Element 12 of that copy is byte offset 48, the local port.
	write("ethgen", "mem_close");
	EXPECT_EQ(hk_region_owner(board->b, kEthGenPhys), nullptr);
	write("ethgen", "local_port 1 4242"); // into the static copy
	EXPECT_EQ(board->sym<uint32_t>("SFP_ETH_GEN_Channels_Static")[12], 4242u);
	write("ethgen", "mem_init");
	EXPECT_STREQ(hk_region_owner(board->b, kEthGenPhys), "eth_gen_mem");
}

TEST_F(Proc_Test, TseTableFollowsTheMapping)
{
	write("tse", "tse_get");
	EXPECT_TRUE(Address_Lines(read_text("tse"), { "EthTse Mem:", "                eth_tse_mem: " }));

	write("tse", "tse_close");
	EXPECT_EQ(read_text("tse"), "Tse:\nRg         Value     \neth_tse_mem = null\n");
	write("tse", "tse_set"); // nothing to write to
	write("tse", "tse_init");
	// Zeroes a register behind the driver's back. The golden table can then come back only if
	// tse_set really writes through the new mapping.
	hk_phys_write(board->b, 0xC0020000u + 0x14, 0, 4);
	write("tse", "tse_set");
	EXPECT_EQ(read_text("tse"), Golden("tse"));
}

} // namespace
} // namespace framer_test

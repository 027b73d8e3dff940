// The SFF-8472 page printers and the console's SFP view against a fake daemon.

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/socket_cmd.h"
#include "common/testing/captured_output.h"
#include "common/testing/fake_daemon.h"
#include "common/zem_client.h"
#include "hardware/sfp.h"
#include "hardware/testing/sfp_pages.h"
#include "hardware/sfp_log.h"

namespace {

// Compares the text printed for SFP module pages with exact expected output, at two levels. The
// printer is first given stored pages and small byte arrays directly, then a subclass shows which
// steps can be overridden. The console tests go the whole way: a scripted daemon answers each
// request with a page and a valid byte, the monitor keeps both, and the printer writes the page
// only if it is valid.
const char Info_Text[] = "Firm: ACME OPTICS     \n"
			 "OUI: 009065\n"
			 "Rev: A   \n"
			 "PN: SFP-10G-LR      \n"
			 "SN: SN12345678      \n"
			 "DC: 261214\n"
			 "Type: 0x03\n"
			 "Connector: 0x07\n"
			 "Bitrate: 10300 MBd\n"
			 "Wavelength: 1310 nm\n"
			 "             SM     OM1    OM2    OM3    OM4   \n"
			 "Max length:  10 km   30 m   80 m  300 m    0 m\n";

// Rows run from the highest limit to the lowest, with the measured value in the middle. Spacing is
// part of the comparison.
const char Diag_Text[] =
	"\n"
	"            Temperature  VCC    TX bias   TX power  RX power  Laser Temp  TEC\n"
	"+ Error  :    85.00 °C  3.60 V  120.00 mA  2.000 mW  1.000 mW   70.00 °C  100.00 mA\n"
	"+ Warning:    80.00 °C  3.50 V  100.00 mA  1.500 mW  0.800 mW   65.00 °C  80.00 mA\n"
	"  Value  :    -0.50 °C  3.30 V  10.00 mA  0.800 mW  0.400 mW   35.00 °C -1.00 mA\n"
	"- Warning:     0.00 °C  3.10 V   1.00 mA  0.020 mW  0.002 mW    5.00 °C -80.00 mA\n"
	"- Error  :    -5.00 °C  3.00 V   0.00 mA  0.010 mW  0.001 mW    0.00 °C -100.00 mA\n";

TEST(SFP_Data_Log_Console, PrintsTheSerialIdPage)
{
	Captured_t out;
	SFP_Data_Log_Console log(out.File);
	log.Log_Info_Page(SFP_Page_File("sfp_a0.bin").data());
	EXPECT_EQ(out.Text(), Info_Text);
}

TEST(SFP_Data_Log_Console, PrintsTheDiagnosticsTable)
{
	Captured_t out;
	SFP_Data_Log_Console log(out.File);
	log.Log_Diag_Page(SFP_Page_File("sfp_a2.bin").data());
	EXPECT_EQ(out.Text(), Diag_Text);
}

// Each case is a two-byte word, high byte first, divided by its scale. 0xFF80 read as signed is
// -128, and -128 / 256 gives -0.5; 0x80E8 is 33000 and has to stay unsigned to give 3.3 at scale
// 10000. The last two cases share 0xFFF6, which is -10 or 65526 depending on the flag.
TEST(SFP_Data_Log_Console, DecodesBigEndianWordsWithScaleAndSign)
{
	const struct {
		uint8_t Bytes[2];
		unsigned Scale;
		bool Signed;
		float Value;
	} cases[] = {
		{{0xFF, 0x80}, 256, true, -0.5f},    // temperature
		{{0x80, 0xE8}, 10000, false, 3.3f},  // VCC 33000
		{{0x13, 0x88}, 500, false, 10.0f},   // TX bias 5000
		{{0xFF, 0xF6}, 10, true, -1.0f},     // TEC
		{{0xFF, 0xF6}, 10, false, 6552.6f},  // the same word unsigned
	};
	SFP_Data_Log_Console log;
	for (const auto &c : cases)
		EXPECT_FLOAT_EQ(log.Decode_Value(c.Bytes, c.Scale, c.Signed), c.Value)
			<< std::hex << int(c.Bytes[0]) << int(c.Bytes[1]);
}

TEST(SFP_Data_Log_Console, HexDumpStopsAtTheCount)
{
	// Two more than the 16 bytes of a full line, so the dump must wrap; the values also wrap, from
	// 0xFF to 0x00.
	std::vector<uint8_t> bytes(18);
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = static_cast<uint8_t>(0xF0 + i);
	Captured_t out;
	SFP_Data_Log_Console log(out.File);
	log.Log_Hex(bytes.data(), 18);
	// A count of zero prints nothing, not even a line end.
	log.Log_Hex(bytes.data(), 0);
	EXPECT_EQ(out.Text(), "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF\n00 01\n");
}

TEST(SFP_Data_Log_Console, CharsAndRegisters)
{
	// Each byte takes three columns: a printable one appears as itself between spaces, others as
	// two hex digits and a space, so 0x01 gives "01 ". The seventeenth byte starts a second line.
	const uint8_t bytes[17] = {'A', 0x01, 'z', ' ', 0x7F, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '!', 'q'};
	Captured_t out;
	SFP_Data_Log_Console log(out.File);
	log.Log_Chars(bytes, 17);
	log.Log_Register({"PIOC_PDSR", 0x8000001F});
	EXPECT_EQ(out.Text(), " A 01  z    7F  1  2  3  4  5  6  7  8  9  0  ! \n q \n"
			      "\"PIOC_PDSR\": 0x8000001F\n");
}

// The page operations go through the table: a printer that replaces only the field and
// value formatting changes what they print.
class Bracket_Log_t : public SFP_Data_Log_Console {
public:
	using SFP_Data_Log_Console::SFP_Data_Log_Console;
	// Prints the arguments instead of the page's bytes, which exposes the offset and length
	// requested for each field.
	void Log_Field(const uint8_t *, const char *, const char *label, int offset, int count) override
	{
		std::fprintf(Out, "[%s %d %d]\n", label, offset, count);
	}
	float Decode_Value(const uint8_t *, unsigned, bool) override { return 1.0f; }
};

TEST(SFP_Data_Log_Console, PageOperationsCallTheFieldAndValueSlots)
{
	Captured_t out;
	Bracket_Log_t log(out.File);
	const std::vector<uint8_t> a0 = SFP_Page_File("sfp_a0.bin");
	log.Log_Info_Page(a0.data());
	// The serial id page serves here too, because the overridden decoder ignores the bytes and
	// returns 1.0 for each value.
	log.Log_Diag_Page(a0.data());
	const std::string text = out.Text();
	// Cut at "Type:", since the lines from there on are not printed through Log_Field.
	EXPECT_EQ(text.substr(0, text.find("Type:")),
		  "[Firm 20 16]\n[OUI 37 3]\n[Rev 56 4]\n[PN 40 16]\n[SN 68 16]\n[DC 84 6]\n");
	EXPECT_NE(text.find("  Value  :     1.00 °C  1.00 V   1.00 mA  1.000 mW  1.000 mW    1.00 °C  1.00 mA\n"),
		  std::string::npos)
		<< text;
}

// --- the console's view, with the pages from a fake daemon ---

class Cli_SFP_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		ZEM_Client_Setup_t setup;
		setup.Daemon_Path = Daemon_Path;
		// An empty wait, so that retries after a failed exchange do not slow the tests.
		setup.Retry_Wait = [] {};
		// The client setup is shared beyond this fixture, so the old one is kept and TearDown puts
		// it back.
		Previous = ZEM_Client_Setup_Set(setup);
		Monitor = SFP_Monitor_Create();
		// Replaces the monitor's printer with one that writes to the captured output.
		Monitor->Log = std::make_unique<SFP_Data_Log_Console>(Out.File);
	}
	void TearDown() override { ZEM_Client_Setup_Set(Previous); }

	// Builds a reply as the client expects it: the page's bytes followed by a single valid byte.
	static Fake_Daemon_Bytes_t Record(const std::vector<uint8_t> &page, uint8_t valid)
	{
		Fake_Daemon_Bytes_t r(page);
		r.push_back(valid);
		return r;
	}
	// Builds the expected request: the command code, then the port, each as an integer.
	static Fake_Daemon_Bytes_t Request(int32_t code, int32_t port)
	{
		Fake_Daemon_Bytes_t r = Fake_Daemon_Int(code), p = Fake_Daemon_Int(port);
		r.insert(r.end(), p.begin(), p.end());
		return r;
	}

	Fake_Daemon_Dir_t Dir;
	// Declaration order matters: the path needs Dir and the daemon needs the path. Monitor comes
	// last, so it is destroyed before the output its printer writes to.
	std::string Daemon_Path = Dir.Path("zem");
	Fake_Daemon_t Daemon{Daemon_Path};
	ZEM_Client_Setup_t Previous;
	Captured_t Out;
	std::unique_ptr<SFP_Monitor_t> Monitor;
};

TEST_F(Cli_SFP_Test, PrintsEachModulesPagesOrNotFound)
{
	const std::vector<uint8_t> a0 = SFP_Page_File("sfp_a0.bin"), a2 = SFP_Page_File("sfp_a2.bin");
	// The scripts are used up in order, one per request, so they must match the order of the four
	// print calls below.
	Daemon.Script({{.Reply = Record(a0, 1)}});
	Daemon.Script({{.Reply = Record(a2, 1)}});
	Daemon.Script({{.Reply = Record(a0, 0)}}); // a page sent with valid 0 is not shown
	Daemon.Script({{.Reply = Record(a2, 0)}});
	Cli_SFP_Info_Print(*Monitor, 1);
	Cli_SFP_Diag_Print(*Monitor, 1);
	Cli_SFP_Info_Print(*Monitor, 2);
	Cli_SFP_Diag_Print(*Monitor, 2);

	// The info call prints the heading and, for an invalid page, "Not Found"; the diagnostics call
	// for port 2 adds nothing.
	EXPECT_EQ(Out.Text(), std::string("SFP1:\n") + Info_Text + "\n" + Diag_Text + "\n" + "SFP2:\nSFP2: Not Found\n");
	const auto requests = Daemon.Requests();
	ASSERT_EQ(requests.size(), 4u);
	EXPECT_EQ(requests[0][0], Request(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, 1));
	EXPECT_EQ(requests[1][0], Request(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_diag_get, 1));
	EXPECT_EQ(requests[3][0], Request(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_diag_get, 2));
	EXPECT_EQ(Monitor->Module_1->Valid[SFP1_Info_Valid], 1);
	EXPECT_EQ(Monitor->Module_1->Valid[SFP1_Diag_Valid], 1);
	EXPECT_EQ(Monitor->Module_2->Valid[SFP2_Info_Valid], 0);
	EXPECT_EQ(Monitor->Module_2->Valid[SFP2_Diag_Valid], 0);
	// The stored page must equal the one sent, without the valid byte, and the later requests for
	// port 2 must not have touched it.
	EXPECT_EQ(std::vector<uint8_t>(Monitor->Pages[SFP1_A2].begin(), Monitor->Pages[SFP1_A2].end()), a2);
}

TEST_F(Cli_SFP_Test, ADaemonThatDoesNotAnswerMeansNotFound)
{
	// Starts out as valid, so the check below proves that a failed exchange clears the flag and an
	// old page is not shown as current.
	Monitor->Module_1->Valid[SFP1_Info_Valid] = 1;
	Cli_SFP_Info_Print(*Monitor, 1); // no script: closed without a reply
	Cli_SFP_Info_Print(*Monitor, 3); // asked, nothing printed
	EXPECT_EQ(Out.Text(), "SFP1:\nSFP1: Not Found\n");
	EXPECT_EQ(Monitor->Module_1->Valid[SFP1_Info_Valid], 0);
	const auto requests = Daemon.Requests();
	ASSERT_EQ(requests.size(), 2u);
	// Port 3 has no module to print, yet its request is still sent with the number unchanged.
	EXPECT_EQ(requests[1][0], Request(ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, 3));
}

} // namespace

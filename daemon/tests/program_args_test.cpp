// The switches of kelto_test: parsing, errors, the usage text and the defaults.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "daemon/program_args.h"

namespace {

// Result of one parse: the return value together with everything written to the error stream, so a
// test can compare both.
struct Parsed_t {
	bool Ok;
	std::string Errors;
};

// Runs arg.Parse as main would call it, with a memory stream in place of stderr. words is taken by
// value, so putting the program name in front does not change the caller's list.
Parsed_t Parse(AT91_IRQ_Test_Main_Arg &arg, std::vector<const char *> words)
{
	// The parser skips argv[0]. Without this word the first switch under test would be taken for
	// the program name and lost.
	words.insert(words.begin(), "kelto_test");
	char *buffer = nullptr;
	size_t size = 0;
	std::FILE *err = open_memstream(&buffer, &size);
	const bool ok = arg.Parse(static_cast<int>(words.size()), words.data(), err);
	// Closing the stream flushes it and makes buffer and size final, so the text may be read only
	// after this. The buffer then belongs to the caller and has to be freed.
	std::fclose(err);
	Parsed_t parsed{ok, std::string(buffer, size)};
	std::free(buffer);
	return parsed;
}

// One command line and the single switch it should set. A non-null Text_Value selects the text
// comparison and Int_Value is then ignored; the rows put 0 there.
struct Switch_Case {
	std::vector<const char *> Words;
	int Index;
	int32_t Int_Value;       // flags and numbers
	const char *Text_Value;  // text switches
};

class Switch_Parse_Test : public ::testing::TestWithParam<Switch_Case> {};

TEST_P(Switch_Parse_Test, StoresTheValueAndMarksItGiven)
{
	const Switch_Case &c = GetParam();
	AT91_IRQ_Test_Main_Arg arg;
	const Parsed_t parsed = Parse(arg, c.Words);
	ASSERT_TRUE(parsed.Ok) << parsed.Errors;
	EXPECT_EQ(parsed.Errors, "");
	// Goes through the whole table, not just the switch under test, so a value stored in another
	// switch's slot is caught too. Given_Get stays 1 when a switch is repeated, as in the row with
	// two -config words: it is a mark, not a count.
	for (int i = 0; i < Main_Arg_Count; i++) {
		EXPECT_EQ(arg.Given_Get(i), i == c.Index ? 1 : 0) << Main_Arg_Switches[i].Spelling;
		EXPECT_EQ(arg.Typed_Get(i), i == c.Index) << Main_Arg_Switches[i].Spelling;
	}
	if (c.Text_Value)
		EXPECT_STREQ(arg.Text_Get(c.Index), c.Text_Value);
	else
		EXPECT_EQ(arg.Int_Get(c.Index), c.Int_Value);
}

// Flags take no second word and store 1. Numbers and texts consume the word after them.
INSTANTIATE_TEST_SUITE_P(
	Switches, Switch_Parse_Test,
	::testing::Values(
		Switch_Case{{"-help"}, AT91_IRQ_Test_Main_Arg_Enum_help, 1, nullptr},
		Switch_Case{{"-daemon"}, AT91_IRQ_Test_Main_Arg_Enum_daemon, 1, nullptr},
		Switch_Case{{"-stop"}, AT91_IRQ_Test_Main_Arg_Enum_stop, 1, nullptr},
		Switch_Case{{"-altera", "/tmp/a.rbf"}, AT91_IRQ_Test_Main_Arg_Enum_altera, 0, "/tmp/a.rbf"},
		Switch_Case{{"-config", "/tmp/z.cfg"}, AT91_IRQ_Test_Main_Arg_Enum_config, 0, "/tmp/z.cfg"},
		Switch_Case{{"-local_port_rx", "21000"}, AT91_IRQ_Test_Main_Arg_Enum_local_port_rx, 21000, nullptr},
		Switch_Case{{"-local_port_tx", "21002"}, AT91_IRQ_Test_Main_Arg_Enum_local_port_tx, 21002, nullptr},
		Switch_Case{{"-remote_ip", "10.0.0.2"}, AT91_IRQ_Test_Main_Arg_Enum_remote_ip, 0, "10.0.0.2"},
		Switch_Case{{"-remote_port", "22000"}, AT91_IRQ_Test_Main_Arg_Enum_remote_port, 22000, nullptr},
		Switch_Case{{"-packet_size", "256"}, AT91_IRQ_Test_Main_Arg_Enum_packet_size, 256, nullptr},
		Switch_Case{{"-channels", "4"}, AT91_IRQ_Test_Main_Arg_Enum_channels, 4, nullptr},
		Switch_Case{{"-ctrl"}, AT91_IRQ_Test_Main_Arg_Enum_ctrl, 1, nullptr},
		Switch_Case{{"-txrx", "1"}, AT91_IRQ_Test_Main_Arg_Enum_txrx, 1, nullptr},
		Switch_Case{{"-nospi"}, AT91_IRQ_Test_Main_Arg_Enum_nospi, 1, nullptr},
		Switch_Case{{"-spi"}, AT91_IRQ_Test_Main_Arg_Enum_spi, 1, nullptr},
		Switch_Case{{"-console"}, AT91_IRQ_Test_Main_Arg_Enum_console, 1, nullptr},
		Switch_Case{{"-r"}, AT91_IRQ_Test_Main_Arg_Enum_r, 1, nullptr},
		Switch_Case{{"-e"}, AT91_IRQ_Test_Main_Arg_Enum_e, 1, nullptr},
		Switch_Case{{"-reject"}, AT91_IRQ_Test_Main_Arg_Enum_reject, 1, nullptr},
		Switch_Case{{"-df_local_port", "30100"}, AT91_IRQ_Test_Main_Arg_Enum_df_local_port, 30100, nullptr},
		Switch_Case{{"-df_remote_ip", "10.1.1.1"}, AT91_IRQ_Test_Main_Arg_Enum_df_remote_ip, 0, "10.1.1.1"},
		Switch_Case{{"-df_remote_port", "30200"}, AT91_IRQ_Test_Main_Arg_Enum_df_remote_port, 30200, nullptr},
		Switch_Case{{"-df_channel", "3"}, AT91_IRQ_Test_Main_Arg_Enum_df_channel, 3, nullptr},
		Switch_Case{{"-drv_packet_short"}, AT91_IRQ_Test_Main_Arg_Enum_drv_packet_short, 1, nullptr},
		Switch_Case{{"-use_switch"}, AT91_IRQ_Test_Main_Arg_Enum_use_switch, 1, nullptr},
		Switch_Case{{"-nosfp"}, AT91_IRQ_Test_Main_Arg_Enum_nosfp, 1, nullptr},
		// Numbers are read as base-10 without a check: leading digits, or 0.
		Switch_Case{{"-channels", "12x"}, AT91_IRQ_Test_Main_Arg_Enum_channels, 12, nullptr},
		Switch_Case{{"-channels", "abc"}, AT91_IRQ_Test_Main_Arg_Enum_channels, 0, nullptr},
		Switch_Case{{"-remote_port", "+7"}, AT91_IRQ_Test_Main_Arg_Enum_remote_port, 7, nullptr},
		// A later value replaces the earlier one.
		Switch_Case{{"-config", "/a", "-config", "/b"}, AT91_IRQ_Test_Main_Arg_Enum_config, 0, "/b"}));

// The same index selects a table row, an enum value and a stored argument, so the table and the
// enum have to be changed together. substr(1) drops the dash: "-help" is compared with "help".
TEST(Main_Arg_Switches, TableFollowsTheKeywordEnumOrder)
{
	for (int i = 0; i < Main_Arg_Count; i++)
		EXPECT_EQ(Main_Arg_Switches[i].Spelling.substr(1), AT91_IRQ_Test_Main_Arg_Enum_Short_Name(i));
}

// A command line and the complete error output expected for it, with messages in the order of the
// words and line ends included.
struct Error_Case {
	std::vector<const char *> Words;
	std::string Errors;
};

class Switch_Error_Test : public ::testing::TestWithParam<Error_Case> {};

// Compares the whole text, so an extra, missing or reordered message fails as well as a wrong one.
TEST_P(Switch_Error_Test, PrintsEveryErrorAndFails)
{
	AT91_IRQ_Test_Main_Arg arg;
	const Parsed_t parsed = Parse(arg, GetParam().Words);
	EXPECT_FALSE(parsed.Ok);
	EXPECT_EQ(parsed.Errors, GetParam().Errors);
}

// Spellings must match exactly, in case and with the dash. A word starting with a dash is not
// accepted as an argument, so -txrx cannot be given -1. The messages differ by kind: text switches
// are named without their dash ("config"), numeric ones with it ("-txrx"). In the last row -bar is
// used up by -channels, which is why four words give three messages.
INSTANTIATE_TEST_SUITE_P(
	Errors, Switch_Error_Test,
	::testing::Values(
		Error_Case{{"-foo"}, "ERROR: undefined switch \"-foo\"\n"},
		Error_Case{{"-HELP"}, "ERROR: undefined switch \"-HELP\"\n"},
		Error_Case{{"daemon"}, "ERROR: undefined switch \"daemon\"\n"},
		Error_Case{{"-"}, "ERROR: undefined switch \"-\"\n"},
		Error_Case{{"-config"}, "ERROR: switch \"config\" without argument\n"},
		Error_Case{{"-altera", "-x"}, "ERROR: switch \"altera\" without argument\n"},
		Error_Case{{"-remote_ip"}, "ERROR: switch \"remote_ip\" without argument\n"},
		Error_Case{{"-df_remote_ip"}, "ERROR: switch \"df_remote_ip\" without argument\n"},
		Error_Case{{"-local_port_rx"}, "ERROR: switch \"-local_port_rx\" without argument\n"},
		Error_Case{{"-txrx", "-1"}, "ERROR: switch \"-txrx\" without argument\n"},
		Error_Case{{"-df_channel"}, "ERROR: switch \"-df_channel\" without argument\n"},
		// Parsing goes on after an error.
		Error_Case{{"-foo", "-channels", "-bar", "-x"},
			   "ERROR: undefined switch \"-foo\"\nERROR: switch \"-channels\" without argument\n"
			   "ERROR: undefined switch \"-x\"\n"}));

// The word refused as an argument is still consumed: -daemon is neither applied nor reported as an
// error, and -channels stays not given.
TEST(Main_Arg_Parse, ASwitchWithoutItsArgumentSkipsTheNextWord)
{
	AT91_IRQ_Test_Main_Arg arg;
	const Parsed_t parsed = Parse(arg, {"-channels", "-daemon"});
	EXPECT_FALSE(parsed.Ok);
	EXPECT_EQ(parsed.Errors, "ERROR: switch \"-channels\" without argument\n");
	EXPECT_EQ(arg.Daemon_Get(), 0);
	EXPECT_EQ(arg.Given_Get(AT91_IRQ_Test_Main_Arg_Enum_channels), 0);
}

// These values hold only until Defaults_Fill runs, which changes several of them: the packet size
// goes from 1450 to 0, the channel count from 8 to 32 and txrx from 3 to 2. Code reading an
// argument before that call sees the values listed here.
TEST(Main_Arg_Parse, InitialValuesBeforeAnyDefaultIsFilledIn)
{
	AT91_IRQ_Test_Main_Arg arg;
	EXPECT_EQ(arg.Local_Port_RX_Get(), 20000);
	EXPECT_EQ(arg.Local_Port_TX_Get(), 20002);
	EXPECT_EQ(arg.Remote_Port_Get(), 20000);
	EXPECT_EQ(arg.Packet_Size_Get(), 1450);
	EXPECT_EQ(arg.Channels_Value_Get(), 8);
	EXPECT_EQ(arg.TXRX_Get(), 3);
	EXPECT_EQ(arg.DF_Local_Port_Get(), 30000);
	EXPECT_EQ(arg.DF_Remote_Port_Get(), 30000);
	EXPECT_EQ(arg.DF_Channel_Get(), 0);
	EXPECT_EQ(arg.Config_Get(), nullptr);
	EXPECT_EQ(arg.DF_Remote_IP_Get(), nullptr);
}

// Defaults_Fill decides switch by switch, so the port 1 given here survives while the others are
// filled. Afterwards Given_Get is 1 for filled switches too, and only the typed mark still tells a
// user's choice from a default.
TEST(Main_Arg_Defaults, FillTheSwitchesNotGivenAndMarkThemGivenButNotTyped)
{
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(Parse(arg, {"-remote_port", "1"}).Ok);
	arg.Defaults_Fill();
	EXPECT_STREQ(arg.Config_Get(), "/mnt/zem.cfg");
	EXPECT_STREQ(arg.Altera_Get(), "/mnt/soc.rbf");
	EXPECT_STREQ(arg.Remote_IP_Get(), "192.168.1.100");
	EXPECT_EQ(arg.Remote_Port_Get(), 1);
	EXPECT_EQ(arg.Packet_Size_Get(), 0);
	EXPECT_EQ(arg.Channels_Get(), 32);
	EXPECT_EQ(arg.TXRX_Get(), 2);
	EXPECT_EQ(arg.Given_Get(AT91_IRQ_Test_Main_Arg_Enum_channels), 1);
	EXPECT_FALSE(arg.Channels_Typed_Get());
	EXPECT_EQ(arg.DF_Remote_IP_Get(), nullptr); // not among the filled ones
}

// The packet size 1450 equals the initial value on purpose. It must stay 1450 and not become 0,
// which shows that filling goes by the given mark and not by comparing with the initial value.
TEST(Main_Arg_Defaults, KeepWhatWasGiven)
{
	AT91_IRQ_Test_Main_Arg arg;
	ASSERT_TRUE(Parse(arg, {"-channels", "4", "-config", "/tmp/x.cfg", "-packet_size", "1450"}).Ok);
	arg.Defaults_Fill();
	EXPECT_EQ(arg.Channels_Get(), 4);
	EXPECT_TRUE(arg.Channels_Typed_Get());
	EXPECT_STREQ(arg.Config_Get(), "/tmp/x.cfg");
	EXPECT_EQ(arg.Packet_Size_Get(), 1450);
}

// Parse itself accepts 7 and x without an error; the getter is checked after Defaults_Fill. The
// text x is read as 0 and so ends as 2. Each case needs a new object because given marks would
// carry over.
TEST(Main_Arg_Defaults, TxRxVersionOutsideOneToThreeBecomesTwo)
{
	const std::pair<const char *, int32_t> cases[] = {{"1", 1}, {"3", 3}, {"7", 2}, {"0", 2}, {"x", 2}};
	for (const auto &[text, expected] : cases) {
		AT91_IRQ_Test_Main_Arg arg;
		ASSERT_TRUE(Parse(arg, {"-txrx", text}).Ok);
		arg.Defaults_Fill();
		EXPECT_EQ(arg.TXRX_Get(), expected) << text;
	}
}

// Neither Parse nor Defaults_Fill runs here, so the limit holds without them. Values that are too
// small also become 32, not 1. Int_Set is used because the parser would refuse -5 as an argument.
TEST(Main_Arg_Channels, CountOutsideOneToThirtyTwoIsThirtyTwo)
{
	const std::pair<const char *, int> cases[] = {{"1", 1}, {"8", 8}, {"32", 32}, {"0", 32}, {"33", 32},
						      {"-5", 32}};
	for (const auto &[text, expected] : cases) {
		AT91_IRQ_Test_Main_Arg arg;
		arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_channels, std::atoi(text));
		EXPECT_EQ(arg.Channels_Get(), expected) << text;
	}
}

// Collects what a printing function writes to a FILE. The function must leave the stream open,
// since it is closed here before the text is read.
std::string Printed(const std::function<void(std::FILE *)> &print)
{
	char *buffer = nullptr;
	size_t size = 0;
	std::FILE *out = open_memstream(&buffer, &size);
	print(out);
	std::fclose(out);
	std::string text(buffer, size);
	std::free(buffer);
	return text;
}

// The text has to match the data file byte for byte. A file that cannot be opened leaves expected
// empty, so that is checked first and a missing file is not mistaken for a wrong usage text.
TEST(Main_Arg_Usage, IsTheWholeUsageText)
{
	std::ifstream file(ZEM_TEST_DATA "/kelto_test_usage.txt");
	std::stringstream expected;
	expected << file.rdbuf();
	ASSERT_FALSE(expected.str().empty());
	EXPECT_EQ(Printed(Main_Arg_Usage_Print), expected.str());
}

TEST(Channels_Info, PrintsTheCountAndThePacketSize)
{
	AT91_IRQ_Test_Main_Arg arg;
	arg.Defaults_Fill();
	EXPECT_EQ(Printed([&](std::FILE *out) { Channels_Info_Print(out, arg); }),
		  "\nChannels=32\r\nPacket Size=0 (variable size)\r\n");
	// Values set after Defaults_Fill replace the filled ones. The note about variable size belongs
	// to packet size 0 and disappears with 1450.
	arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_packet_size, 1450);
	arg.Int_Set(AT91_IRQ_Test_Main_Arg_Enum_channels, 4);
	EXPECT_EQ(Printed([&](std::FILE *out) { Channels_Info_Print(out, arg); }),
		  "\nChannels=4\r\nPacket Size=1450\r\n");
}

} // namespace

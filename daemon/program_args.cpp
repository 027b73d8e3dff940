/*
 * Turns the command line of kelto_test into values indexed by switch. One table describes the
 * switches, and the constructor, the parser and the usage text all read it. The code relies on the
 * order construct, Parse, Defaults_Fill, because the last step fills only what is not yet marked
 * as given. Two byte arrays keep this apart: Given is set by every stored value, Typed only by
 * Parse.
 */
#include "daemon/program_args.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr Main_Arg_Kind F = Main_Arg_Kind::Flag;
constexpr Main_Arg_Kind I = Main_Arg_Kind::Int;
constexpr Main_Arg_Kind T = Main_Arg_Kind::Text;
} // namespace

// The row position is the switch's index, so rows must stay in the order of
// AT91_IRQ_Test_Main_Arg_Enum; a row moved alone would make the getters read another switch's
// value. Initial is what an integer switch holds until Defaults_Fill, which may replace it:
// -packet_size starts at 1450 and becomes 0 when it is not typed.
const std::array<Main_Arg_Switch_t, Main_Arg_Count> Main_Arg_Switches = {{
	{"-help", F, 0, " -help - show this help;", ""},
	{"-daemon", F, 0, " -daemon - start as daemon (default: not set);", ""},
	{"-stop", F, 0, " -stop - stop daemon;", ""},
	{"-altera", T, 0, " -altera <filename.rbf> - set altera filename;",
	 "ERROR: switch \"altera\" without argument"},
	{"-config", T, 0, " -config <filename> - set config filename;",
	 "ERROR: switch \"config\" without argument"},
	{"-local_port_rx", I, 20000, " -local_port_rx <port> - set local rx port;",
	 "ERROR: switch \"-local_port_rx\" without argument"},
	{"-local_port_tx", I, 20002, " -local_port_tx <port> - set local tx port;",
	 "ERROR: switch \"-local_port_tx\" without argument"},
	{"-remote_ip", T, 0, " -remote_ip <ip> - set remote IP;",
	 "ERROR: switch \"remote_ip\" without argument"},
	{"-remote_port", I, 20000, " -remote_port <port> - set remote_port;",
	 "ERROR: switch \"-remote_port\" without argument"},
	{"-packet_size", I, 1450, " -packet_size <packet_size> - set packet size;",
	 "ERROR: switch \"-packet_size\" without argument"},
	{"-channels", I, 8, " -channels <channels_num> - set number of channels;",
	 "ERROR: switch \"-channels\" without argument"},
	{"-ctrl", F, 0, " -ctrl - run as config (default);", ""},
	{"-txrx", I, 3, " -txrx <version> - set tx/rx version (1/2/3);",
	 "ERROR: switch \"-txrx\" without argument"},
	{"-nospi", F, 0, " -nospi - set spi off;", ""},
	{"-spi", F, 0, " -spi - run as spi control;", ""},
	{"-console", F, 0, " -console - run as console with extended debug functions;", ""},
	{"-r", F, 0, " -r - run with packet retransmit function;", ""},
	{"-e", F, 0, " -e - run and exit (for debug) - for console mode only;", ""},
	{"-reject", F, 0, " -reject - reject packets from unknown ip;", ""},
	{"-df_local_port", I, 30000, " -df_local_port <port> - set DF Debug local port;",
	 "ERROR: switch \"-df_local_port\" without argument"},
	{"-df_remote_ip", T, 0, " -df_remote_ip <ip> - set DF Debug remote IP;",
	 "ERROR: switch \"df_remote_ip\" without argument"},
	{"-df_remote_port", I, 30000, " -df_remote_port <port> - set DF Debug remote_port;",
	 "ERROR: switch \"-df_remote_port\" without argument"},
	{"-df_channel", I, 0, " -df_channel <channel> - set DF Debug channel (1...8);",
	 "ERROR: switch \"-df_channel\" without argument"},
	{"-drv_packet_short", F, 0, " -drv_packet_short - set driver short packet option;", ""},
	{"-use_switch", F, 0, " -use_switch - set switch control on;", ""},
	{"-nosfp", F, 0, " -nosfp - set sfp info off;", ""},
}};

AT91_IRQ_Test_Main_Arg::AT91_IRQ_Test_Main_Arg()
{
	// Given stays 0 here, so a starting value does not count as a choice and Defaults_Fill can
	// still replace it.
	for (int i = 0; i < Main_Arg_Count; i++)
		Int_Value[i] = Main_Arg_Switches[i].Initial;
}

// Null when no text is stored. The pointer belongs to the stored string and goes stale when
// Text_Set replaces that switch's text.
const char *AT91_IRQ_Test_Main_Arg::Text_Get(int index) const
{
	return Text_Value[index] ? Text_Value[index]->c_str() : nullptr;
}

void AT91_IRQ_Test_Main_Arg::Int_Set(int index, int32_t value)
{
	Int_Value[index] = value;
	Given[index] = 1;
}

void AT91_IRQ_Test_Main_Arg::Text_Set(int index, std::string_view value)
{
	Text_Value[index].emplace(value);
	Given[index] = 1;
}

int AT91_IRQ_Test_Main_Arg::Channels_Get() const
{
	const int32_t n = Int_Value[AT91_IRQ_Test_Main_Arg_Enum_channels];
	// Values outside the range fold to the limit: 0 and 33 each give 32, while 8 stays 8.
	return n >= 1 && n <= Main_Arg_Channels_Limit ? n : Main_Arg_Channels_Limit;
}

bool AT91_IRQ_Test_Main_Arg::Parse(int argc, const char *const argv[], std::FILE *err)
{
	bool ok = true;
	for (int i = 1; i < argc; i++) {
		const std::string_view word = argv[i];
		int index = 0;
		// The whole word must match, case included, so an abbreviation ends up as an undefined
		// switch.
		while (index < Main_Arg_Count && Main_Arg_Switches[index].Spelling != word)
			index++;
		if (index == Main_Arg_Count) {
			std::fprintf(err, "ERROR: undefined switch \"%s\"\n", argv[i]);
			ok = false;
			continue;
		}
		const Main_Arg_Switch_t &sw = Main_Arg_Switches[index];
		if (sw.Kind == Main_Arg_Kind::Flag) {
			Int_Set(index, 1);
			Typed[index] = 1;
			continue;
		}
		// The next word is taken as the argument even when it is refused.
		const char *value = i + 1 < argc ? argv[++i] : nullptr;
		// A leading minus counts as a missing argument, so negative numbers cannot be given. In
		// "-config -daemon" the second word is used up with the error and daemon mode is not set.
		if (!value || value[0] == '-') {
			// A string_view need not end in a null byte, so its length goes along as the
			// precision.
			std::fprintf(err, "%.*s\n", static_cast<int>(sw.Missing.size()), sw.Missing.data());
			ok = false;
			continue;
		}
		// Numbers are read in base 10 up to the first other character: "12x" gives 12 and "abc"
		// gives 0. A repeated switch keeps its last value.
		if (sw.Kind == Main_Arg_Kind::Text)
			Text_Set(index, value);
		else
			Int_Set(index, static_cast<int32_t>(std::strtoll(value, nullptr, 10)));
		Typed[index] = 1;
	}
	return ok;
}

void AT91_IRQ_Test_Main_Arg::Defaults_Fill()
{
	struct Text_Default_t {
		int Index;
		const char *Value;
	};
	struct Int_Default_t {
		int Index;
		int32_t Value;
	};
	static constexpr Text_Default_t texts_first[] = {
		{AT91_IRQ_Test_Main_Arg_Enum_config, "/mnt/zem.cfg"},
		{AT91_IRQ_Test_Main_Arg_Enum_altera, "/mnt/soc.rbf"},
	};
	static constexpr Int_Default_t ports[] = {
		{AT91_IRQ_Test_Main_Arg_Enum_local_port_rx, 20000},
		{AT91_IRQ_Test_Main_Arg_Enum_local_port_tx, 20002},
	};
	static constexpr Int_Default_t rest[] = {
		{AT91_IRQ_Test_Main_Arg_Enum_remote_port, 20000},
		{AT91_IRQ_Test_Main_Arg_Enum_packet_size, 0},
		{AT91_IRQ_Test_Main_Arg_Enum_channels, 32},
	};
	// Text_Set and Int_Set mark Given but leave Typed at 0, so Channels_Typed_Get can still tell a
	// typed 32 from the one filled in below.
	for (const Text_Default_t &d : texts_first)
		if (!Given[d.Index])
			Text_Set(d.Index, d.Value);
	for (const Int_Default_t &d : ports)
		if (!Given[d.Index])
			Int_Set(d.Index, d.Value);
	if (!Given[AT91_IRQ_Test_Main_Arg_Enum_remote_ip])
		Text_Set(AT91_IRQ_Test_Main_Arg_Enum_remote_ip, "192.168.1.100");
	for (const Int_Default_t &d : rest)
		if (!Given[d.Index])
			Int_Set(d.Index, d.Value);
	const int32_t txrx = Int_Value[AT91_IRQ_Test_Main_Arg_Enum_txrx];
	// A typed value outside 1 to 3 is replaced too: "-txrx 5" ends as 2, and so does leaving the
	// switch out, although its table row starts at 3.
	if (!Given[AT91_IRQ_Test_Main_Arg_Enum_txrx] || txrx < 1 || txrx > 3)
		Int_Set(AT91_IRQ_Test_Main_Arg_Enum_txrx, 2);
}

void Main_Arg_Usage_Print(std::FILE *out)
{
	std::fputs("Program Kelto Test\nUse: kelto_test [switches]\n switches:\n", out);
	for (const Main_Arg_Switch_t &sw : Main_Arg_Switches)
		std::fprintf(out, "%.*s\n", static_cast<int>(sw.Help.size()), sw.Help.data());
}

void Channels_Info_Print(std::FILE *out, const AT91_IRQ_Test_Main_Arg &arg)
{
	std::fprintf(out, "\n");
	std::fprintf(out, "Channels=%d\r\n", arg.Channels_Get());
	const int32_t size = arg.Packet_Size_Get();
	std::fprintf(out, "Packet Size=%d%s\r\n", size, size == 0 ? " (variable size)" : "");
}

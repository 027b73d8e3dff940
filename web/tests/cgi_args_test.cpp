// The command line of zem.cgi: defaults, ranges, errors before help before version.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/cgi_args.h"

namespace {

// One command line without the program name, and its expected result. Status is -1 when the
// switches are accepted, 1 after an error and 0 when help or the version is the answer.
struct Args_Case {
	std::vector<const char *> Words;
	int Status;
	int Channels, Port;
	std::string Text;
};

const std::string Usage =
	"Program zem.cgi V4.8b39\nUse: zem.cgi [switches]\n switches:\n -help - show this help;\n"
	" -version - show version;\n -channels <channels_num> - set number of channels (1...32, default: 32);\n"
	" -port <port_num> - set web server port(1...65535, default: 80);\n";

TEST(ZEM_CGI_Args_Parse, Table)
{
	// The port's limits are tried from both sides: 1 and 65535 pass, 0 and 65536 do not. "x" reads
	// as 0 and 99999999999 is held at 2147483647 instead of wrapping, so both fall outside the
	// range and the message shows the number as read.
	const Args_Case cases[] = {
		{{}, -1, 32, 80, ""},
		{{"-channels", "4", "-port", "8080"}, -1, 4, 8080, ""},
		{{"-port", "1", "-port", "65535"}, -1, 32, 65535, ""},
		{{"-port", "0"}, 1, 32, 80, "ERROR: switch \"-port\" bad value (0, range: 1...65535)\n"},
		{{"-port", "65536"}, 1, 32, 80, "ERROR: switch \"-port\" bad value (65536, range: 1...65535)\n"},
		{{"-port", "x"}, 1, 32, 80, "ERROR: switch \"-port\" bad value (0, range: 1...65535)\n"},
		{{"-port", "99999999999"}, 1, 32, 80,
		 "ERROR: switch \"-port\" bad value (2147483647, range: 1...65535)\n"},
		{{"-channels", "33"}, 1, 32, 80, "ERROR: switch \"-channels\" bad value (33, range: 1...32)\n"},
		{{"-port"}, 1, 32, 80, "ERROR: switch \"-port\" without argument\n"},
		// The word after the switch is taken even when refused: "-h" is no help here.
		{{"-port", "-h"}, 1, 32, 80, "ERROR: switch \"-port\" without argument\n"},
		{{"-channels", "-4", "-x", "-h"}, 1, 32, 80,
		 "ERROR: switch \"-channels\" without argument\nERROR: undefined switch \"-x\"\n"},
		{{"-H"}, 1, 32, 80, "ERROR: undefined switch \"-H\"\n"},
		{{"-v", "/?"}, 0, 32, 80, Usage},
		{{"--help"}, 0, 32, 80, Usage},
		{{"-version"}, 0, 32, 80, "V4.8b39\n"},
	};
	for (const Args_Case &c : cases) {
		// The parser gets a full argv, so the program name goes in front of the case's words.
		std::vector<const char *> argv{"zem.cgi"};
		argv.insert(argv.end(), c.Words.begin(), c.Words.end());
		ZEM_CGI_Options_t options;
		std::string text;
		std::string words;
		for (const char *w : c.Words)
			words += std::string(w) + " ";
		EXPECT_EQ(ZEM_CGI_Args_Parse(static_cast<int>(argv.size()), argv.data(), options, text), c.Status)
			<< words;
		EXPECT_EQ(text, c.Text) << words;
		// Options are compared only after an accepted line; the 32 and 80 in the other rows are
		// never looked at.
		if (c.Status < 0) {
			EXPECT_EQ(options.Channels, c.Channels) << words;
			EXPECT_EQ(options.Port, c.Port) << words;
		}
	}
}

} // namespace

// The control debug menu's raw capture keys against this process's driver.

#include "console/tests/console_fixture.h"

#include <algorithm>

#include "common/console_input.h"
#include "console/menus.h"
#include "daemon/records.h"
#include "hardware/testing/fake_kelto_device.h"

namespace {

// Drives the control debug menu with typed answers while a fake KELTO device stands in for the
// system one, then compares the requests that device recorded and the text the menu printed. In
// the first test a Serve hook answers the raw capture requests, so a channel can be followed from
// the typed key to the request and back to the screen. The second runs the menu once per cancelled
// input, counting one request code and the title blocks. Both tests end by putting the system
// device back, since the fake is a local of the test body.
class Debug_Menu_Capture : public Console_Session_Test {};

// The user types the channel as the menus show it (from 1); the driver gets the 0-based word.
TEST_F(Debug_Menu_Capture, TheTypedChannelIsTheOneRead)
{
	Fake_KELTO_Device_t device;
	Program->Device = &device;
	// Puts 0xA0 plus the requested channel into the first data byte, so the screen tells which
	// channel was asked for: a typed 5 arrives as 4 and prints A4.
	device.Serve = [](unsigned code, void *argument, size_t) {
		if (code != KELTO_IOCTL_E1_RX_RAW_BUF_READ && code != KELTO_IOCTL_E1_TX_RAW_BUF_READ)
			return;
		auto *record = static_cast<RAW_Data_Buf_Struct_t *>(argument);
		record->Frames = 1;
		record->Buf[0] = static_cast<uint8_t>(0xA0 + record->Channel);
	};
	ZEM_Config_Record_t edit = ZEM_Config_Record_Make(4), running = edit;
	uint8_t force_exit = 0;
	Answers("6rx5\n6tx1\n0\n");
	Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
	std::vector<std::pair<unsigned, int32_t>> asked;
	for (const auto &request : device.Requests)
		if (request.Code == KELTO_IOCTL_E1_RX_RAW_BUF_READ || request.Code == KELTO_IOCTL_E1_TX_RAW_BUF_READ) {
			RAW_Data_Buf_Struct_t record;
			ASSERT_GE(request.Argument.size(), sizeof(record.Channel));
			// The recorded argument is plain bytes with the channel as its first word, hence the
			// size check before this copy.
			std::memcpy(&record.Channel, request.Argument.data(), sizeof(record.Channel));
			asked.emplace_back(request.Code, record.Channel);
		}
	EXPECT_EQ(asked, (std::vector<std::pair<unsigned, int32_t>>{{KELTO_IOCTL_E1_RX_RAW_BUF_READ, 4},
								     {KELTO_IOCTL_E1_TX_RAW_BUF_READ, 0}}));
	const std::string screen = Out.Text();
	EXPECT_NE(screen.find("Unix_Socket_Client_RX_RAW_Buffer_Read:\n[5] RX RAW Buffer(Frames=1):\n A4 00"),
		  std::string::npos)
		<< screen;
	EXPECT_NE(screen.find("Unix_Socket_Client_TX_RAW_Buffer_Read:\n[1] TX RAW Buffer(Frames=1):\n A0 00"),
		  std::string::npos)
		<< screen;
	Program->Device = &KELTO_Device_System();
}

} // namespace

namespace {

// Ctrl-C at the choice is no choice (not the Enter that reads the registers again), and at a
// question it sends nothing.
TEST_F(Debug_Menu_Capture, Ctrl_C_Sends_Nothing)
{
	Fake_KELTO_Device_t device;
	Program->Device = &device;
	ZEM_Config_Record_t edit = ZEM_Config_Record_Make(4), running = edit;
	Console_Range_Channels.Text_Set("1-4", 1, 4, Out.File);
	const struct {
		std::string typed;
		unsigned code;
		// Exact number of requests with this code. For key 5 the one request is its own register
		// read; a second would mean Ctrl-C was taken as Enter.
		long count;
	} cases[] = {
		{std::string("5\n") + Ctrl_C, KELTO_IOCTL_RG_DATA_GET, 1},
		{std::string("8\n1\n") + Ctrl_C, KELTO_IOCTL_E1_STAFFING_VALUE_SET, 0},
		{std::string("7\n1\n") + Ctrl_C, KELTO_IOCTL_E1_STAFFING_AUTO_SET, 0},
	};
	for (const auto &c : cases) {
		device.Requests.clear();
		uint8_t force_exit = 0;
		Answers(c.typed + "0\n");
		const std::size_t before = Out.Text().size();
		Console_Unix_Socket_Debug_Menu(*Program, edit, running, "tester", &force_exit);
		const std::vector<unsigned> codes = device.Codes();
		EXPECT_EQ(std::count(codes.begin(), codes.end(), c.code), c.count) << c.typed;
		const std::string screen = Out.Text().substr(before);
		std::size_t titles = 0;
		for (std::size_t at = screen.find("Debug Menu:"); at != std::string::npos; at = screen.find("Debug Menu:", at + 1))
			titles++;
		EXPECT_EQ(titles, 2u) << c.typed << screen;
	}
	Program->Device = &KELTO_Device_System();
}

} // namespace

// The hardware debug menu as transcripts on a fake driver device: the submenus' mechanics, the
// test modes it sets, its prompts, and the items of the older boards' memory blocks.

#include "console/tests/console_fixture.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "console/menus.h"
#include "daemon/testing/private_network.h"
#include "hardware/testing/fake_kelto_device.h"

namespace {

class Hardware_Menu : public Console_Session_Test {
protected:
	Fake_KELTO_Device_t Device;

	void SetUp() override
	{
		Console_Session_Test::SetUp();
		Program->Device = &Device;
	}
	void TearDown() override
	{
		if (Program)
			Program->Device = &KELTO_Device_System();
		Console_Session_Test::TearDown();
	}
	std::string Menu(const std::string &answers, uint8_t &force_exit)
	{
		Answers(answers);
		const std::size_t before = Out.Text().size();
		Debug_Hardware_Menu(*Program, &force_exit);
		return Out.Text().substr(before);
	}
	std::string Menu(const std::string &answers)
	{
		uint8_t force_exit = 0;
		return Menu(answers, force_exit);
	}
	// The int arguments the driver got for a request, in order.
	std::vector<int32_t> Ints(unsigned code, std::size_t at = 0) const
	{
		std::vector<int32_t> values;
		for (const auto &request : Device.Requests)
			if (request.Code == code && request.Argument.size() >= at + 4) {
				int32_t v;
				std::memcpy(&v, request.Argument.data() + at, 4);
				values.push_back(v);
			}
		return values;
	}
	static int Count(const std::string &text, const std::string &what)
	{
		int n = 0;
		for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			n++;
		return n;
	}
};

TEST_F(Hardware_Menu, Force_Exit_Or_End_Of_Input_In_A_Submenu_Leaves_All)
{
	uint8_t force_exit = 0;
	std::string screen = Menu("6\n00\n1\n", force_exit);
	EXPECT_NE(screen.find("Brisa ZEM: Debug: E1 Menu:"), std::string::npos);
	EXPECT_EQ(force_exit, 1);
	// "1" was never read as a choice of the top menu.
	EXPECT_EQ(screen.find("Mode MMAP Menu:"), std::string::npos) << screen;
	EXPECT_EQ(Count(screen, "Brisa ZEM: Debug Hardware Menu:"), 1);

	// "0" goes back one level only; the end of input leaves as "00" does and is cleared.
	force_exit = 0;
	screen = Menu("4\n0\n", force_exit);
	EXPECT_EQ(Count(screen, "Brisa ZEM: Debug Hardware Menu:"), 2);
	EXPECT_EQ(force_exit, 1);
	EXPECT_FALSE(std::feof(Script));
}

TEST_F(Hardware_Menu, Mode_Keys_Set_The_Processor_Modes_Shown_In_The_Mode_Line)
{
	const std::string screen = Menu("1\n3\n0\n2\ng\n0\ny\n0\n");
	EXPECT_EQ(Program->MMAP_Mode, IRQ_Test_Mode_DATA_MMAP_PUT);
	EXPECT_EQ(Program->Run_Mode, IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA_LOOPBACK);
	EXPECT_EQ(Program->TX_Wait_Mode, IRQ_Test_Mode_TX_WAIT);
	EXPECT_NE(screen.find("Mode: IRQ_Test_Mode_DATA_MMAP_PUT TX/RX Mode: IRQ_Test_Mode_TX_RX_BY_WAIT_INT_DATA_LOOPBACK "
			      "(22) TX Wait Mode: IRQ_Test_Mode_TX_WAIT\n"),
		  std::string::npos)
		<< screen;
	// Keys of no mode in the mode menus read the driver's counts.
	Device.Requests.clear();
	Menu("1\nq\n0\n0\n");
	EXPECT_EQ(Device.Codes(), (std::vector<unsigned>{KELTO_IOCTL_RD_COUNT}));
}

TEST_F(Hardware_Menu, TX_By_Time_Asks_Again_Until_A_Number_And_Enter_Differs_By_Menu)
{
	// The TX/RX menu's prompt: bad answers ask again; Enter keeps the value.
	std::string screen = Menu("2\nt\nabc\n-1\n500\nt\n\n0\n0\n");
	EXPECT_NE(screen.find("TX_BY_TIME Time Max: 'abc' - bad value\nTX_BY_TIME Time Max:TX_BY_TIME Time Max: '-1' - bad "
			      "value\nTX_BY_TIME Time Max:"),
		  std::string::npos)
		<< screen;
	EXPECT_EQ(Program->TX_By_Time_Max, 500);
	// The main menu's: Enter sets 0; the end of input keeps the value.
	Menu("t\n\n0\n");
	EXPECT_EQ(Program->TX_By_Time_Max, 0);
	Program->TX_By_Time_Max = 7;
	Menu("t\n");
	EXPECT_EQ(Program->TX_By_Time_Max, 7);
}

TEST_F(Hardware_Menu, Driver_Items_Send_Their_Requests)
{
	struct Case {
		const char *answers;
		std::vector<unsigned> codes;
		const char *line;
	} cases[] = {
		{"3\n2\n0\n0\n", {KELTO_IOCTL_ISR_SET}, "Test_KELTO_ISR_Set_PC15: - Ok\n"},
		{"3\n8\n0\n0\n", {KELTO_IOCTL_ISR_SET_TC2}, "Test_KELTO_ISR_Set_TC2: - Ok\n"},
		{"3\n\n0\n0\n", {KELTO_IOCTL_RD_COUNT}, "Test_KELTO_ISR_RD_Counts: - Ok\n"},
		{"4\n1\n0\n0\n", {KELTO_IOCTL_TEST_PC15, KELTO_IOCTL_TEST_PC13}, "Test_KELTO_PC13_Read: - Ok\n"},
		{"\n0\n", {KELTO_IOCTL_RD_COUNT}, "Test_KELTO: cmd=101 "},
		{"7\n0\n", {KELTO_IOCTL_ALTERA_VERSION_GET}, "Altera Version = 3\n"},
		{"6\n3\n40\n0\n0\n", {KELTO_IOCTL_E1_CHANNEL_MAX_GET}, "E1 Channel Max: '40' - bad value\n"},
		{"6\nv\nx1\n0\n0\n", {KELTO_IOCTL_MODE_E1_LOOPBACK_GET}, "E1 Loopback Value: 'x1' - bad value\n"},
	};
	Device.Replies[KELTO_IOCTL_ALTERA_VERSION_GET] = {3, 0, 0, 0};
	for (const Case &c : cases) {
		Device.Requests.clear();
		const std::string screen = Menu(c.answers);
		EXPECT_EQ(Device.Codes(), c.codes) << c.answers;
		EXPECT_NE(screen.find(c.line), std::string::npos) << c.answers << screen;
	}
	// Values that pass reach the driver.
	Device.Requests.clear();
	Menu("6\n3\n8\n\\\n0\n0\n");
	EXPECT_EQ(Ints(KELTO_IOCTL_E1_CHANNEL_MAX_SET), (std::vector<int32_t>{8}));
	EXPECT_EQ(Ints(KELTO_IOCTL_MODE_E1_LOOPBACK_SET), (std::vector<int32_t>{50}));
	// Ten waits for the interrupt, each result printed.
	Device.Requests.clear();
	const std::string waits = Menu("4\n7\n0\n0\n");
	EXPECT_EQ(Device.Codes(), std::vector<unsigned>(10, KELTO_IOCTL_WAIT_FOR_INTERRUPT));
	EXPECT_EQ(Count(waits, "res_ioclt=0\n"), 10);
	// The regulator parameter: Enter sends 0, the end of input nothing.
	Device.Requests.clear();
	Menu("r\n\n0\n");
	EXPECT_EQ(Ints(KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_SET), (std::vector<int32_t>{0}));
	Device.Requests.clear();
	Menu("r\n");
	EXPECT_TRUE(Ints(KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_SET).empty());
}

TEST_F(Hardware_Menu, Memory_Block_Items_Of_The_Older_Boards_Only_Print_Their_Failure)
{
	struct Case {
		const char *answers;
		const char *line;
	} cases[] = {
		{"5\n1\n0\n0\n", "SMC_Registers_Read: AT91_SMC_Mem=0x00000000 - Failed\n"},
		{"5\n4\n0\n0\n", "E1_SMC_Set: AT91_SMC_Mem=0x00000000 - Failed\n"},
		{"5\nr\n0\n0\n", "Test_Altera_Reset: - Begin\n Reset: 0->1->0\n"},
		{"4\n3\n0\n0\n", "Test_PIN_Read: mem==NULL - Failed\n"},
		{"z\n1\n0\n0\n", "Test_Application_Read_Registers: ERROR: AT91_NCS2_Mem=NULL\n"},
		{"z\n2\n0\n0\n", "Test_Application_Read_Data_NCS0: ERROR: AT91_NCS0_Mem=NULL\n"},
		{"x\n1\n0\n0\n", "Test_Application_Read_Data_NCS3: ERROR: AT91_NCS3_Mem=NULL\n"},
	};
	for (const Case &c : cases) {
		Device.Requests.clear();
		const std::string screen = Menu(c.answers);
		EXPECT_NE(screen.find(c.line), std::string::npos) << c.answers << screen;
		EXPECT_TRUE(Device.Requests.empty()) << c.answers;
	}
	// The watchdog menu prints no mode line and its items nothing.
	const std::string watchdog = Menu("w\n1\n2\n3\n0\n0\n");
	const std::size_t title = watchdog.find("WatchDog Menu:");
	ASSERT_NE(title, std::string::npos);
	EXPECT_EQ(Count(watchdog, "Altera: "), 2) << watchdog;
}

// Keys 1 and 3 of the socket menu start the watching thread and send the ten datagrams (in a
// network namespace of the test's own, to its loopback); the thread ends with the program object.
TEST_F(Hardware_Menu, Socket_Menu_Datagrams_Reach_The_Thread_Which_Ends_With_The_Program)
{
	const Private_Network_Result_t r = Private_Network_Run([this] {
		// The namespace is the child's own: its loopback is brought up for real.
		Command_Request_t up;
		up.Argv = {"ip", "link", "set", "lo", "up"};
		if (Command_Runner_System().Run(up).Status != 0)
			return std::string("SKIP: no loopback in the namespace");
		std::FILE *log = std::tmpfile();
		auto text = [log] {
			std::fflush(log);
			std::string all;
			char buffer[4096];
			ssize_t n;
			for (off_t at = 0; (n = ::pread(fileno(log), buffer, sizeof(buffer), at)) > 0; at += n)
				all.append(buffer, static_cast<std::size_t>(n));
			return all;
		};
		Program->Test_Socket_Select = std::make_unique<Test_Socket_Select_t>(log);
		Program->Test_Socket_Select->Test_Address = "127.0.0.1";
		Menu("s\n1\n3\n0\n0\n");
		for (int i = 0; i < 100 && Count(text(), " Event\n") < 10; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		Program.reset();
		const std::string all = text();
		std::string complaint;
		for (int i = 0; i < 10; i++)
			if (Count(all, "Test_Socket_Select_Thread_Func: Socket[" + std::to_string(i) + "] Event\n") != 1)
				complaint += "no single event on socket " + std::to_string(i) + "\n";
		if (Count(all, "Test_Socket_Select_Thread_Func: - End\n") != 1)
			complaint += "the thread did not end with the program\n";
		return complaint.empty() ? complaint : complaint + all;
	});
	if (r.Skipped)
		GTEST_SKIP() << r.Message;
	EXPECT_EQ(r.Message, "");
}

// The E1 V02 menu: its settings in the title, N register tables, and a timed read that moves
// blocks while register word 1 shows them and ends at the first failed transfer.
TEST_F(Hardware_Menu, E1_V02_Reads_As_The_Fill_Level_Allows_And_Stops_At_A_Failure)
{
	Device.Serve = [](unsigned code, void *argument, size_t) {
		if (code == KELTO_IOCTL_RG_DATA_GET)
			static_cast<uint16_t *>(argument)[1] = 0x0004;
	};
	std::string screen = Menu("a\nt\n1\nn\n2\nn\n0\n2\n0\n0\n");
	EXPECT_NE(screen.find("Brisa ZEM: Debug: E1 V02 Menu (Time=1 N=2):"), std::string::npos) << screen;
	EXPECT_NE(screen.find("N: '0' - bad value\n"), std::string::npos);
	EXPECT_EQ(Count(screen, "RG:  0:0000  1:0004"), 2);
	EXPECT_EQ(Program->E1_V02_Test_Repeat, 2);

	Device.Requests.clear();
	Device.Results[KELTO_IOCTL_RAW_DATA_GET] = {0, 0, -1, -1};
	screen = Menu("a\n4\n0\n0\n");
	EXPECT_NE(screen.find(" [ 0] RG1:0x0004(Ewr:0 Nwr:0 Erd:0 Nrd:4) RD: 16384 RG_RD: 3 RD_Data: 2 (nrd:4:4)\n"
			      "E1_V02_Application_RAW_RD: - Failed\nTotal: RD: 128.000 kbit/s\n"),
		  std::string::npos)
		<< screen;
}

} // namespace

namespace {

// Ctrl-C at the choice runs no item (not the Enter one), and at a question it sends nothing and
// keeps the value; the menu then shows itself again.
TEST_F(Hardware_Menu, Ctrl_C_At_A_Choice_Or_A_Question_Sends_And_Changes_Nothing)
{
	const std::string c = std::string(1, Ctrl_C);
	const char *const cases[] = {"", "r\n", "t\n", "2\nt\n", "6\n3\n", "6\nv\n"};
	for (const char *typed : cases) {
		Program->TX_By_Time_Max = 7;
		Device.Requests.clear();
		const bool sub = std::strlen(typed) > 2;
		const std::string screen = Menu(typed + c + (sub ? "0\n0\n" : "0\n"));
		const std::vector<unsigned> codes = Device.Codes();
		for (const unsigned code : {unsigned(KELTO_IOCTL_RD_COUNT), unsigned(KELTO_IOCTL_E1_F_REGULATOR_PARAMETER_SET),
					    unsigned(KELTO_IOCTL_E1_CHANNEL_MAX_SET), unsigned(KELTO_IOCTL_MODE_E1_LOOPBACK_SET)})
			EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 0) << typed << " " << code;
		EXPECT_EQ(Program->TX_By_Time_Max, 7) << typed;
		EXPECT_EQ(screen.find("bad value"), std::string::npos) << typed << screen;
		EXPECT_EQ(Count(screen, "Brisa ZEM: Debug Hardware Menu:"), 2) << typed << screen;
	}
}

} // namespace

// The simulator's seams, each driven the way the programs and tests use them: the
// driver class over the /dev/kelto socket, the control commands, the SPI link, and
// /proc through FUSE (where this machine lets a test mount).
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <sched.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <csignal>
#include <functional>
#include <iterator>
#include <poll.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board/kernel/net_backend.h"
#include "board/sim/board_sim.h"
#include "board/sim/control_server.h"
#include "board/sim/device_server.h"
#include "drivers/kelto/ZEM_State_Struct.h"
#include "board/sim/proc_fuse.h"
#include "board/sim/register_file.h"
#include "board/sim/spi_link.h"
#include "common/config_record.h"
#include "common/unix_address.h"
#include "hardware/driver_wire.h"
#include "hardware/kelto_driver.h"
#include "hardware/register_map.h"
#include "hardware/sfp.h"
#include "common/socket_cmd.h"
#include "switch/switch_apply.h"
#include "switch/switch_driver.h"
#include "switch/switch_status.h"
#include "switch/switch_vlans.h"

namespace {

std::string Temp_Dir()
{
	char pattern[] = "/tmp/board_sim_test.XXXXXX";
	const char *dir = mkdtemp(pattern);
	return dir ? dir : "";
}

int Connect(const std::string &path)
{
	sockaddr_un address{};
	socklen_t length = 0;
	if (!Unix_Address_Make(path, address, length))
		return -1;
	const int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
	if (s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&address), length) != 0) {
		close(s);
		return -1;
	}
	return s;
}

class Board_Sim_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		Dir = Temp_Dir();
		ASSERT_FALSE(Dir.empty());
		Board_Options_t options;
		options.Name = "test";
		options.Module_Path = KELTO_MODULE_PATH;
		options.Channels = 2;
		Board = std::make_unique<Board_Sim_t>(options);
		ASSERT_TRUE(Board->Start()) << Board->Error;
		Device = std::make_unique<Device_Server_t>(*Board);
		ASSERT_TRUE(Device->Start(Dir + "/kelto"));
		Log = std::tmpfile();
		Driver.Driver_Path = Dir + "/kelto";
		Driver.Log_Out = Log;
	}
	void TearDown() override
	{
		if (Driver.Driver_Handle >= 0)
			Driver.Device->Close(Driver.Driver_Handle);
		Driver.Driver_Handle = -1;
		Device.reset();
		Board.reset();
		if (Log)
			std::fclose(Log);
		std::string command = "rm -rf '" + Dir + "'";
		if (std::system(command.c_str()) != 0)
			ADD_FAILURE() << "cannot remove " << Dir;
	}

	kelto_data_t Counters()
	{
		kelto_data_t data{};
		EXPECT_EQ(Driver.Device->Read(Driver.Driver_Handle, &data, sizeof(data)),
			  static_cast<ssize_t>(sizeof(data)));
		return data;
	}

	std::string Dir;
	std::unique_ptr<Board_Sim_t> Board;
	std::unique_ptr<Device_Server_t> Device;
	std::FILE *Log = nullptr;
	KELTO_Driver_t Driver;
};

TEST_F(Board_Sim_Test, TheDriverClassReachesTheModuleThroughTheDeviceSocket)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	ZEM_Config_Record_t config = ZEM_Config_Record_Make(2);
	config.Config.Common.Device_IP = ZEM_IPv4_Make(10, 0, 0, 1);
	config.Config.Channels[1].Remote_IP = ZEM_IPv4_Make(10, 0, 0, 2);
	EXPECT_TRUE(Driver.ZEM_Config_To_Driver(config));
	ZEM_Config_Struct_t back{};
	ASSERT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_ZEM_CONFIG_GET, &back, sizeof(back)), 0);
	EXPECT_EQ(std::memcmp(&back, &config.Config, sizeof(back)), 0);

	// in and out of a pair, and a value that the module refuses
	EXPECT_TRUE(Driver.Channel_Reset_Mode_Set(1, 0x24));
	KELTO_Channel_Value_t pair{1, -1};
	ASSERT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_CHANNEL_RESET_MODE_GET, &pair, sizeof(pair)), 0);
	EXPECT_EQ(pair.value, 0x24);
	EXPECT_FALSE(Driver.ZEM_DF_Set(8000));
	EXPECT_TRUE(Driver.E1_Channel_Max_Set(2, false));
	EXPECT_FALSE(Driver.E1_Channel_Max_Set(33, false));
}

// A request that waits for the frame interrupt sleeps on the board thread while the board
// runs on: another client is served meanwhile, and each wait ends after a new interrupt.
TEST_F(Board_Sim_Test, TheInterruptWaitEndsAtTheNextFrameInterrupt)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	kelto_data_t data{};
	ASSERT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_ISR_SET_IRQ1, &data, sizeof(data)), 0);

	KELTO_Driver_t waiter;
	waiter.Driver_Path = Dir + "/kelto";
	waiter.Log_Out = Log;
	ASSERT_TRUE(waiter.KELTO_Open());
	std::vector<int> results;
	std::vector<std::pair<int32_t, int32_t>> counts;
	std::thread thread([&] {
		for (int i = 0; i < 10; i++) {
			kelto_data_t before{}, after{};
			waiter.Device->Read(waiter.Driver_Handle, &before, sizeof(before));
			uint8_t buffer[64] = {};
			results.push_back(waiter.Internal_ioctl(KELTO_IOCTL_WAIT_FOR_INTERRUPT, buffer, sizeof(buffer)));
			waiter.Device->Read(waiter.Driver_Handle, &after, sizeof(after));
			counts.emplace_back(before.irq_count_total, after.irq_count_total);
		}
	});
	for (int i = 0; i < 20; i++)
		Counters();
	thread.join();
	EXPECT_EQ(results, std::vector<int>(10, 0));
	for (const auto &[before, after] : counts)
		EXPECT_GT(after, before) << "a wait ended without an interrupt";

	ASSERT_EQ(Driver.Internal_ioctl(KELTO_IOCTL_ISR_UNSET, &data, sizeof(data)), 0);
	uint8_t buffer[64] = {};
	EXPECT_EQ(waiter.Internal_ioctl(KELTO_IOCTL_WAIT_FOR_INTERRUPT, buffer, sizeof(buffer)), -1);
	waiter.KELTO_Close();
}

TEST_F(Board_Sim_Test, TheSwitchChipSitsOnTheModulesMdioBus)
{
	Switch_MDIO_Device_Set(KELTO_Device_System(), (Dir + "/kelto").c_str());
	testing::internal::CaptureStdout();
	EXPECT_EQ(Switch_Init(), 0);
	Switch_Control_t control;
	ASSERT_TRUE(Switch_VLANs_Set(control, "10,20-21", false));
	Switch_Config_Apply(control, *control.Running_Config, *control.Applied_Config, false, true);
	EXPECT_EQ(Control_Command(*Board, "switch link 0 up"), "ok\n"); // ETH3
	const uint8_t mask = Switch_Link_Mask_Get(control);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(Switch_Drv_Device().Family, 1024u);
	EXPECT_EQ(mask, 0x0A) << "ETH1 is up from the start";
	const std::string dump = Control_Command(*Board, "switch dump");
	EXPECT_NE(dump.find("vtu 3\nvid 10 "), std::string::npos) << dump;
	EXPECT_EQ(Control_Command(*Board, "switch link 9 up"), "error: bad switch command\n");
	Switch_MDIO_Device_Set(KELTO_Device_System(), "/dev/kelto");
}

TEST_F(Board_Sim_Test, AConnectionThatEndsWithoutCloseIsReleased)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	const kelto_data_t before = Counters();

	const int s = Connect(Dir + "/kelto");
	ASSERT_GE(s, 0);
	kelto_wire_request open_request{KELTO_WIRE_OPEN, O_RDWR, 0, 0};
	ASSERT_EQ(send(s, &open_request, sizeof(open_request), 0), static_cast<ssize_t>(sizeof(open_request)));
	kelto_wire_reply reply{};
	ASSERT_EQ(recv(s, &reply, sizeof(reply), 0), static_cast<ssize_t>(sizeof(reply)));
	EXPECT_EQ(reply.result, 0);
	close(s);

	kelto_data_t after{};
	for (int i = 0; i < 200; i++) {
		after = Counters();
		if (after.release_count > before.release_count)
			break;
		usleep(10000);
	}
	EXPECT_EQ(after.open_count, before.open_count + 1);
	EXPECT_EQ(after.release_count, before.release_count + 1);
}

TEST_F(Board_Sim_Test, MalformedFramesEndTheConnectionAndUnknownOpsAreRefused)
{
	const int s = Connect(Dir + "/kelto");
	ASSERT_GE(s, 0);
	kelto_wire_request request{99, 0, 0, 0};
	ASSERT_EQ(send(s, &request, sizeof(request), 0), static_cast<ssize_t>(sizeof(request)));
	kelto_wire_reply reply{};
	ASSERT_EQ(recv(s, &reply, sizeof(reply), 0), static_cast<ssize_t>(sizeof(reply)));
	EXPECT_EQ(reply.result, -EINVAL);
	// an ioctl before the open has no file
	request = {KELTO_WIRE_IOCTL, KELTO_IOCTL_DSCP_GET, 0, 4};
	uint8_t frame[sizeof(request) + 4] = {};
	std::memcpy(frame, &request, sizeof(request));
	ASSERT_EQ(send(s, frame, sizeof(frame), 0), static_cast<ssize_t>(sizeof(frame)));
	ASSERT_EQ(recv(s, &reply, sizeof(reply), 0), static_cast<ssize_t>(sizeof(reply)));
	EXPECT_EQ(reply.result, -EBADF);
	// a length that does not match the frame ends the connection
	request = {KELTO_WIRE_READ, 4, 0, 100};
	ASSERT_EQ(send(s, &request, sizeof(request), 0), static_cast<ssize_t>(sizeof(request)));
	EXPECT_EQ(recv(s, &reply, sizeof(reply), 0), 0);
	close(s);
}

TEST_F(Board_Sim_Test, ControlCommandsSetTheLinesAndRefuseWhatTheyCannotTake)
{
	struct Case {
		const char *command;
		bool ok;
	};
	const Case cases[] = {
		{"status", true},
		{"source 1 ppm 12.5", true},
		{"sink all ppm -3", true},
		{"source 0 prbs off", true},
		{"source 2 ppm 1", false},	// two channels
		{"sink 0 prbs on", false},
		{"source 0 ppm 5000", false},
		{"loss 0.25 9", true},
		{"loss 2", false},
		{"loss x", false},
		{"reboot", false},
		{"", false},
		// The alarm inputs reach all 32 framer channels, lines attached or not.
		{"framer_los_set 0 on", true},
		{"framer_los_set 31 off", true},
		{"framer_ais_set all on", true},
		{"framer_los_set 32 on", false},
		{"framer_los_set 0 maybe", false},
		{"framer_los_set 0", false},
		{"framer_fpga_alarm_set 5 rai on", true},
		{"framer_fpga_alarm_set all 10e3 off", true},
		{"framer_fpga_alarm_set 5 los on", false},
		{"framer_fpga_alarm_set 5 lof", false},
	};
	for (const Case &c : cases) {
		const std::string answer = Control_Command(*Board, c.command);
		EXPECT_EQ(answer.rfind("ok\n", 0) == 0, c.ok) << c.command << " -> " << answer;
	}
	const std::vector<Channel_Figures_t> figures = Board->Figures();
	ASSERT_EQ(figures.size(), 2u);
	EXPECT_DOUBLE_EQ(figures[1].Source_PPM, 12.5);
	EXPECT_DOUBLE_EQ(figures[0].Source_PPM, 0);
	EXPECT_DOUBLE_EQ(figures[0].Sink_PPM, -3);
	EXPECT_DOUBLE_EQ(figures[1].Sink_PPM, -3);
	EXPECT_FALSE(figures[0].PRBS);
	EXPECT_TRUE(figures[1].PRBS);
	// the line's link and the channel state's (data came lately), apart: a silence keeps the one
	Board->Call([&] {
		static_cast<ZEM_State_Struct_t *>(hk_module_sym(Board->Board(), "ZEM_State"))->Channels[1].Link_Status = 1;
	});
	const std::string status = Control_Command(*Board, "status");
	EXPECT_NE(status.find("ch=0 link=0 link_state=0 "), std::string::npos) << status;
	EXPECT_NE(status.find("ch=1 link=0 link_state=1 "), std::string::npos) << status;
	// The alarm inputs raised, by the names the console gives them.
	EXPECT_NE(status.find(" alarms=LOS,AIS\nch=1 "), std::string::npos) << status;
	EXPECT_NE(status.find(" alarms=AIS\nrx_tdm="), std::string::npos) << status;
	EXPECT_EQ(Control_Command(*Board, "framer_ais_set all off").rfind("ok\n", 0), 0u);
	EXPECT_NE(Control_Command(*Board, "status").find(" alarms=-\nrx_tdm="), std::string::npos);
	EXPECT_NE(status.find("rx_tdm=0 dropped=0 late=0 watchdog_kicks=0 board_ns="), std::string::npos) << status;
}

TEST_F(Board_Sim_Test, TheControlSocketAnswersAClient)
{
	Control_Server_t control(*Board);
	ASSERT_TRUE(control.Start(Dir + "/control"));
	EXPECT_EQ(Control_Send(Dir + "/control", "source 0 ppm 7").rfind("ok", 0), 0u);
	EXPECT_EQ(Control_Send(Dir + "/control", "nonsense").rfind("error:", 0), 0u);
	EXPECT_DOUBLE_EQ(Board->Figures()[0].Source_PPM, 7);
	EXPECT_EQ(Control_Send(Dir + "/nowhere", "status"), "");
}

// A simulator process of the pair, answering on its control socket.
pid_t Board_Spawn(const std::string &dir, const char *name, const char *peer_option)
{
	const pid_t pid = fork();
	if (pid == 0) {
		const std::string out = dir + "/" + name + ".log";
		const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(fd, 1);
		dup2(fd, 2);
		const std::string control = dir + "/" + name, peer = dir + "/time";
		execl(KELTO_BOARD_PATH, KELTO_BOARD_PATH, "--name", name, "--channels", "1", "--control",
		      control.c_str(), peer_option, peer.c_str(), static_cast<char *>(nullptr));
		_exit(127);
	}
	return pid;
}

// Two simulators on the lab's link: each runs no further than the other's told time
// plus the wire's delay, so a stopped one holds the other; only its end lets the other
// go on alone.
TEST(Board_Pair_Test, AStoppedBoardHoldsItsPeerUntilThePeerEnds)
{
	const std::string dir = Temp_Dir();
	ASSERT_FALSE(dir.empty());
	const pid_t a = Board_Spawn(dir, "a", "--peer-listen");
	const pid_t b = Board_Spawn(dir, "b", "--peer");
	ASSERT_GT(a, 0);
	ASSERT_GT(b, 0);
	auto status = [&](const char *name) { return Control_Send(dir + "/" + name, "status"); };
	auto time_of = [&](const char *name) -> uint64_t {
		const std::string text = status(name);
		const size_t at = text.find(" board_ns=");
		return at == std::string::npos ? 0 : std::stoull(text.substr(at + 10));
	};
	// Waits (up to a generous limit) until done() holds.
	auto wait_until = [](const std::function<bool()> &done) {
		for (int i = 0; i < 6000 && !done(); i++)
			usleep(10000);
		return done();
	};
	auto linked = [&](const char *name) { return status(name).find(" peer=linked\n") != std::string::npos; };
	EXPECT_TRUE(wait_until([&] { return linked("a") && linked("b"); }));
	const uint64_t start = time_of("a");
	EXPECT_TRUE(wait_until([&] { return time_of("a") > start + 100000000; })) << "the pair does not run";

	// b stopped: a stops at most two wire delays after its own time then (b may have
	// told a time up to one delay ahead of a), however long b stands.
	ASSERT_EQ(kill(b, SIGSTOP), 0);
	EXPECT_TRUE(wait_until([&] {
		std::ifstream stat("/proc/" + std::to_string(b) + "/stat");
		std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
		const size_t at = text.rfind(") ");
		return at != std::string::npos && text.compare(at + 2, 1, "T") == 0;
	}));
	const uint64_t held = time_of("a");
	usleep(500000);	// real time that a board alone would run through many times over
	const uint64_t after_hold = time_of("a");
	EXPECT_LE(after_hold, held + 2 * 2000000) << "a ran on while b stood";
	kill(b, SIGCONT);
	EXPECT_TRUE(wait_until([&] { return time_of("a") > after_hold + 100000000; })) << "a stays held after b went on";
	for (const char *name : {"a", "b"})
		EXPECT_NE(status(name).find(" late=0 "), std::string::npos) << name << ": " << status(name);

	// b ends without a word: its end of the link closes, and a runs on alone
	kill(b, SIGKILL);
	waitpid(b, nullptr, 0);
	EXPECT_TRUE(wait_until([&] { return status("a").find(" peer=none\n") != std::string::npos; }));
	const uint64_t alone = time_of("a");
	EXPECT_TRUE(wait_until([&] { return time_of("a") > alone + 100000000; })) << "a is held by a peer that ended";
	kill(a, SIGTERM);
	waitpid(a, nullptr, 0);
	std::string command = "rm -rf '" + dir + "'";
	EXPECT_EQ(std::system(command.c_str()), 0);
}

// The test plays the peer on the lab's link. A frame of the peer reaches the board's
// network at its due time (sent plus the wire's delay), even when the board then has to
// stand there waiting for the peer: what the module sees must not depend on when the
// peer's next word comes.
TEST(Board_Pair_Test, APeerFrameReachesTheBoardAtItsDueTimeWhileTheBoardWaits)
{
	const std::string dir = Temp_Dir();
	ASSERT_FALSE(dir.empty());
	const std::string path = dir + "/time";
	const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
	ASSERT_GE(listener, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
	ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(listener, 1), 0);

	Board_Options_t options;
	options.Name = "a";
	options.Module_Path = KELTO_MODULE_PATH;
	options.Channels = 1;
	options.Peer_Path = path;
	Board_Sim_t board(options);
	ASSERT_TRUE(board.Start()) << board.Error;
	pollfd waiting{listener, POLLIN, 0};
	ASSERT_EQ(poll(&waiting, 1, 60000), 1);
	const int peer = accept(listener, nullptr, nullptr);
	ASSERT_GE(peer, 0);

	auto record = [](std::vector<uint8_t> &out, uint64_t time, const std::vector<uint8_t> &frame) {
		const uint16_t length = static_cast<uint16_t>(frame.size());
		const auto *t = reinterpret_cast<const uint8_t *>(&time);
		const auto *l = reinterpret_cast<const uint8_t *>(&length);
		out.insert(out.end(), t, t + 8);
		out.insert(out.end(), l, l + 2);
		out.insert(out.end(), frame.begin(), frame.end());
	};
	// Reads the board's words until it told a time of at least until (the first it tells,
	// with until 0); 0 on a minute's silence.
	auto told = [&](uint64_t until) -> uint64_t {
		std::vector<uint8_t> message(1 << 20);
		for (;;) {
			pollfd p{peer, POLLIN, 0};
			if (poll(&p, 1, 60000) != 1)
				return 0;
			const ssize_t got = recv(peer, message.data(), message.size(), 0);
			if (got <= 0)
				return 0;
			for (size_t at = 0; at + 10 <= static_cast<size_t>(got);) {
				uint64_t time;
				uint16_t length;
				std::memcpy(&time, &message[at], 8);
				std::memcpy(&length, &message[at + 8], 2);
				at += 10 + length;
				if (length == 0 && time >= until)
					return time;
			}
		}
	};
	// The two meet at the board's own time: it neither waits for the peer nor moves its clock.
	const uint64_t meet = told(0);
	ASSERT_NE(meet, 0u);
	const uint64_t wire = 2000000;
	std::vector<uint8_t> out;
	record(out, meet, {});
	ASSERT_EQ(send(peer, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
	ASSERT_NE(told(meet + wire), 0u);
	long passed_before = -1;
	board.Call([&] { passed_before = hk_net_passed_on(board.Board()); });

	// A frame no one on the board takes (it is passed on), sent 1 ms later: due at the
	// very time the board may run to.
	std::vector<uint8_t> frame(60, 0);
	frame[0] = 0x02;
	frame[6] = 0x02;
	frame[11] = 0x01;
	frame[12] = 0x88;
	frame[13] = 0xB5;
	out.clear();
	record(out, meet + 1000000, frame);
	record(out, meet + 1000000, {});
	ASSERT_EQ(send(peer, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
	ASSERT_NE(told(meet + 1000000 + wire), 0u);
	long passed = -1;
	uint64_t board_ns = 0;
	board.Call([&] {
		passed = hk_net_passed_on(board.Board());
		board_ns = hk_board_time_ns(board.Board());
	});
	EXPECT_EQ(passed, passed_before + 1) << "the frame was not on the board's network at board time " << board_ns;
	EXPECT_EQ(board.Frames_Late(), 0u);

	close(peer);
	board.Stop();
	close(listener);
	std::string command = "rm -rf '" + dir + "'";
	EXPECT_EQ(std::system(command.c_str()), 0);
}

// A capture on a linked board's interface sees every frame the board sent, even while
// the interface's queue stays full for a while (a busy machine that does not get round
// to the veth's other end): the copies wait for room.
TEST(Board_Pair_Test, ALinkedBoardsFramesAllReachItsInterfaceThoughTheQueueStaysFull)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "a network namespace of its own needs root";
	const std::string dir = Temp_Dir();
	ASSERT_FALSE(dir.empty());
	constexpr uint32_t kFrames = 300;
	std::string skip, failure;
	std::vector<uint32_t> seen;
	// Everything runs on a thread in a network namespace of its own: a veth pair whose
	// sending end a token bucket keeps full (at 1 kB/s) for half a second, then opens.
	std::thread lab([&] {
		if (unshare(CLONE_NEWNET) != 0) {
			skip = std::string("unshare: ") + std::strerror(errno);
			return;
		}
		if (std::system("ip link add name wa type veth peer name wb && ip link set dev wa up && ip link set dev wb up") != 0) {
			failure = "cannot make the veth pair";
			return;
		}
		if (std::system("tc qdisc add dev wa root tbf rate 8kbit burst 16kb latency 600s") != 0) {
			skip = "this machine has no token bucket queue";
			return;
		}
		const int watch = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(0x88B5));
		sockaddr_ll at{};
		at.sll_family = AF_PACKET;
		at.sll_protocol = htons(0x88B5);
		at.sll_ifindex = static_cast<int>(if_nametoindex("wb"));
		int size = 8 << 20;
		setsockopt(watch, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size));
		if (watch < 0 || bind(watch, reinterpret_cast<sockaddr *>(&at), sizeof(at)) != 0) {
			failure = "cannot watch wb";
			return;
		}
		const std::string path = dir + "/time";
		const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
		sockaddr_un address{};
		address.sun_family = AF_UNIX;
		std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
		if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0) {
			failure = "cannot listen for the board";
			return;
		}
		Board_Options_t options;
		options.Name = "a";
		options.Module_Path = KELTO_MODULE_PATH;
		options.Channels = 1;
		options.Interface = "wa";
		options.Peer_Path = path;
		Board_Sim_t board(options);
		if (!board.Start()) {
			failure = board.Error;
			return;
		}
		pollfd waiting{listener, POLLIN, 0};
		const int peer = poll(&waiting, 1, 60000) == 1 ? accept(listener, nullptr, nullptr) : -1;
		// the peer takes whatever the board tells it, and tells nothing
		std::thread drain([peer] {
			std::vector<uint8_t> message(1 << 20);
			while (peer >= 0 && recv(peer, message.data(), message.size(), 0) > 0) {
			}
		});
		std::vector<uint8_t> frame(1000, 0);
		std::memset(frame.data(), 0xFF, 6);
		frame[6] = 0x02;
		frame[12] = 0x88;
		frame[13] = 0xB5;
		std::thread open([] {
			usleep(500000);
			if (std::system("tc qdisc change dev wa root tbf rate 1gbit burst 16kb latency 600s") != 0)
				std::fprintf(stderr, "the token bucket did not open\n");
		});
		board.Call([&] {
			for (uint32_t i = 0; i < kFrames; i++) {
				std::memcpy(&frame[14], &i, sizeof(i));
				hk_net_send(board.Board(), frame.data(), frame.size());
			}
		});
		open.join();
		std::vector<uint8_t> got(2048);
		while (seen.size() < kFrames) {
			pollfd p{watch, POLLIN, 0};
			if (poll(&p, 1, 60000) != 1)
				break;
			if (recv(watch, got.data(), got.size(), 0) >= 18) {
				uint32_t i;
				std::memcpy(&i, &got[14], sizeof(i));
				seen.push_back(i);
			}
		}
		board.Stop();
		if (peer >= 0)
			shutdown(peer, SHUT_RDWR);
		drain.join();
		if (peer >= 0)
			close(peer);
		close(listener);
		close(watch);
	});
	lab.join();
	std::string command = "rm -rf '" + dir + "'";
	EXPECT_EQ(std::system(command.c_str()), 0);
	if (!skip.empty())
		GTEST_SKIP() << skip;
	ASSERT_TRUE(failure.empty()) << failure;
	ASSERT_EQ(seen.size(), kFrames) << "frames lost on the interface";
	// every frame once; the veth itself may swap two that different CPUs put through it
	std::sort(seen.begin(), seen.end());
	for (uint32_t i = 0; i < kFrames; i++)
		ASSERT_EQ(seen[i], i) << "frame " << i << " lost or sent twice";
}

TEST(Spi_Link_Test, FramesCrossBothWaysAndAreDroppedWithoutAPeer)
{
	const std::string dir = Temp_Dir();
	Spi_Link_t link;
	ASSERT_TRUE(link.Start(dir + "/spidev", dir + "/master"));
	const int slave = Connect(dir + "/spidev");
	ASSERT_GE(slave, 0);
	uint8_t frame[1024];
	std::memset(frame, 0x5A, sizeof(frame));
	ASSERT_EQ(send(slave, frame, 4, 0), 4);	// nobody on the master side yet
	for (int i = 0; i < 100 && link.Dropped == 0; i++)
		usleep(10000);
	EXPECT_EQ(link.Dropped, 1u);

	const int master = Connect(dir + "/master");
	ASSERT_GE(master, 0);
	usleep(50000);	// the link takes the connection
	frame[0] = 1;
	ASSERT_EQ(send(master, frame, sizeof(frame), 0), static_cast<ssize_t>(sizeof(frame)));
	uint8_t got[2048];
	ASSERT_EQ(recv(slave, got, sizeof(got), 0), static_cast<ssize_t>(sizeof(frame)));
	EXPECT_EQ(std::memcmp(got, frame, sizeof(frame)), 0);
	frame[0] = 2;
	ASSERT_EQ(send(slave, frame, sizeof(frame), 0), static_cast<ssize_t>(sizeof(frame)));
	ASSERT_EQ(recv(master, got, sizeof(got), 0), static_cast<ssize_t>(sizeof(frame)));
	EXPECT_EQ(got[0], 2);
	for (int i = 0; i < 100 && link.To_Master == 0; i++)	// counted after the send
		usleep(10000);
	EXPECT_EQ(link.To_Master, 1u);
	EXPECT_EQ(link.To_Slave, 1u);
	close(slave);
	close(master);
	link.Stop();
	EXPECT_NE(access((dir + "/spidev").c_str(), F_OK), 0);
	rmdir(dir.c_str());
}

TEST(Register_File_Test, TheProgramsAccessesArriveInOrderAndReadsSeeTheWritesBefore)
{
	const std::string dir = Temp_Dir();
	const std::string path = dir + "/mem";
	Register_File_t file;
	ASSERT_TRUE(file.Open(path));

	// the daemon's side: the watchdog pages through the same socket
	{
		Register_Map_t map;
		map.Mem_Path = path;
		map.Platform = CPU_ID_CycloneV;
		map.DATA_MMAP_Init(1);
		ASSERT_NE(map.WDT1_Mem, nullptr);
		map.WDT0_Mem->Write(WDT_Restart_Offset, WDT_Restart_Value);
		map.WDT1_Mem->Write(WDT_Restart_Offset, 0x12); // not a restart
		map.WDT1_Mem->Write(WDT_Restart_Offset, WDT_Restart_Value);
		map.WDT1_Mem->Read(0); // answered after the writes before it
		EXPECT_EQ(file.Watchdog_Kicks, 2u);
		// a page the board has nothing at cannot be mapped
		std::unique_ptr<Register_Mem_t> mem = Register_Mem_Open(path);
		ASSERT_NE(mem, nullptr);
		EXPECT_EQ(mem->Block_Open(0xFF200000), nullptr);
	}

	// the SFP lines: a module put in cage 2 from its page files, read by the program's master
	std::vector<uint8_t> a0(256), a2(256);
	for (int i = 0; i < 256; i++) {
		a0[i] = static_cast<uint8_t>(i * 5 + 1);
		a2[i] = static_cast<uint8_t>(255 - i);
	}
	std::ofstream(dir + "/a0", std::ios::binary).write(reinterpret_cast<char *>(a0.data()), 256);
	std::ofstream(dir + "/a2", std::ios::binary).write(reinterpret_cast<char *>(a2.data()), 256);
	EXPECT_EQ(SFP_Control_Command(file, {"sfp", "2", "present", dir + "/a0", dir + "/a2"}), "ok\n");
	EXPECT_EQ(SFP_Control_Command(file, {"sfp", "1", "present", dir + "/a0", dir + "/missing"}).rfind("error: ", 0), 0u);
	EXPECT_EQ(SFP_Control_Command(file, {"sfp"}), "ok\nsfp1=empty sfp2=present\n");
	SFP_Hardware_Setup_t setup;
	setup.Mem_Path = path;
	setup.Wait = [] {};
	SFP_Hardware_Setup_Set(setup);
	std::unique_ptr<SFP_Monitor_t> monitor;
	uint8_t data[257];
	ASSERT_TRUE(SFP_Data_Get(monitor, ZEM_SOCKET_CMD_ENUM_zem_sfp_data_diag_get, 2, data));
	EXPECT_EQ(std::vector<uint8_t>(data, data + 256), a2);
	EXPECT_EQ(data[256], 1);
	ASSERT_TRUE(SFP_Data_Get(monitor, ZEM_SOCKET_CMD_ENUM_zem_sfp_data_info_get, 1, data));
	EXPECT_EQ(data[256], 0);
	SFP_Release(*monitor);
	SFP_Hardware_Setup_Set({});

	file.Stop();
	EXPECT_NE(access(path.c_str(), F_OK), 0);
	unlink((dir + "/a0").c_str());
	unlink((dir + "/a2").c_str());
	rmdir(dir.c_str());
}

std::string Read_File(const std::string &path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST_F(Board_Sim_Test, ProcKeltoIsServedOverWhatTheDirectoryHeld)
{
	if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
		GTEST_SKIP() << "mounting FUSE needs root and /dev/fuse";
	const std::string mount_point = Dir + "/proc";
	ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
	{
		std::ofstream below(mount_point + "/uptime");
		below << "12.5 3.0\n";
	}
	Proc_Fuse_t proc(*Board);
	if (!proc.Start(mount_point))
		GTEST_SKIP() << "this machine refuses the FUSE mount";

	// the module's entries, and the files that were there before
	const std::string log = Read_File(mount_point + "/kelto/log");
	EXPECT_EQ(log.rfind("Log:\n", 0), 0u) << log;
	EXPECT_EQ(Read_File(mount_point + "/uptime"), "12.5 3.0\n");
	struct stat st{};
	ASSERT_EQ(stat((mount_point + "/kelto/dma").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0644u);
	EXPECT_NE(stat((mount_point + "/kelto/nothing").c_str(), &st), 0);

	// a command written as the shell writes it: truncate, then the line
	{
		std::ofstream dma(mount_point + "/kelto/dma", std::ios::trunc);
		dma << "led_red_off\n";
	}
	int led_red_off = 0;
	Board->Call([&] { led_red_off = *static_cast<int *>(hk_module_sym(Board->Board(), "LED_RED_OFF")); });
	EXPECT_EQ(led_red_off, 1);
	proc.Stop();
	EXPECT_EQ(Read_File(mount_point + "/uptime"), "12.5 3.0\n");
	EXPECT_NE(access((mount_point + "/kelto").c_str(), F_OK), 0);
}

} // namespace

// The driver device as the board simulator's socket: each file operation travels as one
// frame of hardware/driver_wire.h; the same methods work unchanged on it.

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "common/unix_address.h"
#include "hardware/driver_wire.h"
#include "hardware/tests/driver_test_support.h"

namespace {

// The simulator's end, just enough of it: answers a few requests and records every frame.
class Wire_Server_t {
public:
	struct Frame_t {
		uint32_t Op;
		uint32_t Code;
		uint32_t Flags;
		std::vector<uint8_t> Payload;
	};

	// SOCK_SEQPACKET keeps message boundaries, so one recv yields exactly one frame. The socket is
	// bound and listening before the thread starts, so a client can connect as soon as the
	// constructor returns.
	Wire_Server_t()
	{
		char dir[] = "/tmp/zem_wire_XXXXXX";
		Dir = mkdtemp(dir);
		Path = Dir + "/kelto";
		Listen = socket(AF_UNIX, SOCK_SEQPACKET, 0);
		sockaddr_un address;
		socklen_t length;
		Unix_Address_Make(Path, address, length);
		bind(Listen, reinterpret_cast<sockaddr *>(&address), length);
		listen(Listen, 4);
		Thread = std::thread([this] { Serve(); });
	}

	// The thread must be joined before the listening socket is closed, as it still polls it. Both
	// of its loops wait in slices of 20 ms, so Stop is noticed soon even when a client stays
	// connected.
	~Wire_Server_t()
	{
		Stop = true;
		Thread.join();
		close(Listen);
		unlink(Path.c_str());
		rmdir(Dir.c_str());
	}

	// Returns a copy taken under the lock, because the server thread may still be appending.
	std::vector<Frame_t> Frames()
	{
		std::lock_guard<std::mutex> guard(Lock);
		return Log;
	}

	std::string Path;
	std::atomic<bool> Refuse_Open{false};
	// Bytes added to every reply payload: a simulator breaking the framing.
	std::atomic<int> Reply_Extra{0};

private:
	// Serves one connection at a time; a client that reconnects waits in the listen backlog until
	// Connection has returned for the old one.
	void Serve()
	{
		while (!Stop) {
			pollfd p{Listen, POLLIN, 0};
			if (poll(&p, 1, 20) <= 0)
				continue;
			const int c = accept(Listen, nullptr, nullptr);
			if (c >= 0)
				Connection(c);
		}
	}

	// Answers each request with one reply until a close frame, a hang-up, a short frame or Stop
	// ends the connection.
	void Connection(int c)
	{
		std::vector<uint8_t> in(sizeof(kelto_wire_request) + KELTO_WIRE_PAYLOAD_MAX);
		for (;;) {
			pollfd p{c, POLLIN, 0};
			if (poll(&p, 1, 20) == 0) {
				if (Stop)
					break;
				continue;
			}
			const ssize_t n = recv(c, in.data(), in.size(), 0);
			// Covers a hang-up (0), a receive error (-1) and a frame too short to hold the request
			// header.
			if (n < static_cast<ssize_t>(sizeof(kelto_wire_request)))
				break;
			kelto_wire_request request;
			std::memcpy(&request, in.data(), sizeof(request));
			Frame_t frame{request.op, request.code, request.flags,
				      std::vector<uint8_t>(in.begin() + sizeof(request), in.begin() + n)};
			{
				// Logged before the reply is sent, so a client that has its answer is sure to find
				// its frame in Frames().
				std::lock_guard<std::mutex> guard(Lock);
				Log.push_back(frame);
			}
			kelto_wire_reply reply{0, 0};
			std::vector<uint8_t> payload;
			if (request.op == KELTO_WIRE_OPEN && Refuse_Open)
				reply.result = -ENODEV;
			if (request.op == KELTO_WIRE_IOCTL) {
				const kelto_ioctl_request *entry = kelto_ioctl_request_find(request.code);
				// The argument is echoed by default; the two getters below replace it. A loopback
				// query for channel 5 is answered with the pair 5, 105.
				payload = frame.Payload;
				if (request.code == KELTO_IOCTL_DF_GET)
					payload = Ints({77});
				if (request.code == KELTO_IOCTL_CHANNEL_LOOPBACK_MODE_GET) {
					const int32_t channel = reinterpret_cast<int32_t *>(payload.data())[0];
					payload = Ints({channel, channel + 100});
				}
				if (request.code == KELTO_IOCTL_E1_CHANNEL_MAX_SET)
					reply.result = -1;
				// Data goes back only for requests the table marks as OUT or INOUT, and not when
				// the client passed a null argument.
				if (!entry || (entry->dir != KELTO_IOCTL_DIR_OUT && entry->dir != KELTO_IOCTL_DIR_INOUT) ||
				    (request.flags & KELTO_WIRE_FLAG_NULL_ARG))
					payload.clear();
			}
			// Added after the payload is settled and before the length is written, so the frame
			// agrees with itself and is wrong only against the size the request takes. Open and
			// close replies are not stretched.
			if (request.op == KELTO_WIRE_IOCTL)
				payload.resize(payload.size() + static_cast<size_t>(Reply_Extra.load()));
			reply.length = static_cast<uint32_t>(payload.size());
			std::vector<uint8_t> out(sizeof(reply) + payload.size());
			std::memcpy(out.data(), &reply, sizeof(reply));
			std::copy(payload.begin(), payload.end(), out.begin() + sizeof(reply));
			// MSG_NOSIGNAL turns a send to a vanished client into an error instead of a SIGPIPE
			// that would end the test program.
			send(c, out.data(), out.size(), MSG_NOSIGNAL);
			// Checked after the send, so the client still receives the result of its close.
			if (request.op == KELTO_WIRE_CLOSE)
				break;
		}
		close(c);
	}

	std::string Dir;
	int Listen;
	std::atomic<bool> Stop{false};
	std::thread Thread;
	std::mutex Lock;
	std::vector<Frame_t> Log;
};

// Driver is declared last and so destroyed first, while the log and the server it points to still
// exist.
class Socket_Device_Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		Driver.Driver_Path = Server.Path;
		Driver.Log_Out = Log.File;
	}
	Wire_Server_t Server;
	Captured_Output_t Log;
	Test_Driver_t Driver; // on the system device: the socket is found by its path
};

// The calls give seven frames: open, process registration, two getters, one request without
// argument, hook removal and close. The getters prove the way back too, with 77 and 5 + 100 = 105.
TEST_F(Socket_Device_Test, MethodsTravelAsFramesSizedByTheRequestTable)
{
	ASSERT_TRUE(Driver.KELTO_Open());
	int value = 0;
	EXPECT_TRUE(Driver.ZEM_DF_Get(value));
	EXPECT_EQ(value, 77);
	EXPECT_TRUE(Driver.Channel_Loopback_Mode_Get(5, value));
	EXPECT_EQ(value, 105);
	EXPECT_TRUE(Driver.Netpoll_Sockets_Request(SFP_ZEM_IOCTL_NETPOLL_SOCKETS_INIT_ALL));
	Driver.KELTO_Close();

	const std::vector<Wire_Server_t::Frame_t> frames = Server.Frames();
	ASSERT_EQ(frames.size(), 7u);
	EXPECT_EQ(frames[0].Op, static_cast<uint32_t>(KELTO_WIRE_OPEN));
	EXPECT_EQ(frames[0].Code, static_cast<uint32_t>(O_RDWR));
	EXPECT_EQ(frames[1].Code, static_cast<uint32_t>(KELTO_IOCTL_SET_PID));
	ASSERT_EQ(frames[1].Payload.size(), 64u);
	// The pid is the int at index 12, byte offset 48 of the 64-byte argument.
	EXPECT_EQ(reinterpret_cast<const int32_t *>(frames[1].Payload.data())[12], getpid());
	EXPECT_EQ(frames[2].Code, static_cast<uint32_t>(KELTO_IOCTL_DF_GET));
	EXPECT_EQ(frames[2].Payload.size(), 4u);
	EXPECT_EQ(frames[3].Payload, Ints({5, 77})); // the pair starts from the caller's value
	EXPECT_EQ(frames[4].Flags, KELTO_WIRE_FLAG_NULL_ARG);
	EXPECT_TRUE(frames[4].Payload.empty());
	EXPECT_EQ(frames[5].Code, static_cast<uint32_t>(KELTO_IOCTL_ISR_UNSET));
	EXPECT_EQ(frames[6].Op, static_cast<uint32_t>(KELTO_WIRE_CLOSE));
}

// The server answers this request with -1 each time, so the retry fails as well and E1_Channel_Max
// keeps its start value of 1. No close follows the second request: the new connection stays open
// for later calls.
TEST_F(Socket_Device_Test, AFailedRequestReconnectsAndRetriesOnce)
{
	ASSERT_TRUE(Driver.KELTO_Handle_Open());
	// The system chooses the descriptor number, so it is noted here for the log line expected
	// below.
	const int first = Driver.Driver_Handle;
	EXPECT_FALSE(Driver.E1_Channel_Max_Set(33, false));
	EXPECT_EQ(Driver.E1_Channel_Max, 1);
	const std::string out = Log.Text();
	EXPECT_NE(out.find("req=126(KELTO_IOCTL_E1_CHANNEL_MAX_SET),buflen=4)=-1\r\n"), std::string::npos);
	EXPECT_NE(out.find("Warning: close(fd=" + std::to_string(first) + ")=0\r\n"), std::string::npos);
	std::vector<uint32_t> ops;
	for (const auto &f : Server.Frames())
		ops.push_back(f.Op);
	EXPECT_EQ(ops, (std::vector<uint32_t>{KELTO_WIRE_OPEN, KELTO_WIRE_IOCTL, KELTO_WIRE_CLOSE, KELTO_WIRE_OPEN,
					      KELTO_WIRE_IOCTL}));
}

TEST_F(Socket_Device_Test, ARefusedOpenIsAFailedOpen)
{
	Server.Refuse_Open = true;
	// Cleared first, so the ENODEV seen afterwards must come from this open, which turns the
	// negative result of the reply into errno.
	errno = 0;
	EXPECT_EQ(KELTO_Device_System().Open(Server.Path.c_str()), -1);
	EXPECT_EQ(errno, ENODEV);
	EXPECT_FALSE(Driver.KELTO_Handle_Open());
}

// The request takes 4 bytes and the reply brings 8. The call must fail without touching the
// caller's value, which stays 5 instead of becoming 77, and the connection must remain usable for
// the close.
TEST_F(Socket_Device_Test, AReplyLongerThanTheRequestTakesIsAnInputOutputError)
{
	KELTO_Device_t &device = KELTO_Device_System();
	const int fd = device.Open(Server.Path.c_str());
	ASSERT_GE(fd, 0);
	Server.Reply_Extra = 4;
	int32_t value = 5;
	errno = 0;
	EXPECT_EQ(device.Ioctl(fd, KELTO_IOCTL_DF_GET, &value), -1);
	EXPECT_EQ(errno, EIO);
	EXPECT_EQ(value, 5);
	Server.Reply_Extra = 0;
	EXPECT_EQ(device.Close(fd), 0);
}

TEST(Kelto_Device, APathThatIsNoSocketIsOpenedAsTheDeviceItself)
{
	char path[] = "/tmp/zem_dev_XXXXXX";
	const int made = mkstemp(path);
	ASSERT_GE(made, 0);
	// mkstemp is used only to create the file; the device has to open the path by itself.
	close(made);
	KELTO_Device_t &device = KELTO_Device_System();
	const int fd = device.Open(path);
	ASSERT_GE(fd, 0);
	int32_t value = 0;
	// Probes with the plain system call first: where even that gives ENOSYS, the ENOTTY expected
	// below cannot appear, so the test is skipped after cleaning up.
	if (::ioctl(fd, KELTO_IOCTL_DF_GET, &value) == -1 && errno == ENOSYS) {
		device.Close(fd);
		unlink(path);
		GTEST_SKIP() << "the kernel's answer to a driver request on a plain file cannot be seen here: "
				"qemu-user answers a request it does not know with ENOSYS itself";
	}
	errno = 0;
	// A plain file takes no driver request: ioctl(2) itself answered.
	EXPECT_EQ(device.Ioctl(fd, KELTO_IOCTL_DF_GET, &value), -1);
	EXPECT_EQ(errno, ENOTTY);
	EXPECT_EQ(device.Close(fd), 0);
	unlink(path);
	EXPECT_EQ(device.Open("/nonexistent/kelto"), -1);
}

} // namespace
